#include "dadedor/assets/MaterialTextures.h"

#include "lumcommon_source/LumGlHooks.h"

void ReleaseMaterialTextures(SMaterialAsset& material, bool bFinish)
{
    for (uint32_t& uiName : material.m_auiTextureIds)
    {
        if (uiName == 0)
            continue;
        LumGlHooks::Get().DeleteTexture(uiName, bFinish);
        uiName = 0;
    }
}
