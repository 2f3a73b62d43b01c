/*
 * Turns a finished tree geometry into a binary FBX file. Export stores the geometry and the path;
 * WriteFile then builds a whole scene in memory, materials first, then the skeleton, then the
 * object tree with its meshes, leaf instances and spine curves, because meshes look up materials
 * and bones by id. Mesh, leaf and spine coordinates go through ToExport, and the file's axis
 * system is derived from the same matrix. The scene, the id maps and the cache lists are members
 * shared by these steps and are emptied at the end of WriteFile. A cancel or a cache failure stops
 * the walk, and the file is then not committed.
 */
#include "dadedor/exporters/TreeGeometryFBXExporter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "dadedor/exporters/ExportManager.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "lumcommon_source/LumFormat.h"
#include "lumcommon_source/LumMatrix3.h"
#include "lumcommon_source/LumSaveFile.h"
#include "lumcommon_source/LumSysApp.h"
#include "platform/fbx/FbxWriter.h"

namespace
{
// The key under which "Default" is filed: the material id -1 as an unsigned number.
constexpr uint32_t kDefaultMaterialKey = 0xFFFFFFFFu;
// The file's unit in centimetres.
constexpr double kCentimetresPerUnit = 100.0;

fbx::Vector3 ToFbx(const LumVector3& v)
{
    return {v.x, v.y, v.z};
}

// The fourth component is the homogeneous 1; WriteMesh uses the same form for normals.
fbx::Vector4 ToPoint(const LumVector3& v)
{
    return {v.x, v.y, v.z, 1.0};
}

// The path without its extension: up to, not including, the last "." of its file name.
std::string BasePath(const std::string& path)
{
    // "out.v2/oak" has its last dot in the folder name and stays whole, while "out.v2/oak.fbx"
    // gives "out.v2/oak".
    const size_t dot = path.rfind('.');
    const size_t slash = path.find_last_of("/\\");
    return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? path : path.substr(0, dot);
}

// A file texture set up as the material's maps are: standard use, UV mapping, the model's
// material, no exchanged axes, no premultiplied alpha, drawn over, the "uv0" set.
void AddTexture(fbx::Scene& scene, fbx::SurfacePhong& material, const SMaterialAsset& asset, int nSlot,
                const char* pszProperty)
{
    fbx::FileTexture* pTexture = scene.Create<fbx::FileTexture>(asset.m_sName + "_" + GetMaterialMapName(nSlot));
    pTexture->m_eTextureUse = fbx::TextureUse::Standard;
    pTexture->m_eMapping = fbx::TextureMapping::UV;
    pTexture->m_eMaterialUse = fbx::MaterialUse::ModelMaterial;
    pTexture->m_bSwapUV = false;
    pTexture->m_bPremultipliedAlpha = false;
    pTexture->m_eBlendMode = fbx::BlendMode::Over;
    const std::string& file = asset.m_aMaps[nSlot].m_sTexFilename;
    pTexture->SetFileName(file);
    pTexture->SetRelativeFileName(file);
    // Has to match the name of the element in which WriteMesh stores the surface's texture
    // coordinates; the mesh's other UV set, "blend_ao", carries no texture position.
    pTexture->m_sUVSet = "uv0";
    material.ConnectTexture(pszProperty, pTexture);
}

// The highlight as the window's standard shading draws it: the specular slot's colour with the
// exponent 4 + 60 x gloss. Reflection is the metallic slot's constant (none for the plant
// materials); a metallic texture is not connected, so it reflects nothing either. Readers
// that find a reflection factor import the material as a metal.
void SetShading(fbx::SurfacePhong& material, const SMaterialAsset& asset)
{
    const SMaterialMap& specular = asset.m_aMaps[MAP_SPECULAR];
    const SMaterialMap& gloss = asset.m_aMaps[MAP_GLOSS];
    const SMaterialMap& metallic = asset.m_aMaps[MAP_METALLIC];
    material.m_vSpecular = {specular.m_fColorX, specular.m_fColorY, specular.m_fColorZ};
    material.m_dSpecularFactor = 1.0;
    // The clamp to 0..1 keeps the exponent between 4 and 64; a gloss of 0.5 gives 34.
    const double fGloss = std::min(std::max(static_cast<double>(gloss.m_fColorX), 0.0), 1.0);
    material.m_dShininess = 4.0 + 60.0 * fGloss;
    const bool bTextured = metallic.Has(MAP_TEX_ENABLED) && !metallic.m_sTexFilename.empty();
    const double fMetal = bTextured ? 0.0 : std::min(std::max(static_cast<double>(metallic.m_fColorX), 0.0), 1.0);
    material.m_vReflection = {1.0, 1.0, 1.0};
    material.m_dReflectionFactor = fMetal;
}

// An enabled slot that the material file step left without a file name names no texture.
bool HasTexture(const SMaterialAsset& asset, int nSlot)
{
    const SMaterialMap& map = asset.m_aMaps[nSlot];
    return map.Has(MAP_TEX_ENABLED) && !map.m_sTexFilename.empty();
}

// The axis of the file's frame that v lies along (the largest component) and its sign.
void NearestAxis(const LumVector3& v, int& nAxis, int& nSign)
{
    // (0, -1, 0) gives axis 1 and sign -1. Only a strictly larger component displaces an earlier
    // one, so a tie goes to the lower axis, and a zero vector gives axis 0 with sign 1.
    const float a[3] = {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
    nAxis = a[1] > a[0] ? (a[2] > a[1] ? 2 : 1) : (a[2] > a[0] ? 2 : 0);
    const float f = nAxis == 0 ? v.x : (nAxis == 1 ? v.y : v.z);
    nSign = f < 0.0f ? -1 : 1;
}

// The axis system of the data as written: the model's up (+Z), front (-Y) and right (+X)
// taken through the export matrix, so that swapped or flipped exports still import upright.
fbx::AxisSystem WrittenAxes(const LumMatrix3& m)
{
    // Row r of the matrix is where ToExport sends the model's unit axis r. With the identity
    // matrix, up becomes +1 on axis 2, front -1 on axis 1 and right +1 on axis 0.
    auto row = [&m](int r, float s) { return LumVector3{s * m.At(r, 0), s * m.At(r, 1), s * m.At(r, 2)}; };
    fbx::AxisSystem axes;
    NearestAxis(row(2, 1.0f), axes.m_nUpAxis, axes.m_nUpSign);
    NearestAxis(row(1, -1.0f), axes.m_nFrontAxis, axes.m_nFrontSign);
    NearestAxis(row(0, 1.0f), axes.m_nCoordAxis, axes.m_nCoordSign);
    return axes;
}

// One bad corner rejects the whole face, so WriteMesh hands the mesh no index outside its control
// points or its per-vertex arrays.
bool ValidFace(const SExportFace& face, int nCorners, size_t uiPoints, size_t uiVertices)
{
    for (int k = 0; k < nCorners; ++k)
        if (face.m_anPoints[k] < 0 || static_cast<size_t>(face.m_anPoints[k]) >= uiPoints ||
            face.m_anVertices[k] < 0 || static_cast<size_t>(face.m_anVertices[k]) >= uiVertices)
            return false;
    return true;
}
}  // namespace

// Made on the first call and destroyed at program exit; the destructor can still unregister then,
// as the registry maps outlive it.
CTreeGeometryFBXExporter& TheFBXExporter()
{
    static CTreeGeometryFBXExporter s_Exporter;
    return s_Exporter;
}

CTreeGeometryFBXExporter::CTreeGeometryFBXExporter()
{
}

CTreeGeometryFBXExporter::~CTreeGeometryFBXExporter()
{
    UnregisterExporter(this, "fbx");
}

bool CTreeGeometryFBXExporter::Export(CTreeGeometry* pGeometry, const std::string& path)
{
    m_sTargetPath = path;
    // WriteFile and the methods it calls read the geometry through this member without testing it
    // again, so the null check has to come before them.
    m_pGeometry = pGeometry;
    if (m_pGeometry == nullptr)
        return false;
    return WriteFile();
}

// Multiplies v as a row vector: (0, 0, 1) comes out as row 2 of the matrix. There is no
// translation part, so the same method serves positions, differences of positions and normals.
LumVector3 CTreeGeometryFBXExporter::ToExport(const LumVector3& v) const
{
    const LumMatrix3& m = m_pGeometry->m_matExport;
    return {v.x * m.At(0, 0) + v.y * m.At(1, 0) + v.z * m.At(2, 0),
            v.x * m.At(0, 1) + v.y * m.At(1, 1) + v.z * m.At(2, 1),
            v.x * m.At(0, 2) + v.y * m.At(1, 2) + v.z * m.At(2, 2)};
}

// The result stays false until Commit succeeds, so a failed open, a failed material file, a cancel
// and a write error all end in the same clean-up: the file is discarded and the cache files
// written so far are removed.
bool CTreeGeometryFBXExporter::WriteFile()
{
    const SExportSettings& settings = m_pGeometry->m_Settings;
    m_pScene = std::make_unique<fbx::Scene>();
    fbx::GlobalSettings& global = m_pScene->GetGlobalSettings();
    global.m_Axes = global.m_OriginalAxes = WrittenAxes(m_pGeometry->m_matExport);
    // Model units are metres (a tree of 20 units is 20 m tall, as an OBJ reader takes it).
    global.m_dUnitScaleFactor = global.m_dOriginalUnitScaleFactor = kCentimetresPerUnit;
    // Reset at the start because the exporter object lives on between exports, and a cancelled or
    // failed run leaves its flags set.
    m_bCancelled = false;
    m_bCacheFailed = false;
    m_bCacheMoved = false;
    m_vecCacheFiles.clear();

    fbx::WriteOptions options;
    options.m_nVersion = settings.m_bCacheFBXCompatible ? fbx::FileVersionFromText("FBX201300") : fbx::kVersion74;
    options.m_sCreator = "Sylvaform Dadedor";

    // Opening the file first finds an unwritable target before anything else is written.
    LumSaveFile file;
    file.JoinGroup(m_pGeometry->m_pSaveGroup);
    bool bResult = false;
    if (file.Open(m_sTargetPath))
    {
        SetExportMessage("Exporting materials");
        // For "out/oak.fbx" the material file is "out/oak.vxmat". This step comes before
        // WriteMaterials, which reads the texture file names it leaves in the slots. If it fails,
        // no scene content is built.
        if (m_pGeometry->WriteMaterialFile(BasePath(m_sTargetPath) + ".vxmat", m_sTargetPath, nullptr, false))
        {
            WriteMaterials();
            SetExportMessage("Exporting geometry");
            // The skeleton comes before the objects because AddSkinWeight looks up the bone nodes
            // in m_mapBones. Chains start only at bones with parent id 0, so a bone that no such
            // root reaches gets no node.
            if (settings.m_bIncludeBones)
                for (const auto& entry : m_pGeometry->m_mapBones)
                    if (entry.second.m_nParentId == 0)
                        WriteBoneChain(entry.second, nullptr, nullptr, nullptr);
            WriteNode(m_pGeometry->m_RootObject, nullptr);
            // Comes after the walk, when the skins and the skeleton nodes they link to exist.
            m_pScene->CreateMissingBindPoses();
            // A scene cut short by a cancel is not written: it would pass for a finished export.
            // The encoded bytes go to the file piece by piece; the scene, dropped below, gives
            // up its meshes' arrays as they are encoded.
            const fbx::ByteSink sink = [&file](const char* pData, size_t uiBytes) { return file.Write(pData, uiBytes); };
            // The cancel is asked for once more, since it may arrive after the last object was
            // written and before the encoding starts.
            if (!m_bCancelled && !m_bCacheFailed && !IsExportCancelled() &&
                fbx::WriteBinaryReleasing(*m_pScene, options, sink))
                bResult = file.Commit();
        }
    }
    if (!bResult)
    {
        file.Discard();
        // The caches of a failed export would pass for a finished animation.
        for (const std::string& path : m_vecCacheFiles)
            std::remove(path.c_str());
    }
    else
    {
        // Frames that all hold the same points: the model's wind moves nothing (its wind is
        // off, or no part of it takes wind), which the caches would not tell.
        if (settings.m_bAnimationWind && !m_vecCacheFiles.empty() && !m_bCacheMoved)
            LumSysApp::PrintMessage("<warning>The wind animation exported to \"%s\" holds still: the model's wind "
                                    "moves none of its points in any frame (is its wind off?).\n",
                                    m_sTargetPath.c_str());
        // Once each (a writer that reopens a file names it again).
        for (const std::string& path : m_vecCacheFiles)
            if (std::find(m_pGeometry->m_vecExportedCacheFiles.begin(), m_pGeometry->m_vecExportedCacheFiles.end(),
                          path) == m_pGeometry->m_vecExportedCacheFiles.end())
                m_pGeometry->m_vecExportedCacheFiles.push_back(path);
    }
    m_vecCacheFiles.clear();
    m_vecCachePoints.clear();
    m_vecFirstCachePoints.clear();
    m_vecCacheSpine.clear();
    m_vecCacheControls.clear();

    // The material and bone maps hold bare pointers into the scene, so they are emptied together
    // with it. The root count restarts so that the first root bone of the next export is named
    // "Root" again.
    m_pScene.reset();
    m_mapMaterials.clear();
    m_mapBones.clear();
    m_nRootNodes = 0;
    return bResult;
}

// Makes one Phong material per library entry, filed by id, and the "Default" one that MaterialOf
// falls back to. It has to run before meshes or leaf instances ask for a material.
void CTreeGeometryFBXExporter::WriteMaterials()
{
    for (const auto& entry : m_pGeometry->m_mapMaterials)
    {
        const SMaterialAsset& asset = entry.second;
        fbx::SurfacePhong* pMaterial = m_pScene->Create<fbx::SurfacePhong>(asset.m_sName);
        const SMaterialMap& colour = asset.m_aMaps[MAP_COLOR];
        if (HasTexture(asset, MAP_COLOR))
        {
            // White leaves the colour to the texture; the slot's constant colour is used only when
            // there is no texture.
            pMaterial->m_vDiffuse = {1.0, 1.0, 1.0};
            AddTexture(*m_pScene, *pMaterial, asset, MAP_COLOR, "DiffuseColor");
        }
        else
        {
            pMaterial->m_vDiffuse = {colour.m_fColorX, colour.m_fColorY, colour.m_fColorZ};
        }
        SetShading(*pMaterial, asset);
        if (HasTexture(asset, MAP_OPACITY))
            AddTexture(*m_pScene, *pMaterial, asset, MAP_OPACITY, "TransparentColor");
        if (HasTexture(asset, MAP_NORMAL))
            AddTexture(*m_pScene, *pMaterial, asset, MAP_NORMAL, "NormalMap");
        m_mapMaterials[static_cast<uint32_t>(entry.first)] = pMaterial;
    }
    fbx::SurfacePhong* pDefault = m_pScene->Create<fbx::SurfacePhong>("Default");
    SetShading(*pDefault, SMaterialAsset());
    // Filed last, so it would take the place of a library entry whose id is -1.
    m_mapMaterials[kDefaultMaterialKey] = pDefault;
}

// An id that the library does not hold gets the default material. Null comes back only when the
// default is not filed either, that is, before WriteMaterials has run.
fbx::SurfacePhong* CTreeGeometryFBXExporter::MaterialOf(int32_t nMaterialId) const
{
    const auto it = m_mapMaterials.find(static_cast<uint32_t>(nMaterialId));
    if (it != m_mapMaterials.end())
        return it->second;
    const auto fallback = m_mapMaterials.find(kDefaultMaterialKey);
    return fallback != m_mapMaterials.end() ? fallback->second : nullptr;
}

// Writes a bone and then, depth first, its children as nested nodes. A start node hangs under the
// parent bone's start node and an end node under the bone's own start, so each translation is a
// difference between two points. Bone positions are written as they stand, without ToExport.
void CTreeGeometryFBXExporter::WriteBoneChain(const SExportBone& bone, const SExportBone* pParent,
                                              fbx::Node* pParentStart, fbx::Node* pParentEnd)
{
    // A bone reached twice (ids that name each other as children) would recurse for ever.
    if (m_mapBones.count(static_cast<uint32_t>(bone.m_nId)) != 0)
        return;
    auto makeSkeleton = [&](fbx::SkeletonType eType) {
        fbx::Skeleton* pSkeleton = m_pScene->CreateInScene<fbx::Skeleton>("");
        pSkeleton->SetSkeletonType(eType);
        pSkeleton->SetSize(static_cast<double>(bone.m_fRadius) * 100.0);
        return pSkeleton;
    };
    fbx::Node* pStart = nullptr;
    fbx::Node* pEnd = nullptr;
    if (pParent == nullptr || pParentStart == nullptr)
    {
        // Readers that find bones by name (assimp) fail on a second "Root": the others carry their id.
        pStart = m_pScene->CreateInScene<fbx::Node>(m_nRootNodes == 0 ? std::string("Root")
                                                                      : FormatString("Root_%d", bone.m_nId));
        ++m_nRootNodes;
        pStart->SetLclTranslation(ToFbx(bone.m_vecStart));
        m_pScene->GetRootNode()->AddChild(pStart);
        pStart->SetNodeAttribute(makeSkeleton(fbx::SkeletonType::Root));
        // A root bone has a single node, at its start, which is handed to the children as start
        // and end alike.
        pEnd = pStart;
    }
    else
    {
        // This start and the parent's end are both measured from the parent's start, so the two
        // translations can be compared directly. A parent from (0, 0, 1) to (0, 0, 3) and a child
        // starting at (0, 0, 3) both give (0, 0, 2): the parent's end node then doubles as the
        // child's start, provided both bones have the same m_pNode. Otherwise the child gets a
        // start node of its own.
        const fbx::Vector3 d = ToFbx(bone.m_vecStart - pParent->m_vecStart);
        const bool bShared = pParentEnd != nullptr && pParentEnd->GetLclTranslation().x == d.x &&
                             pParentEnd->GetLclTranslation().y == d.y && pParentEnd->GetLclTranslation().z == d.z &&
                             bone.m_pNode == pParent->m_pNode;
        if (bShared)
        {
            pStart = pParentEnd;
        }
        else
        {
            pStart = m_pScene->CreateInScene<fbx::Node>(FormatString("Bone_%d_Start", bone.m_nId));
            pStart->SetLclTranslation(d);
            pParentStart->AddChild(pStart);
            pStart->SetNodeAttribute(makeSkeleton(fbx::SkeletonType::LimbNode));
        }
        pEnd = m_pScene->CreateInScene<fbx::Node>(FormatString("Bone_%d_End", bone.m_nId));
        pEnd->SetLclTranslation(ToFbx(bone.m_vecEnd - bone.m_vecStart));
        pStart->AddChild(pEnd);
        pEnd->SetNodeAttribute(makeSkeleton(fbx::SkeletonType::LimbNode));
    }
    // Has to be filed before the children are visited: the test at the top of the method finds a
    // repeated bone only through this entry.
    m_mapBones[static_cast<uint32_t>(bone.m_nId)] = {&bone, pStart, pEnd};
    for (int32_t nChild : bone.m_vecChildren)
    {
        // A child id that names no bone is passed over.
        const auto it = m_pGeometry->m_mapBones.find(nChild);
        if (it != m_pGeometry->m_mapBones.end())
            WriteBoneChain(it->second, &bone, pStart, pEnd);
    }
}

// Writes one object and then its children, parent first, so that a child's node has its parent
// node to hang on. A null pParent stands for the scene's root node.
void CTreeGeometryFBXExporter::WriteNode(const SExportObject& object, fbx::Node* pParent)
{
    if (m_bCancelled || m_bCacheFailed || IsExportCancelled())
    {
        // Keeps the two reasons for stopping apart: a cache failure is not recorded as a cancel.
        // WriteFile writes no scene in either case.
        m_bCancelled = m_bCancelled || !m_bCacheFailed;
        return;
    }
    const SExportSettings& settings = m_pGeometry->m_Settings;
    fbx::Node* pParentNode = pParent != nullptr ? pParent : m_pScene->GetRootNode();
    fbx::Node* pNode = m_pScene->Create<fbx::Node>(object.m_sName);
    // Without bones each node carries the object's offset from its parent and its points are
    // relative to the object. With bones the nodes stay at the origin and the points are absolute,
    // in the frame of the skeleton. WriteMesh, WriteLeafGroups and WriteSpine have to make the
    // same choice.
    if (!settings.m_bIncludeBones)
        pNode->SetLclTranslation(ToFbx(ToExport(object.m_vecRelPosition)));
    pParentNode->AddChild(pNode);
    fbx::Mesh* pMesh = settings.m_bInclude3dGeometry ? WriteMesh(object, pNode) : nullptr;
    if (settings.m_bIncludeLeafReferences)
        WriteLeafGroups(object, pNode);
    // One curve per branch filed into the object.
    std::vector<SSpineCache> spineCaches;
    if (settings.m_bIncludeBranchSpines)
        for (size_t k = 0; k < object.GetSpineCount(); ++k)
        {
            fbx::NurbsCurve* pCurve = WriteSpine(object, k, pParentNode);
            // The spine's index is kept beside its cache because a spine that is too short yields
            // no curve, so places in this list need not match k.
            if (settings.m_bAnimationWind && pCurve != nullptr)
                spineCaches.push_back({k, DeclareSpineCache(object, k, pCurve)});
        }
    // An object with neither vertices nor curves has nothing to animate and gets no cache. pMesh
    // is null here when the export leaves out the 3D geometry.
    if (settings.m_bAnimationWind && (!object.m_vecVertices.empty() || !spineCaches.empty()) &&
        !WriteObjectCache(object, pMesh, spineCaches))
        return;
    StepExportProgress();
    for (const SExportObject* pChild : object.m_vecChildren)
    {
        if (m_bCacheFailed || IsExportCancelled())
        {
            m_bCancelled = m_bCancelled || !m_bCacheFailed;
            return;
        }
        if (pChild != nullptr)
            WriteNode(*pChild, pNode);
    }
}

// Positions and the other attributes live in separate lists: m_vecPoints gives the control points,
// m_vecVertices the normals, texture coordinates, colours and blend/AO values, and a face corner
// holds one index into each. Vertices that differ only in, say, their texture coordinates can thus
// share one control point, which keeps the surface connected.
fbx::Mesh* CTreeGeometryFBXExporter::WriteMesh(const SExportObject& object, fbx::Node* pNode)
{
    const SExportSettings& settings = m_pGeometry->m_Settings;
    fbx::Mesh* pMesh = m_pScene->Create<fbx::Mesh>(object.m_sName);
    auto* pMaterials = pMesh->CreateElement<fbx::LayerElementMaterial>("material");
    auto* pNormals = pMesh->CreateElement<fbx::LayerElementNormal>("normal");
    auto* pUVs = pMesh->CreateElement<fbx::LayerElementUV>("uv0");
    auto* pColors = pMesh->CreateElement<fbx::LayerElementVertexColor>("color");
    auto* pBlendAo = pMesh->CreateElement<fbx::LayerElementUV>("blend_ao");
    pMaterials->SetMappingMode(fbx::MappingMode::ByPolygon);
    for (fbx::LayerElement* p : {static_cast<fbx::LayerElement*>(pNormals), static_cast<fbx::LayerElement*>(pUVs),
                                 static_cast<fbx::LayerElement*>(pColors), static_cast<fbx::LayerElement*>(pBlendAo)})
        p->SetMappingMode(fbx::MappingMode::ByPolygonVertex);
    for (fbx::LayerElement* p : {static_cast<fbx::LayerElement*>(pMaterials), static_cast<fbx::LayerElement*>(pNormals),
                                 static_cast<fbx::LayerElement*>(pUVs), static_cast<fbx::LayerElement*>(pColors),
                                 static_cast<fbx::LayerElement*>(pBlendAo)})
        p->SetReferenceMode(fbx::ReferenceMode::IndexToDirect);

    // A layer takes one UV set per texture channel and the mesh has two: "uv0" goes to layer 0 and
    // "blend_ao" to layer 1, which has to exist before GetLayer(1) is used below.
    while (pMesh->GetLayerCount() < 2)
        pMesh->CreateLayer();
    const std::vector<SExportVertex>& vertices = object.m_vecVertices;
    const std::vector<int32_t>& points = object.m_vecPoints;
    pMesh->InitControlPoints(static_cast<int>(points.size()));
    size_t uiFaces = 0;
    size_t uiCorners = 0;
    for (const auto& group : object.m_mapFaces)
    {
        // These counts are upper limits, as they include faces that are dropped later; that is why
        // the material list sized from them is cut at the end.
        uiFaces += group.second.size();
        for (const SExportFace& face : group.second)
            uiCorners += face.IsQuad() ? 4 : 3;
    }
    pMaterials->GetIndexArray().resize(uiFaces, 0);
    // Normals, colours and blend/AO are indexed by corner as the texture coordinates are: the
    // corners' vertex list that AddPolygon fills serves all four.
    for (fbx::LayerElement* p : {static_cast<fbx::LayerElement*>(pNormals), static_cast<fbx::LayerElement*>(pColors),
                                 static_cast<fbx::LayerElement*>(pBlendAo)})
        p->ShareIndexArray(pUVs);
    // Room for every corner at once: grown one at a time, each list held its old and new copy.
    pMesh->ReservePolygons(uiFaces, uiCorners);
    pUVs->GetIndexArray().reserve(uiCorners);
    fbx::Layer& layer0 = *pMesh->GetLayer(0);
    layer0.SetMaterials(pMaterials);
    layer0.SetNormals(pNormals);
    layer0.SetUVs(pUVs, fbx::TextureChannel::Diffuse);
    layer0.SetVertexColors(pColors);
    pMesh->GetLayer(1)->SetUVs(pBlendAo, fbx::TextureChannel::Diffuse);
    pNode->SetNodeAttribute(pMesh);
    pNode->SetShadingMode(fbx::ShadingMode::FullShading);

    std::map<fbx::Node*, fbx::Cluster*, fbx::ById> clusters;
    fbx::Vector4* pPoints = pMesh->GetControlPoints();
    for (size_t i = 0; i < points.size(); ++i)
    {
        // The entry is the index of the vertex that lends the control point its position and its
        // bone: points[0] = 7 puts control point 0 where vertex 7 is.
        const int32_t nVertex = points[i];
        if (nVertex < 0 || static_cast<size_t>(nVertex) >= vertices.size())
            continue;  // stays at the origin, unweighted
        const SExportVertex& vertex = vertices[static_cast<size_t>(nVertex)];
        // For an object at x = 2 and a vertex at x = 2.5, 0.5 is written without bones, the node
        // adding the rest, and 2.5 with bones.
        LumVector3 p = vertex.m_vecAnchor + vertex.m_vecOffset;
        if (!settings.m_bIncludeBones)
            p = p - object.m_vecAbsPosition;
        const LumVector3 q = ToExport(p);
        pPoints[i] = ToPoint(q);
        // Passes the exported position, the frame in which the bones' start and end points are
        // given.
        if (settings.m_bIncludeBones)
            AddSkinWeight(q, vertex.m_nBoneId, static_cast<int>(i), clusters);
    }

    auto& normals = pNormals->GetDirectArray();
    auto& uvs = pUVs->GetDirectArray();
    auto& colors = pColors->GetDirectArray();
    auto& blendAo = pBlendAo->GetDirectArray();
    normals.reserve(vertices.size());
    uvs.reserve(vertices.size());
    colors.reserve(vertices.size());
    blendAo.reserve(vertices.size());
    // One entry per vertex, in list order and with none skipped, because the face corners address
    // these arrays by vertex index.
    for (const SExportVertex& vertex : vertices)
    {
        LumVector3 n = ToExport(vertex.m_vecNormal);
        const float fLengthSquared = n.x * n.x + n.y * n.y + n.z * n.z;
        // A zero normal stays zero; dividing by its length would fill it with NaN.
        if (fLengthSquared != 0.0f)
            n *= 1.0f / std::sqrt(fLengthSquared);
        normals.push_back(ToPoint(n));
        uvs.push_back({vertex.m_afTexCoords[0], vertex.m_afTexCoords[1]});
        colors.push_back({vertex.m_afColor[0], vertex.m_afColor[1], vertex.m_afColor[2], 1.0});
        blendAo.push_back({vertex.m_fBlend, vertex.m_fAmbientOcclusion});
    }

    for (const auto& group : object.m_mapFaces)
    {
        // One material slot of the node per face group. The polygons store the slot returned here,
        // not the material id.
        const int nMaterial = pNode->AddMaterial(MaterialOf(group.first));
        for (const SExportFace& face : group.second)
        {
            const int nCorners = face.IsQuad() ? 4 : 3;
            if (!ValidFace(face, nCorners, points.size(), vertices.size()))
                continue;
            // Corners to keep. A quad's corner goes when it has the same point as the one before
            // it: points 5, 5, 7, 8 keep corners 0, 2 and 3 and become a triangle, while 5, 5, 7,
            // 7 keep two and are dropped. Triangles pass unchanged.
            int anKeep[4];
            int nKept = 0;
            for (int k = 0; k < nCorners; ++k)
                if (!(face.IsQuad() && k > 0 && face.m_anPoints[k] == face.m_anPoints[k - 1]))
                    anKeep[nKept++] = k;
            // A quad folded to fewer than three corners is no polygon.
            if (nKept < 3)
                continue;
            pMesh->BeginPolygon(nMaterial, -1, -1, false);
            for (int j = 0; j < nKept; ++j)
            {
                const int k = anKeep[j];
                pMesh->AddPolygon(face.m_anPoints[k], face.m_anVertices[k]);
            }
            pMesh->EndPolygon();
        }
    }
    // One material index per polygon written.
    pMaterials->GetIndexArray().resize(static_cast<size_t>(pMesh->GetPolygonCount()));

    if (settings.m_bIncludeBones && !clusters.empty())
    {
        fbx::Skin* pSkin = m_pScene->Create<fbx::Skin>("");
        for (const auto& entry : clusters)
        {
            // Records where the bone stands when the mesh is bound to it. The skeleton was
            // finished before the first mesh, so the node's global transform is final here.
            entry.second->SetTransformLinkMatrix(entry.first->EvaluateGlobalTransform());
            pSkin->AddCluster(entry.second);
        }
        pMesh->AddDeformer(pSkin);
    }
    return pMesh;
}

// Adds one control point to the clusters of the mesh being written. A cluster is made when the
// first point asks for it and is keyed by the bone's start node, so bones that share a start node
// share a cluster.
void CTreeGeometryFBXExporter::AddSkinWeight(const LumVector3& p, int32_t nBoneId, int nControlPoint,
                                             std::map<fbx::Node*, fbx::Cluster*, fbx::ById>& clusters)
{
    auto hasNode = [&](int32_t nId) {
        const auto it = m_mapBones.find(static_cast<uint32_t>(nId));
        // The id 0 means no bone, whatever the map holds.
        return nId != 0 && it != m_mapBones.end() && it->second.m_pStart != nullptr;
    };
    auto clusterOf = [&](int32_t nId) -> fbx::Cluster* {
        if (!hasNode(nId))
            return nullptr;
        const auto it = m_mapBones.find(static_cast<uint32_t>(nId));
        // The subscript files a null entry that is filled at once. The hasNode test has to come
        // first: an entry left null would be dereferenced when WriteMesh builds the skin.
        fbx::Cluster*& pCluster = clusters[it->second.m_pStart];
        if (pCluster == nullptr)
        {
            pCluster = m_pScene->Create<fbx::Cluster>("");
            pCluster->SetLink(it->second.m_pStart);
            pCluster->SetLinkMode(fbx::LinkMode::Normalize);
        }
        return pCluster;
    };
    // Readers do not normalise the weights: every point's sum is 1. A point without a bone of
    // the skeleton (id 0, or a bone that no root reaches) follows the first root bone whole.
    fbx::Cluster* pCluster = clusterOf(nBoneId);
    if (pCluster == nullptr)
    {
        for (const auto& entry : m_pGeometry->m_mapBones)
            if (entry.second.m_nParentId == 0 && m_mapBones.count(static_cast<uint32_t>(entry.first)) != 0)
            {
                // Only the first root bone with a node takes the point, hence the break; a second
                // entry would raise the sum above 1.
                if (fbx::Cluster* pRoot = clusterOf(entry.first))
                    pRoot->AddControlPointIndex(nControlPoint, 1.0);
                break;
            }
        return;
    }
    // A cluster was found, so the bone is in the map and the subscript inserts nothing.
    const SExportBone& bone = *m_mapBones[static_cast<uint32_t>(nBoneId)].m_pBone;
    if (!m_pGeometry->m_Settings.m_bBonesSmooth || !hasNode(bone.m_nParentId))
    {
        pCluster->AddControlPointIndex(nControlPoint, 1.0);
        return;
    }
    // Smoothing shares the point with the parent bone by its fraction along its own bone.
    const LumVector3 axis = bone.m_vecEnd - bone.m_vecStart;
    const float fLength = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    const LumVector3 u = fLength != 0.0f ? axis * (1.0f / fLength) : axis;
    const LumVector3 d = p - bone.m_vecStart;
    // The place along the bone, 0 at its start and 1 at its end. On a bone of length 2, a point
    // 0.5 along it has t = 0.25: its own bone gets 0.25 and the parent 0.75. A bone of zero length
    // divides 0 by 0, and the NaN ends as t = 1, which leaves the point wholly with its own bone.
    float t = (d.x * u.x + d.y * u.y + d.z * u.z) / fLength;
    if (!(t < 1.0f))
        t = 1.0f;  // a NaN too
    else if (!(t > 0.0f))
        t = 0.0f;
    // A point at or before the bone's start still keeps 0.00001 for its own bone and gives 0.99999
    // to the parent.
    const double dWeight = t < 0.00001f ? 0.00001 : static_cast<double>(t);
    pCluster->AddControlPointIndex(nControlPoint, dWeight);
    // The parent was tested with hasNode above, so clusterOf does not answer null here. At full
    // weight the parent gets no entry.
    if (dWeight < 1.0)
        clusterOf(bone.m_nParentId)->AddControlPointIndex(nControlPoint, 1.0 - dWeight);
}

// Writes leaf references as instances. Each material gets a group node and one placeholder mesh
// that the instance nodes below it share, so the file holds a position, a rotation and a scale per
// leaf instead of its geometry.
void CTreeGeometryFBXExporter::WriteLeafGroups(const SExportObject& object, fbx::Node* pNode)
{
    const bool bBones = m_pGeometry->m_Settings.m_bIncludeBones;
    const LumMatrix3& matExport = m_pGeometry->m_matExport;
    for (const auto& group : object.m_mapLeafReferences)
    {
        const auto material = m_pGeometry->m_mapMaterials.find(group.first);
        const std::string name = material != m_pGeometry->m_mapMaterials.end() ? material->second.m_sName : "Default";
        fbx::Node* pGroup = m_pScene->Create<fbx::Node>(name);
        pNode->AddChild(pGroup);

        fbx::Mesh* pPlaceholder = m_pScene->Create<fbx::Mesh>(name);
        if (pPlaceholder->GetLayerCount() == 0)
            pPlaceholder->CreateLayer();
        auto* pElement = pPlaceholder->CreateElement<fbx::LayerElementMaterial>("MaterialLayer");
        pElement->SetMappingMode(fbx::MappingMode::ByPolygon);
        pElement->SetReferenceMode(fbx::ReferenceMode::IndexToDirect);
        pPlaceholder->GetLayer(0)->SetMaterials(pElement);
        pPlaceholder->InitControlPoints(3);
        // A triangle with one corner at the local origin, which the instance's translation puts at
        // the leaf's position. The opposite edge lies at y = 1 and is 1 wide.
        pPlaceholder->GetControlPoints()[0] = {0.0, 0.0, 0.0, 1.0};
        pPlaceholder->GetControlPoints()[1] = {0.5, 1.0, 0.0, 1.0};
        pPlaceholder->GetControlPoints()[2] = {-0.5, 1.0, 0.0, 1.0};
        // The single polygon uses material slot 0, which each instance node fills with a material
        // of its own below; that lets one mesh serve them all.
        pElement->GetIndexArray().resize(1);
        pPlaceholder->BeginPolygon(0, -1, -1, true);
        for (int k = 0; k < 3; ++k)
            pPlaceholder->AddPolygon(k, -1);
        pPlaceholder->EndPolygon();

        for (const SGeometryChunk* pChunk : group.second)
        {
            if (pChunk == nullptr)
                continue;
            fbx::Node* pInstance = m_pScene->Create<fbx::Node>(name + " Instance");
            pInstance->SetNodeAttribute(pPlaceholder);
            pInstance->SetShadingMode(fbx::ShadingMode::FullShading);
            pInstance->AddMaterial(MaterialOf(pChunk->m_nMaterialId));
            pGroup->AddChild(pInstance);
            pInstance->SetLclTranslation(
                ToFbx(ToExport(bBones ? pChunk->m_vecPosition : pChunk->m_vecPosition - object.m_vecAbsPosition)));

            LumMatrix3 rotation;
            rotation.RotateAxisAngle(pChunk->m_vecRotationAxis, pChunk->m_fRotationAngle);
            // Under the row-vector rule of ToExport the left factor applies first: the leaf is
            // turned in the model's frame and then taken into the file's.
            const LumMatrix3 turned = rotation * matExport;
            fbx::Matrix4 m;
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    m.At(r, c) = turned.At(r, c);
            fbx::Vector3 translation, euler, shearing, scaling;
            double sign = 1.0;
            m.GetElements(translation, euler, shearing, scaling, sign);
            pInstance->SetLclRotation(euler);
            // Of the decomposition only the angles are used; the size is the chunk's own scale,
            // equal on the three axes.
            const double s = pChunk->m_fScale;
            pInstance->SetLclScaling({s, s, s});
        }
    }
}

// Writes one spine as a cubic curve on a node of its own. The curve is returned so that WriteNode
// can declare a cache for it; a spine of fewer than two points gets neither curve nor node, and
// null comes back.
fbx::NurbsCurve* CTreeGeometryFBXExporter::WriteSpine(const SExportObject& object, size_t uSpine, fbx::Node* pParent)
{
    size_t uFirst = 0, uEnd = 0;
    object.GetSpineRange(uSpine, uFirst, uEnd);
    const size_t n = uEnd - uFirst;
    // One point makes no curve: an order-4 curve needs four control points.
    if (n < 2)
        return nullptr;
    const bool bBones = m_pGeometry->m_Settings.m_bIncludeBones;
    const std::string name = SpineName(object, uSpine);
    fbx::NurbsCurve* pCurve = m_pScene->Create<fbx::NurbsCurve>(name);
    pCurve->SetOrder(4);
    pCurve->SetDimension(3);
    // The n spine points plus two more between each neighbouring pair: n + 2(n - 1) = 3n - 2, so 2
    // points give 4 control points and 3 give 7.
    pCurve->InitControlPoints(static_cast<int>(3 * n - 2), fbx::CurveForm::Open);
    fbx::Vector4* pPoints = pCurve->GetControlPoints();
    // Spine points take every third place. They are all set before the next loop, which reads both
    // ends of each span.
    for (size_t k = 0; k < n; ++k)
    {
        const LumVector3& q = object.m_vecSpinePoints[uFirst + k].m_vecPosition;
        pPoints[3 * k] = ToPoint(ToExport(bBones ? q : q - object.m_vecAbsPosition));
    }
    // Fills the two places between neighbours at a quarter and three quarters of the way: between
    // x = 0 and x = 4 they get 1 and 3.
    for (size_t k = 0; k + 1 < n; ++k)
    {
        const fbx::Vector4& a = pPoints[3 * k];
        const fbx::Vector4& b = pPoints[3 * k + 3];
        pPoints[3 * k + 1] = {(3 * a.x + b.x) / 4, (3 * a.y + b.y) / 4, (3 * a.z + b.z) / 4, (3 * a.w + b.w) / 4};
        pPoints[3 * k + 2] = {(a.x + 3 * b.x) / 4, (a.y + 3 * b.y) / 4, (a.z + 3 * b.z) / 4, (a.w + 3 * b.w) / 4};
    }
    // The first four knots are equal and so are the last four, which makes the curve begin and end
    // on its outer control points; between them the values rise by 1. Eight knots read 0 0 0 0 1 1
    // 1 1, and eleven read 0 0 0 0 1 2 3 4 4 4 4.
    const int nKnots = pCurve->GetKnotCount();
    double* pKnots = pCurve->GetKnotVector();
    for (int j = 0; j < nKnots; ++j)
        pKnots[j] = j < 4 ? 0.0 : (j == 4 ? 1.0 : (j <= nKnots - 4 ? pKnots[j - 1] + 1.0 : pKnots[j - 1]));

    fbx::Node* pSpine = m_pScene->Create<fbx::Node>(name);
    pSpine->SetNodeAttribute(pCurve);
    // pParent is the parent of the object's node and not that node itself, so the curve's node has
    // to repeat the object's translation to line up with the mesh.
    if (!bBones)
        pSpine->SetLclTranslation(ToFbx(ToExport(object.m_vecRelPosition)));
    pParent->AddChild(pSpine);
    return pCurve;
}
