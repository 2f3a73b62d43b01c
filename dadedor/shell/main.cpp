// Entry point of the GUI program.
#include <cstdio>
#include <string>
#include <vector>

#include <QtCore/QFileInfo>

#include "dadedor/shell/CommandLine.h"
#include "lumcommon_source/LumMessageTags.h"

int main(int argc, char** argv)
{
    const std::string programName = argc > 0 ? QFileInfo(QString::fromLocal8Bit(argv[0])).fileName().toStdString()
                                             : std::string("SylvaformDadedor");
    const SCommandLine line = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (!line.m_sError.empty())
    {
        std::printf("%s%s\n\n%s", kTagCommandLineError, line.m_sError.c_str(), CommandLineUsage(programName).c_str());
        return 1;
    }
    if (line.m_bHelp)
    {
        std::printf("%s", CommandLineUsage(programName).c_str());
        return 0;
    }
    std::printf("%sThis build has no main window and cannot open or export models yet.\n", kTagCommandLineError);
    return 1;
}
