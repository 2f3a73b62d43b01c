// The File menu's game export with a test engine in the game registry: its two entries and
// Ctrl+E, the options window, and one file per open model with their materials combined. The
// program registers no game exporter: without one, "Export..." of the property bar runs the
// plain mesh export.
#include <QtTest/QTest>
#include <QtWidgets/QAction>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>

#include <filesystem>
#include <regex>
#include <set>

#include "dadedor/dialogs/ExportMeshDialogGame.h"
#include "dadedor/exporters/TreeGeometryExporter.h"
#include "dadedor/shell/MainWindowForm.h"
#include "tests/dadedor/shell/ShellWindowFixture.h"
#include "tests/support/TestGameExporter.h"

namespace
{
class GameExportTest : public ShellWindowTest
{
protected:
    void SetUp() override
    {
        ShellWindowTest::SetUp();
        RegisterExporter(&m_Exporter, "tge");
    }
    void TearDown() override
    {
        UnregisterExporter(&m_Exporter, "tge");
        ShellWindowTest::TearDown();
    }
    static QAction* MenuAction(MainWindow& window, const QString& text)
    {
        for (QAction* pAction : window.Form().menuFile->actions())
            if (pAction->text() == text)
                return pAction;
        return nullptr;
    }
    CTestEngineExporter m_Exporter;
};

size_t CountMatches(const std::string& text, const std::string& pattern)
{
    const std::regex re(pattern);
    return static_cast<size_t>(std::distance(std::sregex_iterator(text.begin(), text.end(), re), std::sregex_iterator()));
}
}  // namespace

TEST_F(GameExportTest, TwoOpenTreesExportIntoTwoFilesWithCombinedMaterials)
{
    MainWindow window(true, false);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QAction* pGame = MenuAction(window, "Export to Test Engine...");
    ASSERT_NE(pGame, nullptr);
    ASSERT_NE(MenuAction(window, "Quick export to test engine..."), nullptr);
    EXPECT_EQ(pGame->shortcut(), QKeySequence(QStringLiteral("Ctrl+E")));
    EXPECT_EQ(window.Form().Action("actionExport")->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+E")));
    EXPECT_EQ(window.GameExportAction(), pGame);

    ASSERT_TRUE(window.LoadModelFile(CopyOfSample("models/oak.vpm"), false));
    ASSERT_TRUE(window.LoadModelFile(CopyOfSample("models/elm.vpm"), false));
    const std::string target = PathOf("out/forest.tge");
    std::filesystem::create_directories(PathOf("out"));
    AnswerFileDialog(QString::fromStdString(target));
    QString title;
    AnswerNextModal<CExportMeshDialogGame>([&title](CExportMeshDialogGame* pDialog) {
        title = pDialog->windowTitle();
        pDialog->findChild<QCheckBox*>("m_pCombinedTrees")->setChecked(true);
        pDialog->findChild<QRadioButton*>("m_pAtlasNone")->setChecked(true);
        pDialog->findChild<QPushButton*>("m_pOK")->click();
    });
    pGame->trigger();
    EXPECT_EQ(title.toStdString(), "Export To Test Engine");

    // One file per model, "_2" for the second; both name the same combined materials.
    const std::string first = ReadFileBytes(PathOf("out/forest.tge"));
    const std::string second = ReadFileBytes(PathOf("out/forest_2.tge"));
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_GT(CountMatches(first, "\nf "), 100u);
    EXPECT_EQ(CountMatches(first, "\nf "), CountMatches(second, "\nf "));
    std::smatch used;
    const std::regex usemtl("\nusemtl ([^\r\n]+)");
    std::set<std::string> firstMaterials, secondMaterials;
    for (auto it = std::sregex_iterator(first.begin(), first.end(), usemtl); it != std::sregex_iterator(); ++it)
        firstMaterials.insert((*it)[1]);
    for (auto it = std::sregex_iterator(second.begin(), second.end(), usemtl); it != std::sregex_iterator(); ++it)
        secondMaterials.insert((*it)[1]);
    EXPECT_FALSE(firstMaterials.empty());
    EXPECT_EQ(firstMaterials, secondMaterials);

    // The options were stored for the extension on OK.
    EXPECT_TRUE(QSettings().value("ExportMeshDialog2_tgegame/AtlasNone").toBool());
}

// Without a game exporter the action the property bar's "Export..." runs is the plain mesh
// export.
TEST_F(ShellWindowTest, PropertyBarExportIsThePlainExportWithoutAGameExporter)
{
    MainWindow window(true, false);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.GameExportAction(), window.Form().Action("actionExport"));
    ASSERT_TRUE(window.LoadModelFile(CopyOfSample("tree.vpm"), false));
    ASSERT_TRUE(RunIdlePass(window));
    ASSERT_TRUE(window.GameExportAction()->isEnabled());
    SFileDialogSeen seen;
    AnswerFileDialog(QString(), &seen);
    window.GameExportAction()->trigger();
    EXPECT_TRUE(seen.m_bShown);
    EXPECT_EQ(seen.m_sCaption.toStdString(), "Export Mesh");
}
