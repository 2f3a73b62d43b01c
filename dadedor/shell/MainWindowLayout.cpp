// The docks' share of the window: the side columns keep their widths while the window has room
// and give way to the view in a narrow one; the timeline takes the height its controls need.
#include <algorithm>

#include <QtCore/QTimer>
#include <QtGui/QResizeEvent>

#include "dadedor/asset_panes/AssetMaterialPane.h"
#include "dadedor/property_ui/PropertyBar.h"
#include "dadedor/property_ui/TimelineDockWidget.h"
#include "dadedor/shell/MainWindow.h"

namespace
{

// The most of the window's width each column takes; the view keeps at least the rest.
constexpr float kLeftShare = 0.42f;
constexpr float kRightShare = 0.25f;
// The most of the window's height the timeline takes.
constexpr float kTimelineShare = 0.25f;

// The dock when it is shown, docked and in the area, else null.
QDockWidget* Docked(const QMainWindow& window, QDockWidget* pDock, Qt::DockWidgetArea area)
{
    return pDock != nullptr && pDock->isVisible() && !pDock->isFloating() && window.dockWidgetArea(pDock) == area
               ? pDock
               : nullptr;
}

}  // namespace

void MainWindow::resizeEvent(QResizeEvent* pEvent)
{
    QMainWindow::resizeEvent(pEvent);
    if (pEvent->oldSize().width() != pEvent->size().width() || pEvent->oldSize().height() != pEvent->size().height())
        RequestDockFit();
}

void MainWindow::RequestDockFit()
{
    if (m_bBatchMode || m_bDockFitPending)
        return;
    m_bDockFitPending = true;
    QTimer::singleShot(0, this, [this] {
        m_bDockFitPending = false;
        FitDocksToWindow();
    });
}

void MainWindow::FitDocksToWindow()
{
    if (m_bBatchMode)
        return;
    const int nWidth = width();
    struct
    {
        QDockWidget* m_pDock;
        int m_nWanted;
        float m_fShare;
    } columns[] = {
        {Docked(*this, m_ui.dockGenerationEditor, Qt::LeftDockWidgetArea), m_nLeftDockWidth, kLeftShare},
        {Docked(*this, m_ui.dockGenerationEditor, Qt::LeftDockWidgetArea) == nullptr
             ? Docked(*this, m_pPropertyBar, Qt::LeftDockWidgetArea)
             : nullptr,
         m_nLeftDockWidth, kLeftShare},
        {Docked(*this, m_pMaterialPane, Qt::RightDockWidgetArea), m_nRightDockWidth, kRightShare},
        {Docked(*this, m_pMaterialPane, Qt::RightDockWidgetArea) == nullptr
             ? Docked(*this, m_ui.dockOutput, Qt::RightDockWidgetArea)
             : nullptr,
         m_nRightDockWidth, kRightShare},
    };
    QList<QDockWidget*> vDocks;
    QList<int> vWidths;
    for (size_t i = 0; i < sizeof(columns) / sizeof(columns[0]); ++i)
    {
        const auto& column = columns[i];
        if (column.m_pDock == nullptr)
            continue;
        const int nCap = static_cast<int>(column.m_fShare * static_cast<float>(nWidth));
        const int nFitted = std::max(std::min(column.m_nWanted, nCap), column.m_pDock->minimumSizeHint().width());
        vDocks.append(column.m_pDock);
        vWidths.append(nFitted);
        (i < 2 ? m_nLeftDockFitted : m_nRightDockFitted) = nFitted;
    }
    if (!vDocks.isEmpty())
        resizeDocks(vDocks, vWidths, Qt::Horizontal);
    if (QDockWidget* pTimeline = Docked(*this, m_pTimeline, Qt::BottomDockWidgetArea))
    {
        const int nCap = static_cast<int>(kTimelineShare * static_cast<float>(height()));
        resizeDocks({pTimeline}, {std::max(std::min(pTimeline->sizeHint().height(), nCap), pTimeline->minimumSizeHint().height())},
                    Qt::Vertical);
    }
}

void MainWindow::RememberDockWidths()
{
    if (m_bBatchMode)
        return;
    // A column still at the width of the last fit keeps the width it wants.
    QDockWidget* pLeft = Docked(*this, m_ui.dockGenerationEditor, Qt::LeftDockWidgetArea);
    if (pLeft == nullptr)
        pLeft = Docked(*this, m_pPropertyBar, Qt::LeftDockWidgetArea);
    if (pLeft != nullptr && pLeft->width() != m_nLeftDockFitted)
        m_nLeftDockWidth = pLeft->width();
    QDockWidget* pRight = Docked(*this, m_pMaterialPane, Qt::RightDockWidgetArea);
    if (pRight == nullptr)
        pRight = Docked(*this, m_ui.dockOutput, Qt::RightDockWidgetArea);
    if (pRight != nullptr && pRight->width() != m_nRightDockFitted)
        m_nRightDockWidth = pRight->width();
}
