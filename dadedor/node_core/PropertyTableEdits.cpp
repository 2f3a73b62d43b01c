/*
 * Looks up entries of a property table and applies small edits to curve properties. A caller gets
 * a curve from TableCurve, checks it for null, and passes it by reference to the setters, which
 * create a missing curve before changing its preset or points.
 */
#include "dadedor/node_core/PropertyTableEdits.h"

#include "dadedor/node_core/SplineProperty.h"
#include "lumcommon_source/LumBezierSpline.h"

namespace PropertyTableEdits
{

LumProperty* TableEntry(const NodePropertyTable& vTable, int n)
{
    // The sign is tested before the cast, because -1 as size_t would become a huge index.
    return (n >= 0 && static_cast<size_t>(n) < vTable.size()) ? vTable[static_cast<size_t>(n)] : nullptr;
}

CSplineProperty* TableCurve(const NodePropertyTable& vTable, int n)
{
    // dynamic_cast of null gives null, so a bad index, an empty entry and another property type
    // all end alike.
    return dynamic_cast<CSplineProperty*>(TableEntry(vTable, n));
}

void SetValueAndVariance(CSplineProperty& p, float fValue, float fVariance)
{
    if (p.m_fValue != fValue)
    {
        p.m_fValue = fValue;
        p.OnEdited();
    }
    // Compared separately from the value, so changing both notifies twice and changing neither not
    // at all.
    if (p.m_fVariance != fVariance)
    {
        p.m_fVariance = fVariance;
        p.OnEdited();
    }
}

void SetFirstListPreset(CSplineProperty& p, int nPreset)
{
    p.EnsureListCurve();
    if (!p.m_vecParentCurves.empty())
        p.m_vecParentCurves[0].SetPreset(nPreset);
}

void SetOwnPreset(CSplineProperty& p, int nPreset)
{
    p.EnsureCurve();
    if (p.m_pProfileCurve)
        p.m_pProfileCurve->SetPreset(nPreset);
}

void ResetLightmapWeight(CSplineProperty& p)
{
    if (p.m_fValue != 1.0f)
    {
        p.m_fValue = 1.0f;
        p.OnEdited();
    }
    SetFirstListPreset(p, 1);
    SetOwnPreset(p, 9);
}

void SetRisingWindWeightCurve(CSplineProperty& p)
{
    p.EnsureCurve();
    if (!p.m_pProfileCurve)
        return;
    p.m_pProfileCurve->Invalidate();
    p.m_pProfileCurve->AddControlPoint({0.0f, 0.0f}, {1.0f, 0.0f}, 0.5f);
    p.m_pProfileCurve->AddControlPoint({1.0f, 1.0f}, {0.5f, 0.75f}, 0.45f);
}

}  // namespace PropertyTableEdits
