// The spine node's skins and what children ask of them: ring counts by style and mode, texture
// coordinates, welds into a spine parent, the glued fork, end caps, attach points and ray casts,
// wind and bend samples, materials, collection meshes and property states.
#include <gtest/gtest.h>

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dadedor/assets/Assets.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/branch/BranchNode.h"
#include "dadedor/generation/GeneratorRenderCache.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/node_core/SplineProperty.h"
#include "lumcommon_source/LumMultiProperty.h"
#include "lumcommon_source/LumProperty.h"
#include "tests/dadedor/spine/SpineTestSupport.h"
#include "tests/support/CurveProperties.h"
#include "tests/support/TestFiles.h"

using namespace SpineTests;
using SampleModels::GeneratorValues;

namespace {

// The derived class adds nothing of its own; it gives these tests a separate suite name while
// their set-up comes from SpineModelTest.
class SpineSkinTest : public SpineModelTest
{
};

// Record 0, part 0. The call at(0) throws on a node without records, but the part pointer is
// dereferenced unchecked, so a caller must know that the main part was built.
const SSpinePart& MainPart(const CSpineNode& node) { return *node.m_vLods.at(0).m_apParts[0]; }

// Points straight into the branch skin's vertex block at the offset that spine vertex k stores.
// The part must have a branch skin, and the pointer is good only until that block is rebuilt.
// Callers index it from 0 to m_nRingCount - 1.
const CSkinVertex* Ring(const SSpinePart& part, size_t k)
{
    return part.m_pBranchSkin->m_pVertices + part.m_vSpine[k].m_nRingStart;
}

// Counts ring vertices only. A skin's own vertex count exceeds this sum by whatever else it holds,
// which is how the cap test detects a border ring.
uint32_t RingVertexSum(const SSpinePart& part)
{
    uint32_t n = 0;
    for (const SSpineVertex& v : part.m_vSpine)
        n += static_cast<uint32_t>(v.m_nRingCount);
    return n;
}

// A hand-made record of one part: vertices along +Z at the lengths, relative positions over
// the total, identity frames and the radii.
std::unique_ptr<SSpinePart> MakePart(const std::vector<float>& vLengths, const std::vector<float>& vRadii,
                                     float fStart = 0.0f, float fSpan = 1.0f)
{
    // The last length is the divisor for the relative positions, so the list must not be empty and
    // must not end in 0. The radii need at least as many entries as the lengths.
    auto pPart = std::make_unique<SSpinePart>();
    const float fTotal = vLengths.back();
    for (size_t k = 0; k < vLengths.size(); ++k)
    {
        SSpineVertex v;
        v.m_vecPosition = LumVector3{0.0f, 0.0f, vLengths[k]};
        v.m_fLength = vLengths[k];
        // Lengths 0, 1, 2 give 0, 0.5, 1 with the default start and span. An arm with start 0.5,
        // span 0.5 and lengths 0, 1 runs from 0.5 to 1.
        v.m_fParameter = fStart + fSpan * vLengths[k] / fTotal;
        // Both radii get the same value, so a lookup of the second radius must give the same
        // answer as the first.
        v.m_fRadius = v.m_fSecondRadius = vRadii[k];
        pPart->m_vSpine.push_back(v);
    }
    pPart->m_fTotalLength = fTotal;
    return pPart;
}

// Takes ownership of the part and leaves the node with exactly one record. Clearing first also
// destroys earlier parts, arms included, so references into their vertices end here and arms have
// to be added after this call.
void MakeOnePartRecord(CSpineNode& node, std::unique_ptr<SSpinePart> pPart)
{
    node.m_vLods.clear();
    node.m_vLods.resize(1);
    node.m_vLods[0].m_apParts[0] = std::move(pPart);
}

}  // namespace

// Ring vertex counts: absolute counts are the radial value plus one and never below 4 with
// "Triangles"; "Quads" rings are odd and at least 5 and keep a quad list; a fork makes the main
// rings odd and starts both arms with the main part's last count.
TEST_F(SpineSkinTest, RingCountsFollowStyleAndMode)
{
    struct SCase
    {
        const char* m_pszName;
        int m_nGeometryType;
        float m_fRadial;
        bool m_bFork;
        // The expected count, with the seam vertex included: 10 gives 10 + 1 = 11, and 2 gives 3,
        // which is lifted to 4. With quads 7 gives 8 and moves on to the odd 9, while 2 gives 3
        // and is lifted to 5. The fork turns 9 + 1 = 10 into 11.
        int m_nRing;
    } const aCases[] = {
        {"absolute 10", 0, 10.0f, false, 11},
        {"absolute 2 holds T at 4", 0, 2.0f, false, 4},
        {"quads T 8", 1, 7.0f, false, 9},
        {"quads T 4", 1, 2.0f, false, 5},
        {"fork makes the main rings odd", 0, 9.0f, true, 11},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_pszName);
        CTreeDocument document;
        CTreeModel& model = document.GetModel();
        CGenerator* pTrunk = MakeSpineModel(model, {{"Segments:Radial", c.m_fRadial},
                                                    {"Bifurcation:Chance", c.m_bFork ? 1.0f : 0.0f}});
        ASSERT_NE(pTrunk, nullptr);
        // The geometry type belongs to the model and not to the generator's values, so it is set
        // separately, and before Compute builds the skins.
        model.SetBranchGeometryType(c.m_nGeometryType);
        ASSERT_TRUE(model.Compute());
        const std::vector<CSpineNode*> vNodes = SpineNodes(*pTrunk);
        // Fatal on purpose, since the first node is read right after.
        ASSERT_EQ(vNodes.size(), 1u);
        const CSpineNode& node = *vNodes[0];
        ASSERT_EQ(node.IsBifurcated(), c.m_bFork);
        ASSERT_FALSE(node.m_vLods.empty());
        const SSpineLod& record = node.m_vLods[0];
        // Part 0 is the main part; on a fork the higher ones are the arms.
        for (int p = 0; p < node.PartCount(); ++p)
        {
            const SSpinePart& part = *record.m_apParts[static_cast<size_t>(p)];
            ASSERT_NE(part.m_pBranchSkin, nullptr);
            const CNodeSkin& skin = *part.m_pBranchSkin;
            const size_t n = part.m_vSpine.size();
            ASSERT_GE(n, 2u);
            for (size_t k = 0; k < n; ++k)
            {
                // The main part must hold the count on each ring. Of an arm only rings 0 and 1 are
                // checked, and the test demands nothing of the rings above them.
                if (p == 0 || k < 2)
                {
                    EXPECT_EQ(part.m_vSpine[k].m_nRingCount, c.m_nRing) << "part " << p << " ring " << k;
                }
            }
            // The rings must account for the whole vertex block: no spare vertices and no border
            // ring.
            EXPECT_EQ(skin.m_uiNumVertices, RingVertexSum(part));
            // A ring repeats its first vertex at the seam, so a ring of 9 has 8 sides. With 11
            // rings that makes 8 * 10 = 80 quads and 320 quad indices. With triangles the quad
            // list has to stay empty.
            const uint32_t uQuads = c.m_nGeometryType == 1 ? 4u * static_cast<uint32_t>((c.m_nRing - 1) * (n - 1)) : 0u;
            EXPECT_EQ(skin.m_uiNumQuadIndices, uQuads);
            if (p == 0 && !c.m_bFork)
            {
                // The same strips counted as two triangles for each side: 8 sides over 10 strips
                // give 480 indices. This holds for the quad cases too, so the triangle list is
                // filled beside the quad list.
                EXPECT_EQ(skin.m_uiNumIndices, 6u * static_cast<uint32_t>((c.m_nRing - 1) * (n - 1)));
            }
            for (uint32_t i = 0; i < skin.m_uiNumIndices; ++i)
                ASSERT_LT(skin.m_pIndices[i], skin.m_uiNumVertices);
        }
    }
}

// U spans the ring by the U tile (rounded to whole tiles by the lock, never 0); V absolute
// runs from minus the V offset at the base to the V tile minus the offset at the tip; with
// displacement and jaggedness every seam vertex still lies on its ring's first vertex.
TEST_F(SpineSkinTest, TextureCoordinatesAroundAndAlong)
{
    struct SCase
    {
        const char* m_pszName;
        float m_fUTile;
        bool m_bLock;
        // The expected difference in U between a ring's last and first vertex. The lock takes 2.4
        // down to 2, and lifts 0.4 to 1 because rounding to 0 would leave the ring without any
        // texture width.
        float m_fSpan;
    } const aCases[] = {
        {"lock rounds 2.4 to 2", 2.4f, true, 2.0f},
        {"lock turns 0.4 into 1", 0.4f, true, 1.0f},
        {"no lock keeps 2.4", 2.4f, false, 2.4f},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_pszName);
        CTreeDocument document;
        CTreeModel& model = document.GetModel();
        // Style 3: U and V absolute.
        CGenerator* pTrunk = MakeSpineModel(model, {{"Texture Coordinates:Base:Style", 3.0f},
                                                    {"Texture Coordinates:Base:U tile", c.m_fUTile},
                                                    {"Texture Coordinates:Base:U lock", c.m_bLock ? 1.0f : 0.0f},
                                                    {"Texture Coordinates:Base:V tile", 2.0f},
                                                    {"Texture Coordinates:Base:V offset", 0.25f},
                                                    {"Texture Coordinates:Base:Twist", 0.0f}});
        ASSERT_NE(pTrunk, nullptr);
        ASSERT_TRUE(model.Compute());
        const SSpinePart& part = MainPart(*SpineNodes(*pTrunk).at(0));
        const size_t n = part.m_vSpine.size();
        ASSERT_GE(n, 2u);
        for (size_t k = 0; k < n; ++k)
        {
            const CSkinVertex* ring = Ring(part, k);
            const int m = part.m_vSpine[k].m_nRingCount;
            // The last vertex repeats the first one's place but carries the far end of U, so the
            // difference of the two is the whole tile span.
            EXPECT_NEAR(ring[m - 1].m_afTexCoords[0] - ring[0].m_afTexCoords[0], c.m_fSpan, 1e-4f) << k;
        }
        // With a V tile of 2 and an offset of 0.25 the base gets 0 - 0.25 = -0.25 and the tip 2 -
        // 0.25 = 1.75.
        EXPECT_NEAR(Ring(part, 0)[0].m_afTexCoords[1], -0.25f, 1e-5f);
        EXPECT_NEAR(Ring(part, n - 1)[0].m_afTexCoords[1], 1.75f, 1e-4f);
    }
    {
        SCOPED_TRACE("displaced and jagged");
        CTreeDocument document;
        CTreeModel& model = document.GetModel();
        CGenerator* pTrunk = MakeSpineModel(model, {{"Texture Coordinates:Base:Style", 1.0f},
                                                    {"Displacement:Branch:Source", -2.0f},
                                                    {"Displacement:Branch:Amount", 0.8f},
                                                    {"Displacement:Branch:Jaggedness", 2.0f}});
        ASSERT_NE(pTrunk, nullptr);
        ASSERT_TRUE(model.Compute());
        const SSpinePart& part = MainPart(*SpineNodes(*pTrunk).at(0));
        for (size_t k = 0; k < part.m_vSpine.size(); ++k)
        {
            const CSkinVertex* ring = Ring(part, k);
            const int m = part.m_vSpine[k].m_nRingCount;
            for (int j = 0; j < m; ++j)
            {
                // A NaN or infinite component makes the length non-finite as well, so one test
                // covers all three coordinates.
                ASSERT_TRUE(std::isfinite(ring[j].m_vPosition.Length()));
                ASSERT_TRUE(std::isfinite(ring[j].m_afTexCoords[1]));
            }
            // Exact equality is meant: the seam vertices are separate entries in the skin, and
            // even a small difference in their displacement would open a crack along the branch.
            EXPECT_EQ(ring[m - 1].m_vPosition, ring[0].m_vPosition) << k;
            // V has to agree at the seam too, or the texture would shift there. U is not compared,
            // as the two vertices carry opposite ends of its span.
            EXPECT_EQ(ring[m - 1].m_afTexCoords[1], ring[0].m_afTexCoords[1]) << k;
        }
    }
}

// Welded children sink their base ring onto the trunk's surface (both styles); over a trunk
// without a branch skin the classic weld fails with its node message and the growth-friendly
// one fails silently.
TEST_F(SpineSkinTest, ChildrenWeldOntoSpineParent)
{
    struct SCase
    {
        const char* m_pszName;
        float m_fStyle;
        bool m_bParentSkin;
    } const aCases[] = {
        {"classic", 0.0f, true},
        {"growth friendly", 1.0f, true},
        {"classic without a parent skin", 0.0f, false},
        {"growth friendly without a parent skin", 1.0f, false},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_pszName);
        CTreeDocument document;
        CTreeModel& model = document.GetModel();
        CGenerator* pChildren = nullptr;
        // Turning the trunk's branch geometry off is what takes away the surface the children
        // would weld onto; the trunk keeps its spine, so the children still have a parent to grow
        // on.
        CGenerator* pTrunk = MakeSpineModel(model, {{"Geometry Types:Branch", c.m_bParentSkin ? 1.0f : 0.0f}}, &pChildren,
                                            3.0f,
                                            {{"Spine:Length", 4.0f},
                                             {"Spine:Start angle", 0.5f},
                                             {"Spine:Disturbance", 0.0f},
                                             {"Spine:Break chance", 0.0f},
                                             {"Bifurcation:Chance", 0.0f},
                                             {"Branch:Radius", 0.2f},
                                             {"Branch:Radius style", 0.0f},
                                             {"Branch:Welding:Enabled", 1.0f},
                                             {"Branch:Welding:Style", c.m_fStyle},
                                             {"Generation:First", 0.3f},
                                             {"Generation:Last", 0.6f}});
        ASSERT_NE(pTrunk, nullptr);
        ASSERT_NE(pChildren, nullptr);
        ASSERT_TRUE(model.Compute());
        const CSpineNode& trunk = *SpineNodes(*pTrunk).at(0);
        const std::vector<SSpineVertex>& T = MainPart(trunk).m_vSpine;
        const std::vector<CSpineNode*> vChildren = SpineNodes(*pChildren);
        ASSERT_EQ(vChildren.size(), 3u);
        // The messages belong to the generator, not to one child, so a single matching entry
        // decides the case and other entries are ignored.
        bool bMessage = false;
        pChildren->m_cMessages.Merge();
        for (const SNodeMessageEntry& entry : pChildren->m_cMessages.GetEntries())
            bMessage = bMessage || std::string(entry.m_pszMessage) == CSpineNode::kFailedWeldMessage;
        // The equality works both ways: the message must appear in the classic case without a skin
        // and must be absent from the other three, successful welds included.
        EXPECT_EQ(bMessage, !c.m_bParentSkin && c.m_fStyle == 0.0f);
        for (const CSpineNode* pChild : vChildren)
        {
            ASSERT_FALSE(pChild->m_vLods.empty());
            // The weld result is held in two places, the record's flag and the node's own answer.
            // Both are checked so that they can't drift apart.
            const bool bWelded = (pChild->m_vLods[0].m_ucFlags & SSpineLod::WELD_SUCCEEDED) != 0;
            EXPECT_EQ(bWelded, c.m_bParentSkin);
            EXPECT_EQ(pChild->IsWelded(), c.m_bParentSkin);
            // An unwelded base ring has no surface to be compared with.
            if (!bWelded)
                continue;
            // The trunk stands on the z axis at its node position: compare each base-ring
            // vertex's distance from the axis with the trunk radius at its height.
            const SSpinePart& part = MainPart(*pChild);
            const CSkinVertex* ring = Ring(part, 0);
            for (int j = 0; j < part.m_vSpine[0].m_nRingCount; ++j)
            {
                const LumVector3 p = ring[j].m_vPosition - trunk.m_vecPosition;
                const float z = p.z;
                // Finds the spine segment around height z: k stops at the first vertex that is not
                // below z, or at the last vertex. Starting at 1 keeps k - 1 valid, and the trunk
                // needs at least two vertices.
                size_t k = 1;
                while (k + 1 < T.size() && T[k].m_vecPosition.z - trunk.m_vecPosition.z < z)
                    ++k;
                const float z0 = T[k - 1].m_vecPosition.z - trunk.m_vecPosition.z;
                const float z1 = T[k].m_vecPosition.z - trunk.m_vecPosition.z;
                // The clamp holds a vertex below the base or above the tip to the end radius, and
                // a segment without height falls back to f = 0 instead of dividing by 0. With
                // heights 2 and 3, radii 0.8 and 0.6 and z = 2.25, f is 0.25 and the radius 0.75.
                const float f = z1 > z0 ? std::clamp((z - z0) / (z1 - z0), 0.0f, 1.0f) : 0.0f;
                const float r = T[k - 1].m_fRadius + (T[k].m_fRadius - T[k - 1].m_fRadius) * f;
                // The skin is a polygon, and its flat sides lie inside the circle of the spine
                // radius, so an exact match can't be expected. The tolerance grows with the trunk:
                // at a radius of 0.5 it is 0.04.
                EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y), r, 0.08f * r) << "vertex " << j;
            }
        }
    }
}

// A ring of 9 at the fork: the arms' first rings take the main ring's halves, and left 1..3 are
// glued to right 7..5. Rings that do not fit print one of the two warnings and stay unglued.
TEST_F(SpineSkinTest, ForkGluesTheArms)
{
    {
        CTreeDocument document;
        CTreeModel& model = document.GetModel();
        // A radial value of 8 gives rings of 9 vertices, 0 to 8, where 8 repeats 0 and 4 is the
        // one opposite the seam.
        CGenerator* pTrunk = MakeSpineModel(model, {{"Segments:Radial", 8.0f}, {"Bifurcation:Chance", 1.0f}});
        ASSERT_NE(pTrunk, nullptr);
        ASSERT_TRUE(model.Compute());
        const CSpineNode& node = *SpineNodes(*pTrunk).at(0);
        ASSERT_TRUE(node.IsBifurcated());
        const SSpineLod& record = node.m_vLods.at(0);
        const SSpinePart& main = *record.m_apParts[0];
        // The fork joins the last ring of the main part to ring 0 of each arm.
        const CSkinVertex* M = Ring(main, main.m_vSpine.size() - 1);
        const CSkinVertex* L = Ring(*record.m_apParts[1], 0);
        const CSkinVertex* R = Ring(*record.m_apParts[2], 0);
        // The loops below read the main ring up to index 8, so any other count has to stop the
        // test here.
        ASSERT_EQ(main.m_vSpine.back().m_nRingCount, 9);
        // The left arm takes main vertices 4 to 8 and the right arm 0 to 4. Vertex 4 is in both
        // halves, so all three parts meet there.
        for (int k = 4; k < 9; ++k)
            EXPECT_EQ(L[k].m_vPosition, M[k].m_vPosition) << "left " << k;
        for (int k = 0; k <= 4; ++k)
            EXPECT_EQ(R[k].m_vPosition, M[k].m_vPosition) << "right " << k;
        // The remaining vertices of each arm close the gap between the arms. The left ring runs
        // against the right one there, hence 8 - k: left 1 meets right 7, 2 meets 6 and 3 meets 5.
        for (int k = 1; k <= 3; ++k)
            EXPECT_EQ(L[k].m_vPosition, R[8 - k].m_vPosition) << "seam " << k;
        EXPECT_EQ(App().AllText().find("failed to complete bifurcation"), std::string::npos);
    }
    struct SCase
    {
        const char* m_pszName;
        int m_nLeft, m_nRight;
        const char* m_pszWarning;
    } const aCases[] = {
        {"even ring", 4, 4, "odd segment count"},
        {"arms differ", 5, 4, "mismatched segment counts"},
    };
    // These cases build the node by hand, without a model, so that the ring counts can be changed
    // between the build and a direct call of CompleteBifurcation.
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_pszName);
        CSpineNode node;
        MakeStraightSpines(node, 21, 10.0f, 3);
        node.m_aValues[SpineValue::GEOMETRY_BRANCH].SetRawInt(1);
        node.m_aValues[SpineValue::SEGMENTS_RADIAL].SetRawInt(4);
        node.m_fBaseRadius = 1.0f;
        node.SetBifurcated(true);
        node.m_nBifurcationStep = 10;
        node.m_fBifurcationSpot = 0.5f;
        node.BuildGeometry();
        // The build has to leave the fork in place, because the arms' records are changed next.
        ASSERT_TRUE(node.IsBifurcated());
        SSpineLod& record = node.m_vLods.at(0);
        // Narrower rings inside the same vertex blocks.
        record.m_apParts[0]->m_vSpine.back().m_nRingCount = c.m_nLeft == c.m_nRight ? 4 : 5;
        // In the first case main and arms all have 4, so only the even count can be the cause. In
        // the second the main ring is an odd 5 and just the right arm differs, so the mismatch is
        // tested alone.
        record.m_apParts[1]->m_vSpine[0].m_nRingCount = c.m_nLeft;
        record.m_apParts[2]->m_vSpine[0].m_nRingCount = c.m_nRight;
        // Vertex 1 is among the seam vertices that gluing moves in the ring of 9 above, so it
        // would show a glue that went ahead in spite of the warning.
        const LumVector3 before = Ring(*record.m_apParts[1], 0)[1].m_vPosition;
        // The log keeps growing across cases. Remembering its length lets the search below see
        // only what this one call printed, and not a warning from the build or from an earlier
        // case.
        const size_t nBefore = App().AllText().size();
        node.CompleteBifurcation(record);
        const std::string text = App().AllText().substr(nBefore);
        EXPECT_NE(text.find(c.m_pszWarning), std::string::npos) << text;
        EXPECT_EQ(Ring(*record.m_apParts[1], 0)[1].m_vPosition, before);
    }
}

// End caps on a broken tip: "Segments:Cap" 0 still gives rim and centre, the border ring
// exists only with a border, and a fork caps only its arms (the main part releases its ring).
TEST_F(SpineSkinTest, EndCapsAndBorderRings)
{
    struct SCase
    {
        const char* m_pszName;
        float m_fRings;
        float m_fBorder;
        bool m_bFork;
        // The expected number of cap rings: 0 asked still gives 2, the rim and the centre, and 3
        // asked gives 4.
        int m_nCapRings;
    } const aCases[] = {
        {"no rings asked", 0.0f, 0.0f, false, 2},
        {"three rings with a border", 3.0f, 0.2f, false, 4},
        {"fork", 3.0f, 0.2f, true, 4},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_pszName);
        CTreeDocument document;
        CTreeModel& model = document.GetModel();
        // The cap needs a broken tip, so the plain cases force a break and the fork case forces
        // the fork with breaking switched off.
        CGenerator* pTrunk = MakeSpineModel(model, {{"Geometry Types:Cap", 1.0f},
                                                    {"Segments:Cap", c.m_fRings},
                                                    {"Branch:Cap:Border", c.m_fBorder},
                                                    {"Spine:Break chance", c.m_bFork ? 0.0f : 1.0f},
                                                    {"Spine:Break spot", 0.5f},
                                                    {"Bifurcation:Chance", c.m_bFork ? 1.0f : 0.0f}});
        ASSERT_NE(pTrunk, nullptr);
        ASSERT_TRUE(model.Compute());
        const CSpineNode& node = *SpineNodes(*pTrunk).at(0);
        ASSERT_EQ(node.IsBifurcated(), c.m_bFork);
        const SSpinePart& main = MainPart(node);
        // The main part of a fork ends in the two arms, not in an open tip. It must have neither a
        // cap nor the extra ring, although the case asks for a border of 0.2.
        if (c.m_bFork)
        {
            EXPECT_EQ(main.m_pCap, nullptr);
            EXPECT_EQ(main.m_pBranchSkin->m_uiNumVertices, RingVertexSum(main));
            continue;
        }
        ASSERT_NE(main.m_pCap, nullptr);
        const CCap& cap = *main.m_pCap;
        EXPECT_EQ(cap.m_nRingCount, c.m_nCapRings);
        // The border ring has as many vertices as the last spine ring and lives in the branch
        // skin, not in the cap: a last ring of 9 adds 9 vertices there. A border of 0 adds none.
        const uint32_t uBorder = c.m_fBorder != 0.0f ? static_cast<uint32_t>(main.m_vSpine.back().m_nRingCount) : 0u;
        EXPECT_EQ(main.m_pBranchSkin->m_uiNumVertices, RingVertexSum(main) + uBorder);
        // Without this an empty cap would pass the index loop that follows.
        ASSERT_GT(cap.m_cSkin.m_uiNumIndices, 0u);
        for (uint32_t i = 0; i < cap.m_cSkin.m_uiNumIndices; ++i)
            ASSERT_LT(cap.m_cSkin.m_pIndices[i], cap.m_cSkin.m_uiNumVertices);
        for (uint32_t i = 0; i < main.m_pBranchSkin->m_uiNumIndices; ++i)
            ASSERT_LT(main.m_pBranchSkin->m_pIndices[i], main.m_pBranchSkin->m_uiNumVertices);
    }
}

// The segment lookup and the attach point on a hand-made three-vertex spine: t = 0, an inner
// vertex, the end within the tolerance and past it; the radius limit, the roll and the arms.
TEST_F(SpineSkinTest, AttachPointsOnTheSpine)
{
    // The relative positions of the three vertices are 0, 0.5 and 1, and the radius falls by half
    // a unit on each segment.
    std::unique_ptr<SSpinePart> pPart = MakePart({0.0f, 1.0f, 2.0f}, {1.0f, 0.5f, 0.0f});
    struct SCase
    {
        float t;
        bool m_bFound;
        size_t m_nLower, m_nUpper;
        // The expected fraction from the lower to the upper vertex. At 0.25 it is half of the
        // segment from 0 to 0.5. A t that falls on a vertex gives 1 at the upper end of the
        // segment below it; t = 0 has no such segment, so both indices are 0.
        float f;
    } const aCases[] = {
        {0.0f, true, 0, 0, 1.0f}, {0.25f, true, 0, 1, 0.5f}, {0.5f, true, 0, 1, 1.0f},
        {1.0f + 1e-8f, true, 1, 2, 1.0f}, {1.001f, false, 0, 0, 0.0f},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.t);
        // Start values that no case expects, so an output that the lookup fails to write shows up
        // in the comparisons.
        size_t a = 99, b = 99;
        float f = -1.0f;
        SSpineAttachInfo info{-1, -1, -1.0f};
        ASSERT_EQ(CSpineNode::LocateOnPart(c.t, *pPart, a, b, f, &info), c.m_bFound);
        if (!c.m_bFound)
            continue;
        EXPECT_EQ(a, c.m_nLower);
        EXPECT_EQ(b, c.m_nUpper);
        EXPECT_FLOAT_EQ(f, c.f);
        // The attach info records the lower vertex of the segment, not the nearer one: 0.5 lies
        // exactly on vertex 1 and still reports 0.
        EXPECT_EQ(info.m_nVertex, static_cast<int32_t>(c.m_nLower));
    }

    CSpineNode node;
    LumVector3 P;
    LumMatrix3 F;
    float fStart = 0.0f, fRadius = 0.0f, fSecond = 0.0f;
    node.m_aValues[SpineValue::GEOMETRY_BRANCH].SetRawInt(1);
    // At this point the node has no record at all, so there is no place to attach to, even though
    // branch geometry is on.
    EXPECT_FALSE(node.FindAttachPointInfo(0.5f, 0.0f, P, F, fStart, fRadius, nullptr, 0, nullptr, true));
    // A node without records answers a radius of 0, which differs from the -1 further down that
    // stands for no limit.
    EXPECT_EQ(node.GetRadiusAt(0.5f, 0, fSecond), 0.0f);

    // The part moves into the node here, so the local pointer is empty from now on.
    MakeOnePartRecord(node, std::move(pPart));
    ASSERT_TRUE(node.FindAttachPointInfo(0.25f, 0.0f, P, F, fStart, fRadius, nullptr, 0, nullptr, true));
    EXPECT_LT((P - LumVector3{0.0f, 0.0f, 0.5f}).Length(), 1e-6f);
    // Position 0.25 is halfway between radii 1 and 0.5, which gives 0.75. The child may use 0.85
    // of it, so the limit is 0.6375.
    EXPECT_FLOAT_EQ(fRadius, 0.85f * 0.75f);
    // The start is a length along the spine, not a relative position: 0.25 of a total of 2 is 0.5.
    EXPECT_FLOAT_EQ(fStart, 0.5f);
    EXPECT_FALSE(node.FindAttachPointInfo(1.001f, 0.0f, P, F, fStart, fRadius, nullptr, 0, nullptr, true));
    EXPECT_FLOAT_EQ(node.GetRadiusAt(0.25f, 0, fSecond), 0.85f * 0.75f);
    // Equal to the first radius because MakePart stores one value in both.
    EXPECT_FLOAT_EQ(fSecond, 0.85f * 0.75f);

    // A quarter turn brings the X row onto the Y row and keeps Z.
    LumMatrix3 F0, F1;
    ASSERT_TRUE(node.FindAttachPointInfo(0.25f, 0.0f, P, F0, fStart, fRadius, nullptr, 0, nullptr, true));
    ASSERT_TRUE(node.FindAttachPointInfo(0.25f, 0.25f, P, F1, fStart, fRadius, nullptr, 0, nullptr, true));
    // The rows have unit length, so a dot product of 1 means the same direction. The roll is given
    // in whole turns, 0.25 being 90 degrees.
    EXPECT_NEAR(F1.GetRow(0).Dot(F0.GetRow(1)), 1.0f, 1e-5f);
    EXPECT_NEAR(F1.GetRow(2).Dot(F0.GetRow(2)), 1.0f, 1e-6f);

    // Branch geometry off: no radius limit for a child that asks for one.
    node.m_aValues[SpineValue::GEOMETRY_BRANCH].SetRawInt(0);
    ASSERT_TRUE(node.FindAttachPointInfo(0.25f, 0.0f, P, F, fStart, fRadius, nullptr, 0, nullptr, true));
    EXPECT_EQ(fRadius, -1.0f);
    EXPECT_EQ(node.GetRadiusAt(0.25f, 0, fSecond), -1.0f);
    EXPECT_EQ(fSecond, -1.0f);

    // Above the fork even seeds go left, odd ones right.
    node.m_aValues[SpineValue::GEOMETRY_BRANCH].SetRawInt(1);
    // The main part covers the relative positions 0 to 0.5 and each arm 0.5 to 1. This call
    // replaces the earlier record, so it has to come before the arms are put in.
    MakeOnePartRecord(node, MakePart({0.0f, 1.0f}, {1.0f, 1.0f}, 0.0f, 0.5f));
    node.m_vLods[0].m_apParts[1] = MakePart({0.0f, 1.0f}, {0.5f, 0.5f}, 0.5f, 0.5f);
    node.m_vLods[0].m_apParts[2] = MakePart({0.0f, 1.0f}, {0.25f, 0.25f}, 0.5f, 0.5f);
    node.SetBifurcated(true);
    node.m_fBifurcationSpot = 0.5f;
    // At 0.8 both arms would fit, and the lowest bit of the seed decides. Seeds 0 and 2 get part 1
    // with a limit of 0.85 * 0.5 = 0.425, seeds 1 and 3 get part 2 with 0.85 * 0.25 = 0.2125. The
    // same seed thus keeps a child on the same arm.
    for (uint32_t uiSeed : {0u, 1u, 2u, 3u})
    {
        SSpineAttachInfo info{-1, -1, 0.0f};
        ASSERT_TRUE(node.FindAttachPointInfo(0.8f, 0.0f, P, F, fStart, fRadius, &info, uiSeed, nullptr, true));
        EXPECT_EQ(info.m_nPart, (uiSeed & 1u) != 0 ? 2 : 1) << uiSeed;
        EXPECT_FLOAT_EQ(fRadius, 0.85f * ((uiSeed & 1u) != 0 ? 0.25f : 0.5f));
    }
    SSpineAttachInfo info{-1, -1, 0.0f};
    // Below the fork the seed has no say: seed 1 would go right at 0.8 but stays on the main part
    // at 0.3.
    ASSERT_TRUE(node.FindAttachPointInfo(0.3f, 0.0f, P, F, fStart, fRadius, &info, 1, nullptr, true));
    EXPECT_EQ(info.m_nPart, 0);
}

// Rays onto the built skin of a straight spine: a ray toward the spine hits the near side of
// the tube on part 0, one that points away misses, and a node without records answers false.
TEST_F(SpineSkinTest, RaysOntoTheSkin)
{
    CSpineNode node;
    CSkinVertex hit;
    SSkinHitRecord record;
    int nPart = -1;
    // Both rays start from the same point outside the tube and differ only in direction, so a
    // different answer can come only from that.
    const SLumRay toward{LumVector3{5.0f, 0.0f, -5.0f}, LumVector3{-1.0f, 0.0f, 0.0f}};
    const SLumRay away{LumVector3{5.0f, 0.0f, -5.0f}, LumVector3{1.0f, 0.0f, 0.0f}};
    // Asked before anything is built, when there is no skin to test.
    EXPECT_FALSE(node.CastRayOnSurface(toward, hit, record, 100.0f, nullptr, nPart));

    MakeStraightSpines(node, 11, 10.0f, 1);
    node.m_aValues[SpineValue::GEOMETRY_BRANCH].SetRawInt(1);
    node.m_aValues[SpineValue::SEGMENTS_RADIAL].SetRawInt(16);
    node.m_fBaseRadius = 1.0f;
    node.BuildGeometry();
    ASSERT_FALSE(node.m_vLods.empty());
    ASSERT_TRUE(node.CastRayOnSurface(toward, hit, record, 100.0f, nullptr, nPart));
    EXPECT_EQ(nPart, 0);
    // The tube stands around x = 0 and the ray comes from x = 5, so a hit on the far wall would
    // have a negative x. The exact x depends on where the flat sides of the ring lie, so only its
    // sign is tested.
    EXPECT_GT(hit.m_vPosition.x, 0.0f);
    EXPECT_NEAR(hit.m_vPosition.z, -5.0f, 1e-3f);
    EXPECT_FALSE(node.CastRayOnSurface(away, hit, record, 100.0f, nullptr, nPart));
}

// Wind values at a child's place: packed words lerp their fractions (2003.25 and 2005.75 at
// f = 0.5 give 2004.25), plain ones lerp; bend samples of a straight spine are flat.
TEST_F(SpineSkinTest, WindAndBendSamples)
{
    CSpineNode node;
    MakeOnePartRecord(node, MakePart({0.0f, 1.0f, 2.0f}, {1.0f, 1.0f, 1.0f}));
    // A reference into the node's own record: the values written through it are the ones the
    // lookups below read.
    std::vector<SSpineVertex>& V = node.m_vLods[0].m_apParts[0]->m_vSpine;
    V[0].m_afWind[0] = 2003.25f;
    V[1].m_afWind[0] = 2005.75f;
    V[0].m_afWind[1] = 1.0f;
    V[1].m_afWind[1] = 3.0f;
    std::array<float, 12> W{};
    int nLevel = -1;
    node.GetWindParametersFor(W, 0.25f, 0, nLevel);
    // A plain lerp of the two words would give 2004.5, so the expected 2004.25 proves that packed
    // words take their own path.
    EXPECT_FLOAT_EQ(W[0], 2004.25f);
    // Position 0.25 is halfway between the vertices at 0 and 0.5, so 1 and 3 give 2.
    EXPECT_FLOAT_EQ(W[1], 2.0f);

    std::vector<std::pair<float, float>> vBends;
    node.GetBendSamples(vBends);
    // One sample for each spine vertex, a pair of relative position and bend.
    ASSERT_EQ(vBends.size(), 3u);
    // The ends are compared exactly and must be 0, while the inner sample is computed from its
    // neighbours and gets a small tolerance.
    EXPECT_EQ(vBends[0], std::make_pair(0.0f, 0.0f));
    EXPECT_FLOAT_EQ(vBends[1].first, 0.5f);
    EXPECT_NEAR(vBends[1].second, 0.0f, 1e-6f);
    EXPECT_EQ(vBends[2], std::make_pair(1.0f, 0.0f));
    // Moves the tip from (0, 0, 2) to (1, 0, 1), so the spine turns by 90 degrees at its middle
    // vertex.
    V[2].m_vecPosition = LumVector3{1.0f, 0.0f, 1.0f};
    // The same vector goes in again, so the call has to replace the old samples. If it appended,
    // index 1 would still hold the flat value.
    node.GetBendSamples(vBends);
    EXPECT_GT(vBends[1].second, 0.0f);
}

// Generator property states by segment style, the node's own states, and the shared pick of
// the material lists.
TEST_F(SpineSkinTest, PropertyStatesAndMaterialSync)
{
    CTreeDocument document;
    CTreeModel& model = document.GetModel();
    CGenerator* pTrunk = MakeSpineModel(model, {});
    ASSERT_NE(pTrunk, nullptr);
    ASSERT_TRUE(model.Compute());
    CSpineNode& node = *SpineNodes(*pTrunk).at(0);
    NodePropertyTable& P = pTrunk->m_vProperties;
    using namespace SpineValue;
    // Styles 1 and 3 open the radial group and styles 2 and 3 the length. Going through all four
    // shows each property in both states.
    struct SCase
    {
        int m_nStyle;
        bool m_bLength, m_bRadial;
    } const aCases[] = {{0, false, false}, {1, false, true}, {2, true, false}, {3, true, true}};
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_nStyle);
        P[SEGMENTS_STYLE]->SetInt(c.m_nStyle);
        // The node is only the means here: it applies the states to the generator's table that is
        // passed in, not to its own properties.
        node.OnGeneratorPropertiesChanged(P);
        // A failed ASSERT inside this lambda leaves just the lambda, so the remaining properties
        // are still checked.
        const auto check = [&](int n, bool bOn) {
            auto* p = dynamic_cast<CSplineProperty*>(P[static_cast<size_t>(n)]);
            ASSERT_NE(p, nullptr) << n;
            EXPECT_EQ(p->IsEnabled(), bOn) << n;
            // The lower bound follows the state: an active count can't go below 1, and a property
            // that is switched off accepts 0.
            EXPECT_EQ(p->m_fValueMin, bOn ? 1.0f : 0.0f) << n;
        };
        check(SEGMENTS_LENGTH, c.m_bLength);
        for (int n : {SEGMENTS_RADIAL, SEGMENTS_CAP, SEGMENTS_FROND_SHAPE})
            check(n, c.m_bRadial);
    }
    P[BONE_STYLE]->SetInt(1);
    node.OnGeneratorPropertiesChanged(P);
    EXPECT_FALSE(P[PHYSICS_BONES]->IsEnabled());

    // The node's own set: "Length relative" makes the cap rings whole numbers and switches the
    // segment length off; "Relative" makes them real again.
    node.BuildNodeProperties(node.GetPropertyRecords());
    // The pointer is used without a check in the loop below, so a node set that was not built has
    // to stop the test.
    ASSERT_NE(node.GetEditProperty(SEGMENTS_ACCURACY), nullptr);
    // A property with a curve keeps its whole-number flag itself; for other kinds the property
    // type tells.
    const auto isInteger = [](LumProperty* p) {
        auto* pCurve = dynamic_cast<CSplineProperty*>(p);
        return pCurve != nullptr ? pCurve->m_bInteger : p->GetType() == LUM_PROPERTY_INTEGER;
    };
    // Style 1 comes first so that style 0 has something to undo; in the other order the way back
    // to real numbers would not be tested.
    for (int nStyle : {1, 0})
    {
        node.m_aValues[SEGMENTS_STYLE].SetRawInt(nStyle);
        node.UpdatePropertyStates();
        EXPECT_EQ(isInteger(node.GetEditProperty(SEGMENTS_CAP)), nStyle == 1);
        EXPECT_EQ(node.GetEditProperty(SEGMENTS_RADIAL)->IsEnabled(), nStyle == 1);
        // The segment length stays off in both styles tried here.
        EXPECT_FALSE(node.GetEditProperty(SEGMENTS_LENGTH)->IsEnabled());
    }

    // With sync on, sharing is expected when there is more than one branch material and the frond
    // list or the cap list has as many rows. One list that fits is enough, as (2, 2, 0) and (2, 1,
    // 2) show; (2, 1, 1) has none.
    struct SSync
    {
        const char* m_pszName;
        bool m_bSync;
        int m_nBranch, m_nFrond, m_nCap;
        bool m_bShared;
    } const aSync[] = {
        {"off", false, 2, 2, 2, false},
        {"one branch material", true, 1, 3, 3, false},
        {"fronds", true, 2, 2, 0, true},
        {"caps", true, 2, 1, 2, true},
        {"nothing else", true, 2, 1, 1, false},
    };
    for (const SSync& c : aSync)
    {
        SCOPED_TRACE(c.m_pszName);
        P[SYNC_INDEX]->SetBool(c.m_bSync);
        for (const auto& row : {std::make_pair(MATERIALS_BRANCH, c.m_nBranch), std::make_pair(MATERIALS_FROND, c.m_nFrond),
                                std::make_pair(MATERIALS_CAP, c.m_nCap)})
        {
            auto* pList = dynamic_cast<LumMultiProperty*>(P[static_cast<size_t>(row.first)]);
            ASSERT_NE(pList, nullptr);
            // The lists keep their rows from the previous case, so each is cut or filled to the
            // wanted count. The ASSERT on AddRow also ends the filling loop if no row can be
            // added; otherwise the count would stand still and the loop would not end.
            while (pList->GetRowCount() > row.second)
                pList->RemoveRow(pList->GetRowCount() - 1);
            while (pList->GetRowCount() < row.second)
                ASSERT_NE(pList->AddRow(), nullptr);
        }
        EXPECT_EQ(node.SharesPrimaryChoice(P), c.m_bShared);
    }
}

// Frond mesh ids: -1 is none, -2 takes a spine parent's frond mesh; a node whose frond mesh
// is a collection mesh waits for the second pass.
TEST_F(SpineSkinTest, FrondMeshIdsAndCollectionPasses)
{
    CTreeDocument document;
    CTreeModel& model = document.GetModel();
    CGenerator* pChildren = nullptr;
    CGenerator* pTrunk = MakeSpineModel(model, {}, &pChildren, 1.0f, {{"Generation:First", 0.5f}});
    ASSERT_NE(pTrunk, nullptr);
    ASSERT_TRUE(model.Compute());
    CSpineNode& trunk = *SpineNodes(*pTrunk).at(0);
    CSpineNode& child = *SpineNodes(*pChildren).at(0);
    CAssets& assets = model.GetAssets();
    const uint32_t uiPosition = assets.AddMesh("Collection", -1);
    // A mesh's id and its position in the list are different things. The nodes refer to the id,
    // while the list is indexed by position.
    const int32_t nId = assets.GetMeshes()[uiPosition].m_nID;
    CAssets::SetMeshCollection(assets.GetMeshes()[uiPosition], true);

    child.m_aValues[SpineValue::GEOMETRY_FROND].SetRawInt(1);
    trunk.m_nFrondMesh = nId;
    // The auxiliary value is the node's own mesh id, with 0 for none. An override of 0 leaves that
    // id in force, and a resolved id of 0 means that no mesh is used.
    struct SCase
    {
        const char* m_pszName;
        uint32_t m_uiAux;
        int32_t m_nOverride;
        int32_t m_nResolved;
        bool m_bFirstPass;
    } const aCases[] = {
        {"own collection mesh", static_cast<uint32_t>(nId), 0, nId, false},
        {"override none", static_cast<uint32_t>(nId), -1, 0, true},
        {"inherited from the spine parent", 0u, -2, nId, false},
        {"generated", 0u, 0, 0, true},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_pszName);
        child.m_anAuxValues[0] = c.m_uiAux;
        child.m_nMeshOverride = c.m_nOverride;
        EXPECT_EQ(child.ResolveFrondMeshId(), c.m_nResolved);
        // A collection mesh is filled from other generators' skins, so a node that uses one must
        // not be built before they are done. Pass 0 refuses it, and pass 1 takes the node in every
        // case here.
        EXPECT_EQ(child.AcceptsPass(0), c.m_bFirstPass);
        EXPECT_TRUE(child.AcceptsPass(1));
    }
    child.m_aValues[SpineValue::GEOMETRY_FROND].SetRawInt(0);
    EXPECT_TRUE(child.AcceptsPass(0));
}

// A generator whose collection toggle is on hands its branch and cap skins to the collection
// mesh after the compute; with the toggle off the mesh stays empty.
TEST_F(SpineSkinTest, SkinsFeedCollectionMeshes)
{
    // Each state gets a document of its own, so indices collected by one run can't be counted in
    // the other.
    for (const bool bOn : {false, true})
    {
        SCOPED_TRACE(bOn);
        CTreeDocument document;
        CTreeModel& model = document.GetModel();
        CGenerator* pTrunk = MakeSpineModel(model, {{"Geometry Types:Cap", 1.0f}, {"Spine:Break chance", 1.0f}});
        ASSERT_NE(pTrunk, nullptr);
        CAssets& assets = model.GetAssets();
        const uint32_t uiPosition = assets.AddMesh("Collection", -1);
        CAssets::SetMeshCollection(assets.GetMeshes()[uiPosition], true);
        AssetChoiceList vMaterials, vDisplacements, vMeshes;
        model.GetAssetChoices(vMaterials, vDisplacements, vMeshes);
        // The toggle carries the name of the mesh, so the generator has to learn of the new mesh
        // before the property can be found by its path.
        pTrunk->UpdateMeshProperties(vMeshes);
        LumProperty* pToggle = pTrunk->FindProperty("Generation:Collections:Collection");
        ASSERT_NE(pToggle, nullptr);
        // Set before Compute, because the skins are handed over as part of it.
        pToggle->SetBool(bOn);
        ASSERT_TRUE(model.Compute());
        const CSpineNode& node = *SpineNodes(*pTrunk).at(0);
        const SSpinePart& main = MainPart(node);
        ASSERT_NE(main.m_pCap, nullptr);
        const SMeshAsset& mesh = assets.GetMeshes()[uiPosition];
        // The mesh must have a detail level even with the toggle off; what has to be missing then
        // is its content.
        ASSERT_FALSE(mesh.m_vLods.empty());
        // The indices of both skins, added up. Triangles handed over twice, or a cap left out,
        // would change the sum.
        const size_t uExpected = bOn ? main.m_pBranchSkin->m_uiNumIndices + main.m_pCap->m_cSkin.m_uiNumIndices : 0u;
        EXPECT_EQ(mesh.m_vLods[0].m_vIndices.size(), uExpected);
    }
}

// Every skin of the sample (branch skins, caps) is the same word for word with one thread and
// with several.
TEST_F(SpineSkinTest, SkinsDoNotDependOnThreadCount)
{
    // Builds the whole sample from scratch with the given number of threads and returns one byte
    // string for each spine node, holding all its skins in record and part order.
    const auto skins = [](int nThreads) {
        omp_set_num_threads(nThreads);
        CTreeDocument document;
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and this lambda
        // returns a list.
        EXPECT_TRUE(SampleModels::BuildSample(document, SampleModels::GetSpineSampleShapes().front()));
        std::vector<std::string> v;
        const auto add = [](std::string& bytes, const CNodeSkin& skin) {
            // The first 39 floats of each vertex are taken as raw bytes. Comparing bits is
            // stricter than comparing floats: 0 and -0 count as different, and a NaN equals its
            // own copy.
            for (uint32_t i = 0; i < skin.m_uiNumVertices; ++i)
                bytes.append(reinterpret_cast<const char*>(&skin.m_pVertices[i]), 39 * sizeof(float));
            bytes.append(reinterpret_cast<const char*>(skin.m_pIndices), skin.m_uiNumIndices * sizeof(uint32_t));
        };
        for (CSpineNode* p : SpineNodes(document.GetModel()))
        {
            std::string bytes;
            for (const SSpineLod& record : p->m_vLods)
                for (const auto& pPart : record.m_apParts)
                    if (pPart)
                    {
                        if (pPart->m_pBranchSkin)
                            add(bytes, *pPart->m_pBranchSkin);
                        if (pPart->m_pCap)
                            add(bytes, pPart->m_pCap->m_cSkin);
                    }
            v.push_back(bytes);
        }
        // Sorting takes the order of the nodes out of the comparison. The order of vertices and
        // indices inside a node still counts.
        std::sort(v.begin(), v.end());
        return v;
    };
    const std::vector<std::string> one = skins(1);
    // Two empty lists would be equal and prove nothing.
    ASSERT_FALSE(one.empty());
    // At least two threads are asked for even on a machine with one processor. The lists are
    // compared as a plain truth value, so a failure doesn't print the whole binary data.
    EXPECT_TRUE(skins(std::max(2, omp_get_num_procs())) == one);
}

// A radial curve that falls along the spine gives rings of different counts: the strips
// between them skip the repeated feeds (no triangle names a vertex twice), stay within their
// two rings and keep the outward winding.
TEST_F(SpineSkinTest, StripsJoinRingsOfDifferentCounts)
{
    CTreeDocument document;
    CTreeModel& model = document.GetModel();
    CGenerator* pTrunk = MakeSpineModel(model, {{"Segments:Radial", 16.0f}, {"Branch:Radius", 1.0f}});
    ASSERT_NE(pTrunk, nullptr);
    auto* pRadial = dynamic_cast<CSplineProperty*>(pTrunk->m_vProperties[SpineValue::SEGMENTS_RADIAL]);
    ASSERT_NE(pRadial, nullptr);
    // The curve has to exist before a preset can be set on it, and OnEdited comes last so that the
    // property takes over the changed curve before the compute.
    pRadial->EnsureCurve();
    pRadial->m_pProfileCurve->SetPreset(9);
    pRadial->OnEdited();
    ASSERT_TRUE(model.Compute());
    const SSpinePart& part = MainPart(*SpineNodes(*pTrunk).at(0));
    const CNodeSkin& skin = *part.m_pBranchSkin;
    const std::vector<SSpineVertex>& V = part.m_vSpine;
    // The test says something only if neighbouring rings differ, so the counts are gathered first
    // and a spine with one count throughout is a failure.
    std::set<int> counts;
    for (const SSpineVertex& v : V)
        counts.insert(v.m_nRingCount);
    ASSERT_GT(counts.size(), 1u) << "the curve should vary the ring counts";
    // Maps a vertex index back to its ring by searching the half-open blocks: a ring that starts
    // at 0 with 17 vertices owns 0 to 16, and 17 belongs to the next one. An index outside all
    // rings gives -1.
    const auto ringOf = [&](uint32_t i) {
        for (size_t k = 0; k < V.size(); ++k)
            if (i >= static_cast<uint32_t>(V[k].m_nRingStart) &&
                i < static_cast<uint32_t>(V[k].m_nRingStart + V[k].m_nRingCount))
                return static_cast<int>(k);
        return -1;
    };
    for (uint32_t t = 0; t + 2 < skin.m_uiNumIndices; t += 3)
    {
        const uint32_t* c = skin.m_pIndices + t;
        // Where one ring has fewer vertices, the strip feeds one of them again. A triangle from
        // such a feed would name a vertex twice and have no area.
        ASSERT_TRUE(c[0] != c[1] && c[1] != c[2] && c[0] != c[2]) << "triangle " << t / 3;
        const int r0 = ringOf(c[0]), r1 = ringOf(c[1]), r2 = ringOf(c[2]);
        ASSERT_GE(std::min({r0, r1, r2}), 0);
        // The lowest and highest ring may be at most one apart, so a triangle can't reach over a
        // ring.
        ASSERT_LE(std::max({r0, r1, r2}) - std::min({r0, r1, r2}), 1) << "triangle " << t / 3;
        const LumVector3& a = skin.m_pVertices[c[0]].m_vPosition;
        const LumVector3& b = skin.m_pVertices[c[1]].m_vPosition;
        const LumVector3& d = skin.m_pVertices[c[2]].m_vPosition;
        // The cross product of two edges points to the side from which the corners run
        // counter-clockwise, which has to be the outside.
        const LumVector3 n = (b - a).Cross(d - a);
        const int k = std::min({r0, r1, r2});
        // Outward is taken from the spine vertex of the lower ring to the middle of the triangle.
        // Dropping z leaves the direction away from the upright trunk's axis, so the triangle's
        // height above that vertex doesn't tilt it.
        LumVector3 out = (a + b + d) * (1.0f / 3.0f) - V[static_cast<size_t>(k)].m_vecPosition;
        out.z = 0.0f;
        // Triangles with almost no area, or with their middle almost on the axis, have no
        // direction that means anything beyond rounding, so their winding is not judged.
        if (n.Length() > 1e-6f && out.Length() > 1e-3f)
        {
            EXPECT_GT(n.Dot(out), 0.0f) << "triangle " << t / 3;
        }
    }
}

// Degenerate values end in defined skins (finite vertices, indices inside) or no skin; a radial
// count past what a skin can use stops the compute.
TEST_F(SpineSkinTest, DegenerateValuesGiveDefinedSkins)
{
    const struct
    {
        const char* m_pszName;
        GeneratorValues m_vValues;
        // The expected reason for stopping. STOP_NONE means that the values, however extreme, have
        // to go through to the end.
        CTreeModel::EComputeStop m_eStop;
    } aCases[] = {
        {"radius 0", {{"Branch:Radius", 0.0f}, {"Geometry Types:Cap", 1.0f}, {"Spine:Break chance", 1.0f}},
         CTreeModel::STOP_NONE},
        {"fork with arm scale 0", {{"Bifurcation:Chance", 1.0f}, {"Bifurcation:Radius scale", 0.0f}},
         CTreeModel::STOP_NONE},
        {"huge radial count", {{"Segments:Radial", 100000.0f}, {"Bifurcation:Chance", 1.0f}},
         CTreeModel::STOP_VERTEX_BUDGET},
        {"huge flare count", {{"Branch:Flares:Number", 1e9f}, {"Branch:Flares:Height", 3.0f}}, CTreeModel::STOP_NONE},
        {"cap rings without bound", {{"Segments:Style", 0.0f}, {"Segments:Cap", 1e9f}, {"Geometry Types:Cap", 1.0f},
                                     {"Spine:Break chance", 1.0f}},
         CTreeModel::STOP_NONE},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.m_pszName);
        CTreeDocument document;
        CTreeModel& model = document.GetModel();
        CGenerator* pTrunk = MakeSpineModel(model, c.m_vValues);
        ASSERT_NE(pTrunk, nullptr);
        // The return value and the stop reason must tell the same story: true exactly when nothing
        // stopped the compute.
        EXPECT_EQ(model.Compute(), c.m_eStop == CTreeModel::STOP_NONE);
        EXPECT_EQ(model.GetComputeStop(), c.m_eStop);
        // A generator may end up without nodes, which counts as a defined result, so there is
        // nothing more to check.
        if (SpineNodes(*pTrunk).empty())
            continue;
        const CSpineNode& node = *SpineNodes(*pTrunk).at(0);
        EXPECT_TRUE(FiniteRecord(node));
        for (const SSpineLod& record : node.m_vLods)
            for (const auto& pPart : record.m_apParts)
            {
                // A part slot can be empty, as the arms are on a node without a fork.
                if (!pPart)
                    continue;
                // Branch and cap skins go into one list and get the same checks. A skin that
                // doesn't exist is accepted, since having none is a permitted outcome.
                std::vector<const CNodeSkin*> vSkins;
                if (pPart->m_pBranchSkin)
                    vSkins.push_back(pPart->m_pBranchSkin.get());
                if (pPart->m_pCap)
                {
                    // The case that asks for 1e9 cap rings relies on this limit; without it the
                    // cap would try to build them all.
                    EXPECT_LE(pPart->m_pCap->m_nRingCount, CSpineNode::kMaxCapRings);
                    vSkins.push_back(&pPart->m_pCap->m_cSkin);
                }
                for (const CNodeSkin* pSkin : vSkins)
                {
                    for (uint32_t i = 0; i < pSkin->m_uiNumVertices; ++i)
                    {
                        const CSkinVertex& v = pSkin->m_pVertices[i];
                        ASSERT_TRUE(std::isfinite(v.m_vPosition.Length()) && std::isfinite(v.m_afTexCoords[0]) &&
                                    std::isfinite(v.m_afTexCoords[1]));
                    }
                    // An index outside the vertex block would be read past its end by whoever uses
                    // the skin, so each one is checked and not just the largest count.
                    for (uint32_t i = 0; i < pSkin->m_uiNumIndices; ++i)
                        ASSERT_LT(pSkin->m_pIndices[i], pSkin->m_uiNumVertices);
                }
            }
    }
}

// The render caches take every part's branch skin (kind 0) and cap skin (kind 4) of record 0,
// with the part's bone count on the branch entry.
TEST_F(SpineSkinTest, SkinsRegisterWithTheRenderCaches)
{
    CTreeDocument document;
    CTreeModel& model = document.GetModel();
    CGenerator* pTrunk = MakeSpineModel(model, {{"Geometry Types:Cap", 1.0f}, {"Spine:Break chance", 1.0f}});
    ASSERT_NE(pTrunk, nullptr);
    ASSERT_TRUE(model.Compute());
    const SSpinePart& main = MainPart(*SpineNodes(*pTrunk).at(0));
    ASSERT_NE(main.m_pCap, nullptr);
    pTrunk->ResetRenderCache(1);
    pTrunk->BuildRenderCache(0, 1);
    // One running sum for each skin kind, so a skin registered twice would show as a doubled index
    // count.
    uint32_t auIndices[5] = {0, 0, 0, 0, 0};
    int nBones = -1;
    pTrunk->GetRenderCache().ForEach(0, [&](const SRenderCacheKey& key, const CRenderCacheBuffer& buffer) {
        // The kind is used as an array index, so values outside 0 to 4 are left out of the sums.
        if (key.m_nKind >= 0 && key.m_nKind < 5)
            auIndices[key.m_nKind] += buffer.GetIndexCount();
        if (key.m_nKind == 0)
            nBones = buffer.m_nBoneCount;
    });
    EXPECT_EQ(auIndices[0], main.m_pBranchSkin->m_uiNumIndices);
    EXPECT_EQ(auIndices[4], main.m_pCap->m_cSkin.m_uiNumIndices);
    EXPECT_EQ(nBones, static_cast<int>(main.m_vBones.size()));
}

// On the sample's spine branches, branch nodes and leaves take their place on the spine parent
// (not past a break), the branches weld into its skin (a blend skin), and every spine
// generator exports chunks.
TEST_F(SpineSkinTest, BranchesAndLeavesGrowOnSpineParents)
{
    CTreeDocument document;
    ASSERT_TRUE(SampleModels::BuildSample(document, SampleModels::GetSpineSampleShapes().front()));
    CTreeModel& model = document.GetModel();
    CGenerator* pTwigs = FindGenerator(model, "Branches on spines");
    ASSERT_NE(pTwigs, nullptr);
    ASSERT_FALSE(pTwigs->m_vNodes.empty());
    // A child's place lies on its parent unless the parent broke below it.
    const auto placeable = [](const CNode& child) {
        const auto* pParent = dynamic_cast<const CSpineNode*>(child.GetParentNode());
        if (pParent == nullptr || pParent->m_vLods.empty())
            return false;
        int nPart = 0;
        // On a fork the part depends on both the position and the child's seed, so the same choice
        // has to be made here as when the child was placed.
        const SSpinePart* pPart = pParent->PartForChild(child.GetClampedStartPercent(), child.GetSeedId(), nPart);
        // The last vertex tells how far the part really reaches. If a parent broke at 0.6, a child
        // at 0.5 can be placed and one at 0.7 can't. The small allowance keeps rounding from
        // rejecting a child right at the end.
        return pPart != nullptr && !pPart->m_vSpine.empty() &&
               child.GetClampedStartPercent() <= pPart->m_vSpine.back().m_fParameter + 1e-7f;
    };
    int nWelded = 0;
    for (CNode* pNode : pTwigs->m_vNodes)
    {
        auto* pBranch = dynamic_cast<CBranchNode*>(pNode);
        ASSERT_NE(pBranch, nullptr);
        ASSERT_NE(dynamic_cast<CSpineNode*>(pBranch->GetParentNode()), nullptr);
        // Checked in both directions: a child past a break must be refused, and one that has a
        // place must not be lost.
        EXPECT_EQ(pBranch->HasValidPosition(), placeable(*pBranch));
        const SBranchLodRecord* pRecord = pBranch->GetLodRecord(0);
        // A record may be missing, so it is tested before its blend skin is read. Vertices in that
        // skin are the sign of a weld.
        nWelded += pRecord != nullptr && pRecord->m_cBlendSkin.m_uiNumVertices > 0 ? 1 : 0;
    }
    // One weld is enough, since a branch beyond a break has nothing to weld onto.
    EXPECT_GT(nWelded, 0);
    int nLeaves = 0;
    for (CGenerator* pGenerator : model.GetGenerators())
        for (CNode* pNode : pGenerator->m_vNodes)
            if (pNode->HasKindFlag(NODE_KIND_LEAVES) && dynamic_cast<CSpineNode*>(pNode->GetParentNode()) != nullptr)
            {
                ++nLeaves;
                EXPECT_EQ(pNode->HasValidPosition(), placeable(*pNode));
            }
    // Makes sure that the loop above met leaves on spine parents at all.
    EXPECT_GT(nLeaves, 0);

    SExportSettings settings;
    CTreeGeometry geometry(&model, settings);
    // A generator may export many chunks. The set reduces them to one entry each, so the count of
    // 1 below means present and says nothing about the number of chunks.
    std::set<const CGenerator*> exported;
    for (CSpineNode* p : SpineNodes(model))
        p->AddToExportGeometry(geometry);
    for (const SGeometryChunk& chunk : geometry.m_vecChunks)
        exported.insert(chunk.m_pGenerator);
    for (CGenerator* pGenerator : model.GetGenerators())
        if (!SpineNodes(*pGenerator).empty())
        {
            EXPECT_EQ(exported.count(pGenerator), 1u) << pGenerator->GetName();
        }
}

// Highlight dots along a stretch: a walk of dots for a normal node, one dot when the base
// radius makes the step 0, none for a record the node does not have.
TEST_F(SpineSkinTest, HighlightDotsAreBounded)
{
    CTreeDocument document;
    CTreeModel& model = document.GetModel();
    CGenerator* pTrunk = MakeSpineModel(model, {});
    ASSERT_NE(pTrunk, nullptr);
    ASSERT_TRUE(model.Compute());
    CSpineNode& node = *SpineNodes(*pTrunk).at(0);
    std::vector<CSpineNode::SHighlightDot> vDots;
    node.ComputeSpineHighlight(0, 0.0f, 1.0f, 0.5f, 0.3f, 0.5f, vDots);
    // The upper bound matters as much as the lower one: the dots are laid by stepping along the
    // spine, and a tiny step would give a flood of them.
    EXPECT_GT(vDots.size(), 2u);
    EXPECT_LT(vDots.size(), 1000u);
    // The vector still holds the dots of the first call, so an empty result also shows that the
    // old ones were cleared.
    node.ComputeSpineHighlight(3, 0.0f, 1.0f, 0.5f, 0.3f, 0.5f, vDots);
    EXPECT_TRUE(vDots.empty());
    // The step is derived from the base radius. At 0 it can't move the walk forward, so the walk
    // has to end after its first dot instead of running on.
    node.m_fBaseRadius = 0.0f;
    node.ComputeSpineHighlight(0, 0.0f, 1.0f, 0.5f, 1e9f, 0.5f, vDots);
    EXPECT_EQ(vDots.size(), 1u);
}
