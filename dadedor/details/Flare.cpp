#include "dadedor/details/Flare.h"

#include <cmath>

#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodeValues.h"
#include "lumcommon_source/LumBezierSpline.h"

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;

// The profile at t: the value record's edit curve with the given curve added, else the
// given curve alone (1 without any).
float SampleProfile(const SNodeValue* pValue, const LumBezierSpline* pCurve, const CNode* pNode, float t)
{
    const SNodeEdit* pEdit = (pValue != nullptr && pNode != nullptr) ? pValue->FindEdit(pNode->GetEdits()) : nullptr;
    if (pEdit != nullptr && pEdit->m_pProfile)
        return pEdit->m_pProfile->SampleValue(t, pCurve);
    return pCurve != nullptr ? pCurve->SampleValue(t) : 1.0f;
}

}  // namespace

float SFlare::Evaluate(float a, float h, const SNodeValue* pWidthValue, const LumBezierSpline* pWidthCurve,
                       const SNodeValue* pHeightValue, const LumBezierSpline* pHeightCurve, const CNode* pNode,
                       float o, float n) const
{
    const float x = a + kTwoPi * n;
    // The distance around the circle; fmod keeps huge or non-finite angles from looping.
    float g = std::fmod(std::fabs(x - m_fAngle), kTwoPi);
    if (g > kPi)
        g = kTwoPi - g;
    if (!(m_fHalfWidth > g) || m_fHeight == 0.0f)
        return 0.0f;
    const float q = 1.0f - h / m_fHeight;
    if (!(q > 0.0f))
        return 0.0f;
    const float w = g / m_fHalfWidth;
    const float W = (1.0f - w) * SampleProfile(pWidthValue, pWidthCurve, pNode, std::fabs(w));
    float p = 1.0f - q;
    p = p < 0.0f ? 0.0f : (p > 1.0f ? 1.0f : p);
    const float V = SampleProfile(pHeightValue, pHeightCurve, pNode, p) * q;
    const float f = (W - o) * m_fLength * V;
    return std::isfinite(f) ? f : 0.0f;
}
