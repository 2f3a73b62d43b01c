#include "dadedor/node_core/SkinWindData.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace {

const float kDefaultGroup[3] = {0.0001f, 50.5099f, 0.0f};

float Lerp(float a, float b, float t) { return a + (b - a) * t; }

// One two-digit group of the packed vector, held to dLowest..99 (NaN counts as dLowest).
double PackedDigits(double dScaled, double dLowest)
{
    const double d = std::floor(dScaled);
    if (!(d >= dLowest))
        return dLowest;
    return d > 99.0 ? 99.0 : d;
}

double Fraction(double d)
{
    double dInt = 0.0;
    return std::modf(d, &dInt);
}

bool IsPackedKind(int nKind) { return nKind >= 0 && nKind <= 5; }

// Packed vector of two records interpolated: decode, blend, normalise, encode; equal words are
// copied bit for bit.
float BlendPackedVector(float a, float b, float t)
{
    if (a == b)
        return a;
    const LumVector3 va = DecodePackedVector(a);
    const LumVector3 vb = DecodePackedVector(b);
    LumVector3 v = va + (vb - va) * t;
    if (v.Length() != 0.0f)
        v = v.Normalized();
    return EncodePackedVector(v);
}

}  // namespace

SWindData::SWindData()
{
    for (int g = 0; g < 4; ++g)
        std::memcpy(m_af + 3 * g, kDefaultGroup, sizeof(kDefaultGroup));
}

float PackWindPair(float fFirst, float fFraction) { return fFraction + std::trunc(fFirst * 1000.0f); }

void UnpackWindPair(float fPacked, float& fFirst, float& fFraction)
{
    const float fInt = std::trunc(fPacked);
    fFraction = fPacked - fInt;
    fFirst = fInt / 1000.0f;
}

float EncodePackedVector(const LumVector3& v)
{
    // x = +1 would give 100 and carry into the hundreds; z digits of 0 sit on the wrap of
    // frac(100 p), where the float's rounding can turn z = -1 into +1. Both are held off.
    const double x = PackedDigits((double(v.x) + 1.0) * 0.5 * 100.0, 0.0);
    const double y = PackedDigits((double(v.y) * 0.99 + 1.0) * 0.5 * 100.0, 0.0);
    const double z = PackedDigits((double(v.z) * 0.99 + 1.0) * 0.5 * 100.0, 1.0);
    return float(x + y / 100.0 + z / 10000.0);
}

LumVector3 DecodePackedVector(float fPacked)
{
    const double p = fPacked;
    const double x = (Fraction(p * 0.01) - 0.5) * 2.0;
    const double y = (Fraction(p) - 0.5) * 2.0;
    const double z = (Fraction(p * 100.0) - 0.5) * 2.0;
    const double len = std::sqrt(x * x + y * y + z * z);
    if (len == 0.0)
        return {float(x), float(y), float(z)};
    return {float(x / len), float(y / len), float(z / len)};
}

SWindData InterpolateWindData(const float* pA, const float* pB, float t, int nKind)
{
    SWindData out;
    float* o = out.m_af;
    if (IsPackedKind(nKind))
    {
        for (int w : {0, 2})
        {
            float fa, Aa, fb, Ab;
            UnpackWindPair(pA[w], Aa, fa);
            UnpackWindPair(pB[w], Ab, fb);
            o[w] = (fb - fa) * t + fa + std::trunc(((Ab - Aa) * t + Aa) * 1000.0f);
        }
        o[1] = BlendPackedVector(pA[1], pB[1], t);
        o[3] = BlendPackedVector(pA[3], pB[3], t);
        for (int w = 4; w < 12; ++w)
            o[w] = pA[w];
    }
    else if (nKind == 6)
    {
        for (int w : {0, 1, 2, 3, 4, 8, 9, 10})
            o[w] = Lerp(pA[w], pB[w], t);
    }
    else if (nKind == 7)
    {
        for (int g = 0; g < 4; ++g)
        {
            const float a = pA[3 * g];
            const float ia = std::trunc(a);
            const float ib = std::trunc(pB[3 * g]);
            o[3 * g] = (a - std::floor(a)) + std::trunc(10.0f * (ia / 10.0f + (ib / 10.0f - ia / 10.0f) * t));
            o[3 * g + 1] = pA[3 * g + 1];
            o[3 * g + 2] = Lerp(pA[3 * g + 2], pB[3 * g + 2], t);
        }
    }
    return out;
}

void InterpolateBranchWind(float* pOut, const float* pP0, const float* pP1, const float* pP2, float w0,
                           float w1, float w2, int nKind)
{
    const SWindData def;
    if (IsPackedKind(nKind) || nKind == 7)
        std::memcpy(pOut, pP0, sizeof(def.m_af));
    else if (nKind == 6)
        for (int w = 0; w < 12; ++w)
            pOut[w] = w0 * pP0[w] + w1 * pP1[w] + w2 * pP2[w];
    else
        std::memcpy(pOut, def.m_af, sizeof(def.m_af));
}
