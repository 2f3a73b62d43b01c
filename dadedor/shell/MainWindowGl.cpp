// The window's GL context services: the format of every GL widget, the shared context and
// the description of the GL driver printed at start-up.
#include <QtOpenGL/QGLWidget>

#include "dadedor/shell/MainWindow.h"
#include "lumcommon_source/LumFormat.h"
#include "lumcommon_source/gl/LumTexture.h"

namespace {

// The side of the hidden widget that holds the shared context.
constexpr int kSharedWidgetSide = 1024;

// glGetString returns null when it fails, for instance without a current context, and a
// std::string must not be built from null.
std::string GLText(GLenum name)
{
    const GLubyte* p = glGetString(name);
    return p != nullptr ? reinterpret_cast<const char*>(p) : std::string("unknown");
}

} // namespace

QGLFormat MainWindow::GetGLFormat() const
{
    QGLFormat format(QGL::DoubleBuffer | QGL::DepthBuffer | QGL::Rgba | QGL::AlphaChannel | QGL::StencilBuffer |
                     QGL::DirectRendering);
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    format.setAlphaBufferSize(8);
    format.setAccum(false);
    // The preference is an exponent, capped at 3: 1 gives 2 samples, 2 gives 4, and 3 or more
    // gives 8. At 0 or below multisampling is off.
    const int nSamples = m_Preferences.m_nSamples;
    format.setSampleBuffers(nSamples > 0);
    if (nSamples > 0)
        format.setSamples(1 << std::min(nSamples, 3));
    format.setSwapInterval(1);
    return format;
}

// Returns at once if the widget exists, so it can be called repeatedly.
void MainWindow::CreateSharedGLWidget()
{
    if (m_pSharedGLWidget != nullptr)
        return;
    m_pSharedGLWidget = new QGLWidget(GetGLFormat(), this);
    m_pSharedGLWidget->setObjectName(QStringLiteral("SharedGLWidget"));
    // The tool flag makes this a window of its own although it has a parent; the parent still
    // deletes it.
    m_pSharedGLWidget->setWindowFlags(Qt::Tool);
    m_pSharedGLWidget->resize(kSharedWidgetSide, kSharedWidgetSide);
    m_pSharedGLWidget->hide();
    m_strGLDescription = DescribeGL();
}

QGLWidget* MainWindow::GetSharedGLWidget()
{
    CreateSharedGLWidget();
    return m_pSharedGLWidget;
}

// On success the shared context is left current, because the driver can only be queried through a
// current context.
std::string MainWindow::DescribeGL()
{
    if (m_pSharedGLWidget == nullptr || !m_pSharedGLWidget->isValid())
        return "<error>GPU: no OpenGL context could be made; the 3D views will stay empty.";
    m_pSharedGLWidget->makeCurrent();
    return FormatString("GPU: %s %s,  OpenGL: %s", GLText(GL_VENDOR).c_str(), GLText(GL_RENDERER).c_str(),
                        GLText(GL_VERSION).c_str());
}

// Prefers the view of the current document and falls back to the shared widget. Only batch mode
// creates that widget on demand; otherwise, if there is none, the current context stays as it was.
void MainWindow::MakeGLContextCurrent()
{
    if (CTreeDocument* pTree = FindCurrentTreeWindow(true))
    {
        for (const auto& entry : m_mapOpenTrees)
        {
            if (entry.second.m_pDocument == pTree)
            {
                if (auto* pGL = qobject_cast<QGLWidget*>(entry.second.m_pView.data()))
                {
                    pGL->makeCurrent();
                    return;
                }
            }
        }
    }
    if (QGLWidget* pShared = m_bBatchMode ? GetSharedGLWidget() : m_pSharedGLWidget)
        pShared->makeCurrent();
}

void MainWindow::ReleaseSharedTextures()
{
    if (QGLWidget* pShared = GetSharedGLWidget())
    {
        // Texture deletion acts on the current context, so this has to come before the purge.
        pShared->makeCurrent();
        LumTextureCache::PurgeAll(true);
    }
}
