// The tree window's tool bar and ribbon, its sub-window title and its cursors.
#include <QAction>
#include <QActionGroup>
#include <QGLWidget>
#include <QIcon>
#include <QLayout>
#include <QMdiSubWindow>
#include <QToolBar>
#include <QToolButton>
#include <QtGui/QCursor>

#include <functional>

#include "dadedor/dialogs/SeasonSelector.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/shell_interface/ShellWindow.h"
#include "dadedor/tree_window/DisplaySystemGroupWidget.h"
#include "dadedor/tree_model/ModelDrawState.h"
#include "dadedor/tree_window/TreeWindow.h"
#include "lumcommon_source/LumSysApp.h"

namespace
{

QString IconFolder()
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    const std::string folder = pApp != nullptr ? pApp->GetApplicationFolder() : std::string(".");
    return QString::fromStdString(folder + "/../app_data/Tree Window ToolBar/");
}

QIcon ToolIcon(const char* pszName) { return QIcon(IconFolder() + QLatin1String(pszName) + QStringLiteral(".png")); }

template <typename T>
T* FindAncestor(QWidget* pWidget)
{
    for (QWidget* p = pWidget; p != nullptr; p = p->parentWidget())
        if (T* pFound = qobject_cast<T*>(p))
            return pFound;
    return nullptr;
}

QAction* AddTool(QToolBar* pBar, const char* pszIcon, const char* pszTip, std::function<void()> fn,
                 bool bCheckable = false, bool bChecked = false)
{
    QAction* pAction = pBar->addAction(ToolIcon(pszIcon), QString::fromUtf8(pszTip));
    pAction->setObjectName(QLatin1String(pszIcon));
    pAction->setCheckable(bCheckable);
    pAction->setChecked(bChecked);
    QObject::connect(pAction, &QAction::triggered, pBar, [fn]() { fn(); });
    return pAction;
}

QToolButton* AddRibbonButton(QWidget* pRibbon, const char* pszIcon, const char* pszTip, std::function<void()> fn,
                             bool bCheckable, bool bChecked, bool bEnabled = true)
{
    auto* pButton = new QToolButton(pRibbon);
    pButton->setObjectName(QLatin1String(pszIcon));
    pButton->setIcon(ToolIcon(pszIcon));
    pButton->setIconSize(QSize(19, 19));
    pButton->setToolTip(QString::fromUtf8(pszTip));
    pButton->setAutoRaise(true);
    pButton->setCheckable(bCheckable);
    pButton->setChecked(bChecked);
    pButton->setEnabled(bEnabled);
    QObject::connect(pButton, &QToolButton::clicked, pButton, [fn]() { fn(); });
    if (pRibbon->layout() != nullptr)
        pRibbon->layout()->addWidget(pButton);
    return pButton;
}

} // namespace

void CTreeWindow::RebuildToolbar()
{
    if (m_pGLWidget == nullptr)
        return;
    auto* pGroup = FindAncestor<CDisplaySystemGroupWidget>(m_pGLWidget);
    if (pGroup == nullptr)
        return;
    QToolBar* pBar = pGroup->ToolBar();
    pBar->clear();
    const int32_t nFlags = m_transformManipulator.GetHandleFlags();
    auto* pHandles = new QActionGroup(pBar);
    const struct
    {
        const char* m_pszIcon;
        const char* m_pszTip;
        int32_t m_nFlags;
    } handleTools[] = {{"select", "Select (Q)", 0},
                       {"move", "Move (W)", CTransformManipulator::kMoveHandles},
                       {"rotate", "Rotate (E)", CTransformManipulator::kTurnHandles},
                       {"scale", "Scale (R)", CTransformManipulator::kScaleHandles}};
    for (const auto& tool : handleTools)
    {
        const int32_t nToolFlags = tool.m_nFlags;
        pHandles->addAction(AddTool(pBar, tool.m_pszIcon, tool.m_pszTip, [this, nToolFlags]() {
            m_transformManipulator.SetHandleFlags(nToolFlags);
            UpdateManipulators();
            RequestViewUpdate();
        }, true, nFlags == nToolFlags));
    }
    pBar->addSeparator();
    const bool bNodes = GetEditMode() >= CPropertyManipulator::kNodeEditing;
    auto* pModes = new QActionGroup(pBar);
    pModes->addAction(AddTool(pBar, "edit_generators", "Edit generators", [this]() {
        SlotGeneratorEdit();
        RebuildToolbar();
    }, true, !bNodes));
    pModes->addAction(AddTool(pBar, "edit_nodes", "Edit nodes", [this]() {
        SlotNodeEdit();
        RebuildToolbar();
    }, true, bNodes));
    pBar->addSeparator();
    AddTool(pBar, "zoom_all", "Frame all", [this]() { Zoom(0); });
    AddTool(pBar, "zoom_selected", "Frame selection", [this]() { Zoom(1); });
    AddTool(pBar, "highlight", "Toggle highlighting", [this]() { SlotToggleHighlighting(); }, true,
            GetModel().GetDrawState().m_bHighlight);

    // The ribbon: what the view draws, the scene objects, the season.
    QWidget* pRibbon = pGroup->Ribbon();
    for (QToolButton* pOld : pRibbon->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly))
        delete pOld;
    const uint32_t uiDrawFlags = GetModel().GetDrawFlags();
    const struct
    {
        const char* m_pszIcon;
        const char* m_pszTip;
        uint32_t m_uiBits;
    } drawTools[] = {{"leaves", "Leaves (1)", 0x3},   {"fronds", "Fronds (2)", 0x8}, {"branches", "Branches (3)", 0x4},
                     {"zones", "Zones (4)", 0x200},   {"proxies", "Proxies (9)", 0x1000}};
    for (const auto& tool : drawTools)
    {
        const uint32_t uiBits = tool.m_uiBits;
        AddRibbonButton(pRibbon, tool.m_pszIcon, tool.m_pszTip, [this, uiBits]() { ToggleDrawFlags(uiBits); }, true,
                        (uiDrawFlags & uiBits) == uiBits);
    }
    AddRibbonButton(pRibbon, "add_force", "Add a direction force", [this]() { AddForce(0); }, false, false);
    AddRibbonButton(pRibbon, "add_collision", "Add a collision sphere", [this]() { SlotAddCollisionSphere(); }, false,
                    false);
    AddRibbonButton(pRibbon, "wind", "Wind enabled (8)", [this]() { HandleKey(Qt::Key_8, false, false, false, false); },
                    false, false);
    m_pSeasonButton = AddRibbonButton(pRibbon, "edit_season_icon", "Season", [this]() { SlotSeason(); }, false, false);
}

CSeasonSelector* CTreeWindow::SeasonSelector()
{
    if (m_pSeasonSelector == nullptr)
    {
        QWidget* pParent = m_pSeasonButton;
        if (pParent == nullptr)
            pParent = m_pGLWidget;
        m_pSeasonSelector = new CSeasonSelector(pParent);
    }
    return m_pSeasonSelector;
}

void CTreeWindow::SlotSeason()
{
    CSeasonSelector* pSelector = SeasonSelector();
    const QPoint position = m_pSeasonButton != nullptr
                                ? m_pSeasonButton->mapToGlobal(m_pSeasonButton->rect().bottomLeft())
                                : QCursor::pos();
    pSelector->Popup(QString(), position);
}

void CTreeWindow::SlotSeasonMouse()
{
    SeasonSelector()->Popup(QStringLiteral("Season"), QCursor::pos());
}

void CTreeWindow::SetForceActionIcon(QAction* pAction, int32_t nKind)
{
    if (pAction != nullptr)
        pAction->setIcon(ToolIcon(nKind == CForceObject::FORCE_MESH ? "mesh_force" : "add_force"));
}

void CTreeWindow::UpdateWindowTitle()
{
    auto* pSub = FindAncestor<QMdiSubWindow>(m_pGLWidget);
    if (pSub == nullptr)
        return;
    std::string title = GetName();
    if (!title.empty() && title.back() == '*')
        title.pop_back();
    pSub->setWindowTitle(QString::fromStdString(title) + QStringLiteral("[*]"));
    pSub->setWindowModified(IsModified());
}

void CTreeWindow::ApplyViewCursor(EViewCursor eCursor)
{
    if (m_pGLWidget == nullptr)
        return;
    auto* pMain = dynamic_cast<CShellWindow*>(LumSysApp::GetInstance());
    switch (eCursor)
    {
    case EViewCursor::SizeAll:
        if (pMain != nullptr && pMain->GetSizeAllCursor() != nullptr)
            m_pGLWidget->setCursor(*pMain->GetSizeAllCursor());
        else
            m_pGLWidget->setCursor(Qt::SizeAllCursor);
        break;
    case EViewCursor::Rotate:
        if (pMain != nullptr && pMain->GetRotateCursor() != nullptr)
            m_pGLWidget->setCursor(*pMain->GetRotateCursor());
        else
            m_pGLWidget->setCursor(Qt::ClosedHandCursor);
        break;
    case EViewCursor::SplitHorizontal:
        m_pGLWidget->setCursor(Qt::SplitHCursor);
        break;
    case EViewCursor::SplitVertical:
        m_pGLWidget->setCursor(Qt::SplitVCursor);
        break;
    case EViewCursor::Arrow:
    default:
        m_pGLWidget->setCursor(Qt::ArrowCursor);
        break;
    }
}
