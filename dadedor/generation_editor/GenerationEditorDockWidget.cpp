/*
 * Hosts a generation editor in a dock panel and turns ribbon clicks and slot calls into calls on
 * that editor. CreateEditor has to run first, because the slots change nothing while m_pEditor is
 * null. It builds the editor, its display widget and the ribbon buttons, and UpdateToolbar then
 * sets the state of those buttons from the current document and the legacy generators found by the
 * editor. The commands themselves are carried out by the editor or the application; the panel
 * itself stores only the window orientation, through QSettings.
 */
#include "dadedor/generation_editor/GenerationEditorDockWidget.h"

#include <QtCore/QSettings>
#include <QtGui/QCursor>
#include <QtWidgets/QAction>
#include <QtWidgets/QLayout>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QVBoxLayout>

#include "dadedor/generation_editor/GenerationEditor.h"
#include "dadedor/tree_window/DisplaySystemGroupWidget.h"
#include "dadedor/tree_window/DisplaySystemWidget.h"
#include "lumcommon_source/LumSysApp.h"

CGenerationEditorDockWidget::CGenerationEditorDockWidget(QWidget* pParent) : QDockWidget(pParent) {}

// Builds the content once; a later call returns at once and ignores its arguments. The OpenGL
// format and the widget to share with are passed on to the display widget.
void CGenerationEditorDockWidget::CreateEditor(const QGLFormat& format, const QGLWidget* pShareWidget)
{
    if (m_pEditor != nullptr)
        return;
    auto* pContent = new QWidget(this);
    auto* pLayout = new QVBoxLayout(pContent);
    pLayout->setContentsMargins(0, 0, 0, 4);
    // Created before the display widget, whose constructor takes the editor as its first argument.
    m_pEditor = new CGenerationEditor();
    m_pDisplayWidget = new CDisplaySystemGroupWidget(m_pEditor, this, format, pShareWidget);
    m_pDisplayWidget->setAcceptDrops(true);
    m_pDisplayWidget->GlWidget()->setObjectName(QStringLiteral("GenerationEditorView"));
    // The OpenGL widget comes from the display widget, so the editor can be given its pointer only
    // after both exist.
    m_pEditor->m_pwGLWidget = m_pDisplayWidget->GlWidget();
    BuildToolbar(m_pDisplayWidget->Ribbon());
    // The buttons go into the ribbon, so the display widget's separate toolbar is not shown.
    m_pDisplayWidget->ToolBar()->hide();
    // Has to follow BuildToolbar, since buttons that are still null are skipped and would keep
    // their initial state.
    UpdateToolbar();
    pLayout->addWidget(m_pDisplayWidget, 0);
    setWidget(pContent);
}

// The ribbon becomes the button's parent and so owns it. The object name is the same for each
// button made here, so it can identify the group but not a single button.
QPushButton* CGenerationEditorDockWidget::AddButton(QWidget* pRibbon, const QString& text, const QString& icon,
                                                    const QString& tip)
{
    auto* pButton = new QPushButton(text, pRibbon);
    pButton->setObjectName(QStringLiteral("RibbonButton"));
    pButton->setIcon(QIcon(icon));
    pButton->setFlat(true);
    pButton->setCheckable(false);
    pButton->setToolTip(tip);
    // Without a layout the button is still created as a child of the ribbon, but nothing positions
    // it.
    if (pRibbon->layout() != nullptr)
        pRibbon->layout()->addWidget(pButton);
    return pButton;
}

void CGenerationEditorDockWidget::BuildToolbar(QWidget* pRibbon)
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    // Without an application the paths start at the working directory, so the second folder
    // becomes "./../app_data/Generation ToolBar/".
    const QString app = QString::fromStdString(pApp != nullptr ? pApp->GetApplicationFolder() : std::string("."));
    const QString treeIcons = app + QStringLiteral("/../app_data/Tree Window ToolBar/");
    const QString icons = app + QStringLiteral("/../app_data/Generation ToolBar/");
    m_pwAdd = AddButton(pRibbon, QStringLiteral("Add"), treeIcons + QStringLiteral("add_icon.png"),
                        QStringLiteral("Add geometry to the model based on a set of predefined templates.  Once a "
                                       "template has been added,\nselect any of the new generators to edit the "
                                       "model."));
    connect(m_pwAdd, &QPushButton::clicked, this, &CGenerationEditorDockWidget::slotAdd);
    m_pwActions = AddButton(pRibbon, QStringLiteral("Actions"), icons + QStringLiteral("actions.png"),
                            QStringLiteral("Click here for a menu of generator operations."));
    connect(m_pwActions, &QPushButton::clicked, this, &CGenerationEditorDockWidget::SlotActions);
    m_pwRandomize = AddButton(pRibbon, QStringLiteral("Randomize"), icons + QStringLiteral("randomize.png"),
                              QStringLiteral("Randomize the currently selected generators. The entire model will "
                                             "be randomized if none are selected."));
    connect(m_pwRandomize, &QPushButton::clicked, this, &CGenerationEditorDockWidget::slotRandomize);
    m_pwSimplify = AddButton(pRibbon, QStringLiteral("Simplify"), icons + QStringLiteral("simplify.png"),
                             QStringLiteral("Replace the selected generator and its descendants with images mapped "
                                            "to simple geometry.\nUse this tool to aggressively reduce polygon "
                                            "counts in the model."));
    connect(m_pwSimplify, &QPushButton::clicked, this, &CGenerationEditorDockWidget::SlotSimplify);
    // UpdateToolbar later changes only whether this button is enabled, not whether it is visible.
    m_pwSimplify->hide();
    m_pwUpgrade = AddButton(pRibbon, QStringLiteral("Upgrade"), icons + QStringLiteral("Upgrade.png"),
                            QStringLiteral("Replace old generators with their new, upgraded equivalents."));
    connect(m_pwUpgrade, &QPushButton::clicked, this, &CGenerationEditorDockWidget::SlotUpgrade);
    // Stays hidden until UpdateToolbar finds legacy generators in the model.
    m_pwUpgrade->hide();
}

// Has to be called again when the current document or its generators change, as the states are
// computed once per call. Buttons that do not exist yet are skipped, so it may also run before the
// ribbon is built.
void CGenerationEditorDockWidget::UpdateToolbar()
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    const bool bDocument = pApp != nullptr && pApp->GetCurrentTreeDocument() != nullptr;
    // The upgrade button is left out of this list because its state depends on the generators and
    // not merely on an open document.
    for (QPushButton* pButton : {m_pwAdd, m_pwActions, m_pwRandomize, m_pwSimplify})
        if (pButton != nullptr)
            pButton->setEnabled(bDocument);
    if (m_pwUpgrade == nullptr)
        return;
    if (m_pEditor == nullptr)
    {
        m_pwUpgrade->hide();
        return;
    }
    bool bSpine = false, bLeaf = false;
    const bool bLegacy = m_pEditor->HasLegacyGenerators(bSpine, bLeaf);
    // Visibility follows the return value, while the enabled state follows the two flags filled by
    // reference.
    m_pwUpgrade->setVisible(bLegacy);
    m_pwUpgrade->setEnabled(bSpine || bLeaf);
}

void CGenerationEditorDockWidget::slotZoomAll()
{
    if (m_pEditor != nullptr)
        m_pEditor->ZoomAll();
}

// Renaming goes through the application instead of the editor, which is tested here only to
// confirm that the panel has been set up.
void CGenerationEditorDockWidget::slotRename()
{
    if (m_pEditor != nullptr)
        if (LumSysApp* pApp = LumSysApp::GetInstance())
            pApp->RenameSelected();
}

void CGenerationEditorDockWidget::slotArrange()
{
    if (m_pEditor != nullptr)
        m_pEditor->Arrange();
}

void CGenerationEditorDockWidget::slotRandomize()
{
    if (m_pEditor != nullptr)
        m_pEditor->SlotRandomize();
}

void CGenerationEditorDockWidget::slotReset()
{
    // Clearing edits needs a model as well as an editor, so both are tested before the call.
    if (m_pEditor != nullptr && m_pEditor->GetTreeModel() != nullptr)
        m_pEditor->SlotClearNodeEdits();
}

void CGenerationEditorDockWidget::slotAdd()
{
    if (m_pEditor != nullptr)
        m_pEditor->ShowTemplateMenu();
}

void CGenerationEditorDockWidget::slotTarget()
{
    if (m_pEditor != nullptr && m_pEditor->GetTreeModel() != nullptr)
        m_pEditor->SlotTarget();
}

void CGenerationEditorDockWidget::slotLock()
{
    if (m_pEditor != nullptr && m_pEditor->GetTreeModel() != nullptr)
        m_pEditor->SlotToggleLock();
}

void CGenerationEditorDockWidget::slotDelete()
{
    // Uses the same method as the editor's own delete command, so the Tree generator is kept here
    // too.
    if (m_pEditor != nullptr)
        m_pEditor->DeleteSelected();
}

void CGenerationEditorDockWidget::slotToggleVisibility()
{
    if (m_pEditor != nullptr)
        m_pEditor->ToggleVisibilitySelected();
}

// Three choices are held in two flags. Automatic takes precedence, and m_bLandscape tells
// landscape from portrait only when it is off, which is why the check marks are decided in that
// order.
void CGenerationEditorDockWidget::SlotWindowLayout()
{
    QMenu menu;
    QAction* pPortrait = menu.addAction(QStringLiteral("Portrait"));
    QAction* pLandscape = menu.addAction(QStringLiteral("Landscape"));
    QAction* pAutomatic = menu.addAction(QStringLiteral("Automatic"));
    for (QAction* pAction : {pPortrait, pLandscape, pAutomatic})
        pAction->setCheckable(true);
    if (m_pEditor != nullptr)
    {
        if (m_pEditor->m_bAutoLandscape)
            pAutomatic->setChecked(true);
        else if (m_pEditor->m_bLandscape)
            pLandscape->setChecked(true);
        else
            pPortrait->setChecked(true);
    }
    // Returns null when the menu is dismissed. No branch below matches then, so the flags keep
    // their values, but the settings are still written and the view is zoomed again.
    QAction* pChosen = menu.exec(QCursor::pos());
    if (m_pEditor == nullptr)
        return;
    if (pChosen == pAutomatic)
        m_pEditor->m_bAutoLandscape = true;
    else if (pChosen == pPortrait)
        m_pEditor->m_bLandscape = m_pEditor->m_bAutoLandscape = false;
    else if (pChosen == pLandscape)
    {
        m_pEditor->m_bAutoLandscape = false;
        m_pEditor->m_bLandscape = true;
    }
    QSettings settings;
    settings.setValue(QStringLiteral("preferences/generation_editor_landscape"), m_pEditor->m_bLandscape);
    settings.setValue(QStringLiteral("preferences/generation_editor_auto_landscape"), m_pEditor->m_bAutoLandscape);
    // Set ahead of the redraw request, so that the flag is already in place when the view is next
    // drawn.
    m_pEditor->m_bZoomAllPending = true;
    m_pEditor->RequestRedraw();
}

void CGenerationEditorDockWidget::SlotSimplify()
{
    if (m_pEditor != nullptr)
        m_pEditor->SlotSimplify();
}

void CGenerationEditorDockWidget::SlotActions()
{
    // The editor decides which menu appears: the one for the selection, or the background menu
    // when no generator is selected.
    if (m_pEditor != nullptr)
        m_pEditor->ShowActionsMenu();
}

void CGenerationEditorDockWidget::SlotUpgrade()
{
    if (m_pEditor != nullptr)
        m_pEditor->SlotUpgradeLegacyGenerators();
}
