// The export side of forces and collision objects: a mesh force included in the model hands
// its mesh to the export geometry; every collision object its shape.
#include "dadedor/tree_geometry/ForceObjectGeometry.h"

#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/scene_objects/CollisionObject.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/scene_objects/ForceProperties.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumProperty.h"

// Adds at most one chunk per call; a force that fails a check is skipped silently, and the stale
// meshes are rebuilt only after the property checks have passed.
void CForceObject::AddToGeometry(CTreeGeometry& geometry)
{
    using namespace ForceProperty;
    if (geometry.m_Settings.m_bSelectedOnly && !IsSelected())
        return;
    if (m_nType != FORCE_MESH || IsHidden() || P(MESH_INCLUDE) == nullptr || P(MESH_MATERIAL) == nullptr)
        return;
    if (P(MESH_INCLUDE)->GetRawValue().m_ucBool == 0)
        return;
    const int32_t nMaterial = P(MESH_MATERIAL)->GetInt();
    if (nMaterial < 1)
        return;
    // No view has drawn the force in batch mode: its meshes are built here.
    if (m_bRenderMeshStale || m_vMeshLods.empty())
        BuildMeshLods();
    // There is no fallback to a coarser or finer mesh: a force with two levels (0 and 1) adds
    // nothing when the current level is 2.
    const int nLod = geometry.m_Settings.m_nCurrentLod;
    if (nLod < 0 || static_cast<size_t>(nLod) >= m_vMeshLods.size())
        return;
    SForceMeshLod& level = m_vMeshLods[static_cast<size_t>(nLod)];
    if (level.m_nTriangleCount < 1)
        return;
    SGeometryChunk chunk;
    chunk.m_pSourceObject = this;
    chunk.m_eGeometryType = kExportMesh;
    chunk.m_nMaterialId = nMaterial;
    chunk.m_nMeshAssetId = P(MESH_MESH) != nullptr ? P(MESH_MESH)->GetInt() : 0;
    // Points into m_vMeshLods, so that vector must not be rebuilt or resized until the export is
    // done. Node, generator and index ranges keep their defaults, null and -1.
    chunk.m_pMesh = &level.m_cSkin;
    chunk.m_fNodeValue = P(MESH_LIGHTMAP_SCALE) != nullptr ? static_cast<float>(P(MESH_LIGHTMAP_SCALE)->GetFloat()) : 1.0f;
    geometry.AddChunk(chunk);
}

void AddForcesToGeometry(CTreeModel& model, CTreeGeometry& geometry)
{
    for (CForceObject* pForce : model.GetForces())
        if (pForce != nullptr)
            pForce->AddToGeometry(geometry);
}

void AddCollisionObjectsToGeometry(CTreeModel& model, CTreeGeometry& geometry)
{
    for (LumDisplayObject* pObject : model.GetCollisionObjects())
    {
        // The cast yields null for a null entry as well as for another object type, so this one
        // test skips both.
        auto* pCollision = dynamic_cast<CCollisionObject*>(pObject);
        if (pCollision == nullptr)
            continue;
        SExportCollisionObject record;
        bool bCapsule = false;
        pCollision->GetShape(record.m_vecStart, record.m_fRadius, bCapsule, record.m_vecEnd, record.m_sUserData);
        // A sphere is stored as a capsule of zero length: start (1, 2, 3) gives end (1, 2, 3),
        // whatever GetShape left in the end point.
        if (!bCapsule)
            record.m_vecEnd = record.m_vecStart;
        geometry.AddCollisionObject(record);
    }
}
