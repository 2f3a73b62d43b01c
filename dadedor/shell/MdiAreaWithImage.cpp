/*
 * Paints the MDI area's background and turns a left double click into OpenRequested. Painting
 * takes colour and texture from the one background brush and gets the texture's position from
 * CentredImageOrigin.
 */
#include "dadedor/shell/MdiAreaWithImage.h"

#include <cmath>

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPaintEvent>

CMdiAreaWithImage::CMdiAreaWithImage(QWidget* pParent) : QMdiArea(pParent) {}

QPoint CentredImageOrigin(const QSize& area, const QSize& image)
{
    // Width 101 with an image of 50 gives 25.5, so 26; an image larger than the area gives a
    // negative origin and is cropped on both sides.
    const double x = (area.width() - image.width()) * 0.5;
    const double y = (area.height() - image.height()) * 0.5;
    return QPoint(static_cast<int>(std::round(x)), static_cast<int>(std::round(y)));
}

void CMdiAreaWithImage::paintEvent(QPaintEvent* pEvent)
{
    // QMdiArea is a scroll area, so its paint events are for the viewport, and the painter must
    // open on that.
    QPainter painter(viewport());
    const QBrush brush = background();
    for (const QRect& rect : pEvent->region())
        painter.fillRect(rect, brush.color());
    const QPixmap texture = brush.texture();
    if (!texture.isNull())
        painter.drawPixmap(CentredImageOrigin(size(), texture.size()), texture);
}

void CMdiAreaWithImage::mouseDoubleClickEvent(QMouseEvent* pEvent)
{
    if (pEvent->button() != Qt::LeftButton)
    {
        pEvent->ignore();
        return;
    }
    emit OpenRequested();
    pEvent->accept();
}
