#pragma once
// Every option of one export, carried from the export dialogs, option files and commands to the
// export geometry, which keeps its own copy for the whole export. A plain value record: no base,
// no virtual operations, no invariants of its own; it owns its three strings and no pointers.
#include <cstdint>
#include <string>

#include "lumcommon_source/LumVector.h"

struct SExportSettings
{
    bool m_bGameExport = false;                 // game export: game registry, LOD grouping, game materials
    int32_t m_nCurrentLod = 0;                  // level of detail being gathered (set in the geometry's copy)
    bool m_bSelectedOnly = false;               // only selected nodes or generators
    bool m_bInclude3dGeometry = true;           // write meshes
    bool m_bIncludeBones = false;               // write the skeleton
    bool m_bIncludeBranchSpines = false;        // spine points on branch objects (hierarchy grouping)
    bool m_bIncludeLeafReferences = false;      // leaves as instances of a leaf mesh
    bool m_bIncludeBranchSeamBlending = true;   // keep the seam-blend parts of branches
    int32_t m_eLodMode = 0;                     // 0 highest only, 1 all, 2 all plus billboard, 3 billboard only
    bool m_bIgnoreSmoothLod = false;            // game export: no smooth-LOD leaves
    int32_t m_eGrouping = 0;                    // 0 hierarchy, 1 material, 2 geometry type, 3 kind
    int32_t m_nGroupHierarchyLevel = 2;         // 0 one object, 1 trunk, 2 major branches, more goes deeper
    bool m_bTransformSwapYZ = false;            // rotation of -90 degrees about X
    bool m_bTransformFlipX = false;
    bool m_bTransformFlipY = false;
    bool m_bTransformFlipZ = false;
    float m_fTransformScale = 1.0f;             // positions, radii and leaf-reference scales
    int32_t m_nTextureSaveFormat = 4;           // 0 BMP, 1 DDS, 2 EXR, 3 JPEG, 4 PNG, 5 TGA, 6 TIFF
    int32_t m_nTextureMaxSize = 0;              // 0 unchanged, 1 4096, 2 2048, 3 1024, 4 512, 5 256
    int32_t m_nTextureAtlasSize = 2;            // 0 4096, 1 2048, 2 1024, 3 512, 4 256
    int32_t m_nTextureBillboardSize = 2;        // 1 4096, 2 2048, 3 1024, 4 512, 5 256 (list position + 1)
    int32_t m_nTextureBillboardCount = 8;       // images around the tree, 3 to 12 (the count itself)
    bool m_bTextureBillboardTopDown = true;     // add a top-down billboard image
    bool m_bTextureUnwrapUVs = false;           // bake unwrapped or atlas textures
    bool m_bAtlasNonWrapping = false;           // game atlas: non-wrapping only (false: everything)
    bool m_bUseBakedMaterials = false;          // baked atlas files replace the texture maps
    bool m_bTextureUnwrapSplitMergedMaterials = false;  // one-sided and two-sided baked materials apart
    bool m_bTextureUnwrapAllowVWrapping = false;        // baked groups may wrap in V
    bool m_bTextureFlipV = false;               // texture coordinates written as 1 - v
    bool m_bTextureFlipOpacity = false;         // invert opacity maps
    bool m_bTextureFlipNormalG = false;         // invert the green channel of normal maps
    bool m_bTextureVariations = true;           // material variations as separate materials
    bool m_bTextureSkipWriting = false;         // name texture files without writing them
    bool m_bBonesSmooth = true;                 // skin weights shared with the parent bone
    std::string m_sTexturePacking;              // texture-packing list of the game dialog (empty: none)
    bool m_bAnimationGrowth = false;            // animated growth
    bool m_bAnimationWind = false;              // animated wind
    bool m_bAnimationWindGusting = true;        // keep gusts with a fixed wind strength
    bool m_bAnimationVelocities = false;        // per-vertex velocities in animated Alembic exports
    int32_t m_eAnimationWindStrengthFrom = 0;   // 0 "Custom" (the fixed strength), 1 "Timeline"
    float m_fAnimationWindStrength = 0.0f;      // fixed wind strength
    float m_fAnimationLength = 0.0f;            // seconds of a wind animation
    float m_fAnimationFPS = 0.0f;               // frames per second of an animated export
    bool m_bWindDraftQuality = false;           // the wind object's quality is not "Production"
    int32_t m_nCacheFBXFormat = 1;              // FBX point caches: 0 MCC, 1 MCX, 2 PC2
    bool m_bCacheFBXCompatible = false;         // the older FBX file version
    bool m_bCacheFBXFilePerFrame = false;       // one point-cache file per frame
    int32_t m_nCacheAlembicFormat = 0;          // 0 Ogawa, 1 HDF5
    bool m_bCacheAlembicExtraAttributes = false;
    int32_t m_nCacheAlembicLeafRefs = 0;        // Alembic leaf references: 0 transforms, 1 particles
    float m_fWindNoiseScale = 0.0f;             // wind-data parameter of the per-vertex wind pass
    std::string m_sVertexPacking;               // vertex-packing list of the game dialog
    std::string m_sBillboardVertexPacking;      // billboard vertex-packing list
    bool m_bShowSummary = false;                // show the export summary afterwards
    LumVector3 m_vWindDataOffset;               // wind-data parameter of the per-vertex wind pass
    bool m_bWindDataFlag = false;               // wind-data parameter of the per-vertex wind pass
    bool m_bAdvanceWindEachFrame = true;        // each animated wind frame advances by 1 / fps
    // The model's meshes may be freed as soon as the export has copied them (a command-line
    // export, whose model goes with it): see CTreeGeometry::BuildObjects. Not an option.
    bool m_bReleaseModelMeshes = false;
};

// The frames of an animation of fLength seconds at fFps frames a second: the whole frames that
// fit (29.97 fps for 10 s: 299), 0 for a length or rate that is not a positive number.
int32_t AnimationFrameCount(float fFps, float fLength);

// The value kinds of option keys. A choice key stands for one value of an integer field: the
// key is true when the field holds that value (several keys share the field).
enum class EExportOptionType
{
    Bool,
    Int,
    Float,
    String,
    Choice,
};

// One option key of the record: the key an options file or settings group uses, the field it
// fills and that field's default in a default-constructed record. Only the member pointer of the
// row's type is set (Int and Choice rows use m_pInt). Dialogs may store a field in a form of
// their own (a list position, a count); the row describes the record's value.
struct SExportOptionKey
{
    const char* m_pszKey;
    const char* m_pszField;
    EExportOptionType m_eType;
    bool SExportSettings::*m_pBool;
    int32_t SExportSettings::*m_pInt;
    float SExportSettings::*m_pFloat;
    std::string SExportSettings::*m_pString;
    int32_t m_nChoice;          // Choice: the field's value that the key stands for
    double m_dDefault;          // Bool (0 or 1), Int, Float; Choice: 1 when the default is m_nChoice
    const char* m_pszDefault;   // String
};

// All option keys, in field order; static, read-only, safe on any thread.
struct SExportOptionKeyTable
{
    const SExportOptionKey* m_pRows;
    int m_nCount;
    const SExportOptionKey* begin() const { return m_pRows; }
    const SExportOptionKey* end() const { return m_pRows + m_nCount; }
};
const SExportOptionKeyTable& GetExportOptionKeys();
