// The node's force records: one per force of the model, kept in step with the generator's
// force groups, with the per-node switch and strength edits and the active test and strength
// that the node kinds ask while they grow.
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "lumcommon_source/LumAssert.h"
#include "lumcommon_source/LumBezierSpline.h"
#include "lumcommon_source/LumProperty.h"

void CNode::AddForceProperty(CForceObject* pForce, bool bEnabled)
{
    SForceProperty record;
    record.m_pForce = pForce;
    record.m_bEnabled = bEnabled;
    // The property is made before the record is copied into the vector, so that the stored copy
    // carries the pointer. Without common properties the record is added with no property, and the
    // methods below allow for that.
    if (m_apCommonProperties)
        CreateForceProperty(record);
    m_vForceProperties.push_back(record);
}

// Builds the editable curve for a force and fills it from the record's edit, if there is one. A
// record that already has a property is left alone, so repeated calls do no harm.
void CNode::CreateForceProperty(SForceProperty& record)
{
    if (record.m_pProperty != nullptr || record.m_pForce == nullptr)
        return;
    CSplineProperty* pCurve = CreateCurveProperty("Forces:" + record.m_pForce->GetName());
    if (pCurve == nullptr)
        return;
    record.m_pProperty = pCurve;
    pCurve->m_bHasVariance = false;
    // A knockout force gets no profile curve; PassesKnockoutForces only evaluates its strength at
    // parameter 0.
    pCurve->m_bHasProfileCurve = record.m_pForce->GetForceType() != CForceObject::FORCE_KNOCKOUT;
    pCurve->m_bDistributionCurve = false;
    pCurve->m_bHasEnabled = true;
    pCurve->m_bHasEnabledCombo = true;
    pCurve->m_bForceCurve = true;
    pCurve->OnEdited();
    pCurve->SetChanged(false);

    const SNodeEdit* pEdit = (record.m_nEditSlot >= 0 && static_cast<size_t>(record.m_nEditSlot) < m_vEdits.size())
                                 ? &m_vEdits[record.m_nEditSlot]
                                 : nullptr;
    // The property shows the edit's offset and not the total strength, so a force without an edit
    // starts at 0.
    const float fValue = pEdit != nullptr ? pEdit->GetFloat() : 0.0f;
    if (pCurve->m_fValue != fValue)
    {
        pCurve->m_fValue = fValue;
        pCurve->OnEdited();
    }
    if (pEdit != nullptr && pEdit->m_pProfile)
    {
        pCurve->SetCurve(*pEdit->m_pProfile);
    }
    else
    {
        pCurve->EnsureCurve();
        pCurve->m_pProfileCurve->SetPreset(2);
        pCurve->OnEdited();
    }
    if (pEdit != nullptr)
        pCurve->SetEnabledCombo(pEdit->m_nState);
    // Filling in the property must not look like an edit, or the next Compute would record these
    // starting values in the table.
    pCurve->SetChanged(false);
}

void CNode::SetForcePropertyName(int nIndex, const std::string& forceName)
{
    LUM_ASSERT(nIndex >= 0 && nIndex < (int) m_vForceProperties.size());
    if (nIndex < 0 || nIndex >= static_cast<int>(m_vForceProperties.size()))
        return;
    // The prefix must match the one CreateForceProperty uses.
    if (CSplineProperty* pProperty = m_vForceProperties[nIndex].m_pProperty)
        pProperty->SetName("Forces:" + forceName);
}

// Takes over the generator's switch, strength and curve for one force. The curve is kept as a bare
// pointer that GetForceStrength reads later, so it must outlive its use in the record.
void CNode::SetForceProperty(int nIndex, bool bEnabled, float fStrength, LumBezierSpline* pCurve)
{
    if (nIndex < 0 || nIndex >= static_cast<int>(m_vForceProperties.size()))
        return;
    SForceProperty& record = m_vForceProperties[nIndex];
    record.m_fStrength = fStrength;
    record.m_pCurve = pCurve;
    record.m_bEnabled = bEnabled;
    CSplineProperty* pProperty = record.m_pProperty;
    // A combo of -1 has no choice yet, so one is derived from the two switches: 2 if only the
    // generator's is on, 1 if only the property's is on, 0 if they agree. Any other combo value is
    // kept.
    if (pProperty != nullptr && pProperty->m_nEnabledCombo == -1)
    {
        int nChoice = 0;
        if (bEnabled && !pProperty->m_bEnabled)
            nChoice = 2;
        else if (!bEnabled && pProperty->m_bEnabled)
            nChoice = 1;
        pProperty->SetEnabledCombo(nChoice);
    }
}

void CNode::ApplyForceProperty(int nIndex)
{
    LUM_ASSERT(nIndex >= 0 && nIndex < (int) m_vForceProperties.size());
    if (nIndex < 0 || nIndex >= static_cast<int>(m_vForceProperties.size()))
        return;
    // An inactive force has no effect on the node, so its change needs no rebuild. Passing true
    // lets knockout forces count too.
    if (IsForceActive(m_vForceProperties[nIndex], true))
        Invalidate();
}

// Only raises the flag on the shared force objects and never lowers it, so one node with the force
// active is enough.
void CNode::MarkActiveForces()
{
    for (const SForceProperty& record : m_vForceProperties)
    {
        if (record.m_pForce == nullptr || record.m_pForce->GetForceType() == CForceObject::FORCE_KNOCKOUT)
            continue;
        if (IsForceActive(record, true))
            record.m_pForce->m_bActsOnNodes = true;
    }
}

// The edit's state overrides the generator's switch: 1 turns the force on, 2 turns it off,
// anything else follows record.m_bEnabled. The node's AllowsForces gates every case, so state 1
// has no effect when it is false. With bIgnoreType false, a knockout force counts as inactive.
bool CNode::IsForceActive(const SForceProperty& record, bool bIgnoreType) const
{
    if (!bIgnoreType && record.m_pForce != nullptr &&
        record.m_pForce->GetForceType() == CForceObject::FORCE_KNOCKOUT)
        return false;
    const bool bAllow = AllowsForces();
    const SNodeEdit* pEdit = (record.m_nEditSlot >= 0 && static_cast<size_t>(record.m_nEditSlot) < m_vEdits.size())
                                 ? &m_vEdits[record.m_nEditSlot]
                                 : nullptr;
    if (pEdit == nullptr)
        return record.m_bEnabled && bAllow;
    switch (pEdit->m_nState)
    {
    case 1: return bAllow;
    case 2: return false;
    default: return record.m_bEnabled && bAllow;
    }
}

float CNode::GetForceStrength(const SForceProperty& record, float fParameter, float fGrowth) const
{
    const SNodeEdit* pEdit = (record.m_nEditSlot >= 0 && static_cast<size_t>(record.m_nEditSlot) < m_vEdits.size())
                                 ? &m_vEdits[record.m_nEditSlot]
                                 : nullptr;
    float s = record.m_fStrength;
    if (pEdit != nullptr)
        s += pEdit->GetFloat();
    // Without a generator curve the strength is unshaped (a factor of 1), or shaped by the
    // edit's profile alone.
    float c = 1.0f;
    if (pEdit != nullptr && pEdit->m_pProfile)
        c = pEdit->m_pProfile->SampleValue(fParameter, record.m_pCurve);
    else if (record.m_pCurve != nullptr)
        c = record.m_pCurve->SampleValue(fParameter, nullptr);
    float fResult = s * c;
    // A negative fGrowth leaves out the lifetime factor; 0 is a real growth position and applies
    // it.
    if (fGrowth >= 0.0f && record.m_pForce != nullptr)
        fResult *= record.m_pForce->EvaluateGrowthLifetime(fGrowth);
    return fResult;
}

// Removes records until they line up with vForces by position and id, but adds none. Records A, B,
// C against forces A, C lose B, and C then matches at index 1. Records beyond the end of vForces
// are removed too.
void CNode::SyncForceProperties(const std::vector<CForceObject*>& vForces)
{
    size_t j = 0;
    while (j < m_vForceProperties.size())
    {
        SForceProperty& record = m_vForceProperties[j];
        if (j < vForces.size() && record.m_pForce != nullptr && vForces[j] != nullptr &&
            record.m_pForce->GetUniqueId() == vForces[j]->GetUniqueId())
        {
            ++j;
            continue;
        }
        if (record.m_pProperty != nullptr)
            DeleteProperty(record.m_pProperty);
        // The record's edit goes with it, so that no slot names a record of another force.
        const int32_t nSlot = record.m_nEditSlot;
        // The erase ends the use of the record reference, hence the slot copied above. It also
        // comes before the edit's removal, so the renumbering only meets surviving records.
        m_vForceProperties.erase(m_vForceProperties.begin() + static_cast<std::ptrdiff_t>(j));
        if (nSlot >= 0 && static_cast<size_t>(nSlot) < m_vEdits.size())
            RemoveEditRecord(nSlot);
    }
}

// The first active knockout force with a positive x result rejects the node; with none, it passes.
// The node's own position and frame serve as both pairs of arguments.
bool CNode::PassesKnockoutForces() const
{
    const LumVector3 vecUp = m_matFrame.GetRow(1);
    for (const SForceProperty& record : m_vForceProperties)
    {
        if (record.m_pForce == nullptr || record.m_pForce->GetForceType() != CForceObject::FORCE_KNOCKOUT)
            continue;
        if (!IsForceActive(record, true))
            continue;
        const float fWeight = GetForceStrength(record, 0.0f, 0.0f);
        const LumVector3 result =
            record.m_pForce->ComputeForce(fWeight, m_vecPosition, m_matFrame, m_vecPosition, m_matFrame, vecUp, vecUp);
        if (result.x > 0.0f)
            return false;
    }
    return true;
}

// Knockout forces are skipped, so asking for that type gives false.
bool CNode::HasActiveForceOfType(int nForceType) const
{
    for (const SForceProperty& record : m_vForceProperties)
    {
        if (record.m_pForce == nullptr || record.m_pForce->GetForceType() == CForceObject::FORCE_KNOCKOUT)
            continue;
        if (record.m_pForce->GetForceType() == nForceType && IsForceActive(record, true))
            return true;
    }
    return false;
}
