#pragma once
// The asset library of one tree model: materials and material sets, meshes with three levels
// of detail, displacements and masks, each kind in its own list with an id -> position map.
// Nodes, generators and the property bar hold ids only and look records up here.
//
// Threads: everything that changes the lists, maps or counters runs on the GUI thread; look-ups
// may also run on compute threads while nothing changes the lists (GetMesh serialises its lazy
// radii rebuild). Failures are answered with fallbacks (null, empty, 1, 0.5) and, where stated,
// messages through LumSysApp; nothing is thrown.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "dadedor/assets/AssetIds.h"
#include "dadedor/assets/AssetPaths.h"
#include "dadedor/assets/AssetsOwner.h"
#include "dadedor/assets/DisplacementAsset.h"
#include "dadedor/assets/MaskAsset.h"
#include "dadedor/assets/MaterialAsset.h"
#include "dadedor/assets/MeshAsset.h"
#include "lumcommon_source/LumDisplayObject.h"
#include "lumcommon_source/LumTypes.h"

class LumMasterXMLInterface;
class CNodeSkin;
struct LumMatrix4;
struct LumVector3;

// Frees the search meshes of the mesh's levels.
void ReleaseMeshSearchMeshes(SMeshAsset& mesh);

class CTextureStreamer;
struct STextureLoadRequest;

class CAssets : public LumDisplayObject
{
public:
    // pModel (may be null) is told when the asset lists change; it must outlive the library.
    // The library starts with the built-in materials and the mask "Terrain".
    explicit CAssets(CAssetsOwner* pModel);
    // The model told about list changes (may be null).
    CAssetsOwner* GetOwner() const { return m_pModel; }
    CAssets(const CAssets&) = delete;
    CAssets& operator=(const CAssets&) = delete;
    ~CAssets() override;

    // The fixed class id 0x34CC16BD 0x4939A54F 0x5726F5A3 0xF18FE50D and the type name "Assets".
    static LumTypeId GetClassId();
    LumTypeId GetTypeId() const override { return GetClassId(); }
    std::string GetTypeName() const override { return "Assets"; }
    // The object reader's slot: ReadXml.
    void LoadXml(LumMasterXMLInterface& xml) override { ReadXml(xml); }
    virtual bool IsLoaded() const { return m_bLoaded; }

    // --- adding: the position of the record that now carries (name, id) ---
    // nId -1 takes the next free id of the kind. A record with that id is returned (renamed to
    // a unique form of the name when its name differs); otherwise a new record with a unique
    // form of the name is appended. No two records of a kind ever share an id through these.
    uint32_t AddMaterial(std::string name, int32_t nId);
    // A material made from a colour image (nId -1: the next free id; bExtraMaps switches its
    // normal and specular maps on): its id, or -1 when none was made. No image is turned into
    // a material here yet: always -1, and the library is left as it was.
    int32_t AddMaterialFromImage(const std::string& colorImagePath, int32_t nId, bool bExtraMaps);
    uint32_t AddMesh(std::string name, int32_t nId);
    uint32_t AddDisplacement(std::string name, int32_t nId);
    uint32_t AddMask(std::string name, int32_t nId);

    // --- removing by position (out of range: nothing); what the record owns is released ---
    void RemoveMaterial(uint32_t uiPosition);
    // Also turns every cutout id of the plain materials that no longer names a mesh into -1.
    void RemoveMesh(uint32_t uiPosition);
    void RemoveDisplacement(uint32_t uiPosition);
    void RemoveMask(uint32_t uiPosition);
    // Removes every record whose id is not in its kind's set, then tells the model and the panes.
    void RemoveUnusedAssets(const std::set<int32_t>& usedMaterials, const std::set<int32_t>& usedMeshes,
                            const std::set<int32_t>& usedDisplacements, const std::set<int32_t>& usedMasks);
    // Removes every record of the four lists (built-in materials and counters stay).
    void EmptyLibrary();
    void RebuildIdMaps();

    // --- look-ups by id ---
    // The record or null. GetMesh first rebuilds the normalised radii of levels whose radii
    // count differs from their vertex count.
    SMeshAsset* GetMesh(int32_t nId);
    SMaterialAsset* GetMaterial(int32_t nId);
    const SMaterialAsset* GetMaterial(int32_t nId) const;
    SDisplacementAsset* GetDisplacement(int32_t nId);
    SMaskAsset* GetMask(int32_t nId);
    std::string GetMaterialName(int32_t nId) const;
    bool IsMeshCollection(int32_t nId) const;
    // Width over height of the material's colour (else opacity) picture; 1 without one.
    float GetMaterialAspectRatio(int32_t nId) const;
    // The box around the level-0 source boxes of the material's cutout meshes; the empty box
    // when there is none.
    std::array<float, 6> GetCutoutMeshBounds(int32_t nMaterialId);
    // One mesh id for a cutout choice (-10 any, -9 primary, -8 not the primary) or choice itself.
    int32_t PickCutoutMesh(int32_t nMaterialId, int32_t nChoice, uint32_t uiIndex) const;
    // Appends the mesh ids a cutout choice stands for; -3 when ids is still empty afterwards.
    void GetCutoutMeshChoices(int32_t nMaterialId, int32_t nChoice, std::vector<int32_t>& ids) const;
    // Appends name and id of the primary and each supplemental cutout mesh that exists.
    void GetCutoutMeshList(int32_t nMaterialId, std::vector<std::string>& names, std::vector<int32_t>& ids) const;
    // Appends the weighted choices of a material id: (0, 1, none) for an unknown id, the
    // material itself, or the members of a set (with the set's curve when it overrides theirs).
    void GetMaterialChoices(int32_t nMaterialId, std::vector<SMaterialChoice>& choices) const;
    // The one choice of an id that names no set (the plain material, or material 0 for an id
    // the library does not hold), as GetMaterialChoices gives it; false for a set.
    bool GetSingleMaterialChoice(int32_t nMaterialId, SMaterialChoice& choice) const
    {
        const SMaterialAsset* p = GetMaterial(nMaterialId);
        if (p != nullptr && p->m_bIsGroup)
            return false;
        choice = p != nullptr ? SMaterialChoice{nMaterialId, 1.0f, &p->m_SeasonCurve.Get()} : SMaterialChoice();
        return true;
    }

    const SMaterialAsset& GetDefaultMaterial() const { return m_DefaultMaterial; }
    const SMaterialAsset& GetErrorMaterial() const { return m_ErrorMaterial; }
    bool HasCollectionMeshes() const;
    // The list resized to the kind's records, entry i the name and id of record i.
    void GetMaterialList(std::vector<SAssetListEntry>& list) const;
    void GetMeshList(std::vector<SAssetListEntry>& list) const;
    void GetDisplacementList(std::vector<SAssetListEntry>& list) const;
    void GetMaskList(std::vector<SAssetListEntry>& list) const;

    // The records in library order (positions are valid until the next add or remove).
    std::vector<SMaterialAsset>& GetMaterials() { return m_vMaterials; }
    std::vector<SMeshAsset>& GetMeshes() { return m_vMeshes; }
    std::vector<SDisplacementAsset>& GetDisplacements() { return m_vDisplacements; }
    std::vector<SMaskAsset>& GetMasks() { return m_vMasks; }

    // --- other operations ---
    // Sets the material's primary cutout mesh; with bStepFlip also steps the mesh's flip code
    // (0->2, 1->4, 2->0, 3->6, 4->1, 5->7, 6->3, 7->5), sets its wind to (0, 1, 0) and reloads it.
    void SetMaterialCutoutMesh(int32_t nMaterialId, int32_t nMeshId, bool bStepFlip);
    void ResetUnwrapScales();
    static bool IsValidFilename(const std::string& fileName) { return IsValidAssetFilename(fileName); }
    static std::string StoreFilePath(std::string& path, bool bCopyFiles, AssetCopyMap& copies)
    {
        return StoreAssetFilePath(path, bCopyFiles, copies);
    }
    // "name: file" for each level of each file mesh whose file is not confirmed and missing.
    void GetMissingMeshFiles(std::vector<std::string>& lines) const;
    // "name (what): file" for each file an asset names that does not exist: the enabled map
    // slots of the materials, the levels of the file meshes, the displacement and mask images.
    // In library order; a file named twice by one asset is listed once.
    void GetMissingFiles(std::vector<std::string>& lines) const;

    // --- mesh geometry ---
    // Loads level nLevel (or all three for -1) of the mesh; see LoadMeshAsset.
    static bool LoadMesh(SMeshAsset& mesh, int nLevel);
    // Switches a mesh between file geometry (reloads all levels) and a collection (empties them).
    static void SetMeshCollection(SMeshAsset& mesh, bool bOn);
    // Empties the collection meshes whose ids are in the set.
    void ClearCollectionMeshes(const std::set<int32_t>& ids);
    // Adds a finished node skin (may be null: only the pivot is settled) to level 0 of the
    // collection mesh nMeshId. nKind is the geometry kind (0 branches, 3 and 5 cages, 4 caps,
    // 6 fronds, 7 and 9 cards, 8 and 10 leaves, 11 a force object's mesh, 15 zones); pTransform
    // (may be null) places the positions; bReplace drops what the same cage skin added last
    // time; bSpineFilter applies the mesh's spine style. The level stays unit-scaled by its
    // largest side. Not locked: additions to one mesh must not overlap.
    void AddSkinToCollectionMesh(const CNodeSkin* pSkin, int32_t nMeshId, const LumVector3& origin, int nKind,
                                 const LumMatrix4* pTransform, bool bReplace, bool bSpineFilter);
    // Writes a level as OBJ, or as mesh vertex text when the name ends in ".vxm" (any case);
    // "<error> Could not save file [name]" when it cannot be written. True when the file was
    // written.
    bool WriteObj(const SMeshAsset& mesh, int nLevel, const std::string& fileName) const;

    // --- images ---
    static bool LoadDisplacementImage(SDisplacementAsset& record);
    static bool LoadMaskImage(SMaskAsset& record);
    static float SampleMask(const SMaskAsset& record, float u, float v);
    // 0.5 for an unknown id or a displacement without grid.
    float SampleDisplacement(int32_t nId, float u, float v) const;
    // -2: the noise tile (0.25..0.75, repeating four times along v); -3: 0.5; else the image.
    float EvaluateDisplacement(int32_t nId, float u, float v) const;

    // --- material textures and binding ---
    // GL-free (MaterialBinding.cpp): the constant-block floats of a bound material (117 to 148,
    // 151 to 310, 347 to 374); bDefault writes the default material's column.
    void WriteMaterialConstants(const SMaterialAsset& drawn, bool bFound, bool bDefault) const;
    // NeedsReload on all ten slots of the material (nothing for an unknown id); asks for an update.
    void InvalidateMaterialTextures(int32_t nId);
    // The background loader, made on first use.
    CTextureStreamer& GetTextureStreamer();
    // Forwards to the streamer: progress of the queue; true while its thread runs.
    bool GetTextureStreamingProgress(float& fProgress);
    // The placeholder a material's texture 0 starts from: only a stored picture of exactly
    // W x H x 4 bytes, one level, smallest side 16, counts (false otherwise).
    static bool IsUsablePlaceholder(const SMaterialAsset& material);
    // GL (MaterialTexturesGl.cpp), with a context current:
    // Requests every texture of the material one of whose two slots needs a reload.
    void UpdateMaterialTextures(SMaterialAsset& material);
    void QueueMaterialTexture(SMaterialAsset& material, int nTexture, int nColorSlot, int nAlphaSlot);
    // Uploads every finished background load (once per frame).
    void CollectStreamedTextures();
    void UploadMaterialTexture(SMaterialAsset& material, STextureLoadRequest& request);
    // Binds a material (textures 0 to 4 to units 0 to 4, culling, constants); an unknown id
    // binds the built-in default material, a material with a missing map the error material.
    // Returns opaque white.
    std::array<float, 4> ApplyMaterial(int32_t nId);
    std::array<float, 4> ApplyDefaultMaterial();
    // The six 4 x 4 default textures (white, flat normal, clear white, clear black, black,
    // dark grey); once a GL context is current.
    void CreateDefaultTextures();
    const uint32_t* GetDefaultTextureIds() const { return m_auiDefaultTextureIds; }

    // --- model file ---
    // Writes the records as children of the "Assets" element at the cursor; the cursor stays.
    virtual void WriteXml(LumMasterXMLInterface& xml, bool bCopyFiles, bool bForceEmbed);
    // Reads an "Assets" element at the cursor: empties the library first unless an undo or redo
    // is being applied (then the element is merged in by id), removes records the element does
    // not name and tells the model. The cursor stays.
    void ReadXml(LumMasterXMLInterface& xml);

private:
    struct SReadState;
    void ReadMaterialXml(LumMasterXMLInterface& xml, SReadState& state);
    void ReadLegacyMaterialXml(LumMasterXMLInterface& xml, SReadState& state);
    void ReadColorSetXml(LumMasterXMLInterface& xml, SReadState& state);
    void ReadMeshXml(LumMasterXMLInterface& xml, SReadState& state);
    void ReadDisplacementXml(LumMasterXMLInterface& xml, SReadState& state);
    void ReadMaskXml(LumMasterXMLInterface& xml, SReadState& state);
    void WriteMaterialXml(LumMasterXMLInterface& xml, SMaterialAsset& material, bool bCopyFiles, AssetCopyMap& copies);
    void WriteMeshXml(LumMasterXMLInterface& xml, SMeshAsset& mesh, bool bCopyFiles, bool bForceEmbed,
                      AssetCopyMap& copies);
    void ClearStaleCutoutIds();
    // What the owner's document is doing; a library without an owner asks the application.
    SModelActivity Activity() const;
    // The folder relative paths of the owner's files start from; empty without an owner.
    std::string PathFolder() const { return m_pModel != nullptr ? m_pModel->GetOwnerPathFolder() : std::string(); }

    CAssetsOwner* m_pModel;
    bool m_bLoaded = false;
    std::vector<SMaterialAsset> m_vMaterials;
    std::map<int32_t, int32_t> m_mapMaterialIndex;
    uint32_t m_auiDefaultTextureIds[6] = {};
    SMaterialAsset m_ErrorMaterial;
    SMaterialAsset m_DefaultMaterial;
    std::vector<SMeshAsset> m_vMeshes;
    std::map<int32_t, int32_t> m_mapMeshIndex;
    std::vector<SDisplacementAsset> m_vDisplacements;
    std::map<int32_t, int32_t> m_mapDisplacementIndex;
    std::vector<SMaskAsset> m_vMasks;
    std::map<int32_t, int32_t> m_mapMaskIndex;
    std::mutex m_radiiMutex;
    std::unique_ptr<CTextureStreamer> m_pStreamer;
};
