// A trunk's spine and skin: closed, consistently wound rings at every level of detail and
// resolution, texture coordinates, index lists, splits, the reversed spine, the sink, and
// degenerate settings that must give a defined result.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <limits>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "dadedor/branch/BranchBlendSink.h"
#include "dadedor/branch/BranchPointBox.h"
#include "dadedor/branch/BranchRingDisplacement.h"
#include "dadedor/branch/BranchSkinFrames.h"
#include "dadedor/branch/BranchSpineChords.h"
#include "dadedor/branch/BranchSpineSample.h"
#include "dadedor/branch/TextureMappingSettings.h"
#include "dadedor/node_core/GeometryHelpers.h"
#include "tests/dadedor/branch/BranchFixture.h"
#include "tests/dadedor/branch/SkinChecks.h"
#include "lumcommon_source/LumSaturate.h"

namespace {

using namespace BranchValue;

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof(float)) == 0; }

// A node built by bytesOf with first's inputs, then with each case's: each case's bytes differ
// from the case's before, are a new node's (newBranch), and come again from the node built a
// second time with the same inputs, which takes what it kept.
template <typename TCase, typename FBytes, typename FNew>
void ExpectKeptAnswersFollowTheirInputs(FNew newBranch, FBytes bytesOf, const TCase& first,
                                        std::initializer_list<TCase> cases)
{
    CBranchNode* kept = newBranch();
    std::vector<unsigned char> before = bytesOf(kept, first);
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.m_pName);
        const std::vector<unsigned char> bytes = bytesOf(kept, c);
        ASSERT_TRUE(bytes != before);
        EXPECT_TRUE(bytes == bytesOf(newBranch(), c));
        EXPECT_TRUE(bytesOf(kept, c) == bytes);
        before = bytes;
    }
}

// Whether vertex v's frame rows are normal, binormal and tangent, bit for bit.
bool SameFrameBits(const CSkinVertex& v, const LumVector3& normal, const LumVector3& binormal,
                   const LumVector3& tangent)
{
    for (int k = 0; k < 3; ++k)
        if (!SameBits(v.m_vNormal[k], normal[k]) || !SameBits(v.m_vBinormal[k], binormal[k]) ||
            !SameBits(v.m_vTangent[k], tangent[k]))
            return false;
    return true;
}

// The skin's frames made again ring by ring through the lane table (one vertex more after the
// rings, which no whole-skin path takes) are those it holds, bit for bit.
void ExpectLaneTableFramesAlike(CBranchNode& node, SBranchLodRecord& r)
{
    const uint32_t uiCount = r.m_cSkin.m_uiNumVertices;
    std::vector<CSkinVertex> vVertices(r.m_cSkin.m_pVertices, r.m_cSkin.m_pVertices + uiCount);
    const std::vector<CSkinVertex> vHeld = vVertices;
    vVertices.emplace_back();
    r.m_cSkin.CopyVertices(vVertices);
    EXPECT_EQ(node.ComputeSkinFrames(r), 0);
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        const CSkinVertex& a = vHeld[i];
        ASSERT_TRUE(SameFrameBits(r.m_cSkin.m_pVertices[i], a.m_vNormal, a.m_vBinormal, a.m_vTangent)) << i;
    }
}

// Every vertex of spine vertex j's ring holds the frame SkinFrame makes of its neighbours on
// the ring and on the rings of vertices j - 1 and j + 1 (the seam's vertices of the ring's
// second and second-last), bit for bit.
void ExpectOneVertexFrames(const CBranchNode& node, const SBranchLodRecord& r, size_t j)
{
    using namespace BranchValue;
    const SpineVertexList& spine = r.m_vSpine;
    const SSpineVertex& sv = spine[j];
    const int n = sv.m_nRingCount;
    const CSkinVertex* ring = r.m_cSkin.m_pVertices + sv.m_nRingStart;
    const CSkinVertex* next = r.m_cSkin.m_pVertices + spine[j + 1].m_nRingStart;
    const CSkinVertex* prev = r.m_cSkin.m_pVertices + spine[j - 1].m_nRingStart;
    const float s = node.GetFloatValue(LIGHT_SEAM_REDUCTION);
    const float f = sv.m_fLength / spine.back().m_fLength;
    const float w = (s * f + 1.0f - s) * node.CurveSampler(LIGHT_SEAM_REDUCTION).SampleInLine(f);
    const LumVector3 spineDirection = (spine[j + 1].m_vecPosition - spine[j - 1].m_vecPosition).Normalized();
    const LumVector3 fallback = (ring[0].m_vPosition - sv.m_vecPosition).Normalized();
    for (int i = 0; i < n; ++i)
    {
        const bool bSeam = i == 0 || i == n - 1;
        const SkinFrames::SFrameInput in = {ring[bSeam ? 1 : i + 1].m_vPosition -
                                                ring[bSeam ? n - 2 : i - 1].m_vPosition,
                                            next[i].m_vPosition - prev[i].m_vPosition};
        const SkinFrames::SFrameOutput expected = SkinFrames::SkinFrame(in, fallback, spineDirection, w,
                                                                        node.m_bFlipped);
        ASSERT_TRUE(SameFrameBits(ring[i], expected.normal, expected.binormal, expected.tangent)) << i;
    }
}

// A skin's vertices and side records as bytes, for builds that must give the same bits.
std::vector<unsigned char> SkinBytes(const CNodeSkin& skin)
{
    const auto* pV = reinterpret_cast<const unsigned char*>(skin.m_pVertices);
    const auto* pS = reinterpret_cast<const unsigned char*>(skin.m_pSideRecords);
    std::vector<unsigned char> v(pV, pV + skin.m_uiNumVertices * sizeof(CSkinVertex));
    v.insert(v.end(), pS, pS + skin.m_uiNumVertices * sizeof(CSkinSideRecord));
    return v;
}

}  // namespace

class BranchSkinTest : public BranchTest
{
protected:
    // Builds p with a kernel switch off, then on (setting it back after each build), and expects
    // the two skins' bytes to be the same and not empty. setSwitch(bOn) answers the old setting.
    template <typename FSet>
    void ExpectSameSkinBytesBothWays(CBranchNode* p, FSet setSwitch)
    {
        std::vector<unsigned char> vBytes[2];
        for (int nOn = 0; nOn < 2; ++nOn)
        {
            const bool bWas = setSwitch(nOn == 1);
            Build(p);
            setSwitch(bWas);
            ASSERT_GT(p->m_sLod0.m_cSkin.m_uiNumVertices, 0u);
            vBytes[nOn] = SkinBytes(p->m_sLod0.m_cSkin);
        }
        ASSERT_EQ(vBytes[0].size(), vBytes[1].size());
        EXPECT_EQ(std::memcmp(vBytes[0].data(), vBytes[1].data(), vBytes[0].size()), 0);
    }

    // A weld record as the weld pass leaves it: ring 0 on the surface around the centre, the guide
    // ring above it and the surface ring under it, n vertices each (seam included).
    static void SetWeld(CBranchNode* p, float fBlend, int n = 12)
    {
        auto pWeld = std::make_unique<SBranchWeld>();
        pWeld->AssignRings(n, CSkinVertex());
        for (int i = 0; i < n; ++i)
        {
            const float a = 6.2831853f * static_cast<float>(i % (n - 1)) / static_cast<float>(n - 1);
            CSkinVertex v;
            v.m_vPosition = {1.5f * std::cos(a), 1.5f * std::sin(a), 0.0f};
            v.m_afTexCoords[0] = static_cast<float>(i) / static_cast<float>(n - 1);
            pWeld->Ring(0)[i] = v;
            v.m_vPosition = {1.2f * std::cos(a), 1.2f * std::sin(a), 0.5f};
            pWeld->Ring(1)[i] = v;
            v.m_vPosition = {1.5f * std::cos(a), 1.5f * std::sin(a), -0.5f};
            v.m_afTexCoords[1] = 1.0f;
            pWeld->Ring(2)[i] = v;
        }
        pWeld->m_bDone = true;
        p->m_pWeld = std::move(pWeld);
        p->m_bWeldActive = true;
        SetFloat(p, WELD_BLEND_TEXTURE, fBlend);
    }
};

// The U tile count is the floored count, at least 1 and 1 where it is not finite, on both
// sides of the truncation's range.
TEST(BranchUTileCount, FloorsTheCountAtLeastOne)
{
    const float fInf = std::numeric_limits<float>::infinity();
    const float afCounts[] = {-fInf, -3.5f, -0.0f, 0.0f, 0.99f, 1.0f, 1.5f, 2.999f, 7.0f, 8388607.5f,
                              8388608.0f, 16777216.0f, 3.0e9f, FLT_MAX, fInf, std::nanf("")};
    for (const float f : afCounts)
    {
        const float fFloor = std::floor(f);
        const float fExpected = std::isfinite(fFloor) ? std::max(fFloor, 1.0f) : 1.0f;
        const float fGot = UTileCountOf(f);
        EXPECT_EQ(std::memcmp(&fGot, &fExpected, sizeof(float)), 0) << f;
    }
}

TEST_F(BranchSkinTest, TrunkSkinIsClosedAndWoundAtEveryDetail)
{
    // Ring counts fall along the trunk and with the level of detail, so strips join rings of
    // different counts; every resolution level and both geometry types.
    SetCurve(RADIAL_SEGMENTS_ABSOLUTE, 5);      // linear decay along the spine
    SetCurve(DYNAMIC_LOD_RADIAL_SEGMENTS, 5);   // fewer around as the LOD fraction grows
    SetCurve(DYNAMIC_LOD_LENGTH_SEGMENTS, 5);
    for (bool bQuads : {false, true})
        for (float fResolution : {0.0f, 0.333f, 0.667f, 1.0f})
            for (float fLod : {0.0f, 0.4f, 1.0f})
            {
                m_model.m_fResolution = fResolution;
                m_model.m_sTreeSettings.m_nBranchGeometryType = bQuads ? 1 : 0;
                CBranchNode* p = NewBranch();
                SetInt(p, RADIAL_SEGMENTS_ABSOLUTE, 14);
                PlaceStraight(p, 20.0f, 1.0f);
                Build(p, fLod);
                SCOPED_TRACE(testing::Message() << "quads " << bQuads << " resolution " << fResolution << " lod " << fLod);
                ExpectSoundSkin(p->m_sLod0, bQuads);
                EXPECT_TRUE(p->HasSkin());
                if (bQuads)
                {
                    EXPECT_EQ(p->m_sLod0.m_cSkin.m_uiNumQuadIndices * 6, p->m_sLod0.m_cSkin.m_uiNumIndices * 4);
                }
            }
}

TEST_F(BranchSkinTest, GeneratorSeededTrunksAreSound)
{
    // Trunks whose values the generator drew from its table, at every resolution level.
    for (float fResolution : {0.0f, 0.333f, 0.667f, 1.0f})
        for (int i = 0; i < 3; ++i)
        {
            m_model.m_fResolution = fResolution;
            CBranchNode* p = NewSeededBranch();
            PlaceStraight(p, 15.0f + 5.0f * i, 0.8f + 0.3f * i);
            Build(p);
            SCOPED_TRACE(testing::Message() << "resolution " << fResolution << " trunk " << i);
            ExpectSoundSkin(p->m_sLod0, false);
        }
}

TEST_F(BranchSkinTest, RingCountsFollowTheRadialSettings)
{
    struct Case
    {
        int nAbsolute;
        float fRelative, fRadius;
        int nExpected;
    } cases[] = {
        {0, 0.0f, 1.0f, 4},                // nothing asked still gives 4
        {3, 1.0f, 1.0f, 10},               // trunc(1 x 1 x 2 pi) + 3 + 1
        {3, 1.0f, 4.0f, 16},               // trunc(sqrt(4) x 2 pi) + 4
        {100000, FLT_MAX, 1.0f, CBranchNode::kMaxRingVertices},  // held at the bound
    };
    for (const Case& c : cases)
    {
        CBranchNode* p = NewBranch();
        SetInt(p, RADIAL_SEGMENTS_ABSOLUTE, c.nAbsolute);
        SetFloat(p, RADIAL_SEGMENTS_RELATIVE, c.fRelative);
        PlaceStraight(p, 20.0f, c.fRadius);
        EXPECT_EQ(p->GetRadialSegmentCount(0.0f, 0), c.nExpected) << c.nAbsolute;
    }
}

TEST_F(BranchSkinTest, StripBetweenRingsOfFourAndSeven)
{
    CBranchNode* p = NewBranch();
    SBranchLodRecord record;
    record.m_vSpine.resize(2);
    record.m_vSpine[0].m_nRingStart = 0;
    record.m_vSpine[0].m_nRingCount = 4;
    record.m_vSpine[1].m_nRingStart = 4;
    record.m_vSpine[1].m_nRingCount = 7;
    record.m_cSkin.ReserveVertices(11);
    p->BuildTriangleIndices(record);
    const CNodeSkin& skin = record.m_cSkin;
    ASSERT_EQ(skin.m_uiNumIndices, 3u * 9u);
    for (uint32_t t = 0; t < skin.m_uiNumIndices; t += 3)
    {
        const uint32_t* i = skin.m_pIndices + t;
        EXPECT_TRUE(i[0] != i[1] && i[1] != i[2] && i[0] != i[2]);
        // Each triangle joins the two rings.
        const int nUpper = (i[0] >= 4) + (i[1] >= 4) + (i[2] >= 4);
        EXPECT_TRUE(nUpper == 1 || nUpper == 2);
    }
    EXPECT_EQ(record.m_vSpine[0].m_nFirstTriangle, 0);

    // Quads between the same rings: (7 - 4) / 2 + 4 - 1 = 4, every index in range.
    SBranchLodRecord quads = record;
    p->BuildQuadIndices(quads);
    EXPECT_EQ(quads.m_cSkin.m_uiNumQuadIndices, 16u);
    for (uint32_t k = 0; k < quads.m_cSkin.m_uiNumQuadIndices; ++k)
        EXPECT_LT(quads.m_cSkin.m_pQuadIndices[k], 11u);
}

// Rings of one size: vertex l of the lower ring pairs with vertex l of the upper one, two
// triangles per side wound alternately, for ring sizes at and past the largest ring.
TEST_F(BranchSkinTest, StripBetweenRingsOfOneSize)
{
    CBranchNode* p = NewBranch();
    for (int n : {1, 2, 5, 16, 4096, 4097})
    {
        SBranchLodRecord record;
        record.m_vSpine.resize(2);
        record.m_vSpine[0].m_nRingStart = 0;
        record.m_vSpine[0].m_nRingCount = n;
        record.m_vSpine[1].m_nRingStart = n;
        record.m_vSpine[1].m_nRingCount = n;
        record.m_cSkin.ReserveVertices(static_cast<uint32_t>(2 * n));
        p->BuildTriangleIndices(record);
        const CNodeSkin& skin = record.m_cSkin;
        const uint32_t m = static_cast<uint32_t>(n);
        ASSERT_EQ(skin.m_uiNumIndices, 6u * (m - 1)) << n;
        for (uint32_t l = 0; l + 1 < m; ++l)
        {
            const uint32_t* i = skin.m_pIndices + 6 * l;
            const uint32_t aExpected[6] = {m + l, l, m + l + 1, l + 1, m + l + 1, l};
            for (int k = 0; k < 6; ++k)
                ASSERT_EQ(i[k], aExpected[k]) << n << " " << l << " " << k;
        }
        EXPECT_EQ(record.m_vSpine[1].m_nFirstTriangle, static_cast<int32_t>(6 * (m - 1)));
    }

    // The same triangles and strip state as the strip fed index by index, for rings apart, side
    // by side, overlapping, sharing their start and in either order.
    struct SCase
    {
        int n, nLower, nUpper;
    };
    const SCase cases[] = {{2, 0, 2}, {6, 0, 6}, {6, 6, 0}, {6, 0, 3}, {6, 3, 0}, {6, 4, 4}, {3, 10, 13}, {1, 0, 1}};
    for (const SCase& c : cases)
    {
        SBranchLodRecord record;
        record.m_vSpine.resize(2);
        record.m_vSpine[0].m_nRingStart = c.nLower;
        record.m_vSpine[0].m_nRingCount = c.n;
        record.m_vSpine[1].m_nRingStart = c.nUpper;
        record.m_vSpine[1].m_nRingCount = c.n;
        p->BuildTriangleIndices(record);
        CNodeSkin strip;
        strip.ReserveIndicesForOverwrite(static_cast<uint32_t>(6 * c.n));
        strip.BeginStrip();
        uint32_t uiWrite = 0;
        for (int l = 0; l < c.n; ++l)
        {
            strip.AddStripIndex(c.nUpper + l, uiWrite);
            strip.AddStripIndex(c.nLower + l, uiWrite);
        }
        const CNodeSkin& skin = record.m_cSkin;
        ASSERT_EQ(skin.m_uiNumIndices, uiWrite) << c.n << " " << c.nLower << " " << c.nUpper;
        for (uint32_t k = 0; k < uiWrite; ++k)
            EXPECT_EQ(skin.m_pIndices[k], strip.m_pIndices[k]) << c.n << " " << c.nLower << " " << c.nUpper << " " << k;
        EXPECT_EQ(skin.m_iStripLast, strip.m_iStripLast);
        EXPECT_EQ(skin.m_iStripPrevious, strip.m_iStripPrevious);
        EXPECT_EQ(skin.m_bStripForward, strip.m_bStripForward);
    }

    // Spines of several rings of one size: the strips ring pair by ring pair, with each ring's
    // first triangle, for rings end to end (from 0 and further on; runs of strips long enough to
    // be made from the strips two before, for small and large counts, and every count from 3 to
    // 8, whose strips are made in registers from a table two at a time, with an odd and an even
    // number of strips), with a gap, out of order and too few to repeat a strip.
    struct SSpineCase
    {
        int n;
        std::vector<int> vStarts;
    };
    const SSpineCase spines[] = {{5, {0, 5, 10, 15}},
                                 {4, {8, 12, 16, 20, 24}},
                                 {2, {0, 2, 4}},
                                 {2, {0, 2, 4, 6, 8, 10, 12, 14}},
                                 {3, {3, 6, 9, 12, 15, 18}},
                                 {4, {0, 4, 8, 12, 16, 20, 24, 28, 32}},
                                 {4, {0, 4, 8, 12, 16, 20}},
                                 {7, {0, 7, 14, 21, 28, 35, 42}},
                                 {7, {7, 14, 21, 28, 35, 42, 49, 56}},
                                 {6, {0, 6, 12, 18, 24, 30, 36, 42, 48, 54}},
                                 {8, {8, 16, 24, 32, 40, 48, 56, 64, 72, 80}},
                                 {40, {40, 80, 120, 160, 200}},
                                 {5, {0, 5, 11}},
                                 {6, {12, 6, 0}},
                                 {3, {0, 3}}};
    for (const SSpineCase& c : spines)
    {
        SBranchLodRecord record;
        record.m_vSpine.resize(c.vStarts.size());
        for (size_t k = 0; k < c.vStarts.size(); ++k)
        {
            record.m_vSpine[k].m_nRingStart = c.vStarts[k];
            record.m_vSpine[k].m_nRingCount = c.n;
        }
        p->BuildTriangleIndices(record);
        CNodeSkin strip;
        strip.ReserveIndicesForOverwrite(static_cast<uint32_t>(6 * c.n * c.vStarts.size()));
        uint32_t uiWrite = 0;
        std::vector<int32_t> vFirst;
        for (size_t k = 0; k + 1 < c.vStarts.size(); ++k)
        {
            vFirst.push_back(static_cast<int32_t>(uiWrite));
            strip.BeginStrip();
            for (int l = 0; l < c.n; ++l)
            {
                strip.AddStripIndex(c.vStarts[k + 1] + l, uiWrite);
                strip.AddStripIndex(c.vStarts[k] + l, uiWrite);
            }
        }
        vFirst.push_back(static_cast<int32_t>(uiWrite));
        // A built record against the strip fed index by index.
        const auto expectStrip = [&](const SBranchLodRecord& built, const char* pszHow) {
            const CNodeSkin& skin = built.m_cSkin;
            ASSERT_EQ(skin.m_uiNumIndices, uiWrite) << c.n << " " << c.vStarts.size() << pszHow;
            for (uint32_t k = 0; k < uiWrite; ++k)
                ASSERT_EQ(skin.m_pIndices[k], strip.m_pIndices[k]) << c.n << " " << c.vStarts.size() << pszHow << " " << k;
            for (size_t k = 0; k < c.vStarts.size(); ++k)
                EXPECT_EQ(built.m_vSpine[k].m_nFirstTriangle, vFirst[k]) << c.n << pszHow << " ring " << k;
            EXPECT_EQ(skin.m_iStripLast, strip.m_iStripLast) << pszHow;
            EXPECT_EQ(skin.m_iStripPrevious, strip.m_iStripPrevious) << pszHow;
            EXPECT_EQ(skin.m_bStripForward, strip.m_bStripForward) << pszHow;
        };
        ASSERT_NO_FATAL_FAILURE(expectStrip(record, ""));
        // Rings end to end from vertex 0, the layout given as the frames find it: the same.
        bool bFromZero = true;
        for (size_t k = 0; k < c.vStarts.size(); ++k)
            bFromZero = bFromZero && c.vStarts[k] == static_cast<int>(k) * c.n;
        if (!bFromZero)
            continue;
        SBranchLodRecord given;
        given.m_vSpine = record.m_vSpine;
        for (SSpineVertex& sv : given.m_vSpine)
            sv.m_nFirstTriangle = -1;
        p->BuildTriangleIndices(given, c.n);
        ASSERT_NO_FATAL_FAILURE(expectStrip(given, " given"));
    }
}

// The weld blend skin's strip to its interleaved ring: the triangles and strip state of the
// strip fed index by index, for ring sizes in and past the tabled ones, lower rings from 0 and
// further on, written after indices already there, and a size again once tabled.
TEST_F(BranchSkinTest, BlendStripAsFedIndexByIndex)
{
    struct SCase
    {
        int b, nLower;
        uint32_t uiFirst;
    };
    const SCase cases[] = {{2, 0, 0},  {3, 0, 0},    {6, 12, 30},   {7, 7, 0},     {12, 0, 5},
                           {12, 120, 0}, {33, 66, 9}, {4096, 0, 0}, {4097, 4097, 3}, {6, 1000000, 1}};
    for (const SCase& c : cases)
    {
        const uint32_t uiRoom = c.uiFirst + static_cast<uint32_t>(9 * (c.b - 1));
        CNodeSkin fed;
        fed.ReserveIndicesForOverwrite(uiRoom);
        uint32_t uiFed = c.uiFirst;
        fed.BeginStrip();
        const int32_t nUpper = c.nLower + c.b;
        const int nUpperCount = 2 * c.b - 1;
        for (int l = 0; l < nUpperCount; ++l)
        {
            const float x = static_cast<float>(l) / static_cast<float>(nUpperCount - 1);
            fed.AddStripIndex(nUpper + LumSaturateInt((nUpperCount - 1) * x + 0.5f), uiFed);
            fed.AddStripIndex(c.nLower + LumSaturateInt((c.b - 1) * x + 0.5f), uiFed);
        }
        for (int nTimes = 0; nTimes < 2; ++nTimes)
        {
            CNodeSkin blend;
            blend.ReserveIndicesForOverwrite(uiRoom);
            for (uint32_t k = 0; k < c.uiFirst; ++k)
                blend.m_pIndices[k] = 77u + k;
            blend.m_iStripLast = 3;
            blend.m_iStripPrevious = 4;
            blend.m_bStripForward = false;
            uint32_t uiWrite = c.uiFirst;
            CBranchNode::WriteBlendStrip(blend, c.b, c.nLower, uiWrite);
            ASSERT_EQ(uiWrite, uiFed) << c.b << " " << c.nLower;
            for (uint32_t k = 0; k < c.uiFirst; ++k)
                ASSERT_EQ(blend.m_pIndices[k], 77u + k) << c.b << " " << k;
            for (uint32_t k = c.uiFirst; k < uiWrite; ++k)
                ASSERT_EQ(blend.m_pIndices[k], fed.m_pIndices[k]) << c.b << " " << c.nLower << " " << k;
            EXPECT_EQ(blend.m_iStripLast, fed.m_iStripLast) << c.b;
            EXPECT_EQ(blend.m_iStripPrevious, fed.m_iStripPrevious) << c.b;
            EXPECT_EQ(blend.m_bStripForward, fed.m_bStripForward) << c.b;
        }
    }
}

// The sink under a weld blend skin, two vertices at a time and one at a time in lanes, against
// LumVector3's operations, bit for bit: every ring size up to twelve, vertices at the centre,
// special words (NaN matches NaN), and the vertex after the ring untouched.
TEST_F(BranchSkinTest, BlendSinkGivesTheOneVertexBits)
{
    std::mt19937 rng(31);
    std::uniform_real_distribution<float> uniform(-2.0f, 2.0f);
    const float kSpecial[] = {0.0f, -0.0f, 1e-30f, std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::quiet_NaN()};
    const LumVector3 centre{0.25f, -0.5f, 1.0f};
    const auto differs = [](const CSkinVertex& x, const CSkinVertex& y) {
        for (int w = 0; w < CSkinVertex::kWordCount; ++w)
        {
            const float fx = SkinWord(x, w), fy = SkinWord(y, w);
            if (!SameBits(fx, fy) && !(std::isnan(fx) && std::isnan(fy)))
                return true;
        }
        return false;
    };
    for (int n = 0; n <= 12; ++n)
        for (int nRound = 0; nRound < 20; ++nRound)
        {
            std::vector<CSkinVertex> ring(n + 1);
            for (int i = 0; i <= n; ++i)
                for (int w = 0; w < CSkinVertex::kWordCount; ++w)
                    SetSkinWord(ring[i], w, uniform(rng));
            for (int i = 0; i < n; ++i)
            {
                const unsigned k = rng() % 16;
                if (k == 0)
                    ring[i].m_vPosition = centre;
                else if (k < 4)
                    ring[i].m_vPosition[k - 1] = kSpecial[rng() % 5];
            }
            const float fMove = nRound % 5 == 0 ? -0.0f : uniform(rng);
            std::vector<CSkinVertex> plain = ring, single = ring;
            BlendSink::SinkRingPlain(plain.data(), n, centre, fMove);
            BlendSink::SinkRing(ring.data(), n, centre, fMove);
#if defined(__SSE2__)
            for (int i = 0; i < n; ++i)
                BlendSink::SinkVertex(single[i], _mm_setr_ps(centre.x, centre.y, centre.z, 0.0f), _mm_set1_ps(fMove));
#else
            single = plain;
#endif
            for (int i = 0; i <= n; ++i)
            {
                ASSERT_FALSE(differs(ring[i], plain[i])) << n << " vertices, round " << nRound << ", vertex " << i;
                ASSERT_FALSE(differs(single[i], plain[i])) << n << " vertices one by one, round " << nRound << ", vertex " << i;
            }
        }
}

TEST_F(BranchSkinTest, MatchOneVTileGivesPointNineNineNineT)
{
    struct Case
    {
        int nStyle;
        int nAnchor;
        float fScale, fOffset;
    } cases[] = {{0, 0, 3.0f, 0.5f}, {1, 0, 1.0f, 0.0f}, {2, 1, -2.0f, 7.0f}, {1, 1, 0.1f, -3.0f}};
    for (const Case& c : cases)
    {
        CBranchNode* p = NewBranch();
        SetBool(p, MATCH_ONE_V_TILE, true);
        SetInt(p, V_STYLE, c.nStyle);
        SetInt(p, V_ANCHOR, c.nAnchor);
        SetFloat(p, V_SCALE, c.fScale);
        SetFloat(p, V_OFFSET, c.fOffset);
        PlaceStraight(p, 12.0f, 0.5f);
        Build(p);
        const SBranchLodRecord& r = p->m_sLod0;
        ASSERT_GE(r.m_vSpine.size(), 2u);
        EXPECT_FLOAT_EQ(r.m_vSpine.front().m_fBaseV, 0.0f);
        EXPECT_FLOAT_EQ(r.m_vSpine.back().m_fBaseV, 0.999f);
        for (const SSpineVertex& v : r.m_vSpine)
        {
            EXPECT_FLOAT_EQ(v.m_fBaseV, 0.999f * v.m_fParameter);
            for (int i = 0; i < v.m_nRingCount; ++i)
                EXPECT_FLOAT_EQ(r.m_cSkin.m_pVertices[v.m_nRingStart + i].m_afTexCoords[1], 0.999f * v.m_fParameter);
        }
    }
}

TEST_F(BranchSkinTest, VStylesAndUTiles)
{
    // "Relative": V grows by 0.075 x scale per unit of length from the offset (stored negated).
    CBranchNode* p = NewBranch();
    SetInt(p, V_STYLE, 2);
    SetFloat(p, V_SCALE, 2.0f);
    SetFloat(p, V_OFFSET, -1.0f);
    PlaceStraight(p, 10.0f, 1.0f);
    Build(p);
    EXPECT_NEAR(p->m_sLod0.m_vSpine.back().m_fBaseV, 1.0f + 10.0f * 2.0f * 0.075f, 1e-4f);

    // "Relative (keep aspect ratio)": one V repeat per circumference / U tiles of length.
    CBranchNode* q = NewBranch();
    SetBool(q, U_FRACTIONAL_ENABLE, true);
    SetFloat(q, U_FRACTIONAL_VALUE, 2.5f);
    PlaceStraight(q, 10.0f, 1.0f);
    Build(q);
    const SBranchLodRecord& r = q->m_sLod0;
    const SSpineVertex& tip = r.m_vSpine.back();
    const float fRepeat = 10.0f / (2.0f * 3.14159265f / 2.5f);
    EXPECT_NEAR(q->GetVRepeatFactor(), fRepeat, 1e-3f);
    EXPECT_NEAR(tip.m_fBaseV, fRepeat, 1e-3f);
    // A fractional value of 2.5 gives 2.5 tiles around every ring.
    for (const SSpineVertex& v : r.m_vSpine)
    {
        EXPECT_FLOAT_EQ(r.m_cSkin.m_pVertices[v.m_nRingStart].m_afTexCoords[0], 0.0f);
        EXPECT_FLOAT_EQ(r.m_cSkin.m_pVertices[v.m_nRingStart + v.m_nRingCount - 1].m_afTexCoords[0], 2.5f);
    }

    // A zero radius with "keep aspect ratio" still gives finite texture coordinates.
    CBranchNode* z = NewBranch();
    PlaceStraight(z, 10.0f, 0.0f);
    Build(z);
    for (const SSpineVertex& v : z->m_sLod0.m_vSpine)
        EXPECT_TRUE(std::isfinite(v.m_fBaseV));
}

TEST_F(BranchSkinTest, TwistWithRandomFlipAlternatesByPlacementIndex)
{
    float afSlope[2];
    for (uint32_t uiIndex : {4u, 5u})
    {
        CBranchNode* p = NewBranch();
        SetFloat(p, U_TWIST_AMOUNT, 0.5f);
        SetBool(p, U_TWIST_RANDOM_FLIP, true);
        p->m_uiSeedId = uiIndex;
        STextureMappingSettings settings;
        PlaceStraight(p, 10.0f, 1.0f);
        p->GetTextureMappingSettings(settings);
        afSlope[uiIndex - 4] = settings.m_fUTwist;
    }
    EXPECT_FLOAT_EQ(afSlope[0], -0.5f);
    EXPECT_FLOAT_EQ(afSlope[1], 0.5f);
}

TEST_F(BranchSkinTest, SplitHints)
{
    struct Case
    {
        float fChance;
        bool bBroken;
        float fTiles;
        bool bHint, bSplit;
    } cases[] = {
        {1.0f, false, 1.0f, true, false},   // one U tile: hint, no split
        {1.0f, true, 3.0f, false, false},   // broken: no split and no hint
        {1.0f, false, 3.0f, false, true},
        {0.0f, false, 3.0f, false, false},
    };
    for (const Case& c : cases)
    {
        m_pGenerator->m_cMessages.Clear();
        CBranchNode* p = NewBranch();
        SetFloat(p, SPLITS_CHANCE, c.fChance);
        p->m_bBroken = c.bBroken;
        STextureMappingSettings settings;
        settings.m_fUTileCount = c.fTiles;
        p->UpdateSplitHints(settings);
        EXPECT_EQ(HasMessage("1Split disabled (only 1 u tile detected)"), c.bHint) << c.fChance << " " << c.fTiles;
        EXPECT_EQ(p->m_usSplitState == CBranchNode::SPLIT_TWO_ARMS, c.bSplit) << c.fChance << " " << c.fTiles;
    }
}

TEST_F(BranchSkinTest, SplitBranchTipRingSuitsItsTiles)
{
    CBranchNode* p = NewBranch();
    SetFloat(p, SPLITS_CHANCE, 1.0f);
    SetInt(p, U_ABSOLUTE, 3);
    SetFloat(p, U_RELATIVE, 0.0f);
    SetFloat(p, SPLITS_SPREAD_1, 0.5f);
    SetFloat(p, SPLITS_SPREAD_2, 0.5f);
    SetCurve(RADIUS_ABSOLUTE, 1);
    PlaceStraight(p, 20.0f, 1.0f);
    Build(p);
    ASSERT_EQ(p->GetSplitState(), CBranchNode::SPLIT_TWO_ARMS);
    const SSpineVertex& tip = p->m_sLod0.m_vSpine.back();
    EXPECT_GE(tip.m_nRingCount, 10);
    EXPECT_EQ((tip.m_nRingCount - 1) % 3, 0);
    ASSERT_TRUE(p->m_sLod0.m_pSplitArms);
    EXPECT_EQ((*p->m_sLod0.m_pSplitArms)[0].size(), p->m_sLod0.m_vSpine.size());
    EXPECT_EQ((*p->m_sLod0.m_pSplitArms)[1].size(), p->m_sLod0.m_vSpine.size());
    ExpectSoundSkin(p->m_sLod0, false);
}

TEST_F(BranchSkinTest, ReversedSpineOnlyUnderTheTreeRoot)
{
    CTestRootNode root;
    CBranchNode* trunk = NewBranch();
    root.AddChild(trunk, true);
    PlaceStraight(trunk, 10.0f, 1.0f);
    Build(trunk);
    ASSERT_TRUE(trunk->m_sLod0.m_pReversedSpine);
    const SpineVertexList& rev = *trunk->m_sLod0.m_pReversedSpine;
    ASSERT_EQ(rev.size(), trunk->m_sLod0.m_vSpine.size());
    EXPECT_EQ(rev.front().m_vecPosition, trunk->m_sLod0.m_vSpine.back().m_vecPosition);
    EXPECT_FLOAT_EQ(rev.back().m_fParameter, 1.0f);
    EXPECT_NEAR(rev.back().m_fLength, 10.0f, 1e-4f);

    CBranchNode* branch = NewBranch();
    trunk->AddChild(branch, true);
    PlaceStraight(branch, 5.0f, 0.3f, 11, {0, 0, 5}, {1, 0, 0});
    Build(branch);
    EXPECT_FALSE(branch->m_sLod0.m_pReversedSpine);
    trunk->RemoveChild(branch, true);
    root.RemoveChild(trunk, true);
}

TEST_F(BranchSkinTest, SinkMovesEverythingAlongTheSecondFrame)
{
    for (float fSink : {0.0f, 2.0f})
    {
        CBranchNode* p = NewBranch();
        p->SetSink(fSink);
        PlaceStraight(p, 10.0f, 1.0f);
        Build(p);
        EXPECT_NEAR(p->m_sLod0.m_vSpine.front().m_vecPosition.z, -fSink, 1e-5f);
        EXPECT_NEAR(p->m_sLod0.m_cSkin.m_pVertices[0].m_vPosition.z, -fSink, 1e-5f);
        EXPECT_NEAR(p->GetBoundingBox().m_vecMin.z, -fSink, 1e-5f);
    }
}

TEST_F(BranchSkinTest, DegenerateInputGivesADefinedResult)
{
    struct Case
    {
        const char* pszName;
        float fLength, fRadius;
        int nLengthSegments;
        float fRelativeSegments;
        int nRadialSegments;
        bool bEmptyMaster;
    } cases[] = {
        {"zero length", 0.0f, 1.0f, 10, 1.0f, 3, false},
        {"zero radius", 10.0f, 0.0f, 10, 1.0f, 3, false},
        {"zero length and radius", 0.0f, 0.0f, 10, 1.0f, 3, false},
        {"unbounded length segments", 10.0f, 1.0f, 100000, FLT_MAX, 3, false},
        {"unbounded radial segments", 10.0f, 1.0f, 10, 1.0f, 100000, false},
        {"no segments at all", 10.0f, 1.0f, 0, 0.0f, 0, false},
        {"unbounded in both directions", 10.0f, 1.0f, 100000, FLT_MAX, 100000, false},
        {"empty master spine", 10.0f, 1.0f, 10, 1.0f, 3, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        m_pGenerator->m_cMessages.Clear();
        CBranchNode* p = NewBranch();
        SetInt(p, LENGTH_SEGMENTS_ABSOLUTE, c.nLengthSegments);
        SetFloat(p, LENGTH_SEGMENTS_RELATIVE, c.fRelativeSegments);
        SetInt(p, RADIAL_SEGMENTS_ABSOLUTE, c.nRadialSegments);
        PlaceStraight(p, c.fLength, c.fRadius);
        if (c.bEmptyMaster)
            p->m_vSpineSamples.clear();
        Build(p);
        const SBranchLodRecord& r = p->m_sLod0;
        EXPECT_LE(r.m_vSpine.size(), static_cast<size_t>(CBranchNode::kMaxSpineSegments) + 2);
        EXPECT_LE(r.m_cSkin.m_uiNumVertices, CBranchNode::kMaxSkinVertices);
        for (const SSpineVertex& v : r.m_vSpine)
            EXPECT_TRUE(Finite(v.m_vecPosition) && std::isfinite(v.m_fParameter) && std::isfinite(v.m_fBaseV));
        for (uint32_t i = 0; i < r.m_cSkin.m_uiNumVertices; ++i)
        {
            const CSkinVertex& v = r.m_cSkin.m_pVertices[i];
            ASSERT_TRUE(Finite(v.m_vPosition) && Finite(v.m_vNormal) && std::isfinite(v.m_afTexCoords[0]) &&
                        std::isfinite(v.m_afTexCoords[1]))
                << i;
        }
        for (uint32_t i = 0; i < r.m_cSkin.m_uiNumIndices; ++i)
            ASSERT_LT(r.m_cSkin.m_pIndices[i], r.m_cSkin.m_uiNumVertices);
        if (r.m_vSpine.empty())
        {
            EXPECT_TRUE(HasMessage("1Empty spine"));
        }
        if (c.nLengthSegments == 100000 && c.nRadialSegments == 100000)
        {
            EXPECT_TRUE(HasMessage("1Branch skin too large (segment counts exceed the vertex limit)."));
            EXPECT_EQ(r.m_cSkin.m_uiNumVertices, 0u);
        }
        if (c.fRadius == 0.0f && !r.m_vSpine.empty())
        {
            EXPECT_NEAR(r.m_vSpine.front().m_fRadius, c.fLength * 0.0001f, 1e-9f);
        }
    }
}

TEST_F(BranchSkinTest, SameSkinsWithOneAndManyThreads)
{
    // Noise displacement, shape noise and squash on trunks of different seeds and tilts.
    std::vector<CBranchNode*> nodes;
    for (int i = 0; i < 24; ++i)
    {
        CBranchNode* p = NewBranch();
        SetInt(p, DISPLACEMENT_SOURCE, -2);
        SetFloat(p, DISPLACEMENT_FINE_AMOUNT, 0.3f);
        SetFloat(p, SHAPE_AMOUNT, 0.2f);
        SetFloat(p, SQUASH_AMOUNT, 0.3f);
        SetInt(p, DISPLACEMENT_SEED, 100 + 37 * i);
        SetInt(p, SHAPE_SEED, 7 * i);
        PlaceStraight(p, 10.0f + i, 0.5f + 0.05f * i, 21, {float(i), 0, 0}, {0.1f * i, 0, 1});
        nodes.push_back(p);
    }
    auto snapshot = [&]() {
        std::vector<std::vector<CSkinVertex>> v;
        for (CBranchNode* p : nodes)
            v.emplace_back(p->m_sLod0.m_cSkin.m_pVertices, p->m_sLod0.m_cSkin.m_pVertices + p->m_sLod0.m_cSkin.m_uiNumVertices);
        return v;
    };
    for (CBranchNode* p : nodes)
        Build(p);
    const auto serial = snapshot();
#pragma omp parallel for schedule(dynamic, 1) num_threads(4)
    for (int i = 0; i < static_cast<int>(nodes.size()); ++i)
        Build(nodes[i]);
    const auto parallel = snapshot();
    ASSERT_EQ(serial.size(), parallel.size());
    for (size_t i = 0; i < serial.size(); ++i)
    {
        ASSERT_EQ(serial[i].size(), parallel[i].size()) << i;
        ASSERT_GT(serial[i].size(), 0u);
        EXPECT_EQ(std::memcmp(serial[i].data(), parallel[i].data(), serial[i].size() * sizeof(CSkinVertex)), 0) << i;
    }
}

TEST_F(BranchSkinTest, WeldedTrunkBlendSkin)
{
    for (float fBlend : {0.75f, 0.0f})
    {
        SCOPED_TRACE(fBlend);
        CBranchNode* p = NewBranch();
        SetInt(p, DISPLACEMENT_SOURCE, -2);
        SetFloat(p, DISPLACEMENT_FINE_AMOUNT, 0.5f);
        PlaceStraight(p, 20.0f, 1.0f, 21, {0, 0, 2});
        SetWeld(p, fBlend);
        Build(p);
        const SBranchLodRecord& r = p->m_sLod0;
        const int N = p->m_pWeld->m_nWeldSegments;
        ASSERT_EQ(N, 6);
        // The welded rings have the weld ring's count; ring 0 sits on the weld ring, undisplaced.
        for (int j = 0; j <= N + 1; ++j)
            EXPECT_EQ(r.m_vSpine[j].m_nRingCount, 12) << j;
        for (int i = 0; i < 11; ++i)
            EXPECT_NEAR((r.m_cSkin.m_pVertices[i].m_vPosition - p->m_pWeld->Ring(0)[i].m_vPosition).Length(), 0.0f,
                        0.02f)
                << i;
        ExpectSoundSkin(r, false);
        const CNodeSkin& blend = r.m_cBlendSkin;
        if (fBlend == 0.0f)
        {
            EXPECT_EQ(blend.m_uiNumVertices, 0u);
            continue;
        }
        ASSERT_GT(blend.m_uiNumVertices, 0u);
        EXPECT_EQ((blend.m_uiNumVertices + 1) % 12, 0u);  // b (d + 1) - 1 vertices
        ASSERT_GT(blend.m_uiNumIndices, 0u);
        for (uint32_t i = 0; i < blend.m_uiNumIndices; ++i)
            ASSERT_LT(blend.m_pIndices[i], blend.m_uiNumVertices);
        for (uint32_t i = 0; i < blend.m_uiNumVertices; ++i)
        {
            const float w = blend.m_pVertices[i].m_fRefineWeight;
            EXPECT_TRUE(w >= 0.0f && w <= 1.0f) << i;
        }
        // Ring 0 of the blend skin is fully the parent's texture.
        EXPECT_FLOAT_EQ(blend.m_pVertices[0].m_fRefineWeight, 1.0f);
    }
}

// A skin whose samples are its vertices in order takes its frames by vertex (and a welded one
// blends in place, all rings at once where they have one count); one vertex more after the
// rings sends the same rings through the lane table and the separate blend rows. Both give
// every ring vertex the same frame, bit for bit, also where a ring vertex needs its ring's
// fallback normal (in ring 0, whose frames the blend's targets take, or in a later ring).
TEST_F(BranchSkinTest, SkinFramesByVertexMatchTheLaneTable)
{
    struct SCase
    {
        const char* name;
        bool bWelded;
        int nRadialSegments;  // 0: as the radius gives them
        int nFlatRing;        // a ring whose vertex 1 has its ring neighbours at one point; -1: none
    };
    for (const SCase& c :
         {SCase{"welded", true, 0, -1}, SCase{"welded, rings of one count", true, 11, -1},
          SCase{"welded, rings of one count under the weld ring's", true, 7, -1}, SCase{"free", false, 0, -1},
          SCase{"welded, rings of one count, a fallback in ring 0", true, 11, 0},
          SCase{"welded, rings of one count, a fallback in ring 3", true, 11, 3}, SCase{"free, a fallback", false, 0, 3}})
    {
        SCOPED_TRACE(c.name);
        CBranchNode* p = NewBranch();
        if (c.nRadialSegments > 0)
        {
            SetInt(p, RADIAL_SEGMENTS_ABSOLUTE, c.nRadialSegments);
            SetFloat(p, RADIAL_SEGMENTS_RELATIVE, 0.0f);
        }
        PlaceStraight(p, 20.0f, 1.0f, 21, {0, 0, 2});
        if (c.bWelded)
            SetWeld(p, 0.75f);
        Build(p);
        SBranchLodRecord& r = p->m_sLod0;
        const uint32_t uiCount = r.m_cSkin.m_uiNumVertices;
        ASSERT_GT(uiCount, 0u);
        if (c.nFlatRing >= 0)
        {
            const SSpineVertex& sv = r.m_vSpine.at(static_cast<size_t>(c.nFlatRing));
            ASSERT_GE(sv.m_nRingCount, 4);
            std::vector<CSkinVertex> vFlat(r.m_cSkin.m_pVertices, r.m_cSkin.m_pVertices + uiCount);
            vFlat[static_cast<size_t>(sv.m_nRingStart + 2)].m_vPosition = vFlat[static_cast<size_t>(sv.m_nRingStart)].m_vPosition;
            r.m_cSkin.CopyVertices(vFlat);
        }
        // The rings' layout the frames answer (the strips take it unchecked): every spine vertex
        // a ring of the first's count from vertex k n, over the whole skin, and not with a
        // vertex after the rings.
        const int n = r.m_vSpine[0].m_nRingCount;
        bool bEven = uiCount == static_cast<uint32_t>(n) * r.m_vSpine.size();
        for (size_t k = 0; k < r.m_vSpine.size(); ++k)
            bEven = bEven && r.m_vSpine[k].m_nRingCount == n && r.m_vSpine[k].m_nRingStart == static_cast<int>(k) * n;
        EXPECT_EQ(p->ComputeSkinFrames(r), bEven ? n : 0);
        ExpectLaneTableFramesAlike(*p, r);
    }
}

// A welded skin's blend fractions from a curve that runs from below 0 to above 1: the skin of
// rings of one count takes them held to [0, 0.99999] in lanes, the lane table (one vertex more
// after the rings) ring by ring; every vertex gets the same frame, bit for bit.
TEST_F(BranchSkinTest, WeldBlendFractionsOutsideTheirRangeHeldAlikeOnBothPaths)
{
    std::vector<SLumControlPoint> vPoints(2);
    vPoints[0].m_fX = 0.0f;
    vPoints[0].m_fY = -0.5f;
    vPoints[1].m_fX = 1.0f;
    vPoints[1].m_fY = 1.5f;
    SetCurve(WELD_BLEND_LIGHTING, 1).ResetToControlPoints(vPoints.data(), nullptr, vPoints.size());
    CBranchNode* p = NewBranch();
    SetInt(p, RADIAL_SEGMENTS_ABSOLUTE, 7);
    SetFloat(p, RADIAL_SEGMENTS_RELATIVE, 0.0f);
    PlaceStraight(p, 20.0f, 1.0f, 21, {0, 0, 2});
    SetWeld(p, 0.75f, 8);
    Build(p);
    ASSERT_LT(p->CurveSampler(WELD_BLEND_LIGHTING).SampleInLine(0.1f), 0.0f);
    ASSERT_GT(p->CurveSampler(WELD_BLEND_LIGHTING).SampleInLine(0.9f), 1.0f);
    SBranchLodRecord& r = p->m_sLod0;
    ASSERT_GT(p->ComputeSkinFrames(r), 0);
    ExpectLaneTableFramesAlike(*p, r);
}

// A ring vertex whose neighbours on the ring meet has no normal of its own: it takes the ring's
// fallback, the direction from the ring's centre to its first vertex. Every vertex of that ring
// gets the one-vertex frame bit for bit, on a skin of one ring count and on one with a vertex
// more after the rings (the lane table).
TEST_F(BranchSkinTest, RingVertexWithoutANormalTakesTheRingsFallback)
{
    for (bool bExtraVertex : {false, true})
    {
        SCOPED_TRACE(bExtraVertex ? "lane table" : "by vertex");
        CBranchNode* p = NewBranch();
        PlaceStraight(p, 20.0f, 1.0f, 21, {0, 0, 2});
        Build(p);
        SBranchLodRecord& r = p->m_sLod0;
        const SpineVertexList& spine = r.m_vSpine;
        ASSERT_GT(spine.size(), 4u);
        const size_t j = 2;
        const SSpineVertex& sv = spine[j];
        const int n = sv.m_nRingCount;
        ASSERT_GE(n, 4);
        std::vector<CSkinVertex> vVertices(r.m_cSkin.m_pVertices, r.m_cSkin.m_pVertices + r.m_cSkin.m_uiNumVertices);
        // Vertex 1's ring neighbours at one point.
        vVertices[static_cast<size_t>(sv.m_nRingStart + 2)].m_vPosition = vVertices[static_cast<size_t>(sv.m_nRingStart)].m_vPosition;
        if (bExtraVertex)
            vVertices.emplace_back();
        r.m_cSkin.CopyVertices(vVertices);
        p->ComputeSkinFrames(r);
        // Vertex 1's tangent input (its ring neighbours' difference) is zero.
        const CSkinVertex* ring = r.m_cSkin.m_pVertices + sv.m_nRingStart;
        ASSERT_EQ(ring[2].m_vPosition - ring[0].m_vPosition, LumVector3{});
        ExpectOneVertexFrames(*p, r, j);
    }
}

// A spine vertex whose ring has one vertex past the first eight: the ring walk takes the first
// eight spine vertices eight at a time and the others one by one. The rings on either side of
// that vertex (their records made by either walk, the later ones a ring index below their spine
// vertex) get the one-vertex frame bit for bit.
TEST_F(BranchSkinTest, RingsAroundASpineVertexWithoutARingTakeTheOneVertexFrame)
{
    CBranchNode* p = NewBranch();
    // Each ring's weight then depends on its place along the spine.
    SetFloat(p, LIGHT_SEAM_REDUCTION, 0.5f);
    PlaceStraight(p, 20.0f, 1.0f, 21, {0, 0, 2});
    Build(p);
    SBranchLodRecord& r = p->m_sLod0;
    SpineVertexList& spine = r.m_vSpine;
    ASSERT_GT(spine.size(), 14u);
    spine[9].m_nRingCount = 1;
    p->ComputeSkinFrames(r);
    for (const size_t j : {size_t(2), size_t(12)})
    {
        SCOPED_TRACE(j);
        const int n = spine[j].m_nRingCount;
        ASSERT_GE(n, 3);
        ASSERT_EQ(spine[j - 1].m_nRingCount, n);
        ASSERT_EQ(spine[j + 1].m_nRingCount, n);
        ExpectOneVertexFrames(*p, r, j);
    }
}

// Spines of a few vertices, held in a block of their own size (a load past the last vertex a
// sanitizer's fault): the ring walk's groups of eight end past the last vertex, or at it; with
// the last vertex no ring the walk takes it one by one. The skin, cut to the rings left, gets
// the lane table's frames, bit for bit.
TEST_F(BranchSkinTest, ShortSpinesGiveTheLaneTablesFrames)
{
    struct SCase
    {
        size_t nSpine;
        bool bLastNoRing;
    };
    for (const SCase& c :
         {SCase{1, false}, SCase{2, false}, SCase{7, false}, SCase{8, false}, SCase{9, false}, SCase{9, true}})
    {
        SCOPED_TRACE(std::to_string(c.nSpine) + (c.bLastNoRing ? ", the last no ring" : ""));
        CBranchNode* p = NewBranch();
        PlaceStraight(p, 20.0f, 1.0f, 21, {0, 0, 2});
        Build(p);
        SBranchLodRecord& r = p->m_sLod0;
        SpineVertexList& spine = r.m_vSpine;
        ASSERT_GT(spine.size(), c.nSpine);
        spine.resize(c.nSpine);
        spine.shrink_to_fit();
        const SSpineVertex& last = spine.back();
        ASSERT_GT(last.m_nRingCount, 1);
        const std::vector<CSkinVertex> vVertices(r.m_cSkin.m_pVertices,
                                                 r.m_cSkin.m_pVertices + last.m_nRingStart + last.m_nRingCount);
        r.m_cSkin.CopyVertices(vVertices);
        const int n = spine[0].m_nRingCount;
        if (c.bLastNoRing)
            spine.back().m_nRingCount = 1;
        // Rings of one count over the whole skin but for the vertex that is no ring.
        EXPECT_EQ(p->ComputeSkinFrames(r), c.bLastNoRing ? 0 : n);
        ExpectLaneTableFramesAlike(*p, r);
    }
}

// The box in lanes of the radial profile and of a node's master spine samples: the box
// GrowToInclude gives point by point, to the bit, from the empty box and from a box already
// holding points, with NaN, signed zeros and infinities among the points.
TEST(BranchPointBoxTest, IsTheBoxOfGrowToIncludeBitForBit)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<std::vector<LumVector3>> vCases = {
        {},
        {{1.0f, 2.0f, 3.0f}},
        {{0.0f, -0.0f, 0.0f}, {-0.0f, 0.0f, -0.0f}},
        {{-0.0f, -0.0f, -0.0f}, {0.0f, 0.0f, 0.0f}},
        {{nan, 1.0f, 2.0f}, {3.0f, nan, -1.0f}, {-2.0f, 0.5f, nan}},
        {{nan, nan, nan}, {1.0f, 1.0f, 1.0f}},
        {{inf, -inf, 1.0f}, {-inf, inf, -1.0f}},
        {{FLT_MAX, -FLT_MAX, 0.0f}},
    };
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-50.0f, 50.0f);
    std::vector<LumVector3> vRandom(70);
    for (LumVector3& p : vRandom)
        p = {coordinate(random), coordinate(random), coordinate(random)};
    vCases.push_back(vRandom);
    // The odd points above in one list, long enough for the samples' four-at-a-time steps.
    std::vector<LumVector3> vOdd;
    for (size_t i = 1; i + 1 < vCases.size(); ++i)
        vOdd.insert(vOdd.end(), vCases[i].begin(), vCases[i].end());
    vCases.push_back(vOdd);
    const LumBoundingBox aStarts[] = {LumBoundingBox(), LumBoundingBox({-1.0f, -0.0f, 2.0f}, {1.0f, 0.0f, 3.0f}),
                                      LumBoundingBox({nan, 0.0f, -inf}, {nan, -0.0f, inf})};
    for (const LumBoundingBox& start : aStarts)
        for (const std::vector<LumVector3>& vPoints : vCases)
        {
            LumBoundingBox expected = start;
            CPointBox box(start), words(start), lanes(start);
            for (const LumVector3& p : vPoints)
            {
                expected.GrowToInclude(p);
                box.Include(p);
                // The word before the point is read and left out, whatever it holds.
                const float afWords[4] = {nan, p.x, p.y, p.z};
                words.IncludeWords123(afWords);
#if defined(__SSE2__)
                // So is lane 3.
                lanes.IncludeLanes(_mm_setr_ps(p.x, p.y, p.z, -inf));
#else
                lanes.Include(p);
#endif
            }
            const LumBoundingBox result = box.Box(), fromWords = words.Box(), fromLanes = lanes.Box();
            EXPECT_EQ(std::memcmp(&result, &expected, sizeof(result)), 0) << vPoints.size() << " points";
            EXPECT_EQ(std::memcmp(&fromWords, &expected, sizeof(fromWords)), 0) << vPoints.size() << " points by words";
            EXPECT_EQ(std::memcmp(&fromLanes, &expected, sizeof(fromLanes)), 0) << vPoints.size() << " points in lanes";
            if (&start != &aStarts[0])
                continue;
            SpineSampleList vSamples(vPoints.size());
            for (size_t i = 0; i < vPoints.size(); ++i)
            {
                vSamples[i].m_vecPosition = vPoints[i];
                vSamples[i].m_matFrame.m_af[8] = i % 2 == 0 ? nan : -inf;  // read and left out
            }
            const LumBoundingBox sampleBox = SpineSampleBox(vSamples);
            EXPECT_EQ(std::memcmp(&sampleBox, &expected, sizeof(sampleBox)), 0) << vPoints.size() << " samples";
        }
}

// The resampled spine's blend of two master samples in lanes: every frame and position word of
// the plain form, to the bit, with signed zeros, infinities, NaN and huge values among the words
// and at fractions from -0 and 0 to 1, beyond it and NaN.
TEST(BranchSpineSampleTest, BlendInLanesIsThePlainBlendBitForBit)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<SBranchSpineSample> vSamples(2);
    vSamples[1].m_matFrame.RotateX(30.0f);
    vSamples[1].m_vecPosition = {1.0f, -2.0f, 3.5f};
    SBranchSpineSample odd;
    const float afOdd[12] = {0.0f, -0.0f, inf, -inf, nan, FLT_MAX, -FLT_MAX, 1e-38f, -1e-45f, 3.0f, -0.0f, nan};
    std::memcpy(odd.m_matFrame.m_af, afOdd, 9 * sizeof(float));
    odd.m_vecPosition = {afOdd[9], afOdd[10], afOdd[11]};
    vSamples.push_back(odd);
    std::mt19937 random(11);
    std::uniform_real_distribution<float> word(-100.0f, 100.0f);
    for (int k = 0; k < 6; ++k)
    {
        SBranchSpineSample sample;
        for (float& f : sample.m_matFrame.m_af)
            f = word(random);
        sample.m_vecPosition = {word(random), word(random), word(random)};
        vSamples.push_back(sample);
    }
    for (const SBranchSpineSample& a : vSamples)
        for (const SBranchSpineSample& b : vSamples)
            for (float f : {0.0f, -0.0f, 0.25f, 0.5f, 1.0f, 1.75f, -3.0f, 0.3333333f, nan, inf})
            {
                LumMatrix3 plainFrame, laneFrame;
                LumVector3 plainPosition, lanePosition;
                BlendSpineSamplesPlain(a, b, f, plainFrame, plainPosition);
                BlendSpineSamples(a, b, f, laneFrame, lanePosition);
                for (int i = 0; i < 9; ++i)
                    ASSERT_TRUE(SameBits(laneFrame.m_af[i], plainFrame.m_af[i])) << "frame word " << i << " at " << f;
                for (int i = 0; i < 3; ++i)
                    ASSERT_TRUE(SameBits((&lanePosition.x)[i], (&plainPosition.x)[i])) << "position " << i << " at " << f;
            }
}

// The resampled spine's sample places in lanes: each lane's samples and fraction are the plain
// form's, to the bit, over spans of one sample, of none (d = Z) and of many, with parameters at
// and past the ends, signed zeros, a denormal, infinities, NaN and every k/97 between.
TEST(BranchSpineSampleTest, ResamplePlacesInLanesAreThePlainPlaces)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> vK = {0.0f,   -0.0f, 1.0f,    0.5f,     1e-45f, -1e-45f, 0.99999994f, 1.0000001f, 2.0f,
                             -0.25f, -3.0f, FLT_MAX, -FLT_MAX, inf,    -inf,    nan,         0.3333333f};
    for (int k = 0; k <= 97; ++k)
        vK.push_back(static_cast<float>(k) / 97.0f);
    while (vK.size() % 4 != 0)
        vK.push_back(0.75f);
    const struct
    {
        int d, Z;
    } kSpans[] = {{0, 0}, {3, 3}, {0, 1}, {0, 49}, {2, 49}, {48, 49}, {7, 1000}, {0, 16777215}};
    for (const auto& span : kSpans)
    {
        const float fSpan = static_cast<float>(span.Z - span.d);
        for (size_t k = 0; k < vK.size(); k += 4)
        {
            int aF[4], aG[4];
            float aB[4];
            SpineResamplePlaces4(&vK[k], fSpan, span.d, span.Z, aF, aG, aB);
            for (size_t i = 0; i < 4; ++i)
            {
                int F = -1, G = -1;
                float B = 0.0f;
                SpineResamplePlacePlain(vK[k + i], fSpan, span.d, span.Z, F, G, B);
                SCOPED_TRACE(testing::Message() << "K " << vK[k + i] << " d " << span.d << " Z " << span.Z);
                EXPECT_EQ(aF[i], F);
                EXPECT_EQ(aG[i], G);
                EXPECT_TRUE(SameBits(aB[i], B)) << aB[i] << " against " << B;
            }
        }
    }
}

// The spine build's chords in lanes: each lane's unit chord, its cosine and whether it turns
// are those of the one-vertex form (Normalized, then AngleBetween), to the bit, the angle
// from the cosine is AngleBetween's and a turning lane's axis, and whether it is zero, are
// those of (Z row x chord).Normalized(); with equal neighbours (a zero chord), parallel and
// opposite Z rows, a zero Z row, infinities, NaN and random rows in every lane.
TEST(BranchSpineSampleTest, ChordsInLanesAreThePlainChords)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct SCase
    {
        LumVector3 m_from, m_to, m_z;
    };
    std::vector<SCase> vCases = {
        {{0, 0, 0}, {0, 0, 2}, {0, 0, 1}},          // along the Z row
        {{0, 0, 0}, {0, 0, -2}, {0, 0, 1}},         // against it
        {{1, 1, 1}, {1, 1, 1}, {0, 0, 1}},          // equal neighbours
        {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}},          // a zero Z row
        {{0, 0, 0}, {3, 4, 0}, {0, 0.6f, 0.8f}},    // a turn
        {{0, 0, 0}, {1e-30f, 0, 0}, {1, 0, 0}},     // a tiny chord
        {{0, 0, 0}, {inf, 0, 0}, {1, 0, 0}},        // an infinite chord
        {{0, 0, 0}, {1, 0, 0}, {inf, 0, 0}},        // an infinite Z row
        {{0, 0, 0}, {nan, 0, 1}, {0, 0, 1}},        // a NaN chord
        {{0, 0, 0}, {0, 1, 1}, {0, nan, 1}},        // a NaN Z row
        {{0, 0, 0}, {1, 0, 0}, {0, 3e38f, 0}},      // a huge Z row: the axis's squares overflow
        {{0, 0, 0}, {0, 1, 1}, {0, 3e38f, -3e38f}}, // its cross overflows: a NaN axis on a turning lane
        {{-0.0f, 0, 0}, {0, -0.0f, 1}, {0, 0, -0.0f}},
    };
    std::mt19937 random(5);
    std::uniform_real_distribution<float> word(-10.0f, 10.0f);
    for (int k = 0; k < 24; ++k)
    {
        const LumVector3 from{word(random), word(random), word(random)};
        LumVector3 z{word(random), word(random), word(random)};
        const LumVector3 to = k % 3 == 0 ? from + z * 0.5f : LumVector3{word(random), word(random), word(random)};
        vCases.push_back({from, to, k % 4 == 1 ? z.Normalized() : z});
    }
    auto bits = [](float f) {
        uint32_t u;
        std::memcpy(&u, &f, sizeof u);
        return u;
    };
    // Every case in every lane, beside others: four words each, the fourth a NaN that is never read.
    for (size_t first = 0; first < vCases.size(); ++first)
    {
        float afWords[3][4][4];
        const float* apFrom[4];
        const float* apTo[4];
        const float* apZ[4];
        for (size_t k = 0; k < 4; ++k)
        {
            const SCase& c = vCases[(first + k * 5) % vCases.size()];
            const LumVector3* apVectors[3] = {&c.m_from, &c.m_to, &c.m_z};
            for (int w = 0; w < 3; ++w)
            {
                afWords[w][k][0] = apVectors[w]->x;
                afWords[w][k][1] = apVectors[w]->y;
                afWords[w][k][2] = apVectors[w]->z;
                afWords[w][k][3] = nan;
            }
            apFrom[k] = afWords[0][k];
            apTo[k] = afWords[1][k];
            apZ[k] = afWords[2][k];
        }
        const SSpineChords4 lanes = SpineChords4(apFrom, apTo, apZ);
        for (size_t k = 0; k < 4; ++k)
        {
            const SCase& c = vCases[(first + k * 5) % vCases.size()];
            SCOPED_TRACE(testing::Message() << "case " << (first + k * 5) % vCases.size() << " in lane " << k);
            const LumVector3 chord = (c.m_to - c.m_from).Normalized();
            EXPECT_EQ(bits(lanes.afChord[0][k]), bits(chord.x));
            EXPECT_EQ(bits(lanes.afChord[1][k]), bits(chord.y));
            EXPECT_EQ(bits(lanes.afChord[2][k]), bits(chord.z));
            const float fAngle = AngleBetween(c.m_z, chord);
            const bool bTurning = ((lanes.nTurning >> k) & 1) != 0;
            EXPECT_EQ(bTurning, fAngle > 0.0f);
            LumVector3 plainChord;
            float fPlainCosine = 0.0f;
            EXPECT_EQ(SpineChordPlain(c.m_from, c.m_to, c.m_z, plainChord, fPlainCosine), bTurning);
            if (bTurning)
            {
                EXPECT_EQ(bits(lanes.afCosine[k]), bits(fPlainCosine));
                EXPECT_EQ(bits(AngleOfCosine(lanes.afCosine[k])), bits(fAngle));
                const LumVector3 axis = c.m_z.Cross(chord).Normalized();
                EXPECT_EQ(bits(lanes.afAxis[0][k]), bits(axis.x));
                EXPECT_EQ(bits(lanes.afAxis[1][k]), bits(axis.y));
                EXPECT_EQ(bits(lanes.afAxis[2][k]), bits(axis.z));
                EXPECT_EQ(((lanes.nZeroAxis >> k) & 1) != 0, axis == LumVector3{});
            }
        }
    }
}

// The spine's turn of a frame in lanes is LumMatrix3's product to the bit: signed zeros (the
// product's sums start from +0), infinities, NaN, huge words and random rows on either side.
TEST(BranchSpineSampleTest, ProductInLanesIsTheMatrixProduct)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<LumMatrix3> vMatrices(1);
    LumMatrix3 turned;
    turned.RotateAxisAngle(LumVector3{0.3f, -0.5f, 0.8f}.Normalized(), 37.0f);
    vMatrices.push_back(turned);
    const float afOdd[9] = {-0.0f, -0.0f, 0.0f, inf, -inf, nan, FLT_MAX, -FLT_MAX, 1e-45f};
    vMatrices.push_back(LumMatrix3::FromArray(afOdd));
    const float afZeros[9] = {-0.0f, -0.0f, -0.0f, -0.0f, 0.0f, -0.0f, 1.0f, -0.0f, -1.0f};
    vMatrices.push_back(LumMatrix3::FromArray(afZeros));
    std::mt19937 random(3);
    std::uniform_real_distribution<float> word(-4.0f, 4.0f);
    for (int k = 0; k < 6; ++k)
    {
        LumMatrix3 m;
        for (float& f : m.m_af)
            f = word(random);
        vMatrices.push_back(m);
    }
    for (const LumMatrix3& frame : vMatrices)
        for (const LumMatrix3& m : vMatrices)
        {
            const LumMatrix3 plain = frame * m;
            LumMatrix3 lanes = frame;
            TimesInLanes(lanes, m);
            for (int i = 0; i < 9; ++i)
                ASSERT_TRUE(SameBits(lanes.m_af[i], plain.m_af[i])) << "word " << i;
        }
}

// The spine build's frames orthonormalised by runs: every frame gets LumMatrix3::Orthonormalize's
// bits, vertex by vertex, whether it repeats the frame before it or not; with runs that cross a
// group of four, words that differ only by a zero's sign, repeated NaN frames, a frame that
// comes back after another, frames that differ in their last word alone and a range that
// starts past the first vertex. A run taken too far
// (a frame copied from the wrong run) or a frame left as blended fails it.
TEST(BranchSpineSampleTest, FramesOrthonormalisedByRunsAreThePlainFrames)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    LumMatrix3 a, b, c, zeroSign, odd, lastWord;
    a.RotateX(20.0f);
    a.m_af[0] = 1.25f;
    b.RotateAxisAngle(LumVector3{0.3f, -0.5f, 0.8f}.Normalized(), 37.0f);
    b.m_af[4] = -2.0f;
    c.m_af[1] = 0.5f;
    zeroSign = c;
    zeroSign.m_af[2] = -0.0f;
    odd.m_af[3] = nan;
    lastWord = a;
    lastWord.m_af[8] = 0.75f;
    const LumMatrix3* const apFrames[] = {&a, &b, &c, &zeroSign, &odd, &lastWord};
    // Each case: the frames by their index above, and the first vertex of the range.
    const struct
    {
        const char* m_pRuns;
        size_t m_nFirst;
    } kCases[] = {{"0", 0},         {"00000000000", 0}, {"01234", 0},        {"0123401234", 0},
                  {"001122334400", 0}, {"0000011111222", 0}, {"23232323", 0},     {"444440", 0},
                  {"0100000001", 0}, {"012340000", 2},   {"1111111111", 3},   {"0000111", 1},
                  {"005500", 0}};
    for (const auto& run : kCases)
    {
        SCOPED_TRACE(testing::Message() << run.m_pRuns << " from " << run.m_nFirst);
        const size_t n = std::strlen(run.m_pRuns);
        std::vector<SSpineVertex> vSpine(n);
        for (size_t q = 0; q < n; ++q)
            vSpine[q].m_matFrame = *apFrames[run.m_pRuns[q] - '0'];
        std::vector<SSpineVertex> vPlain = vSpine;
        for (size_t q = run.m_nFirst; q < n; ++q)
            vPlain[q].m_matFrame.Orthonormalize();
        OrthonormalizeSpineFrames(vSpine.data(), run.m_nFirst, n);
        for (size_t q = 0; q < n; ++q)
            for (int i = 0; i < 9; ++i)
                ASSERT_TRUE(SameBits(vSpine[q].m_matFrame.m_af[i], vPlain[q].m_matFrame.m_af[i]))
                    << "vertex " << q << " word " << i;
    }
}

// The resample of a master spine of one frame (256-bit lanes): where it answers true, every
// vertex's bytes are those of the blends orthonormalised by runs; it declines a sample read of
// another frame (one differing by a zero's sign alone, the first or last sample, the second of a
// pair read, the one before the last, read with it), a frame that is not finite, one sample, and
// fractions that are negative (-0 too) or not finite. Frames with signed zeros, unread samples
// of other frames, parameters past the ends and lists that end in and out of a lane group. The
// cases share one kept frame and each runs twice: the first run finds the frame the case before
// kept (of other words but where the cases repeat a frame), the second the one it kept itself.
TEST(BranchSpineSampleTest, OneFrameResampleIsTheBlendsOrthonormalised)
{
    if (!LumCpu::HasAvx())
        GTEST_SKIP() << "no AVX";
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    LumMatrix3 turned, zeros, zeroSign, infinite, notANumber;
    turned.RotateAxisAngle(LumVector3{0.3f, -0.5f, 0.8f}.Normalized(), 37.0f);
    turned.m_af[4] = 1.5f;
    const float afZeros[9] = {1.0f, -0.0f, 0.0f, -0.0f, 0.5f, -0.0f, 0.25f, -0.0f, 1.0f};
    zeros = LumMatrix3::FromArray(afZeros);
    zeroSign = zeros;
    zeroSign.m_af[7] = 0.0f;
    infinite = turned;
    infinite.m_af[2] = inf;
    notANumber = turned;
    notANumber.m_af[8] = nan;
    const LumMatrix3* const apFrames[] = {&turned, &zeros, &zeroSign, &infinite, &notANumber};
    std::vector<float> vNinths;
    for (int k = 0; k <= 9; ++k)
        vNinths.push_back(static_cast<float>(k) / 9.0f);
    // Each case: the samples' frames by their index above, the first sample read, the list's
    // parameters and whether the resample takes them.
    const struct
    {
        const char* m_pFrames;
        int m_nFirst;
        std::vector<float> m_vList;
        bool m_bOne;
    } kCases[] = {
        {"000000", 0, vNinths, true},
        {"11111", 0, {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}, true},
        {"22222", 0, {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}, true},
        {"1", 0, {0.0f, 0.5f, 1.0f}, false},
        {"420000", 2, vNinths, true},
        {"0002000000", 0, {0.0f, 0.5f, 1.0f}, true},
        {"0003040000", 0, {0.0f, 1.0f, 0.7f, 0.1f}, true},
        {"0000020000", 0, {0.0f, 0.5f, 1.0f}, false},
        {"0000000020", 0, {0.0f, 0.5f, 1.0f}, false},
        {"0000000002", 0, {0.0f, 0.5f, 1.0f}, false},
        {"0000", 0, {0.0f, 1.5f, 2.0f, 0.25f, FLT_MAX, inf}, true},
        {"0000", 0, {0.0f, 1.0f}, true},
        {"0000", 0, {0.0f}, true},
        {"111112", 0, vNinths, false},
        {"211111", 0, vNinths, false},
        {"333", 0, {0.0f, 0.5f, 1.0f}, false},
        {"44", 0, {0.0f, 0.5f, 1.0f}, false},
        {"0000", 0, {0.0f, 0.5f, -0.0f, 1.0f}, false},
        {"0000", 0, {0.0f, 0.5f, 0.75f, 1.0f, -0.25f}, false},
        {"0000", 0, {0.0f, nan, 1.0f}, false},
        {"0000", 0, {0.0f, 0.5f, 0.75f, 1.0f, 0.8f, 0.9f, -inf}, false},
    };
    SKeptSpineFrame kept;
    for (const auto& c : kCases)
    {
        for (int nRun = 0; nRun < 2; ++nRun)
        {
            SCOPED_TRACE(testing::Message() << c.m_pFrames << " from " << c.m_nFirst << " with " << c.m_vList.size()
                                            << " parameters, run " << nRun);
            const int nSamples = static_cast<int>(std::strlen(c.m_pFrames));
            std::vector<SBranchSpineSample> vSamples(static_cast<size_t>(nSamples));
            for (int q = 0; q < nSamples; ++q)
            {
                vSamples[q].m_matFrame = *apFrames[c.m_pFrames[q] - '0'];
                vSamples[q].m_vecPosition = {0.5f * q, 1.0f - 0.25f * q * q, q % 2 == 0 ? -0.0f : 3.0f};
            }
            const size_t n = c.m_vList.size();
            std::vector<SSpineVertex> vBlended(n);
            vBlended[0] = vSamples[c.m_nFirst].AsSpineVertex();
            std::vector<SSpineVertex> vOne = vBlended;
            ResampleSpine(vSamples.data(), c.m_nFirst, nSamples - 1, c.m_vList.data(), n, vBlended.data());
            OrthonormalizeSpineFrames(vBlended.data(), 1, n);
            const bool bOne = ResampleSpineOfOneFrame(vSamples.data(), c.m_nFirst, nSamples - 1, c.m_vList.data(), n,
                                                      vOne.data(), kept);
            ASSERT_EQ(bOne, c.m_bOne);
            if (bOne)
            {
                for (size_t q = 0; q < n; ++q)
                    EXPECT_EQ(std::memcmp(&vOne[q], &vBlended[q], sizeof(SSpineVertex)), 0) << "vertex " << q;
            }
        }
    }
}

#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
// A group of one to four vertices moved in the forms compiled for AVX gives the default form's
// answer and every word of random vertices to the bit: the words stored with a moved point (the
// occlusion, the refinement weight) keep their own, and the vertex after the group is untouched.
TEST_F(BranchSkinTest, GroupsMovedInAvxFormsGiveTheDefaultWords)
{
    if (!LumCpu::HasAvx())
        GTEST_SKIP() << "no AVX";
    std::mt19937 rng(47);
    std::uniform_real_distribution<float> uniform(-2.0f, 2.0f);
    const auto moved = [&](auto move, std::vector<CSkinVertex> ring, __m128 scale, __m128 centre) {
        const __m128 first = move(ring.data(), scale, centre);
        alignas(16) float afFirst[4];
        _mm_store_ps(afFirst, first);
        std::vector<uint32_t> words(afFirst, afFirst + 3);
        words.resize(3 + ring.size() * CSkinVertex::kWordCount);
        std::memcpy(words.data() + 3, ring.data(), ring.size() * sizeof(CSkinVertex));
        return words;
    };
    const auto both = [&](auto kCount, int nRound) {
        constexpr int k = decltype(kCount)::value;
        std::vector<CSkinVertex> ring(k + 1);
        for (CSkinVertex& v : ring)
            for (int w = 0; w < CSkinVertex::kWordCount; ++w)
                SetSkinWord(v, w, uniform(rng));
        const __m128 scale = _mm_setr_ps(uniform(rng), nRound % 3 == 0 ? -0.0f : uniform(rng), uniform(rng), 1.0f);
        const __m128 centre = _mm_setr_ps(uniform(rng), uniform(rng), uniform(rng), 0.0f);
        EXPECT_EQ(moved(RingDisplacement::MoveGroupAvx<k>, ring, scale, centre),
                  moved(RingDisplacement::MoveGroup<k>, ring, scale, centre))
            << k << " vertices, round " << nRound;
    };
    for (int nRound = 0; nRound < 12; ++nRound)
    {
        both(std::integral_constant<int, 1>{}, nRound);
        both(std::integral_constant<int, 2>{}, nRound);
        both(std::integral_constant<int, 3>{}, nRound);
        both(std::integral_constant<int, 4>{}, nRound);
    }
}
#endif

// The texture pass's runs of plain displaced rings in the forms compiled for AVX give the default
// build's bytes: every vertex and side record of a plain skin, a welded one (its faded rings) and
// one of several ring counts (several runs: rings of one group of displaced vertices, of two and of
// more), and welded ones whose faded rings have one group and two; short spines, whose runs end in
// a group of fewer than eight vertices. Without AVX both builds take the default forms.
TEST_F(BranchSkinTest, DisplacedRunsInAvxFormsGiveTheDefaultBytes)
{
    struct SCase
    {
        const char* m_pName;
        int m_nWeldRingCount;  // 0: not welded
        int m_nCountPreset;    // the radial segment profile: 1 level, 4 rising
        int m_nSegments;
        int m_nSamples = 21;
    };
    for (const SCase& c : {SCase{"plain", 0, 1, 11}, SCase{"welded", 12, 1, 11}, SCase{"counts", 0, 4, 11},
                           SCase{"welded, one group", 5, 1, 4}, SCase{"welded, two groups", 9, 1, 8},
                           SCase{"three samples", 0, 1, 11, 3}, SCase{"six samples, welded", 12, 1, 11, 6},
                           SCase{"nine samples", 0, 1, 11, 9}})
    {
        SCOPED_TRACE(c.m_pName);
        CBranchNode* p = NewBranch();
        SetInt(p, DISPLACEMENT_SOURCE, -2);
        SetFloat(p, DISPLACEMENT_AMOUNT, 0.3f);
        SetInt(p, RADIAL_SEGMENTS_ABSOLUTE, c.m_nSegments);
        SetCurve(RADIAL_SEGMENTS_ABSOLUTE, c.m_nCountPreset);
        PlaceStraight(p, 20.0f, 1.0f, c.m_nSamples, {0, 0, 2});
        if (c.m_nWeldRingCount > 0)
            SetWeld(p, 0.75f, c.m_nWeldRingCount);
        ExpectSameSkinBytesBothWays(p, RingDisplacement::SetAvxRuns);
        // The welded rings take the weld's count.
        if (c.m_nWeldRingCount > 0)
        {
            EXPECT_EQ(p->m_sLod0.m_vSpine.front().m_nRingCount, c.m_nWeldRingCount);
        }
        // The displacement moves vertices off their rings.
        float fMoved = 0.0f;
        const SBranchLodRecord& r = p->m_sLod0;
        for (const SSpineVertex& sv : r.m_vSpine)
            for (int i = 0; i < sv.m_nRingCount; ++i)
                fMoved = std::max(fMoved, std::fabs((r.m_cSkin.m_pVertices[sv.m_nRingStart + i].m_vPosition -
                                                     sv.m_vecPosition).Length() - sv.m_fRadius));
        EXPECT_GT(fMoved, 0.0f);
    }
}

// A skin of plain clamped rings displaced in runs gives the bytes of the form that displaces one
// ring at a time: a plain skin, a welded one (its faded rings and its ring 0 left), one of several
// ring counts (several runs), and amount curves that are 0 over stretches (their rings cut the
// runs and are displaced alone) at the start, in the middle and at the end.
TEST_F(BranchSkinTest, DisplacedRunsGiveTheRingByRingBytes)
{
    struct SCase
    {
        const char* m_pName;
        bool m_bWelded;
        int m_nCountPreset;   // the radial segment profile: 1 level, 4 rising
        int m_nAmountPreset;  // 1 level, 17 zero at both ends, 15 zero after 0.1, 20 zero up to 0.825
    };
    for (const SCase& c : {SCase{"plain", false, 1, 1}, SCase{"welded", true, 1, 1}, SCase{"counts", false, 4, 1},
                           SCase{"zero at both ends", false, 1, 17}, SCase{"zero at the end, welded", true, 4, 15},
                           SCase{"zero at the start", false, 4, 20}})
    {
        SCOPED_TRACE(c.m_pName);
        CBranchNode* p = NewBranch();
        SetInt(p, DISPLACEMENT_SOURCE, -2);
        SetFloat(p, DISPLACEMENT_AMOUNT, 0.3f);
        SetCurve(DISPLACEMENT_AMOUNT, c.m_nAmountPreset);
        SetInt(p, RADIAL_SEGMENTS_ABSOLUTE, 11);
        SetCurve(RADIAL_SEGMENTS_ABSOLUTE, c.m_nCountPreset);
        PlaceStraight(p, 20.0f, 1.0f, 41, {0, 0, 2});
        if (c.m_bWelded)
            SetWeld(p, 0.75f);
        ExpectSameSkinBytesBothWays(p, RingDisplacement::SetRuns);
        // The zero cases reach rings without an amount, and keep some with one.
        int nZero = 0, nRings = 0;
        for (const SSpineVertex& sv : p->m_sLod0.m_vSpine)
        {
            nRings += sv.m_nRingCount >= 2 ? 1 : 0;
            nZero += sv.m_nRingCount >= 2 && p->SampleCurve(DISPLACEMENT_AMOUNT, sv.m_fParameter) == 0.0f ? 1 : 0;
        }
        EXPECT_EQ(nZero > 0, c.m_nAmountPreset != 1);
        EXPECT_LT(nZero, nRings - 2);
    }
}

// A node's displacement noise, kept from build to build with what it depends on, follows each
// of those values: rebuilt after its seed, its U scale (the columns), its V scale (the run's
// heights) or its ring count changes (and after all of them go back), a displaced skin has the
// bytes of a new node's with those values.
TEST_F(BranchSkinTest, DisplacedRunsFollowEachBuildsNoiseValues)
{
    struct SCase
    {
        const char* m_pName;
        int m_nSeed;
        float m_fUScale, m_fVScale;
        int m_nSegments;
    };
    const auto displacedBytes = [this](CBranchNode* p, const SCase& c) {
        SetInt(p, DISPLACEMENT_SOURCE, -2);
        SetFloat(p, DISPLACEMENT_AMOUNT, 0.3f);
        SetInt(p, DISPLACEMENT_SEED, c.m_nSeed);
        SetFloat(p, DISPLACEMENT_U_SCALE, c.m_fUScale);
        SetFloat(p, DISPLACEMENT_V_SCALE, c.m_fVScale);
        SetInt(p, RADIAL_SEGMENTS_ABSOLUTE, c.m_nSegments);
        PlaceStraight(p, 20.0f, 1.0f, 21, {0, 0, 2});
        Build(p);
        return SkinBytes(p->m_sLod0.m_cSkin);
    };
    SetCurve(RADIAL_SEGMENTS_ABSOLUTE, 1);
    CBranchNode* kept = NewBranch();
    // A V scale of 0 puts every ring at height 0, so that the U scale changes the columns alone.
    std::vector<unsigned char> before = displacedBytes(kept, SCase{"first", 7, 1.0f, 0.0f, 5});
    for (const SCase& c : {SCase{"seed", 8, 1.0f, 0.0f, 5}, SCase{"U scale", 8, 1.5f, 0.0f, 5},
                           SCase{"V scale", 8, 1.5f, 0.7f, 5}, SCase{"ring count", 8, 1.5f, 0.7f, 6},
                           SCase{"all back", 7, 1.0f, 0.0f, 5}})
    {
        SCOPED_TRACE(c.m_pName);
        const std::vector<unsigned char> bytes = displacedBytes(kept, c);
        ASSERT_TRUE(bytes != before);
        EXPECT_TRUE(bytes == displacedBytes(NewBranch(), c));
        before = bytes;
    }
}

// A kept run found between rings of another count: the ring counts go m, n, m along the skin,
// the first build's last run is the n run, and the second build displaces the m rings before it
// alone (no amount there) and the m rings after it as a run. The run after the kept one must
// read its own count's tables and stride: the rebuilt skin has the bytes of a new node's.
TEST_F(BranchSkinTest, KeptRunBetweenRingsOfAnotherCountLeavesTheirTables)
{
    // Straight segments through the points (x, y), steps between rings (a ring every 0.025).
    const auto curve = [this](int n, std::initializer_list<std::pair<float, float>> points) {
        std::vector<SLumControlPoint> v;
        for (const auto& [x, y] : points)
        {
            SLumControlPoint c;
            c.m_fX = x;
            c.m_fY = y;
            v.push_back(c);
        }
        SetCurve(n, 1).ResetToControlPoints(v.data(), nullptr, v.size());
    };
    const auto build = [this](CBranchNode* p) {
        SetInt(p, DISPLACEMENT_SOURCE, -2);
        SetFloat(p, DISPLACEMENT_AMOUNT, 0.3f);
        SetFloat(p, DISPLACEMENT_V_SCALE, 0.7f);
        SetInt(p, RADIAL_SEGMENTS_ABSOLUTE, 9);
        PlaceStraight(p, 20.0f, 1.0f, 41, {0, 0, 2});
        Build(p);
        return SkinBytes(p->m_sLod0.m_cSkin);
    };
    curve(RADIAL_SEGMENTS_ABSOLUTE, {{0.0f, 0.5f}, {0.31f, 0.5f}, {0.32f, 1.0f}, {0.68f, 1.0f}, {0.69f, 0.5f}, {1.0f, 0.5f}});
    // First the amount ends after the middle run, then it starts with it.
    curve(DISPLACEMENT_AMOUNT, {{0.0f, 1.0f}, {0.68f, 1.0f}, {0.69f, 0.0f}, {1.0f, 0.0f}});
    CBranchNode* kept = NewBranch();
    build(kept);
    std::vector<int> vCounts;
    for (const SSpineVertex& sv : kept->m_sLod0.m_vSpine)
        if (vCounts.empty() || vCounts.back() != sv.m_nRingCount)
            vCounts.push_back(sv.m_nRingCount);
    ASSERT_EQ(vCounts.size(), 3u);
    ASSERT_NE((vCounts[0] + 2) / 4, (vCounts[1] + 2) / 4);
    curve(DISPLACEMENT_AMOUNT, {{0.0f, 0.0f}, {0.31f, 0.0f}, {0.32f, 1.0f}, {1.0f, 1.0f}});
    const std::vector<unsigned char> bytes = build(kept);
    EXPECT_TRUE(bytes == build(NewBranch()));
}

// A vertex's copies follow it through the passes after the radial profile (displacement, V
// continued down the welded rings, the seams): the level-of-detail position is the position,
// the side record's texture coordinates are the vertex's, its surface coordinates the ring's
// first and last U, and the wind data the ring's spine vertex's.
TEST_F(BranchSkinTest, VertexCopiesFollowTheFinishedVertex)
{
    struct SCase
    {
        const char* m_pName;
        bool m_bWelded;
        float m_fUTwist;
    };
    for (const SCase& c : {SCase{"displaced", false, 0.0f}, SCase{"displaced and twisted", false, 0.4f},
                           SCase{"welded", true, 0.0f}, SCase{"welded and twisted", true, 0.4f}})
    {
        SCOPED_TRACE(c.m_pName);
        CBranchNode* p = NewBranch();
        SetInt(p, DISPLACEMENT_SOURCE, -2);
        SetFloat(p, DISPLACEMENT_AMOUNT, 0.3f);
        SetFloat(p, DISPLACEMENT_FINE_AMOUNT, 0.5f);
        SetFloat(p, U_TWIST_AMOUNT, c.m_fUTwist);
        PlaceStraight(p, 20.0f, 1.0f, 21, {0, 0, 2});
        if (c.m_bWelded)
            SetWeld(p, 0.75f);
        Build(p);
        const SBranchLodRecord& r = p->m_sLod0;
        const CNodeSkin& skin = r.m_cSkin;
        ExpectSoundSkin(r, false);
        int nContinued = 0;
        float fLastMoved = 0.0f;
        for (size_t j = 0; j < r.m_vSpine.size(); ++j)
        {
            const SSpineVertex& sv = r.m_vSpine[j];
            const CSkinVertex* ring = skin.m_pVertices + sv.m_nRingStart;
            const CSkinSideRecord* sides = skin.m_pSideRecords + sv.m_nRingStart;
            for (int i = 0; i < sv.m_nRingCount; ++i)
            {
                SCOPED_TRACE(testing::Message() << "ring " << j << " vertex " << i);
                const CSkinVertex& v = ring[i];
                for (int k = 0; k < 3; ++k)
                    ASSERT_TRUE(SameBits((&v.m_vLodPosition.x)[k], (&v.m_vPosition.x)[k]));
                for (int k = 0; k < 2; ++k)
                    ASSERT_TRUE(SameBits(sides[i].m_afTexCoords[k], v.m_afTexCoords[k]));
                ASSERT_TRUE(SameBits(sides[i].m_afSurfaceCoords[0], ring[0].m_afTexCoords[0]));
                ASSERT_TRUE(SameBits(sides[i].m_afSurfaceCoords[1], ring[sv.m_nRingCount - 1].m_afTexCoords[0]));
                for (int k = 0; k < 12; ++k)
                    ASSERT_TRUE(SameBits(v.m_afWindData[k], sv.m_afWind[k])) << "wind word " << k;
                nContinued += v.m_afTexCoords[1] != sv.m_fBaseV ? 1 : 0;
                fLastMoved = std::max(fLastMoved, (v.m_vPosition - sv.m_vecPosition).Length() - sv.m_fRadius);
            }
        }
        // The cases reach the passes they are about: V is continued on the welded rings only,
        // and the displacement moves vertices off their rings.
        EXPECT_EQ(nContinued > 0, c.m_bWelded);
        EXPECT_GT(fLastMoved, 0.0f);
    }
}

// The circle rings written eight words a store give the bytes of the four-word stores: every
// vertex and side record and the node's box, on plain and flared rings (both kinds in one skin),
// a twisted U (its table made again each ring), rings of several counts and the reversed rings
// of a flipped extension, rings of an even and of an odd count (the eight-lane writer makes two
// slots a step, a last odd slot alone). The flare's factors are made eight rings at a time
// there: a flare up to 0.9 of 21 rings ends inside the last group, which holds the last ring.
// Each eight-lane form this processor runs (AVX2, AVX-512 encodings) is built and compared.
TEST_F(BranchSkinTest, CircleRingsInEightLanesGiveTheFourLaneBytes)
{
    struct SCase
    {
        const char* m_pName;
        float m_fFlare;
        float m_fFlareHeight;
        float m_fUTwist;
        int m_nCountPreset;  // the radial segment profile: 1 level, 4 rising
        bool m_bReversed;
        int m_nSegments = 13;
    };
    CBranchNode* trunk = NewBranch();
    SetInt(trunk, RADIAL_SEGMENTS_ABSOLUTE, 9);
    PlaceStraight(trunk, 10.0f, 1.0f);
    Build(trunk);
    using ECircleRings = CBranchNode::ECircleRings;
    std::vector<ECircleRings> vForms;
    for (ECircleRings form : {ECircleRings::Plain, ECircleRings::Wide, ECircleRings::WideEvex})
        if (CBranchNode::HasCircleRings(form))
            vForms.push_back(form);
    int nParities = 0;  // bit 0: a ring of an even count, bit 1: of an odd count
    for (const SCase& c :
         {SCase{"plain", 0.0f, 0.4f, 0.0f, 1, false}, SCase{"flared", 0.6f, 0.4f, 0.0f, 1, false},
          SCase{"flared to the last group", 0.6f, 0.9f, 0.0f, 1, false},
          SCase{"twisted", 0.0f, 0.4f, 0.4f, 1, false}, SCase{"counts", 0.6f, 0.4f, 0.4f, 4, false},
          SCase{"reversed", 0.6f, 0.4f, 0.4f, 1, true}, SCase{"plain, one more slot", 0.0f, 0.4f, 0.0f, 1, false, 14},
          SCase{"flared, one more slot", 0.6f, 0.4f, 0.0f, 1, false, 14},
          SCase{"reversed, one more slot", 0.6f, 0.4f, 0.4f, 1, true, 14}})
    {
        SCOPED_TRACE(c.m_pName);
        CBranchNode* p = NewBranch();
        SetInt(p, RADIAL_SEGMENTS_ABSOLUTE, c.m_nSegments);
        SetFloat(p, FLARES_RADIUS, c.m_fFlare);
        SetFloat(p, FLARES_HEIGHT, c.m_fFlareHeight);
        SetFloat(p, U_TWIST_AMOUNT, c.m_fUTwist);
        SetCurve(RADIAL_SEGMENTS_ABSOLUTE, c.m_nCountPreset);
        if (c.m_bReversed)
        {
            p->m_ucPlacementFlags |= CNode::PLACE_TIP_CHILD;
            p->m_nPlacementKey = -1;
            trunk->AddChild(p, true);
            p->m_bFlipped = true;
        }
        PlaceStraight(p, 8.0f, 0.8f, 21, {0, 0, 10}, {0.3f, 0, 1});
        const LumBoundingBox box = p->GetBoundingBox();
        std::vector<unsigned char> vPlainBytes;
        LumBoundingBox plainBox;
        std::vector<int> vCounts;
        for (ECircleRings form : vForms)
        {
            SCOPED_TRACE(testing::Message() << "form " << static_cast<int>(form));
            const ECircleRings was = CBranchNode::SetCircleRings(form);
            p->SetBoundingBox(box);
            Build(p);
            CBranchNode::SetCircleRings(was);
            const CNodeSkin& skin = p->m_sLod0.m_cSkin;
            ASSERT_GT(skin.m_uiNumVertices, 0u);
            const std::vector<unsigned char> vBytes = SkinBytes(skin);
            const LumBoundingBox builtBox = p->GetBoundingBox();
            if (form == ECircleRings::Plain)
            {
                vPlainBytes = vBytes;
                plainBox = builtBox;
                for (const SSpineVertex& sv : p->m_sLod0.m_vSpine)
                    vCounts.push_back(sv.m_nRingCount);
                continue;
            }
            ASSERT_EQ(vBytes.size(), vPlainBytes.size());
            EXPECT_EQ(std::memcmp(vBytes.data(), vPlainBytes.data(), vBytes.size()), 0);
            EXPECT_EQ(std::memcmp(&builtBox, &plainBox, sizeof(LumBoundingBox)), 0);
        }
        // The count case has rings of more than one count.
        EXPECT_EQ(std::adjacent_find(vCounts.begin(), vCounts.end(), std::not_equal_to<int>()) != vCounts.end(),
                  c.m_nCountPreset != 1);
        for (int n : vCounts)
            nParities |= 1 << (n % 2);
        if (c.m_bReversed)
            trunk->RemoveChild(p, true);
    }
    EXPECT_EQ(nParities, 3) << "rings of an even and of an odd count";
}

// A flared skin gives the same bytes after a skin of another flare angle, noise scale or ring
// count as after one of another count alone (which makes the flare noise's places again): the
// places kept from skin to skin follow each skin's values.
TEST_F(BranchSkinTest, FlarePlacesFollowEachSkinsValues)
{
    struct SCase
    {
        const char* m_pName;
        float m_fAngle;
        float m_fScale;
        int m_nSegments;
    };
    const auto flaredBytes = [this](const SCase& c) {
        CBranchNode* p = NewBranch();
        SetFloat(p, FLARES_RADIUS, 0.8f);
        SetFloat(p, FLARES_HEIGHT, 0.5f);
        SetFloat(p, FLARES_ANGLE, c.m_fAngle);
        SetFloat(p, FLARES_NOISE_SCALE, c.m_fScale);
        SetInt(p, RADIAL_SEGMENTS_ABSOLUTE, c.m_nSegments);
        PlaceStraight(p, 6.0f, 1.0f);
        Build(p);
        const CNodeSkin& skin = p->m_sLod0.m_cSkin;
        const auto* pV = reinterpret_cast<const unsigned char*>(skin.m_pVertices);
        return std::vector<unsigned char>(pV, pV + skin.m_uiNumVertices * sizeof(CSkinVertex));
    };
    SetCurve(RADIAL_SEGMENTS_ABSOLUTE, 1);
    const SCase skin{"skin", 0.1f, 2.0f, 9}, otherCount{"other count", 0.1f, 2.0f, 6};
    for (const SCase& c :
         {SCase{"angle", 0.35f, 2.0f, 9}, SCase{"scale", 0.1f, 3.0f, 9}, SCase{"count", 0.1f, 2.0f, 12}})
    {
        SCOPED_TRACE(c.m_pName);
        flaredBytes(otherCount);
        const std::vector<unsigned char> expected = flaredBytes(skin);
        ASSERT_TRUE(flaredBytes(c) != expected);
        EXPECT_TRUE(flaredBytes(skin) == expected);
    }
}

// A node rebuilt after one of its flare noise's inputs changed (the seed, the angle, the noise
// scale, the ring count) draws the noise again instead of taking the words it kept: each build's
// skin has a new node's bytes.
TEST_F(BranchSkinTest, KeptFlareNoiseFollowsEachBuildsInputs)
{
    struct SCase
    {
        const char* m_pName;
        int m_nSeed;
        float m_fAngle;
        float m_fScale;
        int m_nSegments;
    };
    const auto flaredBytes = [this](CBranchNode* p, const SCase& c) {
        SetFloat(p, FLARES_RADIUS, 0.8f);
        SetFloat(p, FLARES_HEIGHT, 0.5f);
        SetInt(p, FLARES_SEED, c.m_nSeed);
        SetFloat(p, FLARES_ANGLE, c.m_fAngle);
        SetFloat(p, FLARES_NOISE_SCALE, c.m_fScale);
        // Rings of at most eight vertices, whose noise the node keeps.
        SetInt(p, RADIAL_SEGMENTS_ABSOLUTE, c.m_nSegments);
        SetFloat(p, RADIAL_SEGMENTS_RELATIVE, 0.0f);
        PlaceStraight(p, 6.0f, 1.0f);
        Build(p);
        EXPECT_LE(p->m_sLod0.m_vSpine[0].m_nRingCount, 8);
        return SkinBytes(p->m_sLod0.m_cSkin);
    };
    SetCurve(RADIAL_SEGMENTS_ABSOLUTE, 1);
    ExpectKeptAnswersFollowTheirInputs([this] { return NewBranch(); }, flaredBytes, SCase{"first", 3, 0.1f, 2.0f, 5},
                                       {SCase{"seed", 4, 0.1f, 2.0f, 5}, SCase{"angle", 4, 0.35f, 2.0f, 5},
                                        SCase{"scale", 4, 0.35f, 3.0f, 5}, SCase{"ring count", 4, 0.35f, 3.0f, 6},
                                        SCase{"all back", 3, 0.1f, 2.0f, 5}});
}

// A welded node rebuilt after one of its weld ring tilt's inputs changed (the spine's direction,
// which gives the ring's frame, the node's Z, the first level's flat tilt) tilts its first ring
// anew instead of taking the frame it kept: ring 0's frame and the skin have a new node's bytes.
TEST_F(BranchSkinTest, KeptWeldTiltFollowsEachBuildsInputs)
{
    struct SCase
    {
        const char* m_pName;
        LumVector3 m_dir;
        LumVector3 m_nodeZ;
        int m_nLevel;
    };
    const auto tiltedBytes = [this](CBranchNode* p, const SCase& c) {
        m_pGenerator->SetLevel(c.m_nLevel);
        PlaceStraight(p, 20.0f, 1.0f, 21, {0, 0, 2}, c.m_dir);
        p->m_matFrame.SetRow(2, c.m_nodeZ.Normalized());
        SetWeld(p, 0.0f);
        Build(p);
        const auto* pFrame = reinterpret_cast<const unsigned char*>(p->m_sLod0.m_vSpine[0].m_matFrame.m_af);
        std::vector<unsigned char> v(pFrame, pFrame + sizeof(LumMatrix3));
        const std::vector<unsigned char> skin = SkinBytes(p->m_sLod0.m_cSkin);
        v.insert(v.end(), skin.begin(), skin.end());
        return v;
    };
    const SCase first{"first", {0.0f, 0.2f, 1.0f}, {0.3f, 0.0f, 1.0f}, 2};
    ExpectKeptAnswersFollowTheirInputs([this] { return NewBranch(); }, tiltedBytes, first,
                                       {SCase{"spine direction", {0.1f, 0.2f, 1.0f}, {0.3f, 0.0f, 1.0f}, 2},
                                        SCase{"node Z", {0.1f, 0.2f, 1.0f}, {0.3f, 0.4f, 1.0f}, 2},
                                        SCase{"flat", {0.1f, 0.2f, 1.0f}, {0.3f, 0.4f, 1.0f}, 1}, first});
}

TEST_F(BranchSkinTest, ExtensionContinuesItsParentsSeamAndTexture)
{
    CBranchNode* trunk = NewBranch();
    SetInt(trunk, RADIAL_SEGMENTS_ABSOLUTE, 9);
    SetCurve(RADIUS_ABSOLUTE, 1);
    PlaceStraight(trunk, 10.0f, 1.0f);
    Build(trunk);
    // Max (level at 1), Half (level at 0.5) and linear growth: the level profiles give every ring
    // one count, and one below 1 narrows the first ring as the rising one does.
    for (int nPreset : {1, 3, 4})
    {
        SCOPED_TRACE(nPreset);
        m_pGenerator->m_cMessages.Clear();
        CBranchNode* ext = NewBranch();
        ext->m_ucPlacementFlags |= CNode::PLACE_TIP_CHILD;
        ext->m_nPlacementKey = -1;
        trunk->AddChild(ext, true);
        SetCurve(RADIAL_SEGMENTS_ABSOLUTE, nPreset);
        PlaceStraight(ext, 5.0f, 1.0f, 11, {0, 0, 10}, {0.3f, 0, 1});
        Build(ext);
        const SSpineVertex& parentTip = trunk->m_sLod0.m_vSpine.back();
        const SSpineVertex& first = ext->m_sLod0.m_vSpine.front();
        EXPECT_EQ(HasMessage("1Left side of radial segment profile not equal to 1.0 for extension."), nPreset != 1);
        if (nPreset != 1)
        {
            // A profile that starts below 1 narrows the first ring: no seam copy then.
            EXPECT_LT(first.m_nRingCount, parentTip.m_nRingCount);
            if (nPreset == 3)
            {
                for (const SSpineVertex& sv : ext->m_sLod0.m_vSpine)
                    EXPECT_EQ(sv.m_nRingCount, first.m_nRingCount);
            }
            ExpectSoundSkin(ext->m_sLod0, false);
            trunk->RemoveChild(ext, true);
            continue;
        }
        ASSERT_EQ(first.m_nRingCount, parentTip.m_nRingCount);
        for (int i = 0; i < first.m_nRingCount; ++i)
        {
            const CSkinVertex& a = ext->m_sLod0.m_cSkin.m_pVertices[first.m_nRingStart + i];
            const CSkinVertex& b = trunk->m_sLod0.m_cSkin.m_pVertices[parentTip.m_nRingStart + i];
            EXPECT_EQ(a.m_vPosition, b.m_vPosition) << i;
            EXPECT_EQ(a.m_vNormal, b.m_vNormal) << i;
        }
        // V runs on from the parent's last V; U spans the parent's tiles.
        EXPECT_GE(ext->m_sLod0.m_vSpine.back().m_fBaseV, parentTip.m_fBaseV);
        EXPECT_FLOAT_EQ(ext->m_sLod0.m_cSkin.m_pVertices[first.m_nRingStart + first.m_nRingCount - 1].m_afTexCoords[0],
                        trunk->m_sLod0.m_cSkin.m_pVertices[parentTip.m_nRingStart + parentTip.m_nRingCount - 1].m_afTexCoords[0]);
        EXPECT_EQ(ext->GetMaterialValueIndex(), MATERIALS_EXTENSION);
        EXPECT_FALSE(ext->m_sLod0.m_pReversedSpine);
        trunk->RemoveChild(ext, true);
    }
    EXPECT_EQ(trunk->GetMaterialValueIndex(), MATERIALS_BRANCH);
}
