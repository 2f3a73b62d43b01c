#pragma once
// CDisplaySystemGroupWidget: the content of one MDI sub-window: a tool bar, the "Ribbon" area
// (a flow layout the display system fills) and a framed CDisplaySystemWidget that owns the
// display system. Closing goes through the main window, so close requests are ignored here.
// GUI thread only.
#include <QtWidgets/QWidget>

class CDisplaySystemWidget;
class LumDisplaySystem;
class QFrame;
class QGLFormat;
class QGLWidget;
class QToolBar;

class CDisplaySystemGroupWidget : public QWidget
{
    Q_OBJECT

public:
    // Hands the display system (owned from here on) to the GL widget.
    CDisplaySystemGroupWidget(LumDisplaySystem* pDisplaySystem, QWidget* pParent, const QGLFormat& format,
                              const QGLWidget* pShareWidget = nullptr);

    QToolBar* ToolBar() const { return m_pToolBar; }
    QWidget* Ribbon() const { return m_pRibbon; }
    CDisplaySystemWidget* GlWidget() const { return m_pGlWidget; }
    QSize sizeHint() const override { return QSize(300, 400); }

protected:
    void closeEvent(QCloseEvent* pEvent) override;

private:
    QToolBar* m_pToolBar;
    QWidget* m_pRibbon;
    QFrame* m_pFrame;
    CDisplaySystemWidget* m_pGlWidget;
};
