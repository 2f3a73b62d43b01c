/*
 * Paints a colour over a push button and lets the user replace it by pasting or dropping another.
 * The right button opens a menu whose copied colour is shared by the whole process, so it can be
 * carried from one button to another. Changes by the user are announced with a signal, pasteColor
 * for the menu and colorChanged for a drop, while SetColor only repaints.
 */
#include "dadedor/property_ui/ColorButton.h"

#include <algorithm>
#include <cmath>

#include <QtCore/QMimeData>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QDropEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QMenu>
#include <QtWidgets/QStyle>

#include "lumcommon_source/LumSysApp.h"

namespace {

// The colour copied by any colour button of the process.
struct SCopiedColor
{
    QColor m_color;
    bool m_bCopied = false;
};

SCopiedColor& CopiedColor()
{
    static SCopiedColor s_copied;
    return s_copied;
}

} // namespace

CColorButton::CColorButton(QWidget* pParent, const QColor& color) : QPushButton(pParent), m_color(color)
{
    setAcceptDrops(true);
}

void CColorButton::SetColor(const QColor& color)
{
    m_color = color;
    update();
}

// Swaps the lowest and third bytes and leaves alpha and green in place: 0xFF112233 becomes
// 0xFF332211.
uint32_t CColorButton::PackedFromArgb(uint32_t uiArgb)
{
    return (uiArgb & 0xFF00FF00u) | ((uiArgb & 0x00FF0000u) >> 16) | ((uiArgb & 0x000000FFu) << 16);
}

void CColorButton::SetPackedColor(uint32_t uiPacked)
{
    // fromRgba keeps the alpha byte, which the QColor constructor taking a QRgb would ignore.
    SetColor(QColor::fromRgba(PackedFromArgb(uiPacked)));  // the exchange is its own inverse
}

uint32_t CColorButton::GetPackedColor() const
{
    return PackedFromArgb(m_color.rgba());
}

bool CColorButton::HasCopiedColor()
{
    return CopiedColor().m_bCopied;
}

void CColorButton::mousePressEvent(QMouseEvent* pEvent)
{
    // The right button is never passed on to QPushButton, so it cannot press or click the button.
    if (pEvent->button() != Qt::RightButton)
    {
        QPushButton::mousePressEvent(pEvent);
        return;
    }
    pEvent->accept();
    QMenu menu;
    QAction* pCopy = menu.addAction("Copy color");
    QAction* pPaste = menu.addAction("Paste color");
    pPaste->setEnabled(CopiedColor().m_bCopied);
    connect(pCopy, &QAction::triggered, this, [this] {
        CopiedColor().m_color = m_color;
        CopiedColor().m_bCopied = true;
    });
    connect(pPaste, &QAction::triggered, this, [this] {
        if (!CopiedColor().m_bCopied)
            return;
        m_color = CopiedColor().m_color;
        emit pasteColor(m_color);
        update();
    });
    // The menu runs here until it is closed, so the chosen action's handler has finished before
    // this function returns.
    menu.exec(mapToGlobal(pEvent->pos()));
}

void CColorButton::paintEvent(QPaintEvent* pEvent)
{
    QPushButton::paintEvent(pEvent);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    LumSysApp* pApp = LumSysApp::GetInstance();
    // The border left around the colour is at least 2 pixels: scale 1 gives 2 and scale 3 gives 3.
    const int d = std::max(2, static_cast<int>(std::lround(pApp ? pApp->GetDisplayScale() : 1.0f)));
    const QRect area = rect().adjusted(d, d, -d, -d);
    if (area.isEmpty())
        return;

    QPainterPath clip;
    const int nRoundness = area.height() / 3;
    // With relative size the radii are percentages of half the width and height, not pixels: a
    // height of 30 gives 10 percent.
    clip.addRoundedRect(area, nRoundness, nRoundness, Qt::RelativeSize);
    painter.setClipPath(clip);

    // A translucent colour is laid over a two-row checkerboard so that its alpha can be seen. One
    // dark square is drawn per column, alternately above and below, and the last is trimmed to the
    // area.
    if (m_color.alpha() < 255)
    {
        painter.fillRect(area, Qt::lightGray);
        // At least one pixel: an area under two pixels high would give squares of side 0.
        const int c = std::max(1, area.height() / 2);
        bool bUpper = true;
        for (int x = area.left(); x <= area.right(); x += c, bUpper = !bUpper)
        {
            const int w = std::min(c, area.right() - x + 1);
            painter.fillRect(QRect(x, bUpper ? area.top() : area.top() + c, w, c), Qt::darkGray);
        }
    }
    painter.fillRect(area, m_color);

    if (!icon().isNull())
    {
        const QPixmap pixmap = icon().pixmap(iconSize(), QIcon::Normal, QIcon::Off);
        // The pixmap's size is in device pixels: 32 at a ratio of 2 takes up 16 in the painter's
        // units.
        const QSize size = pixmap.size() / pixmap.devicePixelRatio();
        painter.drawPixmap(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, area), pixmap);
    }
}

void CColorButton::dragEnterEvent(QDragEnterEvent* pEvent)
{
    // Qt delivers the drop only if the enter event was accepted, so data without a colour is
    // turned away here.
    if (pEvent->mimeData()->hasColor())
        pEvent->acceptProposedAction();
}

void CColorButton::dropEvent(QDropEvent* pEvent)
{
    if (!pEvent->mimeData()->hasColor())
        return;
    m_color = qvariant_cast<QColor>(pEvent->mimeData()->colorData());
    emit colorChanged(m_color);
    update();
    pEvent->acceptProposedAction();
}
