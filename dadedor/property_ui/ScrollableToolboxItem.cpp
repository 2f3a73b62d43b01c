/*
 * Forms the tree of groups and rows that the toolbox lays out, where a node counts as a group
 * simply because it has children. MeasureLabel widens the shared label column, Place walks the
 * tree with one moving cursor and stores rectangles, and Paint and BuildWidgets then read those
 * rectangles, so both depend on a finished placement. Parent, child and toolbox links are plain
 * pointers that are never deleted here. Clicks on a group's buttons go back to the toolbox, which
 * does the scrolling and shows the menu.
 */
#include "dadedor/property_ui/ScrollableToolboxItem.h"

#include <QtGui/QFontMetrics>
#include <QtGui/QPainter>
#include <QtWidgets/QPushButton>

#include "dadedor/node_core/PropertySnapshot.h"
#include "dadedor/property_ui/ScrollableToolbox.h"
#include "lumcommon_source/LumAssert.h"

CScrollableToolboxItem::CScrollableToolboxItem() = default;

CScrollableToolboxItem::~CScrollableToolboxItem() = default;

LumProperty* CScrollableToolboxItem::GetProperty()
{
    return nullptr;
}

// Readies the item for reuse. Widgets and children are only forgotten, not deleted, and the
// toolbox pointer, label and rectangles keep their old values. The zero label width makes
// MeasureLabel measure again.
void CScrollableToolboxItem::Reset()
{
    m_pwWidget = nullptr;
    m_pwHelpButton = nullptr;
    m_nLabelWidth = 0;
    m_vChildren.clear();
    m_pParent = nullptr;
    m_bDirty = false;
}

void CScrollableToolboxItem::AddChild(CScrollableToolboxItem* pItem)
{
    LUM_ASSERT(pItem != NULL && pItem != this);
    // An item that was its own child would make the recursive walks, such as SetToolbox just
    // below, run without end.
    if (pItem == nullptr || pItem == this)
        return;
    pItem->m_pParent = this;
    pItem->SetToolbox(m_pToolbox);
    m_vChildren.append(pItem);
}

void CScrollableToolboxItem::SetToolbox(CScrollableToolbox* pToolbox)
{
    m_pToolbox = pToolbox;
    for (CScrollableToolboxItem* pChild : m_vChildren)
        pChild->SetToolbox(pToolbox);
}

// Resolves a colon-separated path whose first part must be this item's own label. For "A:B:C",
// item A passes "B:C" to its children. When siblings share a label, a branch that fails deeper
// down returns null and the next sibling is tried. "A:" finds A itself.
CScrollableToolboxItem* CScrollableToolboxItem::FindItem(const QString& path)
{
    const int nColon = path.indexOf(QLatin1Char(':'));
    const QString head = nColon < 0 ? path : path.left(nColon);
    const QString rest = nColon < 0 ? QString() : path.mid(nColon + 1);
    if (head != m_strLabel)
        return nullptr;
    if (rest.isEmpty())
        return this;
    for (CScrollableToolboxItem* pChild : m_vChildren)
        if (CScrollableToolboxItem* pFound = pChild->FindItem(rest))
            return pFound;
    return nullptr;
}

QString CScrollableToolboxItem::ElideLabel(const QFontMetrics& metrics, int nWidth) const
{
    return metrics.elidedText(m_strLabel, Qt::ElideRight, nWidth);
}

// Tests only the item's own row, not a group's whole extent. Both comparisons are strict, so with
// a band starting at 100 a row whose bottom is 100 counts as outside. True also guarantees a
// toolbox, which Paint relies on.
bool CScrollableToolboxItem::OverlapsVisibleBand() const
{
    return m_pToolbox != nullptr && m_pToolbox->m_nVisibleTop < m_rcItem.bottom() &&
           m_rcItem.top() < m_pToolbox->m_nVisibleBottom;
}

// Advances the caller's cursor past this item and its subtree, restoring the left edge afterwards.
// With h = 16, a nested group at top 0 with two plain rows puts them at 16 and 32, leaves the
// cursor at 56 and ends its extent at 71 - 10 = 61.
void CScrollableToolboxItem::Place(QRect& rcCursor, int h, int nDepth)
{
    m_rcItem = rcCursor;
    m_rcExtent = rcCursor;
    if (m_vChildren.isEmpty())
    {
        rcCursor.translate(0, h);
        return;
    }
    const int nInset = nDepth == 0 ? 3 : CScrollableToolbox::s_nIndent;
    rcCursor.setLeft(rcCursor.left() + nInset);
    rcCursor.translate(0, nDepth == 0 ? h * 5 / 4 : h);
    for (CScrollableToolboxItem* pChild : m_vChildren)
        pChild->Place(rcCursor, h, nDepth + 1);
    rcCursor.setLeft(rcCursor.left() - nInset);
    rcCursor.translate(0, nDepth == 0 ? h : h / 2);
    m_rcExtent.setBottom(rcCursor.bottom() - (2 * h) / 3);
}

void CScrollableToolboxItem::MeasureLabel(const QFontMetrics& metrics, int nDepth)
{
    // The width is cached while non-zero, so a changed label or depth is not noticed until Reset.
    // It includes the indent because labels share one right edge at every depth.
    if (m_vChildren.isEmpty() && m_nLabelWidth == 0)
        m_nLabelWidth = nDepth * CScrollableToolbox::s_nIndent + metrics.tightBoundingRect(m_strLabel).width();
    CScrollableToolbox::s_nLabelWidth = std::max(CScrollableToolbox::s_nLabelWidth, m_nLabelWidth);
    for (CScrollableToolboxItem* pChild : m_vChildren)
        pChild->MeasureLabel(metrics, nDepth + 1);
    CScrollableToolbox::s_nMaxIndent = std::max(CScrollableToolbox::s_nMaxIndent, nDepth * CScrollableToolbox::s_nIndent);
}

void CScrollableToolboxItem::Paint(QPainter& painter, int nDepth)
{
    if (!m_vChildren.isEmpty())
    {
        // Top-level groups are shown by the buttons from BuildWidgets. Nested ones skip the
        // visibility test, since their box can be in view after the header row has scrolled out.
        // Children are not painted from here, and a box must be painted before them or it would
        // cover their labels.
        if (nDepth == 0 || m_pToolbox == nullptr)
            return;
        const int nIndent = CScrollableToolbox::s_nIndent;
        const int hh = (m_rcItem.bottom() - m_rcItem.top() + 1) / 2;
        QRect box;
        box.setCoords(m_rcExtent.left() + nIndent / 2, m_rcExtent.top() + hh, m_rcExtent.right(), m_rcExtent.bottom() - hh);
        const QPalette& palette = m_pToolbox->palette();
        painter.fillRect(box, (nDepth % 2) != 0 ? palette.midlight() : palette.window());
        painter.drawText(m_rcItem.adjusted(nIndent, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, m_strLabel);
        return;
    }
    if (!OverlapsVisibleBand())
        return;
    if (m_pToolbox->m_pHighlighted == this)
        painter.fillRect(m_rcItem, QColor(255, 255, 255));
    PaintLabel(painter);
    PaintExtra(painter);
}

void CScrollableToolboxItem::PaintLabel(QPainter& painter)
{
    if (!OverlapsVisibleBand())
        return;
    QRect rc = m_rcItem;
    rc.setRight(CScrollableToolbox::s_nLabelWidth);
    painter.drawText(rc, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                     ElideLabel(painter.fontMetrics(), rc.width()));
}

void CScrollableToolboxItem::PaintExtra(QPainter&)
{
}

void CScrollableToolboxItem::BuildWidgets(int nDepth, bool)
{
    if (nDepth != 0 || m_vChildren.isEmpty() || m_pToolbox == nullptr)
        return;
    // Buttons are fetched once per use of the item; later calls only move them. Connecting through
    // the toolbox lets Clear undo the links before a pooled button serves another group.
    if (m_pwWidget == nullptr)
    {
        QPushButton* pGroup = m_pToolbox->AcquireButton(QStringLiteral("PropertyGroupButton"));
        pGroup->setText(m_strLabel);
        pGroup->setToolTip(m_strLabel);
        pGroup->show();
        m_pToolbox->Connect(pGroup, SIGNAL(clicked()), this, SLOT(ScrollPress()));
        QPushButton* pHelp = m_pToolbox->AcquireButton(QStringLiteral("PropertyHelpButton"));
        pHelp->setText(QStringLiteral(" "));
        pHelp->setToolTip(QStringLiteral("Show menu"));
        pHelp->show();
        m_pToolbox->Connect(pHelp, SIGNAL(clicked()), this, SLOT(ShowHelp()));
        m_pwWidget = pGroup;
        m_pwHelpButton = pHelp;
    }
    // Rounds to the nearest pixel: a scale of 1.25 gives 18. The help button is exactly b pixels
    // wide and shares its leftmost column with the group button, so it is raised last to stay on
    // top.
    const int b = static_cast<int>(14.0f * CScrollableToolbox::DisplayScale() + 0.5f);
    QRect rcGroup;
    rcGroup.setCoords(m_rcItem.left(), m_rcItem.top() - 1, m_rcItem.right() - b - 1, m_rcItem.bottom() + 1);
    QRect rcHelp;
    rcHelp.setCoords(m_rcItem.right() - b - 1, m_rcItem.top() - 1, m_rcItem.right() - 2, m_rcItem.bottom() - 1);
    m_pwWidget->setGeometry(rcGroup);
    m_pwHelpButton->setGeometry(rcHelp);
    m_pwWidget->raise();
    m_pwHelpButton->raise();
}

void CScrollableToolboxItem::Activate()
{
}

// Collects from the subtree in child order; a childless item adds nothing here.
void CScrollableToolboxItem::Copy(std::vector<SPropertySnapshot>& vList)
{
    for (CScrollableToolboxItem* pChild : m_vChildren)
        pChild->Copy(vList);
}

void CScrollableToolboxItem::ScrollPress()
{
    if (m_pToolbox != nullptr)
        m_pToolbox->ScrollToItem(this, false);
}

void CScrollableToolboxItem::ContextMenu()
{
    if (m_pToolbox != nullptr)
        m_pToolbox->ShowContextMenu(this);
}

void CScrollableToolboxItem::ShowHelp()
{
    if (m_pToolbox != nullptr)
        m_pToolbox->ShowContextMenu(this);
}
