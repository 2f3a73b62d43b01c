// Model-wide settings pushed by the Tree node's properties, the timeline and the viewport. Each
// setter stores its value and requests the work it needs; none computes at once.
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumRandomTable.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

// The shared tail of the geometry-type setters.
void RequestRebuild(CTreeModel& model, CNode* pRoot)
{
    if (pRoot != nullptr)
        pRoot->Invalidate();
    model.RequestCompute();
    if (LumSysApp* pApp = LumSysApp::GetInstance())
    {
        pApp->RequestUpdate();
        pApp->RequestPropertyBarRefresh(true, false);
    }
}

} // namespace

void CTreeModel::SetBranchGeometryType(int nType)
{
    m_sTreeSettings.m_nBranchGeometryType = nType;
    m_bRenderStateStale = true;
    m_bRenderCachesInvalidate = true;
    RequestRebuild(*this, m_pRootNode);
}

void CTreeModel::SetLeafGeometryType(int nType)
{
    RebuildDefaultLeafIndices(nType != 0);
    m_sTreeSettings.m_nLeafGeometryType = nType;
    RequestRebuild(*this, m_pRootNode);
}

void CTreeModel::SetSubdivisionGeometryType(int nType)
{
    m_sTreeSettings.m_nSubdivisionGeometryType = nType;
    RequestRebuild(*this, m_pRootNode);
}

void CTreeModel::SetComputeVertexColors(bool bOn)
{
    m_bComputeVertexColors = bOn;
    m_sTreeSettings.m_bComputeVertexColors = bOn;
    if (m_pRootNode != nullptr)
        m_pRootNode->Invalidate();
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        pApp->RequestUpdate();
}

void CTreeModel::ResetToSingleLod()
{
    if (m_pRootNode == nullptr)
        return;
    m_bLodCachesStale = false;
    m_nLodCount = 1;
}

void CTreeModel::SetPreviewLod(int nLod)
{
    if (nLod == m_nPreviewLod)
        return;
    m_nPreviewLod = nLod;
    m_bRenderStateStale = true;
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        pApp->RequestUpdate();
}

void CTreeModel::SetCurrentFrame(uint32_t uiFrame)
{
    m_sTimelineData.m_uiCurrentFrame = uiFrame;
    if (m_sTimelineData.m_bGrowth)
    {
        RequestCompute();
        m_bRenderStateStale = true;
        m_bRenderCachesInvalidate = true;
    }
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        pApp->RequestUpdate();
}

// ---------------------------------------------------------------------------------------------
// Leaf collision, proxies, randomising, idle work

void CTreeModel::SetLeafCullTolerance(float fValue)
{
    m_sTreeSettings.m_fLeafCullTolerance = fValue;
}

void CTreeModel::SetLeafSpreadFactor(float fValue)
{
    m_sTreeSettings.m_fLeafSpreadFactor = fValue;
}

void CTreeModel::SetLeafCollisionAutomatic(int nMode)
{
    m_sTreeSettings.m_nLeafCollisionAutomatic = nMode;
}

void CTreeModel::SetLeafCollisionEnabled(bool bOn)
{
    m_sTreeSettings.m_bLeafCollisionEnabled = bOn;
}

void CTreeModel::SetLeafCollisionStyle(int nStyle)
{
    m_sTreeSettings.m_nLeafCollisionStyle = nStyle;
}

void CTreeModel::SetAutomaticProxyCulling(bool bOn)
{
    m_sTreeSettings.m_bAutomaticProxyCulling = bOn;
}

void CTreeModel::SetProxyCollisionScale(float fScale, bool)
{
    m_sTreeSettings.m_fProxyCollisionScale = fScale;
}

void CTreeModel::RandomizeAll(int nSeed)
{
    SylvaSrand(static_cast<uint32_t>(nSeed));
    for (CGenerator* pGenerator : m_vGenerators)
        pGenerator->Randomize(nullptr);
    RequestCompute();
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        pApp->RequestUpdate();
}

void CTreeModel::OnIdleStep(bool) {}

void CTreeModel::RestoreCulledLeaves() {}

void CTreeModel::RestoreLeafPositions() {}

void CTreeModel::CullProxies() {}

void CTreeModel::RestoreProxies() {}
