/*
 * Releases a material's GL textures and picks the anisotropy for sampling them from the renderer
 * string and the driver's limit.
 */
#include "dadedor/assets/MaterialTextures.h"

#include <string>

#include "lumcommon_source/LumGlHooks.h"

void ReleaseMaterialTextures(SMaterialAsset& material, bool bFinish)
{
    for (uint32_t& uiName : material.m_auiTextureIds)
    {
        if (uiName == 0)
            continue;
        LumGlHooks::Get().DeleteTexture(uiName, bFinish);
        // Makes a second release skip this entry instead of deleting the name again.
        uiName = 0;
    }
}

bool IsSoftwareRasteriser(const char* pszRenderer)
{
    if (pszRenderer == nullptr)
        return false;
    const std::string renderer(pszRenderer);
    for (const char* pszSoftware : {"llvmpipe", "softpipe", "Software Rasterizer"})
        if (renderer.find(pszSoftware) != std::string::npos)
            return true;
    return false;
}

float MaterialTextureAnisotropy(const char* pszRenderer, float fDriverLargest)
{
    // The negated comparison also turns a NaN limit into 0.
    if (pszRenderer == nullptr || !(fDriverLargest > 1.0f) || IsSoftwareRasteriser(pszRenderer))
        return 0.0f;
    return fDriverLargest;
}
