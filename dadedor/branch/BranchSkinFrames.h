#pragma once
// The per-vertex frames of a branch skin: the frame of a ring vertex from its ring tangent and
// the vector between the neighbouring rings, and a welded vertex's frame turned towards its
// target. Plain values, safe on any thread.
#include <cstddef>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
// AVX2.
enum class EKernelPath
{
    Default,
    Wide
};
bool HasKernelPath(EKernelPath path);
EKernelPath BestKernelPath();

// The kernel rows of a skin's rings: lane i a ring vertex's inputs, at stride uStride.
// SkinFrame: input rows 0-2 the ring tangent, 3-5 the up vector, 6-8 the fallback normal,
// 9-11 the spine direction, 12 the weight; output rows 0-2 the normal, 3-5 the binormal, 6-8
// the tangent.
constexpr int kSkinFrameInputRows = 13;
void SkinFrameRows(const float* pIn, float* pOut, size_t uStride, size_t uCount, bool bFlipped,
                   EKernelPath path = BestKernelPath());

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

// Output rows of both kernels.
constexpr int kFrameOutputRows = 9;

}  // namespace SkinFrames
