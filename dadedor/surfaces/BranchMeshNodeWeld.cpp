// The branch-mesh weld: the triangles of the mesh's foot inside a cylinder around the node's Y
// axis leave skin 0; those reaching back toward the parent are rebuilt as the weld skin (skin
// 1), cut exactly at the two rings (and at the segment rings between) and pulled onto the
// parent's surface along the weld direction.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <map>

#include "dadedor/generation/Generator.h"
#include "dadedor/surfaces/BranchMeshNode.h"
#include "dadedor/surfaces/SplitTriangleByPlane.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumRay.h"

using namespace BranchMeshValue;

namespace {

// The signed distance is multiplied by the plane's stored normal as it is, so the result lies on
// the plane only when that normal has unit length.
LumVector3 OntoPlane(const float* pPlane, const LumVector3& p) { return p - LumVector3{pPlane[0], pPlane[1], pPlane[2]} * PlaneDistance(pPlane, p); }

// The centre of the axis-aligned box of the points; (0, 0, 0) without points.
LumVector3 BoxCentre(const std::vector<LumVector3>& v)
{
    if (v.empty())
        return {};
    LumVector3 lo = v[0], hi = v[0];
    for (const LumVector3& p : v)
    {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    // This is the middle of the extent, not the mean of the points, so a dense cluster on one side
    // does not drag it: x values 0, 0 and 10 give 5.
    return (lo + hi) * 0.5f;
}

}  // namespace

void CBranchMeshNode::Weld()
{
    // Set before any work, so the flag stands whether the weld succeeds or fails.
    m_ucMeshFlags |= FLAG_WELD_ATTEMPTED;
    CNodeSkin& skin = m_cLod0.m_acSkins[0];
    const LumVector3 d = m_matFrame.GetRow(1) * -1.0f;
    const float s = m_fSize;
    const float S = GetFloatValue(WELD_START), D = GetFloatValue(WELD_DISTANCE), C = GetFloatValue(WELD_CLEARANCE);
    // Both rings scale with the node's size. With a size of 10, a start of 2 and a distance of 3,
    // Q1 lies 2 d back from the node's position and Q2 lies 3 d on from Q1, which is 1 d past the
    // position.
    const LumVector3 Q1 = m_vecPosition - d * (S * s * 0.1f);
    const LumVector3 Q2 = Q1 + d * (D * s * 0.1f);
    float afA[4], afB[4];
    PlaneFromNormalAndPointLength(afA, d, Q1);
    PlaneFromNormalAndPointLength(afB, d, Q2);
    const float r = C * s;
    m_vecRing1 = Q1;
    m_vecRing2 = Q2;
    m_fRingRadius = r;

    // Take triangles out of skin 0.
    std::vector<CSkinVertex> vVertices;
    std::vector<uint32_t> vIndices;
    std::map<uint32_t, uint32_t> mapWeld;
    int32_t nRemoved = 0;
    const float r2 = r * r;
    // The bound t + 2 leaves out an incomplete triangle at the end of the index list.
    for (uint32_t t = 0; t + 2 < skin.m_uiNumIndices; t += 3)
    {
        uint32_t* c = skin.m_pIndices + t;
        if (c[0] >= skin.m_uiNumVertices || c[1] >= skin.m_uiNumVertices || c[2] >= skin.m_uiNumVertices)
            continue;
        // Three tests over the corners: one corner past ring 1 is enough, but all three must lie
        // inside the cylinder, and only a triangle wholly past ring 2 counts as beyond it.
        bool bAnyBeyond = false, bAllBeyond2 = true, bInside = true;
        for (int k = 0; k < 3; ++k)
        {
            const LumVector3& p = skin.m_pVertices[c[k]].m_vPosition;
            bAnyBeyond = bAnyBeyond || PlaneDistance(afA, p) > 0.0f;
            bAllBeyond2 = bAllBeyond2 && PlaneDistance(afB, p) > 0.0f;
            // The offset is measured within the ring plane, so height along the axis does not
            // count, and it is compared squared to save a root.
            const LumVector3 q = OntoPlane(afA, p) - Q1;
            bInside = bInside && q.Dot(q) <= r2;
        }
        if (!bAnyBeyond || !bInside)
            continue;
        // The corners are copied first because the next line overwrites them and the weld still
        // needs them.
        const uint32_t auiCorners[3] = {c[0], c[1], c[2]};
        // Collapsing the triangle onto vertex 0 keeps the index count and the position of the
        // other triangles.
        c[0] = c[1] = c[2] = 0;
        ++nRemoved;
        // A triangle wholly past ring 2 is taken out without a replacement.
        if (bAllBeyond2)
            continue;
        for (uint32_t v : auiCorners)
        {
            // Corners shared in skin 0 stay shared in the weld. Triangles (40, 41, 57) and (41,
            // 57, 60) become (0, 1, 2) and (1, 2, 3).
            const auto it = mapWeld.find(v);
            uint32_t n;
            if (it == mapWeld.end())
            {
                n = static_cast<uint32_t>(vVertices.size());
                mapWeld.emplace(v, n);
                CSkinVertex copy = skin.m_pVertices[v];
                copy.m_fOcclusion = 1.0f;
                copy.m_fRefineWeight = 1.0f;
                vVertices.push_back(copy);
            }
            else
                n = it->second;
            vIndices.push_back(n);
        }
    }
    m_nRemovedTriangles = nRemoved;

    const CTreeModel* pModel = GetModel();
    const int nWindType = pModel != nullptr ? pModel->m_nWindStateType : 0;
    std::vector<LumVector3> vCut1, vCut2;
    SplitTrianglesByPlane(afA, vVertices, vIndices, nWindType, false, false, &vCut1);
    SplitTrianglesByPlane(afB, vVertices, vIndices, nWindType, true, false, &vCut2);
    int n = GetIntValue(WELD_SEGMENTS);
    n = std::max(n, 1);
    if (n > 1)
    {
        std::vector<float> w;
        LumBezierSpline* pCurve = m_pGenerator != nullptr ? m_pGenerator->GetPropertyCurve(WELD_SEGMENTS) : nullptr;
        if (pCurve != nullptr || m_aValues[WELD_SEGMENTS].FindEdit(m_vEdits) != nullptr)
            m_aValues[WELD_SEGMENTS].GetDistribution(static_cast<unsigned>(n), w, pCurve, m_vEdits);
        for (int k = 1; k < n && static_cast<size_t>(k) < w.size(); ++k)
        {
            float afPlane[4];
            // The weights run from the far end: 0.25 puts the plane three quarters of the way from
            // Q1 to Q2.
            PlaneFromNormalAndPointLength(afPlane, LumVector3{afA[0], afA[1], afA[2]}, Q1 + (Q2 - Q1) * (1.0f - w[static_cast<size_t>(k)]));
            SplitTrianglesByPlane(afPlane, vVertices, vIndices, nWindType, false, false, nullptr);
        }
    }
    const LumVector3 c1 = BoxCentre(vCut1), c2 = BoxCentre(vCut2);

    // Pull onto the parent.
    const float L = (Q1 - Q2).Length();
    const float g = GetFloatValue(WELD_SPREAD) + 1.0f;
    CNode* pParent = GetParentNode();
    CNode* pTarget = pParent != nullptr ? AttachOf(*pParent).GetSurfaceNode(*pParent) : nullptr;
    // Sized only now, because the cuts above can add vertices and each one needs its value.
    std::vector<float> vValues(vVertices.size(), S * 0.1f);
    bool bMissed = false;
    // Coinciding rings would make h / L a division by zero, so the pull is then left out.
    if (L > 0.0f && !vVertices.empty())
    {
        const SLeafCurve spread = GetCurve(WELD_SPREAD);
        const CNodeChildren* pQueries = pTarget != nullptr ? &AttachOf(*pTarget) : nullptr;
        for (size_t i = 0; i < vVertices.size() && !bMissed; ++i)
        {
            CSkinVertex& v = vVertices[i];
            const float h = PlaneDistance(afA, v.m_vPosition);
            if (!(h > 0.0f))
                continue;
            // f is 0 at ring 1 and 1 at ring 2 or past it.
            const float f = std::min(std::max(h / L, 0.0f), 1.0f);
            const LumVector3 cf = c1 + (c2 - c1) * f;
            SLumRay ray;
            // The ray starts around the centre of the first cut, with the vertex's offset from the
            // axis scaled by f * g. With a spread of 0.5 the offset is 1.5 times as wide at ring 2
            // and 0.75 times halfway.
            ray.m_vecOrigin = c1 + (v.m_vPosition - cf) * (f * g);
            ray.m_vecDirection = d;
            CSkinVertex hitVertex;
            SSkinHitRecord hit;
            // A parent without a surface node counts as a miss, just like a ray that hits nothing.
            const bool bHit = pQueries != nullptr && pQueries->CastRayOnSkin(*pTarget, ray, hitVertex, hit, r, nullptr);
            // One miss rejects the whole weld, so the loop ends here and the ray is kept as a line
            // from its origin.
            if (!bHit)
            {
                m_vWeldFailureLines.push_back(ray.m_vecOrigin);
                m_vWeldFailureLines.push_back(ray.m_vecOrigin + d);
                bMissed = true;
            }
            else
            {
                // The curve is read from ring 2 towards ring 1. A sample of 1 puts the vertex on
                // the hit point and 0 leaves it where it was.
                const float u = spread.Sample(std::min(std::max(1.0f - f, 0.0f), 1.0f));
                v.m_vPosition = v.m_vPosition + (hitVertex.m_vPosition - v.m_vPosition) * u;
                v.m_vNormal = v.m_vNormal + (hitVertex.m_vNormal - v.m_vNormal) * u;
                v.m_vBinormal = v.m_vBinormal + (hitVertex.m_vBinormal - v.m_vBinormal) * u;
                v.m_vTangent = v.m_vTangent + (hitVertex.m_vTangent - v.m_vTangent) * u;
            }
            vValues[i] = f * S * 0.1f;
        }
    }

    const char* pszFailure = nullptr;
    if (vVertices.empty() || vIndices.empty())
        pszFailure = GetBoolValue(WELD_KEEP) ? kWeldRingsKept : kWeldRingsRemoved;
    else if (bMissed)
        pszFailure = GetBoolValue(WELD_KEEP) ? kWeldNarrowKept : kWeldNarrowRemoved;
    // Skin 1 is written only here, after every check, so a failed weld leaves nothing half built
    // in it.
    if (pszFailure == nullptr)
    {
        CNodeSkin& weld = m_cLod0.m_acSkins[1];
        weld.ResetCounts();
        weld.CopyVertices(vVertices);
        for (uint32_t i = 0; i < weld.m_uiNumVertices; ++i)
        {
            weld.m_pVertices[i].m_fOcclusion = 1.0f;
            weld.m_pSideRecords[i] = CSkinSideRecord();
            weld.m_pSideRecords[i].m_fBoneSource = vValues[i];
        }
        weld.ClearQuadIndices(true);
        weld.ReserveIndices(static_cast<uint32_t>(vIndices.size()));
        std::copy(vIndices.begin(), vIndices.end(), weld.m_pIndices);
        weld.SetIndexCount(static_cast<uint32_t>(vIndices.size()));
        return;
    }
    m_ucMeshFlags |= FLAG_WELD_FAILED;
    QueueMessage(pszFailure);
    // Without WELD_KEEP a failed weld costs the node its valid position and its LOD 0 record.
    if (!GetBoolValue(WELD_KEEP))
    {
        m_ucStateFlags &= static_cast<uint8_t>(~STATE_VALID_POSITION);
        ClearLodRecord(m_cLod0);
    }
}
