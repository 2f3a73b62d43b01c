/*
 * Blends two spine samples into a third and finds the pair of samples that encloses a parameter
 * value. Two searches give that pair with a fraction: a linear one that takes vertices in whatever
 * order they stand, and a halving one for spines whose parameters do not fall. SpineParametersRise
 * tells whether the second may be used. The two vertices and the fraction have the form that Lerp
 * takes as a, b and t.
 */
#include "dadedor/node_core/SpineVertex.h"

#include <cmath>
#include <cstring>

#include "dadedor/node_core/SkinWindData.h"

namespace {

float Lerpf(float a, float b, float t) { return a + (b - a) * t; }

LumVector3 Lerpv(const LumVector3& a, const LumVector3& b, float t) { return a + (b - a) * t; }

}  // namespace

void SSpineVertex::Lerp(SSpineVertex& out, const SSpineVertex& a, const SSpineVertex& b, float t, int nWindKind)
{
    // Built in a local and copied out at the end, so the inputs are still intact while being read
    // when out is a or b.
    SSpineVertex r;
    for (int i = 0; i < 9; ++i)
        r.m_matFrame.m_af[i] = Lerpf(a.m_matFrame.m_af[i], b.m_matFrame.m_af[i], t);
    // Blended rows lose their unit length: halfway between two perpendicular unit rows the length
    // is about 0.707.
    r.m_matFrame.Orthonormalize();
    const SWindData wind = InterpolateWindData(a.m_afWind, b.m_afWind, t, nWindKind);
    std::memcpy(r.m_afWind, wind.m_af, sizeof(r.m_afWind));
    r.m_vecPosition = Lerpv(a.m_vecPosition, b.m_vecPosition, t);
    r.m_vecSecond = Lerpv(a.m_vecSecond, b.m_vecSecond, t);
    r.m_fValueA = Lerpf(a.m_fValueA, b.m_fValueA, t);
    r.m_fLength = Lerpf(a.m_fLength, b.m_fLength, t);
    r.m_fParameter = Lerpf(a.m_fParameter, b.m_fParameter, t);
    r.m_fScale = Lerpf(a.m_fScale, b.m_fScale, t);
    r.m_fRadius = Lerpf(a.m_fRadius, b.m_fRadius, t);
    r.m_fSecondRadius = Lerpf(a.m_fSecondRadius, b.m_fSecondRadius, t);
    r.m_nRingStart = a.m_nRingStart;
    r.m_nRingCount = a.m_nRingCount;
    r.m_nGuideStart = 0;
    r.m_nGuideCount = 0;
    r.m_fBaseVCopy = Lerpf(a.m_fBaseVCopy, b.m_fBaseVCopy, t);
    r.m_fBaseV = Lerpf(a.m_fBaseV, b.m_fBaseV, t);
    r.m_fDetailV = Lerpf(a.m_fDetailV, b.m_fDetailV, t);
    r.m_nFirstTriangle = 0;
    uint32_t uiColor = 0;
    for (int k = 0; k < 4; ++k)
    {
        const float ca = static_cast<float>((a.m_uiColor >> (8 * k)) & 0xFFu) / 255.0f;
        const float cb = static_cast<float>((b.m_uiColor >> (8 * k)) & 0xFFu) / 255.0f;
        // 0 and 255 at t = 0.5 give 127.5, cut to 127. The mask keeps the result from spilling
        // into the neighbouring colour bytes.
        const int c = static_cast<int>(Lerpf(ca, cb, t) * 255.0f) & 0xFF;
        uiColor |= static_cast<uint32_t>(c) << (8 * k);
    }
    r.m_uiColor = uiColor;
    r.m_ucFlags = 0;
    out = r;
}

bool FindSpineSegment(const std::vector<SSpineVertex>& v, float x, size_t& nPrev, size_t& nNext, float& fFraction,
                      size_t nFrom)
{
    return FindSpineSegment(v.data(), v.size(), x, nPrev, nNext, fFraction, nFrom);
}

bool FindSpineSegment(const SSpineVertex* v, size_t nCount, float x, size_t& nPrev, size_t& nNext, float& fFraction,
                      size_t nFrom)
{
    for (size_t j = nFrom; j < nCount; ++j)
    {
        if (x - 1e-7f <= v[j].m_fParameter)
        {
            nNext = j;
            nPrev = j == 0 ? 0 : j - 1;
            const float d = v[nNext].m_fParameter - v[nPrev].m_fParameter;
            // Parameters 0.25 and 0.75 with x = 0.5 give 0.5. For j = 0 both indices are 0, so d
            // is 0 and the fraction 1. The tolerance in the test lets the fraction end slightly
            // above 1.
            fFraction = d != 0.0f ? (x - v[nPrev].m_fParameter) / d : 1.0f;
            return true;
        }
    }
    return false;
}

bool SpineParametersRise(const std::vector<SSpineVertex>& v)
{
    if (v.empty())
        return true;
    // The pair test below does not run for a single vertex, so a NaN there has to be caught here.
    if (std::isnan(v[0].m_fParameter))
        return false;
    // Not at or above the one before: below it, or NaN.
    for (size_t j = 1; j < v.size(); ++j)
        if (!(v[j].m_fParameter >= v[j - 1].m_fParameter))
            return false;
    return true;
}

bool FindSpineSegmentRising(const std::vector<SSpineVertex>& v, float x, size_t& nPrev, size_t& nNext,
                            float& fFraction)
{
    if (v.empty())
        return false;
    // The first vertex that passes the linear search's test lies in [nLow, nLow + n] (the end
    // when none does); each step halves n without a branch on the test.
    const float fLow = x - 1e-7f;
    size_t nLow = 0, n = v.size();
    while (n > 1)
    {
        const size_t nHalf = n / 2;
        // Parameters 0, 0.25, 0.5, 1 with x = 0.4: 0.25 fails, so nLow becomes 2 with n = 2; then
        // 0.5 passes, nLow stays and n is 1. The result is j = 2 with fraction 0.6.
        nLow = fLow <= v[nLow + nHalf - 1].m_fParameter ? nLow : nLow + nHalf;
        n -= nHalf;
    }
    const size_t j = fLow <= v[nLow].m_fParameter ? nLow : nLow + 1;
    if (j == v.size())
        return false;
    nNext = j;
    nPrev = j == 0 ? 0 : j - 1;
    const float d = v[nNext].m_fParameter - v[nPrev].m_fParameter;
    fFraction = d != 0.0f ? (x - v[nPrev].m_fParameter) / d : 1.0f;
    return true;
}
