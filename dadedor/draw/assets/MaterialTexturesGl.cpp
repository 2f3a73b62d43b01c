// The GL half of material textures: requests to the background loader with their
// placeholders, uploads of the loaded mip chains, the default textures and material binding.
#include <GL/glew.h>

#include <algorithm>
#include <cstring>

#include "dadedor/assets/Assets.h"
#include "dadedor/assets/MaterialTextures.h"
#include "dadedor/assets/TextureStreamer.h"
#include "dadedor/tree_model/ShaderConstants.h"
#include "lumcommon_source/LumSysApp.h"

#ifndef GL_TEXTURE_MAX_ANISOTROPY_EXT
#define GL_TEXTURE_MAX_ANISOTROPY_EXT 0x84FE
#define GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT 0x84FF
#endif

namespace {

// The colour and alpha slots of the five textures.
constexpr int kTextureSlots[NUM_MATERIAL_TEXTURES][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {9, 8}};

// GL name of a 4 x 4 texture of one colour (0xRRGGBBAA), left bound with 2-D texturing on.
uint32_t CreateColorTexture(uint32_t uiColor)
{
    GLuint uiName = 0;
    glGenTextures(1, &uiName);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, uiName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    unsigned char aucPixels[64];
    for (int i = 0; i < 16; ++i)
    {
        aucPixels[4 * i] = static_cast<unsigned char>(uiColor >> 24);
        aucPixels[4 * i + 1] = static_cast<unsigned char>(uiColor >> 16);
        aucPixels[4 * i + 2] = static_cast<unsigned char>(uiColor >> 8);
        aucPixels[4 * i + 3] = static_cast<unsigned char>(uiColor);
    }
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, aucPixels);
    return uiName;
}

// A 16 x 16 chain of one packed colour (blue in the low byte).
uint32_t* MakeFlatChain(uint32_t uiColor)
{
    auto* puiPixels = new uint32_t[256];
    std::fill(puiPixels, puiPixels + 256, uiColor);
    return puiPixels;
}

int SizeCap(const SMaterialAsset& material)
{
    // The "Max texture resolution" preference's default.
    int nCap = 2048;
    switch (material.m_nResolution)
    {
    case 1:
    {
        GLint nMax = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &nMax);
        nCap = nMax > 0 ? nMax : 999999;
        break;
    }
    case 2: nCap = 4096; break;
    case 3: nCap = 2048; break;
    case 4: nCap = 1024; break;
    case 5: nCap = 512; break;
    case 6: nCap = 256; break;
    default: break;
    }
    return nCap;
}

} // namespace

void CAssets::CreateDefaultTextures()
{
    static const uint32_t kColors[6] = {0xFFFFFFFFu, 0x8080FFFFu, 0xFFFFFF00u, 0x00000000u, 0x000000FFu, 0x303030FFu};
    for (int i = 0; i < 6; ++i)
        if (m_auiDefaultTextureIds[i] == 0)
            m_auiDefaultTextureIds[i] = CreateColorTexture(kColors[i]);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void CAssets::UpdateMaterialTextures(SMaterialAsset& material)
{
    bool bRequested = false;
    for (int t = 0; t < NUM_MATERIAL_TEXTURES; ++t)
    {
        SMaterialMap& colour = material.m_aMaps[kTextureSlots[t][0]];
        SMaterialMap& alpha = material.m_aMaps[kTextureSlots[t][1]];
        if (!colour.Has(MAP_NEEDS_RELOAD) && !alpha.Has(MAP_NEEDS_RELOAD))
            continue;
        QueueMaterialTexture(material, t, kTextureSlots[t][0], kTextureSlots[t][1]);
        colour.Set(MAP_NEEDS_RELOAD, false);
        alpha.Set(MAP_NEEDS_RELOAD, false);
        bRequested = true;
    }
    if (bRequested)
        if (LumSysApp* pApp = LumSysApp::GetInstance())
            pApp->RepaintMaterialPreviews();
}

void CAssets::QueueMaterialTexture(SMaterialAsset& material, int nTexture, int nColorSlot, int nAlphaSlot)
{
    const SMaterialMap& colour = material.m_aMaps[nColorSlot];
    const SMaterialMap& alpha = material.m_aMaps[nAlphaSlot];
    STextureLoadRequest request;
    request.m_nMaterialId = material.m_nID;
    request.m_nPairIndex = nTexture;
    request.m_nSizeCap = SizeCap(material);
    request.m_nColorMapSlot = nColorSlot;
    request.m_nAlphaMapSlot = nAlphaSlot;
    if (colour.Has(MAP_TEX_ENABLED))
        request.m_sColorFile = colour.m_sTexFilename;
    if (alpha.Has(MAP_TEX_ENABLED))
        request.m_sAlphaFile = alpha.m_sTexFilename;
    request.m_nAlphaChannel = alpha.m_nTexSource;
    // Something to show before the load ends.
    if (nTexture == 0 && IsUsablePlaceholder(material))
    {
        request.m_fWidth = material.m_fPlaceholderSizeX;
        request.m_fHeight = material.m_fPlaceholderSizeY;
        request.m_puiPixels = new uint32_t[material.m_vPlaceholder.size() / 4];
        std::memcpy(request.m_puiPixels, material.m_vPlaceholder.data(), material.m_vPlaceholder.size());
    }
    else if (nTexture >= 1 && nTexture <= 3)
    {
        const uint32_t uiColor = nTexture == 1 ? material.m_uiNormalGloss
                                 : nTexture == 2 ? material.m_uiSpecularMetal
                                                 : material.m_uiSubsurface;
        request.m_fWidth = request.m_fHeight = 16.0f;
        request.m_puiPixels = MakeFlatChain(uiColor);
    }
    const bool bImmediate = colour.Has(MAP_LOAD_IMMEDIATELY) || alpha.Has(MAP_LOAD_IMMEDIATELY);
    GetTextureStreamer().RequestTexture(request, bImmediate);
    if (request.m_puiPixels != nullptr)
    {
        // A placeholder never replaces a texture already shown.
        if (bImmediate || material.m_auiTextureIds[nTexture] == 0)
            UploadMaterialTexture(material, request);
        delete[] request.m_puiPixels;
        request.m_puiPixels = nullptr;
    }
}

void CAssets::CollectStreamedTextures()
{
    if (!m_pStreamer)
        return;
    STextureLoadRequest request;
    while (m_pStreamer->TakeLoadedTexture(request))
    {
        SMaterialAsset* pMaterial = GetMaterial(request.m_nMaterialId);
        const auto loadsNow = [&](int nSlot) {
            return nSlot >= 0 && nSlot < NUM_MATERIAL_MAPS && pMaterial->m_aMaps[nSlot].Has(MAP_LOAD_IMMEDIATELY);
        };
        if (pMaterial != nullptr && !loadsNow(request.m_nColorMapSlot) && !loadsNow(request.m_nAlphaMapSlot))
            UploadMaterialTexture(*pMaterial, request);
        delete[] request.m_puiPixels;
        request = STextureLoadRequest();
    }
}

void CAssets::UploadMaterialTexture(SMaterialAsset& material, STextureLoadRequest& request)
{
    const int t = request.m_nPairIndex;
    if (t < 0 || t >= NUM_MATERIAL_TEXTURES)
        return;
    const int nColorSlot = request.m_nColorMapSlot, nAlphaSlot = request.m_nAlphaMapSlot;
    const bool bSlots = nColorSlot >= 0 && nColorSlot < NUM_MATERIAL_MAPS && nAlphaSlot >= 0 &&
                        nAlphaSlot < NUM_MATERIAL_MAPS;
    if (!bSlots)
        return;
    SMaterialMap& colour = material.m_aMaps[nColorSlot];
    SMaterialMap& alpha = material.m_aMaps[nAlphaSlot];
    colour.Set(MAP_FILE_MISSING, request.m_bColorFailed);
    alpha.Set(MAP_FILE_MISSING, request.m_bAlphaFailed);
    if (request.m_bLoaded)
    {
        colour.m_fTexSizeX = request.m_fColorWidth;
        colour.m_fTexSizeY = request.m_fColorHeight;
        alpha.m_fTexSizeX = request.m_fAlphaWidth;
        alpha.m_fTexSizeY = request.m_fAlphaHeight;
        alpha.m_fImageMin = request.m_fAlphaMin;
        alpha.m_fImageMax = request.m_fAlphaMax;
        alpha.m_fImageMean = request.m_fAlphaAverage;
        material.m_afTextureSizes[t][0] = request.m_fWidth;
        material.m_afTextureSizes[t][1] = request.m_fHeight;
    }
    if (request.m_bColorFailed || request.m_bAlphaFailed || request.m_puiPixels == nullptr)
        return;
    if (material.m_auiTextureIds[t] == 0)
        glGenTextures(1, &material.m_auiTextureIds[t]);
    glBindTexture(GL_TEXTURE_2D, material.m_auiTextureIds[t]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    int w = static_cast<int>(request.m_fWidth), h = static_cast<int>(request.m_fHeight);
    const uint32_t* puiLevel = request.m_puiPixels;
    const uint32_t* puiLast = puiLevel;
    int nLastW = w, nLastH = h, nLevels = 0;
    while (w > 8 && h > 8 && w <= CTextureStreamer::kMaxSide && h <= CTextureStreamer::kMaxSide)
    {
        glTexImage2D(GL_TEXTURE_2D, nLevels, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, puiLevel);
        puiLast = puiLevel;
        nLastW = w;
        nLastH = h;
        puiLevel += static_cast<size_t>(w) * static_cast<size_t>(h);
        w /= 2;
        h /= 2;
        ++nLevels;
    }
    if (nLevels > 0 && request.m_fWidth > 16.0f && request.m_fHeight > 16.0f)
    {
        // What is shown while the textures stream after the model file is next read.
        if (t == 0)
        {
            material.m_fPlaceholderSizeX = static_cast<float>(nLastW);
            material.m_fPlaceholderSizeY = static_cast<float>(nLastH);
            const size_t uiBytes = static_cast<size_t>(nLastW) * static_cast<size_t>(nLastH) * 4;
            material.m_vPlaceholder.assign(reinterpret_cast<const unsigned char*>(puiLast),
                                           reinterpret_cast<const unsigned char*>(puiLast) + uiBytes);
        }
        else if (t <= 3)
        {
            const uint32_t uiCentre = puiLast[static_cast<size_t>(nLastH / 2) * nLastW + nLastW / 2];
            (t == 1 ? material.m_uiNormalGloss : t == 2 ? material.m_uiSpecularMetal : material.m_uiSubsurface) =
                uiCentre;
        }
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, std::max(nLevels - 1, 0));
    GLfloat fLargest = 0.0f;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &fLargest);
    const float fAnisotropy =
        MaterialTextureAnisotropy(reinterpret_cast<const char*>(glGetString(GL_RENDERER)), fLargest);
    if (fAnisotropy > 0.0f)
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, fAnisotropy);
    for (int i = 0; i < 4 && glGetError() != GL_NO_ERROR; ++i)
    {
    }
    glBindTexture(GL_TEXTURE_2D, 0);
}

std::array<float, 4> CAssets::ApplyMaterial(int32_t nId)
{
    SMaterialAsset* pMaterial = GetMaterial(nId);
    if (pMaterial == nullptr)
    {
        // The built-in default material with the white and flat-normal textures.
        UpdateMaterialTextures(m_DefaultMaterial);
        glDisable(GL_CULL_FACE);
        for (uint32_t t = 0; t < NUM_MATERIAL_TEXTURES; ++t)
            BindTextureUnit(m_auiDefaultTextureIds[t == 1 ? 1 : 0], t, false, false);
        WriteMaterialConstants(m_DefaultMaterial, false, false);
        return {1.0f, 1.0f, 1.0f, 1.0f};
    }
    UpdateMaterialTextures(*pMaterial);
    SMaterialAsset* pDrawn = pMaterial;
    for (const SMaterialMap& map : pMaterial->m_aMaps)
        if (map.Has(MAP_FILE_MISSING))
            pDrawn = &m_ErrorMaterial;
    if (pDrawn == &m_ErrorMaterial)
        UpdateMaterialTextures(m_ErrorMaterial);
    const bool bCullAlways = m_pModel != nullptr && (m_pModel->GetOwnerDrawFlags() & 0x200000u) != 0;
    if (!pDrawn->m_bTwoSided || bCullAlways)
    {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
    }
    else
    {
        glDisable(GL_CULL_FACE);
    }
    for (uint32_t t = 0; t < NUM_MATERIAL_TEXTURES; ++t)
    {
        uint32_t uiName = pDrawn->m_auiTextureIds[t];
        if (uiName == 0)
            uiName = m_auiDefaultTextureIds[t == 1 ? 1 : 0];
        BindTextureUnit(uiName, t, false, false);
    }
    WriteMaterialConstants(*pDrawn, true, false);
    return {1.0f, 1.0f, 1.0f, 1.0f};
}

std::array<float, 4> CAssets::ApplyDefaultMaterial()
{
    UpdateMaterialTextures(m_DefaultMaterial);
    glDisable(GL_CULL_FACE);
    for (uint32_t t = 0; t < NUM_MATERIAL_TEXTURES; ++t)
        BindTextureUnit(m_auiDefaultTextureIds[t == 1 ? 1 : 0], t, false, false);
    WriteMaterialConstants(m_DefaultMaterial, false, true);
    return {1.0f, 1.0f, 1.0f, 1.0f};
}
