// The real-time compile command: the job for the compiler program, the program run with
// progress and cancel, and its results copied beside the model.
#include <QtCore/QDir>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QSettings>
#include <QtCore/QUuid>
#include <QtWidgets/QProgressDialog>

#include "dadedor/document/TreeDocument.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodeCapabilities.h"
#include "dadedor/shell/MainWindow.h"
#include "dadedor/shell/RealTimeCompile.h"
#include "dadedor/shell/ShellText.h"

namespace {

// The settings key that may name another compiler program. The error below prints it too, so that
// a user can find the setting.
const char* const kCompilerKey = "RealTimeCompiler/Program";
const char* const kCompilerProgram = "SylvaformCompiler";

} // namespace

// Runs the external compiler on the current model and waits for it in a local event loop, so the
// window keeps repainting and Cancel keeps working until the process ends.
bool MainWindow::CompileTree()
{
    // The event loop below still delivers user commands, so a second compile could arrive while
    // the first is running; m_bCompiling turns it away.
    if (m_bBatchMode || m_bCompiling)
        return false;
    CTreeDocument* pTree = FindCurrentTreeWindow(true);
    if (pTree == nullptr)
        return false;

    // The compiler reads the model file itself: a model without one has nothing to compile.
    const std::string modelFile = pTree->m_sFileName;
    const QFileInfo model(QString::fromStdString(modelFile));
    if (modelFile.empty() || !model.isFile() || !model.isReadable())
    {
        LumSysApp::PrintMessage("<error>The model has no readable model file yet; save it before compiling.\n");
        return false;
    }

    // Without a setting the compiler is the program beside this one.
    const QString configured =
        QSettings()
            .value(QLatin1String(kCompilerKey),
                   QString::fromStdString(m_strAppFolder) + QStringLiteral("/") + QLatin1String(kCompilerProgram))
            .toString();
    const QFileInfo compilerInfo(configured);
    // canonicalFilePath() is empty for a path that does not exist, so the first test below covers
    // a missing program and the other two a folder or a plain file.
    const QString compiler = compilerInfo.canonicalFilePath();
    if (compiler.isEmpty() || !compilerInfo.isFile() || !compilerInfo.isExecutable())
    {
        LumSysApp::PrintMessage("<error>The real-time compiler \"%s\" was not found (or is not a program); set its "
                                "path under \"%s\" in the settings. Nothing was compiled.\n",
                                configured.toUtf8().constData(), kCompilerKey);
        return false;
    }

    // These values stand when the root node has no tree settings: no billboards and an atlas size
    // of 4.
    bool bHorizontal = false;
    int32_t nAtlasSize = 4;
    bool bBillboards = false;
    const CNode* pRoot = pTree->GetModel().GetRootNode();
    if (const CNodeTreeSettings* pSettings = TreeSettingsOf(pRoot))
        bBillboards = pSettings->GetCompileOptions(*pRoot, bHorizontal, nAtlasSize);

    // A new UUID gives each run its own folder, so runs cannot mix their files and the folder can
    // be removed whole.
    const QString jobFolder = QDir::tempPath() + QStringLiteral("/") + QUuid::createUuid().toString() +
                              QStringLiteral("/");
    const SCompileJob job =
        MakeCompileJob(modelFile, jobFolder.toStdString(), bBillboards, bHorizontal, nAtlasSize);
    const QString jobFile = jobFolder + QStringLiteral("temp.vcs");
    {
        // The block ends the file's life before the compiler starts: the destructor flushes and
        // closes it, so the compiler reads a complete job.
        QFile file(jobFile);
        const std::string text = CompileJobXml(job);
        // The order matters: the folder has to exist before the file can be opened in it. A short
        // write counts as a failure.
        if (!QDir().mkpath(jobFolder) || !file.open(QIODevice::WriteOnly | QIODevice::Text) ||
            file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()))
        {
            LumSysApp::PrintMessage("<error>The compiler's job file \"%s\" could not be written; nothing was "
                                    "compiled.\n",
                                    jobFile.toUtf8().constData());
            RemoveFolderRecursively(jobFolder);
            return false;
        }
    }

    // Set after the last early return, so the failures above have nothing to undo.
    m_bCompiling = true;
    auto* pProcess = new QProcess(this);
    pProcess->setObjectName(QStringLiteral("compileProcess"));
    pProcess->setProcessChannelMode(QProcess::ForwardedChannels);
    // A range of 0 to 0 shows a busy bar, as the compiler's progress is not known here.
    QProgressDialog progress(QStringLiteral("Compiling Tree"), QStringLiteral("Cancel"), 0, 0, this);
    progress.setObjectName(QStringLiteral("compileProgress"));
    progress.setWindowTitle(QStringLiteral("Sylvaform Compiler"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    QEventLoop loop;
    bool bFailedToStart = false;
    bool bCancelled = false;
    connect(pProcess, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop, &QEventLoop::quit);
    // finished() is not emitted for a process that did not start, so this case has to end the loop
    // itself.
    connect(pProcess, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError eError) {
        if (eError == QProcess::FailedToStart)
        {
            bFailedToStart = true;
            loop.quit();
        }
    });
    // The flag keeps the killed process, which ends as a crash, from being reported as one.
    connect(&progress, &QProgressDialog::canceled, &loop, [&] {
        bCancelled = true;
        pProcess->kill();
        loop.quit();
    });
    // An argument vector: paths with blanks, quotes or '&' reach the compiler as they are.
    pProcess->start(compiler, {QStringLiteral("-compile"), jobFile}, QIODevice::ReadWrite);
    progress.show();
    // start() can fail at once, and a quit() before exec() has no effect: entering the loop then
    // would wait for a signal that has already passed.
    if (!bFailedToStart && pProcess->state() != QProcess::NotRunning)
        loop.exec();
    // kill() does not wait. Up to five seconds are allowed for the process to end before its
    // object and its folder go.
    if (bCancelled && pProcess->state() != QProcess::NotRunning)
        pProcess->waitForFinished(5000);
    const bool bCrashed = !bFailedToStart && !bCancelled && pProcess->exitStatus() == QProcess::CrashExit;
    // Read before the process object is deleted; the message below needs it.
    const QString startError = pProcess->errorString();
    progress.reset();
    delete pProcess;
    m_bCompiling = false;

    if (bFailedToStart)
        LumSysApp::PrintMessage("<error>The real-time compiler \"%s\" could not be started: %s\n",
                                compiler.toUtf8().constData(), startError.toUtf8().constData());
    else if (bCancelled)
        LumSysApp::PrintMessage("<warning>The compile was cancelled; no result was copied.\n");
    else if (bCrashed)
        LumSysApp::PrintMessage("<warning> There may have been a problem with the Sylvaform Compiler.\n");

    // A crashed compiler gets here too, so the results it did finish are still copied.
    if (!bFailedToStart && !bCancelled)
    {
        const QString destination = QString::fromStdString(FolderPart(job.m_sTreeFile));
        int nCopied = 0;
        for (const QString& result : CompileResults(job))
        {
            // A failed copy is reported and the loop goes on; the final count holds the successful
            // ones.
            std::string error;
            if (CopyCompileResult(result, destination.isEmpty() ? QStringLiteral("./") : destination, error))
                ++nCopied;
            else
                LumSysApp::PrintMessage("<error>The compiled file \"%s\" could not be copied beside the model: %s\n",
                                        QFileInfo(result).fileName().toUtf8().constData(), error.c_str());
        }
        LumSysApp::PrintMessage("Compiled '%s': %d result file%s copied beside the model.\n", job.m_sTreeName.c_str(),
                                nCopied, nCopied == 1 ? "" : "s");
    }
    // Removed after the copying, and after a cancel or a failed start as well.
    RemoveFolderRecursively(jobFolder);
    return false;
}
