// The GL side of the shader constant block and of the program record.
#include <GL/glew.h>

#include <cstring>

#include "dadedor/3d_display_system/ShaderSources.h"
#include "dadedor/tree_model/ShaderConstants.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

constexpr size_t kUploadedFloats = static_cast<size_t>(CShaderConstants::kUploadedVectors) * 4;

// Moves on whenever the block goes to a program without its record; records of an older
// generation count as empty.
uint32_t s_uiUploadGeneration = 1;

} // namespace

// The block as the program received it (untransposed) and the generation it was sent in; a
// generation of 0 means nothing was sent.
struct SConstantUploadRecord
{
    float m_afValues[kUploadedFloats];
    uint32_t m_uiGeneration = 0;
};

std::shared_ptr<SConstantUploadRecord> MakeConstantUploadRecord()
{
    return std::make_shared<SConstantUploadRecord>();
}

void CShaderConstants::UploadConstantBuffer(int32_t nLocation)
{
    TransposeUploadedMatrices();
    glUniform4fv(nLocation, kUploadedVectors, m_afValues);
    TransposeUploadedMatrices();
    ++s_uiUploadGeneration;
    if (s_uiUploadGeneration == 0)
        s_uiUploadGeneration = 1;
}

bool SRenderModeProgram::Use() const
{
    if (m_uiProgram == 0)
        return false;
    if (m_pVariants != nullptr)
    {
        const SRenderModeProgram& variant = ProgramVariantForBlock(*this);
        if (&variant != this)
            return variant.Use();
    }
    glUseProgram(m_uiProgram);
    // A uniform keeps its value in the program: nothing to send when it holds these floats.
    SConstantUploadRecord* pRecord = m_pUploaded.get();
    const float* pfBlock = g_ShaderConstants.Data();
    if (pRecord != nullptr && pRecord->m_uiGeneration == s_uiUploadGeneration &&
        std::memcmp(pRecord->m_afValues, pfBlock, sizeof(pRecord->m_afValues)) == 0)
        return true;
    g_ShaderConstants.UploadConstantBuffer(m_nConstantsLocation);
    if (pRecord != nullptr && m_nConstantsLocation >= 0)
    {
        std::memcpy(pRecord->m_afValues, pfBlock, sizeof(pRecord->m_afValues));
        pRecord->m_uiGeneration = s_uiUploadGeneration;
    }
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
