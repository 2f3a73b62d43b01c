#pragma once
// Stand-ins for the GL preview and the image drop button while they are not part of the
// program: the same calls, a grey face, and the drop of one local image file.
#include <QtWidgets/QPushButton>
#include <QtWidgets/QWidget>

#include <QtGui/QPixmap>

struct SMaterialAsset;

class CPreviewStandIn : public QWidget
{
    Q_OBJECT

public:
    explicit CPreviewStandIn(QWidget* pParent = nullptr) : QWidget(pParent) {}
    void SetMaterial(SMaterialAsset* pMaterial) { m_pMaterial = pMaterial; update(); }
    void SetMaterialMap(SMaterialAsset* pMaterial, int nSlot, bool) { m_pMaterial = pMaterial; m_nSlot = nSlot; update(); }
    void Invalidate() { update(); }
    QPixmap RenderThumbnail() { return grab().scaled(50, 50); }
    SMaterialAsset* m_pMaterial = nullptr;
    int m_nSlot = 0;
};

class CMapButtonStandIn : public QPushButton
{
    Q_OBJECT

public:
    explicit CMapButtonStandIn(QWidget* pParent = nullptr);
    void UpdatePreview(SMaterialAsset* pMaterial, int nSlot);
    void RepaintPreview() { update(); }

signals:
    void FileDropped(QString strFile);

protected:
    void dragEnterEvent(QDragEnterEvent* pEvent) override;
    void dropEvent(QDropEvent* pEvent) override;
};

using CAssetPreviewWidget = CPreviewStandIn;
using CMapTextureButton = CMapButtonStandIn;
