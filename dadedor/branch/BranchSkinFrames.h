#pragma once
// The per-vertex frames of a branch skin: the frame of a ring vertex from its ring tangent and
// the vector between the neighbouring rings, and a welded vertex's frame turned towards its
// target. Plain values, safe on any thread.
#include <cstddef>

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
// pRows + c * uStride, uCount lanes, a multiple of 8), for whole rings at a time. Every path gives
// the one-vertex forms' bits in every lane (tested); Wide runs eight lanes at a time where the
// processor has AVX2.
enum class EKernelPath
{
    Default,
    Wide
};
bool HasKernelPath(EKernelPath path);
EKernelPath BestKernelPath();

// SkinFrame: input rows 0-2 the ring tangents' x, y, z, rows 3-5 the ups'; output rows 0-2
// the normals, 3-5 the binormals, 6-8 the tangents.
void SkinFrameRows(const float* pIn, float* pOut, size_t uStride, size_t uCount, const LumVector3& fallback,
                   const LumVector3& spineDirection, float w, bool bFlipped, EKernelPath path = BestKernelPath());

// BlendFrame: input rows 0-2 the normals, 3-5 the binormals, 6-8 the target normals, 9-11 the
// target binormals; output rows as SkinFrameRows.
void BlendFrameRows(const float* pIn, float* pOut, size_t uStride, size_t uCount, float e,
                    EKernelPath path = BestKernelPath());

}  // namespace SkinFrames
