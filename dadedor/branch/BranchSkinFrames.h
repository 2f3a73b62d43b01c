#pragma once
// The per-vertex frames of a branch skin: the frame of a ring vertex from its ring tangent and
// the vector between the neighbouring rings, and a welded vertex's frame turned towards its
// target. The four-lane forms give the one-vertex forms' bits (tested); plain values, safe on
// any thread.
#include "lumcommon_source/LumVector.h"

#if defined(__SSE2__)
#include <xmmintrin.h>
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

inline SLanes3 Sub4(const SLanes3& a, const SLanes3& b)
{
    return {_mm_sub_ps(a.x, b.x), _mm_sub_ps(a.y, b.y), _mm_sub_ps(a.z, b.z)};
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

// SkinFrame on four lanes at once. Each lane does SkinFrame's float operations in the same
// order with packed IEEE operations (1/len a true division, the same comparisons, NaN
// included), so every lane has SkinFrame's bits.
inline void SkinFrameLanes(const SLanes3& tangentIn, const SLanes3& up, const LumVector3& fallback,
                           const LumVector3& spineDirection, float w, bool bFlipped, SLanes3& normalOut,
                           SLanes3& binormalOut, SLanes3& tangentOut)
{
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
    tangentOut = Normalized4(tangentIn, true);
    if (bFlipped)
    {
        const __m128 sign = _mm_set1_ps(-0.0f);
        binormal = {_mm_xor_ps(binormal.x, sign), _mm_xor_ps(binormal.y, sign), _mm_xor_ps(binormal.z, sign)};
        normal = {_mm_xor_ps(normal.x, sign), _mm_xor_ps(normal.y, sign), _mm_xor_ps(normal.z, sign)};
    }
    normalOut = normal;
    binormalOut = binormal;
}

// BlendFrame on four lanes at once, lane by lane with BlendFrame's operations (as SkinFrameLanes).
inline void BlendFrameLanes(const SLanes3& normalIn, const SLanes3& binormalIn, const SLanes3& targetNormal,
                            const SLanes3& targetBinormal, float e, SLanes3& normalOut, SLanes3& binormalOut,
                            SLanes3& tangentOut)
{
    const __m128 E = _mm_set1_ps(e);
    auto toward = [&E](const SLanes3& a, const SLanes3& b) -> SLanes3 {
        return {_mm_add_ps(a.x, _mm_mul_ps(_mm_sub_ps(b.x, a.x), E)), _mm_add_ps(a.y, _mm_mul_ps(_mm_sub_ps(b.y, a.y), E)),
                _mm_add_ps(a.z, _mm_mul_ps(_mm_sub_ps(b.z, a.z), E))};
    };
    const SLanes3 normal = Normalized4(toward(normalIn, targetNormal), false);
    const SLanes3 binormal = Normalized4(toward(binormalIn, targetBinormal), false);
    const SLanes3 tangent = Normalized4(Cross4(binormal, normal), true);
    binormalOut = Normalized4(Cross4(normal, tangent), true);
    normalOut = normal;
    tangentOut = tangent;
}

// The lanes of four vectors, lane l from the l-th.
inline SLanes3 GatherLanes(const LumVector3& a, const LumVector3& b, const LumVector3& c, const LumVector3& d)
{
    return {_mm_setr_ps(a.x, b.x, c.x, d.x), _mm_setr_ps(a.y, b.y, c.y, d.y), _mm_setr_ps(a.z, b.z, c.z, d.z)};
}

// Writes lane 0..3 of v to the x, y and z of the four vectors; the word after each stays.
inline void ScatterLanes(const SLanes3& v, LumVector3& a, LumVector3& b, LumVector3& c, LumVector3& d)
{
    __m128 r0 = v.x, r1 = v.y, r2 = v.z, r3 = _mm_setzero_ps();
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    LumVector3* const apOut[4] = {&a, &b, &c, &d};
    const __m128 aRows[4] = {r0, r1, r2, r3};
    for (int l = 0; l < 4; ++l)
    {
        _mm_storel_pi(reinterpret_cast<__m64*>(&apOut[l]->x), aRows[l]);
        _mm_store_ss(&apOut[l]->z, _mm_movehl_ps(aRows[l], aRows[l]));
    }
}

// SkinFrameLanes on four inputs.
inline void SkinFrame4(const SFrameInput (&in)[4], const LumVector3& fallback, const LumVector3& spineDirection,
                       float w, bool bFlipped, SFrameOutput (&out)[4])
{
    const SLanes3 tangentIn = GatherLanes(in[0].tangent, in[1].tangent, in[2].tangent, in[3].tangent);
    const SLanes3 up = GatherLanes(in[0].up, in[1].up, in[2].up, in[3].up);
    SLanes3 normal, binormal, tangent;
    SkinFrameLanes(tangentIn, up, fallback, spineDirection, w, bFlipped, normal, binormal, tangent);
    StoreFrames4(normal, binormal, tangent, out);
}

// BlendFrameLanes on four inputs.
inline void BlendFrame4(const SBlendInput (&in)[4], float e, SFrameOutput (&out)[4])
{
    SLanes3 normal, binormal, tangent;
    BlendFrameLanes(GatherLanes(in[0].normal, in[1].normal, in[2].normal, in[3].normal),
                    GatherLanes(in[0].binormal, in[1].binormal, in[2].binormal, in[3].binormal),
                    GatherLanes(in[0].targetNormal, in[1].targetNormal, in[2].targetNormal, in[3].targetNormal),
                    GatherLanes(in[0].targetBinormal, in[1].targetBinormal, in[2].targetBinormal, in[3].targetBinormal),
                    e, normal, binormal, tangent);
    StoreFrames4(normal, binormal, tangent, out);
}
#endif

}  // namespace SkinFrames
