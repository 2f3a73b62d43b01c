#pragma once
// The GUI program's own command line: "-h", "-export <mesh file>",
// "-export_options <ini file>" and one model file, in any order.
#include <string>
#include <vector>

struct SCommandLine
{
    bool m_bHelp = false;
    std::string m_sModelFile;
    std::string m_sExportFile;
    std::string m_sExportOptionsFile;
    // Empty when the line was understood; otherwise the reason, for the user.
    std::string m_sError;

    bool IsBatchExport() const { return !m_sExportFile.empty(); }
};

// Reads the arguments after the program name. Never fails silently: an unknown option, a
// missing value, a second model file or an export without a model fills m_sError.
SCommandLine ParseCommandLine(const std::vector<std::string>& args);

// The model, export and options paths made absolute against the starting folder (which ends
// without '/'), so that they still name the same files after the window changes the current
// folder. Absolute paths and empty ones stay as they are.
void MakeCommandLinePathsAbsolute(SCommandLine& line, const std::string& startFolder);

// The usage text printed for "-h" and after a command-line error.
std::string CommandLineUsage(const std::string& programName);
