// The model's side of the wind: its wind object, the shader rebuild request, the current wind
// strength and the tree-level wind data.
#include <algorithm>
#include <cmath>

#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodeWind.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/tree_model/ModelDrawState.h"
#include "dadedor/tree_model/ShaderConstants.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumSysApp.h"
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

bool CTreeModel::IsWindAnimating() const
{
    return IsWindEnabled() && m_windState.GetRuntimeBlock() != nullptr;
}

void CTreeModel::AdvanceWindForFrame()
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    const double dNow = pApp != nullptr ? pApp->GetSecondsSinceStart() : 0.0;
    const bool bLightmap = m_pDrawState->m_sRenderModeName.find("_lightmap") != std::string::npos;
    const bool bAnimate = !bLightmap && !m_pDrawState->m_bWindAtRest && IsWindEnabled();
    // During an image sequence the sequence time has advanced the state already.
    if (!m_bImageSequence)
        m_windState.Advance(static_cast<float>(dNow), bAnimate);
    CShaderConstants& cb = g_ShaderConstants;
    cb[319] = static_cast<float>(dNow);
    std::fill(cb.Data() + CShaderConstants::kWindFirst,
              cb.Data() + CShaderConstants::kWindFirst + CShaderConstants::kWindFloats, 0.0f);
    if (bAnimate)
        cb.CopyWindBlock(m_windState.GetRuntimeBlock(), m_windState.GetType());
    // The programs carry the vertex wind code only while the wind animates.
    if (bAnimate != m_pDrawState->m_bWindInPrograms)
    {
        m_pDrawState->m_bWindInPrograms = bAnimate;
        m_pDrawState->m_bProgramsStale = true;
    }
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
    if (m_pRootNode != nullptr)
    {
        for (CGenerator* pGenerator : m_vGenerators)
            if (pGenerator != nullptr)
                pGenerator->ResetWindCurves();
        m_pRootNode->ForEachChildResetValues();
        RequestCompute();
    }
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        pApp->RequestPropertyBarRefresh(true, false);
}

void CTreeModel::ScaleWind(float fFactor)
{
    if (m_pFan != nullptr)
        m_pFan->ScaleWind(fFactor);
}

namespace
{
struct STreeWindData
{
    LumVector3 m_vCentre;            // summed, then averaged
    int m_nCount = 0;
    float m_afScales[4] = {};        // longest branch of wind levels 1 to 4
    float m_fFurther = 0.0f;
};

// A branch node that is not placed (or is removed) stops the walk for its whole subtree; the
// other nodes only pass it on to their children. Branch nodes give the level-1 centre and the
// longest branch of each wind level; leaf kinds (fronds among them) with built geometry give the
// largest side of their boxes.
void GatherTreeWindData(const CNode& node, STreeWindData& data)
{
    if (node.HasKindFlag(NODE_KIND_WIND_BRANCH))
    {
        if (!node.IsPlaced())
            return;
        const int nLevel = WindLevelOf(node);
        if (nLevel == 1)
        {
            data.m_vCentre += node.GetPosition();
            ++data.m_nCount;
        }
        if (nLevel >= 1 && nLevel <= 4)
            data.m_afScales[nLevel - 1] = std::max(data.m_afScales[nLevel - 1], node.GetLength());
    }
    else if (node.HasKindFlag(NODE_KIND_LEAVES) && node.HasSkin() && !node.IsHidden() && !node.IsDeleted())
    {
        const LumBoundingBox& box = node.GetBoundingBox();
        if (box.IsValid())
        {
            const LumVector3 e = box.GetExtent();
            data.m_fFurther = std::max(data.m_fFurther, std::max(std::fabs(e.x), std::max(std::fabs(e.y), std::fabs(e.z))));
        }
    }
    for (const LumDisplayObject* pChild : node.GetChildList())
        if (pChild != nullptr && pChild->IsNode())
            GatherTreeWindData(*static_cast<const CNode*>(pChild), data);
}
}  // namespace

void CTreeModel::UpdateWindFromTree()
{
    STreeWindData data;
    if (m_pRootNode != nullptr)
        GatherTreeWindData(*m_pRootNode, data);
    if (data.m_nCount != 0)
    {
        const float n = static_cast<float>(data.m_nCount);
        data.m_vCentre = {data.m_vCentre.x / n, data.m_vCentre.y / n, data.m_vCentre.z / n};
    }
    for (float& f : data.m_afScales)
        if (f == 0.0f)
            f = 1.0f;

    const int nType = m_windState.GetType();
    if (nType == kWindTypeVfx)
    {
        SWindConfigVfx config = m_windState.GetVfxConfig();
        std::copy(data.m_afScales, data.m_afScales + 4, config.m_afLongestBranch);
        m_windState.SetVfxConfig(config);
    }
    else if (nType == kWindTypeSdk)
    {
        SWindConfigSdk config = m_windState.GetSdkConfig();
        config.m_fLongestBranch1 = data.m_afScales[0];
        config.m_fLargestFrondExtent = data.m_fFurther;
        config.m_vBoundsMin = m_boxModelBounds.m_vecMin;
        config.m_vBoundsMax = m_boxModelBounds.m_vecMax;
        m_windState.SetSdkConfig(config);
    }
    else if (nType >= kWindTypeLegacyCustom && nType <= kWindTypeLegacyPalm)
    {
        SWindConfigLegacy config = m_windState.GetLegacyConfig();
        config.m_vTrunkCentre = data.m_vCentre;
        config.m_fLongestBranch1 = data.m_afScales[0];
        m_windState.SetLegacyConfig(config);
    }
    m_bWindFromTree = false;
}
