// The tree window's shadow map: the model's depth drawn from the light into a depth texture,
// which the render-mode programs sample on texture unit 5.
#include <GL/glew.h>

#include <algorithm>

#include "dadedor/assets/MaterialTextures.h"
#include "dadedor/scene_objects/Light.h"
#include "dadedor/tree_model/ModelDrawState.h"
#include "dadedor/tree_model/ShaderConstants.h"
#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/tree_window/TreeWindow.h"
#include "dadedor/wind/Fan.h"

namespace
{
constexpr uint32_t kDepthShadowFlag = 0x800u;
constexpr int kShadowUnit = 5;
// Constant block floats: bias, texel size, drawing the map, shadows on; the photo sample.
constexpr int kShadowBias = 315, kShadowTexel = 316, kDrawingShadowMap = 317, kShadowsOn = 318;
constexpr int kPhotoFocus = 357, kPhotoSampleX = 360, kPhotoSampleY = 361, kPhotoSpread = 362;
// While the wind sways the model the map is drawn again every so many frames: the depth pass
// costs a software rasteriser as much as a pane, and the shadows lag a few frames at most.
// There the swaying model's map is also drawn at half the light's size, which takes four
// tenths off the frames that draw it; a still model's map has the light's size.
constexpr int kWindShadowFrames = 4;
constexpr int kSoftwareWindShadowDivisor = 2;

LumVector3 Row(const LumMatrix4& m, int r) { return LumVector3{m.At(r, 0), m.At(r, 1), m.At(r, 2)}; }

// The orthographic projection of glOrtho in the row-vector layout.
LumMatrix4 Orthographic(float fHalf, float fNear, float fFar)
{
    LumMatrix4 m;
    m[0] = 1.0f / fHalf;
    m[5] = 1.0f / fHalf;
    m[10] = -2.0f / (fFar - fNear);
    m[14] = -(fFar + fNear) / (fFar - fNear);
    return m;
}
}  // namespace

void CTreeWindow::ReleaseShadowMap()
{
    if (m_uiShadowFramebuffer != 0 && glDeleteFramebuffers != nullptr)
        glDeleteFramebuffers(1, &m_uiShadowFramebuffer);
    if (m_uiShadowTexture != 0)
        glDeleteTextures(1, &m_uiShadowTexture);
    m_uiShadowFramebuffer = m_uiShadowTexture = 0;
    m_nShadowSize = 0;
    m_vShadowInputs.clear();
}

void CTreeWindow::EndShadows()
{
    g_ShaderConstants[kShadowsOn] = 0.0f;
    m_matShadowLight.SetIdentity();
    if (glActiveTexture == nullptr)
        return;
    glActiveTexture(GL_TEXTURE0 + kShadowUnit);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
}

void CTreeWindow::RenderShadowMap()
{
    CTreeModel& model = GetModel();
    SModelDrawState& state = model.GetDrawState();
    LumLight* pLight = model.GetLight();
    const LumBoundingBox box = state.m_sStatistics.GetBounds();
    if ((state.m_uiDrawFlags & kDepthShadowFlag) == 0 || pLight == nullptr || !box.IsValid() ||
        glGenFramebuffers == nullptr)
    {
        m_vShadowInputs.clear();  // shadows turned on again draw the map anew
        EndShadows();
        return;
    }

    // The depth texture and its framebuffer, at the light's size.
    const bool bWind = !state.m_bWindAtRest && model.GetFan() != nullptr && model.GetFan()->IsEnabled();
    const bool bSoftware = IsSoftwareRasteriser(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    const int nLightSize = pLight->GetShadowMapSize();
    const int nSize = bWind && bSoftware ? std::max(nLightSize / kSoftwareWindShadowDivisor, 32) : nLightSize;
    if (nSize != m_nShadowSize)
    {
        ReleaseShadowMap();
        glGenTextures(1, &m_uiShadowTexture);
        glBindTexture(GL_TEXTURE_2D, m_uiShadowTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, nSize, nSize, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindTexture(GL_TEXTURE_2D, 0);
        glGenFramebuffers(1, &m_uiShadowFramebuffer);
        m_nShadowSize = nSize;
    }

    // The light's frame (+z towards the light), turned for a photo sample.
    LumMatrix4 frame;
    pLight->GetMatrix(frame);
    CShaderConstants& cb = g_ShaderConstants;
    if (cb[kPhotoFocus] > 0.0f)
    {
        frame.RotateAxisAngle(Row(frame, 0), cb[kPhotoSampleX] * cb[kPhotoSpread]);
        frame.RotateAxisAngle(Row(frame, 1), cb[kPhotoSampleY] * cb[kPhotoSpread]);
    }
    const LumVector3 centre = (box.m_vecMin + box.m_vecMax) * 0.5f;
    const float fRadius = std::max(0.5f * box.GetExtent().Length(), 1e-3f);
    const LumVector3 toLight = Row(frame, 2).Normalized();
    SModelDrawView view;
    view.m_vecPosition = centre + toLight * (2.0f * fRadius);
    view.m_vecDirection = -toLight;
    view.m_vecUp = Row(frame, 1).Normalized();
    view.m_vecRight = view.m_vecDirection.Cross(view.m_vecUp);
    view.m_matModelView.LookAt(view.m_vecPosition, centre, view.m_vecUp);
    view.m_matProjection = Orthographic(fRadius, fRadius, 3.0f * fRadius);
    view.m_matInverseModelView = view.m_matModelView;
    view.m_matInverseModelView.Invert();
    view.m_bOrthographic = true;
    view.m_fFar = 3.0f * fRadius;
    view.m_anViewport[2] = view.m_anViewport[3] = nSize;

    // The map of the last pass holds while its inputs are the same: a camera move or a redraw
    // of the unchanged scene draws no depth. Wind moves the geometry in the programs, a changed
    // selection or visibility changes what is drawn: both redo it.
    std::vector<float> vInputs(frame.m_af, frame.m_af + 16);
    vInputs.insert(vInputs.end(), {centre.x, centre.y, centre.z, fRadius, static_cast<float>(nSize),
                                   static_cast<float>(state.m_uiRenderCacheStamp)});
    const bool bWindDue = bWind && m_nShadowFrameAge + 1 >= kWindShadowFrames;
    if (!m_bShadowMapRebuild && !bWindDue && !state.m_bSelectionBuffersStale && vInputs == m_vShadowInputs)
    {
        ++m_nShadowFrameAge;
        BindShadowMap();
        return;
    }
    m_bShadowMapRebuild = false;
    m_nShadowFrameAge = 0;
    m_vShadowInputs = vInputs;
    ++m_nShadowPasses;
    m_matShadowMapLight = view.m_matModelView * view.m_matProjection;
    m_matShadowLight = m_matShadowMapLight;

    // The pass, into the depth texture only.
    GLint nFramebuffer = 0, nDrawBuffer = GL_BACK, nReadBuffer = GL_BACK, anViewport[4];
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &nFramebuffer);
    glGetIntegerv(GL_DRAW_BUFFER, &nDrawBuffer);
    glGetIntegerv(GL_READ_BUFFER, &nReadBuffer);
    glGetIntegerv(GL_VIEWPORT, anViewport);
    glBindFramebuffer(GL_FRAMEBUFFER, m_uiShadowFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, m_uiShadowTexture, 0);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    const bool bComplete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (bComplete)
    {
        glPushAttrib(GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT | GL_POLYGON_BIT |
                     GL_VIEWPORT_BIT);
        glViewport(0, 0, nSize, nSize);
        glDepthRange(0.0, 1.0);
        glDisable(GL_SCISSOR_TEST);
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        glDepthFunc(GL_LESS);
        glClearDepth(1.0);
        glClear(GL_DEPTH_BUFFER_BIT);
        // The casters' depth pushed back a little, against self-shadowing.
        glPolygonOffset(1.1f, 4.0f);
        state.m_bShadowPass = true;
        state.m_matLightSpace = m_matShadowLight;
        cb[kDrawingShadowMap] = 1.0f;
        model.RenderView(view, 0);
        cb[kDrawingShadowMap] = 0.0f;
        state.m_bShadowPass = false;
        glPopAttrib();
    }
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(nFramebuffer));
    glDrawBuffer(static_cast<GLenum>(nDrawBuffer));
    glReadBuffer(static_cast<GLenum>(nReadBuffer));
    glViewport(anViewport[0], anViewport[1], anViewport[2], anViewport[3]);
    if (!bComplete)
    {
        m_vShadowInputs.clear();
        EndShadows();
        return;
    }
    BindShadowMap();
}

void CTreeWindow::BindShadowMap()
{
    // What the programs read: the light matrix (transposed on upload), texel size and bias.
    CShaderConstants& cb = g_ShaderConstants;
    m_matShadowLight = m_matShadowMapLight;
    GetModel().GetDrawState().m_matLightSpace = m_matShadowLight;
    std::copy(m_matShadowLight.m_af, m_matShadowLight.m_af + 16, cb.Data() + CShaderConstants::kMatrixLight);
    cb[kShadowTexel] = 1.0f / static_cast<float>(m_nShadowSize);
    cb[kShadowBias] = 0.002f;
    cb[kShadowsOn] = 1.0f;
    glActiveTexture(GL_TEXTURE0 + kShadowUnit);
    glBindTexture(GL_TEXTURE_2D, m_uiShadowTexture);
    glActiveTexture(GL_TEXTURE0);
}
