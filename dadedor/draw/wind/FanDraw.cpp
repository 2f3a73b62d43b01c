// The wind object's corner indicator: a textured fan turned by the wind direction and seen with
// the pane camera's orientation, its blades spinning with the wind strength.
#include <GL/glew.h>
#include <GL/glu.h>

#include <cmath>

#include "dadedor/assets/MeshLod.h"
#include "dadedor/scene_objects/CornerView.h"
#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/wind/Fan.h"
#include "lumcommon_source/LumSysApp.h"
#include "lumcommon_source/gl/LumTexture.h"

namespace {

// One texture object for every fan: the cache shares the file's texture anyway.
LumTexture& FanTexture()
{
    static LumTexture s_texture;
    return s_texture;
}

}  // namespace

void CFan::LoadGraphics()
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    const std::string folder = (pApp != nullptr ? pApp->GetApplicationFolder() : std::string(".")) +
                               "/../app_data/Scene Objects/";
    m_uiBodyList = LoadModelDisplayList(folder + "Fan.vxm");
    m_uiBladeList = LoadModelDisplayList(folder + "FanBlades.vxm");
    FanTexture().Load(folder + "FanMap.dds", true);
    m_uiTexture = FanTexture().GetName();
    m_bGraphicsLoaded = true;
}

void CFan::DrawCornerFan(const SCornerView& view)
{
    if (view.m_nIndicatorMode != 2 && !(view.m_nIndicatorMode == 1 && IsSelected()))
        return;
    if (!m_bGraphicsLoaded)
        LoadGraphics();

    if (glUseProgram != nullptr)
        glUseProgram(0);
    glPushAttrib(GL_ENABLE_BIT);
    if (GLEW_ARB_multisample)
    {
        glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
        glEnable(GL_MULTISAMPLE);
    }
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);

    // The square of side a at the pane's top-right corner.
    const int a = static_cast<int>(65.0f * view.m_fOverlayScale);
    const int* vp = view.m_anViewport;
    glViewport(vp[0] + vp[2] - a, vp[1] + vp[3] - 2 * a, a, a);

    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    const double dNear = view.m_fNear > 0.0f ? view.m_fNear : 1.0f;
    gluPerspective(45.0, 1.0, 2.0, 2.0 * view.m_fFar / dNear);

    // Seen from 3.1 units away along the pane camera's view: the inverse of T(0, 0, 3.1) x R,
    // R the rotation whose rows are right, up and the negated view direction.
    const LumVector3 r = view.m_vRight, u = view.m_vUp, b = -view.m_vView;
    GLfloat afModelView[16] = {r.x, u.x, b.x, 0, r.y, u.y, b.y, 0, r.z, u.z, b.z, 0, 0, 0, -3.1f, 1};
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();

    glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_POINT_BIT | GL_CURRENT_BIT);
    glEnable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_CULL_FACE);
    UseCornerEyeLight();
    const GLfloat afWhite[4] = {1, 1, 1, 1};
    glLoadMatrixf(afModelView);

    glPushMatrix();
    const SLumAxisAngle rotation = GetRotation();
    glRotatef(rotation.m_fAngle, rotation.m_fX, rotation.m_fY, rotation.m_fZ);
    const GLfloat afBlack[4] = {0, 0, 0, 1};
    const GLfloat afSpecular[4] = {0.352f, 0.352f, 0.352f, 1};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, afWhite);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, afWhite);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, afBlack);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, afSpecular);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 64.0f);
    glBindTexture(GL_TEXTURE_2D, m_uiTexture);
    glRotatef(90.0f, 1, 0, 0);
    glScalef(1.7f, 1.7f, 1.7f);
    if (m_uiBodyList != 0)
        glCallList(m_uiBodyList);
    const GLfloat afGrey[4] = {0.4f, 0.4f, 0.4f, 1};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, afGrey);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, afGrey);
    glRotatef(m_fBladeAngle, 1, 0, 0);
    if (m_uiBladeList != 0)
        glCallList(m_uiBladeList);
    glPopMatrix();

    glPopAttrib();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glDepthRange(0.0, 1.0);
    glViewport(vp[0], vp[1], vp[2], vp[3]);
    glPopAttrib();
}

namespace {

// The pane as the current GL state gives it: the viewport and the camera axes (the rows of
// the modelview's rotation).
void DrawFromGlState(CFan& fan, const SViewParameters* /*pView*/, int nPass)
{
    if (nPass != 0)
        return;
    CFan::SCornerView view;
    glGetIntegerv(GL_VIEWPORT, view.m_anViewport);
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    view.m_vRight = {m[0], m[4], m[8]};
    view.m_vUp = {m[1], m[5], m[9]};
    view.m_vView = {-m[2], -m[6], -m[10]};
    if (LumSysApp* pApp = LumSysApp::GetInstance())
    {
        // The preference: 0 always shown, 1 while the model's wind is on, 2 never.
        const int nVisibility = pApp->GetFanVisibility();
        view.m_nIndicatorMode = (nVisibility == 0 || (nVisibility == 1 && fan.IsEnabled())) ? 2 : 0;
        view.m_fOverlayScale = pApp->GetDisplayScale();
    }
    fan.DrawCornerFan(view);
}

}  // namespace

void InstallFanDrawing()
{
    CFan::SetDrawHooks([](CFan& fan) { fan.LoadGraphics(); }, &DrawFromGlState);
}
