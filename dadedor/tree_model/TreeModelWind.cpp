// The model's side of the wind: its wind object, the shader rebuild request and the current
// wind strength.
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/wind/Fan.h"

void CTreeModel::RequestWindShaderRebuild()
{
    m_bWindShaderRebuild = true;
    InvalidateRenderCaches();
}

std::string CTreeModel::GetWindShaderDefines() const
{
    return m_pFan != nullptr ? m_pFan->GetShaderModeDefines() : std::string();
}

bool CTreeModel::IsWindEnabled() const
{
    return m_pFan != nullptr && m_pFan->IsEnabled();
}

float CTreeModel::GetCurrentWindStrength(bool* pbTimeline) const
{
    const bool bTimeline = m_sTimelineData.m_bWind && m_sTimelineData.m_pWindCurve != nullptr;
    if (pbTimeline != nullptr)
        *pbTimeline = bTimeline;
    if (bTimeline)
    {
        const uint32_t uiEnd = m_sTimelineData.m_uiEndFrame;
        const float x = uiEnd > 0 ? static_cast<float>(m_sTimelineData.m_uiCurrentFrame) / static_cast<float>(uiEnd) : 0.0f;
        return m_sTimelineData.m_pWindCurve->Evaluate(x, nullptr, nullptr);
    }
    return m_windState.m_fEffectiveStrength;
}

void CTreeModel::ResetWindCurves()
{
    for (CGenerator* pGenerator : m_vGenerators)
        if (pGenerator != nullptr)
            pGenerator->ResetWindCurves();
    RequestCompute();
}

void CTreeModel::ScaleWind(float fFactor)
{
    if (m_pFan != nullptr)
        m_pFan->ScaleWind(fFactor);
}
