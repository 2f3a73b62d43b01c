#pragma once
// The per-vertex frames of a branch skin: the frame of a ring vertex from its ring tangent and
// the vector between the neighbouring rings, and a welded vertex's frame turned towards its
// target. The four-lane forms give the one-vertex forms' bits (tested); plain values, safe on
// any thread.
#include "lumcommon_source/LumVector.h"

#if defined(__SSE2__)
#include <emmintrin.h>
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

#if defined(__SSE2__)
// Four vectors, one per lane.
struct SLanes3
{
    __m128 x, y, z;
};

inline SLanes3 Cross4(const SLanes3& a, const SLanes3& b)
{
    return {_mm_sub_ps(_mm_mul_ps(a.y, b.z), _mm_mul_ps(a.z, b.y)), _mm_sub_ps(_mm_mul_ps(a.z, b.x), _mm_mul_ps(a.x, b.z)),
            _mm_sub_ps(_mm_mul_ps(a.x, b.y), _mm_mul_ps(a.y, b.x))};
}

inline __m128 Length4(const SLanes3& a)
{
    return _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(a.x, a.x), _mm_mul_ps(a.y, a.y)), _mm_mul_ps(a.z, a.z)));
}

inline __m128 Select4(__m128 mask, __m128 a, __m128 b) { return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b)); }

// len > 0 ? a / len : (bZero ? 0 : a), scaled by 1/len as LumVector3::Normalized does.
inline SLanes3 Normalized4(const SLanes3& a, bool bZero)
{
    const __m128 len = Length4(a);
    const __m128 mask = _mm_cmpgt_ps(len, _mm_setzero_ps());
    const __m128 inv = _mm_div_ps(_mm_set1_ps(1.0f), len);
    const __m128 x = _mm_mul_ps(a.x, inv), y = _mm_mul_ps(a.y, inv), z = _mm_mul_ps(a.z, inv);
    if (bZero)
        return {_mm_and_ps(mask, x), _mm_and_ps(mask, y), _mm_and_ps(mask, z)};
    return {Select4(mask, x, a.x), Select4(mask, y, a.y), Select4(mask, z, a.z)};
}

// Writes lane l of the three frame vectors to out[l].
inline void StoreFrames4(const SLanes3& normal, const SLanes3& binormal, const SLanes3& tangent, SFrameOutput (&out)[4])
{
    alignas(16) float afOut[9][4];
    const __m128 aOut[9] = {normal.x, normal.y, normal.z, binormal.x, binormal.y, binormal.z, tangent.x, tangent.y, tangent.z};
    for (int c = 0; c < 9; ++c)
        _mm_store_ps(afOut[c], aOut[c]);
    for (int l = 0; l < 4; ++l)
        out[l] = {{afOut[0][l], afOut[1][l], afOut[2][l]},
                  {afOut[3][l], afOut[4][l], afOut[5][l]},
                  {afOut[6][l], afOut[7][l], afOut[8][l]}};
}

// SkinFrame on four inputs at once. Each lane does SkinFrame's float operations in the same
// order with packed IEEE operations (1/len a true division, the same comparisons, NaN
// included), so every lane has SkinFrame's bits.
inline void SkinFrame4(const SFrameInput (&in)[4], const LumVector3& fallback, const LumVector3& spineDirection,
                       float w, bool bFlipped, SFrameOutput (&out)[4])
{
    alignas(16) float afIn[6][4];
    for (int l = 0; l < 4; ++l)
    {
        afIn[0][l] = in[l].tangent.x;
        afIn[1][l] = in[l].tangent.y;
        afIn[2][l] = in[l].tangent.z;
        afIn[3][l] = in[l].up.x;
        afIn[4][l] = in[l].up.y;
        afIn[5][l] = in[l].up.z;
    }
    const SLanes3 tangentIn = {_mm_load_ps(afIn[0]), _mm_load_ps(afIn[1]), _mm_load_ps(afIn[2])};
    const SLanes3 up = {_mm_load_ps(afIn[3]), _mm_load_ps(afIn[4]), _mm_load_ps(afIn[5])};
    SLanes3 normal = Normalized4(Cross4(tangentIn, up), true);
    const __m128 zero = _mm_setzero_ps();
    const __m128 isZero =
        _mm_and_ps(_mm_and_ps(_mm_cmpeq_ps(normal.x, zero), _mm_cmpeq_ps(normal.y, zero)), _mm_cmpeq_ps(normal.z, zero));
    normal = {Select4(isZero, _mm_set1_ps(fallback.x), normal.x), Select4(isZero, _mm_set1_ps(fallback.y), normal.y),
              Select4(isZero, _mm_set1_ps(fallback.z), normal.z)};
    const SLanes3 s = {_mm_set1_ps(spineDirection.x), _mm_set1_ps(spineDirection.y), _mm_set1_ps(spineDirection.z)};
    const __m128 W = _mm_set1_ps(w);
    normal = Normalized4({_mm_add_ps(s.x, _mm_mul_ps(_mm_sub_ps(normal.x, s.x), W)),
                          _mm_add_ps(s.y, _mm_mul_ps(_mm_sub_ps(normal.y, s.y), W)),
                          _mm_add_ps(s.z, _mm_mul_ps(_mm_sub_ps(normal.z, s.z), W))},
                         false);
    SLanes3 binormal = Normalized4(Cross4(normal, tangentIn), true);
    const SLanes3 tangent = Normalized4(tangentIn, true);
    if (bFlipped)
    {
        const __m128 sign = _mm_set1_ps(-0.0f);
        binormal = {_mm_xor_ps(binormal.x, sign), _mm_xor_ps(binormal.y, sign), _mm_xor_ps(binormal.z, sign)};
        normal = {_mm_xor_ps(normal.x, sign), _mm_xor_ps(normal.y, sign), _mm_xor_ps(normal.z, sign)};
    }
    StoreFrames4(normal, binormal, tangent, out);
}

// BlendFrame on four inputs at once, lane by lane with BlendFrame's operations (as SkinFrame4).
inline void BlendFrame4(const SBlendInput (&in)[4], float e, SFrameOutput (&out)[4])
{
    alignas(16) float afIn[12][4];
    for (int l = 0; l < 4; ++l)
    {
        const LumVector3* apIn[4] = {&in[l].normal, &in[l].binormal, &in[l].targetNormal, &in[l].targetBinormal};
        for (int v = 0; v < 4; ++v)
        {
            afIn[3 * v][l] = apIn[v]->x;
            afIn[3 * v + 1][l] = apIn[v]->y;
            afIn[3 * v + 2][l] = apIn[v]->z;
        }
    }
    auto lanes = [&afIn](int v) -> SLanes3 {
        return {_mm_load_ps(afIn[3 * v]), _mm_load_ps(afIn[3 * v + 1]), _mm_load_ps(afIn[3 * v + 2])};
    };
    const __m128 E = _mm_set1_ps(e);
    auto toward = [&E](const SLanes3& a, const SLanes3& b) -> SLanes3 {
        return {_mm_add_ps(a.x, _mm_mul_ps(_mm_sub_ps(b.x, a.x), E)), _mm_add_ps(a.y, _mm_mul_ps(_mm_sub_ps(b.y, a.y), E)),
                _mm_add_ps(a.z, _mm_mul_ps(_mm_sub_ps(b.z, a.z), E))};
    };
    const SLanes3 normal = Normalized4(toward(lanes(0), lanes(2)), false);
    SLanes3 binormal = Normalized4(toward(lanes(1), lanes(3)), false);
    const SLanes3 tangent = Normalized4(Cross4(binormal, normal), true);
    binormal = Normalized4(Cross4(normal, tangent), true);
    StoreFrames4(normal, binormal, tangent, out);
}
#endif

}  // namespace SkinFrames
