// The cap builder on a hand-made branch end: a ring of e distinct vertices (plus the seam copy)
// around the Z axis at radius 1, the spine vertex at the origin, optionally a reserved border
// ring after it.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dadedor/details/Cap.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/node_core/SpineVertex.h"
#include "dadedor/tree_model/TreeModel.h"
#include "tests/support/TestFixtures.h"

namespace {

// The branch skin: the ring (e + 1 vertices) and, with bBorder, e + 1 more for the border.
struct SBranchEnd
{
    CNodeSkin skin;
    SSpineVertex vertex;

    SBranchEnd(uint32_t e, bool bBorder, float fRadius = 1.0f)
    {
        const uint32_t c = e + 1;
        skin.ReserveVertices(bBorder ? 2 * c : c);
        for (uint32_t k = 0; k < skin.m_uiNumVertices; ++k)
        {
            const float t = 6.2831855f * static_cast<float>(k % c) / static_cast<float>(e);
            skin.m_pVertices[k].m_vPosition = {fRadius * std::cos(t), fRadius * std::sin(t), 0.0f};
            skin.m_pVertices[k].m_vNormal = {std::cos(t), std::sin(t), 0.0f};
            skin.m_pVertices[k].m_afTexCoords[1] = 4.0f;
        }
        vertex.m_nRingStart = 0;
        vertex.m_nRingCount = static_cast<int32_t>(c);
        vertex.m_fRadius = fRadius;
    }
};

bool Finite(const CNodeSkin& skin)
{
    for (uint32_t i = 0; i < skin.m_uiNumVertices; ++i)
        for (int w = 0; w < 39; ++w)
            if (!std::isfinite(SkinWord(skin.m_pVertices[i], w)))
                return false;
    return true;
}

CCap MakeCap(SBranchEnd& end, int nRings)
{
    CCap cap;
    cap.m_pSpineVertex = &end.vertex;
    cap.m_nRingCount = nRings;
    cap.m_fScale = 1.0f;
    cap.m_fLengthToTip = 10.0f;
    return cap;
}

}  // namespace

// Ring and count cases: the vertex and triangle counts of the layout, and the degenerate rings
// that build an empty skin.
TEST(CapBuilderTest, RingCounts)
{
    struct SCase
    {
        uint32_t e;
        int nRings;
        uint32_t uiVertices, uiTriangles;
    };
    const SCase kCases[] = {
        {8, 2, 9, 8},            // one band of e triangles to the centre
        {8, 3, 17, 8 + 16},      // a ring band of 2e triangles, then the centre band
        {8, 1, 0, 0},            // a single ring builds nothing
        {2, 3, 0, 0},            // two distinct vertices are no ring
        {8, 0x7FFFFFFF, 8 * (CCap::kMaxRingCount - 1) + 1, 8 + 16 * (CCap::kMaxRingCount - 2)},  // held below the cap
    };
    for (const SCase& c : kCases)
    {
        SBranchEnd end(c.e, false);
        CCap cap = MakeCap(end, c.nRings);
        cap.Build(end.skin, nullptr, -3);
        EXPECT_EQ(cap.m_cSkin.m_uiNumVertices, c.uiVertices) << c.e << " " << c.nRings;
        EXPECT_EQ(cap.m_cSkin.m_uiNumIndices, 3 * c.uiTriangles) << c.e << " " << c.nRings;
        EXPECT_TRUE(Finite(cap.m_cSkin));
    }
}

// Slope 0 and no displacement: a flat disk in the ring's plane whose rim is the branch's last
// ring, texture coordinates on the circle of radius 0.5 x scale; the skin has no border ring.
TEST(CapBuilderTest, FlatDiskWithoutBorder)
{
    SBranchEnd end(8, true);
    const CSkinVertex border = end.skin.m_pVertices[12];
    CCap cap = MakeCap(end, 3);
    cap.m_fScale = 0.5f;
    cap.Build(end.skin, nullptr, -3);
    ASSERT_EQ(cap.m_cSkin.m_uiNumVertices, 17u);
    for (uint32_t i = 0; i < cap.m_cSkin.m_uiNumVertices; ++i)
        EXPECT_NEAR(cap.m_cSkin.m_pVertices[i].m_vPosition.z, 0.0f, 1e-6f);
    for (uint32_t j = 0; j < 8; ++j)
    {
        const CSkinVertex& v = cap.m_cSkin.m_pVertices[j];
        EXPECT_NEAR(std::hypot(v.m_afTexCoords[0] - 0.5f, v.m_afTexCoords[1] - 0.5f), 0.25f, 1e-5f);
        EXPECT_NEAR((v.m_vPosition - end.skin.m_pVertices[j].m_vPosition).Length(), 0.0f, 1e-6f);
        // The flat disk faces along the spine.
        EXPECT_NEAR(std::fabs(v.m_vNormal.z), 1.0f, 1e-4f);
    }
    EXPECT_EQ(end.skin.m_pVertices[12].m_vPosition.x, border.m_vPosition.x);
    EXPECT_EQ(end.skin.m_pVertices[12].m_vPosition.y, border.m_vPosition.y);
}

// With a slope the rim rises on one side and the branch's last ring follows it; with a border
// the branch keeps the displaced rim and the border ring takes the pulled-in, offset rim.
TEST(CapBuilderTest, SlopeAndBorder)
{
    SBranchEnd end(8, true);
    CCap cap = MakeCap(end, 3);
    cap.m_fSlope = 1.0f;
    cap.Build(end.skin, nullptr, -3);
    EXPECT_NEAR(end.skin.m_pVertices[0].m_vPosition.z, 1.0f, 1e-5f);  // d = 1 at angle 0
    EXPECT_NEAR(end.skin.m_pVertices[4].m_vPosition.z, 0.0f, 1e-5f);  // d = 0 opposite
    EXPECT_NEAR(end.skin.m_pVertices[8].m_vPosition.z, 1.0f, 1e-5f);  // the seam follows vertex 0
    EXPECT_GT(end.skin.m_pVertices[0].m_afTexCoords[1], 4.0f);         // V advanced by the rise

    SBranchEnd bordered(8, true);
    CCap withBorder = MakeCap(bordered, 3);
    withBorder.m_fBorder = 0.25f;
    withBorder.m_fOffset = 0.5f;
    withBorder.Build(bordered.skin, nullptr, -3);
    for (uint32_t j = 0; j <= 8; ++j)
    {
        const LumVector3 b = bordered.skin.m_pVertices[9 + j].m_vPosition;
        const LumVector3 rim = withBorder.m_cSkin.m_pVertices[j == 8 ? 0 : j].m_vPosition;
        EXPECT_NEAR((b - rim).Length(), 0.0f, 1e-5f);
        EXPECT_NEAR(b.z, 0.5f, 1e-5f);
        EXPECT_NEAR(std::hypot(b.x, b.y), 0.75f, 1e-5f);
        EXPECT_NEAR(std::hypot(bordered.skin.m_pVertices[j].m_vPosition.x, bordered.skin.m_pVertices[j].m_vPosition.y),
                    1.0f, 1e-5f);
    }
    EXPECT_TRUE(Finite(bordered.skin));
}

// Degenerate ends: a zero-radius tip (every ring vertex at the centre), a zero length to the
// tip with absolute V, a ring outside the skin, a border without the reserved ring.
TEST(CapBuilderTest, DegenerateEndsStayFinite)
{
    {
        SBranchEnd end(8, true, 0.0f);
        CCap cap = MakeCap(end, 4);
        cap.m_fBorder = 0.5f;
        cap.m_fOffset = 2.0f;
        cap.m_fSlope = 1.0f;
        cap.m_fLengthToTip = 0.0f;
        cap.m_sBaseLayer.m_bVAbsolute = true;
        cap.Build(end.skin, nullptr, -3);
        EXPECT_GT(cap.m_cSkin.m_uiNumVertices, 0u);
        EXPECT_TRUE(Finite(cap.m_cSkin));
        EXPECT_TRUE(Finite(end.skin));
    }
    {
        SBranchEnd end(8, false);
        const CSkinVertex before = end.skin.m_pVertices[8];
        CCap cap = MakeCap(end, 3);
        cap.m_fBorder = 0.5f;  // no reserved ring: no border is written past the skin
        cap.Build(end.skin, nullptr, -3);
        EXPECT_EQ(end.skin.m_uiNumVertices, 9u);
        EXPECT_GT(cap.m_cSkin.m_uiNumVertices, 0u);
        EXPECT_NEAR(end.skin.m_pVertices[8].m_vPosition.x, before.m_vPosition.x, 1e-6f);
    }
    {
        SBranchEnd end(8, false);
        end.vertex.m_nRingStart = 5;  // the ring would run past the skin
        CCap cap = MakeCap(end, 3);
        cap.Build(end.skin, nullptr, -3);
        EXPECT_EQ(cap.m_cSkin.m_uiNumVertices, 0u);
    }
}

// In "Quads" mode the innermost band takes e / 2 quads, each spanning two rim segments.
class CapBuilderModelTest : public SylvaTest
{
};

TEST_F(CapBuilderModelTest, QuadsOfTheInnermostBand)
{
    CTreeDocument document;
    document.GetModel().m_sTreeSettings.m_nBranchGeometryType = 1;
    for (uint32_t e : {8u, 7u})
    {
        SBranchEnd end(e, false);
        CCap cap = MakeCap(end, 2);
        cap.Build(end.skin, &document.GetModel(), -3);
        EXPECT_EQ(cap.m_cSkin.m_uiNumQuadIndices, 4 * (e / 2)) << e;
        for (uint32_t i = 0; i < cap.m_cSkin.m_uiNumQuadIndices; ++i)
            EXPECT_LT(cap.m_cSkin.m_pQuadIndices[i], cap.m_cSkin.m_uiNumVertices);
    }
}
