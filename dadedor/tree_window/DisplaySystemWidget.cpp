/*
 * Hosts one display system in a Qt OpenGL widget: the GL callbacks start, resize and draw it, and
 * Qt input events become calls on it. The mouse handlers share one stored mouse state, whose y
 * axis points up. Key, leave, focus, drag-move and drop events reach the display system only if it
 * is also a CQtGuiLayer. Buffers are swapped by hand, so paintGL decides when a picture becomes
 * visible. The GLEW header comes first because it has to precede other OpenGL headers.
 */
#include <GL/glew.h>

#include "dadedor/tree_window/DisplaySystemWidget.h"

#include <QtCore/QMimeData>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QWheelEvent>

#include "dadedor/document/QtGuiLayer.h"
#include "lumcommon_source/LumDisplaySystem.h"
#include "lumcommon_source/LumSysApp.h"
#include "lumcommon_source/gl/LumGeometryBufferGl.h"

namespace {

// Shared by all views. It is set only on success, so after a failure the next initializeGL tries
// again.
bool s_bGlewReady = false;

// The constant block takes 152 vectors of the vertex stage's uniforms.
constexpr GLint kNeededUniformComponents = 608;

// Gives null both for a display system of another kind and for a null pointer, so the handlers
// below need no null check of their own.
CQtGuiLayer* AsGuiLayer(LumDisplaySystem* pDisplaySystem)
{
    return dynamic_cast<CQtGuiLayer*>(pDisplaySystem);
}

} // namespace

// These are requests; the context Qt creates may offer something else.
QGLFormat CDisplaySystemWidget::ViewFormat()
{
    QGLFormat format;
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    format.setAlpha(true);
    format.setAlphaBufferSize(8);
    format.setDoubleBuffer(true);
    return format;
}

CDisplaySystemWidget::CDisplaySystemWidget(QWidget* pParent, const QGLFormat& format, const QGLWidget* pShareWidget)
    : QGLWidget(format, pParent, pShareWidget)
{
    // Without tracking, Qt reports moves only while a button is held.
    setMouseTracking(true);
    // paintGL presents a frame itself, and only a whole one (or the plain background).
    setAutoBufferSwap(false);
    // Key events arrive only with the focus, which the view can take by click or by Tab.
    setFocusPolicy(Qt::StrongFocus);
    if (pShareWidget != nullptr)
        setAcceptDrops(true);
}

CDisplaySystemWidget::~CDisplaySystemWidget()
{
    delete m_pDisplaySystem;
}

// Takes ownership and deletes the previous display system. The early return matters: setting the
// same pointer again would otherwise delete the object and keep a dangling pointer. OnInitializeGL
// is not called here, so the display system should be set before initializeGL runs, as the group
// widget does in its constructor.
void CDisplaySystemWidget::SetDisplaySystem(LumDisplaySystem* pDisplaySystem)
{
    if (pDisplaySystem == m_pDisplaySystem)
        return;
    delete m_pDisplaySystem;
    m_pDisplaySystem = pDisplaySystem;
}

bool CDisplaySystemWidget::IsGlewReady()
{
    return s_bGlewReady;
}

void CDisplaySystemWidget::initializeGL()
{
    if (!s_bGlewReady)
    {
        // Has to be set before glewInit; it makes GLEW load entry points even where the driver
        // does not list the extension.
        glewExperimental = GL_TRUE;
        const GLenum error = glewInit();
        if (error != GLEW_OK)
        {
            LumSysApp::PrintMessage("<error> GLEW initialization failed: %s\n",
                                    reinterpret_cast<const char*>(glewGetErrorString(error)));
        }
        else
        {
            s_bGlewReady = true;
            // Installed once, and only after GLEW has loaded the GL functions.
            LumInstallGeometryBufferGl();
            GLint nComponents = 0;
            // The query counts single components, not vectors: 152 vectors of four make 608. Too
            // small a value is only reported, and the start-up goes on.
            glGetIntegerv(GL_MAX_VERTEX_UNIFORM_COMPONENTS, &nComponents);
            if (nComponents < kNeededUniformComponents)
                LumSysApp::PrintMessage("<error> The graphics driver offers %d vertex shader uniform components; "
                                        "the shaders need at least %d. Models cannot be drawn.\n",
                                        nComponents, kNeededUniformComponents);
        }
    }
    // Runs at every initializeGL, not just the first, and also after GLEW has failed.
    if (m_pDisplaySystem != nullptr)
        m_pDisplaySystem->OnInitializeGL();
}

void CDisplaySystemWidget::paintGL()
{
    // A paint inside a paint (events pumped during the frame) presents nothing: the buffer
    // holds the outer frame half drawn.
    if (m_bPainting)
        return;
    if (m_pDisplaySystem == nullptr)
    {
        // Nothing to draw: the plain background, never what the buffer's memory held before.
        glDisable(GL_SCISSOR_TEST);
        // Alpha is 1 here and in the first-frame clear below, so the plain background is opaque.
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        swapBuffers();
        return;
    }
    m_bPainting = true;
    const LumColorRGBA color = m_pDisplaySystem->GetClearColor();
    if (!m_bPresented)
    {
        // The first frame may compute for long: the view shows its background at once, not
        // the pictures that stood on the screen or in the new buffer before (another tab's).
        m_bPresented = true;
        // glClear respects the scissor box, so a scissor test left on by earlier drawing would
        // clear only part of the view.
        glDisable(GL_SCISSOR_TEST);
        glClearColor(color.r, color.g, color.b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        swapBuffers();
    }
    // Draws at least once. A count of 3 gives three passes, 0 or 1 gives one; the result is
    // presented once, after the last pass.
    do
    {
        LumDisplaySystem::SetViewportOrigin(0, 0, width(), height(), width(), height());
        LumDisplaySystem::SetViewport(0, 0, width(), height());
        // A display system that clears for itself is left alone; for others this clear is repeated
        // in each pass, so no pass draws over the one before.
        if (!m_pDisplaySystem->ClearsOwnBuffers())
        {
            glDisable(GL_SCISSOR_TEST);
            glClearColor(color.r, color.g, color.b, color.a);
            glClear(m_pDisplaySystem->GetClearMask());
        }
        m_pDisplaySystem->RenderFrame();
    } while (--m_nRepaintCount > 0);
    m_bPainting = false;
    swapBuffers();
}

void CDisplaySystemWidget::resizeGL(int nWidth, int nHeight)
{
    if (m_pDisplaySystem != nullptr)
        m_pDisplaySystem->OnResize(nWidth, nHeight);
}

// Qt counts y from the top, the mouse state from the bottom: in a view 400 high, a pointer at y 30
// is stored as 370. The button flags come from the state the event carries, not from the button
// that caused it.
void CDisplaySystemWidget::StoreMouse(const QMouseEvent& event)
{
    m_mouseState.SetPosition(static_cast<float>(event.pos().x()), static_cast<float>(height() - event.pos().y()));
    m_mouseState.SetButton(0, (event.buttons() & Qt::LeftButton) != 0);
    m_mouseState.SetButton(1, (event.buttons() & Qt::MiddleButton) != 0);
    m_mouseState.SetButton(2, (event.buttons() & Qt::RightButton) != 0);
}

// Handles presses, releases, moves and key presses itself and leaves the rest to QGLWidget, which
// calls the other handlers in this class. Button calls come from comparing each button with its
// last known state.
bool CDisplaySystemWidget::event(QEvent* pEvent)
{
    switch (pEvent->type())
    {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    {
        auto* pMouse = static_cast<QMouseEvent*>(pEvent);
        // Has to run before StoreMouse: it works out the distance from the old position, which
        // StoreMouse overwrites. StoreMouse also runs when the move was not passed on, as in an
        // inactive window, so skipped moves do not add up to a jump later.
        if (pEvent->type() == QEvent::MouseMove)
            mouseMoveEvent(pMouse);
        if (m_pDisplaySystem == nullptr)
            return true;
        StoreMouse(*pMouse);
        const Qt::MouseButton aeButtons[3] = {Qt::LeftButton, Qt::MiddleButton, Qt::RightButton};
        for (int i = 0; i < 3; ++i)
        {
            // A release that never reached this view shows up at the next mouse event as a button
            // no longer down, and OnMouseButtonUp is sent then.
            const bool bDown = (pMouse->buttons() & aeButtons[i]) != 0;
            m_mouseState.SetMode(i);
            if (!bDown && m_abButtonDown[i])
                m_pDisplaySystem->OnMouseButtonUp(m_mouseState);
            else if (bDown && !m_abButtonDown[i])
                m_pDisplaySystem->OnMouseButtonDown(m_mouseState);
            m_abButtonDown[i] = bDown;
        }
        return true;
    }
    case QEvent::KeyPress:
    {
        auto* pKey = static_cast<QKeyEvent*>(pEvent);
        if (isEnabled() && (pKey->key() == Qt::Key_Return || pKey->key() == Qt::Key_Enter) &&
            (pKey->modifiers() & Qt::AltModifier))
        {
            // Alt+Enter is left unhandled so that Qt offers it to the parent widgets.
            pKey->ignore();
            return false;
        }
        // Called directly, past QWidget's own key handling, so Tab reaches the display system
        // instead of moving the focus.
        keyPressEvent(pKey);
        return true;
    }
    default:
        return QGLWidget::event(pEvent);
    }
}

void CDisplaySystemWidget::mouseMoveEvent(QMouseEvent* pEvent)
{
    if (m_pDisplaySystem == nullptr || !window()->isActiveWindow())
        return;
    const float fX = static_cast<float>(pEvent->pos().x());
    const float fY = static_cast<float>(height() - pEvent->pos().y());
    // After a resync request the next move only sets a new base: the old and new positions are
    // then equal, and the function returns below without reporting the jump.
    if (m_bResetPosition)
    {
        m_mouseState.SetPosition(fX, fY);
        m_bResetPosition = false;
    }
    float fOldX = 0.0f, fOldY = 0.0f;
    m_mouseState.GetPosition(fOldX, fOldY);
    if (fX == fOldX && fY == fOldY)
        return;
    m_mouseState.SetPosition(fX, fY);
    // Makes this view's context current, so GL calls made during OnMouseMove act on it and not on
    // another view's.
    makeCurrent();
    bool bResync = false;
    // A false result means no redraw, and the resync flag is not looked at either.
    if (!m_pDisplaySystem->OnMouseMove(m_mouseState, fX - fOldX, fY - fOldY, bResync))
        return;
    if (bResync)
        m_bResetPosition = true;
    // The current tree window asks for a view update; other displays for a redraw.
    if (LumSysApp* pApp = LumSysApp::GetInstance())
    {
        if (pApp->GetCurrentTreeDocument() == m_pDisplaySystem)
            pApp->RequestUpdate();
        else
            pApp->RequestRedraw();
    }
}

void CDisplaySystemWidget::mouseDoubleClickEvent(QMouseEvent* pEvent)
{
    if (m_pDisplaySystem == nullptr)
        return;
    // Left gives mode 0, right 2, and any other button 1, the same numbering as the button flags
    // in StoreMouse.
    m_mouseState.SetMode(pEvent->button() == Qt::LeftButton ? 0 : (pEvent->button() == Qt::RightButton ? 2 : 1));
    StoreMouse(*pEvent);
    m_pDisplaySystem->OnMouseDoubleClick(m_mouseState);
}

void CDisplaySystemWidget::wheelEvent(QWheelEvent* pEvent)
{
    if (m_pDisplaySystem == nullptr)
        return;
    m_mouseState.SetMode(LumMouseState::kModeMiddle);
    // Passes the vertical angle only, in eighths of a degree, so a usual wheel notch gives 120 or
    // -120. The position is the one stored by the last mouse event.
    m_pDisplaySystem->OnMouseWheel(m_mouseState, pEvent->angleDelta().y());
}

void CDisplaySystemWidget::keyPressEvent(QKeyEvent* pEvent)
{
    if (CQtGuiLayer* pLayer = AsGuiLayer(m_pDisplaySystem))
        pLayer->OnKeyPress(pEvent);
}

void CDisplaySystemWidget::keyReleaseEvent(QKeyEvent* pEvent)
{
    if (CQtGuiLayer* pLayer = AsGuiLayer(m_pDisplaySystem))
        pLayer->OnKeyRelease(pEvent);
}

void CDisplaySystemWidget::leaveEvent(QEvent* pEvent)
{
    if (CQtGuiLayer* pLayer = AsGuiLayer(m_pDisplaySystem))
        pLayer->OnLeave(pEvent);
}

void CDisplaySystemWidget::focusOutEvent(QFocusEvent* pEvent)
{
    if (CQtGuiLayer* pLayer = AsGuiLayer(m_pDisplaySystem))
        pLayer->OnFocusOut(pEvent);
}

// Accepts a drag that offers at least one of these formats. Without the acceptance Qt sends this
// view no move or drop events for the drag.
void CDisplaySystemWidget::dragEnterEvent(QDragEnterEvent* pEvent)
{
    static const char* const kFormats[] = {"VX_ColorSet", "VX_Material", "VX_Mesh", "VX_Roughness", "VX_Mask"};
    for (const char* pszFormat : kFormats)
        if (pEvent->mimeData() != nullptr && pEvent->mimeData()->hasFormat(pszFormat))
        {
            pEvent->acceptProposedAction();
            return;
        }
}

void CDisplaySystemWidget::dragMoveEvent(QDragMoveEvent* pEvent)
{
    if (CQtGuiLayer* pLayer = AsGuiLayer(m_pDisplaySystem))
        pLayer->OnDragMove(pEvent);
}

void CDisplaySystemWidget::dropEvent(QDropEvent* pEvent)
{
    if (CQtGuiLayer* pLayer = AsGuiLayer(m_pDisplaySystem))
        pLayer->OnDrop(pEvent);
    // Comes after the layer's OnDrop and also applies when the display system is no CQtGuiLayer.
    pEvent->acceptProposedAction();
}
