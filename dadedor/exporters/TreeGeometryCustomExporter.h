#pragma once
// Custom exporters: outside programs described by small XML definition files (".vme", plain or
// gzip-compressed) in the folder custom_exporters beside the program's folder. Each usable
// definition registers one CTreeGeometryCustomExporter under its extension, so the format is
// offered like a built-in one. Its export writes the geometry as an intermediate raw XML file
// (<target base>.xml, by the exporter registered for "xml"), runs the program on it, waits for
// it and deletes the intermediate file.
//
// A definition's root element is "SylvaformMeshExporter" with the children "Name",
// "Extension" (lower case, without the dot), "Executable" (a file of the definitions folder,
// else a path or a program name of its own), "ExtraArguments" (split as Qt splits a command
// line: blanks separate, double quotes group) and "GameExporter".
//
// The program is started with an argument vector (the program, the extra arguments, the
// intermediate file as one argument), never through a shell. Its standard output is dropped,
// its standard error goes to the program's own, its standard input is closed.
//
// GUI thread only. While the program runs the GUI thread waits, pumping events at most every
// 250 ms so that a Cancel stops the program. Failures (the program missing, not started within
// 5 s, crashed, a non-zero exit code, a cancel) answer false with one message line ("<warning>",
// an "<error>" in batch mode, nothing for a cancel); the intermediate file is removed.
#include <string>
#include <vector>

#include "dadedor/exporters/TreeGeometryExporter.h"

// The fields of one definition file, read as they stand.
struct SCustomExporterDefinition
{
    std::string m_sName;
    std::string m_sExtension;
    std::string m_sExecutable;
    std::string m_sExtraArguments;
    bool m_bGameExporter = false;
};

class CTreeGeometryCustomExporter : public CTreeGeometryExporter
{
public:
    // folder: where the definition was read; the program is looked up there first.
    CTreeGeometryCustomExporter(const SCustomExporterDefinition& definition, const std::string& folder);
    // Removes its extension from its registry.
    ~CTreeGeometryCustomExporter() override;

    bool IsGameExporter() override { return m_bGameExporter; }
    std::string GetExtension() override { return m_sExtension; }
    std::string GetName() override { return m_sName; }
    // Writes <path base>.xml, runs the program on it and deletes it; true when the program
    // ended normally with exit code 0. An existing <path base>.xml is never overwritten: the
    // export is refused with a message.
    bool Export(CTreeGeometry* pGeometry, const std::string& path) override;

    // The program to start: <folder>/<executable> when that is a file, else the same with
    // ".exe", else the executable as written (or with ".exe" when only that is a file). The
    // result is used even when no file was found: the system may still find it by name.
    std::string FindProgram() const;
    // The program's arguments: the extra arguments split as a command line, then the file.
    std::vector<std::string> ProgramArguments(const std::string& intermediatePath) const;

private:
    std::string m_sExtension;
    std::string m_sName;
    std::string m_sExecutable;
    std::string m_sExtraArguments;
    bool m_bGameExporter = false;
    std::string m_sFolder;
};

// Reads the definitions of the folder (default: the application folder + "/../custom_exporters")
// in byte order of their file names and registers one exporter per usable definition; a later
// definition with the same extension replaces an earlier one (and a built-in exporter of that
// extension). Skipped silently: unreadable files, another root element, an empty extension, a
// game exporter and the extension "xml" (the intermediate format itself). Returns the number
// registered. The exporters live until the program ends.
int LoadCustomExporters();
int LoadCustomExporters(const std::string& folder);
