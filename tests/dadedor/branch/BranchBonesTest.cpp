// Bones of branches: counts by style, chains along the spine, masses and radii of degenerate
// segments, the carrier bone of children and of points, decorators, and the skeleton totals.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "dadedor/branch/BranchBoneMasses.h"
#include "dadedor/node_core/Bone.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "tests/dadedor/branch/BranchFixture.h"

namespace {

constexpr int kBones = 52;
constexpr int kBoneStyle = 59;
constexpr int kDensity = 61;
constexpr int kRadiusScalar = 62;
constexpr int kLengthScalar = 63;
constexpr int kSkinVisibility = 137;

class BranchBonesTest : public BranchTest
{
protected:
    CBranchNode* Built(float fLength, float fRadius, CNode* pParent = nullptr)
    {
        CBranchNode* p = NewBranch();
        if (pParent != nullptr)
            p->LinkTo(pParent, true);
        PlaceStraight(p, fLength, fRadius);
        p->BuildGeometry();
        return p;
    }
    // Four absolute bones on a built spine of 7 samples, whose vertices a test then rewrites.
    CBranchNode* FourBonesOnSevenSamples()
    {
        CBranchNode* p = NewBranch();
        Absolute(p, 4);
        PlaceStraight(p, 6.0f, 0.5f, 7);
        p->BuildGeometry();
        return p;
    }
    static void Relative(CBranchNode* p, float fBones)
    {
        SetInt(p, kBoneStyle, 1);
        SetFloat(p, kBones, fBones);
    }
    static void Absolute(CBranchNode* p, int nBones)
    {
        SetInt(p, kBoneStyle, 0);
        SetInt(p, kBones, nBones);
    }
    // The bone pass from a root bone over one node.
    static void Bones(CBranchNode* p, CBone& root)
    {
        root = CBone();
        CBone::ResetIdCounter(1);
        p->BuildBones(&root, 1.0, false);
    }
};

TEST_F(BranchBonesTest, CountsByStyle)
{
    struct
    {
        int nStyle;
        float fBones;
        float fLength;
        size_t uExpected;
    } cases[] = {
        {1, 1.0f, 2.4f, 2}, {1, 1.0f, 2.6f, 3}, {1, 0.0f, 5.0f, 0}, {1, -1.0f, 5.0f, 0},
        {0, 4.0f, 2.4f, 4}, {0, 0.0f, 2.4f, 0}, {0, -3.0f, 2.4f, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "style " << c.nStyle << " bones " << c.fBones << " length " << c.fLength);
        CBranchNode* p = NewBranch();
        if (c.nStyle == 1)
            Relative(p, c.fBones);
        else
            Absolute(p, static_cast<int>(c.fBones));
        PlaceStraight(p, c.fLength, 0.2f, 41);
        p->BuildGeometry();
        CBone root;
        Bones(p, root);
        EXPECT_EQ(p->m_sLod0.m_vBones.size(), c.uExpected);
    }
}

TEST_F(BranchBonesTest, ChainRunsAlongTheSpineWithFreshIds)
{
    CBranchNode* p = NewBranch();
    Absolute(p, 4);
    PlaceStraight(p, 8.0f, 0.5f, 41);
    p->BuildGeometry();
    CBone root;
    Bones(p, root);
    const std::vector<CBone>& v = p->m_sLod0.m_vBones;
    ASSERT_EQ(v.size(), 4u);
    ASSERT_EQ(root.m_vChildren.size(), 1u);
    EXPECT_EQ(root.m_vChildren[0], &v[0]);
    for (size_t i = 0; i < v.size(); ++i)
    {
        EXPECT_EQ(v[i].m_nId, static_cast<int>(i) + 1);
        EXPECT_EQ(v[i].m_nParentId, static_cast<int>(i));
        if (i > 0)
        {
            EXPECT_FLOAT_EQ(v[i].m_afStart[2], v[i - 1].m_afEnd[2]) << "bones are joined end to start";
            ASSERT_EQ(v[i - 1].m_vChildren.size(), 1u);
            EXPECT_EQ(v[i - 1].m_vChildren[0], &v[i]);
            EXPECT_GT(v[i].m_fStartPosition, v[i - 1].m_fStartPosition);
        }
        EXPECT_GT(v[i].m_fMass, 0.0001f);
        EXPECT_FALSE(v[i].m_bBreakable);
    }
    EXPECT_FLOAT_EQ(v.front().m_afStart[2], p->m_sLod0.m_vSpine.front().m_vecPosition.z);
    EXPECT_FLOAT_EQ(v.back().m_afEnd[2], p->m_sLod0.m_vSpine.back().m_vecPosition.z);
    EXPECT_EQ(CBone::TakeNextId(), 5) << "the counter moved past the branch's bones";
}

TEST_F(BranchBonesTest, MassAndRadiusOfACylinder)
{
    // One bone over a cylinder of radius r and length L: mass pi r^2 L, radius r.
    CBranchNode* p = NewBranch();
    Absolute(p, 1);
    PlaceStraight(p, 4.0f, 0.5f, 41);
    p->BuildGeometry();
    for (SSpineVertex& v : p->m_sLod0.m_vSpine)
        v.m_fRadius = 0.5f;
    CBone root;
    Bones(p, root);
    ASSERT_EQ(p->m_sLod0.m_vBones.size(), 1u);
    const CBone& b = p->m_sLod0.m_vBones[0];
    const float L = p->m_sLod0.m_vSpine.back().m_vecPosition.z - p->m_sLod0.m_vSpine.front().m_vecPosition.z;
    EXPECT_NEAR(b.m_fMass, 3.1415927f * 0.25f * L, 1e-3f);
    EXPECT_FLOAT_EQ(b.m_fRadius, 0.5f);

    // Zero radius everywhere: the smallest mass and 5% of the record's length.
    for (SSpineVertex& v : p->m_sLod0.m_vSpine)
        v.m_fRadius = 0.0f;
    Bones(p, root);
    ASSERT_EQ(p->m_sLod0.m_vBones.size(), 1u);
    EXPECT_FLOAT_EQ(p->m_sLod0.m_vBones[0].m_fMass, 0.0001f);
    EXPECT_FLOAT_EQ(p->m_sLod0.m_vBones[0].m_fRadius, p->m_sLod0.m_fLength * 0.05f);
}

TEST_F(BranchBonesTest, PositionsBetweenTheSameVerticesMakeOneBone)
{
    CBranchNode* p = NewBranch();
    Absolute(p, 200);
    PlaceStraight(p, 1.0f, 0.1f, 3);
    p->BuildGeometry();
    const size_t nSegments = p->m_sLod0.m_vSpine.size() - 1;
    ASSERT_LT(nSegments, 200u);
    CBone root;
    Bones(p, root);
    EXPECT_LE(p->m_sLod0.m_vBones.size(), nSegments);
    EXPECT_GE(p->m_sLod0.m_vBones.size(), 1u);
}

TEST_F(BranchBonesTest, EachBoneEndsAtTheLastVertexNotAboveItsPosition)
{
    // Parameters that fall back or repeat: a bone from vertex s ends at the last vertex after s
    // whose parameter is not above the bone's position (none: no bone), as a forward scan finds.
    struct
    {
        const char* m_pszName;
        std::function<float(float)> m_fnParameter;  // of the vertex at x = i / (n - 1)
    } const kCases[] = {
        {"rising", [](float x) { return x; }},
        {"falling back", [](float x) { return x + 0.4f * std::sin(19.0f * x); }},
        {"repeated", [](float x) { return std::floor(x * 3.0f) / 3.0f; }},
        {"all above the first position", [](float x) { return x > 0.0f ? 1.0f : 0.0f; }},
        {"falling", [](float x) { return 1.0f - x; }},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.m_pszName);
        CBranchNode* p = FourBonesOnSevenSamples();
        SpineVertexList& spine = p->m_sLod0.m_vSpine;
        ASSERT_GE(spine.size(), 5u);
        for (size_t i = 0; i < spine.size(); ++i)
        {
            spine[i].m_fParameter = c.m_fnParameter(static_cast<float>(i) / static_cast<float>(spine.size() - 1));
            spine[i].m_vecPosition = {0.0f, 0.0f, static_cast<float>(i)};
        }
        std::vector<float> vPositions;
        p->m_aValues[kBones].GetDistribution(4u, vPositions, const_cast<LumBezierSpline*>(p->ProfileCurve(kBones)),
                                             p->m_vEdits);
        std::vector<size_t> vStarts, vEnds;
        size_t s = 0;
        for (float d : vPositions)
        {
            size_t e = s;
            for (size_t j = s; j < spine.size(); ++j)
                if (!(spine[j].m_fParameter > d))
                    e = j;
            if (e == s)
                continue;
            vStarts.push_back(s);
            vEnds.push_back(e);
            s = e;
        }
        CBone root;
        Bones(p, root);
        const std::vector<CBone>& v = p->m_sLod0.m_vBones;
        ASSERT_EQ(v.size(), vStarts.size());
        for (size_t i = 0; i < v.size(); ++i)
        {
            EXPECT_EQ(v[i].m_afStart[2], static_cast<float>(vStarts[i])) << "bone " << i;
            EXPECT_EQ(v[i].m_afEnd[2], static_cast<float>(vEnds[i])) << "bone " << i;
            EXPECT_EQ(v[i].m_fStartPosition, spine[vStarts[i]].m_fParameter) << "bone " << i;
        }
    }
}

TEST_F(BranchBonesTest, TheOneVertexNotAboveTheFirstPositionEndsTheBoneAtEveryPlace)
{
    // The search goes four vertices a step while four remain: spines of 2 to 11 vertices (every
    // tail after the steps) with one vertex at parameter 0, in every place after the first, and
    // every other above all positions. The chain is one bone from the first vertex to that one;
    // with no such vertex there is none. One node takes every spine without a build, so the
    // bones key must change with each: the next place's spine differs from this one only in the
    // top bits of two neighbours' parameters (0 and 2 swapped).
    CBranchNode* p = FourBonesOnSevenSamples();
    SpineVertexList& spine = p->m_sLod0.m_vSpine;
    ASSERT_GE(spine.size(), 2u);
    const SSpineVertex model = spine[1];
    for (size_t n = 2; n <= 11; ++n)
        for (size_t k = 1; k <= n; ++k)  // k = n: no vertex at 0
        {
            SCOPED_TRACE("vertices " + std::to_string(n) + ", at 0: " + std::to_string(k));
            spine.assign(n, model);
            for (size_t i = 0; i < n; ++i)
            {
                spine[i].m_fParameter = i == 0 || i == k ? 0.0f : 2.0f;
                spine[i].m_vecPosition = {0.0f, 0.0f, static_cast<float>(i)};
            }
            CBone root;
            Bones(p, root);
            const std::vector<CBone>& v = p->m_sLod0.m_vBones;
            if (k == n)
            {
                EXPECT_TRUE(v.empty());
                continue;
            }
            ASSERT_EQ(v.size(), 1u);
            EXPECT_EQ(v[0].m_afStart[2], 0.0f);
            EXPECT_EQ(v[0].m_afEnd[2], static_cast<float>(k));
        }
}

TEST_F(BranchBonesTest, LengthScalarKeepsBonesLowAndChildrenHangOnTheLast)
{
    CBranchNode* p = NewBranch();
    Absolute(p, 4);
    SetFloat(p, kLengthScalar, 0.5f);
    PlaceStraight(p, 10.0f, 0.5f, 41);
    p->BuildGeometry();
    CBranchNode* high = Built(1.0f, 0.1f, p);
    high->SetAbsoluteStartPercent(0.9f);
    Absolute(high, 1);
    CBranchNode* low = Built(1.0f, 0.1f, p);
    low->SetAbsoluteStartPercent(0.0f);
    Absolute(low, 1);
    CBone root;
    Bones(p, root);
    const std::vector<CBone>& v = p->m_sLod0.m_vBones;
    ASSERT_FALSE(v.empty());
    for (const CBone& b : v)
        EXPECT_LE(b.m_afEnd[2], 5.0f + 1e-4f);
    ASSERT_EQ(high->m_sLod0.m_vBones.size(), 1u);
    EXPECT_EQ(high->m_sLod0.m_vBones[0].m_nParentId, v.back().m_nId);
    ASSERT_EQ(low->m_sLod0.m_vBones.size(), 1u);
    EXPECT_EQ(low->m_sLod0.m_vBones[0].m_nParentId, v.front().m_nId);

    // Points along the branch: the parent's bone at 0, the last bone starting below.
    EXPECT_EQ(p->GetBoneIdAt(0.0f, 0), 0);
    EXPECT_EQ(p->GetBoneIdAt(0.95f, 0), v.back().m_nId);
    EXPECT_EQ(high->GetBoneIdAt(0.0f, 0), v.back().m_nId) << "a base vertex binds to the parent's bone";
}

TEST_F(BranchBonesTest, NoBonesPassTheIncomingBoneOn)
{
    CBranchNode* p = NewBranch();
    Absolute(p, 0);
    PlaceStraight(p, 10.0f, 0.5f);
    p->BuildGeometry();
    CBranchNode* c = Built(1.0f, 0.1f, p);
    Absolute(c, 1);
    CBone root;
    Bones(p, root);
    EXPECT_TRUE(p->m_sLod0.m_vBones.empty());
    ASSERT_EQ(c->m_sLod0.m_vBones.size(), 1u);
    EXPECT_EQ(c->m_sLod0.m_vBones[0].m_nParentId, 0);
    EXPECT_EQ(root.m_vChildren.size(), 1u);

    // A node that is not placed makes none either and still passes the call on.
    p->m_ucStateFlags &= ~CNode::STATE_VALID_POSITION;
    Absolute(p, 3);
    Bones(p, root);
    EXPECT_TRUE(c->m_sLod0.m_vBones.empty()) << "the child is not editable under an unplaced parent";
}

// Bones prepared ahead of the skeleton build: the build follows what the preparation found,
// and a node prepared while not editable loses the chain of an earlier build.
TEST_F(BranchBonesTest, PreparedBonesFollowTheNodesEditability)
{
    const struct
    {
        const char* m_pszName;
        bool m_bPlaced;
        size_t m_uBones;
    } kCases[] = {{"editable", true, 2}, {"not placed", false, 0}};
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.m_pszName);
        CBranchNode* p = NewBranch();
        Absolute(p, 2);
        PlaceStraight(p, 10.0f, 0.5f);
        p->BuildGeometry();
        CBone root;
        Bones(p, root);
        ASSERT_EQ(p->m_sLod0.m_vBones.size(), 2u);
        if (!c.m_bPlaced)
            p->m_ucStateFlags &= ~CNode::STATE_VALID_POSITION;
        p->PrepareBones();
        ASSERT_NE(p->GetPreparedBones(), 0);
        Bones(p, root);
        EXPECT_EQ(p->m_sLod0.m_vBones.size(), c.m_uBones);
        EXPECT_EQ(root.m_vChildren.size(), c.m_uBones != 0 ? 1u : 0u);
        EXPECT_EQ(p->GetPreparedBones(), 0) << "the build clears the prepared state";
    }
}

TEST_F(BranchBonesTest, SkinlessByVisibilityStillHasBones)
{
    CBranchNode* p = NewBranch();
    Absolute(p, 2);
    SetFloat(p, kSkinVisibility, 0.49f);
    PlaceStraight(p, 10.0f, 0.5f);
    p->BuildGeometry();
    ASSERT_EQ(p->m_sLod0.m_cSkin.m_uiNumIndices, 0u);
    CBone root;
    Bones(p, root);
    EXPECT_EQ(p->m_sLod0.m_vBones.size(), 2u);
}

TEST_F(BranchBonesTest, DecoratorCopiesBonesAndLeavesTheParentsInPlace)
{
    CBranchNode* p = NewBranch();
    Absolute(p, 3);
    PlaceStraight(p, 10.0f, 0.5f, 41);
    p->BuildGeometry();
    CBranchNode* d = NewBranch();
    d->LinkTo(p, true);
    SetBool(d, BranchValue::DECORATOR_ENABLED, true);
    SetFloat(d, BranchValue::DECORATOR_POSITION, 1.0f);
    d->m_ucStateFlags |= CNode::STATE_VALID_POSITION;
    d->BuildGeometry();
    CBranchNode* c = Built(1.0f, 0.1f, d);
    c->SetAbsoluteStartPercent(0.9f);
    Absolute(c, 1);

    CBone root;
    Bones(p, root);
    const std::vector<CBone>& vParent = p->m_sLod0.m_vBones;
    ASSERT_EQ(vParent.size(), 3u);
    ASSERT_EQ(d->m_sLod0.m_vBones.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(d->m_sLod0.m_vBones[i].m_nId, vParent[i].m_nId);
    ASSERT_EQ(c->m_sLod0.m_vBones.size(), 1u);
    // The child's bone joins the skeleton through the parent's own last bone.
    ASSERT_EQ(vParent.back().m_vChildren.size(), 1u);
    EXPECT_EQ(vParent.back().m_vChildren[0], &c->m_sLod0.m_vBones[0]);
    EXPECT_EQ(d->GetBoneIdAt(0.5f, 0), p->GetBoneIdAt(d->m_fAbsoluteStartPercent, 0));
}

TEST_F(BranchBonesTest, SkeletonTotalsFromTheRoot)
{
    CBranchNode* p = NewBranch();
    Absolute(p, 3);
    PlaceStraight(p, 10.0f, 0.5f, 41);
    p->BuildGeometry();
    CBranchNode* c = Built(2.0f, 0.2f, p);
    c->SetAbsoluteStartPercent(0.5f);
    Absolute(c, 2);
    CBone root;
    CBone::BuildSkeleton(p, root, 1.0, false);
    EXPECT_EQ(root.m_nId, 0);
    EXPECT_EQ(root.m_nNumChildren, 5);
    float fTotal = 0.0f;
    for (const CBone& b : p->m_sLod0.m_vBones)
        fTotal += b.m_fMass;
    for (const CBone& b : c->m_sLod0.m_vBones)
    {
        fTotal += b.m_fMass;
        EXPECT_GE(b.m_nDepth, 2);
    }
    EXPECT_NEAR(root.m_fMassWithChildren, fTotal, 1e-4f * fTotal);
    EXPECT_EQ(p->m_sLod0.m_vBones[0].m_nDepth, 1);
}

// A skeleton built again keeps the bones each branch shaped while nothing they read changed:
// links, ids and totals come out as the first build's; a changed value or curve shapes them
// again.
TEST_F(BranchBonesTest, SkeletonBuiltAgainReshapesOnlyWhatChanged)
{
    std::function<void(const CBone&, std::string&)> dump = [&](const CBone& bone, std::string& out) {
        uint32_t auBits[2] = {};
        std::memcpy(&auBits[0], &bone.m_fMass, sizeof(float));
        std::memcpy(&auBits[1], &bone.m_fMassWithChildren, sizeof(float));
        out += std::to_string(bone.m_nId) + "<" + std::to_string(bone.m_nParentId) + " d" +
               std::to_string(bone.m_nDepth) + " n" + std::to_string(bone.m_nNumChildren) + " m" +
               std::to_string(auBits[0]) + " t" + std::to_string(auBits[1]) + "\n";
        for (const CBone* pChild : bone.m_vChildren)
            if (pChild != nullptr)
                dump(*pChild, out);
    };
    struct SCase
    {
        const char* m_pszName;
        std::function<void(CBranchNode&)> m_fnChange;
        size_t m_uParentBones;
        bool m_bSame;
        size_t m_uChildBones = 2;
    };
    const SCase kCases[] = {
        {"nothing changed", [](CBranchNode&) {}, 3, true},
        {"one bone more, without a build", [](CBranchNode& p) { Absolute(&p, 4); }, 4, false},
        // The spine changed outside the steps: each word the bones read is in the key.
        {"a vertex's height, without a build", [](CBranchNode& p) { p.m_sLod0.m_vSpine[1].m_vecPosition.z += 0.5f; }, 3,
         false},
        {"a vertex's radius, without a build", [](CBranchNode& p) { p.m_sLod0.m_vSpine[1].m_fRadius *= 2.0f; }, 3, false},
        {"the last parameter, without a build", [](CBranchNode& p) { p.m_sLod0.m_vSpine.back().m_fParameter = 2.0f; }, 3,
         false},
        // Last: the generator's curves stay changed.
        {"the density curve, then a build",
         [this](CBranchNode& p) {
             SetCurve(kDensity, 5);
             p.BuildGeometry();
         },
         3, false},
        // A curve the bones read changed without a build: its version is in the key.
        {"the density curve again, without a build", [this](CBranchNode&) { SetCurve(kDensity, 4); }, 3, false},
        {"the radius curve, without a build", [this](CBranchNode&) { SetCurve(kRadiusScalar, 5); }, 3, false},
        // Last: its first position leaves the base, so each count's ends make one bone more.
        {"the bones' curve, without a build", [this](CBranchNode&) { SetCurve(kBones, 6); }, 4, false, 3},
    };
    for (const SCase& c : kCases)
    {
        SCOPED_TRACE(c.m_pszName);
        CBranchNode* p = NewBranch();
        Absolute(p, 3);
        PlaceStraight(p, 10.0f, 0.5f, 41);
        p->BuildGeometry();
        CBranchNode* pChild = Built(2.0f, 0.2f, p);
        pChild->SetAbsoluteStartPercent(0.5f);
        Absolute(pChild, 2);
        CBone first;
        CBone::BuildSkeleton(p, first, 1.0, false);
        std::string before;
        dump(first, before);
        ASSERT_EQ(std::count(before.begin(), before.end(), '\n'), 1 + 3 + 2);

        c.m_fnChange(*p);
        CBone second;
        CBone::BuildSkeleton(p, second, 1.0, false);
        std::string after;
        dump(second, after);
        EXPECT_EQ(p->m_sLod0.m_vBones.size(), c.m_uParentBones);
        EXPECT_EQ(pChild->m_sLod0.m_vBones.size(), c.m_uChildBones);
        // Every bone once: a kept chain is linked again, not twice.
        EXPECT_EQ(std::count(after.begin(), after.end(), '\n'),
                  static_cast<std::ptrdiff_t>(1 + c.m_uParentBones + c.m_uChildBones));
        if (c.m_bSame)
            EXPECT_EQ(after, before);
        else
            EXPECT_NE(after, before);
    }
}

// Two words of one spine sample changed together change the key, whatever bit of each: the
// lanes of the sample's height, radius and parameter are folded together by turns, so bits
// that meet there must not cancel.
TEST_F(BranchBonesTest, KeyTellsTwoWordsOfOneSampleChangedTogether)
{
    CBranchNode* p = NewBranch();
    Absolute(p, 3);
    PlaceStraight(p, 10.0f, 0.5f, 5);
    p->BuildGeometry();
    SSpineVertex& last = p->m_sLod0.m_vSpine.back();
    const uint64_t uKey = p->BonesKey();
    float* const apWords[] = {&last.m_vecPosition.z, &last.m_fRadius, &last.m_fParameter};
    const auto flip = [](float* pWord, int nBit) {
        uint32_t u = 0;
        std::memcpy(&u, pWord, sizeof u);
        u ^= 1u << nBit;
        std::memcpy(pWord, &u, sizeof u);
    };
    for (size_t i = 0; i < std::size(apWords); ++i)
        for (size_t j = i + 1; j < std::size(apWords); ++j)
            for (int nBitI = 0; nBitI < 32; ++nBitI)
                for (int nBitJ = 0; nBitJ < 32; ++nBitJ)
                {
                    flip(apWords[i], nBitI);
                    flip(apWords[j], nBitJ);
                    const uint64_t uChanged = p->BonesKey();
                    flip(apWords[i], nBitI);
                    flip(apWords[j], nBitJ);
                    ASSERT_NE(uChanged, uKey) << "words " << i << " and " << j << ", bits " << nBitI << " and " << nBitJ;
                }
    EXPECT_EQ(p->BonesKey(), uKey);
}

// The segment masses of flat curves in lanes: each weight has the plain form's bits, on spines
// of every length from 2 to 21 vertices (every tail after the groups of eight and four), with equal
// neighbours, signed zeros, a denormal, huge, infinite and NaN positions and radii. A NaN weight
// is a NaN in both: which NaN a product keeps follows its operands' order, which the compiler
// may swap in either form.
TEST(BranchBoneMassesTest, LanesGiveThePlainSegmentMasses)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float afOdd[] = {0.0f, -0.0f, 1e-45f, 3e38f, -3e38f, inf, -inf, nan, 1.5f, -2.25f};
    std::mt19937 random(17);
    std::uniform_real_distribution<float> word(-10.0f, 10.0f);
    std::uniform_int_distribution<size_t> odd(0, std::size(afOdd) - 1);
    for (int nSeed = 0; nSeed < 4; ++nSeed)
        for (size_t n = 2; n <= 21; ++n)
        {
            std::vector<SSpineVertex> vSpine(n);
            for (size_t j = 0; j < n; ++j)
            {
                SSpineVertex& v = vSpine[j];
                v.m_vecPosition = {word(random), word(random), word(random)};
                v.m_fRadius = std::abs(word(random));
                // From the second seed on, odd words in some vertices; the third repeats vertices.
                if (nSeed >= 1 && j % 3 == 1)
                    (&v.m_vecPosition.x)[j % 3] = afOdd[odd(random)];
                if (nSeed >= 1 && j % 4 == 2)
                    v.m_fRadius = afOdd[odd(random)];
                if (nSeed == 2 && j > 0 && j % 2 == 0)
                    v.m_vecPosition = vSpine[j - 1].m_vecPosition;
                v.m_vecSecond.x = nSeed == 3 ? nan : inf;
            }
            const float fDensityPi = nSeed == 3 ? 0.0f : 1.25f * 3.1415927f;
            for (float fFlat : {1.0f, 0.0f})
            {
                std::vector<float> vLanes(n, -1.0f);
                BoneSegmentMasses(vSpine.data(), n, fDensityPi, fFlat, 0.75f, vLanes.data());
                for (size_t j = 1; j < n; ++j)
                {
                    const float fPlain = BoneSegmentMassPlain(vSpine.data(), j, fDensityPi, fFlat, 0.75f);
                    uint32_t uLanes = 0, uPlain = 0;
                    std::memcpy(&uLanes, &vLanes[j], sizeof uLanes);
                    std::memcpy(&uPlain, &fPlain, sizeof uPlain);
                    if (std::isnan(fPlain))
                        EXPECT_TRUE(std::isnan(vLanes[j])) << "seed " << nSeed << ", segment " << j << " of " << n;
                    else
                        EXPECT_EQ(uLanes, uPlain) << "seed " << nSeed << ", segment " << j << " of " << n;
                }
            }
        }
}

// Bones shaped again after a build over the last shaping's bones (more, as many or fewer) are,
// field for field and link for link, those of a branch shaping them for the first time.
TEST_F(BranchBonesTest, BonesShapedAgainAreTheFreshOnes)
{
    std::function<void(const CBone&, std::string&)> dump = [&](const CBone& bone, std::string& out) {
        float afWords[10] = {bone.m_afStart[0],        bone.m_afStart[1],    bone.m_afStart[2], bone.m_afEnd[0],
                             bone.m_afEnd[1],          bone.m_afEnd[2],      bone.m_fRadius,    bone.m_fMass,
                             bone.m_fMassWithChildren, bone.m_fStartPosition};
        uint32_t auBits[10] = {};
        std::memcpy(auBits, afWords, sizeof afWords);
        out += std::to_string(bone.m_nId) + "<" + std::to_string(bone.m_nParentId) + " d" +
               std::to_string(bone.m_nDepth) + " n" + std::to_string(bone.m_nNumChildren) + " b" +
               std::to_string(bone.m_bBreakable) + " c" + std::to_string(bone.m_vChildren.size());
        for (uint32_t u : auBits)
            out += " " + std::to_string(u);
        out += "\n";
        for (const CBone* pChild : bone.m_vChildren)
            if (pChild != nullptr)
                dump(*pChild, out);
    };
    // A branch of nBones with a child of two at its middle, its skeleton built.
    const auto skeleton = [&](CBranchNode* p, int nBones, CBranchNode*& pChild) {
        Absolute(p, nBones);
        PlaceStraight(p, 10.0f, 0.5f, 41);
        p->BuildGeometry();
        if (pChild == nullptr)
        {
            pChild = Built(2.0f, 0.2f, p);
            pChild->SetAbsoluteStartPercent(0.5f);
            Absolute(pChild, 2);
        }
        pChild->BuildGeometry();
        CBone root;
        CBone::BuildSkeleton(p, root, 1.0, false);
        std::string out;
        dump(root, out);
        return out;
    };
    const struct
    {
        int nFirst;
        int nAgain;
    } kCases[] = {{3, 3}, {6, 2}, {2, 6}, {4, 0}, {0, 3}};
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(testing::Message() << c.nFirst << " bones, then " << c.nAgain);
        CBranchNode* pChild = nullptr;
        CBranchNode* p = NewBranch();
        skeleton(p, c.nFirst, pChild);
        const std::string again = skeleton(p, c.nAgain, pChild);
        CBranchNode* pFreshChild = nullptr;
        const std::string fresh = skeleton(NewBranch(), c.nAgain, pFreshChild);
        EXPECT_EQ(p->m_sLod0.m_vBones.size(), static_cast<size_t>(c.nAgain));
        EXPECT_EQ(again, fresh);
    }
}

// The skeleton with the children's subtrees built apart (on the workers): bone for bone the one
// the serial walk builds when every subtree is given the ids it takes; refused, for a serial
// build again, when one is given another count.
TEST_F(BranchBonesTest, SplitSkeletonIsTheSerialOneOrRefused)
{
    std::function<void(const CBone&, std::string&)> dump = [&](const CBone& bone, std::string& out) {
        uint32_t u = 0;
        std::memcpy(&u, &bone.m_fMassWithChildren, sizeof(u));
        out += std::to_string(bone.m_nId) + "<" + std::to_string(bone.m_nParentId) + " d" +
               std::to_string(bone.m_nDepth) + " n" + std::to_string(bone.m_nNumChildren) + " m" + std::to_string(u) + "\n";
        for (const CBone* pChild : bone.m_vChildren)
            if (pChild != nullptr)
                dump(*pChild, out);
    };
    const struct
    {
        const char* m_pszName;
        int m_nShort;  // the child whose subtree is given one id too few; -1: none
    } kCases[] = {{"every count as taken", -1}, {"one subtree given one id too few", 2}};
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.m_pszName);
        CBranchNode* p = NewBranch();
        Absolute(p, 3);
        PlaceStraight(p, 10.0f, 0.5f, 41);
        p->BuildGeometry();
        // Children along the parent with 0, 1 and 2 bones, the one without bones first at its
        // carrier bone; one child with a child of its own.
        std::vector<CBranchNode*> vChildren;
        for (int k = 0; k < 6; ++k)
        {
            CBranchNode* pChild = Built(3.0f, 0.2f, p);
            pChild->SetAbsoluteStartPercent(0.1f + 0.15f * static_cast<float>(k));
            Absolute(pChild, k % 3);
            vChildren.push_back(pChild);
        }
        CBranchNode* pGrandchild = Built(1.5f, 0.1f, vChildren[4]);
        Absolute(pGrandchild, 2);

        CBone serial;
        CBone::BuildSkeleton(p, serial, 1.0, false);
        std::string expected;
        dump(serial, expected);
        std::vector<CBone::SSubtree> vSubtrees;
        for (size_t k = 0; k < vChildren.size(); ++k)
        {
            int32_t nIds = static_cast<int32_t>(vChildren[k]->m_sLod0.m_vBones.size());
            if (k == 4)
                nIds += static_cast<int32_t>(pGrandchild->m_sLod0.m_vBones.size());
            if (static_cast<int>(k) == c.m_nShort)
                --nIds;
            vSubtrees.push_back({vChildren[k], nIds});
        }
        ASSERT_EQ(pGrandchild->m_sLod0.m_vBones.size(), 2u);
        ASSERT_EQ(std::count(expected.begin(), expected.end(), '\n'), 1 + 3 + 6 + 2);

        CBone split;
        const bool bBuilt = CBone::BuildSkeletonSplit(p, split, 1.0, false, vSubtrees);
        if (c.m_nShort < 0)
        {
            ASSERT_TRUE(bBuilt);
            std::string actual;
            dump(split, actual);
            EXPECT_EQ(actual, expected);
        }
        else
        {
            EXPECT_FALSE(bBuilt);
        }
    }
}

}  // namespace

// The export pass: one chunk of the skin whose vertices ride the bone of their ring (the bone
// the branch hangs on before the first), and every bone registered; a skinless branch hands over
// its bones only.
TEST_F(BranchBonesTest, ExportBindsEveryVertexToTheBoneOfItsRing)
{
    for (float fVisibility : {1.0f, 0.49f})
    {
        SCOPED_TRACE(testing::Message() << "visibility " << fVisibility);
        CBranchNode* p = NewBranch();
        Absolute(p, 3);
        SetFloat(p, kSkinVisibility, fVisibility);
        PlaceStraight(p, 9.0f, 0.5f, 31);
        p->BuildGeometry();
        CBone root;
        Bones(p, root);
        ASSERT_EQ(p->m_sLod0.m_vBones.size(), 3u);
        CTreeGeometry geometry(&m_model, SExportSettings{});
        p->AddToExportGeometry(geometry);
        EXPECT_EQ(geometry.m_mapBones.size(), 3u);
        if (fVisibility < 0.5f)
        {
            EXPECT_TRUE(geometry.m_vecChunks.empty());
            continue;
        }
        ASSERT_EQ(geometry.m_vecChunks.size(), 1u);
        EXPECT_EQ(geometry.m_vecChunks.front().m_pMesh, &p->m_sLod0.m_cSkin);
        EXPECT_EQ(geometry.m_vecChunks.front().m_eGeometryType, kExportBranch);
        const std::vector<CBone>& bones = p->m_sLod0.m_vBones;
        for (const SSpineVertex& v : p->m_sLod0.m_vSpine)
        {
            int32_t nExpected = 0;  // the root bone carries the base ring
            for (const CBone& bone : bones)
                if (v.m_fParameter > 0.0f && bone.m_fStartPosition <= v.m_fParameter)
                    nExpected = bone.m_nId;
            for (int i = 0; i < v.m_nRingCount; ++i)
                ASSERT_EQ(p->m_sLod0.m_cSkin.m_pSideRecords[v.m_nRingStart + i].m_nBoneId, nExpected)
                    << "ring at " << v.m_fParameter;
        }
        EXPECT_EQ(p->m_sLod0.m_cSkin.m_pSideRecords[p->m_sLod0.m_cSkin.m_uiNumVertices - 1].m_nBoneId,
                  bones.back().m_nId);
    }
}
