// The GL-free half of binding a material: the per-slot shader parameters and every value the
// library writes into the shader constant block, and the placeholder rule.
#include <algorithm>

#include "dadedor/assets/Assets.h"
#include "dadedor/assets/TextureStreamer.h"
#include "dadedor/tree_model/ShaderConstants.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

// The ten slots in the order of the parameter blocks (Custom before AO).
constexpr int kBlockSlots[NUM_MATERIAL_MAPS] = {0, 1, 2, 3, 4, 5, 6, 7, 9, 8};
// Ten blocks of 16 floats fill 151 to 310. Custom is block 8 and starts at 279, AO is block 9 and
// starts at 295.
constexpr int kFirstBlockFloat = 151;

// Ones on the diagonal mean scale 1 (0), contrast 1 (5), saturation 1 (10) and range end 1 (15);
// the zeros mean no offset, brightness or tint.
void WriteNeutralBlock(float* pBlock)
{
    std::fill(pBlock, pBlock + 16, 0.0f);
    pBlock[0] = pBlock[5] = pBlock[10] = pBlock[15] = 1.0f;
}

void WriteLinear(CShaderConstants& cb, int nFirst, float r, float g, float b)
{
    cb[static_cast<size_t>(nFirst)] = SrgbToLinear(r);
    cb[static_cast<size_t>(nFirst + 1)] = SrgbToLinear(g);
    cb[static_cast<size_t>(nFirst + 2)] = SrgbToLinear(b);
}

} // namespace

bool SMaterialMap::IsActive() const
{
    return Has(MAP_TEX_ENABLED) && !Has(MAP_FILE_MISSING) && !m_sTexFilename.empty();
}

void SMaterialMap::GetShaderParams(float afBlock[16], bool bForceToLinear, bool bForcedValue) const
{
    // Written first because the early return relies on it, and because floats 1, 2, 6, 8 and 13
    // are not set below and must be 0.
    WriteNeutralBlock(afBlock);
    if (!IsActive())
    {
        if (bForceToLinear && bForcedValue)
            afBlock[12] = 8.0f;
        return;
    }
    // The range test also prevents a division by zero for a flat image. A range of 0.2 to 0.7
    // gives scale 2 and offset -0.2.
    const bool bNormalize = Has(MAP_NORMALIZE) && m_fImageMax > m_fImageMin;
    afBlock[0] = bNormalize ? 1.0f / (m_fImageMax - m_fImageMin) : 1.0f;
    afBlock[4] = bNormalize ? -m_fImageMin : 0.0f;
    // Negative contrast falls linearly to 0 at -1, positive contrast rises four times as fast:
    // -0.5 gives 0.5, 0 gives 1 and 0.5 gives 3.
    afBlock[5] = m_fTexContrast < 0.0f ? m_fTexContrast + 1.0f : 4.0f * m_fTexContrast + 1.0f;
    afBlock[9] = m_fTexBrightness;
    afBlock[10] = m_fTexSaturation + 1.0f;
    afBlock[3] = m_fTexRed;
    afBlock[7] = m_fTexGreen;
    afBlock[11] = m_fTexBlue;
    // The overall switch flips each channel's own switch, so the two cancel out. Invert together
    // with InvertRed leaves red alone and inverts green and blue, code 6.
    const bool bInvert = Has(MAP_TEX_INVERT);
    int nCode = 0;
    if (bInvert != Has(MAP_TEX_INVERT_RED))
        nCode |= 1;
    if (bInvert != Has(MAP_TEX_INVERT_GREEN))
        nCode |= 2;
    if (bInvert != Has(MAP_TEX_INVERT_BLUE))
        nCode |= 4;
    if (bForceToLinear ? bForcedValue : Has(MAP_TEX_TO_LINEAR))
        nCode |= 8;
    afBlock[12] = static_cast<float>(nCode);
    afBlock[14] = m_fTexMin;
    afBlock[15] = m_fTexMax;
}

void CAssets::WriteMaterialConstants(const SMaterialAsset& drawn, bool bFound, bool bDefault) const
{
    CShaderConstants& cb = g_ShaderConstants;
    const SMaterialMap* m = drawn.m_aMaps;
    // With bDefault the record's sidedness, colour, opacity, AO and variation amount are replaced
    // by fixed values; the remaining slots are still read from it.
    cb[117] = (bDefault || drawn.m_bTwoSided) ? 1.0f : 0.0f;
    if (bDefault)
        WriteLinear(cb, 118, 0.5f, 0.0f, 1.0f);
    else
        WriteLinear(cb, 118, m[MAP_COLOR].m_fColorX, m[MAP_COLOR].m_fColorY, m[MAP_COLOR].m_fColorZ);
    cb[121] = bDefault ? 1.0f : m[MAP_OPACITY].m_fColorX;
    // Stored as a reciprocal, so 2 becomes 0.5. The floor avoids dividing by zero and caps the
    // result at 1000.
    cb[122] = 1.0f / std::max(m[MAP_NORMAL].m_fColorX, 0.001f);
    cb[123] = m[MAP_GLOSS].m_fColorX;
    WriteLinear(cb, 124, m[MAP_SPECULAR].m_fColorX, m[MAP_SPECULAR].m_fColorY, m[MAP_SPECULAR].m_fColorZ);
    cb[127] = m[MAP_METALLIC].m_fColorX;
    WriteLinear(cb, 128, m[MAP_SUBSURFACE_COLOR].m_fColorX, m[MAP_SUBSURFACE_COLOR].m_fColorY,
                m[MAP_SUBSURFACE_COLOR].m_fColorZ);
    cb[131] = m[MAP_SUBSURFACE_AMOUNT].m_fColorX;
    WriteLinear(cb, 132, m[MAP_CUSTOM].m_fColorX, m[MAP_CUSTOM].m_fColorY, m[MAP_CUSTOM].m_fColorZ);
    cb[135] = bDefault ? 1.0f : m[MAP_AO].m_fColorX;
    cb[137] = bDefault ? 0.0f : drawn.m_fVariationAmount;
    // Three colours of three floats each, filling 138 to 146.
    for (int i = 0; i < 3; ++i)
        WriteLinear(cb, 138 + 3 * i, drawn.m_afVariations[3 * i], drawn.m_afVariations[3 * i + 1],
                    drawn.m_afVariations[3 * i + 2]);
    cb[147] = cb[148] = 1.0f;
    // Otherwise 149 and 150 keep the values they already hold.
    if (bFound && !bDefault)
    {
        cb[149] = drawn.m_afTextureSizes[0][0];
        cb[150] = drawn.m_afTextureSizes[0][1];
    }
    for (int b = 0; b < NUM_MATERIAL_MAPS; ++b)
        m[kBlockSlots[b]].GetShaderParams(cb.Data() + kFirstBlockFloat + 16 * b, false, false);
    if (bDefault)
        cb[318] = 0.0f;
    // No computed ambient occlusion and the light's neutral occlusion settings.
    cb[347] = 0.0f;
    cb[348] = 1.0f;
    cb[349] = 1.0f;
    cb[350] = 0.0f;
    cb[351] = 1.0f;
    if (!bDefault)
        cb[355] = 0.0f;
    for (int i = 367; i <= 374; ++i)
        cb[static_cast<size_t>(i)] = 0.0f;
}

void CAssets::InvalidateMaterialTextures(int32_t nId)
{
    SMaterialAsset* pMaterial = GetMaterial(nId);
    if (pMaterial == nullptr)
        return;
    // Only marks the slots; the texture names stay in the record. The marks are set even when
    // there is no application to ask for an update.
    for (SMaterialMap& map : pMaterial->m_aMaps)
        map.Set(MAP_NEEDS_RELOAD, true);
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        pApp->RequestUpdate();
}

CTextureStreamer& CAssets::GetTextureStreamer()
{
    // Created on first use, so merely asking for the streaming progress also creates the streamer.
    if (!m_pStreamer)
        m_pStreamer = std::make_unique<CTextureStreamer>();
    return *m_pStreamer;
}

bool CAssets::GetTextureStreamingProgress(float& fProgress)
{
    return GetTextureStreamer().GetProgress(&fProgress);
}

bool CAssets::IsUsablePlaceholder(const SMaterialAsset& material)
{
    const float w = material.m_fPlaceholderSizeX, h = material.m_fPlaceholderSizeY;
    // The shorter edge must be exactly 16: 16 x 64 passes, 32 x 32 does not. The negated form also
    // rejects NaN, and the limits keep the casts below in range.
    if (!(w >= 16.0f && h >= 16.0f && w <= 16384.0f && h <= 16384.0f) || std::min(w, h) != 16.0f)
        return false;
    const size_t uiBytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
    // Fractional sizes fail because the cast changes them. A 16 x 64 placeholder needs exactly
    // 4096 bytes.
    return static_cast<float>(static_cast<size_t>(w)) == w && static_cast<float>(static_cast<size_t>(h)) == h &&
           material.m_vPlaceholder.size() == uiBytes;
}
