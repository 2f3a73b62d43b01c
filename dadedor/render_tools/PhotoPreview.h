#pragma once
// CPhotoPreview: the preview of the "Render Photo" dialog. It shows the processed photo in
// preview layout (red, green, blue, top row first) centred on black, and reports a click as the
// fractions of the image under it (fY counted from the bottom, like the depth map's rows).
// GUI thread only.
#include <QtWidgets/QWidget>

struct FIBITMAP;

class CPhotoPreview : public QWidget
{
    Q_OBJECT

public:
    explicit CPhotoPreview(QWidget* pParent = nullptr);
    ~CPhotoPreview() override;

    // Takes the 24-bit bitmap (null: none), freeing the previous one.
    void SetImage(FIBITMAP* pImage);
    FIBITMAP* GetImage() const { return m_pImage; }
    // The image's top-left corner in the widget.
    QPoint ImageOffset() const;

signals:
    void Clicked(float fX, float fY);

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;

private:
    FIBITMAP* m_pImage = nullptr;
};
