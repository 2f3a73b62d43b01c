/*
 * Gives material records their starting values, copies their settings and tests two of them for
 * equivalence. The constructor fills the ten slots from a table; the two built-in records then
 * overwrite only some fields, so anything else a reused record holds stays. Copying a material
 * runs each slot through the slot copy, which resets the load state, and then asks for immediate
 * loading. The equivalence test masks the switches with the same setting bits as the slot copy, so
 * load state never makes two materials differ.
 */
#include "dadedor/assets/MaterialAsset.h"

#include <cmath>
#include <type_traits>

namespace {

struct SSlotDefault
{
    float m_afColor[3];
    int32_t m_nTexSource;
    bool m_bToLinear;
};
// Indexed by slot number, so the rows must keep the order of EMaterialMap. For the single-value
// slots, such as Opacity, Gloss and AO, WriteMaterialConstants reads only the first number.
const SSlotDefault kSlotDefaults[NUM_MATERIAL_MAPS] = {
    {{1.0f, 1.0f, 1.0f}, 0, true},     // Color
    {{1.0f, 1.0f, 1.0f}, 1, false},    // Opacity
    {{1.0f, 1.0f, 1.0f}, 0, false},    // Normal
    {{0.25f, 1.0f, 1.0f}, 1, false},   // Gloss
    {{0.75f, 0.75f, 0.75f}, 0, true},  // Specular
    {{0.0f, 0.0f, 0.0f}, 1, false},    // Metallic
    {{1.0f, 1.0f, 1.0f}, 0, true},     // SubsurfaceColor
    {{0.0f, 0.0f, 0.0f}, 1, false},    // SubsurfaceAmount
    {{1.0f, 1.0f, 1.0f}, 1, false},    // AO
    {{0.0f, 0.0f, 0.0f}, 0, true},     // Custom
};

// Two entries longer than the slot count: 10 and 11 are valid here but would run past the end of
// m_aMaps.
const char* const kMapNames[12] = {"Color",           "Opacity",          "Normal", "Gloss",  "Specular", "Metallic",
                                   "SubsurfaceColor", "SubsurfaceAmount", "AO",     "Custom", "",         "Depth"};
const char* const kLayerNames[NUM_TEXTURE_LAYERS] = {"Diffuse", "Normal", "Specular", "Detail", "DetailNormal"};

bool Differ(float a, float b) { return std::fabs(a - b) > 1e-5f; }

void SetColor(SMaterialMap& map, float x, float y, float z)
{
    map.m_fColorX = x;
    map.m_fColorY = y;
    map.m_fColorZ = z;
}

} // namespace

SMaterialMap& SMaterialMap::CopyFrom(const SMaterialMap& other)
{
    m_fColorX = other.m_fColorX;
    m_fColorY = other.m_fColorY;
    m_fColorZ = other.m_fColorZ;
    m_sTexFilename = other.m_sTexFilename;
    m_nTexSource = other.m_nTexSource;
    m_fTexBrightness = other.m_fTexBrightness;
    m_fTexContrast = other.m_fTexContrast;
    m_fTexSaturation = other.m_fTexSaturation;
    m_fTexRed = other.m_fTexRed;
    m_fTexGreen = other.m_fTexGreen;
    m_fTexBlue = other.m_fTexBlue;
    m_fTexMin = other.m_fTexMin;
    m_fTexMax = other.m_fTexMax;
    // Setting bits come from the other slot, state bits stay for the moment. With 0x381 here and
    // 0x003 there this gives 0x383, and the three calls below turn that into 0x083.
    m_uiSwitches = (m_uiSwitches & ~MAP_SETTING_BITS) | (other.m_uiSwitches & MAP_SETTING_BITS);
    Set(MAP_NEEDS_RELOAD, true);
    // The missing mark belonged to the previous file name; left set, it would keep IsActive false
    // for the new one.
    Set(MAP_FILE_MISSING, false);
    Set(MAP_LOAD_IMMEDIATELY, false);
    return *this;
}

SMaterialAsset::SMaterialAsset()
{
    for (int i = 0; i < NUM_MATERIAL_MAPS; ++i)
    {
        const SSlotDefault& d = kSlotDefaults[i];
        SetColor(m_aMaps[i], d.m_afColor[0], d.m_afColor[1], d.m_afColor[2]);
        // Replaces the in-class channel 1 where the slot needs another. Set changes a single bit,
        // so the TexEnabled, NeedsReload and LoadImmediately defaults survive.
        m_aMaps[i].m_nTexSource = d.m_nTexSource;
        m_aMaps[i].Set(MAP_TEX_TO_LINEAR, d.m_bToLinear);
    }
}

SMaterialAsset& SMaterialAsset::CopyFrom(const SMaterialAsset& other)
{
    // Without this, copying a record onto itself would still mark every slot for reload and clear
    // its missing marks.
    if (&other == this)
        return *this;
    m_sName = other.m_sName;
    m_nID = other.m_nID;
    m_bTwoSided = other.m_bTwoSided;
    m_fVariationAmount = other.m_fVariationAmount;
    for (int i = 0; i < 9; ++i)
        m_afVariations[i] = other.m_afVariations[i];
    m_fUnwrapScale = other.m_fUnwrapScale;
    m_sUserData = other.m_sUserData;
    // Assigns into the curve object this record already owns, so pointers to it stay valid.
    // Neither record may be moved-from, because its curve pointer would be null.
    m_SeasonCurve = other.m_SeasonCurve;
    m_nCutoutMeshID = other.m_nCutoutMeshID;
    m_vSupplementalCutoutMeshIDs = other.m_vSupplementalCutoutMeshIDs;
    m_nAtlas = other.m_nAtlas;
    for (int i = 0; i < NUM_MATERIAL_MAPS; ++i)
    {
        m_aMaps[i].CopyFrom(other.m_aMaps[i]);
        // Has to follow the slot copy, which clears this bit.
        m_aMaps[i].Set(MAP_LOAD_IMMEDIATELY, true);
    }
    m_bIsGroup = other.m_bIsGroup;
    m_bOverrideSeason = other.m_bOverrideSeason;
    m_vMembers = other.m_vMembers;
    m_vPreview = other.m_vPreview;
    m_fPlaceholderSizeX = other.m_fPlaceholderSizeX;
    m_fPlaceholderSizeY = other.m_fPlaceholderSizeY;
    m_vPlaceholder = other.m_vPlaceholder;
    m_uiSpecularMetal = other.m_uiSpecularMetal;
    m_uiSubsurface = other.m_uiSubsurface;
    m_uiNormalGloss = other.m_uiNormalGloss;
    return *this;
}

void SMaterialAsset::MakeDefaultMaterial()
{
    m_sName = "Default";
    m_nID = -1;
    m_bTwoSided = true;
    SetColor(m_aMaps[MAP_COLOR], 0.8f, 0.8f, 0.8f);
    // Equals the constructor's gloss default, so it matters only for a record that was changed
    // before.
    SetColor(m_aMaps[MAP_GLOSS], 0.25f, 1.0f, 1.0f);
}

void SMaterialAsset::MakeErrorMaterial(const std::string& applicationFolder)
{
    m_sName.clear();
    m_nID = -1;
    m_bTwoSided = true;
    SetColor(m_aMaps[MAP_COLOR], 1.0f, 0.0f, 0.0f);
    m_aMaps[MAP_COLOR].m_sTexFilename = applicationFolder + "/../app_data/MaterialError.png";
    SetColor(m_aMaps[MAP_GLOSS], 1.0f, 0.0f, 0.0f);
    SetColor(m_aMaps[MAP_SPECULAR], 1.0f, 1.0f, 0.0f);
}

bool MaterialsAreEquivalent(const SMaterialAsset& a, const SMaterialAsset& b)
{
    if (a.m_bTwoSided != b.m_bTwoSided || a.m_nAtlas != b.m_nAtlas)
        return false;
    if (Differ(a.m_fVariationAmount, b.m_fVariationAmount))
        return false;
    // The amounts already match within the tolerance, so testing one is enough. At amount 0 the
    // nine variation values may differ freely.
    if (a.m_fVariationAmount > 0.0f)
    {
        for (int i = 0; i < 9; ++i)
            if (Differ(a.m_afVariations[i], b.m_afVariations[i]))
                return false;
    }
    for (int i = 0; i < NUM_MATERIAL_MAPS; ++i)
    {
        const SMaterialMap& x = a.m_aMaps[i];
        const SMaterialMap& y = b.m_aMaps[i];
        if (Differ(x.m_fColorX, y.m_fColorX) || Differ(x.m_fColorY, y.m_fColorY) || Differ(x.m_fColorZ, y.m_fColorZ))
            return false;
        if (x.m_sTexFilename != y.m_sTexFilename || x.m_nTexSource != y.m_nTexSource)
            return false;
        // Both arrays must list the corrections in the same order, since the loop compares them by
        // position.
        const float ax[8] = {x.m_fTexBrightness, x.m_fTexContrast, x.m_fTexSaturation, x.m_fTexRed,
                             x.m_fTexGreen,      x.m_fTexBlue,     x.m_fTexMin,        x.m_fTexMax};
        const float ay[8] = {y.m_fTexBrightness, y.m_fTexContrast, y.m_fTexSaturation, y.m_fTexRed,
                             y.m_fTexGreen,      y.m_fTexBlue,     y.m_fTexMin,        y.m_fTexMax};
        for (int k = 0; k < 8; ++k)
            if (Differ(ax[k], ay[k]))
                return false;
        if ((x.m_uiSwitches & MAP_SETTING_BITS) != (y.m_uiSwitches & MAP_SETTING_BITS))
            return false;
    }
    return true;
}

const char* GetMaterialMapName(int nIndex)
{
    return (nIndex >= 0 && nIndex < 12) ? kMapNames[nIndex] : "";
}

const char* GetTextureLayerName(int nLayer)
{
    return (nLayer >= 0 && nLayer < NUM_TEXTURE_LAYERS) ? kLayerNames[nLayer] : "";
}

// A growing vector copies its elements when their move constructor may throw. A copy allocates a
// new season curve, leaving pointers to the old one dangling, so a member with a throwing move
// must stop the build here.
static_assert(std::is_nothrow_move_constructible<SMaterialAsset>::value,
              "material lists must move their records, never copy them, when they grow");
