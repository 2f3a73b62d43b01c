// Where a SubDiv branch meets its parent's hole: the texture V the branch starts with there,
// the detail V clamp, the U unwrap of the hole's loop and the relaxation of the first ring.
#include <algorithm>
#include <cmath>

#include "dadedor/surfaces/SubDivNode.h"

using namespace SubDivValue;

// Fits the base of a branch's skin to the loop of the hole cut into its parent. The routines share
// m_vJunctionLoop, which must be filled first: with an empty loop the start V falls back to 0
// before clamping, the unwrap returns an empty list and the relaxation does nothing. The start V
// is extrapolated backwards from the first two cage spine vertices. The relaxation moves corners
// of m_vCageFaces, so the cage has to be built before it runs.
void CSubDivNode::ComputeJunctionTexCoordStart()
{
    float fBaseV = 0.0f, fDetailV = 0.0f;
    const size_t n = m_vJunctionLoop.size();
    if (n > 0 && m_vCageSpine.size() >= 2)
    {
        float fPerimeter = 0.0f;
        LumVector3 mean;
        for (size_t i = 0; i < n; ++i)
        {
            fPerimeter += (m_vJunctionLoop[(i + 1) % n].m_vecPosition - m_vJunctionLoop[i].m_vecPosition).Length();
            mean = mean + m_vJunctionLoop[i].m_vecPosition;
        }
        mean = mean * (1.0f / static_cast<float>(n));
        const SSpineVertex& S = m_vCageSpine[0];
        const SSpineVertex& T = m_vCageSpine[1];
        const float L = T.m_fLength - S.m_fLength;
        if (L > 0.0f)
        {
            float g = (T.m_fBaseV - S.m_fBaseV) / L;
            float h = (T.m_fDetailV - S.m_fDetailV) / L;
            const float c = 2.0f * 3.14159265358979f * S.m_fRadius;
            if (c > 0.0f)
            {
                g *= fPerimeter / c;
                h *= fPerimeter / c;
            }
            const float fDensity = GetFloatValue(TEXTURE_DENSITY);
            g *= fDensity;
            h *= fDensity;
            // Traced: a V gain of 1 over L = 2 gives g = 0.5; a perimeter of 1.5 circumferences
            // makes it 0.75; at density 1 and B = 2, a branch whose first vertex has V 0 gets -1.5
            // at the loop.
            const float B = (mean - S.m_vecPosition).Length();
            fBaseV = S.m_fBaseV - B * g;
            fDetailV = S.m_fDetailV - B * h;
        }
    }
    m_fJunctionBaseV = std::isfinite(fBaseV) ? fBaseV : 0.0f;
    m_fJunctionDetailV = ClampDetailV(std::isfinite(fDetailV) ? fDetailV : 0.0f);
}

float CSubDivNode::ClampDetailV(float v) const
{
    STexCoordLayer detail;
    GetDetailTexCoordSettings(detail);
    if (!detail.m_bClampV)
        return v;
    // v is held to 0..1 and read as a fraction between bottom and top: with 0.2 and 0.8, a v of
    // 0.25 gives 0.35 and 1.7 gives 0.8.
    const float c = std::min(std::max(v, 0.0f), 1.0f);
    return detail.m_fClampBottom + (detail.m_fClampTop - detail.m_fClampBottom) * c;
}

void CSubDivNode::UnwrapRingU(std::vector<LumVector2>& vOut, float fPeriod, LumVector2& vecAverage) const
{
    vOut.clear();
    vecAverage = LumVector2{};
    float fShift = 0.0f;
    LumVector2 sum;
    for (size_t i = 0; i < m_vJunctionLoop.size(); ++i)
    {
        const float U = m_vJunctionLoop[i].m_afTexCoords[0];
        const float V = m_vJunctionLoop[i].m_afTexCoords[1];
        if (i > 0)
        {
            const float fPrevious = m_vJunctionLoop[i - 1].m_afTexCoords[0];
            // A jump of more than half a period counts as a wrap. With period 1, the U values 0.8,
            // 0.95, 0.1 become 0.8, 0.95, 1.1. Raw values are compared, so fShift has to
            // accumulate.
            if (std::fabs(U - fPrevious) > fPeriod * 0.5f)
                fShift += fPrevious > U ? fPeriod : -fPeriod;
        }
        vOut.push_back(LumVector2{U + fShift, V});
        sum.x += U + fShift;
        sum.y += V;
    }
    if (!vOut.empty())
        vecAverage = LumVector2{sum.x / static_cast<float>(vOut.size()), sum.y / static_cast<float>(vOut.size())};
}

void CSubDivNode::RelaxJunctionRing()
{
    const size_t n = m_vJunctionLoop.size();
    // Ring 0 to 1 and ring 1 to 2 faces are needed: three rings or more.
    if (n == 0 || m_vCageFaces.size() < 2 * n || m_vCageSpine.size() < 3)
        return;
    enum
    {
        UPPER_NEXT = 0,
        UPPER = 1,
        LOWER = 2,
        LOWER_NEXT = 3
    };
    std::vector<LumVector3> M(n);
    for (size_t k = 0; k < n; ++k)
    {
        const LumVector3 A = m_vJunctionLoop[k].m_vecPosition;
        const LumVector3 B = k + 1 < n ? m_vCageFaces[n + k].CornerPosition(UPPER)
                                       : m_vCageFaces[2 * n - 1].CornerPosition(UPPER_NEXT);
        M[k] = (A + B) * 0.5f;
    }
    LumVector3 c;
    for (const LumVector3& m : M)
        c = c + m;
    c = c * (1.0f / static_cast<float>(n));
    std::vector<float> d(n), w(n);
    float lo = 0.0f, hi = 0.0f;
    for (size_t k = 0; k < n; ++k)
    {
        d[k] = (c - M[k]).Length();
        lo = k == 0 ? d[k] : std::min(lo, d[k]);
        hi = k == 0 ? d[k] : std::max(hi, d[k]);
    }
    // With equal distances nothing is moved. Past this test hi exceeds lo, which is at least 0, so
    // a is positive and can be divided by.
    if (!(hi - lo > 0.0f))
        return;
    const float a = (lo + hi) * 0.5f;
    // Points far from the middle distance are smoothed most: for lo = 1 and hi = 3, a distance of
    // 1 or 3 weighs 0.5 and 2 weighs 0. Weights stay within 1, so a point cannot overshoot the
    // mean of its neighbours.
    for (size_t k = 0; k < n; ++k)
        w[k] = std::fabs(d[k] - a) / a;
    for (int nPass = 0; nPass < 10; ++nPass)
    {
        // The copy lets all points read the positions of the last pass, so the result does not
        // depend on where the loop starts.
        const std::vector<LumVector3> previous = M;
        for (size_t k = 0; k < n; ++k)
        {
            const LumVector3& before = previous[(k + n - 1) % n];
            const LumVector3& after = previous[(k + 1) % n];
            M[k] = previous[k] + ((before + after) * 0.5f - previous[k]) * w[k];
        }
    }

    auto relax = [](SCageFaceRecord& face, int nCorner, int nLower, const LumVector3& target, float* pV) {
        std::array<float, CageCorner::COUNT>& corner = face.m_aafCorners[static_cast<size_t>(nCorner)];
        const LumVector3 p = face.CornerPosition(nCorner);
        for (int i = 0; i < 3; ++i)
            corner[static_cast<size_t>(CageCorner::OFFSET + i)] += (i == 0 ? target.x - p.x : (i == 1 ? target.y - p.y : target.z - p.z));
        if (pV == nullptr)
        {
            const LumVector3 lower = face.CornerPosition(nLower);
            const float fLowerV = face.m_aafCorners[static_cast<size_t>(nLower)][CageCorner::TEXCOORD + 1];
            const float fV = corner[CageCorner::TEXCOORD + 1];
            const float fSum = (p - target).Length() + (target - lower).Length();
            // V moves towards the lower corner's in step with the distance: a V of 1 above a lower
            // V of 0, moved by 1 and ending 3 away, becomes 0.75.
            const float f = fSum > 0.0f ? (target - lower).Length() / fSum : 1.0f;
            corner[CageCorner::TEXCOORD + 1] = fLowerV + (fV - fLowerV) * f;
            return corner[CageCorner::TEXCOORD + 1];
        }
        corner[CageCorner::TEXCOORD + 1] = *pV;
        return *pV;
    };
    // A ring 1 vertex is stored as a separate corner in the faces below and above it, on both
    // sides. These copies must get the same target or the skin would split, and the upper face
    // takes over the V found in the lower one.
    for (size_t k = 0; k < n; ++k)
    {
        const LumVector3& Mk = M[k];
        const LumVector3& Mk1 = M[(k + 1) % n];
        float fV = relax(m_vCageFaces[k], UPPER, LOWER, Mk, nullptr);
        relax(m_vCageFaces[n + k], LOWER, LOWER, Mk, &fV);
        float fV1 = relax(m_vCageFaces[k], UPPER_NEXT, LOWER_NEXT, Mk1, nullptr);
        relax(m_vCageFaces[n + k], LOWER_NEXT, LOWER_NEXT, Mk1, &fV1);
    }
}
