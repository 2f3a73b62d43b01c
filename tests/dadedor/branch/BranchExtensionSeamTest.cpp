// The seam of an extension: the extension's first ring and its parent's last ring share their
// positions and their averaged frames. The skin build of the extension writes into the
// parent's ring, so the result must not depend on the order in which extensions of one parent
// are built (the model builds the nodes of one level in parallel), nor on how often one is
// rebuilt while its parent is not.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/dadedor/branch/BranchFixture.h"

namespace {

using namespace BranchValue;

class BranchExtensionSeamTest : public BranchTest
{
protected:
    void SetUp() override
    {
        BranchTest::SetUp();
        SetCurve(RADIUS_ABSOLUTE, 1);           // one radius along the whole spine
        SetCurve(RADIAL_SEGMENTS_ABSOLUTE, 1);  // so that the seam rings match
    }

    void TearDown() override
    {
        for (auto it = m_vLinked.rbegin(); it != m_vLinked.rend(); ++it)
            if (auto* pParent = (*it)->GetParent())
                pParent->RemoveChild(*it, true);
        BranchTest::TearDown();
    }

    // A trunk of length 10 and radius 1 at x with its skin built.
    CBranchNode* Trunk(float x = 0.0f)
    {
        CBranchNode* p = NewBranch();
        SetInt(p, RADIAL_SEGMENTS_ABSOLUTE, 9);
        PlaceStraight(p, 10.0f, 1.0f, 11, {x, 0.0f, 0.0f});
        Build(p);
        return p;
    }

    // An extension of the trunk's main spine, leaving its tip along the direction.
    CBranchNode* Extension(CBranchNode* pTrunk, LumVector3 dir)
    {
        CBranchNode* e = NewBranch();
        e->m_ucPlacementFlags |= CNode::PLACE_TIP_CHILD;
        e->m_nPlacementKey = -1;
        pTrunk->AddChild(e, true);
        m_vLinked.push_back(e);
        PlaceStraight(e, 5.0f, 1.0f, 11, pTrunk->m_vSpineSamples.back().m_vecPosition, dir);
        e->BuildSpine(e->m_sLod0, 0.0f);
        return e;
    }

    static void BuildSkin(CBranchNode* p) { p->BuildSkin(p->m_sLod0, 0.0f, 0, nullptr); }

    // The skin vertices of the node's level-0 skin as raw bytes.
    static std::vector<unsigned char> Bytes(const CBranchNode* p)
    {
        const CNodeSkin& skin = p->m_sLod0.m_cSkin;
        std::vector<unsigned char> v(sizeof(CSkinVertex) * skin.m_uiNumVertices);
        if (!v.empty())
            std::memcpy(v.data(), skin.m_pVertices, v.size());
        return v;
    }

    std::vector<CNode*> m_vLinked;
};

const LumVector3 kDirA{0.3f, 0.0f, 1.0f};
const LumVector3 kDirB{-0.2f, 0.35f, 1.0f};

// The seam is there: first ring of each extension on the parent's last ring.
TEST_F(BranchExtensionSeamTest, TwoExtensionsShareTheParentsLastRing)
{
    CBranchNode* t = Trunk();
    CBranchNode* a = Extension(t, kDirA);
    CBranchNode* b = Extension(t, kDirB);
    BuildSkin(a);
    BuildSkin(b);
    const SSpineVertex& tip = t->m_sLod0.m_vSpine.back();
    for (const CBranchNode* e : {a, b})
    {
        const SSpineVertex& first = e->m_sLod0.m_vSpine.front();
        ASSERT_EQ(first.m_nRingCount, tip.m_nRingCount);
        for (int i = 0; i < first.m_nRingCount; ++i)
            EXPECT_EQ(e->m_sLod0.m_cSkin.m_pVertices[first.m_nRingStart + i].m_vPosition,
                      t->m_sLod0.m_cSkin.m_pVertices[tip.m_nRingStart + i].m_vPosition);
    }
    // The first extension in the parent's child list owns the parent's side of the seam.
    const SSpineVertex& first = a->m_sLod0.m_vSpine.front();
    for (int i = 0; i < first.m_nRingCount; ++i)
        EXPECT_EQ(a->m_sLod0.m_cSkin.m_pVertices[first.m_nRingStart + i].m_vNormal,
                  t->m_sLod0.m_cSkin.m_pVertices[tip.m_nRingStart + i].m_vNormal)
            << i;
}

// Building the extensions in either order gives the same bytes in all three skins.
TEST_F(BranchExtensionSeamTest, SeamDoesNotDependOnTheBuildOrder)
{
    CBranchNode* t = Trunk();
    CBranchNode* a = Extension(t, kDirA);
    CBranchNode* b = Extension(t, kDirB);
    BuildSkin(a);
    BuildSkin(b);
    const std::vector<unsigned char> t1 = Bytes(t), a1 = Bytes(a), b1 = Bytes(b);

    Build(t);
    BuildSkin(b);
    BuildSkin(a);
    EXPECT_TRUE(Bytes(t) == t1) << "parent";
    EXPECT_TRUE(Bytes(a) == a1) << "first extension";
    EXPECT_TRUE(Bytes(b) == b1) << "second extension";
}

// Rebuilding an extension while its parent stays as it is changes nothing: the seam is made
// from the parent's ring as the parent built it, not from the seam of the build before.
TEST_F(BranchExtensionSeamTest, RebuildingAnExtensionIsIdempotent)
{
    CBranchNode* t = Trunk();
    CBranchNode* a = Extension(t, kDirA);
    BuildSkin(a);
    const std::vector<unsigned char> t1 = Bytes(t), a1 = Bytes(a);
    for (int k = 0; k < 3; ++k)
    {
        BuildSkin(a);
        EXPECT_TRUE(Bytes(t) == t1) << k;
        EXPECT_TRUE(Bytes(a) == a1) << k;
    }
    // A rebuilt parent starts from its own frames again.
    Build(t);
    BuildSkin(a);
    EXPECT_TRUE(Bytes(t) == t1);
    EXPECT_TRUE(Bytes(a) == a1);
}

// Many parents with two extensions each, the extensions built on 1 and on 8 threads (the two
// extensions of a parent on different threads): identical bytes.
TEST_F(BranchExtensionSeamTest, ParallelBuildMatchesSerial)
{
    constexpr int kParents = 32;
    std::vector<CBranchNode*> vTrunks, vExtensions;
    for (int k = 0; k < kParents; ++k)
    {
        CBranchNode* t = Trunk(3.0f * static_cast<float>(k));
        vTrunks.push_back(t);
        const float s = 0.01f * static_cast<float>(k);
        vExtensions.push_back(Extension(t, {kDirA.x + s, kDirA.y, kDirA.z}));
        vExtensions.push_back(Extension(t, {kDirB.x, kDirB.y - s, kDirB.z}));
    }
    std::vector<std::vector<unsigned char>> vReference;
    for (CBranchNode* e : vExtensions)
        BuildSkin(e);
    for (CBranchNode* t : vTrunks)
        vReference.push_back(Bytes(t));
    for (CBranchNode* e : vExtensions)
        vReference.push_back(Bytes(e));

    const int nCount = static_cast<int>(vExtensions.size());
    for (int nThreads : {1, 8, 8, 8})
        for (bool bReversed : {false, true})
        {
            SCOPED_TRACE(testing::Message() << nThreads << " threads" << (bReversed ? ", reversed" : ""));
            for (CBranchNode* t : vTrunks)
                Build(t);
#pragma omp parallel for schedule(static, 1) num_threads(nThreads)
            for (int j = 0; j < nCount; ++j)
                BuildSkin(vExtensions[static_cast<size_t>(bReversed ? nCount - 1 - j : j)]);
            size_t r = 0;
            for (CBranchNode* t : vTrunks)
                EXPECT_TRUE(Bytes(t) == vReference[r++]) << "trunk " << r - 1;
            for (CBranchNode* e : vExtensions)
                EXPECT_TRUE(Bytes(e) == vReference[r++]) << "extension " << r - 1 - kParents;
        }
}

}  // namespace
