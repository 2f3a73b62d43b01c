// The subdivision cage of SubD branches: the input for the cage node, the attachment faces and
// their smoothing, and the hole a parent cuts for a child (hits, misses, conflicts, rings).
#include <cmath>

#include "tests/dadedor/branch/BranchFixture.h"

namespace {

// Used both as the index for SetFloat and as the curve index for SampleCurve, so the two must
// refer to the same record.
constexpr int kRelaxScale = 103;

using CCageRoot = CTestCageRoot;

// The tests build a parent, which fills its cage, and then call Cut to take a hole out of it the
// way a child would. Cuts change the face flags kept in the parent's cage, so the order of calls
// within a test matters. The results seen here are 0 for a cut, 1 for a hole that overlaps another
// or does not close, 3 for a ray that hits nothing and 4 for no usable cage.
class BranchCageTest : public BranchTest
{
protected:
    void TearDown() override
    {
        // Every node leaves its parent while all of them are still alive; the base class then
        // deletes them and empties the list.
        for (CNode* p : m_vOwned)
            p->LinkTo(nullptr, true);
        BranchTest::TearDown();
    }

    // A SubD branch of length 10 and radius 1 along z under the cage root.
    CBranchNode* SubdBranch(CNode* pParent, float fRelax = 1.0f, int nSkinType = CBranchNode::SKIN_SUBD_ARBITRARY)
    {
        CBranchNode* p = NewBranch();
        p->LinkTo(pParent, true);
        SetInt(p, BranchValue::SKIN_TYPE, nSkinType);
        SetFloat(p, kRelaxScale, fRelax);
        p->m_bSubdivisionSkin = true;
        // The build writes its quad indices into this input, and the tests read them back from
        // there to check the cage.
        p->m_pSubdivision = std::make_unique<SBranchSubdivisionInput>();
        PlaceStraight(p, 10.0f, 1.0f);
        return p;
    }

    // The frame of a child leaving the z axis along +x at height z: its Y row points outward.
    static LumMatrix3 OutwardFrame()
    {
        LumMatrix3 m;
        m.SetRow(0, LumVector3{0.0f, 1.0f, 0.0f});
        m.SetRow(1, LumVector3{1.0f, 0.0f, 0.0f});
        // Z points down because Y x X gives -Z; this keeps the frame right-handed with its Y row
        // along +x.
        m.SetRow(2, LumVector3{0.0f, 0.0f, -1.0f});
        return m;
    }

    struct SCut
    {
        // Starts at a value that no test expects, so a result that was never written cannot pass
        // for a real one.
        int nResult = -1;
        LumVector3 start;
        float fAngle = 0.0f;
        std::vector<SCageVertexRecord> vRing;
        std::vector<uint32_t> vCut;
        float fPeriod = 0.0f;
    };
    static SCut Cut(CBranchNode* p, LumVector3 start, float fRadius, bool bRect = false)
    {
        SCut c;
        c.start = start;
        // The start is passed as a variable because the call moves it onto the cage; the copy in
        // the result lets a test see where it went.
        c.nResult = p->BuildSubdivisionCage(c.start, OutwardFrame(), fRadius, 0.0f, 0.0f, bRect, c.fAngle, c.vRing,
                                            c.vCut, c.fPeriod);
        return c;
    }

    CCageRoot m_root;
};

TEST_F(BranchCageTest, WithoutACageNodeTheGeometryIsCleared)
{
    // This root's kind carries no cage, unlike that of CTestCageRoot, so the branch finds none
    // above it.
    CTestRootNode plain;
    CBranchNode* p = SubdBranch(&plain);
    p->BuildGeometry();
    EXPECT_EQ(p->m_sLod0.m_cSkin.m_uiNumVertices, 0u);
    EXPECT_TRUE(p->m_sLod0.m_vSpine.empty());
    EXPECT_TRUE(p->m_pCage == nullptr || p->m_pCage->m_vFaces.empty());
    EXPECT_EQ(Cut(p, {2.0f, 0.0f, 5.0f}, 0.3f).nResult, 4);
}

TEST_F(BranchCageTest, PolygonAndSpineOnlySkinsBuildNoCage)
{
    for (int nType : {CBranchNode::SKIN_POLYGONS, CBranchNode::SKIN_SPINE_ONLY})
    {
        // The subdivision flag and input are set here as well, so the skin type alone is what
        // prevents the cage.
        CBranchNode* p = SubdBranch(&m_root, 1.0f, nType);
        p->BuildGeometry();
        EXPECT_TRUE(p->m_pCage == nullptr) << nType;
    }
    EXPECT_TRUE(m_root.m_vSources.empty());
}

TEST_F(BranchCageTest, InputHasOneFacePerQuadAndRelaxWeightsByRing)
{
    for (float fRelax : {1.0f, 0.0f})
    {
        // AddSource appends, so without this the second pass would find two sources.
        m_root.m_vSources.clear();
        CBranchNode* p = SubdBranch(&m_root, fRelax);
        p->BuildGeometry();
        ASSERT_TRUE(p->m_pCage != nullptr);
        const SBranchCage& cage = *p->m_pCage;
        const CNodeSkin& skin = p->m_sLod0.m_cSkin;
        // The quad list is flat with four indices per face: 24 indices make 6 faces.
        ASSERT_EQ(cage.m_vFaces.size() * 4, p->m_pSubdivision->m_vQuads.size());
        ASSERT_EQ(cage.m_vVertices.size(), skin.m_uiNumVertices);
        ASSERT_EQ(m_root.m_vSources.size(), 1u);
        EXPECT_EQ(m_root.m_vSources[0], p);
        for (size_t q = 0; q < cage.m_vFaces.size(); ++q)
        {
            const SCageFaceRecord& f = cage.m_vFaces[q];
            ASSERT_EQ(f.m_pOwner, p);
            ASSERT_EQ(f.m_ucFree, 1);
            ASSERT_EQ(f.m_ucOwn, 1);
            ASSERT_EQ(cage.m_vQuads[q].m_ucFlag, 1);
            for (int k = 0; k < 4; ++k)
            {
                const uint32_t t = cage.m_vQuads[q].m_auiIndices[k];
                ASSERT_LT(t, skin.m_uiNumVertices);
                const LumVector3 d = f.CornerPosition(k) - skin.m_pVertices[t].m_vPosition;
                // Compared without tolerance, since the corners are expected to be exact copies of
                // the skin positions.
                ASSERT_EQ(d.Length(), 0.0f);
            }
        }
        for (const SSpineVertex& v : p->m_sLod0.m_vSpine)
        {
            // The weight grows with the square root of the parameter: radius 1, parameter 0.25,
            // curve value 1 and scale 1 give 0.5. The ring at parameter 0 gets 0, and a scale of 0
            // gives 0 everywhere.
            const float w = v.m_fRadius * std::sqrt(v.m_fParameter) * p->SampleCurve(kRelaxScale, v.m_fParameter) * fRelax;
            EXPECT_NEAR(cage.m_vVertices[v.m_nRingStart].m_fRelaxWeight, w, 1e-5f) << v.m_fParameter;
        }
    }
}

TEST_F(BranchCageTest, ChildCutsAClosedHoleAndSiblingsConflict)
{
    CBranchNode* p = SubdBranch(&m_root);
    p->BuildGeometry();
    ASSERT_TRUE(p->m_pCage != nullptr);
    // Each cut takes faces away from the next, so the outcome for one child depends on those
    // before it.
    EXPECT_TRUE(p->ComputesSequentially());

    // The start lies inside the branch of radius 1 and the ray leaves along +x, so it meets the
    // wall at an x between 0.5 and about 1 and keeps its height.
    SCut first = Cut(p, {0.5f, 0.0f, 5.0f}, 0.4f);
    ASSERT_EQ(first.nResult, 0);
    EXPECT_GT(first.start.x, 0.5f) << "the start moves onto the cage";
    EXPECT_LT(first.start.x, 1.01f);
    EXPECT_NEAR(first.start.z, 5.0f, 1e-4f);
    ASSERT_FALSE(first.vCut.empty());
    EXPECT_GE(first.vRing.size(), 4u);
    for (uint32_t i : first.vCut)
    {
        // One index serves both lists: faces and quads run in parallel and must be marked
        // together.
        EXPECT_EQ(p->m_pCage->m_vFaces[i].m_ucFree, 0);
        EXPECT_EQ(p->m_pCage->m_vQuads[i].m_ucFlag, 0);
    }
    EXPECT_FLOAT_EQ(first.fPeriod, p->m_pCage->m_fRingTexturePeriod);

    // A sibling just above hits the first free face there and overlaps the hole.
    int nSibling = 3;
    // Moves up in small steps for as long as the ray finds no free face, and stops at the first
    // other result. If none came before 7, the 3 would remain and fail the check below.
    for (float z = 5.05f; z < 7.0f && nSibling == 3; z += 0.05f)
        nSibling = Cut(p, {0.5f, 0.0f, z}, 0.4f).nResult;
    EXPECT_EQ(nSibling, 1);
    // One elsewhere still cuts.
    EXPECT_EQ(Cut(p, {0.5f, 0.0f, 8.0f}, 0.3f).nResult, 0);
    // Rectangular attachments grow the region by faces with three corners in it.
    SCut rect = Cut(p, {0.5f, 0.0f, 2.0f}, 0.3f, true);
    EXPECT_EQ(rect.nResult, 0);

    // The next build of the parent frees its faces again.
    p->BuildGeometry();
    // The same cut as the first one succeeds again, which it could not if the old hole were still
    // marked.
    EXPECT_EQ(Cut(p, {0.5f, 0.0f, 5.0f}, 0.4f).nResult, 0);
}

TEST_F(BranchCageTest, ARayThatMissesTheCageFindsNoSpot)
{
    CBranchNode* p = SubdBranch(&m_root);
    p->BuildGeometry();
    // Height 50 is far beyond the tip at 10, and the ray is horizontal, so it can never meet the
    // cage.
    EXPECT_EQ(Cut(p, {0.5f, 0.0f, 50.0f}, 0.4f).nResult, 3);
    // This flag alone turns a spot that would otherwise take a cut into result 4.
    p->m_pCage->m_bFailedAttach = true;
    EXPECT_EQ(Cut(p, {0.5f, 0.0f, 5.0f}, 0.4f).nResult, 4);
}

TEST_F(BranchCageTest, BoundaryThatDoesNotCloseEndsTheWalk)
{
    // Two faces that touch in one corner only: the boundary passes that corner twice.
    CBranchNode* p = SubdBranch(&m_root);
    // The branch is not built; the cage is filled by hand so that it holds these two faces and
    // nothing else.
    p->m_pCage = std::make_unique<SBranchCage>();
    SBranchCage& cage = *p->m_pCage;
    const LumVector3 pts[7] = {{1, -1, 0}, {1, 0, 0}, {1, 0, 1}, {1, -1, 1}, {1, 1, 1}, {1, 1, 2}, {1, 0, 2}};
    for (const LumVector3& q : pts)
    {
        SCageVertexRecord v;
        v.m_vecPosition = q;
        cage.m_vVertices.push_back(v);
    }
    // Both quads use point 2, at (1, 0, 1), and share no edge, so all eight edges belong to the
    // boundary.
    const uint32_t quads[2][4] = {{0, 1, 2, 3}, {2, 4, 5, 6}};
    for (const auto& q : quads)
    {
        SCageFaceRecord f;
        SCageQuadRecord r;
        for (int k = 0; k < 4; ++k)
        {
            f.SetCornerPosition(k, pts[q[k]]);
            r.m_auiIndices[k] = q[k];
        }
        r.m_ucFlag = 1;
        cage.m_vFaces.push_back(f);
        cage.m_vQuads.push_back(r);
    }
    // Both faces face +x: the ray from the outside along -x hits them.
    LumMatrix3 inward;
    inward.SetRow(0, LumVector3{0.0f, 1.0f, 0.0f});
    inward.SetRow(1, LumVector3{-1.0f, 0.0f, 0.0f});
    inward.SetRow(2, LumVector3{0.0f, 0.0f, 1.0f});
    // Swapping corners 1 and 3 reverses the winding. The index records get the same swap, so that
    // corner k and index k still name the same point.
    for (auto& f : cage.m_vFaces)
        std::swap(f.m_aafCorners[1], f.m_aafCorners[3]);
    for (auto& r : cage.m_vQuads)
        std::swap(r.m_auiIndices[1], r.m_auiIndices[3]);
    // Aims straight at the shared corner. Radius 5 takes in both faces whole, as no point is more
    // than about 1.42 from that corner.
    LumVector3 start{2.0f, 0.0f, 1.0f};
    float fAngle = 0.0f, fPeriod = 0.0f;
    std::vector<SCageVertexRecord> vRing;
    std::vector<uint32_t> vCut;
    const int n = p->BuildSubdivisionCage(start, inward, 5.0f, 0.0f, 0.0f, false, fAngle, vRing, vCut, fPeriod);
    EXPECT_EQ(n, 1);
    // Eight is the number of edges the two quads have together; a longer ring would mean that the
    // walk had gone round again.
    EXPECT_LE(vRing.size(), 8u);
}

TEST_F(BranchCageTest, AttachmentFacesJoinTheFirstRingToTheHole)
{
    for (float fRelax : {1.0f, 0.0f})
    {
        CBranchNode* c = SubdBranch(&m_root, fRelax);
        // A first build without a hole supplies the ring size and the vertices from which the hole
        // ring is made.
        c->BuildGeometry();
        const SpineVertexList& spine = c->m_sLod0.m_vSpine;
        // The ring count includes a closing vertex, so the number of gaps between distinct
        // vertices is one less.
        const int n = spine.front().m_nRingCount - 1;
        ASSERT_GE(n, 3);
        // A hole ring just below the first ring, wider and uneven.
        std::vector<SCageVertexRecord> vRing;
        for (int j = 0; j < n; ++j)
        {
            SCageVertexRecord v = c->m_pCage->m_vVertices[spine.front().m_nRingStart + j];
            // Even vertices move out by 1.5 and odd ones by 1.8; this unevenness is what gives the
            // smoothing something to correct.
            const float fScale = 1.5f + 0.3f * static_cast<float>(j % 2);
            v.m_vecPosition = LumVector3{v.m_vecPosition.x * fScale, v.m_vecPosition.y * fScale, -0.2f};
            vRing.push_back(v);
        }
        // The ring is stored in the cage before the second build, which has to keep it and join it
        // to the branch.
        c->m_pCage->m_vAttachRing = vRing;
        c->BuildGeometry();
        const SBranchCage& cage = *c->m_pCage;
        const size_t b = static_cast<size_t>(n);
        // One attachment face per gap comes first, followed by the branch's own: 8 gaps and 160
        // quad indices would give 48 faces.
        ASSERT_EQ(cage.m_vFaces.size(), b + c->m_pSubdivision->m_vQuads.size() / 4);
        ASSERT_EQ(cage.m_vVertices.size(), c->m_sLod0.m_cSkin.m_uiNumVertices + b);
        float fOffset = 0.0f;
        for (size_t j = 0; j < b; ++j)
        {
            const SCageFaceRecord& f = cage.m_vFaces[j];
            EXPECT_EQ(f.m_ucOwn, 0);
            EXPECT_EQ(f.m_ucFree, 1);
            const LumVector3 d = f.CornerPosition(2) - vRing[j].m_vecPosition;
            EXPECT_EQ(d.Length(), 0.0f);
            const uint32_t a = c->m_sLod0.m_cSkin.m_uiNumVertices;
            // Hole vertices follow the skin's in the cage's list, so with 99 skin vertices hole
            // vertex 2 has index 101.
            EXPECT_EQ(cage.m_vQuads[j].m_auiIndices[2], static_cast<uint32_t>(j) + a);
            for (int k = 0; k < 2; ++k)
                fOffset += std::fabs(f.m_aafCorners[k][CageCorner::OFFSET]) + std::fabs(f.m_aafCorners[k][CageCorner::OFFSET + 1]);
        }
        if (fRelax == 0.0f)
            EXPECT_EQ(fOffset, 0.0f) << "relax scale 0 leaves the corners in place";
        else
            EXPECT_GT(fOffset, 0.0f);
    }
}

TEST_F(BranchCageTest, EvenRingNeedsNoSmoothing)
{
    CBranchNode* c = SubdBranch(&m_root);
    c->BuildGeometry();
    const SpineVertexList& spine = c->m_sLod0.m_vSpine;
    const int n = spine.front().m_nRingCount - 1;
    std::vector<SCageVertexRecord> vRing;
    for (int j = 0; j < n; ++j)
    {
        // Every gap midpoint on one circle below the first ring.
        SCageVertexRecord v = c->m_pCage->m_vVertices[spine.front().m_nRingStart + j];
        const float a = 6.28318530718f * static_cast<float>(j) / static_cast<float>(n);
        const LumVector3 M{1.3f * std::cos(a), 1.3f * std::sin(a), -0.25f};
        // Mirrors the ring vertex through M so that M is their midpoint: vertex (1, 0, 0) and M
        // (1.3, 0, -0.25) give (1.6, 0, -0.5).
        v.m_vecPosition = M * 2.0f - v.m_vecPosition;
        vRing.push_back(v);
    }
    c->m_pCage->m_vAttachRing = vRing;
    c->BuildGeometry();
    // The first n faces are the attachment faces. The relax scale is 1 here, so zero offsets come
    // from the even shape and not from smoothing being switched off.
    for (size_t j = 0; j < static_cast<size_t>(n); ++j)
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(c->m_pCage->m_vFaces[j].m_aafCorners[k][CageCorner::OFFSET], 0.0f, 1e-6f);
}

}  // namespace
