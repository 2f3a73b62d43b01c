// Cutout card building: the triangulation of an edited cutout and the card a save writes
// (default cutout, two-sided, tessellation counts, a cleared mask, anchors inside and outside,
// the fold turn), the save and load round trip, hostile records read for editing, and leaf-mesh
// children on a saved card's anchors after a model file round trip.
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "dadedor/assets/Assets.h"
#include "dadedor/assets/MeshAsset.h"
#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/leaves/LeafMeshNode.h"
#include "dadedor/render_tools/CutoutCard.h"
#include "dadedor/tree_model/TreeModel.h"
#include "tests/support/CurveProperties.h"
#include "tests/support/TestFiles.h"

namespace
{
// The default record is read through the same function that opens a card for editing. The tests
// below count on what it gives: a square from (0.1, 0.1) to (0.9, 0.9) with the pivot at (0.5,
// 0.25).
SCutoutEdit DefaultEdit()
{
    SMeshAsset mesh;
    mesh.InitDefaultCutouts();
    SCutoutEdit edit;
    ReadCutoutForEditing(mesh.m_vLods[0], edit);
    return edit;
}

float Length3(const float* p) { return std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]); }
}  // namespace

TEST(CutoutCard, SavedCards)
{
    struct SCase
    {
        const char* m_pszName;
        bool m_bDoubleSided;
        float m_fTessellation;
        bool m_bClearMask;
        // A triangle count of 0 has two meanings. With a cleared mask it is the exact number
        // expected; without one it says that no exact number is given and a lower bound is checked
        // instead.
        size_t m_nVertices, m_nTriangles;
    };
    // The names give the tessellation in steps of 1 / 10000, so 0.01 is 100 and 1.0 is 10000. The
    // vertex count 5004 is the 4 corners plus 5000 inserted points, and the two-sided 8 is 4 for
    // each side.
    const SCase cases[] = {
        {"default cutout", false, 0.0f, false, 4, 2},
        {"two-sided", true, 0.0f, false, 8, 4},
        {"tessellation 100: no insertion, the tessellated pass still runs", false, 0.01f, false, 4, 2},
        {"tessellation 10000: 5000 insertions", false, 1.0f, false, 5004, 0},
        {"all-cleared mask: vertices, no triangles", false, 0.0f, true, 4, 0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pszName);
        SCutoutEdit edit = DefaultEdit();
        edit.m_bDoubleSided = c.m_bDoubleSided;
        edit.m_fTessellation = c.m_fTessellation;
        if (c.m_bClearMask)
            edit.m_vMaskWords.assign(edit.m_vMaskWords.size(), 0u);
        SMeshLod lod;
        SCutoutMeshes meshes;
        WriteCutoutCard(edit, SCutoutBackdrop(), lod, meshes);
        // The outline mesh keeps its 4 points even when the card is tessellated, because the finer
        // mesh is stored beside it and does not replace it.
        EXPECT_EQ(meshes.m_outline.m_vPoints.size(), 4u);
        EXPECT_EQ(meshes.m_bTessellated, c.m_fTessellation > 0.0f);
        EXPECT_EQ(lod.m_vVertices.size(), c.m_nVertices);
        // Exact where the row gives a count. Otherwise the row is the one with 5000 insertions,
        // and more than 5000 triangles, so over 15000 indices, are enough to pass.
        if (c.m_nTriangles > 0 || c.m_bClearMask)
            EXPECT_EQ(lod.m_vIndices.size(), 3 * c.m_nTriangles);
        else
            EXPECT_GT(lod.m_vIndices.size(), 3u * 5000);
        EXPECT_TRUE(lod.m_vQuadIndices.empty());
        // Pivot at the origin, the farthest vertex at distance 1, normals (0, 0, +-1).
        float fFarthest = 0.0f;
        // The back side follows the whole front side in the same order. With 8 vertices nFront is
        // 4, so vertex 5 is the back of vertex 1.
        const size_t nFront = c.m_bDoubleSided ? c.m_nVertices / 2 : c.m_nVertices;
        for (size_t i = 0; i < lod.m_vVertices.size(); ++i)
        {
            const SMeshVertex& v = lod.m_vVertices[i];
            fFarthest = std::max(fFarthest, Length3(v.m_afPosition));
            EXPECT_EQ(v.m_afNormal[2], i < nFront ? 1.0f : -1.0f);
            if (i >= nFront)
            {
                const SMeshVertex& front = lod.m_vVertices[i - nFront];
                // Back vertices have their texture u moved up by 1, which tells the two sides
                // apart: a front corner at 0.1 has its partner at 1.1.
                EXPECT_FLOAT_EQ(v.m_afTexcoord[0], front.m_afTexcoord[0] + 1.0f);
                // Positions are stored divided by m_fOrigScale, so multiplying gives the size
                // before scaling. The back sheet lies 0.001 behind the front one in those units.
                EXPECT_FLOAT_EQ(v.m_afPosition[2] * lod.m_fOrigScale, -0.001f);
            }
        }
        EXPECT_NEAR(fFarthest, 1.0f, 1e-5f);
        // The first axis of the original extents has to reach the pivot from both sides, with
        // entry 0 as its low end and entry 3 as its high end.
        EXPECT_EQ(lod.m_afOrigExtents[0] <= 0.0f && lod.m_afOrigExtents[3] >= 0.0f, true);
        // The default square: corner (0.1, 0.1) lies at ((0.2 - 1) - 0, (0.2 - 1) - (0.5 - 1)) from the pivot.
        if (!c.m_bClearMask && c.m_fTessellation == 0.0f)
        {
            const float r = lod.m_fOrigScale;
            // The farthest corners are the upper two. (0.1, 0.9) maps to (-0.8, 0.8) in the range
            // -1 to 1, and taking off the pivot (0, -0.5) leaves (-0.8, 1.3), which is about 1.526
            // long.
            EXPECT_NEAR(r, std::hypot(0.8f, 1.3f), 1e-5f);
        }
    }
}

TEST(CutoutCard, FoldAngleTurnsTheCardAndConformsTheMesh)
{
    SCutoutEdit edit = DefaultEdit();
    edit.m_fAngle = 0.5f;
    SMeshLod lod;
    SCutoutMeshes meshes;
    WriteCutoutCard(edit, SCutoutBackdrop(), lod, meshes);
    // Turned by -a: the fold direction (-sin a, cos a) of the image becomes +Y. The image point
    // one unit along the fold from the pivot lies on the +Y axis.
    const float a = edit.m_fAngle;
    const float qx = -std::sin(a), qy = std::cos(a);
    // Puts the fold direction through the turn that the expected positions below use, x' = x cos a
    // + y sin a, and confirms that it ends with x = 0.
    EXPECT_NEAR(qx * std::cos(a) + qy * std::sin(a), 0.0f, 1e-6f);
    const SMeshVertex& v = lod.m_vVertices[0];  // texture (0.1, 0.1)
    // Gives (-0.8, -0.3) from the pivot. Turned with a = 0.5 that is about (-0.846, 0.120), the
    // unscaled position expected for this vertex.
    const float px = (2 * 0.1f - 1) - 0.0f, py = (2 * 0.1f - 1) - (2 * 0.25f - 1);
    EXPECT_NEAR(v.m_afPosition[0] * lod.m_fOrigScale, px * std::cos(a) + py * std::sin(a), 1e-5f);
    EXPECT_NEAR(v.m_afPosition[1] * lod.m_fOrigScale, -px * std::sin(a) + py * std::cos(a), 1e-5f);

    // Improve folding: a tessellated square gets no edge crossing the fold line at a steeper
    // angle than needed; at least the line through the pivot must be met by more aligned edges.
    edit.m_fTessellation = 0.3f;
    edit.m_bImproveFolding = true;
    SCutoutMeshes folded;
    TriangulateCutout(edit, SCutoutBackdrop(), folded);
    // Both runs share one edit and differ in this flag alone, so the differences checked below can
    // come from nothing else.
    edit.m_bImproveFolding = false;
    SCutoutMeshes plain;
    TriangulateCutout(edit, SCutoutBackdrop(), plain);
    // Improving the fold has to change how the points are joined and leave their number alone.
    // Equal point and index counts with a different index list mean that edges were swapped, not
    // added.
    EXPECT_EQ(folded.m_tessellated.m_vPoints.size(), plain.m_tessellated.m_vPoints.size());
    EXPECT_EQ(folded.m_tessellated.m_vIndices.size(), plain.m_tessellated.m_vIndices.size());
    EXPECT_NE(folded.m_tessellated.m_vIndices, plain.m_tessellated.m_vIndices);
}

TEST(CutoutCard, AnchorsInsideAndOutside)
{
    SCutoutEdit edit = DefaultEdit();
    // Inside (automatic side, left of the middle), inside (right), outside the card.
    edit.m_vAnchorPoints = {{0.3f, 0.5f, 0}, {0.3f, 0.6f, 0}, {0.7f, 0.7f, 0}, {0.75f, 0.7f, 0}, {0.95f, 0.5f, 0}, {0.95f, 0.6f, 0}};
    // One id and one side for each position and handle pair. The third anchor is at x = 0.95,
    // beyond the card's right edge at 0.9.
    edit.m_vAnchorIds = {2, 5, 3};
    edit.m_vAnchorSides = {0, 2, 0};
    SMeshLod lod;
    SCutoutMeshes meshes;
    WriteCutoutCard(edit, SCutoutBackdrop(), lod, meshes);
    // The outside anchor gets no entry here, because no triangle holds it. It does stay in the
    // records for editing: three ids, and 3 anchors * 2 points * 2 coordinates = 12 floats.
    ASSERT_EQ(lod.m_vAnchors.size(), 2u);
    EXPECT_EQ(lod.m_vAnchorIds, (std::vector<int32_t>{2, 5, 3}));
    EXPECT_EQ(lod.m_vCutoutAnchors.size(), 12u);
    // Distance from the pivot to the farthest outline corner, in image units. The first anchor is
    // hypot(0.2, 0.25) = 0.320 from the pivot, and 0.320 / 0.763 gives a weight of about 0.42.
    const float R = std::hypot(0.4f, 0.65f);
    const float expectedWeight[2] = {std::hypot(0.2f, 0.25f) / R, std::hypot(0.2f, 0.45f) / R};
    const int expectedId[2] = {2, 5};
    // The first anchor is set to the automatic side and is left of the middle, giving flag 0. The
    // second names side 2 outright, which is stored as flag 1.
    const int expectedSide[2] = {0, 1};
    for (int k = 0; k < 2; ++k)
    {
        SCOPED_TRACE(k);
        const SMeshAnchor& anchor = lod.m_vAnchors[k];
        // m_nId is the place in m_vIndices where the anchor's triangle starts and not a triangle
        // number, so it is a multiple of 3: the second triangle has 3.
        EXPECT_EQ(anchor.m_nId % 3, 0);
        EXPECT_NEAR(anchor.m_afValues[6], expectedWeight[k], 1e-5f);
        EXPECT_EQ(anchor.m_nCount, expectedId[k]);
        EXPECT_EQ(anchor.m_ucFlag, expectedSide[k]);
        // The weights rebuild the position and the handle from the triangle's corners.
        const LumVector3 p = edit.m_vAnchorPoints[2 * k], h = edit.m_vAnchorPoints[2 * k + 1];
        float x = 0, y = 0, hx = 0, hy = 0, sum = 0;
        for (int c = 0; c < 3; ++c)
        {
            // The values hold the position's three corner weights in 0 to 2, the handle's in 3 to
            // 5 and the relative pivot distance in 6.
            const SMeshVertex& v = lod.m_vVertices[lod.m_vIndices[anchor.m_nId + c]];
            x += anchor.m_afValues[c] * v.m_afTexcoord[0];
            y += anchor.m_afValues[c] * v.m_afTexcoord[1];
            hx += anchor.m_afValues[3 + c] * v.m_afTexcoord[0];
            hy += anchor.m_afValues[3 + c] * v.m_afTexcoord[1];
            sum += anchor.m_afValues[c];
            // Asked of the position alone. The handle is expressed by the same triangle but may
            // lie outside it, and then one of its weights is below 0.
            EXPECT_GE(anchor.m_afValues[c], -1e-6f);
        }
        EXPECT_NEAR(sum, 1.0f, 1e-6f);
        // What a leaf-mesh child reads: the corners' positions blended by the weights. It sits at
        // the editor's point in the card's frame (pivot at the origin, unit-scaled).
        float afBlend[3] = {0, 0, 0};
        // The inner k is the axis and hides the anchor number of the outer loop, so the anchor is
        // reached through the reference taken above.
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k)
                afBlend[k] += anchor.m_afValues[c] * lod.m_vVertices[lod.m_vIndices[anchor.m_nId + c]].m_afPosition[k];
        const float r = lod.m_fOrigScale;
        // For the anchor at (0.3, 0.5) this is (-0.4, 0.5) divided by 1.526, about (-0.262,
        // 0.328). The plain subtraction is enough because the fold angle is 0 in this test.
        EXPECT_NEAR(afBlend[0], ((2 * p.x - 1) - (2 * 0.5f - 1)) / r, 1e-5f);
        EXPECT_NEAR(afBlend[1], ((2 * p.y - 1) - (2 * 0.25f - 1)) / r, 1e-5f);
        EXPECT_EQ(afBlend[2], 0.0f);
        EXPECT_NEAR(x, p.x, 1e-5f);
        EXPECT_NEAR(y, p.y, 1e-5f);
        EXPECT_NEAR(hx, h.x, 1e-5f);
        EXPECT_NEAR(hy, h.y, 1e-5f);
    }
}

TEST(CutoutCard, SaveAndLoadRoundTrip)
{
    SCutoutEdit edit = DefaultEdit();
    edit.m_fTessellation = 0.1234f;
    edit.m_fAngle = -0.75f;
    edit.m_fPivotX = 0.4f;
    edit.m_fPivotY = 0.2f;
    edit.m_bDoubleSided = true;
    edit.m_bImproveFolding = true;
    // Half of this pattern is set and half cleared, and it reads differently backwards. A mask
    // saved with its bits in reverse order, or into another word, would therefore fail the
    // comparison.
    edit.m_vMaskWords[100] = 0x0F0F0F0Fu;
    edit.m_vColors[5] = 0xFF00FF00u;
    edit.m_vAnchorPoints = {{0.5f, 0.5f, 0}, {0.5f, 0.6f, 0}};
    edit.m_vAnchorIds = {4};
    edit.m_vAnchorSides = {1};
    SMeshLod lod;
    SCutoutMeshes meshes;
    WriteCutoutCard(edit, SCutoutBackdrop(), lod, meshes);
    SCutoutEdit back;
    ReadCutoutForEditing(lod, back);
    // Compared in whole steps of 1 / 10000, which forgives a small float error. The angle and the
    // pivot below must come back bit for bit.
    EXPECT_EQ(static_cast<int>(std::lround(back.m_fTessellation * 10000.0f)), 1234);
    EXPECT_EQ(back.m_fAngle, edit.m_fAngle);
    EXPECT_EQ(back.m_fPivotX, edit.m_fPivotX);
    EXPECT_EQ(back.m_fPivotY, edit.m_fPivotY);
    EXPECT_TRUE(back.m_bDoubleSided);
    EXPECT_TRUE(back.m_bImproveFolding);
    EXPECT_EQ(back.m_nMaskBits, edit.m_nMaskBits);
    EXPECT_EQ(back.m_vMaskWords, edit.m_vMaskWords);
    EXPECT_EQ(back.m_vColors, edit.m_vColors);
    // An ASSERT, because the loop below indexes both lists by the size of one.
    ASSERT_EQ(back.m_vPoints.size(), edit.m_vPoints.size());
    for (size_t i = 0; i < back.m_vPoints.size(); ++i)
        EXPECT_EQ(back.m_vPoints[i].x, edit.m_vPoints[i].x);
    EXPECT_EQ(back.m_vAnchorIds, edit.m_vAnchorIds);
    EXPECT_EQ(back.m_vAnchorSides, edit.m_vAnchorSides);
    EXPECT_EQ(back.m_vAnchorPoints.size(), 2u);
    // Saving the loaded copy again gives the same card.
    SMeshLod again;
    // Shows that reading loses nothing that the card depends on: the reloaded edit must give as
    // many vertices and the same index list as the first save.
    WriteCutoutCard(back, SCutoutBackdrop(), again, meshes);
    ASSERT_EQ(again.m_vVertices.size(), lod.m_vVertices.size());
    EXPECT_EQ(again.m_vIndices, lod.m_vIndices);
}

TEST(CutoutCard, HostileRecordsReadSafely)
{
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    struct SCase
    {
        const char* m_pszName;
        std::vector<float> m_vPoints;
        size_t m_nMaskBits, m_nColors;
        std::vector<float> m_vAnchors;
        std::vector<int32_t> m_vIds, m_vSides;
        float m_fPivot;
        // Anchors that should be left once the three lists are brought to one length, which is set
        // by the shortest of them.
        size_t m_nExpectAnchors;
    };
    // The lists are flat floats, two to a point. The five in the first row make two points and a
    // spare value. The nine anchor floats in the fourth make two complete anchors, with three ids
    // but one side, so one anchor is expected.
    const SCase cases[] = {
        {"odd point count, points outside and NaN", {-3.0f, 7.0f, fNaN, 0.5f, 0.2f}, 256 * 256, 256 * 256, {}, {}, {}, 2.0f, 0},
        {"mask and colours no square", {0.1f, 0.1f, 0.9f, 0.1f, 0.5f, 0.9f}, 1000, 7, {}, {}, {}, 0.5f, 0},
        {"empty grids", {0.1f, 0.1f, 0.9f, 0.1f, 0.5f, 0.9f}, 0, 0, {}, {}, {}, fNaN, 0},
        {"anchor lists of other lengths", {0.1f, 0.1f, 0.9f, 0.1f, 0.5f, 0.9f}, 16, 16,
         {0.5f, 0.3f, 0.5f, 0.4f, 0.6f, 0.3f, 0.6f, 0.4f, 0.2f}, {1, 2, 3}, {0}, 0.5f, 1},
        {"anchor points outside", {0.1f, 0.1f, 0.9f, 0.1f, 0.5f, 0.9f}, 16, 16, {-1, 2, fNaN, 0.4f}, {9}, {7}, 0.5f, 1},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pszName);
        SMeshLod lod;
        lod.m_bHasCutout = true;
        lod.m_vPoints = c.m_vPoints;
        // The record has one entry for each mask bit, while the edit packs 32 of them into a word;
        // the size checks below compare the two forms.
        lod.m_vMaskBits.assign(c.m_nMaskBits, true);
        lod.m_vCutoutColors.assign(c.m_nColors, 0xFF0000FFu);
        lod.m_vCutoutAnchors = c.m_vAnchors;
        lod.m_vAnchorIds = c.m_vIds;
        lod.m_vAnchorSides = c.m_vSides;
        lod.m_fPivotX = lod.m_fPivotY = c.m_fPivot;
        // The angle and the tessellation are out of range in every case, beside whatever the row
        // itself breaks. They should come back as 0 and as the upper limit 1.
        lod.m_fAngle = fNaN;
        lod.m_fTessellation = 40.0f;
        SCutoutEdit edit;
        ReadCutoutForEditing(lod, edit);
        EXPECT_EQ(edit.m_vPoints.size(), c.m_vPoints.size() / 2);
        // A NaN fails every comparison, so this range test also catches one that got through. The
        // size check above matters as well, since an empty list would pass the loop.
        for (const LumVector3& p : edit.m_vPoints)
            EXPECT_TRUE(p.x >= 0 && p.x <= 1 && p.y >= 0 && p.y <= 1);
        EXPECT_TRUE(edit.m_fPivotX >= 0 && edit.m_fPivotX <= 1);
        // Rounding the root down and squaring it again gives the count back for square grids
        // alone: 1000 gives 31 * 31 = 961, so an unrepaired mask would fail here.
        const int nSide = static_cast<int>(std::sqrt(static_cast<double>(edit.m_nMaskBits)));
        EXPECT_EQ(nSide * nSide, edit.m_nMaskBits);
        EXPECT_GE(edit.m_vMaskWords.size() * 32, static_cast<size_t>(edit.m_nMaskBits));
        const int nColourSide = static_cast<int>(std::sqrt(static_cast<double>(edit.m_vColors.size())));
        EXPECT_EQ(static_cast<size_t>(nColourSide * nColourSide), edit.m_vColors.size());
        // The empty grids need this one: 0 is a square number too and would pass the check above.
        EXPECT_GT(edit.m_vColors.size(), 0u);
        EXPECT_EQ(edit.m_vAnchorIds.size(), c.m_nExpectAnchors);
        EXPECT_EQ(edit.m_vAnchorSides.size(), c.m_nExpectAnchors);
        EXPECT_EQ(edit.m_vAnchorPoints.size(), 2 * c.m_nExpectAnchors);
        for (const LumVector3& p : edit.m_vAnchorPoints)
            EXPECT_TRUE(p.x >= 0 && p.x <= 1 && p.y >= 0 && p.y <= 1);
        EXPECT_EQ(edit.m_fAngle, 0.0f);
        EXPECT_EQ(edit.m_fTessellation, 1.0f);
        // And the record saves without fault.
        SMeshLod out;
        SCutoutMeshes meshes;
        // The repaired value 1 would insert thousands of points for each case, as the last
        // tessellated row of SavedCards shows. With 0 the save works on the repaired outline
        // alone.
        edit.m_fTessellation = 0.0f;
        WriteCutoutCard(edit, SCutoutBackdrop(), out, meshes);
        EXPECT_TRUE(out.IndicesInRange());
    }
}

namespace
{
class CutoutCardModelTest : public SylvaFileTest
{
protected:
    // The base set-up runs first, and the curve property factory is in place before a test body
    // builds its first document.
    void SetUp() override
    {
        SylvaFileTest::SetUp();
        InstallCurvePropertyFactory(App());
    }
};

float Cross2d(const LumVector3& a, const LumVector3& b, const LumVector3& c)
{
    // Twice the signed area of the triangle, positive when a, b and c run counterclockwise with y
    // up, and 0 when they lie on one line.
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// The triangle of the card's triangulation that holds p and p's weights in it (image space).
bool LocateInCard(const SCutoutMesh& mesh, const LumVector3& p, uint32_t auiCorners[3], float afWeights[3])
{
    const std::vector<LumVector3>& P = mesh.m_vPoints;
    // Written as i + 2 < size so that an empty or cut-off index list ends the loop without an
    // unsigned subtraction wrapping round.
    for (size_t i = 0; i + 2 < mesh.m_vIndices.size(); i += 3)
    {
        const LumVector3& A = P[mesh.m_vIndices[i]];
        const LumVector3& B = P[mesh.m_vIndices[i + 1]];
        const LumVector3& C = P[mesh.m_vIndices[i + 2]];
        const float fArea = Cross2d(A, B, C);
        // A triangle without area holds no point, and it would be divided by in the next step.
        if (fArea == 0.0f)
            continue;
        // Each weight is the area of the triangle with one corner replaced by p, over the whole
        // area, so the sign cancels and either winding works. For (0,0), (1,0), (0,1) and p =
        // (0.25, 0.25) the weights are 0.5, 0.25 and 0.25.
        const float a = Cross2d(p, B, C) / fArea, b = Cross2d(A, p, C) / fArea, c = Cross2d(A, B, p) / fArea;
        // A point on an edge has a weight of 0 and counts as inside. If two triangles share that
        // edge, the first in the list is taken. The outputs are written after this test, so they
        // stay untouched when nothing is found.
        if (a < 0.0f || b < 0.0f || c < 0.0f)
            continue;
        for (int k = 0; k < 3; ++k)
            auiCorners[k] = static_cast<uint32_t>(mesh.m_vIndices[i + k]);
        afWeights[0] = a;
        afWeights[1] = b;
        afWeights[2] = c;
        return true;
    }
    return false;
}
}  // namespace

// The cutout editor's card saved into a model file: after loading and a compute, each leaf-mesh
// child grows on its leaf at the point the editor put its anchor (the leaf's own corners blended
// in image space), and the loaded records still rebuild the editor's points, handles and pivot
// distances. Anchors near the pivot, near the tip and off the middle, with a fold and without.
TEST_F(CutoutCardModelTest, LeafletsGrowOnTheEditorsAnchorsAfterAModelFileRoundTrip)
{
    for (float fAngle : {0.0f, 0.6f})
    {
        SCOPED_TRACE(fAngle);
        SCutoutEdit edit = DefaultEdit();
        edit.m_fAngle = fAngle;
        edit.m_vAnchorPoints = {{0.5f, 0.3f, 0}, {0.5f, 0.4f, 0}, {0.52f, 0.8f, 0}, {0.55f, 0.9f, 0},
                                {0.35f, 0.55f, 0}, {0.3f, 0.6f, 0}};
        // The ids are all 1, which is the m_nCount checked after loading, while the sides go
        // through all three settings.
        edit.m_vAnchorIds = {1, 1, 1};
        edit.m_vAnchorSides = {0, 1, 2};
        // Declared outside the block that saves, because the triangulation made there is needed
        // again to work out where the leaflets should be.
        SCutoutMeshes meshes;
        float R = 0.0f;
        // The divisor of the pivot distances: the farthest outline point from the pivot in image
        // units, about 0.763 for the default square.
        for (const LumVector3& p : edit.m_vPoints)
            R = std::max(R, std::hypot(p.x - edit.m_fPivotX, p.y - edit.m_fPivotY));
        const std::string path = PathOf(fAngle == 0.0f ? "flat.vpm" : "folded.vpm");
        {
            // The block ends the first document before the second is loaded, so the checks below
            // can't read anything from the one that was saved.
            CTreeDocument document;
            CTreeModel& model = document.GetModel();
            CGenerator* pTrunk = SampleModels::StartTree(model, 1.0f, 0.5f, 10.0f);
            ASSERT_NE(pTrunk, nullptr);
            const int32_t nMesh = SampleModels::AddSampleLeafMesh(model);
            const int32_t nMaterial = SampleModels::AddSampleLeafMaterial(model, nMesh);
            CGenerator* pLeaves = SampleModels::AddLeafMeshGenerator(model, pTrunk, nMaterial, 4.0f, 1.0f);
            ASSERT_NE(pLeaves, nullptr);
            pLeaves->SetName("Leaves");
            // The leaflets grow on the leaves and use the same material, so the edited card serves
            // both as the parent with the anchors and as the child's own mesh.
            CGenerator* pLeaflets = SampleModels::AddLeafMeshGenerator(model, pLeaves, nMaterial, 1.0f, 0.25f);
            ASSERT_NE(pLeaflets, nullptr);
            pLeaflets->SetName("Leaflets");
            SampleModels::RandomizeSeeds(model, 5);
            // What the editor's save does with the chosen level.
            SMeshAsset* pMesh = model.GetAssets().GetMesh(nMesh);
            ASSERT_NE(pMesh, nullptr);
            pMesh->m_bEmbedded = true;
            for (SMeshLod& lod : pMesh->m_vLods)
                lod.m_sFilename.clear();
            WriteCutoutCard(edit, SCutoutBackdrop(), pMesh->m_vLods[0], meshes);
            // Checked before saving, so that an anchor lost while the card is written is not taken
            // for one lost in the file.
            ASSERT_EQ(pMesh->m_vLods[0].m_vAnchors.size(), 3u);
            ASSERT_TRUE(CAssets::LoadMesh(*pMesh, -1));
            model.GetAssets().RebuildIdMaps();
            ASSERT_TRUE(model.Compute());
            ASSERT_TRUE(document.Save(path, false, false)) << App().AllText();
        }

        CTreeDocument loaded;
        ASSERT_TRUE(loaded.Load(path)) << App().AllText();
        CTreeModel& model = loaded.GetModel();
        ASSERT_TRUE(model.Compute());
        CGenerator* pLeaves = nullptr;
        CGenerator* pLeaflets = nullptr;
        // The pointers from the first document are gone, so the generators are found again by the
        // names given before the save.
        for (CGenerator* pGenerator : model.GetGenerators())
        {
            if (pGenerator->GetName() == "Leaves")
                pLeaves = pGenerator;
            if (pGenerator->GetName() == "Leaflets")
                pLeaflets = pGenerator;
        }
        ASSERT_NE(pLeaves, nullptr);
        ASSERT_NE(pLeaflets, nullptr);

        // The loaded level's records.
        const SMeshAsset* pMesh = nullptr;
        // The mesh is looked up through the leaves themselves, so this is the asset that they
        // really use after loading. If no leaf mesh node exists, the pointer stays null and the
        // check below stops the test.
        for (CNode* pNode : pLeaves->m_vNodes)
            if (auto* pLeaf = dynamic_cast<CLeafMeshNode*>(pNode))
                pMesh = model.GetAssets().GetMesh(pLeaf->GetMeshAssetValue());
        ASSERT_NE(pMesh, nullptr);
        const SMeshLod& lod = pMesh->m_vLods[0];
        ASSERT_EQ(lod.m_vAnchors.size(), 3u);
        for (size_t k = 0; k < 3; ++k)
        {
            SCOPED_TRACE(k);
            const SMeshAnchor& anchor = lod.m_vAnchors[k];
            ASSERT_GE(anchor.m_nId, 0);
            // All three corners are read from m_nId onwards, so the last of them, m_nId + 2, has
            // to be inside the index list before the loop starts.
            ASSERT_LT(static_cast<size_t>(anchor.m_nId) + 2, lod.m_vIndices.size());
            const LumVector3 p = edit.m_vAnchorPoints[2 * k], h = edit.m_vAnchorPoints[2 * k + 1];
            float afPoint[2] = {0, 0}, afHandle[2] = {0, 0};
            for (int c = 0; c < 3; ++c)
            {
                const SMeshVertex& v = lod.m_vVertices[lod.m_vIndices[static_cast<size_t>(anchor.m_nId) + c]];
                for (int e = 0; e < 2; ++e)
                {
                    afPoint[e] += anchor.m_afValues[c] * v.m_afTexcoord[e];
                    afHandle[e] += anchor.m_afValues[3 + c] * v.m_afTexcoord[e];
                }
            }
            EXPECT_NEAR(afPoint[0], p.x, 1e-5f);
            EXPECT_NEAR(afPoint[1], p.y, 1e-5f);
            EXPECT_NEAR(afHandle[0], h.x, 1e-5f);
            EXPECT_NEAR(afHandle[1], h.y, 1e-5f);
            EXPECT_NEAR(anchor.m_afValues[6], std::hypot(p.x - edit.m_fPivotX, p.y - edit.m_fPivotY) / R, 1e-5f);
            EXPECT_EQ(anchor.m_nCount, 1);
        }

        // The children on the leaves.
        size_t nLeaflets = 0;
        for (CNode* pNode : pLeaflets->m_vNodes)
        {
            auto* pLeaflet = dynamic_cast<CLeafMeshNode*>(pNode);
            ASSERT_NE(pLeaflet, nullptr);
            // A leaflet's parent node has to be a leaf mesh; on any other node there would be no
            // card to compare with.
            auto* pLeaf = dynamic_cast<CLeafMeshNode*>(pLeaflet->GetParentNode());
            ASSERT_NE(pLeaf, nullptr);
            ASSERT_TRUE(pLeaflet->HasValidPosition());
            const int nAnchor = pLeaflet->m_nAnchorIndex;
            ASSERT_GE(nAnchor, 0);
            ASSERT_LT(nAnchor, 3);
            uint32_t auiCorners[3];
            float afWeights[3];
            // The corners and weights are worked out anew from the editor's point and the
            // triangulation kept from the save, without the loaded anchor record. An error in that
            // record therefore can't hide itself by being used on both sides.
            ASSERT_TRUE(LocateInCard(meshes.Result(), edit.m_vAnchorPoints[2 * static_cast<size_t>(nAnchor)],
                                     auiCorners, afWeights));
            const CNodeSkin& skin = pLeaf->m_sLod0.m_cFirst;
            // Skin positions are kept relative to the leaf's wind anchor.
            ASSERT_GT(skin.m_uiNumVertices, 0u);
            // The sum starts with the wind anchor once. The three weights add up to 1, so this is
            // the same as adding the anchor to each corner before blending.
            LumVector3 expected = skin.m_pVertices[0].m_vAnchor;
            for (int c = 0; c < 3; ++c)
            {
                // A corner number of the card is used directly as a vertex number of the skin, so
                // the skin has to keep the card's vertices in their order. The range is checked
                // here; a changed order shows up as a wrong position below.
                ASSERT_LT(auiCorners[c], skin.m_uiNumVertices);
                expected += skin.m_pVertices[auiCorners[c]].m_vPosition * afWeights[c];
            }
            EXPECT_LT((pLeaflet->GetPosition() - expected).Length(), 1e-4f) << "anchor " << nAnchor;
            ++nLeaflets;
        }
        // One leaflet for each of the three anchors on every leaf.
        EXPECT_EQ(nLeaflets, 3 * pLeaves->m_vNodes.size());
        // Without this, a model that grew no leaves would satisfy the line above with 0 = 3 * 0
        // and the loop would have checked nothing.
        EXPECT_GT(pLeaves->m_vNodes.size(), 0u);
    }
}
