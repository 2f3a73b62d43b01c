/*
 * Shows a tree of property rows in a scroll area and recycles rows and editor widgets from one
 * selection to the next. A rebuild calls Clear, takes rows and widgets from the pools and passes
 * the top rows to AddItem. Changes set a dirty flag and ask for a repaint; paintEvent then runs
 * Layout, which places the rows, pins group headers to the edges and lets the rows build their
 * widgets. Scrolling only changes the bar's value, which the next layout subtracts from the
 * positions. The column sizes are static, so each toolbox keeps a saved copy of its own.
 */
#include "dadedor/property_ui/ScrollableToolbox.h"

#include <algorithm>
#include <cstdlib>

#include <QtCore/QTimer>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolButton>

#include "dadedor/document/TreeDocument.h"
#include "dadedor/property_ui/ColorButton.h"
#include "dadedor/property_ui/DoubleSpinBox.h"
#include "dadedor/property_ui/PropertyWatch.h"
#include "dadedor/node_core/PropertySnapshot.h"
#include "dadedor/property_ui/ScrollableToolboxItem.h"
#include "dadedor/property_ui/SplineButton.h"
#include "dadedor/property_ui/StiProperty.h"
#include "dadedor/shell_interface/AppPreferences.h"
#include "dadedor/shell_interface/ShellWindow.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumAssert.h"
#include "lumcommon_source/LumProperty.h"
#include "lumcommon_source/LumPropertyContainer.h"
#include "lumcommon_source/LumSysApp.h"

// These hold the sizes of whichever toolbox was laid out or painted last. A label width of 0 means
// that nothing has been measured yet and makes paintEvent run a layout with its painter.
int CScrollableToolbox::s_nRowHeight = 20;
int CScrollableToolbox::s_nIndent = 10;
int CScrollableToolbox::s_nLabelWidth = 0;
int CScrollableToolbox::s_nMaxIndent = 0;
int CScrollableToolbox::s_nValueWidth = 75;

namespace {

CShellWindow* Window()
{
    return dynamic_cast<CShellWindow*>(LumSysApp::GetInstance());
}

// The main window the widget sits in (a floating dock keeps it as its parent), else the
// application's.
CShellWindow* OwningWindow(const QWidget* pWidget)
{
    for (const QWidget* p = pWidget; p != nullptr; p = p->parentWidget())
        if (auto* pWindow = dynamic_cast<CShellWindow*>(const_cast<QWidget*>(p)))
            return pWindow;
    return Window();
}

} // namespace

// ---- shadows ----

QGroupShadow::QGroupShadow(QWidget* pParent, int nDirection) : QWidget(pParent), m_nDirection(nDirection)
{
    LUM_ASSERT(pParent);
    // The shadow lies over rows, so clicks have to pass through it to reach them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setObjectName(nDirection == 0 ? QStringLiteral("TopShadow") : QStringLiteral("BottomShadow"));
}

void QGroupShadow::paintEvent(QPaintEvent*)
{
    const int H = height();
    if (H <= 2 || parentWidget() == nullptr)
        return;
    QColor color = parentWidget()->palette().color(QPalette::Window).darker(125);
    // On a dark window colour one darkening would hardly show, so it is applied twice.
    if (color.red() < 100)
        color = color.darker(125);
    QPainter painter(this);
    for (int i = 0; i < H; ++i)
    {
        float t = static_cast<float>(i) / static_cast<float>(H);
        if (m_nDirection == 0)
            t = 1.0f - t;
        color.setAlpha(static_cast<int>(t * t * static_cast<float>(m_nStrength)));
        painter.setPen(color);
        painter.drawLine(0, i, width(), i);
    }
}

// ---- toolbox ----

float CScrollableToolbox::DisplayScale()
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    return pApp != nullptr ? pApp->GetDisplayScale() : 1.0f;
}

CScrollableToolbox::CScrollableToolbox(QWidget* pParent) : QAbstractScrollArea(pParent)
{
    m_pTopShadow = new QGroupShadow(this, 0);
    m_pBottomShadow = new QGroupShadow(this, 1);
    m_pTopShadow->hide();
    m_pBottomShadow->hide();
    setViewportMargins(0, 0, -1, 0);
    setMinimumSize(200, 50);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The pointer is only compared with the bound set and never dereferenced, because its object
    // is already being destroyed. One hit drops all rows, not just the row concerned.
    m_nWatchId = AddPropertyDestructionListener([this](LumProperty* pProperty) {
        if (!m_bClearing && m_setBound.count(pProperty) != 0)
            DropBindings();
    });
}

CScrollableToolbox::~CScrollableToolbox()
{
    // The listener goes first, so that no destruction notice reaches a toolbox being torn down.
    // Clear then cuts the connections and resets the rows while their widgets still exist. The
    // widgets come last; deleting one also takes it off its parent's child list, so Qt does not
    // delete it again.
    RemovePropertyDestructionListener(m_nWatchId);
    Clear();
    m_mapRowPool.clear();
    for (auto& entry : m_mapWidgetPool)
        for (QWidget* pWidget : entry.second.m_vWidgets)
            delete pWidget;
    m_mapWidgetPool.clear();
}

// Every property pointer handed to a row must be noted here too: the destruction listener ignores
// pointers outside this set. The set lasts until the next Clear.
void CScrollableToolbox::NoteBoundProperties(const std::vector<LumProperty*>& vProperties)
{
    m_setBound.insert(vProperties.begin(), vProperties.end());
}

void CScrollableToolbox::DropBindings()
{
    // Cleared before the signal, so that receivers already find a toolbox without rows or
    // pointers.
    Clear();
    emit BindingsDropped();
}

void CScrollableToolbox::Connect(QObject* pSender, const char* pszSignal, QObject* pReceiver, const char* pszSlot)
{
    // Pooled widgets outlive the rows that use them. Clear cuts the connections recorded here, or
    // a reused widget would still call the slots of its former row.
    m_vConnections.push_back(QObject::connect(pSender, pszSignal, pReceiver, pszSlot));
}

// This schedules nothing by itself. The layout runs inside a paint, so callers also ask the
// viewport for an update.
void CScrollableToolbox::MarkDirty()
{
    m_uiFlags |= kFlagDirty;
}

// The toolbox keeps the bare pointer and does not take ownership here. The order of the calls is
// the order from top to bottom, which is also the order in which headers stack.
void CScrollableToolbox::AddItem(CScrollableToolboxItem* pItem)
{
    if (pItem == nullptr)
        return;
    pItem->SetToolbox(this);
    m_vItems.push_back(pItem);
    MarkDirty();
    viewport()->update();
}

// Gives all rows and widgets back to their pools without freeing them. Pointers obtained from the
// Acquire methods must not be used after this, as the next rebuild hands the same objects out
// again.
void CScrollableToolbox::Clear()
{
    // While the flag is set, the destruction listener does nothing; otherwise a property destroyed
    // during the reset could enter Clear a second time.
    m_bClearing = true;
    m_setBound.clear();
    // Disconnecting comes before the widgets are emptied: setChecked and clear emit change
    // signals, which would otherwise arrive as edits by the user.
    for (const QMetaObject::Connection& connection : m_vConnections)
        QObject::disconnect(connection);
    m_vConnections.clear();
    for (auto& entry : m_mapRowPool)
    {
        for (int i = 0; i < entry.second.m_nUsed; ++i)
            entry.second.m_vRows[static_cast<size_t>(i)]->Reset();
        entry.second.m_nUsed = 0;
    }
    for (auto& entry : m_mapWidgetPool)
    {
        SWidgetPool& pool = entry.second;
        for (int i = 0; i < pool.m_nUsed; ++i)
        {
            QWidget* pWidget = pool.m_vWidgets[static_cast<size_t>(i)];
            // Hiding the focused widget would make Qt pass the focus to some other widget, so the
            // toolbox takes it first.
            if (pWidget->hasFocus())
                setFocus(Qt::OtherFocusReason);
            pWidget->hide();
            pWidget->setEnabled(true);
            pWidget->setToolTip(QString());
            pWidget->unsetCursor();
            // Widgets acquired under an object name keep their style sheet, since they return only
            // to requests for that same name.
            if (pWidget->objectName().isEmpty())
                pWidget->setStyleSheet(QString());
            if (auto* pButton = qobject_cast<QPushButton*>(pWidget))
            {
                pButton->setText(QString());
                pButton->setIcon(QIcon());
                pButton->setFlat(false);
                pButton->setChecked(false);
                pButton->setDown(false);
            }
            if (auto* pTool = qobject_cast<QToolButton*>(pWidget))
            {
                pTool->setText(QString());
                pTool->setIcon(QIcon());
                pTool->setChecked(false);
            }
            if (auto* pSpin = qobject_cast<CDoubleSpinBox*>(pWidget))
                pSpin->clear();
            if (auto* pLine = qobject_cast<QLineEdit*>(pWidget))
                pLine->clear();
            // The curve button holds property pointers of its own, so it is given an empty list
            // before they can dangle.
            if (auto* pCurve = qobject_cast<CSplineButton*>(pWidget))
                pCurve->SetSplines(std::vector<LumProperty*>(), false, false);
        }
        pool.m_nUsed = 0;
    }
    m_vItems.clear();
    m_pHighlighted = nullptr;
    MarkDirty();
    viewport()->update();
    m_pTopShadow->hide();
    m_pBottomShadow->hide();
    m_bClearing = false;
}

void CScrollableToolbox::Relayout()
{
    // Lays out at once instead of waiting for the paint. Without a painter no label can be
    // measured, so the last saved widths are used; the true asks the rows for a forced build.
    Layout(nullptr, true);
    viewport()->update();
}

void CScrollableToolbox::SetGroupStacking(bool bOn)
{
    if (bOn)
        m_uiFlags |= kFlagStacking;
    else
        m_uiFlags &= ~kFlagStacking;
    MarkDirty();
    viewport()->update();
}

void CScrollableToolbox::SetGroupClickMode(bool bReveal)
{
    m_bRevealOnGroupClick = bReveal;
    // The click mode selects the formula for the scroll range in Layout, so a new layout is
    // needed; the view then glides back to the top.
    MarkDirty();
    viewport()->update();
    ScrollToItem(nullptr, false);
}

QWidget* CScrollableToolbox::AcquireWidget(const QString& className, const QString& objectName,
                                           const std::function<QWidget*(QWidget*)>& fnMake)
{
    // Widgets are pooled by class and object name together, so a request only gets a widget made
    // for the same purpose.
    SWidgetPool& pool = m_mapWidgetPool[className + QLatin1Char('_') + objectName];
    if (pool.m_nUsed >= static_cast<int>(pool.m_vWidgets.size()))
    {
        // An exhausted pool grows by its own size plus 8: from 0 to 8, then to 24, then to 56.
        // Large selections thus settle after a few rebuilds, and later ones create nothing.
        const size_t nNew = pool.m_vWidgets.size() + 8;
        for (size_t i = 0; i < nNew; ++i)
        {
            // The viewport is the parent, so row coordinates measured in the viewport apply to the
            // widgets directly.
            QWidget* pWidget = fnMake(viewport());
            pWidget->setObjectName(objectName);
            pWidget->setStyleSheet(QStringLiteral(" "));
            pWidget->hide();
            if (auto* pColor = qobject_cast<CColorButton*>(pWidget))
                pColor->SetColor(QColor(Qt::gray));
            pool.m_vWidgets.push_back(pWidget);
        }
    }
    return pool.m_vWidgets[static_cast<size_t>(pool.m_nUsed++)];
}

QPushButton* CScrollableToolbox::AcquireButton(const QString& objectName)
{
    return Acquire<QPushButton>(objectName);
}

QCheckBox* CScrollableToolbox::AcquireCheckBox(const QString& objectName)
{
    return Acquire<QCheckBox>(objectName);
}

CColorButton* CScrollableToolbox::AcquireColorButton(const QString& objectName)
{
    return Acquire<CColorButton>(objectName);
}

QLineEdit* CScrollableToolbox::AcquireLineEdit(const QString& objectName)
{
    return Acquire<QLineEdit>(objectName);
}

// Rows grow by the same scheme as widgets. The pool owns them, and a returned pointer stays valid
// when the vector grows, because the vector holds pointers and not the rows themselves.
CScrollableToolboxItem* CScrollableToolbox::AcquireRow(const char* pszClassName,
                                                       const std::function<CScrollableToolboxItem*()>& fnMake)
{
    SRowPool& pool = m_mapRowPool[QString::fromLatin1(pszClassName)];
    if (pool.m_nUsed >= static_cast<int>(pool.m_vRows.size()))
    {
        const size_t nNew = pool.m_vRows.size() + 8;
        for (size_t i = 0; i < nNew; ++i)
            pool.m_vRows.emplace_back(fnMake());
    }
    CScrollableToolboxItem* pRow = pool.m_vRows[static_cast<size_t>(pool.m_nUsed++)].get();
    pRow->Reset();
    return pRow;
}

// Idle rows are included, not just those in use since the last Clear.
std::vector<CScrollableToolboxItem*> CScrollableToolbox::PooledRows() const
{
    std::vector<CScrollableToolboxItem*> vRows;
    for (const auto& entry : m_mapRowPool)
        for (const auto& pRow : entry.second.m_vRows)
            vRows.push_back(pRow.get());
    return vRows;
}

int CScrollableToolbox::PooledWidgetCount() const
{
    int n = 0;
    for (const auto& entry : m_mapWidgetPool)
        n += static_cast<int>(entry.second.m_vWidgets.size());
    return n;
}

int CScrollableToolbox::PooledRowCount() const
{
    int n = 0;
    for (const auto& entry : m_mapRowPool)
        n += static_cast<int>(entry.second.m_vRows.size());
    return n;
}

// ---- layout ----

namespace {

// A parent is built before its children, and each level passes a depth one higher.
void BuildItem(CScrollableToolboxItem* pItem, int nDepth, bool bForce)
{
    pItem->BuildWidgets(nDepth, bForce);
    for (CScrollableToolboxItem* pChild : pItem->m_vChildren)
        BuildItem(pChild, nDepth + 1, bForce);
}

void PaintItem(CScrollableToolboxItem* pItem, QPainter& painter, int nDepth)
{
    pItem->Paint(painter, nDepth);
    for (CScrollableToolboxItem* pChild : pItem->m_vChildren)
        PaintItem(pChild, painter, nDepth + 1);
}

// The strength grows with the hidden distance d and is capped at two row heights. For h = 20, d =
// 10 gives 63, d = 20 gives 127, and 40 or more gives 255.
int ShadowStrength(int d, int h)
{
    if (d <= 0 || h <= 0)
        return 0;
    return (std::min(d, 2 * h) * 255 / h) / 2;
}

} // namespace

// Computes all geometry for the current scroll position. A painter means that labels are measured
// afresh; null means that the saved widths are reused. bBuild is passed on to the rows as their
// force argument. The steps depend on each other: sizes, row positions, scroll range, pinned
// headers, widgets.
void CScrollableToolbox::Layout(QPainter* pPainter, bool bBuild)
{
    const float fScale = DisplayScale();
    s_nRowHeight = static_cast<int>(20.0f * fScale + 0.5f);
    const int h = s_nRowHeight;
    if (m_vItems.empty() || !isVisible())
        return;
    s_nValueWidth = h * 75 / 20;
    const QRect vp = viewport()->rect();
    const int vx1 = vp.left(), vy1 = vp.top(), vx2 = vp.right(), vy2 = vp.bottom();
    const int VH = vy2 - vy1 + 1;
    const int VW = vx2 - vx1 + 1;
    const int P = verticalScrollBar()->value();
    if (pPainter != nullptr)
    {
        s_nLabelWidth = 0;
        s_nMaxIndent = 0;
        for (CScrollableToolboxItem* pItem : m_vItems)
            pItem->MeasureLabel(pPainter->fontMetrics(), 0);
        // A quarter of the width, or more in a narrow bar as far as the values keep their room:
        // labels such as "Frequency" are then not cut in a bar a third of a small window wide.
        const int nRoom = VW - s_nMaxIndent - 154;
        // With s_nMaxIndent at 10, a viewport 200 wide caps the labels at 50 (the quarter, as
        // nRoom is 36), one 300 wide at 136 (nRoom) and one 600 wide at 300 (the half).
        s_nLabelWidth = std::min(s_nLabelWidth, std::max(VW / 4, std::min(VW / 2, nRoom)));
    }
    else
    {
        // Another toolbox may have changed the statics since, so this one's own values are put
        // back.
        s_nLabelWidth = m_nSavedLabelWidth;
        s_nIndent = m_nSavedIndent;
        s_nMaxIndent = m_nSavedMaxIndent;
    }
    QRect rcCursor;
    // Starting P above the viewport puts all rectangles in viewport coordinates, ready for hit
    // tests and painting.
    rcCursor.setCoords(vx1, vy1 - P, vx2, vy1 - P + h);
    for (CScrollableToolboxItem* pItem : m_vItems)
        pItem->Place(rcCursor, h, 0);

    // Adding P back gives the full content height whatever the scroll position.
    const int E = rcCursor.bottom() + P;
    int nMaximum = 0;
    if (m_bRevealOnGroupClick)
        nMaximum = std::max(0, E - VH);
    else
    {
        // The range is longer than the content needs, so that even the last group can be brought
        // up near the stacked headers. With E = 1000, h = 20, five groups, a last extent of 200
        // and VH = 400, A is 707 while the plain limit is only 580.
        const int n = IsStacking() ? static_cast<int>(m_vItems.size()) : 1;
        const CScrollableToolboxItem* pLast = m_vItems.back();
        const int A = E - n * h + h / 2 - (pLast->m_rcExtent.bottom() - pLast->m_rcExtent.top()) - 3;
        nMaximum = std::max(A, E - VH - h);
    }
    // Only a changed range asks for a refresh; a layout that repeats the same result stays quiet.
    if (nMaximum != verticalScrollBar()->maximum())
    {
        verticalScrollBar()->setMaximum(nMaximum);
        verticalScrollBar()->setValue(std::min(nMaximum, P));
        verticalScrollBar()->setSingleStep(h);
        if (LumSysApp* pApp = LumSysApp::GetInstance())
            pApp->RequestPropertyBarRefresh(false, false);
    }

    m_pTopShadow->hide();
    m_pBottomShadow->hide();
    m_nVisibleTop = vy1;
    m_nVisibleBottom = vy2;
    if (IsStacking())
    {
        // The stacked headers take at most a third of the viewport together: with more groups
        // than that, an edge's headers scroll with the content (the top edge's first) and the
        // rows keep their room.
        const int nStackLimit = MaxStackHeight(VH);
        // The positions before pinning are kept so that a stack that grows too tall can be undone
        // as a whole.
        std::vector<QRect> vPlaced;
        for (CScrollableToolboxItem* pItem : m_vItems)
            vPlaced.push_back(pItem->m_rcItem);
        const auto unstack = [this, &vPlaced] {
            for (size_t i = 0; i < m_vItems.size(); ++i)
                m_vItems[i]->m_rcItem = vPlaced[i];
        };
        CScrollableToolboxItem* G = nullptr;
        // Example with h = 20 and the view starting at 0: headers at -50, 15 and 90. The first
        // moves to 0, the second to 20 because 15 lies under the first, and the third stays. G is
        // the second, the lowest pinned header. Items without children are never pinned.
        for (CScrollableToolboxItem* pItem : m_vItems)
        {
            if (pItem->m_vChildren.isEmpty() || pItem->m_rcItem.top() >= m_nVisibleTop)
                continue;
            pItem->m_rcItem.translate(0, m_nVisibleTop - pItem->m_rcItem.top());
            m_nVisibleTop += h;
            G = pItem;
        }
        if (m_nVisibleTop - vy1 > nStackLimit)
        {
            unstack();
            m_nVisibleTop = vy1;
            G = nullptr;
        }
        // The snapshot is renewed, so that undoing the bottom stack keeps the headers pinned at
        // the top.
        for (size_t i = 0; i < m_vItems.size(); ++i)
            vPlaced[i] = m_vItems[i]->m_rcItem;
        // At least one row height counts as taken at the top, even with nothing pinned, and this
        // reduces the bottom's share below.
        m_nVisibleTop = std::max(m_nVisibleTop, h);
        if (G != nullptr)
        {
            // Pinning moves m_rcItem but not m_rcExtent, so the difference tells how far the group
            // has scrolled under its header.
            const int nStrength = ShadowStrength(G->m_rcItem.top() - G->m_rcExtent.top(), h);
            if (nStrength > 0)
            {
                QRect rc;
                rc.setCoords(G->m_rcItem.left() + 3, G->m_rcItem.top() + h + 1, G->m_rcItem.right() - 1,
                             std::min(G->m_rcItem.bottom() + h, G->m_rcExtent.bottom() - h / 3));
                m_pTopShadow->m_nStrength = nStrength;
                m_pTopShadow->setGeometry(rc);
                m_pTopShadow->show();
                m_pTopShadow->raise();
            }
        }
        CScrollableToolboxItem* B = nullptr;
        size_t nB = 0;
        // Runs from the last group upwards, so that the last header ends up lowest and the others
        // stack above it.
        for (size_t i = m_vItems.size(); i-- > 0;)
        {
            CScrollableToolboxItem* pItem = m_vItems[i];
            if (pItem->m_vChildren.isEmpty() || pItem->m_rcItem.bottom() <= m_nVisibleBottom)
                continue;
            pItem->m_rcItem.translate(0, m_nVisibleBottom - pItem->m_rcItem.bottom());
            m_nVisibleBottom -= h;
            // The shadow above a pinned header is fitted below the item before it, which the first
            // item does not have.
            if (i != 0)
            {
                B = pItem;
                nB = i;
            }
        }
        // Both stacks share one limit: with 130 allowed and 60 used at the top, the bottom may
        // take 70, three headers of 20.
        if (vy2 - m_nVisibleBottom > nStackLimit - (m_nVisibleTop - vy1))
        {
            unstack();
            m_nVisibleBottom = vy2;
            B = nullptr;
        }
        QRect rc;
        int nStrength = 0;
        if (B != nullptr)
        {
            nStrength = ShadowStrength(B->m_rcExtent.top() - B->m_rcItem.top(), h);
            const CScrollableToolboxItem* R = m_vItems[nB - 1];
            rc.setCoords(B->m_rcItem.left() + 3, std::max(B->m_rcItem.top() - h, R->m_rcItem.bottom()),
                         B->m_rcItem.right() - 1, B->m_rcItem.bottom() - h - 1);
        }
        else
        {
            // With no header pinned at the bottom, the shadow shows instead that the last group
            // continues below the view.
            const CScrollableToolboxItem* L = m_vItems.back();
            nStrength = ShadowStrength(L->m_rcExtent.bottom() - vy2, h);
            rc.setCoords(L->m_rcExtent.left(), std::max(vy2 - h, L->m_rcItem.bottom()), L->m_rcExtent.right() + 2, vy2);
        }
        if (nStrength > 0)
        {
            m_pBottomShadow->m_nStrength = nStrength;
            m_pBottomShadow->setGeometry(rc);
            m_pBottomShadow->show();
            m_pBottomShadow->raise();
        }
    }
    // Widgets are built only now, when the pinned headers and the visible range between them are
    // final.
    for (CScrollableToolboxItem* pItem : m_vItems)
        BuildItem(pItem, 0, bBuild);
    // At most eight groups' headers tall: the stacked headers scroll with the rows when there
    // are more, and a taller minimum made a small window's left column outgrow the window.
    // The minimum leaves the labels a value box's width whatever the bar's width: a minimum
    // taken from the label column the current width gave held a bar just narrowed (a window
    // restored from a larger size) a few pixels below its old width.
    setMinimumSize(std::min(s_nLabelWidth, s_nValueWidth) + s_nMaxIndent + 150,
                   static_cast<int>(std::min<size_t>(m_vItems.size(), 8)) * h + 50);
    m_nSavedLabelWidth = s_nLabelWidth;
    m_nSavedIndent = s_nIndent;
    m_nSavedMaxIndent = s_nMaxIndent;
}

void CScrollableToolbox::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), viewport()->palette().window());
    if (m_vItems.empty())
        return;
    // Measuring needs a painter's font metrics, which is why the layout is put off until the
    // paint.
    if ((m_uiFlags & kFlagDirty) != 0 || s_nLabelWidth == 0)
    {
        Layout(&painter, false);
        m_uiFlags &= ~kFlagDirty;
    }
    // Painting reads the statics, which another toolbox may have overwritten since this one's last
    // layout.
    s_nLabelWidth = m_nSavedLabelWidth;
    s_nIndent = m_nSavedIndent;
    s_nMaxIndent = m_nSavedMaxIndent;
    for (CScrollableToolboxItem* pItem : m_vItems)
        PaintItem(pItem, painter, 0);
}

void CScrollableToolbox::resizeEvent(QResizeEvent* pEvent)
{
    const float fScale = DisplayScale();
    s_nRowHeight = static_cast<int>(20.0f * fScale + 0.5f);
    s_nValueWidth = static_cast<int>(fScale * 75.0f);
    // The page step follows the viewport, so paging moves by one visible height.
    verticalScrollBar()->setPageStep(viewport()->height());
    MarkDirty();
    viewport()->update();
    QAbstractScrollArea::resizeEvent(pEvent);
}

void CScrollableToolbox::scrollContentsBy(int dx, int dy)
{
    // No pixels are shifted here; the rows get their new places from the layout in the next paint.
    MarkDirty();
    QAbstractScrollArea::scrollContentsBy(dx, dy);
    viewport()->update();
}

// ---- scrolling ----

void CScrollableToolbox::ScrollToItem(CScrollableToolboxItem* pItem, bool bImmediate)
{
    const int h = s_nRowHeight;
    const int P = verticalScrollBar()->value();
    // Without an item the target stays 0, the top of the content.
    int nTarget = 0;
    if (pItem != nullptr)
    {
        int nBefore = 0;
        const auto it = std::find(m_vItems.begin(), m_vItems.end(), pItem);
        // A nested row is not among the top items, so the search ends at end() and all groups
        // count as lying above it.
        nBefore = static_cast<int>(it - m_vItems.begin());
        // The headers above stack only when they fit (Layout).
        const int nStackLimit = MaxStackHeight(viewport()->height());
        const bool bStackAbove = IsStacking() && h * (nBefore + 1) <= nStackLimit;
        const int nAbove = bStackAbove ? h * nBefore : 0;
        // Extents are relative to the viewport, so P turns them into scroll values. With P = 100,
        // a top at 260 and two stacked headers of 20, the target is 320.
        nTarget = P + pItem->m_rcExtent.top() - nAbove;
        if (m_bRevealOnGroupClick)
        {
            const int nAfter = it == m_vItems.end() ? 0 : static_cast<int>(m_vItems.end() - it) - 1;
            const bool bStackBelow =
                IsStacking() && h * (nAfter + (bStackAbove ? nBefore + 1 : 0)) <= nStackLimit;
            const int nLimit = bStackBelow ? (height() + 7) - h * nAfter : height();
            // In this mode a group more than half below the view is scrolled until its end shows,
            // but never past its own top. Unstacked, with P = 0, height 400, h = 20 and an extent
            // from 300 to 600, 200 pixels are hidden; the target becomes 220 instead of 300.
            const int nOver = pItem->m_rcExtent.bottom() - nLimit;
            if (nOver > (pItem->m_rcExtent.bottom() - pItem->m_rcExtent.top() + 1) / 2)
                nTarget = std::min(nTarget, bStackBelow ? P + pItem->m_rcExtent.bottom() - nLimit
                                                         : P + pItem->m_rcExtent.bottom() - nLimit + h);
        }
    }
    m_nScrollTarget = nTarget;
    if (bImmediate)
    {
        // The bar clamps the value itself, so a target beyond the range is harmless here.
        verticalScrollBar()->setValue(nTarget);
        MarkDirty();
        return;
    }
    m_nScrollStart = P;
    m_nScrollTarget = std::min(m_nScrollTarget, verticalScrollBar()->maximum());
    // The first step waits for the event loop, so the caller's work finishes before anything
    // moves.
    QTimer::singleShot(0, this, SLOT(ScrollTimer()));
}

void CScrollableToolbox::ScrollTimer()
{
    // A rebuild may have shrunk the range since the last step: aim only inside it, and stop
    // when the bar cannot move any further.
    QScrollBar* pBar = verticalScrollBar();
    m_nScrollTarget = std::max(pBar->minimum(), std::min(m_nScrollTarget, pBar->maximum()));
    const int P = pBar->value();
    int nStep = std::abs(m_nScrollTarget - P);
    CShellWindow* pWindow = Window();
    // Smooth scrolling covers 7/12 of the remaining distance per step: from 0 to 240 the bar
    // passes 140, 198, 222, 232 and 237. Switched off, the whole distance is a single step.
    if (pWindow == nullptr || pWindow->Preferences().m_bSmoothScrolling)
        nStep = nStep * 7 / 12;
    // Without a minimum, the integer division would reduce the last pixels to steps of 0.
    nStep = std::max(nStep, 5);
    if (m_nScrollTarget < m_nScrollStart)
        nStep = -nStep;
    int nNew = 0;
    // The target bounds the step on either side, so the minimum of 5 cannot overshoot.
    if (m_nScrollStart < m_nScrollTarget)
        nNew = std::min(P + std::max(nStep, 1), m_nScrollTarget);
    else
        nNew = std::max(P + std::min(nStep, -1), m_nScrollTarget);
    pBar->setValue(nNew);
    MarkDirty();
    viewport()->update();
    if (pBar->value() != m_nScrollTarget && pBar->value() != P)
        QTimer::singleShot(50, this, SLOT(ScrollTimer()));
}

void CScrollableToolbox::ScrollToPath(const QString& path)
{
    // The part before the first colon names the top group. FindItem gets the whole path, and a
    // path without a colon means the group itself.
    const int nColon = path.indexOf(QLatin1Char(':'));
    const QString head = nColon < 0 ? path : path.left(nColon);
    for (CScrollableToolboxItem* pItem : m_vItems)
    {
        if (pItem->GetLabel() != head)
            continue;
        CScrollableToolboxItem* pFound = nColon < 0 ? pItem : pItem->FindItem(path);
        if (pFound != nullptr)
        {
            ScrollToItem(pFound, true);
            m_pHighlighted = pFound;
            viewport()->update();
        }
        // Only the first group with a matching label is searched; if the row is not in it, the
        // view stays where it is.
        return;
    }
}

// ---- mouse and menu ----

CScrollableToolboxItem* CScrollableToolbox::HitTest(CScrollableToolboxItem* pItem, const QPoint& point)
{
    if (pItem == nullptr || !pItem->m_rcExtent.contains(point))
        return nullptr;
    CScrollableToolboxItem* pResult = pItem;
    // A child's hit replaces the parent's, so the result is the deepest row under the point.
    for (CScrollableToolboxItem* pChild : pItem->m_vChildren)
        if (CScrollableToolboxItem* pHit = HitTest(pChild, point))
            pResult = pHit;
    return pResult;
}

void CScrollableToolbox::mousePressEvent(QMouseEvent* pEvent)
{
    if (pEvent->button() != Qt::RightButton)
    {
        QAbstractScrollArea::mousePressEvent(pEvent);
        return;
    }
    const QPoint point = pEvent->pos();
    CScrollableToolboxItem* pFound = nullptr;
    // Headers come first, because a pinned one covers rows whose extents also contain the point.
    for (CScrollableToolboxItem* pItem : m_vItems)
        if (pItem->m_rcItem.contains(point))
        {
            pFound = pItem;
            break;
        }
    if (pFound == nullptr)
    {
        for (CScrollableToolboxItem* pItem : m_vItems)
        {
            CScrollableToolboxItem* pHit = HitTest(pItem, point);
            if (pHit == nullptr)
                continue;
            // Right of the label column a leaf shows its value, so only its label opens the menu;
            // a group opens it across its whole width.
            if (pHit->m_vChildren.isEmpty() && point.x() >= s_nLabelWidth)
                continue;
            pFound = pHit;
            break;
        }
    }
    if (pFound != nullptr)
        ShowContextMenu(pFound);
}

void CScrollableToolbox::mouseDoubleClickEvent(QMouseEvent* pEvent)
{
    // Only the label column activates a row; a double click elsewhere goes to the base class.
    if (pEvent->button() == Qt::LeftButton && pEvent->pos().x() < s_nLabelWidth)
    {
        for (CScrollableToolboxItem* pItem : m_vItems)
            if (CScrollableToolboxItem* pHit = HitTest(pItem, pEvent->pos()))
            {
                pHit->Activate();
                return;
            }
    }
    QAbstractScrollArea::mouseDoubleClickEvent(pEvent);
}

void CScrollableToolbox::ShowContextMenu(CScrollableToolboxItem* pItem)
{
    if (pItem == nullptr)
        return;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("ToolboxGroupMenu"));
    QAction* pCopy = menu.addAction(QStringLiteral("Copy '") + pItem->GetLabel() + QStringLiteral("'"));
    QAction* pCopyAll = menu.addAction(QStringLiteral("Copy all visible"));
    // Pasting goes to the selection of the current model, when anything there would take it.
    CShellWindow* pMainWindow = OwningWindow(this);
    CTreeDocument* pTree = pMainWindow != nullptr ? pMainWindow->FindCurrentTreeWindow() : nullptr;
    QAction* pPaste = menu.addAction(QStringLiteral("Paste"));
    // With true as the last argument the model only reports whether a paste would find a taker;
    // the same call with false carries it out.
    pPaste->setEnabled(pTree != nullptr &&
                       pTree->GetModel().PasteProperties(pItem->GetLabel().toStdString(), pItem->GetProperty(), true));
    menu.addSeparator();
    QAction* pHelp = menu.addAction(QStringLiteral("Help"));
    // A dismissed menu returns null, which equals none of the actions, so nothing happens.
    QAction* pChosen = menu.exec(QCursor::pos());
    if (pChosen == pCopy)
    {
        PropertyCopyBufferName() = pItem->GetLabel().toStdString();
        PropertyCopyBuffer().clear();
        pItem->Copy(PropertyCopyBuffer());
    }
    else if (pChosen == pCopyAll)
    {
        // The name "All" marks the buffer as holding many rows; the paste branch reads it to
        // choose between one row and all of them.
        PropertyCopyBufferName() = "All";
        PropertyCopyBuffer().clear();
        for (const auto& entry : m_mapRowPool)
            for (int i = 0; i < entry.second.m_nUsed; ++i)
                entry.second.m_vRows[static_cast<size_t>(i)]->Copy(PropertyCopyBuffer());
    }
    else if (pChosen == pPaste && pTree != nullptr)
    {
        CTreeModel& model = pTree->GetModel();
        if (PropertyCopyBufferName() != "All")
            model.PasteProperties(pItem->GetLabel().toStdString(), pItem->GetProperty(), false);
        else
        {
            // Every row in pool order, the objects recomputed once at the end.
            std::vector<std::pair<std::string, std::string>> vRows;
            for (const auto& entry : m_mapRowPool)
                for (int i = 0; i < entry.second.m_nUsed; ++i)
                {
                    CScrollableToolboxItem* pRow = entry.second.m_vRows[static_cast<size_t>(i)].get();
                    LumProperty* pProperty = pRow->GetProperty();
                    // Rows are passed on as label and path strings, not as property pointers.
                    vRows.emplace_back(pRow->GetLabel().toStdString(),
                                       pProperty != nullptr ? pProperty->GetDefaultString() : std::string());
                }
            model.PastePropertiesByRows(vRows);
        }
    }
    else if (pChosen == pHelp)
    {
        // A group may have no property of its own, so the first leaf beneath it supplies the
        // container for the help, while the label stays that of the clicked row.
        CScrollableToolboxItem* pLeaf = pItem;
        while (!pLeaf->m_vChildren.isEmpty())
            pLeaf = pLeaf->m_vChildren.front();
        LumProperty* pProperty = pLeaf->GetProperty();
        CShellWindow* pWindow = pMainWindow;
        if (pProperty != nullptr && pWindow != nullptr)
            pWindow->ShowContextHelp(pProperty->GetContainer(), pItem->GetLabel());
    }
}
