// The model's ambient occlusion without GL: the vertex lists it writes, the writes from the grid
// and the clear. Uploads go through the installed draw hooks.
#include "dadedor/assets/Assets.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/MeshRenderBuffer.h"
#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/tree_model/AmbientOcclusion.h"
#include "dadedor/tree_model/ModelDrawState.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumSysApp.h"

// Gathers the vertex arrays that take occlusion values, then either fills them from the stored
// grid or clears them and drops the grid. Filling and clearing share one walk over the generators
// and forces, so both reach the same vertices, and both then pass the render buffers to the draw
// hooks for upload. The grid and its size are the shared state: with no grid or a size of 0, an
// update returns before it touches a vertex.
void CTreeModel::CollectOcclusionTargets(std::vector<SOcclusionTarget>& vTargets,
                                         std::vector<CMeshRenderBuffer*>& vBuffers) const
{
    // Entry i of these two lists belongs to vBuffers[i], so vBuffers has to come in empty, as both
    // callers pass it.
    std::vector<uint32_t> vMaterials;
    std::vector<bool> vAnchored;
    for (CGenerator* pGenerator : m_vGenerators)
        if (pGenerator != nullptr)
            pGenerator->CollectOcclusionGeometry(vBuffers, vMaterials, vAnchored);
    auto twoSided = [this](int64_t nMaterial) {
        const SMaterialAsset* pMaterial = m_pAssets->GetMaterial(static_cast<int32_t>(nMaterial));
        // A material that is not found counts as two-sided.
        return pMaterial == nullptr || pMaterial->m_bTwoSided;
    };
    for (size_t i = 0; i < vBuffers.size(); ++i)
    {
        CMeshRenderBuffer& buffer = *vBuffers[i];
        SOcclusionTarget target;
        // An attached skin takes the values in its own vertices instead of the buffer's bytes. A
        // skin without an array stays in the list with a count of 0.
        if (buffer.m_pAttachedSkin != nullptr)
        {
            target.m_pVertices = reinterpret_cast<uint8_t*>(buffer.m_pAttachedSkin->m_pVertices);
            target.m_uiCount = target.m_pVertices != nullptr ? buffer.m_pAttachedSkin->m_uiNumVertices : 0;
        }
        else
        {
            target.m_pVertices = buffer.m_vVertices.data();
            target.m_uiCount = buffer.m_vVertices.size() / CMeshRenderBuffer::kVertexBytes;
        }
        target.m_bAnchored = vAnchored[i];
        target.m_bTwoSided = twoSided(vMaterials[i]);
        vTargets.push_back(target);
    }
    // Mesh forces have no render buffer of their own: their skins take the values.
    for (CForceObject* pForce : m_vForces)
    {
        if (pForce == nullptr)
            continue;
        std::vector<const CNodeSkin*> vSkins;
        std::vector<int32_t> vForceMaterials;
        std::vector<bool> vFlags;
        std::vector<LumMatrix4> vMatrices;
        pForce->CollectMeshGeometry(vSkins, vForceMaterials, vFlags, vMatrices);
        for (size_t i = 0; i < vSkins.size(); ++i)
        {
            SOcclusionTarget target;
            target.m_pVertices = reinterpret_cast<uint8_t*>(const_cast<CNodeSkin*>(vSkins[i])->m_pVertices);
            target.m_uiCount = target.m_pVertices != nullptr ? vSkins[i]->m_uiNumVertices : 0;
            target.m_bAnchored = vFlags[i];
            target.m_bTwoSided = twoSided(vForceMaterials[i]);
            // Each force skin brings its own matrix, while the buffer targets above leave m_bWorld
            // at its default.
            target.m_bWorld = true;
            target.m_matWorld = vMatrices[i];
            vTargets.push_back(target);
        }
    }
}

void CTreeModel::UpdateAmbientOcclusion()
{
    const int n = m_nOcclusionGridSize;
    if (n == 0 || m_vOcclusionGrid.empty())
        return;
    // The grid is laid over a box made from the statistics' bounds, so dirty statistics are
    // refreshed first; otherwise the values would be mapped to the old extent.
    if (m_pDrawState->m_bStatisticsDirty)
        UpdateStatistics();
    LumVector3 vecMin, vecSize;
    if (!OcclusionMappingBox(m_pDrawState->m_sStatistics.GetBounds(), vecMin, vecSize))
        return;
    std::vector<SOcclusionTarget> vTargets;
    std::vector<CMeshRenderBuffer*> vBuffers;
    CollectOcclusionTargets(vTargets, vBuffers);
    WriteOcclusionToVertices(vTargets, m_vOcclusionGrid, n, vecMin, vecSize);
    CModelDrawHooks::Get().UploadVertices(vBuffers);
}

void CTreeModel::ClearAmbientOcclusion()
{
    // With the grid gone, a later UpdateAmbientOcclusion returns at its first test and cannot
    // write the old values back.
    m_vOcclusionGrid.clear();
    m_nOcclusionGridSize = 0;
    std::vector<SOcclusionTarget> vTargets;
    std::vector<CMeshRenderBuffer*> vBuffers;
    CollectOcclusionTargets(vTargets, vBuffers);
    ClearOcclusionOfVertices(vTargets);
    CModelDrawHooks::Get().UploadVertices(vBuffers);
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        pApp->RequestUpdate();
}
