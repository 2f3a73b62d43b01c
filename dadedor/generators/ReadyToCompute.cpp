/*
 * Decides through a chain of early exits whether a node may be computed in a pass; the
 * two-argument form hands the node's own generator to the other, which does the work.
 */
#include "dadedor/generators/ReadyToCompute.h"

#include "dadedor/assets/Assets.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodeForces.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/tree_model/TreeModel.h"

bool IsReadyToCompute(const CNode& node, int nPass) { return IsReadyToCompute(node, nPass, node.GetGenerator()); }

bool IsReadyToCompute(const CNode& node, int nPass, const CGenerator* pFeeder)
{
    if (nPass != 0)
        return true;
    const CTreeModel* pModel = node.GetModel();
    if (pModel == nullptr)
        return true;
    const CAssets& assets = pModel->GetAssets();
    if (!assets.HasCollectionMeshes())
        return true;
    if (pFeeder != nullptr && pFeeder->AnyCollectionEnabled())
        return true;
    for (const SForceProperty& record : node.GetForceProperties())
    {
        // The null test comes first because the type is read through the pointer. One active
        // collection mesh is enough to answer false.
        if (record.m_pForce == nullptr || record.m_pForce->GetForceType() != CForceObject::FORCE_MESH)
            continue;
        if (node.IsForceActive(record, false) && assets.IsMeshCollection(record.m_pForce->GetMeshAssetId()))
            return false;
    }
    return true;
}
