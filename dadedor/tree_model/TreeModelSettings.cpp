// Model-wide settings pushed by the Tree node's properties, the timeline and the viewport. Each
// setter stores its value and requests the work it needs; none computes at once.
#include "dadedor/node_core/Node.h"
#include "dadedor/tree_model/TreeModel.h"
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

void CTreeModel::SetBranchGeometryType(uint8_t ucType)
{
    m_ucBranchGeometryType = ucType;
    m_bRenderStateStale = true;
    m_bRenderCachesInvalidate = true;
    RequestRebuild(*this, m_pRootNode);
}

void CTreeModel::SetLeafGeometryType(uint8_t ucType)
{
    RebuildDefaultLeafIndices(ucType != 0);
    m_ucLeafGeometryType = ucType;
    RequestRebuild(*this, m_pRootNode);
}

void CTreeModel::SetSubdivisionGeometryType(uint8_t ucType)
{
    m_ucSubdivisionGeometryType = ucType;
    RequestRebuild(*this, m_pRootNode);
}

void CTreeModel::SetComputeVertexColors(bool bOn)
{
    m_bComputeVertexColors = bOn;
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
