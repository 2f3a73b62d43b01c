#include "platform/fbx/FbxReader.h"

#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <map>
#include <memory>

#include "platform/fbx/FbxScene.h"

namespace fbx
{
namespace
{
// A numeric metadata entry of any stored type; false when absent or not a number.
bool MetaNumber(const aiMetadata* pMeta, const char* pszKey, double& dOut)
{
    if (pMeta == nullptr)
        return false;
    for (unsigned i = 0; i < pMeta->mNumProperties; ++i)
    {
        if (std::string(pMeta->mKeys[i].C_Str()) != pszKey || pMeta->mValues[i].mData == nullptr)
            continue;
        const void* p = pMeta->mValues[i].mData;
        switch (pMeta->mValues[i].mType)
        {
        case AI_BOOL: dOut = *static_cast<const bool*>(p) ? 1.0 : 0.0; return true;
        case AI_INT32: dOut = *static_cast<const int32_t*>(p); return true;
        case AI_UINT64: dOut = static_cast<double>(*static_cast<const uint64_t*>(p)); return true;
        case AI_FLOAT: dOut = *static_cast<const float*>(p); return true;
        case AI_DOUBLE: dOut = *static_cast<const double*>(p); return true;
        default: return false;
        }
    }
    return false;
}

int MetaInt(const aiMetadata* pMeta, const char* pszKey, int nDefault)
{
    double d = 0.0;
    return MetaNumber(pMeta, pszKey, d) ? static_cast<int>(d) : nDefault;
}

int64_t MetaTicks(const aiMetadata* pMeta, const char* pszKey, int64_t nDefault)
{
    if (pMeta != nullptr)
        for (unsigned i = 0; i < pMeta->mNumProperties; ++i)
            if (std::string(pMeta->mKeys[i].C_Str()) == pszKey && pMeta->mValues[i].mType == AI_UINT64 &&
                pMeta->mValues[i].mData != nullptr)
                return static_cast<int64_t>(*static_cast<const uint64_t*>(pMeta->mValues[i].mData));
    return nDefault;
}

void ReadSettings(const aiScene& source, GlobalSettings& settings)
{
    const aiMetadata* pMeta = source.mMetaData;
    AxisSystem& axes = settings.m_Axes;
    axes.m_nUpAxis = MetaInt(pMeta, "UpAxis", axes.m_nUpAxis);
    axes.m_nUpSign = MetaInt(pMeta, "UpAxisSign", axes.m_nUpSign);
    axes.m_nFrontAxis = MetaInt(pMeta, "FrontAxis", axes.m_nFrontAxis);
    axes.m_nFrontSign = MetaInt(pMeta, "FrontAxisSign", axes.m_nFrontSign);
    axes.m_nCoordAxis = MetaInt(pMeta, "CoordAxis", axes.m_nCoordAxis);
    axes.m_nCoordSign = MetaInt(pMeta, "CoordAxisSign", axes.m_nCoordSign);
    settings.m_OriginalAxes.m_nUpAxis = MetaInt(pMeta, "OriginalUpAxis", settings.m_OriginalAxes.m_nUpAxis);
    settings.m_OriginalAxes.m_nUpSign = MetaInt(pMeta, "OriginalUpAxisSign", settings.m_OriginalAxes.m_nUpSign);
    MetaNumber(pMeta, "UnitScaleFactor", settings.m_dUnitScaleFactor);
    MetaNumber(pMeta, "OriginalUnitScaleFactor", settings.m_dOriginalUnitScaleFactor);
    const int nMode = MetaInt(pMeta, "FrameRate", static_cast<int>(settings.m_eTimeMode));
    double dCustom = settings.m_dCustomFrameRate;
    MetaNumber(pMeta, "CustomFrameRate", dCustom);
    if (nMode >= 0 && nMode <= static_cast<int>(TimeMode::Frames119_88))
        settings.SetTimeMode(static_cast<TimeMode>(nMode), dCustom);
    settings.m_dCustomFrameRate = dCustom;
    settings.m_nTimeSpanStart = MetaTicks(pMeta, "TimeSpanStart", settings.m_nTimeSpanStart);
    settings.m_nTimeSpanStop = MetaTicks(pMeta, "TimeSpanStop", settings.m_nTimeSpanStop);
}

// assimp keeps column-vector matrices; ours act on row vectors.
Matrix4 FromAssimp(const aiMatrix4x4& a)
{
    Matrix4 m;
    const ai_real* p = &a.a1;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m.At(c, r) = static_cast<double>(p[4 * r + c]);
    return m;
}

Vector3 ToVector(const aiVector3D& v)
{
    return {v.x, v.y, v.z};
}

class CReader
{
public:
    CReader(const aiScene& source, Scene& scene) : m_Source(source), m_Scene(scene) {}

    void Read()
    {
        ReadSettings(m_Source, m_Scene.GetGlobalSettings());
        m_vecMaterials.assign(m_Source.mNumMaterials, nullptr);
        if (const aiNode* pRoot = m_Source.mRootNode)
        {
            // The root's transform is the reader's frame, not a node of the file; meshes on the
            // root itself get a node of their own.
            if (pRoot->mNumMeshes > 0)
                ReadNode(pRoot, m_Scene.GetRootNode(), false);
            for (unsigned i = 0; i < pRoot->mNumChildren; ++i)
                ReadNode(pRoot->mChildren[i], m_Scene.GetRootNode(), true);
            for (const auto& entry : m_vecSkinned)
                ReadBones(entry.first, *entry.second);
        }
        for (unsigned i = 0; i < m_Source.mNumAnimations; ++i)
            ReadAnimation(m_Source.mAnimations[i]);
    }

private:
    SurfacePhong* Material(unsigned uiIndex)
    {
        if (uiIndex >= m_Source.mNumMaterials || m_Source.mMaterials[uiIndex] == nullptr)
            return nullptr;
        if (m_vecMaterials[uiIndex] != nullptr)
            return m_vecMaterials[uiIndex];
        const aiMaterial& source = *m_Source.mMaterials[uiIndex];
        aiString name;
        source.Get(AI_MATKEY_NAME, name);
        SurfacePhong* pMaterial = m_Scene.Create<SurfacePhong>(name.C_Str());
        aiColor3D diffuse;
        if (source.Get(AI_MATKEY_COLOR_DIFFUSE, diffuse) == aiReturn_SUCCESS)
            pMaterial->m_vDiffuse = {diffuse.r, diffuse.g, diffuse.b};
        const std::pair<aiTextureType, const char*> slots[] = {{aiTextureType_DIFFUSE, "DiffuseColor"},
                                                              {aiTextureType_OPACITY, "TransparentColor"},
                                                              {aiTextureType_NORMALS, "NormalMap"}};
        for (const auto& slot : slots)
        {
            aiString path;
            if (source.GetTextureCount(slot.first) == 0 || source.GetTexture(slot.first, 0, &path) != aiReturn_SUCCESS)
                continue;
            FileTexture* pTexture = m_Scene.Create<FileTexture>(path.C_Str());
            pTexture->SetFileName(path.C_Str());
            pTexture->SetRelativeFileName(path.C_Str());
            pMaterial->ConnectTexture(slot.second, pTexture);
        }
        m_vecMaterials[uiIndex] = pMaterial;
        return pMaterial;
    }

    // The node with its attribute, then (with bChildren) its children.
    void ReadNode(const aiNode* pSource, Node* pParent, bool bChildren)
    {
        if (pSource == nullptr)
            return;
        Node* pNode = m_Scene.Create<Node>(pSource->mName.C_Str());
        Vector3 t, r, shear, s;
        double sign = 1.0;
        FromAssimp(pSource->mTransformation).GetElements(t, r, shear, s, sign);
        pNode->SetLclTranslation(t);
        pNode->SetLclRotation(r);
        pNode->SetLclScaling(s);
        pParent->AddChild(pNode);
        m_mapNodes.emplace(pSource->mName.C_Str(), pNode);
        if (pSource->mNumMeshes > 0)
            ReadMeshes(pSource, pNode);
        else
            ReadCamera(pSource, pNode);
        if (bChildren)
            for (unsigned i = 0; i < pSource->mNumChildren; ++i)
                ReadNode(pSource->mChildren[i], pNode, true);
    }

    void ReadCamera(const aiNode* pSource, Node* pNode)
    {
        for (unsigned i = 0; i < m_Source.mNumCameras; ++i)
        {
            const aiCamera* pCamera = m_Source.mCameras[i];
            if (pCamera == nullptr || pCamera->mName != pSource->mName)
                continue;
            Camera* pOut = m_Scene.Create<Camera>(pSource->mName.C_Str());
            pOut->m_dFieldOfView = static_cast<double>(pCamera->mHorizontalFOV) * 180.0 / 3.14159265358979323846;
            pOut->m_dAspectWidth = pCamera->mAspect > 0.0f ? pCamera->mAspect : 1.0;
            pOut->m_dAspectHeight = 1.0;
            pOut->m_dNearPlane = pCamera->mClipPlaneNear;
            pOut->m_dFarPlane = pCamera->mClipPlaneFar;
            if (pCamera->mOrthographicWidth > 0.0f)
            {
                pOut->m_eProjection = ProjectionType::Orthogonal;
                pOut->m_dOrthoZoom = pCamera->mOrthographicWidth;
            }
            pOut->m_vPosition = ToVector(pCamera->mPosition);
            pOut->m_vUpVector = ToVector(pCamera->mUp);
            pOut->m_vInterestPosition = ToVector(pCamera->mPosition + pCamera->mLookAt);
            pNode->SetNodeAttribute(pOut);
            return;
        }
    }

    void ReadMeshes(const aiNode* pSource, Node* pNode)
    {
        Mesh* pMesh = m_Scene.Create<Mesh>(pNode->GetName());
        pMesh->CreateLayer();
        auto* pMaterials = pMesh->CreateElement<LayerElementMaterial>("material");
        pMaterials->SetMappingMode(MappingMode::ByPolygon);
        pMaterials->SetReferenceMode(ReferenceMode::IndexToDirect);
        pMesh->GetLayer(0)->SetMaterials(pMaterials);
        auto* pNormals = pMesh->CreateElement<LayerElementNormal>("normal");
        auto* pUVs = pMesh->CreateElement<LayerElementUV>("uv0");
        auto* pSecondUVs = pMesh->CreateElement<LayerElementUV>("uv1");
        auto* pColors = pMesh->CreateElement<LayerElementVertexColor>("color");
        for (LayerElement* p : std::initializer_list<LayerElement*>{pNormals, pUVs, pSecondUVs, pColors})
        {
            p->SetMappingMode(MappingMode::ByControlPoint);
            p->SetReferenceMode(ReferenceMode::Direct);
        }
        bool bNormals = false, bUVs = false, bSecondUVs = false, bColors = false;

        std::vector<Vector4> points;
        std::vector<const aiMesh*> parts;
        for (unsigned k = 0; k < pSource->mNumMeshes; ++k)
        {
            const unsigned uiMesh = pSource->mMeshes[k];
            if (uiMesh >= m_Source.mNumMeshes || m_Source.mMeshes[uiMesh] == nullptr)
                continue;
            const aiMesh& mesh = *m_Source.mMeshes[uiMesh];
            const int nBase = static_cast<int>(points.size());
            const int nMaterial = pNode->AddMaterial(Material(mesh.mMaterialIndex));
            for (unsigned v = 0; v < mesh.mNumVertices; ++v)
            {
                points.push_back({mesh.mVertices[v].x, mesh.mVertices[v].y, mesh.mVertices[v].z, 1.0});
                const aiVector3D n = mesh.mNormals != nullptr ? mesh.mNormals[v] : aiVector3D();
                pNormals->GetDirectArray().push_back({n.x, n.y, n.z, 1.0});
                const aiVector3D t0 = mesh.mTextureCoords[0] != nullptr ? mesh.mTextureCoords[0][v] : aiVector3D();
                const aiVector3D t1 = mesh.mTextureCoords[1] != nullptr ? mesh.mTextureCoords[1][v] : aiVector3D();
                pUVs->GetDirectArray().push_back({t0.x, t0.y});
                pSecondUVs->GetDirectArray().push_back({t1.x, t1.y});
                const aiColor4D c = mesh.mColors[0] != nullptr ? mesh.mColors[0][v] : aiColor4D(1, 1, 1, 1);
                pColors->GetDirectArray().push_back({c.r, c.g, c.b, c.a});
            }
            bNormals |= mesh.mNormals != nullptr;
            bUVs |= mesh.mTextureCoords[0] != nullptr;
            bSecondUVs |= mesh.mTextureCoords[1] != nullptr;
            bColors |= mesh.mColors[0] != nullptr;
            for (unsigned f = 0; f < mesh.mNumFaces; ++f)
            {
                const aiFace& face = mesh.mFaces[f];
                pMesh->BeginPolygon(nMaterial, -1, -1, false);
                for (unsigned c = 0; c < face.mNumIndices; ++c)
                    if (face.mIndices[c] < mesh.mNumVertices)
                        pMesh->AddPolygon(nBase + static_cast<int>(face.mIndices[c]));
                pMesh->EndPolygon();
            }
            parts.push_back(&mesh);
            m_vecBases.push_back(nBase);
        }
        pMaterials->GetIndexArray().resize(static_cast<size_t>(pMesh->GetPolygonCount()), 0);
        pMesh->InitControlPoints(static_cast<int>(points.size()));
        std::copy(points.begin(), points.end(), pMesh->GetControlPoints());
        if (bNormals)
            pMesh->GetLayer(0)->SetNormals(pNormals);
        if (bUVs)
            pMesh->GetLayer(0)->SetUVs(pUVs);
        if (bColors)
            pMesh->GetLayer(0)->SetVertexColors(pColors);
        if (bSecondUVs)
            pMesh->GetLayer(pMesh->CreateLayer())->SetUVs(pSecondUVs);
        pNode->SetNodeAttribute(pMesh);
        m_vecSkinned.emplace_back(pMesh, std::make_unique<SParts>(SParts{parts, m_vecBases}));
        m_vecBases.clear();
    }

    struct SParts
    {
        std::vector<const aiMesh*> m_vecMeshes;
        std::vector<int> m_vecBases;
    };

    // Bones are read once every node exists, as they name nodes anywhere in the tree.
    void ReadBones(Mesh* pMesh, const SParts& parts)
    {
        Skin* pSkin = nullptr;
        std::map<std::string, Cluster*> clusters;
        for (size_t k = 0; k < parts.m_vecMeshes.size(); ++k)
        {
            const aiMesh& mesh = *parts.m_vecMeshes[k];
            for (unsigned b = 0; b < mesh.mNumBones; ++b)
            {
                const aiBone* pBone = mesh.mBones[b];
                if (pBone == nullptr)
                    continue;
                const auto node = m_mapNodes.find(pBone->mName.C_Str());
                if (node == m_mapNodes.end())
                    continue;
                Cluster*& pCluster = clusters[pBone->mName.C_Str()];
                if (pCluster == nullptr)
                {
                    if (pSkin == nullptr)
                    {
                        pSkin = m_Scene.Create<Skin>("");
                        pMesh->AddDeformer(pSkin);
                    }
                    pCluster = m_Scene.Create<Cluster>("");
                    pCluster->SetLink(node->second);
                    pCluster->SetTransformLinkMatrix(FromAssimp(pBone->mOffsetMatrix).Inverse());
                    pSkin->AddCluster(pCluster);
                }
                for (unsigned w = 0; w < pBone->mNumWeights; ++w)
                    if (pBone->mWeights[w].mVertexId < mesh.mNumVertices)
                        pCluster->AddControlPointIndex(parts.m_vecBases[k] + static_cast<int>(pBone->mWeights[w].mVertexId),
                                                       pBone->mWeights[w].mWeight);
            }
        }
    }

    void ReadAnimation(const aiAnimation* pAnimation)
    {
        if (pAnimation == nullptr)
            return;
        AnimStack* pStack = m_Scene.CreateInScene<AnimStack>(pAnimation->mName.C_Str());
        if (pAnimation->mTicksPerSecond > 0.0)
            pStack->m_nLocalStop = static_cast<int64_t>(
                std::llround(pAnimation->mDuration / pAnimation->mTicksPerSecond * static_cast<double>(kTicksPerSecond)));
        pStack->m_nReferenceStop = pStack->m_nLocalStop;
        pStack->AddLayer(m_Scene.Create<AnimLayer>("BaseLayer"));
    }

    const aiScene& m_Source;
    Scene& m_Scene;
    std::vector<SurfacePhong*> m_vecMaterials;
    std::multimap<std::string, Node*> m_mapNodes;
    std::vector<std::pair<Mesh*, std::unique_ptr<SParts>>> m_vecSkinned;
    std::vector<int> m_vecBases;
};
}  // namespace

bool ReadFile(const std::string& path, Scene& scene, std::string& error)
{
    Assimp::Importer importer;
    importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_PRESERVE_PIVOTS, false);
    const aiScene* pSource = importer.ReadFile(path, 0);
    if (pSource == nullptr)
    {
        error = importer.GetErrorString();
        if (error.empty())
            error = "the file could not be read";
        return false;
    }
    CReader(*pSource, scene).Read();
    return true;
}

} // namespace fbx
