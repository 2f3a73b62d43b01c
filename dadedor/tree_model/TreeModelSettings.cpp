// The whole-tree settings the Tree node hands to its model. The passes that act on them
// (leaf collision, proxy culling, idle work, levels of detail) run in the model's compute;
// here each operation stores its value and marks what the stored value affects.
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumRandomTable.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

void InvalidateRoot(CTreeModel& model)
{
    if (model.m_pRootNode != nullptr)
        model.m_pRootNode->Invalidate();
    model.RequestCompute();
}

} // namespace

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

void CTreeModel::ResetInteraction(bool bFlagTreeNode)
{
    if (bFlagTreeNode)
        InvalidateRoot(*this);
}

void CTreeModel::SetAutomaticProxyCulling(bool bOn)
{
    m_sTreeSettings.m_bAutomaticProxyCulling = bOn;
}

void CTreeModel::SetProxyCollisionScale(float fScale, bool)
{
    m_sTreeSettings.m_fProxyCollisionScale = fScale;
}

void CTreeModel::SetBranchGeometryType(int nType)
{
    m_sTreeSettings.m_nBranchGeometryType = nType;
    InvalidateRoot(*this);
}

void CTreeModel::SetLeafGeometryType(int nType)
{
    m_sTreeSettings.m_nLeafGeometryType = nType;
    InvalidateRoot(*this);
}

void CTreeModel::SetSubdivisionGeometryType(int nType)
{
    m_sTreeSettings.m_nSubdivisionGeometryType = nType;
    InvalidateRoot(*this);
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

void CTreeModel::ResetToSingleLod()
{
    if (m_pRootNode != nullptr)
        m_sTreeSettings.m_nLodCount = 1;
}

void CTreeModel::SetComputeVertexColors(bool bOn)
{
    m_sTreeSettings.m_bComputeVertexColors = bOn;
    // The generators read the model's own flag; both stay in step.
    m_bComputeVertexColors = bOn;
    if (m_pRootNode != nullptr)
        m_pRootNode->Invalidate();
}

void CTreeModel::OnIdleStep(bool) {}

void CTreeModel::RestoreCulledLeaves() {}

void CTreeModel::RestoreLeafPositions() {}

void CTreeModel::CullProxies() {}

void CTreeModel::RestoreProxies() {}
