// The spine node's material lists, its share in the collection meshes and the enabled state of
// the segment and bone properties.
#include <cfloat>
#include <vector>

#include "dadedor/assets/Assets.h"
#include "dadedor/branch/MaterialCopy.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generators/ReadyToCompute.h"
#include "dadedor/node_core/NodeForces.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/spine/SpineNode.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumMultiProperty.h"
#include "lumcommon_source/LumProperty.h"
#include "lumcommon_source/LumSysApp.h"

using namespace SpineValue;

namespace {

// Null for an index outside the table as well as for an empty entry, so callers test a single
// result.
LumProperty* TableProperty(const NodePropertyTable& vTable, int n)
{
    return (n >= 0 && static_cast<size_t>(n) < vTable.size()) ? vTable[static_cast<size_t>(n)] : nullptr;
}

// Zero when the entry is missing or is not a multi property.
int RowCount(const NodePropertyTable& vTable, int n)
{
    auto* pMulti = dynamic_cast<LumMultiProperty*>(TableProperty(vTable, n));
    return pMulti != nullptr ? pMulti->GetRowCount() : 0;
}

// Enables or disables a generator property and sets its limits; notifies a curve that changed.
void SetGeneratorState(LumProperty* p, bool bEnabled, float fMinimum)
{
    if (p == nullptr)
        return;
    // Compared before SetEnabled overwrites the state; the limits below are compared before their
    // write for the same reason, so an unchanged curve gets no OnEdited.
    bool bChanged = p->IsEnabled() != bEnabled;
    p->SetEnabled(bEnabled);
    if (auto* pCurve = dynamic_cast<CSplineProperty*>(p))
    {
        bChanged = bChanged || pCurve->m_fValueMin != fMinimum || pCurve->m_fValueMax != FLT_MAX;
        pCurve->m_fValueMin = fMinimum;
        pCurve->m_fValueMax = FLT_MAX;
        if (bChanged)
            pCurve->OnEdited();
    }
    else
    {
        p->SetClampFloat(fMinimum, FLT_MAX);
    }
}

}  // namespace

// The choice is shared only if there is one to share: with sync on, 3 branch rows, 1 frond row and
// 2 cap rows give true, while a single branch row gives false.
bool CSpineNode::SharesPrimaryChoice(const NodePropertyTable& vTable) const
{
    LumProperty* pSync = TableProperty(vTable, SYNC_INDEX);
    if (pSync == nullptr)
        return false;
    pSync->Refresh();
    if (pSync->GetInt() == 0 || RowCount(vTable, MATERIALS_BRANCH) <= 1)
        return false;
    return RowCount(vTable, MATERIALS_FROND) > 1 || RowCount(vTable, MATERIALS_CAP) > 1;
}

// An id of -2 defers to the parent's frond material mesh. It comes back unchanged when the parent
// is no spine node, and AcceptsPass then treats it like 0.
int32_t CSpineNode::ResolveFrondMeshId() const
{
    const int32_t nId = GetResolvedAuxiliaryValue();
    if (nId != -2)
        return nId;
    const auto* pParent = dynamic_cast<const CSpineNode*>(GetParentNode());
    return pParent != nullptr ? pParent->GetMeshForValue(MATERIALS_FROND) : nId;
}

void CSpineNode::FinishLevel()
{
    // One node at a time: the model's collections are not guarded.
    if (!m_bCollectionPending)
        return;
    // Cleared before the checks below, so a node that has nothing to add is not taken up again.
    m_bCollectionPending = false;
    CTreeModel* pModel = GetModel();
    if (pModel == nullptr || m_pGenerator == nullptr || m_vLods.empty())
        return;
    std::vector<int32_t> vIds;
    m_pGenerator->GetEnabledCollectionIds(vIds);
    // Only the first level of detail goes into the collections, once for each enabled id.
    const SSpineLod& record = m_vLods[0];
    for (int32_t nId : vIds)
    {
        for (size_t p = 0; p < record.m_apParts.size(); ++p)
        {
            const SSpinePart* pPart = record.m_apParts[p].get();
            if (pPart == nullptr)
                continue;
            if (pPart->m_pBranchSkin != nullptr)
                pModel->AddCollectionMesh(pPart->m_pBranchSkin.get(), nId, m_vecPosition, 0, nullptr, true);
            // A part adds one frond skin at most: the mesh skin if there is one, else
            // m_pFrondSkin.
            const CNodeSkin* pFrond =
                pPart->m_pFrondMeshSkin != nullptr ? pPart->m_pFrondMeshSkin.get() : pPart->m_pFrondSkin.get();
            if (pFrond != nullptr)
                pModel->AddCollectionMesh(pFrond, nId, m_vecPosition, 6, nullptr, true);
            if (pPart->m_pCap != nullptr)
                pModel->AddCollectionMesh(&pPart->m_pCap->m_cSkin, nId, m_vecPosition, 4, nullptr, true);
        }
    }
}

void CSpineNode::GetReadCollectionIds(std::vector<int32_t>& vIds) const
{
    // Ids are appended as they come: duplicates stay, and the -2 that ResolveFrondMeshId would
    // pass on to the parent may be among them.
    vIds.push_back(GetResolvedAuxiliaryValue());
    for (const SForceProperty& record : GetForceProperties())
    {
        const CForceObject* pForce = record.m_pForce;
        if (pForce != nullptr && pForce->GetForceType() != CForceObject::FORCE_KNOCKOUT && IsForceActive(record, false))
            vIds.push_back(pForce->GetMeshAssetId());
    }
    GetGeneratorCollectionIds(vIds);
}

bool CSpineNode::NeedsSequentialCollection(bool bEarly, const std::set<int32_t>& setIds) const
{
    std::vector<int32_t> vGenerator;
    GetGeneratorCollectionIds(vGenerator);
    // In the early case any collection of the generator forces sequential work, whatever setIds
    // holds; otherwise ReadsAnyCollection decides.
    if (bEarly && !vGenerator.empty())
        return true;
    return ReadsAnyCollection(setIds);
}

bool CSpineNode::AcceptsPass(int nPass) const
{
    if (!IsReadyToCompute(*this, nPass))
        return false;
    const CTreeModel* pModel = GetModel();
    // From here on only pass 0 with collection meshes present can hold a node back; any other
    // ready node is accepted.
    if (nPass != 0 || pModel == nullptr || !pModel->GetAssets().HasCollectionMeshes())
        return true;
    if (m_pGenerator != nullptr && m_pGenerator->AnyCollectionEnabled())
        return true;
    if (!GetBoolValue(GEOMETRY_FROND))
        return true;
    const int32_t nMesh = ResolveFrondMeshId();
    // Refused in pass 0 only when the frond mesh is itself a collection; 0 and -2 do not count as
    // one.
    return nMesh == 0 || nMesh == -2 || !pModel->GetAssets().IsMeshCollection(nMesh);
}

void CSpineNode::OnGeneratorPropertiesChanged(NodePropertyTable& vTable)
{
    LumProperty* pStyle = TableProperty(vTable, SEGMENTS_STYLE);
    const int32_t s = pStyle != nullptr ? pStyle->GetInt() : 0;
    // Style 2 enables the length, 1 the radial, cap and frond shape counts, 3 all of them and 0
    // none. Each gets a minimum of 1 while enabled and 0 while disabled.
    const bool bLength = s == 2 || s == 3;
    SetGeneratorState(TableProperty(vTable, SEGMENTS_LENGTH), bLength, bLength ? 1.0f : 0.0f);
    LumProperty* pBoneStyle = TableProperty(vTable, BONE_STYLE);
    // A missing bone style counts as anything but 1, so the bones stay enabled.
    SetGeneratorState(TableProperty(vTable, PHYSICS_BONES), pBoneStyle == nullptr || pBoneStyle->GetInt() != 1, 0.0f);
    const bool bRadial = s == 1 || s == 3;
    for (int n : {SEGMENTS_RADIAL, SEGMENTS_CAP, SEGMENTS_FROND_SHAPE})
        SetGeneratorState(TableProperty(vTable, n), bRadial, bRadial ? 1.0f : 0.0f);
}

void CSpineNode::UpdatePropertyStates()
{
    if (GetEditProperty(SEGMENTS_ACCURACY) == nullptr)
        return;
    bool bChanged = false;
    auto setEnabled = [&bChanged](LumProperty* p, bool bEnabled) {
        // An unchanged state returns early, so bChanged and OnEdited mark real changes only.
        if (p == nullptr || p->IsEnabled() == bEnabled)
            return;
        p->SetEnabled(bEnabled);
        bChanged = true;
        if (auto* pCurve = dynamic_cast<CSplineProperty*>(p))
            pCurve->OnEdited();
    };
    auto setType = [&bChanged](LumProperty* p, int32_t nType) {
        if (p == nullptr)
            return;
        // A curve switches between whole and real numbers through its own flag; any other property
        // has its type changed.
        if (auto* pCurve = dynamic_cast<CSplineProperty*>(p))
        {
            const bool bInteger = nType == LUM_PROPERTY_INTEGER;
            if (pCurve->m_bInteger != bInteger)
            {
                pCurve->m_bInteger = bInteger;
                bChanged = true;
                pCurve->OnEdited();
            }
        }
        else if (p->GetType() != nType)
        {
            p->ChangeType(nType);
            bChanged = true;
        }
    };
    const int32_t s = GetEnumValue(SEGMENTS_STYLE);
    setEnabled(GetEditProperty(SEGMENTS_LENGTH), s == 2 || s == 3);
    setEnabled(GetEditProperty(PHYSICS_BONES), GetEnumValue(BONE_STYLE) != 1);
    const bool bRadial = s == 1 || s == 3;
    setEnabled(GetEditProperty(SEGMENTS_RADIAL), bRadial);
    // These two are not disabled here, unlike in OnGeneratorPropertiesChanged; they change type
    // with the style instead.
    setType(GetEditProperty(SEGMENTS_CAP), bRadial ? LUM_PROPERTY_INTEGER : LUM_PROPERTY_REAL);
    setType(GetEditProperty(SEGMENTS_FROND_SHAPE), bRadial ? LUM_PROPERTY_INTEGER : LUM_PROPERTY_REAL);
    // The property bar is refreshed only if something changed and the node is selected.
    if (!bChanged || !IsSelected())
        return;
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        pApp->RequestPropertyBarRefresh(true, false);
}
