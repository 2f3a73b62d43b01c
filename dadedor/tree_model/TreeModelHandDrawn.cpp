// Turning nodes and generators between procedural and hand drawn, and starting a new
// hand-drawn node where the user begins a stroke on a node.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "dadedor/generation/Generator.h"
#include "dadedor/generation/Link.h"
#include "dadedor/generation/ObjectManager.h"
#include "dadedor/node_core/HandDrawn.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodeHandDrawing.h"
#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/tree_model/TreeModelHost.h"
#include "lumcommon_source/LumPolyline.h"
#include "lumcommon_source/LumRandomTable.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

// Switches nodes and generators between procedural and drawn form, and builds the node that a new
// stroke fills. StartHandDrawnNode looks for a target generator below the parent's, or makes one
// from a template, then creates a node and lets PlaceHandDrawnNode attach it. The
// m_bHandDrawnTarget flag decides which drawn child receives new strokes: UpdateHandDrawnTarget
// moves it between siblings and FindHandDrawnTarget reads it. ToggleHandDrawn converts a generator
// node by node through ToggleNodeHandDrawn before it changes the generator's own flag. Undo steps
// for existing objects are taken before they change, those for created objects at the end.
constexpr const char* kToggleText = "Toggle hand drawn";
constexpr const char* kNewNodeText = "hand drawn node";

// A null object or a missing application makes this a no-op, so callers may pass objects that were
// perhaps never created.
void AddStep(LumPropertyContainer* pObject, const char* pszText, bool bCreated = false)
{
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        if (pObject != nullptr)
            pApp->AddUndoStep(pObject, pszText, bCreated);
}

void RequestFullRefresh()
{
    if (LumSysApp* pApp = LumSysApp::GetInstance())
    {
        pApp->RequestUpdate();
        pApp->RequestPropertyBarRefresh(true, true);
    }
}

// A seed from the random table: r x 2^31, truncated.
uint32_t NextSeed(SRandomPosition& position)
{
    // A draw of 0.25 gives 536870912.
    return static_cast<uint32_t>(static_cast<double>(DrawRandom(position)) * 2147483648.0);
}

} // namespace

// With bForce the node is brought to the state in bToHandDrawn, and one already there is left
// untouched. Without it the state simply flips and bToHandDrawn is not read.
bool CTreeModel::ToggleNodeHandDrawn(CNode* pNode, bool bForce, bool bToHandDrawn, bool bEditFlag)
{
    const CNodeHandDrawing* pDrawing = HandDrawingOf(pNode);
    if (pDrawing == nullptr)
        return false;
    // The record itself is the state: a node counts as hand drawn exactly while it has one.
    const bool bHandDrawn = pNode->GetHandDrawnRecord() != nullptr;
    if (bForce && bToHandDrawn == bHandDrawn)
        return false;
    pNode->Invalidate();
    AddStep(pNode, kToggleText);
    bool bResult = false;
    if (bHandDrawn)
    {
        pNode->ClearHandDrawn();
        bResult = pNode->GetHandDrawnRecord() == nullptr;
        pNode->Invalidate();
        RemoveControlPoints(pNode, true);
    }
    else
    {
        std::vector<LumVector3> vSpine;
        pDrawing->GetHandDrawnSpine(*pNode, vSpine);
        if (vSpine.empty())
            return false;
        std::vector<LumVector3> vEven;
        // The count passed is never below 100: a spine of 12 points asks for 100, one of 250 asks
        // for 250.
        PolylineResample(vSpine, vEven, std::max<int>(static_cast<int>(vSpine.size()), 100));
        // The edit offsets become the node's own placement.
        pNode->SetAbsoluteStartPercent(pNode->GetAbsoluteStartPercent() + pNode->GetCommonOffsetA());
        pNode->SetAngleStartPercent(pNode->GetAngleStartPercent() + pNode->GetCommonOffsetB());
        const float fCurveFit = pDrawing->GetNewCurveFit(*pNode);
        pNode->SetHandDrawn(true, vSpine.front(), pNode->GetFrame(), bEditFlag ? fCurveFit : fCurveFit);
        pNode->SetHandDrawnPoints(vEven, fCurveFit, pDrawing->GetNewControlPointStyle(*pNode));
        pNode->Invalidate();
    }
    RequestCompute();
    return bResult;
}

// A drawn generator goes back to procedural only with bBothWays; without it the call changes
// nothing for such a generator. The other direction needs a template that can be hand drawn and at
// least one node.
void CTreeModel::ToggleHandDrawn(CGenerator* pGenerator, bool bBothWays)
{
    if (pGenerator != nullptr && pGenerator->m_bHandDrawn && bBothWays)
    {
        AddStep(pGenerator, kToggleText);
        // The loop runs over a copy, so it stays valid even if a toggle alters the generator's own
        // node list.
        const std::vector<CNode*> vNodes = pGenerator->m_vNodes;
        for (CNode* pNode : vNodes)
            ToggleNodeHandDrawn(pNode, true, false, false);
        pGenerator->SetHandDrawn(false);
        pGenerator->m_bHandDrawnTarget = false;
        pGenerator->MarkParentGeneratorsChanged();
        // The generator is no longer drawn here, so this call marks no target and only refreshes
        // the generation editor.
        UpdateHandDrawnTarget(pGenerator);
        RequestCompute();
        RequestFullRefresh();
        return;
    }
    if (pGenerator == nullptr || pGenerator->m_bHandDrawn || pGenerator->m_pTemplate == nullptr ||
        !CanBeHandDrawn(*pGenerator->m_pTemplate) || pGenerator->m_vNodes.empty())
        return;
    AddStep(pGenerator, kToggleText);
    const std::vector<CNode*> vNodes = pGenerator->m_vNodes;
    for (CNode* pNode : vNodes)
        ToggleNodeHandDrawn(pNode, true, true, true);
    // Must come before UpdateHandDrawnTarget, which marks a generator as target only when this
    // flag is set.
    pGenerator->SetHandDrawn(true);
    UpdateHandDrawnTarget(pGenerator);
    RequestCompute();
    RequestFullRefresh();
}

// Each node flips on its own, so a mixed selection stays mixed with the states swapped. The
// generators' own flags are not touched.
void CTreeModel::ToggleSelectedNodesHandDrawn()
{
    std::vector<LumDisplayObject*> vSelected;
    CollectSelection(vSelected, false);
    for (LumDisplayObject* pObject : vSelected)
        if (pObject->IsNode())
            ToggleNodeHandDrawn(static_cast<CNode*>(pObject), false, false, false);
    RequestCompute();
    RequestFullRefresh();
}

void CTreeModel::UpdateHandDrawnTarget(CGenerator* pGenerator)
{
    if (pGenerator != nullptr && pGenerator->m_bHandDrawn)
    {
        std::vector<CGenerator*> vParents;
        GetParentGenerators(pGenerator, vParents);
        // Siblings are cleared only when the parent is unambiguous. The list of siblings includes
        // this generator too, so its own flag has to be set after the loop.
        if (vParents.size() == 1)
        {
            std::vector<CGenerator*> vSiblings;
            GetChildGenerators(vParents.front(), vSiblings);
            for (CGenerator* pSibling : vSiblings)
                pSibling->m_bHandDrawnTarget = false;
        }
        pGenerator->m_bHandDrawnTarget = true;
    }
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        pApp->RequestGenerationEditorRefresh(0);
}

// The first match in link order wins; a drawn child without the target mark is passed over.
CGenerator* CTreeModel::FindHandDrawnTarget(CGenerator* pParent) const
{
    std::vector<CGenerator*> vChildren;
    GetChildGenerators(pParent, vChildren);
    for (CGenerator* pChild : vChildren)
        if (pChild->m_bHandDrawn && pChild->m_bHandDrawnTarget)
            return pChild;
    return nullptr;
}

// The tests run in order of priority: level 0 gives the trunk file whatever the flags say, and
// bDeferred outranks bMeshBranch. Level 2 with only bMeshBranch set gives "Targets.vxt".
std::string CTreeModel::GetHandDrawnTemplatePath(int nParentLevel, bool bDeferred, bool bMeshBranch)
{
    const char* pszFile = nParentLevel == 0 ? "_Trunk.vxt"
                          : bDeferred       ? "SubD_Branches.vxt"
                          : bMeshBranch     ? "Targets.vxt"
                                            : "Branches.vxt";
    LumSysApp* pApp = LumSysApp::GetInstance();
    return (pApp != nullptr ? pApp->GetApplicationFolder() : std::string(".")) + "/../templates/Hand Drawn/" + pszFile;
}

bool CTreeModel::StartHandDrawnNode(LumPropertyContainer* pParentObject, float fPosition, float fSecond,
                                    const LumVector3& vecStart, const LumVector3& vecDirection)
{
    m_pHandDrawParent = pParentObject;
    auto* pParent = dynamic_cast<CNode*>(pParentObject);
    if (pParent == nullptr)
        return false;
    LumSysApp* pApp = LumSysApp::GetInstance();
    DeselectEverything();
    CGenerator* G = pParent->GetGenerator();
    if (G == nullptr)
    {
        m_pHandDrawParent = nullptr;
        return false;
    }
    RemoveControlPoints(nullptr, true);
    AddStep(pParent, kNewNodeText);
    SetHoverObject(nullptr);

    // The target generator: a hand-drawn child marked as the target, also below a cage child.
    CGenerator* T = FindHandDrawnTarget(G);
    bool bCage = false;
    // A target of a kind that joins its parent and already holds its one node is cloned, and the
    // new node goes into the copy. If no copy comes back, the original target is used.
    if (T != nullptr && T->m_pTemplate != nullptr && T->m_pTemplate->HasKindFlag(NODE_KIND_JOINS_PARENT) &&
        T->m_vNodes.size() == 1 && m_pHost != nullptr)
    {
        if (CGenerator* pCopy = m_pHost->CloneObject(T))
            T = pCopy;
    }
    if (T == nullptr)
    {
        std::vector<CGenerator*> vChildren;
        GetChildGenerators(G, vChildren);
        for (CGenerator* pChild : vChildren)
        {
            if (pChild->m_pTemplate == nullptr || !pChild->m_pTemplate->HasKindFlag(NODE_KIND_DEFERRED_PASS))
                continue;
            // From here on the cage child stands in for the parent's generator: a generator
            // created below is linked under it and takes its level from it.
            G = pChild;
            bCage = true;
            T = FindHandDrawnTarget(pChild);
            break;
        }
    }
    CGenerator* pCreated = nullptr;
    CLink* pCreatedLink = nullptr;
    if (T == nullptr)
    {
        const int L = G->GetLevel();
        const std::string path = GetHandDrawnTemplatePath(L, false, pParent->IsMeshBranch());
        // Generators from this index on are taken to be the ones the merge added.
        const size_t uBefore = m_vGenerators.size();
        if (m_pHost != nullptr)
        {
            // The template merges into this model's own document.
            if (!m_pHost->MergeTemplate(path))
            {
                m_pEditedNode = nullptr;
                m_pHandDrawParent = nullptr;
                return false;
            }
            if (m_vGenerators.size() > uBefore)
            {
                int nLowest = INT32_MAX;
                for (size_t i = uBefore; i < m_vGenerators.size(); ++i)
                    nLowest = std::min(nLowest, m_vGenerators[i]->GetLevel());
                // There is no early exit, so among several merged generators at the lowest level
                // the last becomes the target.
                for (size_t i = uBefore; i < m_vGenerators.size(); ++i)
                    if (m_vGenerators[i]->GetLevel() == nLowest)
                        T = m_vGenerators[i];
                // Shifts the merged levels together so that the lowest lands just below G. With L
                // = 2 and merged levels 1 and 2, they become 3 and 4.
                for (size_t i = uBefore; i < m_vGenerators.size(); ++i)
                    m_vGenerators[i]->SetLevel(m_vGenerators[i]->GetLevel() + L + 1 - nLowest);
                if (T != nullptr && T->m_pTemplate == G->m_pTemplate)
                    T->CopyPropertiesFrom(G);
            }
        }
        const SNodeKind* pDrawnKind = FindNodeKindWithFlag(NODE_KIND_HAND_DRAWN);
        // Reached without a host, or when the merge added no generator.
        if (T == nullptr && pDrawnKind != nullptr)
            T = ObjectManager::CreateGenerator(this, GetNodeTemplate(pDrawnKind->m_uiFileId));
        if (T == nullptr)
        {
            m_pEditedNode = nullptr;
            m_pHandDrawParent = nullptr;
            return false;
        }
        pCreated = T;
        // These values are set after CopyPropertiesFrom, so the copy cannot overwrite them.
        T->SetLevel(L + 1);
        T->SetHandDrawn(true);
        T->m_bHandDrawnTarget = true;
        if (!bCage)
            T->SetName(T->GetLevel() == 1 ? "Trunk" : "Branches");
        pCreatedLink = ObjectManager::CreateLink(this, G, T);
        // CleanUpGeneratorsAfterLoad reads this mark: it spares a generator with the gone policy
        // that would otherwise be dropped for having nothing around it.
        T->m_bEverBeenLinked = true;
    }
    else
    {
        AddStep(T, kNewNodeText);
    }
    if (pApp != nullptr)
        pApp->RefreshGenerationEditor();

    SRandomPosition position = 0;
    FoldSeed(position, static_cast<uint32_t>(std::time(nullptr)));
    const uint32_t uiSeed = NextSeed(position);
    m_fHandDrawPosition = fPosition;
    CNode* pNode = CreateNodeLike(T->m_pTemplate);
    if (pNode == nullptr)
    {
        m_pEditedNode = nullptr;
        m_pHandDrawParent = nullptr;
        return false;
    }
    m_pEditedNode = pNode;
    pNode->SetGenerator(T);
    LumVector3 out;
    PlaceHandDrawnNode(pNode, pParent, fPosition, fSecond, uiSeed, vecStart, vecDirection, out);

    // The first generator below the target, when hand drawn, starts with the node as well.
    std::vector<CGenerator*> vBelow;
    GetChildGenerators(T, vBelow);
    // The count is fixed beforehand because the loop appends to the list it reads. The direct
    // children stay at the front, so front() below is still the first child.
    const size_t uChildren = vBelow.size();
    for (size_t i = 0; i < uChildren; ++i)
        GetDescendantGenerators(vBelow[i], vBelow);
    if (!vBelow.empty() && vBelow.front()->m_bHandDrawn && vBelow.front()->m_pTemplate != nullptr)
    {
        CNode* pChild = CreateNodeLike(vBelow.front()->m_pTemplate);
        pChild->SetGenerator(vBelow.front());
        LumVector3 unused;
        // The child sits at the very start of the new node and points the opposite way. It needs
        // the first placement to have filled out, and takes the next draw from the same random
        // position for its seed.
        PlaceHandDrawnNode(pChild, pNode, 0.0f, 0.0f, NextSeed(position), vecStart, -out, unused);
    }
    if (pApp != nullptr)
        pApp->RequestUpdate();
    AddStep(pNode, kNewNodeText, true);
    // Both pointers are still null when an existing target was used, and AddStep then records
    // nothing.
    AddStep(pCreated, kNewNodeText, true);
    AddStep(pCreatedLink, kNewNodeText, true);
    return true;
}

// The node must already have its generator, which is used here without a check.
void CTreeModel::PlaceHandDrawnNode(CNode* pNode, CNode* pParent, float fPosition, float fSecond, uint32_t uiSeed,
                                    const LumVector3& P, const LumVector3& V, LumVector3& vecOut)
{
    pNode->SetAbsoluteStartPercent(fPosition);
    pNode->SetRelativeStartPercent(fPosition);
    // The nodes answer hits without a normal: the stroke's direction serves for both.
    vecOut = V;
    pNode->SetAngleStartPercent(fSecond);
    CGenerator* pGenerator = pNode->GetGenerator();
    char achName[256];
    // The number is the node count before this node is added, so with three nodes in "Trunk" the
    // new one is "Trunk.3". Naming after AddNode would shift it by one. Names over 255 characters
    // are cut.
    std::snprintf(achName, sizeof(achName), "%s.%d", pGenerator->GetName().c_str(),
                  static_cast<int>(pGenerator->m_vNodes.size()));
    pNode->LumBase::SetName(achName);
    pGenerator->AddNode(pNode);
    pParent->AddChild(pNode, true);
    pNode->SetSeedId(uiSeed);
    pNode->SetInheritedSizeScalar(pParent->GetSizeScalar());
    // Comes after the seed and the inherited size are set, so both are in place when the generator
    // applies its seeds and curves.
    pGenerator->ApplySeedsAndCurves(pNode, true, true);
    pNode->CreateDefaultHandDrawn(P, HandDrawingOrDefault(*pNode).GetNewCurveFit(*pNode), V);
}
