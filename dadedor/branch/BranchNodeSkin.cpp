// The skin of a level-of-detail record: the order of the skin steps, the split decision, the
// split arms, the index lists, the seam of an extension, the re-anchoring by the sink and the
// reversed spine for children that continue the branch from its tip.
#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "dadedor/branch/BranchNode.h"
#include "dadedor/branch/BranchSkinFrames.h"
#include "dadedor/node_core/GeometryHelpers.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumSaturate.h"

namespace {

constexpr float kTwoPi = 6.28318530718f;

LumVector3 HalfSum(const LumVector3& a, const LumVector3& b)
{
    const LumVector3 s = a + b;
    const float len = s.Length();
    return len > 0.0f ? s * (1.0f / len) : s;
}

// Closes the ring-to-ring strip between two rings into the skin's triangle list.
void StripBetween(CNodeSkin& skin, int32_t nLowerFirst, int nLowerCount, int32_t nUpperFirst, int nUpperCount,
                  uint32_t& uiWrite)
{
    const int n = std::max(nLowerCount, nUpperCount);
    skin.BeginStrip();
    // Rings of one size pair vertex l with vertex l: the rounding below gives l itself for every
    // l of a ring of up to 4096 vertices (checked for each size), so the indices are counted.
    if (nLowerCount == nUpperCount && n <= 4096)
    {
        // Two apart rings of at least two vertices: every strip triangle has three different
        // indices, so the strip's triangles and its end state are written straight.
        const int64_t nLower = nLowerFirst, nUpper = nUpperFirst;
        const bool bApart = nLower >= 0 && nUpper >= 0 && (nLower >= nUpper + n || nUpper >= nLower + n);
        const uint64_t uiEnd = uint64_t(uiWrite) + 6u * static_cast<uint64_t>(n - 1);
        if (n >= 2 && bApart && skin.m_pIndices != nullptr && uiEnd <= skin.m_uiIndexCapacity)
        {
            uint32_t* p = skin.m_pIndices + uiWrite;
            const uint32_t L = static_cast<uint32_t>(nLowerFirst), U = static_cast<uint32_t>(nUpperFirst);
            uint32_t l = 0;
#if defined(__SSE2__)
            // Two sides at a time: their twelve indices are three fixed rows plus l (wrapping adds,
            // as the scalar form's).
            auto row = [](uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
                return _mm_setr_epi32(static_cast<int>(a), static_cast<int>(b), static_cast<int>(c), static_cast<int>(d));
            };
            __m128i r0 = row(U, L, U + 1, L + 1), r1 = row(U + 1, L, U + 1, L + 1), r2 = row(U + 2, L + 2, U + 2, L + 1);
            const __m128i two = _mm_set1_epi32(2);
            for (; l + 2 < static_cast<uint32_t>(n); l += 2, p += 12)
            {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(p), r0);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 4), r1);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 8), r2);
                r0 = _mm_add_epi32(r0, two);
                r1 = _mm_add_epi32(r1, two);
                r2 = _mm_add_epi32(r2, two);
            }
#endif
            for (; l + 1 < static_cast<uint32_t>(n); ++l, p += 6)
            {
                p[0] = U + l;
                p[1] = L + l;
                p[2] = U + l + 1;
                p[3] = L + l + 1;
                p[4] = U + l + 1;
                p[5] = L + l;
            }
            uiWrite = static_cast<uint32_t>(uiEnd);
            skin.m_iStripPrevious = nUpperFirst + n - 1;
            skin.m_iStripLast = nLowerFirst + n - 1;
            skin.m_bStripForward = true;
            return;
        }
        for (int l = 0; l < n; ++l)
        {
            skin.AddStripIndex(nUpperFirst + l, uiWrite);
            skin.AddStripIndex(nLowerFirst + l, uiWrite);
        }
        return;
    }
    for (int l = 0; l < n; ++l)
    {
        const float x = n > 1 ? static_cast<float>(l) / static_cast<float>(n - 1) : 0.0f;
        skin.AddStripIndex(nUpperFirst + LumSaturateInt((nUpperCount - 1) * x + 0.5f), uiWrite);
        skin.AddStripIndex(nLowerFirst + LumSaturateInt((nLowerCount - 1) * x + 0.5f), uiWrite);
    }
}

// Strips 1 on of a skin of rings of n vertices, each from the strips before it: the indices
// uiStrip (strip 0's count, six at least) to uiEnd at pIndices.
void CopyStrips(uint32_t* pIndices, uint32_t uiStrip, uint32_t uiEnd, int n)
{
    uint32_t* p = pIndices + uiStrip;
    uint32_t* const pEnd = pIndices + uiEnd;
    // The second strip from the first, then every strip from the one two before it plus
    // 2 n (the words of two steps of n; there are two strips at least). Two strips are
    // 48 (n - 1) bytes, whole 16-byte stores: each load reads one earlier store whole,
    // where a strip back half the loads of an even n straddle two stores still in flight
    // and wait for both.
    uint32_t* const pSecondEnd = p + uiStrip;
    const uint32_t uiTwo = 2 * uiStrip;
    const uint32_t uiTwoSteps = 2u * static_cast<uint32_t>(n);
#if defined(__SSE2__)
    const auto at = [](const uint32_t* q) { return reinterpret_cast<const __m128i*>(q); };
    const auto put = [](uint32_t* q, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(q), v); };
    // A strip is at least six indices, so the four read are written already.
    const __m128i step = _mm_set1_epi32(n);
    for (; p + 4 <= pSecondEnd; p += 4)
        put(p, _mm_add_epi32(_mm_loadu_si128(at(p - uiStrip)), step));
#endif
    for (; p < pSecondEnd; ++p)
        *p = p[-static_cast<ptrdiff_t>(uiStrip)] + static_cast<uint32_t>(n);
#if defined(__SSE2__)
    // Sixteen at a time where two strips are at least sixteen, then eight (two strips are
    // at least twelve), then four.
    const __m128i steps = _mm_set1_epi32(static_cast<int>(uiTwoSteps));
    if (uiTwo >= 16)
        for (; p + 16 <= pEnd; p += 16)
        {
            const __m128i a = _mm_loadu_si128(at(p - uiTwo)), b = _mm_loadu_si128(at(p + 4 - uiTwo));
            const __m128i c = _mm_loadu_si128(at(p + 8 - uiTwo)), d = _mm_loadu_si128(at(p + 12 - uiTwo));
            put(p, _mm_add_epi32(a, steps));
            put(p + 4, _mm_add_epi32(b, steps));
            put(p + 8, _mm_add_epi32(c, steps));
            put(p + 12, _mm_add_epi32(d, steps));
        }
    for (; p + 8 <= pEnd; p += 8)
    {
        const __m128i a = _mm_loadu_si128(at(p - uiTwo)), b = _mm_loadu_si128(at(p + 4 - uiTwo));
        put(p, _mm_add_epi32(a, steps));
        put(p + 4, _mm_add_epi32(b, steps));
    }
    for (; p + 4 <= pEnd; p += 4)
        put(p, _mm_add_epi32(_mm_loadu_si128(at(p - uiTwo)), steps));
#endif
    for (; p < pEnd; ++p)
        *p = p[-static_cast<ptrdiff_t>(uiTwo)] + uiTwoSteps;
}

#if SKIN_FRAMES_WIDE_PATH
// Strip 0 of two rings of n vertices one after the other (3 to 8 vertices, StripBetween's
// triangles), each index the lower ring's first plus the word here: side l's six indices are the
// upper ring's vertex l, the lower's l, the upper's l + 1, the lower's l + 1, the upper's l + 1
// and the lower's l.
struct SStripOffsets
{
    int32_t a[9][48];
};
constexpr SStripOffsets MakeStripOffsets()
{
    SStripOffsets t{};
    for (int n = 3; n <= 8; ++n)
        for (int p = 0; p < 6 * (n - 1); ++p)
        {
            const int l = p / 6, k = p % 6;
            t.a[n][p] = (k == 0 || k == 2 || k == 4 ? n : 0) + l + (k >= 2 && k <= 4 ? 1 : 0);
        }
    return t;
}
constexpr SStripOffsets kStripOffsets = MakeStripOffsets();

// Two strips one after another (2 uiStrip words): strip 0's words, then strip 0's plus n. Its
// first uiStrip words serve a strip alone.
struct SStripPairOffsets
{
    int32_t a[9][2 * 42];
};
constexpr SStripPairOffsets MakeStripPairOffsets()
{
    SStripPairOffsets t{};
    for (int n = 3; n <= 8; ++n)
    {
        const int nStrip = 6 * (n - 1);
        for (int p = 0; p < 2 * nStrip; ++p)
            t.a[n][p] = kStripOffsets.a[n][p % nStrip] + (p < nStrip ? 0 : n);
    }
    return t;
}
constexpr SStripPairOffsets kStripPairOffsets = MakeStripPairOffsets();

// nRepeats blocks of uiLength words one after another from p, block k the words of pOffsets
// plus uiFirst + k uiStep (the words wrap as the strips' own adds), from registers. Each block
// (8 < uiLength <= 8 kGroups) is kGroups - 1 whole groups of eight and its last eight words
// (overlapping the group before where the length is not a multiple of eight), so no store
// passes the block's end.
template <int kGroups>
__attribute__((target("avx2"))) void RepeatWordsWide(uint32_t* p, uint32_t uiLength, size_t nRepeats,
                                                     const int32_t* pOffsets, uint32_t uiStep, uint32_t uiFirst)
{
    const __m256i first = _mm256_set1_epi32(static_cast<int>(uiFirst));
    __m256i aBlock[kGroups];
    for (int g = 0; g + 1 < kGroups; ++g)
        aBlock[g] = _mm256_add_epi32(first, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pOffsets + 8 * g)));
    aBlock[kGroups - 1] =
        _mm256_add_epi32(first, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pOffsets + uiLength - 8)));
    const __m256i step = _mm256_set1_epi32(static_cast<int>(uiStep));
    __m256i add = _mm256_setzero_si256();
    for (uint32_t* const pEnd = p + nRepeats * uiLength; p != pEnd; add = _mm256_add_epi32(add, step), p += uiLength)
    {
        for (int g = 0; g + 1 < kGroups; ++g)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 8 * g), _mm256_add_epi32(aBlock[g], add));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + uiLength - 8), _mm256_add_epi32(aBlock[kGroups - 1], add));
    }
}

// RepeatWordsWide for the lengths of RepeatStrip's blocks: one strip of rings of 3 to 8
// vertices (12 to 42 words) or two (24 to 84).
void RepeatWords(uint32_t* p, uint32_t uiLength, size_t nRepeats, const int32_t* pOffsets, uint32_t uiStep,
                 uint32_t uiFirst)
{
    switch ((uiLength + 7) / 8)
    {
    case 2: return RepeatWordsWide<2>(p, uiLength, nRepeats, pOffsets, uiStep, uiFirst);
    case 3: return RepeatWordsWide<3>(p, uiLength, nRepeats, pOffsets, uiStep, uiFirst);
    case 4: return RepeatWordsWide<4>(p, uiLength, nRepeats, pOffsets, uiStep, uiFirst);
    case 5: return RepeatWordsWide<5>(p, uiLength, nRepeats, pOffsets, uiStep, uiFirst);
    case 6: return RepeatWordsWide<6>(p, uiLength, nRepeats, pOffsets, uiStep, uiFirst);
    case 8: return RepeatWordsWide<8>(p, uiLength, nRepeats, pOffsets, uiStep, uiFirst);
    case 9: return RepeatWordsWide<9>(p, uiLength, nRepeats, pOffsets, uiStep, uiFirst);
    case 11: return RepeatWordsWide<11>(p, uiLength, nRepeats, pOffsets, uiStep, uiFirst);
    default: assert(!"a block length RepeatStrip does not make"); return;
    }
}
#endif

// The nStrips strips of a skin of rings of n vertices (3 to 8, strips of 12 to 42 indices) one
// after another from vertex uiFirst, strip k strip 0 plus k n in every index, where the
// processor has AVX2: two strips a step (fewer stores than one strip's overlapping groups
// twice), then the last strip of an odd count alone. False where it does not make them.
bool RepeatStrip(uint32_t* p, uint32_t uiStrip, size_t nStrips, int n, uint32_t uiFirst)
{
#if SKIN_FRAMES_WIDE_PATH
    if (n < 3 || n > 8 || !SkinFrames::HasKernelPath(SkinFrames::EKernelPath::Wide))
        return false;
    const uint32_t un = static_cast<uint32_t>(n);
    const size_t nPairs = nStrips / 2;
    RepeatWords(p, 2 * uiStrip, nPairs, kStripPairOffsets.a[n], 2 * un, uiFirst);
    if (nStrips % 2 != 0)
        RepeatWords(p + 2 * nPairs * uiStrip, uiStrip, 1, kStripPairOffsets.a[n], un,
                    uiFirst + static_cast<uint32_t>(2 * nPairs) * un);
    return true;
#else
    (void)p, (void)uiStrip, (void)nStrips, (void)n, (void)uiFirst;
    return false;
#endif
}

}  // namespace

void CBranchNode::BuildSkin(SBranchLodRecord& record, float fLodFraction, int nLodIndex, SBranchWeld* pWeldOverride)
{
    using namespace BranchValue;
    SBranchWeld* pKept = m_pActiveWeld;
    m_pActiveWeld = pWeldOverride;
    const bool bLod0 = &record == &m_sLod0;
    // The skin is built anew: the frames its extension children joined are its own again, and
    // what the weld kept of the last level-0 build is filled again as the steps run.
    record.m_vSeamRings.clear();
    if (bLod0 && m_pWeld && pWeldOverride == nullptr)
    {
        m_pWeld->m_vUnlitBlock.swap(m_pWeld->m_vUnlitFrames);
        m_pWeld->m_vUnlitFrames.clear();
        m_pWeld->m_nBlendRings = 0;
    }
    const SModelSettings model = GetModelSettings();

    STextureMappingSettings settings;
    GetTextureMappingSettings(settings);
    UpdateSplitHints(settings);
    if (record.m_vSpine.size() < 2 || !BuildRadialProfile(record, fLodFraction, nLodIndex, settings))
    {
        record.m_cSkin.ResetCounts();
        record.m_cBlendSkin.ResetCounts();
        record.m_pSplitArms.reset();
        BuildReversedSpine(record);
        m_pActiveWeld = pKept;
        return;
    }
    if (bLod0 && m_pHandDrawn)
        m_pHandDrawn->m_bAttachmentPending = false;
    ApplyTexCoordsAndDisplacement(record, settings, false, false);
    record.m_pSplitArms.reset();
    if (m_usSplitState == SPLIT_TWO_ARMS)
        BuildSplit(record, settings);
    if (IsSubdSkin() && m_pSubdivision && !m_pSubdivision->m_vCageRing.empty())
        ComputeCageRingV(record);
    // The frames find the rings' layout that the strips check.
    const int nEvenCount = ComputeSkinFrames(record);
    if (IsSubdSkin() || model.m_bQuads)
        BuildQuadIndices(record);
    else
    {
        record.m_cSkin.ClearQuadIndices(true);
        BuildTriangleIndices(record, nEvenCount);
    }
    if (m_bFlipped)
        record.m_cSkin.FlipWinding();

    // An extension shares the seam ring with the end of its parent's spine.
    if (IsExtension())
        if (CBranchNode* pParent = dynamic_cast<CBranchNode*>(GetParentNode()))
            JoinParentSeam(*pParent, record, nLodIndex);

    if (bLod0)
        m_ucStateFlags |= STATE_HAS_SKIN;
    if (IsWelded())
        BuildWeldBlendSkin(record);
    else
        record.m_cBlendSkin.ResetCounts();

    // Re-anchoring by the sink.
    const float fSink = GetSink();
    if (!IsExtension() && fSink != 0.0f && record.m_vSpine.size() > 1)
    {
        const LumVector3 shift = record.m_vSpine[1].m_matFrame.GetRow(2) * fSink;
        record.m_cSkin.OffsetPositions(shift);
        record.m_cBlendSkin.OffsetPositions(shift);
        for (SSpineVertex& v : record.m_vSpine)
            v.m_vecPosition -= shift;
        if (record.m_pSplitArms)
            for (SpineVertexList& arm : *record.m_pSplitArms)
                for (SSpineVertex& v : arm)
                    v.m_vecPosition -= shift;
        if (fLodFraction == 0.0f)
        {
            LumBoundingBox box = GetBoundingBox();
            if (box.IsValid())
            {
                box.m_vecMin -= shift;
                box.m_vecMax -= shift;
                SetBoundingBox(box);
            }
        }
    }
    BuildReversedSpine(record);
    m_pActiveWeld = pKept;
}

namespace {

// The node's place in the parent's child list; past the end when it is not there.
size_t ChildIndex(const CNode& parent, const void* pNode)
{
    const std::vector<LumDisplayObject*>& vChildren = parent.GetChildList();
    for (size_t i = 0; i < vChildren.size(); ++i)
        if (vChildren[i] == pNode)
            return i;
    return vChildren.size();
}

}  // namespace

// The seam: the first ring takes the positions of the parent's ring at the end of the spine it
// continues, and both rings get the normalised half-sum of their frames (at the two ends of the
// ring of a split parent the parent's frames). The parent's ring is shared by every extension
// of that spine, and extensions of one level are built in parallel, so:
// - every extension averages with the frames the parent's own build gave the ring, kept in the
//   parent's record the first time an extension joins it (SBranchSeamRing), not with what an
//   earlier seam left there; rebuilding an extension alone therefore changes nothing;
// - the parent's side is written by one extension only, the first in the parent's child list
//   of those that joined the ring (its seam owner), so that the result does not depend on the
//   order of the builds;
// - the parent's ring and its record are read and written under one named critical section.
void CBranchNode::JoinParentSeam(CBranchNode& parent, SBranchLodRecord& record, int nLodIndex)
{
    const SpineVertexList* pSpine = nullptr;
    const CNodeSkin* pSkin = nullptr;
    const CNodeSkin* pBlend = nullptr;
    bool bThin = false, bBroken = false;
    parent.GetArmGeometry(GetArmIndex(), nLodIndex, pSpine, pSkin, pBlend, bThin, bBroken);
    SBranchLodRecord* pParentRecord = parent.GetLodRecord(nLodIndex);
    if (pSpine == nullptr || pSkin == nullptr || pSpine->empty() || pParentRecord == nullptr ||
        pSkin != &pParentRecord->m_cSkin || record.m_vSpine.empty())
        return;
    const SSpineVertex& first = record.m_vSpine.front();
    const SSpineVertex& last = pSpine->back();
    const int n = first.m_nRingCount;
    if (last.m_nRingCount != n || n <= 0 || last.m_nRingStart < 0 || first.m_nRingStart < 0 ||
        static_cast<uint64_t>(last.m_nRingStart) + static_cast<uint64_t>(n) > pSkin->m_uiNumVertices)
        return;
    const bool bParentSplit = parent.GetSplitState() == SPLIT_TWO_ARMS;
    // While the model walks the levels, siblings may read the parent's ring: its side of the
    // seam is written after the level (FinishLevel), and only for the level-0 record.
    const CTreeModel* pModel = GetModel();
    const bool bDefer = pModel != nullptr && pModel->IsWalkingLevels() && nLodIndex == 0;
    CSkinVertex* pRing = record.m_cSkin.m_pVertices + first.m_nRingStart;
#pragma omp critical(SylvaBranchExtensionSeam)
    {
        CSkinVertex* pParentRing = pParentRecord->m_cSkin.m_pVertices + last.m_nRingStart;
        std::vector<SBranchSeamRing>& vSeams = pParentRecord->m_vSeamRings;
        auto it = std::find_if(vSeams.begin(), vSeams.end(),
                               [&](const SBranchSeamRing& seam) { return seam.m_nRingStart == last.m_nRingStart; });
        if (it == vSeams.end() || it->m_vFrames.size() != 3u * static_cast<size_t>(n))
        {
            if (it == vSeams.end())
                it = vSeams.insert(vSeams.end(), SBranchSeamRing());
            it->m_nRingStart = last.m_nRingStart;
            it->m_pOwner = nullptr;
            it->m_vFrames.clear();
            for (int i = 0; i < n; ++i)
                it->m_vFrames.insert(it->m_vFrames.end(),
                                     {pParentRing[i].m_vNormal, pParentRing[i].m_vBinormal, pParentRing[i].m_vTangent});
        }
        const bool bOwner = it->m_pOwner == nullptr || it->m_pOwner == this ||
                            ChildIndex(parent, this) < ChildIndex(parent, it->m_pOwner);
        if (bOwner)
            it->m_pOwner = this;
        for (int i = 0; i < n; ++i)
        {
            CSkinVertex& own = pRing[i];
            const LumVector3* pFrame = &it->m_vFrames[3u * static_cast<size_t>(i)];
            own.m_vPosition = pParentRing[i].m_vPosition;
            own.m_vLodPosition = pParentRing[i].m_vLodPosition;
            if (!bParentSplit || (i != 0 && i != n - 1))
            {
                own.m_vNormal = HalfSum(own.m_vNormal, pFrame[0]);
                own.m_vBinormal = HalfSum(own.m_vBinormal, pFrame[1]);
                own.m_vTangent = HalfSum(own.m_vTangent, pFrame[2]);
            }
            else
            {
                own.m_vNormal = pFrame[0];
                own.m_vBinormal = pFrame[1];
                own.m_vTangent = pFrame[2];
            }
            if (bOwner && !bDefer)
            {
                pParentRing[i].m_vNormal = own.m_vNormal;
                pParentRing[i].m_vBinormal = own.m_vBinormal;
                pParentRing[i].m_vTangent = own.m_vTangent;
            }
        }
        if (bDefer)
            it->m_bPending = true;
    }
    if (bDefer)
        RequestLevelEnd();
}

// The parent's side of a seam this extension owns, left by JoinParentSeam while the model
// walked the levels: the parent's ring takes the frames of the extension's first ring.
void CBranchNode::FinishLevel()
{
    if (!IsExtension() || m_sLod0.m_vSpine.empty())
        return;
    auto* pParent = dynamic_cast<CBranchNode*>(GetParentNode());
    if (pParent == nullptr)
        return;
    const SSpineVertex& first = m_sLod0.m_vSpine.front();
    CNodeSkin& parentSkin = pParent->m_sLod0.m_cSkin;
    for (SBranchSeamRing& seam : pParent->m_sLod0.m_vSeamRings)
    {
        if (seam.m_pOwner != this || !seam.m_bPending)
            continue;
        seam.m_bPending = false;
        const uint64_t n = seam.m_vFrames.size() / 3u;
        if (n == 0 || first.m_nRingStart < 0 || seam.m_nRingStart < 0 || static_cast<uint64_t>(first.m_nRingCount) != n ||
            static_cast<uint64_t>(first.m_nRingStart) + n > m_sLod0.m_cSkin.m_uiNumVertices ||
            static_cast<uint64_t>(seam.m_nRingStart) + n > parentSkin.m_uiNumVertices)
            continue;
        const CSkinVertex* pOwn = m_sLod0.m_cSkin.m_pVertices + first.m_nRingStart;
        CSkinVertex* pTheirs = parentSkin.m_pVertices + seam.m_nRingStart;
        for (uint64_t i = 0; i < n; ++i)
        {
            pTheirs[i].m_vNormal = pOwn[i].m_vNormal;
            pTheirs[i].m_vBinormal = pOwn[i].m_vBinormal;
            pTheirs[i].m_vTangent = pOwn[i].m_vTangent;
        }
    }
}

void CBranchNode::UpdateSplitHints(const STextureMappingSettings& settings)
{
    using namespace BranchValue;
    m_usSplitState = SPLIT_NONE;
    const float fChance = GetFloatValue(SPLITS_CHANCE);
    if (m_bBroken || fChance == 0.0f)
        return;
    SRandomPosition pos = 0;
    FoldSeed(pos, static_cast<uint32_t>(std::max(GetIntValue(SPLITS_SEED), 0)));
    if (fChance > DrawRandom(pos))
        m_usSplitState = SPLIT_TWO_ARMS;
    if (settings.m_fUTileCount < 2.0f)
    {
        QueueMessage("1Split disabled (only 1 u tile detected)");
        m_usSplitState = SPLIT_NONE;
    }
    if (IsSubdSkin())
    {
        QueueMessage("1Split disabled (not compatible with subd models)");
        m_usSplitState = SPLIT_NONE;
    }
}

void CBranchNode::BuildTriangleIndices(SBranchLodRecord& record, int nEvenCount)
{
    SpineVertexList& spine = record.m_vSpine;
    CNodeSkin& skin = record.m_cSkin;
    const size_t nSpine = spine.size();
    // Rings of one count n laid end to end (each ring's first vertex n after the one before, as
    // the radial profile lays them out): every strip is the strip before it with n added to
    // each index.
    const int n = nSpine > 0 ? spine[0].m_nRingCount : 0;
    const int64_t nFirst = nSpine > 0 ? spine[0].m_nRingStart : -1;
    bool bEvenRings = nSpine >= 3 && n >= 2 && n <= 4096 && nFirst >= 0 &&
                      nFirst + static_cast<int64_t>(n) * static_cast<int64_t>(nSpine) <= INT32_MAX;
    // Three indices for each of c(k) + c(k + 1) - 2 of every ring pair: 2 S - c(0) - c(last)
    // - 2 (pairs) for the sum S of the counts (the same words modulo 2^64 as the sum of the
    // pairs' terms).
    // Each ring's first triangle as the strips of rings of n give it, written on the way: every
    // other path below writes every ring's again. The layout is checked in 32-bit words: where
    // it can hold, no start it expects passes INT32_MAX.
    uint32_t uiExpected = static_cast<uint32_t>(nFirst);
    uint32_t uiOff = 0;  // nonzero once a ring's count or start is not the layout's
    const uint32_t uiStrip = 6u * static_cast<uint32_t>(n - 1);
    uint32_t uiFirstTriangle = 0;
    if (nEvenCount > 0 && nEvenCount == n && nFirst == 0)
    {
        // Two rings a step (each ring's word is in a spine vertex of its own, a store each).
        SSpineVertex* pVertex = spine.data();
        SSpineVertex* const pLast = pVertex + (nSpine - 1);  // n > 0: the spine has a vertex
        for (; pVertex < pLast; pVertex += 2, uiFirstTriangle += 2 * uiStrip)
        {
            pVertex[0].m_nFirstTriangle = static_cast<int32_t>(uiFirstTriangle);
            pVertex[1].m_nFirstTriangle = static_cast<int32_t>(uiFirstTriangle + uiStrip);
        }
        if (pVertex == pLast)
            pLast->m_nFirstTriangle = static_cast<int32_t>(uiFirstTriangle);
    }
    else
        for (size_t k = 0; k < nSpine; ++k, uiExpected += static_cast<uint32_t>(n), uiFirstTriangle += uiStrip)
        {
            SSpineVertex& sv = spine[k];
            uiOff |= (static_cast<uint32_t>(sv.m_nRingCount) ^ static_cast<uint32_t>(n)) |
                     (static_cast<uint32_t>(sv.m_nRingStart) ^ uiExpected);
            sv.m_nFirstTriangle = static_cast<int32_t>(uiFirstTriangle);
        }
    bEvenRings = bEvenRings && uiOff == 0;
    int64_t nSum = static_cast<int64_t>(n) * static_cast<int64_t>(nSpine);
    if (!bEvenRings)
    {
        nSum = 0;
        for (size_t k = 0; k < nSpine; ++k)
            nSum += spine[k].m_nRingCount;
    }
    const uint64_t uiNeeded =
        nSpine < 2 ? 0
                   : 3u * static_cast<uint64_t>(2 * nSum - spine[0].m_nRingCount - spine[nSpine - 1].m_nRingCount -
                                                2 * static_cast<int64_t>(nSpine - 1));
    skin.ReserveIndicesForOverwrite(static_cast<uint32_t>(uiNeeded));
    uint32_t uiWrite = 0;
    size_t kNext = 0;
    if (bEvenRings)
    {
        kNext = 1;
        spine[0].m_nFirstTriangle = 0;
        // Every strip from registers where it can, else strip 0 and the others from it.
        const bool bRoom = skin.m_pIndices != nullptr && uiNeeded <= skin.m_uiIndexCapacity;
        bool bWhole = bRoom && RepeatStrip(skin.m_pIndices, uiStrip, nSpine - 1, n, static_cast<uint32_t>(nFirst));
        if (!bWhole)
        {
            StripBetween(skin, spine[0].m_nRingStart, n, spine[1].m_nRingStart, n, uiWrite);
            bWhole = bRoom && uiWrite == uiStrip;
            if (bWhole)
                CopyStrips(skin.m_pIndices, uiStrip, static_cast<uint32_t>(uiNeeded), n);
        }
        if (bWhole)
        {
            // The strip state the last strip leaves.
            skin.m_iStripPrevious = spine[nSpine - 1].m_nRingStart + n - 1;
            skin.m_iStripLast = spine[nSpine - 2].m_nRingStart + n - 1;
            skin.m_bStripForward = true;
            skin.SetIndexCount(static_cast<uint32_t>(uiNeeded));
            return;
        }
    }
    for (size_t k = kNext; k + 1 < nSpine; ++k)
    {
        spine[k].m_nFirstTriangle = static_cast<int32_t>(uiWrite);
        StripBetween(skin, spine[k].m_nRingStart, spine[k].m_nRingCount, spine[k + 1].m_nRingStart,
                     spine[k + 1].m_nRingCount, uiWrite);
    }
    if (!spine.empty())
        spine.back().m_nFirstTriangle = static_cast<int32_t>(uiWrite);
    skin.SetIndexCount(uiWrite);
}

void CBranchNode::BuildQuadIndices(SBranchLodRecord& record)
{
    SpineVertexList& spine = record.m_vSpine;
    CNodeSkin& skin = record.m_cSkin;
    const bool bSubd = IsSubdSkin();
    uint64_t uiQuads = 0;
    for (size_t k = 0; k + 1 < spine.size(); ++k)
    {
        const int m = std::min(spine[k].m_nRingCount, spine[k + 1].m_nRingCount);
        const int M = std::max(spine[k].m_nRingCount, spine[k + 1].m_nRingCount);
        uiQuads += static_cast<uint64_t>((M - m) / 2 + m - 1);
    }
    skin.ReserveQuadIndices(static_cast<uint32_t>(4 * uiQuads));
    if (bSubd && m_pSubdivision)
    {
        m_pSubdivision->m_vQuads.clear();
        m_pSubdivision->m_vQuads.reserve(static_cast<size_t>(4 * uiQuads));
    }
    uint32_t uiWrite = 0;
    for (size_t k = 0; k + 1 < spine.size(); ++k)
    {
        const SSpineVertex& lower = spine[k];
        const SSpineVertex& upper = spine[k + 1];
        const int a = lower.m_nRingCount;
        const int b = upper.m_nRingCount;
        const int m = std::min(a, b);
        const int M = std::max(a, b);
        const int E = (M - m) / 2;
        const int Q = E + m - 1;
        const bool bLowerSmall = a <= b;
        const int32_t nSmall = bLowerSmall ? lower.m_nRingStart : upper.m_nRingStart;
        const int32_t nLarge = bLowerSmall ? upper.m_nRingStart : lower.m_nRingStart;
        const LumVector3 X = lower.m_matFrame.GetRow(0);
        float fAcc = Q > 0 ? 2.0f * static_cast<float>(E) / static_cast<float>(Q) : 0.0f;
        const float fStep = Q > 0 ? static_cast<float>(E) / static_cast<float>(Q) : 0.0f;
        int s = 0, L = 0, nSpecialLeft = E;
        for (int q = 0; q < Q; ++q)
        {
            const bool bSpecial =
                nSpecialLeft > 0 && L + 2 <= M - 1 && (fAcc > 1.0f || Q - q == nSpecialLeft || s >= m - 1);
            uint32_t quad[4];
            if (bSpecial)
            {
                if (bLowerSmall)
                    quad[0] = nSmall + s, quad[1] = nLarge + L + 2, quad[2] = nLarge + L + 1, quad[3] = nLarge + L;
                else
                    quad[0] = nLarge + L, quad[1] = nLarge + L + 1, quad[2] = nLarge + L + 2, quad[3] = nSmall + s;
                L += 2;
                fAcc -= 1.0f;
                --nSpecialLeft;
            }
            else
            {
                const int s1 = std::min(s + 1, m - 1);
                const int L1 = std::min(L + 1, M - 1);
                if (bLowerSmall)
                    quad[0] = nSmall + s, quad[1] = nSmall + s1, quad[2] = nLarge + L1, quad[3] = nLarge + L;
                else
                    quad[0] = nLarge + L, quad[1] = nLarge + L1, quad[2] = nSmall + s1, quad[3] = nSmall + s;
                s = s1;
                L = L1;
            }
            fAcc += fStep;
            if (!bSubd)
            {
                const LumVector3 p0 = skin.m_pVertices[quad[0]].m_vPosition, p1 = skin.m_pVertices[quad[1]].m_vPosition;
                const LumVector3 p2 = skin.m_pVertices[quad[2]].m_vPosition, p3 = skin.m_pVertices[quad[3]].m_vPosition;
                if ((p1 - p3).Dot(X) > (p0 - p2).Dot(X))
                {
                    const uint32_t t = quad[0];
                    quad[0] = quad[1], quad[1] = quad[2], quad[2] = quad[3], quad[3] = t;
                }
            }
            else
            {
                // The cage closes each ring: its seam copy (the ring's last vertex) is its first.
                for (uint32_t& i : quad)
                {
                    if (a > 1 && i == static_cast<uint32_t>(lower.m_nRingStart + a - 1))
                        i = static_cast<uint32_t>(lower.m_nRingStart);
                    else if (b > 1 && i == static_cast<uint32_t>(upper.m_nRingStart + b - 1))
                        i = static_cast<uint32_t>(upper.m_nRingStart);
                }
                if (m_pSubdivision)
                    m_pSubdivision->m_vQuads.insert(m_pSubdivision->m_vQuads.end(), quad, quad + 4);
            }
            for (uint32_t i : quad)
                skin.m_pQuadIndices[uiWrite++] = i;
        }
    }
    skin.m_uiNumQuadIndices = uiWrite;
    // Triangles from the quads: (q0, q1, q3) and (q3, q1, q2).
    const uint32_t uiQuadCount = uiWrite / 4;
    skin.ReserveIndicesForOverwrite(6 * uiQuadCount);
    for (uint32_t q = 0; q < uiQuadCount; ++q)
    {
        const uint32_t* p = skin.m_pQuadIndices + 4 * q;
        uint32_t* t = skin.m_pIndices + 6 * q;
        t[0] = p[0], t[1] = p[1], t[2] = p[3];
        t[3] = p[3], t[4] = p[1], t[5] = p[2];
    }
    skin.SetIndexCount(6 * uiQuadCount);
}

void CBranchNode::BuildReversedSpine(SBranchLodRecord& record)
{
    record.m_pReversedSpine.reset();
    const CNode* pParent = GetParentNode();
    if (pParent == nullptr || !(pParent->IsTreeRoot() || pParent->HasKindFlag(NODE_KIND_GROUND)))
        return;
    auto pReversed = std::make_unique<SpineVertexList>(record.m_vSpine.rbegin(), record.m_vSpine.rend());
    float fLength = 0.0f;
    for (size_t j = 0; j < pReversed->size(); ++j)
    {
        SSpineVertex& v = (*pReversed)[j];
        v.m_matFrame.RotateZ(180.0f);
        v.m_matFrame.RotateY(180.0f);
        if (j > 0)
            fLength += (v.m_vecPosition - (*pReversed)[j - 1].m_vecPosition).Length();
        v.m_fLength = fLength;
    }
    for (SSpineVertex& v : *pReversed)
        v.m_fParameter = fLength > 0.0f ? v.m_fLength / fLength : 0.0f;
    record.m_pReversedSpine = std::move(pReversed);
}

void CBranchNode::ComputeCageRingV(const SBranchLodRecord& record)
{
    const SpineVertexList& spine = record.m_vSpine;
    if (!m_pSubdivision || spine.size() < 2 || spine[0].m_nRingStart < 0)
        return;
    std::vector<SCageRingRecord>& ring = m_pSubdivision->m_vCageRing;
    const float fDen = spine[1].m_fLength - spine[0].m_fLength;
    const float fSlope = fDen != 0.0f ? (spine[1].m_fBaseV - spine[0].m_fBaseV) / fDen : 0.0f;
    const float fDensity = GetFloatValue(104);
    float fSum = 0.0f;
    const size_t nPoints = std::min(ring.size(), static_cast<size_t>(std::max(spine[0].m_nRingCount - 1, 0)));
    for (size_t i = 0; i < nPoints; ++i)
    {
        const LumVector3 p = record.m_cSkin.m_pVertices[spine[0].m_nRingStart + i].m_vPosition;
        fSum += spine[0].m_fBaseV - fSlope * (ring[i].m_vecPosition - p).Length() * fDensity;
    }
    const float fMean = spine[0].m_nRingCount > 0 ? fSum / static_cast<float>(spine[0].m_nRingCount) : 0.0f;
    for (SCageRingRecord& r : ring)
        r.m_fV = fMean;
}

void CBranchNode::BuildSplit(SBranchLodRecord& record, const STextureMappingSettings& settings)
{
    using namespace BranchValue;
    SpineVertexList& spine = record.m_vSpine;
    CNodeSkin& skin = record.m_cSkin;
    const int h = LumSaturateInt(settings.m_fUTileCount + 0.5f);
    if (h < 2 || spine.empty())
        return;
    float b = GetFloatValue(SPLITS_BALANCE);
    const float s1 = GetFloatValue(SPLITS_SPREAD_1);
    const float s2 = GetFloatValue(SPLITS_SPREAD_2);
    const float a = 0.5f * (s1 + s2);
    const float fInner = 10.0f * GetFloatValue(SPLITS_SMOOTH_INNER) * (1.0f + 2.0f * a);
    const float fOuter = std::max((0.9f * GetFloatValue(SPLITS_SMOOTH_OUTER) + 0.1f) * 10.0f * (1.0f - 0.85f * a), 1.0f);
    const float fPull = 0.5f * a;
    int l = LumSaturateInt(static_cast<float>(h) * b + 0.5f);
    if (l <= 0)
    {
        l = 1;
        b = std::max(b, 0.5f / h);
    }
    else if (l >= h)
    {
        l = h - 1;
        b = std::min(b, 1.0f - 0.5f / h);
    }
    m_bSplitArm0Thinner = b <= 1.0f - b;
    auto pArms = std::make_unique<std::array<SpineVertexList, 2>>();
    const float fHalf = static_cast<float>(l) * 360.0f / static_cast<float>(h) / 2.0f;
    float fTwist = -(GetFloatValue(SPINE_TWIST) * m_fTwistLength);
    if (spine.front().m_fRadius != 0.0f)
        fTwist *= spine.back().m_fRadius / spine.front().m_fRadius;
    const size_t nCount = spine.size();
    const bool bFlip = m_bFlipped;
    for (size_t u = 0; u < nCount; ++u)
    {
        SSpineVertex& sv = spine[u];
        const float f = nCount > 1 ? static_cast<float>(u) / static_cast<float>(nCount - 1) : 0.0f;
        const float r = sv.m_fRadius;
        const int nRing = sv.m_nRingCount;
        const int n = std::min((nRing / h) * l, nRing - 2);
        if (sv.m_nRingStart < 0 || n < 1)
            continue;
        CSkinVertex* ring = skin.m_pVertices + sv.m_nRingStart;
        const float fSegment =
            u + 1 < nCount ? (spine[u + 1].m_vecPosition - sv.m_vecPosition).Length() : 0.0f;
        LumMatrix3 turned = sv.m_matFrame;
        turned.RotateZ(fHalf);
        const LumVector3 centre = sv.m_vecPosition + turned.GetRow(0) * (r * (2.0f * (1.0f - b) - 1.0f));
        // Vertices j0..j1 move toward the arm's circle, K = (j - nBase) / nDen.
        auto shape = [&](int j0, int j1, int nBase, int nDen, const LumMatrix3& armFrame, float A, float fAngle0,
                         SpineVertexList& arm, int nRingFirst, int nRingCount) {
            const LumVector3 C = centre + armFrame.GetRow(0) * A;
            const LumVector3 X = armFrame.GetRow(0), Y = armFrame.GetRow(1);
            const float fDen = static_cast<float>(std::max(nDen, 1));
            for (int j = j0; j <= j1; ++j)
            {
                const float K = static_cast<float>(j - nBase) / fDen;
                const float fAngle = kTwoPi * K + fAngle0;
                LumVector3 target = C + (X * std::cos(fAngle) + Y * std::sin(fAngle)) * A;
                if (bFlip)
                    target = C - (target - C);
                const float e = std::fabs(1.0f - 2.0f * K);
                const float fBlend = (std::pow(f, fInner) - std::pow(f, fOuter)) * e + std::pow(f, fOuter);
                CSkinVertex& v = ring[j];
                v.m_vPosition = v.m_vPosition + (target - v.m_vPosition) * fBlend;
                v.m_vPosition += sv.m_matFrame.GetRow(2) * (e * e * e * f * (fSegment * fPull * f));
                v.m_vLodPosition = v.m_vPosition;
            }
            SSpineVertex armVertex = sv;
            armVertex.m_matFrame = armFrame;
            armVertex.m_vecPosition = sv.m_vecPosition + (C - sv.m_vecPosition) * f;
            armVertex.m_fRadius = A;
            armVertex.m_fSecondRadius = A;
            armVertex.m_nRingStart = nRingFirst;
            armVertex.m_nRingCount = nRingCount;
            arm.push_back(armVertex);
        };
        LumMatrix3 frame0 = turned;
        frame0.RotateY(45.0f * s1);
        frame0.RotateX(fTwist);
        const float A0 = (s1 / 2.0f + 1.0f) * r * b;
        shape(0, n, 0, n, frame0, A0, -kTwoPi / 2.0f + (bFlip ? kTwoPi / 2.0f : 0.0f), (*pArms)[0],
              bFlip ? sv.m_nRingStart + n : sv.m_nRingStart, bFlip ? nRing - n : n + 1);
        LumMatrix3 frame1 = sv.m_matFrame;
        frame1.RotateZ(fHalf + 180.0f);
        frame1.RotateY(45.0f * s2);
        frame1.RotateX(fTwist);
        const float A1 = (s2 / 2.0f + 1.0f) * r * (1.0f - b);
        shape(n + 1, nRing - 1, n, nRing - n - 1, frame1, A1, kTwoPi / 2.0f - (bFlip ? kTwoPi / 2.0f : 0.0f),
              (*pArms)[1], bFlip ? sv.m_nRingStart : sv.m_nRingStart + n, bFlip ? n + 1 : nRing - n);
        // Both arms end in the centre point; the seam vertex repeats the first exactly.
        ring[nRing - 1].m_vPosition = ring[0].m_vPosition;
        ring[nRing - 1].m_vLodPosition = ring[0].m_vLodPosition;
    }
    record.m_pSplitArms = std::move(pArms);
}
