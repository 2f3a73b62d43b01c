// What the children of a branch read of it, and the test that keeps a child whose reads came
// out the same (ChildInputs.h). A branch child reads its parent's spine samples at and around
// its attach point (the attach frame and radius, the weld's rings of attach points and its ray
// range of skin triangles, wind and vertex colour) and a few numbers of the parent (length,
// size, frames, material, values; not its box, which only kinds that sit on it read); the parent's queries note the samples, and a query that
// reads more (the whole skin, another arm or level, a growing spine) notes that instead.
//
// A welded child copies the parent's surface where its weld rays hit: its ring points, whose
// normals and binormals its first skin ring turns towards and whose frames its weld blend skin
// copies. When the parent's rings changed only off their shape (what the ring points take of
// them besides the frames: smoothing turns normals but moves nothing) the rays hit the same
// triangles at the same weights, so the child blends its first ring's points again there and
// makes again only what their frames reach.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <typeinfo>
#include <vector>

#include "dadedor/branch/BranchNode.h"
#include "dadedor/branch/BranchSkinFrames.h"
#include "dadedor/branch/BranchSpineValues.h"

namespace {

// Samples before and after the noted ones that count as read: a triangle of a segment joins
// its sample's ring to the next one.
constexpr int kSampleMargin = 1;

// The bits of the 4-byte words [uOffset, uOffset + uBytes) of a skin vertex.
uint64_t VertexWords(size_t uOffset, size_t uBytes)
{
    uint64_t u = 0;
    for (size_t w = uOffset / 4; w < (uOffset + uBytes + 3) / 4; ++w)
        u |= uint64_t{1} << w;
    return u;
}

// The words of a ring vertex that a welded child's ring points take from it besides the frames
// (SkinHitBlend::BlendHitVertex: position, texture coordinates, wind and colour; the rays hit
// by position). A ring that changed in none of them changed in what a weld refresh takes in
// again, or in what no ring point reads.
uint64_t RingShapeWords()
{
    static_assert(sizeof(CSkinVertex) <= 64 * 4, "a word mask holds every word of a skin vertex");
    return VertexWords(offsetof(CSkinVertex, m_vPosition), sizeof(LumVector3)) |
           VertexWords(offsetof(CSkinVertex, m_afTexCoords), sizeof(CSkinVertex::m_afTexCoords)) |
           VertexWords(offsetof(CSkinVertex, m_afWindData), sizeof(CSkinVertex::m_afWindData)) |
           VertexWords(offsetof(CSkinVertex, m_uiColor), sizeof(uint32_t));
}

// The skin's small data: counts and anchor (its triangle and quad lists are compared whole).
uint64_t HashSkinGlobals(uint64_t h, const CNodeSkin& skin)
{
    h = HashValue(h, skin.m_uiNumVertices);
    h = HashValue(h, skin.m_uiNumIndices);
    h = HashValue(h, skin.m_uiNumQuadIndices);
    h = HashValue(h, static_cast<bool>(skin.m_bAnchorAdded));
    h = HashValue(h, skin.m_vAnchor);
    return h;
}

} // namespace

void CBranchNode::DescribeForChildren(SChildInputs& inputs) const
{
    using namespace BranchValue;
    inputs = SChildInputs();
    if (typeid(*this) != typeid(CBranchNode) || !m_vEdits.empty() || m_bHasShapeControl || IsSubdSkin() ||
        m_bSubdivisionSkin || GetEnumValue(SKIN_TYPE) == SKIN_SPINE_ONLY || GetBoolValue(DECORATOR_ENABLED) ||
        !m_sLod0.m_vSeamRings.empty())
        return;
    const CNodeSkin& skin = m_sLod0.m_cSkin;
    uint64_t h = 0x5EED5EEDull;
    h = HashValue(h, m_vecPosition);
    h = HashValue(h, m_matFrame);
    h = HashValue(h, m_matAttachFrame);
    // Not the box: a branch child reads its parent's skin through the noted queries only.
    const float afNumbers[] = {m_fLength,           m_fSpineLength,         m_fLod0Length,      m_fStartRadius,
                               m_fBranchRadius,     m_fAttachParameter,     m_fAccumulatedValue, GetSizeScalar(),
                               GetLength(),         m_fVRepeatFactor,       m_sLod0.m_fLength,  m_fRelativeStartPercent,
                               m_fClampedStartPercent, m_fAbsoluteStartPercent, m_fAngleStartPercent, m_fParentRadius};
    h = HashValue(h, afNumbers);
    const int32_t anNumbers[] = {m_nMaterialId, m_nWindLevel, m_nAnchorIndex, m_nPlacementKey, m_nSeedKey,
                                 static_cast<int32_t>(m_uiSeedId), static_cast<int32_t>(GetSeedHash()),
                                 static_cast<int32_t>(m_usSplitState)};
    h = HashValue(h, anNumbers);
    const uint8_t aucFlags[] = {static_cast<uint8_t>(m_ucStateFlags & STATE_VALID_POSITION),
                                static_cast<uint8_t>(m_ucModelFlags & (MODEL_SUPPRESSED | MODEL_DELETED | MODEL_NOT_GROWN)),
                                m_ucPlacementFlags,
                                m_sLod0.m_ucFlags,
                                static_cast<uint8_t>(m_bBroken),
                                static_cast<uint8_t>(m_bWeldActive),
                                static_cast<uint8_t>(m_sLod0.m_pSplitArms != nullptr),
                                static_cast<uint8_t>(m_sLod0.m_pReversedSpine != nullptr)};
    h = HashValue(h, aucFlags);
    // Every value a child's query may read, hashed as one run; "Skin:Roll" and "Skin:Smooth"
    // reach the children only through the spine and skin compared below.
    uint32_t auValues[COUNT];
    size_t nValues = 0;
    for (int i = 0; i < COUNT; ++i)
        if (i != SKIN_ROLL && i != SKIN_SMOOTH)
            auValues[nValues++] = m_aValues[i].GetRawValue();
    h = HashBytes(h, auValues, sizeof(uint32_t) * nValues);
    h = HashSkinGlobals(h, skin);
    inputs.m_vShared.resize(2);
    inputs.m_vShared[0].Set(skin.m_pIndices, skin.m_uiNumIndices, sizeof(uint32_t));
    inputs.m_vShared[1].Set(skin.m_pQuadIndices, skin.m_uiNumQuadIndices, sizeof(uint32_t));

    // The spine's layout (lengths, parameters, rings, triangles) is shared: a child finds its
    // samples by it. The rest of each sample and its ring is the sample's own.
    const SpineVertexList& spine = m_sLod0.m_vSpine;
    inputs.m_samples.Set(spine.data(), spine.size(), sizeof(SSpineVertex));
    inputs.m_ringElements.Set(skin.m_pVertices, skin.m_uiNumVertices, sizeof(CSkinVertex));
    inputs.m_ringRecords.Set(skin.m_pSideRecords, skin.m_uiNumVertices, sizeof(CSkinSideRecord));
    inputs.m_uShapeWords = RingShapeWords();
    inputs.m_vRings.resize(spine.size());
    // Per sample its length, parameter, ring and triangle start and guides: hashed as one run.
    constexpr size_t kLayoutWords = 7;
    std::vector<uint32_t> vLayout(kLayoutWords * spine.size());
    for (size_t i = 0; i < spine.size(); ++i)
    {
        const SSpineVertex& v = spine[i];
        uint32_t* pLayout = vLayout.data() + kLayoutWords * i;
        std::memcpy(pLayout, &v.m_fLength, sizeof(float));
        std::memcpy(pLayout + 1, &v.m_fParameter, sizeof(float));
        const int32_t anLayout[] = {v.m_nRingStart, v.m_nRingCount, v.m_nFirstTriangle, v.m_nGuideStart,
                                    v.m_nGuideCount};
        std::memcpy(pLayout + 2, anLayout, sizeof anLayout);
        if (v.m_nRingStart >= 0 && v.m_nRingCount > 0 &&
            static_cast<uint64_t>(v.m_nRingStart) + static_cast<uint64_t>(v.m_nRingCount) <= skin.m_uiNumVertices)
        {
            const uint32_t uiFirst = static_cast<uint32_t>(v.m_nRingStart);
            const uint32_t uiCount = static_cast<uint32_t>(v.m_nRingCount);
            inputs.m_vRings[i] = {uiFirst, uiCount};
        }
    }
    h = HashBytes(h, vLayout.data(), sizeof(uint32_t) * vLayout.size());
    // Vertices of no ring belong to every sample, in runs: the gaps between the rings, taken in
    // the order of their first vertices (they follow the spine's, unless a ring overlaps).
    std::vector<SChildInputRange> vCovered;
    vCovered.reserve(inputs.m_vRings.size());
    for (const SChildInputRange& ring : inputs.m_vRings)
        if (ring.m_uCount != 0)
            vCovered.push_back(ring);
    const auto byFirst = [](const SChildInputRange& a, const SChildInputRange& b) { return a.m_uFirst < b.m_uFirst; };
    if (!std::is_sorted(vCovered.begin(), vCovered.end(), byFirst))
        std::sort(vCovered.begin(), vCovered.end(), byFirst);
    uint32_t uiNext = 0;
    for (const SChildInputRange& ring : vCovered)
    {
        if (ring.m_uFirst > uiNext)
            inputs.m_vOffRing.push_back({uiNext, ring.m_uFirst - uiNext});
        uiNext = std::max(uiNext, ring.m_uFirst + ring.m_uCount);
    }
    if (uiNext < skin.m_uiNumVertices)
        inputs.m_vOffRing.push_back({uiNext, skin.m_uiNumVertices - uiNext});
    inputs.m_uShared = h;
    inputs.m_bKnown = true;
}

EParentChangeStep CBranchNode::KeepsThroughParentChange(const SChildChanges& changes) const
{
    using namespace BranchValue;
    if (changes.m_bAll || typeid(*this) != typeid(CBranchNode) || IsExtension() || m_pHandDrawn || m_pGrowth ||
        IsSubdSkin() || m_bSubdivisionSkin || GetBoolValue(DECORATOR_ENABLED) ||
        GetEnumValue(SKIN_TYPE) == SKIN_SPINE_ONLY)
        return PARENT_CHANGE_REBUILD;
    const CNode* pParent = GetParentNode();
    int nFirst = INT_MAX, nLast = -1, nRingFirst = INT_MAX, nRingLast = -1;
    for (const SParentReads* pReads : {&m_sPlacementReads, &m_sGeometryReads})
    {
        if (!pReads->m_bValid || pReads->m_bWhole || pReads->m_pParent != pParent)
            return PARENT_CHANGE_REBUILD;
        nFirst = std::min(nFirst, pReads->m_nFirst);
        nLast = std::max(nLast, pReads->m_nLast);
        nRingFirst = std::min(nRingFirst, pReads->m_nRingFirst);
        nRingLast = std::max(nRingLast, pReads->m_nRingLast);
    }
    const int nEnd = static_cast<int>(changes.m_vChanged.size()) - 1;
    const auto widened = [nEnd](int& a, int& b) {
        if (b < a)
            return;
        a = std::max(0, a - kSampleMargin);
        b = std::min(nEnd, b + kSampleMargin);
    };
    widened(nFirst, nLast);
    widened(nRingFirst, nRingLast);
    if (changes.AnyIn(nFirst, nLast, SChildChanges::SAMPLE) ||
        changes.AnyIn(nRingFirst, nRingLast, SChildChanges::SAMPLE | SChildChanges::RING_SHAPE))
        return PARENT_CHANGE_REBUILD;
    if (!changes.AnyIn(nRingFirst, nRingLast, SChildChanges::RING))
        return PARENT_CHANGE_KEEP;
    // Rings changed off their shape where only the weld's rays read them.
    const bool bBuildReadRings = m_sGeometryReads.m_nRingFirst <= m_sGeometryReads.m_nRingLast;
    return !bBuildReadRings && CanRefreshWeld() ? PARENT_CHANGE_REFRESH_WELD : PARENT_CHANGE_REBUILD;
}

bool CBranchNode::CanRefreshWeld() const
{
    // Subdivision skins, decorators and "Spine only" skins were turned away by
    // KeepsThroughParentChange, which alone asks for a refresh (a change of the node's values
    // drops the request).
    const SBranchWeld* pWeld = m_pWeld.get();
    if (!IsWelded() || !pWeld->m_bDone || m_pActiveWeld != nullptr || typeid(*this) != typeid(CBranchNode) ||
        IsExtension() || m_pHandDrawn || m_pGrowth || m_bSubdivisionSkin ||
        (m_pLodRecords && !m_pLodRecords->empty()) || m_usSplitState != SPLIT_NONE || !HasValidPosition() ||
        (m_sLod0.m_ucFlags & SBranchLodRecord::FLAG_NO_SKIN) != 0)
        return false;
    const size_t n = pWeld->RingCount();
    return n > 0 && pWeld->m_vHitPlaces.size() == 3 * n && pWeld->m_vHits.size() == n && !pWeld->m_vUnlitFrames.empty();
}

bool CBranchNode::BlendWeldHitPlace(const SWeldHitPlace& place, CSkinVertex& hitVertex, SSkinHitRecord& hit) const
{
    const CNodeSkin& skin = m_sLod0.m_cSkin;
    if (skin.m_pVertices == nullptr || skin.m_pSideRecords == nullptr || skin.m_pIndices == nullptr ||
        place.m_uiTriangle >= skin.m_uiNumIndices || skin.m_uiNumIndices - place.m_uiTriangle < 3)
        return false;
    for (uint32_t k = 0; k < 3; ++k)
        if (skin.m_pIndices[place.m_uiTriangle + k] >= skin.m_uiNumVertices)
            return false;
    // The weights as the prepared cast makes them from its u and v.
    const float afW[3] = {1.0f - place.m_fU - place.m_fV, place.m_fU, place.m_fV};
    skin.BlendWalkHit(place.m_uiTriangle, afW, skin.m_bAnchorAdded, hitVertex, hit);
    return true;
}

namespace {

// Whether two ring points agree in every word but the normal, binormal and tangent (words 4-6,
// 8-10 and 12-14).
bool SameOffFrames(const CSkinVertex& a, const CSkinVertex& b)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(&a);
    const unsigned char* q = reinterpret_cast<const unsigned char*>(&b);
    constexpr size_t kWord = sizeof(float);
    return std::memcmp(p, q, 4 * kWord) == 0 && std::memcmp(p + 7 * kWord, q + 7 * kWord, kWord) == 0 &&
           std::memcmp(p + 11 * kWord, q + 11 * kWord, kWord) == 0 &&
           std::memcmp(p + 15 * kWord, q + 15 * kWord, sizeof(CSkinVertex) - 15 * kWord) == 0;
}

bool SameTarget(const CSkinVertex& a, const CSkinVertex& b)
{
    return std::memcmp(&a.m_vNormal, &b.m_vNormal, sizeof a.m_vNormal) == 0 &&
           std::memcmp(&a.m_vBinormal, &b.m_vBinormal, sizeof a.m_vBinormal) == 0;
}

// The ring [first, first + count) of a spine vertex lies in a skin of uiCount vertices.
bool RingIn(const SSpineVertex& v, int nCount, uint32_t uiCount)
{
    return v.m_nRingStart >= 0 && v.m_nRingCount == nCount &&
           static_cast<uint64_t>(v.m_nRingStart) + static_cast<uint64_t>(nCount) <= uiCount;
}

} // namespace

ESurfaceRefresh CBranchNode::RefreshFromParentSurface()
{
    const CNode* pParentNode = GetParentNode();
    if (pParentNode == nullptr || typeid(*pParentNode) != typeid(CBranchNode) || !CanRefreshWeld())
        return SURFACE_REFRESH_FAILED;
    const CBranchNode& parent = static_cast<const CBranchNode&>(*pParentNode);
    SBranchWeld& weld = *m_pWeld;
    SBranchLodRecord& record = m_sLod0;
    CNodeSkin& skin = record.m_cSkin;
    CNodeSkin& blend = record.m_cBlendSkin;
    const SpineVertexList& spine = record.m_vSpine;
    const int b = static_cast<int>(weld.RingCount());

    // What the frames reach, as the build left it: the first skin ring's blended vertices and
    // the weld blend skin's rings.
    if (spine.empty() || spine[0].m_nRingStart < 0 || spine[0].m_nRingCount < 2 ||
        static_cast<uint64_t>(spine[0].m_nRingStart) + static_cast<uint64_t>(spine[0].m_nRingCount) > skin.m_uiNumVertices ||
        skin.m_pVertices == nullptr)
        return SURFACE_REFRESH_FAILED;
    const int nBlended = std::min(spine[0].m_nRingCount, b);
    if (weld.m_vUnlitFrames.size() != 2 * static_cast<size_t>(nBlended))
        return SURFACE_REFRESH_FAILED;
    const int d = weld.m_nBlendRings;
    if (d != 0)
    {
        if (d < 2 || static_cast<size_t>(d) > spine.size() || blend.m_pVertices == nullptr ||
            blend.m_uiNumVertices != static_cast<uint32_t>(b * (d + 1) - 1))
            return SURFACE_REFRESH_FAILED;
        for (int k = 0; k < d; ++k)
            if (!RingIn(spine[k], b, skin.m_uiNumVertices))
                return SURFACE_REFRESH_FAILED;
    }

    // Ring 0's points as the weld casts them: default points blended where the rays hit, then
    // their U made continuous. The parent's rings changed off their shape alone
    // (KeepsThroughParentChange), so of rings 1 and 2 only the frames would change, which
    // nothing reads: they keep the cast's.
    const size_t n = static_cast<size_t>(b);
    std::vector<CSkinVertex> vFresh(n);
    std::vector<SSkinHitRecord> vFreshHits(n);
    for (size_t i = 0; i < n; ++i)
        if (!parent.BlendWeldHitPlace(weld.m_vHitPlaces[i], vFresh[i], vFreshHits[i]))
            return SURFACE_REFRESH_FAILED;
    UnwrapRingU(vFresh.data(), nullptr, n, vFreshHits[0]);
    // Positions, texture coordinates, colours and wind shape the spine, the rings and the skin's
    // texture coordinates: a change there needs the whole build.
    bool bTargets = false;
    CSkinVertex* const pRing0 = weld.Ring(0);
    for (size_t i = 0; i < n; ++i)
    {
        if (!SameOffFrames(vFresh[i], pRing0[i]))
            return SURFACE_REFRESH_FAILED;
        if (static_cast<int>(i) < nBlended && !SameTarget(vFresh[i], pRing0[i]))
            bTargets = true;
    }
    std::copy(vFresh.begin(), vFresh.end(), pRing0);
    weld.m_vHits.swap(vFreshHits);
    if (!bTargets)
        return SURFACE_REFRESH_UNCHANGED;

    // The first ring's lighting blend, as the frames step makes it.
    CSkinVertex* pRing = skin.m_pVertices + spine[0].m_nRingStart;
    const float e = weld.m_fLightingBlend;
    // Rows for the blend kernel: the unlit frames, the targets and the fraction, then the
    // frames out.
    const size_t uStride = (static_cast<size_t>(std::max(nBlended, 0)) + 7) & ~size_t(7);
    std::vector<float> vRows((SkinFrames::kBlendFrameInputRows + SkinFrames::kFrameOutputRows) * uStride, 0.0f);
    for (int i = 0; i < nBlended; ++i)
    {
        const LumVector3 aIn[4] = {weld.m_vUnlitFrames[2 * static_cast<size_t>(i)],
                                   weld.m_vUnlitFrames[2 * static_cast<size_t>(i) + 1], pRing0[i].m_vNormal,
                                   pRing0[i].m_vBinormal};
        for (int c = 0; c < 12; ++c)
            vRows[static_cast<size_t>(c) * uStride + static_cast<size_t>(i)] = aIn[c / 3][c % 3];
        vRows[12 * uStride + static_cast<size_t>(i)] = e;
    }
    const float* pOut = vRows.data() + SkinFrames::kBlendFrameInputRows * uStride;
    SkinFrames::BlendFrameRows(vRows.data(), vRows.data() + SkinFrames::kBlendFrameInputRows * uStride, uStride,
                               uStride);
    for (int i = 0; i < nBlended; ++i)
    {
        const auto row = [&](int c) { return pOut[static_cast<size_t>(c) * uStride + static_cast<size_t>(i)]; };
        pRing[i].m_vNormal = {row(0), row(1), row(2)};
        pRing[i].m_vBinormal = {row(3), row(4), row(5)};
        pRing[i].m_vTangent = {row(6), row(7), row(8)};
    }

    // The weld blend skin's frames where they come from the first ring, vertex by vertex as the
    // blend skin's build lays it out: ring copies, and on the last ring the cut and the extra
    // vertices on the strip diagonals (from the first ring only when the last ring is the
    // second).
    if (d != 0)
    {
        auto ringVertex = [&](int k, int m) -> const CSkinVertex& { return skin.m_pVertices[spine[k].m_nRingStart + m]; };
        auto copyFrames = [](CSkinVertex& out, const CSkinVertex& from) {
            out.m_vNormal = from.m_vNormal;
            out.m_vBinormal = from.m_vBinormal;
            out.m_vTangent = from.m_vTangent;
        };
        // The frames the build's interpolation gives, without the words they leave alone.
        auto interpolatedFrames = [](CSkinVertex& out, const CSkinVertex& p, const CSkinVertex& q, float f) {
            CSkinVertex::InterpolateFrames(out, p, q, f);
        };
        uint32_t uiOut = 0;
        for (int k = 0; k < d && (k == 0 || d == 2); ++k)
            for (int m = 0; m < b; ++m)
            {
                if (k == d - 1 && m > 0 && k > 0)
                    interpolatedFrames(blend.m_pVertices[uiOut++], ringVertex(k - 1, m - 1), ringVertex(k, m),
                                       weld.m_fBlendCut);
                if (k == d - 1 && weld.m_bBlendCut)
                    interpolatedFrames(blend.m_pVertices[uiOut], ringVertex(k - 1, m), ringVertex(k, m), weld.m_fBlendCut);
                else
                    copyFrames(blend.m_pVertices[uiOut], ringVertex(k, m));
                ++uiOut;
            }
    }
    return SURFACE_REFRESH_CHANGED;
}

bool CBranchNode::ReadsBesideParent() const
{
    return !IsExtension() && !m_pHandDrawn && GetFloatValue(BranchSpineValue::PRUNE_INTERIOR) > 0.0f;
}
