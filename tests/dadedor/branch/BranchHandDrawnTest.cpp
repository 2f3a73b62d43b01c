// The control points of a hand-drawn branch (placed where the spine build puts each chain entry,
// reused while the chain keeps its length, linked inside the chain whatever its length) and the
// handle records of a selected branch.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "dadedor/branch/BranchSpineValues.h"
#include "dadedor/node_core/HandDrawn.h"
#include "dadedor/node_core/PropertyHandle.h"
#include "dadedor/scene_objects/ControlPoint.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "tests/dadedor/branch/BranchFixture.h"
#include "tests/dadedor/tree_model/ControlPointTestKinds.h"

namespace {

using namespace BranchValue;

// Fixture for branches with a hand-drawn record. The model reports to a recording host, so tests
// can count the shown objects, and nodes that a test hangs under a parent are listed in m_vLinked
// for TearDown to take off again.
class BranchHandDrawnTest : public BranchTest
{
protected:
    void SetUp() override
    {
        BranchTest::SetUp();
        m_model.SetHost(&m_host);
    }
    void TearDown() override
    {
        // Linked nodes leave their parents before the base teardown runs. A node whose parent is
        // already null is skipped. The host is detached last, so the model still has it during the
        // base teardown.
        for (CNode* pChild : m_vLinked)
            if (auto* pParent = pChild->GetParent())
                pParent->RemoveChild(pChild, true);
        BranchTest::TearDown();
        m_model.SetHost(nullptr);
    }

    // A branch at (1, 2, 3) turned about Z, its parent twice as large as when it was drawn,
    // rolled, with a chain of nEntries entries: entry i at (0.1 i, 0.2 sin i, i).
    CBranchNode* HandDrawnBranch(int nEntries)
    {
        // The returned branch has a record but no control points and no built geometry. A test
        // calls CreateControlPoints, BuildHandDrawnSpine or Build itself, in the order it wants to
        // check.
        CBranchNode* p = NewBranch();
        LumMatrix3 frame;
        frame.RotateZ(30.0f);
        frame.RotateX(20.0f);
        PlaceStraight(p, 5.0f, 0.2f, 11, {1, 2, 3}, frame.GetRow(2));
        // The frame is set again after PlaceStraight, which was given only its third row as a
        // direction. The branch and its record therefore start from the same full frame, the turn
        // about the axis included.
        p->m_matFrame = frame;
        SetFloat(p, BranchSpineValue::ROLL, 0.25f);
        p->SetHandDrawn(true, p->GetPosition(), frame, 1.0f);
        // The record is dereferenced here, so SetHandDrawn has to run first. Its chain is then
        // replaced entry by entry: entry 3, for example, becomes (0.3, 0.028, 3), the sine taken
        // in radians.
        SHandDrawnRecord& record = *p->m_pHandDrawn;
        record.m_fStartSizeScalar = 0.5f;
        record.m_vTransformedControlPoints.clear();
        for (int i = 0; i < nEntries; ++i)
            record.m_vTransformedControlPoints.push_back(
                {0.1f * static_cast<float>(i), 0.2f * std::sin(static_cast<float>(i)), static_cast<float>(i)});
        // Offsets and styles run parallel to the chain, one per entry. Zero offsets mean that no
        // point has been moved yet.
        record.m_vControlPointOffsets.assign(static_cast<size_t>(nEntries), LumVector3{});
        record.m_vControlPointStyles.assign(static_cast<size_t>(nEntries), CControlPoint::STYLE_LINEAR);
        return p;
    }

    static void ExpectNear(const LumVector3& a, const LumVector3& b, float fTolerance = 1e-4f)
    {
        EXPECT_NEAR(a.x, b.x, fTolerance);
        EXPECT_NEAR(a.y, b.y, fTolerance);
        EXPECT_NEAR(a.z, b.z, fTolerance);
    }

    CRecordingHost m_host;
    // A test adds a node here right after AddChild, parents before their children.
    std::vector<CNode*> m_vLinked;
};

}  // namespace

TEST_F(BranchHandDrawnTest, SevenEntriesGiveTheChainRolesNamesAndTheModelsView)
{
    CBranchNode* p = HandDrawnBranch(7);
    p->CreateControlPoints();
    const std::vector<CControlPoint*>& v = p->GetControlPointObjects();
    ASSERT_EQ(v.size(), 7u);
    // The roles repeat every three entries: 0, 3 and 6 have role 1, the entry after each has role
    // 2 and the entry before the next has role 0. A complete chain therefore has 3k + 1 entries,
    // here 7 with k = 2.
    const int aRoles[7] = {1, 2, 0, 1, 2, 0, 1};
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ(v[i]->GetRole(), aRoles[i]) << i;
        EXPECT_EQ(v[i]->GetIndex(), i);
        EXPECT_EQ(v[i]->GetOwner(), p);
        EXPECT_EQ(v[i]->GetName(), "cp." + std::to_string(i));
        EXPECT_EQ(v[i]->GetStyle(), CControlPoint::STYLE_LINEAR);
    }
    EXPECT_EQ(v[6]->GetNextPoint(), nullptr);
    EXPECT_EQ(v[6]->GetSecondLink(), nullptr);
    // Previous and next links join entries three apart, stepping over the two between them, so
    // entry 3 leads back to entry 0. Entry 6 ends the chain and has nothing after it.
    EXPECT_EQ(v[3]->GetPreviousPoint(), v[0]);
    EXPECT_EQ(m_model.GetControlPoints().size(), 7u);
    EXPECT_EQ(m_host.m_vShown.size(), 7u);
}

// Each point sits where the spine build puts its entry, and a move of a point is an offset the
// next build puts exactly there.
TEST_F(BranchHandDrawnTest, PointsSitOnTheBuiltChainAndMovesLandThere)
{
    CBranchNode* p = HandDrawnBranch(7);
    // One entry gets an offset before the points exist, so the comparison below also covers a
    // creation that has to apply a stored offset through the frame, the roll and the size factor.
    p->m_pHandDrawn->m_vControlPointOffsets[4] = {0.5f, 0.0f, -0.25f};
    p->CreateControlPoints();
    p->BuildHandDrawnSpine();
    ASSERT_TRUE(p->m_pHandDrawnGeometry != nullptr);
    // Taken as a copy, because the second build below writes the geometry again and the test still
    // needs the first positions.
    const std::vector<LumVector3> vBuilt = p->m_pHandDrawnGeometry->m_vTransformedPoints;
    ASSERT_EQ(vBuilt.size(), 7u);
    for (int i = 0; i < 7; ++i)
    {
        SCOPED_TRACE(i);
        ExpectNear(p->GetControlPointObjects()[i]->GetPosition(), vBuilt[i]);
    }

    // The target is given in the space of the built points. It is reached only if SetTranslation
    // turns the move into an offset that the next build's scaling, roll and frame carry back to
    // the same place.
    const LumVector3 target = vBuilt[3] + LumVector3{0.3f, -0.4f, 0.2f};
    p->GetControlPointObjects()[3]->SetTranslation(target);
    p->BuildHandDrawnSpine();
    ExpectNear(p->m_pHandDrawnGeometry->m_vTransformedPoints[3], target);
    // Linear style: the selected-handle sync only runs for a selected handle; P1's handles stay.
    ExpectNear(p->m_pHandDrawnGeometry->m_vTransformedPoints[2], vBuilt[2]);
}

TEST_F(BranchHandDrawnTest, ACreationWithTheSameLengthMovesTheObjectsAndMakesNone)
{
    CBranchNode* p = HandDrawnBranch(7);
    p->CreateControlPoints();
    // The pointers are copied, so the later comparison proves that the very same objects are kept
    // and not merely equal ones.
    const std::vector<CControlPoint*> vFirst = p->GetControlPointObjects();
    const LumVector3 before = vFirst[6]->GetPosition();
    p->m_vecPosition = p->m_vecPosition + LumVector3{0, 0, 1};
    p->CreateControlPoints();
    EXPECT_EQ(p->GetControlPointObjects(), vFirst);
    ExpectNear(vFirst[6]->GetPosition(), before + LumVector3{0, 0, 1});
    EXPECT_EQ(m_model.GetControlPoints().size(), 7u);

    // Another length: new objects, the old ones left the model's list and view first.
    p->m_pHandDrawn->m_vTransformedControlPoints.resize(4);
    // Only the chain was cut to 4; the offsets and styles still hold 7 entries at this call.
    // Counts of 4 below, not 11, show that the old seven points were removed.
    p->CreateControlPoints();
    EXPECT_EQ(p->GetControlPointObjects().size(), 4u);
    EXPECT_EQ(m_model.GetControlPoints().size(), 4u);
    EXPECT_EQ(m_host.m_vShown.size(), 4u);
}

// Files can carry chains of any length and lists of other lengths beside them.
TEST_F(BranchHandDrawnTest, AMalformedChainIndexesNothingOutOfRange)
{
    // Of these lengths only 1 has the complete form 3k + 1. The others end in the middle of a
    // group of three, where a link computed by index alone would point past the end.
    for (int n : {1, 2, 5, 8, 9})
    {
        SCOPED_TRACE(n);
        CBranchNode* p = HandDrawnBranch(n);
        // Two offsets are too many for a chain of 1, right for 2 and too few for the rest, while
        // the styles are missing altogether. CreateControlPoints has to bring both lists to the
        // chain's length.
        p->m_pHandDrawn->m_vControlPointOffsets.resize(2);
        p->m_pHandDrawn->m_vControlPointStyles.clear();
        p->CreateControlPoints();
        const std::vector<CControlPoint*>& v = p->GetControlPointObjects();
        ASSERT_EQ(v.size(), static_cast<size_t>(n));
        EXPECT_EQ(p->m_pHandDrawn->m_vControlPointOffsets.size(), static_cast<size_t>(n));
        EXPECT_EQ(p->m_pHandDrawn->m_vControlPointStyles.size(), static_cast<size_t>(n));
        for (const CControlPoint* pEntry : v)
        {
            for (const CControlPoint* pLink : {pEntry->GetFirstLink(), pEntry->GetSecondLink(),
                                               pEntry->GetPreviousPoint(), pEntry->GetNextPoint()})
                EXPECT_TRUE(pLink == nullptr || std::find(v.begin(), v.end(), pLink) != v.end());
        }
        // Clearing must also take the points out of the model's list, which is checked after the
        // loop for all five branches together.
        p->ClearHandDrawn();
        EXPECT_TRUE(p->GetControlPointObjects().empty());
    }
    EXPECT_TRUE(m_model.GetControlPoints().empty());
}

TEST_F(BranchHandDrawnTest, NoRecordOrADeletedNodeMakesNoPoints)
{
    CBranchNode* pPlain = NewBranch();
    pPlain->CreateControlPoints();
    EXPECT_TRUE(pPlain->GetControlPointObjects().empty());
    CBranchNode* pDeleted = HandDrawnBranch(7);
    // This branch still has its record of seven entries, so the empty result comes from the hidden
    // state alone.
    pDeleted->Hide();
    pDeleted->CreateControlPoints();
    EXPECT_TRUE(pDeleted->GetControlPointObjects().empty());
    EXPECT_TRUE(m_model.GetControlPoints().empty());
}

// ---- handle records ----

namespace {

// Labels from index uFrom on, so a caller can leave out the records that were in the list before
// its own call.
std::vector<std::string> Labels(const std::vector<SPropertyHandle>& v, size_t uFrom)
{
    std::vector<std::string> out;
    for (size_t i = uFrom; i < v.size(); ++i)
        out.push_back(v[i].m_sLabel);
    return out;
}

}  // namespace

TEST_F(BranchHandDrawnTest, TheHandlesOfABranchFollowItsKind)
{
    CTestRootNode root;
    CBranchNode* pTrunk = NewBranch();
    root.AddChild(pTrunk, true);
    m_vLinked.push_back(pTrunk);
    PlaceStraight(pTrunk, 10.0f, 0.5f);
    Build(pTrunk);
    CBranchNode* pBranch = NewBranch();
    pTrunk->AddChild(pBranch, true);
    m_vLinked.push_back(pBranch);
    PlaceStraight(pBranch, 3.0f, 0.1f, 11, {0, 0, 5}, {1, 0, 0});
    Build(pBranch);
    // The two lengths go with the two expected labels: 0 on the branch with the relative one, 10
    // on the trunk with the absolute one.
    SetFloat(pBranch, SPINE_LENGTH_ABSOLUTE, 0.0f);
    SetFloat(pTrunk, SPINE_LENGTH_ABSOLUTE, 10.0f);

    struct
    {
        CBranchNode* pNode;
        std::vector<std::string> vLabels;
    } aCases[] = {
        {pTrunk,
         {"Start angle", "Start angle", "Noise (late)", "Gravity", "Length (absolute amount)", "Radius (absolute)",
          "Position", "Rotation"}},
        {pBranch,
         {"Start angle", "Start angle", "Noise (late)", "Gravity", "Length (relative to length of parent)",
          "Radius (relative to parent)", "Position", "Rotation"}},
    };
    for (const auto& c : aCases)
    {
        // The list starts with two records to show that handles are appended and that the first
        // index counts from the whole list. The eight handles take 2 to 9, with Position at 8 and
        // Rotation at 9.
        std::vector<SPropertyHandle> v(2);
        c.pNode->AddManipulators(v);
        EXPECT_EQ(c.pNode->GetFirstHandleIndex(), 2);
        EXPECT_EQ(Labels(v, 2), c.vLabels);
        EXPECT_EQ(v[2].m_nKind, SPropertyHandle::KIND_PROPERTY_RING);
        EXPECT_EQ(v[8].m_nKind, SPropertyHandle::KIND_POSITION);
        EXPECT_FLOAT_EQ(v[8].m_afDragLimits[1], 1000.0f);
        EXPECT_FLOAT_EQ(v[9].m_afHalfAngles[1], 1.0995574f);
    }
    // The position handle's first drag limit is 30 parent lengths.
    std::vector<SPropertyHandle> v;
    pBranch->AddManipulators(v);
    // The trunk is 10 long, so the limit is 30 x 10 = 300. This list started empty, which puts
    // Position at index 6.
    EXPECT_FLOAT_EQ(v[6].m_afDragLimits[0], 300.0f);

    // Without spine points: no handles at all.
    CBranchNode* pEmpty = NewBranch();
    std::vector<SPropertyHandle> vNone(1);
    pEmpty->AddManipulators(vNone);
    // An index of -1 marks a branch without handles, and the record already in the list is left
    // alone.
    EXPECT_EQ(pEmpty->GetFirstHandleIndex(), -1);
    EXPECT_EQ(vNone.size(), 1u);
}

TEST_F(BranchHandDrawnTest, AHandDrawnBranchWithTwoForcesGetsFourHandles)
{
    CBranchNode* p = HandDrawnBranch(7);
    Build(p);
    // A new force takes its type's name at its first update.
    CForceObject push(&m_model);
    push.Refresh();
    push.LumBase::SetName("Push");
    push.SetTranslation({4, 5, 6});
    CForceObject pull(&m_model);
    pull.Refresh();
    pull.LumBase::SetName("Pull");
    p->AddForceProperty(&push, false);
    p->AddForceProperty(&pull, true);
    std::vector<SPropertyHandle> v;
    p->AddManipulators(v);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(Labels(v, 0), (std::vector<std::string>{"Position", "Rotation", "Push", "Pull"}));
    // The force index counts enabled forces only: Push is disabled and gets -1, and Pull gets 0
    // although it was added second.
    EXPECT_EQ(v[2].m_nForceIndex, -1);  // disabled
    EXPECT_EQ(v[3].m_nForceIndex, 0);
    ExpectNear(v[2].m_vecPosition, {4, 5, 6 + CBranchNode::kForceHandleHeight});
    ExpectNear(v[2].m_vecTip, {4, 5, 6 + 2 * CBranchNode::kForceHandleHeight});

    // A list too short for the run: the records written so far stay, with the warning.
    App().Reset();
    std::vector<SPropertyHandle> vShort;
    // AddManipulators runs first because it sets the index at which FillManipulators starts
    // writing. Cut to three records, the list has room for Position, Rotation and Push but not for
    // Pull.
    p->AddManipulators(vShort);
    vShort.resize(3);
    p->FillManipulators(vShort);
    EXPECT_EQ(vShort[2].m_sLabel, "Push");
    EXPECT_NE(App().AllText().find("Node manipulator out of bounds"), std::string::npos);
}

TEST_F(BranchHandDrawnTest, SpineQueriesThinTheSpineAndMeasureItsBends)
{
    const auto setSpine = [](CBranchNode* p, const std::vector<LumVector3>& vPoints) {
        p->m_sLod0.m_vSpine.assign(vPoints.size(), SSpineVertex());
        for (size_t i = 0; i < vPoints.size(); ++i)
        {
            p->m_sLod0.m_vSpine[i].m_vecPosition = vPoints[i];
            // Parameters run evenly from 0 to 1, so three points get 0, 0.5 and 1. At least two
            // points are needed, since one would divide zero by zero.
            p->m_sLod0.m_vSpine[i].m_fParameter = static_cast<float>(i) / static_cast<float>(vPoints.size() - 1);
        }
    };
    CBranchNode* p = NewBranch();
    struct
    {
        std::vector<LumVector3> vSpine;
        // Expected bends in degrees, one per spine point. The end points have 0, and so does a
        // point next to a zero-length segment, which has no direction to compare.
        std::vector<float> vAngles;
    } aBends[] = {
        {{{0, 0, 0}, {0, 0, 1}, {0, 0, 2}}, {0, 0, 0}},               // straight
        {{{0, 0, 0}, {0, 0, 1}, {0, 0, 0}}, {0, 180, 0}},             // turns back on itself
        {{{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 1}}, {0, 90, 0, 0}},  // a zero-length segment
        {{{0, 0, 0}, {0, 0, 1}}, {}},                                  // too short for bends
    };
    for (const auto& c : aBends)
    {
        setSpine(p, c.vSpine);
        std::vector<std::pair<float, float>> vBends;
        p->GetSpineBends(vBends);
        ASSERT_EQ(vBends.size(), c.vAngles.size());
        for (size_t i = 0; i < vBends.size(); ++i)
        {
            EXPECT_NEAR(vBends[i].second, c.vAngles[i], 1e-3f) << i;
            EXPECT_FLOAT_EQ(vBends[i].first, p->m_sLod0.m_vSpine[i].m_fParameter) << i;
        }
    }

    // Thinning keeps the first point and measures from the last kept one, not the last seen.
    setSpine(p, {{0, 0, 0}, {0, 0, 0.05f}, {0, 0, 0.12f}, {0, 0, 0.2f}, {0, 0, 0.5f}});
    std::vector<LumVector3> vThin;
    p->GetThinnedSpine(vThin);
    // The point at 0.05 is dropped and 0.12 is kept. The point at 0.2 lies only 0.08 from 0.12 and
    // is dropped, and 0.5 is kept. Measured from the last seen point, 0.12 would be lost too, its
    // step being 0.07.
    ASSERT_EQ(vThin.size(), 3u);
    EXPECT_FLOAT_EQ(vThin[1].z, 0.12f);
    EXPECT_FLOAT_EQ(vThin[2].z, 0.5f);
    std::vector<LumVector3> vAll;
    p->GetHandDrawnSpine(vAll);
    EXPECT_EQ(vAll.size(), 5u);

    // The anchor walk takes the first spine point of every node with a parent node.
    CTestRootNode root;
    CBranchNode* pTrunk = NewBranch();
    root.AddChild(pTrunk, true);
    m_vLinked.push_back(pTrunk);
    setSpine(pTrunk, {{0, 0, 0}, {0, 0, 4}});
    CBranchNode* pChild = NewBranch();
    pTrunk->AddChild(pChild, true);
    m_vLinked.push_back(pChild);
    setSpine(pChild, {{0, 0, 2}, {1, 0, 2}});
    std::vector<LumVector3> vAnchors;
    // This branch has a spine but no parent, so it adds nothing. The trunk counts because it hangs
    // on the root, and its anchor comes before its child's.
    p->CollectAnchorPoints(vAnchors);
    EXPECT_TRUE(vAnchors.empty());
    pTrunk->CollectAnchorPoints(vAnchors);
    ASSERT_EQ(vAnchors.size(), 2u);
    EXPECT_FLOAT_EQ(vAnchors[0].z, 0.0f);
    EXPECT_FLOAT_EQ(vAnchors[1].z, 2.0f);
}
