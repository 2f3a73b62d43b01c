// The stitch geometry on a small fixture (a cylinder parent with a thinner tube through it along
// the stitch axis): closed counter-clockwise loops, a band whose end rings sit on them and no
// open edge along either cut once positions are welded; and the edge cases of the location
// check, the tolerance, the band triangulation, the seam repair, path lengths and texture sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "dadedor/surfaces/SplitTriangleByPlane.h"
#include "dadedor/surfaces/StitchNode.h"

namespace {

using namespace StitchGeometry;

constexpr float kPi = 3.14159265f;

// A tube of nSides about the Z axis, rings at the heights, triangles wound outward (normals
// away from the axis), texture u around and v along.
void MakeTube(CNodeSkin& skin, float fRadius, const std::vector<float>& vHeights, int nSides)
{
    std::vector<CSkinVertex> v;
    std::vector<uint32_t> idx;
    for (size_t r = 0; r < vHeights.size(); ++r)
        for (int s = 0; s <= nSides; ++s)
        {
            const float a = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(nSides);
            CSkinVertex x;
            x.m_vPosition = {fRadius * std::cos(a), fRadius * std::sin(a), vHeights[r]};
            x.m_vNormal = {std::cos(a), std::sin(a), 0.0f};
            x.m_afTexCoords[0] = static_cast<float>(s) / static_cast<float>(nSides);
            x.m_afTexCoords[1] = static_cast<float>(r);
            x.m_fRefineWeight = 1.0f;
            v.push_back(x);
        }
    const uint32_t w = static_cast<uint32_t>(nSides + 1);
    for (uint32_t r = 0; r + 1 < vHeights.size(); ++r)
        for (uint32_t s = 0; s < static_cast<uint32_t>(nSides); ++s)
        {
            const uint32_t a = r * w + s, b = a + 1, c = a + w, d = c + 1;
            idx.insert(idx.end(), {a, b, d, a, d, c});
        }
    FillSkinFromVectors(skin, v, idx, nullptr);
}

SStitchShape FixtureShape()
{
    SStitchShape shape;
    shape.m_vecCentre = {0.0f, 0.0f, 0.0f};
    shape.m_fOuterRadius = 1.0f;
    shape.m_fInnerRadius = 1.0f;
    shape.m_fClearance = 1.2f;
    shape.SetPlanes(0.25f);
    return shape;
}

// Cut loop of a region of the skin at the plane, as the stitch pass runs it.
std::vector<CSkinVertex> CutAndTrace(CNodeSkin& source, ERegionRule eRule, const SStitchShape& shape, CNodeSkin& part,
                                     ETraceResult& eResult)
{
    std::vector<CSkinVertex> vVertices, vLoop;
    std::vector<uint32_t> vIndices;
    std::vector<LumVector3> vCut;
    TakeRegion(source, true, eRule, shape, 0, eRule == REGION_PARENT, vVertices, vIndices);
    const float* pPlane = eRule == REGION_PARENT ? shape.m_afBasePlane : shape.m_afDownPlane;
    SplitTrianglesByPlane(pPlane, vVertices, vIndices, 0, true, true, &vCut);
    if (eRule == REGION_PARENT)
        SplitTrianglesByPlane(shape.m_afTopPlane, vVertices, vIndices, 0, true, false, nullptr);
    FillSkinFromVectors(part, vVertices, vIndices, nullptr);
    eResult = TraceCutLoop(vCut, part, pPlane, shape.m_vecCentre - LumVector3{0, 0, 0.05f}, {1, 0, 0}, {0, 0, 1},
                           vLoop);
    return vLoop;
}

// Signed area of the loop projected on XY: positive for counter-clockwise about +Z.
float SignedArea(const std::vector<CSkinVertex>& v)
{
    float f = 0.0f;
    for (size_t i = 0; i + 1 < v.size(); ++i)
        f += v[i].m_vPosition.x * v[i + 1].m_vPosition.y - v[i + 1].m_vPosition.x * v[i].m_vPosition.y;
    return 0.5f * f;
}

using Key = std::tuple<long, long, long>;
Key Weld(const LumVector3& p)
{
    return Key{std::lround(p.x * 1e4f), std::lround(p.y * 1e4f), std::lround(p.z * 1e4f)};
}

// Undirected edges of non-degenerate triangles of the skins, counted, on welded positions.
void CountEdges(const CNodeSkin& skin, std::map<std::pair<Key, Key>, int>& edges)
{
    for (uint32_t t = 0; t + 2 < skin.m_uiNumIndices; t += 3)
    {
        Key k[3];
        for (int i = 0; i < 3; ++i)
            k[i] = Weld(skin.m_pVertices[skin.m_pIndices[t + i]].m_vPosition);
        if (k[0] == k[1] || k[1] == k[2] || k[0] == k[2])
            continue;
        for (int i = 0; i < 3; ++i)
        {
            Key a = k[i], b = k[(i + 1) % 3];
            if (b < a)
                std::swap(a, b);
            ++edges[{a, b}];
        }
    }
}

TEST(StitchGeometry, CylinderAndTubeJoinWithoutOpenEdgesAlongTheCuts)
{
    const SStitchShape shape = FixtureShape();
    CNodeSkin parent, child, parentPart, childPart, band;
    MakeTube(parent, 1.0f, {-1.0f, -0.6f, -0.2f, 0.2f, 0.6f, 1.0f}, 12);
    MakeTube(child, 0.5f, {-0.5f, -0.1f, 0.4f, 0.9f, 1.4f}, 10);
    ETraceResult eParent = TRACE_BROKEN, eChild = TRACE_BROKEN;
    const std::vector<CSkinVertex> vParentLoop = CutAndTrace(parent, REGION_PARENT, shape, parentPart, eParent);
    const std::vector<CSkinVertex> vChildLoop = CutAndTrace(child, REGION_CHILD, shape, childPart, eChild);
    ASSERT_EQ(eParent, TRACE_OK);
    ASSERT_EQ(eChild, TRACE_OK);
    for (const auto* pLoop : {&vParentLoop, &vChildLoop})
    {
        ASSERT_GT(pLoop->size(), 4u);
        EXPECT_LT((pLoop->front().m_vPosition - pLoop->back().m_vPosition).Length(), 1e-5f) << "closed";
        EXPECT_GT(SignedArea(*pLoop), 0.0f) << "counter-clockwise about the axis";
    }
    EXPECT_NEAR(vParentLoop[0].m_vPosition.z, 0.0f, 1e-5f);
    EXPECT_NEAR(vChildLoop[0].m_vPosition.z, 0.25f, 1e-5f);

    // The band of two rings: the loops themselves, u about the axis.
    std::vector<SBandRing> vRings(2);
    vRings[0].m_uiCount = static_cast<uint32_t>(vParentLoop.size());
    vRings[1].m_uiStart = vRings[0].m_uiCount;
    vRings[1].m_uiCount = static_cast<uint32_t>(vChildLoop.size());
    std::vector<CSkinVertex> vBand(vParentLoop);
    vBand.insert(vBand.end(), vChildLoop.begin(), vChildLoop.end());
    std::vector<float> vU;
    for (const CSkinVertex& v : vBand)
        vU.push_back(AngleParameter(v.m_vPosition - LumVector3{0, 0, v.m_vPosition.z}, {1, 0, 0}, {0, 0, 1}));
    std::vector<uint32_t> vIndices;
    TriangulateBand(vU, vRings, vIndices);
    EXPECT_EQ(vIndices.size(), 3 * (vParentLoop.size() + vChildLoop.size() - 2));
    FillSkinFromVectors(band, vBand, vIndices, nullptr);

    std::map<std::pair<Key, Key>, int> edges;
    for (const CNodeSkin* p : {&parent, &parentPart, &band, &childPart, &child})
        CountEdges(*p, edges);
    size_t nOpenAtCuts = 0, nOpenAtEnds = 0;
    for (const auto& e : edges)
    {
        if (e.second != 1)
            continue;
        const float z = static_cast<float>(std::get<2>(e.first.first)) * 1e-4f;
        (std::fabs(z + 1.0f) < 1e-3f || std::fabs(z - 1.4f) < 1e-3f ? nOpenAtEnds : nOpenAtCuts) += 1;
    }
    EXPECT_EQ(nOpenAtCuts, 0u);
    EXPECT_GT(nOpenAtEnds, 0u);
}

TEST(StitchGeometry, LoopOfTwoEdgesFailsAndFlatCutIsRejected)
{
    // A single triangle crossing the plane yields one cut edge: fewer than three.
    SStitchShape shape = FixtureShape();
    CNodeSkin part;
    std::vector<CSkinVertex> v(3);
    v[0].m_vPosition = {0.5f, 0, -0.5f};
    v[1].m_vPosition = {0.5f, 0.2f, 0.5f};
    v[2].m_vPosition = {0.6f, 0, 0.5f};
    std::vector<uint32_t> idx = {0, 1, 2};
    std::vector<LumVector3> vCut;
    SplitTrianglesByPlane(shape.m_afBasePlane, v, idx, 0, true, true, &vCut);
    FillSkinFromVectors(part, v, idx, nullptr);
    std::vector<CSkinVertex> vLoop;
    EXPECT_EQ(TraceCutLoop(vCut, part, shape.m_afBasePlane, {}, {1, 0, 0}, {0, 0, 1}, vLoop), TRACE_TOO_FEW_EDGES);
}

TEST(StitchGeometry, ToleranceOnTheGridMatchesAllPairs)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> d(-3.0f, 3.0f);
    for (int nCase = 0; nCase < 4; ++nCase)
    {
        std::vector<CSkinVertex> v(40 + 50 * nCase);
        for (CSkinVertex& x : v)
            x.m_vPosition = {d(rng), d(rng), -std::fabs(d(rng))};
        v[1].m_vPosition = v[0].m_vPosition;                                   // a repeat
        v[3].m_vPosition = v[2].m_vPosition + LumVector3{0.0005f, 0, 0};        // closer than 0.001
        std::vector<uint32_t> idx;
        for (uint32_t i = 0; i < v.size(); ++i)
            idx.push_back(i);
        idx.resize(idx.size() / 3 * 3);
        CNodeSkin skin;
        FillSkinFromVectors(skin, v, idx, nullptr);
        float fBest = -1.0f;
        for (uint32_t i : idx)
            for (uint32_t j : idx)
            {
                const float f = (v[i].m_vPosition - v[j].m_vPosition).Length();
                if (f > 0.001f && (fBest < 0.0f || f < fBest))
                    fBest = f;
            }
        const float afPlane[4] = {0, 0, 1, 0};
        EXPECT_FLOAT_EQ(CutTolerance(skin, afPlane), 0.5f * fBest);
    }
    CNodeSkin empty;
    const float afPlane[4] = {0, 0, 1, 0};
    EXPECT_EQ(CutTolerance(empty, afPlane), kNoTolerance);
}

// The location check with distances per ray (negative: a miss).
struct LocationCase
{
    const char* name;
    float fFirst, fOthers;
    bool bMissAt3;
    bool bValid;
    float afColor[3];
};

TEST(StitchGeometry, LocationCheckTable)
{
    const LocationCase cases[] = {
        {"equal distances", 1.0f, 1.0f, false, true, {0, 1, 0}},
        {"outer twice inner", 2.0f, 1.0f, false, true, {1, 0.5f, 0}},
        {"all hits at the centre", 0.0f, 0.0f, false, false, {1, 0, 0}},
        {"a miss", 1.0f, 1.0f, true, false, {1, 0, 0}},
    };
    for (const LocationCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        SStitchShape shape;
        int nRay = 0;
        const auto Intersect = [&](const LumVector3&, const LumVector3&, float& f) {
            const int n = nRay++;
            if (c.bMissAt3 && n == 3)
                return false;
            // Rays 0 and 31 point the same way.
            f = (n == 0 || n == 31) ? c.fFirst : c.fOthers;
            return true;
        };
        std::vector<LumVector3> vIndicators;
        float afColor[4];
        EXPECT_EQ(ValidateLocation(shape, 5.0f, Intersect, vIndicators, afColor), c.bValid);
        ASSERT_EQ(vIndicators.size(), 64u);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(afColor[k], c.afColor[k], 1e-5f);
        if (c.bMissAt3)
        {
            EXPECT_EQ(vIndicators[6].x, 1.0f);    // the miss is red
            EXPECT_EQ(vIndicators[8].x, 0.5f);    // a later hit grey
            EXPECT_EQ(vIndicators[4].y, 1.0f);    // an earlier hit green
        }
    }
}

struct TriangulateCase
{
    const char* name;
    std::vector<float> vU;
    std::vector<uint32_t> vCounts;
    std::vector<uint32_t> vExpected;
};

TEST(StitchGeometry, BandTriangulationTable)
{
    const TriangulateCase cases[] = {
        // Equal candidates advance the outer ring.
        {"equal rings", {0, 0.5f, 1, 0, 0.5f, 1}, {3, 3}, {3, 0, 4, 4, 0, 1, 4, 1, 5, 5, 1, 2}},
        // One ring of a single vertex: a fan of n - 1 triangles around it.
        {"fan", {0, 0.3f, 0.6f, 1, 0}, {4, 1}, {4, 0, 1, 4, 1, 2, 4, 2, 3}},
        // The outer ring lags: the inner one advances while its u is smaller.
        {"uneven", {0, 0.2f, 0.4f, 1, 0, 1}, {4, 2}, {4, 0, 1, 4, 1, 2, 4, 2, 5, 5, 2, 3}},
    };
    for (const TriangulateCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<SBandRing> vRings(c.vCounts.size());
        uint32_t uiStart = 0;
        for (size_t i = 0; i < vRings.size(); ++i)
        {
            vRings[i].m_uiStart = uiStart;
            vRings[i].m_uiCount = c.vCounts[i];
            uiStart += c.vCounts[i];
        }
        std::vector<uint32_t> vIndices;
        TriangulateBand(c.vU, vRings, vIndices);
        EXPECT_EQ(vIndices, c.vExpected);
    }
}

TEST(StitchGeometry, BandSeamRepairCopiesOnlyStraddlingTriangles)
{
    const float aafU[2][3] = {{0.9f, 0.95f, 0.05f}, {0.5f, 0.6f, 0.2f}};
    std::vector<CSkinVertex> v(6);
    for (int t = 0; t < 2; ++t)
        for (int k = 0; k < 3; ++k)
            v[3 * t + k].m_afTexCoords[0] = aafU[t][k];
    std::vector<uint32_t> idx = {0, 1, 2, 3, 4, 5};
    FixBandSeam(v, idx);
    ASSERT_EQ(idx.size(), 9u);
    EXPECT_EQ(std::vector<uint32_t>(idx.begin(), idx.begin() + 6), (std::vector<uint32_t>{0, 0, 0, 3, 4, 5}));
    const float afExpected[3] = {0.9f, 0.95f, 1.05f};
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(v[idx[6 + k]].m_afTexCoords[0], afExpected[k], 1e-6f);
}

TEST(StitchGeometry, PathLengthsTakeTheNextSegmentAtAListedLength)
{
    std::vector<CSkinVertex> v(3);
    v[1].m_vPosition = {1, 0, 0};
    v[2].m_vPosition = {1, 2, 0};
    std::vector<float> vLengths;
    float fTotal = 0.0f;
    AccumulatePathLengths(v, vLengths, fTotal);
    EXPECT_EQ(vLengths, (std::vector<float>{0, 1, 3}));
    EXPECT_EQ(fTotal, 3.0f);
    const struct { float x; LumVector3 p; } cases[] = {
        {0.5f, {0.5f, 0, 0}}, {1.0f, {1, 0, 0}}, {2.0f, {1, 1, 0}}, {9.0f, {1, 2, 0}}};
    for (const auto& c : cases)
        EXPECT_LT((PointAtPathLength(v, vLengths, c.x, 1.0f) - c.p).Length(), 1e-6f) << c.x;
}

TEST(StitchGeometry, BandTextureSizeIsBounded)
{
    const struct { int nOption; float fAspect; int nWidth, nHeight; } cases[] = {
        {0, 1.0f, 4096, 4096}, {1, 0.5f, 2048, 1024}, {2, 0.3f, 1024, 307}, {3, 1.0f, 512, 512},
        {7, 1.0f, 4096, 4096},
        // A long thin stitch and a flat one.
        {3, 1e9f, 512, 2048}, {3, 0.0f, 512, 1},
    };
    for (const auto& c : cases)
    {
        int w = 0, h = 0;
        CStitchNode::BandTextureSize(c.nOption, c.fAspect, w, h);
        EXPECT_EQ(w, c.nWidth) << c.nOption << " " << c.fAspect;
        EXPECT_EQ(h, c.nHeight) << c.nOption << " " << c.fAspect;
    }
}

// The preview keeps the texture's aspect while that is readable; a low band is stretched to the
// least height and a tall one held inside the view.
TEST(StitchGeometry, BandPreviewLayoutStaysReadable)
{
    const struct
    {
        int nWidth, nHeight;
        float fAxis;     // |base - top|; the mean radius is 1, the circumference 2 pi
        float fShownHeight;
    } cases[] = {
        {320, 256, 0.35f, kMinBandPreviewHeight},   // 220 x 0.056 = 12 pixels at its own aspect
        {1280, 1024, 0.35f, 65.73f},                // wide enough at its own aspect
        {320, 256, 2.0f, 70.03f},                   // readable: its own aspect
        {320, 256, 50.0f, 146.0f},                  // taller than the view
        {320, 120, 0.35f, 10.0f},                   // a view without room for the least height
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.nWidth) + " x " + std::to_string(c.nHeight) + ", axis " + std::to_string(c.fAxis));
        CStitchNode node;
        node.m_sShape.m_fInnerRadius = 1.0f;
        node.m_sShape.m_fOuterRadius = 1.0f;
        node.m_sShape.m_vecBase = LumVector3{0.0f, 0.0f, 0.0f};
        node.m_sShape.m_vecTop = LumVector3{0.0f, 0.0f, c.fAxis};
        const SBandPreviewLayout layout = node.BandPreviewLayout(c.nWidth, c.nHeight);
        ASSERT_TRUE(layout.IsDrawable());
        const float g = static_cast<float>(c.nWidth - 100);
        EXPECT_FLOAT_EQ(layout.m_fSide, g);
        EXPECT_NEAR(layout.m_fTextureAspect, c.fAxis / (2.0f * 3.14159265f), 1e-5f);
        EXPECT_NEAR(layout.m_fSide * layout.m_fAspect, std::max(c.fShownHeight, 0.0f), 0.05f);
        // The frame follows the shown height; band coordinate v = 1 is its inner top edge.
        EXPECT_NEAR(layout.m_aFrame[3].y, layout.m_fSide * layout.m_fAspect + 55.0f, 1e-3f);
        EXPECT_NEAR(layout.Position(1.0f, 1.0f).y, layout.m_aFrame[3].y - 5.0f, 1e-3f);
    }
}

TEST(StitchGeometry, PropertyAvailabilityTable)
{
    const struct { const char* name; int nRecord, nStyle; bool bAvailable, bDisabled; } cases[] = {
        {"Dynamic LOD:Weight", 45, 0, true, false},
        {"Lightmap:Weight", 14, 3, true, false},
        {"Weld:Enabled", 20, 1, false, false},
        {"Blend Region:Texture Blend:5", 39, 1, false, false},
        {"Dynamic LOD:Segments", 47, 1, true, true},
        {"Band Region:Enable", 43, 0, false, false},
        {"Band Region:Enable", 43, 1, true, false},
        {"Blend Region:Texture Blend:Randomize", 41, 2, true, false},
        {"Blend Region:Texture Blend:Randomize", 41, 0, false, false},
        {"Blend Region:Opacity:Enable", 9, 1, false, false},
        {"Blend Region:Opacity:Enable", 9, 3, true, false},
    };
    for (const auto& c : cases)
    {
        bool bDisabled = false;
        EXPECT_EQ(CStitchNode::IsPropertyAvailable(c.name, c.nRecord, c.nStyle, bDisabled), c.bAvailable)
            << c.name << " style " << c.nStyle;
        EXPECT_EQ(bDisabled, c.bDisabled) << c.name;
    }
}

}  // namespace

namespace {

TEST(StitchGeometry, CenterTargetNeedsThreeHitsAndAnInvertibleFrame)
{
    CStitchNode node;
    LumVector3 c;
    const LumVector3 kRed{1, 0, 0}, kGreen{0, 1, 0};
    node.m_vIndicators = {kGreen, {1, 0, 0}, kRed, {9, 9, 9}, kGreen, {-1, 0, 0}};
    EXPECT_FALSE(node.CenterTarget(c)) << "two hits";
    node.m_vIndicators.insert(node.m_vIndicators.end(), {kGreen, {0, 2, 0}});
    ASSERT_TRUE(node.CenterTarget(c));
    EXPECT_LT((c - LumVector3{0, 1, 0}).Length(), 1e-6f) << "the red end point is left out";

    LumMatrix3 turned;
    turned.RotateZ(90.0f);
    LumVector3 d;
    ASSERT_TRUE(AnchorOffset(turned, {0, 1, 0}, d));
    EXPECT_LT((turned.Transform(d) - LumVector3{0, 1, 0}).Length(), 1e-5f);
    LumMatrix3 singular;
    singular.SetRow(2, {0, 0, 0});
    EXPECT_FALSE(AnchorOffset(singular, {0, 1, 0}, d));
}

}  // namespace
