#pragma once
// COpenGLShotMaker: the simplification tool's shot view. Frames one node of the tree in an
// orthographic side view with the node's own axis up, draws the model on a transparent
// background with a cyan dot at the node's base and, with the card switched on, reads the frame
// back, traces it into a cutout card (CutoutGeometry) and draws the card's triangles over the
// image. The user turns, rolls, pans and zooms with the mouse; a double click fits the framing
// again. After every drawing the owner is told (StoreShot), and reads the view record
// (m_fZoom, m_matView) and the traced mesh (GetCutout().m_mesh). GUI thread only; the context
// shares objects with the main window's.
#include <QtOpenGL/QGLWidget>

#include <memory>
#include <string>

#include "dadedor/render_tools/CutoutGeometry.h"
#include "lumcommon_source/LumMatrix3.h"
#include "lumcommon_source/LumMatrix4.h"

class CTreeModel;
class CTreeWindow;
class LumImage;
class QGLPixelBuffer;

// What the shot view tells its owner (the simplification tool) after every drawing.
class CShotMakerOwner
{
public:
    virtual ~CShotMakerOwner() = default;
    // Copies the view record and the traced card into the selected shot.
    virtual void StoreShot() = 0;
};

class COpenGLShotMaker : public QGLWidget
{
    Q_OBJECT

public:
    explicit COpenGLShotMaker(QWidget* pParent = nullptr);
    ~COpenGLShotMaker() override;

    void SetOwnerDialog(CShotMakerOwner* pOwner) { m_pOwnerDialog = pOwner; }
    // Frames a node: its position to the view origin (the bottom centre), its z axis (the
    // third row of the orientation) up, zoom 1.25 x the box diagonal (at least 0.01); a fit
    // follows on the next paint. An axis straight down turns the view about X. No repaint.
    void SetShotFrame(const float afCentre[3], const LumMatrix3& orientation, const float afBox[6]);
    // Shows a stored view exactly (no fit) and repaints.
    void SetShotView(float fZoom, const LumMatrix4& matView);
    // The tracing settings and whether to trace at all; repaints.
    void SetCutoutSettings(bool bOutline, const SCutoutSettings& settings);
    // Draws the shot (w x h, clearing when bClear) into the pixel buffer when given (made
    // current), else into the widget. Nothing with a zoom of 0 or less.
    void RenderShot(int nWidth, int nHeight, bool bClear, QGLPixelBuffer* pBuffer = nullptr);
    // Shrinks the zoom from the framed one until the drawn pixels fill the view (5 % to spare).
    void AutoFit();
    // Renders the colour shot (map kind 1) at m_nResolution x m_nResolution into a pixel buffer
    // and writes it as a 32-bit Targa file (a temporary file renamed into place). Kinds 2 to 4
    // (normal and specular passes) have no renderer here and write nothing. True when the
    // file was written; a failure writes nothing and leaves an older file in place.
    bool SaveShot(const std::string& path, int nMapKind);

    int heightForWidth(int nWidth) const override { return nWidth; }
    const CutoutGeometry& GetCutout() const { return m_cutout; }

    // Written by the simplification tool.
    CTreeWindow* m_pTreeWindow = nullptr;
    CTreeModel* m_pTreeModel = nullptr;
    float m_fZoom = 1.0f;  // the view shows x from -zoom to zoom and y from 0 to 2 zoom
    LumMatrix4 m_matView;
    int m_nResolution = 512;
    bool m_bBusy = false;
    float m_fNormalIntensity = 1.0f;

    // ---- state, for the owner and tests ----
    bool IsAutoFitPending() const { return m_bAutoFitPending; }
    bool IsUserMoved() const { return m_bUserMoved; }
    float GetBaseZoom() const { return m_fBaseZoom; }
    bool IsOutlineOn() const { return m_bOutline; }
    // The frame read back by the last paint with the card on (null before).
    const LumImage* GetReadback() const { return m_pReadback.get(); }
    // The zoom limit every change keeps.
    static constexpr float kMinZoom = 0.01f;

protected:
    void initializeGL() override {}
    void resizeGL(int nWidth, int nHeight) override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void wheelEvent(QWheelEvent* pEvent) override;

private:
    QPoint m_ptMouse;
    int m_nWidth = 10;
    int m_nHeight = 10;
    std::unique_ptr<LumImage> m_pReadback;
    CutoutGeometry m_cutout;
    SCutoutSettings m_cutoutSettings;
    bool m_bOutline = false;
    bool m_bAutoFitPending = false;
    bool m_bUserMoved = false;
    float m_fBaseZoom = 1.0f;
    CShotMakerOwner* m_pOwnerDialog = nullptr;
};
