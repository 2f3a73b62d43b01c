#pragma once
// CSketch: the drawing surface of the sketch pad. A GL widget (context shared with the main
// window's) that shows a paper background fixed to the screen, the ground line, the strokes
// (CSketchStrokes) and an optional tracing image standing on the ground line, pans with the
// middle button, zooms with the wheel and turns left drags that start on a stroke into new
// strokes. Mouse moves without a button show a ring on the stroke under the mouse.
//
// Sources: SketchCanvas.cpp (set-up, mouse, tracing image), SketchCanvasDraw.cpp (GL).
// The model and window pointers are not owned (the pad's opener sets them). GUI thread only.
#include <QtOpenGL/QGLWidget>

#include <string>

#include "dadedor/generation_editor/SketchStrokes.h"
#include "lumcommon_source/LumGrid.h"
#include "lumcommon_source/gl/LumTexture.h"

class CTreeModel;
class CTreeWindow;

class CSketch : public QGLWidget, public CSketchStrokes
{
public:
    explicit CSketch(QWidget* pParent);
    ~CSketch() override;

    // Loads the tracing image (40 units wide, its pixel aspect kept, placement reset). On
    // failure prints "<error> Failed to load '...'." and shows no image; the file name and
    // placement stay. The caller redraws.
    void LoadBackgroundImage(const std::string& fileName);
    // The drawing as generators of m_pTreeModel through m_pTreeWindow's document (both set),
    // from the templates of the application's "sketch" folder, dressed and sized by the
    // attributes (pictures from the application's "textures" folder).
    void MakeGenerators(const SSketchAttributes& attributes = SSketchAttributes());

    // The 2-D view (rectangle in view units, map size in pixels).
    const LumGrid& GetGrid() const { return m_grid; }

    CTreeModel* m_pTreeModel = nullptr;
    CTreeWindow* m_pTreeWindow = nullptr;
    LumTexture m_texBackground;
    float m_fBackgroundWidth = 0.0f;
    float m_fBackgroundHeight = 0.0f;
    float m_fBackgroundX = 0.0f;
    float m_fBackgroundY = 0.0f;
    float m_fBackgroundScale = 1.0f;
    std::string m_strBackgroundImage;

protected:
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void wheelEvent(QWheelEvent* pEvent) override;
    void initializeGL() override;
    void resizeGL(int nWidth, int nHeight) override;
    void paintGL() override;

    void DrawStroke(const SSketchStroke* pStroke);
    void DrawHoverMarker();
    // The event's pixel position in view units, into m_vecMouse.
    void UpdateMouse(const QPoint& pixel);

    int m_nWidth = 10;
    int m_nHeight = 10;
    LumGrid m_grid;
    QPoint m_ptPrevPixel;
    QPoint m_ptPixel;
    LumTexture m_texPaper;
    LumTexture m_texPencil;
};
