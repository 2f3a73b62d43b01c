// The game export dialog's options as values: stored keys per extension, locked keys, packing
// lists from the data folders, presets, reset and the export record they give.
#include <gtest/gtest.h>

#include <filesystem>

#include <QtCore/QSettings>

#include "dadedor/exporters/GameExportOptions.h"
#include "tests/support/TestFiles.h"

namespace
{
class GameExportOptionsTest : public SylvaFileTest
{
protected:
    // An application folder "bin" beside the two packing folders.
    std::string AppFolder(const std::vector<std::string>& textures, const std::vector<std::string>& vertices)
    {
        const std::string root = PathOf("app");
        std::filesystem::create_directories(root + "/bin");
        std::filesystem::create_directories(root + "/texture_packing");
        std::filesystem::create_directories(root + "/vertex_packing");
        for (const std::string& name : textures)
            WriteFileBytes(root + "/texture_packing/" + name, "<TexturePacking/>");
        for (const std::string& name : vertices)
            WriteFileBytes(root + "/vertex_packing/" + name, "<VertexPacking/>");
        return root + "/bin";
    }
    QSettings* Settings()
    {
        m_pSettings = std::make_unique<QSettings>(QString::fromStdString(PathOf("settings.ini")), QSettings::IniFormat);
        return m_pSettings.get();
    }
    std::unique_ptr<QSettings> m_pSettings;
};

int Key(const char* pszName)
{
    return CGameExportOptions::GetKeyIndex(pszName);
}
}  // namespace

TEST_F(GameExportOptionsTest, GroupsPerExtensionApartFromThePlainDialog)
{
    const struct
    {
        const char* m_pszPath;
        const char* m_pszGroup;
    } cases[] = {{"/out/Tree.VX", "ExportMeshDialog2_vxgame"},
                 {"/out/tree.vx", "ExportMeshDialog2_vxgame"},
                 {"tree", "ExportMeshDialog2_game"}};
    for (const auto& c : cases)
        EXPECT_EQ(CGameExportOptions::SettingsGroup(c.m_pszPath), c.m_pszGroup) << c.m_pszPath;
    EXPECT_EQ(CGameExportOptions::GetKeyCount(), 31);
}

// Nothing stored: the form's states; the packing lists pick "Standard", "Standard_Billboard"
// and the first texture packing file by name, whatever the listing order.
TEST_F(GameExportOptionsTest, DefaultsAndPackingLists)
{
    const std::string app = AppFolder({"Unity.xml", "b_packing.xml", "UE4.xml", "Standard.xml", "notes.txt"},
                                      {"Standard_Billboard.xml", "Standard.xml"});
    CGameExportOptions options;
    QSettings* pSettings = Settings();
    options.ReadStored(*pSettings, app);
    const SGamePackingList& texture = options.Packing(CGameExportOptions::PACKING_TEXTURE);
    EXPECT_EQ(texture.m_vNames, (std::vector<std::string>{"b_packing", "Standard", "UE4", "Unity"}));
    EXPECT_EQ(texture.Current(), "b_packing");
    EXPECT_EQ(SGamePackingList::ShownText("Standard_Billboard"), "Standard Billboard");
    EXPECT_EQ(SGamePackingList::ShownText("_x_"), "x");

    const SExportSettings s = options.GetSettings();
    EXPECT_EQ(s.m_eLodMode, 1);
    EXPECT_TRUE(s.m_bTextureUnwrapUVs);
    EXPECT_TRUE(s.m_bAtlasNonWrapping);
    EXPECT_TRUE(s.m_bUseBakedMaterials);
    EXPECT_EQ(s.m_eGrouping, 0);
    EXPECT_EQ(s.m_nGroupHierarchyLevel, 0);
    EXPECT_TRUE(s.m_bTransformSwapYZ);
    EXPECT_EQ(s.m_nTextureSaveFormat, 4);
    EXPECT_EQ(s.m_nTextureMaxSize, 2);
    EXPECT_EQ(s.m_nTextureAtlasSize, 1);
    EXPECT_EQ(s.m_nTextureBillboardSize, 2);
    EXPECT_EQ(s.m_nTextureBillboardCount, 8);
    EXPECT_TRUE(s.m_bTextureVariations);
    EXPECT_FALSE(s.m_bIncludeBranchSeamBlending);
    EXPECT_EQ(s.m_sTexturePacking, "b_packing");
    EXPECT_EQ(s.m_sVertexPacking, "Standard");
    EXPECT_EQ(s.m_sBillboardVertexPacking, "Standard_Billboard");
    EXPECT_FLOAT_EQ(s.m_fAnimationFPS, 0.0f);  // a game record animates nothing

    // A missing folder leaves a list empty: nothing current, an empty name passed on.
    CGameExportOptions bare;
    bare.ReadStored(*pSettings, PathOf("nowhere/bin"));
    EXPECT_EQ(bare.Packing(CGameExportOptions::PACKING_VERTEX).m_nCurrent, -1);
    EXPECT_EQ(bare.GetSettings().m_sVertexPacking, "");
}

// Stored keys as the record sees them; a stored index outside its list and a stored false
// radio button change nothing; a locked key keeps what the exporter's hook set.
TEST_F(GameExportOptionsTest, StoredKeysAndLocks)
{
    const std::string app = AppFolder({"Standard.xml"}, {"Standard.xml", "Standard_Billboard.xml", "Tight.xml"});
    QSettings* pSettings = Settings();
    pSettings->setValue("TextureBillboardSize", 0);
    pSettings->setValue("TextureBillboardCount", 5);
    pSettings->setValue("TextureSaveFormat", 9);  // outside the seven formats
    pSettings->setValue("TextureMaxSize", -1);
    pSettings->setValue("LodAll", false);
    pSettings->setValue("LodHighest", true);
    pSettings->setValue("AtlasNonWrapping", false);
    pSettings->setValue("TransformScale", 30.48);
    pSettings->setValue("VertexPacking", "Tight");
    pSettings->setValue("BillboardVertexPacking", "Gone");
    CGameExportOptions options;
    options.SetEnabled(Key("TransformFlipY"), false);
    options.SetValue("TransformFlipY", 1);  // the hook's value
    pSettings->setValue("TransformFlipY", false);
    options.ReadStored(*pSettings, app);
    const SExportSettings s = options.GetSettings();
    EXPECT_EQ(s.m_nTextureBillboardSize, 1);
    EXPECT_EQ(s.m_nTextureBillboardCount, 8);
    EXPECT_EQ(s.m_nTextureSaveFormat, 4);
    EXPECT_EQ(s.m_nTextureMaxSize, 2);
    EXPECT_EQ(s.m_eLodMode, 0);
    EXPECT_TRUE(s.m_bAtlasNonWrapping);
    EXPECT_DOUBLE_EQ(options.GetValue("TransformScale"), 30.48);
    EXPECT_FLOAT_EQ(s.m_fTransformScale, 30.48f);
    EXPECT_TRUE(s.m_bTransformFlipY);
    EXPECT_EQ(s.m_sVertexPacking, "Tight");
    EXPECT_EQ(s.m_sBillboardVertexPacking, "Standard");  // no such file: the first

    // What is written is read back the same, all 31 keys, locked or not.
    QSettings written(QString::fromStdString(PathOf("written.ini")), QSettings::IniFormat);
    options.WriteStored(written);
    EXPECT_EQ(written.allKeys().size(), 31);
    EXPECT_TRUE(written.value("TransformFlipY").toBool());
    CGameExportOptions again;
    again.ReadStored(written, app);
    for (int i = 0; i < CGameExportOptions::GetKeyCount(); ++i)
        EXPECT_EQ(again.GetValueAt(i), options.GetValueAt(i)) << CGameExportOptions::GetKeyName(i);

    // "None": no unwrapping, the two atlas fields keep their record defaults.
    options.SetValue("AtlasNone", 1);
    options.SetValue("TextureUnwrapAllowVWrapping", 1);
    const SExportSettings none = options.GetSettings();
    EXPECT_FALSE(none.m_bTextureUnwrapUVs);
    EXPECT_EQ(none.m_bAtlasNonWrapping, SExportSettings().m_bAtlasNonWrapping);
    EXPECT_EQ(none.m_bUseBakedMaterials, SExportSettings().m_bUseBakedMaterials);
    EXPECT_TRUE(none.m_bTextureUnwrapAllowVWrapping);
}

// Each preset twice in a row gives the same values; the packing word finds its entry.
TEST_F(GameExportOptionsTest, Presets)
{
    const std::string app = AppFolder({"Standard.xml", "UE4.xml", "Unity_Mobile.xml"}, {"Standard.xml"});
    const struct
    {
        int m_nPreset;
        double m_dScale;
        bool m_bSwapYZ, m_bFlipX, m_bFlipV, m_bEverything, m_bVWrap, m_bIgnoreSmooth;
        const char* m_pszPacking;
    } cases[] = {
        {1, 1.0, false, false, false, false, false, false, "Standard"},
        {2, 30.48, false, true, true, false, false, false, "UE4"},
        {3, 30.48, false, true, true, true, true, true, "UE4"},
        {4, 1.0, true, true, false, false, false, false, "Unity_Mobile"},
        {5, 1.0, true, true, false, true, true, false, "Unity_Mobile"},
    };
    for (const auto& c : cases)
    {
        CGameExportOptions options;
        QSettings* pSettings = Settings();
        options.ReadStored(*pSettings, app);
        options.SetValue("TextureSaveFormat", 0);
        options.SetValue("TransformFlipY", 1);
        options.SetValue("IncludeBones", 1);
        options.SetValue("LodBillboard", 1);
        options.SetEnabled(Key("TransformScale"), false);  // a preset still sets a locked key
        for (int nTimes = 0; nTimes < 2; ++nTimes)
        {
            options.ApplyPreset(c.m_nPreset);
            SCOPED_TRACE(CGameExportOptions::GetPresetName(c.m_nPreset));
            EXPECT_DOUBLE_EQ(options.GetValue("TransformScale"), c.m_dScale);
            EXPECT_EQ(options.GetValue("TransformSwapYZ") != 0, c.m_bSwapYZ);
            EXPECT_EQ(options.GetValue("TransformFlipX") != 0, c.m_bFlipX);
            EXPECT_EQ(options.GetValue("TransformFlipY"), 0);
            EXPECT_EQ(options.GetValue("TextureFlipV") != 0, c.m_bFlipV);
            EXPECT_EQ(options.GetValue("AtlasEverything") != 0, c.m_bEverything);
            EXPECT_EQ(options.GetValue("AtlasNonWrapping") != 0, !c.m_bEverything);
            EXPECT_EQ(options.GetValue("TextureUnwrapAllowVWrapping") != 0, c.m_bVWrap);
            EXPECT_EQ(options.GetValue("IgnoreSmoothLOD") != 0, c.m_bIgnoreSmooth);
            EXPECT_EQ(options.GetValue("TextureSaveFormat"), 4);
            EXPECT_EQ(options.GetValue("IncludeBranchSeamBlending"), 1);
            EXPECT_EQ(options.Packing(CGameExportOptions::PACKING_TEXTURE).Current(), c.m_pszPacking);
            // Not a preset's: the LOD choice and "Bones/Skeleton".
            EXPECT_EQ(options.GetValue("LodBillboard"), 1);
            EXPECT_EQ(options.GetValue("IncludeBones"), 1);
        }
    }
}

// Reset takes the adapted form's values for every enabled key; a locked key and the packing
// lists stay.
TEST_F(GameExportOptionsTest, ResetKeepsLockedKeys)
{
    CGameExportOptions defaults;
    defaults.SetValue("TransformScale", 2.0);  // as an exporter's hook adapts the form
    CGameExportOptions options;
    options.SetValue("TransformScale", 7.0);
    options.SetValue("TransformFlipZ", 1);
    options.SetValue("LodBillboard", 1);
    options.SetValue("TextureAtlasSize", 4);
    options.Packing(CGameExportOptions::PACKING_TEXTURE) = {{"A", "B"}, 1, true};
    options.SetEnabled(Key("TransformFlipZ"), false);
    options.ResetTo(defaults);
    EXPECT_EQ(options.GetValue("TransformScale"), 2.0);
    EXPECT_EQ(options.GetValue("TransformFlipZ"), 1);
    EXPECT_EQ(options.GetValue("LodAll"), 1);
    EXPECT_EQ(options.GetValue("LodBillboard"), 0);
    EXPECT_EQ(options.GetValue("TextureAtlasSize"), 1);
    EXPECT_EQ(options.Packing(CGameExportOptions::PACKING_TEXTURE).Current(), "B");
}
