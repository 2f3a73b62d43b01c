/*
 * Resolves a node value's profile curve and samples it. Curve starts from the generator's own
 * curve, falls back to a shared preset, then attaches the node's edit curve if there is one. The
 * result only borrows these curves, so it must not outlive the generator or the node's edits.
 */
#include "dadedor/node_core/ValueTable.h"

#include <cmath>
#include <cstdlib>

#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/node_core/ValueTableNode.h"
#include "lumcommon_source/LumBezierSpline.h"
#include "lumcommon_source/LumSysApp.h"

float SProfileCurve::Sample(float t) const
{
    float f = 0.0f;
    // The edit curve takes the generator's curve as second operand, so the generator's is sampled
    // alone only without an edit.
    if (m_pEdit != nullptr)
        f = m_pEdit->SampleValue(t, m_pGenerator);
    else if (m_pGenerator != nullptr)
        f = m_pGenerator->SampleValue(t);
    return std::isfinite(f) ? f : 0.0f;
}

const LumBezierSpline& PresetProfileCurve(int nCode)
{
    static const std::vector<LumBezierSpline> s_vPresets = [] {
        std::vector<LumBezierSpline> v(LumBezierSpline::kPresetCount);
        for (int i = 0; i < LumBezierSpline::kPresetCount; ++i)
        {
            // Entry 0 is built with code 1, so codes 0 and 1 give equal curves.
            v[i].SetPreset(i == 0 ? 1 : i);
            v[i].UpdateSamples(true);
            v[i].UpdateTotal();
        }
        return v;
    }();
    if (nCode < 0 || nCode >= LumBezierSpline::kPresetCount)
        nCode = 1;
    return s_vPresets[nCode];
}

SProfileCurve SNodeValueTable::Curve(int n, const CGenerator* pGenerator, const PropertyRecordTable& vRecords) const
{
    SProfileCurve curve;
    if (n < 0 || n >= m_nCount)
        return curve;
    if (pGenerator != nullptr && static_cast<size_t>(n) < pGenerator->m_vProperties.size())
        if (const auto* pCurve = dynamic_cast<const CSplineProperty*>(pGenerator->m_vProperties[n]))
            if (pCurve->m_pProfileCurve)
                curve.m_pGenerator = pCurve->m_pProfileCurve.get();
    // A value without a record uses preset 1: with 3 records, n = 5 does.
    if (curve.m_pGenerator == nullptr)
        curve.m_pGenerator = &PresetProfileCurve(
            vRecords.size() > static_cast<size_t>(n) ? vRecords[static_cast<size_t>(n)].m_nProfilePreset : 1);
    const SNodeEdit* pEdit = m_pValues[n].FindEdit(m_vEdits);
    if (pEdit != nullptr && pEdit->m_pProfile)
        curve.m_pEdit = pEdit->m_pProfile.get();
    return curve;
}

void ExitOnTemplateMismatch(const char* pszMessage, const std::string& sName)
{
    LumSysApp::PrintMessage(pszMessage, sName.c_str());
    std::exit(-1);
}
