// Leaf meshes grown by the model's compute on a real tree: the leaf sample with leaflets on the
// leaves' anchors, one and several threads (growth off and on),
// degenerate settings, and the node's own answers (mesh level, season, anchors, growth timing).
#include <gtest/gtest.h>

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "dadedor/assets/Assets.h"
#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/node_core/ChildPlacement.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/leaves/LeafMeshNode.h"
#include "dadedor/node_core/NodeGrowth.h"
#include "dadedor/node_core/NodeWind.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumBezierSpline.h"
#include "tests/support/CurveProperties.h"
#include "tests/support/TestFiles.h"

namespace {

using SampleModels::GeneratorValues;

class LeafMeshModelTest : public SylvaFileTest
{
protected:
    void SetUp() override
    {
        SylvaFileTest::SetUp();
        InstallCurvePropertyFactory(App());
    }
    void TearDown() override
    {
        omp_set_num_threads(omp_get_num_procs());
        SylvaFileTest::TearDown();
    }
};

std::map<std::string, std::vector<CLeafMeshNode*>> LeavesByGenerator(CTreeModel& model)
{
    std::map<std::string, std::vector<CLeafMeshNode*>> leaves;
    for (CGenerator* pGenerator : model.GetGenerators())
        for (CNode* pNode : pGenerator->m_vNodes)
            if (auto* pLeaf = dynamic_cast<CLeafMeshNode*>(pNode))
                leaves[pGenerator->GetName()].push_back(pLeaf);
    return leaves;
}

bool FiniteSkin(const CNodeSkin& skin)
{
    for (uint32_t i = 0; i < skin.m_uiNumVertices; ++i)
        for (int k = 0; k < CSkinVertex::kWordCount; ++k)
            if (k != 39 && k != 40 && !std::isfinite(SkinWord(skin.m_pVertices[i], k)))
                return false;
    return true;
}

// Each generator's leaf skins as bytes, sorted (node lists follow the scheduling).
std::map<std::string, std::vector<std::string>> LeafBytes(CTreeModel& model)
{
    std::map<std::string, std::vector<std::string>> out;
    for (auto& entry : LeavesByGenerator(model))
    {
        std::vector<std::string>& v = out[entry.first];
        for (const CLeafMeshNode* pLeaf : entry.second)
        {
            const CNodeSkin& skin = pLeaf->m_sLod0.m_cFirst;
            std::string bytes(reinterpret_cast<const char*>(skin.m_pVertices), sizeof(CSkinVertex) * skin.m_uiNumVertices);
            bytes.append(reinterpret_cast<const char*>(skin.m_pIndices), sizeof(uint32_t) * skin.m_uiNumIndices);
            v.push_back(bytes);
        }
        std::sort(v.begin(), v.end());
    }
    return out;
}

// A trunk with nLeaves leaf meshes along it (leaflets on their anchors with bLeaflets); the
// edit runs before the compute.
struct SSmallTree
{
    CTreeDocument document;
    CGenerator* pLeaves = nullptr;
    CGenerator* pLeaflets = nullptr;
    int32_t nMesh = -1;
    int32_t nMaterial = 0;

    bool Build(float fLeaves, bool bLeaflets, const GeneratorValues& values = {},
               const std::function<void(SSmallTree&)>& edit = nullptr)
    {
        CTreeModel& model = document.GetModel();
        CGenerator* pTrunk = SampleModels::StartTree(model, 1.0f, 0.5f, 10.0f);
        if (pTrunk == nullptr)
            return false;
        nMesh = SampleModels::AddSampleLeafMesh(model);
        nMaterial = SampleModels::AddSampleLeafMaterial(model, nMesh);
        pLeaves = SampleModels::AddLeafMeshGenerator(model, pTrunk, nMaterial, fLeaves, 1.0f);
        if (pLeaves == nullptr)
            return false;
        pLeaves->SetName("Leaves");
        SampleModels::SetGeneratorValues(*pLeaves, {{"Generation:First", 0.2f}, {"Generation:Last", 1.0f}});
        SampleModels::SetGeneratorValues(*pLeaves, values);
        if (bLeaflets)
        {
            pLeaflets = SampleModels::AddLeafMeshGenerator(model, pLeaves, nMaterial, 1.0f, 0.25f);
            pLeaflets->SetName("Leaflets");
        }
        SampleModels::RandomizeSeeds(model, 5);
        if (edit)
            edit(*this);
        return model.Compute();
    }
    std::vector<CLeafMeshNode*> Leaves() { return LeavesByGenerator(document.GetModel())["Leaves"]; }
};

// A Season light that pulls with a fixed vector.
class CFixedForce : public CForceObject
{
public:
    CFixedForce(CTreeModel* pModel, const LumVector3& v) : CForceObject(pModel), m_vec(v)
    {
        SetForceType(FORCE_SEASON_LIGHT);
    }
    LumVector3 ComputeForce(float, const LumVector3&, const LumMatrix3&, const LumVector3&, const LumMatrix3&,
                            const LumVector3&, const LumVector3&) const override
    {
        return m_vec;
    }
    LumVector3 m_vec;
};

}  // namespace

// The leaf sample: every leaf of the last branch level and every leaflet on a leaf's anchors is
// placed and built, finite, with no node message; a leaflet sits on its leaf's anchor with the
// anchor's frame and turns in the wind about the position of the leaf it grows on.
TEST_F(LeafMeshModelTest, SampleGrowsLeavesAndLeafletsOnTheirAnchors)
{
    CTreeDocument document;
    ASSERT_TRUE(SampleModels::BuildSample(document, SampleModels::GetLeafSampleShapes().front()));
    auto leaves = LeavesByGenerator(document.GetModel());
    ASSERT_EQ(leaves["Leaves"].size(), 192u);
    ASSERT_EQ(leaves["Leaflets"].size(), 3u * 192u);
    for (auto& entry : leaves)
        for (CLeafMeshNode* pLeaf : entry.second)
        {
            ASSERT_TRUE(pLeaf->HasValidPosition()) << entry.first;
            ASSERT_GT(pLeaf->m_sLod0.m_cFirst.m_uiNumIndices, 0u) << entry.first;
            ASSERT_TRUE(FiniteSkin(pLeaf->m_sLod0.m_cFirst)) << entry.first;
        }
    for (CGenerator* pGenerator : document.GetModel().GetGenerators())
        EXPECT_TRUE(pGenerator->m_cMessages.GetEntries().empty()) << pGenerator->GetName();

    for (CLeafMeshNode* pLeaflet : leaves["Leaflets"])
    {
        auto* pLeaf = dynamic_cast<CLeafMeshNode*>(pLeaflet->GetParentNode());
        ASSERT_NE(pLeaf, nullptr);
        LumVector3 point;
        LumMatrix3 frame, attach;
        float fParameter = 0.0f, fRadius = 0.0f;
        ASSERT_TRUE(pLeaf->FindAttachPoint(0.0f, pLeaflet->GetEditedAngle(), pLeaflet->m_nAnchorIndex, point, frame,
                                           attach, fParameter, fRadius, nullptr, 0, nullptr, true));
        EXPECT_LT((pLeaflet->GetPosition() - point).Length(), 1e-4f);
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(pLeaflet->GetFrame().m_af[i], frame.m_af[i], 1e-4f);
        // The wind reference is every vertex's anchor: the leaf's position, not the leaflet's.
        EXPECT_EQ(pLeaflet->m_sLod0.m_cFirst.m_pVertices[0].m_vAnchor, pLeaf->m_vecLeafPosition);
    }
}

// One and several threads grow the same leaves, with growth off and on.
TEST_F(LeafMeshModelTest, SameLeavesOnOneAndManyThreads)
{
    for (bool bGrowth : {false, true})
    {
        SCOPED_TRACE(testing::Message() << "growth " << bGrowth);
        std::map<std::string, std::vector<std::string>> trees[2];
        int n = 0;
        for (int nThreads : {1, 8})
        {
            omp_set_num_threads(nThreads);
            SSmallTree tree;
            ASSERT_TRUE(tree.Build(12.0f, true, {{"Growth:Timing:Style", 1.0f}}, [&](SSmallTree& t) {
                CTreeModel& model = t.document.GetModel();
                model.m_sTimelineData.m_bGrowth = bGrowth;
                model.SetCurrentFrame(150);
            }));
            if (bGrowth)
            {
                ASSERT_TRUE(tree.document.GetModel().Compute());
            }
            trees[n++] = LeafBytes(tree.document.GetModel());
            EXPECT_EQ(trees[n - 1]["Leaves"].size(), 12u);
        }
        EXPECT_TRUE(trees[0] == trees[1]);
    }
}

// Degenerate settings give empty skins or a node message, never NaN, a hang or a crash.
TEST_F(LeafMeshModelTest, DegenerateSettingsGiveEmptyOrFiniteLeaves)
{
    struct SCase
    {
        const char* pszName;
        GeneratorValues values;
        std::function<void(SSmallTree&)> edit;
        bool bExpectEmpty;
    };
    const std::vector<SCase> cases = {
        {"size 0", {{"Leaves:Size", 0.0f}}, nullptr, true},
        {"scale 0", {{"Deformation:Scale:X", 0.0f}, {"Deformation:Scale:Y", 0.0f}, {"Deformation:Scale:Z", 0.0f}},
         nullptr, false},
        {"all mesh levels empty", {},
         [](SSmallTree& t) {
             for (SMeshLod& lod : t.document.GetModel().GetAssets().GetMesh(t.nMesh)->m_vLods)
             {
                 lod.m_vVertices.clear();
                 lod.m_vIndices.clear();
                 lod.m_vQuadIndices.clear();
             }
         },
         true},
        {"missing mesh asset", {},
         [](SSmallTree& t) { t.document.GetModel().GetAssets().GetMaterials().back().m_nCutoutMeshID = 777; }, true},
        {"material -9",
         {},
         [](SSmallTree& t) { t.document.GetModel().GetAssets().GetMaterials().back().m_SeasonCurve.Get().SetPreset(2); },
         true},
        {"fallen leaves over no ground",
         {{"Season:Drop time", 0.0f}, {"Season:Fallen:Spread", 2.0f}, {"Season:Start offset", 0.25f}},
         [](SSmallTree& t) { t.document.GetModel().m_sTimelineData.m_bSeasonShowDroppedLeaves = true; }, false},
        {"huge folds and curls", {{"Deformation:Fold", 1e30f}, {"Deformation:Curl", -1e30f}, {"Deformation:Twist", 1e30f}},
         nullptr, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        SSmallTree tree;
        ASSERT_TRUE(tree.Build(6.0f, true, c.values, c.edit));
        const auto leaves = tree.Leaves();
        ASSERT_EQ(leaves.size(), 6u);
        for (CLeafMeshNode* pLeaf : leaves)
        {
            EXPECT_TRUE(FiniteSkin(pLeaf->m_sLod0.m_cFirst));
            EXPECT_TRUE(std::isfinite(pLeaf->m_vecLeafPosition.x) && std::isfinite(pLeaf->m_fSize));
            if (c.bExpectEmpty)
            {
                EXPECT_EQ(pLeaf->m_sLod0.m_cFirst.m_uiNumVertices, 0u);
            }
        }
    }
}

// The mesh level: five levels and three levels as the resolution curve m and the dynamic LOD
// value x choose them, empty levels stepped down, and the model's simple mesh for m 0.
TEST_F(LeafMeshModelTest, ChooseMeshLodTable)
{
    SSmallTree tree;
    ASSERT_TRUE(tree.Build(1.0f, false));
    CLeafMeshNode* pLeaf = tree.Leaves().front();
    auto* pCurve = dynamic_cast<CSplineProperty*>(tree.pLeaves->m_vProperties[LeafMeshValue::MESH_LOD]);
    ASSERT_NE(pCurve, nullptr);
    const auto SetM = [&](float m) {
        LumBezierSpline& c = *pCurve->m_pProfileCurve;
        c.Reset();
        c.AddControlPoint(LumVector2{0.0f, m}, LumVector2{1.0f, 0.0f}, 0.3f);
        c.AddControlPoint(LumVector2{1.0f, m}, LumVector2{1.0f, 0.0f}, 0.3f);
    };
    SMeshAsset five = *tree.document.GetModel().GetAssets().GetMesh(tree.nMesh);
    five.m_vLods.resize(5, five.m_vLods[0]);
    SMeshAsset three = five;
    three.m_vLods.resize(3);
    SMeshAsset holes = five;
    holes.m_vLods[2].m_vVertices.clear();
    holes.m_vLods[1].m_vIndices.clear();
    holes.m_vLods[1].m_vQuadIndices.clear();
    struct
    {
        const SMeshAsset* pMesh;
        float m, x;
        int nRow;
    } cases[] = {{&five, 1.0f, 1.0f, 0}, {&five, 0.5f, 1.0f, 2}, {&three, 0.5f, 1.0f, 1}, {&three, 1.0f, 0.0f, 2},
                 {&holes, 0.5f, 1.0f, 0}, {nullptr, 0.5f, 1.0f, 1}};
    for (const auto& c : cases)
    {
        SetM(c.m);
        EXPECT_EQ(pLeaf->ChooseMeshLod(c.pMesh, false, c.x), c.nRow) << c.m << " " << c.x << " " << c.pMesh;
    }
    SetM(0.0f);
    EXPECT_EQ(pLeaf->ChooseMeshLod(&three, true, 1.0f), -2);
    EXPECT_EQ(pLeaf->ChooseMeshLod(&three, false, 1.0f), 2);
}

// The season position: drop and ground times, the hidden dropped leaves, and the pull of Season
// light forces, where a zero force or a zero direction (the attach point at the reference, the
// origin) adds 0 and never NaN.
TEST_F(LeafMeshModelTest, SeasonStateTable)
{
    SSmallTree tree;
    ASSERT_TRUE(tree.Build(1.0f, false,
                           {{"Season:Start offset", 0.0f}, {"Season:Time scale", 1.0f}, {"Season:Drop time", 0.75f},
                            {"Season:Fallen:Ground duration", 0.5f}}));
    CTreeModel& model = tree.document.GetModel();
    CLeafMeshNode* pLeaf = tree.Leaves().front();
    ASSERT_EQ(pLeaf->GetAccumulatedValue(), 0.0f);
    struct
    {
        float fSeason;
        bool bShowDropped;
        float fTime;
        bool bDropped, bGone;
    } cases[] = {{0.8f, true, 0.8f, true, false}, {0.8f, false, 0.8f, true, true}, {0.5f, true, 0.5f, false, false},
                 {3.0f, true, 1.0f, true, false}};
    for (const auto& c : cases)
    {
        model.m_fSeason = c.fSeason;
        model.m_sTimelineData.m_bSeasonShowDroppedLeaves = c.bShowDropped;
        bool bDropped = false, bGone = false;
        EXPECT_FLOAT_EQ(pLeaf->ComputeSeasonState(bDropped, bGone), c.fTime) << c.fSeason;
        EXPECT_EQ(bDropped, c.bDropped) << c.fSeason;
        EXPECT_EQ(bGone, c.bGone) << c.fSeason;
    }

    model.m_fSeason = 0.25f;
    CFixedForce zero(&model, LumVector3{});
    CFixedForce pull(&model, LumVector3{0.0f, 0.0f, 0.2f});
    pLeaf->AddForceProperty(&zero, true);
    bool bDropped = false, bGone = false;
    EXPECT_FLOAT_EQ(pLeaf->ComputeSeasonState(bDropped, bGone), 0.25f);
    const LumVector3 attach = pLeaf->m_vecPosition;
    pLeaf->m_vecPosition = LumVector3{};
    pLeaf->AddForceProperty(&pull, true);
    EXPECT_FLOAT_EQ(pLeaf->ComputeSeasonState(bDropped, bGone), 0.25f);
    // Straight up from the origin, the pull adds its full length.
    pLeaf->m_vecPosition = LumVector3{0.0f, 0.0f, 3.0f};
    EXPECT_NEAR(pLeaf->ComputeSeasonState(bDropped, bGone), 0.45f, 1e-6f);
    pLeaf->m_vecPosition = attach;
}

// Anchors come from files: an anchor whose triangle lies past the skin's index list, or before
// it, answers the anchor-out-of-bounds message, no point, a black colour and an unchanged wind
// weight; restriction ids and the placement window choose which anchors carry children.
TEST_F(LeafMeshModelTest, AnchorsAreCheckedAndFiltered)
{
    SSmallTree tree;
    ASSERT_TRUE(tree.Build(1.0f, false));
    CLeafMeshNode* pLeaf = tree.Leaves().front();
    std::vector<SChildPlacement> placements;
    struct
    {
        float fFirst, fLast;
        int nRestriction;
        size_t nCount;
    } windows[] = {{0.0f, 1.0f, 0, 3}, {0.0f, 1.0f, 1, 3}, {0.0f, 1.0f, 2, 0}, {0.6f, 1.0f, 0, 1}};
    for (const auto& w : windows)
    {
        placements.clear();
        pLeaf->PlaceOnMeshAnchors(placements, tree.pLeaves, 0, w.fFirst, w.fLast, w.nRestriction);
        EXPECT_EQ(placements.size(), w.nCount) << w.fFirst << " " << w.nRestriction;
    }
    placements.clear();
    pLeaf->PlaceOnMeshAnchors(placements, tree.pLeaves, 0, 0.3f, 0.3f, 0);
    for (const SChildPlacement& p : placements)
        EXPECT_EQ(p.m_fRelativePercent, p.m_fAbsolutePercent);

    SMeshLod& lod = tree.document.GetModel().GetAssets().GetMesh(tree.nMesh)->m_vLods[0];
    ASSERT_EQ(lod.m_vAnchors.size(), 3u);
    const int32_t nIndices = static_cast<int32_t>(pLeaf->m_sLod0.m_cFirst.m_uiNumIndices);
    lod.m_vAnchors[0].m_nId = nIndices - 2;  // i + 2 past the list
    lod.m_vAnchors[1].m_nId = -3;
    lod.m_vAnchors[2].m_nId = 2147483647;
    for (int nAnchor : {0, 1, 2, 3, 99, -7})
    {
        SCOPED_TRACE(nAnchor);
        App().Reset();
        LumVector3 point{1, 2, 3};
        LumMatrix3 frame, attach;
        float fParameter = 0.0f, fRadius = 0.0f;
        EXPECT_FALSE(pLeaf->FindAttachPoint(0.0f, 0.0f, nAnchor, point, frame, attach, fParameter, fRadius, nullptr, 0,
                                            nullptr, true));
        float afColor[3] = {1, 1, 1};
        AnchorColorAt(*pLeaf, afColor, 0.0f, nAnchor, false, point);
        EXPECT_EQ(afColor[0] + afColor[1] + afColor[2], 0.0f);
        float fWeight = -1.0f;
        uint32_t uiWord = 0;
        LumVector3 reference;
        WindReferenceAt(*pLeaf, nAnchor, true, reference, fWeight, uiWord);
        EXPECT_EQ(fWeight, -1.0f);
        EXPECT_EQ(reference, pLeaf->m_vecLeafPosition);
    }
    tree.pLeaves->m_cMessages.Merge();
    bool bFound = false;
    for (const SNodeMessageEntry& e : tree.pLeaves->m_cMessages.GetEntries())
        bFound = bFound || std::strcmp(e.m_pszMessage, CLeafMeshNode::kAnchorOutOfBoundsMessage) == 0;
    EXPECT_TRUE(bFound);
}

// The growth timing styles at a given time: not growing, "Parent" (after the parent has grown
// its start share), "Parent's start and end" (the parent's fraction), "In place" on a parent
// that never reaches the place, and a final size of 0.
TEST_F(LeafMeshModelTest, GrowthFractionStyles)
{
    SSmallTree tree;
    ASSERT_TRUE(tree.Build(1.0f, false, {}, [](SSmallTree& t) { t.document.GetModel().m_sTimelineData.m_bGrowth = true; }));
    CLeafMeshNode* pLeaf = tree.Leaves().front();
    ASSERT_TRUE(pLeaf->m_pGrowth != nullptr);
    pLeaf->m_aValues[LeafMeshValue::SPEED_NOISE_AMOUNT].SetRawFloat(0.0f);
    pLeaf->m_aValues[LeafMeshValue::GROWTH_OFFSET].SetRawInt(0);
    pLeaf->m_aValues[LeafMeshValue::GROWTH_START].SetRawFloat(1.0f);
    pLeaf->m_aValues[LeafMeshValue::GROWTH_SPEED_SCALE].SetRawFloat(1.0f);
    SLeafParentGrowth growing;
    growing.m_bGrowing = true;
    growing.m_fFraction = 0.3f;
    growing.m_fFinalLength = 10.0f;
    growing.m_fSpeed = 1.0f;
    // The parent's own timing: "Parent" starts once the parent grew its start share (10 x 1 at
    // speed 1 and distance unit 0.1: time 100) and not before the parent reaches the place;
    // "In place" starts when the parent reaches the place.
    const CNode* pParent = pLeaf->GetParentNode();
    const float c = pLeaf->m_pGrowth->m_fPositionOnParent;
    const float fParentStart = std::max(100.0f, GrowthTimeAt(*pParent, 10.0f * (1.0f - c)));
    const float fReach = GrowthTimeAt(*pParent, 10.0f * c);
    const auto Grown = [](float fNow, float fStart) {
        return fNow > fStart ? std::min(std::max(0.01f * (fNow - fStart), 0.0f), 1.0f) : 0.0f;
    };
    const float fLate = fParentStart + 50.0f;
    struct
    {
        const char* pszName;
        bool bParentGrowing;
        int nStyle;
        float fNow, fFinalSize, fFraction;
        bool bInPlace, bParent;
    } cases[] = {
        {"not growing", false, 0, 50.0f, 1.0f, 0.5f, false, false},
        {"not growing, late", false, 0, 500.0f, 1.0f, 1.0f, false, false},
        {"parent, before its start", true, 1, 50.0f, 1.0f, 0.0f, false, true},
        {"parent", true, 1, fLate, 1.0f, Grown(fLate, fParentStart), false, true},
        {"parent's start and end", true, 2, 150.0f, 1.0f, 0.3f, false, false},
        {"in place", true, 0, 150.0f, 1.0f, fReach == -1.0f ? 0.0f : Grown(150.0f, fReach), true, false},
        {"final size 0", false, 0, 50.0f, 0.0f, 0.0f, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        pLeaf->m_aValues[LeafMeshValue::GROWTH_STYLE].SetRawInt(c.nStyle);
        pLeaf->m_pGrowth->m_fFinalSize = c.fFinalSize;
        SLeafTimeline timeline;
        timeline.m_fNow = c.fNow;
        bool bInPlace = false, bParent = false;
        const float f =
            pLeaf->ComputeGrowthFraction(timeline, c.bParentGrowing ? growing : SLeafParentGrowth(), bInPlace, bParent);
        EXPECT_NEAR(f, c.fFraction, 1e-5f);
        if (c.fFinalSize > 0.0f)
        {
            EXPECT_EQ(bInPlace, c.bInPlace);
            EXPECT_EQ(bParent, c.bParent);
        }
        EXPECT_EQ(pLeaf->m_pGrowth->m_bFollowsParent, c.nStyle == 2 && c.bParentGrowing && c.fFinalSize > 0.0f);
    }
}
