#include "dadedor/branch/BranchNode.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/NodeBones.h"
#include "dadedor/node_core/NodeCapabilities.h"
#include "dadedor/node_core/NodeCollisionPass.h"
#include "dadedor/node_core/NodeColumns.h"
#include "dadedor/node_core/NodeGeneratorEditing.h"
#include "dadedor/node_core/NodeGeometry.h"
#include "dadedor/node_core/NodeGrowth.h"
#include "dadedor/node_core/NodeHandDrawing.h"
#include "dadedor/node_core/NodeHandles.h"
#include "dadedor/node_core/NodePasses.h"
#include "dadedor/node_core/NodeSubdivision.h"
#include "dadedor/node_core/NodeWind.h"
#include "dadedor/node_core/SameWords.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/node_core/ValueTable.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumAngle.h"
#include "lumcommon_source/LumBezierSpline.h"
#include "lumcommon_source/LumMatrixLanes.h"

#if defined(__GLIBCXX__) && defined(__x86_64__)
// The level walk asks for kNodeStepAheadBytes of the next node: a branch node's whole object
// and no line more (with this library's member sizes).
static_assert(sizeof(CBranchNode) <= kNodeStepAheadBytes && kNodeStepAheadBytes < sizeof(CBranchNode) + 64,
              "kNodeStepAheadBytes (Node.h) follows the size of CBranchNode");
#endif

// ---- Records ----

SBranchLodRecord::SBranchLodRecord(const SBranchLodRecord& other)
    : m_vSpine(other.m_vSpine),
      m_fLength(other.m_fLength),
      m_cSkin(other.m_cSkin),
      m_vBones(other.m_vBones),
      m_cBlendSkin(other.m_cBlendSkin),
      m_vSeamRings(other.m_vSeamRings),
      m_ucFlags(other.m_ucFlags)
{
    if (other.m_pSplitArms)
        m_pSplitArms = std::make_unique<std::array<SpineVertexList, 2>>(*other.m_pSplitArms);
    if (other.m_pReversedSpine)
        m_pReversedSpine = std::make_unique<SpineVertexList>(*other.m_pReversedSpine);
}

SBranchLodRecord& SBranchLodRecord::operator=(const SBranchLodRecord& other)
{
    if (this != &other)
    {
        SBranchLodRecord copy(other);
        *this = std::move(copy);
    }
    return *this;
}

void SBranchLodRecord::Clear()
{
    m_vSpine.clear();
    m_fLength = 0.0f;
    m_cSkin.ResetCounts();
    m_cBlendSkin.ResetCounts();
    m_pSplitArms.reset();
    m_pReversedSpine.reset();
    m_vSeamRings.clear();
    m_ucFlags = 0;
}

void SBranchSubdivisionInput::Clear()
{
    m_cSkin.ResetCounts();
    m_vCageRing.clear();
    m_vDisplacement.clear();
    m_vRingPointWeights.clear();
    m_vQuads.clear();
    m_vSpine.clear();
    for (int i = 0; i < 4; ++i)
    {
        m_afWindPairs[2 * i] = 0.0001f;
        m_afWindPairs[2 * i + 1] = 50.5099f;
    }
}

// ---- Construction and identity ----

CBranchNode::CBranchNode() = default;

CBranchNode::~CBranchNode() = default;

LumTypeId CBranchNode::GetTypeId() const
{
    return LumMakeTypeId(0x496fb9f8u, 0x4205cae7u, 0xeceab0bau, 0x3217904bu);
}

// ---- Values and curves ----

const LumBezierSpline* CBranchNode::ProfileCurve(int nIndex) const
{
    if (const LumBezierSpline* pCurve = GeneratorProfileCurve(m_pGenerator, nIndex))
        return pCurve;
    const PropertyRecordTable& vRecords = GetPropertyRecords();
    return &PresetProfileCurve(
        (nIndex >= 0 && static_cast<size_t>(nIndex) < vRecords.size()) ? vRecords[nIndex].m_nProfilePreset : 1);
}

CBranchNode::SCurveSampler CBranchNode::CurvesOf(int nIndex) const
{
    SCurveSampler sampler;
    if (nIndex < 0 || nIndex >= BranchValue::COUNT)
        return sampler;
    sampler.m_pBase = GeneratorProfileCurve(m_pGenerator, nIndex);
    if (sampler.m_pBase == nullptr)
        sampler.m_pBase = ProfileCurve(nIndex);
    const SNodeEdit* pEdit = m_aValues[nIndex].FindEdit(m_vEdits);
    if (pEdit != nullptr && pEdit->m_pProfile)
        sampler.m_pEdit = pEdit->m_pProfile.get();
    return sampler;
}

void CBranchNode::CurveSamplerOfRecords(int nIndex, SCurveSampler& sampler) const
{
    sampler = CurvesOf(nIndex);
    sampler.TakeRead();
}

void CBranchNode::SCurveSampler::TakeRead()
{
    m_bRead = m_pBase != nullptr && m_pEdit == nullptr && m_pBase->GetRead(m_read);
}

float CBranchNode::SCurveSampler::SampleCurves(float t) const
{
    if (m_pBase == nullptr)
        return 0.0f;
    const float f = m_pEdit != nullptr ? m_pEdit->SampleValue(t, m_pBase) : m_pBase->SampleValue(t);
    return std::isfinite(f) ? f : 0.0f;
}

float CBranchNode::SampleCurve(int nIndex, float t) const
{
    // One sample: through the curves, without taking a read form first (Sample's bits).
    return CurvesOf(nIndex).SampleCurves(t);
}

CBranchNode::SModelSettings CBranchNode::GetModelSettings() const
{
    SModelSettings settings;
    if (const CTreeModel* pModel = GetModel())
    {
        settings.m_fResolution = pModel->m_fResolution;
        settings.m_nWindMode = pModel->m_nWindStateType;
        settings.m_bGrassWind = pModel->m_bGrassWind;
        settings.m_bQuads = pModel->m_sTreeSettings.m_nBranchGeometryType == 1;
        settings.m_bVertexColors = pModel->m_bComputeVertexColors;
    }
    return settings;
}

bool CBranchNode::ChildrenFollowParentSegments() const
{
    return m_pGenerator != nullptr && m_pGenerator->m_bChildFollowsParentSegments;
}

// ---- Node answers ----

float CBranchNode::GetSpineLength() const
{
    if (m_sLod0.m_vSpine.empty())
        return 0.0f;
    return m_sLod0.m_vSpine.back().m_fLength - m_sLod0.m_vSpine.front().m_fLength;
}

int CBranchNode::GetMaterialValueIndex() const
{
    return IsExtension() ? BranchValue::MATERIALS_EXTENSION : BranchValue::MATERIALS_BRANCH;
}

float CBranchNode::GetSeasonValue(bool& bFlagOut) const
{
    bFlagOut = false;
    float s = GetFloatValue(BranchValue::SEASON_START_OFFSET) + GetAccumulatedValue();
    if (m_pGenerator != nullptr)
    {
        float fBest = 0.0f;
        for (const ForceGroup& group : m_pGenerator->m_vForceGroups)
        {
            if (group.m_pForce == nullptr || group.m_pProperty == nullptr || !group.m_pProperty->m_bEnabled ||
                group.m_pForce->GetForceType() != CForceObject::FORCE_SEASON_LIGHT)
                continue;
            // Made only where a season light is: most generators have none.
            const LumVector3 up = m_matFrame.Transform(LumVector3{0.0f, 0.0f, 1.0f}).Normalized();
            const LumVector3 F = group.m_pForce->ComputeForce(group.m_pProperty->m_fValue, m_vecPosition, m_matFrame,
                                                              m_vecPosition, m_matFrame, LumVector3{}, LumVector3{});
            const float fLength = F.Length();
            if (!(fLength > 0.0f) || !std::isfinite(fLength))
                continue;
            fBest = std::max(fBest, ((F * (1.0f / fLength)).Dot(up) + 1.0f) * 0.5f * fLength);
        }
        s += fBest;
    }
    const CTreeModel* pModel = GetModel();
    const float fSeason = pModel != nullptr ? pModel->m_fSeason : 0.0f;
    const float f = fSeason * GetFloatValue(BranchValue::SEASON_TIME_SCALE) + s;
    return std::isfinite(f) ? std::min(std::max(f, 0.0f), 1.0f) : 0.0f;
}

bool CBranchNode::IsSubdSkin() const
{
    const int k = GetEnumValue(BranchValue::SKIN_TYPE);
    return k == SKIN_SUBD_RECTANGULAR || k == SKIN_SUBD_ARBITRARY;
}

CBranchNode::SFoundSegment& CBranchNode::LastFoundSegment()
{
    thread_local SFoundSegment t_found;
    return t_found;
}

CBranchNode::SKeptAttachTurn*& CBranchNode::KeptAttachTurn()
{
    thread_local SKeptAttachTurn* t_pKept = nullptr;
    return t_pKept;
}

bool CBranchNode::FindAttachPoint(float fPosition, float fAngle, int, LumVector3& vecPosition, LumMatrix3& matFrame,
                                  LumMatrix3& matAttachFrame, float& fParameter, float& fRadius,
                                  const SChildPlacement*, uint32_t, CGenerator* pGenerator, bool)
{
    SAttachBlend blend;
    BlendAttachPoint(fPosition, blend);
    SFoundSegment& found = LastFoundSegment();
    found = blend.bFound ? SFoundSegment{this, fPosition, blend.a, blend.b, blend.f} : SFoundSegment{};
    return FindAttachPointFromBlend(blend, fAngle, vecPosition, matFrame, matAttachFrame, fParameter, fRadius,
                                    pGenerator);
}

namespace {

#if defined(__SSE2__)
// The blend of a found segment in lanes: each word a + (b - a) f. The point and the frame are
// twelve words in a row in the blend; in a spine vertex the frame (words 0 to 8) and the
// position are read four words at a time. The lanes: the position and the word after it, the
// frame's words 0 to 3, 1 to 4 and 5 to 8.
struct SBlendLanes
{
    __m128 position, frame0, frame1, frame5;
};

// Words nWord to nWord + 3 of a + (b - a) f, the vertices read as their words (SpineVertex.h
// gives the words' places).
__attribute__((always_inline)) inline __m128 LerpWords(const SSpineVertex& a, const SSpineVertex& b, size_t nWord,
                                                       __m128 t)
{
    const __m128 x = _mm_loadu_ps(reinterpret_cast<const float*>(&a) + nWord);
    return _mm_add_ps(x, _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(reinterpret_cast<const float*>(&b) + nWord), x), t));
}

constexpr size_t kPositionWord = offsetof(SSpineVertex, m_vecPosition) / sizeof(float);

__attribute__((always_inline)) inline SBlendLanes BlendLanes(const SSpineVertex& a, const SSpineVertex& b, float f)
{
    static_assert(offsetof(CBranchNode::SAttachBlend, matFrame) ==
                      offsetof(CBranchNode::SAttachBlend, vecPoint) + 3 * sizeof(float),
                  "the frame follows the point");
    const __m128 t = _mm_set1_ps(f);
    return SBlendLanes{LerpWords(a, b, kPositionWord, t), LerpWords(a, b, 0, t), LerpWords(a, b, 1, t),
                       LerpWords(a, b, 5, t)};
}

// The position's lanes of BlendLanes alone.
__attribute__((always_inline)) inline __m128 BlendPositionLanes(const SSpineVertex& a, const SSpineVertex& b, float f)
{
    return LerpWords(a, b, kPositionWord, _mm_set1_ps(f));
}

__attribute__((always_inline)) inline void StoreBlendLanes(const SBlendLanes& lanes, CBranchNode::SAttachBlend& blend)
{
    float* pOut = &blend.vecPoint.x;
    // The point's three words, then the frame's word 0 over the fourth.
    _mm_storeu_ps(pOut, lanes.position);
    _mm_store_ss(pOut + 3, lanes.frame0);
    _mm_storeu_ps(pOut + 4, lanes.frame1);
    _mm_storeu_ps(pOut + 8, lanes.frame5);
}

__attribute__((always_inline)) inline void BlendSegmentLanes(const SSpineVertex& a, const SSpineVertex& b, float f,
                                                             CBranchNode::SAttachBlend& blend)
{
    StoreBlendLanes(BlendLanes(a, b, f), blend);
}
#endif

// The spine segment and fraction at the position into the blend (a, b, f and bFound) and into a,
// b and f, for the caller's locals: the blend's stores may alias the spine for the compiler.
// nCount 0 (an unplaced branch) finds nothing; nFrom: the first vertex the segment search tests
// (see FindSpineSegment).
__attribute__((always_inline)) inline bool FindBlendSegment(const SSpineVertex* pSpine, size_t nCount, float fPosition,
                                                            CBranchNode::SAttachBlend& blend, size_t nFrom, size_t& a,
                                                            size_t& b, float& f)
{
    blend.bFound = FindSpineSegment(pSpine, nCount, fPosition, a, b, f, nFrom);
    if (!blend.bFound)
        return false;
    blend.a = a;
    blend.b = b;
    blend.f = f;
    return true;
}

// The segment (FindBlendSegment), the point and the blended frame, not yet orthonormalised.
__attribute__((always_inline)) inline void BlendSpineAt(const SSpineVertex* pSpine, size_t nCount, float fPosition,
                                                        CBranchNode::SAttachBlend& blend, size_t nFrom = 0)
{
    size_t a = 0, b = 0;
    float f = 0.0f;
    if (!FindBlendSegment(pSpine, nCount, fPosition, blend, nFrom, a, b, f))
        return;
#if defined(__SSE2__)
    BlendSegmentLanes(pSpine[a], pSpine[b], f, blend);
#else
    blend.vecPoint = pSpine[a].m_vecPosition + (pSpine[b].m_vecPosition - pSpine[a].m_vecPosition) * f;
    for (int i = 0; i < 9; ++i)
        blend.matFrame.m_af[i] = pSpine[a].m_matFrame.m_af[i] + (pSpine[b].m_matFrame.m_af[i] - pSpine[a].m_matFrame.m_af[i]) * f;
#endif
}

// The last attach frame this thread orthonormalised, as blended, and its answer: a child's attach
// point and its weld's ring points, and the children along one stretch of a parent, mostly
// blend frames of the same bits, and the answer depends on the bits alone. Made of constants, so
// the thread's copy needs no set-up call.
struct SAttachFrameMemo
{
    LumMatrix3 blended, frame;
    bool bSet = false;
};
thread_local SAttachFrameMemo t_attachFrameMemo;

// The frame orthonormalised, or the memo's answer where it has the memo's bits.
void OrthonormalizeAttachFrame(LumMatrix3& m)
{
    SAttachFrameMemo& memo = t_attachFrameMemo;
    if (memo.bSet && SameFrameWords(m, memo.blended))
    {
        m = memo.frame;
        return;
    }
    memo.blended = m;
    m.Orthonormalize();
    memo.frame = m;
    memo.bSet = true;
}

// Frames orthonormalised in place, in groups of eight or four as they are added (each lane gives
// the one-matrix answer); Finish takes the last group.
class CFrameLanes
{
public:
    void Add(LumMatrix3& m)
    {
        m_apFrames[m_nFrames++] = &m;
        if (m_nFrames == m_nLanes)
            Flush();
    }
    void Finish()
    {
        if (m_nFrames != 0)
            Flush();
    }

private:
    void Flush()
    {
        while (m_nFrames % 4 != 0)
            m_apFrames[m_nFrames++] = &m_unused;
#if LUM_MATRIX_LANES_EIGHT
        if (m_nFrames == 8)
        {
            LumMatrixLanes::Orthonormalize8(m_apFrames);
            m_nFrames = 0;
            return;
        }
#endif
        for (size_t i = 0; i < m_nFrames; i += 4)
            LumMatrixLanes::Orthonormalize4(m_apFrames + i);
        m_nFrames = 0;
    }

#if LUM_MATRIX_LANES_EIGHT
    const size_t m_nLanes = LumMatrixLanes::HasEightLanes() ? 8 : 4;
#else
    const size_t m_nLanes = 4;
#endif
    LumMatrix3 m_unused;
    LumMatrix3* m_apFrames[8];
    size_t m_nFrames = 0;
};

#if !defined(__SSE2__)
// The found blends' frames orthonormalised, after all the searches. The points mostly lie on a
// stretch of the spine whose vertices share their frame, where every blend has the bits of the
// first: the first is orthonormalised alone and a frame with its bits takes its answer (the
// lanes give each frame the one-matrix answer). Any other frame is orthonormalised in a group
// of eight or four, whose square roots and divisions, one long chain each, overlap.
void OrthonormalizeBlendFrames(CBranchNode::SAttachBlend* aBlend, size_t nCount)
{
    size_t nFirst = 0;
    while (nFirst < nCount && !aBlend[nFirst].bFound)
        ++nFirst;
    if (nFirst == nCount)
        return;
    const LumMatrix3 blended = aBlend[nFirst].matFrame;
    OrthonormalizeAttachFrame(aBlend[nFirst].matFrame);
    const LumMatrix3 frame = aBlend[nFirst].matFrame;  // in locals: the frames' stores may alias them
    CFrameLanes lanes;
    for (size_t k = nFirst + 1; k < nCount; ++k)
    {
        if (!aBlend[k].bFound)
            continue;
        LumMatrix3& m = aBlend[k].matFrame;
        if (SameFrameWords(m, blended))
            m = frame;
        else
            lanes.Add(m);
    }
    lanes.Finish();
}
#else
// BlendSpineAt at every position and OrthonormalizeBlendFrames in one pass, with the same
// answers: the first found blend's frame is orthonormalised as soon as it is made, and each
// later blend's frame is compared with the first's bits in its lanes, taking the first's answer
// without being stored.
void BlendAndOrthonormalize(const SSpineVertex* pSpine, size_t nSpine, const float* afPosition,
                            CBranchNode::SAttachBlend* aBlend, size_t nSearchFrom, size_t nCount)
{
    size_t k = 0;
    for (; k < nCount; ++k)
    {
        BlendSpineAt(pSpine, nSpine, afPosition[k], aBlend[k], nSearchFrom);
        if (aBlend[k].bFound)
            break;
    }
    if (k == nCount)
        return;
    LumMatrix3& first = aBlend[k].matFrame;
    // The first's words 0 to 3, 1 to 4 and 5 to 8, as the blend's lanes hold them.
    const __m128i first0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first.m_af));
    const __m128i first1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first.m_af + 1));
    const __m128i first5 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first.m_af + 5));
    OrthonormalizeAttachFrame(first);
    const __m128 answer0 = _mm_loadu_ps(first.m_af), answer4 = _mm_loadu_ps(first.m_af + 4);
    const float answer8 = first.m_af[8];
    // The point's three words, then the answer from the fourth word on.
    auto storeAnswer = [&](CBranchNode::SAttachBlend& blend, __m128 position) {
        float* pOut = &blend.vecPoint.x;
        _mm_storeu_ps(pOut, position);
        _mm_storeu_ps(pOut + 3, answer0);
        _mm_storeu_ps(pOut + 7, answer4);
        pOut[11] = answer8;
    };
    // Where a segment's two frames have the same bits, each frame word blends to a + (+0 or -0)
    // by the sign of f (b - a is +0, or a NaN whatever f is): every finite f of one sign gives
    // the frame the same bits. The last such segment and sign whose blend had the first's bits
    // give that answer to a later point on them without its frame's blend. The search makes a
    // segment's first vertex from its last (FindSpineSegment), so the last alone names it; f is
    // finite with the noted sign where its bits, that sign bit cleared by the xor, lie below
    // infinity's.
    size_t nSameB = SIZE_MAX;
    uint32_t uiSameSign = 0;
    constexpr uint32_t kInfinityBits = 0x7F800000u;
    // The noted segment found without the search: FindSpineSegment from nSearchFrom stops at
    // vertex nSameB for a position x where no vertex before it passes its test (x - 1e-7 <= the
    // parameter; never a NaN parameter) and nSameB passes it: where the greatest parameter
    // other than NaN from nSearchFrom to nSameB - 1 (fBelow) lies below x - 1e-7. fBelow is
    // +infinity before a segment is noted and where the segment's parameters are equal (the
    // search's fraction is then 1, not the quotient): every point then takes the search.
    // sameFrom and sameStep: the segment's position lanes as BlendPositionLanes makes them, its
    // first vertex's and their difference to its last's.
    size_t nSameA = 0;
    __m128 sameFrom = _mm_setzero_ps(), sameStep = _mm_setzero_ps();
    float fBelow = std::numeric_limits<float>::infinity(), fSameTop = 0.0f, fSameFirst = 0.0f, fSameDifference = 0.0f;
    auto noteSame = [&](size_t a, size_t b, float f) {
        if (std::isfinite(f) && SameFrameWords(pSpine[a].m_matFrame, pSpine[b].m_matFrame))
        {
            nSameB = b;
            uiSameSign = NodeFloatToBits(f) & 0x80000000u;
            nSameA = a;
            fBelow = -std::numeric_limits<float>::infinity();
            for (size_t j = nSearchFrom; j < b; ++j)
                fBelow = std::max(fBelow, pSpine[j].m_fParameter);  // a NaN parameter leaves it
            fSameTop = pSpine[b].m_fParameter;
            fSameFirst = pSpine[a].m_fParameter;
            fSameDifference = fSameTop - fSameFirst;
            sameFrom = _mm_loadu_ps(reinterpret_cast<const float*>(&pSpine[a]) + kPositionWord);
            sameStep = _mm_sub_ps(_mm_loadu_ps(reinterpret_cast<const float*>(&pSpine[b]) + kPositionWord), sameFrom);
            if (fSameDifference == 0.0f)
                fBelow = std::numeric_limits<float>::infinity();
        }
    };
    noteSame(aBlend[k].a, aBlend[k].b, aBlend[k].f);
    CFrameLanes lanes;
    for (++k; k < nCount; ++k)
    {
        CBranchNode::SAttachBlend& blend = aBlend[k];
        size_t a = 0, b = 0;
        float f = 0.0f;
        const float x = afPosition[k];
        const float fTest = x - 1e-7f;
        if (fBelow < fTest && fTest <= fSameTop)
        {
            a = nSameA;
            b = nSameB;
            f = (x - fSameFirst) / fSameDifference;
            blend.bFound = true;
            blend.a = a;
            blend.b = b;
            blend.f = f;
            if ((NodeFloatToBits(f) ^ uiSameSign) < kInfinityBits)
            {
                // BlendPositionLanes' operations on the segment's lanes.
                storeAnswer(blend, _mm_add_ps(sameFrom, _mm_mul_ps(sameStep, _mm_set1_ps(f))));
                continue;
            }
        }
        else if (!FindBlendSegment(pSpine, nSpine, x, blend, nSearchFrom, a, b, f))
            continue;
        if (b == nSameB && (NodeFloatToBits(f) ^ uiSameSign) < kInfinityBits)
        {
            storeAnswer(blend, BlendPositionLanes(pSpine[a], pSpine[b], f));
            continue;
        }
        const SBlendLanes l = BlendLanes(pSpine[a], pSpine[b], f);
        const __m128i same = _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi32(_mm_castps_si128(l.frame0), first0),
                                                         _mm_cmpeq_epi32(_mm_castps_si128(l.frame1), first1)),
                                           _mm_cmpeq_epi32(_mm_castps_si128(l.frame5), first5));
        if (_mm_movemask_epi8(same) == 0xFFFF)
        {
            storeAnswer(blend, l.position);
            noteSame(a, b, f);
        }
        else
        {
            StoreBlendLanes(l, blend);
            lanes.Add(blend.matFrame);
        }
    }
    lanes.Finish();
}
#endif

}  // namespace

void CBranchNode::BlendAttachPoint(float fPosition, SAttachBlend& blend) const
{
    BlendSpineAt(m_sLod0.m_vSpine.data(), PlacedSpineCount(), fPosition, blend);
    if (blend.bFound)
        OrthonormalizeAttachFrame(blend.matFrame);
}

void CBranchNode::BlendAttachPoints4(const float* afPosition, SAttachBlend* aBlend, size_t nSearchFrom,
                                     size_t nCount) const
{
    // The spine's extent in locals: the blends' stores may alias the list for the compiler.
    const SSpineVertex* pSpine = m_sLod0.m_vSpine.data();
    const size_t nSpine = PlacedSpineCount();
#if defined(__SSE2__)
    BlendAndOrthonormalize(pSpine, nSpine, afPosition, aBlend, nSearchFrom, nCount);
#else
    for (size_t k = 0; k < nCount; ++k)
        BlendSpineAt(pSpine, nSpine, afPosition[k], aBlend[k], nSearchFrom);
    OrthonormalizeBlendFrames(aBlend, nCount);
#endif
}

namespace {

// The frame turned by fDegrees about its Z (RotateZ); with pKept, the kept turned frame where
// the frame's words and the degrees have the bits it was made from, else the turn kept there.
void TurnAttachFrame(LumMatrix3& frame, float fDegrees, CBranchNode::SKeptAttachTurn* pKept)
{
    if (pKept == nullptr)
    {
        frame.RotateZ(fDegrees);
        return;
    }
    float afFrom[10];
    static_assert(sizeof frame.m_af == 9 * sizeof(float), "nine words");
    std::memcpy(afFrom, frame.m_af, sizeof frame.m_af);
    std::memcpy(&afFrom[9], &fDegrees, sizeof fDegrees);
    if (pKept->bKept && SameWords<10>(afFrom, pKept->afFrom))
    {
        frame = pKept->turned;
        return;
    }
    frame.RotateZ(fDegrees);
    std::memcpy(pKept->afFrom, afFrom, sizeof afFrom);
    pKept->turned = frame;
    pKept->bKept = true;
}

}  // namespace

bool CBranchNode::FindAttachPointFromBlend(const SAttachBlend& blend, float fAngle, LumVector3& vecPosition,
                                           LumMatrix3& matFrame, LumMatrix3& matAttachFrame, float& fParameter,
                                           float& fRadius, CGenerator* pGenerator)
{
    if (!blend.bFound)
        return false;
    const SpineVertexList& v = m_sLod0.m_vSpine;
    const size_t a = blend.a, b = blend.b;
    const float f = blend.f;
    NoteSpineRead(this, a, b);
    vecPosition = blend.vecPoint;
    LumMatrix3 frame = blend.matFrame;
    matAttachFrame = frame;
    TurnAttachFrame(frame, fAngle * 360.0f, KeptAttachTurn());
    matFrame = frame;
    fParameter = v[a].m_fLength + (v[b].m_fLength - v[a].m_fLength) * f + m_fAttachParameter;
    fRadius = 0.85f * (v[a].m_fRadius + (v[b].m_fRadius - v[a].m_fRadius) * f);
    return PassesGeneratorMasks(vecPosition, matFrame, pGenerator);
}

float CBranchNode::GetRadiusAt(float fPosition, uint32_t, float& fSecondRadius) const
{
    const SpineVertexList& v = m_sLod0.m_vSpine;
    if ((m_sLod0.m_ucFlags & SBranchLodRecord::FLAG_NO_SKIN) != 0)
    {
        fSecondRadius = 0.0f;
        return 0.0f;
    }
    size_t a = 0, b = 0;
    float f = 0.0f;
    if (!FindSpineSegment(v, fPosition, a, b, f))
        return 0.0f;
    NoteSpineRead(this, a, b);
    fSecondRadius = 0.85f * (v[a].m_fSecondRadius + (v[b].m_fSecondRadius - v[a].m_fSecondRadius) * f);
    return 0.85f * (v[a].m_fRadius + (v[b].m_fRadius - v[a].m_fRadius) * f);
}

// ---- Records of the levels ----

SBranchLodRecord* CBranchNode::GetLodRecord(int nLodIndex)
{
    if (nLodIndex == 0)
        return &m_sLod0;
    if (nLodIndex > 0 && m_pLodRecords && static_cast<size_t>(nLodIndex) <= m_pLodRecords->size())
        return &(*m_pLodRecords)[nLodIndex - 1];
    return nullptr;
}

const SBranchLodRecord* CBranchNode::GetLodRecord(int nLodIndex) const
{
    return const_cast<CBranchNode*>(this)->GetLodRecord(nLodIndex);
}

int CBranchNode::GetSplitState() const { return m_sLod0.m_pSplitArms ? m_usSplitState : SPLIT_NONE; }

void CBranchNode::GetArmGeometry(int nArm, int nLodIndex, const SpineVertexList*& pSpine, const CNodeSkin*& pSkin,
                                 const CNodeSkin*& pBlendSkin, bool& bThin, bool& bBroken) const
{
    pSpine = nullptr;
    pSkin = nullptr;
    pBlendSkin = nullptr;
    bThin = true;
    bBroken = false;
    NoteWholeRead(this);
    const SBranchLodRecord* pRecord = GetLodRecord(nLodIndex);
    if (pRecord == nullptr)
        return;
    if (nArm == ARM_REVERSED)
    {
        // The base of the branch: the reversed spine over the same skin (its last point's
        // ring is the skin's first ring).
        pSpine = pRecord->m_pReversedSpine.get();
        if (pSpine != nullptr)
            pSkin = &pRecord->m_cSkin;
        return;
    }
    pSkin = &pRecord->m_cSkin;
    pBlendSkin = &pRecord->m_cBlendSkin;
    if (nArm != -1 && pRecord->m_pSplitArms && (nArm == 0 || nArm == 1))
    {
        pSpine = &(*pRecord->m_pSplitArms)[nArm];
        bThin = nArm == 0 ? m_bSplitArm0Thinner : !m_bSplitArm0Thinner;
        return;
    }
    pSpine = &pRecord->m_vSpine;
    bBroken = m_bBroken;
}

// ---- Clearing ----

void CBranchNode::ClearGeometry()
{
    m_pLodRecords.reset();
    m_sLod0.m_vSpine.clear();
    m_sLod0.m_cSkin.ResetCounts();
    m_sLod0.m_cBlendSkin.ResetCounts();
    if (m_pSubdivision)
        m_pSubdivision->m_cSkin.ResetCounts();
}

void CBranchNode::ResetPlacement()
{
    m_vSpineSamples.clear();
    m_pLodRecords.reset();
    if (m_pSubdivision)
        m_pSubdivision->m_cSkin.ResetCounts();
    SetBoundingBox(LumBoundingBox());
    m_bWeldActive = false;
    m_ucStateFlags &= ~STATE_VALID_POSITION;
    m_fSpineLength = 0.0f;
}

// ---------------------------------------------------------------------------------------------
// The kind

namespace {
// A branch gives a capsule along its base.
class CBranchCollision final : public CNodeCollision
{
public:
    bool GetCapsule(const CNode& node, float fEncompass, LumVector3& A, float& fDiameter, LumVector3& B) const override
    {
        return static_cast<const CBranchNode&>(node).GetBaseExtent(A, fDiameter, B, fEncompass);
    }
    bool GetSphere(const CNode&, LumVector3&, float&) const override { return false; }
};

const CBranchCollision kCollision{};
const TNodeLevels<CBranchNode> kLevels{};
const TNodeGeneratorEditing<CBranchNode> kGeneratorEditing{};
// The states of the node's properties.
const TNodeColumns<CBranchNode> kColumns{};
// A welded branch's subtree follows a re-placed parent; the children of a SubD branch with
// cage faces are placed one at a time.
const TNodePasses<CBranchNode> kPasses{};
// A SubD branch is a source of its ancestors' cage.
class CBranchSubdivision final : public CNodeSubdivision
{
public:
    CNode* GetCageNode(const CNode& node) const override { return Of(node).GetCageNode(); }
    bool HasSubdivisionSkin(const CNode& node) const override { return Of(node).IsSubdSkin(); }
    bool HasFailedCageAttach(const CNode& node) const override { return Of(node).HasFailedCageAttach(); }

private:
    static const CBranchNode& Of(const CNode& node) { return static_cast<const CBranchNode&>(node); }
};
const CBranchSubdivision kSubdivision{};
const TNodeChildren<CBranchNode> kChildren{};
// A branch shapes its bones ahead of the skeleton build.
const TNodeBones<CBranchNode> kBones{};
// A branch answers its children's wind and colour along its spine.
const TNodeWind<CBranchNode> kWind{};
// A branch grows along its full-grown spine; its children read its growth and season.
const TNodeGrowth<CBranchNode> kGrowth{};
// A branch gives the leaf-collision solve the faces of its skin.
const TNodeCollisionPass<CBranchNode> kCollisionPass{};
// A branch adds its "Season:Descendant offset" to the accumulated value its descendants read.
class CBranchPropertyTables : public TNodePropertyTables<CBranchNode>
{
public:
    int GetIncrementRecord() const override { return BranchValue::SEASON_DESCENDANT_OFFSET; }
};
const CBranchPropertyTables kPropertyTables{};
// The branch's handles, and its generators' buttons.
const TNodeHandles<CBranchNode, 0> kHandles{};
// A branch is drawn from its spine, with stroke settings of its own.
const TNodeHandDrawing<CBranchNode> kHandDrawing{};
// A branch builds its skins, packs and frees them, and gives a stitch its skin pair.
const TNodeGeometry<CBranchNode> kGeometry{};
constexpr SNodeKind kBranchKind{
    .m_uiFileId = 9,
    .m_szTypeName = "Branch",
    .m_szClassName = "CBranchNode",
    .m_szDisplayName = "Branch",
    .m_classId = LumMakeTypeId(0x3c1a7b52u, 0x4b8e0f61u, 0x9d24c3e7u, 0x51f6a08bu),
    .m_pfnCreate = &CreateNodeOfKind<CBranchNode>,
    .m_szIcon = "generator_branch_node.tga",
    .m_uiFlags = NODE_KIND_TAKES_CHILDREN | NODE_KIND_WIND_BRANCH | NODE_KIND_READS_ANCESTOR_SKINS | NODE_KIND_BRANCH_WIND | NODE_KIND_SEEDS_BY_KEY,
    .m_pPropertyTables = &kPropertyTables,
    .m_pCollision = &kCollision,
    .m_pLevels = &kLevels,
    .m_pColumns = &kColumns,
    .m_pPasses = &kPasses,
    .m_pSubdivision = &kSubdivision,
    .m_pChildren = &kChildren,
    .m_pBones = &kBones,
    .m_pWind = &kWind,
    .m_pGrowth = &kGrowth,
    .m_pCollisionPass = &kCollisionPass,
    .m_pHandles = &kHandles,
    .m_pHandDrawing = &kHandDrawing,
    .m_pGeneratorEditing = &kGeneratorEditing,
    .m_pGeometry = &kGeometry,
};
} // namespace

const SNodeKind& BranchKind()
{
    return kBranchKind;
}

const SNodeKind& CBranchNode::GetKind() const
{
    return kBranchKind;
}
