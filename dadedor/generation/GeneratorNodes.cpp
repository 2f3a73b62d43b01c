// Node management: visibility, the remembered selection and collection switches, asset drops,
// marking nodes and parents changed or dirty, deleting nodes, the batch node of a
// batched-leaf generator, and whether a property goes into the model file.
#include <omp.h>

#include <algorithm>
#include <cfloat>
#include <climits>

#include "dadedor/generation/Generator.h"
#include "dadedor/generation/Link.h"
#include "dadedor/generation/ObjectManager.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodeCapabilities.h"
#include "dadedor/node_core/NodeCollisionPass.h"
#include "dadedor/node_core/NodeGeneratorEditing.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumBoundingBox.h"
#include "lumcommon_source/LumMultiProperty.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

const char* const kNotMultiMessage = "<error>[INTERNAL ERROR - '%s'] property index %d should be a multiproperty but isn't.\n";

// Appends a row and writes the id into its asset column.
void AddAssetRow(LumMultiProperty* pMulti, int nColumn, int32_t nId)
{
    // A null row means the add failed and there is nothing to write. On success the new row is the
    // last one, hence the fetch by count minus one.
    if (pMulti->AddRow() == nullptr)
        return;
    std::vector<LumProperty*> vRow = pMulti->GetRow(pMulti->GetRowCount() - 1);
    // If the row is too short for the column or its cell is null, the row stays in the table
    // without the id.
    if (static_cast<size_t>(nColumn) < vRow.size() && vRow[static_cast<size_t>(nColumn)] != nullptr)
        vRow[static_cast<size_t>(nColumn)]->SetInt(nId);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Visibility

void CGenerator::RememberHiddenState()
{
    // There is one slot for the state, so a second call before RestoreHiddenState overwrites the
    // first.
    m_bRememberedHidden = IsHiddenSelf();
}

void CGenerator::RestoreHiddenState()
{
    SetHidden(m_bRememberedHidden);
}

void CGenerator::HideAllNodes()
{
    if (m_bIsTreeGenerator)
        return;
    m_bChanged = true;
    const int nCount = static_cast<int>(m_vNodes.size());
#pragma omp parallel for schedule(static)
    for (int i = 0; i < nCount; ++i)
        m_vNodes[static_cast<size_t>(i)]->SetHidden(true);
}

void CGenerator::ShowAllNodes()
{
    if (m_bIsTreeGenerator)
        return;
    const bool bChanged = m_bChanged;
    const int nCount = static_cast<int>(m_vNodes.size());
#pragma omp parallel for schedule(static)
    for (int i = 0; i < nCount; ++i)
    {
        CNode* pNode = m_vNodes[static_cast<size_t>(i)];
        // A node's own hide mark and the inherited one are set separately, so both are cleared
        // here.
        pNode->SetHidden(false);
        pNode->SetHiddenInherited(false);
    }
    // The nodes' own hide marks the generator changed; showing every node leaves it as it was.
    m_bChanged = bChanged;
}

// Unlike ShowAllNodes, this shows just the nodes hidden by their own mark and selects each of
// them, while nodes already selected stay so. The generator's changed mark is not put back
// afterwards.
void CGenerator::RevealHiddenNodes()
{
    for (CNode* pNode : m_vNodes)
    {
        if (pNode->IsHiddenSelf())
        {
            pNode->SetHidden(false);
            pNode->SetSelected(true);
        }
    }
}

// Rebuilds the list and its count together. MarkNodesChanged, MarkAllNodesDirty, FinishAssetDrop
// and NotifyParentNodes walk this list and not m_vNodes, so a node that is missing from it is not
// reached by them.
void CGenerator::UpdateVisibleNodes()
{
    m_vVisibleNodes.clear();
    for (CNode* pNode : m_vNodes)
    {
        if (!pNode->IsHidden())
            m_vVisibleNodes.push_back(pNode);
    }
    m_uVisibleNodeCount = static_cast<uint32_t>(m_vVisibleNodes.size());
}

void CGenerator::AccumulateNodeBounds(LumBoundingBox& box) const
{
    for (const CNode* pNode : m_vNodes)
    {
        const LumBoundingBox& nodeBox = pNode->GetBoundingBox();
        bool bUsable = true;
        for (int a = 0; a < 3; ++a)
        {
            // A minimum of FLT_MAX or a maximum of -FLT_MAX belongs to a box that nothing was
            // added to; growing by it would stretch the result to the limits of float. One bad
            // axis rejects the whole box, while a flat box with equal minimum and maximum still
            // counts.
            if (nodeBox.m_vecMin[a] == FLT_MAX || nodeBox.m_vecMax[a] == -FLT_MAX || nodeBox.m_vecMin[a] > nodeBox.m_vecMax[a])
                bUsable = false;
        }
        if (bUsable)
        {
            box.GrowToInclude(nodeBox.m_vecMin);
            box.GrowToInclude(nodeBox.m_vecMax);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Edits and selection

void CGenerator::SelectNodesWithEdits()
{
    // SetSelected gets either value for each node, so nodes without an edit table lose their
    // selection.
    for (CNode* pNode : m_vNodes)
        pNode->SetSelected(pNode->HasEditTable());
}

unsigned int CGenerator::CountEditedNodes() const
{
    unsigned int uiCount = 0;
    for (const CNode* pNode : m_vNodes)
    {
        // A hand-drawn shape is a node edit too.
        if ((pNode->HasEditTable() || pNode->GetHandDrawnRecord() != nullptr) && !pNode->IsDeleted())
            ++uiCount;
    }
    return uiCount;
}

// The vector must be sized beforehand, as it is not grown here. The cursor belongs to the caller
// and moves on with each node, so that several generators can fill one vector in turn; once it
// reaches the end, the remaining nodes are left out.
void CGenerator::CopyNodesTo(size_t& nCursor, std::vector<CNode*>& vOut) const
{
    for (CNode* pNode : m_vNodes)
    {
        if (nCursor >= vOut.size())
            return;
        vOut[nCursor++] = pNode;
    }
}

bool CGenerator::HasDeferredNodes() const
{
    return m_pTemplate != nullptr && m_pTemplate->HasKindFlag(NODE_KIND_DEFERRED_PASS);
}

// Stores positions in m_vNodes and not pointers, so the entries outlive the nodes themselves. They
// are appended to what the collection already holds: storing the same selection twice lists each
// of its nodes twice.
void CGenerator::StoreSelectionAsCollection()
{
    for (size_t i = 0; i < m_vNodes.size(); ++i)
    {
        if (m_vNodes[i]->IsSelected())
            m_vCollection.push_back(static_cast<uint32_t>(i));
    }
}

void CGenerator::GetCollectionNodes(std::vector<CNode*>& vOut) const
{
    if (m_vNodes.empty())
        return;
    // The node count may have shrunk since the positions were stored, so they wrap: with 10 nodes,
    // position 23 gives node 3. Two positions can therefore yield the same node twice. The early
    // return for an empty list keeps the modulo from dividing by zero.
    for (uint32_t uiIndex : m_vCollection)
        vOut.push_back(m_vNodes[uiIndex % m_vNodes.size()]);
}

// Switches on each toggle that carries the id and switches none off, so repeated calls add up.
void CGenerator::EnableCollectionEntries(int32_t nId)
{
    for (const SObjectToggle& toggle : m_vCollectionToggles)
    {
        if (toggle.m_nID == nId && toggle.m_pProperty != nullptr)
            toggle.m_pProperty->SetBool(true);
    }
}

// ---------------------------------------------------------------------------------------------
// Asset drops

void CGenerator::FinishAssetDrop()
{
    // The messages are cleared after Refresh, so that those posted up to its end go too.
    Refresh();
    m_cMessages.Clear();
    m_bChanged = true;
    for (CNode* pNode : m_vVisibleNodes)
        pNode->Invalidate();
}

// Writes nNewId into one column of the multiproperty at nRecord in up to three tries: cells that
// hold nOldId, then cells open to a new asset, then a row of its own. Alt or bAppend goes straight
// to the new row. The properties and their records are parallel lists, so nRecord is checked
// against both.
void AssignAssetToPropertySlots(CGenerator* pGenerator, int32_t nOldId, int32_t nNewId, int nRecord, bool bAll,
                                bool bAppend)
{
    if (pGenerator == nullptr || nRecord < 0 || static_cast<size_t>(nRecord) >= pGenerator->m_vProperties.size() ||
        static_cast<size_t>(nRecord) >= pGenerator->m_vPropertyRecords.size())
        return;
    LumProperty* pProperty = pGenerator->m_vProperties[static_cast<size_t>(nRecord)];
    if (pProperty == nullptr || !pProperty->IsMulti())
    {
        LumSysApp::PrintMessage(kNotMultiMessage, pGenerator->GetName().c_str(), nRecord);
        return;
    }
    auto* pMulti = static_cast<LumMultiProperty*>(pProperty);
    // Records with a geometry column keep the asset id in column 1, the others in column 0.
    const int nColumn = pGenerator->m_vPropertyRecords[static_cast<size_t>(nRecord)].m_bGeometryColumn ? 1 : 0;
    LumSysApp* pApp = LumSysApp::GetInstance();
    const bool bAlt = pApp != nullptr && pApp->IsAltDown();
    // Rows that are too short give null, so that the loops below have a single case to test.
    const auto Cell = [&](int nRow) -> LumProperty* {
        std::vector<LumProperty*> vRow = pMulti->GetRow(nRow);
        return static_cast<size_t>(nColumn) < vRow.size() ? vRow[static_cast<size_t>(nColumn)] : nullptr;
    };
    if (!bAlt && !bAppend)
    {
        bool bChanged = false;
        for (int nRow = 0; nRow < pMulti->GetRowCount(); ++nRow)
        {
            LumProperty* pCell = Cell(nRow);
            // With nOldId 7 and nNewId 9, a column of 3, 7, 7 becomes 3, 9, 9; bAll overwrites the
            // 3 as well.
            if (pCell != nullptr && (bAll || pCell->GetInt() == nOldId))
            {
                pCell->SetInt(nNewId);
                bChanged = true;
            }
        }
        // No cell held the old id. A selected generator now has all its cells overwritten, an
        // unselected one just those with id 0: with nNewId 9, a column of 3, 0 becomes 9, 9 or 3,
        // 9.
        if (!bChanged)
        {
            for (int nRow = 0; nRow < pMulti->GetRowCount(); ++nRow)
            {
                LumProperty* pCell = Cell(nRow);
                if (pCell != nullptr && (pGenerator->IsSelected() || bAll || pCell->GetInt() == 0))
                {
                    pCell->SetInt(nNewId);
                    bChanged = true;
                }
            }
        }
        // Reached when the table has no rows, or when neither pass found a cell to write.
        if (!bChanged)
            AddAssetRow(pMulti, nColumn, nNewId);
    }
    else
    {
        AddAssetRow(pMulti, nColumn, nNewId);
    }
    // The template's hook runs before FinishAssetDrop, so the Refresh in there already sees
    // whatever the hook left in the properties.
    if (pGenerator->m_pTemplate != nullptr)
        GeneratorEditing(*pGenerator->m_pTemplate)
            .OnGeneratorAssetsAssigned(*pGenerator->m_pTemplate, pGenerator->m_vProperties);
    pGenerator->FinishAssetDrop();
}

// Works on rows that hold an id in column 0 and its partner in column 1, and replaces the id
// alone. When rows exist but none matches, the table stays as it is; a row is added just for Alt,
// bAppend or an empty table, unlike in AssignAssetToPropertySlots.
void CGenerator::AssignAssetToSlots(int32_t nPairedId, int32_t nOldId, int32_t nNewId, int nRecord, bool bAll,
                                    bool bAppend)
{
    if (nRecord < 0 || static_cast<size_t>(nRecord) >= m_vProperties.size())
        return;
    LumProperty* pProperty = m_vProperties[static_cast<size_t>(nRecord)];
    if (pProperty == nullptr || !pProperty->IsMulti())
    {
        LumSysApp::PrintMessage(kNotMultiMessage, GetName().c_str(), nRecord);
        return;
    }
    auto* pMulti = static_cast<LumMultiProperty*>(pProperty);
    LumSysApp* pApp = LumSysApp::GetInstance();
    const bool bAlt = pApp != nullptr && pApp->IsAltDown();
    if (!bAlt && !bAppend && pMulti->GetRowCount() > 0)
    {
        for (int nRow = 0; nRow < pMulti->GetRowCount(); ++nRow)
        {
            std::vector<LumProperty*> vRow = pMulti->GetRow(nRow);
            if (vRow.size() < 2 || vRow[0] == nullptr || vRow[1] == nullptr)
                continue;
            // Both columns must match: with nOldId 5, nPairedId 2 and nNewId 8, the rows (5, 2)
            // and (5, 3) become (8, 2) and (5, 3). An nOldId of -1 matches every complete row, as
            // bAll does.
            if (bAll || nOldId == -1 || (vRow[0]->GetInt() == nOldId && vRow[1]->GetInt() == nPairedId))
                vRow[0]->SetInt(nNewId);
        }
    }
    else
    {
        AddAssetRow(pMulti, 0, nNewId);
    }
    Refresh();
    MarkAllNodesDirty();
}

void CGenerator::DropMask(int32_t nMaskIndex)
{
    if (m_pMasksProperty == nullptr || m_pMasksProperty->AddRow() == nullptr)
        return;
    std::vector<LumProperty*> vRow = m_pMasksProperty->GetRow(m_pMasksProperty->GetRowCount() - 1);
    if (vRow.empty() || vRow[0] == nullptr)
        return;
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        pApp->AddUndoStep(this, "dropped mask", false);
    vRow[0]->SetInt(nMaskIndex);
}

// ---------------------------------------------------------------------------------------------
// Marking

void CGenerator::MarkNodesChanged()
{
    m_cMessages.Clear();
    // Batched leaves are handled through one batch node, so the geometry flag takes the place of
    // invalidating the nodes one by one.
    if (m_pTemplate != nullptr && m_pTemplate->HasKindFlag(NODE_KIND_BATCHED))
    {
        m_bGeometryChanged = true;
        return;
    }
    for (CNode* pNode : m_vVisibleNodes)
        pNode->InvalidateAndRecompute();
}

// Differs from MarkNodesChanged in that it sets m_bChanged whatever the template's kind, and
// invalidates the nodes without asking them to recompute.
void CGenerator::MarkAllNodesDirty()
{
    m_cMessages.Clear();
    m_bChanged = true;
    for (CNode* pNode : m_vVisibleNodes)
        pNode->Invalidate();
}

void CGenerator::MarkParentGeneratorsChanged()
{
    ForEachParentGenerator([](CGenerator& parent) { parent.MarkNodesChanged(); });
}

void CGenerator::MarkParentGeneratorsDirty()
{
    ForEachParentGenerator([](CGenerator& parent) { parent.MarkAllNodesDirty(); });
}

// A parent is the source of a link that ends in this generator; a source with two such links is
// marked twice. The callback is a plain function pointer, so a lambda passed here cannot capture
// anything. This generator's own messages are cleared even when it has no model.
void CGenerator::ForEachParentGenerator(void (*pfnMark)(CGenerator&))
{
    m_cMessages.Clear();
    if (m_pModel == nullptr)
        return;
    std::vector<CLink*> vLinks;
    m_pModel->GetLinksInto(this, vLinks);
    for (CLink* pLink : vLinks)
    {
        if (CGenerator* pSource = pLink->GetSource())
        {
            pSource->m_cMessages.Clear();
            pfnMark(*pSource);
        }
    }
}

// Goes through the parents' visible nodes directly: unlike ForEachParentGenerator, it clears no
// messages and sets no flag on the parent generators.
void CGenerator::NotifyParentNodes()
{
    if (m_pModel == nullptr)
        return;
    std::vector<CLink*> vLinks;
    m_pModel->GetLinksInto(this, vLinks);
    for (CLink* pLink : vLinks)
    {
        if (CGenerator* pSource = pLink->GetSource())
        {
            for (CNode* pNode : pSource->m_vVisibleNodes)
                pNode->ClearCachesRecursive();
        }
    }
}

void CGenerator::ClearNodeEdits()
{
    MarkParentGeneratorsChanged();
    for (CNode* pNode : m_vNodes)
    {
        // The edits and the hand-drawn record are cleared by separate calls, and CountEditedNodes
        // counts a node that has either, so both have to go. The loop takes in hidden nodes too.
        pNode->ResetNodeEdits();
        if (pNode->GetHandDrawnRecord() != nullptr)
            pNode->ClearHandDrawn();
    }
}

// ---------------------------------------------------------------------------------------------
// Deletion

void CGenerator::DeleteNodes()
{
    m_bChanged = true;
    if (m_pModel != nullptr)
        m_pModel->NoteNodeChange();
    m_uNodeCount = 0;
    // Each node goes with its subtree and leaves its generator's lists; a node that lies in the
    // subtree of an earlier one is gone by the time the loop reaches it.
    while (!m_vNodes.empty())
        ObjectManager::DeleteNodeDescendants(m_vNodes.front(), true, false);
    m_vNodes.clear();
    m_vVisibleNodes.clear();
    m_uNodeCount = 0;
    m_uVisibleNodeCount = 0;
}

void CGenerator::DetachAndDeleteNodes()
{
    m_bChanged = true;
    if (m_pModel != nullptr)
        m_pModel->NoteNodeChange();
    MarkParentGeneratorsChanged();
    // The loop ends only because DeleteNodeDescendants takes the node out of m_vNodes. The front
    // is read anew each round, since one deletion can remove several nodes of this generator.
    while (!m_vNodes.empty())
    {
        CNode* pNode = m_vNodes.front();
        // Unlike DeleteNodes, this takes the node out of its parent's child list itself, which has
        // to happen while the pointer is still valid.
        if (CNode* pParent = pNode->GetParentNode())
            pParent->RemoveChild(pNode, true);
        ObjectManager::DeleteNodeDescendants(pNode, true, false);
    }
    m_vVisibleNodes.clear();
    m_uNodeCount = 0;
    m_uVisibleNodeCount = 0;
}

// Notes the id of each node that is about to go, with its parent's id and its place there, so that
// TakeRegrownId can give it to the node regrown at that place. It must run while the tree still
// stands, because the places are counted in the parents' child lists.
void CGenerator::KeepIdsForRegrow()
{
    m_mapRegrownIds.clear();
    // Works as a queue: children are appended during the loop, which therefore goes by index and
    // reads the size each time, as push_back may invalidate iterators. A node that is in m_vNodes
    // and also below another of them is visited twice and writes the same entry again.
    std::vector<CNode*> vGoing(m_vNodes.begin(), m_vNodes.end());
    for (size_t i = 0; i < vGoing.size(); ++i)
    {
        CNode* pNode = vGoing[i];
        if (pNode == nullptr)
            continue;
        CNode* pParent = pNode->GetParentNode();
        CGenerator* pOwner = pNode->GetGenerator();
        if (pParent != nullptr && pOwner != nullptr)
        {
            // Its place in the run of its generator's children, as the children step counts it.
            uint32_t uiPlace = 0;
            // If a parent's children belong to generators A, A, B, A in this order, the last one
            // gets place 2 and the B child place 0. Children of other generators and objects that
            // are not nodes do not count.
            for (const LumDisplayObject* pChild : pParent->GetChildList())
            {
                if (pChild == pNode)
                    break;
                if (pChild != nullptr && pChild->IsNode() && static_cast<const CNode*>(pChild)->GetGenerator() == pOwner)
                    ++uiPlace;
            }
            // The generator's own map is emptied above; the others keep what they noted.
            pOwner->m_mapRegrownIds[{pParent->GetUniqueId(), uiPlace}] = pNode->GetUniqueId();
        }
        // Children are queued even when the node itself had no parent or no generator to note.
        for (LumDisplayObject* pChild : pNode->GetChildList())
            if (pChild != nullptr && pChild->IsNode())
                vGoing.push_back(static_cast<CNode*>(pChild));
    }
}

// Each id is handed out once: its entry is erased, so two new nodes cannot receive the same one.
// The key holds the parent's id, so a child finds its entry only if its parent has its old id
// back. On false, guidOut is left untouched.
bool CGenerator::TakeRegrownId(const LumGuid& parent, uint32_t uiPlace, LumGuid& guidOut)
{
    if (m_mapRegrownIds.empty())
        return false;
    const auto it = m_mapRegrownIds.find({parent, uiPlace});
    if (it == m_mapRegrownIds.end())
        return false;
    guidOut = it->second;
    m_mapRegrownIds.erase(it);
    return true;
}

void CGenerator::DestroyNodes()
{
    if (m_pModel != nullptr)
        m_pModel->NoteNodeChange();
    // The list is swapped out and the counts are zeroed before the first delete, so that code run
    // by a node's destructor finds an empty generator and cannot disturb this loop.
    std::vector<CNode*> vNodes;
    vNodes.swap(m_vNodes);
    m_vVisibleNodes.clear();
    m_uNodeCount = 0;
    m_uVisibleNodeCount = 0;
    for (CNode* pNode : vNodes)
    {
        // Has to come before the delete, as the destructor can take notice of it only then.
        pNode->SetParentListTornDown(true);
        delete pNode;
    }
}

// ---------------------------------------------------------------------------------------------
// Batched leaves

bool CGenerator::UsesBatchedRendering() const
{
    // A batched template alone is not enough: the generator must also be visible and linked as a
    // child in its model.
    return !IsHidden() && m_pTemplate != nullptr && m_pTemplate->HasKindFlag(NODE_KIND_BATCHED) && m_pModel != nullptr &&
           m_pModel->IsLinkedAsChild(this);
}

void CGenerator::AddBatchToExportGeometry(CTreeGeometry& geometry)
{
    if (m_pBatchNode != nullptr && UsesBatchedRendering())
        m_pBatchNode->AddToExportGeometry(geometry);
}

void CGenerator::EnsureBatchNode()
{
    if (m_pTemplate == nullptr || !m_pTemplate->HasKindFlag(NODE_KIND_BATCHED) || IsHidden())
        return;
    // The batch node is created once and then reused. Its generator is set before Generate runs,
    // because Generate is handed the node alone.
    if (m_pBatchNode == nullptr)
    {
        m_pBatchNode = CreateNodeLike(m_pTemplate);
        if (m_pBatchNode == nullptr)
            return;
        m_pBatchNode->SetGenerator(this);
    }
    m_bChanged = true;
    if (const CNodeBatches* pBatches = m_pBatchNode->GetKind().m_pBatches)
        pBatches->Generate(*m_pBatchNode);
}

// Runs BuildGeometry without Generate and does not create the node, so nothing happens until
// EnsureBatchNode has made one.
void CGenerator::RebuildBatch()
{
    if (m_pTemplate == nullptr || !m_pTemplate->HasKindFlag(NODE_KIND_BATCHED) || IsHidden() || m_pBatchNode == nullptr)
        return;
    m_bChanged = true;
    if (const CNodeBatches* pBatches = m_pBatchNode->GetKind().m_pBatches)
        pBatches->BuildGeometry(*m_pBatchNode);
}

void CGenerator::ApplyToNodes(void* pPassData, bool bFlag)
{
    if (IsHidden() || m_pTemplate == nullptr)
        return;
    // A batched generator passes its batch node alone and needs no collision flag. If that node
    // does not exist yet, nothing is done; there is no fallback to the single nodes.
    if (UsesBatchedRendering())
    {
        if (m_pBatchNode != nullptr)
            CollisionPassOrDefault(*m_pBatchNode).ApplyCollisionPass(*m_pBatchNode, pPassData, bFlag);
        return;
    }
    if (!m_pTemplate->HasKindFlag(NODE_KIND_COLLISION_PASS))
        return;
    // The pass is looked up once from the template and applied to each node, hidden ones included.
    const CNodeCollisionPass& pass = CollisionPassOrDefault(*m_pTemplate);
    for (CNode* pNode : m_vNodes)
        pass.ApplyCollisionPass(*pNode, pPassData, bFlag);
}

void CGenerator::DescribeNodeCount(std::string& text) const
{
    const CNodeBatches* pBatches = m_pBatchNode != nullptr ? m_pBatchNode->GetKind().m_pBatches : nullptr;
    if (m_pTemplate != nullptr && m_pTemplate->HasKindFlag(NODE_KIND_BATCHED) && pBatches != nullptr)
    {
        text = pBatches->GetSummary(*m_pBatchNode);
        return;
    }
    // The count is capped before the cast, so a list longer than an int can hold shows as
    // 2147483647 and not as a negative number.
    text = FormatThousands(static_cast<int>(std::min<size_t>(m_vNodes.size(), INT_MAX)));
}

// ---------------------------------------------------------------------------------------------
// Writing

bool CGenerator::ShouldWriteProperty(LumProperty* pProperty)
{
    if (m_pTemplate == nullptr)
    {
        LumSysApp::PrintMessage("<error>[INTERNAL ERROR - '%s']No template node, computing for this generator disabled.\n",
                                GetName().c_str());
        // Without a template the property cannot be judged, so it is kept in the file.
        return true;
    }
    if (IsForceGroupProperty(pProperty))
        return true;
    // Just one case is held back: the multiproperty of a geometry row record with the simple leaf
    // choice, when some row has an id below 1 in column 0. Ids of 4 and 0 give false, 4 and 2 give
    // true, and a table without rows gives true.
    for (size_t r = 0; r < m_vProperties.size() && r < m_vPropertyRecords.size(); ++r)
    {
        if (m_vProperties[r] != pProperty || pProperty == nullptr || !pProperty->IsMulti())
            continue;
        const SPropertyRecord& record = m_vPropertyRecords[r];
        // The property has been found but is not of the kind that can be held back, so the search
        // ends and it is written.
        if (!GeneratorRecord::IsRow(record) || !record.m_bGeometryColumn || !record.m_bSimpleLeafChoice)
            break;
        auto* pMulti = static_cast<LumMultiProperty*>(pProperty);
        for (int nRow = 0; nRow < pMulti->GetRowCount(); ++nRow)
        {
            std::vector<LumProperty*> vRow = pMulti->GetRow(nRow);
            if (!vRow.empty() && vRow[0] != nullptr && vRow[0]->GetInt() < 1)
                return false;
        }
        break;
    }
    return true;
}
