/*
 * Turns a file on disk into a Scene, passing one in-memory copy of its bytes through stages that
 * can each refuse it with a reason. ReadFile loads the bytes, checks the record layout of a binary
 * file, has a separate helper process read the same bytes, and only then imports them here on a
 * thread of its own. The helper goes first so that a crash or an endless read in assimp ends that
 * process and not this one. CReader then copies the assimp scene into ours: settings, nodes with
 * meshes or cameras, skin bones, and animation stacks for files that are not binary. For binary
 * files ReadCameraRecords works on the raw bytes afterwards.
 */
#include "platform/fbx/FbxReader.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>

#include "platform/fbx/FbxCameraRecords.h"
#include "platform/fbx/FbxImport.h"
#include "platform/fbx/FbxScene.h"

#include <zlib.h>

// The environment of this process, handed on to the helper by posix_spawn.
extern char** environ;

namespace fbx
{
namespace
{
// A numeric metadata entry of any stored type; false when absent or not a number.
bool MetaNumber(const aiMetadata* pMeta, const char* pszKey, double& dOut)
{
    // On false dOut is left as it was, so a caller can preload it with a default and ignore the
    // result, as ReadSettings does for the unit scale factors.
    if (pMeta == nullptr)
        return false;
    for (unsigned i = 0; i < pMeta->mNumProperties; ++i)
    {
        // An entry without data is passed over and the search goes on, while the first entry with
        // data decides: if its type is not one of the five below, the answer is false even when a
        // later entry has the same key.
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

// Goes through double, which holds every 32-bit integer exactly; a fractional value is cut toward
// zero, so 2.9 gives 2.
int MetaInt(const aiMetadata* pMeta, const char* pszKey, int nDefault)
{
    double d = 0.0;
    return MetaNumber(pMeta, pszKey, d) ? static_cast<int>(d) : nDefault;
}

// Reads 64-bit times without the detour through double in MetaNumber, which would round values
// beyond 2^53. The entry is stored unsigned but carries a signed time: a stored 2^64 - 1 comes
// back as -1. Entries of another type are ignored and the default stands.
int64_t MetaTicks(const aiMetadata* pMeta, const char* pszKey, int64_t nDefault)
{
    if (pMeta != nullptr)
        for (unsigned i = 0; i < pMeta->mNumProperties; ++i)
            if (std::string(pMeta->mKeys[i].C_Str()) == pszKey && pMeta->mValues[i].mType == AI_UINT64 &&
                pMeta->mValues[i].mData != nullptr)
                return static_cast<int64_t>(*static_cast<const uint64_t*>(pMeta->mValues[i].mData));
    return nDefault;
}

// Each value is read with its present setting as the default, so an entry the file lacks leaves
// the setting unchanged.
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
    // The number comes from the file, so it is held to the range of TimeMode before the cast;
    // outside it the present mode stays.
    if (nMode >= 0 && nMode <= static_cast<int>(TimeMode::Frames119_88))
        settings.SetTimeMode(static_cast<TimeMode>(nMode), dCustom);
    // Stored on its own as well, so that the custom rate is kept even when the mode was out of
    // range and SetTimeMode was not called.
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

// Finite, with a 3x3 part that can be inverted.
bool IsInvertible(const Matrix4& m)
{
    for (double d : m.m)
        if (!std::isfinite(d))
            return false;
    const double det = m.At(0, 0) * (m.At(1, 1) * m.At(2, 2) - m.At(1, 2) * m.At(2, 1)) -
                       m.At(0, 1) * (m.At(1, 0) * m.At(2, 2) - m.At(1, 2) * m.At(2, 0)) +
                       m.At(0, 2) * (m.At(1, 0) * m.At(2, 1) - m.At(1, 1) * m.At(2, 0));
    // The limit grows with the cube of the largest entry, as the determinant does, so a small
    // uniform scale is not mistaken for a singular matrix: at scale 0.001 the determinant is 1e-9
    // and the limit 1e-21. Scaling (1, 1, 0) has determinant 0 and fails, and an all-zero part
    // fails on scale > 0.
    double scale = 0.0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            scale = std::max(scale, std::fabs(m.At(r, c)));
    return std::isfinite(det) && scale > 0.0 && std::fabs(det) > 1e-12 * scale * scale * scale;
}

Vector3 ToVector(const aiVector3D& v)
{
    return {v.x, v.y, v.z};
}

// Copies one assimp scene into a Scene. It keeps plain pointers into the source, so the assimp
// importer must outlive the call to Read. Read is meant to run once per object, as the maps and
// lists below gather state over the whole walk.
class CReader
{
public:
    // bAnimations: one animation stack per assimp animation (files whose records give the
    // stacks read them from there).
    CReader(const aiScene& source, Scene& scene, bool bAnimations)
        : m_Source(source), m_Scene(scene), m_bAnimations(bAnimations)
    {
    }

    void Read()
    {
        ReadSettings(m_Source, m_Scene.GetGlobalSettings());
        // One empty slot per source material; Material indexes this list, so it must have its size
        // before the first mesh is read.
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
        for (unsigned i = 0; m_bAnimations && i < m_Source.mNumAnimations; ++i)
            ReadAnimation(m_Source.mAnimations[i]);
    }

private:
    // Makes the material on first use and returns the same object for later meshes with that
    // index, so meshes share it. Null comes back for an index out of range, a missing entry, or
    // assimp's default material.
    SurfacePhong* Material(unsigned uiIndex)
    {
        if (uiIndex >= m_Source.mNumMaterials || m_Source.mMaterials[uiIndex] == nullptr)
            return nullptr;
        if (m_vecMaterials[uiIndex] != nullptr)
            return m_vecMaterials[uiIndex];
        const aiMaterial& source = *m_Source.mMaterials[uiIndex];
        aiString name;
        source.Get(AI_MATKEY_NAME, name);
        // assimp's stand-in for a mesh without a material is no material of the file.
        if (std::string(name.C_Str()) == AI_DEFAULT_MATERIAL_NAME)
            return nullptr;
        SurfacePhong* pMaterial = m_Scene.Create<SurfacePhong>(name.C_Str());
        aiColor3D diffuse;
        if (source.Get(AI_MATKEY_COLOR_DIFFUSE, diffuse) == aiReturn_SUCCESS)
            pMaterial->m_vDiffuse = {diffuse.r, diffuse.g, diffuse.b};
        // Only the first texture of each kind is taken, and it is connected under the property
        // name given here.
        const std::pair<aiTextureType, const char*> slots[] = {{aiTextureType_DIFFUSE, "DiffuseColor"},
                                                              {aiTextureType_OPACITY, "TransparentColor"},
                                                              {aiTextureType_NORMALS, "NormalMap"}};
        for (const auto& slot : slots)
        {
            aiString path;
            if (source.GetTextureCount(slot.first) == 0 || source.GetTexture(slot.first, 0, &path) != aiReturn_SUCCESS)
                continue;
            FileTexture* pTexture = m_Scene.Create<FileTexture>(path.C_Str());
            // assimp gives a single path, so it serves as both the absolute and the relative name.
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
        // The node is attached to its parent and entered in m_mapNodes before its children are
        // visited. The recursion goes as deep as the node tree, which takes stack on the calling
        // thread.
        Node* pNode = m_Scene.Create<Node>(pSource->mName.C_Str());
        Vector3 t, r, shear, s;
        double sign = 1.0;
        FromAssimp(pSource->mTransformation).GetElements(t, r, shear, s, sign);
        pNode->SetLclTranslation(t);
        pNode->SetLclRotation(r);
        pNode->SetLclScaling(s);
        pParent->AddChild(pNode);
        m_mapNodes.emplace(pSource->mName.C_Str(), pNode);
        // A node gets one attribute: meshes come first, and a camera is looked for only where
        // there are none.
        if (pSource->mNumMeshes > 0)
            ReadMeshes(pSource, pNode);
        else
            ReadCamera(pSource, pNode);
        if (bChildren)
            for (unsigned i = 0; i < pSource->mNumChildren; ++i)
                ReadNode(pSource->mChildren[i], pNode, true);
    }

    // assimp keeps cameras apart from the tree and ties them to nodes by name alone. The first
    // camera with the node's name is used; with no match the node stays without an attribute.
    void ReadCamera(const aiNode* pSource, Node* pNode)
    {
        for (unsigned i = 0; i < m_Source.mNumCameras; ++i)
        {
            const aiCamera* pCamera = m_Source.mCameras[i];
            if (pCamera == nullptr || pCamera->mName != pSource->mName)
                continue;
            Camera* pOut = m_Scene.Create<Camera>(pSource->mName.C_Str());
            // Radians to degrees: about 0.7854 becomes 45.
            pOut->m_dFieldOfView = static_cast<double>(pCamera->mHorizontalFOV) * 180.0 / 3.14159265358979323846;
            // The aspect is kept as width to 1, and an aspect of 0, which assimp uses for an
            // unknown one, counts as square. With an aspect of 2 the film height below becomes
            // half the film width.
            pOut->m_dAspectWidth = pCamera->mAspect > 0.0f ? pCamera->mAspect : 1.0;
            pOut->m_dAspectHeight = 1.0;
            // assimp's angle is across the picture: a film of the picture's shape keeps it so.
            pOut->m_dFilmHeight = pOut->m_dFilmWidth / pOut->m_dAspectWidth;
            pOut->m_dFilmAspectRatio = pOut->m_dAspectWidth;
            pOut->m_dNearPlane = pCamera->mClipPlaneNear;
            pOut->m_dFarPlane = pCamera->mClipPlaneFar;
            if (pCamera->mOrthographicWidth > 0.0f)
            {
                pOut->m_eProjection = ProjectionType::Orthogonal;
                pOut->m_dOrthoZoom = pCamera->mOrthographicWidth;
            }
            pOut->m_vPosition = ToVector(pCamera->mPosition);
            pOut->m_vUpVector = ToVector(pCamera->mUp);
            // mLookAt is a direction, while the interest position is a point, so the two are
            // added: a camera at (0, 2, 5) looking along (0, 0, -1) gets (0, 2, 4).
            pOut->m_vInterestPosition = ToVector(pCamera->mPosition + pCamera->mLookAt);
            pNode->SetNodeAttribute(pOut);
            return;
        }
    }

    // Joins all assimp meshes of a node into one Mesh, since assimp splits geometry by material.
    // The points of the parts are laid end to end, and each polygon keeps its part's material
    // index. With parts of 4 and 3 vertices the bases are 0 and 4, so index 2 of the second part
    // becomes point 6.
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
        // These record whether at least one part brings the data. The element arrays are filled
        // either way, but an element is set on a layer only when its flag is true.
        bool bNormals = false, bUVs = false, bSecondUVs = false, bColors = false;

        // Gathered here first because the number of control points is known only after the last
        // part.
        std::vector<Vector4> points;
        std::vector<const aiMesh*> parts;
        for (unsigned k = 0; k < pSource->mNumMeshes; ++k)
        {
            const unsigned uiMesh = pSource->mMeshes[k];
            // A skipped mesh enters neither parts nor m_vecBases, which keeps the two lists in
            // step.
            if (uiMesh >= m_Source.mNumMeshes || m_Source.mMeshes[uiMesh] == nullptr)
                continue;
            const aiMesh& mesh = *m_Source.mMeshes[uiMesh];
            const int nBase = static_cast<int>(points.size());
            const int nMaterial = pNode->AddMaterial(Material(mesh.mMaterialIndex));
            for (unsigned v = 0; v < mesh.mNumVertices; ++v)
            {
                points.push_back({mesh.mVertices[v].x, mesh.mVertices[v].y, mesh.mVertices[v].z, 1.0});
                // A part without normals, texture coordinates or colors still adds one entry per
                // vertex: zeros, or white for colors. The arrays are mapped by control point, so a
                // gap would shift the values of every later part.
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
                // Indices beyond the part's vertices are left out, since after adding nBase they
                // would point into another part or past the end. Such a polygon ends up with fewer
                // corners.
                for (unsigned c = 0; c < face.mNumIndices; ++c)
                    if (face.mIndices[c] < mesh.mNumVertices)
                        pMesh->AddPolygon(nBase + static_cast<int>(face.mIndices[c]));
                pMesh->EndPolygon();
            }
            parts.push_back(&mesh);
            m_vecBases.push_back(nBase);
        }
        // Mapping by polygon needs one index per polygon. Entries already present are kept, and
        // missing ones are filled with 0.
        pMaterials->GetIndexArray().resize(static_cast<size_t>(pMesh->GetPolygonCount()), 0);
        // The control points must have their full number before the copy, which writes straight
        // into the mesh's own array.
        pMesh->InitControlPoints(static_cast<int>(points.size()));
        std::copy(points.begin(), points.end(), pMesh->GetControlPoints());
        if (bNormals)
            pMesh->GetLayer(0)->SetNormals(pNormals);
        if (bUVs)
            pMesh->GetLayer(0)->SetUVs(pUVs);
        if (bColors)
            pMesh->GetLayer(0)->SetVertexColors(pColors);
        // The second set goes on a new layer, because the UV place of layer 0 belongs to the first
        // set.
        if (bSecondUVs)
            pMesh->GetLayer(pMesh->CreateLayer())->SetUVs(pSecondUVs);
        pNode->SetNodeAttribute(pMesh);
        // SParts takes a copy of the bases, so the member can be emptied for the next node.
        // Without the clear below, the next mesh would start with this one's bases and its bones
        // would move the wrong points.
        m_vecSkinned.emplace_back(pMesh, std::make_unique<SParts>(SParts{parts, m_vecBases}));
        m_vecBases.clear();
    }

    // What ReadBones needs to find a part's points in the joined mesh. Both lists have the same
    // length: entry k of m_vecBases is the first control point of mesh k. The meshes belong to the
    // assimp scene.
    struct SParts
    {
        std::vector<const aiMesh*> m_vecMeshes;
        std::vector<int> m_vecBases;
    };

    // Bones are read once every node exists, as they name nodes anywhere in the tree.
    void ReadBones(Mesh* pMesh, const SParts& parts)
    {
        // Made at the first usable bone, so a mesh without one gets no deformer.
        Skin* pSkin = nullptr;
        // Keyed by bone name: a bone that appears in several parts of the mesh feeds one cluster,
        // instead of one for each part.
        std::map<std::string, Cluster*> clusters;
        for (size_t k = 0; k < parts.m_vecMeshes.size(); ++k)
        {
            const aiMesh& mesh = *parts.m_vecMeshes[k];
            for (unsigned b = 0; b < mesh.mNumBones; ++b)
            {
                const aiBone* pBone = mesh.mBones[b];
                if (pBone == nullptr)
                    continue;
                // The name is the only tie between a bone and its node. When several nodes share
                // the name, one of them is taken; when none has it, the bone is skipped.
                const auto node = m_mapNodes.find(pBone->mName.C_Str());
                // A bone bound through a singular matrix (scaled to 0) cannot be undone: its
                // points stay unskinned.
                const Matrix4 offset = FromAssimp(pBone->mOffsetMatrix);
                if (node == m_mapNodes.end() || !IsInvertible(offset))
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
                    // assimp's offset matrix leads from the mesh to the bone at bind time, and the
                    // link matrix is the way back, hence the inverse. It is set once, from the
                    // first part that uses the bone.
                    pCluster->SetTransformLinkMatrix(offset.Inverse());
                    pSkin->AddCluster(pCluster);
                }
                // Vertex numbers count within the part, so the part's base is added: vertex 2 of a
                // part with base 4 is control point 6. Weights for vertices the part does not have
                // are dropped.
                for (unsigned w = 0; w < pBone->mNumWeights; ++w)
                    if (pBone->mWeights[w].mVertexId < mesh.mNumVertices)
                        pCluster->AddControlPointIndex(parts.m_vecBases[k] + static_cast<int>(pBone->mWeights[w].mVertexId),
                                                       pBone->mWeights[w].mWeight);
            }
        }
    }

    // Takes the name and length of the animation and gives the stack a single layer; no curves are
    // read here.
    void ReadAnimation(const aiAnimation* pAnimation)
    {
        if (pAnimation == nullptr)
            return;
        AnimStack* pStack = m_Scene.CreateInScene<AnimStack>(pAnimation->mName.C_Str());
        // Duration over rate gives seconds, which are then scaled to our ticks: 48 at 24 per
        // second is 2 s, so 2 * kTicksPerSecond. Without a rate above 0 the division has no
        // meaning and the stack keeps its default stop.
        if (pAnimation->mTicksPerSecond > 0.0)
            pStack->m_nLocalStop = static_cast<int64_t>(
                std::llround(pAnimation->mDuration / pAnimation->mTicksPerSecond * static_cast<double>(kTicksPerSecond)));
        pStack->m_nReferenceStop = pStack->m_nLocalStop;
        pStack->AddLayer(m_Scene.Create<AnimLayer>("BaseLayer"));
    }

    const aiScene& m_Source;
    Scene& m_Scene;
    bool m_bAnimations;
    // Indexed like the source's materials; null until Material has made the entry.
    std::vector<SurfacePhong*> m_vecMaterials;
    // A multimap, since node names in a file need not be unique. It holds the nodes made by
    // ReadNode, so the source's root is in it only when it has meshes itself.
    std::multimap<std::string, Node*> m_mapNodes;
    // One entry per joined mesh, with or without bones, worked through by Read after the node
    // walk.
    std::vector<std::pair<Mesh*, std::unique_ptr<SParts>>> m_vecSkinned;
    // Scratch list for the node in hand, empty between calls of ReadMeshes.
    std::vector<int> m_vecBases;
};
}  // namespace

namespace
{
// The file name of the helper program, looked up beside this one; the two must agree.
constexpr const char* kHelperName = "SylvaformFbxRead";
// The messages in ReadBytes spell this limit out as 1 GiB and have to change along with it.
constexpr uint64_t kMaxFileBytes = 1ull << 30;
constexpr int kHelperSeconds = 120;

// The whole of a regular file, at most kMaxFileBytes; false with the reason otherwise.
bool ReadBytes(const std::string& path, std::string& bytes, std::string& error)
{
    // O_NONBLOCK keeps the open from waiting for a writer when the path names a pipe; the check
    // below then refuses it. For regular files the flag makes no difference.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
    {
        error = std::string("cannot open the file (") + std::strerror(errno) + ")";
        return false;
    }
    struct stat info{};
    // Asked of the open descriptor and not of the path, so the answer concerns the very file that
    // is read below.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        close(fd);
        error = "not a regular file";
        return false;
    }
    if (static_cast<uint64_t>(info.st_size) > kMaxFileBytes)
    {
        close(fd);
        error = "the file is larger than the FBX reader takes (1 GiB)";
        return false;
    }
    bytes.clear();
    bytes.reserve(static_cast<size_t>(info.st_size));
    char buffer[1 << 16];
    ssize_t n;
    // The size is tested again while reading, because a file can grow after fstat. A file of
    // exactly 1 GiB passes: the loop asks once more, gets 0 and ends.
    while ((n = read(fd, buffer, sizeof buffer)) > 0 && bytes.size() <= kMaxFileBytes)
        bytes.append(buffer, static_cast<size_t>(n));
    close(fd);
    if (n < 0 || bytes.size() > kMaxFileBytes)
    {
        error = n < 0 ? std::string("cannot read the file (") + std::strerror(errno) + ")"
                      : std::string("the file is larger than the FBX reader takes (1 GiB)");
        return false;
    }
    return true;
}

// The record layout of a binary FBX file, checked before any reader sees the bytes, so that a
// cut or damaged file is refused at once: every record lies within its parent, its properties
// within their byte count, arrays within their record (a raw array exactly its count, and no
// array of more than 1 GiB, and a compressed one inflates to exactly its count), child lists
// end with their zero record, nesting is at most 64 deep, and the top level ends with its zero
// record. Text files (not starting with the binary header's name) pass unchecked. (assimp
// drops an object whose array does not inflate and reads on, leaving its inflate state
// allocated.)
class CLayoutCheck
{
public:
    CLayoutCheck(const std::string& bytes, std::string& error) : m_s(bytes), m_sError(error) {}

    bool Check()
    {
        // assimp reads a file as binary by the name alone, so the name decides here too.
        static const char kMagic[] = "Kaydara FBX Binary  \0\x1a\0";
        // The first 18 bytes are the name up to "Binary"; the full header text is 23 bytes with
        // two spaces, a zero, 0x1a and a zero. A file that matches only the name is refused as cut
        // or damaged and does not pass as text.
        if (m_s.size() < 18 || std::memcmp(m_s.data(), kMagic, 18) != 0)
            return true;
        if (m_s.size() < 23 || std::memcmp(m_s.data(), kMagic, 23) != 0)
            return Fail(m_s.size() < 23 ? "the file is cut off in its header"
                                        : "the file is damaged (its binary header)");
        if (m_s.size() < 27)
            return Fail("the file is cut off in its header");
        // The version follows the 23 bytes, and the records start at 27. From 7500 on, the three
        // numbers that open a record are 8 bytes wide instead of 4, and one byte of name length
        // follows them: 3 * 8 + 1 = 25 against 3 * 4 + 1 = 13.
        const uint32_t uiVersion = U32(23);
        m_bWide = uiVersion >= 7500;
        m_uiHeader = m_bWide ? 25 : 13;
        size_t at = 27;
        while (true)
        {
            if (at + m_uiHeader > m_s.size())
                return Fail("the file is cut off (its record list does not end)");
            // A zero record ends the top level; whatever follows it is not looked at.
            if (IsZero(at, m_uiHeader))
                return true;
            if (!Record(at, m_s.size(), 0))
                return false;
        }
    }

private:
    static constexpr int kMaxDepth = 64;
    static constexpr uint64_t kMaxArrayBytes = 1ull << 30;

    bool Fail(const std::string& what)
    {
        m_sError = what;
        return false;
    }
    // Copied out because the numbers lie at unaligned offsets. There is no bounds check here:
    // callers make sure that the bytes exist.
    uint32_t U32(size_t at) const
    {
        uint32_t v = 0;
        std::memcpy(&v, m_s.data() + at, 4);
        return v;
    }
    uint64_t Offset(size_t at) const
    {
        if (!m_bWide)
            return U32(at);
        uint64_t v = 0;
        std::memcpy(&v, m_s.data() + at, 8);
        return v;
    }
    bool IsZero(size_t at, size_t n) const
    {
        for (size_t i = 0; i < n; ++i)
            if (m_s[at + i] != '\0')
                return false;
        return true;
    }

    // Checks the record at at, together with its children, and moves at to its end. The limit is
    // where the enclosing list stops. Every call that succeeds moves at forward, so the loops over
    // records come to an end.
    bool Record(size_t& at, size_t limit, int nDepth)
    {
        // Top-level records have depth 0. The limit also bounds this function's own recursion on a
        // file that nests without end.
        if (nDepth > kMaxDepth)
            return Fail("the file's records are nested too deeply");
        if (at + m_uiHeader > limit)
            return Fail("the file is damaged (a record is cut off)");
        const size_t w = m_bWide ? 8 : 4;
        const uint64_t uiEnd = Offset(at);
        const uint64_t uiCount = Offset(at + w);
        const uint64_t uiPropertyBytes = Offset(at + 2 * w);
        const size_t uiName = static_cast<unsigned char>(m_s[at + 3 * w]);
        // From here at stands behind the header, and the lengths are compared by subtraction in an
        // order that cannot wrap. In the narrow layout, a record at 27 with end 48, a name of 3
        // and 5 property bytes: 27 + 13 = 40, 40 + 3 = 43, 43 + 5 = 48, a record without children.
        at += m_uiHeader;
        // An end inside the record's own header would make the lengths below wrap around.
        if (uiEnd > limit || uiEnd < at || uiPropertyBytes > uiEnd - at || uiName > uiEnd - at - uiPropertyBytes)
            return Fail("the file is damaged (a record runs past its end)");
        at += uiName;
        const size_t propertiesEnd = at + static_cast<size_t>(uiPropertyBytes);
        // The count may be any number the file holds, yet the loop is bounded by the bytes: each
        // property takes at least one, and Property fails once at reaches the end.
        for (uint64_t i = 0; i < uiCount; ++i)
            if (!Property(at, propertiesEnd))
                return false;
        if (at != propertiesEnd)
            return Fail("the file is damaged (a record's properties do not add up)");
        const size_t end = static_cast<size_t>(uiEnd);
        if (at == end)
            return true;
        if (end - at < m_uiHeader)
            return Fail("the file is damaged (a child list has no end)");
        // Children get the end less one header as their limit, so none can reach into the zero
        // record that closes the list.
        while (at < end - m_uiHeader)
            if (!Record(at, end - m_uiHeader, nDepth + 1))
                return false;
        if (at != end - m_uiHeader || !IsZero(at, m_uiHeader))
            return Fail("the file is damaged (a child list has no end)");
        at = end;
        return true;
    }

    // Checks one property and moves at past it. The type letter gives the size: fixed for single
    // values, a 4-byte length in front for 'S' and 'R', and a 12-byte head (count, encoding, byte
    // length) for arrays.
    bool Property(size_t& at, size_t end)
    {
        if (at >= end)
            return Fail("the file is damaged (a property is cut off)");
        const char cType = m_s[at++];
        size_t uiSize = 0;
        switch (cType)
        {
        case 'C': uiSize = 1; break;
        case 'Y': uiSize = 2; break;
        case 'I':
        case 'F': uiSize = 4; break;
        case 'D':
        case 'L': uiSize = 8; break;
        case 'S':
        case 'R':
            if (end - at < 4)
                return Fail("the file is damaged (a property is cut off)");
            uiSize = 4 + static_cast<size_t>(U32(at));
            break;
        case 'f':
        case 'i':
        case 'd':
        case 'l':
        case 'b':
        case 'c':
        {
            if (end - at < 12)
                return Fail("the file is damaged (a property is cut off)");
            // Eight bytes for 'd' and 'l', one for 'b' and 'c', four for 'f' and 'i'. Three raw
            // doubles must thus announce 3 * 8 = 24 bytes. The count has 32 bits in the file, so
            // the product fits in 64.
            const uint64_t uiElement = cType == 'd' || cType == 'l' ? 8 : (cType == 'b' || cType == 'c' ? 1 : 4);
            const uint64_t uiValues = U32(at);
            const uint32_t uiEncoding = U32(at + 4);
            const uint64_t uiBytes = U32(at + 8);
            if (uiValues * uiElement > kMaxArrayBytes)
                return Fail("the file asks for an array larger than 1 GiB");
            if (uiEncoding > 1 || (uiEncoding == 0 && uiBytes != uiValues * uiElement))
                return Fail("the file is damaged (an array's length does not match its count)");
            uiSize = 12 + static_cast<size_t>(uiBytes);
            // The size is tested before inflating, so that zlib is not given bytes past the
            // record. When it does not fit, the test after the switch reports it.
            if (uiEncoding == 1 && uiSize <= end - at && !InflatesTo(at + 12, static_cast<size_t>(uiBytes), uiValues * uiElement))
                return Fail("the file is damaged (a compressed array does not inflate to its count)");
            break;
        }
        default: return Fail("the file is damaged (an unknown property type)");
        }
        if (uiSize > end - at)
            return Fail("the file is damaged (a property runs past its record)");
        at += uiSize;
        return true;
    }

    // True when the zlib stream of nBytes at at inflates, whole, to exactly uiExpected bytes.
    bool InflatesTo(size_t at, size_t nBytes, uint64_t uiExpected) const
    {
        z_stream stream{};
        if (inflateInit(&stream) != Z_OK)
            return false;
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(m_s.data() + at));
        stream.avail_in = static_cast<uInt>(nBytes);
        unsigned char scratch[1 << 14];
        uint64_t uiOut = 0;
        int nResult = Z_OK;
        // The output is only counted, in pieces of 16 KiB that overwrite each other, so memory use
        // stays the same whatever the array's size. The loop stops soon after the count is
        // exceeded, and a cut stream ends it with a result other than Z_OK.
        while (nResult == Z_OK && uiOut <= uiExpected)
        {
            stream.next_out = scratch;
            stream.avail_out = sizeof scratch;
            nResult = inflate(&stream, Z_NO_FLUSH);
            uiOut += sizeof scratch - stream.avail_out;
        }
        inflateEnd(&stream);
        return nResult == Z_STREAM_END && uiOut == uiExpected;
    }

    const std::string& m_s;
    std::string& m_sError;
    bool m_bWide = false;
    size_t m_uiHeader = 13;
};

// The helper's path: beside this process's executable.
std::string HelperPath()
{
    char buffer[PATH_MAX];
    // readlink adds no terminating zero, so the string is built from the returned length. A
    // program at /opt/app/bin/tool gives /opt/app/bin/SylvaformFbxRead; an empty string means that
    // the path could not be found out.
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return std::string();
    std::string exe(buffer, static_cast<size_t>(n));
    const size_t nSlash = exe.rfind('/');
    return nSlash == std::string::npos ? std::string() : exe.substr(0, nSlash + 1) + kHelperName;
}

// Owns one file descriptor and closes it on destruction, so the early returns below leave none
// open; -1 means that it holds none. Copying is barred, as two owners would close the same number
// twice.
class CFd
{
public:
    explicit CFd(int fd = -1) : m_fd(fd) {}
    CFd(const CFd&) = delete;
    CFd& operator=(const CFd&) = delete;
    ~CFd() { Reset(); }
    int Get() const { return m_fd; }
    void Reset(int fd = -1)
    {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

// Runs the helper on the bytes: true when assimp read them there; otherwise false with why.
bool TrialReadInHelper(const std::string& bytes, const std::string& hint, std::string& error)
{
    const std::string helper = HelperPath();
    if (helper.empty() || access(helper.c_str(), X_OK) != 0)
    {
        error = std::string("the FBX reading helper ") + kHelperName + " is missing beside the program";
        return false;
    }
    // An in-memory file carries the bytes, so the helper reads exactly what was checked here even
    // if the file on disk changes meanwhile.
    CFd input(memfd_create("sylva-fbx-input", MFD_CLOEXEC));
    if (input.Get() < 0)
    {
        error = std::string("cannot hand the file to the FBX reading helper (") + std::strerror(errno) + ")";
        return false;
    }
    // A single write may take only part of the data, so the loop goes on from where the last one
    // stopped.
    for (size_t at = 0; at < bytes.size();)
    {
        const ssize_t n = write(input.Get(), bytes.data() + at, bytes.size() - at);
        if (n <= 0)
        {
            error = std::string("cannot hand the file to the FBX reading helper (") + std::strerror(errno) + ")";
            return false;
        }
        at += static_cast<size_t>(n);
    }
    // The helper's copy of the descriptor shares this file position; without the rewind it would
    // start at the end and read nothing.
    lseek(input.Get(), 0, SEEK_SET);
    int anPipe[2];
    if (pipe2(anPipe, O_CLOEXEC) != 0)
    {
        error = std::string("cannot start the FBX reading helper (") + std::strerror(errno) + ")";
        return false;
    }
    CFd output(anPipe[0]);
    CFd outputEnd(anPipe[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The helper gets the bytes as standard input and answers on standard output. Both descriptors
    // are marked close-on-exec, a mark that dup2 does not pass on, so the copies at 0 and 1 stay
    // open in the helper while the originals close.
    posix_spawn_file_actions_adddup2(&actions, input.Get(), 0);
    posix_spawn_file_actions_adddup2(&actions, outputEnd.Get(), 1);
    // argv needs writable characters, hence the copies of the two constant strings.
    std::string hintArgument = hint;
    std::string program = helper;
    char* argv[] = {&program[0], &hintArgument[0], nullptr};
    pid_t pid = -1;
    const int nSpawn = posix_spawn(&pid, helper.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The writing end must be closed here: while this process held it, the pipe would never report
    // its end, and the loop below would run until the time is up.
    outputEnd.Reset();
    // posix_spawn returns the error number itself, so the message uses nSpawn and not errno.
    if (nSpawn != 0)
    {
        error = std::string("cannot start the FBX reading helper (") + std::strerror(nSpawn) + ")";
        return false;
    }

    // The helper's one line, read until it closes its output or the time is up.
    std::string message;
    // A steady clock, so that setting the system time neither shortens nor stretches the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kHelperSeconds);
    bool bTimedOut = false;
    while (true)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
        {
            bTimedOut = true;
            break;
        }
        pollfd wait{output.Get(), POLLIN, 0};
        // Waits at most a second at a time, then works out the time left anew.
        const int nReady = poll(&wait, 1, static_cast<int>(std::min<int64_t>(left.count(), 1000)));
        if (nReady < 0 && errno == EINTR)
            continue;
        if (nReady < 0)
            break;
        if (nReady == 0)
            continue;
        char buffer[512];
        const ssize_t n = read(output.Get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero bytes mean that the helper has closed its output, usually by ending.
        if (n <= 0)
            break;
        // Reading goes on past this limit but the text is dropped, so a talkative helper does not
        // stall on a full pipe. The message holds at most 1023 + 512 = 1535 bytes.
        if (message.size() < 1024)
            message.append(buffer, static_cast<size_t>(n));
    }
    // Killed before waitpid: until the process is reaped, its number cannot pass to another one.
    // The wait that follows is needed even after a kill, or the ended helper would stay behind as
    // a zombie.
    if (bTimedOut)
        kill(pid, SIGKILL);
    int nStatus = 0;
    pid_t nWaited;
    while ((nWaited = waitpid(pid, &nStatus, 0)) < 0 && errno == EINTR)
    {
    }
    if (nWaited != pid && !bTimedOut)
    {
        error = "the FBX reading helper's answer was lost";
        return false;
    }
    if (bTimedOut)
    {
        error = "the FBX reader took more than " + std::to_string(kHelperSeconds) + " s on the file";
        return false;
    }
    if (WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0)
        return true;
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
        message.pop_back();
    // Exit code 2 is the helper's way of saying that the file could not be read, with the reason
    // in its output. A signal or another code counts as the reader breaking down on the file.
    if (WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 2)
        error = message.empty() ? std::string("the file could not be read") : message;
    else if (WIFSIGNALED(nStatus))
        error = "the file is damaged: the FBX reader stopped on it (signal " + std::to_string(WTERMSIG(nStatus)) + ")";
    else
        error = "the file is damaged: the FBX reader stopped on it (exit code " +
                std::to_string(WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1) + ")";
    return false;
}

// What ReadFile and its reading thread share. The pointers refer to ReadFile's own variables,
// which stay alive because it joins the thread before returning. No lock is needed, as the results
// are looked at only after the join.
struct SInProcessRead
{
    const std::string* m_pBytes;
    const std::string* m_pHint;
    Scene* m_pScene;
    std::string m_sError;
    bool m_bRead = false;
};

// Thread entry; the outcome goes into the job, and the return value is unused. The importer owns
// the assimp scene and frees it when this function ends, so CReader has to copy whatever the Scene
// keeps.
void* ReadInProcess(void* pArgument)
{
    SInProcessRead& job = *static_cast<SInProcessRead*>(pArgument);
    Assimp::Importer importer;
    const aiScene* pSource = ImportBytes(importer, *job.m_pBytes, *job.m_pHint);
    if (pSource == nullptr)
    {
        job.m_sError = importer.GetErrorString();
        if (job.m_sError.empty())
            job.m_sError = "the file could not be read";
        return nullptr;
    }
    // Text files get their animation stacks from assimp's animations. For binary files CReader
    // leaves them out, so that they are not made a second time beside those read from the records.
    const bool bBinary = IsBinaryFbx(*job.m_pBytes);
    CReader(*pSource, *job.m_pScene, !bBinary).Read();
    // Runs after CReader, when the scene already has its nodes.
    if (bBinary)
        ReadCameraRecords(*job.m_pBytes, *job.m_pScene);
    job.m_bRead = true;
    return nullptr;
}
}  // namespace

// The scene is not touched until the bytes have passed the layout check and the helper's read. On
// false, error holds the reason given by the stage that refused.
bool ReadFile(const std::string& path, Scene& scene, std::string& error)
{
    std::string bytes;
    if (!ReadBytes(path, bytes, error))
        return false;
    // Refused here, so the later stages can count on at least one byte.
    if (bytes.empty())
    {
        error = "the file is empty";
        return false;
    }
    if (!CLayoutCheck(bytes, error).Check())
        return false;
    const std::string hint = FormatHint(path);
    if (!TrialReadInHelper(bytes, hint, error))
        return false;
    // The same bytes read here as in the helper, on a thread with a larger stack than the
    // helper's.
    SInProcessRead job{&bytes, &hint, &scene, std::string(), false};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // The import and CReader's node walk both recurse, so the thread's stack size is set
    // explicitly and does not depend on the caller's thread.
    pthread_attr_setstacksize(&attributes, kReaderStackBytes);
    pthread_t thread;
    const int nCreate = pthread_create(&thread, &attributes, &ReadInProcess, &job);
    pthread_attr_destroy(&attributes);
    if (nCreate != 0)
    {
        error = "cannot start the FBX reading thread";
        return false;
    }
    pthread_join(thread, nullptr);
    if (!job.m_bRead)
        error = job.m_sError;
    return job.m_bRead;
}

} // namespace fbx
