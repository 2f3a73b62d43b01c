#pragma once
// The FBX exporter: writes the finished export object tree as a binary FBX scene (our FBX
// object model, platform/fbx) with the program's material file (.vxmat, with the textures)
// beside it. The scene mirrors the object tree: one node per export object with a mesh
// (normals, "uv0" texture coordinates, colours, and a second set "blend_ao" holding blend and
// ambient occlusion) and Phong materials with file textures; with bones a skeleton of
// "Root", "Bone_%d_Start" and "Bone_%d_End" nodes and a skin on every mesh; leaf instance
// groups for leaf references; NURBS curves "<object>_Spine" for branch spines.
//
// With wind animation every object with export vertices gets a point cache of its points and
// every spine curve one of its control points (FbxPointCaches.cpp): a vertex cache deformer
// on the mesh or curve and its cache files in "<target base>_fpc/<object>/" beside the target,
// PC2 (CacheFBXFormat 2) or a Maya cache (.xml with .mcc or .mcx data; 0, 1). A cache file that
// cannot be written or a cancel during the frames fails the export: no FBX is put in place and
// the cache files of the export are removed.
//
// One instance for the program's life (TheFBXExporter), registered under "fbx" in the plain
// registry. GUI thread only. The file is written to a temporary file and put in place only
// when it is complete: a failure or a cancel answers false and leaves no FBX at the path (an
// existing file of the same name stays as it was). A target that cannot be written is found
// before the material file is written, so nothing at all is written then.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dadedor/exporters/TreeGeometryExporter.h"
#include "lumcommon_source/LumVector.h"
#include "platform/fbx/FbxScene.h"

struct SExportBone;
struct SExportObject;

class CTreeGeometryFBXExporter : public CTreeGeometryExporter
{
public:
    CTreeGeometryFBXExporter();
    ~CTreeGeometryFBXExporter() override;

    std::string GetExtension() override { return "fbx"; }
    std::string GetName() override { return "    Autodesk FBX"; }
    // Stores the path and geometry (not owned), then WriteFile.
    bool Export(CTreeGeometry* pGeometry, const std::string& path) override;

    // Builds the scene and writes the material file and the FBX file; true when the FBX file
    // was put in place. The scene and both maps are gone afterwards, whatever the result.
    bool WriteFile();
    // One Phong material per material of the geometry, plus "Default" under the id -1.
    void WriteMaterials();
    // The skeleton nodes of one bone (parent, its start and end nodes null for a root bone),
    // then of its child bones.
    void WriteBoneChain(const SExportBone& bone, const SExportBone* pParent, fbx::Node* pParentStart,
                        fbx::Node* pParentEnd);
    // The nodes of one export object, then of its children; nothing once a cancel is seen.
    void WriteNode(const SExportObject& object, fbx::Node* pParent);
    // The skin weights of one control point at p (export frame) for the 1-based bone id, which
    // sum to 1: with smooth bones its fraction along the bone and the rest on the parent bone,
    // otherwise (or without a parent bone node) 1 on the bone. A bone id that no bone node
    // stands for (0 included) gives the weight 1 to the first root bone.
    void AddSkinWeight(const LumVector3& p, int32_t nBoneId, int nControlPoint,
                       std::map<fbx::Node*, fbx::Cluster*, fbx::ById>& clusters);

    // The name of spine k of the object: "<name>_Spine", then "<name>_Spine_1" and so on.
    static std::string SpineName(const SExportObject& object, size_t uSpine);
    // The cache folders of an object of the target: relative ("<base>_fpc/<name>/") and
    // absolute (the target's folder with its "/", then the relative one; the relative one alone for a
    // target without a folder). The name is made safe first.
    static void GetCacheFolders(const std::string& target, const std::string& objectName, std::string& relative,
                                std::string& absolute);
    // The name as a file and folder name: "/", "\" and control bytes become "_", and a name
    // that is empty, "." or ".." becomes "_".
    static std::string SafeCacheName(const std::string& name);
private:
    struct SBoneNodes
    {
        const SExportBone* m_pBone = nullptr;
        fbx::Node* m_pStart = nullptr;
        fbx::Node* m_pEnd = nullptr;
    };

    fbx::Mesh* WriteMesh(const SExportObject& object, fbx::Node* pNode);
    void WriteLeafGroups(const SExportObject& object, fbx::Node* pNode);
    // A spine cache: the spine (its index in the object) and its cache.
    struct SSpineCache
    {
        size_t m_uSpine = 0;
        fbx::Cache* m_pCache = nullptr;
    };
    // The curve of spine k of the object, or null when the spine has fewer than two points.
    fbx::NurbsCurve* WriteSpine(const SExportObject& object, size_t uSpine, fbx::Node* pParent);
    // The spine cache and its deformer on the curve (Maya names until the object's cache step).
    fbx::Cache* DeclareSpineCache(const SExportObject& object, size_t uSpine, fbx::NurbsCurve* pCurve);
    // The object's cache (when it has export vertices) and the frames of it and of its spine
    // caches; false when a cache file failed or the frames were cancelled.
    bool WriteObjectCache(const SExportObject& object, fbx::Mesh* pMesh, const std::vector<SSpineCache>& spines);
    bool WritePc2Frames(const SExportObject& object, fbx::Cache* pObjectCache, const std::vector<SSpineCache>& spines);
    bool WriteMayaFrames(const SExportObject& object, fbx::Cache* pObjectCache, const std::vector<SSpineCache>& spines);
    // The points and the spine points of the current frame, in the export frame; the control
    // points of spine k from the latter.
    void ComputeFramePoints(const SExportObject& object);
    void ComputeFrameSpine(const SExportObject& object);
    void FrameSpineControls(const SExportObject& object, size_t uSpine);
    // Notes whether the points of frame nFrame differ from those of frame 0 of the object.
    void NoteFrameMotion(int32_t nFrame);
    // Says why the export fails (an error line in batch mode, a warning otherwise).
    void ReportCacheFailure(const std::string& text);
    // The material of the id, "Default" when the map has none.
    fbx::SurfacePhong* MaterialOf(int32_t nMaterialId) const;
    LumVector3 ToExport(const LumVector3& v) const;

    CTreeGeometry* m_pGeometry = nullptr;
    std::unique_ptr<fbx::Scene> m_pScene;
    std::map<uint32_t, fbx::SurfacePhong*> m_mapMaterials;
    std::map<uint32_t, SBoneNodes> m_mapBones;
    int m_nRootNodes = 0;  // root bone nodes made so far: the first is "Root", the others "Root_<id>"
    bool m_bCancelled = false;
    bool m_bCacheFailed = false;
    std::vector<std::string> m_vecCacheFiles;  // every cache file of the export, for a failure
    std::vector<LumVector3> m_vecCachePoints;
    std::vector<LumVector3> m_vecCacheSpine;
    std::vector<LumVector3> m_vecCacheControls;
    std::vector<LumVector3> m_vecFirstCachePoints;  // frame 0 of the object being cached
    bool m_bCacheMoved = false;                     // some cached point moved between frames
};

// The one FBX exporter (made on first use; the registry files it before its first lookup).
CTreeGeometryFBXExporter& TheFBXExporter();
