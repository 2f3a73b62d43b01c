// The wind object on a model of its own: settings, styles, shader modes, the filled wind
// blocks, conditions and the clipboard.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/wind/Fan.h"
#include "dadedor/wind/PropertyClipboard.h"
#include "lumcommon_source/LumProperty.h"
#include "runtime_core/WindStateMgr.h"
#include "tests/support/TestFixtures.h"

namespace {

// Gives each test a fresh model and the fan that belongs to it. Settings are changed through the
// fan's properties, and Refresh then carries them into the shader mode and the model's wind state,
// which the tests read back.
class FanTest : public SylvaTest
{
protected:
    void SetUp() override
    {
        SylvaTest::SetUp();
        m_pModel = std::make_unique<CTreeModel>();
        m_pFan = m_pModel->GetFan();
        ASSERT_NE(nullptr, m_pFan);
    }

    // Sets the algorithm (and the style for UE4 and Unity) and lets the object update.
    void Choose(int nAlgorithm, int nStyle = CFan::STYLE_NO_WIND)
    {
        // Both settings go in before the one Refresh, so the object never updates on a new
        // algorithm with the old style. Leaving out the style resets it to no wind, even if an
        // earlier call had chosen another.
        m_pFan->m_pAlgorithm->SetInt(nAlgorithm);
        m_pFan->m_pStyle->SetInt(nStyle);
        m_pFan->Refresh();
    }

    const float* Block() { return BlockOf(m_pModel->GetWindState()); }
    // Views the configuration as a flat array of floats, chosen by the state's type. Types other
    // than VFX and SDK end up at the legacy block, so the Lumberyard test reads the runtime block
    // instead. The pointer leads into the state and must be fetched again after the type changes.
    static const float* BlockOf(CWindStateMgr& state)
    {
        const int nType = state.GetType();
        if (nType == kWindTypeVfx)
            return state.GetVfxConfig().Floats();
        if (nType == kWindTypeSdk)
            return state.GetSdkConfig().Floats();
        return state.GetLegacyConfig().Floats();
    }

    std::unique_ptr<CTreeModel> m_pModel;
    // Belongs to m_pModel and is valid as long as that model lives.
    CFan* m_pFan = nullptr;
};

// Counts the lines that end in a space and a 1: "#define A 1" counts, "#define A 0" and "#define A
// 11" do not.
int CountOnes(const std::string& defines)
{
    int n = 0;
    std::istringstream lines(defines);
    std::string line;
    // The length test comes first because size() - 2 would wrap round on a line shorter than two
    // characters.
    while (std::getline(lines, line))
        n += line.size() > 2 && line.compare(line.size() - 2, 2, " 1") == 0;
    return n;
}

}  // namespace

TEST_F(FanTest, NewObjectIsOffAndShowsOnlyStyleAndWizard)
{
    EXPECT_EQ(kWindTypeOff, m_pFan->GetShaderMode());
    EXPECT_EQ(CFan::STYLE_NO_WIND, m_pFan->m_pStyle->GetInt());
    EXPECT_EQ(kWindTypeOff, m_pModel->GetWindState().GetType());
    int nShown = 0;
    for (int i = 0; i < m_pFan->GetPropertyCount(); ++i)
    {
        LumProperty* p = m_pFan->GetProperty(i);
        if (m_pFan->IsPropertyShown(p))
        {
            ++nShown;
            EXPECT_TRUE(p == m_pFan->m_pStyle || p == m_pFan->m_pWizard) << p->GetName();
        }
    }
    // Each shown property was one of the two allowed, so a count of two means that both are shown
    // and nothing else is.
    EXPECT_EQ(2, nShown);
    EXPECT_EQ("Fan", m_pFan->GetName());
    EXPECT_FALSE(m_pFan->IsIncludedInBounds());
}

TEST_F(FanTest, StoredPropertiesHaveUniqueNamesWithoutActionsOrEnabled)
{
    std::set<std::string> names;
    for (int i = 0; i < m_pFan->GetPropertyCount(); ++i)
    {
        LumProperty* p = m_pFan->GetProperty(i);
        // Actions and unsaved properties never reach a file, so they are left out of the check for
        // unique names.
        if (!p->IsSavedWithObject() || m_pFan->IsActionProperty(p))
            continue;
        // insert reports false when the name is already in the set. A second stored property of
        // the same name would make the file ambiguous on reading.
        EXPECT_TRUE(names.insert(p->GetName()).second) << "stored twice: " << p->GetName();
    }
    EXPECT_EQ(0u, names.count("Settings:Enabled"));
    EXPECT_EQ(0u, names.count("Wind Commands:Copy"));
    EXPECT_EQ(0u, names.count("VFX Branch Motion:Level 2:Select"));
    EXPECT_EQ(1u, names.count("Main:Quality"));
    EXPECT_EQ(1u, names.count(CFan::kSdkQualityName));
    // An older file's second "Main:Quality" reaches the run-time SDK quality.
    EXPECT_EQ(m_pFan->m_pVfxQuality, m_pFan->FindRepeatedProperty("Main:Quality", 0));
    EXPECT_EQ(m_pFan->m_pSdkQuality, m_pFan->FindRepeatedProperty("Main:Quality", 1));
    // A name without a known repeat gives null for its second occurrence.
    EXPECT_EQ(nullptr, m_pFan->FindRepeatedProperty("Settings:Strength", 1));
}

TEST_F(FanTest, ShaderModesAndDefines)
{
    struct SCase
    {
        int m_nAlgorithm, m_nStyle, m_nMode;
    };
    // The style matters for UE4 and Unity. The VFX and Lumberyard rows pass STYLE_BEST on purpose,
    // to show that it does not turn them into a legacy mode.
    const SCase cases[] = {
        {CFan::ALGORITHM_UE4, CFan::STYLE_BEST, kWindTypeLegacyBest},
        {CFan::ALGORITHM_UE4, CFan::STYLE_BETTER, kWindTypeLegacyBetter},
        {CFan::ALGORITHM_UNITY, CFan::STYLE_FAST, kWindTypeLegacyFast},
        {CFan::ALGORITHM_UNITY, CFan::STYLE_FASTEST, kWindTypeLegacyFastest},
        {CFan::ALGORITHM_UNITY, CFan::STYLE_PALM, kWindTypeLegacyPalm},
        {CFan::ALGORITHM_UNITY, CFan::STYLE_NO_WIND, kWindTypeOff},
        {CFan::ALGORITHM_SDK, CFan::STYLE_NO_WIND, kWindTypeSdk},
        {CFan::ALGORITHM_VFX, CFan::STYLE_BEST, kWindTypeVfx},
        {CFan::ALGORITHM_LUMBERYARD, CFan::STYLE_BEST, kWindTypeLumberyard},
    };
    // The order must follow the numeric values of the kWindType constants, because the position in
    // this list is compared with the mode. "OFF" therefore stands at index 9. LEGACY_CUSTOM is
    // expected as 0 in each case, as no row selects it.
    const char* const names[10] = {"LEGACY_CUSTOM", "LEGACY_BEST", "LEGACY_BETTER", "LEGACY_FAST", "LEGACY_FASTEST",
                                   "LEGACY_PALM",   "FOUNDRY_8",   "VFX",           "LUMBERYARD",  "OFF"};
    for (const SCase& c : cases)
    {
        Choose(c.m_nAlgorithm, c.m_nStyle);
        EXPECT_EQ(c.m_nMode, m_pFan->GetShaderMode()) << c.m_nAlgorithm << " " << c.m_nStyle;
        EXPECT_EQ(c.m_nMode, m_pModel->GetWindState().GetType());
        // The mode is held in three places: computed by the fan, as the type of the wind state and
        // as a number in the model. Refresh has to keep them equal.
        EXPECT_EQ(c.m_nMode, m_pModel->m_nWindStateType);
        std::string expected;
        for (int i = 0; i < 10; ++i)
            expected += std::string("#define VX_WIND_SHADER_MODE_") + names[i] + (i == c.m_nMode ? " 1\n" : " 0\n");
        // The whole text is compared, so exactly one of the ten lines may end in 1, and at the
        // initial quality no extra line may follow.
        EXPECT_EQ(expected, m_pFan->GetShaderModeDefines());
        EXPECT_FALSE(m_pFan->UsesGrassWind());
    }
    // Draft quality adds the fast-noise line for VFX and the run-time SDK, never for Lumberyard.
    m_pFan->m_pVfxQuality->SetInt(1);
    Choose(CFan::ALGORITHM_VFX);
    // One line is the mode itself, the other the fast-noise switch.
    EXPECT_EQ(2, CountOnes(m_pFan->GetShaderModeDefines()));
    EXPECT_NE(std::string::npos, m_pFan->GetShaderModeDefines().find("#define VX_WIND_FAST_NOISE 1\n"));
    // The draft quality is still set here; the algorithm alone makes the line disappear.
    Choose(CFan::ALGORITHM_LUMBERYARD);
    EXPECT_EQ(std::string::npos, m_pFan->GetShaderModeDefines().find("FAST_NOISE"));
    // Grass wind only in the run-time SDK mode.
    m_pFan->m_pSdkType->SetInt(1);
    Choose(CFan::ALGORITHM_VFX);
    // The SDK type is already 1 at this point, but it has no effect until the SDK algorithm is
    // chosen.
    EXPECT_FALSE(m_pFan->UsesGrassWind());
    Choose(CFan::ALGORITHM_SDK);
    EXPECT_TRUE(m_pFan->UsesGrassWind());
    EXPECT_TRUE(m_pModel->m_bGrassWind);
}

TEST_F(FanTest, LegacyStyleSwitchesAndStrengthRange)
{
    // Choosing a style writes a whole set of switches into the branch levels and leaf groups. The
    // test first checks those properties and then the option flags that Refresh derives from them.
    Choose(CFan::ALGORITHM_UE4, CFan::STYLE_BEST);
    const CFan::SBranchLevel& l1 = m_pFan->m_asBranchLevels[0];
    EXPECT_EQ(1, l1.m_pStyle->GetInt());
    EXPECT_TRUE(l1.m_pTurbulence->m_bEnabled);
    EXPECT_FLOAT_EQ(0.7f, l1.m_pTurbulence->m_fValue);
    EXPECT_FALSE(l1.m_pWhip->m_bEnabled);
    for (const CFan::SLeafGroup& g : m_pFan->m_asLeafGroups)
    {
        EXPECT_EQ(1, g.m_pTumbleEnabled->GetInt());
        EXPECT_EQ(1, g.m_pTwitchEnabled->GetInt());
        EXPECT_EQ(0, g.m_pOcclusionEnabled->GetInt());
    }
    // Points into the wind state's configuration, so it has to be read before the algorithm
    // changes below.
    const bool* abFlags = m_pModel->GetWindState().GetLegacyConfig().m_abOptions;
    EXPECT_TRUE(abFlags[kWindOptionGlobalWind]);
    EXPECT_TRUE(abFlags[kWindOptionBranch1Simple]);
    EXPECT_TRUE(abFlags[kWindOptionBranch1Turbulence]);
    EXPECT_TRUE(abFlags[kWindOptionLeafTumble2]);
    EXPECT_FALSE(abFlags[kWindOptionLeafOcclusion1]);

    // Lumberyard widens the strength range without clamping; going back clamps.
    m_pFan->m_pStrength->SetFloat(0.8);
    Choose(CFan::ALGORITHM_LUMBERYARD, CFan::STYLE_BEST);
    // 3.0 lies above the normal limit of 1. It is kept while Lumberyard is chosen and cut to 1.0
    // as soon as VFX brings the normal range back.
    m_pFan->m_pStrength->SetFloat(3.0);
    EXPECT_FLOAT_EQ(3.0f, m_pFan->m_pStrength->GetFloat());
    Choose(CFan::ALGORITHM_VFX);
    EXPECT_FLOAT_EQ(1.0f, m_pFan->m_pStrength->GetFloat());

    // Gusting off greys the five rows and keeps their values.
    m_pFan->m_pGustEnabled->SetBool(false);
    m_pFan->Refresh();
    EXPECT_FALSE(m_pFan->m_pGustFrequency->IsEnabled());
    EXPECT_FALSE(m_pFan->m_pGustStrength->IsEnabled());
    EXPECT_FALSE(m_pFan->m_pGustFall->IsEnabled());
    // The value survives because switching gusting off disables the row without writing to it, so
    // switching it on again restores the user's setting.
    EXPECT_FLOAT_EQ(0.5f, m_pFan->m_pGustFrequency->GetFloat());
}

TEST_F(FanTest, ScaleWind)
{
    m_pFan->ScaleWind(2.0f);
    EXPECT_FLOAT_EQ(1.0f, m_pFan->m_pGlobalDistance->m_fValue);
    EXPECT_FLOAT_EQ(8.0f, m_pFan->m_asBranchLevels[1].m_pDistance->m_fValue);
    EXPECT_FLOAT_EQ(0.5f, m_pFan->m_asLeafGroups[0].m_pRippleDistance->m_fValue);
    EXPECT_FLOAT_EQ(0.4f, m_pFan->m_pFrondDistance->m_fValue);
    EXPECT_FLOAT_EQ(0.5f, m_pFan->m_vRolling[5]->GetFloat());   // density halved
    EXPECT_FLOAT_EQ(0.1f, m_pFan->m_vRolling[9]->GetFloat());   // speed doubled
    // The density is divided by the factor, which is impossible for 0, so it keeps the 0.5 from
    // the first call. The speed is multiplied and drops to 0.
    m_pFan->ScaleWind(0.0f);
    EXPECT_FLOAT_EQ(0.5f, m_pFan->m_vRolling[5]->GetFloat());
    EXPECT_FLOAT_EQ(0.0f, m_pFan->m_vRolling[9]->GetFloat());
}

// Anchored fields of the four filled blocks on a model without geometry (H = 50).
TEST_F(FanTest, FilledBlocksAtAnchoredFields)
{
    // A position in the block seen as a flat array of floats, with the value expected there.
    struct SField
    {
        int m_nIndex;
        float m_fValue;
    };
    struct SCase
    {
        const char* m_pszName;
        int m_nAlgorithm, m_nStyle;
        std::vector<SField> m_vFields;
    };
    // Used for SDK field 101, which expects the 0.7955 of VFX field 413 multiplied by pi / 2,
    // about 1.2496.
    const float fHalfPi = 1.57079637f;
    // These first nine floats sit at the same positions in the legacy, VFX and SDK blocks, so one
    // list serves the three cases.
    const std::vector<SField> common = {{0, 11}, {1, 11}, {2, 0.5f}, {3, 0.25f}, {4, 0.75f},
                                        {5, 0}, {6, 0}, {7, 1}, {8, 1}};
    // The same quantity can lie elsewhere or be scaled differently from block to block. The height
    // of 50 is at field 111 in the legacy block and at field 9 in the other two; VFX field 113
    // expects 0.3281 * 3 = 0.9843, while SDK field 41 expects plain 0.3281. A change to a block's
    // layout shifts these numbers.
    const SCase cases[] = {
        {"legacy", CFan::ALGORITHM_UE4, CFan::STYLE_BEST,
         {{9, 0}, {10, 1}, {11, 0}, {20, 0.5f}, {30, 5}, {111, 50}, {112, 1.75f}, {113, 0}, {122, 0.1f},
          {132, 0.05f}, {142, 0.8f}, {152, 0.1f}, {163, 0.7f}, {164, 0.75f}, {165, 0.3f}, {196, 0.3f}, {253, 1}, {254, 0.5f},
          {316, 0.04f}, {317, 30}, {318, 1}}},
        {"VFX", CFan::ALGORITHM_VFX, 0,
         {{9, 50}, {113, 0.3281f * 3}, {213, 0.1147f}, {413, 0.7955f}, {414, 0}, {815, 2}, {1216, 1.5f},
          {2118, 0.6787f * 1.5f}, {2319, 3}, {2820, 2}, {3120, 1}, {3220, 10}, {3320, 1.5f}, {3321, 2},
          {3322, 0}}},
        {"run-time SDK", CFan::ALGORITHM_SDK, 0,
         {{9, 50}, {21, 0}, {41, 0.3281f}, {61, 0.1147f}, {101, 0.7955f * fHalfPi}, {102, 0}, {182, 0.02653f},
          {183, 2}, {203, 0.6787f}, {244, 3}, {245, 0}}},
    };
    for (const SCase& c : cases)
    {
        Choose(c.m_nAlgorithm, c.m_nStyle);
        // Fetched after Choose, because the type that Choose sets decides which block is read.
        const float* f = Block();
        for (const SField& field : common)
            EXPECT_NEAR(field.m_fValue, f[field.m_nIndex], 1e-4f) << c.m_pszName << " common " << field.m_nIndex;
        for (const SField& field : c.m_vFields)
            EXPECT_NEAR(field.m_fValue, f[field.m_nIndex], 1e-4f) << c.m_pszName << " field " << field.m_nIndex;
    }
    // Lumberyard: the common fields follow the state's own block; the four values and H are ours.
    Choose(CFan::ALGORITHM_LUMBERYARD);
    // Read from the runtime block, as Block() has no branch for this type.
    const float* rt = m_pModel->GetWindState().GetRuntimeBlock();
    ASSERT_NE(nullptr, rt);
    EXPECT_FLOAT_EQ(5.0f, rt[SWindRuntimeLumberyard::kBending]);
    EXPECT_FLOAT_EQ(-0.1f, rt[SWindRuntimeLumberyard::kBranchAmplitude]);
    EXPECT_FLOAT_EQ(0.1f, rt[SWindRuntimeLumberyard::kEdgesAmplitude]);
    EXPECT_FLOAT_EQ(5.0f, rt[SWindRuntimeLumberyard::kDetailFrequency]);
    EXPECT_FLOAT_EQ(1.0f / 50.0f, rt[SWindRuntimeLumberyard::kInverseHeight]);
    EXPECT_FLOAT_EQ(1.0f, rt[SWindRuntimeLumberyard::kDirection]);
    EXPECT_FLOAT_EQ(11.0f, m_pModel->GetWindState().GetConfigCommon()->m_fStrengthResponseTime);
}

// Covers the inputs where filling has to leave something out: gusting switched off, a disabled
// branch record and a state without a block. It also covers the cases where direction and strength
// come straight from the settings.
TEST_F(FanTest, FillEdgeCases)
{
    // Gusting off: no gust frequency, the ranges still written.
    Choose(CFan::ALGORITHM_VFX);
    m_pFan->m_pGustEnabled->SetBool(false);
    // A disabled branch record has zero tables but keeps its start.
    m_pFan->m_asVfxBranches[0].m_pDisable->SetBool(true);
    m_pFan->m_asVfxBranches[0].m_pIndependence->SetFloat(0.3);
    // Refresh must follow the edits, since the block checked below is filled from the properties
    // at that moment.
    m_pFan->Refresh();
    const float* f = Block();
    EXPECT_EQ(0.0f, f[2]);
    EXPECT_FLOAT_EQ(0.75f, f[4]);
    // The 400 floats from 14 to 413 are the tables of the first branch record. Fields 113, 213 and
    // 413 are not zero while the record is enabled, so the zeros come from disabling it. ASSERT
    // stops at the first bad entry instead of reporting hundreds.
    for (int i = 14; i < 414; ++i)
        ASSERT_EQ(0.0f, f[i]) << i;
    EXPECT_FLOAT_EQ(0.3f, f[414]);

    // The OFF type writes no block and leaves direction, strength and clock alone.
    CWindStateMgr off(kWindTypeOff);
    // Copied before the fill, so the comparison holds whatever values a new state starts with.
    const CWindStateMgr before = off;
    m_pFan->FillWindState(off);
    EXPECT_EQ(before.m_fTime, off.m_fTime);
    EXPECT_EQ(before.m_fTargetStrength, off.m_fTargetStrength);
    EXPECT_EQ(nullptr, off.GetConfigCommon());

    // Direction without rotation is +x; strength targets "Settings:Strength".
    CWindStateMgr vfx(kWindTypeVfx);
    m_pFan->m_pStrength->SetFloat(0.4);
    // No Refresh is needed here: filling a state by hand reads the strength property directly.
    m_pFan->FillWindState(vfx);
    EXPECT_EQ((LumVector3{1, 0, 0}), vfx.m_vTargetDirection);
    EXPECT_FLOAT_EQ(0.4f, vfx.m_fTargetStrength);

    // The strength the editor shows is 0 while wind is off (no timeline).
    EXPECT_FALSE(m_pFan->IsEnabled());
    // The property still holds 0.4, so the 0 comes from the object being switched off.
    EXPECT_EQ(0.0f, m_pFan->GetCurrentStrength());
    // The return value tells whether the state had to change. The first call turns the off state
    // into a VFX one; the second finds the type already right and returns false.
    EXPECT_TRUE(m_pFan->UpdateWindState(off));
    EXPECT_EQ(kWindTypeVfx, off.GetType());
    EXPECT_FALSE(m_pFan->UpdateWindState(off));
}

TEST_F(FanTest, WindConditions)
{
    // A value that none of the conditions uses, so the check after Calm shows that the frequency
    // was left alone.
    m_pFan->m_pGustFrequency->SetFloat(0.6);
    m_pFan->ApplyWindCondition(3);  // Calm
    EXPECT_EQ(0, m_pFan->m_pGustEnabled->GetInt());
    EXPECT_FLOAT_EQ(0.15f, m_pFan->m_pStrength->GetFloat());
    EXPECT_FLOAT_EQ(0.6f, m_pFan->m_pGustFrequency->GetFloat());
    EXPECT_TRUE(m_pFan->IsEnabled());  // switched on

    struct SCase
    {
        int m_nCondition;
        float m_fFrequency, m_fStrength, m_fVariance, m_fDuration, m_fRise, m_fWind;
    };
    // Condition 3 is missing because it switches gusting off and is checked on its own above.
    const SCase cases[] = {{0, 1, 0.2f, 0.25f, 0.25f, 1, 0.25f},
                           {1, 0.35f, 0.4f, 0.15f, 0, 0.75f, 0.15f},
                           {2, 0.35f, 0.15f, 0.075f, 0, 1, 0.15f},
                           {4, 1, 0.25f, 0.25f, 0, 0.75f, 0.65f}};
    for (const SCase& c : cases)
    {
        // Switched off before each condition, otherwise the first one would leave it on and hide a
        // later one that fails to do so.
        m_pFan->m_pEnabled->SetBool(false);
        m_pFan->ApplyWindCondition(c.m_nCondition);
        EXPECT_TRUE(m_pFan->IsEnabled()) << c.m_nCondition;
        // Calm left gusting off, so the first row also proves that a condition can switch it on
        // again.
        EXPECT_EQ(1, m_pFan->m_pGustEnabled->GetInt());
        EXPECT_FLOAT_EQ(c.m_fFrequency, m_pFan->GetGustFrequency()) << c.m_nCondition;
        EXPECT_FLOAT_EQ(c.m_fStrength, m_pFan->GetGustStrength()) << c.m_nCondition;
        EXPECT_FLOAT_EQ(c.m_fVariance, m_pFan->GetGustVariance()) << c.m_nCondition;
        EXPECT_FLOAT_EQ(c.m_fDuration, m_pFan->m_pGustDuration->m_fValue) << c.m_nCondition;
        // This variance and the fall time of 0.5 are the same for the four gusting conditions, so
        // they are not in the table.
        EXPECT_FLOAT_EQ(0.25f, m_pFan->m_pGustDuration->m_fVariance);
        EXPECT_FLOAT_EQ(c.m_fRise, m_pFan->m_pGustRise->GetFloat()) << c.m_nCondition;
        EXPECT_FLOAT_EQ(0.5f, m_pFan->m_pGustFall->GetFloat());
        EXPECT_FLOAT_EQ(c.m_fWind, m_pFan->m_pStrength->GetFloat()) << c.m_nCondition;
    }
    // An unknown condition changes nothing but still switches wind on.
    m_pFan->m_pEnabled->SetBool(false);
    m_pFan->ApplyWindCondition(7);
    EXPECT_TRUE(m_pFan->IsEnabled());
    // 0.65 is what condition 4, the last row of the table, left behind.
    EXPECT_FLOAT_EQ(0.65f, m_pFan->m_pStrength->GetFloat());

    // Lumberyard hides gusting; an unchanged gust strength posts no edit.
    m_pFan->m_pAlgorithm->SetInt(CFan::ALGORITHM_LUMBERYARD);
    // The gust property itself is still on; the algorithm overrides it, and does so before any
    // Refresh.
    EXPECT_FALSE(m_pFan->IsGustingEnabled());
    // Clears the pending update from the algorithm change, so that a stale object afterwards could
    // be blamed on SetGustStrength alone.
    m_pFan->Refresh();
    m_pFan->SetGustStrength(m_pFan->GetGustStrength());
    EXPECT_FALSE(m_pFan->IsStale());
}

TEST_F(FanTest, CopyAndPasteThroughTheClipboard)
{
    m_pFan->m_pStrength->SetFloat(0.9);
    m_pFan->m_pEnabled->SetBool(true);
    m_pFan->m_asBranchLevels[0].m_pDistance->m_fValue = 7.0f;
    // The copy includes the enabled state, although that is never written to a model file.
    m_pFan->CopySettings();
    EXPECT_TRUE(m_pFan->CanPaste());
    EXPECT_EQ("Fan object", GetPropertyClipboard().m_sOwner);

    // Pasting into a second model shows that the values travel through the clipboard and not
    // through the fan they came from.
    CTreeModel other;
    CFan* pOther = other.GetFan();
    pOther->PasteSettings();
    EXPECT_FLOAT_EQ(0.9f, pOther->m_pStrength->GetFloat());
    EXPECT_TRUE(pOther->IsEnabled());
    EXPECT_FLOAT_EQ(7.0f, pOther->m_asBranchLevels[0].m_pDistance->m_fValue);
    // Fatal when the list is empty, because back() on an empty vector is undefined.
    ASSERT_FALSE(App().m_vUndoSteps.empty());
    EXPECT_EQ("wind object paste", App().m_vUndoSteps.back().m_sText);

    // The owner's name decides whether the content fits. The properties are still there, but they
    // now count as another object's.
    GetPropertyClipboard().m_sOwner = "Light object";
    EXPECT_FALSE(m_pFan->CanPaste());
    // The clipboard is shared by the whole process, so it is emptied for the tests that follow.
    GetPropertyClipboard() = SPropertyClipboard{};
}

TEST_F(FanTest, WizardHelpGoesToTheTemporaryFolder)
{
    const std::string path = m_pFan->WriteWizardHelp();
    ASSERT_FALSE(path.empty()) << App().AllText();
    EXPECT_NE(std::string::npos, App().AllText().find(path));
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const std::string dump = text.str();
    // The branch heading has to be the very start of the file, while the frond heading may stand
    // anywhere after it.
    EXPECT_EQ(0u, dump.find("////////// BRANCHES /////////////\n"));
    // The dump is written as C++ statements, with numbers padded to a width of 8 and four
    // decimals. Index 4 is the fifth branch record.
    EXPECT_NE(std::string::npos, dump.find("m_asVfxBranches[4].m_pIndependence->SetAsFloat(  4.0000f);"));
    EXPECT_NE(std::string::npos, dump.find("////////// FRONDS /////////////\n"));
    std::remove(path.c_str());
}

TEST_F(FanTest, BladesTurnOnlyWhileWindIsOn)
{
    // While wind is off the call changes neither the angle nor the remembered time, which is why
    // the next call covers the time from 0.
    m_pFan->AdvanceBlades(1.0, 0.5f);
    EXPECT_EQ(0.0f, m_pFan->GetBladeAngle());
    m_pFan->m_pEnabled->SetBool(true);
    m_pFan->AdvanceBlades(2.0, 0.5f);  // catches up the whole pause
    // Two units of time at 0.5 with a full rate of 900 give 2 * 0.5 * 900 = 900, counted negative.
    // The next call adds one unit, 450 more. The angle is not wrapped at a full turn.
    EXPECT_FLOAT_EQ(-900.0f, m_pFan->GetBladeAngle());
    m_pFan->AdvanceBlades(3.0, 0.5f);
    EXPECT_FLOAT_EQ(-1350.0f, m_pFan->GetBladeAngle());
}
