// The node's edit table: recording changed node-level properties as edits (CNode::Compute)
// and dropping the neutral ones when the node is deselected (CNode::CompactEdits).
#include <limits>

#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodeColumns.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumBezierSpline.h"
#include "lumcommon_source/LumMultiProperty.h"
#include "lumcommon_source/LumProperty.h"
#include "lumcommon_source/LumSysApp.h"
#include "lumcommon_source/LumSaturate.h"

namespace {

// Owner kinds of an edit record.
enum EEditOwner
{
    OWNER_NONE,
    OWNER_VALUE,
    OWNER_FORCE,
    OWNER_COMMON
};

// Copies a curve property's profile into an edit: a shaped profile always, the flat line at 0
// only into a profile the edit already has.
void CopyProfileInto(SNodeEdit& edit, const CSplineProperty& curve)
{
    const LumBezierSpline* pCurve = curve.m_pProfileCurve.get();
    if (pCurve == nullptr)
        return;
    // A flat curve still has to overwrite a profile the edit already holds, or the earlier shape
    // would survive a reset. With no profile yet, skipping it leaves the edit without one. A
    // property without a curve returns above and leaves the edit's profile as it was.
    if (!pCurve->IsConstantZero() || edit.m_pProfile)
        edit.EnsureProfile().Assign(*pCurve);
}

} // namespace

void CNode::Update()
{
    Compute();
}

// Finds the edit through the slot kept for this common value and appends a record if the slot is
// negative or past the end of the table. The returned reference points into m_vEdits, so any later
// growth or removal invalidates it: use it at once and don't keep it.
SNodeEdit& CNode::EnsureCommonEdit(int nCommonValue)
{
    int16_t& nSlot = m_anCommonEditSlots[nCommonValue];
    if (nSlot < 0 || static_cast<size_t>(nSlot) >= m_vEdits.size())
    {
        m_vEdits.emplace_back();
        // The cast is only exact while the table stays within 16 bits. This method doesn't check
        // that itself; Compute tests TableFull before it asks for a new common edit.
        nSlot = static_cast<int16_t>(m_vEdits.size() - 1);
    }
    return m_vEdits[nSlot];
}

// Works as EnsureCommonEdit does, with the slot held in the value. The caller must have checked
// that there is room, as ApplyRecordPropertyChange does with bCanAdd.
SNodeEdit& CNode::EnsureValueEdit(SNodeValue& value)
{
    if (value.m_nEditSlot < 0 || static_cast<size_t>(value.m_nEditSlot) >= m_vEdits.size())
    {
        m_vEdits.emplace_back();
        value.m_nEditSlot = static_cast<int16_t>(m_vEdits.size() - 1);
    }
    return m_vEdits[value.m_nEditSlot];
}

// The slot here is 32 bits wide, but force edits share one table with the 16-bit value and common
// slots, so Compute holds them to the same limit.
SNodeEdit& CNode::EnsureForceEdit(SForceProperty& record)
{
    if (record.m_nEditSlot < 0 || static_cast<size_t>(record.m_nEditSlot) >= m_vEdits.size())
    {
        m_vEdits.emplace_back();
        record.m_nEditSlot = static_cast<int32_t>(m_vEdits.size() - 1);
    }
    return m_vEdits[record.m_nEditSlot];
}

// Gathers changes in three passes: common properties, the generator's property records, then
// forces. Each pass writes into m_vEdits and raises bStored; the invalidation and the requests to
// model and application follow once at the end, however many properties changed.
void CNode::Compute()
{
    // Property changes seen while this flag is set are not recorded as edits.
    if ((m_ucStateFlags & STATE_APPLYING_SELECTION) != 0)
        return;
    // Slots are 16 bits wide: no edit is added beyond what they can name.
    const auto TableFull = [this] { return m_vEdits.size() >= static_cast<size_t>(std::numeric_limits<int16_t>::max()); };
    LumSysApp* pApp = LumSysApp::GetInstance();
    bool bStored = false;
    bool bInvalidateParent = false;
    bool bAnchorChanged = false;

    if (m_apCommonProperties)
    {
        // Block entries and the common values they keep their edits in (-1: no edit record).
        static const int kValueOfEntry[COMMON_PROPERTY_COUNT] = {
            COMMON_POSITION, COMMON_ROTATION, COMMON_SIZE_SCALAR, COMMON_NUM_CHILDREN, -1, COMMON_X, COMMON_Y,
            COMMON_Z, COMMON_SINK, -1, COMMON_ANCHOR_X, COMMON_ANCHOR_Y, COMMON_ANCHOR_Z, COMMON_ANCHOR_AXIS_X,
            COMMON_ANCHOR_AXIS_Y, COMMON_ANCHOR_AXIS_Z, COMMON_ANCHOR_ANGLE};
        for (int nEntry = 0; nEntry < COMMON_PROPERTY_COUNT; ++nEntry)
        {
            LumProperty* pProperty = (*m_apCommonProperties)[nEntry];
            if (pProperty == nullptr || !pProperty->IsChanged())
                continue;
            // This entry has no edit record: the switch lives in m_ucModelFlags, so it is handled
            // before the table lookup and works with a full table too.
            if (nEntry == PROP_ALLOW_FORCES)
            {
                if (pProperty->GetRawValue().m_ucBool != 0)
                    m_ucModelFlags |= MODEL_ALLOW_FORCES;
                else
                    m_ucModelFlags &= ~MODEL_ALLOW_FORCES;
                bStored = true;
                continue;
            }
            const int nValue = kValueOfEntry[nEntry];
            // A full table only stops new records. With 32767 edits, a value whose slot is already
            // set can still be changed, while one at -1 is skipped.
            if (nValue < 0 || (m_anCommonEditSlots[nValue] == -1 && TableFull()))
                continue;
            // Reading a property may refresh this node again, which can grow the edit table:
            // the value first, then the reference into the table.
            const bool bInt = nValue == COMMON_NUM_CHILDREN;
            const int nInt = bInt ? pProperty->GetInt() : 0;
            const float fValue = bInt ? 0.0f : static_cast<float>(pProperty->GetFloat());
            SNodeEdit& edit = EnsureCommonEdit(nValue);
            if (bInt)
                edit.SetInt(nInt);
            else
                edit.SetFloat(fValue);
            bStored = true;
            if ((nValue == COMMON_POSITION || nValue == COMMON_ROTATION) && pApp != nullptr)
                pApp->ScheduleManipulatorUpdate();
            if (nValue == COMMON_SIZE_SCALAR)
                PropagateSizeScalar(GetSizeScalar());
            // This is a range test on the enum order: every common value numbered from
            // COMMON_ANCHOR_X upwards counts as an anchor change. A value added after it would
            // mark the anchors stale as well.
            if (nValue >= COMMON_ANCHOR_X)
                bAnchorChanged = true;
        }
    }

    if (HasNodeProperties() && m_pValues != nullptr)
    {
        const int nRecords = GetValueCount();
        // The index r names the same entry in the property records and in m_pValues, so the two
        // must stay parallel.
        for (int r = 0; r < nRecords; ++r)
            ApplyRecordPropertyChange(r, bStored, bInvalidateParent);
    }

    for (SForceProperty& record : m_vForceProperties)
    {
        CSplineProperty* pProperty = record.m_pProperty;
        if (pProperty == nullptr || !pProperty->IsChanged())
            continue;
        if (record.m_nEditSlot == -1 && TableFull())
            continue;
        SNodeEdit& edit = EnsureForceEdit(record);
        edit.SetFloat(pProperty->m_fValue);
        CopyProfileInto(edit, *pProperty);
        // The switch choice is kept in the edit beside the strength; IsForceActive later reads it
        // from there, not from the property.
        edit.m_nState = static_cast<int16_t>(pProperty->m_nEnabledCombo);
        bStored = true;
    }

    if (!bStored)
        return;
    Invalidate();
    // Records only raise a flag, so the parent is invalidated once even if several of them ask for
    // it.
    if (bInvalidateParent)
    {
        if (CNode* pParent = GetParentNode())
            pParent->Invalidate();
    }
    CTreeModel* pModel = GetModel();
    // The window re-reads the anchor of a selected node on its next frame.
    if (bAnchorChanged && IsSelected() && pModel != nullptr)
        pModel->MarkAnchorsStale();
    if (pModel != nullptr)
        pModel->RequestCompute();
    if (pApp != nullptr)
        pApp->RequestUpdate();
}

// Handles one generator record in one of three ways: a material list by its changed columns, a
// curve by value and profile, a plain property by its type number. Both flags are only ever raised
// here, so results from earlier records are kept.
void CNode::ApplyRecordPropertyChange(int r, bool& bStored, bool& bInvalidateParent)
{
    const SPropertyRecord& record = GetPropertyRecords()[r];
    LumProperty* pProperty = GetEditProperty(r);
    if (pProperty == nullptr)
        return;
    SNodeValue& value = m_pValues[r];
    // A value that already has a slot rewrites its edit in place and needs no room; only a slot of
    // -1 depends on the table's size.
    const bool bCanAdd = value.m_nEditSlot != -1 || m_vEdits.size() < static_cast<size_t>(std::numeric_limits<int16_t>::max());

    if (record.m_bMaterialList && pProperty->IsMulti())
    {
        LumMultiProperty* pMulti = static_cast<LumMultiProperty*>(pProperty);
        // One value has one edit slot, so a list is only recorded when it has exactly one row.
        // With none or several, nothing is stored.
        if (pMulti->GetRowCount() != 1)
            return;
        bool bAny = false;
        LumProperty* pMaterial = pMulti->GetChild(0, record.MaterialColumn());
        if (pMaterial != nullptr && pMaterial->IsChanged() && bCanAdd)
        {
            const int nMaterial = pMaterial->GetInt();  // before the reference into the table
            EnsureValueEdit(value).SetInt(nMaterial);
            bAny = true;
        }
        // The geometry choice goes to the column override and not to the edit table, which is why
        // bCanAdd plays no part here. A negative override index means the record has no such
        // column to write.
        if (record.m_bGeometryColumn && record.m_nColumnOverrideIndex >= 0)
        {
            LumProperty* pGeometry = pMulti->GetChild(0, 0);
            if (pGeometry != nullptr && pGeometry->IsChanged())
            {
                if (const CNodeColumns* pColumns = ColumnsOf(this))
                    pColumns->SetOverride(*this, record.m_nColumnOverrideIndex, pGeometry->GetInt());
                bAny = true;
            }
        }
        if (record.m_bMeshColumn && record.m_nColumnOverrideIndex >= 0)
        {
            // The mesh column sits directly after the material column: if MaterialColumn() is 1,
            // the mesh is read from column 2.
            LumProperty* pMesh = pMulti->GetChild(0, record.MaterialColumn() + 1);
            if (pMesh != nullptr && pMesh->IsChanged())
            {
                if (const CNodeColumns* pColumns = ColumnsOf(this))
                    pColumns->SetOverride(*this, record.m_nColumnOverrideIndex, pMesh->GetInt());
                bAny = true;
            }
        }
        if (bAny)
        {
            bStored = true;
            if (record.m_bInvalidatesRoot && GetModel() != nullptr && GetModel()->m_pRootNode != nullptr)
                GetModel()->m_pRootNode->Invalidate();
            if (record.m_bInvalidatesParent)
                bInvalidateParent = true;
        }
        return;
    }

    if (!pProperty->IsChanged())
        return;
    if (record.m_bInvalidatesRoot && GetModel() != nullptr && GetModel()->m_pRootNode != nullptr)
        GetModel()->m_pRootNode->Invalidate();
    if (record.m_bInvalidatesParent)
        bInvalidateParent = true;
    if (!bCanAdd)
        return;

    // The curve test must come before the switch on type, since a curve record can also have type
    // 3 and would then lose its profile. It also justifies the cast to CSplineProperty.
    if (pProperty->IsCurve())
    {
        CSplineProperty& curve = *static_cast<CSplineProperty*>(pProperty);
        SNodeEdit& edit = EnsureValueEdit(value);
        // The edit has to be written in the form IsEditNeutral reads back: an integer for type 3,
        // a float otherwise.
        if (record.m_nType == 3)
            edit.SetInt(LumSaturateInt(curve.m_fValue));
        else
            edit.SetFloat(curve.m_fValue);
        CopyProfileInto(edit, curve);
        bStored = true;
        return;
    }

    switch (record.m_nType)
    {
    case 4:
        EnsureValueEdit(value).SetFloat(static_cast<float>(pProperty->GetFloat()));
        bStored = true;
        break;
    // A real-valued property is cut towards zero, not rounded: 2.9 becomes 2 and -2.9 becomes -2.
    case 3:
        EnsureValueEdit(value).SetInt(pProperty->GetType() == LUM_PROPERTY_REAL
                                          ? static_cast<int32_t>(pProperty->GetFloat())
                                          : pProperty->GetInt());
        bStored = true;
        break;
    // Only the low byte of the raw value is kept, so raw bits 0x101 are stored as 1.
    case 2:
        EnsureValueEdit(value).SetInt(static_cast<int32_t>(pProperty->GetRawValue().m_uiBits & 0xFFu));
        bStored = true;
        break;
    // Other type numbers have no edit form; they store nothing and leave bStored alone.
    default: break;
    }
}

// ---------------------------------------------------------------------------------------------
// Compaction

bool CNode::IsEditNeutral(int nEdit, int& nOwnerKind, int& nOwnerIndex) const
{
    const SNodeEdit& edit = m_vEdits[nEdit];
    nOwnerKind = OWNER_NONE;
    nOwnerIndex = -1;
    if (m_pValues != nullptr)
    {
        const PropertyRecordTable& vRecords = GetPropertyRecords();
        for (size_t r = 0; r < vRecords.size(); ++r)
        {
            if (m_pValues[r].m_nEditSlot != nEdit)
                continue;
            nOwnerKind = OWNER_VALUE;
            nOwnerIndex = static_cast<int>(r);
            const SPropertyRecord& record = vRecords[r];
            if (record.m_bCurve)
            {
                // A curve at 0 can still carry a shaped profile, so both parts must be neutral
                // before the edit may go.
                const bool bZero = record.m_nType == 3 ? edit.GetInt() == 0 : edit.GetFloat() == 0.0f;
                return bZero && edit.HasNeutralProfile();
            }
            if (record.m_nType == 2 || record.m_nType == 3)
                return edit.GetInt() == 0;
            if (record.m_nType == 4)
                return edit.GetFloat() == 0.0f;
            // For a type without a known neutral value the edit is kept.
            return false;
        }
    }
    for (size_t f = 0; f < m_vForceProperties.size(); ++f)
    {
        if (m_vForceProperties[f].m_nEditSlot != nEdit)
            continue;
        nOwnerKind = OWNER_FORCE;
        nOwnerIndex = static_cast<int>(f);
        // The state counts as well: strength 0 with state 2 still switches the force off in
        // IsForceActive, so dropping that edit would turn the force back on.
        return edit.GetFloat() == 0.0f && edit.HasNeutralProfile() && edit.m_nState == 0;
    }
    for (int c = 0; c < COMMON_VALUE_COUNT; ++c)
    {
        if (m_anCommonEditSlots[c] != nEdit)
            continue;
        nOwnerKind = OWNER_COMMON;
        nOwnerIndex = c;
        return c == COMMON_NUM_CHILDREN ? edit.GetInt() == 0 : edit.GetFloat() == 0.0f;
    }
    return false;
}

// Closes the gap after an erase by lowering every slot above it. With slots 0, 1 and 2 and record
// 1 removed, slot 2 becomes 1. A slot equal to nRemoved is left as it is and would then name the
// next record, so the owner must be cleared or gone beforehand. Slots of -1 are never touched.
void CNode::RenumberSlotsAfterRemoval(int nRemoved)
{
    if (m_pValues != nullptr)
    {
        const int nRecords = GetValueCount();
        for (int r = 0; r < nRecords; ++r)
        {
            if (m_pValues[r].m_nEditSlot > nRemoved)
                --m_pValues[r].m_nEditSlot;
        }
    }
    for (SForceProperty& record : m_vForceProperties)
    {
        if (record.m_nEditSlot > nRemoved)
            --record.m_nEditSlot;
    }
    for (int16_t& nSlot : m_anCommonEditSlots)
    {
        if (nSlot > nRemoved)
            --nSlot;
    }
}

// The erase and the renumbering belong together: between them, slots above nEdit point one record
// too far.
void CNode::RemoveEditRecord(int nEdit)
{
    m_vEdits.erase(m_vEdits.begin() + nEdit);
    RenumberSlotsAfterRemoval(nEdit);
}

void CNode::CompactEdits()
{
    int i = 0;
    while (i < static_cast<int>(m_vEdits.size()))
    {
        int nOwnerKind = OWNER_NONE;
        int nOwnerIndex = -1;
        if (!IsEditNeutral(i, nOwnerKind, nOwnerIndex) || nOwnerKind == OWNER_NONE)
        {
            // The index only advances past kept edits. After a removal the next record has moved
            // into position i and must be tested there. With values 0, 5, 0, the first is removed,
            // 5 is kept at 0, and the last is removed at 1.
            ++i;
            continue;
        }
        // The owner's slot is reset before the removal, because the renumbering skips a slot equal
        // to the removed index.
        switch (nOwnerKind)
        {
        case OWNER_VALUE: m_pValues[nOwnerIndex].m_nEditSlot = -1; break;
        case OWNER_FORCE: m_vForceProperties[nOwnerIndex].m_nEditSlot = -1; break;
        case OWNER_COMMON: m_anCommonEditSlots[nOwnerIndex] = -1; break;
        default: break;
        }
        RemoveEditRecord(i);
    }
}

// Removes edits that no slot names, which CompactEdits leaves in place. All owners are collected
// first, then the unclaimed records are erased.
void CNode::DropUnownedEdits()
{
    std::vector<bool> vOwned(m_vEdits.size(), false);
    const auto Claim = [&](int nSlot) {
        // Slots of -1 or past the end claim nothing.
        if (nSlot >= 0 && static_cast<size_t>(nSlot) < vOwned.size())
            vOwned[nSlot] = true;
    };
    if (m_pValues != nullptr)
    {
        const int nRecords = GetValueCount();
        for (int r = 0; r < nRecords; ++r)
            Claim(m_pValues[r].m_nEditSlot);
    }
    for (const SForceProperty& record : m_vForceProperties)
        Claim(record.m_nEditSlot);
    for (int16_t nSlot : m_anCommonEditSlots)
        Claim(nSlot);
    // Going backwards keeps vOwned valid, since an erase only shifts records already visited. With
    // four edits of which 0 and 2 are owned, 3 goes first, then 1, and slot 2 becomes 1.
    for (int i = static_cast<int>(m_vEdits.size()) - 1; i >= 0; --i)
    {
        if (!vOwned[i])
            RemoveEditRecord(i);
    }
}
