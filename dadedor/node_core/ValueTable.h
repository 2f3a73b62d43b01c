#pragma once
// A node's typed values as every kind reads them: the getters of a value and of its profile
// curve, and the preset curves. Plain data and functions; the getters only read, from any thread.
#include <cmath>
#include <cstdint>

#include "dadedor/node_core/NodeValues.h"
#include "dadedor/node_core/PropertyRecord.h"

class CGenerator;
class LumBezierSpline;

// A value's profile curve: the node's edit curve with the generator's curve added when the node
// has one, else the generator's curve alone. Either pointer may be null; Exists() is false when
// both are.
struct SProfileCurve
{
    const LumBezierSpline* m_pGenerator = nullptr;
    const LumBezierSpline* m_pEdit = nullptr;

    bool Exists() const { return m_pGenerator != nullptr || m_pEdit != nullptr; }
    // The value at t (clamped to 0..1 by the curve); 0 without a curve, never NaN.
    float Sample(float t) const;
};

// The preset curve of a code (LumBezierSpline::SetPreset; codes outside the table give 1), built
// once with its sample tables so that any thread may sample it.
const LumBezierSpline& PresetProfileCurve(int nCode);

// A node's values: m_pValues holds m_nCount values whose edits are in m_vEdits. An index outside
// 0..m_nCount-1 gives 0 (false); a float that is not finite gives 0.
struct SNodeValueTable
{
    const SNodeValue* m_pValues;
    int m_nCount;
    const NodeEditTable& m_vEdits;

    // Inline: the builders read values for every node and ring.
    float Float(int n) const
    {
        if (n < 0 || n >= m_nCount)
            return 0.0f;
        const float f = m_pValues[n].GetFloat(m_vEdits);
        return std::isfinite(f) ? f : 0.0f;
    }
    int32_t Int(int n) const { return (n >= 0 && n < m_nCount) ? m_pValues[n].GetInt(m_vEdits) : 0; }
    bool Bool(int n) const { return n >= 0 && n < m_nCount && m_pValues[n].GetBool(m_vEdits); }
    int32_t Enum(int n) const { return (n >= 0 && n < m_nCount) ? m_pValues[n].GetIndexOverride(m_vEdits) : 0; }
    // The profile curve of value n: the generator's (the record's preset curve when the
    // generator has none) with the node's edit curve.
    SProfileCurve Curve(int n, const CGenerator* pGenerator, const PropertyRecordTable& vRecords) const;
};
