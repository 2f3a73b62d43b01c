// The interactive main window under Xvfb: its settings, picture, action states, idle pass,
// key table, message sink and save-and-exit. Each test runs in its own process (ctest), with
// its own settings folder as XDG_CONFIG_HOME.
#include <omp.h>

#include <chrono>
#include <set>

#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QUrl>
#include <QtCore/QSettings>
#include <QtCore/QTimer>
#include <QtGui/QBitmap>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtOpenGL/QGLWidget>
#include <QtTest/QTest>
#include <QtWidgets/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QTabBar>

#include "dadedor/dialogs/OpenDialog.h"
#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/property_ui/TimelineDockWidget.h"
#include "dadedor/shell/Application.h"
#include "dadedor/shell/ConsoleView.h"
#include "dadedor/shell/MainWindow.h"
#include "dadedor/shell/MdiAreaWithImage.h"
#include "dadedor/tree_window/DisplaySystemWidget.h"
#include "lumcommon_source/LumQuestion.h"
#include "tests/dadedor/shell/ShellWindowFixture.h"
#include "tests/support/DialogAnswers.h"
#include "lumcommon_source/gl/LumTextureText.h"
#include "tests/support/ImageCompare.h"
#include "tests/support/RecordingSysApp.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/TestFiles.h"

namespace {

class MainWindowInteractiveTest : public SylvaFileTest
{
protected:
    void SetUp() override
    {
        SylvaFileTest::SetUp();
        m_configFolder = PathOf("config");
        UseSettingsFolder(m_configFolder);
        CancelPendingAnswers();
        ResetProcessRandomState();
        ResetApplicationStyle();
        CApplication::SetUpIdentity();
        // The authored render modes and shaders for the views.
        RecordingSysApp::Get().m_sApplicationFolder = SYLVA_SOURCE_DIR "/data/app_data";
        InstallApplicationFont();
        // The start dialog is modal: closing the last model would wait for it.
        QSettings().setValue(QStringLiteral("ShowNewOnStart"), false);
    }
    // A window of a known size at the top left (the virtual display has no window manager
    // that would maximise it).
    void StoreWindowSize(int nWidth, int nHeight)
    {
        QSettings settings;
        settings.setValue(QStringLiteral("MainWindow/Maximized"), false);
        settings.setValue(QStringLiteral("MainWindow/Width"), nWidth);
        settings.setValue(QStringLiteral("MainWindow/Height"), nHeight);
    }
    std::string ConsoleText(MainWindow& window)
    {
        window.Form().textOutput->Refresh();
        return window.Form().textOutput->toPlainText().toStdString();
    }

    std::string m_configFolder;
};

// The settings live in the user's config folder under the organisation's name, never beside
// the program; a second start brings back the docks, the size and the preferences.
TEST_F(MainWindowInteractiveTest, SecondStartRestoresLayoutSizeAndPreferences)
{
    StoreWindowSize(1200, 800);
    {
        MainWindow window(true, false);
        EXPECT_EQ(QSettings().fileName().toStdString(), m_configFolder + "/Sylvaform/SylvaformDadedor8.conf");
        EXPECT_EQ(window.size(), QSize(1200, 800));
        // First start: the asset panes tabbed with "Materials" in front, the timeline hidden.
        EXPECT_TRUE(window.Dock("AssetMaterialPane")->isVisible());
        EXPECT_FALSE(window.Dock("dockTimeline")->isVisible());
        EXPECT_EQ(window.tabifiedDockWidgets(window.Dock("AssetMaterialPane")).size(), 4);
        window.resize(1100, 700);
        window.Dock("dockTimeline")->show();
        window.Dock("dockGenerationEditor")->hide();
        window.Preferences().m_fSizeIndicator = 9.5f;
        window.Preferences().m_nMaxTextureResolution = 1024;
    }
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(m_configFolder + "/Sylvaform/SylvaformDadedor8.conf")));
    EXPECT_FALSE(QFileInfo::exists(QCoreApplication::applicationDirPath() + "/SylvaformDadedor8.conf"));

    MainWindow second(true, false);
    EXPECT_EQ(second.size(), QSize(1100, 700));
    EXPECT_TRUE(second.Dock("dockTimeline")->isVisible());
    // The construction shows the generation editor again whatever the saved state says.
    EXPECT_TRUE(second.Dock("dockGenerationEditor")->isVisible());
    EXPECT_EQ(second.Preferences().m_fSizeIndicator, 9.5f);
    EXPECT_EQ(second.Preferences().m_nMaxTextureResolution, 1024);
    EXPECT_EQ(second.GetSizeIndicator(), 9.5f);
}

// The label font lives in a window's GL contexts: a later window builds it again instead of
// drawing with the names of a gone one.
TEST_F(MainWindowInteractiveTest, ALaterWindowBuildsTheLabelFontAgain)
{
    for (int nWindow = 0; nWindow < 2; ++nWindow)
    {
        SCOPED_TRACE(nWindow);
        MainWindow window(true, false);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The views build it on their first frame.
        EXPECT_TRUE(QTest::qWaitFor([] { return LumTextureText::IsFontBuilt(); }, 30000));
    }
    EXPECT_FALSE(LumTextureText::IsFontBuilt());
}

// The window as it opens with a model named on the command line, against its reference
// picture (per channel within 8/255 on 99 % of the pixels).
TEST_F(MainWindowInteractiveTest, LooksLikeItsReferencePicture)
{
    StoreWindowSize(1600, 1000);
    MainWindow window(true, false);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.LoadModelFile(SampleModel("two_level_tree.vpm"), false);
    Wait(300);
    // However late a busy machine serves it, the load's deferred work is in the picture.
    ASSERT_TRUE(RunIdlePass(window));
    window.Form().textOutput->Refresh();
    Wait(100);
    // The widgets as Qt paints them, with each GL widget's own frame drawn and put in its place
    // (a GL widget that has not drawn yet would show whatever its buffer held).
    QImage shot = window.grab().toImage();
    {
        QPainter painter(&shot);
        for (QGLWidget* pView : window.findChildren<QGLWidget*>())
        {
            if (!pView->isVisible())
                continue;
            pView->makeCurrent();
            pView->updateGL();
            painter.drawImage(pView->mapTo(&window, QPoint(0, 0)), pView->grabFrameBuffer(false));
        }
    }
    EXPECT_TRUE(MatchesReferenceImage(shot, SYLVA_TEST_DATA_DIR "/images/main_window.png"));
    // The start-up lines: the GL driver, then "Ready.".
    const std::string text = ConsoleText(window);
    EXPECT_EQ(text.rfind("GPU: ", 0), 0u) << text;
    EXPECT_NE(text.find(",  OpenGL: "), std::string::npos) << text;
    EXPECT_NE(text.find("\n\nReady.\n"), std::string::npos) << text;
    EXPECT_EQ(window.Form().menubar->parentWidget()->objectName(), "MenuWrapper");
}

// Undo texts and enabled states for no model, a new model, one edit and its undo; the dock
// tab bars stay connected once however often the states are rebuilt.
TEST_F(MainWindowInteractiveTest, ActionStatesFollowTheCurrentModel)
{
    StoreWindowSize(1200, 800);
    CTreeDocument document;  // outlives the window that shows it
    MainWindow window(true, false);
    ASSERT_TRUE(SampleModels::PrepareModel(document.GetModel()));
    ASSERT_NE(SampleModels::StartTree(document.GetModel(), 1.0f, 0.3f, 8.0f), nullptr);

    struct SRow
    {
        const char* stage;
        bool save, saveIncremental, tools;
        const char* undo;
        bool undoEnabled;
        const char* redo;
        bool redoEnabled;
    } rows[] = {
        {"no tree", false, false, false, "Nothing to undo", false, "Nothing to redo", false},
        {"new tree", true, false, true, "Nothing to undo", false, "Nothing to redo", false},
        {"one edit", true, false, true, "Undo property change", true, "Nothing to redo", false},
        {"undone", true, false, true, "Nothing to undo", false, "Redo property change", true},
    };
    for (const SRow& row : rows)
    {
        const std::string stage = row.stage;
        if (stage == "new tree")
        {
            ASSERT_NE(window.AddTreeSubWindow(new QWidget, nullptr, &document), nullptr);
        }
        else if (stage == "one edit")
        {
            CGenerator* pTrunk = document.GetModel().GetGenerators().back();
            document.AddUndoStep(pTrunk, "property change", false);
            pTrunk->SetName("Renamed trunk");
            window.OnIdle();  // closes the open step
        }
        else if (stage == "undone")
        {
            window.SlotUndo();
        }
        window.RebuildUndoMenu();
        Ui_MainWindow& ui = window.Form();
        EXPECT_EQ(ui.Action("actionSave")->isEnabled(), row.save) << stage;
        EXPECT_EQ(ui.Action("actionClose")->isEnabled(), row.save) << stage;
        EXPECT_EQ(ui.Action("actionSaveIncremental")->isEnabled(), row.saveIncremental) << stage;
        EXPECT_EQ(ui.menuTools->isEnabled(), row.tools) << stage;
        EXPECT_EQ(ui.Action("actionCompute_ambient_occlusion")->isEnabled(), row.tools) << stage;
        EXPECT_EQ(ui.Action("actionUndo")->text().toStdString(), row.undo) << stage;
        EXPECT_EQ(ui.Action("actionUndo")->isEnabled(), row.undoEnabled) << stage;
        EXPECT_EQ(ui.Action("actionRedo")->text().toStdString(), row.redo) << stage;
        EXPECT_EQ(ui.Action("actionRedo")->isEnabled(), row.redoEnabled) << stage;
        EXPECT_FALSE(ui.Action("actionExportSelected")->isEnabled()) << stage;
        EXPECT_FALSE(ui.Action("actionExport_world_building_data")->isEnabled()) << stage;
    }

    // A saved model may be saved incrementally.
    document.m_sFileName = PathOf("tree.vpm");
    window.RebuildUndoMenu();
    EXPECT_TRUE(window.Form().Action("actionSaveIncremental")->isEnabled());

    struct TabBarPeek : QTabBar
    {
        int Receivers() const { return receivers(SIGNAL(tabMoved(int, int))); }
    };
    int nDockBars = 0;
    for (int i = 0; i < 3; ++i)
        window.RebuildUndoMenu();
    for (QTabBar* pBar : window.findChildren<QTabBar*>())
    {
        if (pBar->parent() != &window)
            continue;
        ++nDockBars;
        EXPECT_TRUE(pBar->isMovable());
        // Ours is one connection beside the dock layout's own.
        const int nBefore = static_cast<TabBarPeek*>(pBar)->Receivers();
        EXPECT_TRUE(QObject::disconnect(pBar, &QTabBar::tabMoved, &window, &MainWindow::SlotRearrangeTab));
        EXPECT_EQ(static_cast<TabBarPeek*>(pBar)->Receivers(), nBefore - 1);
        EXPECT_FALSE(QObject::disconnect(pBar, &QTabBar::tabMoved, &window, &MainWindow::SlotRearrangeTab));
    }
    EXPECT_GE(nDockBars, 1);

    // Hiding the timeline clears its check mark.
    window.Dock("dockTimeline")->show();
    Wait(50);
    EXPECT_TRUE(window.Form().Action("actionTimeline")->isChecked());
    window.Dock("dockTimeline")->hide();
    Wait(50);
    EXPECT_FALSE(window.Form().Action("actionTimeline")->isChecked());
}

// Eight OpenMP threads print at once: every line reaches the console whole and once.
TEST_F(MainWindowInteractiveTest, LinesFromManyThreadsArriveWholeAndOnce)
{
    StoreWindowSize(1200, 800);
    MainWindow window(true, false);
    constexpr int kThreads = 8;
    constexpr int kLines = 200;
#pragma omp parallel for num_threads(kThreads) schedule(static, 1)
    for (int i = 0; i < kThreads * kLines; ++i)
        window.OutputMessage("<warning>line " + std::to_string(i) + " from thread " +
                             std::to_string(omp_get_thread_num()) + " end\n");
    Wait(200);
    const std::string text = ConsoleText(window);
    std::multiset<std::string> lines;
    size_t nStart = 0;
    while (nStart < text.size())
    {
        const size_t nEnd = text.find('\n', nStart);
        const std::string line = text.substr(nStart, nEnd == std::string::npos ? std::string::npos : nEnd - nStart);
        if (line.rfind("line ", 0) == 0)
            lines.insert(line);
        if (nEnd == std::string::npos)
            break;
        nStart = nEnd + 1;
    }
    ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines));
    for (int i = 0; i < kThreads * kLines; ++i)
    {
        const std::string head = "line " + std::to_string(i) + " from thread ";
        const auto it = lines.lower_bound(head);
        ASSERT_TRUE(it != lines.end() && it->rfind(head, 0) == 0) << head;
        EXPECT_EQ(it->substr(it->size() - 4), " end") << *it;
        EXPECT_EQ(lines.count(*it), 1u) << *it;
    }
    // The requests of workers are only counted; they never start a timer.
    window.RequestIdle(1.0f);
#pragma omp parallel num_threads(4)
    {
        if (omp_get_thread_num() != 0)
            window.RequestIdle(1.0f);
    }
    EXPECT_EQ(window.WorkerIdleRequestCount(), 3);
}

// A console refresh on the GUI thread happens at once only when the last one is 50 ms old;
// the rest waits for the console's timer.
TEST_F(MainWindowInteractiveTest, ConsoleRefreshesAtMostEvery50Milliseconds)
{
    CConsoleView console;
    const auto start = std::chrono::steady_clock::now();
    console.AddText("first\n");
    EXPECT_EQ(console.RefreshCount(), 1);
    console.AddText("second\n");
    // On a loaded machine the second call may come 50 ms later and refresh at once.
    if (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(40))
    {
        EXPECT_EQ(console.RefreshCount(), 1);
        EXPECT_EQ(console.toPlainText().toStdString(), "first\n");
    }
    EXPECT_TRUE(QTest::qWaitFor([&console] { return console.RefreshCount() >= 2; }, 30000));
    EXPECT_EQ(console.RefreshCount(), 2);
    EXPECT_EQ(console.toPlainText().toStdString(), "first\nsecond\n");
    console.AddText("<error>broken<flush>\n");
    console.Refresh();
    EXPECT_EQ(console.toPlainText().toStdString(), "first\nsecond\nbroken\n");
}

// Nothing to do: no idle or draw pass runs, so an idle window takes no processor time.
TEST_F(MainWindowInteractiveTest, IdleWindowRearmsNoTimer)
{
    StoreWindowSize(1200, 800);
    MainWindow window(true, false);
    // The start's own passes, however late they come, and what they asked for.
    ASSERT_TRUE(RunIdlePass(window));
    ASSERT_TRUE(WaitForTimersDue(100));
    const int nIdle = window.IdlePassCount();
    const int nDraw = window.DrawPassCount();
    Wait(1000);
    EXPECT_EQ(window.IdlePassCount(), nIdle);
    EXPECT_EQ(window.DrawPassCount(), nDraw);
    // One request, one pass: the pass comes, and no second one after it.
    window.RequestIdle(1.0f);
    window.RequestIdle(1.0f);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.IdlePassCount() > nIdle; }, 30000));
    ASSERT_TRUE(WaitForTimersDue(100));
    EXPECT_EQ(window.IdlePassCount(), nIdle + 1);
}

// Without saved settings the window opens over the screen's free area (maximised where a
// window manager does it; the virtual display has none, so the size shows it).
TEST_F(MainWindowInteractiveTest, AFirstStartFillsTheScreen)
{
    MainWindow window(true, false);
    Wait(300);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(window.isMaximized() || window.frameGeometry().size() == screen.size() ||
                window.size() == screen.size())
        << window.width() << " x " << window.height() << " on " << screen.width() << " x " << screen.height();
    EXPECT_GE(window.width(), screen.width() * 9 / 10);
    EXPECT_GE(window.height(), screen.height() * 9 / 10);
}

// A playing timeline (one frame per step at "all frames") takes one step per idle pass; the
// draw pass that follows repaints without stepping it again.
TEST_F(MainWindowInteractiveTest, APlayingTimelineStepsOncePerFrame)
{
    StoreWindowSize(1200, 800);
    MainWindow window(true, false);
    ASSERT_TRUE(window.LoadModelFile(SampleModel("two_level_tree.vpm"), false));
    Wait(300);
    CTimelineDockWidget* pTimeline = window.GetTimeline();
    ASSERT_NE(pTimeline, nullptr);
    auto* pRate = pTimeline->findChild<QComboBox*>(QStringLiteral("m_pPlaybackFPS"));
    auto* pPlay = pTimeline->findChild<QAbstractButton*>(QStringLiteral("m_pwPlay"));
    ASSERT_NE(pRate, nullptr);
    ASSERT_NE(pPlay, nullptr);
    pRate->setCurrentIndex(0);
    ASSERT_EQ(pRate->currentText(), QStringLiteral("all frames"));
    auto* pEnd = pTimeline->findChild<QDoubleSpinBox*>(QStringLiteral("m_pwEndFrame"));
    ASSERT_NE(pEnd, nullptr);
    // The timeline edits the application's current tree (the recorder stands in for the window).
    RecordingSysApp::Get().m_pCurrentTreeDocument = window.FindCurrentTreeWindow();
    pEnd->setValue(100.0);
    QMetaObject::invokeMethod(pEnd, "editingFinished");
    int nFirst = 0, nLast = 0;
    pTimeline->GetFrameRange(nFirst, nLast);
    ASSERT_GE(nLast, 4);
    pTimeline->SetCurrentFrame(0);
    pPlay->click();
    for (uint32_t i = 1; i <= 3; ++i)
    {
        window.OnIdle();
        window.OnIdleDraw();
        EXPECT_EQ(pTimeline->GetCurrentFrame(), i);
    }
    RecordingSysApp::Get().m_pCurrentTreeDocument = nullptr;
}

// The key table follows A, and the single-key shortcut O (ambient occlusion) sets entry 79
// through the shortcut event; releases clear them. Characters outside the table read false.
TEST_F(MainWindowInteractiveTest, KeyTableFollowsKeysAndShortcuts)
{
    StoreWindowSize(1200, 800);
    MainWindow window(true, false);
    window.activateWindow();
    Wait(100);
    QWidget* pTarget = window.Dock("AssetMeshPane")->widget();
    QTest::keyPress(pTarget, Qt::Key_A);
    EXPECT_TRUE(window.IsKeyDown('a'));
    EXPECT_TRUE(window.IsKeyDown('A'));
    QTest::keyRelease(pTarget, Qt::Key_A);
    EXPECT_FALSE(window.IsKeyDown('A'));

    QShortcutEvent shortcut(QKeySequence(Qt::Key_O), 0);
    QCoreApplication::sendEvent(window.Form().Action("actionCompute_ambient_occlusion"), &shortcut);
    EXPECT_TRUE(window.IsKeyDown('o'));
    QTest::keyRelease(pTarget, Qt::Key_O);
    EXPECT_FALSE(window.IsKeyDown('O'));

    // A shortcut with a modifier is not a key of the table.
    QShortcutEvent save(QKeySequence(QStringLiteral("Ctrl+S")), 0);
    QCoreApplication::sendEvent(window.Form().Action("actionSave"), &save);
    EXPECT_FALSE(window.IsKeyDown('S'));

    for (char c : {'\0', '\x7f', '\x80', '\xe9', '\xff'})
        EXPECT_FALSE(window.IsKeyDown(c)) << int(static_cast<unsigned char>(c));

    QTest::keyPress(pTarget, Qt::Key_B);
    EXPECT_TRUE(window.IsKeyDown('b'));
    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(&window, &deactivate);
    EXPECT_FALSE(window.IsKeyDown('b'));
}

// Save-and-exit ends the program (code 255, through the event loop) only when the save
// worked; a failed save is reported and the window stays with the work.
TEST_F(MainWindowInteractiveTest, SaveAndExitOnlyAfterASuccessfulSave)
{
    StoreWindowSize(1200, 800);
    CTreeDocument document;  // outlives the window that shows it
    MainWindow window(true, false);
    ASSERT_TRUE(SampleModels::PrepareModel(document.GetModel()));
    ASSERT_NE(SampleModels::StartTree(document.GetModel(), 1.0f, 0.3f, 8.0f), nullptr);
    ASSERT_NE(window.AddTreeSubWindow(new QWidget, nullptr, &document), nullptr);

    struct SCase
    {
        std::string file;
        int exitCode;
    } cases[] = {
        {PathOf("missing folder/tree.vpm"), 0},  // cannot be written: the loop goes on
        {"", 0},                                  // no file name yet: needs the save dialog
        {PathOf("tree.vpm"), 255},
    };
    for (const SCase& c : cases)
    {
        App().Reset();
        document.m_sFileName = c.file;
        window.SaveAndExit();
        // The pass comes within milliseconds; the loop of a window that stays ends here.
        QTimer fallback;
        fallback.setSingleShot(true);
        QObject::connect(&fallback, &QTimer::timeout, [] { QCoreApplication::exit(0); });
        fallback.start(c.exitCode == 0 ? 1500 : 20000);
        EXPECT_EQ(QCoreApplication::exec(), c.exitCode) << c.file;
        fallback.stop();
        if (c.exitCode == 0)
        {
            EXPECT_NE(ConsoleText(window).find("could not be saved"), std::string::npos) << c.file;
        }
    }
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(PathOf("tree.vpm"))));
}

// Node-edit questions: singular and plural texts, and "Always Yes" stops asking.
TEST_F(MainWindowInteractiveTest, NodeEditLossQuestion)
{
    StoreWindowSize(1200, 800);
    MainWindow window(true, false);
    std::vector<SLumQuestion> questions;
    int nAnswer = 0;
    LumSetAnswerHook([&](const SLumQuestion& question) {
        questions.push_back(question);
        return nAnswer;
    });
    nAnswer = 1;  // "Yes"
    EXPECT_TRUE(window.ConfirmNodeEditLoss(1));
    nAnswer = 2;  // "No"
    EXPECT_FALSE(window.ConfirmNodeEditLoss(0));
    EXPECT_FALSE(window.ConfirmNodeEditLoss(2));
    ASSERT_EQ(questions.size(), 3u);
    EXPECT_EQ(questions[0].m_sTitle, "Confirm Node Edit Loss");
    EXPECT_EQ(questions[0].m_sText, "Warning: this action will result in the loss of 1 node edit.");
    EXPECT_EQ(questions[0].m_sInformativeText, "Continue?");
    EXPECT_EQ(questions[1].m_sText, "Warning: this action will result in the loss of 0 node edits.");
    EXPECT_EQ(questions[2].m_sText, "Warning: this action will result in the loss of 2 node edits.");
    EXPECT_EQ(questions[0].m_vButtons, (std::vector<std::string>{"Always Yes", "Yes", "No"}));
    nAnswer = 0;  // "Always Yes"
    EXPECT_TRUE(window.ConfirmNodeEditLoss(3));
    nAnswer = 2;
    EXPECT_TRUE(window.ConfirmNodeEditLoss(3));
    EXPECT_EQ(questions.size(), 4u);
    EXPECT_FALSE(window.Preferences().m_bWarnAboutNodeEditLosses);
}

// The window's small services: cursors made once with their hot spots, the MDI background's
// double click, the help page addresses and the File menu without game exporters.
TEST_F(MainWindowInteractiveTest, CursorsDoubleClickHelpAndExportEntries)
{
    StoreWindowSize(1200, 800);
    MainWindow window(true, false);
    QCursor* pSizeAll = window.GetSizeAllCursor();
    EXPECT_EQ(window.GetSizeAllCursor(), pSizeAll);
    EXPECT_EQ(pSizeAll->hotSpot(), QPoint(13, 13));
    ASSERT_NE(pSizeAll->bitmap(Qt::ReturnByValue), QBitmap());
    EXPECT_EQ(pSizeAll->bitmap(Qt::ReturnByValue).size(), QSize(32, 32));
    EXPECT_EQ(window.GetRotateCursor()->hotSpot(), QPoint(12, 12));
    EXPECT_EQ(window.GetRotateCursor(), window.GetRotateCursor());

    // A left double click on the empty area asks for model files to open; a right one does not.
    App().Reset();
    QWidget* pViewport = window.MdiArea()->viewport();
    SFileDialogSeen seen;
    AnswerNextModal<COpenDialog>([&seen](COpenDialog* pDialog) {
        seen.m_bShown = true;
        seen.m_sCaption = pDialog->windowTitle();
        seen.m_sSelectedFilter = pDialog->Filter();
        pDialog->reject();
    });
    QTest::mouseDClick(pViewport, Qt::RightButton);
    Wait(100);
    EXPECT_FALSE(seen.m_bShown);
    QTest::mouseDClick(pViewport, Qt::LeftButton);
    EXPECT_TRUE(seen.m_bShown);
    EXPECT_EQ(seen.m_sCaption.toStdString(), "Open Sylvaform Model File");
    EXPECT_EQ(seen.m_sSelectedFilter.toStdString(), "Sylvaform Model Files (*.vpm)");
    EXPECT_TRUE(window.MdiArea()->subWindowList().isEmpty());

    // A help page is a page of the manual shipped beside the program.
    const QUrl help(window.HelpPageAddress(QStringLiteral("branch_generator#spine")));
    EXPECT_TRUE(help.isLocalFile()) << help.toString().toStdString();
    EXPECT_EQ(QFileInfo(help.toLocalFile()).canonicalFilePath().toStdString(),
              QFileInfo(QStringLiteral(SYLVA_SOURCE_DIR "/docs/manual/generators.html")).canonicalFilePath().toStdString());
    EXPECT_EQ(help.fragment().toStdString(), "branch_generator");

    // No game exporter: no game entries, and "&Export mesh..." keeps Ctrl+E.
    QAction* pExport = window.Form().Action("actionExport");
    EXPECT_EQ(pExport->shortcut(), QKeySequence(QStringLiteral("Ctrl+E")));
    for (QAction* pAction : window.Form().menuFile->actions())
        EXPECT_FALSE(pAction->text().contains(QStringLiteral("game"), Qt::CaseInsensitive));
    EXPECT_EQ(window.Form().Action("actionRedo")->shortcuts().size(), 2);
    // The world building export stays in the File menu, hidden (enabled only for a tree with
    // proxies), and has no shortcut.
    EXPECT_FALSE(window.Form().Action("actionExport_world_building_data")->isVisible());
    EXPECT_TRUE(window.Form().Action("actionExport_world_building_data")->shortcut().isEmpty());
    EXPECT_TRUE(window.Form().menuFile->actions().contains(window.Form().Action("actionExport_world_building_data")));
    EXPECT_FALSE(window.Form().Action("actionExport_world_building_data")->isEnabled());
}

// The Window menu: a dock action shows a hidden dock (and raises it) or hides a shown one; the
// full-screen actions switch the mode carried as their data and their check marks follow.
TEST_F(MainWindowInteractiveTest, WindowMenuTogglesDocksAndFullScreen)
{
    StoreWindowSize(1200, 800);
    MainWindow window(true, false);
    Ui_MainWindow& ui = window.Form();
    QDockWidget* pProperties = window.Dock("dockPropertyBar");
    ASSERT_TRUE(pProperties->isVisible());
    ui.Action("actionProperties")->trigger();
    Wait(50);
    EXPECT_FALSE(pProperties->isVisible());
    EXPECT_FALSE(ui.Action("actionProperties")->isChecked());
    ui.Action("actionProperties")->trigger();
    Wait(50);
    EXPECT_TRUE(pProperties->isVisible());
    EXPECT_TRUE(ui.Action("actionProperties")->isChecked());

    // A pane tabbed behind the material pane comes to the front.
    QDockWidget* pMeshes = window.Dock("AssetMeshPane");
    ui.Action("actionMeshes")->trigger();
    Wait(50);
    ui.Action("actionMeshes")->trigger();
    Wait(50);
    EXPECT_TRUE(pMeshes->isVisible());
    EXPECT_FALSE(pMeshes->visibleRegion().isEmpty());

    ui.Action("actionOutput")->trigger();
    Wait(50);
    EXPECT_FALSE(window.Dock("dockOutput")->isVisible());

    ui.Action("actionFullscreen_no_bars")->trigger();
    Wait(50);
    EXPECT_FALSE(window.menuWidget()->isVisible());
    EXPECT_TRUE(ui.Action("actionFullscreen_no_bars")->isChecked());
    EXPECT_FALSE(ui.Action("actionNormal")->isChecked());
    ui.Action("actionNormal")->trigger();
    Wait(50);
    EXPECT_TRUE(window.menuWidget()->isVisible());
    EXPECT_TRUE(ui.Action("actionNormal")->isChecked());
    EXPECT_FALSE(ui.Action("actionFullscreen_no_bars")->isChecked());
}

} // namespace
