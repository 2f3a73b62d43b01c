#include "dadedor/generation/ObjectManager.h"

#include <vector>

#include "dadedor/generation/Generator.h"
#include "dadedor/generation/Link.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/scene_objects/CollisionObject.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumAssert.h"
#include "lumcommon_source/LumSysApp.h"

namespace ObjectManager {

namespace {

// A new generator added to the model, in the model's force groups.
CGenerator* AddNewGenerator(CTreeModel* pModel, CNode* pTemplate)
{
    LUM_ASSERT(pModel != NULL);
    if (pModel == nullptr)
        return nullptr;
    auto* pGenerator = new CGenerator(pModel, pTemplate);
    pModel->AddGenerator(pGenerator);
    pGenerator->SyncForceGroups(pModel->GetForces());
    return pGenerator;
}

}  // namespace

CGenerator* CreateGenerator(CTreeModel* pModel, CNode* pTemplate)
{
    CGenerator* pGenerator = AddNewGenerator(pModel, pTemplate);
    if (pGenerator == nullptr)
        return nullptr;
    pModel->RefreshMaterialChoices(true, false);
    pModel->RefreshDisplacementChoices(true, false);
    pModel->RefreshMeshChoices(true, false);
    return pGenerator;
}

CGenerator* CreateGeneratorForRead(CTreeModel* pModel, CNode* pTemplate)
{
    CGenerator* pGenerator = AddNewGenerator(pModel, pTemplate);
    if (pGenerator == nullptr)
        return nullptr;
    AssetChoiceList vMaterials, vDisplacements, vMeshes;
    pModel->GetAssetChoices(vMaterials, vDisplacements, vMeshes);
    pGenerator->UpdateMaterialProperties(vMaterials);
    pGenerator->UpdateDisplacementProperties(vDisplacements);
    pGenerator->UpdateMeshProperties(vMeshes);
    return pGenerator;
}

CLink* CreateLink(CTreeModel* pModel, CGenerator* pSource, CGenerator* pTarget)
{
    LUM_ASSERT(pModel != NULL);
    if (pModel == nullptr)
        return nullptr;
    if (pTarget != nullptr)
    {
        // Every link into the target goes, so that the target keeps one parent generator.
        std::vector<LumDisplayObject*> vReplaced;
        LumSysApp* pApp = LumSysApp::GetInstance();
        for (CLink* pLink : pModel->GetLinks())
        {
            if (pLink->GetTarget() != pTarget)
                continue;
            if (pApp != nullptr)
                pApp->AddUndoStep(pLink, "link creation", false);
            vReplaced.push_back(pLink);
        }
        if (!vReplaced.empty() && !pModel->DeleteObjects(vReplaced, true))
            return nullptr;
        if (pTarget->m_bHandDrawn)
        {
            pTarget->m_bHandDrawnTarget = true;
            if (pSource != nullptr)
            {
                std::vector<CGenerator*> vSiblings;
                pModel->GetChildGenerators(pSource, vSiblings);
                for (CGenerator* pSibling : vSiblings)
                {
                    if (pSibling != pTarget)
                        pSibling->m_bHandDrawnTarget = false;
                }
            }
        }
    }
    auto* pLink = new CLink(pModel);
    pLink->SetSource(pSource);
    pLink->SetTarget(pTarget);
    if (pSource != nullptr)
        pSource->MarkNodesChanged();
    pModel->AddLink(pLink);
    return pLink;
}

CForceObject* CreateForce(CTreeModel* pModel, int32_t nForceType)
{
    LUM_ASSERT(pModel != NULL);
    if (pModel == nullptr)
        return nullptr;
    auto* pForce = new CForceObject(pModel);
    pForce->SetForceType(nForceType);
    pModel->AddForce(pForce, "Force");
    pModel->RefreshMaterialChoices(true, false);
    pModel->RefreshMeshChoices(true, false);
    return pForce;
}

CCollisionObject* CreateCollisionObject(CTreeModel* pModel)
{
    LUM_ASSERT(pModel != NULL);
    if (pModel == nullptr)
        return nullptr;
    auto* pObject = new CCollisionObject(pModel);
    pObject->SetName(pModel->MakeUniqueCollisionObjectName("Collision"));
    pModel->AddCollisionObject(pObject);
    return pObject;
}

namespace
{
// Deletes pRoot (detached from its parent) and its subtree, leaves first and the last child of
// each object before the others: every object leaves its parent's list as its last entry.
void DeleteSubtree(LumDisplayObject* pRoot)
{
    LumDisplayObject* pCursor = pRoot;
    while (true)
    {
        const unsigned int uiChildren = pCursor->GetChildCount();
        if (uiChildren > 0)
        {
            LumDisplayObject* pChild = pCursor->GetChild(uiChildren - 1);
            if (pChild == nullptr || pChild->GetParent() != pCursor)
                pCursor->RemoveChild(pChild, false);
            else
                pCursor = pChild;
            continue;
        }
        LumDisplayObject* pParent = pCursor == pRoot ? nullptr : pCursor->GetParent();
        if (pParent != nullptr)
            pParent->RemoveChild(pCursor, true);
        if (pCursor->IsNode())
        {
            CNode* pSubNode = static_cast<CNode*>(pCursor);
            if (pSubNode->GetGenerator() != nullptr)
                pSubNode->GetGenerator()->RemoveNode(pSubNode);
        }
        pCursor->ClearPropertyChanges();
        delete pCursor;
        if (pParent == nullptr)
            return;
        pCursor = pParent;
    }
}
}  // namespace

void DeleteNodeDescendants(CNode* pNode, bool bRemoveFromGenerator, bool bKeepParentEntry)
{
    if (pNode == nullptr)
        return;
    // The children in order, each subtree last child first and its root last. Nothing is
    // allocated, so this also runs after the compute ran out of memory, and the work is linear
    // in the nodes: a child is unlinked before its subtree goes (its destruction then leaves
    // this node's list alone) and the emptied list is cleared from the back.
    const unsigned int uiChildren = pNode->GetChildCount();
    for (unsigned int i = 0; i < uiChildren; ++i)
    {
        LumDisplayObject* pChild = pNode->GetChild(i);
        // An entry whose object has another parent is only dropped from the list.
        if (pChild == nullptr || pChild->GetParent() != pNode)
            continue;
        pChild->LinkTo(nullptr, false);
        DeleteSubtree(pChild);
    }
    while (pNode->GetChildCount() > 0)
        pNode->RemoveChild(pNode->GetChild(pNode->GetChildCount() - 1), false);
    if (bRemoveFromGenerator && pNode->GetGenerator() != nullptr)
        pNode->GetGenerator()->RemoveNode(pNode);
    pNode->ClearPropertyChanges();
    if (bKeepParentEntry)
        pNode->SetParentListTornDown(true);
    if (pNode->IsSelected())
    {
        if (LumSysApp* pApp = LumSysApp::GetInstance())
            pApp->RequestPropertyBarRefresh(true, false);
    }
    delete pNode;
}

} // namespace ObjectManager
