#include <filesystem>

#include "dadedor/document/TreeDocument.h"
#include "dadedor/shell/MainWindow.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/TestFiles.h"

namespace {

// The window reads and writes settings: a settings folder of the test's own.
class MainWindowDocumentTest : public SylvaFileTest
{
protected:
    void SetUp() override
    {
        SylvaFileTest::SetUp();
        UseSettingsFolder(PathOf("config"));
        CancelPendingAnswers();
    }
};

// Asset paths of the current document: relative ones start from the folder of its file and are
// cleaned, '/' paths are stored relative to that folder, paths made on Windows stay as stored.
TEST_F(MainWindowDocumentTest, PathsFollowTheCurrentDocumentsFolder)
{
    MainWindow window(true);  // the recording services stay registered
    const std::string folder = PathOf("models/");
    std::filesystem::create_directories(folder);
    CTreeDocument document;
    ASSERT_TRUE(document.Save(folder + "tree.vpm", false, false));
    ASSERT_EQ(document.GetPathFolder(), folder);

    EXPECT_EQ(window.MakeAbsolutePath("bark.png"), window.GetApplicationFolder() + "/bark.png")
        << "no current document: the application folder";
    window.SetCurrentDocument(&document);
    struct
    {
        std::string path, absolute, relative;
    } cases[] = {
        {"bark.png", folder + "bark.png", "bark.png"},
        {"maps/bark.png", folder + "maps/bark.png", "maps/bark.png"},
        {folder + "maps/bark.png", folder + "maps/bark.png", "maps/bark.png"},
        {folder + "../bark.png", folder + "../bark.png", "../bark.png"},
        {"maps/../bark.png", folder + "bark.png", "bark.png"},
        // Paths made on Windows stay as stored; "*" marks a path to take as it stands.
        {"C:/textures/bark.png", "C:/textures/bark.png", "C:/textures/bark.png"},
        {"//server/share/bark.png", "//server/share/bark.png", "//server/share/bark.png"},
        {"", "", ""},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(window.MakeAbsolutePath(c.path), c.absolute) << c.path;
        EXPECT_EQ(window.MakeRelativePath(c.path), c.relative) << c.path;
    }
    EXPECT_EQ(window.MakeAbsolutePath("*D:/textures/bark.png"), "D:/textures/bark.png");
    // A '/' path outside the folder is absolute, never joined to the model's folder.
    EXPECT_EQ(window.MakeAbsolutePath("/home/user/bark.png"), "/home/user/bark.png");
    window.SetCurrentDocument(nullptr);
}

} // namespace
