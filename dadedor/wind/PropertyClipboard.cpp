/*
 * Copies the state of properties into plain records and writes those records back onto other
 * properties of the same name. Capture and apply both sort a property by its dynamic type into
 * curve, multi-property or raw value, and a record changes a target just where the two kinds
 * agree. The list a caller captures into may be the one held by the process-wide clipboard, but
 * neither function touches that clipboard itself.
 */
#include "dadedor/wind/PropertyClipboard.h"

#include <algorithm>

#include "dadedor/node_core/SplineProperty.h"
#include "lumcommon_source/LumMultiProperty.h"
#include "lumcommon_source/LumProperty.h"

namespace {

// Rows a paste may ask a multi-property for.
constexpr int32_t kMaxPastedRows = 4096;

}  // namespace

SPropertyClipboard& GetPropertyClipboard()
{
    static SPropertyClipboard s_clipboard;
    return s_clipboard;
}

void CapturePropertySnapshot(LumProperty* pProperty, std::vector<SPropertySnapshot>& vList)
{
    if (pProperty == nullptr)
        return;
    SPropertySnapshot record;
    record.m_sName = pProperty->GetName();
    record.m_nTypeCode = pProperty->GetType();
    record.m_bHasOptions = pProperty->GetOptions(record.m_vecOptionNames, record.m_vecOptionValues);
    if (auto* pCurve = dynamic_cast<CSplineProperty*>(pProperty))
    {
        record.m_bIsCurve = true;
        record.m_fCurveValue = pCurve->m_fValue;
        record.m_fCurveVariance = pCurve->m_fVariance;
        record.m_vecLevelCurves = pCurve->m_vecParentCurves;
        // Without a profile curve the record keeps its default-built spline, and a later paste
        // still assigns that one.
        if (pCurve->m_pProfileCurve)
            record.m_cProfileCurve = *pCurve->m_pProfileCurve;
        record.m_bSwitch = pCurve->m_bEnabled;
    }
    else if (auto* pMulti = dynamic_cast<LumMultiProperty*>(pProperty))
    {
        record.m_bIsMulti = true;
        record.m_nRowCount = pMulti->GetRowCount();
    }
    else
    {
        record.m_uiRawValue = pProperty->GetRawValue().m_uiBits;
    }
    vList.push_back(std::move(record));
}

void SPropertySnapshot::ApplyToObjects(const std::vector<LumProperty*>& vProperties) const
{
    for (LumProperty* pProperty : vProperties)
    {
        if (pProperty == nullptr || pProperty->GetName() != m_sName)
            continue;
        if (auto* pCurve = dynamic_cast<CSplineProperty*>(pProperty))
        {
            if (!m_bIsCurve)
                continue;
            pCurve->m_fValue = m_fCurveValue;
            pCurve->OnEdited();
            pCurve->m_fVariance = m_fCurveVariance;
            pCurve->OnEdited();
            pCurve->m_vecParentCurves = m_vecLevelCurves;
            pCurve->OnEdited();
            // The profile curve pointer can be null, as the capture allows for, so EnsureCurve has
            // to come before the dereference.
            pCurve->EnsureCurve();
            pCurve->m_pProfileCurve->Assign(m_cProfileCurve);
            pCurve->OnEdited();
            pCurve->m_bEnabled = m_bSwitch;
            pCurve->OnEdited();
        }
        else if (auto* pMulti = dynamic_cast<LumMultiProperty*>(pProperty))
        {
            // Rows are added but not removed: a stored count of 3 leaves a target with 5 rows
            // alone. A record of another kind holds 0 and adds nothing.
            const int32_t nRows = std::min(m_nRowCount, kMaxPastedRows);
            while (pMulti->GetRowCount() < nRows)
                if (pMulti->AddRow() == nullptr)
                    break;
        }
        else if (!m_bIsCurve && !m_bIsMulti)
        {
            LumPropertyValue value;
            value.m_uiBits = m_uiRawValue;
            pProperty->SetRawValue(value);
        }
    }
}
