#pragma once
// COpenGLPreview: the small GL view of one asset of the asset library, in one of five modes:
// 0 a material on the preview object, 1 a mesh asset at one level of detail (with its anchors),
// 2 a displacement image, 3 a mask image, 4 one map of a material. The asset panes, the image
// drop button and the cutout editor embed it; RenderThumbnail draws it once into a 50 x 50
// picture.
//
// The widget shares the program's GL context (MainWindow::GetSharedGLWidget), so the asset
// library's textures are usable here. The material and map modes draw through the programs of
// the current tree window's model and show only the background without one. The shown record
// is not owned: the owner keeps it alive while it is shown and calls Invalidate after changing
// it in place (the widget never writes to it). A record whose data are missing or malformed
// (no image, a size of 0, indices outside its lists) draws the missing marker or skips the bad
// entries. GUI thread only.
#include <QtGui/QPixmap>
#include <QtOpenGL/QGLWidget>

#include <memory>

#include "lumcommon_source/gl/LumTexture.h"

class QGLPixelBuffer;
class QImage;
struct SDisplacementAsset;
struct SMaskAsset;
struct SMaterialAsset;
struct SMeshAsset;

class COpenGLPreview : public QGLWidget
{
    Q_OBJECT

public:
    enum EMode
    {
        MODE_MATERIAL = 0,
        MODE_MESH = 1,
        MODE_DISPLACEMENT = 2,
        MODE_MASK = 3,
        MODE_MATERIAL_MAP = 4,
    };

    explicit COpenGLPreview(QWidget* pParent = nullptr);
    ~COpenGLPreview() override;

    // Each setter stores its record (null: none), sets the mode, resets that mode's view and
    // repaints.
    void SetMaterial(SMaterialAsset* pMaterial);
    void SetMesh(const SMeshAsset* pMesh, bool bShowColours);
    void SetDisplacement(const SDisplacementAsset* pDisplacement);
    void SetMask(const SMaskAsset* pMask);
    // nMapSlot 0..9 (the material's map slots); bTint multiplies the map by the slot's colour.
    void SetMaterialMap(SMaterialAsset* pMaterial, int nMapSlot, bool bTint);
    // The mesh level shown (0..2); rebuilt and redrawn at once.
    void SetLevelOfDetail(int nLevelOfDetail);
    // The shown record changed in place: rebuild and redraw at once.
    void Invalidate();
    // In the map mode: fit the map to the widget on every draw from now on. Nothing otherwise.
    void MarkMapDirty();
    // A 50 x 50 picture of the current view, upright; the widget's own size is unchanged. A
    // null pixmap when no off-screen buffer can be made.
    QPixmap RenderThumbnail();

    int heightForWidth(int nWidth) const override;

    // ---- state, for owners and tests ----
    int GetMode() const { return m_nMode; }
    int GetLevelOfDetail() const { return m_nLevelOfDetail; }
    int GetMapSlot() const { return m_nMapSlot; }
    bool IsDirty() const { return m_bDirty; }
    bool IsAutoFit() const { return m_bAutoFit; }
    // The view state: rotation matrix (mesh), yaw and pitch (material), zoom and pan (images).
    const float* GetView() const { return m_afView; }
    bool IsLit() const { return m_bLit; }
    bool IsCullingBackfaces() const { return m_bCullBackfaces; }
    bool IsScribed() const { return m_bScribed; }

protected:
    void initializeGL() override;
    void resizeGL(int nWidth, int nHeight) override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void wheelEvent(QWheelEvent* pEvent) override;

private:
    void ResetView();
    void DrawMissingMarker();
    void CentredSquareViewport();
    void DrawMaterial();
    void DrawMesh();
    void CompileMesh();
    void DrawImage(const float* pGrid, unsigned int uiWidth, unsigned int uiHeight, const std::string& fileName);
    void DrawMaterialMap();
    void DeleteGlObject();
    // The image size heightForWidth uses: the displacement's, or the texture mask's.
    bool ShownImageSize(float& fWidth, float& fHeight) const;
    // Keeps the record a setter was given: a record of the current model's library is looked up
    // again by ID before each use (the list may have grown and moved it, or lost it).
    void TrackRecord(const void* pRecord, int32_t nId);
    const void* ShownRecord() const;
    void ResolveShownRecord();

    int m_nMode = MODE_MESH;
    const void* m_pAsset = nullptr;
    SMaterialAsset* m_pMaterial = nullptr;  // modes 0 and 4
    int32_t m_nAssetId = -1;
    bool m_bInLibrary = false;  // m_pAsset belongs to the current model's library
    int m_nMapSlot = 0;
    bool m_bDirty = true;
    unsigned int m_nGlObject = 0;
    bool m_bGlObjectIsList = false;
    QPoint m_ptPrevMouse;
    int m_nWidth = 0;
    int m_nHeight = 0;
    float m_afView[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    int m_nLevelOfDetail = 0;
    float m_vecOrigin[3] = {0.0f, 0.0f, 0.0f};
    bool m_bLit = true;
    bool m_bCullBackfaces = false;
    bool m_bScribed = true;
    bool m_bShowColours = false;
    bool m_bAutoFit = false;
    bool m_bTintWithMapColour = false;
    LumTexture m_textureVisualAids;
    std::unique_ptr<QGLPixelBuffer> m_pThumbnailBuffer;
    std::unique_ptr<QImage> m_pThumbnailImage;
};
