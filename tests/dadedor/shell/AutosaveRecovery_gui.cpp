// Autosave copies and their recovery: the copy beside the model (or in the data folder), what
// an autosave leaves alone, failures, the offer at the next start with real message boxes, and
// the program itself autosaving every three seconds until it is killed.
#include <set>

#include <unistd.h>

#include <QtCore/QDateTime>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QTimer>

#include "dadedor/document/TreeDocument.h"
#include "tests/dadedor/shell/ShellWindowFixture.h"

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
    AnswerNewTree();
    window.fileNew();
    window.SlotAutoSave();
    AnswerNewTree();
    window.fileNew();
    window.SlotAutoSave();
    const QString first = QString::fromStdString(DataFolder() + "/~New Sylvaform.vbk");
    const QString second = QString::fromStdString(DataFolder() + "/~New Sylvaform 2.vbk");
    EXPECT_TRUE(CheckedByTools(first.toStdString()));
    EXPECT_TRUE(CheckedByTools(second.toStdString()));
    EXPECT_EQ(window.LiveBackupFiles(), (QStringList{second, first}));
    EXPECT_TRUE(window.FindCurrentTreeWindow()->m_sFileName.empty());
    // A new model from a template finds the template's assets beside the template.
    EXPECT_NE(window.FindCurrentTreeWindow()->GetPathFolder().find("tree_templates"), std::string::npos);

    window.SlotClose();
    EXPECT_FALSE(QFileInfo::exists(second));
    EXPECT_EQ(window.LiveBackupFiles(), QStringList{first});

    if (::geteuid() != 0)  // root writes anywhere
    {
        const std::string model = CopyOfSample("installed/tree.vpm");
        std::filesystem::permissions(PathOf("installed"), std::filesystem::perms::owner_read |
                                                              std::filesystem::perms::owner_exec);
        ASSERT_TRUE(window.LoadModelFile(model, false));
        window.SlotAutoSave();
        std::filesystem::permissions(PathOf("installed"), std::filesystem::perms::owner_all);
        EXPECT_FALSE(std::filesystem::exists(PathOf("installed/~tree.vbk")));
        EXPECT_TRUE(CheckedByTools(DataFolder() + "/~tree.vbk"));
    }
}

// At the next start every remembered copy that still exists is offered: Escape keeps it for
// the start after, Yes opens it, the added button deletes it.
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
                  "The Sylvaform Dadedor has detected the presence of the following recovery file: '" +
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
        EXPECT_EQ(Titles(window), std::vector<std::string>{"~a.vbk[*]"});
        EXPECT_EQ(RecentFiles().front(), a);
        EXPECT_FALSE(QFileInfo::exists(b));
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

// The program itself, with a 3-second interval: every copy read while it runs is a whole model
// file, the model stays as it was, and after the program is killed the next start offers the
// copy until it is opened.
TEST_F(AutosaveRecoveryTest, RunningProgramAutosavesUntilItIsKilled)
{
    const std::string model = CopyOfSample("trees/oak.vpm");
    const std::string bytes = ReadFileBytes(model);
    {
        QSettings settings;
        settings.setValue(QStringLiteral("preferences/m_fAutosaveInterval"), 0.05);
        settings.setValue(QStringLiteral("ShowNewOnStart"), false);
    }
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(SYLVA_PROGRAM), {QString::fromStdString(model)});
    ASSERT_TRUE(program.waitForStarted(10000));

    const QString copy = QString::fromStdString(PathOf("trees/~oak.vbk"));
    QElapsedTimer clock;
    clock.start();
    while (!QFileInfo::exists(copy) && clock.elapsed() < 90000 && program.state() == QProcess::Running)
        Wait(100);
    ASSERT_TRUE(QFileInfo::exists(copy)) << "no autosave copy";

    // Read the copy while the program keeps writing it, until it was written three times (at
    // 3-second intervals; the limit leaves room for a loaded machine).
    std::set<qint64> writes;
    int nRead = 0;
    clock.restart();
    while (writes.size() < 3 && clock.elapsed() < 60000)
    {
        const qint64 when = QFileInfo(copy).lastModified().toMSecsSinceEpoch();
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
    EXPECT_EQ(Titles(window), std::vector<std::string>{"~oak.vbk[*]"});
    EXPECT_EQ(RecentFiles().front(), copy);
}

} // namespace
