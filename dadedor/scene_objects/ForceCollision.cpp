// Mesh forces: the collision verdicts (obstruct, prune, stop) with the obstruction iteration,
// the ray query of leaf placement, the per-level meshes, the mesh and material choices with
// the collection toggles, and the occluder geometry.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "dadedor/assets/Assets.h"
#include "dadedor/assets/MeshAsset.h"
#include "dadedor/node_core/Octree.h"
#include "dadedor/node_core/SkinVertex.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/scene_objects/ForceProperties.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumBezierSpline.h"
#include "lumcommon_source/LumProperty.h"
#include "lumcommon_source/LumRay.h"
#include "lumcommon_source/LumSysApp.h"

using namespace ForceProperty;

namespace {

constexpr float kRadToDeg = 57.29577951308232f;
// Name prefix handed to RebuildObjectToggleProperties when UpdateMeshChoices remakes the toggles.
const char kCollectionPrefix[] = "Mesh:Collections:";

// The angle between two vectors in degrees: 0 when either is zero or the cosine is 1 or more,
// 180 when it is -1 or less.
float AngleBetween(const LumVector3& a, const LumVector3& b)
{
    const float la = a.Length(), lb = b.Length();
    // Written as a negated comparison so that a NaN length also ends here, before the division
    // below.
    if (!(la > 0.0f) || !(lb > 0.0f))
        return 0.0f;
    const float c = a.Dot(b) / (la * lb);
    // Rounding can push the cosine of nearly parallel vectors just past 1 or -1, where acos has no
    // answer, so both ends are settled before the call. Perpendicular vectors give c = 0 and 90
    // degrees.
    if (c >= 1.0f)
        return 0.0f;
    if (c <= -1.0f)
        return 180.0f;
    return std::acos(c) * kRadToDeg;
}

// The projection of a point onto the plane of unit normal n through Q.
LumVector3 Project(const LumVector3& p, const LumVector3& n, const LumVector3& Q)
{
    // Holds only for a unit n: the dot product is then the signed distance from the plane, and
    // removing that much of n lands on it.
    return p - n * (p - Q).Dot(n);
}

// The direction from S to the point of the plane (normal n through Q) at about L along the
// direction from S's projection toward T's projection.
LumVector3 PlaneCandidate(const LumVector3& S, const LumVector3& T, const LumVector3& n, const LumVector3& Q, float L)
{
    const LumVector3 S1 = Project(S, n, Q);
    const LumVector3 u = (Project(T, n, Q) - S1).Normalized();
    // Pythagoras gives the run along the plane that makes the whole step L long: with S 3 units
    // off the plane and L = 5, h is 4. The absolute value keeps the root real when the plane is
    // farther away than L; the point is then not at distance L.
    const float h = std::sqrt(std::fabs(L * L - (S - S1).Dot(S - S1)));
    return (S1 + u * h - S).Normalized();
}

} // namespace

// Picks the test by the force's collide action. Only the obstruct case may rewrite vecDirection;
// prune and stop just return a verdict. The reference direction, clearance and blend distance
// matter to obstruct alone, and the stop distance to stop alone.
int CForceObject::ComputeCollision(const LumVector3& vecReference, const LumVector3& vecStart,
                                   LumVector3& vecDirection, float fLength, float fClearance, float fStopDistance,
                                   float fBlendDistance) const
{
    // A disabled force, or one without a collide action, answers clear before any mesh is queried.
    if (m_nCollideAction == COLLIDE_NONE || !m_sValues.m_bEnabled)
        return COLLISION_CLEAR;
    switch (m_nCollideAction)
    {
    case COLLIDE_OBSTRUCT:
        return CollideObstruct(vecReference, vecStart, vecDirection, fLength, fClearance, fBlendDistance);
    case COLLIDE_PRUNE: return CollidePrune(vecStart, vecDirection, fLength);
    case COLLIDE_STOP: return CollideStop(vecStart, vecDirection, fLength, fStopDistance);
    default:
        LumSysApp::PrintMessage("<error>[INTERNAL ERROR - '%s']Invalid collision type.\n", GetName().c_str());
        return COLLISION_CLEAR;
    }
}

// Appends world-space pairs of hit point and unit normal to vHits without emptying it, so a caller
// that repeats the query must clear the list itself.
void CForceObject::CollectHits(const LumVector3& S, const LumVector3& D,
                               std::vector<std::pair<LumVector3, LumVector3>>& vHits) const
{
    if (!m_pSearchMesh)
        return;
    SLumRay ray;
    // The search mesh lives in the force's local space, so the ray goes in through the inverse
    // matrix and the hits come back out through the world matrix.
    ray.m_vecOrigin = m_matInverse.TransformPoint(S);
    ray.m_vecDirection = m_matInverse.TransformDirection(D);
    std::vector<SOctreeHit> vLocal;
    m_pSearchMesh->QueryOctree(ray, vLocal, true);
    vHits.reserve(vHits.size() + vLocal.size());
    for (const SOctreeHit& hit : vLocal)
        vHits.emplace_back(m_matWorld.TransformPoint(hit.m_vPoint),
                           m_matWorld.TransformDirection(hit.m_vNormal).Normalized());
}

// Bends D until the segment of length L from S meets no surface within reach, then pushes its end
// point out to the clearance R. g is the direction the total turn is measured against. D keeps the
// bent value even when the give-up action is returned.
int CForceObject::CollideObstruct(const LumVector3& g, const LumVector3& S, LumVector3& D, float L, float R,
                                  float b) const
{
    if (!m_pSearchMesh)
        return COLLISION_CLEAR;
    const int N = m_sValues.m_nMaxIterations;
    const float theta = m_sValues.m_fMaxAngle;
    // k starts at 1 and rises once per deflection, so the loop makes at most N - 1 passes: three
    // for N = 4. With N below 2 it is skipped and only the end point is tested.
    int k = 1;
    bool bDeflected = false;
    std::vector<std::pair<LumVector3, LumVector3>> vHits;
    if (N >= 2)
    {
        for (;;)
        {
            vHits.clear();
            CollectHits(S, D, vHits);
            LumVector3 sumCandidates, sumNormals;
            int nCount = 0;
            for (const auto& hit : vHits)
            {
                const LumVector3& H = hit.first;
                // Hits beyond the segment's length plus the clearance cannot affect this step. For
                // L = 2 and R = 0.5, a hit at 2.4 counts and one at 2.5 does not.
                if (!((H - S).Length() < L + R))
                    continue;
                const LumVector3 n = hit.second.Normalized();
                // The plane to slide along is the surface's tangent plane lifted by the clearance,
                // so following it stays R away from the surface at the hit.
                const LumVector3 Q = H + n * R;
                sumCandidates += PlaneCandidate(S, H, n, Q, L);
                sumNormals += hit.second;
                ++nCount;
            }
            // The current direction meets nothing in reach. Leaving here keeps k below N, which
            // the final test reads as success.
            if (nCount == 0)
                break;
            const float fInverse = 1.0f / static_cast<float>(nCount);
            const LumVector3 c = (sumCandidates * fInverse).Normalized();
            const LumVector3 n = (sumNormals * fInverse).Normalized();
            // The first pass takes the averaged slide direction as it is; later passes lean
            // further toward the averaged normal to get away from the surface. For N = 4 the
            // weights are 0, 0.25 and 0.5.
            D = (c + (n - c) * (static_cast<float>(k - 1) / static_cast<float>(N))).Normalized();
            // Reversing turns an angle a into 180 - a: with a limit of 90, a direction at 120
            // degrees comes back at 60. With a small limit the reversed one may still exceed it,
            // which the last angle test catches.
            if (AngleBetween(g, D) > theta)
                D = -D;
            bDeflected = true;
            ++k;
            // The direction made by the last permitted pass is not tested against the mesh again,
            // so k == N marks it as unconfirmed.
            if (k >= N)
                break;
        }
    }
    // The end point keeps the clearance too.
    const LumVector3 E = S + D * L;
    LumVector3 C;
    // A segment can miss the mesh and still end too close to it, which the ray cannot show; the
    // nearest surface point to the end covers that case.
    if (NearestMeshPoint(E, C) && (E - C).Length() < R)
    {
        const LumVector3 v = (E - C).Normalized();
        // This plane stands at distance R from the nearest point C, facing the end point. The
        // correction aims from S at a point on it, using the same construction as PlaneCandidate.
        const LumVector3 Q = C + v * R;
        const LumVector3 S1 = Project(S, v, Q);
        const LumVector3 u = (Q - S1).Normalized();
        const float h = std::sqrt(std::fabs(L * L - (S - S1).Dot(S - S1)));
        const LumVector3 c = (S1 + u * h - S).Normalized();
        const float od = m_sValues.m_fObstructionDistance;
        // The share of the correction applied grows with the blend distance: b = 1 against an
        // obstruction distance of 4 moves D a quarter of the way, and b of 4 or more all the way.
        // A zero obstruction distance applies it in full and avoids the division.
        const float f = od == 0.0f ? 1.0f : std::min(std::max(b / od, 0.0f), 1.0f);
        D = (D + (c - D) * f).Normalized();
    }
    else if (!bDeflected)
    {
        // Neither the loop nor the end point test changed D, so the caller's direction stands.
        return COLLISION_CLEAR;
    }
    // Success needs both a loop that ended before its limit and a total turn within the maximum
    // angle. Otherwise the force's give-up action becomes the verdict.
    if (k != N && AngleBetween(g, D) <= theta)
        return COLLISION_DEFLECTED;
    return m_sValues.m_nGiveUpAction;
}

// Prunes when the mesh crosses the segment, or when the surface comes nearer to its end point than
// the segment's own length. With L = 2, a surface 1.5 beyond the tip is enough.
int CForceObject::CollidePrune(const LumVector3& S, const LumVector3& D, float L) const
{
    if (!m_pSearchMesh)
        return COLLISION_CLEAR;
    LumVector3 H, n;
    float fDistance = 0.0f;
    if (IntersectMesh(S, D, H, n, fDistance) && fDistance < L)
        return COLLISION_PRUNE;
    const LumVector3 E = S + D * L;
    LumVector3 C;
    if (NearestMeshPoint(E, C) && (E - C).Length() < L)
        return COLLISION_PRUNE;
    return COLLISION_CLEAR;
}

// Works like the prune test, but the reach around the end point is the stop distance r instead of
// L.
int CForceObject::CollideStop(const LumVector3& S, const LumVector3& D, float L, float r) const
{
    if (!m_pSearchMesh)
        return COLLISION_CLEAR;
    // Distances in world units, as the prune test measures them.
    LumVector3 H, n;
    float fDistance = 0.0f;
    // The two comparisons together mean nearer than the larger of r and L: for L = 1 and r = 3, a
    // hit at 2.5 stops the growth although the segment would not reach it.
    if (IntersectMesh(S, D, H, n, fDistance) && (fDistance < r || fDistance < L))
        return COLLISION_STOP;
    const LumVector3 E = S + D * L;
    LumVector3 C;
    if (NearestMeshPoint(E, C) && (E - C).Length() < r)
        return COLLISION_STOP;
    return COLLISION_CLEAR;
}

// Finds a ray hit and reports it in world space. The three outputs are written only when true is
// returned.
bool CForceObject::IntersectMesh(const LumVector3& vecOrigin, const LumVector3& vecDirection, LumVector3& vecHit,
                                 LumVector3& vecNormal, float& fDistance) const
{
    if (!m_pSearchMesh)
        return false;
    SLumRay ray;
    ray.m_vecOrigin = m_matInverse.TransformPoint(vecOrigin);
    ray.m_vecDirection = m_matInverse.TransformDirection(vecDirection);
    CSkinVertex out;
    std::memset(static_cast<void*>(&out), 0, sizeof(out));
    SSkinHitRecord hit;
    float t = 0.0f;
    if (!m_pSearchMesh->IntersectOctree(ray, out, hit, t, true))
        return false;
    vecHit = m_matWorld.TransformPoint(out.m_vPosition);
    vecNormal = m_matWorld.TransformDirection(out.m_vNormal).Normalized();
    // Measured again between world points, because t belongs to the ray in local space and a
    // scaled force would make it differ from world length.
    fDistance = (vecHit - vecOrigin).Length();
    return true;
}

// Only marks the meshes stale; BuildMeshLods later resizes the levels to the new count. Counts
// below 1 become 1, and an update is requested even when the count stays the same.
void CForceObject::SetLevelOfDetail(int nCount)
{
    if (nCount < 1)
        nCount = 1;
    if (nCount != m_nLodCount)
    {
        m_nLodCount = nCount;
        if (m_nType == FORCE_MESH)
        {
            m_bDisplayModelsStale = true;
            m_bRenderMeshStale = true;
        }
    }
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        pApp->RequestUpdate();
}

// Reacts only if this is a mesh force that uses the changed asset.
void CForceObject::OnMeshAssetChanged(int32_t nMeshId)
{
    if (m_nType != FORCE_MESH || P(MESH_MESH) == nullptr || P(MESH_MESH)->GetInt() != nMeshId ||
        m_pTreeModel == nullptr)
        return;
    SMeshAsset* pMesh = m_pTreeModel->GetAssets().GetMesh(nMeshId);
    if (pMesh == nullptr)
        return;
    // The search mesh was built from the old geometry, so it must be dropped and the evaluation
    // marked stale before PrepareMesh runs.
    if (!pMesh->m_vLods.empty())
        pMesh->m_vLods[0].m_pSearchMesh.reset();
    m_bEvaluationMeshStale = true;
    PrepareMesh();
}

// Fills one skin per level of detail from the chosen mesh asset, with the level curve deciding
// which asset level each one copies. A missing asset leaves the levels empty. The local bounds
// come from level 0 alone.
void CForceObject::BuildMeshLods()
{
    m_bAttenuationIndicatorStale = true;
    LumSysApp* pApp = LumSysApp::GetInstance();
    (void)pApp;
    // Emptied first, so that bounds of an earlier mesh do not survive when level 0 gets no
    // geometry.
    m_boxMesh.SetEmpty();
    const int32_t nId = P(MESH_MESH) != nullptr ? P(MESH_MESH)->GetRawValue().m_nInt : 0;
    SMeshAsset* pMesh = nId != 0 && m_pTreeModel != nullptr ? m_pTreeModel->GetAssets().GetMesh(nId) : nullptr;
    m_bCollectionMesh = pMesh != nullptr && m_pTreeModel->GetAssets().IsMeshCollection(nId);

    const int n = std::max(m_nLodCount, 1);
    m_vMeshLods.resize(static_cast<size_t>(n));
    const bool bQuads = m_pTreeModel != nullptr && m_pTreeModel->GetLeafGeometryType();
    const bool bWindMode8 = m_pTreeModel != nullptr && m_pTreeModel->m_nWindStateType == 8;
    const LumBezierSpline* pCurve = m_pLodCurve != nullptr ? m_pLodCurve->m_pProfileCurve.get() : nullptr;
    for (int i = 0; i < n; ++i)
    {
        SForceMeshLod& level = m_vMeshLods[static_cast<size_t>(i)];
        // Spreads the levels evenly over the curve: three levels sample it at 0, 0.5 and 1. A
        // single level samples at 0, which also avoids dividing by zero.
        const float x = n < 2 ? 0.0f : static_cast<float>(i) / static_cast<float>(n - 1);
        const float g = pCurve != nullptr ? pCurve->SampleValue(x) : 1.0f;
        // A negative curve value switches the level off. Its counts are reset because the level
        // objects are reused between builds.
        if (pMesh == nullptr || g < 0.0f || pMesh->m_vLods.empty())
        {
            level.m_cSkin.ResetCounts();
            level.m_nVertexCount = level.m_nTriangleCount = 0;
            continue;
        }
        // Maps the curve value to an asset level by rounding: 1 gives 0, 0.5 gives 1 and 0 gives
        // 2. The clamp then keeps it within the levels the asset has, so 2 becomes 1 for an asset
        // with two.
        int m = static_cast<int>((1.0f - g) * 2.0f + 0.5f);
        m = std::min(std::max(m, 0), static_cast<int>(pMesh->m_vLods.size()) - 1);
        // An asset level without vertices falls back to the next finer one, down to level 0.
        while (m > 0 && pMesh->m_vLods[static_cast<size_t>(m)].m_vVertices.empty())
            --m;
        const SMeshLod& lod = pMesh->m_vLods[static_cast<size_t>(m)];
        CNodeSkin& skin = level.m_cSkin;
        const uint32_t uiVertices = static_cast<uint32_t>(lod.m_vVertices.size());
        // Indices that name no vertex are dropped with their triangle.
        std::vector<uint32_t> vIndices;
        vIndices.reserve(lod.m_vIndices.size());
        // The bound skips an incomplete triangle at the end: seven indices yield two triangles and
        // the last index is ignored.
        for (size_t t = 0; t + 2 < lod.m_vIndices.size(); t += 3)
        {
            if (lod.m_vIndices[t] < uiVertices && lod.m_vIndices[t + 1] < uiVertices && lod.m_vIndices[t + 2] < uiVertices)
                vIndices.insert(vIndices.end(), lod.m_vIndices.begin() + static_cast<std::ptrdiff_t>(t),
                                lod.m_vIndices.begin() + static_cast<std::ptrdiff_t>(t + 3));
        }
        skin.ResetCounts();
        skin.ReserveVertices(uiVertices);
        skin.ReserveIndices(static_cast<uint32_t>(vIndices.size()));
        std::copy(vIndices.begin(), vIndices.end(), skin.m_pIndices);
        if (bQuads && !lod.m_vQuadIndices.empty())
        {
            std::vector<uint32_t> vQuads;
            for (size_t q = 0; q + 3 < lod.m_vQuadIndices.size(); q += 4)
                if (lod.m_vQuadIndices[q] < uiVertices && lod.m_vQuadIndices[q + 1] < uiVertices &&
                    lod.m_vQuadIndices[q + 2] < uiVertices && lod.m_vQuadIndices[q + 3] < uiVertices)
                    vQuads.insert(vQuads.end(), lod.m_vQuadIndices.begin() + static_cast<std::ptrdiff_t>(q),
                                  lod.m_vQuadIndices.begin() + static_cast<std::ptrdiff_t>(q + 4));
            skin.ReserveQuadIndices(static_cast<uint32_t>(vQuads.size()));
            std::copy(vQuads.begin(), vQuads.end(), skin.m_pQuadIndices);
        }
        else
        {
            // A reused skin may still hold quads from an earlier build, which would index the old
            // vertices.
            skin.ClearQuadIndices(false);
        }
        const float fScale = lod.m_fOrigScale;
        LumBoundingBox box;
        for (uint32_t v = 0; v < uiVertices; ++v)
        {
            const SMeshVertex& in = lod.m_vVertices[v];
            CSkinVertex& out = skin.m_pVertices[v];
            // Clears the fields that are not set below, so reserved memory does not leak old
            // values into the vertex.
            std::memset(static_cast<void*>(&out), 0, sizeof(out));
            // The asset's scale applies to positions only; normals, binormals and tangents are
            // copied as they are.
            out.m_vPosition = {in.m_afPosition[0] * fScale, in.m_afPosition[1] * fScale, in.m_afPosition[2] * fScale};
            out.m_vNormal = {in.m_afNormal[0], in.m_afNormal[1], in.m_afNormal[2]};
            out.m_vBinormal = {in.m_afBinormal[0], in.m_afBinormal[1], in.m_afBinormal[2]};
            out.m_vTangent = {in.m_afTangent[0], in.m_afTangent[1], in.m_afTangent[2]};
            out.m_afTexCoords[0] = in.m_afTexcoord[0];
            out.m_afTexCoords[1] = in.m_afTexcoord[1];
            out.m_vLodPosition = out.m_vPosition;
            out.m_fRefineWeight = 1.0f;
            out.m_uiColor = bWindMode8 ? 0xFFFF0000u : 0xFFFFFFFFu;
            CSkinSideRecord& side = skin.m_pSideRecords[v];
            std::memset(static_cast<void*>(&side), 0, sizeof(side));
            side.m_afTexCoords[0] = in.m_afTexcoord2[0];
            side.m_afTexCoords[1] = in.m_afTexcoord2[1];
            side.m_fOcclusion = 1.0f;
            box.GrowToInclude(out.m_vPosition);
        }
        skin.SetBounds(box);
        if (i == 0)
            m_boxMesh = box;
        level.m_nVertexCount = static_cast<int32_t>(uiVertices);
        level.m_nTriangleCount = static_cast<int32_t>(vIndices.size() / 3);
    }
    SetBoundingBox(m_boxMesh);
    m_bRenderMeshStale = false;
    // Completes a collection push that found an empty skin: PushMeshToCollections left it pending,
    // and after a change of the mesh list the rebuilt levels are worth another compute.
    if (m_bCollectionsAfterRebuild && m_bCollectionsPushPending && AnyObjectToggleOn(m_vCollectionToggles) &&
        m_pTreeModel != nullptr)
        m_pTreeModel->RequestCompute();
    m_bCollectionsAfterRebuild = false;
}

// Replaces the mesh list while keeping the current choice by id. An id that is no longer listed
// falls back to 0, the "None" entry. The collection toggles are remade from the same list, without
// "None".
void CForceObject::UpdateMeshChoices(const std::vector<std::pair<std::string, int32_t>>& vMeshes)
{
    LumProperty* pMesh = P(MESH_MESH);
    if (pMesh == nullptr)
        return;
    std::vector<std::string> vNames{"None"};
    std::vector<int32_t> vValues{0};
    std::vector<std::pair<std::string, int>> vMembers;
    for (const auto& entry : vMeshes)
    {
        vNames.push_back(entry.first);
        vValues.push_back(entry.second);
        vMembers.emplace_back(entry.first, entry.second);
    }
    // Read before SetOptions, which may alter the value; the checks below then restore the old id
    // or reset it.
    const int32_t nCurrent = pMesh->GetRawValue().m_nInt;
    pMesh->SetOptions(vNames, vValues);
    if (std::find(vValues.begin(), vValues.end(), nCurrent) == vValues.end())
        pMesh->SetInt(0);
    else if (pMesh->GetRawValue().m_nInt != nCurrent)
        pMesh->SetRawInt(nCurrent);
    if (m_nType == FORCE_MESH)
    {
        m_bDisplayModelsStale = true;
        m_bRenderMeshStale = true;
        m_bEvaluationMeshStale = true;
        m_bCollectionsAfterRebuild = true;
    }
    RebuildObjectToggleProperties(this, m_vCollectionToggles, vMembers, kCollectionPrefix);
    LumSysApp* pApp = LumSysApp::GetInstance();
    // The toggle properties were made anew: rows bound to the old ones must be rebuilt.
    if (pApp != nullptr)
        pApp->RequestPropertyBarRefresh(true, false);
    if (m_pTreeModel != nullptr && m_pTreeModel->GetActivity().m_bReading)
        Refresh();
}

// Keeps or resets the current material in the same way as UpdateMeshChoices does the mesh, but
// marks no geometry stale.
void CForceObject::UpdateMaterialChoices(const std::vector<std::pair<std::string, int32_t>>& vMaterials)
{
    LumProperty* pMaterial = P(MESH_MATERIAL);
    if (pMaterial == nullptr)
        return;
    std::vector<std::string> vNames{"None"};
    std::vector<int32_t> vValues{0};
    for (const auto& entry : vMaterials)
    {
        vNames.push_back(entry.first);
        vValues.push_back(entry.second);
    }
    const int32_t nCurrent = pMaterial->GetRawValue().m_nInt;
    pMaterial->SetOptions(vNames, vValues);
    if (std::find(vValues.begin(), vValues.end(), nCurrent) == vValues.end())
        pMaterial->SetInt(0);
    else if (pMaterial->GetRawValue().m_nInt != nCurrent)
        pMaterial->SetRawInt(nCurrent);
}

// Only switches toggles on; other collections that are already on stay on.
void CForceObject::SelectCollection(int32_t nId)
{
    for (SObjectToggle& toggle : m_vCollectionToggles)
        if (toggle.m_nID == nId && toggle.m_pProperty != nullptr)
            toggle.m_pProperty->SetBool(true);
}

// Merges this force's switched-on collections into vIds, but only if they share at least one id.
// With 2 and 5 on, {5, 7} becomes {5, 7, 2}, while {7} stays unchanged.
void CForceObject::CollectSelectedCollections(std::vector<int>& vIds) const
{
    std::vector<int> vOn;
    CollectObjectToggleIds(m_vCollectionToggles, vOn);
    const bool bAny = std::any_of(vOn.begin(), vOn.end(),
                                  [&](int n) { return std::find(vIds.begin(), vIds.end(), n) != vIds.end(); });
    if (!bAny)
        return;
    for (int n : vOn)
        if (std::find(vIds.begin(), vIds.end(), n) == vIds.end())
            vIds.push_back(n);
}

// Hands the level 0 skin to each switched-on collection. The skin pointer is null when no levels
// have been built.
void CForceObject::PushMeshToCollections()
{
    if (!AnyObjectToggleOn(m_vCollectionToggles) || m_pTreeModel == nullptr)
        return;
    const CNodeSkin* pSkin = m_vMeshLods.empty() ? nullptr : &m_vMeshLods[0].m_cSkin;
    std::vector<int> vIds;
    CollectObjectToggleIds(m_vCollectionToggles, vIds);
    LumMatrix4 matrix;
    if (!GetMatrix(matrix))
        matrix = LumMatrix4();
    for (int nId : vIds)
        m_pTreeModel->AddCollectionMesh(pSkin, nId, m_vecPosition, 11, &matrix, false);
    // An empty skin means the levels hold no geometry yet, so the push is remembered and a compute
    // requested; BuildMeshLods checks this flag.
    if (pSkin != nullptr && pSkin->m_uiNumVertices == 0)
    {
        m_bCollectionsPushPending = true;
        m_pTreeModel->RequestCompute();
    }
    else
    {
        m_bCollectionsPushPending = false;
    }
}

// Appends one entry per non-empty level to four parallel lists, which must stay equal in length.
// The skin pointers refer into m_vMeshLods, so they hold only until the levels are resized, and
// their contents change with a rebuild.
void CForceObject::CollectMeshGeometry(std::vector<const CNodeSkin*>& vSkins, std::vector<int32_t>& vMaterials,
                                       std::vector<bool>& vFlags, std::vector<LumMatrix4>& vMatrices)
{
    if (m_nType != FORCE_MESH)
        return;
    const bool bInclude = P(MESH_INCLUDE) != nullptr && P(MESH_INCLUDE)->GetRawValue().m_ucBool != 0;
    const bool bOccluder = P(MESH_OCCLUDER) != nullptr && P(MESH_OCCLUDER)->GetRawValue().m_ucBool != 0;
    // Either switch alone is enough for the mesh to be collected.
    if (!bInclude && !bOccluder)
        return;
    LumMatrix4 W;
    GetWorldMatrix(W);
    const int32_t nMaterial = P(MESH_MATERIAL) != nullptr ? P(MESH_MATERIAL)->GetRawValue().m_nInt : 0;
    for (const SForceMeshLod& level : m_vMeshLods)
    {
        // Levels switched off by the curve have no indices and are left out: three levels with an
        // empty second one add two entries.
        if (level.m_cSkin.m_uiNumIndices == 0)
            continue;
        vSkins.push_back(&level.m_cSkin);
        vMaterials.push_back(nMaterial);
        vFlags.push_back(false);
        vMatrices.push_back(W);
    }
}
