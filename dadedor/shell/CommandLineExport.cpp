#include "dadedor/shell/CommandLineExport.h"

#include <csignal>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <new>

#include <unistd.h>

#include <QtCore/QFileInfo>
#include <QtCore/QSettings>

#include "dadedor/document/TreeDocument.h"
#include "dadedor/exporters/ExportManager.h"
#include "dadedor/exporters/ExportMeshOptions.h"
#include "dadedor/exporters/TreeGeometryExporter.h"
#include "dadedor/tree_model/ComputeMemory.h"
#include "lumcommon_source/LumMessageTags.h"
#include "lumcommon_source/LumSaveFile.h"
#include "lumcommon_source/LumSysApp.h"

namespace
{
int Fail(const std::string& text)
{
    std::printf("%s%s\n", kTagCommandLineError, text.c_str());
    std::fflush(stdout);
    return 1;
}

std::string BasePath(const std::string& path)
{
    const size_t dot = path.rfind('.');
    const size_t slash = path.find_last_of("/\\");
    return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? path : path.substr(0, dot);
}

// Signals during a command-line export. The first SIGINT asks the export to stop at its next
// poll (a failure like any other); work that does not poll in time, a second SIGINT and
// SIGTERM or SIGHUP end the program at once. Every way out removes the temporary files.
constexpr unsigned kInterruptGraceSeconds = 5;
volatile sig_atomic_t g_nInterrupts = 0;

void EndAtOnce()
{
    LumRemoveSaveFileTemporaries();
    static const char kText[] = "<sylvaform error>Interrupted; no file was written.\n";
    (void)!write(STDOUT_FILENO, kText, sizeof kText - 1);
    _exit(130);
}

void OnInterrupt(int)
{
    if (g_nInterrupts++ == 0)
        alarm(kInterruptGraceSeconds);
    else
        EndAtOnce();
}

void OnGraceOver(int)
{
    EndAtOnce();
}

void OnTerminate(int nSignal)
{
    LumRemoveSaveFileTemporaries();
    std::signal(nSignal, SIG_DFL);
    std::raise(nSignal);
}

class CSignalScope
{
public:
    CSignalScope()
    {
        g_nInterrupts = 0;
        Install(0, SIGINT, OnInterrupt);
        Install(1, SIGALRM, OnGraceOver);
        Install(2, SIGTERM, OnTerminate);
        Install(3, SIGHUP, OnTerminate);
    }
    ~CSignalScope()
    {
        alarm(0);
        for (int i = 0; i < 4; ++i)
            sigaction(m_anSignals[i], &m_aOld[i], nullptr);
    }
    static bool IsInterrupted() { return g_nInterrupts != 0; }

private:
    void Install(int i, int nSignal, void (*pfnHandler)(int))
    {
        struct sigaction action = {};
        action.sa_handler = pfnHandler;
        sigemptyset(&action.sa_mask);
        m_anSignals[i] = nSignal;
        sigaction(nSignal, &action, &m_aOld[i]);
    }
    int m_anSignals[4] = {};
    struct sigaction m_aOld[4];
};

// A progress line every kProgressSeconds of a long export, and the cancel of a SIGINT, at the
// export's polls.
constexpr int kProgressSeconds = 10;

class CExportPolling
{
public:
    explicit CExportPolling(const std::string& target)
        : m_sTarget(target), m_Start(std::chrono::steady_clock::now()),
          m_Next(m_Start + std::chrono::seconds(kProgressSeconds))
    {
        CExportManager* pManager = CExportManager::GetInstance();
        m_fnOuter = pManager->GetPollHook();
        pManager->SetPollHook([this, pManager] { Poll(*pManager); });
    }
    ~CExportPolling() { CExportManager::GetInstance()->SetPollHook(m_fnOuter); }

private:
    void Poll(CExportManager& manager)
    {
        if (m_fnOuter)
            m_fnOuter();
        if (CSignalScope::IsInterrupted())
            manager.Cancel();
        const auto now = std::chrono::steady_clock::now();
        if (now < m_Next)
            return;
        m_Next = now + std::chrono::seconds(kProgressSeconds);
        const long long nSeconds = std::chrono::duration_cast<std::chrono::seconds>(now - m_Start).count();
        std::printf("Exporting \"%s\": %d%% after %lld s (%s)\n", m_sTarget.c_str(),
                    static_cast<int>(std::floor(manager.GetFraction() * 100.0f)), nSeconds, manager.GetMessage().c_str());
        std::fflush(stdout);
    }

    std::string m_sTarget;
    std::function<void()> m_fnOuter;  // the hook installed before, called first
    std::chrono::steady_clock::time_point m_Start;
    std::chrono::steady_clock::time_point m_Next;
};
}  // namespace

int ExportCommandLineTree(const std::string& modelPath, const std::string& exportPath,
                          const std::string& optionsPath)
{
    // The exporter first: an unknown extension needs no model to be refused.
    if (FindExporter(exportPath) == nullptr)
    {
        const std::string key = GetExporterKey(exportPath);
        const std::string formats = GetExporterFileFilter(false, false);
        if (key == "vxe")
            return Fail("The engine file (*.vxe) is written from the window, which saves the model beside it; the "
                        "command line exports these formats: " + formats + ".");
        return Fail("No exporter writes \"" + (key.empty() ? exportPath : "*." + key) +
                    "\" files; the mesh file's extension chooses the format (" + formats + ").");
    }

    CSignalScope signalScope;
    CTreeDocument document;
    // The document tells its model what it is doing and where its files are (CTreeModel::
    // GetActivity, GetOwnerPathFolder): no window stands for it.
    bool bLoaded = false;
    {
        CFreedMemoryReturnScope returnFreed;
        bLoaded = document.Load(modelPath);
    }
    if (!bLoaded)
        return Fail("The model file \"" + modelPath + "\" could not be loaded.");
    CTreeModel& model = document.GetModel();
    // As the export dialog prepares itself: the model's wind, then the options last stored for
    // the extension, then the options file on top.
    bool bSeamWarningGiven = false;
    const auto ReadSettings = [&](SExportSettings& read, std::string& problemText) {
        CExportMeshOptions options;
        options.TakeModelWind(&model);
        options.SetFormat(&model, exportPath);
        {
            QSettings stored;
            stored.beginGroup(QString::fromStdString(CExportMeshOptions::SettingsGroup(options.GetExtension())));
            options.ReadOptions(stored);
            stored.endGroup();
        }
        if (!optionsPath.empty() && !options.LoadOptionsFile(optionsPath, problemText))
            return false;
        if (options.FileSeamBlendingLeftOut() && !bSeamWarningGiven)
        {
            bSeamWarningGiven = true;
            const std::string format = QString::fromStdString(options.GetExtension()).toUpper().toStdString();
            LumSysApp::PrintMessage("<warning> IncludeBranchSeamBlending=true is ignored for \"%s\": %s files "
                                    "cannot carry the vertex opacity of the seam blends, which are left out.\n",
                                    exportPath.c_str(), format.c_str());
        }
        read = options.GetSettings();
        read.m_bGameExport = false;
        read.m_bSelectedOnly = false;
        return true;
    };
    // Texture baking, animation and leaf references read the skins and what the compute made
    // them from as they stand, in this model and in the computes the export may run again.
    const auto ReadsModelAsComputed = [](const SExportSettings& asked) {
        return asked.m_bTextureUnwrapUVs || asked.m_bAnimationGrowth || asked.m_bAnimationWind ||
               asked.m_bIncludeLeafReferences;
    };
    SExportSettings settings;
    std::string error;
    // Otherwise only the export reads the computed skins: the compute keeps the finished ones
    // packed and drops what only each node's own steps read. A writer of the export objects
    // alone reads the packed skins as it copies them; the others read the model's skins, which
    // are unpacked for them once the compute is done. The options are read again after the
    // compute, as the export takes them.
    CTreeGeometryExporter* pExporter = FindExporter(exportPath);
    const bool bReadsPacked = pExporter != nullptr && pExporter->WritesExportObjectsOnly();
    model.SetPackFinishedSkins(ReadSettings(settings, error) && !ReadsModelAsComputed(settings));
    const size_t uErrorsBefore = LumErrorMessageCount();
    if (!model.Compute())
        return Fail("The model \"" + modelPath + "\" could not be computed.");
    if (CSignalScope::IsInterrupted())
        return Fail("Interrupted; no file was written.");
    // An error reported while computing leaves a model that is not what the file describes.
    if (LumErrorMessageCount() != uErrorsBefore)
        return Fail("The model \"" + modelPath + "\" was computed with errors (see above); nothing was exported.");

    error.clear();
    if (!ReadSettings(settings, error))
        return Fail(error);
    // The model goes with the export: its meshes may go as soon as they are copied.
    settings.m_bReleaseModelMeshes = true;
    if (ReadsModelAsComputed(settings) || !bReadsPacked)
    {
        model.SetPackFinishedSkins(false);
        try
        {
            model.UnpackFinishedSkins();
        }
        catch (const std::bad_alloc&)
        {
            return Fail("Out of memory while preparing the export of \"" + modelPath + "\"; nothing was exported.");
        }
    }

    // A folder that cannot take the file is said before any work, and again as the likely cause
    // of a failure (the disk may fill meanwhile).
    std::string problem = LumDescribeWriteProblem(exportPath);
    if (!problem.empty())
        return Fail("The export to \"" + exportPath + "\" failed: " + problem + "; no file was written there.");
    bool bExported = false;
    {
        CExportPolling polling(exportPath);
        bExported = CExportManager::GetInstance()->Export(&model, settings, QString::fromStdString(exportPath));
    }
    if (!bExported && CSignalScope::IsInterrupted())
        return Fail("The export to \"" + exportPath + "\" was interrupted; no file was written there.");
    if (!bExported)
    {
        problem = LumDescribeWriteProblem(exportPath);
        return Fail("The export to \"" + exportPath + "\" failed" + (problem.empty() ? std::string() : ": " + problem) +
                    "; no file was written there" + (problem.empty() ? " (the messages above say why)." : "."));
    }

    const std::string absolute = QFileInfo(QString::fromStdString(exportPath)).absoluteFilePath().toStdString();
    std::printf("Exported \"%s\" to \"%s\"\n", modelPath.c_str(), absolute.c_str());
    if (GetExporterKey(exportPath) == "obj")
    {
        const std::string base = BasePath(absolute);
        std::printf("  material library \"%s.mtl\", material file \"%s.vxmat\"\n", base.c_str(), base.c_str());
    }
    else if (GetExporterKey(exportPath) == "fbx" || GetExporterKey(exportPath) == "abc")
    {
        std::printf("  material file \"%s.vxmat\"\n", BasePath(absolute).c_str());
    }
    for (const SExportedTexture& texture : CExportManager::GetInstance()->GetLastExportedTextures())
        std::printf("  texture \"%s\" (%s, %d x %d)\n", texture.m_sPath.c_str(), texture.m_sFormat.c_str(),
                    texture.m_nWidth, texture.m_nHeight);
    for (const std::string& cache : CExportManager::GetInstance()->GetLastExportedCacheFiles())
        std::printf("  point cache \"%s\"\n",
                    QFileInfo(QString::fromStdString(cache)).absoluteFilePath().toStdString().c_str());
    std::fflush(stdout);
    return 0;
}
