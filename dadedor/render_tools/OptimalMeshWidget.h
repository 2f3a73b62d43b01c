#pragma once
// COptimalMeshWidget: the cutout editor's GL canvas. Shows the chosen material's colour or
// opacity image in a zoomable, pannable view with the outline mesh, its tessellation, the other
// cutout meshes of the material, the painted mask and colour grid, the pivot with its fold line,
// the outline points and the anchors; the mouse edits them in one of seven modes. The edit state
// and its rules live in CCutoutCanvas (GetCanvas); the widget forwards events and draws.
// Shares the program's GL context; GUI thread only. The material is not owned.
#include <QtOpenGL/QGLWidget>

#include <memory>
#include <vector>

#include "dadedor/render_tools/CutoutCanvas.h"

class LumTextureText;
struct SMaterialAsset;

class COptimalMeshWidget : public QGLWidget
{
    Q_OBJECT

public:
    explicit COptimalMeshWidget(QWidget* pParent = nullptr);
    ~COptimalMeshWidget() override;

    // The material shown (null none), the opacity switch and the edited mesh's id (-1 hides
    // the material's other cutout meshes). Repaints.
    void SetMaterial(SMaterialAsset* pMaterial, bool bShowOpacity, int nEditedMeshId);
    // The operations below repaint; the ones that change the cutout emit PivotMoved.
    void SetMode(int nMode);
    void ResetView();
    void ResetPoints();
    void ResetAnchors();
    void ResetMask();
    void ResetColor();
    void GetPoints(std::vector<LumVector3>& points) const { m_canvas.GetPoints(points); }
    void SetPoints(const std::vector<LumVector3>& points);
    void GetAnchors(std::vector<LumVector3>& points, std::vector<int>& ids, std::vector<int>& sides) const
    {
        m_canvas.GetAnchors(points, ids, sides);
    }
    void SetAnchors(const std::vector<LumVector3>& points, const std::vector<int>& ids, const std::vector<int>& sides);
    void GetMask(std::vector<uint32_t>& words, int& nBits) const { m_canvas.GetMask(words, nBits); }
    void SetMask(const std::vector<uint32_t>& words, int nBits);
    const std::vector<uint32_t>& GetColors() const { return m_canvas.GetColors(); }
    void SetColors(const std::vector<uint32_t>& colors);
    // No repaint, no signal: the meshes show with the next paint.
    void SetOutlineMesh(const std::vector<LumVector3>& points, const std::vector<int>& indices);
    void SetTessellatedMesh(const std::vector<LumVector3>& points, const std::vector<int>& indices);

    // The pivot (point 0), the fold angle and the paint colour live here.
    CCutoutCanvas& GetCanvas() { return m_canvas; }
    const CCutoutCanvas& GetCanvas() const { return m_canvas; }
    SMaterialAsset* GetMaterial() const { return m_pMaterial; }
    bool IsShowingOpacity() const { return m_bShowOpacity; }
    int GetEditedMeshId() const { return m_nEditedMeshId; }

signals:
    void PivotMoved();

protected:
    void paintGL() override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void wheelEvent(QWheelEvent* pEvent) override;

private:
    void DrawDisc(const LumVector3& window, float fRadius, const float afColor[4], bool bOutline);
    void DrawImage();
    void DrawOtherCutouts();
    void UpdateGridTextures();
    void AnchorMenu(const QPoint& globalPos);

    CCutoutCanvas m_canvas;
    SMaterialAsset* m_pMaterial = nullptr;
    bool m_bShowOpacity = false;
    int m_nEditedMeshId = -1;
    unsigned int m_uiMaskTexture = 0;
    unsigned int m_uiColorTexture = 0;
    std::unique_ptr<LumTextureText> m_pLabelText;
};
