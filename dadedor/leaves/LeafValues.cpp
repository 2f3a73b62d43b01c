#include "dadedor/leaves/LeafValues.h"

#include <cmath>

#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/SplineProperty.h"

float SLeafValues::Float(int n) const
{
    if (n < 0 || n >= m_nCount)
        return 0.0f;
    const float f = m_pValues[n].GetFloat(m_vEdits);
    return std::isfinite(f) ? f : 0.0f;
}

int32_t SLeafValues::Int(int n) const { return (n >= 0 && n < m_nCount) ? m_pValues[n].GetInt(m_vEdits) : 0; }

bool SLeafValues::Bool(int n) const { return n >= 0 && n < m_nCount && m_pValues[n].GetBool(m_vEdits); }

int32_t SLeafValues::Enum(int n) const
{
    return (n >= 0 && n < m_nCount) ? m_pValues[n].GetIndexOverride(m_vEdits) : 0;
}

SLeafCurve SLeafValues::Curve(int n, const CGenerator* pGenerator, const PropertyRecordTable& vRecords) const
{
    SLeafCurve curve;
    if (n < 0 || n >= m_nCount)
        return curve;
    if (pGenerator != nullptr && static_cast<size_t>(n) < pGenerator->m_vProperties.size())
        if (const auto* pCurve = dynamic_cast<const CSplineProperty*>(pGenerator->m_vProperties[n]))
            if (pCurve->m_pProfileCurve)
                curve.m_pGenerator = pCurve->m_pProfileCurve.get();
    if (curve.m_pGenerator == nullptr)
        curve.m_pGenerator =
            &LeafPresetCurve(vRecords.size() > static_cast<size_t>(n) ? vRecords[static_cast<size_t>(n)].m_nProfilePreset : 1);
    const SNodeEdit* pEdit = m_pValues[n].FindEdit(m_vEdits);
    if (pEdit != nullptr && pEdit->m_pProfile)
        curve.m_pEdit = pEdit->m_pProfile.get();
    return curve;
}
