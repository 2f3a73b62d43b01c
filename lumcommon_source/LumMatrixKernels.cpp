/*
 * Does the numeric work behind both matrix types on bare float arrays, where the row stride (3 or
 * 4) tells one layout from the other. Rotations go from axis and angle to rows, and back from rows
 * to a quaternion and then to axis and angle; the sign conventions of these three steps must
 * agree. Orthonormalize has a packed and a plain form that must keep the same order of operations
 * to give equal bits. InvertSquare works in double precision through the LU solver and writes to
 * the matrix only once it has succeeded.
 */
#include "lumcommon_source/LumMatrixKernels.h"

#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "lumcommon_source/LumAngle.h"
#include "lumcommon_source/LumLuSolver.h"

namespace LumMatrixKernels {

void RotationRows(float x, float y, float z, float fAngle, float r[3][3])
{
    const float fRad = fAngle * kLumDegToRad;
    const float c = std::cos(fRad);
    const float s = std::sin(fRad);
    const float t = 1.0f - c;
    // The signs suit row vectors: axis (0, 0, 1) at 90 degrees has c = 0, s = 1, t = 1 and gives
    // rows (0, 1, 0), (-1, 0, 0), (0, 0, 1). Only an axis of length 1 yields a pure rotation.
    r[0][0] = x * x * t + c;
    r[0][1] = x * y * t + z * s;
    r[0][2] = x * z * t - y * s;
    r[1][0] = x * y * t - z * s;
    r[1][1] = y * y * t + c;
    r[1][2] = y * z * t + x * s;
    r[2][0] = x * z * t + y * s;
    r[2][1] = y * z * t - x * s;
    r[2][2] = z * z * t + c;
}

SLumQuaternion QuaternionFromRows(const float* m, int nStride)
{
    auto M = [m, nStride](int r, int c) { return m[r * nStride + c]; };
    SLumQuaternion q;
    const float fTrace = M(0, 0) + M(1, 1) + M(2, 2) + 1.0f;
    if (fTrace > 0.0f)
    {
        // For a rotation the trace plus 1 is 4 w w, so s is 1 / (4 w) and 0.25 / s is w. The
        // identity has 4, s = 0.25 and w = 1.
        const float s = 0.5f / std::sqrt(fTrace);
        q.m_fW = 0.25f / s;
        q.m_fX = (M(1, 2) - M(2, 1)) * s;
        q.m_fY = (M(2, 0) - M(0, 2)) * s;
        q.m_fZ = (M(0, 1) - M(1, 0)) * s;
    }
    else if (M(0, 0) > M(1, 1) && M(0, 0) > M(2, 2))
    {
        // The radicand is positive whenever the largest diagonal element is picked.
        const float S = 2.0f * std::sqrt(1.0f + M(0, 0) - M(1, 1) - M(2, 2));
        // Half turns end up in these branches, as w is 0 there and cannot be a divisor. A half
        // turn about x has diagonal (1, -1, -1), so S = 4 and x = 1.
        q.m_fX = S / 4.0f;
        q.m_fY = (M(1, 0) + M(0, 1)) / S;
        q.m_fZ = (M(2, 0) + M(0, 2)) / S;
        q.m_fW = (M(1, 2) - M(2, 1)) / S;
    }
    else if (M(1, 1) > M(2, 2))
    {
        const float S = 2.0f * std::sqrt(1.0f + M(1, 1) - M(0, 0) - M(2, 2));
        q.m_fX = (M(1, 0) + M(0, 1)) / S;
        q.m_fY = S / 4.0f;
        q.m_fZ = (M(2, 1) + M(1, 2)) / S;
        q.m_fW = (M(2, 0) - M(0, 2)) / S;
    }
    else
    {
        const float S = 2.0f * std::sqrt(1.0f + M(2, 2) - M(0, 0) - M(1, 1));
        q.m_fX = (M(2, 0) + M(0, 2)) / S;
        q.m_fY = (M(2, 1) + M(1, 2)) / S;
        q.m_fZ = S / 4.0f;
        q.m_fW = (M(0, 1) - M(1, 0)) / S;
    }
    // Rows that are not quite orthonormal give a length other than 1, which is divided out here.
    const float fLength = std::sqrt(q.m_fX * q.m_fX + q.m_fY * q.m_fY + q.m_fZ * q.m_fZ + q.m_fW * q.m_fW);
    if (fLength != 0.0f)
    {
        q.m_fX /= fLength;
        q.m_fY /= fLength;
        q.m_fZ /= fLength;
        q.m_fW /= fLength;
    }
    return q;
}

SLumAxisAngle AxisAngleFromQuaternion(const SLumQuaternion& q)
{
    // Rounding can carry |w| of a normalised quaternion just past 1; acos and sqrt would
    // then answer NaN.
    const float w = std::fmax(-1.0f, std::fmin(1.0f, q.m_fW));
    SLumAxisAngle out;
    // w is the cosine of half the angle, so this spans 0 to 360 degrees. For w = -0.5 it gives
    // 240, which the last step turns into -120 about the same axis.
    out.m_fAngle = 2.0f * std::acos(w) * kLumRadToDeg;
    float fSin = std::sqrt(std::fmax(0.0f, 1.0f - w * w));
    // Near w = 1 or -1 the vector part is close to zero as well; dividing by 1 keeps it small and
    // avoids 0 / 0.
    if (std::fabs(fSin) < 1e-6f)
        fSin = 1.0f;
    out.m_fX = q.m_fX / fSin;
    out.m_fY = q.m_fY / fSin;
    out.m_fZ = q.m_fZ / fSin;
    if (out.m_fAngle > 180.0f)
        out.m_fAngle -= 360.0f;
    return out;
}

void OrthonormalizePlain(float* m, int nStride)
{
    // On a copy of the rows, unrolled, so that nothing is reloaded after a store.
    float r[3][3];
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i)
#pragma GCC unroll 3
        for (int k = 0; k < 3; ++k)
            r[i][k] = m[i * nStride + k];
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i)
    {
        float* pRow = r[i];
#pragma GCC unroll 3
        for (int j = 0; j < i; ++j)
        {
            const float* pPrev = r[j];
            // The dot product uses the row as already reduced by earlier rows. Taking it from the
            // original row would change the rounding and break the match with the packed form.
            const float fDot = pRow[0] * pPrev[0] + pRow[1] * pPrev[1] + pRow[2] * pPrev[2];
#pragma GCC unroll 3
            for (int k = 0; k < 3; ++k)
                pRow[k] -= fDot * pPrev[k];
        }
        const float fLength = std::sqrt(pRow[0] * pRow[0] + pRow[1] * pRow[1] + pRow[2] * pRow[2]);
#pragma GCC unroll 3
        for (int k = 0; k < 3; ++k)
            pRow[k] = fLength == 0.0f ? 0.0f : pRow[k] / fLength;
    }
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i)
#pragma GCC unroll 3
        for (int k = 0; k < 3; ++k)
            m[i * nStride + k] = r[i][k];
}

#if defined(__SSE2__)
// OrthonormalizePlain with each row in one register (x, y, z, 0): the same products, the
// sums in the same order ((x + y) + z), one packed division per row, no branches.
void Orthonormalize(float* m, int nStride)
{
    // Three separate reads, because a four-float load of row 2 at stride 3 would run past the nine
    // elements.
    const auto load = [&](int i) {
        const float* p = m + i * nStride;
        return _mm_setr_ps(p[0], p[1], p[2], 0.0f);
    };
    // (a . b) in every lane.
    const auto dot = [](__m128 a, __m128 b) {
        const __m128 p = _mm_mul_ps(a, b);
        // Lane 0 collects x + y first and then z, the same order as the plain sum.
        const __m128 s = _mm_add_ss(_mm_add_ss(p, _mm_shuffle_ps(p, p, 0x55)), _mm_movehl_ps(p, p));
        return _mm_shuffle_ps(s, s, 0x00);
    };
    const auto unit = [&](__m128 r) {
        const __m128 len = _mm_sqrt_ps(dot(r, r));
        // Where the length is 0 the mask clears the lanes, so the NaN from 0 / 0 becomes +0.
        return _mm_andnot_ps(_mm_cmpeq_ps(len, _mm_setzero_ps()), _mm_div_ps(r, len));
    };
    const auto store = [&](int i, __m128 r) {
        float* p = m + i * nStride;
        // Two floats and then one, so that at stride 4 the fourth element of the row is not
        // touched.
        _mm_storel_pi(reinterpret_cast<__m64*>(p), r);
        _mm_store_ss(p + 2, _mm_movehl_ps(r, r));
    };
    const __m128 r1 = load(1), r2 = load(2);
    const __m128 n0 = unit(load(0));
    const __m128 n1 = unit(_mm_sub_ps(r1, _mm_mul_ps(dot(r1, n0), n0)));
    const __m128 q2 = _mm_sub_ps(r2, _mm_mul_ps(dot(r2, n0), n0));
    const __m128 n2 = unit(_mm_sub_ps(q2, _mm_mul_ps(dot(q2, n1), n1)));
    store(0, n0);
    store(1, n1);
    store(2, n2);
}
#else
void Orthonormalize(float* m, int nStride)
{
    OrthonormalizePlain(m, nStride);
}
#endif

bool InvertSquare(float* m, int n)
{
    LumLuArray a = {};
    // The solver counts rows and columns from 1, hence the shift by one; n must not exceed
    // kLumLuMaxSize.
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            a[r + 1][c + 1] = m[r * n + c];

    int anPivots[kLumLuMaxSize + 1] = {};
    double dParity = 1.0;
    if (LuDecompose(a, n, anPivots, dParity) != 0)
        return false;

    // Collected apart from m, since a later column may still fail and m must then be unchanged.
    float afResult[kLumLuMaxSize * kLumLuMaxSize];
    for (int j = 1; j <= n; ++j)
    {
        double adColumn[kLumLuMaxSize + 1] = {};
        // Solving A x = e_j gives column j of the inverse. For n = 3, the third entry of column 2
        // goes to index 2 * 3 + 1 = 7.
        adColumn[j] = 1.0;
        LuBackSubstitute(a, n, anPivots, adColumn);
        for (int i = 1; i <= n; ++i)
        {
            const float fValue = static_cast<float>(adColumn[i]);
            if (!std::isfinite(fValue))  // beyond float range
                return false;
            afResult[(i - 1) * n + (j - 1)] = fValue;
        }
    }
    for (int i = 0; i < n * n; ++i)
        m[i] = afResult[i];
    return true;
}

}  // namespace LumMatrixKernels
