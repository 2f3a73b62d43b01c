// The join of a bifurcated spine node's three skins: the main part's last ring pulled toward
// the arms, the join line between the arms, the webs that shape the inner half of each arm's
// first ring, and the final gluing of the arms' first rings to the main ring and to each other.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/spine/SpineNode.h"
#include "lumcommon_source/LumSysApp.h"

using namespace SpineValue;

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;

// Opposite vectors can cancel to zero in an average; that zero is returned as it is instead of
// being divided by its length.
LumVector3 NormalizedOrSame(const LumVector3& v)
{
    const float f = v.Length();
    return f > 0.0f ? v * (1.0f / f) : v;
}

// Both vertices get the normalised averages of their normals, binormals and tangents.
void AverageSkinFrames(CSkinVertex& a, CSkinVertex& b)
{
    // All three averages are computed before either vertex is written, so both sides contribute
    // their old values.
    const LumVector3 n = NormalizedOrSame(a.m_vNormal + b.m_vNormal);
    const LumVector3 bn = NormalizedOrSame(a.m_vBinormal + b.m_vBinormal);
    const LumVector3 t = NormalizedOrSame(a.m_vTangent + b.m_vTangent);
    a.m_vNormal = b.m_vNormal = n;
    a.m_vBinormal = b.m_vBinormal = bn;
    a.m_vTangent = b.m_vTangent = t;
}

void CopyFrame(CSkinVertex& to, const CSkinVertex& from)
{
    to.m_vNormal = from.m_vNormal;
    to.m_vBinormal = from.m_vBinormal;
    to.m_vTangent = from.m_vTangent;
}

// The skin vertices of ring k of a part, or null when the part's skin does not hold it.
CSkinVertex* Ring(SSpinePart* pPart, size_t k)
{
    // The pointer leads straight into the skin's vertex array, so writes through it change the
    // skin, and it holds only as long as that array stays in place.
    if (pPart == nullptr || !CSpineNode::RingInSkin(*pPart, k, false))
        return nullptr;
    return pPart->m_pBranchSkin->m_pVertices + pPart->m_vSpine[k].m_nRingStart;
}

int RingCount(const SSpinePart* pPart, size_t k)
{
    return pPart != nullptr && k < pPart->m_vSpine.size() ? pPart->m_vSpine[k].m_nRingCount : 0;
}

// The vertex of a ring of count c at the place of vertex i of a ring of count n.
int Matching(int i, int n, int c)
{
    // Scales by position and rounds to the nearest vertex, so that first maps to first and last to
    // last. Vertex 1 of 5 on a ring of 3 gives 2 * 1 / 4 + 0.5 = 1.
    return n > 1 ? std::min(c - 1, static_cast<int>(static_cast<float>(c - 1) * static_cast<float>(i) / static_cast<float>(n - 1) + 0.5f)) : 0;
}

// The chord runs in the order of the arm vertices, so nChordFrom may be the larger index, as it is
// for the right web.
struct SWeb
{
    SSpinePart* pArm;
    int nFirst, nLast;      // arm ring vertices shaped
    int nChordFrom, nChordTo;  // main ring vertices the chord runs between
};

// One web: the inner vertices of the arm's first ring move onto the chord across the main
// ring, pulled toward the join line; their texture coordinates follow along the arm.
void BuildWeb(const SSpineLod& record, const SWeb& web, CSkinVertex* pMain, int n, float fThickness, float fAngle)
{
    // Vertices of the arm's first two rings are paired by index, which needs both rings to have
    // the main ring's count n.
    CSkinVertex* U0 = Ring(web.pArm, 0);
    CSkinVertex* V1 = Ring(web.pArm, 1);
    if (U0 == nullptr || V1 == nullptr || RingCount(web.pArm, 0) != n || RingCount(web.pArm, 1) != n)
        return;
    // One more than the number of vertices, so c stays strictly between 0 and 1 and no vertex
    // lands on a chord end: vertices 1 to 3 give a span of 4 and c of 0.25, 0.5, 0.75.
    const int nSpan = web.nLast - web.nFirst + 2;
    if (nSpan < 2)
        return;
    // The largest sine among the actual vertices scales the pull, so the most central vertex gets
    // exactly fAngle. Two vertices at 1/3 and 2/3 share the peak, and both get it in full.
    float b = 0.0f;
    for (int i = web.nFirst; i <= web.nLast; ++i)
        b = std::max(b, std::sin(static_cast<float>(i - web.nFirst + 1) / static_cast<float>(nSpan) * kPi));
    if (!(b > 0.0f))
        return;
    const LumVector3 Q0 = pMain[web.nChordFrom].m_vPosition, Q1 = pMain[web.nChordTo].m_vPosition;
    const LumVector3 J0 = record.m_avecJoinLine[0], J = record.m_avecJoinLine[1] - record.m_avecJoinLine[0];
    const float fJJ = J.Dot(J);
    for (int i = web.nFirst; i <= web.nLast; ++i)
    {
        const float c = static_cast<float>(i - web.nFirst + 1) / static_cast<float>(nSpan);
        // An S-curve that crowds the vertices toward the chord ends: c 0.25 becomes about 0.047,
        // while 0.5 stays 0.5. Thickness 0 keeps the even spacing c, and thickness 1 takes the
        // curve entirely.
        const float sigma = 1.0f / (std::exp(-(12.0f * c - 6.0f)) + 1.0f);
        const float e = sigma + (c - sigma) * (1.0f - fThickness);
        const LumVector3 X = Q0 + (Q1 - Q0) * e;
        // A lambda of 1 puts the point on the join line, 0 leaves it on the chord.
        const float lambda = std::sin(c * kPi) / b * fAngle;
        // A join line of zero length projects every point onto its one point.
        const float mu = fJJ > 0.0f ? (X - J0).Dot(J) / fJJ : 0.0f;
        const LumVector3 Xp = X + (J0 + J * mu - X) * lambda;
        CSkinVertex& U = U0[i];
        const CSkinVertex& Vv = V1[i];
        const float dist = (Vv.m_vPosition - U.m_vPosition).Length();
        // A vertex that coincides with its neighbour on the second ring is left alone entirely,
        // since the ratio below would divide by zero.
        if (dist != 0.0f)
        {
            // The texture coordinates stretch with the distance to the second ring: from 2 to 3
            // gives k 1.5, so their difference grows by half. The old position is needed for this,
            // so the vertex moves last.
            const float k = (Vv.m_vPosition - Xp).Length() / dist;
            for (int q = 0; q < 2; ++q)
                U.m_afTexCoords[q] = Vv.m_afTexCoords[q] + k * (U.m_afTexCoords[q] - Vv.m_afTexCoords[q]);
            U.m_vPosition = Xp;
        }
    }
}

}  // namespace

// Only positions on the main part's last ring change. Vertices 0, n / 2 and n - 1 stay fixed;
// ComputeJoinLine and the web chords take their end points from 0 and n / 2.
void CSpineNode::BlendBifurcationRing(SSpineLod& record)
{
    SSpinePart* pMain = record.m_apParts[0].get();
    if (pMain == nullptr || pMain->m_vSpine.size() < 2)
        return;
    const size_t nLast = pMain->m_vSpine.size() - 1;
    CSkinVertex* s1 = Ring(pMain, nLast);
    CSkinVertex* s0 = Ring(pMain, nLast - 1);
    if (s1 == nullptr || s0 == nullptr)
        return;
    const int n = RingCount(pMain, nLast);
    // In "Triangles" the second-to-last ring may have fewer vertices: its vertex at the same place.
    const int n0 = RingCount(pMain, nLast - 1);
    const float fSpread = GetFloatValue(BIFURCATION_WEB_SPREAD);
    const float a = m_afAlignment[0];
    for (int i = 1; i + 1 < n; ++i)
    {
        if (i == n / 2)
            continue;
        // The lower half of the ring faces arm 2 and the upper half arm 1, the same halves that
        // CompleteBifurcation glues to those arms.
        SSpinePart* pArm = record.m_apParts[i < n / 2 ? 2 : 1].get();
        CSkinVertex* pPartner = Ring(pArm, 1);
        if (pPartner == nullptr)
            continue;
        const CSkinVertex& partner = pPartner[Matching(i, n, RingCount(pArm, 1))];
        const LumVector3 m = (s0[Matching(i, n, n0)].m_vPosition + partner.m_vPosition) * 0.5f;
        // The sine is zero at both ends and in the middle and peaks at the quarters: on a ring of
        // 9, vertex 2 gets the full spread and vertex 1 about 0.71 of it. An alignment of 1
        // switches the blend off.
        const float w = fSpread * std::fabs(std::sin(static_cast<float>(i) / static_cast<float>(n - 1) * kTwoPi)) * (1.0f - a);
        s1[i].m_vPosition = s1[i].m_vPosition + (m - s1[i].m_vPosition) * w;
    }
}

// Must run before BuildLeftWeb and BuildRightWeb, which read the line through BuildWeb. If a
// needed ring is missing, the record keeps the line it had.
void CSpineNode::ComputeJoinLine(SSpineLod& record)
{
    SSpinePart* pMain = record.m_apParts[0].get();
    if (pMain == nullptr || pMain->m_vSpine.empty())
        return;
    const LumVector3 P = record.m_vecBifurcationPoint, D = record.m_vecBifurcationDirection;
    const float fDD = D.Dot(D);
    // Finds the vertex of the arm's second ring nearest to the line through the bifurcation point
    // and yields its foot on that line, not the vertex itself. A zero direction reduces the line
    // to the point P.
    const auto closest = [&](int nArm, LumVector3& out) {
        SSpinePart* pArm = record.m_apParts[static_cast<size_t>(nArm)].get();
        const CSkinVertex* pRing = Ring(pArm, 1);
        if (pRing == nullptr)
            return false;
        float fBest = FLT_MAX;
        for (int j = 0; j < RingCount(pArm, 1); ++j)
        {
            const LumVector3 x = pRing[j].m_vPosition;
            const LumVector3 proj = fDD > 0.0f ? P + D * ((x - P).Dot(D) / fDD) : P;
            const float fDistance = (x - proj).Length();
            if (fDistance < fBest)
            {
                fBest = fDistance;
                out = proj;
            }
        }
        return true;
    };
    LumVector3 A = P, B = P;
    if (!closest(1, A) || !closest(2, B))
        return;
    const size_t nLast = pMain->m_vSpine.size() - 1;
    const CSkinVertex* pRing = Ring(pMain, nLast);
    if (pRing == nullptr)
        return;
    const LumVector3 M = (A + B) * 0.5f;
    const LumVector3 E = pRing[RingCount(pMain, nLast) / 2].m_vPosition - pRing[0].m_vPosition;
    record.m_avecJoinLine[0] = M - E;
    record.m_avecJoinLine[1] = M + E;
}

// For a ring of 9, h is 4: arm vertices 1 to 3 are shaped along the chord from main vertex 0 to 4.
// With h below 2 there is no vertex between the chord ends.
void CSpineNode::BuildLeftWeb(SSpineLod& record)
{
    SSpinePart* pMain = record.m_apParts[0].get();
    if (pMain == nullptr || pMain->m_vSpine.empty())
        return;
    const size_t nLast = pMain->m_vSpine.size() - 1;
    CSkinVertex* pRing = Ring(pMain, nLast);
    const int n = RingCount(pMain, nLast), h = n / 2;
    if (pRing == nullptr || h < 2)
        return;
    BuildWeb(record, SWeb{record.m_apParts[1].get(), 1, h - 1, 0, h}, pRing, n, GetFloatValue(BIFURCATION_WEB_THICKNESS),
             GetFloatValue(BIFURCATION_WEB_ANGLE));
}

// The mirror of the left web: for a ring of 9, arm vertices 5 to 7 are shaped along the chord from
// main vertex 4 back to 0.
void CSpineNode::BuildRightWeb(SSpineLod& record)
{
    SSpinePart* pMain = record.m_apParts[0].get();
    if (pMain == nullptr || pMain->m_vSpine.empty())
        return;
    const size_t nLast = pMain->m_vSpine.size() - 1;
    CSkinVertex* pRing = Ring(pMain, nLast);
    const int n = RingCount(pMain, nLast), h = n / 2;
    if (pRing == nullptr || n - h - 1 < 2)
        return;
    BuildWeb(record, SWeb{record.m_apParts[2].get(), h + 1, n - 2, h, 0}, pRing, n,
             GetFloatValue(BIFURCATION_WEB_THICKNESS), GetFloatValue(BIFURCATION_WEB_ANGLE));
}

// Has to come after both webs, because it averages the inner vertices they placed. All checks
// precede the first write, so a refused join leaves the skins as they were.
void CSpineNode::CompleteBifurcation(SSpineLod& record)
{
    SSpinePart* pMain = record.m_apParts[0].get();
    SSpinePart* pLeft = record.m_apParts[1].get();
    SSpinePart* pRight = record.m_apParts[2].get();
    if (pMain == nullptr || pMain->m_vSpine.empty())
        return;
    const size_t nLast = pMain->m_vSpine.size() - 1;
    CSkinVertex* M = Ring(pMain, nLast);
    CSkinVertex* Lr = Ring(pLeft, 0);
    CSkinVertex* Rr = Ring(pRight, 0);
    if (M == nullptr || Lr == nullptr || Rr == nullptr)
        return;
    const int n = RingCount(pMain, nLast), h = n / 2;
    if (RingCount(pLeft, 0) != n || RingCount(pRight, 0) != RingCount(pLeft, 0))
    {
        LumSysApp::PrintMessage("<warning> node '%s' failed to complete bifurcation due to mismatched segment counts.\n",
                                GetName().c_str());
        return;
    }
    // The halves mirror around a middle vertex, which only an odd vertex count has; an odd vertex
    // count is an even number of segments.
    if (n % 2 == 0)
    {
        LumSysApp::PrintMessage(
            "<warning> node '%s' failed to complete bifurcation due to an odd segment count at the bifurcation spot.\n",
            GetName().c_str());
        return;
    }
    // The arm takes the main ring's position and texture coordinates, but the averaged frame goes
    // to both, so the main ring's shading changes as well.
    const auto attach = [&](CSkinVertex* pArm, int k) {
        pArm[k].m_vPosition = M[k].m_vPosition;
        pArm[k].m_afTexCoords[0] = M[k].m_afTexCoords[0];
        pArm[k].m_afTexCoords[1] = M[k].m_afTexCoords[1];
        AverageSkinFrames(pArm[k], M[k]);
        pArm[k].m_vLodPosition = pArm[k].m_vPosition;
    };
    // On a ring of 9 the left arm takes main vertices 4 to 8 and 0, the right arm 0 to 4 and 8.
    // Left 1 to 3 and right 5 to 7 remain for the loop below.
    for (int k = h; k < n; ++k)
        attach(Lr, k);
    attach(Lr, 0);
    attach(Rr, n - 1);
    for (int k = 0; k <= h; ++k)
        attach(Rr, k);
    // Inner vertices meet in mirrored order: on a ring of 9 the pairs are 1 with 7, 2 with 6 and 3
    // with 5. Their texture coordinates stay separate.
    for (int k = 0; k + 2 <= h; ++k)
    {
        CSkinVertex& a = Lr[1 + k];
        CSkinVertex& b = Rr[n - 2 - k];
        const LumVector3 mid = (a.m_vPosition + b.m_vPosition) * 0.5f;
        a.m_vPosition = b.m_vPosition = mid;
        a.m_vLodPosition = b.m_vLodPosition = mid;
        AverageSkinFrames(a, b);
    }
    // The successive averages above leave different frames at the ring ends. This step gives
    // vertices 0 and n - 1 of all three rings one common frame, so the order matters: average
    // first, then copy.
    AverageSkinFrames(Lr[0], M[0]);
    CopyFrame(Rr[0], Lr[0]);
    CopyFrame(Lr[n - 1], M[0]);
    CopyFrame(Rr[n - 1], M[0]);
    CopyFrame(M[n - 1], M[0]);
    // The middle vertex was attached to both arms in turn, so its three copies are brought to one
    // frame in the same way.
    AverageSkinFrames(Lr[h], M[h]);
    CopyFrame(Rr[h], Lr[h]);
}
