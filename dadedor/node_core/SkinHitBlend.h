#pragma once
// The hit vertex of a ray search: the three corners of the hit triangle blended by the hit's
// barycentric weights. The four-lane form gives the plain form's bits (tested); plain values,
// safe on any thread.
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "dadedor/node_core/SkinVertex.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace SkinHitBlend {

// The colours' channels (bytes 0-3, each over 255) blended by w0, w1, w2, truncated to a byte.
inline uint32_t BlendColorPlain(uint32_t c0, uint32_t c1, uint32_t c2, float w0, float w1, float w2)
{
    uint32_t out = 0;
    for (int s = 0; s < 4; ++s)
    {
        const float a = float((c0 >> (8 * s)) & 0xFFu) / 255.0f;
        const float b = float((c1 >> (8 * s)) & 0xFFu) / 255.0f;
        const float c = float((c2 >> (8 * s)) & 0xFFu) / 255.0f;
        out |= (uint32_t((w0 * a + w1 * b + w2 * c) * 255.0f) & 0xFFu) << (8 * s);
    }
    return out;
}

// Position (with offset), words 3-6 (4-6 with bSkipWord3), 8-10 and 12-16, the colour, and the
// wind data copied from windSource with the third float of each group blended. Every other
// word of out is left as it was. out may be one of the corners or windSource.
inline void BlendHitVertexPlain(CSkinVertex& out, const CSkinVertex* const v[3], const float w[3],
                                const LumVector3& offset, bool bSkipWord3, const CSkinVertex& windSource)
{
    out.m_vPosition = v[0]->m_vPosition * w[0] + v[1]->m_vPosition * w[1] + v[2]->m_vPosition * w[2] + offset;
    auto blendWord = [&](int i) {
        SetSkinWord(out, i, SkinWord(*v[0], i) * w[0] + SkinWord(*v[1], i) * w[1] + SkinWord(*v[2], i) * w[2]);
    };
    for (int i = bSkipWord3 ? 4 : 3; i <= 6; ++i)
        blendWord(i);
    for (int i = 8; i <= 10; ++i)
        blendWord(i);
    for (int i = 12; i <= 16; ++i)
        blendWord(i);
    out.m_uiColor = BlendColorPlain(v[0]->m_uiColor, v[1]->m_uiColor, v[2]->m_uiColor, w[0], w[1], w[2]);
    std::memmove(out.m_afWindData, windSource.m_afWindData, sizeof(out.m_afWindData));
    for (int i : {25, 28, 31, 34})
        blendWord(i);
}

#if defined(__SSE2__)
// BlendHitVertexPlain four words at a time. Each lane does the plain form's operations in its
// order ((a w0 + b w1) + c w2, then + offset; a channel over 255 by a true division). A float
// truncated to int32 and to uint32 agree in their low byte for every input (beyond 2^31 in size
// both low bytes are 0), so the colour bytes match too. All reads of a group come before its
// writes, group by group as in the plain form, so aliasing gives the same answer. Inlined
// into each caller, which passes a constant bSkipWord3.
__attribute__((always_inline)) inline void BlendHitVertex(CSkinVertex& out, const CSkinVertex* const v[3],
                                                          const float w[3], const LumVector3& offset, bool bSkipWord3,
                                                          const CSkinVertex& windSource)
{
    const __m128 w0 = _mm_set1_ps(w[0]), w1 = _mm_set1_ps(w[1]), w2 = _mm_set1_ps(w[2]);
    const float* p0 = reinterpret_cast<const float*>(v[0]);
    const float* p1 = reinterpret_cast<const float*>(v[1]);
    const float* p2 = reinterpret_cast<const float*>(v[2]);
    float* o = reinterpret_cast<float*>(&out);
    auto blend4 = [&](int i) {
        return _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_loadu_ps(p0 + i), w0), _mm_mul_ps(_mm_loadu_ps(p1 + i), w1)),
                          _mm_mul_ps(_mm_loadu_ps(p2 + i), w2));
    };
    auto store3 = [](float* p, __m128 x) {
        _mm_storel_pi(reinterpret_cast<__m64*>(p), x);
        _mm_store_ss(p + 2, _mm_movehl_ps(x, x));
    };
    // The corners and weights in locals: a word's store may alias the caller's arrays for the
    // compiler, which would read them again for every word.
    const CSkinVertex &c0 = *v[0], &c1 = *v[1], &c2 = *v[2];
    const float fW0 = w[0], fW1 = w[1], fW2 = w[2];
    auto blendWord = [&](int i) {
        SetSkinWord(out, i, SkinWord(c0, i) * fW0 + SkinWord(c1, i) * fW1 + SkinWord(c2, i) * fW2);
    };
    static_assert(sizeof(CSkinVertex) == 41 * sizeof(float), "a skin vertex is 41 words");

    const __m128 offset4 = _mm_setr_ps(offset.x, offset.y, offset.z, 0.0f);
    store3(o, _mm_add_ps(blend4(0), offset4));
    if (!bSkipWord3)
        blendWord(3);
    store3(o + 4, blend4(4));
    store3(o + 8, blend4(8));
    const __m128 words12 = blend4(12);
    const float f16 = SkinWord(c0, 16) * fW0 + SkinWord(c1, 16) * fW1 + SkinWord(c2, 16) * fW2;
    _mm_storeu_ps(o + 12, words12);
    SetSkinWord(out, 16, f16);

    const __m128i zero = _mm_setzero_si128();
    auto channels = [&](uint32_t c) {
        const __m128i x = _mm_cvtsi32_si128(static_cast<int>(c));
        return _mm_div_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(x, zero), zero)), _mm_set1_ps(255.0f));
    };
    const __m128 a = channels(c0.m_uiColor), b = channels(c1.m_uiColor), c = channels(c2.m_uiColor);
    const __m128 sum = _mm_add_ps(_mm_add_ps(_mm_mul_ps(w0, a), _mm_mul_ps(w1, b)), _mm_mul_ps(w2, c));
    __m128i bytes = _mm_and_si128(_mm_cvttps_epi32(_mm_mul_ps(sum, _mm_set1_ps(255.0f))), _mm_set1_epi32(0xFF));
    bytes = _mm_packus_epi16(_mm_packs_epi32(bytes, zero), zero);
    out.m_uiColor = static_cast<uint32_t>(_mm_cvtsi128_si32(bytes));

    // The wind words as memmove copies them: all read before any is written.
    static_assert(sizeof(out.m_afWindData) == 3 * sizeof(__m128), "the wind data is twelve words");
    const __m128 wind0 = _mm_loadu_ps(windSource.m_afWindData), wind1 = _mm_loadu_ps(windSource.m_afWindData + 4),
                 wind2 = _mm_loadu_ps(windSource.m_afWindData + 8);
    _mm_storeu_ps(out.m_afWindData, wind0);
    _mm_storeu_ps(out.m_afWindData + 4, wind1);
    _mm_storeu_ps(out.m_afWindData + 8, wind2);
    // Words 25, 28, 31 and 34 (the third word of each wind group) blended in the lanes of one
    // register, read after the wind words' stores as the plain form reads them. None of the four
    // is an input of another, so reading all four before writing any gives the plain form's words.
    auto thirds = [](const float* p) {
        return _mm_shuffle_ps(_mm_loadu_ps(p + 25), _mm_loadu_ps(p + 31), _MM_SHUFFLE(3, 0, 3, 0));
    };
    const __m128 blended =
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(thirds(p0), w0), _mm_mul_ps(thirds(p1), w1)), _mm_mul_ps(thirds(p2), w2));
    _mm_store_ss(o + 25, blended);
    _mm_store_ss(o + 28, _mm_shuffle_ps(blended, blended, _MM_SHUFFLE(1, 1, 1, 1)));
    _mm_store_ss(o + 31, _mm_movehl_ps(blended, blended));
    _mm_store_ss(o + 34, _mm_shuffle_ps(blended, blended, _MM_SHUFFLE(3, 3, 3, 3)));
}
#else
inline void BlendHitVertex(CSkinVertex& out, const CSkinVertex* const v[3], const float w[3],
                           const LumVector3& offset, bool bSkipWord3, const CSkinVertex& windSource)
{
    BlendHitVertexPlain(out, v, w, offset, bSkipWord3, windSource);
}
#endif

// BlendWalkHitAt for the corners v (and their side records s) of the hit triangle, found before.
__attribute__((always_inline)) inline void BlendWalkHitCorners(const CSkinVertex* const (&v)[3],
                                                               const CSkinSideRecord* const (&s)[3],
                                                               const LumVector3& offset, const float (&afW)[3],
                                                               CSkinVertex& out, SSkinHitRecord& hit)
{
    BlendHitVertex(out, v, afW, offset, true, *v[0]);
#if defined(__SSE2__)
    // Both surface coordinates in the low two lanes, each the plain sum's operations in its order.
    auto coords = [](const CSkinSideRecord* p) {
        return _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(p->m_afSurfaceCoords));
    };
    const __m128 sum = _mm_add_ps(_mm_add_ps(_mm_mul_ps(coords(s[0]), _mm_set1_ps(afW[0])),
                                             _mm_mul_ps(coords(s[1]), _mm_set1_ps(afW[1]))),
                                  _mm_mul_ps(coords(s[2]), _mm_set1_ps(afW[2])));
    _mm_storel_pi(reinterpret_cast<__m64*>(hit.m_afSurfaceCoords), sum);
#else
    for (int k = 0; k < 2; ++k)
        hit.m_afSurfaceCoords[k] = s[0]->m_afSurfaceCoords[k] * afW[0] + s[1]->m_afSurfaceCoords[k] * afW[1] +
                                   s[2]->m_afSurfaceCoords[k] * afW[2];
#endif
}

// The hit vertex and record of the triangle at index position uiTriangle blended by afW, as a
// skin's walk gives them (the skin's indices, vertices, side records and offset read before):
// the corners blended with word 3 kept, the wind words from the first corner, the surface
// coordinates blended into the record.
__attribute__((always_inline)) inline void BlendWalkHitAt(const uint32_t* pIndices, const CSkinVertex* pVertices,
                                                          const CSkinSideRecord* pSideRecords,
                                                          const LumVector3& offset, uint32_t uiTriangle,
                                                          const float (&afW)[3], CSkinVertex& out,
                                                          SSkinHitRecord& hit)
{
    // The corners' indices read once: the blend's stores may alias the index list for the compiler.
    const uint32_t i0 = pIndices[uiTriangle], i1 = pIndices[uiTriangle + 1], i2 = pIndices[uiTriangle + 2];
    const CSkinVertex* const v[3] = {&pVertices[i0], &pVertices[i1], &pVertices[i2]};
    const CSkinSideRecord* const s[3] = {&pSideRecords[i0], &pSideRecords[i1], &pSideRecords[i2]};
    BlendWalkHitCorners(v, s, offset, afW, out, hit);
}

}  // namespace SkinHitBlend
