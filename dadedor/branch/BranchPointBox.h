#pragma once
// CPointBox: a box grown point by point as LumBoundingBox::GrowToInclude grows it, bit for bit,
// for loops that take many points (the rings of a skin). The SSE2 path keeps the three axes in
// lanes 0 to 2: _mm_min_ps(p, m) is (p < m ? p : m) and _mm_max_ps(p, m) is (p > m ? p : m) in
// every lane, the tests GrowToInclude makes, so NaN and signed zeros come out as they do there.
// Lane 3 holds no axis and is never read out.
#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "lumcommon_source/LumBoundingBox.h"
#include "lumcommon_source/LumVector.h"

class CPointBox
{
public:
    explicit CPointBox(const LumBoundingBox& box)
#if defined(__SSE2__)
        : m_lo(_mm_setr_ps(box.m_vecMin.x, box.m_vecMin.y, box.m_vecMin.z, 0.0f)),
          m_hi(_mm_setr_ps(box.m_vecMax.x, box.m_vecMax.y, box.m_vecMax.z, 0.0f))
#else
        : m_box(box)
#endif
    {
    }

    void Include(const LumVector3& p)
    {
#if defined(__SSE2__)
        const __m128 v = _mm_setr_ps(p.x, p.y, p.z, 0.0f);
        m_lo = _mm_min_ps(v, m_lo);
        m_hi = _mm_max_ps(v, m_hi);
#else
        m_box.GrowToInclude(p);
#endif
    }

#if defined(__SSE2__)
    // Include of the point in lanes 0 to 2 of v (lane 3 is left out).
    void IncludeLanes(__m128 v)
    {
        m_lo = _mm_min_ps(v, m_lo);
        m_hi = _mm_max_ps(v, m_hi);
    }
#endif

    // Include of the point in words 1 to 3 of pWords; word 0 is read and left out (the word
    // before a position in a record, so that one load takes the point).
    void IncludeWords123(const float* pWords)
    {
#if defined(__SSE2__)
        const __m128 w = _mm_loadu_ps(pWords);
        const __m128 v = _mm_shuffle_ps(w, w, _MM_SHUFFLE(1, 3, 2, 1));
        m_lo = _mm_min_ps(v, m_lo);
        m_hi = _mm_max_ps(v, m_hi);
#else
        m_box.GrowToInclude(LumVector3{pWords[1], pWords[2], pWords[3]});
#endif
    }

    // The box so far.
    LumBoundingBox Box() const
    {
#if defined(__SSE2__)
        float afLo[4], afHi[4];
        _mm_storeu_ps(afLo, m_lo);
        _mm_storeu_ps(afHi, m_hi);
        LumBoundingBox box;
        box.m_vecMin = LumVector3{afLo[0], afLo[1], afLo[2]};
        box.m_vecMax = LumVector3{afHi[0], afHi[1], afHi[2]};
        return box;
#else
        return m_box;
#endif
    }

private:
#if defined(__SSE2__)
    __m128 m_lo, m_hi;
#else
    LumBoundingBox m_box;
#endif
};
