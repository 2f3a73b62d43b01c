/*
 * Copies property state into detached snapshots and writes it back to properties found by matching
 * strings, so values can move between objects. CopyObjectToBuffer fills the shared buffer and
 * ApplyBufferToObject later replays it onto an object's property list. Capture tests for a curve
 * first and then for a multi-property, and applying branches in the same order. Applying does not
 * empty the buffer, so one copy can be pasted repeatedly.
 */
#include "dadedor/node_core/PropertySnapshot.h"

#include "dadedor/node_core/SplineProperty.h"
#include "lumcommon_source/LumMultiProperty.h"
#include "lumcommon_source/LumPropertyContainer.h"

void CapturePropertySnapshot(LumProperty* pProperty, std::vector<SPropertySnapshot>& vList)
{
    if (pProperty == nullptr)
        return;
    SPropertySnapshot snapshot;
    snapshot.m_strPropertyName = pProperty->GetName();
    if (auto* pCurve = dynamic_cast<CSplineProperty*>(pProperty))
    {
        snapshot.m_fCurveValue = pCurve->m_fValue;
        snapshot.m_fCurveVariance = pCurve->m_fVariance;
        snapshot.m_vecCurveParents = pCurve->m_vecParentCurves;
        // Must come before the dereference below, since the property may not have its own curve
        // yet; capturing can therefore alter the source.
        pCurve->EnsureCurve();
        snapshot.m_curveProfile.Assign(*pCurve->m_pProfileCurve);
        snapshot.m_bCurveEnabled = pCurve->m_bEnabled;
        snapshot.m_bCurve = true;
    }
    else
    {
        if (auto* pMulti = dynamic_cast<LumMultiProperty*>(pProperty))
        {
            snapshot.m_bMulti = true;
            snapshot.m_nRowCount = pMulti->GetRowCount();
        }
        pProperty->Refresh();
        snapshot.m_uValue = pProperty->GetRawValue();
        snapshot.m_bHasOptions = pProperty->HasOptions();
        snapshot.m_nType = pProperty->GetType();
        if (snapshot.m_bHasOptions)
        {
            std::vector<int32_t> vValues;
            pProperty->GetOptions(snapshot.m_vOptionNames, vValues);
            snapshot.m_vOptionValues.assign(vValues.begin(), vValues.end());
        }
    }
    vList.push_back(std::move(snapshot));
}

void SPropertySnapshot::ApplyToObjects(std::vector<LumProperty*>& vProperties) const
{
    // Taken before the loop because added rows append their children to this same list; this
    // snapshot does not visit them. Indexing also stays valid when push_back reallocates.
    const size_t nCount = vProperties.size();
    for (size_t i = 0; i < nCount; ++i)
    {
        LumProperty* pTarget = vProperties[i];
        // Rows name their snapshots by display path, other captures by name: either matches.
        if (pTarget == nullptr ||
            (pTarget->GetName() != m_strPropertyName && pTarget->GetDefaultString() != m_strPropertyName))
            continue;
        if (auto* pCurve = dynamic_cast<CSplineProperty*>(pTarget))
        {
            if (pCurve->m_fValue != m_fCurveValue)
            {
                pCurve->m_fValue = m_fCurveValue;
                pCurve->OnEdited();
            }
            if (pCurve->m_fVariance != m_fCurveVariance)
            {
                pCurve->m_fVariance = m_fCurveVariance;
                pCurve->OnEdited();
            }
            pCurve->m_vecParentCurves = m_vecCurveParents;
            pCurve->EnsureCurve();
            pCurve->m_pProfileCurve->Assign(m_curveProfile);
            pCurve->m_bEnabled = m_bCurveEnabled;
            // Runs even when nothing differed, as the curves and switch are assigned without
            // comparison; if value and variance both changed, this is the third notification.
            pCurve->OnEdited();
        }
        else if (m_bMulti)
        {
            auto* pMulti = dynamic_cast<LumMultiProperty*>(pTarget);
            if (pMulti == nullptr)
                continue;
            // Rows are added but not removed: a snapshot of 3 rows takes a target from 1 row to 3,
            // while a target with 5 keeps all 5.
            while (pMulti->GetRowCount() < m_nRowCount)
            {
                const int nBefore = pMulti->GetRowCount();
                if (pMulti->AddRow() == nullptr || pMulti->GetRowCount() == nBefore)
                    break;  // the property refuses rows: stop rather than loop
                for (LumProperty* pChild : pMulti->GetRow(nBefore))
                    if (pChild != nullptr)
                        vProperties.push_back(pChild);
            }
        }
        else
        {
            pTarget->SetRawValue(m_uValue);
        }
    }
}

std::vector<SPropertySnapshot>& PropertyCopyBuffer()
{
    static std::vector<SPropertySnapshot> s_vCopyBuffer;
    return s_vCopyBuffer;
}

std::string& PropertyCopyBufferName()
{
    static std::string s_strCopyBufferName;
    return s_strCopyBufferName;
}

void CopyObjectToBuffer(LumPropertyContainer* pObject, const std::string& name)
{
    // Clearing and naming come before the null check, so a null object leaves an empty buffer
    // under the new name.
    PropertyCopyBuffer().clear();
    PropertyCopyBufferName() = name;
    if (pObject == nullptr)
        return;
    std::vector<LumProperty*> vProperties;
    pObject->GetPropertyList(vProperties, false);
    for (LumProperty* pProperty : vProperties)
        CapturePropertySnapshot(pProperty, PropertyCopyBuffer());
}

void ApplyBufferToObject(LumPropertyContainer* pObject)
{
    if (pObject == nullptr)
        return;
    std::vector<LumProperty*> vProperties;
    pObject->GetPropertyList(vProperties, false);
    // Buffer order matters: children appended by a multi-property's snapshot can be matched only
    // by the snapshots after it.
    for (const SPropertySnapshot& snapshot : PropertyCopyBuffer())
        snapshot.ApplyToObjects(vProperties);
}
