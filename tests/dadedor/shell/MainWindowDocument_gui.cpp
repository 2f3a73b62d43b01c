#include <filesystem>

#include "dadedor/document/TreeDocument.h"
#include "dadedor/shell/MainWindow.h"
#include "tests/support/TestFiles.h"

namespace {

using MainWindowDocumentTest = SylvaFileTest;

// Asset paths of the current document: relative ones start from the folder of its file, paths
// inside that folder are stored relative to it, and everything else stays as it is.
TEST_F(MainWindowDocumentTest, PathsFollowTheCurrentDocumentsFolder)
{
    MainWindow window(true);  // the recording services stay registered
    const std::string folder = PathOf("models/");
    std::filesystem::create_directories(folder);
    CTreeDocument document;
    ASSERT_TRUE(document.Save(folder + "tree.vpm", false, false));
    ASSERT_EQ(document.GetPathFolder(), folder);

    EXPECT_EQ(window.MakeAbsolutePath("bark.png"), "bark.png") << "no current document";
    window.SetCurrentDocument(&document);
    struct
    {
        std::string path, absolute, relative;
    } cases[] = {
        {"bark.png", folder + "bark.png", "bark.png"},
        {"maps/bark.png", folder + "maps/bark.png", "maps/bark.png"},
        {folder + "maps/bark.png", folder + "maps/bark.png", "maps/bark.png"},
        {"/elsewhere/bark.png", "/elsewhere/bark.png", "/elsewhere/bark.png"},
        {"C:/textures/bark.png", "C:/textures/bark.png", "C:/textures/bark.png"},
        {"", "", ""},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(window.MakeAbsolutePath(c.path), c.absolute) << c.path;
        EXPECT_EQ(window.MakeRelativePath(c.path), c.relative) << c.path;
    }
    window.SetCurrentDocument(nullptr);
}

} // namespace
