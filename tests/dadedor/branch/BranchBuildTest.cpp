// The geometry step (visibility switch, cleared geometry, material from the surface node) and
// decorator shells copied from their parent's skin.
#include <cmath>

#include "tests/dadedor/branch/BranchFixture.h"

namespace {

// SetFloat passes this number to SetNodeValue as the index of the value to write, so it has to
// match the position of the visibility record in the node's property records.
constexpr int kSkinVisibility = 137;

// Nodes come from NewBranch, which hands them to the fixture for deletion, so no test frees one.
// The tests call BuildGeometry on the node rather than the fixture's Build, which runs the spine
// and skin steps directly. BuiltParent here hides the fixture's template of the same name, which
// makes a longer parent with other samples.
class BranchBuildTest : public BranchTest
{
protected:
    // A built parent of length 10 and radius 1 and a decorator child on it.
    CBranchNode* BuiltParent(float fLength = 10.0f, float fRadius = 1.0f)
    {
        CBranchNode* p = NewBranch();
        // Placement has to come before the build: it supplies the spine samples and sets
        // STATE_VALID_POSITION, and without either BuildGeometry leaves no skin.
        PlaceStraight(p, fLength, fRadius);
        p->BuildGeometry();
        return p;
    }
    CBranchNode* Decorator(CBranchNode* pParent, float fPosition, float fScale)
    {
        CBranchNode* d = NewBranch();
        d->LinkTo(pParent, true);
        SetBool(d, BranchValue::DECORATOR_ENABLED, true);
        SetFloat(d, BranchValue::DECORATOR_POSITION, fPosition);
        SetFloat(d, BranchValue::DECORATOR_SCALE, fScale);
        // A decorator gets no samples of its own, so PlaceStraight is not called and the flag it
        // would set is set by hand. The tests that expect the build to withdraw the position
        // depend on it being there first.
        d->m_ucStateFlags |= CNode::STATE_VALID_POSITION;
        return d;
    }
    // Distance of a skin vertex from the spine axis (the straight parent runs along z).
    static float AxisDistance(const CSkinVertex& v) { return std::hypot(v.m_vPosition.x, v.m_vPosition.y); }

    static void ExpectIndicesInside(const CNodeSkin& skin)
    {
        // The assertion ends only this helper at the first bad index; the calling test goes on.
        for (uint32_t i = 0; i < skin.m_uiNumIndices; ++i)
            ASSERT_LT(skin.m_pIndices[i], skin.m_uiNumVertices) << "index " << i;
    }
};

TEST_F(BranchBuildTest, VisibilityBelowHalfKeepsTheSpineAndDropsTheSkin)
{
    struct
    {
        // The first two cases sit on either side of the limit: 0.49 drops the skin and 0.5 already
        // keeps it.
        float fVisibility;
        bool bSkin;
    } cases[] = {{0.49f, false}, {0.5f, true}, {1.0f, true}, {0.0f, false}};
    for (const auto& c : cases)
    {
        CBranchNode* p = NewBranch();
        SetFloat(p, kSkinVisibility, c.fVisibility);
        PlaceStraight(p, 10.0f, 1.0f);
        p->BuildGeometry();
        SCOPED_TRACE(c.fVisibility);
        EXPECT_GE(p->m_sLod0.m_vSpine.size(), 2u);
        EXPECT_FLOAT_EQ(p->m_fLod0Length, p->m_sLod0.m_fLength);
        EXPECT_GT(p->m_fLod0Length, 9.9f);
        // The record flag, HasSkin and the two counts must all tell the same story, or a reader of
        // one would use a skin that another calls absent.
        EXPECT_EQ((p->m_sLod0.m_ucFlags & SBranchLodRecord::FLAG_NO_SKIN) == 0, c.bSkin);
        EXPECT_EQ(p->HasSkin(), c.bSkin);
        EXPECT_EQ(p->m_sLod0.m_cSkin.m_uiNumVertices > 0, c.bSkin);
        EXPECT_EQ(p->m_sLod0.m_cSkin.m_uiNumIndices > 0, c.bSkin);
        EXPECT_EQ(p->m_sLod0.m_cBlendSkin.m_uiNumVertices, 0u);
    }
}

TEST_F(BranchBuildTest, NoSpineSamplesClearTheGeometry)
{
    CBranchNode* p = BuiltParent();
    // Proves that the first build filled the skin, so the zero count further down can only come
    // from the second build clearing it. The position stays valid; only the samples are gone.
    ASSERT_GT(p->m_sLod0.m_cSkin.m_uiNumVertices, 0u);
    p->m_vSpineSamples.clear();
    p->BuildGeometry();
    EXPECT_TRUE(p->m_sLod0.m_vSpine.empty());
    EXPECT_EQ(p->m_sLod0.m_cSkin.m_uiNumVertices, 0u);
    EXPECT_FALSE(p->HasSkin());
    EXPECT_TRUE(Messages().empty());
}

TEST_F(BranchBuildTest, WithoutValidPositionNothingIsBuilt)
{
    CBranchNode* p = NewBranch();
    PlaceStraight(p, 10.0f, 1.0f);
    // Cleared after PlaceStraight because that call sets it. The samples remain, so the flag alone
    // is what stops the build.
    p->m_ucStateFlags &= ~CNode::STATE_VALID_POSITION;
    p->BuildGeometry();
    EXPECT_TRUE(p->m_sLod0.m_vSpine.empty());
    EXPECT_FALSE(p->HasSkin());
}

TEST_F(BranchBuildTest, MaterialComesFromTheFirstAncestorWithASkin)
{
    CBranchNode* a = BuiltParent();
    a->m_nMaterialId = 7;
    CBranchNode* spineOnly = NewBranch();
    spineOnly->LinkTo(a, true);
    SetInt(spineOnly, BranchValue::SKIN_TYPE, CBranchNode::SKIN_SPINE_ONLY);
    CBranchNode* c = NewBranch();
    c->LinkTo(spineOnly, true);
    PlaceStraight(c, 2.0f, 0.2f);
    c->BuildGeometry();
    // The search passes over the spine-only node itself and ends at its parent, which is why
    // material 7 reaches the grandchild.
    EXPECT_EQ(spineOnly->GetSurfaceNode(), a);
    EXPECT_EQ(c->m_nMaterialId, 7);

    CBranchNode* own = NewBranch();
    own->LinkTo(c, true);
    // Set before the build and different from the 7 of its parent, so an overwrite would show.
    own->m_nMaterialId = 3;
    PlaceStraight(own, 1.0f, 0.1f);
    own->BuildGeometry();
    EXPECT_EQ(own->m_nMaterialId, 3) << "a resolved material is kept";
}

TEST_F(BranchBuildTest, DecoratorShellScalesTheParentsRings)
{
    CBranchNode* p = BuiltParent();
    const CNodeSkin& parentSkin = p->m_sLod0.m_cSkin;
    struct
    {
        // The last case shows the lower limit: a vertex at distance 1 moves to 1.5 at scale 1.5,
        // but at scale 0.5 it stays at 1, since scales below 1 act as 1.
        float fScale;
        float fFactor;
    } cases[] = {{2.0f, 2.0f}, {1.5f, 1.5f}, {1.0f, 1.0f}, {0.5f, 1.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fScale);
        CBranchNode* d = Decorator(p, 1.0f, c.fScale);
        d->BuildGeometry();
        ASSERT_TRUE(d->HasSkin());
        EXPECT_TRUE(d->HasValidPosition());
        const SBranchLodRecord& r = d->m_sLod0;
        ASSERT_EQ(r.m_vSpine.size(), p->m_sLod0.m_vSpine.size()) << "position 1 copies the whole parent";
        EXPECT_FLOAT_EQ(d->GetLength(), p->m_sLod0.m_vSpine.back().m_fLength);
        ASSERT_GT(r.m_cSkin.m_uiNumIndices, 0u);
        ExpectIndicesInside(r.m_cSkin);
        for (const SSpineVertex& v : r.m_vSpine)
            for (int j = 0; j < v.m_nRingCount; ++j)
            {
                // One index addresses both skins. That works because position 1 copies every ring,
                // so the shell's vertices keep the parent's order.
                const uint32_t t = static_cast<uint32_t>(v.m_nRingStart + j);
                const float fParent = AxisDistance(parentSkin.m_pVertices[t]);
                ASSERT_NEAR(AxisDistance(r.m_cSkin.m_pVertices[t]), fParent * c.fFactor, 1e-4f) << "vertex " << t;
                // Scaling acts across the spine only; the height along it stays the parent's.
                ASSERT_NEAR(r.m_cSkin.m_pVertices[t].m_vPosition.z, parentSkin.m_pVertices[t].m_vPosition.z, 1e-4f);
            }
        // The start radius is that of the parent's unscaled ring, even when the shell is drawn at
        // scale 2.
        EXPECT_NEAR(d->m_fStartRadius, AxisDistance(parentSkin.m_pVertices[r.m_vSpine[0].m_nRingStart]), 1e-5f);
    }
}

TEST_F(BranchBuildTest, DecoratorCutsItsLastRingAtThePosition)
{
    CBranchNode* p = BuiltParent();
    const SpineVertexList& S = p->m_sLod0.m_vSpine;
    // Four vertices make sure that S[2] is not the parent's tip, so the cut falls inside the
    // spine.
    ASSERT_GE(S.size(), 4u);
    // Half-way between two parent vertices.
    const float h = 0.5f * (S[1].m_fParameter + S[2].m_fParameter);
    CBranchNode* d = Decorator(p, h, 1.0f);
    d->BuildGeometry();
    ASSERT_TRUE(d->HasSkin());
    const SpineVertexList& D = d->m_sLod0.m_vSpine;
    // Two parent vertices lie before the cut and one is made at it. With S[1] at length 1 and S[2]
    // at length 2, the shell would end at 1.5.
    ASSERT_EQ(D.size(), 3u);
    const float fExpected = 0.5f * (S[1].m_fLength + S[2].m_fLength);
    EXPECT_NEAR(D.back().m_fLength, fExpected, 1e-4f);
    EXPECT_NEAR(d->GetLength(), fExpected, 1e-4f);
    // Parameters are rescaled to the shortened spine: the cut lies at h on the parent but at 1 on
    // the decorator.
    EXPECT_FLOAT_EQ(D.back().m_fParameter, 1.0f);
    EXPECT_NEAR(D.back().m_vecPosition.z, fExpected, 1e-4f);
    // The last ring lies half-way between the parent's rings.
    const CNodeSkin& skin = d->m_sLod0.m_cSkin;
    const CNodeSkin& parentSkin = p->m_sLod0.m_cSkin;
    for (int j = 0; j < D.back().m_nRingCount; ++j)
    {
        // Pairing by j needs both parent rings to have at least as many vertices as the cut ring.
        const float z1 = parentSkin.m_pVertices[S[1].m_nRingStart + j].m_vPosition.z;
        const float z2 = parentSkin.m_pVertices[S[2].m_nRingStart + j].m_vPosition.z;
        EXPECT_NEAR(skin.m_pVertices[D.back().m_nRingStart + j].m_vPosition.z, 0.5f * (z1 + z2), 1e-4f);
    }
    ExpectIndicesInside(skin);
}

TEST_F(BranchBuildTest, DecoratorAtPositionZeroIsTooShortWithoutAMessage)
{
    CBranchNode* p = BuiltParent();
    CBranchNode* d = Decorator(p, 0.0f, 1.5f);
    d->BuildGeometry();
    EXPECT_FALSE(d->HasSkin());
    // The build withdraws the flag that Decorator set, so later steps do not treat the empty shell
    // as placed.
    EXPECT_FALSE(d->HasValidPosition());
    EXPECT_FALSE(HasMessage("1Parent does not have a valid spine."));
}

TEST_F(BranchBuildTest, DecoratorWithoutAParentSpineReportsIt)
{
    CBranchNode* p = NewBranch();  // never built
    CBranchNode* d = Decorator(p, 0.5f, 1.5f);
    d->BuildGeometry();
    EXPECT_FALSE(d->HasSkin());
    EXPECT_FALSE(d->HasValidPosition());
    // HasMessage compares whole strings, so the leading 1 is part of the expected text.
    EXPECT_TRUE(HasMessage("1Parent does not have a valid spine."));

    CBranchNode* orphan = NewBranch();
    SetBool(orphan, BranchValue::DECORATOR_ENABLED, true);
    orphan->BuildGeometry();
    EXPECT_FALSE(orphan->HasSkin());
}

TEST_F(BranchBuildTest, DecoratorStaysInsideAParentSkinShorterThanItsRings)
{
    // A parent whose spine names rings beyond its skin (the skin was trimmed): the shell
    // copies only what exists and refers to nothing beyond its own vertices.
    CBranchNode* p = BuiltParent();
    const SpineVertexList& S = p->m_sLod0.m_vSpine;
    // Keeps the rings before the middle spine vertex. With ten spine vertices, rings 0 to 4 stay
    // while entries 5 to 9 still name starts at or past the end of the skin.
    const uint32_t uiTrim = static_cast<uint32_t>(S[S.size() / 2].m_nRingStart);
    p->m_sLod0.m_cSkin.SetVertexCount(uiTrim);
    CBranchNode* d = Decorator(p, 1.0f, 1.5f);
    d->BuildGeometry();
    EXPECT_TRUE(d->HasSkin());
    EXPECT_LE(d->m_sLod0.m_cSkin.m_uiNumVertices, uiTrim);
    ExpectIndicesInside(d->m_sLod0.m_cSkin);
}

}  // namespace
