#pragma once
// COpenGLPushButton: a push button that shows one material map in a small preview inside its
// face and, with drops switched on, accepts one image file dragged from the file manager
// (local files with the extension bmp, gif, jpg, jpeg, png, tga, tif or tiff, any case; only
// the first file of a drag counts). The embedded preview lets mouse events through, so a click
// on it clicks the button. GUI thread only.
#include <QtWidgets/QPushButton>

class COpenGLPreview;
struct SMaterialAsset;

class COpenGLPushButton : public QPushButton
{
    Q_OBJECT

public:
    explicit COpenGLPushButton(QWidget* pParent = nullptr);
    ~COpenGLPushButton() override;

    // Qt's accept-drops of the button and of its preview, and whether drags are handled at all.
    void SetAcceptDrops(bool bAccept);
    // A disabled button hides the preview; otherwise it shows that map slot of the material
    // (null: none), tinted with the slot's colour and fitted to the button.
    void UpdatePreview(SMaterialAsset* pMaterial, int nMapSlot);
    // Repaints the preview when it is shown.
    void RepaintPreview();

    COpenGLPreview* Preview() const { return m_pPreview; }

    // The local path of the first URL when it names a local file with one of the image
    // extensions; empty otherwise.
    static QString DroppableImagePath(const QList<QUrl>& urls);

signals:
    // The local path of the dropped file.
    void FileDropped(QString path);

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;
    void dragEnterEvent(QDragEnterEvent* pEvent) override;
    void dropEvent(QDropEvent* pEvent) override;

private:
    COpenGLPreview* m_pPreview = nullptr;  // child widget
    bool m_bAcceptDrops = false;
};
