// The tree model's element: round trip, defaults for missing items, season labels, and the
// timeline setter.
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "tests/support/TestFiles.h"

namespace {

using TreeModelXmlTest = SylvaFileTest;

// A model element read from text into a fresh model.
std::unique_ptr<CTreeModel> LoadModel(const std::string& elementText)
{
    LumMasterXMLInterface xml;
    // A fatal ASSERT_ macro returns without a value and so cannot be used in a function that
    // returns one. After a failed parse the helper goes on and still hands back a model.
    EXPECT_TRUE(xml.LoadFromString(elementText));
    auto pModel = std::make_unique<CTreeModel>();
    // The model is new, so whatever the element leaves out shows the constructor's defaults.
    pModel->LoadXml(xml);
    return pModel;
}

// The saved model element as file text; xmllint checks it is well formed.
std::string SaveModel(CTreeModel& model, const std::string& path)
{
    LumMasterXMLInterface xml;
    xml.NewDocument("TreeModel");
    model.SaveXml(xml);
    EXPECT_TRUE(xml.SaveFile(path, false));
    // Exit code 0 means well formed; a machine without xmllint fails here too.
    EXPECT_EQ(RunTool({"xmllint", "--noout", path}), 0);
    return ReadFileBytes(path);
}

// Curves written with six significant digits come back within this of their samples.
constexpr float kCurveTolerance = 1e-4f;

bool SamplesNear(const std::vector<float>& a, const std::vector<float>& b)
{
    // The loop indexes b by the size of a, so unequal lengths must be turned away first.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (std::fabs(a[i] - b[i]) > kCurveTolerance)
            return false;
    }
    return true;
}

// Curve samples, for comparing curves.
std::vector<float> Samples(const CSplineProperty* pCurve)
{
    std::vector<float> v;
    // Eleven samples from 0.0 to 1.0 take in both ends of the curve. Dividing an integer counter
    // avoids the rounding error that adding 0.1 over and over would build up.
    for (int i = 0; i <= 10; ++i)
        v.push_back(pCurve->Evaluate(static_cast<float>(i) / 10.0f, nullptr, nullptr));
    return v;
}

TEST_F(TreeModelXmlTest, RoundTripKeepsEverythingButTheForcesSwitch)
{
    CTreeModel model;
    STimelineSettings t = model.GetTimelineData();
    t.m_bGrowth = true;
    t.m_fBranchRateGUI = 30.0f;
    t.m_fLeafRateGUI = 7.5f;
    t.m_uiCurrentFrame = 42;
    t.m_uiEndFrame = 480;
    t.m_strPlaybackFPS = "24";
    t.m_fSeason = 0.25f;
    t.m_bSeasonShowDroppedLeaves = true;
    // The labels are out of order and "Dry" appears twice, so sorting or merging them by name
    // would show. The positions are exact in binary and in a few decimal digits, which lets the
    // whole list be compared for equality later.
    t.m_vSeasonLabels = {{"Dry", 0.125f}, {"Wet", 0.75f}, {"Dry", 0.5f}};
    t.m_nForceIterations = 3;
    t.m_bWind = true;
    model.SetTimelineData(t);
    model.SetCollisionQuality(2);
    model.SetComputeVertexColors(true);
    model.m_fResolution = 0.667f;
    // Both curves are moved away from their defaults; otherwise a loader that skipped them would
    // still pass.
    model.GetGrowthCurve()->m_pProfileCurve->SetPreset(9);
    model.GetWindStrengthCurve()->m_pProfileCurve->SetPreset(13);

    // Forces are on in the record written, but never come back on.
    const std::string text = SaveModel(model, PathOf("model.xml"));
    // The switch is already false in the saved text, not merely turned off on loading.
    ASSERT_NE(text.find("<m_sTimelineData.m_bForces>false"), std::string::npos);
    auto pLoaded = LoadModel(text);
    const STimelineSettings& r = pLoaded->GetTimelineData();
    EXPECT_TRUE(r.m_bGrowth);
    EXPECT_FLOAT_EQ(r.m_fBranchRateGUI, 30.0f);
    EXPECT_FLOAT_EQ(r.m_fLeafRateGUI, 7.5f);
    // The working rates differ from the GUI ones: 30 becomes a branch rate of 3.0. The leaf rate
    // is a tenth of the branch rate here, as it is in the defaults, 0.1 and 0.01.
    EXPECT_FLOAT_EQ(r.m_fBranchRate, 3.0f);
    EXPECT_FLOAT_EQ(r.m_fLeafRate, 0.3f);
    EXPECT_EQ(r.m_uiCurrentFrame, 42u);
    EXPECT_EQ(r.m_uiEndFrame, 480u);
    EXPECT_EQ(r.m_strPlaybackFPS, "24");
    EXPECT_FLOAT_EQ(r.m_fSeason, 0.25f);
    EXPECT_TRUE(r.m_bSeasonShowDroppedLeaves);
    EXPECT_EQ(r.m_vSeasonLabels, t.m_vSeasonLabels);
    EXPECT_FALSE(r.m_bForces);
    EXPECT_EQ(r.m_nForceIterations, 3);
    EXPECT_TRUE(r.m_bWind);
    EXPECT_EQ(pLoaded->GetCollisionQuality(), 2);
    EXPECT_TRUE(pLoaded->GetComputeVertexColors());
    EXPECT_FLOAT_EQ(pLoaded->GetResolutionLevel(), 0.667f);
    EXPECT_TRUE(SamplesNear(Samples(pLoaded->GetGrowthCurve()), Samples(model.GetGrowthCurve())));
    EXPECT_TRUE(SamplesNear(Samples(pLoaded->GetWindStrengthCurve()), Samples(model.GetWindStrengthCurve())));
    // This guards the two checks above: the loaded growth curve must differ from a new model's, so
    // it was really read.
    EXPECT_FALSE(SamplesNear(Samples(pLoaded->GetGrowthCurve()), Samples(CTreeModel().GetGrowthCurve())));
    // The record's curves are the loaded model's own.
    EXPECT_EQ(r.m_pGrowthCurve, pLoaded->GetGrowthCurve());
    // The record holds plain pointers, so after loading they must lead to curves of the loaded
    // model and not to those of the model that was saved.
    EXPECT_EQ(r.m_pWindCurve, pLoaded->GetWindStrengthCurve());
}

TEST_F(TreeModelXmlTest, SavedElementsComeInTheirOrder)
{
    CTreeModel model;
    const std::string text = SaveModel(model, PathOf("model.xml"));
    const char* kOrder[] = {"m_sTimelineData.m_bGrowth", "m_sTimelineData.m_fBranchRate",
                            "m_sTimelineData.m_fLeafRate", "m_sTimelineData.m_fBranchRateGUI",
                            "m_sTimelineData.m_fLeafRateGUI", "m_sTimelineData.m_uiEndFrame",
                            "m_sTimelineData.m_uiCurrentFrame", "m_sTimelineData.m_fSeason",
                            "m_sTimelineData.m_bSeasonShowDroppedLeaves", "m_sTimelineData.m_bForces",
                            "m_sTimelineData.m_nForceIterations", "m_sTimelineData.m_bWind",
                            "m_sTimelineData.m_strPlaybackFPS", "SeasonLabels", "m_eCollisionQuality",
                            "GrowthCurve", "WindCurve", "resolution", "clusterplanescale", "m_bSphericalTests",
                            "m_bComputeVertexColors"};
    size_t uiAt = 0;
    for (const char* pszName : kOrder)
    {
        // The name is matched without its end, so "m_fBranchRate" would also hit
        // "m_fBranchRateGUI". The order still catches a missing element, since the GUI one has to
        // be found again further on.
        const size_t uiFound = text.find(std::string("<") + pszName, uiAt);
        ASSERT_NE(uiFound, std::string::npos) << pszName << " after position " << uiAt;
        // Starting one past the last hit means an element that comes too early is not found.
        uiAt = uiFound + 1;
    }
    EXPECT_NE(text.find("<Label Name=\"Summer\" Position=\"0.333\""), std::string::npos) << text;
}

// An absent element keeps the default, but an empty SeasonLabels element replaces the four labels
// with none. A Label without attributes becomes "New" at 0, and children with other names are
// passed over. The end frame is unsigned, so -4 is refused and 300 stays; wrapped round it would
// be 4294967292.
TEST_F(TreeModelXmlTest, MissingItemsKeepTheModelsValues)
{
    struct SCase
    {
        const char* m_pszName;
        const char* m_pszText;
        std::string m_sPlayback;
        std::vector<SSeasonLabel> m_vLabels;
        uint32_t m_uiEndFrame;
    };
    const std::vector<SSeasonLabel> kDefaultLabels = STimelineSettings().m_vSeasonLabels;
    const SCase kCases[] = {
        {"empty element", "<TreeModel/>", "", kDefaultLabels, 300},
        {"playback text @@@@", "<TreeModel><m_sTimelineData.m_strPlaybackFPS>@@@@</m_sTimelineData.m_strPlaybackFPS>"
                               "</TreeModel>",
         "", kDefaultLabels, 300},
        {"labels without Label", "<TreeModel><SeasonLabels/></TreeModel>", "", {}, 300},
        {"label without attributes, other children skipped",
         "<TreeModel><SeasonLabels><Other/><Label/><Note Name=\"x\"/><Label Name=\"Late\" Position=\"0.9\"/>"
         "</SeasonLabels><m_sTimelineData.m_uiEndFrame>120</m_sTimelineData.m_uiEndFrame></TreeModel>",
         "", {{"New", 0.0f}, {"Late", 0.9f}}, 120},
        {"negative frame keeps the value",
         "<TreeModel><m_sTimelineData.m_uiEndFrame>-4</m_sTimelineData.m_uiEndFrame></TreeModel>", "",
         kDefaultLabels, 300},
    };
    for (const SCase& c : kCases)
    {
        auto pModel = LoadModel(c.m_pszText);
        const STimelineSettings& r = pModel->GetTimelineData();
        EXPECT_EQ(r.m_strPlaybackFPS, c.m_sPlayback) << c.m_pszName;
        EXPECT_EQ(r.m_vSeasonLabels, c.m_vLabels) << c.m_pszName;
        EXPECT_EQ(r.m_uiEndFrame, c.m_uiEndFrame) << c.m_pszName;
        EXPECT_FLOAT_EQ(r.m_fBranchRate, 0.1f) << c.m_pszName;
        EXPECT_EQ(r.m_nForceIterations, 1) << c.m_pszName;
        EXPECT_EQ(pModel->GetCollisionQuality(), 0) << c.m_pszName;
        EXPECT_FLOAT_EQ(pModel->GetResolutionLevel(), 0.0f) << c.m_pszName;
        // Neither curve has been through text, so the samples must be equal without a tolerance.
        EXPECT_EQ(Samples(pModel->GetGrowthCurve()), Samples(CTreeModel().GetGrowthCurve())) << c.m_pszName;
    }
}

TEST_F(TreeModelXmlTest, DefaultRecordHasTheFourSeasons)
{
    const STimelineSettings t;
    // The checks below index up to 3, so a shorter list has to end the test here.
    ASSERT_EQ(t.m_vSeasonLabels.size(), 4u);
    // The outer parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(t.m_vSeasonLabels[1], (SSeasonLabel{"Summer", 0.333f}));
    EXPECT_EQ(t.m_vSeasonLabels[2], (SSeasonLabel{"Autumn", 0.666f}));
    EXPECT_EQ(t.m_vSeasonLabels[3], (SSeasonLabel{"Winter", 1.0f}));
    EXPECT_EQ(t.m_uiEndFrame, 300u);
    EXPECT_FLOAT_EQ(t.m_fLeafRate, 0.01f);
}

TEST_F(TreeModelXmlTest, TimelineSetterDerivesRatesAndComputesOnlyWhenGrowthMatters)
{
    struct SCase
    {
        const char* m_pszName;
        void (*m_pfnEdit)(STimelineSettings&);
        bool m_bCompute;
    };
    // NaN is unequal to every number, so a season of NaN counts as a change from the stored one.
    const SCase kCases[] = {
        {"end frame only, growth off", [](STimelineSettings& t) { t.m_uiEndFrame = 90; }, false},
        {"rates only, growth off", [](STimelineSettings& t) { t.m_fBranchRateGUI = 50.0f; }, false},
        {"growth on", [](STimelineSettings& t) { t.m_bGrowth = true; }, true},
        {"season", [](STimelineSettings& t) { t.m_fSeason = 0.5f; }, true},
        {"season NaN", [](STimelineSettings& t) { t.m_fSeason = std::numeric_limits<float>::quiet_NaN(); }, true},
        {"dropped leaves", [](STimelineSettings& t) { t.m_bSeasonShowDroppedLeaves = true; }, true},
    };
    for (const SCase& c : kCases)
    {
        CTreeModel model;
        // A new model already has a compute pending, which would hide whether the setter asked for
        // one.
        model.ClearComputeRequest();
        STimelineSettings t = model.GetTimelineData();
        t.m_fBranchRateGUI = 50.0f;
        // The switch is turned on in the record to show that the setter stores it as off.
        t.m_bForces = true;
        c.m_pfnEdit(t);
        model.SetTimelineData(t);
        EXPECT_EQ(model.IsComputeRequested(), c.m_bCompute) << c.m_pszName;
        EXPECT_FLOAT_EQ(model.GetTimelineData().m_fBranchRate, 5.0f) << c.m_pszName;
        EXPECT_FLOAT_EQ(model.GetTimelineData().m_fLeafRate, 0.5f) << c.m_pszName;
        EXPECT_FALSE(model.GetTimelineData().m_bForces) << c.m_pszName;
    }
}

} // namespace
