// The light in the 3D view: the GL light it switches on for the scene, and its corner
// indicator (a lit arrow seen with the pane camera's orientation and the intensity text).
#include <GL/glew.h>
#include <GL/glu.h>

#include <cstdio>

#include "dadedor/assets/MeshLod.h"
#include "dadedor/scene_objects/CornerView.h"
#include "dadedor/scene_objects/Light.h"
#include "lumcommon_source/LumProperty.h"
#include "lumcommon_source/LumSysApp.h"
#include "lumcommon_source/gl/LumLights.h"
#include "lumcommon_source/gl/LumTexture.h"
#include "lumcommon_source/gl/LumTextureText.h"

namespace {

// Draws a light's corner indicator and then switches on a GL light for the scene. DrawLight runs
// in pass 0, loads graphics on first use, reads viewport and modelview, and lets DrawIndicator
// work in the top right corner. DrawIndicator puts matrices and viewport back, so that
// SetUpGlLight places the light under the caller's modelview. Texture and text label are shared
// between lights, while display lists and the loaded flag sit in each LumLight.
const char* const kMeshFiles[4] = {"Light.vxm", "LightDiffuse.vxm", "LightAmbient.vxm", "LightHighlight.vxm"};

LumTexture& LightTexture()
{
    // Constructed on the first call instead of at program start, before a GL context exists.
    static LumTexture s_texture;
    return s_texture;
}

LumTextureText& IntensityLabel()
{
    static LumTextureText s_label;
    return s_label;
}

void LoadLightGraphics(LumLight& light)
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    const std::string folder = (pApp != nullptr ? pApp->GetApplicationFolder() : std::string(".")) +
                               "/../app_data/Scene Objects/";
    LightTexture().Load(folder + "LightMap.dds", true);
    light.m_uiTexture = LightTexture().GetName();
    // The order of kMeshFiles matters: DrawIndicator uses list 0 for the body and 1, 2 and 3 with
    // the diffuse, ambient and specular colours.
    for (int i = 0; i < 4; ++i)
        light.m_auiMeshLists[i] = LoadModelDisplayList(folder + kMeshFiles[i]);
    IntensityLabel().SetSize(1.0f);
    IntensityLabel().SetAlignment(0);
    // Set whether or not the files loaded, so loading is not retried each frame; parts with list 0
    // are skipped.
    light.m_bGraphicsLoaded = true;
}

void Material(const GLfloat afAmbient[4], const GLfloat afDiffuse[4], const GLfloat afSpecular[4],
              const GLfloat afEmission[4])
{
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, afAmbient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, afDiffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, afSpecular);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, afEmission);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 60.0f);
}

// A coloured part: current colour c, ambient, diffuse and emission scaled, specular as given.
void ColoredPart(unsigned int uiList, const float* c, float fAmbient, float fDiffuse, float fSpecular, float fEmission)
{
    if (uiList == 0)
        return;
    // A channel of 0.8 with factor 0.35 gives 0.28. Alpha stays 1 whatever the factor.
    const GLfloat a[4] = {fAmbient * c[0], fAmbient * c[1], fAmbient * c[2], 1};
    const GLfloat d[4] = {fDiffuse * c[0], fDiffuse * c[1], fDiffuse * c[2], 1};
    const GLfloat s[4] = {fSpecular * c[0], fSpecular * c[1], fSpecular * c[2], 1};
    const GLfloat e[4] = {fEmission * c[0], fEmission * c[1], fEmission * c[2], 1};
    glColor4f(c[0], c[1], c[2], 1.0f);
    Material(a, d, s, e);
    glCallList(uiList);
}

void DrawIndicator(LumLight& light, const GLint anViewport[4], const GLfloat afCamera[16], float fScale)
{
    // The square's side is cut to whole pixels: scale 1.5 gives 97. In an 800 by 600 viewport at
    // 0, 0 with scale 1, its lower left corner is at 735, 535.
    const int s = static_cast<int>(65.0f * fScale);
    glViewport(anViewport[0] + anViewport[2] - s, anViewport[1] + anViewport[3] - s, s, s);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    gluPerspective(45.0, 1.0, 2.0, 2.0 * 1000.0);

    const SCornerView corner(afCamera);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();

    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LIGHTING_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_CULL_FACE);
    glDisable(GL_ALPHA_TEST);
    // This call overwrites the modelview with identity, so it must follow the matrix push and
    // precede loading the corner view.
    UseCornerEyeLight();
    glLoadMatrixf(corner.afView);

    glPushMatrix();
    const SLumAxisAngle rotation = light.GetRotation();
    glRotatef(rotation.m_fAngle, rotation.m_fX, rotation.m_fY, rotation.m_fZ);
    // Turns the arrow model's y axis onto the light's local z, the axis SetUpGlLight shines along.
    glRotatef(90.0f, 1, 0, 0);
    glBindTexture(GL_TEXTURE_2D, light.m_uiTexture);
    const GLfloat afBodyAmbient[4] = {0.1941175f, 0.227451f, 0.2588235f, 1};
    const GLfloat afBodyDiffuse[4] = {0.5f, 0.5f, 0.5f, 1};
    const GLfloat afBodySpecular[4] = {0.388235f, 0.454902f, 0.517647f, 1};
    const GLfloat afBlack[4] = {0, 0, 0, 1};
    Material(afBodyAmbient, afBodyDiffuse, afBodySpecular, afBlack);
    if (light.m_auiMeshLists[0] != 0)
        glCallList(light.m_auiMeshLists[0]);
    // Emission keeps these colours visible on sides the corner light misses; the specular part has
    // none.
    ColoredPart(light.m_auiMeshLists[1], light.GetDiffuseColor(), 0.35f, 0.35f, 1.0f, 0.35f);
    ColoredPart(light.m_auiMeshLists[2], light.GetAmbientColor(), 0.35f, 0.35f, 1.0f, 0.35f);
    ColoredPart(light.m_auiMeshLists[3], light.GetSpecularColor(), 0.25f, 0.5f, 0.5f, 0.0f);
    glPopMatrix();

    // The intensity under the arrow, facing the camera.
    glDepthRange(0.0, 0.001);
    glDisable(GL_LIGHTING);
    LumTextureText& label = IntensityLabel();
    label.Begin(true);
    glColor4f(0.0f, 0.0f, 0.0f, 0.5f);
    glPushMatrix();
    // The shift comes before the facing matrix and the scale, so 0.7 is measured along the corner
    // view's up vector and is not shrunk to 0.4 of itself.
    glTranslatef(-0.7f * corner.u[0], -0.7f * corner.u[1], -0.7f * corner.u[2]);
    glMultMatrixf(corner.afFacing);
    glScalef(0.4f, 0.4f, 0.4f);
    char achText[32];
    std::snprintf(achText, sizeof(achText), "%.2f", static_cast<double>(light.GetIntensity()));
    label.Draw(achText, 0.0f);
    glPopMatrix();
    // Neither depth range nor viewport is in the pushed groups, so both are reset by hand.
    glDepthRange(0.0, 1.0);

    glPopAttrib();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glViewport(anViewport[0], anViewport[1], anViewport[2], anViewport[3]);
}

// The classic GL light in the light's local frame, under the current modelview.
void SetUpGlLight(LumLight& light)
{
    // A negative result means no GL light is free; this light then adds nothing to the scene.
    const int nLight = FindFreeLight();
    if (nLight < 0)
        return;
    const GLenum eLight = static_cast<GLenum>(nLight);
    glEnable(eLight);
    glLightfv(eLight, GL_AMBIENT, light.GetAmbientColor());
    glLightfv(eLight, GL_DIFFUSE, light.GetDiffuseColor());
    glLightfv(eLight, GL_SPECULAR, light.GetSpecularColor());
    // Reads a property by name. The attenuation fallbacks 1, 0 and 0 are GL's own defaults,
    // meaning no falloff.
    const auto value = [&light](const char* pszName, float fDefault) {
        LumProperty* p = light.FindProperty(pszName);
        return p != nullptr ? static_cast<float>(p->GetFloat()) : fDefault;
    };
    glLightf(eLight, GL_CONSTANT_ATTENUATION, value("Attenuation:Constant", 1.0f));
    glLightf(eLight, GL_LINEAR_ATTENUATION, value("Attenuation:Linear", 0.0f));
    glLightf(eLight, GL_QUADRATIC_ATTENUATION, value("Attenuation:Quadratic", 0.0f));
    LumProperty* pType = light.FindProperty("Light:Type");
    const int nType = pType != nullptr ? pType->GetInt() : 1;
    if (nType == 2)
    {
        const GLfloat afDown[3] = {0, 0, -1};
        const GLfloat afPoint[4] = {0, 0, 0, 1};
        glLightf(eLight, GL_SPOT_CUTOFF, value("Spotlight:Angle", 45.0f));
        // GL accepts exponents from 0 to 128, so a focus of 0.25 becomes 32 and 1 becomes 128.
        glLightf(eLight, GL_SPOT_EXPONENT, value("Spotlight:Focus", 0.25f) * 128.0f);
        glLightfv(eLight, GL_SPOT_DIRECTION, afDown);
        glLightfv(eLight, GL_POSITION, afPoint);
        return;
    }
    // Type 1, also used when the property is absent, gives (0, 0, 1, 0), a direction from local
    // +z. Other types give (0, 0, 0, 1), a point at the local origin.
    const GLfloat afPosition[4] = {0, 0, nType == 1 ? 1.0f : 0.0f, nType == 1 ? 0.0f : 1.0f};
    // 180 switches the cone off. It has to be set because GL keeps the cutoff from an earlier
    // spotlight on the same light number.
    glLightf(eLight, GL_SPOT_CUTOFF, 180.0f);
    glLightfv(eLight, GL_POSITION, afPosition);
}

void DrawLight(LumLight& light, const SViewParameters* /*pView*/, int nPass)
{
    if (nPass != 0)
        return;
    if (!light.m_bGraphicsLoaded)
        LoadLightGraphics(light);
    LumSysApp* pApp = LumSysApp::GetInstance();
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
    // Shown always; the view's icon mode comes with the display system's view parameters.
    GLint anViewport[4];
    glGetIntegerv(GL_VIEWPORT, anViewport);
    GLfloat afCamera[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, afCamera);
    DrawIndicator(light, anViewport, afCamera, pApp != nullptr ? pApp->GetDisplayScale() : 1.0f);
    // Brings back the light switches that UseCornerEyeLight changed, before a free light is looked
    // for.
    glPopAttrib();
    SetUpGlLight(light);
}

}  // namespace

// Leaves light 7 as the one lit light among GL_LIGHT0 to GL_LIGHT7, placed at the eye. It replaces
// the current modelview, so callers push matrix and enable state first and load their own matrix
// afterwards.
void UseCornerEyeLight()
{
    for (int i = 0; i < 7; ++i)
        glDisable(GL_LIGHT0 + i);
    glEnable(GL_LIGHT7);
    glLoadIdentity();
    const GLfloat afOrigin[4] = {0, 0, 0, 1};
    const GLfloat afWhite[4] = {1, 1, 1, 1};
    glLightfv(GL_LIGHT7, GL_POSITION, afOrigin);
    glLightfv(GL_LIGHT7, GL_DIFFUSE, afWhite);
    glLightfv(GL_LIGHT7, GL_AMBIENT, afWhite);
    glLightfv(GL_LIGHT7, GL_SPECULAR, afWhite);
}

void InstallLightDrawing() { LumLight::SetDrawHooks(&LoadLightGraphics, &DrawLight); }
