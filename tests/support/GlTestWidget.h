#pragma once
// The GL context of the GL tests: a shown QGLWidget (depth 24, stencil 8) that shares its
// textures and display lists with one hidden share widget per process, as every view of the
// program does, so that cached textures and the font are the same names in every test widget.
// Construction makes the context current, initialises GLEW and sets a viewport over the
// widget with identity matrices. Only for *_gl.cpp files.
#include <GL/glew.h>

#include <QtOpenGL/QGLWidget>

#include <memory>

#include <gtest/gtest.h>

inline QGLFormat TestGlFormat()
{
    QGLFormat format;
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    format.setDoubleBuffer(true);
    return format;
}

// The hidden widget every test widget shares with; made on first use, kept until exit.
inline QGLWidget* GlShareWidget()
{
    static QGLWidget* s_pShare = [] {
        QGLWidget* pWidget = new QGLWidget(TestGlFormat());
        pWidget->resize(8, 8);
        pWidget->makeCurrent();
        return pWidget;
    }();
    return s_pShare;
}

class GlTestWidget
{
public:
    explicit GlTestWidget(int nWidth = 64, int nHeight = 64)
        : m_pWidget(std::make_unique<QGLWidget>(TestGlFormat(), nullptr, GlShareWidget())),
          m_nWidth(nWidth), m_nHeight(nHeight)
    {
        m_pWidget->resize(nWidth, nHeight);
        m_pWidget->show();
        m_pWidget->makeCurrent();
        glewExperimental = GL_TRUE;
        m_bReady = m_pWidget->isValid() && glewInit() == GLEW_OK;
        ResetView();
    }

    // False when the context or GLEW could not be set up (the test should stop).
    bool IsReady() const { return m_bReady; }
    bool IsSharing() const { return m_pWidget->isSharing(); }
    QGLWidget& Widget() { return *m_pWidget; }
    void MakeCurrent() { m_pWidget->makeCurrent(); }

    // Viewport over the widget, identity projection and model-view, depth test and lighting
    // off, cleared to opaque black.
    void ResetView()
    {
        glViewport(0, 0, m_nWidth, m_nHeight);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

private:
    std::unique_ptr<QGLWidget> m_pWidget;
    int m_nWidth;
    int m_nHeight;
    bool m_bReady = false;
};
