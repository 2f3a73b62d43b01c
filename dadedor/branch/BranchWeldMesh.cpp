// Mesh helpers of the branch node that other passes call on its spine and skin: bend points
// where children fork off, the cage's ring texture coordinates and its smoothed spine.
#include <algorithm>
#include <cmath>

#include "dadedor/branch/BranchNode.h"
#include "dadedor/node_core/NodeCapabilities.h"

namespace {

// Three independent passes over a branch's level-0 spine and subdivision input. The first scores
// inner spine vertices by how sharply and over what length the spine bends there, and appends the
// survivors as a parameter and a signed turn. The second unwraps, pulls together and relaxes the
// texture coordinates of the cage's base ring. The third resamples the spine with a cubic B-spline
// into the subdivision input, which it creates when absent, whereas the second leaves its outputs
// empty without one.
constexpr float kRadToDeg = 57.2957795f;

float Clamp01(float f) { return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f); }

// Angle in degrees between two vectors; 0 when either has no length.
float AngleBetween(const LumVector3& a, const LumVector3& b)
{
    const float la = a.Length(), lb = b.Length();
    if (!(la > 0.0f) || !(lb > 0.0f))
        return 0.0f;
    const float c = a.Dot(b) / (la * lb);
    // Rounding can push the cosine just past 1 in size, where acos would give NaN, hence the
    // clamp.
    return std::acos(c < -1.0f ? -1.0f : (c > 1.0f ? 1.0f : c)) * kRadToDeg;
}

// A zero-length segment becomes the zero vector, which AngleBetween reads as no bend, so
// coincident spine points add nothing to a direction sum.
LumVector3 UnitOrZero(const LumVector3& v)
{
    const float l = v.Length();
    return l > 0.0f ? v * (1.0f / l) : LumVector3{};
}

struct SBendPoint
{
    float m_fT = 0.0f;
    float m_fStrength = 0.0f;
    size_t m_nVertex = 0;
    // Unit forward minus unit backward direction: it points to the inside of the bend and is zero
    // where the spine runs straight.
    LumVector3 m_vecDirection;
    // Angle in degrees between the two segments meeting at the vertex, without the farther ones.
    float m_fBend = 0.0f;
};

}  // namespace

// Appends to vOut without clearing it; a spine of two vertices or fewer, or a zero window, adds
// nothing.
void CBranchNode::FindBifurcationPoints(float fThreshold, float fBendFactor, float fWindow,
                                        std::vector<std::pair<float, float>>& vOut) const
{
    const SpineVertexList& spine = m_sLod0.m_vSpine;
    const size_t n = spine.size();
    if (n <= 2 || fWindow == 0.0f)
        return;
    const float fLimit = fBendFactor * 90.0f;
    auto segment = [&](size_t k) { return UnitOrZero(spine[k + 1].m_vecPosition - spine[k].m_vecPosition); };

    std::vector<SBendPoint> vPoints;
    for (size_t v = 1; v + 1 < n; ++v)
    {
        const float tv = spine[v].m_fParameter;
        // Backward: segments k -> k + 1 for k = v - 1 down to 0, weighted by their t distance.
        LumVector3 back = segment(v - 1);
        float fBackDt = tv - spine[v - 1].m_fParameter;
        // Starts at segment v - 2, since v - 1 already seeds the sum; for v = 1 the body never
        // runs.
        for (size_t k = v - 1; k-- > 0;)
        {
            const LumVector3 d = segment(k);
            // Compares with the accumulated direction, not the neighbouring segment, so a slow
            // curve also ends the run once it has drifted far enough.
            if (!(AngleBetween(back, d) < fLimit))
                break;
            const float dt = tv - spine[k].m_fParameter;
            // Far segments fade quickly: at a distance of 0.2 the weight is 0.8^5, about 0.33.
            back += d * std::pow(std::max(1.0f - dt, 0.0f), 5.0f);
            fBackDt = dt;
        }
        // Forward: segments k -> k + 1 for k = v up to n - 2.
        LumVector3 fore = segment(v);
        float fForeDt = spine[v + 1].m_fParameter - tv;
        for (size_t k = v + 1; k + 1 < n; ++k)
        {
            const LumVector3 d = segment(k);
            if (!(AngleBetween(fore, d) < fLimit))
                break;
            const float dt = spine[k + 1].m_fParameter - tv;
            fore += d * std::pow(std::max(1.0f - dt, 0.0f), 5.0f);
            fForeDt = dt;
        }
        const float fBack = Clamp01(fBackDt / fWindow);
        const float fFore = Clamp01(fForeDt / fWindow);
        const float A = AngleBetween(back, fore);
        const float B = AngleBetween(segment(v - 1), segment(v));
        const float k = Clamp01(std::sqrt(Clamp01((0.75f * B + 0.25f * A) / 90.0f)));
        // Reach on both sides times bend: with both runs filling the window and A = B = 22.5
        // degrees, k is sqrt(0.25) = 0.5 and so is the strength, which passes any threshold up to
        // 2.
        const float fStrength = (fBack + fFore) * 0.5f * k;
        if (fStrength >= fThreshold * 0.25f)
            vPoints.push_back({tv, fStrength, v, UnitOrZero(fore) - UnitOrZero(back), B});
    }
    // Of two neighbours closer than half the window the weaker goes (the later one on a tie).
    for (size_t i = 0; i + 1 < vPoints.size();)
    {
        // The index stays put after an erase, so the survivor is measured against its next
        // neighbour too. The points are in spine order, so checking adjacent pairs is enough.
        if (std::fabs(vPoints[i + 1].m_fT - vPoints[i].m_fT) < fWindow * 0.5f)
            vPoints.erase(vPoints.begin() + static_cast<std::ptrdiff_t>(vPoints[i + 1].m_fStrength > vPoints[i].m_fStrength ? i : i + 1));
        else
            ++i;
    }
    for (const SBendPoint& point : vPoints)
    {
        // Moves the point along the spine by up to 0.01, reached at a bend of 90 degrees.
        const float t = point.m_fT + Clamp01(point.m_fBend / 90.0f) * 0.01f;
        const LumMatrix3& frame = spine[point.m_nVertex].m_matFrame;
        // This angle has no sign, so both turns about Z are tried and the one bringing row 1
        // closer to the bend direction gives the sign; a tie goes negative.
        const float g = AngleBetween(frame.GetRow(1), point.m_vecDirection);
        LumMatrix3 turned = frame;
        turned.RotateZ(g);
        const float fFirst = AngleBetween(turned.GetRow(1), point.m_vecDirection);
        // Goes from +g to -g, as the frame already carries the first turn.
        turned.RotateZ(-2.0f * g);
        const float fSecond = AngleBetween(turned.GetRow(1), point.m_vecDirection);
        // The turn is stored as a fraction of a full circle: 90 degrees becomes 0.25 or -0.25.
        vOut.emplace_back(t, fFirst < fSecond ? g / 360.0f : -g / 360.0f);
    }
}

void CBranchNode::BuildCageRingTexCoords(std::vector<LumVector2>& vWork, std::vector<LumVector2>& vOut,
                                         float fSeamWidth) const
{
    vWork.clear();
    vOut.clear();
    if (!m_pSubdivision || m_pSubdivision->m_vCageRing.empty())
        return;
    float fOffset = 0.0f;
    float fPrevious = 0.0f;
    bool bFirst = true;
    for (const SCageRingRecord& record : m_pSubdivision->m_vCageRing)
    {
        // A jump of over half the period counts as a seam crossing. With a period of 1, U going
        // from 0.9 to 0.1 adds 1 and gives 1.1. Raw values are compared, so the offset carries on
        // to later points.
        if (!bFirst && std::fabs(record.m_fU - fPrevious) > fSeamWidth * 0.5f)
            fOffset += fPrevious > record.m_fU ? fSeamWidth : -fSeamWidth;
        fPrevious = record.m_fU;
        bFirst = false;
        vWork.push_back({record.m_fU + fOffset, record.m_fV});
    }
    LumVector2 mean{0.0f, 0.0f};
    for (const LumVector2& uv : vWork)
        mean = {mean.x + uv.x, mean.y + uv.y};
    const float fCount = static_cast<float>(vWork.size());
    mean = {mean.x / fCount, mean.y / fCount};
    const float fPull = GetFloatValue(BranchValue::INTERSECTION_TEXTURE_PULL);
    // A pull of 0 keeps the unwrapped coordinates, 1 collapses them onto the mean.
    for (const LumVector2& uv : vWork)
        vOut.push_back({uv.x + (mean.x - uv.x) * fPull, uv.y + (mean.y - uv.y) * fPull});
    const std::vector<LumVector2> vBefore = vOut;
    const size_t n = vOut.size();
    for (int nPass = 0; nPass < 5; ++nPass)
        for (size_t i = 0; i < n; ++i)
        {
            const LumVector2& a = vOut[(i + n - 1) % n];
            const LumVector2& b = vOut[(i + 1) % n];
            // Updated in place, so each point after the first sees its predecessor's new value;
            // the pulled coordinate and the mean anchor the result. Changing the visiting order
            // changes the output.
            vOut[i] = {(a.x + b.x + vBefore[i].x + mean.x) * 0.25f, (a.y + b.y + vBefore[i].y + mean.y) * 0.25f};
        }
}

void CBranchNode::ResampleSpineForCage()
{
    if (!m_pSubdivision)
        m_pSubdivision = std::make_unique<SBranchSubdivisionInput>();
    std::vector<SSpineVertex>& vOut = m_pSubdivision->m_vSpine;
    vOut.clear();
    const SpineVertexList& spine = m_sLod0.m_vSpine;
    if (spine.empty())
        return;
    const CNode* pCage = GetCageNode();
    const CNodeCage* pCageKind = CageOf(pCage);
    // Samples per spine segment: a cage at subdivision level 2 gives 4, no cage node gives 5.
    const int h = pCage != nullptr ? std::max(pCageKind != nullptr ? pCageKind->GetSubdivisionLevel(*pCage) : 0, 0) + 2 : 5;
    const int nLast = static_cast<int>(spine.size()) - 1;
    // Clamping repeats the end vertices, so the four-point window is valid at both ends.
    auto at = [&](int i) -> const SSpineVertex& { return spine[static_cast<size_t>(std::min(std::max(i, 0), nLast))]; };
    const size_t nSegments = spine.size() > 1 ? spine.size() - 1 : 1;
    for (size_t j = 0; j < nSegments; ++j)
        for (int i = 0; i < h; ++i)
        {
            const float u = static_cast<float>(i) / static_cast<float>(h);
            // Uniform cubic B-spline weights, which sum to 1. At u = 0 they are 1/6, 4/6, 1/6 and
            // 0, so the curve smooths past the vertices instead of meeting them; the first sample
            // is 5/6 of vertex 0 plus 1/6 of vertex 1.
            const float w[4] = {(1.0f - u) * (1.0f - u) * (1.0f - u) / 6.0f,
                                (3.0f * u * u * u - 6.0f * u * u + 4.0f) / 6.0f,
                                (-3.0f * u * u * u + 3.0f * u * u + 3.0f * u + 1.0f) / 6.0f, u * u * u / 6.0f};
            const int c = static_cast<int>(j);
            const SSpineVertex* p[4] = {&at(c - 1), &at(c), &at(c + 1), &at(c + 2)};
            SSpineVertex s;
            s.m_vecPosition = LumVector3{};
            s.m_fRadius = 0.0f;
            for (int e = 0; e < 9; ++e)
                s.m_matFrame.m_af[e] = 0.0f;
            for (int k = 0; k < 4; ++k)
            {
                s.m_vecPosition += p[k]->m_vecPosition * w[k];
                s.m_fRadius += p[k]->m_fRadius * w[k];
                for (int e = 0; e < 9; ++e)
                    s.m_matFrame.m_af[e] += p[k]->m_matFrame.m_af[e] * w[k];
            }
            // A weighted sum of rotations is generally no rotation, so the axes are made unit and
            // perpendicular again.
            s.m_matFrame.Orthonormalize();
            // Skips a sample at exactly the previous position, which would leave a zero-length
            // segment.
            if (vOut.empty() || !(vOut.back().m_vecPosition == s.m_vecPosition))
                vOut.push_back(s);
        }
}
