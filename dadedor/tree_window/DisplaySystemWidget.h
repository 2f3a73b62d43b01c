#pragma once
// CDisplaySystemWidget: the QGLWidget that hosts one display system (a tree window, the
// generation editor) and turns Qt's GL callbacks and input into the display system's hooks:
// GL initialisation (GLEW once per process), painting (three renders for the first paint, one
// after), resizing, mouse buttons, moves, double clicks and the wheel with y counted from the
// bottom, keys and drops (for a CQtGuiLayer). It owns the display system. GUI thread only.
#include <QtOpenGL/QGLWidget>

#include <cstdint>

#include "lumcommon_source/LumMouseState.h"

class LumDisplaySystem;

class CDisplaySystemWidget : public QGLWidget
{
    Q_OBJECT

public:
    // The format of every view: depth 24, stencil 8, alpha 8, double buffer.
    static QGLFormat ViewFormat();

    // Mouse tracking on, buffers swapped after a whole frame (a paint inside a paint presents
    // nothing; the first paint shows the clear colour before it draws), strong focus; with a share widget the
    // context shares with it and the widget accepts drops. No display system yet.
    CDisplaySystemWidget(QWidget* pParent, const QGLFormat& format, const QGLWidget* pShareWidget = nullptr);
    // Deletes the display system.
    ~CDisplaySystemWidget() override;

    // Takes ownership (the previous one is deleted). Null leaves the widget empty.
    void SetDisplaySystem(LumDisplaySystem* pDisplaySystem);
    LumDisplaySystem* GetDisplaySystem() const { return m_pDisplaySystem; }
    LumMouseState& MouseState() { return m_mouseState; }
    int32_t RepaintCount() const { return m_nRepaintCount; }

    // Whether GLEW is initialised in this process (set by the first widget that succeeds).
    static bool IsGlewReady();

protected:
    void initializeGL() override;
    void paintGL() override;
    void resizeGL(int nWidth, int nHeight) override;
    bool event(QEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* pEvent) override;
    void wheelEvent(QWheelEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    void keyReleaseEvent(QKeyEvent* pEvent) override;
    void leaveEvent(QEvent* pEvent) override;
    void focusOutEvent(QFocusEvent* pEvent) override;
    void dragEnterEvent(QDragEnterEvent* pEvent) override;
    void dragMoveEvent(QDragMoveEvent* pEvent) override;
    void dropEvent(QDropEvent* pEvent) override;

private:
    // Position (y from the bottom) and the three button flags from the event.
    void StoreMouse(const QMouseEvent& event);

    LumDisplaySystem* m_pDisplaySystem = nullptr;
    LumMouseState m_mouseState;
    bool m_bPainting = false;
    bool m_bPresented = false;  // the background was shown before the first frame
    int32_t m_nRepaintCount = 3;
    bool m_bResetPosition = false;
    bool m_abButtonDown[3] = {false, false, false};
};
