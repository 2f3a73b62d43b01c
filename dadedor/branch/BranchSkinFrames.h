#pragma once
// The per-vertex frames of a branch skin: the frame of a ring vertex from its ring tangent and
// the vector between the neighbouring rings, and a welded vertex's frame turned towards its
// target. Plain values, safe on any thread.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "dadedor/node_core/SkinVertex.h"
#include "lumcommon_source/LumVector.h"

#if defined(__GNUC__) && defined(__x86_64__)
#define SKIN_FRAMES_WIDE_PATH 1
#else
#define SKIN_FRAMES_WIDE_PATH 0
#endif

namespace SkinFrames {

// v / |v|, or v itself when its length is not above 0 (NaN included).
inline LumVector3 UnitOrSame(const LumVector3& v)
{
    const float len = v.Length();
    return len > 0.0f ? v * (1.0f / len) : v;
}

// Row 1 of a frame (rows at m[0..8]) after LumMatrix3::RotateZ by the angle whose cosine and
// sine RotateZ computes as c and s (row 0 of the identity so turned): the rotation's row
// (-s, c, 0) times the frame, each sum from 0 in RotateZ's order, so that both give the same
// bits. A tip ring's tangent, without the other two rows.
inline LumVector3 TurnedRow1(const float* m, float c, float s)
{
    const auto word = [&](int j) { return ((0.0f + -s * m[j]) + c * m[3 + j]) + 0.0f * m[6 + j]; };
    return {word(0), word(1), word(2)};
}

// Rows 0-2 of a tip ring's nSamples lanes (row c at pRow + c uStride): lane k TurnedRow1(m,
// pTurn[2 k], pTurn[2 k + 1]). Four lanes at a time where there are four or more, the last four
// overlapping: the same operations (the negated sine's sign bit flipped), so the same bits.
inline void TurnedRows(const float* m, const float* pTurn, int nSamples, float* pRow, size_t uStride)
{
#if defined(__SSE2__)
    if (nSamples >= 4)
    {
        __m128 am[9];
        for (int j = 0; j < 3; ++j)
        {
            am[j] = _mm_set1_ps(m[j]);
            am[3 + j] = _mm_set1_ps(m[3 + j]);
            am[6 + j] = _mm_set1_ps(0.0f * m[6 + j]);
        }
        const __m128 sign = _mm_set1_ps(-0.0f), zero = _mm_setzero_ps();
        const auto group = [&](int k) {
            // Four (cosine, sine) pairs as a row of cosines and one of negated sines.
            const __m128 a = _mm_loadu_ps(pTurn + 2 * k), b = _mm_loadu_ps(pTurn + 2 * k + 4);
            const __m128 c = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
            const __m128 ns = _mm_xor_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)), sign);
            for (int j = 0; j < 3; ++j)
            {
                const __m128 w = _mm_add_ps(_mm_add_ps(_mm_add_ps(zero, _mm_mul_ps(ns, am[j])), _mm_mul_ps(c, am[3 + j])),
                                            am[6 + j]);
                _mm_storeu_ps(pRow + static_cast<size_t>(j) * uStride + static_cast<size_t>(k), w);
            }
        };
        for (int k = 0; k + 4 < nSamples; k += 4)
            group(k);
        group(nSamples - 4);
        return;
    }
#endif
    for (int k = 0; k < nSamples; ++k)
    {
        const LumVector3 tangent = TurnedRow1(m, pTurn[2 * k], pTurn[2 * k + 1]);
        for (int j = 0; j < 3; ++j)
            pRow[static_cast<size_t>(j) * uStride + static_cast<size_t>(k)] = tangent[j];
    }
}

// A ring vertex's frame from its ring tangent and the vector from the previous to the next ring.
struct SFrameInput
{
    LumVector3 tangent, up;
};
struct SFrameOutput
{
    LumVector3 normal, binormal, tangent;
};

// The normal is tangent x up made unit (fallback where that is 0), blended towards the spine
// direction by w; the binormal is normal x tangent. A flipped frame negates both.
inline SFrameOutput SkinFrame(const SFrameInput& in, const LumVector3& fallback, const LumVector3& spineDirection,
                              float w, bool bFlipped)
{
    LumVector3 normal = in.tangent.Cross(in.up).Normalized();
    if (normal == LumVector3{})
        normal = fallback;
    normal = UnitOrSame(spineDirection + (normal - spineDirection) * w);
    LumVector3 binormal = normal.Cross(in.tangent).Normalized();
    const LumVector3 tangent = in.tangent.Normalized();
    if (bFlipped)
    {
        binormal = -binormal;
        normal = -normal;
    }
    return {normal, binormal, tangent};
}

// A welded vertex's frame turned the fraction e towards its target normal and binormal.
struct SBlendInput
{
    LumVector3 normal, binormal, targetNormal, targetBinormal;
};

inline SFrameOutput BlendFrame(const SBlendInput& in, float e)
{
    const LumVector3 normal = UnitOrSame(in.normal + (in.targetNormal - in.normal) * e);
    LumVector3 binormal = UnitOrSame(in.binormal + (in.targetBinormal - in.binormal) * e);
    const LumVector3 tangent = binormal.Cross(normal).Normalized();
    binormal = normal.Cross(tangent).Normalized();
    return {normal, binormal, tangent};
}

// The row kernels: the one-vertex forms over rows of a structure of arrays (row c of a block at
// pRows + c * uStride, uCount lanes, a multiple of 8), for a whole skin at a time, so that the
// lanes' long chains of square roots and divisions overlap. Every path gives the one-vertex
// forms' bits in every lane (tested); Wide runs eight lanes at a time where the processor has
// AVX2; Widest, where it has AVX-512, the blend to the vertices sixteen at a time and the other
// kernels as Wide.
// In order: a processor with a path has the ones before it.
enum class EKernelPath
{
    Default,
    Wide,
    Widest
};
bool HasKernelPath(EKernelPath path);
EKernelPath BestKernelPath();
// The eight-lane kernels run: on the Wide path, and on the Widest one where it has no kernel of
// its own.
inline bool EightLanes(EKernelPath path) { return path != EKernelPath::Default && HasKernelPath(path); }

// TurnedRows of a ring of n samples (n from 1 to 8) from its turns as two rows of eight lanes:
// pTurnRows[k] sample k's cosine, pTurnRows[8 + k] its sine negated. The same operations, so
// the same bits; the lanes from n on are not written. One group of eight on the Wide path.
void TurnedRowsEight(const float* m, const float* pTurnRows, int n, float* pRow, size_t uStride,
                     EKernelPath path = BestKernelPath());

// The ring rows (SkinFrameRows' input rows 9-12, pRows the first, at uStride) of nRings rings of
// n lanes one after another from lane 0: ring r's lanes of row c set to pWords[c uWordStride +
// r] (its spine direction and weight). No lane past the last ring is written. The Wide path
// stores eight lanes a row while eight or more are left, each ring running over into the next.
void RingRows(float* pRows, size_t uStride, int nRings, int n, const float* pWords, size_t uWordStride,
              EKernelPath path = BestKernelPath());

// Lanes 0 to 7 of RingRows' rows of rings of n vertices (n from 2 to 8, at least eight lanes of
// rings): lane q ring q / n's words. One permute of eight words a row on the Wide path (each row
// of words readable eight words from ring 0).
void FirstRingRows(float* pRows, size_t uStride, int n, const float* pWords, size_t uWordStride,
                   EKernelPath path = BestKernelPath());

// Lanes 0 to 7's frames before a blend that reads the ring words (SRingInputs) of rings of n
// vertices (n from 2 to 8, eight lanes or more): FewUpRows of the positions (rows as UpRows reads
// them), FirstRingRows of the words, then SkinFrameRowsWithoutFallback of lanes 0 to 7 without
// tangents, lanes below uValid checked; the same answer and bits. The Wide path makes the up
// vectors and the ring inputs in registers: pIn's rows 3-5 and 9-12 are then not written.
bool FirstRingFrames(float* pIn, const float* pPos, size_t uPosStride, int n, const float* pWords, size_t uWordStride,
                     float* pOut, size_t uStride, size_t uValid, bool bFlipped, EKernelPath path = BestKernelPath());

// The six target rows of a ring of n lanes (n up to 8) spread from ring 0's frame rows: row c
// at pOut + c n (eight lanes of room after the last), its lane i pRow[a[i]] + (pRow[b[i]] -
// pRow[a[i]]) g[i] of row c at pRows + c uStride. a and b are below 8 in all eight lanes, and
// each row is readable for eight lanes: the Wide path permutes a row's eight lanes, each row's
// last lanes running over into the next row's first.
struct SSpreadPlaces
{
    int32_t a[8], b[8];
    float g[8];
};
void SpreadRows(const float* pRows, size_t uStride, const SSpreadPlaces& places, int n, float* pOut,
                EKernelPath path = BestKernelPath());

// Lanes 0 to n - 1 of six rows (at uStride) as vector pairs: lane k's rows 0-2 to pOut[2 k],
// its rows 3-5 to pOut[2 k + 1], the same words. For up to eight lanes the Wide path reads each
// row's eight lanes from 0.
void RowsToVectorPairs(const float* pRows, size_t uStride, int n, LumVector3* pOut, EKernelPath path = BestKernelPath());
// Vertex k's normal and binormal (k below n) to lane k of six rows (at uStride): rows 0-2 and
// 3-5, the same words; the rows' other lanes stay. Four vertices at a time on the Wide path for
// four to eight vertices (the last four overlapping).
void FramesToRows(const CSkinVertex* pVertices, int n, float* pRows, size_t uStride, EKernelPath path = BestKernelPath());

// The kernel rows of a skin's rings: lane i a ring vertex's inputs, at stride uStride.
// SkinFrame: input rows 0-2 the ring tangent, 3-5 the up vector, 6-8 the fallback normal,
// 9-11 the spine direction, 12 the weight; output rows 0-2 the normal, 3-5 the binormal, 6-8
// the tangent.
constexpr int kSkinFrameInputRows = 13;
void SkinFrameRows(const float* pIn, float* pOut, size_t uStride, size_t uCount, bool bFlipped,
                   EKernelPath path = BestKernelPath());
// SkinFrameRows without reading the fallback rows 6-8: answers true when no lane below uValid
// needs its fallback normal, and then every lane below uValid has SkinFrameRows' bits; false
// otherwise (SkinFrameRows with the fallback rows gives the frames then). Without bTangents
// the tangent rows (output rows 6-8) are left as they are.
bool SkinFrameRowsWithoutFallback(const float* pIn, float* pOut, size_t uStride, size_t uCount, size_t uValid,
                                  bool bFlipped, bool bTangents, EKernelPath path = BestKernelPath());

// BlendFrame: input rows 0-2 the normal, 3-5 the binormal, 6-8 the target normal, 9-11 the
// target binormal, 12 the fraction e; output rows as SkinFrameRows.
constexpr int kBlendFrameInputRows = 13;
void BlendFrameRows(const float* pIn, float* pOut, size_t uStride, size_t uCount, EKernelPath path = BestKernelPath());

// n lanes of nRows rows (row c at pRow + c uStride) set to af[c], or copied from the rows at
// pFrom + c uFromStride: a ring is a few lanes, too few for a fill or copy call a row. Four
// lanes at a time, the last four overlapping the ones before.
inline void FillRows(float* pRow, size_t uStride, int nRows, int n, const float* af)
{
#if defined(__SSE2__)
    if (n >= 4)
    {
        for (int c = 0; c < nRows; ++c, pRow += uStride)
        {
            const __m128 v = _mm_set1_ps(af[c]);
            for (int k = 0; k + 4 < n; k += 4)
                _mm_storeu_ps(pRow + k, v);
            _mm_storeu_ps(pRow + n - 4, v);
        }
        return;
    }
#endif
    for (int c = 0; c < nRows; ++c, pRow += uStride)
        for (int k = 0; k < n; ++k)
            pRow[k] = af[c];
}

// The same for a count of rows known where it is called (a ring's seven rows): the rows'
// values are broadcast once, and every group of four lanes is stored to each row.
template <int kRows>
inline void FillRows(float* pRow, size_t uStride, int n, const float* af)
{
#if defined(__SSE2__)
    if (n >= 4)
    {
        __m128 av[kRows];
        for (int c = 0; c < kRows; ++c)
            av[c] = _mm_set1_ps(af[c]);
        const auto group = [&](int k) {
            for (int c = 0; c < kRows; ++c)
                _mm_storeu_ps(pRow + static_cast<size_t>(c) * uStride + k, av[c]);
        };
        for (int k = 0; k + 4 < n; k += 4)
            group(k);
        group(n - 4);
        return;
    }
#endif
    FillRows(pRow, uStride, kRows, n, af);
}

// FillRows<kRows> of a ring whose next lanes are written after it: up to eight lanes one or two
// groups of four from its first lane, running over into the next lanes; more as FillRows.
template <int kRows>
inline void FillRowsRunningOver(float* pRow, size_t uStride, int n, const float* af)
{
#if defined(__SSE2__)
    if (n <= 8)
    {
        for (int c = 0; c < kRows; ++c)
        {
            const __m128 v = _mm_set1_ps(af[c]);
            float* const p = pRow + static_cast<size_t>(c) * uStride;
            _mm_storeu_ps(p, v);
            if (n > 4)
                _mm_storeu_ps(p + 4, v);
        }
        return;
    }
#endif
    FillRows<kRows>(pRow, uStride, n, af);
}

inline void CopyRows(float* pRow, size_t uStride, const float* pFrom, size_t uFromStride, int nRows, int n)
{
#if defined(__SSE2__)
    if (n >= 4)
    {
        for (int c = 0; c < nRows; ++c, pRow += uStride, pFrom += uFromStride)
        {
            for (int k = 0; k + 4 < n; k += 4)
                _mm_storeu_ps(pRow + k, _mm_loadu_ps(pFrom + k));
            _mm_storeu_ps(pRow + n - 4, _mm_loadu_ps(pFrom + n - 4));
        }
        return;
    }
#endif
    for (int c = 0; c < nRows; ++c, pRow += uStride, pFrom += uFromStride)
        for (int k = 0; k < n; ++k)
            pRow[k] = pFrom[k];
}

// CopyRows for a count of rows known where it is called (the blend's six target rows).
template <int kRows>
inline void CopyRows(float* pRow, size_t uStride, const float* pFrom, size_t uFromStride, int n)
{
#if defined(__SSE2__)
    if (n >= 4)
    {
        const auto group = [&](int k) {
            for (int c = 0; c < kRows; ++c)
                _mm_storeu_ps(pRow + static_cast<size_t>(c) * uStride + k,
                              _mm_loadu_ps(pFrom + static_cast<size_t>(c) * uFromStride + k));
        };
        for (int k = 0; k + 4 < n; k += 4)
            group(k);
        group(n - 4);
        return;
    }
#endif
    CopyRows(pRow, uStride, pFrom, uFromStride, kRows, n);
}

// The blend's target and fraction rows (its input rows 6-12, pRows the first) of nRings rings
// of n lanes, one after another from lane uFirst: ring r's six target rows the six rows of n at
// pTable (readable eight floats past its end), its fraction row pFractions[r]. The Wide path
// writes groups of eight lanes: up to seven lanes after the last ring, in the row or, past
// uStride, at the start of the next one; the caller writes those afterwards.
void RingTargetRows(float* pRows, size_t uStride, size_t uFirst, int nRings, int n, const float* pTable,
                    const float* pFractions, EKernelPath path = BestKernelPath());

// Output rows of both kernels.
constexpr int kFrameOutputRows = 9;

// A welded skin's frames blended in place, to its vertices: SkinFrameRowsWithoutFallback of pIn
// (without tangents) to pOut's rows 0-5, BlendFrameRows of pOut (its rows 6-12 the targets and
// fractions) to the rows at pOut + kBlendFrameInputRows uStride, and StoreFrameRows of those to
// vertices 0 to uValid - 1 (lane q to vertex q; uValid up to uStride, the rows' lanes to uStride).
// Answers false where a lane below uValid needs its fallback normal; the vertices' frame words
// are then not defined. The Wide path keeps the rows between in registers: pOut's rows 0-5 and
// the blend's output rows are then not written.
bool BlendedFramesToVertices(float* pIn, float* pOut, size_t uStride, size_t uValid, bool bFlipped,
                             CSkinVertex* pVertices, EKernelPath path = BestKernelPath());
// The same with the up vectors (pIn's rows 3-5, not read) from the position rows of a skin of
// rings of n vertices: lane i's up is lane i + n minus lane i - n of pPos's rows (at
// uPosStride), as UpRows gives them. The Default path writes pIn's rows 3-5 (UpRows).
bool BlendedFramesToVertices(float* pIn, const float* pPos, size_t uPosStride, int n, float* pOut, size_t uStride,
                             size_t uValid, bool bFlipped, CSkinVertex* pVertices, EKernelPath path = BestKernelPath());

// The per-ring inputs of a skin of rings of n vertices (n from 2 to 8, ring r at lanes r n to
// r n + n - 1) as the rings' own words: ring r's spine direction and weight (SkinFrameRows'
// input rows 9-12) pWords[c uWordStride + r] for c = 0 to 3; ring 0's targets and fraction the
// blend's rows (pOut's rows 6-12), every other ring's the table (target row c, vertex i:
// pTable[c n + i]) and pFractions[r]. pWords' rows and pFractions are readable eight words past
// the last ring, the table eight floats past its last row.
struct SRingInputs
{
    const float* pWords;
    size_t uWordStride;
    const float* pTable;
    const float* pFractions;
    // pOut's rows 0-5 hold lanes 0-7's frames before the blend, as SkinFrameRowsWithoutFallback
    // (without tangents) makes them and finds every lane below 8 and uValid without a need of
    // its fallback: the Wide path blends those instead of making them again.
    bool bFirstFrames = false;
    // A block the caller writes later in the same build (two byte ranges, either empty): the Wide
    // and Widest paths ask for its lines a few at a time between their groups' steps (hints
    // only, which read and write nothing).
    struct SBytes
    {
        const void* p = nullptr;
        size_t uBytes = 0;
    };
    SBytes aAhead[2] = {};
};
constexpr int kMostRingInputLanes = 8;
// BlendedFramesToVertices with the up vectors from the positions and the per-ring inputs from
// rings, uValid a multiple of n: the same bits. The Wide and Widest paths read each group's ring
// inputs by permutes and leave pIn's rows 9-12 and pOut's target and fraction rows of rings 1 on
// unread; the Default path writes them first (RingRows, RingTargetRows).
bool BlendedFramesToVertices(float* pIn, const float* pPos, size_t uPosStride, int n, const SRingInputs& rings,
                             float* pOut, size_t uStride, size_t uValid, bool bFlipped, CSkinVertex* pVertices,
                             EKernelPath path = BestKernelPath());

// Lanes uBegin to uEnd of the kernels' output rows to the vertices of the same numbers: lane q's
// normal, binormal and tangent to vertex q's words 4-6, 8-10 and 12-14 (the words after each
// stay). Eight vertices at a time on the Wide path, with the same words.
void StoreFrameRows(CSkinVertex* pVertices, const float* pOut, size_t uStride, size_t uBegin, size_t uEnd,
                    EKernelPath path = BestKernelPath());

// The positions of uCount vertices as three rows: x of vertex v at pRows[v], y at
// pRows[uStride + v], z at pRows[2 uStride + v]. Copies only.
inline void GatherPositions(const CSkinVertex* pVertices, size_t uCount, float* pRows, size_t uStride)
{
    float* pX = pRows;
    float* pY = pRows + uStride;
    float* pZ = pRows + 2 * uStride;
    size_t v = 0;
#if defined(__SSE2__)
    // Words 0-3 of four vertices, transposed (the fourth row, the occlusion, is dropped).
    for (; v + 4 <= uCount; v += 4)
    {
        const __m128 a = _mm_loadu_ps(pVertices[v].Words()), b = _mm_loadu_ps(pVertices[v + 1].Words());
        const __m128 c = _mm_loadu_ps(pVertices[v + 2].Words()), d = _mm_loadu_ps(pVertices[v + 3].Words());
        const __m128 t0 = _mm_unpacklo_ps(a, b), t1 = _mm_unpacklo_ps(c, d);
        const __m128 t2 = _mm_unpackhi_ps(a, b), t3 = _mm_unpackhi_ps(c, d);
        _mm_storeu_ps(pX + v, _mm_movelh_ps(t0, t1));
        _mm_storeu_ps(pY + v, _mm_movehl_ps(t1, t0));
        _mm_storeu_ps(pZ + v, _mm_movelh_ps(t2, t3));
    }
#endif
    for (; v < uCount; ++v)
    {
        pX[v] = pVertices[v].m_vPosition.x;
        pY[v] = pVertices[v].m_vPosition.y;
        pZ[v] = pVertices[v].m_vPosition.z;
    }
}

// GatherPositions, eight vertices at a time on the Wide path (the same words).
void GatherPositionRows(const CSkinVertex* pVertices, size_t uCount, float* pRows, size_t uStride,
                        EKernelPath path = BestKernelPath());

// Input rows 0-5 of SkinFrameRows for a ring of n vertices (n >= 2) whose samples are its
// vertices, in order, beside rings of the same count: lane i (at pIn + i, rows at uStride) gets
// the ring tangent, vertex i + 1 minus vertex i - 1 of the ring (both seam vertices, 0 and
// n - 1, vertex 1 minus vertex n - 2), and the up vector, vertex i of the next ring minus vertex
// i of the previous one. The rings start at vertices nStart, nNext and nPrev.
inline void RingTangentRowsPlain(const CSkinVertex* pVertices, int nStart, int nNext, int nPrev, int n, float* pIn,
                                 size_t uStride)
{
    const CSkinVertex* ring = pVertices + nStart;
    const CSkinVertex* pNext = pVertices + nNext;
    const CSkinVertex* pPrev = pVertices + nPrev;
    const LumVector3 seam = ring[1].m_vPosition - ring[n - 2].m_vPosition;
    for (int i = 0; i < n; ++i)
    {
        const bool bSeam = i == 0 || i == n - 1;
        const LumVector3 tangent = bSeam ? seam : ring[i + 1].m_vPosition - ring[i - 1].m_vPosition;
        const LumVector3 up = pNext[i].m_vPosition - pPrev[i].m_vPosition;
        const float af[6] = {tangent.x, tangent.y, tangent.z, up.x, up.y, up.z};
        for (int c = 0; c < 6; ++c)
            pIn[static_cast<size_t>(c) * uStride + static_cast<size_t>(i)] = af[c];
    }
}

// The same rows from the skin's positions gathered by GatherPositions (rows at uPosStride),
// four lanes at a time, the last four overlapping: the same subtractions, so the same bits. The
// positions' lanes nStart - 1 and nStart + n are read (and not used): the rows need room there.
inline void RingTangentRows(const float* pPos, size_t uPosStride, int nStart, int nNext, int nPrev, int n, float* pIn,
                            size_t uStride)
{
#if defined(__SSE2__)
    if (n >= 4)
    {
        for (int c = 0; c < 3; ++c, pPos += uPosStride, pIn += uStride)
        {
            const float* pRing = pPos + nStart;
            const float* pNext = pPos + nNext;
            const float* pPrev = pPos + nPrev;
            float* pTangent = pIn;
            float* pUp = pIn + 3 * uStride;
            const auto group = [&](int k) {
                _mm_storeu_ps(pTangent + k, _mm_sub_ps(_mm_loadu_ps(pRing + k + 1), _mm_loadu_ps(pRing + k - 1)));
                _mm_storeu_ps(pUp + k, _mm_sub_ps(_mm_loadu_ps(pNext + k), _mm_loadu_ps(pPrev + k)));
            };
            for (int k = 0; k + 4 < n; k += 4)
                group(k);
            group(n - 4);
            const float fSeam = pRing[1] - pRing[n - 2];
            pTangent[0] = fSeam;
            pTangent[n - 1] = fSeam;
        }
        return;
    }
#endif
    for (int i = 0; i < n; ++i)
    {
        const bool bSeam = i == 0 || i == n - 1;
        for (int c = 0; c < 3; ++c)
        {
            const float* pRow = pPos + static_cast<size_t>(c) * uPosStride;
            pIn[static_cast<size_t>(c) * uStride + static_cast<size_t>(i)] =
                bSeam ? pRow[nStart + 1] - pRow[nStart + n - 2] : pRow[nStart + i + 1] - pRow[nStart + i - 1];
            pIn[static_cast<size_t>(3 + c) * uStride + static_cast<size_t>(i)] = pRow[nNext + i] - pRow[nPrev + i];
        }
    }
}

// RingTangentRows for a whole skin of nRings rings of n vertices (n >= 2), one after another
// from vertex 0, each beside the rings before and after it (the first and the last beside
// themselves): every ring's rows at its vertices' lanes, with the same bits. A few passes over
// the skin instead of some for each ring.
// Without bUpRows the up rows (3-5) are left as they are (UpRows makes them from the rows of
// CopyEndRings). pPos's rows have eight lanes of room on either side (the Wide path reads some
// lanes beside the skin and does not use them).
void SkinTangentRows(const float* pPos, size_t uPosStride, int nRings, int n, float* pIn, size_t uStride,
                     EKernelPath path = BestKernelPath(), bool bUpRows = true);

// The position rows of such a skin (GatherPositions, n + 8 lanes of room on either side of each
// row) with its first ring copied to the n lanes before lane 0 and its last ring to the n lanes
// after its last vertex: lane i + n minus lane i - n is then each ring's up vector, the next
// ring's vertex minus the previous ring's (a first or last ring beside itself).
// On the Wide path rings of up to eight copy eight lanes at either end, running on into the
// room beyond the ring's (CopyEndRingsWide).
void CopyEndRingsWide(float* pPos, size_t uPosStride, int nRings, int n);
inline void CopyEndRings(float* pPos, size_t uPosStride, int nRings, int n, EKernelPath path = BestKernelPath())
{
#if SKIN_FRAMES_WIDE_PATH
    if (n <= 8 && EightLanes(path))
        return CopyEndRingsWide(pPos, uPosStride, nRings, n);
#else
    (void)path;
#endif
    const size_t un = static_cast<size_t>(n), uVertices = un * static_cast<size_t>(nRings);
    for (int c = 0; c < 3; ++c, pPos += uPosStride)
    {
#if defined(__SSE2__)
        // A ring is a few lanes: groups of four, the last overlapping.
        if (n >= 4)
        {
            const float* const pLast = pPos + uVertices - un;
            for (size_t k = 0; k + 4 < un; k += 4)
            {
                _mm_storeu_ps(pPos - un + k, _mm_loadu_ps(pPos + k));
                _mm_storeu_ps(pPos + uVertices + k, _mm_loadu_ps(pLast + k));
            }
            _mm_storeu_ps(pPos - 4, _mm_loadu_ps(pPos + un - 4));
            _mm_storeu_ps(pPos + uVertices + un - 4, _mm_loadu_ps(pLast + un - 4));
            continue;
        }
#endif
        std::copy_n(pPos, un, pPos - un);
        std::copy_n(pPos + uVertices - un, un, pPos + uVertices);
    }
}

// Rows 3-5 of SkinFrameRows' input (pUp the first, at uStride) for lanes 0 to uCount - 1 from
// the rows of CopyEndRings: lane i + n minus lane i - n, the subtractions of SkinTangentRows.
void UpRows(const float* pPos, size_t uPosStride, int n, float* pUp, size_t uStride, size_t uCount,
            EKernelPath path = BestKernelPath());

// UpRows for a few groups of four lanes (uCount a multiple of 4): ring 0's lanes. Eight lanes
// go to UpRows' eight-lane kernel on the Wide path.
inline void FewUpRows(const float* pPos, size_t uPosStride, int n, float* pUp, size_t uStride, size_t uCount,
                      EKernelPath path = BestKernelPath())
{
#if SKIN_FRAMES_WIDE_PATH
    if (uCount == 8 && EightLanes(path))
        return UpRows(pPos, uPosStride, n, pUp, uStride, 8, path);
#else
    (void)path;
#endif
    const size_t un = static_cast<size_t>(n);
    for (int c = 0; c < 3; ++c, pPos += uPosStride, pUp += uStride)
    {
#if defined(__SSE2__)
        for (size_t k = 0; k < uCount; k += 4)
            _mm_storeu_ps(pUp + k, _mm_sub_ps(_mm_loadu_ps(pPos + un + k), _mm_loadu_ps(pPos - un + k)));
#else
        for (size_t k = 0; k < uCount; ++k)
            pUp[k] = pPos[un + k] - (pPos - un)[k];
#endif
    }
}

}  // namespace SkinFrames
