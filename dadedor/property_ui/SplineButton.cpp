/*
 * Paints the miniature of a bound curve on a push button and moves curves between the bound
 * properties and the clipboard of the current mode. Binding, a change of the enabled state and a
 * paste drop the cached image, and the next paintEvent rebuilds it through BuildMiniature. The
 * first bound property supplies both the picture and the copied curve, while a paste writes to the
 * whole list.
 */
#include "dadedor/property_ui/SplineButton.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QMenu>

#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/property_ui/CurveClipboard.h"
#include "dadedor/property_ui/SplineMiniature.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

// Falls back to 1 when there is no application object, so painting still works, just unscaled.
float DisplayScale()
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    return pApp ? pApp->GetDisplayScale() : 1.0f;
}

} // namespace

CSplineButton::CSplineButton(QWidget* pParent) : QPushButton(pParent) {}

void CSplineButton::SetSplines(const std::vector<LumProperty*>& vecProperties, bool bProfileCurve, bool bDimmed)
{
    m_vecProperties.clear();
    // A failed cast, which includes a null entry, is dropped here, so later code uses the stored
    // pointers without testing them. They are raw pointers: bind again before a property is
    // destroyed.
    for (LumProperty* p : vecProperties)
        if (auto* pCurve = dynamic_cast<CSplineProperty*>(p))
            m_vecProperties.push_back(pCurve);
    m_bProfileCurve = bProfileCurve;
    m_bDimmed = bDimmed;
    m_imgCurve = QImage();
    update();
}

bool CSplineButton::event(QEvent* pEvent)
{
    // A disabled Qt button accepts the wheel and swallows it. Returning false hands the event on
    // to the parent, so a surrounding scroll area keeps scrolling.
    if (pEvent->type() == QEvent::Wheel && !isEnabled())
        return false;
    // The image has the background and pen of the enabled state drawn into it, so it is stale once
    // that state changes.
    if (pEvent->type() == QEvent::EnabledChange)
        m_imgCurve = QImage();
    return QPushButton::event(pEvent);
}

QColor CSplineButton::BackgroundColor() const
{
    if (!isEnabled() || m_bDimmed)
        return palette().color(QPalette::Disabled, QPalette::Window).darker(110);
    return palette().color(QPalette::Active, QPalette::Window);
}

// Needs at least one bound property, which paintEvent checks before the call.
void CSplineButton::BuildMiniature(const QRect& inner, const QColor& background)
{
    CSplineProperty* pFirst = m_vecProperties.front();
    const LumBezierSpline* pCurve = nullptr;
    SSplineMiniatureStyle style;
    style.m_background = background;
    style.m_fScale = DisplayScale();
    if (m_bProfileCurve)
    {
        pFirst->EnsureCurve();
        pCurve = pFirst->m_pProfileCurve.get();
        style.m_bClamp = pFirst->m_bClampOutput;
        style.m_bDashed = pFirst->m_bDashed;
        // The first matching flag decides the colour: a distribution curve that is also dashed
        // gets the distribution pen and still keeps its dashes.
        if (pFirst->m_bDistributionCurve)
            style.m_pen = 0xFFE6B400;
        else if (pFirst->m_bLodCurve)
            style.m_pen = 0xFFCC664C;
        else if (pFirst->m_bForceCurve)
            style.m_pen = 0xFF456AF2;
        else if (pFirst->m_bDashed)
            style.m_pen = 0xFF9DC071;
        else
            style.m_pen = 0xFF7C95A4;
    }
    else
    {
        int nIndex = 0;
        pCurve = pFirst->GetFirstShapedCurve(nIndex);
        style.m_bClamp = pFirst->m_bClampInput;
        style.m_pen = pFirst->m_bGeneratorCurve ? 0xFFB400B4 : 0xFF9DC071;
    }
    // Comes after both branches, so the grey overrides whichever pen they chose.
    if (!isEnabled())
        style.m_pen = 0xFF969696;
    m_imgCurve = BuildSplineMiniature(*pCurve, inner.width(), inner.height(), style);
}

void CSplineButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor background = BackgroundColor();
    painter.setPen(Qt::NoPen);
    painter.setBrush(background);
    painter.drawRoundedRect(rect().adjusted(0, 0, -1, -1), 3, 3, Qt::AbsoluteSize);

    // Truncated to whole pixels: scale 1 gives an inset of 1, scale 2 gives 3.
    const int nInset = static_cast<int>(1.5f * DisplayScale());
    const QRect inner = rect().adjusted(nInset, nInset, -nInset, -nInset);
    if (m_imgCurve.isNull() && !m_vecProperties.empty())
        BuildMiniature(inner, background);
    if (!m_imgCurve.isNull())
        painter.drawImage(inner.topLeft(), m_imgCurve);

    // The level is asked for again at each paint, because the cached image does not hold it. Index
    // 0 shows no badge; index 1 shows "2".
    int nLevel = 0;
    if (!m_bProfileCurve && !m_vecProperties.empty())
        m_vecProperties.front()->GetFirstShapedCurve(nLevel);
    if (nLevel > 0)
    {
        QRect badge(QPoint(inner.left() + inner.right() - 7, inner.top() + 6), QPoint(inner.right(), inner.bottom() + 1));
        QColor fill = background.lighter(400);
        fill.setAlpha(200);
        painter.fillRect(badge, fill);
        badge.setTop(badge.top() - 1);
        badge.setRight(badge.right() - 1);
        QFont font = this->font();
        font.setPixelSize(9);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(badge, Qt::AlignRight | Qt::AlignTop, QString::number(nLevel + 1));
    }

    // Drawn last and one pixel outside the inner rectangle, so the frame stays on top of image and
    // badge.
    painter.setPen(isEnabled() ? QColor(32, 32, 32) : QColor(54, 54, 54));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(inner.adjusted(-1, -1, 1, 1), 3, 3, Qt::AbsoluteSize);
}

void CSplineButton::mousePressEvent(QMouseEvent* pEvent)
{
    if (pEvent->button() != Qt::RightButton || m_vecProperties.empty())
    {
        QPushButton::mousePressEvent(pEvent);
        return;
    }
    QMenu menu;
    QAction* pCopy = menu.addAction("Copy");
    QAction* pPaste = menu.addAction("Paste");
    pPaste->setEnabled(CanPaste());
    connect(pCopy, &QAction::triggered, this, &CSplineButton::CopyCurve);
    connect(pPaste, &QAction::triggered, this, &CSplineButton::PasteCurve);
    menu.exec(mapToGlobal(QPoint(0, 0)));
}

bool CSplineButton::CanPaste() const
{
    return m_bProfileCurve ? !g_curveClipboard.GetControlPoints().empty() : !g_curveListClipboard.empty();
}

void CSplineButton::CopyCurve()
{
    if (m_vecProperties.empty())
        return;
    CSplineProperty* pFirst = m_vecProperties.front();
    if (m_bProfileCurve)
    {
        // Has to run before the dereference, since it makes sure that the profile curve exists.
        pFirst->EnsureCurve();
        g_curveClipboard = *pFirst->m_pProfileCurve;
    }
    else
        g_curveListClipboard = pFirst->m_vecParentCurves;
}

void CSplineButton::PasteCurve()
{
    if (m_vecProperties.empty() || !CanPaste())
        return;
    LumSysApp* pApp = LumSysApp::GetInstance();
    for (CSplineProperty* p : m_vecProperties)
    {
        // The undo step is added while the old curve is still in place; after the write it would
        // be too late to keep it.
        if (pApp)
            pApp->AddUndoStep(p->GetContainer(), "curve edit", false);
        if (m_bProfileCurve)
        {
            p->EnsureCurve();
            *p->m_pProfileCurve = g_curveClipboard;
        }
        else
            p->m_vecParentCurves = g_curveListClipboard;
        p->OnEdited();
        p->GetFloat();  // lets a stale owner recompute
    }
    // The button shows the pasted curve at once; a light refresh does not bind it again.
    m_imgCurve = QImage();
    update();
    if (pApp)
        pApp->RequestPropertyBarRefresh(false, false);
}
