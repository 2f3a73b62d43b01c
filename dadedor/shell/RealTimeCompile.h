#pragma once
// The job of the real-time compiler and its bookkeeping, without the window: the names taken
// from the model file, the job file "temp.vcs", the copying of the results beside the model
// and the removal of the job folder. GUI thread; failures are returned, nothing is printed.
#include <string>
#include <vector>

#include <QtCore/QString>

struct SCompileJob
{
    std::string m_sJobFolder;  // ends with '/'
    // The model file's base name up to its first '.', then "_Atlas".
    std::string m_sAtlasName;
    // The model file's last component without its extension.
    std::string m_sTreeName;
    // The model file with '/' as the only separator.
    std::string m_sTreeFile;
    int m_nAtlasSize = 4;
    bool m_bBillboards = false;
    bool m_bHorizontalBillboard = false;
};

// The job of one model file in the job folder (which must end with '/').
SCompileJob MakeCompileJob(const std::string& modelFile, const std::string& jobFolder, bool bBillboards,
                           bool bHorizontalBillboard, int nAtlasSize);

// The job file: an XML declaration and the "SylvaformCompiler" element, without whitespace
// between elements; attribute values are escaped.
std::string CompileJobXml(const SCompileJob& job);

// The compiler's results: the "*.tga" and "*.vrt" files of the job folder's atlas folder, in
// name order.
std::vector<QString> CompileResults(const SCompileJob& job);

// Copies a result into the folder (ends with '/') under its own name: a temporary file beside
// the destination, renamed over it, so a failed copy leaves an earlier result as it was. False
// with the reason in error.
bool CopyCompileResult(const QString& result, const QString& folder, std::string& error);

// Deletes a folder with everything in it; a symbolic link inside is removed itself, never
// followed. Nothing when the folder does not exist.
void RemoveFolderRecursively(const QString& path);
