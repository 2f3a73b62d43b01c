// The spine of a level-of-detail record: how many length segments it gets and where they lie
// along the master spine, the weld lead-in, frame alignment and smoothing, the removal of
// nearly straight vertices, the wind data and the vertex colours.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "dadedor/branch/BranchKeptAngles.h"
#include "dadedor/branch/BranchNode.h"
#include "dadedor/branch/BranchSpineChords.h"
#include "dadedor/branch/BranchSpineSample.h"
#include "dadedor/node_core/CachePrefetch.h"
#include "dadedor/node_core/GeometryHelpers.h"
#include "dadedor/node_core/NodeSubdivision.h"
#include "lumcommon_source/LumCpuFeatures.h"
#include "lumcommon_source/LumMatrixLanes.h"
#include "lumcommon_source/LumSaturate.h"

namespace {

// Inserts x before the first entry greater than it (at index 1 at the earliest), drops every
// entry after it and, when the gap to the entry before is below 0.5 / (size before the
// insertion) and the index is above 2, removes that entry.
void InsertStop(std::vector<float>& vList, float x, bool bAtLeastOne)
{
    if (vList.empty())
        return;
    const size_t n = vList.size();
    size_t i = static_cast<size_t>(std::upper_bound(vList.begin(), vList.end(), x) - vList.begin());
    if (bAtLeastOne && i == 0)
        i = 1;
    vList.insert(vList.begin() + static_cast<std::ptrdiff_t>(i), x);
    vList.resize(i + 1);
    if (i > 2 && i < vList.size() && vList[i] - vList[i - 1] < 0.5f / static_cast<float>(n))
        vList.erase(vList.begin() + static_cast<std::ptrdiff_t>(i - 1));
}

// The turns' angles, kept per thread.
thread_local BranchKeptAngles::CKeptAngles t_keptAngles;

// Rotates the frame about the unit axis by the angle of the cosine (AngleOfCosine's) so that
// its Z row points along a chord (the frame is not orthonormalised afterwards). Out of line:
// about a fifth of the vertices turn.
__attribute__((noinline)) void TurnZRowBy(LumMatrix3& frame, LumVector3 axis, float fCosine)
{
    const BranchKeptAngles::STurn turn = t_keptAngles.Get(fCosine);
    if (turn.fAngle <= 0.0f)
        return;
    TimesAxisRotationOfTurn(frame, axis, turn.fAngle, turn.fCos, turn.fSin);
}

// The words a turn reads: the frame's nine, the axis and the cosine.
void TurnWords(const LumMatrix3& frame, LumVector3 axis, float fCosine, float (&afWords)[13])
{
    std::memcpy(afWords, frame.m_af, sizeof frame.m_af);
    afWords[9] = axis.x, afWords[10] = axis.y, afWords[11] = axis.z, afWords[12] = fCosine;
}

// Whether afKept holds the words of the turn (TurnWords), bit for bit.
inline bool SameTurnWords(const float (&afKept)[13], const LumMatrix3& frame, LumVector3 axis, float fCosine)
{
#if defined(__SSE2__)
    const auto words = [](const float* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    const __m128i last = _mm_castps_si128(_mm_setr_ps(frame.m_af[8], axis.x, axis.y, axis.z));
    const __m128i same = _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi32(words(afKept), words(frame.m_af)),
                                                     _mm_cmpeq_epi32(words(afKept + 4), words(frame.m_af + 4))),
                                       _mm_cmpeq_epi32(words(afKept + 8), last));
    return _mm_movemask_epi8(same) == 0xFFFF && NodeFloatToBits(afKept[12]) == NodeFloatToBits(fCosine);
#else
    float afWords[13];
    TurnWords(frame, axis, fCosine, afWords);
    return std::memcmp(afKept, afWords, sizeof afWords) == 0;
#endif
}

// TurnZRowBy, its words and turned frame kept as the build's turn nTurn.
__attribute__((noinline)) void TurnAndKeep(LumMatrix3& frame, LumVector3 axis, float fCosine, SKeptSpineTurns& kept,
                                           size_t nTurn)
{
    SKeptSpineTurns::STurn& turn = kept.aTurns[nTurn];
    TurnWords(frame, axis, fCosine, turn.afWords);
    TurnZRowBy(frame, axis, fCosine);
    turn.matTurned = frame;
    kept.nKept = std::max(kept.nKept, nTurn + 1);
}

// TurnZRowBy, or the turned frame kept for the build's turn of this number where that turn read
// the same words (kept otherwise, while the record has room).
__attribute__((noinline)) void TurnZRowKept(LumMatrix3& frame, LumVector3 axis, float fCosine, SKeptSpineTurns& kept)
{
    const size_t nTurn = kept.nNext++;
    if (nTurn >= SKeptSpineTurns::kTurns)
        return TurnZRowBy(frame, axis, fCosine);
    const SKeptSpineTurns::STurn& turn = kept.aTurns[nTurn];
    if (nTurn < kept.nKept && SameTurnWords(turn.afWords, frame, axis, fCosine))
        frame = turn.matTurned;
    else
        TurnAndKeep(frame, axis, fCosine, kept, nTurn);
}

// Turns the frames of the turning lanes nTurning of the chords of four vertices from pVertices
// so that each Z row points along its chord: by the angle between them (AngleBetween's) about
// the lane's axis or, where that is zero (opposite directions), about the frame's X row. With
// pKept, through the kept turns.
inline void TurnZRows(SSpineVertex* pVertices, const SSpineChords4& chords, unsigned nTurning, SKeptSpineTurns* pKept)
{
    for (unsigned m = nTurning; m != 0; m &= m - 1)
    {
        const int k = __builtin_ctz(m);
        LumVector3 axis{chords.afAxis[0][k], chords.afAxis[1][k], chords.afAxis[2][k]};
        if (((chords.nZeroAxis >> k) & 1) != 0)
        {
            axis = pVertices[k].m_matFrame.GetRow(0).Normalized();
            if (axis == LumVector3{})
                continue;  // no turn at all
        }
        if (pKept != nullptr)
            TurnZRowKept(pVertices[k].m_matFrame, axis, chords.afCosine[k], *pKept);
        else
            TurnZRowBy(pVertices[k].m_matFrame, axis, chords.afCosine[k]);
    }
}

// The vertices pVertices to pVertices + n - 1, held by a list, set to the default vertex.
#if defined(SYLVA_SPINE_SAMPLES_AVX)
// The 43 words in five 256-bit stores (words 0 to 39) and one 128-bit store (words 39 to 42,
// word 39 written twice).
__attribute__((target("avx"))) void DefaultVerticesAvx(SSpineVertex* pVertices, size_t n)
{
    static_assert(sizeof(SSpineVertex) == 43 * sizeof(float), "43 words a vertex");
    const SSpineVertex vertex;
    const char* const pFrom = reinterpret_cast<const char*>(&vertex);
    __m256i aWords[5];
    for (int r = 0; r < 5; ++r)
        aWords[r] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pFrom + 32 * r));
    const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pFrom + sizeof(SSpineVertex) - 16));
    for (size_t i = 0; i < n; ++i)
    {
        char* const pTo = reinterpret_cast<char*>(pVertices + i);
        for (int r = 0; r < 5; ++r)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(pTo + 32 * r), aWords[r]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pTo + sizeof(SSpineVertex) - 16), last);
    }
}
#endif

void DefaultVertices(SSpineVertex* pVertices, size_t n)
{
#if defined(SYLVA_SPINE_SAMPLES_AVX)
    if (LumCpu::HasAvx())
        return DefaultVerticesAvx(pVertices, n);
#endif
    std::fill_n(pVertices, n, SSpineVertex{});
}

// The list made n default vertices: those it holds set in place (DefaultVertices), the rest
// made by the list; its block is kept.
void MakeDefaultVertices(SpineVertexList& vVertices, size_t n)
{
    if (vVertices.capacity() < n)
    {
        vVertices.clear();
        vVertices.reserve(n);
    }
    if (vVertices.size() > n)
        vVertices.resize(n);
    DefaultVertices(vVertices.data(), vVertices.size());
    vVertices.resize(n);
}

// BuildSpine's walk over the vertices of a spine of n >= 2: each vertex's running length (its
// segments' lengths added in order) and the box (the vertices in order), and each frame turned
// onto the chord through its neighbours (TurnZRows); the spine's length. The same steps in the
// plain and the AVX build (VEX forms of the same operations, no fused ones); without SSE2 all
// the lengths first, then the chords four at a time (SpineChords4).
__attribute__((always_inline)) inline float WalkSpineChordsInLine(SSpineVertex* const pSpine, const size_t n,
                                                                  CPointBox& box, SKeptSpineTurns* const pKeptTurns)
{
    CPointBox points = box;
    float fLength = 0.0f;
    const auto addSegment = [&](size_t j, float fSegment) __attribute__((always_inline))
    {
        fLength += fSegment;
        pSpine[j].m_fLength = fLength;
        points.IncludeWords123(&pSpine[j].m_afWind[11]);
    };
    const auto turn = [&](size_t j, const SSpineChords4& chords, size_t nLanes) __attribute__((always_inline))
    {
        if (const unsigned nTurning = static_cast<unsigned>(chords.nTurning) & ((1u << nLanes) - 1); nTurning != 0)
            TurnZRows(&pSpine[j], chords, nTurning, pKeptTurns);
    };
#if defined(__SSE2__)
    // The vertices four at a time. A group's "to" positions are its vertices' next ones (the
    // last vertex's own at the end); its "from" positions, the ones before, are the last two
    // "to"s of the group before and its own first two (vertex 0's own first), so each group
    // loads four positions and four Z rows. Past the last vertex the lanes repeat it. The
    // "to"s are the ends of the segments of vertices j + 1 to j + 4, whose starts are the
    // last "to" of the group before and the group's own first three.
    constexpr size_t kVertexWords = sizeof(SSpineVertex) / sizeof(float);
    static_assert(sizeof(SSpineVertex) % sizeof(float) == 0, "a vertex is whole words");
    static_assert(offsetof(SSpineVertex, m_vecPosition) + 4 * sizeof(float) <= sizeof(SSpineVertex) &&
                      offsetof(SSpineVertex, m_matFrame) == 0 && sizeof(LumMatrix3) == 9 * sizeof(float),
                  "a position and a Z row are followed by a word of their vertex");
    // Words nWord to nWord + 2 of vertices i to i + 3 in lanes; with bPast, the last vertex
    // past it (only the last group reaches past it, so the others load without the clamps).
    const auto lanesOf = [&](size_t i, size_t nWord, bool bPast, __m128(&r)[3]) __attribute__((always_inline))
    {
        const size_t m = n - 1;
        const float* p = pSpine[0].m_matFrame.m_af + nWord;
        const auto at = [&](size_t q) { return p + (bPast ? std::min(q, m) : q) * kVertexWords; };
        __m128 r0 = _mm_loadu_ps(at(i));
        __m128 r1 = _mm_loadu_ps(at(i + 1));
        __m128 r2 = _mm_loadu_ps(at(i + 2));
        __m128 r3 = _mm_loadu_ps(at(i + 3));
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        r[0] = r0, r[1] = r1, r[2] = r2;
    };
    constexpr size_t kPositionWord = offsetof(SSpineVertex, m_vecPosition) / sizeof(float);
    constexpr size_t kZRowWord = 6;
    __m128 before[3];
    for (int c = 0; c < 3; ++c)
        before[c] = _mm_set1_ps((&pSpine[0].m_vecPosition.x)[c]);
    const auto group = [&](size_t j, bool bPast) __attribute__((always_inline))
    {
        __m128 to[3], z[3], from[3], d[3];
        lanesOf(j + 1, kPositionWord, bPast, to);
        lanesOf(j, kZRowWord, bPast, z);
        for (int c = 0; c < 3; ++c)
        {
            from[c] = _mm_shuffle_ps(before[c], to[c], _MM_SHUFFLE(1, 0, 3, 2));
            // [before 3, to 0, to 1, to 2]: the segments' starts.
            const __m128 start = _mm_shuffle_ps(_mm_shuffle_ps(before[c], to[c], _MM_SHUFFLE(0, 0, 3, 3)), to[c],
                                                _MM_SHUFFLE(2, 1, 2, 0));
            d[c] = _mm_sub_ps(to[c], start);
        }
        float afSegment[4];
        _mm_storeu_ps(afSegment, _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(d[0], d[0]), _mm_mul_ps(d[1], d[1])),
                                                        _mm_mul_ps(d[2], d[2]))));
        const size_t nSegments = bPast ? n - 1 - j : 4;
        for (size_t k = 0; k < nSegments; ++k)
            addSegment(j + 1 + k, afSegment[k]);
        turn(j, SpineChordsOfLanes(from[0], from[1], from[2], to[0], to[1], to[2], z[0], z[1], z[2]),
             bPast ? n - j : 4);
        for (int c = 0; c < 3; ++c)
            before[c] = to[c];
    };
    // The groups whose "to" lanes (j + 1 to j + 4) are all vertices, then the last group.
    size_t j = 0;
    for (; j + 4 < n; j += 4)
        group(j, false);
    group(j, true);
#else
    for (size_t j = 1; j < n; ++j)
        addSegment(j, (pSpine[j].m_vecPosition - pSpine[j - 1].m_vecPosition).Length());
    // The chords of the four vertices from j on; past the last vertex (bPast) the lanes
    // repeat it.
    const auto chordsFrom = [&](size_t j, bool bPast) {
        const float* apFrom[4];
        const float* apTo[4];
        const float* apZ[4];
        for (size_t k = 0; k < 4; ++k)
        {
            const size_t i = bPast ? std::min(j + k, n - 1) : j + k;
            apFrom[k] = &pSpine[i == 0 ? 0 : i - 1].m_vecPosition.x;
            apTo[k] = &pSpine[i + 1 < n ? i + 1 : i].m_vecPosition.x;
            apZ[k] = &pSpine[i].m_matFrame.m_af[6];
        }
        return SpineChords4(apFrom, apTo, apZ);
    };
    size_t j = 0;
    for (; j + 4 <= n; j += 4)
        turn(j, chordsFrom(j, false), 4);
    if (j < n)
        turn(j, chordsFrom(j, true), n - j);
#endif
    box = points;
    return fLength;
}

#if defined(SYLVA_SPINE_SAMPLES_AVX)
__attribute__((target("avx"), noinline)) float WalkSpineChordsAvx(SSpineVertex* pSpine, size_t n, CPointBox& box,
                                                                  SKeptSpineTurns* pKeptTurns)
{
    return WalkSpineChordsInLine(pSpine, n, box, pKeptTurns);
}
#endif

// WalkSpineChordsInLine, in its AVX build where the processor has AVX.
float WalkSpineChords(SSpineVertex* pSpine, size_t n, CPointBox& box, SKeptSpineTurns* pKeptTurns)
{
#if defined(SYLVA_SPINE_SAMPLES_AVX)
    if (LumCpu::HasAvx())
        return WalkSpineChordsAvx(pSpine, n, box, pKeptTurns);
#endif
    return WalkSpineChordsInLine(pSpine, n, box, pKeptTurns);
}

// Whether ApplyVertexColors gives every vertex plain white (no vertex colours, no wind colour).
bool PlainWhiteVertexColors(bool bVertexColors, int nWindMode)
{
    return !bVertexColors && nWindMode != 8;
}

uint32_t PackColor(float r, float g, float b)
{
    auto byte = [](float c) {
        c = std::isfinite(c) ? std::min(std::max(c, 0.0f), 1.0f) : 0.0f;
        return static_cast<uint32_t>(c * 255.0f);
    };
    return byte(r) | (byte(g) << 8) | (byte(b) << 16) | 0xFF000000u;
}

}  // namespace

void CBranchNode::BuildSpine(SBranchLodRecord& record, float fLodFraction)
{
    using namespace BranchValue;
    const bool bLod0 = &record == &m_sLod0;
    LumBoundingBox box;
    // The spine's block, last written a compute ago, asked for at its last length while the
    // segments are counted, unless the placement just asked for the level-0 block.
    if (!(bLod0 && std::exchange(m_bSpineBlockAsked, false)))
        CachePrefetch::Elements(record.m_vSpine.data(), record.m_vSpine.size());
    record.m_fLength = 0.0f;

    // Segment count.
    const float C = SampleCurve(DYNAMIC_LOD_LENGTH_SEGMENTS, fLodFraction);
    const float fSize = GetSizeScalar();
    const double W = fSize != 0.0f ? static_cast<double>(m_fSpineLength) / fSize : 0.0;
    double D = std::trunc(static_cast<double>(GetIntValue(LENGTH_SEGMENTS_ABSOLUTE)) * C) +
               std::trunc(static_cast<double>(GetFloatValue(LENGTH_SEGMENTS_RELATIVE)) * W * C);
    if (!ChildrenFollowParentSegments())
        D = std::trunc(D * SampleCurve(RESOLUTION_LENGTH, GetModelSettings().m_fResolution));
    if (!(D >= 1.0))
        D = 1.0;
    if (D > kMaxSpineSegments)
        D = kMaxSpineSegments;

    // Parameter list along the master spine: the distribution read in place (no other is asked
    // for below), or, to be changed, the thread's copy (only this build reads it, and no build
    // runs inside another on a thread).
    const std::vector<float>& vDistribution = m_aValues[LENGTH_SEGMENTS_ABSOLUTE].Distribution(
        static_cast<unsigned int>(D), const_cast<LumBezierSpline*>(ProfileCurve(LENGTH_SEGMENTS_ABSOLUTE)), m_vEdits);
    const std::vector<float>* pParameters = &vDistribution;
    if (vDistribution.size() < 2 || m_bBroken || (m_fCutPoint != -1.0f && m_fCutPoint < vDistribution.back()))
    {
        static thread_local std::vector<float> t_vList;
        std::vector<float>& vCopy = t_vList;
        vCopy = vDistribution;
        if (vCopy.size() < 2)
            vCopy = {0.0f, 1.0f};
        if (m_bBroken)
            InsertStop(vCopy, m_fBreakPoint, false);
        if (m_fCutPoint != -1.0f && !vCopy.empty() && m_fCutPoint < vCopy.back())
        {
            if (m_bBroken && m_fCutPoint < m_fBreakPoint)
                m_bBroken = false;
            InsertStop(vCopy, m_fCutPoint, true);
        }
        pParameters = &vCopy;
    }
    const std::vector<float>& vList = *pParameters;

    // Resampling.
    SpineVertexList& spine = record.m_vSpine;
    if (!m_vSpineSamples.empty())
    {
        const int Z = static_cast<int>(m_vSpineSamples.size()) - 1;
        const int d = std::min(std::max(m_nFirstMasterIndex, 0), Z);
        const SBranchSpineSample& first = m_vSpineSamples[d];
        // The weld's lead-in: nLead vertices of sample d's frame from the weld's centre towards
        // sample d's position.
        size_t nLead = 0;
        SBranchWeld* const pWeld = ActiveWeld();
        if (pWeld != nullptr && IsWelded())
        {
            const double fLead = std::trunc(static_cast<double>(GetFloatValue(WELD_SCALAR)) *
                                            static_cast<double>(pWeld->RingCount()) * GetFloatValue(WELDING_OFFSET));
            int n = (std::isfinite(fLead) && fLead < kMaxSpineSegments) ? static_cast<int>(fLead) / 2 : kMaxSpineSegments / 2;
            if (n < 2)
                n = 2;
            pWeld->m_nWeldSegments = n;
            nLead = static_cast<size_t>(fLodFraction > 0.0f ? 2 : n);
        }
        const size_t nList = vList.size();
        // The lead-in and the resampled vertices made at their defaults in one go, over the
        // last build's where it made as many, then given their frames and positions in place;
        // the resampled frames are blended first and orthonormalised after.
        MakeDefaultVertices(spine, nLead + nList);
        for (size_t j = 0; j < nLead; ++j)
        {
            spine[j].m_matFrame = first.m_matFrame;
            spine[j].m_vecPosition = pWeld->m_vecCentre + (first.m_vecPosition - pWeld->m_vecCentre) *
                                                              (static_cast<float>(j) / static_cast<float>(nLead));
        }
        const size_t nResampledFirst = nLead;
        SSpineVertex* const pResampled = spine.data() + nResampledFirst;
        pResampled[0].m_matFrame = first.m_matFrame;
        pResampled[0].m_vecPosition = first.m_vecPosition;
        if (!ResampleSpineOfOneFrame(m_vSpineSamples.data(), d, Z, vList.data(), nList, pResampled, m_keptSpineFrame))
        {
            ResampleSpine(m_vSpineSamples.data(), d, Z, vList.data(), nList, pResampled);
            OrthonormalizeSpineFrames(spine.data(), nResampledFirst + 1, spine.size());
        }
    }
    else
    {
        spine.clear();
    }

    static_assert(offsetof(SSpineVertex, m_vecPosition) == offsetof(SSpineVertex, m_afWind) + 12 * sizeof(float),
                  "the position follows the wind words");
    CPointBox points{box};
    if (!spine.empty())
        points.IncludeWords123(&spine[0].m_afWind[11]);
    if (spine.size() >= 2)
    {
        // A level-0 build's frames turn through the branch's kept turns.
        SKeptSpineTurns* const pKeptTurns = bLod0 ? &m_keptSpineTurns : nullptr;
        if (pKeptTurns != nullptr)
            pKeptTurns->nNext = 0;
        const size_t n = spine.size();
        SSpineVertex* const pSpine = spine.data();
        const float fLength = WalkSpineChords(pSpine, n, points, pKeptTurns);
        record.m_fLength = fLength;
        const float T = m_bBroken ? m_fSpineLength : fLength;
        // ApplyVertexColors' plain white is written here with the parameters (nothing before it
        // writes a colour or makes a vertex). Every vertex holds the default colour so far, and
        // the other colour modes write that default again.
        const SModelSettings settings = GetModelSettings();
        const uint32_t uiColor =
            PlainWhiteVertexColors(settings.m_bVertexColors, settings.m_nWindMode) ? 0xFFFFFFFFu : SSpineVertex{}.m_uiColor;
        const auto parameter = [&](SSpineVertex& v) __attribute__((always_inline)) {
            v.m_fParameter = T != 0.0f ? v.m_fLength / T : 0.0f;
            v.m_uiColor = uiColor;
        };
        // Four vertices a step, then the rest.
        size_t k = 0;
        for (; k + 4 <= n; k += 4)
            for (size_t q = 0; q < 4; ++q)
                parameter(pSpine[k + q]);
        for (; k < n; ++k)
            parameter(pSpine[k]);
        if (m_fCutPoint >= 0.0f && m_fCutPoint < m_fBreakPoint)
        {
            const float L = spine.back().m_fLength;
            for (SSpineVertex& v : spine)
                v.m_fParameter = L != 0.0f ? v.m_fLength / L : 0.0f;
        }
        const float s = GetFloatValue(SKIN_SMOOTH);
        if (s > 0.0f && n > 2)
        {
            std::vector<LumVector3> vDirections(n);
            for (int nPass = 0; nPass < 3; ++nPass)
            {
                for (size_t j = 1; j + 1 < n; ++j)
                {
                    const LumVector3 own = spine[j].m_matFrame.GetRow(2);
                    const LumVector3 sum = spine[j - 1].m_matFrame.GetRow(2) + own + spine[j + 1].m_matFrame.GetRow(2);
                    vDirections[j] = sum.Length() < 0.1f ? own : (own + (sum.Normalized() - own) * s).Normalized();
                }
                for (size_t j = 1; j + 1 < n; ++j)
                    AlignFrameToDirection(vDirections[j], LumVector3{0.0f, 0.0f, 1.0f}, spine[j].m_matFrame);
            }
        }
    }
    else
    {
        spine.clear();
    }
    if (bLod0)
        box = points.Box();

    OptimizeSpine(record, fLodFraction);

    const int nMode = GetModelSettings().m_nWindMode;
    if (nMode >= 0 && nMode <= 5)
        ApplyLegacyWindData(record);
    else if (nMode == 6)
        ApplySingleLevelWindData(record);
    else if (nMode == 7 || nMode == 8)
        ApplyWindLevel(record);

    ApplyVertexColors(record);

    if (IsSubdSkin() && !m_pHandDrawn)
        if (CNode* pParent = GetParentNode(); HasSubdivisionSkin(pParent))
        {
            const float fLimit = GetFloatValue(SUBDIVISION_SMOOTH) * m_fBranchRadius;
            size_t nDrop = 0;
            while (spine.size() - nDrop > 2 && spine[nDrop].m_fLength < fLimit)
                ++nDrop;
            spine.erase(spine.begin(), spine.begin() + static_cast<std::ptrdiff_t>(nDrop));
        }

    if (bLod0)
        SetBoundingBox(box);
    if (spine.empty())
        QueueMessage("1Empty spine");
}

void CBranchNode::OptimizeSpine(SBranchLodRecord& record, float fLodFraction)
{
    using namespace BranchValue;
    SpineVertexList& spine = record.m_vSpine;
    if (spine.size() < 3)
        return;
    // The curve's sample is finite: without a level-of-detail amount the product is a zero,
    // which no threshold above 0 takes from the other term.
    const float fLodAmount = GetFloatValue(DYNAMIC_LOD_OPTIMIZATION);
    const float fThreshold =
        15.0f * std::max(GetFloatValue(LENGTH_OPTIMIZATION),
                         fLodAmount == 0.0f ? 0.0f : fLodAmount * SampleCurve(DYNAMIC_LOD_OPTIMIZATION, fLodFraction));
    if (!(fThreshold > 0.0f))
        return;
    size_t nStart = 1;
    if (SBranchWeld* pWeld = ActiveWeld(); pWeld != nullptr && IsWelded())
        nStart = static_cast<size_t>(std::max(pWeld->m_nWeldSegments, 0)) + 1;
    // Kept vertices move down in place (vertex 0 always stays), so the spine keeps its storage.
    size_t nKept = 0;
    for (size_t i = 0; i < spine.size(); ++i)
    {
        if (i >= nStart && i + 1 < spine.size())
        {
            const float fAngle = AngleBetween(spine[nKept - 1].m_matFrame.GetRow(2), spine[i].m_matFrame.GetRow(2));
            if (fAngle < SampleCurve(LENGTH_OPTIMIZATION, spine[i].m_fParameter) * fThreshold)
                continue;
        }
        if (nKept != i)
            spine[nKept] = spine[i];
        ++nKept;
    }
    spine.erase(spine.begin() + static_cast<std::ptrdiff_t>(nKept), spine.end());
}

void CBranchNode::GetVertexColorAt(float afColor[3], float fParameter, bool bUseLastVertex) const
{
    afColor[0] = afColor[1] = afColor[2] = 0.0f;
    const SpineVertexList& v = m_sLod0.m_vSpine;
    auto unpack = [afColor](uint32_t c) {
        for (int k = 0; k < 3; ++k)
            afColor[k] = static_cast<float>((c >> (8 * k)) & 0xFFu) / 255.0f;
    };
    if (v.empty())
    {
        NoteWholeRead(this);
        if (const CBranchNode* pParent = dynamic_cast<const CBranchNode*>(GetParentNode()))
            pParent->GetVertexColorAt(afColor, GetClampedStartPercent(), m_pHandDrawn != nullptr);
        return;
    }
    if (bUseLastVertex)
    {
        NoteSpineRead(this, v.size() - 1, v.size() - 1);
        unpack(v.back().m_uiColor);
        return;
    }
    for (size_t j = 0; j < v.size(); ++j)
        if (fParameter - 1e-7f <= v[j].m_fParameter)
        {
            const size_t p = j == 0 ? 0 : j - 1;
            NoteSpineRead(this, p, j);
            const float d = v[j].m_fParameter - v[p].m_fParameter;
            const float f = d != 0.0f ? (fParameter - v[p].m_fParameter) / d : 1.0f;
            float a[3], b[3];
            unpack(v[p].m_uiColor);
            std::copy(afColor, afColor + 3, a);
            unpack(v[j].m_uiColor);
            std::copy(afColor, afColor + 3, b);
            for (int k = 0; k < 3; ++k)
                afColor[k] = a[k] + (b[k] - a[k]) * f;
            return;
        }
}

void CBranchNode::ApplyVertexColors(SBranchLodRecord& record)
{
    using namespace BranchValue;
    const SModelSettings settings = GetModelSettings();
    float afParent[3] = {0.0f, 0.0f, 0.0f};
    auto askParent = [&]() {
        if (const CBranchNode* pParent = dynamic_cast<const CBranchNode*>(GetParentNode()))
            pParent->GetVertexColorAt(afParent, GetClampedStartPercent(), m_pHandDrawn != nullptr);
    };
    if (settings.m_bVertexColors)
    {
        const int aStyle[3] = {GetEnumValue(VERTEX_COLOR_RED_STYLE), GetEnumValue(VERTEX_COLOR_GREEN_STYLE),
                               GetEnumValue(VERTEX_COLOR_BLUE_STYLE)};
        const int aValue[3] = {VERTEX_COLOR_RED_VALUE, VERTEX_COLOR_GREEN_VALUE, VERTEX_COLOR_BLUE_VALUE};
        if (aStyle[0] == 1 || aStyle[1] == 1 || aStyle[2] == 1)
            askParent();
        float afValue[3];
        for (int k = 0; k < 3; ++k)
            afValue[k] = GetFloatValue(aValue[k]);
        for (SSpineVertex& v : record.m_vSpine)
        {
            float c[3];
            for (int k = 0; k < 3; ++k)
                c[k] = SampleCurve(aValue[k], v.m_fParameter) * afValue[k] + (aStyle[k] == 1 ? afParent[k] : 0.0f);
            v.m_uiColor = PackColor(c[0], c[1], c[2]);
        }
        return;
    }
    if (settings.m_nWindMode == 8)
    {
        askParent();
        const bool bApply = GetBoolValue(WIND_APPLY);
        const float fGreen = m_nWindLevel == 1 ? GetFloatValue(VERTEX_COLOR_HIDDEN_GREEN) : afParent[1];
        const float fWeight = GetFloatValue(WIND_WEIGHT);
        for (SSpineVertex& v : record.m_vSpine)
        {
            if (bApply)
            {
                const float b = afParent[2];
                v.m_uiColor = PackColor(0.0f, fGreen, b + (0.0f - b) * fWeight * SampleCurve(WIND_WEIGHT, v.m_fParameter));
            }
            else
                v.m_uiColor = PackColor(afParent[0], afParent[1], afParent[2]);
        }
        return;
    }
    // Plain white (PlainWhiteVertexColors): BuildSpine wrote it with the parameters.
}
