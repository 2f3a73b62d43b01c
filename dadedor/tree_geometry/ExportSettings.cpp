/*
 * Maps option names to fields of SExportSettings through one constant table, and turns a frame
 * rate and length into a frame count. Each row pairs a key with a pointer to the member it fills,
 * so code holding the table can read or write a field by name without knowing its type in advance.
 * GetExportOptionKeys hands out that table; AnimationFrameCount works on its own.
 */
#include "dadedor/tree_geometry/ExportSettings.h"

namespace {

// The row macros fill SExportOptionKey by position, so they have to follow its member order.
// #field writes the member's name from the same token as its pointer, which keeps the two in step.
// Each default repeats the member initialiser in SExportSettings by hand: change both together.
#define EXPORT_BOOL(key, field, def) \
    {key, #field, EExportOptionType::Bool, &SExportSettings::field, nullptr, nullptr, nullptr, 0, (def) ? 1.0 : 0.0, nullptr}
#define EXPORT_INT(key, field, def) \
    {key, #field, EExportOptionType::Int, nullptr, &SExportSettings::field, nullptr, nullptr, 0, def, nullptr}
#define EXPORT_FLOAT(key, field, def) \
    {key, #field, EExportOptionType::Float, nullptr, nullptr, &SExportSettings::field, nullptr, 0, def, nullptr}
// The default text goes in the last slot; the numeric default stays 0 and has no meaning for this
// type.
#define EXPORT_STRING(key, field, def) \
    {key, #field, EExportOptionType::String, nullptr, nullptr, nullptr, &SExportSettings::field, 0, 0.0, def}
// Here the numeric default is a yes or no: LodHighest carries 1.0 because m_eLodMode starts at 0,
// the other three Lod rows 0.0. One row of each group sharing a field is marked this way.
#define EXPORT_CHOICE(key, field, value, isDefault) \
    {key, #field, EExportOptionType::Choice, nullptr, &SExportSettings::field, nullptr, nullptr, value, (isDefault) ? 1.0 : 0.0, nullptr}

// Fields without a key (game flag, current LOD, selection, baked materials, draft quality and the
// wind-data parameters) are set by the commands and the geometry, never by options.
const SExportOptionKey kRows[] = {
    EXPORT_BOOL("Include3dGeometry", m_bInclude3dGeometry, true),
    EXPORT_BOOL("IncludeBones", m_bIncludeBones, false),
    EXPORT_BOOL("IncludeBranchSpines", m_bIncludeBranchSpines, false),
    EXPORT_BOOL("IncludeLeafReferences", m_bIncludeLeafReferences, false),
    EXPORT_BOOL("IncludeBranchSeamBlending", m_bIncludeBranchSeamBlending, true),
    EXPORT_CHOICE("LodHighest", m_eLodMode, 0, true),
    EXPORT_CHOICE("LodAll", m_eLodMode, 1, false),
    EXPORT_CHOICE("LodAllBillboard", m_eLodMode, 2, false),
    EXPORT_CHOICE("LodBillboard", m_eLodMode, 3, false),
    EXPORT_BOOL("IgnoreSmoothLOD", m_bIgnoreSmoothLod, false),
    EXPORT_CHOICE("GroupHierarchy", m_eGrouping, 0, true),
    EXPORT_CHOICE("GroupMaterial", m_eGrouping, 1, false),
    EXPORT_CHOICE("GroupGeometryType", m_eGrouping, 2, false),
    EXPORT_INT("GroupHierarchyLevel", m_nGroupHierarchyLevel, 2),
    EXPORT_BOOL("TransformSwapYZ", m_bTransformSwapYZ, false),
    EXPORT_BOOL("TransformFlipX", m_bTransformFlipX, false),
    EXPORT_BOOL("TransformFlipY", m_bTransformFlipY, false),
    EXPORT_BOOL("TransformFlipZ", m_bTransformFlipZ, false),
    EXPORT_FLOAT("TransformScale", m_fTransformScale, 1.0),
    EXPORT_INT("TextureSaveFormat", m_nTextureSaveFormat, 4),
    EXPORT_INT("TextureMaxSize", m_nTextureMaxSize, 0),
    EXPORT_INT("TextureAtlasSize", m_nTextureAtlasSize, 2),
    EXPORT_INT("TextureBillboardSize", m_nTextureBillboardSize, 2),
    EXPORT_INT("TextureBillboardCount", m_nTextureBillboardCount, 8),
    EXPORT_BOOL("TextureBillboardTopDown", m_bTextureBillboardTopDown, true),
    EXPORT_BOOL("TextureUnwrapUVs", m_bTextureUnwrapUVs, false),
    EXPORT_BOOL("AtlasNonWrapping", m_bAtlasNonWrapping, false),
    EXPORT_BOOL("TextureUnwrapSplitMergedMaterials", m_bTextureUnwrapSplitMergedMaterials, false),
    EXPORT_BOOL("TextureUnwrapAllowVWrapping", m_bTextureUnwrapAllowVWrapping, false),
    EXPORT_BOOL("TextureFlipV", m_bTextureFlipV, false),
    EXPORT_BOOL("TextureFlipOpacity", m_bTextureFlipOpacity, false),
    EXPORT_BOOL("TextureFlipNormalG", m_bTextureFlipNormalG, false),
    EXPORT_BOOL("TextureVariations", m_bTextureVariations, true),
    EXPORT_BOOL("TextureSkipWriting", m_bTextureSkipWriting, false),
    EXPORT_BOOL("BonesSmooth", m_bBonesSmooth, true),
    EXPORT_STRING("TexturePacking", m_sTexturePacking, ""),
    EXPORT_BOOL("AnimationGrowth", m_bAnimationGrowth, false),
    EXPORT_BOOL("AnimationWind", m_bAnimationWind, false),
    EXPORT_BOOL("AnimationWindGusting", m_bAnimationWindGusting, true),
    EXPORT_BOOL("AnimationVelocities", m_bAnimationVelocities, false),
    EXPORT_INT("AnimationWindStrengthFrom", m_eAnimationWindStrengthFrom, 0),
    EXPORT_FLOAT("AnimationWindStrength", m_fAnimationWindStrength, 0.0),
    EXPORT_FLOAT("AnimationLength", m_fAnimationLength, 0.0),
    EXPORT_FLOAT("AnimationFPS", m_fAnimationFPS, 0.0),
    EXPORT_INT("CacheFBXFormat", m_nCacheFBXFormat, 1),
    EXPORT_BOOL("CacheFBXCompatible", m_bCacheFBXCompatible, false),
    EXPORT_BOOL("CacheFBXFilePerFrame", m_bCacheFBXFilePerFrame, false),
    EXPORT_INT("CacheAlembicFormat", m_nCacheAlembicFormat, 0),
    EXPORT_BOOL("CacheAlembicExtraAttributes", m_bCacheAlembicExtraAttributes, false),
    EXPORT_INT("CacheAlembicLeafRefs", m_nCacheAlembicLeafRefs, 0),
    EXPORT_STRING("VertexPacking", m_sVertexPacking, ""),
    EXPORT_STRING("BillboardVertexPacking", m_sBillboardVertexPacking, ""),
    EXPORT_BOOL("ShowSummary", m_bShowSummary, false),
};

#undef EXPORT_BOOL
#undef EXPORT_INT
#undef EXPORT_FLOAT
#undef EXPORT_STRING
#undef EXPORT_CHOICE

// The count comes from the array itself, so a new row is picked up without another edit.
const SExportOptionKeyTable kTable = {kRows, static_cast<int>(sizeof(kRows) / sizeof(kRows[0]))};

} // namespace

const SExportOptionKeyTable& GetExportOptionKeys()
{
    return kTable;
}

int32_t AnimationFrameCount(float fFps, float fLength)
{
    const float fCount = fFps * fLength;
    // Written as a negation so that NaN, for which every comparison is false, also ends here
    // instead of reaching the cast.
    if (!(fCount >= 0.0f))
        return 0;
    // 2147483520 is the largest float below 2^31. Casting a larger float to int32_t is undefined,
    // so larger products, infinity included, stop at it. Below that the cast drops the fraction:
    // 24 fps for 2.6 s is 62.4 and gives 62.
    return fCount >= 2147483520.0f ? 2147483520 : static_cast<int32_t>(fCount);
}
