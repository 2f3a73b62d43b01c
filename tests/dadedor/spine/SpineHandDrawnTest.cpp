// Hand-drawn spine nodes (the sampled control-point chain, the placed spine, degenerate
// drawings) and the node's handle records.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "dadedor/document/TreeDocument.h"
#include "dadedor/node_core/HandDrawn.h"
#include "dadedor/node_core/NodeWind.h"
#include "dadedor/node_core/PropertyHandle.h"
#include "dadedor/scene_objects/ControlPoint.h"
#include "runtime_core/WindStateMgr.h"
#include "tests/dadedor/spine/SpineTestSupport.h"
#include "tests/support/CurveProperties.h"
#include "tests/support/TestFiles.h"

using namespace SpineTests;

namespace {

class SpineHandDrawnTest : public SpineModelTest
{
};

std::vector<LumVector3> Line(int n, const LumVector3& step)
{
    std::vector<LumVector3> v;
    for (int i = 0; i < n; ++i)
        v.push_back(step * static_cast<float>(i));
    return v;
}

// A model with a spine trunk and one spine child whose record is hand drawn with the points;
// answers the child.
CSpineNode* DrawChild(CTreeDocument& document, const std::vector<LumVector3>& vPoints,
                      const SampleModels::GeneratorValues& vChild = {})
{
    CTreeModel& model = document.GetModel();
    CGenerator* pChildren = nullptr;
    SampleModels::GeneratorValues v = {{"Generation:First", 0.5f}, {"Spine:Length", 3.0f}};
    v.insert(v.end(), vChild.begin(), vChild.end());
    if (MakeSpineModel(model, {}, &pChildren, 1.0f, v) == nullptr || !model.Compute())
        return nullptr;
    CSpineNode* pChild = SpineNodes(*pChildren).at(0);
    pChild->SetHandDrawn(true, pChild->m_vecPosition, pChild->m_matFrame, 1.0f);
    SHandDrawnRecord* pRecord = pChild->GetHandDrawnRecord();
    if (pRecord == nullptr)
        return nullptr;
    pRecord->m_vTransformedControlPoints = vPoints;
    pRecord->m_fStartSizeScalar = 0.0f;
    pChild->Invalidate();
    model.RequestCompute();
    return model.Compute() ? pChild : nullptr;
}

bool FiniteFrames(const std::vector<SSpineVertex>& v)
{
    for (const SSpineVertex& s : v)
        for (int e = 0; e < 9; ++e)
            if (!std::isfinite(s.m_matFrame[e]))
                return false;
    return true;
}

}  // namespace

// The chain is sampled in whole cubic segments: one segment at five samples gives u = 0, 0.25,
// 0.5, 0.75 and its last point; two segments put a = 0.5 on the second's start; points past
// the last whole segment are not read; fewer than four points or one sample give nothing.
TEST_F(SpineHandDrawnTest, ControlPointChainSampling)
{
    std::vector<LumVector3> v;
    CSpineNode::SampleBezierChain(Line(4, {1.0f, 0.0f, 0.0f}), 5, v);
    ASSERT_EQ(v.size(), 5u);
    for (int s = 0; s < 5; ++s)
        EXPECT_NEAR(v[static_cast<size_t>(s)].x, 0.75f * static_cast<float>(s), 1e-5f) << s;

    std::vector<LumVector3> P = Line(7, {1.0f, 0.0f, 0.0f});
    P[3] = LumVector3{3.0f, 2.0f, 0.0f};
    CSpineNode::SampleBezierChain(P, 5, v);
    ASSERT_EQ(v.size(), 5u);
    EXPECT_EQ(v[2], P[3]);
    EXPECT_EQ(v[4], P[6]);

    CSpineNode::SampleBezierChain(Line(6, {0.0f, 0.0f, 1.0f}), 3, v);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[2], (LumVector3{0.0f, 0.0f, 3.0f}));

    for (const auto& c : {std::make_pair(2, 5), std::make_pair(3, 5), std::make_pair(4, 1), std::make_pair(0, 5)})
    {
        CSpineNode::SampleBezierChain(Line(c.first, {1.0f, 0.0f, 0.0f}), c.second, v);
        EXPECT_TRUE(v.empty()) << c.first << " points, " << c.second << " samples";
    }
}

// A drawn child is placed along its points: one placement vertex per accuracy step, the drawn
// length, never a fork; two points or a drawing that doubles back stay defined.
TEST_F(SpineHandDrawnTest, DrawnSpinesArePlacedAlongTheirPoints)
{
    {
        SCOPED_TRACE("straight");
        CTreeDocument document;
        CSpineNode* pNode = DrawChild(document, Line(4, {0.0f, 0.0f, 1.0f}),
                                      {{"Segments:Accuracy", 12.0f}, {"Bifurcation:Chance", 1.0f}});
        ASSERT_NE(pNode, nullptr);
        ASSERT_NE(pNode->m_apPlacementSpines[0], nullptr);
        const std::vector<SSpineVertex>& v = *pNode->m_apPlacementSpines[0];
        ASSERT_EQ(v.size(), 12u);
        EXPECT_FALSE(pNode->IsBifurcated());
        EXPECT_TRUE(pNode->GetHandDrawnRecord()->m_bPlaced);
        const float g = pNode->GetSizeScalar();
        EXPECT_NEAR(pNode->m_fLength, 3.0f * g, 1e-3f * g);
        EXPECT_NEAR((v.back().m_vecPosition - v.front().m_vecPosition).Length(), 3.0f * g, 1e-2f * g);
        EXPECT_TRUE(FiniteFrames(v));
        EXPECT_TRUE(FiniteRecord(*pNode));
        ASSERT_FALSE(pNode->m_vLods.empty());
        EXPECT_GE(pNode->m_vLods[0].m_apParts[0]->m_vSpine.size(), 2u);
    }
    {
        SCOPED_TRACE("two points");
        CTreeDocument document;
        CSpineNode* pNode = DrawChild(document, Line(2, {0.0f, 0.0f, 1.0f}));
        ASSERT_NE(pNode, nullptr);
        EXPECT_TRUE(!pNode->m_apPlacementSpines[0] || pNode->m_apPlacementSpines[0]->empty());
        EXPECT_TRUE(FiniteRecord(*pNode));
    }
    {
        SCOPED_TRACE("doubling back");
        CTreeDocument document;
        CSpineNode* pNode = DrawChild(document, {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 2.0f},
                                                 {0.0f, 0.0f, 3.0f}, {0.0f, 0.0f, 2.0f}, {0.0f, 0.0f, 1.0f},
                                                 {0.0f, 0.0f, 0.5f}},
                                      {{"Segments:Accuracy", 9.0f}});
        ASSERT_NE(pNode, nullptr);
        ASSERT_NE(pNode->m_apPlacementSpines[0], nullptr);
        EXPECT_TRUE(FiniteFrames(*pNode->m_apPlacementSpines[0]));
        EXPECT_TRUE(FiniteRecord(*pNode));
    }
}

// Handle records: six plus one per force record; the length handle follows the length style;
// a list too short stops with the warning after the last handle that fits; a node without a
// spine has none.
TEST_F(SpineHandDrawnTest, HandleRecords)
{
    CTreeDocument document;
    CTreeModel& model = document.GetModel();
    CGenerator* pTrunk = MakeSpineModel(model, {});
    ASSERT_NE(pTrunk, nullptr);
    ASSERT_TRUE(model.Compute());
    CSpineNode& node = *SpineNodes(*pTrunk).at(0);
    const size_t nForces = node.GetForceProperties().size();

    struct SCase
    {
        int m_nLengthStyle;
        const char* m_pszLabel;
        int m_nValue;
        float m_fDrag;
    } const aCases[] = {{0, "Length (absolute)", SpineValue::SPINE_LENGTH, 100.0f},
                        {1, "Length (relative)", SpineValue::LENGTH_PERCENT, 500.0f}};
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_pszLabel);
        node.m_aValues[SpineValue::LENGTH_STYLE].SetRawInt(c.m_nLengthStyle);
        std::vector<SPropertyHandle> v(2);
        node.AddManipulators(v);
        ASSERT_EQ(node.GetFirstHandleIndex(), 2);
        ASSERT_EQ(v.size(), 2u + 6u + nForces);
        const char* aszLabels[] = {"Start angle", "Start angle", "Roll", c.m_pszLabel, "Position", "Rotation"};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(v[static_cast<size_t>(2 + i)].m_sLabel, aszLabels[i]) << i;
        const SPropertyHandle& length = v[5];
        EXPECT_EQ(length.m_nValueIndex, c.m_nValue);
        EXPECT_EQ(length.m_afDragScale[0], c.m_fDrag);
        EXPECT_EQ(length.m_aucOptions[1], 1);
        EXPECT_NEAR(v[4].m_afArc[1], 40.0f / 57.295776f, 1e-6f);
        EXPECT_NEAR(v[7].m_afArc[1], 1.0995574f, 1e-6f);
    }

    // Room for handles 0 and 1 only: the Roll handle's index is reported.
    std::vector<SPropertyHandle> v(3);
    node.AddManipulators(v);
    std::vector<SPropertyHandle> vShort(node.GetFirstHandleIndex() + 2);
    const size_t nBefore = App().AllText().size();
    node.m_ucModelFlags |= CNode::MODEL_COMPUTED;
    node.UpdateManipulators(vShort);
    const std::string text = App().AllText().substr(nBefore);
    EXPECT_NE(text.find("out of bounds [" + std::to_string(node.GetFirstHandleIndex() + 2) + " of " +
                        std::to_string(vShort.size()) + "]"),
              std::string::npos)
        << text;
    EXPECT_EQ(vShort[static_cast<size_t>(node.GetFirstHandleIndex() + 1)].m_sLabel, "Start angle");
    EXPECT_NE(node.m_ucModelFlags & CNode::MODEL_COMPUTED, 0) << "a warning keeps the recomputed flag";

    CSpineNode bare;
    std::vector<SPropertyHandle> none;
    bare.AddManipulators(none);
    EXPECT_EQ(bare.GetFirstHandleIndex(), -1);
    EXPECT_TRUE(none.empty());
}

// Extension points keep the first placement vertex and every later one more than 0.1 from the
// last kept: points 0.04 apart keep 0, 3, 6, ...
TEST_F(SpineHandDrawnTest, ExtensionPointsThinThePlacementSpine)
{
    CSpineNode node;
    node.m_apPlacementSpines[0] = std::make_unique<std::vector<SSpineVertex>>(10);
    for (int k = 0; k < 10; ++k)
        (*node.m_apPlacementSpines[0])[static_cast<size_t>(k)].m_vecPosition = LumVector3{0.04f * static_cast<float>(k), 0.0f, 0.0f};
    std::vector<LumVector3> v;
    node.CollectExtensionPoints(v);
    ASSERT_EQ(v.size(), 4u);
    for (size_t i = 0; i < v.size(); ++i)
        EXPECT_NEAR(v[i].x, 0.12f * static_cast<float>(i), 1e-6f);
    std::vector<LumVector3> all;
    node.GetHandDrawnSpine(all);
    EXPECT_EQ(all.size(), 10u);
}

// The control points stand where the placement put the drawn chain (offsets included), are
// made once and moved by a later call, are drawn lifted by the sink, and leave the model with
// the drawing.
TEST_F(SpineHandDrawnTest, ControlPointsStandOnTheDrawnChain)
{
    CTreeDocument document;
    CSpineNode* pNode = DrawChild(document,
                                  {{0.0f, 0.0f, 0.0f}, {0.5f, 0.0f, 1.0f}, {0.5f, 0.0f, 2.0f}, {0.0f, 0.0f, 3.0f},
                                   {-0.5f, 0.0f, 4.0f}, {0.0f, 0.5f, 5.0f}, {0.0f, 0.0f, 6.0f}},
                                  {{"Segments:Accuracy", 12.0f}});
    ASSERT_NE(pNode, nullptr);
    SHandDrawnRecord* pRecord = pNode->GetHandDrawnRecord();
    pRecord->m_vControlPointOffsets.assign(7, LumVector3{});
    pRecord->m_vControlPointOffsets[4] = {0.25f, -0.5f, 0.0f};
    pRecord->m_fStartSizeScalar = 0.5f * pNode->GetSizeScalar();
    pNode->PlaceHandDrawn();
    pNode->SetSink(0.5f);
    pNode->CreateControlPoints();

    const std::vector<CControlPoint*> v = pNode->GetControlPointObjects();
    ASSERT_EQ(v.size(), 7u);
    ASSERT_NE(pNode->m_pDrawnSpine, nullptr);
    const std::vector<LumVector3>& vWorld = pNode->m_pDrawnSpine->m_vWorldControlPoints;
    ASSERT_EQ(vWorld.size(), 7u);
    const LumVector3 lift = pNode->m_vLods.at(0).m_apParts[0]->m_vSpine.at(1).m_matFrame.GetRow(2) * 0.5f;
    const int aRoles[7] = {1, 2, 0, 1, 2, 0, 1};
    for (int i = 0; i < 7; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(v[i]->GetName(), "cp." + std::to_string(i));
        EXPECT_EQ(v[i]->GetRole(), aRoles[i]);
        EXPECT_LT((v[i]->GetPosition() - vWorld[static_cast<size_t>(i)]).Length(), 1e-4f);
        EXPECT_LT((v[i]->GetDisplayOffset() + lift).Length(), 1e-6f);
    }
    EXPECT_EQ(v[6]->GetNextPoint(), nullptr);
    EXPECT_EQ(document.GetModel().GetControlPoints().size(), 7u);

    pNode->m_vecPosition = pNode->m_vecPosition + LumVector3{0.0f, 0.0f, 1.0f};
    const LumVector3 before = v[6]->GetPosition();
    pNode->CreateControlPoints();
    EXPECT_EQ(pNode->GetControlPointObjects(), v);
    EXPECT_LT((v[6]->GetPosition() - before - LumVector3{0.0f, 0.0f, 1.0f}).Length(), 1e-4f);
    EXPECT_EQ(document.GetModel().GetControlPoints().size(), 7u);

    pNode->ClearHandDrawn();
    EXPECT_TRUE(pNode->GetControlPointObjects().empty());
    EXPECT_TRUE(document.GetModel().GetControlPoints().empty());
}

// Under the level wind a drawn node, the node with the wind flag, scales its inherited level
// values by 0.5 times the relative position, an undrawn one by 0.25 times it.
TEST_F(SpineHandDrawnTest, DrawnNodesScaleTheirLevelWindTwiceAsFast)
{
    const struct
    {
        bool bDrawn;
        float fScale;
    } cases[] = {{false, 0.25f}, {true, 0.5f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.bDrawn ? "drawn" : "procedural");
        CTreeDocument document;
        CTreeModel& model = document.GetModel();
        CGenerator* pChildren = nullptr;
        CGenerator* pTrunk = MakeSpineModel(model, {{"Wind:Apply", 1.0f}}, &pChildren, 1.0f,
                                            {{"Generation:First", 0.5f}, {"Spine:Length", 3.0f}, {"Wind:Apply", 1.0f}});
        ASSERT_NE(pTrunk, nullptr);
        model.m_nWindStateType = kWindTypeVfx;
        ASSERT_TRUE(model.Compute());
        CSpineNode* pChild = SpineNodes(*pChildren).at(0);
        if (c.bDrawn)
        {
            pChild->SetHandDrawn(true, pChild->m_vecPosition, pChild->m_matFrame, 1.0f);
            ASSERT_NE(pChild->GetHandDrawnRecord(), nullptr);
            pChild->GetHandDrawnRecord()->m_vTransformedControlPoints = Line(4, {0.0f, 0.0f, 1.0f});
            pChild->Invalidate();
            model.RequestCompute();
            ASSERT_TRUE(model.Compute());
        }
        ASSERT_EQ(WindLevelOf(*pChild), 2);
        const CSpineNode* pParent = SpineNodes(*pTrunk).at(0);
        std::array<float, 12> P{};
        int nLevel = 0;
        pParent->GetWindParametersFor(P, pChild->GetClampedStartPercent(), pChild->GetSeedId(), nLevel);
        const float Lp = pParent->GetLength();
        const float r = (pChild->GetLength() + Lp) / Lp;
        ASSERT_GT(std::fabs(P[2] * r - P[2]), 1e-4f);
        int nChecked = 0;
        for (const SSpineVertex& v : pChild->m_vLods.at(0).m_apParts[0]->m_vSpine)
        {
            if (v.m_fParameter < 0.1f)
                continue;
            const float w = (v.m_afWind[2] - P[2]) / (P[2] * r - P[2]);
            EXPECT_NEAR(w, c.fScale * v.m_fParameter, 1e-3f) << v.m_fParameter;
            ++nChecked;
        }
        EXPECT_GT(nChecked, 0);
    }
}
