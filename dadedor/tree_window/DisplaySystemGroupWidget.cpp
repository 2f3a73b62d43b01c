/*
 * Stacks a tool bar, a ribbon and a framed OpenGL view vertically and hands the display system to
 * that view. The tool bar and the ribbon have a fixed vertical policy and the view an expanding
 * one, so spare height goes to the view. The child widgets belong to their Qt parents, which
 * delete them.
 */
#include "dadedor/tree_window/DisplaySystemGroupWidget.h"

#include <QtGui/QCloseEvent>
#include <QtWidgets/QFrame>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QVBoxLayout>

#include "dadedor/tree_window/DisplaySystemWidget.h"
#include "dadedor/property_ui/FlowLayout.h"

CDisplaySystemGroupWidget::CDisplaySystemGroupWidget(LumDisplaySystem* pDisplaySystem, QWidget* pParent,
                                                     const QGLFormat& format, const QGLWidget* pShareWidget)
    : QWidget(pParent)
{
    setObjectName("DisplaySystem");

    m_pToolBar = new QToolBar(this);
    m_pToolBar->setIconSize(QSize(19, 19));
    m_pToolBar->layout()->setSpacing(1);
    m_pToolBar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    m_pRibbon = new QWidget(this);
    m_pRibbon->setObjectName("Ribbon");
    // The layout installs itself on the ribbon through its parent argument; the ribbon starts out
    // empty.
    auto* pFlow = new CFlowLayout(m_pRibbon, 1, 1, 2);
    pFlow->setContentsMargins(4, 4, 4, 4);
    m_pRibbon->setContentsMargins(0, 0, 0, 0);
    m_pRibbon->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    m_pFrame = new QFrame(this);
    m_pFrame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    auto* pFrameLayout = new QVBoxLayout(m_pFrame);
    pFrameLayout->setContentsMargins(4, 4, 4, 4);
    m_pGlWidget = new CDisplaySystemWidget(m_pFrame, format, pShareWidget);
    m_pGlWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_pGlWidget->setAcceptDrops(true);
    // Ownership of the display system passes to the view here, so the caller must not delete it
    // afterwards.
    m_pGlWidget->SetDisplaySystem(pDisplaySystem);
    pFrameLayout->addWidget(m_pGlWidget);

    auto* pLayout = new QVBoxLayout(this);
    pLayout->setSpacing(1);
    pLayout->setContentsMargins(0, 4, 0, 4);
    pLayout->addWidget(m_pToolBar);
    pLayout->addWidget(m_pRibbon);
    pLayout->addWidget(m_pFrame);
}

void CDisplaySystemGroupWidget::closeEvent(QCloseEvent* pEvent)
{
    // An ignored close event makes QWidget::close() fail, and the widget stays open.
    pEvent->ignore();
}
