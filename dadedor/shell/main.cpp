// Entry point of the GUI program, in the program library.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <FreeImage.h>
#include <omp.h>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtWidgets/QApplication>

#include "dadedor/dialogs/ShaderErrorDialog.h"
#include "dadedor/document/ModelFilePrefetch.h"
#include "dadedor/exporters/TreeGeometryExporter.h"
#include "dadedor/tree_geometry/TextureBaker.h"
#include "dadedor/exporters/FbxMeshReader.h"
#include "dadedor/generators/GeneratorKinds.h"
#include "dadedor/draw/scene_objects/SceneObjectsDraw.h"
#include "dadedor/shell/Application.h"
#include "dadedor/shell/CommandLine.h"
#include "dadedor/shell/CommandLineExport.h"
#include "dadedor/shell/MainWindow.h"
#include "dadedor/shell/OutputFifo.h"
#include "lumcommon_source/LumImageMessages.h"
#include "lumcommon_source/LumMessageTags.h"
#include "lumcommon_source/LumSaveFile.h"
#include "dadedor/tree_model/ComputeMemory.h"
#include "dadedor/tree_model/TreeModelDrawGl.h"
#include "lumcommon_source/gl/LumGlHooksGl.h"

namespace
{
// The window ended by a signal leaves no temporary file of a save or export in progress (the
// command-line export installs its own handling while it runs).
void OnEndingSignal(int nSignal)
{
    LumRemoveSaveFileTemporaries();
    std::signal(nSignal, SIG_DFL);
    std::raise(nSignal);
}
}  // namespace

// Called by the executable (start/ProgramStart.c) once the thread wait policy is chosen.
extern "C" __attribute__((visibility("default"))) int SylvaProgramMain(int argc, char** argv)
{
    ConfigureComputeMemory();
    // A write past the file size limit ("ulimit -f") fails with EFBIG and is reported with its
    // file, instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    // More threads than the process can start would end it inside the OpenMP runtime.
    const int nAsked = omp_get_max_threads();
    const int nThreads = ThreadsTheProcessCanStart(nAsked);
    if (nThreads < nAsked)
    {
        omp_set_num_threads(nThreads);
        std::printf("%s The compute uses %d %s, not the %d asked for: the memory and process limits allow no "
                    "more.\n",
                    kTagCommandLineWarning, nThreads, nThreads == 1 ? "thread" : "threads", nAsked);
    }
    // Started by SylvaformConsole: standard output goes to the launcher's FIFO.
    OpenOutputFifo();
    RegisterGeneratorKinds();
    InstallFbxMeshReader();
    LumInstallGlHooks();
    InstallModelDrawHooks();
    InstallSceneObjectDrawing();
    InstallTextureBaker();
    const std::string programName = argc > 0 ? QFileInfo(QString::fromLocal8Bit(argv[0])).fileName().toStdString()
                                             : std::string("SylvaformDadedor");
    InstallFatalMessageHandler();
    SCommandLine line = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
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

    // The command line is read before the application object exists: batch mode needs no
    // display (nothing is shown and nothing modal runs), the window needs one.
    const bool bInteractive = !line.IsBatchExport();
    if (!bInteractive && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (bInteractive && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
    {
        std::printf("%sThe window needs a display (DISPLAY is not set); \"-export <mesh file>\" exports a model "
                    "without one.\n",
                    kTagCommandLineError);
        return 1;
    }
    // Relative paths name files from the folder the program was started in.
    MakeCommandLinePathsAbsolute(line, QDir::currentPath().toStdString());
    // The model file is read and parsed while the application and its window are made; its
    // load takes the result. A compiled model, and an export no exporter writes, are refused
    // before any reading.
    const std::string& model = line.m_sModelFile;
    const bool bCompiled = model.size() > 4 && model.compare(model.size() - 4, 4, ".vrt") == 0;
    const bool bRefused = bCompiled || (!bInteractive && FindExporter(line.m_sExportFile) == nullptr);
    CModelFilePrefetch prefetch(bRefused ? std::string() : model);

    InstallApplicationFont();
    CApplication application;
    if (bInteractive)
    {
        for (int nSignal : {SIGINT, SIGTERM, SIGHUP})
            std::signal(nSignal, OnEndingSignal);
        InstallMessageBoxAnswers();
        InstallShaderErrorDialog();
    }
    FreeImage_Initialise(FALSE);
    LumRouteImageLibraryMessages();
    int nExitCode = 1;
    {
        MainWindow window(bInteractive, line.m_sModelFile.empty());
        if (bInteractive)
        {
            window.OpenCommandLineModel(line.m_sModelFile);
            nExitCode = application.exec();
        }
        else
        {
            nExitCode = ExportCommandLineTree(line.m_sModelFile, line.m_sExportFile, line.m_sExportOptionsFile);
        }
    }
    FreeImage_DeInitialise();
    std::fflush(stdout);
    return nExitCode;
}
