// Asset drops onto the model: per-node overrides on the nodes under the pointer, generator
// assignments that replace the asset the piece under the pointer was drawn with, Mesh forces,
// and the mesh-force offer for a mesh dropped where it cannot go.
#include <algorithm>

#include "dadedor/assets/Assets.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodeValues.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/tree_model/TreeModelHost.h"
#include "lumcommon_source/LumQuestion.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

// Does nothing without an application or an object, so callers need no checks of their own.
void RecordStep(LumPropertyContainer* pObject, const char* pszText)
{
    if (LumSysApp* pApp = LumSysApp::GetInstance(); pApp != nullptr && pObject != nullptr)
        pApp->AddUndoStep(pObject, pszText, false);
}

// Index and id must both match, because an index alone could name a different asset in this
// library. With ids {7, 9}, index 1 and id 9 pass, while index 1 and id 7 fail. The negative test
// comes before the cast, which would turn -1 into a huge index.
template <typename T>
bool HoldsAt(const std::vector<T>& vList, int32_t nIndex, int32_t nId)
{
    return nIndex >= 0 && static_cast<size_t>(nIndex) < vList.size() && vList[static_cast<size_t>(nIndex)].m_nID == nId;
}

// The static cast relies on IsNode being true only for CNode objects. Null and other objects give
// null.
CNode* AsNode(LumDisplayObject* p) { return p != nullptr && p->IsNode() ? static_cast<CNode*>(p) : nullptr; }

// The undo step of every node a drop on pNode reaches (nodes keep no asset overrides of
// their own: the drop changes none of them).
void RecordDropOnNodes(CTreeModel& model, CNode* pNode, const char* pszText)
{
    std::vector<CNode*> vNodes;
    model.GetDropTargetNodes(pNode, vNodes);
    for (CNode* p : vNodes)
        RecordStep(p, pszText);
}

// Every generator of pGenerator's kind a command on it acts on, each with its undo step.
template <typename Fn>
void DropOnGenerators(const CTreeModel& model, CGenerator* pGenerator, const char* pszText, Fn fnDrop)
{
    std::vector<CGenerator*> vTargets;
    model.GetActionTargets(pGenerator, vTargets);
    for (CGenerator* p : vTargets)
    {
        // Targets are matched by template pointer, so a mixed selection changes only generators of
        // the same kind as the one dropped on.
        if (p->m_pTemplate != pGenerator->m_pTemplate)
            continue;
        // The step is recorded before fnDrop changes the generator, so that undo can return to the
        // earlier state.
        RecordStep(p, pszText);
        fnDrop(p);
    }
}

}  // namespace

// Common end of the drops that affect the model: it requests a compute and invalidates the render
// caches, then asks the application, if there is one, to redraw and refresh the property bar.
void CTreeModel::FinishDropEdit()
{
    RequestCompute();
    m_bRenderCachesInvalidate = true;
    if (LumSysApp* pApp = LumSysApp::GetInstance())
    {
        pApp->RequestUpdate();
        pApp->RequestPropertyBarRefresh(true, true);
    }
}

// A force outside the selection is acted on alone; a selected one brings the whole selection with
// it. Results are appended, so vOut should arrive empty, and pTarget must not be null.
void CTreeModel::GetForceTargets(CForceObject* pTarget, std::vector<CForceObject*>& vOut) const
{
    if (!pTarget->IsSelected())
    {
        vOut.push_back(pTarget);
        return;
    }
    for (CForceObject* pForce : m_vForces)
        if (pForce->IsSelected())
            vOut.push_back(pForce);
}

// Entry point of all drops: it checks the payload against this model's library, then hands it to
// the handler for its kind. The kinds are 1 material, 2 mesh, 3 displacement and 4 mask; others
// are ignored silently.
void CTreeModel::DropAsset(const SAssetDragPayload& payload, LumDisplayObject* pTarget)
{
    // Only a mesh may land on empty space, where DropMesh can offer a force.
    if (pTarget == nullptr && payload.m_nKind != 2)
        return;
    // The payload may come from another model's pane or another process.
    bool bHeld = false;
    switch (payload.m_nKind)
    {
    case 1: bHeld = HoldsAt(m_pAssets->GetMaterials(), payload.m_nLibraryIndex, payload.m_nAssetId); break;
    case 2: bHeld = HoldsAt(m_pAssets->GetMeshes(), payload.m_nLibraryIndex, payload.m_nAssetId); break;
    case 3: bHeld = HoldsAt(m_pAssets->GetDisplacements(), payload.m_nLibraryIndex, payload.m_nAssetId); break;
    case 4: bHeld = HoldsAt(m_pAssets->GetMasks(), payload.m_nLibraryIndex, payload.m_nAssetId); break;
    default: return;
    }
    if (!bHeld)
    {
        LumSysApp::PrintMessage("<warning> The dropped asset (id %d) is not in this model's library.\n",
                                payload.m_nAssetId);
        return;
    }
    // From here on the handlers can use the payload's index and id without checking them again.
    switch (payload.m_nKind)
    {
    case 1: DropMaterial(payload, pTarget); break;
    case 2: DropMesh(payload, pTarget); break;
    case 3: DropDisplacement(payload, pTarget); break;
    case 4: DropMask(payload, pTarget); break;
    default: break;
    }
    // Generators with the deferred-pass flag are marked dirty after any drop that passed the
    // library check, even when its handler found nothing to change.
    for (CGenerator* pGenerator : m_vGenerators)
        if (pGenerator->m_pTemplate != nullptr && pGenerator->m_pTemplate->HasKindFlag(NODE_KIND_DEFERRED_PASS))
            pGenerator->MarkAllNodesDirty();
}

// Tries the target as a node, then as a force, then as a generator; any other object, or none of
// these, is left alone.
void CTreeModel::DropMaterial(const SAssetDragPayload& payload, LumDisplayObject* pTarget)
{
    static const char* const kText = "dropped material";
    const int32_t nId = payload.m_nAssetId;
    if (CNode* pNode = AsNode(pTarget))
    {
        RecordDropOnNodes(*this, pNode, kText);
        FinishDropEdit();
        return;
    }
    if (auto* pForce = dynamic_cast<CForceObject*>(pTarget))
    {
        std::vector<CForceObject*> vForces;
        GetForceTargets(pForce, vForces);
        for (CForceObject* p : vForces)
            p->DropMaterial(nId);
        return;
    }
    auto* pGenerator = dynamic_cast<CGenerator*>(pTarget);
    if (pGenerator == nullptr)
        return;
    // A batched generator is assigned on its own, without going through the other action targets.
    if (pGenerator->m_pTemplate != nullptr && pGenerator->m_pTemplate->HasKindFlag(NODE_KIND_BATCHED))
    {
        AssignAssetToPropertySlots(pGenerator, m_nPickedAssetId, nId, m_nPickedAssetProperty, false, false);
        FinishDropEdit();
        return;
    }
    // Taken once before the loop, so every target has the same picked asset replaced by the
    // dropped one.
    const int32_t nOld = m_nPickedAssetId;
    DropOnGenerators(*this, pGenerator, kText,
                     [&](CGenerator* p) { AssignAssetToPropertySlots(p, nOld, nId, m_nPickedAssetProperty, false, false); });
    FinishDropEdit();
}

void CTreeModel::DropDisplacement(const SAssetDragPayload&, LumDisplayObject* pTarget)
{
    static const char* const kText = "dropped displacement";
    if (CNode* pNode = AsNode(pTarget))
    {
        RecordDropOnNodes(*this, pNode, kText);
        FinishDropEdit();
        return;
    }
    auto* pGenerator = dynamic_cast<CGenerator*>(pTarget);
    // A generator takes the drop only when the pick also found a node.
    if (pGenerator == nullptr || m_pPickedNode == nullptr)
        return;
    // No kind pairs a displacement record with an asset record: the generators only take the
    // undo step.
    DropOnGenerators(*this, pGenerator, kText, [](CGenerator*) {});
    FinishDropEdit();
}

// The order of the tests decides the result. Nodes other than the root come first, then generators
// above level 0, then forces. The root node and the level 0 generator match none of these and fall
// through to the mesh force offer.
void CTreeModel::DropMesh(const SAssetDragPayload& payload, LumDisplayObject* pTarget)
{
    static const char* const kText = "dropped mesh";
    const int32_t nId = payload.m_nAssetId;
    CNode* pNode = AsNode(pTarget);
    if (pNode != nullptr && pNode != m_pRootNode)
    {
        RecordDropOnNodes(*this, pNode, kText);
        FinishDropEdit();
        return;
    }
    auto* pGenerator = dynamic_cast<CGenerator*>(pTarget);
    if (pGenerator != nullptr && pGenerator->GetLevel() != 0)
    {
        // No kind has a mesh record a mesh can be dropped on.
        const bool bBatched =
            pGenerator->m_pTemplate != nullptr && pGenerator->m_pTemplate->HasKindFlag(NODE_KIND_BATCHED);
        // The message names the picked node's type, so it needs a picked node; batched generators
        // get no message.
        if (!bBatched && m_pPickedNode != nullptr)
            LumSysApp::PrintMessage("<alert> Meshes cannot be dropped on '%s' generators. Try dropping a material "
                                    "with a mesh assigned to it instead.\n",
                                    m_pPickedNode->GetTypeName().c_str());
        FinishDropEdit();
        return;
    }
    if (auto* pForce = dynamic_cast<CForceObject*>(pTarget))
    {
        std::vector<CForceObject*> vForces;
        GetForceTargets(pForce, vForces);
        for (CForceObject* p : vForces)
            p->DropMesh(nId);
        FinishDropEdit();
        return;
    }
    // Empty space, the Tree node or generator, another object: offer a mesh force.
    if (m_pHost == nullptr)
        return;
    LumSysApp* pApp = LumSysApp::GetInstance();
    // Holding Alt skips the question and adds the force at once. Without an application the key
    // cannot be read, so the question is asked.
    if (pApp == nullptr || !pApp->IsAltDown())
    {
        SLumQuestion question;
        question.m_sTitle = "Drop mesh";
        question.m_vButtons = {"Add mesh force to the scene", "Cancel"};
        question.m_nDefaultAnswer = 1;
        // Answers are button indices: 0 adds the force, anything else leaves the scene alone. The
        // default of 1 is Cancel.
        if (LumAskQuestion(question) != 0)
            return;
    }
    // The host takes the mesh's library index shifted by 11, so the mesh at index 2 is passed as
    // 13.
    m_pHost->AddForce(payload.m_nLibraryIndex + 11);
}

// A drop on a node goes to the generator that owns it. If that generator is selected, every
// selected generator takes the mask; otherwise only the owner does. A drop on a generator itself
// reaches that one alone, whatever is selected.
void CTreeModel::DropMask(const SAssetDragPayload& payload, LumDisplayObject* pTarget)
{
    const int32_t nId = payload.m_nAssetId;
    if (CNode* pNode = AsNode(pTarget))
    {
        CGenerator* pOwner = pNode->GetGenerator();
        if (pOwner != nullptr && pOwner->IsSelected())
        {
            for (CGenerator* p : m_vGenerators)
                if (p->IsSelected())
                    p->DropMask(nId);
        }
        else if (pOwner != nullptr)
            pOwner->DropMask(nId);
        FinishDropEdit();
        return;
    }
    if (auto* pGenerator = dynamic_cast<CGenerator*>(pTarget))
        pGenerator->DropMask(nId);
}
