/*
 * Sets up the export geometry, takes in the chunks, bones and collision objects that gathering
 * delivers, and tears them down again, including the temporary files on disk. Gathering appends to
 * the containers, and a chunk may be changed or split in two on the way in, so later steps see
 * index ranges and seam data already settled. Growth animation calls Reset without materials and
 * gathers again for each frame, while destruction clears everything. The material lookups at the
 * end serve game exports and two-sidedness.
 */
#include "dadedor/tree_geometry/TreeGeometry.h"

#include <cstdio>
#include <filesystem>

#include "dadedor/assets/Assets.h"
#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/tree_geometry/ExportTextures.h"
#include "dadedor/tree_model/TreeModel.h"

namespace
{
int ModelWindType(const CTreeModel* pModel)
{
    return pModel != nullptr ? pModel->m_nWindStateType : 0;
}

// Identity, then the swap of Y and Z, the axis flips (negated columns) and the scale.
LumMatrix3 BuildExportMatrix(const SExportSettings& settings)
{
    // Flips come after the swap and scale whole columns, so with row vectors they act on the
    // exported axes. With FlipX and a scale of 2, column 0 is multiplied by -2 and the others by
    // 2.
    LumMatrix3 m;
    if (settings.m_bTransformSwapYZ)
        m.RotateX(-90.0f);
    const float afFlip[3] = {settings.m_bTransformFlipX ? -1.0f : 1.0f, settings.m_bTransformFlipY ? -1.0f : 1.0f,
                             settings.m_bTransformFlipZ ? -1.0f : 1.0f};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m.At(r, c) *= afFlip[c];
    for (float& f : m.m_af)
        f *= settings.m_fTransformScale;
    return m;
}
}  // namespace

// The matrix is built once here, so later changes to the transform fields of m_Settings do not
// reach it.
CTreeGeometry::CTreeGeometry(CTreeModel* pTreeModel, const SExportSettings& settings)
    : m_Settings(settings),
      m_matExport(BuildExportMatrix(settings)),
      m_pTreeModel(pTreeModel),
      m_PrevWindState(ModelWindType(pTreeModel)),
      m_WindState(ModelWindType(pTreeModel)),
      m_pWindEvaluator(&GetDefaultWindEvaluator())
{
}

CTreeGeometry::~CTreeGeometry()
{
    // Member destructors would free only memory; this call also deletes the temporary files and
    // the bake folder.
    Reset(true);
}

void CTreeGeometry::Reset(bool bWithMaterials)
{
    m_RootObject.Clear();
    if (bWithMaterials)
    {
        // The names go first because they hold pointers into m_mapMaterials.
        m_mapMaterialNames.clear();
        m_mapMaterials.clear();
        m_mapBakedMaterials.clear();
    }
    m_mapBones.clear();
    m_vecCollisionObjects.clear();
    m_vecChunks.clear();
    m_mapBakeGroups.clear();
    for (const std::string& path : m_vecTempFiles)
        std::remove(path.c_str());
    m_vecTempFiles.clear();
    m_sBakeBaseName.clear();
    m_mapBakeSources.clear();
    // The private bake folder goes with whatever was left in it.
    if (!m_sBakeFolder.empty())
    {
        std::error_code error;
        std::filesystem::remove_all(m_sBakeFolder, error);
        m_sBakeFolder.clear();
    }
}

void CTreeGeometry::AddChunk(const SGeometryChunk& chunkIn)
{
    m_vecChunks.push_back(chunkIn);
    SGeometryChunk& chunk = m_vecChunks.back();
    chunk.m_nLod = m_Settings.m_nCurrentLod;
    if (chunk.m_pMesh != nullptr)
    {
        // A start of -1 means the whole mesh: 300 indices give the range 0 to 300. A range set by
        // the caller is kept.
        if (chunk.m_nTriangleStart == -1)
        {
            chunk.m_nTriangleStart = 0;
            chunk.m_nTriangleEnd = static_cast<int32_t>(chunk.m_pMesh->m_uiNumIndices);
        }
        if (chunk.m_nQuadStart == -1)
        {
            chunk.m_nQuadStart = 0;
            chunk.m_nQuadEnd = static_cast<int32_t>(chunk.m_pMesh->m_uiNumQuadIndices);
        }
    }
    if (chunk.m_pSeamMesh == nullptr)
        return;
    if (!m_Settings.m_bIncludeBranchSeamBlending)
    {
        chunk.m_nSeamMaterialId = -1;
        chunk.m_pSeamMesh = nullptr;
        return;
    }
    // Here the seam stays on its chunk, to be blended in a second pass when the object is built.
    if (!m_Settings.m_bGameExport && m_Settings.m_bTextureUnwrapUVs)
        return;

    // Split the seam-blend part off into a chunk of its own.
    SGeometryChunk seam = chunk;
    seam.m_nMaterialId = chunk.m_nSeamMaterialId;
    seam.m_pMesh = chunk.m_pSeamMesh;
    seam.m_nPart = -1;
    // Unset again so that the nested call fills the ranges from the seam mesh, not from the branch
    // mesh copied above.
    seam.m_nTriangleStart = seam.m_nTriangleEnd = -1;
    seam.m_nQuadStart = seam.m_nQuadEnd = -1;
    seam.m_nSeamMaterialId = 0;
    // Ends the recursion: the nested call returns early when there is no seam mesh.
    seam.m_pSeamMesh = nullptr;
    seam.m_pNodeValue = nullptr;
    seam.m_pGeneratorCurve = nullptr;
    seam.m_pSpine = nullptr;
    chunk.m_nSeamMaterialId = -1;
    chunk.m_pSeamMesh = nullptr;
    AddChunk(seam);  // chunk may dangle after this push
}

void CTreeGeometry::AddBone(int32_t nId, int32_t nParentId, const LumVector3& start, const LumVector3& end,
                            float fRadius, float fMass, CNode* pOwner)
{
    SExportBone& bone = m_mapBones[nId];
    bone.m_nId = nId;
    bone.m_nParentId = nParentId;
    bone.m_pNode = pOwner;
    bone.m_vecStart = start;
    bone.m_vecEnd = end;
    bone.m_fRadius = fRadius;
    bone.m_fMass = fMass;
    // A replaced bone may carry old children; FinalizeBones fills the list later.
    bone.m_vecChildren.clear();
}

void CTreeGeometry::AddCollisionObject(const SExportCollisionObject& object)
{
    m_vecCollisionObjects.push_back(object);
}

int CTreeGeometry::GetModelWindType() const
{
    return ModelWindType(m_pTreeModel);
}

bool CTreeGeometry::IsMaterialTwoSided(int32_t nMaterialId) const
{
    if (m_pTreeModel == nullptr || m_pTreeModel->m_pAssets == nullptr)
        return false;
    const SMaterialAsset* pMaterial = m_pTreeModel->m_pAssets->GetMaterial(nMaterialId);
    return pMaterial != nullptr && pMaterial->m_bTwoSided;
}

int32_t CTreeGeometry::GameMaterialId(int32_t nMaterialId) const
{
    if (!m_Settings.m_bGameExport)
        return nMaterialId;
    const auto it = m_mapBakedMaterials.find(static_cast<uint32_t>(nMaterialId));
    if (it == m_mapBakedMaterials.end())
        return nMaterialId;
    // Without splitting, every baked material becomes 12346; with it, two-sided ones become 12346
    // and the rest 12345.
    return (!m_Settings.m_bTextureUnwrapSplitMergedMaterials || it->second) ? 12346 : 12345;
}
