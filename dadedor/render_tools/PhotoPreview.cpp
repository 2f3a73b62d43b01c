/*
 * Shows a FreeImage bitmap at its own size on a black widget and turns mouse presses into image
 * fractions. The widget owns the bitmap, which SetImage replaces and the destructor frees.
 * Painting and clicking share ImageOffset, so a click matches what is drawn.
 */
#include "dadedor/render_tools/PhotoPreview.h"

#include <algorithm>

#include <FreeImage.h>
#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>

CPhotoPreview::CPhotoPreview(QWidget* pParent) : QWidget(pParent) {}

CPhotoPreview::~CPhotoPreview()
{
    SetImage(nullptr);
}

void CPhotoPreview::SetImage(FIBITMAP* pImage)
{
    // Setting the bitmap already held must not free it.
    if (m_pImage != nullptr && m_pImage != pImage)
        FreeImage_Unload(m_pImage);
    m_pImage = pImage;
}

QPoint CPhotoPreview::ImageOffset() const
{
    if (m_pImage == nullptr)
        return QPoint();
    const int nWidth = static_cast<int>(FreeImage_GetWidth(m_pImage));
    const int nHeight = static_cast<int>(FreeImage_GetHeight(m_pImage));
    // An image larger than the widget starts at 0 and is cut off at the right and bottom.
    return QPoint(std::max(0, width() - nWidth) / 2, std::max(0, height() - nHeight) / 2);
}

void CPhotoPreview::paintEvent(QPaintEvent*)
{
    if (m_pImage == nullptr)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    // QImage uses the bitmap's memory without copying, and the pitch accounts for padded rows.
    const QImage image(FreeImage_GetBits(m_pImage), static_cast<int>(FreeImage_GetWidth(m_pImage)),
                       static_cast<int>(FreeImage_GetHeight(m_pImage)), static_cast<int>(FreeImage_GetPitch(m_pImage)),
                       QImage::Format_RGB888);
    painter.drawImage(ImageOffset(), image);
}

void CPhotoPreview::mousePressEvent(QMouseEvent* pEvent)
{
    if (m_pImage == nullptr)
        return;
    const QPoint offset = ImageOffset();
    const float fWidth = static_cast<float>(FreeImage_GetWidth(m_pImage));
    const float fHeight = static_cast<float>(FreeImage_GetHeight(m_pImage));
    const float fX = std::min(std::max((static_cast<float>(pEvent->x() - offset.x())) / fWidth, 0.0f), 1.0f);
    const float f = std::min(std::max((static_cast<float>(pEvent->y() - offset.y())) / fHeight, 0.0f), 1.0f);
    // Presses on the black margin were clamped to the nearest edge.
    emit Clicked(fX, 1.0f - f);
}
