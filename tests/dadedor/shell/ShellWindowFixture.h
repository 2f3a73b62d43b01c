#pragma once
// The fixture of the main window's command tests: a test folder that is also the settings
// (XDG_CONFIG_HOME) and data (XDG_DATA_HOME) folder, a window of known size, copies of the
// samples under chosen names, and questions answered from a script. Each test runs in its own
// process (ctest).
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMdiSubWindow>

#include "dadedor/dialogs/NewTreeDialog.h"
#include "dadedor/dialogs/OpenDialog.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/shell/Application.h"
#include "dadedor/shell/MainWindow.h"
#include "dadedor/shell/MdiAreaWithImage.h"
#include "dadedor/tree_window/TreeWindow.h"
#include "lumcommon_source/LumQuestion.h"
#include "tests/support/CurveProperties.h"
#include "tests/support/DialogAnswers.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/RecordingSysApp.h"
#include "tests/support/TestFiles.h"

// Asks the window for an idle pass and waits until one ran: a pass handles every pending
// request, so the deferred work asked for before the call is done. False when no pass came
// within nTimeout milliseconds (a pass that returned at once is not counted).
inline bool RunIdlePass(MainWindow& window, int nTimeout = 30000)
{
    const int nPasses = window.IdlePassCount();
    window.RequestIdle(1.0f);
    return QTest::qWaitFor([&window, nPasses] { return window.IdlePassCount() > nPasses; }, nTimeout);
}

// Answers the next "New Tree" dialog with a click on its template button nIndex (the templates
// in name order), or rejects it when there is no such button.
inline void AnswerNewTree(int nIndex = 0)
{
    AnswerNextModal<CNewTreeDialog>([nIndex](CNewTreeDialog* pDialog) {
        const std::vector<COpenTreeButton*> vButtons = pDialog->TemplateButtons();
        if (nIndex < static_cast<int>(vButtons.size()))
            vButtons[static_cast<size_t>(nIndex)]->click();
        else
            pDialog->reject();
    });
}

// Answers the next "Open" dialog with a file (records its caption and filter into pSeen, may be
// null), or cancels it for an empty path.
inline void AnswerOpenDialog(const QString& path, SFileDialogSeen* pSeen = nullptr)
{
    AnswerNextModal<COpenDialog>([path, pSeen](COpenDialog* pDialog) {
        if (pSeen != nullptr)
        {
            pSeen->m_bShown = true;
            pSeen->m_sCaption = pDialog->windowTitle();
            pSeen->m_sSelectedFilter = pDialog->Filter();
        }
        if (path.isEmpty())
            pDialog->reject();
        else
            pDialog->CurrentClicked(path);
    });
}

class ShellWindowTest : public SylvaFileTest
{
protected:
    void SetUp() override
    {
        SylvaFileTest::SetUp();
        UseSettingsFolder(PathOf("config"));
        CancelPendingAnswers();
        ResetProcessRandomState();
        ResetApplicationStyle();
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(PathOf("data")));
        CApplication::SetUpIdentity();
        RecordingSysApp::Get().m_sApplicationFolder = SYLVA_SOURCE_DIR "/data/app_data";
        // The program makes curve properties: material rows hold weight curves.
        InstallCurvePropertyFactory(RecordingSysApp::Get());
        QSettings settings;
        settings.setValue(QStringLiteral("MainWindow/Maximized"), false);
        settings.setValue(QStringLiteral("MainWindow/Width"), 1000);
        settings.setValue(QStringLiteral("MainWindow/Height"), 700);
        // The start dialog is modal: closing the last model would wait for it.
        settings.setValue(QStringLiteral("ShowNewOnStart"), false);
        LumSetAnswerHook([this](const SLumQuestion& question) {
            m_vAsked.push_back(question);
            if (m_dAnswers.empty())
                return question.m_nDefaultAnswer;
            const int nAnswer = m_dAnswers.front();
            m_dAnswers.pop_front();
            return nAnswer;
        });
    }
    void TearDown() override
    {
        CancelPendingAnswers();
        LumSetAnswerHook(nullptr);
        // Hooks a test set on the recording application must not outlive its windows.
        RecordingSysApp::Get().m_fnOnUndoStep = nullptr;
        RecordingSysApp::Get().m_fnRequestUpdate = nullptr;
        RecordingSysApp::Get().m_fnOnPropertyBarRefresh = nullptr;
        RecordingSysApp::Get().m_pCurrentTreeDocument = nullptr;
        SylvaFileTest::TearDown();
    }

    // The test programs keep their own application services: the tree is made the current one
    // and its undo steps are handed to it, as the program's window does.
    static void MakeCurrent(CTreeDocument* pTree)
    {
        RecordingSysApp& app = RecordingSysApp::Get();
        app.m_pCurrentTreeDocument = pTree;
        app.m_fnOnUndoStep = [pTree](LumPropertyContainer* pObject, const std::string& text, bool bForce) {
            pTree->AddUndoStep(pObject, text, bForce);
        };
    }

    // A copy of a sample under another name (folders made as needed).
    std::string CopyOfSample(const std::string& name, const std::string& sample = "two_level_tree.vpm")
    {
        const std::string path = PathOf(name);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::filesystem::copy_file(SampleModel(sample), path, std::filesystem::copy_options::overwrite_existing);
        return path;
    }
    // The window shown, with a copy of the sample (as CopyOfSample) opened in it: the copy's
    // tree window, or null (with the failure noted) when the window or the file did not open.
    CTreeWindow* ShowWithCopy(MainWindow& window, const std::string& name = "tree.vpm")
    {
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
        {
            ADD_FAILURE() << "the window was not shown";
            return nullptr;
        }
        if (!window.LoadModelFile(CopyOfSample(name), false))
        {
            ADD_FAILURE() << name << " did not open";
            return nullptr;
        }
        return dynamic_cast<CTreeWindow*>(window.FindCurrentTreeWindow());
    }
    static QStringList RecentFiles() { return QSettings().value(QStringLiteral("recentFileList")).toStringList(); }
    static std::string DataFolder()
    {
        return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString();
    }
    static std::vector<std::string> Titles(MainWindow& window)
    {
        std::vector<std::string> titles;
        for (QMdiSubWindow* pSub : window.MdiArea()->subWindowList())
            titles.push_back(pSub->windowTitle().toStdString());
        return titles;
    }
    // The answers of the next questions, in order; then each question's default answer.
    void Answer(std::initializer_list<int> answers) { m_dAnswers.insert(m_dAnswers.end(), answers); }

    std::vector<SLumQuestion> m_vAsked;
    std::deque<int> m_dAnswers;
};
