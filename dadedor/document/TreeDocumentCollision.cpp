// The collision-primitive generation: capsules along the largest branches and a few spheres
// around the leaves and the included mesh forces, from the document's collision settings, as
// one undo step "generate collision primitives".
#include <algorithm>
#include <deque>

#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generation/ObjectManager.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodeCapabilities.h"
#include "dadedor/scene_objects/CollisionObject.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/tree_model/CollisionSpheres.h"
#include "lumcommon_source/LumFormat.h"
#include "lumcommon_source/LumProperty.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

// The deletions, capsules and spheres all pass this same text, which ties them together as one
// named step.
const char kStep[] = "generate collision primitives";


// The sphere around a valid box: its centre and half its diagonal.
bool BoxSphere(const LumBoundingBox& box, SCollisionSphere& sphere)
{
    // An invalid box leaves the sphere untouched. A box from (0,0,0) to (2,4,4) has centre (1,2,2)
    // and diagonal 6, so the radius is 3 and the corners lie on the sphere.
    if (!box.IsValid())
        return false;
    sphere.m_vecCentre = (box.m_vecMin + box.m_vecMax) * 0.5f;
    sphere.m_fRadius = (box.m_vecMax - box.m_vecMin).Length() * 0.5f;
    return true;
}

} // namespace

// Works in three stages driven by the collision settings: clear, capsules, spheres. The result
// counts only the objects created, not those deleted.
int CTreeDocument::GenerateCollisionPrimitives()
{
    CTreeModel& model = m_cModel;
    const SCollisionDialogSettings& s = m_sCollisionDialog;
    LumSysApp* pApp = LumSysApp::GetInstance();
    if (pApp != nullptr)
        pApp->SetWaitCursor();
    int nCreated = 0;
    // 2.
    if (s.m_ucClearExisting != 0)
    {
        // This is a copy of the model's list, so deleting the objects does not change the vector
        // being worked through. Recording comes before the deletion, while the objects still
        // exist.
        std::vector<LumDisplayObject*> vObjects = model.GetCollisionObjects();
        // Recorded as deletions, so that undo brings the user's objects back.
        for (LumDisplayObject* pObject : vObjects)
            RecordDeletion(pObject, kStep);
        model.DeleteObjects(vObjects, false);
    }
    // 3. Capsules, frontier by frontier from the Tree node, the largest nodes first.
    int n = s.m_bCapsules ? s.m_nBranchCapsules : 0;
    // Numbers the capsules across all generators, so a second generator's first capsule may be
    // called number 4. It rises only when an object was made, which leaves no gaps.
    int c = 1;
    std::vector<CNode*> vFrontier;
    if (model.GetRootNode() != nullptr)
        vFrontier.push_back(model.GetRootNode());
    while (n > 0 && !vFrontier.empty())
    {
        for (CNode* pNode : vFrontier)
        {
            if (n <= 0)
                break;
            // A node without a capsule costs nothing from the budget n, and its children still
            // enter the next frontier.
            const CNodeCollision* pCollision = CollisionOf(pNode);
            LumVector3 A, B;
            float fDiameter = 0.0f;
            if (pCollision == nullptr || !pCollision->GetCapsule(*pNode, s.m_fEncompassPercentage, A, fDiameter, B))
                continue;
            CCollisionObject* pObject = ObjectManager::CreateCollisionObject(&model);
            if (pObject == nullptr)
                continue;
            // GetCapsule reports a diameter while SetFromPoints takes a radius, hence the half.
            pObject->SetFromPoints(A, fDiameter * 0.5f, true, B);
            const std::string generator = pNode->GetGenerator() != nullptr ? pNode->GetGenerator()->GetName() : "";
            pObject->SetName(FormatString("%s Capsule %d", generator.c_str(), c));
            AddUndoStep(pObject, kStep, true);
            ++c;
            --n;
            ++nCreated;
        }
        if (n <= 0)
            break;
        // The next frontier holds the children of the whole current one. A hidden node is left out
        // together with everything below it.
        std::vector<CNode*> vNext;
        for (CNode* pNode : vFrontier)
            for (LumDisplayObject* pChild : pNode->GetChildList())
                if (pChild != nullptr && pChild->IsNode() && !static_cast<CNode*>(pChild)->IsHidden())
                    vNext.push_back(static_cast<CNode*>(pChild));
        // Sorting works within one level only. With a budget of 3 and one capsule spent on the
        // root, children of lengths 2, 5 and 3 give capsules to 5 and 3. Equal lengths keep their
        // order, so repeated runs over the same tree choose alike.
        std::stable_sort(vNext.begin(), vNext.end(),
                         [](const CNode* a, const CNode* b) { return a->GetLength() > b->GetLength(); });
        vFrontier.swap(vNext);
    }
    // 4. Spheres.
    const int m = s.m_nLeafSpheres;
    if (s.m_bSpheres && m > 0 && (s.m_bSphereLeaves || s.m_bSphereForces || s.m_bSphereZones))
    {
        std::vector<SCollisionSphere> vSpheres;
        if (s.m_bSphereLeaves && model.GetRootNode() != nullptr)
        {
            // Unlike the capsule walk, this one also visits hidden nodes. Children are queued
            // before the node's own sphere is tested, so a node without one does not cut off its
            // subtree.
            std::deque<CNode*> queue{model.GetRootNode()};
            while (!queue.empty())
            {
                CNode* pNode = queue.front();
                queue.pop_front();
                for (LumDisplayObject* pChild : pNode->GetChildList())
                    if (pChild != nullptr && pChild->IsNode())
                        queue.push_back(static_cast<CNode*>(pChild));
                const CNodeCollision* pCollision = CollisionOf(pNode);
                SCollisionSphere sphere;
                if (pCollision == nullptr || !pCollision->GetSphere(*pNode, sphere.m_vecCentre, sphere.m_fRadius))
                    continue;
                // Enlarged before the spheres are reduced, so the reduction works with the larger
                // size: 0.4 becomes 0.6. Radii of zero or less are dropped.
                sphere.m_fRadius *= 1.5f;
                if (sphere.m_fRadius > 0.0f)
                    vSpheres.push_back(sphere);
            }
        }
        if (s.m_bSphereForces)
        {
            for (CForceObject* pForce : model.GetForces())
            {
                LumProperty* pInclude = pForce->FindProperty("Mesh:Include in model");
                if (pForce->GetForceType() != CForceObject::FORCE_MESH || pInclude == nullptr || pInclude->GetInt() == 0)
                    continue;
                // A stale mesh is rebuilt first, because the box is read right after.
                if (pForce->IsRenderMeshStale())
                    pForce->BuildMeshLods();
                LumBoundingBox box = pForce->GetBoundingBox();
                LumMatrix4 matrix;
                if (pForce->GetMatrix(matrix) && box.IsValid())
                    box.Transform(matrix);
                SCollisionSphere sphere;
                if (!BoxSphere(box, sphere))
                    sphere = SCollisionSphere();
                vSpheres.push_back(sphere);
            }
        }
        // The vector is both input and result. The loop that follows has no limit of its own, so
        // keeping to m spheres depends on this call.
        ReduceCollisionSpheres(vSpheres, m, s.m_fLeafEncompassPercentage);
        int nNumber = 1;
        for (const SCollisionSphere& sphere : vSpheres)
        {
            CCollisionObject* pObject = ObjectManager::CreateCollisionObject(&model);
            if (pObject == nullptr)
                continue;
            // The percentage scales the final radius as well: a radius of 2 at 0.8 gives an object
            // of radius 1.6.
            pObject->SetFromPoints(sphere.m_vecCentre, sphere.m_fRadius * s.m_fLeafEncompassPercentage, false,
                                   LumVector3{});
            pObject->SetName(FormatString("Leaf Sphere %d", nNumber++));
            AddUndoStep(pObject, kStep, true);
            ++nCreated;
        }
    }
    if (pApp != nullptr)
    {
        pApp->SceneChanged();
        pApp->RestoreCursor();
    }
    return nCreated;
}
