#pragma once
// Materials and material sets (one record type), their ten map slots and the slot-name tables.
// Plain value types; the five GL texture names are handles that a copy shares and the asset
// library alone releases.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lumcommon_source/LumBezierSpline.h"

// Switch bits of a map slot.
enum EMaterialMapBits : uint32_t
{
    MAP_TEX_ENABLED = 1u << 0,
    MAP_TEX_TO_LINEAR = 1u << 1,
    MAP_NORMALIZE = 1u << 2,
    MAP_TEX_INVERT = 1u << 3,
    MAP_TEX_INVERT_RED = 1u << 4,
    MAP_TEX_INVERT_GREEN = 1u << 5,
    MAP_TEX_INVERT_BLUE = 1u << 6,
    MAP_NEEDS_RELOAD = 1u << 7,
    MAP_FILE_MISSING = 1u << 8,
    MAP_LOAD_IMMEDIATELY = 1u << 9,
    MAP_SETTING_BITS = 0x7Fu,  // bits 0 to 6: the settings a copy takes and equivalence compares
};

// Slot numbers.
enum EMaterialMap
{
    MAP_COLOR = 0,
    MAP_OPACITY = 1,
    MAP_NORMAL = 2,
    MAP_GLOSS = 3,
    MAP_SPECULAR = 4,
    MAP_METALLIC = 5,
    MAP_SUBSURFACE_COLOR = 6,
    MAP_SUBSURFACE_AMOUNT = 7,
    MAP_AO = 8,
    MAP_CUSTOM = 9,
    NUM_MATERIAL_MAPS = 10,
};
constexpr int NUM_TEXTURE_LAYERS = 5;
constexpr int NUM_MATERIAL_TEXTURES = 5;

struct SMaterialMap
{
    float m_fColorX = 0.0f, m_fColorY = 0.0f, m_fColorZ = 0.0f;
    std::string m_sTexFilename;  // absolute in memory
    int32_t m_nTexSource = 1;    // image channel code; 4 is alpha
    float m_fTexBrightness = 0.0f;
    float m_fTexContrast = 0.0f;
    float m_fTexSaturation = 0.0f;
    float m_fTexRed = 0.0f, m_fTexGreen = 0.0f, m_fTexBlue = 0.0f;
    float m_fTexMin = 0.0f, m_fTexMax = 1.0f;
    uint32_t m_uiSwitches = MAP_TEX_ENABLED | MAP_NEEDS_RELOAD | MAP_LOAD_IMMEDIATELY;
    float m_fImageMin = 0.0f, m_fImageMax = 1.0f, m_fImageMean = 0.5f;
    float m_fTexSizeX = 0.0f, m_fTexSizeY = 0.0f;

    bool Has(uint32_t uiBit) const { return (m_uiSwitches & uiBit) != 0; }
    void Set(uint32_t uiBit, bool bOn) { m_uiSwitches = bOn ? (m_uiSwitches | uiBit) : (m_uiSwitches & ~uiBit); }

    // Copies the colour, file, channel, corrections and switch bits 0 to 6; then sets
    // NeedsReload and clears FileMissing and LoadImmediately. The image statistics and sizes
    // keep this slot's values.
    SMaterialMap& CopyFrom(const SMaterialMap& other);
    // TexEnabled, FileMissing clear and a file name.
    bool IsActive() const;
    // The slot's 16 shader parameters: scale, offset, contrast, brightness, saturation, tint,
    // switch code (bit 3 to-linear, from bForcedValue when bForceToLinear) and range; an
    // inactive slot gives the neutral block (8 at k = 12 when both flags are set).
    void GetShaderParams(float afBlock[16], bool bForceToLinear, bool bForcedValue) const;
};

struct SMaterialMember
{
    int32_t m_nID = -1;
    float m_fWeight = 1.0f;
};

// The season curve of a material. Copies copy the curve (with the curve's own copy rules);
// moving a record (list growth, erasing) hands the same curve over unchanged, so that moving
// never alters a record and pointers to the curve stay valid while the record exists.
class CSeasonCurve
{
public:
    CSeasonCurve() : m_pCurve(new LumBezierSpline) {}
    CSeasonCurve(const CSeasonCurve& other) : m_pCurve(new LumBezierSpline(*other.m_pCurve)) {}
    CSeasonCurve(CSeasonCurve&& other) noexcept = default;
    CSeasonCurve& operator=(const CSeasonCurve& other)
    {
        if (this != &other)
            *m_pCurve = *other.m_pCurve;
        return *this;
    }
    CSeasonCurve& operator=(CSeasonCurve&& other) noexcept = default;

    LumBezierSpline& Get() { return *m_pCurve; }
    const LumBezierSpline& Get() const { return *m_pCurve; }

private:
    std::unique_ptr<LumBezierSpline> m_pCurve;  // null only in a moved-from holder
};

struct SMaterialAsset
{
    // A plain material: the record defaults, then the per-slot colour, channel and linear
    // defaults of the ten slots.
    SMaterialAsset();

    std::string m_sName;
    int32_t m_nID = -1;
    bool m_bTwoSided = false;
    float m_afVariations[9] = {0.28f, 0.37f, 0.0f, 0.59f, 0.72f, 0.32f, 0.46f, 0.55f, 0.46f};
    float m_fVariationAmount = 0.0f;
    float m_fUnwrapScale = 1.0f;
    std::string m_sUserData;
    CSeasonCurve m_SeasonCurve;  // empty by default
    int32_t m_nCutoutMeshID = -1;
    std::vector<int32_t> m_vSupplementalCutoutMeshIDs;
    int32_t m_nUnwrapAction = 0;
    // Largest texture edge: 1 the GL maximum, 2 4096, 3 2048, 4 1024, 5 512, 6 256, else the
    // user preference.
    int32_t m_nResolution = 0;
    int32_t m_nAtlas = 0;
    SMaterialMap m_aMaps[NUM_MATERIAL_MAPS];
    uint32_t m_auiTextureIds[NUM_MATERIAL_TEXTURES] = {};  // GL names; 0 none
    float m_afTextureSizes[NUM_MATERIAL_TEXTURES][2] = {};
    std::vector<unsigned char> m_vPreview;  // an image file in memory
    float m_fPlaceholderSizeX = 0.0f, m_fPlaceholderSizeY = 0.0f;
    std::vector<unsigned char> m_vPlaceholder;  // SizeX x SizeY pixels of four bytes
    uint32_t m_uiSpecularMetal = 0xFFFFFFFFu;   // packed blue, green, red, alpha (0xAARRGGBB)
    uint32_t m_uiSubsurface = 0xFFFFFFFFu;
    uint32_t m_uiNormalGloss = 0xFF8080FFu;
    bool m_bIsGroup = false;
    bool m_bOverrideSeason = false;
    std::vector<SMaterialMember> m_vMembers;

    // Copies the settings of another material (not UnwrapAction, Resolution, the textures and
    // their sizes); every slot goes through SMaterialMap::CopyFrom and then loads immediately.
    SMaterialAsset& CopyFrom(const SMaterialAsset& other);

    // The built-in records: "Default" (two-sided, grey) and the error material (red, with the
    // application's MaterialError picture).
    void MakeDefaultMaterial();
    void MakeErrorMaterial(const std::string& applicationFolder);
};

// True when the two materials would render alike: two-sidedness, atlas, variation (colours only
// when the amount is above 0) and every slot's colour, file, channel, corrections and switch bits
// 0 to 6; floats differ by more than 1e-5. Names, ids, cutouts and textures are not compared.
bool MaterialsAreEquivalent(const SMaterialAsset& a, const SMaterialAsset& b);

// Slot names 0 to 11 ("Color" ... "Custom", "", "Depth"); empty outside.
const char* GetMaterialMapName(int nIndex);
// Texture layer names of the older material form: "Diffuse", "Normal", "Specular", "Detail",
// "DetailNormal"; empty outside 0 to 4.
const char* GetTextureLayerName(int nLayer);
