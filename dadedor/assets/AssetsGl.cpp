/*
 * Deletes a material's GL textures and zeroes each name afterwards, so that a repeated call finds
 * nothing left to delete.
 */
#include "dadedor/assets/AssetsGl.h"

#include <GL/glew.h>

#include "lumcommon_source/LumSysApp.h"

void ReleaseMaterialTextures(SMaterialAsset& material, bool bFinish)
{
    for (uint32_t& uiName : material.m_auiTextureIds)
    {
        if (uiName == 0)
            continue;
        if (LumSysApp* pApp = LumSysApp::GetInstance())
            pApp->MakeGLContextCurrent();
        const GLuint name = uiName;
        glDeleteTextures(1, &name);
        if (bFinish)
            glFinish();
        uiName = 0;
    }
}
