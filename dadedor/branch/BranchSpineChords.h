#pragma once
// The chords of the spine build (CBranchNode::BuildSpine): each vertex's frame turns its Z row
// onto the unit chord through its neighbours, by the angle AngleBetween gives, about the unit
// axis Z row x chord. The chords, their cosines against the Z rows and the axes are made four
// vertices at a time: each lane makes the plain operations of LumVector3::Normalized, Cross and
// AngleBetween in their order, so a lane's chord, cosine and axis are those of the one-vertex
// form to the bit.
#include <cmath>
#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "dadedor/node_core/GeometryHelpers.h"
#include "lumcommon_source/LumAngle.h"
#include "lumcommon_source/LumMatrix3.h"
#include "lumcommon_source/LumMatrixKernels.h"
#include "lumcommon_source/LumMatrixLanes.h"
#include "lumcommon_source/LumVector.h"

#if defined(__SSE2__)
// frame = frame * m (LumMatrix3's product: entry (i, j) the sum from 0 over k of frame[i][k] x
// m[k][j], k rising) with m's row k in lanes 0-2 of r[k], so every entry is the product's to the
// bit (lane 3 is not written back).
inline void TimesRowsInLanes(LumMatrix3& frame, const __m128 (&r)[3])
{
    using LumMatrixKernels::ProductLanes::Row;
    const float* f = frame.m_af;
    auto row = [&](int i) {
        return Row(_mm_set1_ps(f[3 * i]), _mm_set1_ps(f[3 * i + 1]), _mm_set1_ps(f[3 * i + 2]), r[0], r[1], r[2]);
    };
    const __m128 x = row(0), y = row(1), z = row(2);
    LumMatrixLanes::StoreRows(frame, x, y, z);
}
#endif

// frame = frame * m, as TimesRowsInLanes.
inline void TimesInLanes(LumMatrix3& frame, const LumMatrix3& m)
{
#if defined(__SSE2__)
    LumMatrixKernels::MultiplyRows(frame.m_af, m.m_af, frame.m_af);
#else
    frame = frame * m;
#endif
}

// frame = frame * AxisRotation(axis, fAngle), with the turn's rows kept in registers where they
// are finite (AxisRotation's rows then). fCos and fSin: std::cos and std::sin of
// fAngle * kLumDegToRad.
inline void TimesAxisRotationOfTurn(LumMatrix3& frame, const LumVector3& axis, float fAngle, float fCos, float fSin)
{
#if defined(__SSE2__)
    __m128 rows[3];
    if (LumMatrixLanes::RotationRowsPlusZeroOfTurn(axis.x, axis.y, axis.z, fCos, fSin, rows))
    {
        TimesRowsInLanes(frame, rows);
        return;
    }
#endif
    TimesInLanes(frame, AxisRotation(axis, fAngle));
}

struct SSpineChords4
{
    float afChord[3][4];  // x, y and z of the unit chords, lane k of vertex k
    float afAxis[3][4];   // x, y and z of (Z row x chord).Normalized(), the turn's axis (made only
                          // where a lane turns)
    float afCosine[4];    // the cosine of each chord against its Z row
    int nTurning;         // bit k: AngleBetween(Z row k, chord k) is above 0
    int nZeroAxis;        // bit k: axis k is the zero vector (made with the axes)
};

// The plain form for one vertex: the unit chord (to - from).Normalized() and, when the angle
// is above 0, its cosine against z; false when AngleBetween(z, chord) is 0.
inline bool SpineChordPlain(const LumVector3& from, const LumVector3& to, const LumVector3& z, LumVector3& chord,
                            float& fCosine)
{
    chord = (to - from).Normalized();
    const float la = z.Length();
    const float lb = chord.Length();
    if (!(la > 0.0f) || !(lb > 0.0f))
        return false;
    fCosine = z.Dot(chord) / (la * lb);
    return fCosine < 1.0f;
}

#if defined(__SSE2__)
// The length of the vectors (x, y, z) in lanes, as LumVector3::Length makes it.
inline __m128 LengthLanes(__m128 x, __m128 y, __m128 z)
{
    return _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z)));
}

// LumVector3::Normalized of (x, y, z) in lanes into u: times 1 / length, or the zero vector
// where the length is not above 0.
inline void NormalizedLanes(__m128 x, __m128 y, __m128 z, __m128 (&u)[3])
{
    const __m128 len = LengthLanes(x, y, z);
    const __m128 inv = _mm_div_ps(_mm_set1_ps(1.0f), len);
    const __m128 positive = _mm_cmpgt_ps(len, _mm_setzero_ps());
    u[0] = _mm_and_ps(positive, _mm_mul_ps(x, inv));
    u[1] = _mm_and_ps(positive, _mm_mul_ps(y, inv));
    u[2] = _mm_and_ps(positive, _mm_mul_ps(z, inv));
}

// SpineChords4 on the words already in lanes: the x, y and z of the four froms, tos and Z rows.
inline SSpineChords4 SpineChordsOfLanes(__m128 f0, __m128 f1, __m128 f2, __m128 t0, __m128 t1, __m128 t2, __m128 z0,
                                        __m128 z1, __m128 z2)
{
    SSpineChords4 out;
    const __m128 zero = _mm_setzero_ps();
    __m128 u[3];
    NormalizedLanes(_mm_sub_ps(t0, f0), _mm_sub_ps(t1, f1), _mm_sub_ps(t2, f2), u);
    const __m128 ux = u[0], uy = u[1], uz = u[2];
    const __m128 la = LengthLanes(z0, z1, z2);
    const __m128 lb = LengthLanes(ux, uy, uz);
    const __m128 dot = _mm_add_ps(_mm_add_ps(_mm_mul_ps(z0, ux), _mm_mul_ps(z1, uy)), _mm_mul_ps(z2, uz));
    const __m128 c = _mm_div_ps(dot, _mm_mul_ps(la, lb));
    const __m128 turning =
        _mm_and_ps(_mm_and_ps(_mm_cmpgt_ps(la, zero), _mm_cmpgt_ps(lb, zero)), _mm_cmplt_ps(c, _mm_set1_ps(1.0f)));
    _mm_storeu_ps(out.afChord[0], ux);
    _mm_storeu_ps(out.afChord[1], uy);
    _mm_storeu_ps(out.afChord[2], uz);
    _mm_storeu_ps(out.afCosine, c);
    out.nTurning = _mm_movemask_ps(turning);
    if (out.nTurning != 0)
    {
        // The axis: Cross's products and differences, then Normalized as for the chord.
        const __m128 ax = _mm_sub_ps(_mm_mul_ps(z1, uz), _mm_mul_ps(z2, uy));
        const __m128 ay = _mm_sub_ps(_mm_mul_ps(z2, ux), _mm_mul_ps(z0, uz));
        const __m128 az = _mm_sub_ps(_mm_mul_ps(z0, uy), _mm_mul_ps(z1, ux));
        __m128 a[3];
        NormalizedLanes(ax, ay, az, a);
        for (int c = 0; c < 3; ++c)
            _mm_storeu_ps(out.afAxis[c], a[c]);
        out.nZeroAxis = _mm_movemask_ps(
            _mm_and_ps(_mm_and_ps(_mm_cmpeq_ps(a[0], zero), _mm_cmpeq_ps(a[1], zero)), _mm_cmpeq_ps(a[2], zero)));
    }
    return out;
}
#endif

// Four vertices: lane k from apFrom[k], apTo[k] and the Z row apZ[k]. Each pointer reads four
// words; the fourth is not used.
inline SSpineChords4 SpineChords4(const float* const apFrom[4], const float* const apTo[4], const float* const apZ[4])
{
#if defined(__SSE2__)
    __m128 f0 = _mm_loadu_ps(apFrom[0]), f1 = _mm_loadu_ps(apFrom[1]), f2 = _mm_loadu_ps(apFrom[2]),
           f3 = _mm_loadu_ps(apFrom[3]);
    __m128 t0 = _mm_loadu_ps(apTo[0]), t1 = _mm_loadu_ps(apTo[1]), t2 = _mm_loadu_ps(apTo[2]),
           t3 = _mm_loadu_ps(apTo[3]);
    __m128 z0 = _mm_loadu_ps(apZ[0]), z1 = _mm_loadu_ps(apZ[1]), z2 = _mm_loadu_ps(apZ[2]), z3 = _mm_loadu_ps(apZ[3]);
    _MM_TRANSPOSE4_PS(f0, f1, f2, f3);
    _MM_TRANSPOSE4_PS(t0, t1, t2, t3);
    _MM_TRANSPOSE4_PS(z0, z1, z2, z3);
    return SpineChordsOfLanes(f0, f1, f2, t0, t1, t2, z0, z1, z2);
#else
    SSpineChords4 out;
    out.nTurning = 0;
    out.nZeroAxis = 0;
    for (int k = 0; k < 4; ++k)
    {
        LumVector3 chord;
        float fCosine = 0.0f;
        const LumVector3 z{apZ[k][0], apZ[k][1], apZ[k][2]};
        const bool bTurning =
            SpineChordPlain({apFrom[k][0], apFrom[k][1], apFrom[k][2]}, {apTo[k][0], apTo[k][1], apTo[k][2]}, z, chord, fCosine);
        const LumVector3 axis = z.Cross(chord).Normalized();
        out.afChord[0][k] = chord.x;
        out.afChord[1][k] = chord.y;
        out.afChord[2][k] = chord.z;
        out.afAxis[0][k] = axis.x;
        out.afAxis[1][k] = axis.y;
        out.afAxis[2][k] = axis.z;
        out.nZeroAxis |= axis == LumVector3{} ? 1 << k : 0;
        out.afCosine[k] = fCosine;
        out.nTurning |= bTurning ? 1 << k : 0;
    }
    return out;
#endif
}
