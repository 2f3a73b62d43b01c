// Pasting copied property values onto the selected objects, and setting one property of a
// generator named by text (the command-line tree's scripting).
#include <algorithm>
#include <cstdio>
#include <cstdint>

#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/PropertySnapshot.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/scene_objects/Axis.h"
#include "dadedor/scene_objects/Light.h"
#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/wind/Fan.h"
#include "lumcommon_source/LumMultiProperty.h"
#include "lumcommon_source/LumNumberText.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

// Puts the records of the property copy buffer into matching properties of the selected objects,
// and sets a single generator property from text. Both paste entry points go through PasteRecords,
// which finds the objects, matches records to properties by name or by an explicit target, and
// leaves the value itself to CopyInto. Undo steps are recorded before an object's first change.
// The compute and the property bar refresh are requested once at the end, and only when something
// matched.
bool IsNumber(int nType) { return nType == LUM_PROPERTY_INTEGER || nType == LUM_PROPERTY_REAL; }

// The explicit test of a single record against the property the user pointed at.
bool TakesExplicitly(LumProperty* P, const SPropertySnapshot& R)
{
    // A curve record fits a curve property whatever options either side has, so this test comes
    // before the options test.
    if (dynamic_cast<CSplineProperty*>(P) != nullptr && R.m_bCurve)
        return true;
    if (P->HasOptions() || R.m_bHasOptions)
    {
        // Options on one side only never fit. With options on both, names and values must agree in
        // the same order, since a stored value would otherwise pick a different entry.
        if (!P->HasOptions() || !R.m_bHasOptions)
            return false;
        std::vector<std::string> vNames;
        std::vector<int32_t> vValues;
        P->GetOptions(vNames, vValues);
        return vNames == R.m_vOptionNames &&
               std::vector<int>(vValues.begin(), vValues.end()) == R.m_vOptionValues;
    }
    // Curve properties have already accepted curve records above, so what is refused here is a
    // curve record for a plain property.
    if (R.m_bCurve)
        return false;
    switch (P->GetType())
    {
    case LUM_PROPERTY_BOOLEAN: return R.m_nType == LUM_PROPERTY_BOOLEAN;
    case LUM_PROPERTY_INTEGER:
    case LUM_PROPERTY_REAL: return IsNumber(R.m_nType);
    // A string property accepts a record of any type that gets this far.
    case LUM_PROPERTY_STRING: return true;
    case LUM_PROPERTY_FILENAME:
    case LUM_PROPERTY_FOLDER:
    case LUM_PROPERTY_COLOR: return R.m_nType == P->GetType();
    default: return false;
    }
}

// Names equal, or with a filter: both hold it and agree once its first occurrence is gone.
bool NamesMatch(const std::string& name, const std::string& recordName, const std::string& filter)
{
    // With the filter "Left", "LeftSize" and "SizeLeft" match, because both become "Size". Two
    // equal names that lack the filter do not match.
    if (filter.empty())
        return name == recordName;
    const size_t a = name.find(filter);
    const size_t b = recordName.find(filter);
    if (a == std::string::npos || b == std::string::npos)
        return false;
    std::string x = name;
    std::string y = recordName;
    x.erase(a, filter.size());
    y.erase(b, filter.size());
    return x == y;
}

// The record's value into the property. A number of the other numeric type goes through the
// property's own typed setter, converted and clamped, never as raw bytes.
void CopyInto(LumProperty* P, const SPropertySnapshot& R)
{
    if (auto* pCurve = dynamic_cast<CSplineProperty*>(P))
    {
        if (pCurve->m_fValue != R.m_fCurveValue)
        {
            pCurve->m_fValue = R.m_fCurveValue;
            pCurve->OnEdited();
        }
        if (pCurve->m_fVariance != R.m_fCurveVariance)
        {
            pCurve->m_fVariance = R.m_fCurveVariance;
            pCurve->OnEdited();
        }
        pCurve->m_vecParentCurves = R.m_vecCurveParents;
        pCurve->EnsureCurve();
        pCurve->m_pProfileCurve->Assign(R.m_curveProfile);
        pCurve->m_bEnabled = R.m_bCurveEnabled;
        pCurve->OnEdited();
        return;
    }
    // Only the number of rows is made equal here. The rows' values are not copied by this call;
    // the caller lists the properties again, so later records can match the new rows.
    if (auto* pMulti = dynamic_cast<LumMultiProperty*>(P))
    {
        while (pMulti->GetRowCount() > 0)
        {
            const int nBefore = pMulti->GetRowCount();
            pMulti->RemoveRow(nBefore - 1);
            // A row that refuses to go would keep this loop running forever, so an unchanged count
            // ends it. The adding loop below has the same guard.
            if (pMulti->GetRowCount() == nBefore)
                break;
        }
        for (int i = 0; i < R.m_nRowCount; ++i)
        {
            const int nBefore = pMulti->GetRowCount();
            if (pMulti->AddRow() == nullptr || pMulti->GetRowCount() == nBefore)
                break;
        }
        return;
    }
    // A name match does not look at types, so a curve record can arrive at a plain property; it is
    // left unchanged.
    if (R.m_bCurve)
        return;
    if (P->GetType() == LUM_PROPERTY_INTEGER && R.m_nType == LUM_PROPERTY_REAL)
    {
        // The limits are compared in double, which holds both exactly, because converting an
        // out-of-range value to int32_t is undefined. So 3.9 becomes 3, -2.5 becomes -2 and 3e9
        // becomes INT32_MAX.
        const double d = static_cast<double>(R.m_uValue.m_fReal);
        P->SetInt(d >= 2147483647.0 ? INT32_MAX : d <= -2147483648.0 ? INT32_MIN : static_cast<int32_t>(d));
        return;
    }
    if (P->GetType() == LUM_PROPERTY_REAL && R.m_nType == LUM_PROPERTY_INTEGER)
    {
        P->SetFloat(static_cast<double>(R.m_uValue.m_nInt));
        return;
    }
    P->SetRawValue(R.m_uValue);
}

} // namespace

bool CTreeModel::PasteProperties(const std::string& filter, LumProperty* pTarget, bool bQueryOnly)
{
    // The target is handed on by name so that it can be found in every selected object, not just
    // in the one that owns pTarget.
    const std::string targetName = pTarget != nullptr ? pTarget->GetDefaultString() : std::string();
    const bool bMatched = PasteRecords(filter, pTarget != nullptr ? &targetName : nullptr, bQueryOnly, nullptr);
    if (bMatched && !bQueryOnly)
        FinishPaste();
    return bMatched;
}

bool CTreeModel::PastePropertiesByRows(const std::vector<std::pair<std::string, std::string>>& vRows)
{
    // Every row's matches first; each changed object then recomputes once, not once per row.
    std::vector<LumPropertyContainer*> vChanged;
    bool bMatched = false;
    // The call stands before the || so that it runs for each row; the other way round, the first
    // match would skip all later rows. An empty second text means no explicit target.
    for (const auto& row : vRows)
        bMatched = PasteRecords(row.first, row.second.empty() ? nullptr : &row.second, false, &vChanged) || bMatched;
    for (LumPropertyContainer* pObject : vChanged)
        if (pObject->IsStale())
        {
            pObject->ClearStale();
            pObject->Refresh();
        }
    if (bMatched)
        FinishPaste();
    return bMatched;
}

// Runs once per paste, after all values are in, so that one compute covers the changes to all
// objects.
void CTreeModel::FinishPaste()
{
    RequestCompute();
    if (LumSysApp* pApp = LumSysApp::GetInstance())
    {
        pApp->RequestPropertyBarRefresh(true, false);
        pApp->RequestUpdate();
    }
}

// Returns whether any record found a property. With pDeferRefresh the changed objects are only
// added to that list, each once, and the caller must refresh them; without it each matched
// property is refreshed at once.
bool CTreeModel::PasteRecords(const std::string& filter, const std::string* pTargetName, bool bQueryOnly,
                              std::vector<LumPropertyContainer*>* pDeferRefresh)
{
    std::vector<LumDisplayObject*> vSelected;
    // Collecting also resets the selection counts and the focus flags, even when the paste is only
    // a query.
    CollectSelection(vSelected, false);
    std::vector<LumPropertyContainer*> vTargets;
    for (LumDisplayObject* pObject : vSelected)
        vTargets.push_back(pObject);
    // CollectSelection does not cover the fan, the light and the axis, so they are added here.
    if (m_pFan != nullptr && m_pFan->IsSelected())
        vTargets.push_back(m_pFan);
    if (m_pLight && m_pLight->IsSelected())
        vTargets.push_back(m_pLight.get());
    if (m_pAxis && m_pAxis->IsSelected())
        vTargets.push_back(m_pAxis.get());
    // With nothing selected, the paste goes to the tree generators.
    if (vTargets.empty())
    {
        for (CGenerator* pGenerator : m_vGenerators)
            if (pGenerator->m_bIsTreeGenerator)
                vTargets.push_back(pGenerator);
    }
    if (vTargets.empty())
        return false;

    const std::vector<SPropertySnapshot>& vRecords = PropertyCopyBuffer();
    // With a target name the first pass looks only for the explicit target, and the second also
    // accepts name matches. Without one, a single pass matches names.
    const int nPasses = pTargetName != nullptr ? 2 : 1;
    LumSysApp* pApp = LumSysApp::GetInstance();
    bool bMatched = false;
    for (LumPropertyContainer* pObject : vTargets)
    {
        if (auto* pGenerator = dynamic_cast<CGenerator*>(pObject))
            pGenerator->m_cMessages.Clear();
        bool bRecorded = false;
        // The object's properties and their names, listed again after each match: a paste can
        // add or remove rows, and a refresh can change what the object lists.
        std::vector<LumProperty*> vProperties;
        std::vector<std::string> vNames;
        bool bListStale = true;
        for (const SPropertySnapshot& R : vRecords)
        {
            if (bListStale)
            {
                vProperties.clear();
                pObject->GetPropertyList(vProperties, false);
                vNames.clear();
                vNames.reserve(vProperties.size());
                for (LumProperty*& P : vProperties)
                {
                    // The entry is set to null instead of being removed, so vProperties and vNames
                    // keep the same indices.
                    if (P != nullptr && P->IsActionProperty())
                        P = nullptr;  // never pasted into
                    vNames.push_back(P != nullptr ? P->GetDefaultString() : std::string());
                }
                bListStale = false;
            }
            for (int nPass = 0; nPass < nPasses; ++nPass)
            {
                const bool bLastPass = nPass == nPasses - 1;
                LumProperty* pMatch = nullptr;
                for (size_t i = 0; i < vProperties.size(); ++i)
                {
                    LumProperty* P = vProperties[i];
                    if (P == nullptr)
                        continue;
                    // The explicit test applies only when the buffer holds exactly one record. It
                    // then replaces the name test for that property: if the types do not fit, an
                    // equal name does not let the record in.
                    const bool bExplicit = vRecords.size() == 1 && pTargetName != nullptr && vNames[i] == *pTargetName;
                    if (bExplicit ? TakesExplicitly(P, R)
                                  : bLastPass && NamesMatch(vNames[i], R.m_strPropertyName, filter))
                    {
                        pMatch = P;
                        break;
                    }
                }
                if (pMatch == nullptr)
                    continue;
                bMatched = true;
                bListStale = true;
                if (!bQueryOnly)
                {
                    // The step must be taken before CopyInto so that it holds the old values. One
                    // step per object covers all the records pasted into it.
                    if (!bRecorded && pApp != nullptr)
                        pApp->AddUndoStep(pObject, "Paste", false);
                    bRecorded = true;
                    CopyInto(pMatch, R);
                }
                if (pDeferRefresh == nullptr)
                    pMatch->Refresh();
                else
                {
                    // The clamp now, the owner's recompute once at the end.
                    if (pMatch->HasOptions())
                        pMatch->ClampToOptions();
                    if (std::find(pDeferRefresh->begin(), pDeferRefresh->end(), pObject) == pDeferRefresh->end())
                        pDeferRefresh->push_back(pObject);
                }
            }
        }
    }
    return bMatched;
}

void CTreeModel::SetGeneratorProperty(const std::string& generatorName, const std::string& propertyName,
                                      const std::string& value)
{
    // The first generator with the name wins. An unknown generator or property leaves pProperty
    // null, which falls through to the message at the end.
    CGenerator* pGenerator = nullptr;
    for (CGenerator* p : m_vGenerators)
    {
        if (p->GetName() == generatorName)
        {
            pGenerator = p;
            break;
        }
    }
    LumProperty* pProperty = pGenerator != nullptr ? pGenerator->FindProperty(propertyName) : nullptr;
    if (auto* pCurve = dynamic_cast<CSplineProperty*>(pProperty))
    {
        const float f = static_cast<float>(LumToDouble(value));
        // An unchanged value is not reported as an edit.
        if (pCurve->m_fValue != f)
        {
            pCurve->m_fValue = f;
            pCurve->OnEdited();
        }
        return;
    }
    if (pProperty != nullptr)
    {
        switch (pProperty->GetType())
        {
        // Only the exact text "true" switches the property on; "True" or "1" switches it off.
        case LUM_PROPERTY_BOOLEAN: pProperty->SetBool(value == "true"); return;
        case LUM_PROPERTY_INTEGER: pProperty->SetInt(LumToInt(value)); return;
        case LUM_PROPERTY_REAL: pProperty->SetFloat(LumToDouble(value)); return;
        case LUM_PROPERTY_STRING:
        case LUM_PROPERTY_FILENAME: pProperty->SetString(value); return;
        // Other types, such as colors and folders, cannot be set from text here and end in the
        // message below.
        default: break;
        }
    }
    std::printf("<sylvaform error> Unable to set property '%s' on generator '%s'.\n", propertyName.c_str(),
                generatorName.c_str());
    // Flushed at once so that a program reading the output through a pipe sees the message without
    // waiting for the buffer to fill.
    std::fflush(stdout);
}
