/*
 * These tests pin down the value rules of material records: what a fresh material holds, what a
 * copy takes over and what counts as an equal material. They build records in memory and change
 * single fields, mostly from tables whose rows carry their expected result. The defaults matter to
 * the other two tests, which set only the fields they are about and rely on a new record for
 * everything else.
 */
#include <functional>

#include "dadedor/assets/Assets.h"
#include "tests/support/TestFixtures.h"

namespace {

class MaterialRecordsTest : public SylvaTest {};

TEST_F(MaterialRecordsTest, NewMaterialSlotDefaults)
{
    // Row i is compared with map slot i, so the rows must stay in slot order. A slot added or
    // moved in the middle shifts every expectation after it.
    struct SSlot
    {
        float m_afColor[3];
        int32_t m_nSource;
        bool m_bLinear;
    };
    const SSlot kSlots[NUM_MATERIAL_MAPS] = {
        {{1, 1, 1}, 0, true},  {{1, 1, 1}, 1, false},          {{1, 1, 1}, 0, false}, {{0.25f, 1, 1}, 1, false},
        {{0.75f, 0.75f, 0.75f}, 0, true}, {{0, 0, 0}, 1, false}, {{1, 1, 1}, 0, true},  {{0, 0, 0}, 1, false},
        {{1, 1, 1}, 1, false}, {{0, 0, 0}, 0, true},
    };
    const SMaterialAsset m;
    for (int i = 0; i < NUM_MATERIAL_MAPS; ++i)
    {
        const SMaterialMap& map = m.m_aMaps[i];
        EXPECT_EQ(map.m_fColorX, kSlots[i].m_afColor[0]) << GetMaterialMapName(i);
        EXPECT_EQ(map.m_fColorY, kSlots[i].m_afColor[1]) << GetMaterialMapName(i);
        EXPECT_EQ(map.m_fColorZ, kSlots[i].m_afColor[2]) << GetMaterialMapName(i);
        EXPECT_EQ(map.m_nTexSource, kSlots[i].m_nSource) << GetMaterialMapName(i);
        EXPECT_EQ(map.Has(MAP_TEX_TO_LINEAR), kSlots[i].m_bLinear) << GetMaterialMapName(i);
        // Every new slot starts enabled and waiting to be loaded, but not yet marked as missing,
        // because no file has been looked for.
        EXPECT_TRUE(map.Has(MAP_TEX_ENABLED) && map.Has(MAP_NEEDS_RELOAD) && map.Has(MAP_LOAD_IMMEDIATELY));
        EXPECT_FALSE(map.Has(MAP_FILE_MISSING));
    }
    EXPECT_EQ(m.m_uiNormalGloss, 0xFF8080FFu);
    // The name lookup has gaps: 11 has a name while its neighbours 10 and 12 give an empty string.
    // EXPECT_STREQ tells an empty string from a null pointer, so a null result would fail here.
    EXPECT_STREQ(GetMaterialMapName(10), "");
    EXPECT_STREQ(GetMaterialMapName(11), "Depth");
    EXPECT_STREQ(GetMaterialMapName(12), "");
    EXPECT_STREQ(GetTextureLayerName(4), "DetailNormal");

    CAssets assets(nullptr);
    EXPECT_EQ(assets.GetDefaultMaterial().m_sName, "Default");
    EXPECT_TRUE(assets.GetDefaultMaterial().m_bTwoSided);
    EXPECT_EQ(assets.GetDefaultMaterial().m_aMaps[MAP_COLOR].m_fColorY, 0.8f);
    const SMaterialAsset& error = assets.GetErrorMaterial();
    // The path is compared as text, with its "/../" left in place. Normalising it in the loader
    // would break this line even though the file is the same.
    EXPECT_EQ(error.m_aMaps[MAP_COLOR].m_sTexFilename, std::string(SYLVA_TEST_DATA_DIR) + "/../app_data/MaterialError.png");
    EXPECT_EQ(error.m_aMaps[MAP_SPECULAR].m_fColorZ, 0.0f);
    EXPECT_EQ(error.m_aMaps[MAP_GLOSS].m_fColorX, 1.0f);
}

TEST_F(MaterialRecordsTest, CopiesTakeSettingsNotTexturesOrLoadState)
{
    SMaterialMap from;
    // These two bits are the reverse of a new map's, so a copy that took over all the bits would
    // be caught by the checks below.
    from.Set(MAP_FILE_MISSING, true);
    from.Set(MAP_NEEDS_RELOAD, false);
    from.Set(MAP_TEX_INVERT, true);
    from.m_sTexFilename = "/a.png";
    from.m_fImageMax = 0.25f;
    SMaterialMap to;
    // Cleared first, so that finding it set after the copy proves that CopyFrom asks for a reload
    // itself.
    to.Set(MAP_NEEDS_RELOAD, false);
    to.CopyFrom(from);
    EXPECT_FALSE(to.Has(MAP_FILE_MISSING));
    EXPECT_TRUE(to.Has(MAP_NEEDS_RELOAD));
    // Both maps had this bit set by default, so copying a single map clears it. Copying a whole
    // material, checked at the end of this test, leaves it set on every map.
    EXPECT_FALSE(to.Has(MAP_LOAD_IMMEDIATELY));
    EXPECT_TRUE(to.Has(MAP_TEX_INVERT));
    EXPECT_EQ(to.m_sTexFilename, "/a.png");
    EXPECT_EQ(to.m_fImageMax, 1.0f);  // kept until its texture loads again

    SMaterialAsset source, target;
    source.m_nResolution = 4;
    source.m_auiTextureIds[0] = 17;
    source.m_sName = "src";
    source.m_vMembers = {{3, 2.0f}};
    source.m_SeasonCurve.Get().SetPreset(4);
    // The resolutions differ on purpose: the target must keep its own 2 and not take the source's
    // 4, just as its texture id stays 0 and does not become 17.
    target.m_nResolution = 2;
    target.CopyFrom(source);
    EXPECT_EQ(target.m_nResolution, 2);
    EXPECT_EQ(target.m_auiTextureIds[0], 0u);
    EXPECT_EQ(target.m_sName, "src");
    EXPECT_EQ(target.m_vMembers.size(), 1u);
    EXPECT_EQ(target.m_SeasonCurve.Get().GetControlPoints().size(), source.m_SeasonCurve.Get().GetControlPoints().size());
    for (const SMaterialMap& map : target.m_aMaps)
        EXPECT_TRUE(map.Has(MAP_LOAD_IMMEDIATELY));
}

TEST_F(MaterialRecordsTest, Equivalence)
{
    struct SCase
    {
        const char* m_pszWhat;
        // Applied to only one of two otherwise equal materials; m_bEquivalent is the answer
        // expected afterwards.
        std::function<void(SMaterialAsset&)> m_change;
        bool m_bEquivalent;
    };
    // The two TexMax rows bracket the tolerance: a difference of 1e-6 still counts as equal, one
    // of 1e-4 does not.
    const SCase kCases[] = {
        {"name, id, unwrap scale, cutouts", [](SMaterialAsset& m) {
             m.m_sName = "x";
             m.m_nID = 99;
             m.m_fUnwrapScale = 3;
             m.m_nCutoutMeshID = 4;
             m.m_vSupplementalCutoutMeshIDs = {5};
         }, true},
        {"letter case of a file", [](SMaterialAsset& m) { m.m_aMaps[MAP_COLOR].m_sTexFilename = "/Bark.png"; }, false},
        {"variation colours without amount", [](SMaterialAsset& m) { m.m_afVariations[4] = 0.9f; }, true},
        {"variation colours with amount", [](SMaterialAsset& m) {
             m.m_fVariationAmount = 0.5f;
             m.m_afVariations[4] += 0.001f;
         }, false},
        {"TexMax by 1e-6", [](SMaterialAsset& m) { m.m_aMaps[MAP_GLOSS].m_fTexMax += 1e-6f; }, true},
        {"TexMax by 1e-4", [](SMaterialAsset& m) { m.m_aMaps[MAP_GLOSS].m_fTexMax += 1e-4f; }, false},
        {"load state bits", [](SMaterialAsset& m) {
             m.m_aMaps[MAP_AO].Set(MAP_NEEDS_RELOAD, false);
             m.m_aMaps[MAP_AO].Set(MAP_FILE_MISSING, true);
             m.m_aMaps[MAP_AO].m_fImageMean = 0.1f;
         }, true},
        {"an invert switch", [](SMaterialAsset& m) { m.m_aMaps[MAP_CUSTOM].Set(MAP_TEX_INVERT_BLUE, true); }, false},
        {"channel", [](SMaterialAsset& m) { m.m_aMaps[MAP_OPACITY].m_nTexSource = 4; }, false},
        {"two-sided", [](SMaterialAsset& m) { m.m_bTwoSided = true; }, false},
        {"atlas", [](SMaterialAsset& m) { m.m_nAtlas = 1; }, false},
    };
    for (const SCase& c : kCases)
    {
        SMaterialAsset a, b;
        a.m_aMaps[MAP_COLOR].m_sTexFilename = b.m_aMaps[MAP_COLOR].m_sTexFilename = "/bark.png";
        // This row needs the amount on both sides. Otherwise the amounts would differ too (0
        // against 0.5), and the row would pass without testing the colour. The match is by text,
        // so renaming the row means changing this literal.
        if (c.m_pszWhat == std::string("variation colours with amount"))
            a.m_fVariationAmount = 0.5f;
        c.m_change(b);
        EXPECT_EQ(MaterialsAreEquivalent(a, b), c.m_bEquivalent) << c.m_pszWhat;
        // The answer must not depend on the order of the arguments.
        EXPECT_EQ(MaterialsAreEquivalent(b, a), c.m_bEquivalent) << c.m_pszWhat;
    }
}

} // namespace
