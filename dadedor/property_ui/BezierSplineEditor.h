#pragma once
// CBezierSplineEditor: the GL widget of the curve editor dialog. It forwards mouse, wheel and
// key input to its editing model (CSplineEditModel, in pixels) and draws the model with
// fixed-function GL (BezierSplineEditorGl.cpp): plot area, grid, level-of-detail or wind bands,
// the drag ghost, the variance band, shadows, the curve, handles, points and the rubber band.
// Every key is consumed. GUI thread only.
#include <functional>
#include <memory>
#include <vector>

#include <QtOpenGL/QGLWidget>

#include "dadedor/property_ui/SplineEditModel.h"

class LumTextureText;
class QMenu;

class CBezierSplineEditor : public QGLWidget, public CSplineEditModel
{
public:
    // With the main window as the application: its GL format, sharing the shared GL widget's
    // context; otherwise a context of its own.
    explicit CBezierSplineEditor(QWidget* pParent = nullptr);
    ~CBezierSplineEditor() override;

    // Runs the context menu; tests replace it to choose an entry (the default executes the
    // menu at the position).
    static std::function<QAction*(QMenu&, const QPoint&)> s_fnRunMenu;
    // The right-button press: the menu of the curve-wide commands at the widget position.
    void ShowContextMenu(const QPoint& position);

    // The level-of-detail and wind bands of the plot (nothing for an empty size).
    void DrawLodBands(int nWidth, int nHeight);
    void DrawWindBands(int nWidth, int nHeight);
    // The line and point unit of the drawing (the display scale).
    static float LineUnit();

protected:
    void initializeGL() override;
    void paintGL() override;
    void resizeGL(int nWidth, int nHeight) override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void wheelEvent(QWheelEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;

    // CSplineEditModel
    void Repaint() override { update(); }
    void TakeFocus() override { setFocus(Qt::MouseFocusReason); }
    bool HasFocus() const override { return hasFocus(); }

private:
    // The label font of the bands, ready to draw (null without a font).
    LumTextureText* BeginBandLabels(int nAlignment, float fSize);

    std::unique_ptr<LumTextureText> m_pText;
};
