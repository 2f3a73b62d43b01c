// Entry point of the GUI program.
#include <cstdio>
#include <string>
#include <vector>

#include <FreeImage.h>
#include <QtCore/QFileInfo>
#include <QtWidgets/QApplication>

#include "dadedor/generators/GeneratorKinds.h"
#include "dadedor/shell/CommandLine.h"
#include "dadedor/shell/CommandLineExport.h"
#include "dadedor/shell/MainWindow.h"
#include "dadedor/shell/OutputFifo.h"
#include "lumcommon_source/LumMessageTags.h"
#include "lumcommon_source/gl/LumGlHooksGl.h"

int main(int argc, char** argv)
{
    // Started by SylvaformConsole: standard output goes to the launcher's FIFO.
    OpenOutputFifo();
    RegisterGeneratorKinds();
    LumInstallGlHooks();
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
    if (!line.IsBatchExport())
    {
        std::printf("%sThis build has no main window and cannot open models for editing yet; "
                    "use \"-export <mesh file>\" to export one.\n",
                    kTagCommandLineError);
        return 1;
    }

    // Batch mode needs no display: nothing is shown and nothing modal runs.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt never sees the command line.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication application(qtArgc, qtArgv);
    FreeImage_Initialise(FALSE);
    int nExitCode = 1;
    {
        MainWindow window(true);
        nExitCode = ExportCommandLineTree(line.m_sModelFile, line.m_sExportFile, line.m_sExportOptionsFile);
    }
    FreeImage_DeInitialise();
    std::fflush(stdout);
    return nExitCode;
}
