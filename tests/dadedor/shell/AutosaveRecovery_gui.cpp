// Autosave copies and their recovery: the copy beside the model (or in the data folder), what
// an autosave leaves alone, failures, the offer at the next start with real message boxes, and
// the program itself autosaving every three seconds until it is killed.
#include <chrono>
#include <set>

#include <unistd.h>

#include <QtCore/QDateTime>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QTimer>
#include <QtWidgets/QAction>

#include "dadedor/document/TreeDocument.h"
#include "tests/dadedor/shell/ShellWindowFixture.h"
#include "tests/support/PrivateDisplay.h"

namespace {

class AutosaveRecoveryTest : public ShellWindowTest
{
protected:
    // The main window answers whether it is autosaving (the recording services are the
    // registered ones in the tests).
    void Follow(MainWindow& window)
    {
        RecordingSysApp::Get().m_fnIsAutosaving = [&window] { return window.IsAutosaving(); };
    }
    static bool CheckedByTools(const std::string& path)
    {
        return RunTool({"gzip", "-t", path}) == 0 && RunTool({"xmllint", "--noout", path}) == 0;
    }
};

QTimer* AutosaveTimer(MainWindow& window) { return window.findChild<QTimer*>(QStringLiteral("autosaveTimer")); }

// Types a shortcut into the active window until fnDone holds (tests beside this one on the same
// display may take the activation away between tries).
bool TypeShortcut(MainWindow& window, QKeySequence keys, const std::function<bool()>& fnDone)
{
    for (int nTry = 0; nTry < 5; ++nTry)
    {
        window.activateWindow();
        static_cast<void>(QTest::qWaitForWindowActive(&window, 2000));
        QTest::keySequence(&window, keys);
        if (QTest::qWaitFor(fnDone, 2000))
            return true;
    }
    return false;
}

TEST_F(AutosaveRecoveryTest, CopiesLeaveTheModelAloneAndEveryCopyIsRemembered)
{
    MainWindow window(true, false);
    window.show();
    Follow(window);
    const std::string tree = CopyOfSample("tree.vpm");
    ASSERT_TRUE(window.LoadModelFile(tree, false));
    CTreeDocument* pTree = window.FindCurrentTreeWindow();
    pTree->SetModified(true);
    window.RebuildUndoMenu();
    const std::string bytes = ReadFileBytes(tree);
    RecordingSysApp::Get().ClearMessages();

    window.SlotAutoSave();
    const std::string copy = PathOf("~tree.vbk");
    EXPECT_TRUE(CheckedByTools(copy));
    EXPECT_EQ(ReadFileBytes(tree), bytes);
    EXPECT_EQ(pTree->m_sFileName, tree);
    EXPECT_TRUE(pTree->IsModified());
    EXPECT_EQ(Titles(window).front(), "tree.vpm[*]");
    EXPECT_TRUE(window.MdiArea()->subWindowList().front()->isWindowModified());
    EXPECT_EQ(RecordingSysApp::Get().AllText(), "Autosaving '~tree.vbk' ... success.\n");
    EXPECT_EQ(window.LiveBackupFiles(), QStringList{QString::fromStdString(copy)});
    ASSERT_NE(AutosaveTimer(window), nullptr);
    EXPECT_TRUE(AutosaveTimer(window)->isActive());
    EXPECT_EQ(AutosaveTimer(window)->interval(), 300000);

    // A second tree's copy does not hide the first one's.
    ASSERT_TRUE(window.LoadModelFile(CopyOfSample("oak.vpm"), false));
    window.FindCurrentTreeWindow()->SetModified(true);
    window.SlotAutoSave();
    const QStringList both = {QString::fromStdString(PathOf("~oak.vbk")), QString::fromStdString(copy)};
    EXPECT_EQ(window.LiveBackupFiles(), both);

    // A copy that cannot be written is said, and the earlier copies stay on offer.
    const std::string oakCopy = ReadFileBytes(PathOf("~oak.vbk"));
    RecordingSysApp::Get().ClearMessages();
    {
        SylvaFileSizeLimit full(4096);
        window.SlotAutoSave();
    }
    const std::string failed = RecordingSysApp::Get().AllText();
    EXPECT_EQ(failed.rfind("Autosaving '~oak.vbk' ... ", 0), 0u) << failed;
    EXPECT_NE(failed.find("File too large"), std::string::npos) << failed;  // the reason, from the save
    EXPECT_EQ(failed.substr(failed.size() - 8), "failed.\n");
    EXPECT_EQ(window.LiveBackupFiles(), both);
    EXPECT_EQ(ReadFileBytes(PathOf("~oak.vbk")), oakCopy);

    // No copy while a model is being read; none printed with the notes switched off.
    RecordingSysApp::Get().ClearMessages();
    window.SetLoadingDocument(pTree);
    window.SlotAutoSave();
    window.SetLoadingDocument(nullptr);
    window.Preferences().m_bNotifyInConsole = false;
    std::filesystem::remove(PathOf("~oak.vbk"));
    window.SlotAutoSave();
    EXPECT_TRUE(CheckedByTools(PathOf("~oak.vbk")));
    EXPECT_EQ(RecordingSysApp::Get().AllText(), "");

    window.Preferences().m_fAutosaveInterval = 0.5f;
    window.StartAutosaveTimer();
    EXPECT_EQ(AutosaveTimer(window)->interval(), 30000);
    window.Preferences().m_bEnableAutosave = false;
    window.StartAutosaveTimer();
    EXPECT_FALSE(AutosaveTimer(window)->isActive());
}

// A model never saved, or one in a folder it cannot write, has its copy in the data folder,
// each under a name of its own.
TEST_F(AutosaveRecoveryTest, ModelsWithoutAWritableFolderAreAutosavedInTheDataFolder)
{
    MainWindow window(true, false);
    window.show();
    Follow(window);
    for (int n = 0; n < 2; ++n)
    {
        AnswerNewTree();
        window.fileNew();
        window.FindCurrentTreeWindow()->SetModified(true);
        window.SlotAutoSave();
    }
    const QString first = QString::fromStdString(DataFolder() + "/~New Sylvaform.vbk");
    const QString second = QString::fromStdString(DataFolder() + "/~New Sylvaform 2.vbk");
    EXPECT_TRUE(CheckedByTools(first.toStdString()));
    EXPECT_TRUE(CheckedByTools(second.toStdString()));
    EXPECT_EQ(window.LiveBackupFiles(), (QStringList{second, first}));
    EXPECT_TRUE(window.FindCurrentTreeWindow()->m_sFileName.empty());
    // A new model from a template finds the template's assets beside the template.
    EXPECT_NE(window.FindCurrentTreeWindow()->GetPathFolder().find("tree_templates"), std::string::npos);

    Answer({1});  // do not save the new model
    window.SlotClose();
    EXPECT_FALSE(QFileInfo::exists(second));
    EXPECT_EQ(window.LiveBackupFiles(), QStringList{first});

    if (::geteuid() != 0)  // root writes anywhere
    {
        const std::string model = CopyOfSample("installed/tree.vpm");
        std::filesystem::permissions(PathOf("installed"),
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        ASSERT_TRUE(window.LoadModelFile(model, false));
        window.FindCurrentTreeWindow()->SetModified(true);
        window.SlotAutoSave();
        std::filesystem::permissions(PathOf("installed"), std::filesystem::perms::owner_all);
        EXPECT_FALSE(std::filesystem::exists(PathOf("installed/~tree.vbk")));
        EXPECT_TRUE(CheckedByTools(DataFolder() + "/~tree.vbk"));
    }
}

// At the next start every remembered copy that still exists is offered: Escape keeps it for
// the start after, Yes opens it under its model's name (the copy stays on offer until that
// model is saved elsewhere or closed), the added button deletes it.
TEST_F(AutosaveRecoveryTest, RememberedCopiesAreOfferedAtTheNextStart)
{
    InstallMessageBoxAnswers();
    const QString a = QString::fromStdString(CopyOfSample("~a.vbk"));
    const QString b = QString::fromStdString(CopyOfSample("sub/~b.vbk"));
    const QString gone = QString::fromStdString(PathOf("~gone.vbk"));
    QSettings().setValue(QStringLiteral("LastBackupFile"), QStringList{a, gone, b});

    std::vector<SMessageBoxSeen> seen;
    AnswerMessageBoxes({QString(), QString()}, &seen);
    {
        MainWindow window(true, false);
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[0].m_sTitle.toStdString(), "Backup File Detected");
        EXPECT_EQ(seen[0].m_sText.toStdString(),
                  "Sylvaform Dadedor has detected the presence of the following recovery file: '" +
                      a.toStdString() + "'");
        EXPECT_EQ(seen[0].m_vButtons, (QStringList{"Yes", "No", "No (and delete the file)"}));
        EXPECT_TRUE(seen[1].m_sText.contains(b));
        EXPECT_TRUE(window.MdiArea()->subWindowList().isEmpty());
        EXPECT_EQ(window.LiveBackupFiles(), (QStringList{a, b}));
    }
    EXPECT_TRUE(QFileInfo::exists(a) && QFileInfo::exists(b));

    seen.clear();
    AnswerMessageBoxes({QStringLiteral("Yes"), QStringLiteral("No (and delete the file)")}, &seen);
    {
        MainWindow window(true, false);
        EXPECT_EQ(seen.size(), 2u);
        EXPECT_EQ(Titles(window), std::vector<std::string>{"a.vpm[*]"});
        EXPECT_EQ(RecentFiles().front().toStdString(), PathOf("a.vpm"));
        EXPECT_FALSE(QFileInfo::exists(b));
        EXPECT_EQ(window.LiveBackupFiles(), QStringList{a});
        AnswerMessageBoxes({QStringLiteral("No")});  // do not save the changes
        window.SlotClose();
        EXPECT_FALSE(QFileInfo::exists(a));
        EXPECT_TRUE(window.LiveBackupFiles().isEmpty());
    }

    seen.clear();
    AnswerMessageBoxes({QString()}, &seen);
    {
        MainWindow window(true, false);
        Wait(200);
    }
    EXPECT_TRUE(seen.empty());
}

// Only a model with changes not in its file is copied.
TEST_F(AutosaveRecoveryTest, UnmodifiedModelsAreNotCopied)
{
    MainWindow window(true, false);
    window.show();
    Follow(window);
    const std::string tree = CopyOfSample("tree.vpm");
    ASSERT_TRUE(window.LoadModelFile(tree, false));
    RecordingSysApp::Get().ClearMessages();
    window.SlotAutoSave();
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(PathOf("~tree.vbk"))));
    EXPECT_EQ(RecordingSysApp::Get().AllText(), "");
    EXPECT_TRUE(window.LiveBackupFiles().isEmpty());
    ASSERT_NE(AutosaveTimer(window), nullptr);
    EXPECT_TRUE(AutosaveTimer(window)->isActive());  // the countdown goes on

    window.FindCurrentTreeWindow()->SetModified(true);
    window.SlotAutoSave();
    EXPECT_TRUE(CheckedByTools(PathOf("~tree.vbk")));
}

// A recovered copy is shown under the name of the model it was written for, and Ctrl+S saves
// it there: beside its model, or in the data folder with the model remembered at the autosave
// (a model never saved stays new and asks for a name).
TEST_F(AutosaveRecoveryTest, RecoveredCopiesTakeTheirModelsName)
{
    InstallMessageBoxAnswers();
    const std::string model = CopyOfSample("trees/oak.vpm");
    const std::string bytes = ReadFileBytes(model);
    const QString beside = QString::fromStdString(CopyOfSample("trees/~oak.vbk", "leaf_tree.vpm"));
    QSettings().setValue(QStringLiteral("LastBackupFile"), QStringList{beside});
    {
        std::vector<SMessageBoxSeen> seen;
        AnswerMessageBoxes({QStringLiteral("Yes")}, &seen);
        MainWindow window(true, false);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        Follow(window);
        ASSERT_EQ(seen.size(), 1u);
        // The model named on the command line is the recovered one: not opened a second time.
        window.OpenCommandLineModel(model);
        EXPECT_EQ(Titles(window), std::vector<std::string>{"oak.vpm[*]"});
        EXPECT_TRUE(window.MdiArea()->currentSubWindow()->isWindowModified());
        EXPECT_EQ(window.FindCurrentTreeWindow()->m_sFileName, model);

        // Ctrl+S writes the model's own file without asking for a name.
        SFileDialogSeen dialog;
        AnswerFileDialog(QString(), &dialog);
        // Tests beside this one on the same display may keep the keys from the window: then
        // the menu's Save (what Ctrl+S runs) is triggered, and the save itself is checked.
        if (!TypeShortcut(window, QKeySequence(QStringLiteral("Ctrl+S")),
                          [&] { return ReadFileBytes(model) != bytes; }))
            window.Form().Action("actionSave")->trigger();
        EXPECT_NE(ReadFileBytes(model), bytes);
        EXPECT_FALSE(dialog.m_bShown);
        CancelPendingAnswers();
        EXPECT_TRUE(CheckedByTools(model));
        EXPECT_FALSE(window.FindCurrentTreeWindow()->IsModified());
        window.SlotClose();
        EXPECT_FALSE(QFileInfo::exists(beside));
        EXPECT_TRUE(window.LiveBackupFiles().isEmpty());
    }

    // Copies in the data folder: the remembered model, or none for a model never saved.
    struct SCase
    {
        const char* m_pszModel;  // the model the copy was written for ("" never saved)
        const char* m_pszTitle;
    };
    const SCase cases[] = {{"far/elm.vpm", "elm.vpm[*]"}, {"", "New Sylvaform[*]"}};
    for (const SCase& c : cases)
    {
        const std::string original = *c.m_pszModel != '\0' ? PathOf(c.m_pszModel) : std::string();
        {
            MainWindow writer(true, false);
            Follow(writer);
            if (original.empty())
            {
                AnswerNewTree();
                writer.fileNew();
            }
            else
            {
                ASSERT_TRUE(writer.LoadModelFile(CopyOfSample(c.m_pszModel), false));
                // Its folder gone: the copy goes to the data folder.
                std::filesystem::remove_all(std::filesystem::path(original).parent_path());
            }
            writer.FindCurrentTreeWindow()->SetModified(true);
            writer.SlotAutoSave();
            ASSERT_EQ(writer.LiveBackupFiles().size(), 1) << c.m_pszTitle;
        }
        const QString copy = QSettings().value(QStringLiteral("LastBackupFile")).toStringList().value(0);
        EXPECT_TRUE(copy.startsWith(QString::fromStdString(DataFolder()))) << copy.toStdString();
        AnswerMessageBoxes({QStringLiteral("Yes")});
        MainWindow window(true, false);
        EXPECT_EQ(Titles(window), std::vector<std::string>{c.m_pszTitle});
        ASSERT_NE(window.FindCurrentTreeWindow(), nullptr);
        EXPECT_EQ(window.FindCurrentTreeWindow()->m_sFileName, original);
        AnswerMessageBoxes({QStringLiteral("No")});
        window.SlotClose();
        EXPECT_FALSE(QFileInfo::exists(copy));
    }
}

// Ctrl+S puts everything into the model's file: its autosave copy goes (beside the model, or in
// the data folder where the model's folder was missing at the autosave) and is no longer on
// offer. A copy older than its model's file is not offered at the next start; a newer one is.
TEST_F(AutosaveRecoveryTest, SavingRemovesTheCopyAndOlderCopiesAreNotOffered)
{
    struct SCase
    {
        const char* m_pszName;
        bool m_bFolderGone;  // the model's folder is missing while the copy is written
    };
    const SCase cases[] = {{"copy beside the model", false}, {"copy in the data folder", true}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pszName);
        MainWindow window(true, false);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        Follow(window);
        const std::string name = c.m_bFolderGone ? "gone" : "here";
        const std::string tree = CopyOfSample(name + "/tree.vpm");
        ASSERT_TRUE(window.LoadModelFile(tree, false));
        if (c.m_bFolderGone)
            std::filesystem::remove_all(PathOf(name));
        window.FindCurrentTreeWindow()->SetModified(true);
        window.SlotAutoSave();
        ASSERT_EQ(window.LiveBackupFiles().size(), 1);
        const QString copy = window.LiveBackupFiles().front();
        ASSERT_TRUE(QFileInfo::exists(copy));
        EXPECT_EQ(copy.startsWith(QString::fromStdString(DataFolder())), c.m_bFolderGone);
        if (c.m_bFolderGone)
            CopyOfSample(name + "/tree.vpm");

        const std::string bytes = ReadFileBytes(tree);
        if (!TypeShortcut(window, QKeySequence(QStringLiteral("Ctrl+S")),
                          [&] { return ReadFileBytes(tree) != bytes; }))
            window.Form().Action("actionSave")->trigger();
        ASSERT_NE(ReadFileBytes(tree), bytes);
        EXPECT_FALSE(window.FindCurrentTreeWindow()->IsModified());
        EXPECT_FALSE(QFileInfo::exists(copy));
        EXPECT_TRUE(window.LiveBackupFiles().isEmpty());
        EXPECT_TRUE(QSettings().value(QStringLiteral("LastBackupFile")).toStringList().isEmpty());
    }

    // Left by a run that ended without closing: one copy older than its model's file (saved
    // later), one newer.
    InstallMessageBoxAnswers();
    const std::string older = CopyOfSample("~old.vbk");
    const std::string oldModel = CopyOfSample("old.vpm");
    const std::string newModel = CopyOfSample("new.vpm");
    const std::string newer = CopyOfSample("~new.vbk");
    const auto now = std::filesystem::last_write_time(oldModel);
    std::filesystem::last_write_time(older, now - std::chrono::minutes(5));
    std::filesystem::last_write_time(newModel, now - std::chrono::minutes(5));
    std::filesystem::last_write_time(newer, now);
    QSettings().setValue(QStringLiteral("LastBackupFile"),
                         QStringList{QString::fromStdString(older), QString::fromStdString(newer)});
    std::vector<SMessageBoxSeen> seen;
    AnswerMessageBoxes({QString(), QString()}, &seen);
    {
        MainWindow window(true, false);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_TRUE(seen[0].m_sText.contains(QString::fromStdString(newer)));
        EXPECT_EQ(window.LiveBackupFiles(), QStringList{QString::fromStdString(newer)});
    }
    CancelPendingAnswers();
    // Not offered, but not deleted either: it is the user's file.
    EXPECT_TRUE(std::filesystem::exists(older));
}

// The program itself, with a 3-second interval, started on an autosave copy (a model with
// changes that are not in its file, as only those are copied): every copy read while it runs is
// a whole model file, the model stays as it was, and after the program is killed the next start
// offers the copy until it is opened.
TEST_F(AutosaveRecoveryTest, RunningProgramAutosavesUntilItIsKilled)
{
    const std::string model = CopyOfSample("trees/oak.vpm");
    const std::string bytes = ReadFileBytes(model);
    const QString copy = QString::fromStdString(CopyOfSample("trees/~oak.vbk", "leaf_tree.vpm"));
    std::filesystem::last_write_time(copy.toStdString(),
                                     std::filesystem::last_write_time(copy.toStdString()) - std::chrono::hours(1));
    const qint64 started = QFileInfo(copy).lastModified().toMSecsSinceEpoch();
    {
        QSettings settings;
        settings.setValue(QStringLiteral("preferences/m_fAutosaveInterval"), 0.05);
        settings.setValue(QStringLiteral("ShowNewOnStart"), false);
    }
    const CPrivateDisplay display;
    ASSERT_FALSE(display.Name().isEmpty()) << "no private X server for the program";
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.setProcessEnvironment(display.Environment());
    program.start(QStringLiteral(SYLVA_PROGRAM), {copy});
    ASSERT_TRUE(program.waitForStarted(10000));

    const auto written = [&copy] { return QFileInfo(copy).lastModified().toMSecsSinceEpoch(); };
    QElapsedTimer clock;
    clock.start();
    while (written() == started && clock.elapsed() < 90000 && program.state() == QProcess::Running)
        Wait(100);
    ASSERT_NE(written(), started) << "no autosave copy";

    // Read the copy while the program keeps writing it, until it was written three times (at
    // 3-second intervals; the limit leaves room for a loaded machine).
    std::set<qint64> writes;
    int nRead = 0;
    clock.restart();
    while (writes.size() < 3 && clock.elapsed() < 60000)
    {
        const qint64 when = written();
        const std::string snapshot = PathOf("snapshot.vpm");
        WriteFileBytes(snapshot, ReadFileBytes(copy.toStdString()));
        ASSERT_TRUE(CheckedByTools(snapshot)) << "copy " << nRead;
        ++nRead;
        writes.insert(when);
        Wait(250);
    }
    EXPECT_GE(writes.size(), 3u);
    EXPECT_EQ(ReadFileBytes(model), bytes);
    program.kill();
    ASSERT_TRUE(program.waitForFinished(10000));
    QSettings settings;
    settings.sync();  // written by the other process
    EXPECT_EQ(settings.value(QStringLiteral("LastBackupFile")).toStringList(), QStringList{copy});

    InstallMessageBoxAnswers();
    std::vector<SMessageBoxSeen> seen;
    AnswerMessageBoxes({QString()}, &seen);
    {
        MainWindow window(true, false);
    }
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].m_sTitle.toStdString(), "Backup File Detected");
    EXPECT_TRUE(QFileInfo::exists(copy));

    seen.clear();
    AnswerMessageBoxes({QStringLiteral("Yes")}, &seen);
    MainWindow window(true, false);
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(Titles(window), std::vector<std::string>{"oak.vpm[*]"});
    EXPECT_EQ(RecentFiles().front().toStdString(), model);
}

}  // namespace
