/*
 * Sets up the sketch widget and turns mouse, wheel and resize events into changes of the 2-D view
 * or of the stroke tree. Mouse positions pass through the grid into view units before the stroke
 * code uses them. A left press on a stroke begins a new one, moves extend it and a release
 * finishes it; middle drags pan instead. The tracing image and the hand-over of the drawing to the
 * generator code are handled here as well.
 */
#include "dadedor/generation_editor/SketchCanvas.h"

#include <cmath>

#include <QtCore/QDir>
#include <QtGui/QMouseEvent>
#include <QtGui/QWheelEvent>

#include "dadedor/shell_interface/ShellWindow.h"
#include "dadedor/tree_window/TreeWindow.h"
#include "lumcommon_source/LumNavigationFlags.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

// The cast gives null when the application object is absent or is no shell window, and Qt's
// default format is used then.
QGLFormat CanvasFormat()
{
    auto* pWindow = dynamic_cast<CShellWindow*>(LumSysApp::GetInstance());
    return pWindow != nullptr ? pWindow->GetGLFormat() : QGLFormat::defaultFormat();
}

// Null makes the canvas create a GL context that shares nothing.
QGLWidget* ShareWidget()
{
    auto* pWindow = dynamic_cast<CShellWindow*>(LumSysApp::GetInstance());
    return pWindow != nullptr ? pWindow->GetSharedGLWidget() : nullptr;
}

} // namespace

CSketch::CSketch(QWidget* pParent) : QGLWidget(CanvasFormat(), pParent, ShareWidget())
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Without tracking, Qt sends moves only while a button is held, and the hover ring could not
    // follow the mouse.
    setMouseTracking(true);
}

CSketch::~CSketch()
{
    // The textures are released with the widget's context current.
    makeCurrent();
    m_texPaper.Unload();
    m_texPencil.Unload();
    m_texBackground.Unload();
}

void CSketch::MakeGenerators(const SSketchAttributes& attributes)
{
    if (m_pTreeWindow == nullptr)
        return;
    LumSysApp* pApp = LumSysApp::GetInstance();
    const std::string app = pApp != nullptr ? pApp->GetApplicationFolder() : std::string();
    // Works on a copy because the caller's attributes are const. cleanPath resolves the "..", so
    // "/opt/app/../textures" becomes "/opt/textures"; it also drops a trailing slash, hence the
    // one appended.
    SSketchAttributes dressed = attributes;
    // The new model has no file yet: its pictures are named by their full path.
    if (dressed.m_sTextureFolder.empty())
        dressed.m_sTextureFolder =
            QDir::cleanPath(QString::fromStdString(app + "/../textures")).toStdString() + "/";
    MakeGeneratorsIn(*m_pTreeWindow, app + "/../app_data/sketch", dressed);
}

void CSketch::UpdateMouse(const QPoint& pixel)
{
    // Qt counts pixels down from the top edge, the grid up from the bottom: in a 600 pixel high
    // widget y = 100 becomes 500.
    m_grid.SetMouseFromPixel(static_cast<float>(pixel.x()), static_cast<float>(m_nHeight - pixel.y()));
    m_vecMouse = m_grid.GetMousePosition();
}

void CSketch::mousePressEvent(QMouseEvent* pEvent)
{
    UpdateMouse(pEvent->pos());
    // Both positions start at the press, so the first move of a drag measures its distance from
    // here.
    m_ptPixel = m_ptPrevPixel = pEvent->pos();
    if (pEvent->buttons() & Qt::LeftButton)
    {
        UpdateHover(&m_root);
        if (m_pHoverStroke != nullptr)
            BeginStroke();
    }
}

void CSketch::mouseMoveEvent(QMouseEvent* pEvent)
{
    UpdateMouse(pEvent->pos());
    m_ptPixel = pEvent->pos();
    // Panning is tested first, so with both buttons held the view moves and the stroke gets no new
    // points.
    if (pEvent->buttons() & Qt::MiddleButton)
    {
        const float dx = static_cast<float>(m_ptPixel.x() - m_ptPrevPixel.x());
        const float dy = static_cast<float>(m_ptPixel.y() - m_ptPrevPixel.y());
        bool bReversePanning = false, bReverseRotating = false, bReverseZooming = false;
        GetGlobalDisplayFlags(bReversePanning, bReverseRotating, bReverseZooming);
        // The vertical sign is flipped because Qt's y grows downwards. A move of 10 right and 5
        // down pans by (10, -5), or by (-10, 5) when reversed.
        if (bReversePanning)
            m_grid.PanPixels(-dx, dy);
        else
            m_grid.PanPixels(dx, -dy);
        update();
    }
    else if ((pEvent->buttons() & Qt::LeftButton) && m_pCurrentStroke != nullptr)
    {
        ExtendStroke();
        update();
    }
    else
    {
        const SSketchStroke* pWas = m_pHoverStroke;
        const LumVector2 wasPoint = m_vecHoverPoint;
        // Cleared before the search so that the ring goes away when the mouse has left the
        // strokes. The old stroke and point are kept to repaint only on a change.
        m_pHoverStroke = nullptr;
        UpdateHover(&m_root);
        if (m_pHoverStroke != pWas || !(m_vecHoverPoint == wasPoint))
            update();
    }
    // Updated after each kind of move, so the next pan step covers just the distance since the
    // last event.
    m_ptPrevPixel = m_ptPixel;
}

void CSketch::mouseReleaseEvent(QMouseEvent*)
{
    if (m_pCurrentStroke != nullptr)
        FinishStroke();
    setCursor(Qt::ArrowCursor);
    update();
}

// Replaces Qt's default, which treats a double click as another press; the second click therefore
// begins no stroke.
void CSketch::mouseDoubleClickEvent(QMouseEvent*)
{
    update();
}

void CSketch::wheelEvent(QWheelEvent* pEvent)
{
    bool bReversePanning = false, bReverseRotating = false, bReverseZooming = false;
    GetGlobalDisplayFlags(bReversePanning, bReverseRotating, bReverseZooming);
    const float fSign = bReverseZooming ? -1.0f : 1.0f;
    // A usual wheel notch of 120 gives 30 pixels of zoom, or -30 when reversed. The cast drops
    // fractions, so a delta below 4 does nothing.
    m_grid.ZoomPixels(0.0f, static_cast<float>(static_cast<int>(pEvent->angleDelta().y() * 0.25f * fSign)));
    update();
}

void CSketch::resizeGL(int nWidth, int nHeight)
{
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    m_grid.SetMapSize(nWidth, nHeight);
    // The view keeps its height and takes the widget's aspect, so strokes are not stretched; a
    // view that has degenerated starts again.
    if (!m_grid.FitWidthToAspect())
    {
        m_grid.ResetView();
        m_grid.FitViewsToAspect();
    }
}

void CSketch::LoadBackgroundImage(const std::string& fileName)
{
    // Qt makes the context current by itself only around its GL callbacks, and this method is
    // called from outside them.
    makeCurrent();
    if (!m_texBackground.Load(fileName, true))
    {
        LumSysApp::PrintMessage("<error> Failed to load '%s'.\n", fileName.c_str());
        return;
    }
    m_strBackgroundImage = fileName;
    // Guards the division below. A picture of 2000 by 1000 pixels becomes 40 units wide and 20
    // high.
    if (m_texBackground.GetHeight() > 0 && m_texBackground.GetWidth() > 0)
    {
        m_fBackgroundWidth = 40.0f;
        m_fBackgroundHeight = 40.0f * static_cast<float>(m_texBackground.GetHeight()) /
                              static_cast<float>(m_texBackground.GetWidth());
        m_fBackgroundX = 0.0f;
        m_fBackgroundY = 0.0f;
        m_fBackgroundScale = 1.0f;
    }
}
