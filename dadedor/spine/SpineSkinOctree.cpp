#include "dadedor/spine/SpineSkinOctree.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "dadedor/node_core/GeometricTests.h"
#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/node_core/Octree.h"
#include "lumcommon_source/LumBoundingBox.h"
#include "lumcommon_source/LumRay.h"

namespace
{
constexpr int kExtraDepth = 3;

LumVector3 NormalizedOrSame(const LumVector3& v)
{
    const float len = v.Length();
    return len != 0.0f ? v * (1.0f / len) : v;
}

// A ray parameter grown past what rounding in the cell and triangle tests could blur.
float WithSlack(float f)
{
    return f + std::fabs(f) * 1e-3f + 1e-3f;
}

bool IsFinite(const LumVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
}  // namespace

void RefreshSpineSkinOctree(CNodeSkin& skin, bool bCastUpon)
{
    delete skin.m_pOctree;
    skin.m_pOctree = nullptr;
    if (!bCastUpon || skin.m_uiNumIndices / 3 < kSpineOctreeTriangles || skin.m_pVertices == nullptr)
        return;
    // Over the stored positions, as the casts read them; a vertex that is not finite can be
    // hit by no ray and places no cell.
    LumBoundingBox box;
    for (uint32_t i = 0; i < skin.m_uiNumVertices; ++i)
        if (IsFinite(skin.m_pVertices[i].m_vPosition))
            box.GrowToInclude(skin.m_pVertices[i].m_vPosition);
    if (!box.IsValid())
        return;
    // Three levels below the octree's usual depth: a cast tries the triangles of the cells it
    // crosses, a few hundred at most even on a skin of millions.
    skin.m_pOctree = new COctree(&skin, box);
    for (uint32_t j = 0; j + 3 <= skin.m_uiNumIndices; j += 3)
        skin.m_pOctree->AddTriangle(j, -kExtraDepth);
    skin.m_pOctree->CollectLeaves();
}

bool WalkSpineSkinOctree(const CNodeSkin& skin, const SLumRay& ray, CSkinVertex& out, SSkinHitRecord& hit,
                         float& fDistance, float fStop, uint32_t uiFirst, float fFacing)
{
    // The plain walk in index order takes the first hit nearer than the stop distance (every hit
    // before it lay farther, so it is nearer than all of them); without one, the nearest hit,
    // the lowest index on a tie. Both are found here without the order: the lowest index among
    // the hits nearer than fStop, and the nearest hit. A hit lies in the cell it meets, which the
    // ray enters no later: the cells are tried by their entry and the walk ends at the first cell
    // entered beyond what could still change the answer.
    thread_local std::vector<SOctreeCrossing> t_vCrossings;
    t_vCrossings.clear();
    SSlopeRay slope;
    RaySlopeInit(ray.m_vecOrigin, ray.m_vecDirection, slope);
    skin.m_pOctree->GetRoot()->CollectRayLeaves(slope, t_vCrossings);
    std::sort(t_vCrossings.begin(), t_vCrossings.end(),
              [](const SOctreeCrossing& a, const SOctreeCrossing& b) { return a.m_fEntry < b.m_fEntry; });

    constexpr uint32_t kNone = 0xFFFFFFFFu;
    uint32_t uiStop = kNone, uiNearest = kNone;
    float fStopT = FLT_MAX, fNearestT = FLT_MAX;
    float afStopW[3] = {0.0f, 0.0f, 0.0f}, afNearestW[3] = {0.0f, 0.0f, 0.0f};
    const CSkinVertex* v = skin.m_pVertices;
    // The zero offset of the unanchored walk is added as there, down to the sign of zero.
    const LumVector3 offset{};
    for (const SOctreeCrossing& crossing : t_vCrossings)
    {
        const float fReach = uiStop != kNone ? fStop : std::max(fStop, fNearestT);
        if (crossing.m_fEntry > WithSlack(fReach))
            break;
        for (unsigned int j : crossing.m_pLeaf->m_aTriangles)
        {
            if (j < uiFirst || uint64_t(j) + 3 > skin.m_uiNumIndices)
                continue;
            const uint32_t i0 = skin.m_pIndices[j], i1 = skin.m_pIndices[j + 1], i2 = skin.m_pIndices[j + 2];
            if (i0 >= skin.m_uiNumVertices || i1 >= skin.m_uiNumVertices || i2 >= skin.m_uiNumVertices)
                continue;
            float t, u, w;
            if (!IntersectRayTriangle(ray.m_vecOrigin, ray.m_vecDirection, v[i0].m_vPosition + offset,
                                      v[i1].m_vPosition + offset, v[i2].m_vPosition + offset, t, u, w))
                continue;
            if (!(t >= 0.0f && t < FLT_MAX))
                continue;
            if (fFacing < 1.0f)
            {
                const LumVector3 n =
                    NormalizedOrSame((v[i0].m_vNormal + v[i1].m_vNormal + v[i2].m_vNormal) * 0.33333334f);
                if (!(n.Dot(ray.m_vecDirection) < fFacing))
                    continue;
            }
            if (t < fStop && j < uiStop)
            {
                uiStop = j;
                fStopT = t;
                afStopW[0] = 1.0f - u - w;
                afStopW[1] = u;
                afStopW[2] = w;
            }
            if (t < fNearestT || (t == fNearestT && j < uiNearest))
            {
                uiNearest = j;
                fNearestT = t;
                afNearestW[0] = 1.0f - u - w;
                afNearestW[1] = u;
                afNearestW[2] = w;
            }
        }
    }
    if (uiStop != kNone)
    {
        fDistance = fStopT;
        skin.BlendWalkHit(uiStop, afStopW, false, out, hit);
        return true;
    }
    if (uiNearest == kNone)
        return false;
    fDistance = fNearestT;
    skin.BlendWalkHit(uiNearest, afNearestW, false, out, hit);
    return true;
}
