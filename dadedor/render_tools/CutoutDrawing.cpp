/*
 * Draws a material's colour or opacity on an image quad with a program taken from the model.
 * UseTexturePreviewProgram reads the GL matrix stacks as they stand, so they must be set before it
 * runs. PrepareMaterialImage binds the texture and fills constants, DrawImageQuad sends the
 * corners, and FinishMaterialImage restores the GL state. They share only GL state and
 * g_ShaderConstants, so the finish needs the same opacity flag as the prepare, with the texture
 * still bound.
 */
#include <GL/glew.h>

#include "dadedor/render_tools/CutoutDrawing.h"

#include <algorithm>

#include "dadedor/assets/MaterialAsset.h"
#include "dadedor/tree_model/ModelDrawState.h"
#include "dadedor/tree_model/ShaderConstants.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumMatrix4.h"

namespace
{
constexpr int kTintFloat = 118;
constexpr int kTintExtraFloat = 137;
constexpr int kMapParamsFloat = 151;
constexpr int kMapParamsSecondFloat = 167;
constexpr int kNormalMapSwitchFloat = 335;
constexpr int kMapEntryFloat = 348;

bool CanSwizzle() { return GLEW_ARB_texture_swizzle || GLEW_VERSION_3_3; }
}  // namespace

void UseTexturePreviewProgram(CTreeModel& model)
{
    LumMatrix4 modelView, projection;
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView.m_af);
    glGetFloatv(GL_PROJECTION_MATRIX, projection.m_af);
    const LumMatrix4 worldToClip = modelView * projection;
    const LumMatrix4 identity;
    std::copy(worldToClip.m_af, worldToClip.m_af + 16, g_ShaderConstants.Data() + CShaderConstants::kMatrixWorldToClip);
    // The model-view part is already inside the world-to-clip matrix, so these stay identity and
    // it is not applied twice.
    for (int nMatrix : {CShaderConstants::kMatrixViewToWorld, CShaderConstants::kMatrixObjectToWorld,
                        CShaderConstants::kMatrixLight})
        std::copy(identity.m_af, identity.m_af + 16, g_ShaderConstants.Data() + nMatrix);
    model.GetDrawState().m_aSinglePrograms[3].Use();
}

bool PrepareMaterialImage(const SMaterialAsset& material, bool bOpacity)
{
    // This exit comes before any GL state or constant is changed, so a caller that gets false has
    // nothing to undo.
    const GLuint uiTexture = material.m_auiTextureIds[0];
    if (uiTexture == 0)
        return false;
    BindTextureUnit(uiTexture, 0, false, false);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, uiTexture);
    // The texture-preview program shows colour: the opacity (alpha) is read through a swizzle.
    if (bOpacity && CanSwizzle())
    {
        // Alpha is read into all three colours, so opacity shows as grey on an opaque quad. The
        // swizzle belongs to the texture object and outlives its unbinding.
        const GLint anAlpha[4] = {GL_ALPHA, GL_ALPHA, GL_ALPHA, GL_ONE};
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, anAlpha);
    }
    CShaderConstants& cb = g_ShaderConstants;
    const float afIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::copy(afIdentity, afIdentity + 16, cb.Data() + kMapParamsFloat);
    std::copy(afIdentity, afIdentity + 16, cb.Data() + kMapParamsSecondFloat);
    const SMaterialMap& map = material.m_aMaps[bOpacity ? 1 : 0];
    map.GetShaderParams(cb.Data() + kMapParamsFloat, true, bOpacity);
    map.GetShaderParams(cb.Data() + kMapParamsSecondFloat, true, bOpacity);
    cb[kTintFloat] = cb[kTintFloat + 1] = cb[kTintFloat + 2] = 1.0f;
    const float afEntry[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    std::copy(afEntry, afEntry + 4, cb.Data() + kMapEntryFloat);
    cb[kTintExtraFloat] = 0.0f;
    cb[kNormalMapSwitchFloat] = 0.0f;
    return true;
}

void DrawImageQuad(float fX0, float fY0, float fX1, float fY1)
{
    const float afCorners[4][2] = {{fX0, fY0}, {fX1, fY0}, {fX1, fY1}, {fX0, fY1}};
    const float afTexcoords[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const bool bAttributes = glVertexAttrib4f != nullptr;
    glBegin(GL_QUADS);
    for (int i = 0; i < 4; ++i)
    {
        glTexCoord2fv(afTexcoords[i]);
        if (bAttributes)
        {
            glVertexAttrib4f(4, afTexcoords[i][0], afTexcoords[i][1], 0.0f, 0.0f);
            glVertexAttrib4f(5, 0.0f, 0.0f, 0.0f, 1.0f);
        }
        glVertex2fv(afCorners[i]);
    }
    glEnd();
}

void FinishMaterialImage(bool bOpacity)
{
    // The swizzle has to be reset before texture 0 is bound, because glTexParameteriv acts on the
    // texture bound at that moment.
    if (bOpacity && CanSwizzle())
    {
        const GLint anSame[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, anSame);
    }
    UnbindShaderProgram();
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
}
