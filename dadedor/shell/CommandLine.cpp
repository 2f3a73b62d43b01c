/*
 * Turns the argument list into an SCommandLine in one pass, then checks that the options fit
 * together. Problems are recorded in m_sError rather than thrown, so the caller tests that field
 * before using the paths. Making the paths absolute is a separate step on the finished structure.
 */
#include "dadedor/shell/CommandLine.h"

SCommandLine ParseCommandLine(const std::vector<std::string>& args)
{
    SCommandLine line;
    // Keeps the first reason only, so later problems do not hide the one met first.
    auto fail = [&line](const std::string& reason) {
        if (line.m_sError.empty())
            line.m_sError = reason;
    };

    for (size_t i = 0; i < args.size(); ++i)
    {
        const std::string& arg = args[i];
        if (arg == "-h")
        {
            line.m_bHelp = true;
        }
        else if (arg == "-export" || arg == "-export_options")
        {
            // An empty value counts as missing, because an empty path means "option not given"
            // everywhere else, as in IsBatchExport.
            if (i + 1 >= args.size() || args[i + 1].empty())
            {
                fail("Option \"" + arg + "\" needs a file name.");
                break;
            }
            (arg == "-export" ? line.m_sExportFile : line.m_sExportOptionsFile) = args[++i];
        }
        else if (!arg.empty() && arg[0] == '-')
        {
            fail("Unknown option \"" + arg + "\".");
        }
        else if (!arg.empty())
        {
            if (!line.m_sModelFile.empty())
                fail("Only one model file can be given (\"" + line.m_sModelFile + "\" and \"" + arg + "\").");
            else
                line.m_sModelFile = arg;
        }
    }

    // Combinations are checked only after a clean pass without "-h"; "-h -export a.obj" therefore
    // gives help and no error about the missing model.
    if (line.m_sError.empty() && !line.m_bHelp)
    {
        if (line.IsBatchExport() && line.m_sModelFile.empty())
            fail("Option \"-export\" needs a model file to export.");
        else if (!line.m_sExportOptionsFile.empty() && !line.IsBatchExport())
            fail("Option \"-export_options\" is used only together with \"-export\".");
    }
    return line;
}

std::string CommandLineUsage(const std::string& programName)
{
    return "Usage: " + programName +
           " [model.vpm [-export <mesh file> [-export_options <options.ini>]]] [-h]\n"
           "\n"
           "  model.vpm                     open this model file\n"
           "  -export <mesh file>           export the model without showing the window; the exporter\n"
           "                                is chosen by the extension of the mesh file\n"
           "  -export_options <file.ini>    read the export options from this file\n"
           "  -h                            print this text and exit\n";
}

void MakeCommandLinePathsAbsolute(SCommandLine& line, const std::string& startFolder)
{
    for (std::string* pPath : {&line.m_sModelFile, &line.m_sExportFile, &line.m_sExportOptionsFile})
    {
        // With "/home/u" as the start folder, "oak.vpm" becomes "/home/u/oak.vpm". Empty paths
        // must stay empty, or an option that was not given would look set.
        if (!pPath->empty() && (*pPath)[0] != '/')
            *pPath = startFolder + "/" + *pPath;
    }
}
