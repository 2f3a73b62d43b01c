#pragma once
// The model-drawing GL tests' stand-in for a pane of the 3-D display system: one GL widget,
// one fixed perspective camera looking at the model's drawn bounds, a fixed light, and the
// model drawn the way the display system draws a display object (GL matrices loaded, then the
// object's render slot) and picked through its pick entry point. Only for *_gl.cpp files.
#include <GL/glew.h>

#include <QtGui/QImage>

#include <algorithm>
#include <string>

#include "dadedor/tree_model/ModelDrawState.h"
#include "dadedor/tree_model/ShaderConstants.h"
#include "dadedor/tree_model/TreeModel.h"
#include "tests/support/GlTestWidget.h"
#include "tests/support/RecordingSysApp.h"

class ModelDrawHost
{
public:
    explicit ModelDrawHost(int nWidth = 320, int nHeight = 256) : m_gl(nWidth, nHeight), m_nWidth(nWidth), m_nHeight(nHeight)
    {
        // The authored render modes and standard shaders beside the "application folder".
        RecordingSysApp::Get().m_sApplicationFolder = SYLVA_SOURCE_DIR "/data/app_data";
    }

    bool IsReady() const { return m_gl.IsReady(); }
    GlTestWidget& Gl() { return m_gl; }
    const SModelDrawView& View() const { return m_view; }

    // The camera looks at the box centre from the front (-y), a little from the right and above.
    void FrameBounds(const LumBoundingBox& box)
    {
        const LumVector3 centre = box.IsValid() ? (box.m_vecMin + box.m_vecMax) * 0.5f : LumVector3{0, 0, 0};
        const float fRadius = box.IsValid() ? std::max(0.5f * box.GetExtent().Length(), 0.01f) : 1.0f;
        const LumVector3 eye = centre + LumVector3{0.35f, -1.0f, 0.3f} * (2.2f * fRadius);
        m_view = SModelDrawView::LookAt(eye, centre, 40.0f, m_nWidth, m_nHeight, 0.05f * fRadius, 10.0f * fRadius);
    }

    // A fixed sun from the front left above, sky and ground ambient light.
    static void SetLight(CTreeModel& model)
    {
        const float afSky[4] = {0.45f, 0.5f, 0.6f, 0.0f};
        const float afHorizon[4] = {0.35f, 0.35f, 0.35f, 0.0f};
        const float afGround[4] = {0.2f, 0.18f, 0.15f, 0.0f};
        model.SetLightShaderConstants(afSky, afHorizon, afGround, 1.0f);
        const LumVector3 light = LumVector3{0.5f, 0.6f, -0.62f} * (1.0f / LumVector3{0.5f, 0.6f, -0.62f}.Length());
        g_ShaderConstants[88] = light.x;
        g_ShaderConstants[89] = light.y;
        g_ShaderConstants[90] = light.z;
        g_ShaderConstants[105] = g_ShaderConstants[106] = g_ShaderConstants[107] = 0.9f;
    }

    // Clears to the background, loads the camera into GL and runs the model's render slot.
    QImage Draw(CTreeModel& model)
    {
        BeginFrame();
        SetLight(model);
        model.Render(0, false, nullptr, 0);
        return ReadImage();
    }

    // The pick entry point at a pixel of the picture (y down, as in the QImage).
    struct SPick
    {
        CGenerator* pGenerator = nullptr;
        LumDisplayObject* pObject = nullptr;
        float fDepth = 1.0f;
    };
    SPick Pick(CTreeModel& model, int x, int yFromTop, bool bWantObject = true)
    {
        BeginFrame();
        SModelDrawView view = m_view;
        view.m_bPick = true;
        // The pane draws with blending and the alpha test on; the pick must not depend on it.
        glEnable(GL_BLEND);
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(GL_GREATER, 0.1f);
        SPick pick;
        model.PickNodeAt(view, x, m_nHeight - 1 - yFromTop, bWantObject, pick.pGenerator, pick.pObject, pick.fDepth);
        return pick;
    }

    void BeginFrame()
    {
        m_gl.MakeCurrent();
        glViewport(0, 0, m_nWidth, m_nHeight);
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(m_view.m_matProjection.m_af);
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(m_view.m_matModelView.m_af);
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        glClearColor(0.62f, 0.66f, 0.72f, 1.0f);
        glClearStencil(0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }

    QImage ReadImage()
    {
        glFinish();
        QImage image(m_nWidth, m_nHeight, QImage::Format_RGBA8888);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, m_nWidth, m_nHeight, GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
        return image.mirrored(false, true).convertToFormat(QImage::Format_ARGB32);
    }

private:
    GlTestWidget m_gl;
    int m_nWidth;
    int m_nHeight;
    SModelDrawView m_view;
};
