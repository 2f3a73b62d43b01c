// The GL side of the shader constant block and of the program record.
#include <GL/glew.h>

#include "dadedor/tree_model/ShaderConstants.h"
#include "lumcommon_source/LumSysApp.h"

void CShaderConstants::UploadConstantBuffer(int32_t nLocation)
{
    TransposeUploadedMatrices();
    glUniform4fv(nLocation, kUploadedVectors, m_afValues);
    TransposeUploadedMatrices();
}

bool SRenderModeProgram::Use() const
{
    if (m_uiProgram == 0)
        return false;
    glUseProgram(m_uiProgram);
    g_ShaderConstants.UploadConstantBuffer(m_nConstantsLocation);
    return true;
}

bool UnbindShaderProgram()
{
    glUseProgram(0);
    return true;
}

void BindShaderAttributes(uint32_t uiProgram)
{
    for (GLuint i = 0; i < 12; ++i)
        glBindAttribLocation(uiProgram, i, kShaderAttributeNames[i]);
}

void BindShaderSamplers(uint32_t uiProgram)
{
    glUseProgram(uiProgram);
    for (GLint unit = 0; unit < 7; ++unit)
    {
        const GLint location = glGetUniformLocation(uiProgram, kShaderSamplerNames[unit]);
        if (location >= 0)
            glUniform1i(location, unit);
    }
    glUseProgram(0);
}

void BindTextureUnit(uint32_t uiTexture, uint32_t uiUnit, bool bSetFilter, bool bNoMipmap)
{
    glActiveTexture(GL_TEXTURE0 + uiUnit);
    glBindTexture(GL_TEXTURE_2D, uiTexture);
    if (bSetFilter)
    {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, bNoMipmap ? GL_LINEAR : GL_LINEAR_MIPMAP_LINEAR);
    }
    glActiveTexture(GL_TEXTURE0);
}

void MakeGLContextCurrent()
{
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        pApp->MakeGLContextCurrent();
    // A driver without a current context, or with a lost one, may answer an error at every call.
    DrainErrorQueue([]() -> uint32_t { return glGetError(); }, 16);
}
