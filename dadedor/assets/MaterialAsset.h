#pragma once
// Materials and material sets (one record type), their ten map slots and the slot-name tables.
// Plain value types; the five GL texture names are handles that a copy shares and the asset
// library alone releases.
#include <cstdint>
#include <string>
#include <vector>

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
};

struct SMaterialMember
{
    int32_t m_nID = -1;
    float m_fWeight = 1.0f;
};
