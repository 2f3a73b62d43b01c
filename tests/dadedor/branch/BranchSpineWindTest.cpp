// The spine of a level-of-detail record (segments, break, cut, weld lead-in, alignment,
// smoothing), the wind data of the three mode families and the vertex colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dadedor/branch/WindKeys.h"
#include "dadedor/node_core/HandDrawn.h"
#include "dadedor/node_core/NodeWind.h"
#include "dadedor/node_core/SkinWindData.h"
#include "tests/dadedor/branch/BranchFixture.h"

namespace {

using namespace BranchValue;

// A master spine bent by 90 degrees halfway: up the z axis, then along x.
void PlaceBent(CBranchNode* p)
{
    p->m_vSpineSamples.clear();
    for (int i = 0; i <= 20; ++i)
    {
        SBranchSpineSample v;
        v.m_vecPosition = i <= 10 ? LumVector3{0, 0, static_cast<float>(i)} : LumVector3{static_cast<float>(i - 10), 0, 10};
        p->m_vSpineSamples.push_back(v);
    }
    p->m_fSpineLength = p->m_fLength = 20.0f;
    p->m_fBranchRadius = 1.0f;
    p->m_ucStateFlags |= CNode::STATE_VALID_POSITION;
}

// A master spine of a quarter circle of radius 10 from the origin up to x = 10, every sample's
// frame the given one.
void PlaceArc(CBranchNode* p, const LumMatrix3& frame)
{
    p->m_vSpineSamples.clear();
    for (int i = 0; i <= 20; ++i)
    {
        const float a = 1.5707964f * static_cast<float>(i) / 20.0f;
        SBranchSpineSample v;
        v.m_matFrame = frame;
        v.m_vecPosition = {10.0f - 10.0f * std::cos(a), 0.0f, 10.0f * std::sin(a)};
        p->m_vSpineSamples.push_back(v);
    }
    p->m_fSpineLength = p->m_fLength = 15.7f;
    p->m_fBranchRadius = 1.0f;
    p->m_ucStateFlags |= CNode::STATE_VALID_POSITION;
}

}  // namespace

class BranchSpineTest : public BranchTest
{
};

TEST_F(BranchSpineTest, SegmentCountsBreaksAndCuts)
{
    struct Case
    {
        const char* pszName;
        int nAbsolute;
        float fRelative;
        float fBreak, fCut;
        size_t nVertices;
        float fLastParameter;
    } cases[] = {
        {"no segments still two vertices", 0, 0.0f, -1.0f, -1.0f, 2, 1.0f},
        {"four segments", 4, 0.0f, -1.0f, -1.0f, 5, 1.0f},
        {"break at 0.5 keeps one 0.5 entry", 4, 0.0f, 0.5f, -1.0f, 3, 0.5f},
        {"cut before the first entry keeps two", 4, 0.0f, -1.0f, -0.5f, 2, 1.0f},
        {"cut at 0.6", 4, 0.0f, -1.0f, 0.6f, 4, 1.0f},
        // Cut below the break point: the parameters run along the cut spine.
        {"cut at 0.3 below a break at 0.5", 4, 0.0f, 0.5f, 0.3f, 3, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        CBranchNode* p = NewBranch();
        SetInt(p, LENGTH_SEGMENTS_ABSOLUTE, c.nAbsolute);
        SetFloat(p, LENGTH_SEGMENTS_RELATIVE, c.fRelative);
        PlaceStraight(p, 20.0f, 1.0f);
        p->m_bBroken = c.fBreak >= 0.0f;
        p->m_fBreakPoint = c.fBreak;
        p->m_fCutPoint = c.fCut;
        p->BuildSpine(p->m_sLod0, 0.0f);
        const SpineVertexList& s = p->m_sLod0.m_vSpine;
        ASSERT_EQ(s.size(), c.nVertices);
        EXPECT_NEAR(s.back().m_fParameter, c.fLastParameter, 2e-3f);
        EXPECT_FLOAT_EQ(s.front().m_fParameter, 0.0f);
    }
}

TEST_F(BranchSpineTest, FramesAlignAndSmoothingKeepsTheEnds)
{
    for (float fSmooth : {0.0f, 1.0f})
    {
        CBranchNode* p = NewBranch();
        SetFloat(p, SKIN_SMOOTH, fSmooth);
        SetInt(p, LENGTH_SEGMENTS_ABSOLUTE, 20);
        SetFloat(p, LENGTH_SEGMENTS_RELATIVE, 0.0f);
        PlaceBent(p);
        p->BuildSpine(p->m_sLod0, 0.0f);
        const SpineVertexList& s = p->m_sLod0.m_vSpine;
        ASSERT_EQ(s.size(), 21u);
        // The ends point along their segments either way.
        EXPECT_NEAR((s.front().m_matFrame.GetRow(2) - LumVector3{0, 0, 1}).Length(), 0.0f, 1e-5f);
        EXPECT_NEAR((s.back().m_matFrame.GetRow(2) - LumVector3{1, 0, 0}).Length(), 0.0f, 1e-5f);
        // The corner vertex points along the chord of its neighbours; smoothing turns the ones
        // beside it toward the corner.
        const LumVector3 corner = s[10].m_matFrame.GetRow(2);
        const LumVector3 before = s[9].m_matFrame.GetRow(2);
        if (fSmooth == 0.0f)
        {
            EXPECT_NEAR((corner - LumVector3{1, 0, 1}.Normalized()).Length(), 0.0f, 0.02f);
            EXPECT_NEAR((before - LumVector3{0, 0, 1}).Length(), 0.0f, 0.02f);
        }
        else
        {
            EXPECT_GT(before.x, 0.05f);
        }
        for (const SSpineVertex& v : s)
            EXPECT_NEAR(v.m_matFrame.GetRow(2).Length(), 1.0f, 1e-4f);
    }
}

// Every vertex's Z row turns onto the chord from the vertex before it to the one after (its own
// position at the ends), its length is the running sum of the segments' lengths and its
// parameter that length over the whole, and the node's box grows by each vertex in turn, for
// spines of 2 to 10 vertices: these are made four vertices at a time, so the cases cover every
// tail of a group of four.
TEST_F(BranchSpineTest, EveryVertexTurnsOntoTheChordOfItsNeighbours)
{
    for (int nSegments = 1; nSegments <= 9; ++nSegments)
    {
        SCOPED_TRACE(nSegments);
        CBranchNode* p = NewBranch();
        SetInt(p, LENGTH_SEGMENTS_ABSOLUTE, nSegments);
        SetFloat(p, LENGTH_SEGMENTS_RELATIVE, 0.0f);
        // A quarter circle of radius 10 from the origin, every sample's frame the identity.
        p->m_vSpineSamples.clear();
        for (int i = 0; i <= 20; ++i)
        {
            const float a = 1.5707964f * static_cast<float>(i) / 20.0f;
            SBranchSpineSample v;
            v.m_vecPosition = {10.0f - 10.0f * std::cos(a), 0.0f, 10.0f * std::sin(a)};
            p->m_vSpineSamples.push_back(v);
        }
        p->m_fSpineLength = p->m_fLength = 15.7f;
        p->m_fBranchRadius = 1.0f;
        p->m_ucStateFlags |= CNode::STATE_VALID_POSITION;
        p->BuildSpine(p->m_sLod0, 0.0f);
        const SpineVertexList& s = p->m_sLod0.m_vSpine;
        ASSERT_EQ(s.size(), static_cast<size_t>(nSegments) + 1);
        float fLength = 0.0f;
        LumBoundingBox box;
        for (size_t i = 0; i < s.size(); ++i)
        {
            if (i > 0)
                fLength += (s[i].m_vecPosition - s[i - 1].m_vecPosition).Length();
            EXPECT_EQ(s[i].m_fLength, fLength) << "vertex " << i;
            EXPECT_EQ(s[i].m_fParameter, s[i].m_fLength / s.back().m_fLength) << "vertex " << i;
            box.GrowToInclude(s[i].m_vecPosition);
            const size_t nFrom = i == 0 ? 0 : i - 1;
            const size_t nTo = std::min(i + 1, s.size() - 1);
            const LumVector3 chord = (s[nTo].m_vecPosition - s[nFrom].m_vecPosition).Normalized();
            EXPECT_NEAR((s[i].m_matFrame.GetRow(2) - chord).Length(), 0.0f, 1e-5f) << "vertex " << i;
        }
        EXPECT_EQ(p->m_sLod0.m_fLength, fLength);
        EXPECT_EQ(p->GetBoundingBox().m_vecMin, box.m_vecMin);
        EXPECT_EQ(p->GetBoundingBox().m_vecMax, box.m_vecMax);
    }
}

// A spine whose frames point against it: each chord is opposite its Z row, so the turn is about
// the frame's X row, which stays; for spines of 2 to 10 vertices (every lane of a group of four).
TEST_F(BranchSpineTest, FramesAgainstTheSpineTurnAboutTheirXRows)
{
    for (int nSegments = 1; nSegments <= 9; ++nSegments)
    {
        SCOPED_TRACE(nSegments);
        CBranchNode* p = NewBranch();
        SetInt(p, LENGTH_SEGMENTS_ABSOLUTE, nSegments);
        SetFloat(p, LENGTH_SEGMENTS_RELATIVE, 0.0f);
        PlaceStraight(p, 10.0f, 1.0f);
        LumMatrix3 against;
        against.SetRow(1, {0.0f, -1.0f, 0.0f});
        against.SetRow(2, {0.0f, 0.0f, -1.0f});
        for (SBranchSpineSample& v : p->m_vSpineSamples)
            v.m_matFrame = against;
        p->BuildSpine(p->m_sLod0, 0.0f);
        const SpineVertexList& s = p->m_sLod0.m_vSpine;
        ASSERT_EQ(s.size(), static_cast<size_t>(nSegments) + 1);
        for (size_t i = 0; i < s.size(); ++i)
        {
            EXPECT_NEAR((s[i].m_matFrame.GetRow(2) - LumVector3{0.0f, 0.0f, 1.0f}).Length(), 0.0f, 1e-5f)
                << "vertex " << i;
            EXPECT_EQ(s[i].m_matFrame.GetRow(0), (LumVector3{1.0f, 0.0f, 0.0f})) << "vertex " << i;
        }
    }
}

// A branch built again and again over changing master spines takes the spine bytes a fresh
// branch makes of each (its kept frame and turns are taken only for the words they were made
// of, and the vertices it builds over, here all bytes 0xFF, are made again): the arc of more
// turns than are kept, the same arc, the arc of frames rolled about their Z rows (the same
// chords, axes and cosines, other frames), the bent spine of fewer vertices, the arc of more
// than the block holds, of fewer, and of more within the block.
TEST_F(BranchSpineTest, SpineBuiltAgainIsTheFreshBranchsSpine)
{
    LumMatrix3 rolled;
    rolled.RotateZ(30.0f);
    const struct
    {
        const char* m_pName;
        bool m_bBent;
        const LumMatrix3 m_frame;
        int m_nSegments;
    } kSpines[] = {
        {"arc", false, LumMatrix3{}, 9},
        {"arc again", false, LumMatrix3{}, 9},
        {"rolled arc", false, rolled, 9},
        {"bent", true, LumMatrix3{}, 5},
        {"more than the block holds", false, LumMatrix3{}, 13},
        {"fewer", false, LumMatrix3{}, 5},
        {"more within the block", false, LumMatrix3{}, 9},
    };
    CBranchNode* p = NewBranch();
    for (const auto& c : kSpines)
    {
        SCOPED_TRACE(c.m_pName);
        SpineVertexList& vBefore = p->m_sLod0.m_vSpine;
        if (!vBefore.empty())
            std::memset(static_cast<void*>(vBefore.data()), 0xFF, vBefore.size() * sizeof(SSpineVertex));
        CBranchNode* pFresh = NewBranch();
        for (CBranchNode* q : {p, pFresh})
        {
            SetInt(q, LENGTH_SEGMENTS_ABSOLUTE, c.m_nSegments);
            SetFloat(q, LENGTH_SEGMENTS_RELATIVE, 0.0f);
            if (c.m_bBent)
                PlaceBent(q);
            else
                PlaceArc(q, c.m_frame);
            q->BuildSpine(q->m_sLod0, 0.0f);
        }
        const SpineVertexList& s = p->m_sLod0.m_vSpine;
        const SpineVertexList& f = pFresh->m_sLod0.m_vSpine;
        ASSERT_EQ(s.size(), f.size());
        for (size_t i = 0; i < s.size(); ++i)
            EXPECT_EQ(std::memcmp(&s[i], &f[i], sizeof(SSpineVertex)), 0) << "vertex " << i;
    }
}

TEST_F(BranchSpineTest, WeldLeadInAndOptimisation)
{
    for (float fLod : {0.0f, 0.4f})
    {
        CBranchNode* p = NewBranch();
        SetInt(p, LENGTH_SEGMENTS_ABSOLUTE, 4);
        SetFloat(p, LENGTH_SEGMENTS_RELATIVE, 0.0f);
        PlaceStraight(p, 20.0f, 1.0f, 21, {0, 0, 2});
        p->m_pWeld = std::make_unique<SBranchWeld>();
        p->m_pWeld->AssignRings(12, CSkinVertex());
        p->m_pWeld->m_vecCentre = {0, 0, 0};
        p->m_bWeldActive = true;
        p->BuildSpine(p->m_sLod0, fLod);
        // Lead-in: trunc(1 x 12 x 1) / 2 = 6 vertices at LOD 0, always 2 beyond it.
        const size_t nLead = fLod > 0.0f ? 2u : 6u;
        EXPECT_EQ(p->m_pWeld->m_nWeldSegments, 6);
        const SpineVertexList& s = p->m_sLod0.m_vSpine;
        ASSERT_EQ(s.size(), nLead + 5u);
        EXPECT_EQ(s.front().m_vecPosition, (LumVector3{0, 0, 0}));
        EXPECT_NEAR(s[nLead].m_vecPosition.z, 2.0f, 1e-5f);
    }
    // Optimisation drops the straight inner vertices of a straight spine.
    CBranchNode* q = NewBranch();
    SetFloat(q, LENGTH_OPTIMIZATION, 1.0f);
    PlaceBent(q);
    q->BuildSpine(q->m_sLod0, 0.0f);
    EXPECT_LT(q->m_sLod0.m_vSpine.size(), 8u);
    EXPECT_GE(q->m_sLod0.m_vSpine.size(), 3u);
}

class BranchWindTest : public BranchTest
{
protected:
    // A trunk at the origin and a child on it at half its length, both with "Wind:Apply" on.
    void MakePair(int nMode)
    {
        m_model.m_nWindStateType = nMode;
        m_pTrunk = NewBranch();
        SetBool(m_pTrunk, WIND_APPLY, true);
        PlaceStraight(m_pTrunk, 10.0f, 1.0f);
        m_pChild = NewBranch();
        SetBool(m_pChild, WIND_APPLY, true);
        m_pTrunk->AddChild(m_pChild, true);
        m_pChild->m_fAbsoluteStartPercent = 0.5f;
        PlaceStraight(m_pChild, 4.0f, 0.2f, 9, {0, 0, 5}, {1, 0, 0});
    }
    void TearDown() override
    {
        if (m_pTrunk != nullptr && m_pChild != nullptr)
            m_pTrunk->RemoveChild(m_pChild, true);
        BranchTest::TearDown();
    }
    CBranchNode* m_pTrunk = nullptr;
    CBranchNode* m_pChild = nullptr;
};

TEST_F(BranchWindTest, WindLevelsModesSevenAndEight)
{
    for (int nMode : {7, 8})
    {
        SCOPED_TRACE(nMode);
        m_pGenerator->m_cMessages.Clear();
        MakePair(nMode);
        m_pTrunk->BuildSpine(m_pTrunk->m_sLod0, 0.0f);
        EXPECT_EQ(WindLevelOf(*m_pTrunk), 1);
        const SSpineVertex& tip = m_pTrunk->m_sLod0.m_vSpine.back();
        EXPECT_FLOAT_EQ(tip.m_afWind[0], 0.505f);  // the trunk's anchor key at the origin
        EXPECT_FLOAT_EQ(tip.m_afWind[1], EncodePackedVector({0, 0, 1}));
        // D x lambda at t = 1: weight 1 x the default "Wind:Weight" curve at 1 (rise) x 0.5 x 10.
        EXPECT_NEAR(tip.m_afWind[2], 5.0f, 1e-3f);
        EXPECT_FLOAT_EQ(m_pTrunk->m_sLod0.m_vSpine.front().m_afWind[2], 0.0f);

        // The child one level up; an offset of 1 skips a level and says so.
        SetInt(m_pChild, WIND_LEVEL_OFFSET, 1);
        m_pChild->BuildSpine(m_pChild->m_sLod0, 0.0f);
        EXPECT_EQ(WindLevelOf(*m_pChild), 3);
        EXPECT_TRUE(HasMessage("1Wind level offset is causing a middle wind level to be skipped (rendering artifacts may "
                               "occur)."));
        const SSpineVertex& c = m_pChild->m_sLod0.m_vSpine.back();
        EXPECT_FLOAT_EQ(c.m_afWind[6], PackPositionKey({0, 0, 5}));
        EXPECT_EQ(c.m_afWind[5], 0.0001f);  // group 2's extent was 0 and becomes 0.0001
        for (float f : c.m_afWind)
            EXPECT_TRUE(std::isfinite(f));
        m_pTrunk->RemoveChild(m_pChild, true);
    }
    m_pChild = nullptr;
}

TEST_F(BranchWindTest, SingleLevelModeSixStoresTheTrunkChord)
{
    MakePair(6);
    m_pTrunk->BuildSpine(m_pTrunk->m_sLod0, 0.0f);
    m_pChild->BuildSpine(m_pChild->m_sLod0, 0.0f);
    EXPECT_EQ(WindLevelOf(*m_pTrunk), 1);
    EXPECT_EQ(WindLevelOf(*m_pChild), 1);
    for (const CBranchNode* p : {m_pTrunk, m_pChild})
    {
        const float* w = p->m_sLod0.m_vSpine.back().m_afWind;
        EXPECT_FLOAT_EQ(w[0], 0.0f);
        EXPECT_FLOAT_EQ(w[1], 0.0f);
        EXPECT_FLOAT_EQ(w[2], 1.0f);
        EXPECT_FLOAT_EQ(w[3], 10.0f);
        EXPECT_FLOAT_EQ(w[10], 10.0f);
        EXPECT_LE(w[4], 1.0f);
    }
    // Without "Wind:Apply" a trunk writes the first-branch record.
    SetBool(m_pTrunk, WIND_APPLY, false);
    m_pTrunk->BuildSpine(m_pTrunk->m_sLod0, 0.0f);
    const float* w = m_pTrunk->m_sLod0.m_vSpine.front().m_afWind;
    EXPECT_FLOAT_EQ(w[0], 1.0f);
    EXPECT_FLOAT_EQ(w[3], 1.0f);
    EXPECT_FLOAT_EQ(w[1], 0.0f);
}

TEST_F(BranchWindTest, LegacyModesPackWeightAndDirection)
{
    for (int nMode : {0, 5})
    {
        MakePair(nMode);
        SetFloat(m_pTrunk, WIND_WEIGHT, 0.5f);
        SetFloat(m_pTrunk, WIND_ROTATION, 0.125f);
        m_pTrunk->BuildSpine(m_pTrunk->m_sLod0, 0.0f);
        EXPECT_EQ(WindLevelOf(*m_pTrunk), 1);
        const float* w = m_pTrunk->m_sLod0.m_vSpine.back().m_afWind;
        // trunc(1 x 0.5 x 1000) + frac(0.125)
        EXPECT_FLOAT_EQ(w[0], 500.125f);
        // X rows (1, 0, 0) turned an eighth of a turn about z.
        EXPECT_FLOAT_EQ(w[1], EncodePackedVector(LumVector3{1, 1, 0}.Normalized()));
        m_pChild->BuildSpine(m_pChild->m_sLod0, 0.0f);
        EXPECT_EQ(WindLevelOf(*m_pChild), 2);
        const float* c = m_pChild->m_sLod0.m_vSpine.back().m_afWind;
        EXPECT_FLOAT_EQ(c[2], 1000.0f);
        m_pTrunk->RemoveChild(m_pChild, true);
    }
    m_pChild = nullptr;
}

TEST_F(BranchWindTest, HandDrawnChildReadsTheParentsLastBlock)
{
    for (int nMode : {0, 6, 7, 8})
    {
        SCOPED_TRACE(nMode);
        MakePair(nMode);
        SetBool(m_pChild, WIND_APPLY, false);
        m_pTrunk->BuildSpine(m_pTrunk->m_sLod0, 0.0f);
        m_pChild->m_pHandDrawn = std::make_unique<SHandDrawnRecord>();
        m_pChild->BuildSpine(m_pChild->m_sLod0, 0.0f);
        const float* tip = m_pTrunk->m_sLod0.m_vSpine.back().m_afWind;
        const float* c = m_pChild->m_sLod0.m_vSpine.front().m_afWind;
        const int nCompared = nMode < 6 ? 4 : 12;
        for (int i = 0; i < nCompared; ++i)
            EXPECT_FLOAT_EQ(c[i], tip[i]) << i;
        m_pTrunk->RemoveChild(m_pChild, true);
    }
    m_pChild = nullptr;
}

TEST_F(BranchWindTest, ModeNineLeavesTheDefaults)
{
    MakePair(9);
    m_pTrunk->BuildSpine(m_pTrunk->m_sLod0, 0.0f);
    const SWindData defaults;
    for (const SSpineVertex& v : m_pTrunk->m_sLod0.m_vSpine)
        EXPECT_EQ(std::memcmp(v.m_afWind, defaults.m_af, sizeof(defaults.m_af)), 0);
    EXPECT_EQ(m_pTrunk->m_sLod0.m_vSpine.front().m_uiColor, 0xFFFFFFFFu);
}

TEST_F(BranchWindTest, VertexColoursSetAndOffsetFromTheParent)
{
    MakePair(9);
    m_model.m_bComputeVertexColors = true;
    SetInt(m_pTrunk, VERTEX_COLOR_RED_STYLE, 0);
    SetFloat(m_pTrunk, VERTEX_COLOR_RED_VALUE, 0.5f);
    SetCurve(VERTEX_COLOR_RED_VALUE, 1);
    m_pTrunk->BuildSpine(m_pTrunk->m_sLod0, 0.0f);
    EXPECT_EQ(m_pTrunk->m_sLod0.m_vSpine.back().m_uiColor & 0xFFu, 127u);
    // The child offsets its red from the trunk's and clamps at 1.
    SetFloat(m_pChild, VERTEX_COLOR_RED_VALUE, 0.75f);
    m_pChild->BuildSpine(m_pChild->m_sLod0, 0.0f);
    EXPECT_EQ(m_pChild->m_sLod0.m_vSpine.back().m_uiColor & 0xFFu, 255u);
    EXPECT_EQ(m_pChild->m_sLod0.m_vSpine.back().m_uiColor >> 24, 255u);
}

// Every vertex of spines of 2 to 10 vertices (each tail of a four-vertex group) takes the
// colour of the mode it is built in, built with vertex colours first and then plain.
TEST_F(BranchWindTest, EveryVertexTakesTheColourOfItsBuild)
{
    MakePair(9);
    SetInt(m_pTrunk, VERTEX_COLOR_RED_STYLE, 0);
    SetFloat(m_pTrunk, VERTEX_COLOR_RED_VALUE, 0.5f);
    SetCurve(VERTEX_COLOR_RED_VALUE, 1);
    SetFloat(m_pTrunk, LENGTH_SEGMENTS_RELATIVE, 0.0f);
    for (int nSegments = 1; nSegments <= 9; ++nSegments)
    {
        SCOPED_TRACE(nSegments);
        SetInt(m_pTrunk, LENGTH_SEGMENTS_ABSOLUTE, nSegments);
        for (bool bColours : {true, false})
        {
            m_model.m_bComputeVertexColors = bColours;
            m_pTrunk->BuildSpine(m_pTrunk->m_sLod0, 0.0f);
            const SpineVertexList& s = m_pTrunk->m_sLod0.m_vSpine;
            ASSERT_EQ(s.size(), static_cast<size_t>(nSegments) + 1);
            for (size_t j = 0; j < s.size(); ++j)
                EXPECT_EQ(s[j].m_uiColor, bColours ? 0xFF00007Fu : 0xFFFFFFFFu) << j << (bColours ? " coloured" : " plain");
        }
    }
}
