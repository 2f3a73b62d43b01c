#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodeHandDrawing.h"
#include "dadedor/node_core/NodePasses.h"
#include "dadedor/node_core/NodeSelectionListener.h"

#include <algorithm>
#include <cmath>

#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/NodeBones.h"
#include "dadedor/node_core/NodeChanges.h"
#include "dadedor/node_core/NodeColumns.h"
#include "dadedor/node_core/NodeHandles.h"
#include "dadedor/node_core/NodeKind.h"
#include "dadedor/node_core/NodeMessageBuckets.h"
#include "dadedor/node_core/NodePropertyTables.h"
#include "dadedor/node_core/NodeWind.h"
#include "dadedor/node_core/PropertyHandle.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumGlHooks.h"
#include "lumcommon_source/LumAssert.h"
#include "lumcommon_source/LumDisplaySystem.h"
#include "lumcommon_source/LumNumberText.h"
#include "lumcommon_source/LumProperty.h"
#include "lumcommon_source/LumSysApp.h"

const char* const CNode::kCommonValueNames[COMMON_VALUE_COUNT] = {
    "position", "rotation", "size_scalar", "num_children", "x", "y", "z", "sink",
    "anchor_x", "anchor_y", "anchor_z", "anchor_axis_x", "anchor_axis_y", "anchor_axis_z", "anchor_angle"};

const char* const CNode::kCommonPropertyNames[COMMON_PROPERTY_COUNT] = {
    "Common:Position", "Common:Rotation", "Common:Size scalar", "Common:Number of children",
    "Common:Clear node edits", "Common:X", "Common:Y", "Common:Z", "Common:Sink", "Forces:Allow forces",
    "Common:Anchor:X", "Common:Anchor:Y", "Common:Anchor:Z", "Common:Anchor:Axis X", "Common:Anchor:Axis Y",
    "Common:Anchor:Axis Z", "Common:Anchor:Angle"};

CNode::CNode()
{
    SetNodeKind(true);
    m_anCommonEditSlots.fill(-1);
    FoldSeed(m_nRandomIndex, 0);
    FoldSeed(m_nForceRandomIndex, 0);
    int& nDeferred = DeferredDraws();
    if (nDeferred >= 0)
        ++nDeferred;
    else
        DrawRandomId();
}

void CNode::DrawRandomId()
{
    // The render-cache slice of the node: one draw from the process-wide position.
    m_nRandomId = static_cast<int>(DrawRandom(g_RandomPosition) * 1024.0f);
    if (m_nRandomId > 1023)
        m_nRandomId = 1023;
}

int& CNode::DeferredDraws()
{
    thread_local int t_nDeferred = -1;
    return t_nDeferred;
}

CNode::~CNode()
{
    // Points of a node that goes leave the model's list and view even while selected.
    if (CTreeModel* pModel = GetModel())
    {
        pModel->RemoveControlPoints(this, true);
        pModel->ForgetNode(this);
    }
    CNode::ReleaseControlPoints();
    m_pHandDrawn.reset();
    m_pValues = nullptr;
    m_apCommonProperties.reset();
    m_vEdits.clear();
    m_vForceProperties.clear();
    // The display object's destructor unlinks the children: they no longer see a node.
    SetNodeKind(false);
}

// ---------------------------------------------------------------------------------------------
// Naming

const SNodeKind& CNode::GetKind() const
{
    return NoNodeKind();
}

std::string CNode::GetTypeName() const
{
    return GetKind().m_szTypeName;
}

std::string CNode::GetName() const
{
    if (m_pGenerator == nullptr)
        return GetTypeName();
    const std::string position = "(X:" + LumGcvt(m_vecPosition.x, 6) + ", Y:" + LumGcvt(m_vecPosition.y, 6) +
                                 ", Z:" + LumGcvt(m_vecPosition.z, 6) + ")";
    return m_pGenerator->GetName() + FormatString("_node_%s", position.c_str());
}

bool CNode::SetName(const std::string&)
{
    return true;
}

// ---------------------------------------------------------------------------------------------
// Selection

void CNode::SetSelected(bool bSelected)
{
    LUM_ASSERT(m_pGenerator);
    if (m_pGenerator == nullptr)
        return;
    const bool bWasSelected = IsSelected();
    LumSysApp* pApp = LumSysApp::GetInstance();
    const int nMode = pApp != nullptr ? pApp->GetEditMode() : 0;
    bool bNewState = bSelected;
    if (bSelected && nMode < 4)
    {
        // Generator editing: the generator takes the selection, the node stays unselected.
        m_pGenerator->SetSelected(true);
        bNewState = false;
    }
    else if (bSelected)
    {
        RefreshNodeProperties();
    }
    else
    {
        if (m_pHandDrawn && GetModel() != nullptr)
            GetModel()->m_vControlPointDropList.push_back(this);
        RemoveNodeProperties();
        if (bWasSelected)
            CompactEdits();
    }
    // The generator counts the nodes that really change state.
    if (bNewState && !bWasSelected)
        ++m_pGenerator->m_nSelectedNodeCount;
    else if (!bNewState && bWasSelected)
        --m_pGenerator->m_nSelectedNodeCount;
    LumSandboxIcon::SetSelected(bNewState);
    if (bNewState != bWasSelected && NotifiesTreeWindow())
        if (CNodeSelectionListener* pListener = CurrentNodeSelectionListener())
            pListener->OnNodeSelectionChanged(this);
}

// ---------------------------------------------------------------------------------------------
// Hiding, deleting, clearing edits

void CNode::SetHidden(bool bHidden)
{
    LumDisplayObject::SetHidden(bHidden);
    Invalidate();
    if (m_pGenerator != nullptr)
        m_pGenerator->m_bChanged = true;
    const CTreeModel* pModel = GetModel();
    if (!IsHidden() && m_pGenerator != nullptr && !(pModel != nullptr && pModel->GetActivity().m_bReading))
        m_pGenerator->ApplySeedsAndCurves(this, false, true);
}

void CNode::ToggleHidden()
{
    LumDisplayObject::ToggleHidden();
    Invalidate();
    if (m_pGenerator != nullptr)
        m_pGenerator->m_bChanged = true;
    const CTreeModel* pModel = GetModel();
    if (!IsHidden() && m_pGenerator != nullptr && !(pModel != nullptr && pModel->GetActivity().m_bReading))
        m_pGenerator->ApplySeedsAndCurves(this, false, true);
}

void CNode::SetHiddenInherited(bool bHidden)
{
    LumDisplayObject::SetHiddenInherited(bHidden);
    if (CTreeModel* pModel = GetModel())
        pModel->NoteNodeChange();
}

void CNode::OnChildrenChanged()
{
    if (CTreeModel* pModel = GetModel())
        pModel->NoteNodeChange();
}

bool CNode::HidesDescendants() const
{
    return (m_ucModelFlags & (MODEL_SUPPRESSED | MODEL_DELETED)) != 0 || (m_ucStateFlags & STATE_CULLED) != 0;
}

void CNode::Hide()
{
    m_ucModelFlags |= MODEL_DELETED;
    // Selected points go too: a deleted node keeps nothing in the view.
    if (CTreeModel* pModel = GetModel())
    {
        pModel->NoteNodeChange();
        pModel->RemoveControlPoints(this, true);
    }
    if (m_pGenerator != nullptr)
        m_pGenerator->MarkParentGeneratorsChanged();
    SetSelected(false);
}

bool CNode::IsActionProperty(LumProperty* pProperty)
{
    return pProperty != nullptr && m_apCommonProperties && (*m_apCommonProperties)[PROP_CLEAR_EDITS] == pProperty;
}

void CNode::OnActionProperty(LumProperty* pProperty)
{
    if (!IsActionProperty(pProperty))
        return;
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        pApp->AddUndoStep(this, "node reset", false);
    ResetNodeEdits();
}

void CNode::ResetNodeEdits()
{
    if (!IsSelected())
        RemoveNodeProperties();
    m_vEdits.clear();
    m_anCommonEditSlots.fill(-1);
    for (SForceProperty& record : m_vForceProperties)
        record.m_nEditSlot = -1;
    const PropertyRecordTable& vRecords = GetPropertyRecords();
    if (m_pValues != nullptr)
    {
        for (size_t r = 0; r < vRecords.size(); ++r)
            m_pValues[r].ResetProperty(vRecords[r], GetEditProperty(static_cast<int>(r)));
    }
    if (IsSelected())
    {
        BuildNodeProperties(GetPropertyRecords());
        SyncNodeProperties(GetPropertyRecords());
    }
    LumSysApp* pApp = LumSysApp::GetInstance();
    if (pApp != nullptr)
        pApp->RequestPropertyBarRefresh(true, false);
    Invalidate();
    const CTreeModel* pModel = GetModel();
    if (pModel == nullptr || !pModel->GetActivity().m_bUndoing)
        Refresh();
    m_ucModelFlags &= ~MODEL_DELETED;
}

// ---------------------------------------------------------------------------------------------
// Rendering

void CNode::Render(int, bool, const SViewParameters*, int)
{
    LumSysApp::PrintMessage("<error> INTERNAL ERROR: Node '%s' rendered directly\n", GetName().c_str());
}

void CNode::RenderBoundingBox(int, bool) {}

void CNode::BindGeneratorIcon()
{
    // Kinds without an icon (or with a file that does not load) show a plain white one.
    if (const char* pszIcon = GetKind().m_szIcon)
    {
        LumSysApp* pApp = LumSysApp::GetInstance();
        const std::string folder = pApp != nullptr ? pApp->GetApplicationFolder() : std::string(".");
        if (LumGlHooks::Get().BindTextureFile(folder + "/../app_data/" + pszIcon))
            return;
    }
    LumGlHooks::Get().BindWhiteTexture();
}

bool CNode::IsPropertyShown(LumProperty*)
{
    return true;
}

// ---------------------------------------------------------------------------------------------
// Small accessors

CTreeModel* CNode::GetModel() const
{
    return m_pGenerator != nullptr ? m_pGenerator->m_pModel : nullptr;
}

void CNode::QueueMessage(const char* pszText)
{
    if (m_pGenerator != nullptr)
        m_pGenerator->m_cMessages.Post(pszText, this);
}

LumProperty* CNode::GetCommonProperty(int nEntry) const
{
    if (!m_apCommonProperties || nEntry < 0 || nEntry >= COMMON_PROPERTY_COUNT)
        return nullptr;
    return (*m_apCommonProperties)[nEntry];
}

int CNode::GetValueCount() const
{
    return static_cast<int>(GetPropertyRecords().size());
}

SNodeValue* CNode::GetNodeValue(int nRecord) const
{
    if (m_pValues == nullptr || nRecord < 0 || nRecord >= GetValueCount())
        return nullptr;
    return &m_pValues[nRecord];
}

LumProperty* CNode::GetEditProperty(int nRecord) const
{
    if (!HasNodeProperties() || nRecord < 0 || static_cast<size_t>(nRecord) >= m_vRecordProperties.size())
        return nullptr;
    return m_vRecordProperties[nRecord];
}

CSplineProperty* CNode::GetForcePropertyAt(int n) const
{
    if (n < 0 || static_cast<size_t>(n) >= m_vForceProperties.size())
        return nullptr;
    return m_vForceProperties[n].m_pProperty;
}

int CNode::GetPairedRecord(int nRecord) const
{
    const PropertyRecordTable& vRecords = GetPropertyRecords();
    if (nRecord < 0 || static_cast<size_t>(nRecord) >= vRecords.size())
        return -1;
    return vRecords[nRecord].m_nPairedRecord;
}

bool CNode::IsValueEdited(int nRecord) const
{
    const SNodeValue* pValue = GetNodeValue(nRecord);
    const PropertyRecordTable& vRecords = GetPropertyRecords();
    if (nRecord < 0 || static_cast<size_t>(nRecord) >= vRecords.size())
        return false;
    const bool bNoEdit = pValue == nullptr || pValue->HasNoEdit();
    const int nColumn = vRecords[nRecord].m_nColumnOverrideIndex;
    const CNodeColumns* pColumns = ColumnsOf(this);
    const bool bNoOverride = nColumn == -1 || pColumns == nullptr || pColumns->GetOverride(*this, nColumn) == 0;
    return !(bNoEdit && bNoOverride);
}

void CNode::ResetNodeValue(int nRecord)
{
    SNodeValue* pValue = GetNodeValue(nRecord);
    if (pValue == nullptr)
        return;
    const SPropertyRecord& record = GetPropertyRecords()[nRecord];
    pValue->ResetProperty(record, GetEditProperty(nRecord));
    const CNodeColumns* pColumns = ColumnsOf(this);
    if (pColumns != nullptr && record.m_nColumnOverrideIndex != -1 &&
        (record.m_bCurve || record.m_bMaterialList || record.m_nType == 2 || record.m_nType == 3 ||
         record.m_nType == 4))
        pColumns->SetOverride(*this, record.m_nColumnOverrideIndex, 0);
}

int CNode::GetShapeCount() const
{
    return m_pHandDrawn ? static_cast<int>(m_pHandDrawn->m_vTransformedControlPoints.size()) - 1 : -1;
}

uint8_t& CNode::GetModelSwitch() const
{
    static uint8_t s_ucNoModel = 0;
    CTreeModel* pModel = GetModel();
    return pModel != nullptr ? pModel->m_ucComputeSwitch : s_ucNoModel;
}

// ---------------------------------------------------------------------------------------------
// Tree queries

bool CNode::IsEditable(bool bIgnoreGeneratorHidden) const
{
    if (!HasValidPosition() || IsDeleted() || IsSuppressed() || IsCulled() || (m_ucModelFlags & MODEL_NOT_GROWN) ||
        IsHidden())
        return false;
    if (!bIgnoreGeneratorHidden && m_pGenerator != nullptr && m_pGenerator->IsHidden())
        return false;
    for (const CNode* p = GetParentNode(); p != nullptr; p = p->GetParentNode())
    {
        if (!p->HasValidPosition() || p->IsDeleted() || p->IsSuppressed() || (p->m_ucModelFlags & MODEL_NOT_GROWN) ||
            p->IsHidden())
            return false;
    }
    return true;
}

CNode* CNode::FindById(const LumGuid& guid)
{
    if (GetUniqueId() == guid)
        return this;
    for (LumDisplayObject* pChild : GetChildList())
    {
        if (pChild != nullptr && pChild->IsNode())
        {
            if (CNode* pFound = static_cast<CNode*>(pChild)->FindById(guid))
                return pFound;
        }
    }
    return nullptr;
}

bool CNode::CheckSubtreeDone()
{
    bool bDone = true;
    for (LumDisplayObject* pChild : GetChildList())
    {
        if (pChild != nullptr && pChild->IsNode() && !static_cast<CNode*>(pChild)->CheckSubtreeDone())
            bDone = false;
    }
    if (!m_vEdits.empty() || IsDeleted() || (m_pGenerator != nullptr && m_pGenerator->GetLevel() == 0) || m_pHandDrawn)
        bDone = false;
    if (bDone)
        m_ucModelFlags |= MODEL_SUBTREE_UNEDITED;
    else
        m_ucModelFlags &= ~MODEL_SUBTREE_UNEDITED;
    return bDone;
}

bool CNode::GetAnchorByKind(int nKind, LumVector3& vecOut) const
{
    if (nKind == 4)
        return false;
    if (nKind == 5)
    {
        vecOut = LumVector3{};
        return true;
    }
    int n = 0;
    for (const CNode* p = GetParentNode(); p != nullptr; p = p->GetParentNode())
        ++n;
    int k;
    switch (nKind)
    {
    case 1: k = static_cast<int>((n - 2) * 0.8 + 0.5); break;
    case 2: k = static_cast<int>((n - 2) * 0.4 + 0.4); break;
    case 3: k = static_cast<int>((n - 2) * 0.15 + 0.5); break;
    default: k = n - 2; break;
    }
    if (k < 0)
        return false;
    const CNode* pAncestor = this;
    for (int i = 0; i < k && pAncestor != nullptr; ++i)
        pAncestor = pAncestor->GetParentNode();
    if (pAncestor == nullptr)
        return false;
    vecOut = pAncestor->GetPosition();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Kind defaults of the virtual interface

bool CNode::IsSelfOrGeneratorSelected() const
{
    return IsSelected() || (m_pGenerator != nullptr && m_pGenerator->IsSelected());
}

bool CNode::IsHighlighted() const
{
    if (IsHidden() || (m_pGenerator != nullptr && m_pGenerator->IsHidden()))
        return false;
    return IsSelfOrGeneratorSelected();
}

void CNode::SetNodeValue(int nIndex, const SNodeValue& value)
{
    if (SNodeValue* pValue = GetNodeValue(nIndex))
        pValue->Assign(value);
}

void CNode::SetNodeValueFloat(int nIndex, float fValue)
{
    if (const CNodePropertyTables* pTables = GetKind().m_pPropertyTables)
        pTables->SetNodeValueFloat(*this, nIndex, fValue);
    else if (SNodeValue* pValue = GetNodeValue(nIndex))
        pValue->SetRawFloat(fValue);
}

bool CNode::WritesValuesInPlace() const
{
    const CNodePropertyTables* pTables = GetKind().m_pPropertyTables;
    return pTables == nullptr || pTables->WritesValuesInPlace();
}

namespace {

// The tables of a kind without them.
struct SNoPropertyTables
{
    PropertyRecordTable m_vRecords;
    std::vector<int> m_vOrder;
    PropertyRecordIndex m_mapIndex;
    std::vector<std::string> m_vSeedSlots;
};

SNoPropertyTables& NoPropertyTables()
{
    static SNoPropertyTables s_none;
    return s_none;
}

} // namespace

const std::vector<std::string>& CNode::GetSeedSlots() const
{
    const CNodePropertyTables* pTables = GetKind().m_pPropertyTables;
    return pTables != nullptr ? pTables->GetSeedSlots() : NoPropertyTables().m_vSeedSlots;
}

PropertyRecordTable& CNode::GetPropertyRecords() const
{
    const CNodePropertyTables* pTables = GetKind().m_pPropertyTables;
    return pTables != nullptr ? pTables->GetRecords() : NoPropertyTables().m_vRecords;
}

const std::vector<int>& CNode::GetPropertyOrder() const
{
    const CNodePropertyTables* pTables = GetKind().m_pPropertyTables;
    return pTables != nullptr ? pTables->GetOrder() : NoPropertyTables().m_vOrder;
}

PropertyRecordIndex& CNode::GetPropertyRecordIndex() const
{
    const CNodePropertyTables* pTables = GetKind().m_pPropertyTables;
    return pTables != nullptr ? pTables->GetRecordIndex() : NoPropertyTables().m_mapIndex;
}

SRandomPosition* CNode::GetSeedIndex(int nSlot)
{
    const CNodePropertyTables* pTables = GetKind().m_pPropertyTables;
    return pTables != nullptr ? pTables->GetSeedIndex(*this, nSlot) : nullptr;
}

float CNode::GetOwnIncrement() const
{
    const CNodePropertyTables* pTables = GetKind().m_pPropertyTables;
    const SNodeValue* pValue = pTables != nullptr ? GetNodeValue(pTables->GetIncrementRecord()) : nullptr;
    if (pValue == nullptr)
        return 0.0f;
    const float f = pValue->GetFloat(m_vEdits);
    return std::isfinite(f) ? f : 0.0f;
}

void CNode::SetGenerator(CGenerator* pGenerator)
{
    m_pGenerator = pGenerator;
    if (const CNodeChanges* pChanges = GetKind().m_pChanges)
        pChanges->OnGeneratorSet(*this, pGenerator);
}

void CNode::SetColumnOverrideOneBased(int nIndex, int32_t nValue)
{
    if (const CNodeColumns* pColumns = ColumnsOf(this))
        pColumns->SetOverride(*this, nIndex - 1, nValue);
}

void CNode::GetColumnOverrideOneBased(int32_t& nOut, int nIndex) const
{
    const CNodeColumns* pColumns = ColumnsOf(this);
    nOut = pColumns != nullptr ? pColumns->GetOverride(*this, nIndex - 1) : 0;
}

float CNode::GetScaledSink() const
{
    return (GetSink() + GetCommonOffset(COMMON_SINK)) * GetSizeScalar();
}

thread_local SParentReads* t_pParentReads = nullptr;

namespace {

// Calls fn on every child that is a node, in child order.
template <typename Fn>
void ForEachChildNode(const LumDisplayObject& object, Fn&& fn)
{
    for (LumDisplayObject* pChild : object.GetChildList())
    {
        if (pChild != nullptr && pChild->IsNode())
            fn(*static_cast<CNode*>(pChild));
    }
}

} // namespace

void CNode::CountNodes(unsigned int& uiCounter)
{
    ++uiCounter;
    ForEachChildNode(*this, [&](CNode& child) { child.CountNodes(uiCounter); });
}

CNode* CNode::FindBranchAncestor()
{
    CNode* pParent = GetParentNode();
    return pParent != nullptr ? pParent->FindBranchAncestor() : nullptr;
}

void CNode::ApplyEditedValueGroups(float fFactor, const std::string& undoText)
{
    if (const CNodeChanges* pChanges = GetKind().m_pChanges)
        pChanges->ScaleValues(*this, fFactor, undoText);
    LumSysApp* pApp = LumSysApp::GetInstance();
    const int aGroups[2][3] = {{COMMON_X, COMMON_Y, COMMON_Z}, {COMMON_ANCHOR_X, COMMON_ANCHOR_Y, COMMON_ANCHOR_Z}};
    for (const auto& group : aGroups)
    {
        bool bPresent = false;
        for (int v : group)
            bPresent = bPresent || m_anCommonEditSlots[v] != -1;
        if (!bPresent)
            continue;
        if (pApp != nullptr)
            pApp->AddUndoStep(this, undoText, false);
        for (int v : group)
        {
            const int nSlot = m_anCommonEditSlots[v];
            if (nSlot >= 0 && static_cast<size_t>(nSlot) < m_vEdits.size())
                m_vEdits[nSlot].SetFloat(m_vEdits[nSlot].GetFloat() * fFactor);
        }
        Invalidate();
    }
    ForEachChildNode(*this, [&](CNode& child) { child.ApplyEditedValueGroups(fFactor, undoText); });
}

void CNode::BuildBones(CBone* pParentBone, double dModelScale, bool bGrassWind)
{
    if (const CNodeBones* pBones = GetKind().m_pBones)
        pBones->BuildBones(*this, pParentBone, dModelScale, bGrassWind);
    else
        PassBonesOn(pParentBone, dModelScale, bGrassWind);
}

void CNode::PassBonesOn(CBone* pParentBone, double dModelScale, bool bGrassWind)
{
    if (CBone::DefersSubtree(*this, pParentBone))
        return;
    ForEachChildNode(*this, [&](CNode& child) { child.BuildBones(pParentBone, dModelScale, bGrassWind); });
}

void CNode::ReleaseCachesRecursive()
{
    ForEachChildNode(*this, [](CNode& child) { child.ReleaseCachesRecursive(); });
}

void CNode::CollectCollectionIds(const std::set<int32_t>& setIds)
{
    if (ReadsAnyCollection(setIds))
        Invalidate();
    ForEachChildNode(*this, [&](CNode& child) { child.CollectCollectionIds(setIds); });
}

bool CNode::ReadsAnyCollection(const std::set<int32_t>& setIds) const
{
    const CNodePasses* pPasses = PassesOf(this);
    if (pPasses == nullptr)
        return false;
    std::vector<int32_t> vIds;
    pPasses->GetReadCollectionIds(*this, vIds);
    for (int32_t nId : vIds)
        if (setIds.count(nId) != 0)
            return true;
    return false;
}

void CNode::GetGeneratorCollectionIds(std::vector<int32_t>& vIds) const
{
    if (m_pGenerator != nullptr)
        m_pGenerator->GetEnabledCollectionIds(vIds);
}

void CNode::AddSkinToCollections(const CNodeSkin* pSkin, const LumVector3& origin, int nKind, bool bSpineFilter)
{
    CTreeModel* pModel = GetModel();
    if (pModel == nullptr || m_pGenerator == nullptr)
        return;
    std::vector<int32_t> vIds;
    m_pGenerator->GetEnabledCollectionIds(vIds);
    for (int32_t nId : vIds)
        pModel->AddCollectionMesh(pSkin, nId, origin, nKind, nullptr, bSpineFilter);
}

void CNode::CollectMaterialMap(std::map<int32_t, int32_t>& mapUse)
{
    ForEachChildNode(*this, [&](CNode& child) { child.CollectMaterialMap(mapUse); });
}

void CNode::ClearCachesRecursive()
{
    ForEachChildNode(*this, [](CNode& child) { child.ClearCachesRecursive(); });
}

void CNode::CollectCollisionSegments(std::vector<std::array<LumVector3, 2>>& vSegments)
{
    ForEachChildNode(*this, [&](CNode& child) { child.CollectCollisionSegments(vSegments); });
}

void CNode::AccumulateWindCenter(LumVector3& vecSum, int& nCount, const LumMatrix4& matModel, float fValue)
{
    ForEachChildNode(*this, [&](CNode& child) { child.AccumulateWindCenter(vecSum, nCount, matModel, fValue); });
}

void CNode::CollectAnchorPoints(std::vector<LumVector3>& vPoints)
{
    if (const CNodeHandDrawing* pDrawing = GetKind().m_pHandDrawing)
        pDrawing->CollectAnchorPoints(*this, vPoints);
    ForEachChildNode(*this, [&](CNode& child) { child.CollectAnchorPoints(vPoints); });
}

void CNode::VisitSubtree(int nValue)
{
    ForEachChildNode(*this, [&](CNode& child) { child.VisitSubtree(nValue); });
}

void CNode::CollectProxyData(std::map<int32_t, int32_t>& mapData, int nIndex, std::vector<float>& vRecords,
                             std::string& text)
{
    ForEachChildNode(*this, [&](CNode& child) { child.CollectProxyData(mapData, nIndex, vRecords, text); });
}

LumVector3 CNode::GetWindAnchor() const
{
    return LumVector3{};
}

void CNode::GetBounds(LumBoundingBox& box) const
{
    const LumBoundingBox& own = GetBoundingBox();
    if (own.IsValid())
        box.GrowToInclude(own);
    ForEachChildNode(*this, [&](CNode& child) { child.GetBounds(box); });
}

bool CNodeHandles::IsSelectableForEdit(const CNode& node, bool bIncludeAncestors) const
{
    const CGenerator* pGenerator = node.GetGenerator();
    if (!node.HasValidPosition() || !node.HasSkin() || node.IsDeleted() || node.IsSuppressed() || node.IsHidden() ||
        (pGenerator != nullptr && pGenerator->IsHidden()))
        return false;
    return !bIncludeAncestors || node.AreAncestorsSelectable();
}

bool CNode::IsPlaced() const
{
    return HasValidPosition() && !IsDeleted() && !IsSuppressed();
}

LumVector3 CNode::GetAncestorAnchorPoint(int nLevels, float fOffset) const
{
    if (nLevels <= 0)
        return m_vecPosition;
    float fLeave = GetAbsoluteStartPercent();
    CNode* pAncestor = GetParentNode();
    for (int i = 1; i < nLevels && pAncestor != nullptr; ++i)
    {
        fLeave = pAncestor->GetAbsoluteStartPercent();
        pAncestor = pAncestor->GetParentNode();
    }
    if (pAncestor == nullptr || !(pAncestor->GetLength() > 0.0f))
        return {};
    const float t = fLeave + fOffset;
    LumVector3 point;
    LumMatrix3 frame, attachFrame;
    float fParameter = 0.0f, fRadius = 0.0f;
    if (!AttachOf(*pAncestor)
             .FindAttachPoint(*pAncestor, std::isfinite(t) ? std::min(std::max(t, 0.0f), 1.0f) : 0.0f, 0.0f, -1, point,
                              frame, attachFrame, fParameter, fRadius, nullptr, 0, nullptr, false) ||
        !std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z))
        return {};
    return point;
}

bool CNode::IsSelectableForEdit2() const
{
    return IsPlaced() && IsVisibleFlagSet();
}

bool CNode::AreAncestorsSelectable() const
{
    for (const CNode* p = GetParentNode(); p != nullptr; p = p->GetParentNode())
    {
        if (!p->IsSelectableForEdit2())
            return false;
    }
    return true;
}

void CNode::SetSuppressed(bool bSuppressed)
{
    if (bSuppressed == IsSuppressed())
        return;
    if (bSuppressed)
        m_ucModelFlags |= MODEL_SUPPRESSED;
    else
        m_ucModelFlags &= ~MODEL_SUPPRESSED;
    if (CTreeModel* pModel = GetModel())
        pModel->NoteNodeChange();
}

void CNode::AddManipulators(std::vector<SPropertyHandle>& vHandles)
{
    m_nFirstHandleIndex = static_cast<int>(vHandles.size());
    if (const CNodeHandles* pHandles = GetKind().m_pHandles)
        pHandles->AddManipulators(*this, vHandles);
}

bool CNode::ProjectPoint(const LumVector3&, float& fParameter, float& fDistance, float& fValue) const
{
    fParameter = -1.0f;
    fDistance = -1.0f;
    fValue = 0.0f;
    return false;
}

void CNode::GetPositionAndUp(LumVector3& vecPosition, LumVector3& vecUp) const
{
    vecPosition = m_vecPosition;
    vecUp = m_matFrame.Transform(LumVector3{0.0f, 0.0f, 1.0f});
}

float CNode::GetClampedStartPercent() const
{
    const float t = m_fAbsoluteStartPercent + GetCommonOffset(COMMON_POSITION);
    return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
}

float CNode::GetEditedAngle() const
{
    return m_fAngleStartPercent + GetCommonOffset(COMMON_ROTATION);
}

void CNode::GetSubdivisionWindDefaults(std::array<float, 8>& afOut) const
{
    for (int i = 0; i < 4; ++i)
    {
        afOut[2 * i] = 0.0001f;
        afOut[2 * i + 1] = 50.5099f;
    }
}

void CNode::GetDecoratorFlags(bool& bFirst, bool& bSecond, bool bFlag) const
{
    bSecond = false;
    if (!bFlag)
        bFirst = true;
}

bool CNode::NotifiesTreeWindow() const
{
    if (HasKindFlag(NODE_KIND_MESH_SURFACE))
        return true;
    if (HasKindFlag(NODE_KIND_GROUND))
        return false;
    const CNode* pParent = GetParentNode();
    return pParent != nullptr && pParent->IsTreeRoot();
}

void CNode::GetInheritedWindParameters(std::array<float, 12>& afOut, bool& bFlag) const
{
    if (const CNode* pParent = GetParentNode())
    {
        WindParametersAt(*pParent, afOut, GetClampedStartPercent(), m_nAnchorIndex, bFlag);
        return;
    }
    bFlag = false;
    const CTreeModel* pModel = GetModel();
    if (pModel != nullptr && pModel->m_nWindStateType == 6)
    {
        afOut = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
        return;
    }
    for (int i = 0; i < 4; ++i)
    {
        afOut[3 * i] = 0.0001f;
        afOut[3 * i + 1] = 50.5099f;
        afOut[3 * i + 2] = 0.0f;
    }
}

void BuildPropertyRecordIndex(CNode& templateNode)
{
    BuildPropertyRecordIndex(templateNode.GetPropertyRecords(), templateNode.GetPropertyRecordIndex());
}

CNodeSelectionListener* CurrentNodeSelectionListener()
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    return pApp != nullptr ? dynamic_cast<CNodeSelectionListener*>(pApp->GetCurrentTreeDocument()) : nullptr;
}
