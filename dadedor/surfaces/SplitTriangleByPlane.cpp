/*
 * Cuts indexed triangles by a plane, adding vertices and index entries at the ends of the caller's
 * two lists. The pass hands each triple to the single split, which sorts the corners by the sign
 * of their plane distance and, for a crossed triangle, interpolates two new vertices and appends
 * the pieces. Until the compaction at the end, old index entries are overwritten but never moved,
 * so positions held during a pass stay good. A caller of the single split has to run the
 * compaction itself.
 */
#include "dadedor/surfaces/SplitTriangleByPlane.h"

#include <algorithm>
#include <cmath>

#include "lumcommon_source/LumMatrix4.h"
#include "lumcommon_source/LumRay.h"

namespace
{

bool IsPositive(const float* pPlane, const LumVector3& p) { return PlaneDistance(pPlane, p) > 0.0f; }

// The vertex where the edge from a to c meets the plane.
CSkinVertex CutEdge(const float* pPlane, const CSkinVertex& a, const CSkinVertex& c, int nWindType)
{
    const LumVector3 edge = c.m_vPosition - a.m_vPosition;
    const float fLength = edge.Length();
    LumMatrix4 plane;
    plane.m_af[0] = pPlane[0];
    plane.m_af[1] = pPlane[1];
    plane.m_af[2] = pPlane[2];
    plane.m_af[3] = pPlane[3];
    SLumRay ray;
    ray.m_vecOrigin = a.m_vPosition;
    // With a unit direction the ray parameter is a distance, so dividing it by the edge length
    // gives the fraction along the edge. For the plane z = 0, a at z = 2 and c straight below at z
    // = -2, the length is 4, t is 2 and f is 0.5. An edge of length zero gets f = 0, which avoids
    // the division.
    ray.m_vecDirection = fLength > 0.0f ? edge * (1.0f / fLength) : LumVector3{0.0f, 0.0f, 0.0f};
    float t = 0.0f;
    LumVector3 hit;
    plane.IntersectPlaneRay(ray, hit, t);
    float f = fLength > 0.0f ? t / fLength : 0.0f;
    // Rounding may put the hit a hair outside the edge; a NaN becomes the edge's start.
    f = f > 0.0f ? std::min(f, 1.0f) : 0.0f;
    CSkinVertex out;
    CSkinVertex::Interpolate(out, a, c, f, nWindType);
    return out;
}

} // namespace

float PlaneDistance(const float* pPlane, const LumVector3& p)
{
    return pPlane[0] * p.x + pPlane[1] * p.y + pPlane[2] * p.z + pPlane[3];
}

void PlaneFromNormalAndPointLength(float* pPlane, const LumVector3& normal, const LumVector3& point)
{
    const float fLength = normal.Length();
    const LumVector3 n = fLength > 0.0f ? normal * (1.0f / fLength) : LumVector3{0.0f, 0.0f, 0.0f};
    pPlane[0] = n.x;
    pPlane[1] = n.y;
    pPlane[2] = n.z;
    // For the normal (0, 0, 2) and the point (0, 0, 3), n is (0, 0, 1) and d is -3, so a point at
    // z = 5 has the distance 2.
    pPlane[3] = -n.Dot(point);
}

void SplitTriangleByPlane(const float* pPlane, std::vector<CSkinVertex>& vVertices, std::vector<uint32_t>& vIndices,
                          size_t i0, size_t i1, size_t i2, int nWindType, bool bDiscardPositive, bool bMark,
                          std::vector<LumVector3>* pCutPoints)
{
    const size_t uiCount = vIndices.size();
    if (i0 >= uiCount || i1 >= uiCount || i2 >= uiCount)
        return;
    const uint32_t auiCorner[3] = {vIndices[i0], vIndices[i1], vIndices[i2]};
    for (uint32_t ui : auiCorner)
    {
        // These tests run before the first write, so a refused triangle leaves no half-made marks.
        if (ui >= vVertices.size())
            return;
    }
    bool abPositive[3];
    int nPositive = 0;
    for (int k = 0; k < 3; ++k)
    {
        abPositive[k] = IsPositive(pPlane, vVertices[auiCorner[k]].m_vPosition);
        if (abPositive[k])
            ++nPositive;
        else if (bMark)
            vVertices[auiCorner[k]].m_fRefineWeight = kSplitMarkBelow;
    }
    if (nPositive == 3)
    {
        if (bDiscardPositive)
            vIndices[i0] = vIndices[i1] = vIndices[i2] = kDroppedIndex;
        return;
    }
    if (nPositive == 0)
        return;

    // The rotation of the corners that keeps the winding and puts the lone corner last.
    int nLone = 0;
    for (int k = 0; k < 3; ++k)
    {
        // With one positive corner the lone one is the positive, with two it is the other. For the
        // signs +, -, + the lone corner is 1, so a, b, c are the corners 2, 0, 1, a rotation of
        // the old order.
        if (abPositive[k] == (nPositive == 1))
            nLone = k;
    }
    const uint32_t a = auiCorner[(nLone + 1) % 3];
    const uint32_t b = auiCorner[(nLone + 2) % 3];
    const uint32_t c = auiCorner[nLone];
    const bool bPairPositive = nPositive == 2;

    // Copies: the appends below may move the vertex list.
    const CSkinVertex va = vVertices[a];
    const CSkinVertex vb = vVertices[b];
    const CSkinVertex vc = vVertices[c];
    CSkinVertex p1 = CutEdge(pPlane, va, vc, nWindType);
    CSkinVertex p2 = CutEdge(pPlane, vb, vc, nWindType);
    if (bMark)
    {
        p1.m_fRefineWeight = kSplitMarkOnPlane;
        p2.m_fRefineWeight = kSplitMarkOnPlane;
    }
    // The new vertices belong to this call alone: two crossed triangles with a common edge each
    // append their own vertex on it.
    const uint32_t n1 = static_cast<uint32_t>(vVertices.size());
    const uint32_t n2 = n1 + 1;
    vVertices.push_back(p1);
    vVertices.push_back(p2);
    vIndices[i0] = vIndices[i1] = vIndices[i2] = kDroppedIndex;
    if (!(bDiscardPositive && bPairPositive))
    {
        const uint32_t auiPair[6] = {a, b, n2, a, n2, n1};
        vIndices.insert(vIndices.end(), auiPair, auiPair + 6);
    }
    if (!(bDiscardPositive && !bPairPositive))
    {
        const uint32_t auiLone[3] = {n1, n2, c};
        vIndices.insert(vIndices.end(), auiLone, auiLone + 3);
    }
    if (pCutPoints != nullptr)
    {
        pCutPoints->push_back(p1.m_vPosition);
        pCutPoints->push_back(p2.m_vPosition);
    }
}

void SplitTrianglesByPlane(const float* pPlane, std::vector<CSkinVertex>& vVertices, std::vector<uint32_t>& vIndices,
                           int nWindType, bool bDiscardPositive, bool bMark, std::vector<LumVector3>* pCutPoints)
{
    const size_t uiCount = vIndices.size() - vIndices.size() % 3;
    for (size_t i = 0; i < uiCount; i += 3)
        SplitTriangleByPlane(pPlane, vVertices, vIndices, i, i + 1, i + 2, nWindType, bDiscardPositive, bMark,
                             pCutPoints);
    RemoveDroppedIndices(vIndices);
}

void RemoveDroppedIndices(std::vector<uint32_t>& vIndices)
{
    // Triples stay aligned because a split drops the three entries of a triangle together.
    vIndices.erase(std::remove(vIndices.begin(), vIndices.end(), kDroppedIndex), vIndices.end());
}
