#pragma once
// CTreeGeometry: the export geometry of one tree model. The export driver makes one per
// export; the tree model gathers it (every node adds SGeometryChunk records that point into its
// own meshes, plus its bones; the model adds the collision objects); the materials are collected
// and textures baked; then Export groups the chunks into the export object tree rooted at
// m_RootObject and hands the geometry to the exporter of the target file's extension.
//
// Exporters read the public members directly. Ownership: the geometry owns its chunks, bones,
// collision objects, materials, bake groups, object tree, wind states and temporary files; the
// meshes, nodes, generators and the tree model that chunks and bones point to are not owned and
// must stay unchanged from gathering until the exporter returns.
//
// Threads: GUI thread only. The object builder splits a few loops over OpenMP threads
// internally; its results do not depend on the thread count. Failures: Export returns the
// exporter's result (false also when no exporter serves the extension); nothing here throws.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dadedor/assets/MaterialAsset.h"
#include "dadedor/tree_geometry/UnwrapControls.h"
#include "dadedor/tree_geometry/BakeGroup.h"
#include "dadedor/tree_geometry/ExportObject.h"
#include "dadedor/tree_geometry/ExportSettings.h"
#include "dadedor/tree_geometry/ExportedTexture.h"
#include "dadedor/tree_geometry/GeometryChunk.h"
#include "dadedor/tree_geometry/WindData.h"
#include "lumcommon_source/LumMatrix3.h"
#include "runtime_core/WindStateMgr.h"

class CNode;
class CNodeSkin;
class CTreeModel;
class LumSaveFileGroup;
class LumXMLStreamWriter;
struct STimelineSettings;
struct SMapImage;
struct SBakeSizing;

class CTreeGeometry
{
public:
    // Copies the settings, builds the export matrix, sets the counters to 0 and every container
    // empty, keeps the model (may be null: no library, wind type 0) and makes both wind states
    // with the model's wind type.
    CTreeGeometry(CTreeModel* pTreeModel, const SExportSettings& settings);
    CTreeGeometry(const CTreeGeometry&) = delete;
    CTreeGeometry& operator=(const CTreeGeometry&) = delete;
    // Reset with materials, then frees everything it owns.
    ~CTreeGeometry();

    // Clears the object tree; with bWithMaterials also the material tables and the baked
    // materials; then the bones, collision objects, chunks and bake groups; removes every file
    // of m_vecTempFiles (failures ignored) and empties the bake base name. Settings, matrix,
    // counters and wind states stay.
    void Reset(bool bWithMaterials);

    // ---- gathering (called by the nodes, the tree model and baking) ----
    // Appends a copy of the chunk stamped with the current LOD; fills unset index ranges from
    // the mesh; clears or splits off the seam-blend part as the settings ask.
    void AddChunk(const SGeometryChunk& chunk);
    // Stores a bone under its id (a later bone with the same id replaces the earlier one); the
    // child list starts empty. pOwner is not owned.
    void AddBone(int32_t nId, int32_t nParentId, const LumVector3& start, const LumVector3& end, float fRadius,
                 float fMass, CNode* pOwner);
    // The same from a node's bone record (its id, parent id, start, end, radius and mass).
    template <class TBone>
    void AddBone(const TBone& bone, CNode* pOwner)
    {
        AddBone(bone.m_nId, bone.m_nParentId, LumVector3{bone.m_afStart[0], bone.m_afStart[1], bone.m_afStart[2]},
                LumVector3{bone.m_afEnd[0], bone.m_afEnd[1], bone.m_afEnd[2]}, bone.m_fRadius, bone.m_fMass, pOwner);
    }
    void AddCollisionObject(const SExportCollisionObject& object);

    // Builds and finishes the object tree, transforms bones and collision objects by the export
    // matrix, counts the progress steps and returns the result of the exporter registered for
    // the path's extension. The engine-file extension writes the material file (and the
    // current document) instead and returns true. Not to be repeated without gathering again.
    bool Export(const std::string& path);

    // ---- animation (TreeGeometryAnimation.cpp) ----
    // Prepares a growth and/or wind animation: growth restarts at timeline frame 0; wind takes
    // a copy of pState as it is, or of pSource (default the model's wind state; without a model
    // the geometry's own state as the first animation found it) restarted with
    // the export's strength and run through a warm-up of fStart + fWarmUp seconds. pTimeline
    // defaults to the model's timeline record (not owned; must outlive the animation). True
    // when wind is animated, else whether growth is.
    bool BeginAnimation(float fStart, float fWarmUp, const LumVector3* pDirection = nullptr,
                        const CWindStateMgr* pState = nullptr, const CWindStateMgr* pSource = nullptr,
                        const STimelineSettings* pTimeline = nullptr);
    // One frame on: growth recomputes and gathers the model's current timeline frame again
    // (the object tree is rebuilt: take object references anew) and answers whether it was
    // below the end frame; wind alone answers whether the frame is one of the animation's
    // AnimationFrameCount frames. False when nothing is animated.
    bool NextFrame();
    // The positions of one object's entries at the current wind state: nSource 0 its export
    // vertices, 1 its point list, 2 its spine points; one position per entry, always. With
    // pNormalsOut (VFX only) the rotated normals, with pPreviousOut the same positions one
    // frame earlier. nThreads below 1 means every processor; nThreadsUsed is -1, or the VFX
    // loop's thread count. Results do not depend on the thread count.
    void ComputeWindData(int nSource, const SExportObject& object, int nThreads, int& nThreadsUsed,
                         const SWindPlacement& placement, std::vector<LumVector3>& out,
                         std::vector<LumVector3>* pNormalsOut = nullptr,
                         std::vector<LumVector3>* pPreviousOut = nullptr) const;

    // ---- the export object tree ----
    // Files every chunk into the tree under m_RootObject and builds the objects' geometry.
    // Expects an empty root and m_mapMaterials collected. With bReleaseMeshes each chunk mesh is
    // freed (vertices, side records, indices, quads) once the last chunk that uses it is copied,
    // and the freed pages go back to the system as they add up: for an export whose writer reads
    // only the export objects and whose model is not used again. With bBasicVertices the
    // objects keep their vertices in the basic form (SExportObject::m_vecBasicVertices): for a
    // writer that reads no more of them.
    void BuildObjects(bool bReleaseMeshes = false, bool bBasicVertices = false);
    // The object under m_RootObject that takes the chunk (made when missing).
    SExportObject* FileChunk(const SGeometryChunk& chunk, std::map<std::string, int32_t>& mapNames, int nRow);
    // Appends the chunk's faces and export vertices to the object.
    void BuildObjectGeometry(SExportObject& object, SGeometryChunk& chunk);
    // Appends the object's export vertices to its basic vertices, and empties them.
    static void KeepBasicVertices(SExportObject& object);
    // How many passes BuildObjectGeometry makes over the chunk: 2 with a seam mesh to blend.
    // pGroup is the chunk's bake group (FindBakeGroup), may be null.
    int PassCount(const SGeometryChunk& chunk, const SBakeGroup* pGroup) const;
    // Room an object needs for chunks: export vertices, and faces per exported material id.
    struct SExportBounds
    {
        size_t m_uVertices = 0;
        std::map<int32_t, size_t> m_mapFaces;
    };
    // Adds at least what BuildObjectGeometry appends for the chunk to bounds.
    void AddBounds(SGeometryChunk& chunk, SExportBounds& bounds);
    // The export vertex of mesh vertex i (made and appended on first use; vecVertices holds one
    // entry per mesh vertex, -1 until its export vertex exists). pGroup may be null.
    int32_t AddExportVertex(SExportObject& object, uint32_t uiIndex, const CNodeSkin& mesh,
                            const SGeometryChunk& chunk, std::vector<int32_t>& vecVertices,
                            const SBakeGroup* pGroup, const CWindStateMgr& windState, bool bTwoSided);
    // Numbers the objects in pre-order, builds points and bounds, maps faces onto points,
    // flips V and winding as asked, sorts the faces and sets positions; recursive.
    void FinalizeObject(SExportObject& object, const LumVector3& parentPosition);
    // Puts the gathered bones in the export frame (scaled radii) and lists each under its
    // parent; a bone whose parent is missing or itself becomes a root (parent id 0).
    void FinalizeBones();
    // Appends the spine (one branch's) to the object's spines unless it is null or empty.
    void AddSpinePoints(SExportObject& object, const std::vector<SSpineVertex>* pSpine);
    // Kind index 0..3 of a chunk under the given kind row (0..5).
    int32_t GetKindIndex(const SGeometryChunk& chunk, int nRow) const;
    // Blanks become "_"; a name handed out before gets "_<count>" (the count of its uses).
    static std::string MakeUniqueObjectName(const std::string& name, std::map<std::string, int32_t>& mapNameCounts);

    // ---- materials and textures (TreeGeometryMaterials.cpp, TreeGeometryTextures.cpp) ----
    void CollectMaterials(const std::map<int32_t, SMaterialAsset>* pReplacement = nullptr);
    void BuildMaterialNames();
    bool WriteMaterialFile(const std::string& materialPath, const std::string& meshPath,
                           LumXMLStreamWriter* pWriter, bool bCollectAll);
    bool WriteMaterialTextures(SMaterialAsset& material, int nSlot, const std::string& folder,
                               SExportedTexture& record);
    std::string GetTextureExtension() const;

    // ---- texture baking (TreeGeometryBaking.cpp; rendering in draw/tree_geometry) ----
    // The bake-group key of a chunk by m_UnwrapOptions (registering the chunk in its group when
    // asked). With bIgnoreDialog every group is keyed by material (and split key) alone.
    SUnwrapKey GetUnwrapSettings(SGeometryChunk& chunk, bool bRegister, bool bIgnoreDialog);
    // The group of the key, default-created when missing.
    SBakeGroup& GetBakeGroup(const SUnwrapKey& key) { return m_mapBakeGroups[key]; }
    // Builds the bake groups of the listed geometries (null: this one alone) in this geometry's
    // m_mapBakeGroups, sizes and places them, renders them through the installed texture baker
    // into a private temporary folder and points the materials at the baked files. False when
    // it was cancelled or failed; m_sBakeError then says why ("" for a cancel) and the
    // materials are unchanged. GUI thread (the baker needs GL).
    bool BakeTextures(const std::string& exportPath, const std::vector<CTreeGeometry*>* pGeometries = nullptr);
    // Places every group in the atlas; afFraction receives the atlas width and height as
    // fractions (1 or 0.5) of the requested texture size.
    void LayoutAtlas(float afFraction[2]);
    // File name of a baked slot: the base name, "_" and the slot name after Color, in UDIM
    // mode "." and the tile ("<UDIM>" for -1), then ".tif". Empty before baking.
    std::string GetBakedTextureName(int nSlot, int nTile) const;
    // GL (draw/tree_geometry/TreeGeometryBakeDraw.cpp), reached through CTextureBaker: renders
    // every slot of every group into an off-screen buffer (UDIM: 4096 x 4096, a tile per group)
    // and saves the atlas or tiles (SaveBakedImage). False with m_sBakeError on a failure.
    bool RenderBakedTiles(bool bAtlas, int nWidth, int nHeight, const std::string& exportPath);
    // GL: binds the slot's image of the material (an id below 1 or missing from m_mapMaterials:
    // the default material) for drawing and notes the material as baked.
    void BindBakeMaterial(int32_t nMaterialId, int nSlot, int nPair, bool bSecond);
    // The material baking draws for an id (the default material for ids below 1 and for ids
    // m_mapMaterials lacks; nothing is added to it).
    const SMaterialAsset& GetBakeMaterial(int32_t nMaterialId) const;
    // Notes b, b + 1000, b + 2000, b + 3000 (b the id mod 1000, 0 for ids below 1) in
    // m_mapBakedMaterials with the material's two-sided flag.
    void NoteBakedMaterial(int32_t nMaterialId);
    // The corrected image of a material's slot as baking samples it (a 1 x 1 image of the slot's
    // value when it names no readable file); cached for the bake. Values are linear.
    const SMapImage& GetBakeSourceImage(int32_t nMaterialId, int nSlot);
    // Whether a material's map (file name as it stands) is baked: it names a file of this
    // bake, or, in a game export, the material was drawn into the atlas.
    bool IsBakedMaterial(const SMaterialAsset& material, const std::string& fileName) const;
    // Saves 8-bit BGRA pixels, bottom row first, as the image file (format by its extension;
    // RGB) and lists it in m_vecTempFiles. False with m_sBakeError when it did not save.
    bool SaveBakedImage(const std::string& path, int nWidth, int nHeight, const std::vector<uint8_t>& vecBgra);

    // ---- members, in order ----
    SExportSettings m_Settings;
    LumMatrix3 m_matExport;                     // row-major, applied to row vectors, no translation
    int32_t m_nObjectCount = 0;                 // next object id
    int32_t m_nPolygonTotal = 0;
    SExportObject m_RootObject;
    std::map<int32_t, SMaterialAsset> m_mapMaterials;
    std::map<std::string, SMaterialAsset*> m_mapMaterialNames;  // into m_mapMaterials
    std::map<int32_t, SExportBone> m_mapBones;
    std::vector<SExportCollisionObject> m_vecCollisionObjects;
    CTreeModel* m_pTreeModel = nullptr;         // not owned; may be null
    std::deque<SGeometryChunk> m_vecChunks;    // a deque: chunk addresses stay valid while chunks are added
    CWindStateMgr m_PrevWindState;
    CWindStateMgr m_WindState;
    float m_fWindWarmUpTime = 0.0f;
    int32_t m_nWindFrame = 0;  // wind frames answered since BeginAnimation
    const STimelineSettings* m_pAnimationTimeline = nullptr;  // set by BeginAnimation; not owned
    const CWindEvaluator* m_pWindEvaluator = nullptr;         // GetDefaultWindEvaluator(); not owned
    // Without a model: the wind state the first animation started from, so that every restart
    // starts from the same state.
    std::unique_ptr<CWindStateMgr> m_pFirstWindState;
    std::map<SUnwrapKey, SBakeGroup> m_mapBakeGroups;
    std::map<uint32_t, bool> m_mapBakedMaterials;  // material id to two-sided
    std::string m_sBakeBaseName;
    std::vector<std::string> m_vecTempFiles;
    bool m_bNodeBake = false;
    float m_nNodeBakeWidth = 0.0f;
    float m_nNodeBakeHeight = 0.0f;
    // The unwrapped-mesh choices baking reads (a fresh record unless the driver sets it).
    SUnwrapOptions m_UnwrapOptions;
    // The private folder of the baked files (made by BakeTextures, 0700; removed by Reset).
    std::string m_sBakeFolder;
    // Why the last bake failed; empty after a cancel or a success.
    std::string m_sBakeError;
    // Slot images loaded for the bake in progress, by material id and slot.
    std::map<std::pair<int32_t, int>, std::shared_ptr<SMapImage>> m_mapBakeSources;
    std::vector<SExportedTexture> m_vecExportedTextures;
    // The point-cache files a finished export wrote beside its file, in the order written.
    std::vector<std::string> m_vecExportedCacheFiles;
    // The files of the running export (mesh, materials, textures) are put in place together
    // through this group when it is set (the export manager's); not owned.
    LumSaveFileGroup* m_pSaveGroup = nullptr;

private:
    // BakeTextures' stages that measure the bake groups and name the baked files
    // (TreeGeometryBaking.cpp).
    void MeasureBakeGroups(SBakeSizing& sizing, std::set<int32_t>& removedIds);
    bool NameBakedFiles(const std::string& exportPath);
    // Kind row of the model's wind type (type 1 row 4, 2 row 3, 3 row 2, 4 row 1, 5 row 5,
    // others row 0).
    int GetKindRow() const;
    // The wind type of the model's run-time wind state (0 without a model).
    int GetModelWindType() const;
    // Two-sided flag of the library material (false without a model or record).
    bool IsMaterialTwoSided(int32_t nMaterialId) const;
    // The bake group of the chunk when textures are unwrapped and one exists; else null.
    const SBakeGroup* FindBakeGroup(SGeometryChunk& chunk);
    // Baked material id (12345 or 12346) of a game export, else the id unchanged.
    int32_t GameMaterialId(int32_t nMaterialId) const;

    // While BuildObjects builds basic vertices: set, and the list the chunk's vertices are
    // built in.
    bool m_bBuildingBasicVertices = false;
    std::vector<SExportVertex> m_vecChunkVertices;
};
