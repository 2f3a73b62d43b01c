/*
 * Combines a node's generated values with the user's edits and carries those edits into node-level
 * properties. A value holds a slot into the node's edit table; reads go through FindEdit, which
 * answers null for slot -1 or one past the end, and the value then falls back to its own bits or
 * the base curve. The meaning of the stored integer depends on the getter that reads it.
 * ApplyToProperty writes an edit out to a property, while ResetProperty detaches the slot and puts
 * the property back.
 */
#include "dadedor/node_core/NodeValues.h"

#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/PropertyRecord.h"
#include "dadedor/node_core/SplineProperty.h"
#include "lumcommon_source/LumBezierSpline.h"
#include "lumcommon_source/LumMultiProperty.h"
#include "lumcommon_source/LumProperty.h"

// ---------------------------------------------------------------------------------------------
// SNodeEdit

SNodeEdit::SNodeEdit() = default;

// The curve is held by unique_ptr, so it is cloned here; a source without a profile leaves this
// one null.
SNodeEdit::SNodeEdit(const SNodeEdit& other) : m_uiValue(other.m_uiValue), m_nState(other.m_nState)
{
    if (other.m_pProfile)
        m_pProfile = std::make_unique<LumBezierSpline>(*other.m_pProfile);
}

SNodeEdit::SNodeEdit(SNodeEdit&& other) noexcept = default;

SNodeEdit& SNodeEdit::operator=(const SNodeEdit& other)
{
    // Assigning a record to itself would replace its curve with a clone and leave references from
    // EnsureProfile dangling.
    if (this != &other)
    {
        m_uiValue = other.m_uiValue;
        m_nState = other.m_nState;
        // A source without a profile drops the curve this record had.
        m_pProfile = other.m_pProfile ? std::make_unique<LumBezierSpline>(*other.m_pProfile) : nullptr;
    }
    return *this;
}

SNodeEdit& SNodeEdit::operator=(SNodeEdit&& other) noexcept = default;

SNodeEdit::~SNodeEdit() = default;

// The curve lives on the heap, so the reference survives the edit table growing and moving its
// records, but not a later assignment to this record.
LumBezierSpline& SNodeEdit::EnsureProfile()
{
    if (!m_pProfile)
        m_pProfile = std::make_unique<LumBezierSpline>();
    return *m_pProfile;
}

bool SNodeEdit::HasNeutralProfile() const
{
    return !m_pProfile || m_pProfile->IsConstantZero();
}

// ---------------------------------------------------------------------------------------------
// SNodeValue getters

int32_t SNodeValue::GetIntOverride(const NodeEditTable& vEdits) const
{
    const SNodeEdit* pEdit = FindEdit(vEdits);
    // Code 0 means no override, so a real 0 has to be stored as -1. With an own value of 5, edit 0
    // gives 5, edit -1 gives 0 and edit 7 gives 7.
    if (pEdit == nullptr || pEdit->GetInt() == 0)
        return GetRawInt();
    return pEdit->GetInt() == -1 ? 0 : pEdit->GetInt();
}

int32_t SNodeValue::GetEnum(const NodeEditTable& vEdits) const
{
    const SNodeEdit* pEdit = FindEdit(vEdits);
    // Here -1 is the code for the own value, which keeps entry 0 selectable: with an own value of
    // 2, edit 0 gives 0 and edit -1 gives 2.
    if (pEdit == nullptr || pEdit->GetInt() == -1)
        return GetRawInt();
    return pEdit->GetInt();
}

uint32_t SNodeValue::GetEditValue(const NodeEditTable& vEdits) const
{
    const SNodeEdit* pEdit = FindEdit(vEdits);
    return pEdit != nullptr ? pEdit->m_uiValue : 0u;
}

void SNodeValue::GetDistribution(unsigned int nCount, std::vector<float>& vOut, LumBezierSpline* pBase,
                                 const NodeEditTable& vEdits) const
{
    // Copies the list, so the caller's result outlasts the next distribution on this thread.
    vOut = Distribution(nCount, pBase, vEdits);
}

const std::vector<float>& SNodeValue::Distribution(unsigned int nCount, LumBezierSpline* pBase,
                                                   const NodeEditTable& vEdits) const
{
    // Static because the function returns a reference, which must stay valid when there is no
    // curve to read.
    static const std::vector<float> s_vNone;
    const SNodeEdit* pEdit = FindEdit(vEdits);
    // The edit's profile takes the base as its second argument and adds it; without a profile the
    // base is evaluated alone.
    if (pEdit != nullptr && pEdit->m_pProfile)
        return pEdit->m_pProfile->Distribution(nCount, pBase, false);
    if (pBase != nullptr)
        return pBase->Distribution(nCount, nullptr, false);
    return s_vNone;
}

float SNodeValue::FindParameterForValue(float fValue, LumBezierSpline* pBase, const NodeEditTable& vEdits) const
{
    const SNodeEdit* pEdit = FindEdit(vEdits);
    if (pEdit != nullptr && pEdit->m_pProfile)
        return pEdit->m_pProfile->FindParameterForValue(fValue, pBase);
    if (pBase != nullptr)
        return pBase->FindParameterForValue(fValue, nullptr);
    // With no curve the mapping is the identity.
    return fValue;
}

void SNodeValue::ResolveMaterialPair(CNode* pNode, int nRecordIndex, const NodeEditTable& vEdits, int32_t nOverride,
                                     int32_t& nMaterialOut, int32_t& nSecondOut) const
{
    // Zeroed first, so a null node or one without a generator starts from the pair 0, 0; the edit
    // and override below still apply to it.
    nMaterialOut = 0;
    nSecondOut = 0;
    if (pNode != nullptr && pNode->GetGenerator() != nullptr)
        pNode->GetGenerator()->GetSeasonMaterialForNode(pNode, nRecordIndex, nMaterialOut, nSecondOut);
    const SNodeEdit* pEdit = FindEdit(vEdits);
    // The edit changes only the material and nOverride only the second member. From a generated
    // pair 4, 9, edit -1 with override 6 gives 0, 6.
    if (pEdit != nullptr && pEdit->GetInt() != 0)
        nMaterialOut = pEdit->GetInt() == -1 ? 0 : pEdit->GetInt();
    if (nOverride != 0)
        nSecondOut = nOverride == -1 ? 0 : nOverride;
}

// Follows the same codes as the nOverride step of ResolveMaterialPair, with nOwn in place of the
// generated second member.
int32_t ResolveIntOverride(int32_t nOwn, int32_t nCode)
{
    switch (nCode)
    {
    case 0: return nOwn;
    case -2: return -2;
    case -1: return 0;
    default: return nCode;
    }
}

// ---------------------------------------------------------------------------------------------
// Node-level properties from edits

namespace {

// The flat line at 0 as the profile of a curve property, through its edit notification.
void SetFlatZeroProfile(CSplineProperty& curve)
{
    // Must come first, since the next line dereferences the profile curve.
    curve.EnsureCurve();
    curve.m_pProfileCurve->SetPreset(2);
    curve.OnEdited();
}

} // namespace

void SNodeValue::ApplyToProperty(const SPropertyRecord& record, LumProperty* pProperty, const NodeEditTable& vEdits,
                                 bool bHasOverride, int32_t nOverride) const
{
    if (pProperty == nullptr)
        return;
    const SNodeEdit* pEdit = FindEdit(vEdits);
    // A missing edit is written as zero bits, the same as an edit holding 0.
    const uint32_t uiEdit = pEdit != nullptr ? pEdit->m_uiValue : 0u;

    // Only row 0 of the list is written. The geometry cell is column 0 and the mesh cell is the
    // one right after the material: with the material in column 1, the mesh is in column 2.
    if (record.m_bMaterialList)
    {
        if (!pProperty->IsMulti())
            return;
        LumMultiProperty* pMulti = static_cast<LumMultiProperty*>(pProperty);
        if (LumProperty* pMaterial = pMulti->GetChild(0, record.MaterialColumn()))
        {
            LumPropertyValue value;
            value.m_uiBits = uiEdit;
            pMaterial->SetRawValue(value);
        }
        if (record.m_bGeometryColumn)
        {
            if (LumProperty* pGeometry = pMulti->GetChild(0, 0))
                pGeometry->SetInt(bHasOverride ? nOverride : 0);
        }
        if (record.m_bMeshColumn)
        {
            if (LumProperty* pMesh = pMulti->GetChild(0, record.MaterialColumn() + 1))
                pMesh->SetInt(bHasOverride ? nOverride : 0);
        }
        return;
    }

    if (record.m_bCurve)
    {
        // Guards the static_cast below; a property that is no curve is left untouched.
        if (!pProperty->IsCurve())
            return;
        CSplineProperty& curve = *static_cast<CSplineProperty*>(pProperty);
        curve.m_bHasVariance = false;
        if (record.m_nType == 3)
            curve.m_bInteger = true;
        // Value 0 with a flat zero profile is the neutral offset, as curve edits are added to the
        // generated value.
        if (pEdit == nullptr)
        {
            curve.m_fValue = 0.0f;
            SetFlatZeroProfile(curve);
        }
        else
        {
            // The same 32 bits are read by record type: bits 0x00000005 give 5.0 for type 3, but
            // about 7e-45 if read as a float.
            curve.m_fValue = record.m_nType == 3 ? static_cast<float>(pEdit->GetInt()) : pEdit->GetFloat();
            if (pEdit->m_pProfile)
                curve.SetCurve(*pEdit->m_pProfile);
            else
                SetFlatZeroProfile(curve);
        }
        curve.m_bHasProfileCurve = true;
        curve.m_bDistributionCurve = false;
        curve.m_bLodCurve = record.m_bCurveDisplayA;
        curve.m_bDashed = record.m_bCurveDisplayB;
        // The notification inside SetFlatZeroProfile went out before the display flags above were
        // set, so another follows them.
        curve.OnEdited();
        return;
    }

    // Plain values take the edit's bits as integer or float by type; an action property and types
    // not listed keep what they have.
    switch (record.m_nType)
    {
    case 2:
        if (!pProperty->IsActionProperty())
            pProperty->SetInt(static_cast<int32_t>(uiEdit));
        break;
    case 4: pProperty->SetFloat(NodeBitsToFloat(uiEdit)); break;
    case 3: pProperty->SetInt(static_cast<int32_t>(uiEdit)); break;
    default: break;
    }
}

void SNodeValue::ResetProperty(const SPropertyRecord& record, LumProperty* pProperty)
{
    // Done before the null check, so the edit is detached even without a property. The record is
    // not erased, because slots are indices and erasing would shift the later ones.
    m_nEditSlot = -1;
    if (pProperty == nullptr)
        return;
    // This kind of property rests at -1 instead of 0, so it must be handled before the zeroing
    // branches.
    if (record.m_bDisplacementSource)
    {
        LumPropertyValue value;
        value.m_nInt = -1;
        pProperty->SetRawValue(value);
        return;
    }
    if (record.m_bResetsFirstRow)
    {
        if (pProperty->IsMulti())
        {
            LumMultiProperty* pMulti = static_cast<LumMultiProperty*>(pProperty);
            LumPropertyValue zero;
            zero.m_uiBits = 0;
            if (LumProperty* pMaterial = pMulti->GetChild(0, record.MaterialColumn()))
                pMaterial->SetRawValue(zero);
            if (record.m_bGeometryColumn)
            {
                if (LumProperty* pGeometry = pMulti->GetChild(0, 0))
                    pGeometry->SetRawValue(zero);
            }
        }
        return;
    }
    if (pProperty->IsCurve())
    {
        CSplineProperty& curve = *static_cast<CSplineProperty*>(pProperty);
        // SetFlatZeroProfile notifies in any case, so a curve already at 0 gets one notification
        // instead of two.
        if (curve.m_fValue != 0.0f)
        {
            curve.m_fValue = 0.0f;
            curve.OnEdited();
        }
        SetFlatZeroProfile(curve);
        return;
    }
    if (!pProperty->IsActionProperty())
    {
        LumPropertyValue zero;
        // 0.0f has all bits clear, so the raw value also reads as integer 0 or false.
        zero.m_fReal = 0.0f;
        pProperty->SetRawValue(zero);
    }
}
