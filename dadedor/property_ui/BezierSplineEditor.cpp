/*
 * Connects the curve editing model to a Qt OpenGL widget. Mouse, wheel and key events are
 * translated into the model's own buttons, keys and coordinates, and the model does the editing.
 * Right presses take another path: the model prepares a list of entries, a Qt menu is built from
 * it, and the chosen entry's number goes back to the model as a command.
 */
#include "dadedor/property_ui/BezierSplineEditor.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QMenu>

#include "dadedor/shell_interface/ShellWindow.h"
#include "lumcommon_source/LumSysApp.h"
#include "lumcommon_source/gl/LumTextureText.h"

namespace {

// Without a shell window as the application instance the cast gives null, and the widget gets Qt's
// default format.
QGLFormat EditorFormat()
{
    auto* pWindow = dynamic_cast<CShellWindow*>(LumSysApp::GetInstance());
    return pWindow != nullptr ? pWindow->GetGLFormat() : QGLFormat::defaultFormat();
}

QGLWidget* ShareWidget()
{
    auto* pWindow = dynamic_cast<CShellWindow*>(LumSysApp::GetInstance());
    return pWindow != nullptr ? pWindow->GetSharedGLWidget() : nullptr;
}

// Buttons other than right and middle, extra mouse buttons included, count as left.
CSplineEditModel::EButton ButtonOf(Qt::MouseButton button)
{
    if (button == Qt::RightButton)
        return CSplineEditModel::ButtonRight;
    if (button == Qt::MiddleButton)
        return CSplineEditModel::ButtonMiddle;
    return CSplineEditModel::ButtonLeft;
}

} // namespace

// Runs the menu and returns the chosen action, or null when it is dismissed. Being a replaceable
// function, it lets a caller choose an entry without the blocking exec.
std::function<QAction*(QMenu&, const QPoint&)> CBezierSplineEditor::s_fnRunMenu = [](QMenu& menu, const QPoint& at) {
    return menu.exec(at);
};

CBezierSplineEditor::CBezierSplineEditor(QWidget* pParent) : QGLWidget(EditorFormat(), pParent, ShareWidget())
{
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt sends move events only while a button is held.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Gives the model a size before the first resizeGL call, which Qt makes only once the GL
    // context is set up.
    SetViewportSize(width(), height());
}

CBezierSplineEditor::~CBezierSplineEditor() = default;

float CBezierSplineEditor::LineUnit()
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    return pApp != nullptr ? pApp->GetDisplayScale() : 1.0f;
}

void CBezierSplineEditor::resizeGL(int nWidth, int nHeight)
{
    SetViewportSize(nWidth, nHeight);
}

void CBezierSplineEditor::mousePressEvent(QMouseEvent* pEvent)
{
    SetViewportSize(width(), height());
    if (pEvent->button() == Qt::RightButton)
    {
        // The model gets no MousePress for the right button, though its release still arrives
        // through mouseReleaseEvent.
        ShowContextMenu(pEvent->pos());
        return;
    }
    MousePress(ButtonOf(pEvent->button()), pEvent->x(), pEvent->y());
}

void CBezierSplineEditor::mouseReleaseEvent(QMouseEvent* pEvent)
{
    MouseRelease(ButtonOf(pEvent->button()));
}

void CBezierSplineEditor::mouseDoubleClickEvent(QMouseEvent* pEvent)
{
    if (pEvent->button() == Qt::LeftButton)
        MouseDoubleClick(pEvent->x(), pEvent->y());
}

void CBezierSplineEditor::mouseMoveEvent(QMouseEvent* pEvent)
{
    SetViewportSize(width(), height());
    MouseMove(pEvent->x(), pEvent->y());
}

void CBezierSplineEditor::wheelEvent(QWheelEvent* pEvent)
{
    // Qt counts in eighths of a degree, so a usual wheel notch passes 120 or -120.
    Wheel(pEvent->angleDelta().y());
    pEvent->accept();
}

void CBezierSplineEditor::keyPressEvent(QKeyEvent* pEvent)
{
    EKey eKey = KeyOther;
    switch (pEvent->key())
    {
    case Qt::Key_A: eKey = KeyA; break;
    case Qt::Key_C: eKey = KeyC; break;
    case Qt::Key_V: eKey = KeyV; break;
    case Qt::Key_H: eKey = KeyH; break;
    case Qt::Key_Z: eKey = KeyZ; break;
    case Qt::Key_Backspace:
    case Qt::Key_Delete: eKey = KeyDelete; break;
    default: break;
    }
    LumSysApp* pApp = LumSysApp::GetInstance();
    const bool bControl = (pEvent->modifiers() & Qt::ControlModifier) != 0 || (pApp != nullptr && pApp->IsControlDown());
    KeyPress(eKey, bControl);
    // Accepted even for KeyOther, so no key pressed here travels on to the parent widget.
    pEvent->accept();
}

// The menu lives on the stack and owns its actions, so the chosen action is read before this
// method returns. The model's last y counts from the bottom edge: with height 200 and y 150 the
// menu opens 50 pixels below the top.
void CBezierSplineEditor::ShowContextMenu(const QPoint& position)
{
    std::vector<SCurveMenuEntry> vEntries;
    if (!PrepareContextMenu(position.x(), position.y(), vEntries))
        return;
    QMenu menu(this);
    QMenu* pScale = nullptr;
    for (const SCurveMenuEntry& entry : vEntries)
    {
        QMenu* pTarget = &menu;
        if (entry.m_nSubmenu == 1)
        {
            // The submenu is created at its first entry, so it takes that entry's place in the
            // menu and never appears empty.
            if (pScale == nullptr)
                pScale = menu.addMenu(QStringLiteral("Scale curve"));
            pTarget = pScale;
        }
        if (entry.m_bSeparator)
        {
            pTarget->addSeparator();
            continue;
        }
        QAction* pAction = pTarget->addAction(QString::fromStdString(entry.m_strText));
        pAction->setEnabled(entry.m_bEnabled);
        // An entry with a negative number carries no data, so choosing it ends as -1 below.
        if (entry.m_nData >= 0)
            pAction->setData(entry.m_nData);
        if (entry.m_bCheckable)
        {
            pAction->setCheckable(true);
            pAction->setChecked(entry.m_bChecked);
        }
    }
    // The menu opens at the last mouse position.
    const QPoint at = mapToGlobal(QPoint(m_nLastX, m_nHeight - m_nLastY));
    QAction* pChosen = s_fnRunMenu(menu, at);
    bool bOk = false;
    const int nData = pChosen != nullptr ? pChosen->data().toInt(&bOk) : -1;
    // A dismissed menu also reaches the model, as command -1.
    RunMenuCommand(pChosen != nullptr && bOk && pChosen->data().isValid() ? nData : -1);
}
