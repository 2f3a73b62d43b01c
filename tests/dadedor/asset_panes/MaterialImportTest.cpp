// Making a material from an image file: the sibling maps found beside it, its alpha as the
// opacity map, and the season curve a new material starts with.
#include <filesystem>
#include <string>
#include <vector>

#include <QtGui/QImage>

#include "dadedor/asset_panes/MaterialImport.h"
#include "dadedor/assets/MaterialAsset.h"
#include "tests/support/TestFiles.h"

namespace {

// Checks the functions that fill in a material from image files, with no pane involved. The
// sibling search is tested with files that merely exist, made by Touch(), while the alpha check
// gets decodable images from Picture(). The test folder is shared by the rows of a table, so a row
// can also be misled by files that belong to another one.
class MaterialImportTest : public SylvaFileTest
{
protected:
    // Writes one byte that is no image, which is enough where only the name and the presence of
    // the file count.
    void Touch(const std::string& name) { WriteFileBytes(PathOf(name), "x"); }
    // The alpha of 100 is well below 255, so the picture is truly translucent; Format_RGB32 has no
    // alpha channel at all.
    void Picture(const std::string& name, bool bAlpha)
    {
        QImage image(4, 4, bAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        image.fill(bAlpha ? QColor(0, 128, 0, 100) : QColor(0, 128, 0));
        ASSERT_TRUE(image.save(QString::fromStdString(PathOf(name)), "PNG"));
    }
};

TEST_F(MaterialImportTest, SiblingMapsByTheirSuffixInAnyLetterCase)
{
    // The folder's name ends like a colour map, and the leaf_normal.png inside it is the wrong
    // match that the fern.png row must not return.
    std::filesystem::create_directories(PathOf("leaf_color"));
    for (const char* pszName : {"bark.png", "bark_Normal.png", "leaf_broadleaf_color.png", "leaf_broadleaf_normal.png", "moss_Diffuse.tga", "moss_Roughness.tga",
                                "leaf_color/fern.png", "leaf_color/leaf_normal.png", "stone.png", "stone_nrm.png"})
        Touch(pszName);
    struct SCase
    {
        const char* m_pszFile;
        const char* m_pszSuffix;
        const char* m_pszFound;  // "" for none
    };
    // For leaf_broadleaf_color.png and _Normal, dropping _color leaves leaf_broadleaf, and adding
    // the suffix finds leaf_broadleaf_normal.png despite the letter case. An empty suffix looks
    // for the file itself.
    const SCase kCases[] = {
        {"bark.png", "", "bark.png"},
        {"bark.png", "_Normal", "bark_Normal.png"},
        {"bark.png", "_Opacity", ""},
        // The ending of a colour map is dropped.
        {"leaf_broadleaf_color.png", "_Normal", "leaf_broadleaf_normal.png"},
        {"leaf_broadleaf_color.png", "_NRM", ""},
        {"moss_Diffuse.tga", "_Roughness", "moss_Roughness.tga"},
        {"stone.png", "_NRM", "stone_nrm.png"},
        // A folder's name is not the file's ending.
        {"leaf_color/fern.png", "_Normal", ""},
        {"missing.png", "", ""},
    };
    for (const SCase& c : kCases)
    {
        SCOPED_TRACE(std::string(c.m_pszFile) + " " + c.m_pszSuffix);
        const std::string expected = *c.m_pszFound != '\0' ? PathOf(c.m_pszFound) : std::string();
        EXPECT_EQ(FindSiblingMap(PathOf(c.m_pszFile), c.m_pszSuffix), expected);
    }
    // Another case on disk.
    std::filesystem::remove(PathOf("leaf_broadleaf_normal.png"));
    Touch("Leaf_Broadleaf_NORMAL.png");
    // The path returned carries the spelling found on disk, not the one asked for.
    EXPECT_EQ(FindSiblingMap(PathOf("leaf_broadleaf_color.png"), "_Normal"), PathOf("Leaf_Broadleaf_NORMAL.png"));
}

TEST_F(MaterialImportTest, AnImageWithAlphaIsItsOwnOpacity)
{
    Picture("with_alpha.png", true);
    Picture("opaque.png", false);
    Touch("opacity.png");
    struct SCase
    {
        const char* m_pszColor;
        const char* m_pszOpacity;  // already found beside it, or ""
        const char* m_pszResult;
        int m_nSource;
    };
    // Source 4 is expected only where the colour image supplies its own alpha. An opacity map that
    // is already set wins over the alpha and keeps source 1.
    const SCase kCases[] = {
        {"with_alpha.png", "", "with_alpha.png", 4},
        {"opaque.png", "", "", 1},
        {"with_alpha.png", "opacity.png", "opacity.png", 1},
        {"", "", "", 1},
    };
    for (const SCase& c : kCases)
    {
        SCOPED_TRACE(c.m_pszColor);
        SMaterialAsset material;
        // Keeps an empty name empty instead of turning it into a path inside the test folder.
        const auto path = [this](const char* psz) { return *psz != '\0' ? PathOf(psz) : std::string(); };
        material.m_aMaps[MAP_COLOR].m_sTexFilename = path(c.m_pszColor);
        material.m_aMaps[MAP_OPACITY].m_sTexFilename = path(c.m_pszOpacity);
        UseAlphaAsOpacity(material);
        EXPECT_EQ(material.m_aMaps[MAP_OPACITY].m_sTexFilename, path(c.m_pszResult));
        EXPECT_EQ(material.m_aMaps[MAP_OPACITY].m_nTexSource, c.m_nSource);
    }
}

TEST_F(MaterialImportTest, ANewMaterialIsPresentInEverySeason)
{
    SMaterialAsset material;
    EXPECT_FLOAT_EQ(material.m_SeasonCurve.Get().SampleValue(0.5f), 0.0f) << "a record starts without a curve";
    InitNewMaterial(material);
    // Samples both ends and two points between them, so a curve that is raised only in part would
    // fail.
    for (const float t : {0.0f, 0.25f, 0.5f, 1.0f})
        EXPECT_FLOAT_EQ(material.m_SeasonCurve.Get().SampleValue(t), 1.0f) << t;
}

} // namespace
