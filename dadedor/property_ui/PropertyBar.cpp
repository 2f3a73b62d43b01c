/*
 * Shows the properties of the selected objects as rows of editors, or a page of big buttons when
 * nothing is selected. BuildFilterTabs() takes a selection, rebuilds the tab buttons and derives
 * the filter string from the chosen tab; CollectSharedProperties() then turns selection and filter
 * into rows, which GetOrCreateRow() arranges as a tree by their paths. A click on a tab, a typed
 * filter or a toggled option changes its piece of state and runs the collection again. The button
 * slots work on the current document or hand over to the shell window.
 */
#include "dadedor/property_ui/PropertyBar.h"

#include <QtCore/QEvent>
#include <QtCore/QSettings>
#include <QtWidgets/QAction>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QVBoxLayout>

#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/property_ui/FlowLayout.h"
#include "dadedor/property_ui/MessagePane.h"
#include "dadedor/property_ui/PropertyBinding.h"
#include "dadedor/property_ui/ScrollableToolbox.h"
#include "dadedor/property_ui/StiNumber.h"
#include "dadedor/property_ui/StiRows.h"
#include "dadedor/property_ui/StiSpline.h"
#include "dadedor/property_ui/VarianceSettingsDialog.h"
#include "dadedor/shell_interface/ShellWindow.h"
#include "dadedor/scene_objects/Light.h"
#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/wind/Fan.h"
#include "lumcommon_source/LumPropertyContainer.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

// Null when there is no application object or when it is not a CShellWindow, so callers test the
// result before using it.
CShellWindow* Window()
{
    return dynamic_cast<CShellWindow*>(LumSysApp::GetInstance());
}

CTreeDocument* CurrentDocument()
{
    CShellWindow* pWindow = Window();
    return pWindow != nullptr ? pWindow->FindCurrentTreeWindow() : nullptr;
}

struct SBigButton
{
    // Index into kBoxes, and into the matching arrays of group boxes and grids in the constructor.
    int m_nBox;
    int m_nRow, m_nColumn, m_nColumnSpan;
    const char* m_pszText;
    const char* m_pszIcon;
    // A SLOT() signature, which connect() looks up at run time: a slot renamed without changing
    // its entry still compiles, but its button does nothing.
    const char* m_pszSlot;
};

// The order matters: the constructor keeps box 0 as m_pwEditBox and box 1 as m_pwActionsBox, the
// two that are disabled without a document. The texts also form the object names, such as
// "EditBox".
const char* const kBoxes[] = {"Edit", "Actions", "File", "Help"};

// Box, row, column and column span come first. A span of -1 lets QGridLayout stretch the button to
// the last column.
const SBigButton kBigButtons[] = {
    {0, 0, 0, 1, "Wind", "unselected_fan.png", SLOT(SlotEditWindProperties())},
    {0, 0, 1, 1, "Lighting", "unselected_light.png", SLOT(SlotEditLightProperties())},
    {0, 1, 0, 1, "Global properties", "unselected_tree.png", SLOT(SlotEditModelProperties())},
    {0, 1, 1, 1, "Window properties", "unselected_window.png", SLOT(SlotEditWindowProperties())},
    {1, 0, 0, 1, "Wind wizard...", "unselected_wind_wizard.png", SLOT(SlotWindWizard())},
    {1, 0, 1, 1, "Compute AO", "unselected_ao.png", SLOT(SlotAO())},
    {1, 1, 0, 1, "Randomize", "unselected_randomize.png", SLOT(SlotRandomize())},
    {1, 1, 1, 1, "Export...", "unselected_export.png", SLOT(SlotExport())},
    {2, 0, 0, 1, "New...", "unselected_new.png", SLOT(SlotNew())},
    {2, 0, 1, 1, "Open...", "unselected_open.png", SLOT(SlotOpen())},
    {2, 2, 0, -1, "Browse samples...", "unselected_browse.png", SLOT(SlotBrowseSamples())},
    {3, 0, 0, 1, "Documentation...", "unselected_documentation.png", SLOT(SlotDocumentation())},
    {3, 0, 1, 1, "Video tutorials...", "unselected_video_tutorials.png", SLOT(SlotSimpleVideoTutorials())},
    {3, 2, 0, 1, "Forum...", "unselected_forum.png", SLOT(SlotForum())},
    {3, 2, 1, 1, "Shop for models...", "unselected_shop.png", SLOT(SlotShop())},
};

// Deselects everything, then selects one object of the current model; the next idle pass
// shows its properties.
void SelectOnly(LumSandboxIcon* (*fnPick)(CTreeModel&))
{
    CShellWindow* pWindow = Window();
    if (pWindow == nullptr)
        return;
    // The old selection goes before the document is looked up, so it is cleared even when there is
    // no document.
    pWindow->SelectAll(false);
    CTreeDocument* pDocument = CurrentDocument();
    if (pDocument == nullptr)
        return;
    // The pick may return null; then nothing is selected, but the scene is still told of the
    // deselection.
    if (LumSandboxIcon* pObject = fnPick(pDocument->GetModel()))
        pObject->SetSelected(true);
    pWindow->SceneChanged();
}

// The factory that GetOrCreateRow() hands to the toolbox. Plain, like a class without a case of
// its own, ends at the base row below the switch.
CStiProperty* MakeRow(ERowClass eClass)
{
    switch (eClass)
    {
    case ERowClass::MultiGroup: return new CStiMultiGroup;
    case ERowClass::Spline: return new CStiSpline;
    case ERowClass::Button: return new CStiButton;
    case ERowClass::Checkbox: return new CStiCheckbox;
    case ERowClass::Number: return new CStiNumber;
    case ERowClass::String: return new CStiString;
    case ERowClass::Color: return new CStiColor;
    case ERowClass::Plain: break;
    }
    return new CStiProperty;
}

} // namespace

CPropertyBar::CPropertyBar(QWidget* pParent) : QDockWidget(pParent)
{
    setWindowTitle(QStringLiteral("Properties"));
    resize(400, 500);
    setFocusPolicy(Qt::StrongFocus);

    auto* pMain = new QWidget(this);
    pMain->setObjectName(QStringLiteral("PropertyBarContents"));
    pMain->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    pMain->setContentsMargins(3, 0, 3, 0);
    auto* pMainLayout = new QVBoxLayout(pMain);
    pMainLayout->setSpacing(0);
    pMainLayout->setContentsMargins(0, 0, 0, 0);
    setWidget(pMain);

    m_pwInfoSplitter = new QSplitter(Qt::Vertical, pMain);
    m_pwInfoSplitter->setObjectName(QStringLiteral("InfoSplitter"));
    pMainLayout->addWidget(m_pwInfoSplitter);
    m_pwMessagePane = new CMessagePane(m_pwInfoSplitter);
    m_pwMessagePane->setObjectName(QStringLiteral("MessagePane"));
    m_pwMessagePane->hide();
    auto* pContainer = new QWidget(m_pwInfoSplitter);
    pContainer->setObjectName(QStringLiteral("RowsContainer"));
    m_pwInfoSplitter->addWidget(m_pwMessagePane);
    m_pwInfoSplitter->addWidget(pContainer);
    // The message pane starts with no height, which ShowMessagePane() and eventFilter() read as
    // collapsed. Only this first pane may collapse; the rows below it may not.
    m_pwInfoSplitter->setSizes({0, 100});
    m_pwInfoSplitter->setCollapsible(0, true);
    m_pwInfoSplitter->setCollapsible(1, false);
    // Handle 1 lies between the two panes. The filter lets eventFilter() see double clicks on it.
    if (QSplitterHandle* pHandle = m_pwInfoSplitter->handle(1))
        pHandle->installEventFilter(this);

    auto* pContainerLayout = new QVBoxLayout(pContainer);
    pContainerLayout->setSpacing(0);
    pContainerLayout->setContentsMargins(0, 0, 0, 0);
    m_pwFilterTabs = new QWidget(pContainer);
    m_pwFilterTabs->setObjectName(QStringLiteral("FilterTabs"));
    // BuildFilterTabs() reaches this layout again through m_pwFilterTabs->layout().
    new CFlowLayout(m_pwFilterTabs, 2, 2, 2);
    m_pwFilterTabs->hide();
    m_pFilterButtons = new QButtonGroup(this);
    // Exclusive, so checking one tab unchecks the one before it.
    m_pFilterButtons->setExclusive(true);
    m_pwToolbox = new CScrollableToolbox(pContainer);
    m_pwToolbox->setFrameShape(QFrame::NoFrame);
    m_pwToolbox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    m_pwToolbox->setObjectName(QStringLiteral("Toolbox"));
    connect(m_pwToolbox, &CScrollableToolbox::BindingsDropped, this, &CPropertyBar::BindingsDropped);

    // The page of big buttons scrolls in a dock too small for it, rather than make the dock
    // (and the window) taller than the saved size or squash its buttons below their text.
    auto* pSimpleScroll = new QScrollArea(pContainer);
    pSimpleScroll->setObjectName(QStringLiteral("SimpleWidget"));
    pSimpleScroll->setFrameShape(QFrame::NoFrame);
    pSimpleScroll->setWidgetResizable(true);
    pSimpleScroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    pSimpleScroll->viewport()->setAutoFillBackground(false);
    m_pwSimpleWidget = pSimpleScroll;
    auto* pPage = new QWidget(pSimpleScroll);
    pPage->setObjectName(QStringLiteral("SimplePage"));
    pPage->setAutoFillBackground(false);
    pPage->setContentsMargins(0, 0, 0, 0);
    auto* pPageLayout = new QVBoxLayout(pPage);
    QGridLayout* apGrids[4] = {};
    QGroupBox* apBoxes[4] = {};
    for (int i = 0; i < 4; ++i)
    {
        apBoxes[i] = new QGroupBox(QString::fromUtf8(kBoxes[i]), pPage);
        apBoxes[i]->setObjectName(QString::fromUtf8(kBoxes[i]) + QStringLiteral("Box"));
        apGrids[i] = new QGridLayout(apBoxes[i]);
        pPageLayout->addWidget(apBoxes[i]);
    }
    // The expanding spacer takes the spare height, so that the boxes stay together at the top of
    // the page.
    pPageLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    LumSysApp* pApp = LumSysApp::GetInstance();
    const QString folder = QString::fromStdString((pApp != nullptr ? pApp->GetApplicationFolder() : std::string()) +
                                                  "/../app_data/Property Bar/");
    for (const SBigButton& big : kBigButtons)
    {
        auto* pButton = new QPushButton(QString::fromUtf8(big.m_pszText), apBoxes[big.m_nBox]);
        pButton->setObjectName(QStringLiteral("SimpleModeButton"));
        pButton->setIconSize(QSize(22, 25));
        pButton->setIcon(QIcon(folder + QString::fromUtf8(big.m_pszIcon)));
        connect(pButton, SIGNAL(clicked()), this, big.m_pszSlot);
        apGrids[big.m_nBox]->addWidget(pButton, big.m_nRow, big.m_nColumn, 1, big.m_nColumnSpan);
    }
    m_pwEditBox = apBoxes[0];
    m_pwActionsBox = apBoxes[1];
    // QScrollArea needs the page to have its layout before setWidget(), so this comes after the
    // boxes and buttons are in place.
    pSimpleScroll->setWidget(pPage);

    // The tabs keep their own height. The toolbox and the button page have the same stretch, and
    // whichever of them is visible gets the rest, as CollectSharedProperties() hides the other.
    pContainerLayout->addWidget(m_pwFilterTabs, 0);
    pContainerLayout->addWidget(m_pwToolbox, 1);
    pContainerLayout->addWidget(m_pwSimpleWidget, 1);

    m_pwToolbox->hide();
    // Both boxes stay disabled until CollectSharedProperties() runs with an empty selection and
    // finds a current document.
    m_pwEditBox->setEnabled(false);
    m_pwActionsBox->setEnabled(false);
}

// The variance popup is reached through a global and not through a member of this bar, so it is
// closed here explicitly.
CPropertyBar::~CPropertyBar()
{
    if (g_pVarianceSettingsPopup != nullptr)
        g_pVarianceSettingsPopup->hide();
}

// ---- binding ----

void CPropertyBar::BindingsDropped()
{
    // A bound property died: the toolbox has let go of every row already; the popups that
    // edit bound properties close, and the rows come back at the next idle pass.
    m_mapRows.clear();
    if (g_pVarianceSettingsPopup != nullptr)
        g_pVarianceSettingsPopup->hide();
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        pApp->RequestPropertyBarRefresh(true, false);
}

// Rebuilds all rows from m_vSelectedPlugins and m_strFilter. Both must be up to date before the
// call, which is why the callers set them first. Each run also ends variance mode.
void CPropertyBar::CollectSharedProperties()
{
    m_pwToolbox->Clear();
    s_bVarianceMode = false;
    // The optional callback gets the selection before it is tested, so a selection that it empties
    // takes the branch for nothing selected.
    if (m_fnPruneSelection)
        m_fnPruneSelection(m_vSelectedPlugins);
    if (m_vSelectedPlugins.empty())
    {
        m_pwToolbox->Clear();
        m_pwToolbox->hide();
        m_pwMessagePane->hide();
        // With nothing selected, the Edit and Actions boxes follow whether a document is open;
        // this is the place where they are enabled again.
        const bool bDocument = CurrentDocument() != nullptr;
        m_pwEditBox->setEnabled(bDocument);
        m_pwActionsBox->setEnabled(bDocument);
        m_pwSimpleWidget->show();
    }
    else
    {
        if (!m_pwToolbox->isVisible())
            m_pwToolbox->show();
        ShowMessagePane(false);
        m_pwSimpleWidget->hide();
    }
    std::vector<SSharedRow> vRows;
    // Each resulting row has one path and the properties that share it, one editor thus standing
    // for several objects.
    CollectSharedRows(m_vSelectedPlugins, m_strFilter, vRows);
    m_mapRows.clear();
    for (const SSharedRow& row : vRows)
    {
        // The first property decides the kind of editor for the whole row, so a row must hold at
        // least one. SetProperties() then binds all of them.
        CStiProperty* pRow = GetOrCreateRow(row.m_strPath, row.m_vProperties.front());
        pRow->SetProperties(row.m_vProperties);
    }
    m_pwToolbox->viewport()->update();
}

// Returns the row for a path and makes missing parents on the way. For "A:B:C" it splits at the
// last colon, calls itself for "A:B" and, through that, for "A", and then adds a row labelled "C"
// under "A:B". A later "A:B:D" finds "A:B" in the map and becomes its second child.
CStiProperty* CPropertyBar::GetOrCreateRow(const std::string& path, LumProperty* pProperty)
{
    auto it = m_mapRows.find(path);
    if (it != m_mapRows.end())
        return it->second;
    const size_t nColon = path.rfind(':');
    CStiProperty* pParent = nullptr;
    std::string label = path;
    if (nColon != std::string::npos)
    {
        // A parent made here has no property, so its class is the one RowClassFor() gives for
        // null. If its path turns up later with properties of its own, the caller gets this same
        // row back and binds them to it.
        pParent = GetOrCreateRow(path.substr(0, nColon), nullptr);
        label = path.substr(nColon + 1);
    }
    const ERowClass eClass = RowClassFor(pProperty);
    // The toolbox gets the class name together with the factory, so MakeRow() runs only if the
    // toolbox calls it. The cast relies on a row acquired under one of these names being a
    // CStiProperty.
    auto* pRow = static_cast<CStiProperty*>(
        m_pwToolbox->AcquireRow(RowClassName(eClass), [eClass]() -> CScrollableToolboxItem* { return MakeRow(eClass); }));
    pRow->m_strLabel = QString::fromStdString(label);
    m_mapRows[path] = pRow;
    if (pParent != nullptr)
        pParent->AddChild(pRow);
    else
        m_pwToolbox->AddItem(pRow);
    return pRow;
}

// Takes over a new selection: tabs first, then the filter, then the rows, then the title. The
// filter comes from the chosen tab, so a text set through SetFilterText() does not survive this
// call.
void CPropertyBar::BuildFilterTabs(const std::vector<LumPropertyContainer*>& vSelection, bool bForce)
{
    // Compared before the member is overwritten below. The vectors must match in order as well, so
    // the same objects in another order count as a change.
    const bool bChanged = vSelection != m_vSelectedPlugins;
    m_vSelectedPlugins = vSelection;
    m_strSelectionType = SelectionTypeName(vSelection);

    // The click() further down would otherwise run FilterTabChanged(), which would store the
    // preselected tab as if the user had chosen it and collect the rows once more than needed.
    disconnect(m_pFilterButtons, SIGNAL(buttonClicked(int)), this, SLOT(FilterTabChanged(int)));
    SelectionPropertyGroups(vSelection, m_vPropertyGroups);
    if (m_vPropertyGroups.empty())
    {
        m_pwFilterTabs->hide();
        m_strFilter.clear();
    }
    else
    {
        // buttons() returns a list of its own, so removing buttons from the group does not disturb
        // the loop.
        for (QAbstractButton* pButton : m_pFilterButtons->buttons())
        {
            m_pFilterButtons->removeButton(pButton);
            delete pButton;
        }
        auto addButton = [this](const QString& text, const QString& icon, int nId) {
            auto* pButton = new QPushButton(text, this);
            pButton->setCheckable(true);
            pButton->setFixedHeight(16);
            pButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            pButton->setObjectName(QStringLiteral("FilterButton"));
            if (!icon.isEmpty())
                pButton->setIcon(QIcon(icon));
            m_pFilterButtons->addButton(pButton, nId);
            m_pwFilterTabs->layout()->addWidget(pButton);
        };
        // Id 0 is the tab without a filter, and group k gets id k + 1. FilterTabChanged() and
        // ShowPropertyGroup() rely on this offset.
        addButton(QStringLiteral(" All "), QString(), 0);
        LumSysApp* pApp = LumSysApp::GetInstance();
        const std::string folder = (pApp != nullptr ? pApp->GetApplicationFolder() : std::string()) + "/../app_data/Property Bar/";
        for (size_t k = 0; k < m_vPropertyGroups.size(); ++k)
        {
            const SPropertyGroup& group = m_vPropertyGroups[k];
            addButton(QString::fromStdString(group.m_sTabName),
                      group.m_sIcon.empty() ? QString() : QString::fromStdString(folder + group.m_sIcon),
                      static_cast<int>(k) + 1);
        }
        // Result 0 means the " All " tab and an empty filter; result 3 means the third group, at
        // index 2. The click then only makes the button look chosen, since the filter is already
        // set and the slot is disconnected.
        const int nChosen = ChooseFilterTab(m_vPropertyGroups, m_mapRememberedTabs, m_strSelectionType);
        m_strFilter = nChosen > 0 ? m_vPropertyGroups[static_cast<size_t>(nChosen - 1)].m_sPrefixes : std::string();
        if (QAbstractButton* pChosen = m_pFilterButtons->button(nChosen))
            pChosen->click();
        m_pwFilterTabs->show();
    }
    // Connected again only after the preselecting click; from here on a click comes from the user
    // or from ShowPropertyGroup().
    connect(m_pFilterButtons, SIGNAL(buttonClicked(int)), this, SLOT(FilterTabChanged(int)));
    // Both pages are shown for the moment, and CollectSharedProperties() hides the one that does
    // not fit the selection.
    m_pwToolbox->show();
    m_pwSimpleWidget->show();
    CollectSharedProperties();

    // An empty selection resets the title to the plain one. Otherwise the title is rebuilt only
    // for a changed selection or when the caller forces it.
    if (vSelection.empty())
    {
        setWindowTitle(QString::fromStdString(m_strTitle));
        m_pwToolbox->Clear();
    }
    else if (bChanged || bForce)
    {
        if (bChanged)
            s_bVarianceMode = false;
        setWindowTitle(QString::fromStdString(SelectionTitle(m_strTitle, vSelection)));
    }
}

void CPropertyBar::FilterTabChanged(int iIndex)
{
    // The choice is remembered per selection type, so selecting another kind of object and coming
    // back can bring up the same tab. The tab without a filter is stored as "ALL".
    if (iIndex <= 0)
    {
        m_mapRememberedTabs[m_strSelectionType] = "ALL";
        m_strFilter.clear();
    }
    else if (static_cast<size_t>(iIndex) <= m_vPropertyGroups.size())
    {
        const SPropertyGroup& group = m_vPropertyGroups[static_cast<size_t>(iIndex - 1)];
        m_mapRememberedTabs[m_strSelectionType] = group.m_sTabName;
        m_strFilter = group.m_sPrefixes;
    }
    // An id beyond the groups leaves filter and memory as they are, but the view still scrolls to
    // the top and the rows are collected again.
    ScrollToTop();
    CollectSharedProperties();
}

void CPropertyBar::ScrollToTop()
{
    m_pwToolbox->ScrollToItem(nullptr, false);
}

// Replaces the filter of the current tab without touching the checked button or the remembered
// tab. The next click on a tab overwrites the text again.
void CPropertyBar::SetFilterText(const std::string& text)
{
    m_strFilter = text;
    ScrollToTop();
    CollectSharedProperties();
}

void CPropertyBar::FilterChange(QString strText)
{
    SetFilterText(strText.toStdString());
}

void CPropertyBar::ShowPropertyGroup(const std::string& path)
{
    // An empty path only removes the highlight; tabs, filter and scroll position stay.
    if (path.empty())
    {
        m_pwToolbox->m_pHighlighted = nullptr;
        m_pwToolbox->viewport()->update();
        return;
    }
    // Asking for the same path twice in a row leaves the tabs alone and only scrolls to it again.
    if (path != m_strShownPath)
    {
        for (size_t k = 0; k < m_vPropertyGroups.size(); ++k)
        {
            const CPathFilter filter(m_vPropertyGroups[k].m_sPrefixes);
            if (path.find("Reserved:") == std::string::npos && (m_strFilter.empty() || filter.Matches(path)))
                if (QAbstractButton* pButton = m_pFilterButtons->button(static_cast<int>(k) + 1))
                    pButton->click();
        }
    }
    // Has to follow the clicks: each one runs FilterTabChanged() at once, which scrolls to the top
    // and replaces the rows, so an earlier scroll would be lost.
    m_pwToolbox->ScrollToPath(QString::fromStdString(path));
    m_strShownPath = path;
}

// Lays the existing rows out again instead of collecting them, because CollectSharedProperties()
// would set the mode back to false.
void CPropertyBar::VarianceMode(bool bState)
{
    s_bVarianceMode = bState;
    m_pwToolbox->Relayout();
}

void CPropertyBar::SlotToggleSliders(bool bOn)
{
    // ToggleUseSliders() takes no target state, so it is called only when the current state
    // differs from bOn; otherwise a repeated signal would turn the option the wrong way.
    LumSysApp* pApp = LumSysApp::GetInstance();
    if (pApp == nullptr || pApp->GetUseSliders() == bOn)
        return;
    pApp->ToggleUseSliders();
    CollectSharedProperties();
}

void CPropertyBar::RefreshToolbox()
{
    m_pwToolbox->Relayout();
}

void CPropertyBar::RefreshMessagePane()
{
    if (m_fnPruneSelection)
        m_fnPruneSelection(m_vSelectedPlugins);
    if (m_vSelectedPlugins.empty())
    {
        // Refilling with the empty selection updates the pane's contents without showing it,
        // whereas ShowMessagePane() would make it visible.
        m_pwMessagePane->Refill(m_vSelectedPlugins);
        return;
    }
    // A warning that a compute brings opens the pane, as one found on selecting does.
    ShowMessagePane(false);
}

void CPropertyBar::ShowMessagePane(bool bHide)
{
    if (bHide)
    {
        m_pwMessagePane->hide();
        return;
    }
    // Shown before the sizes are read, because QSplitter reports 0 for a hidden widget and the
    // pane would pass for collapsed.
    m_pwMessagePane->show();
    const int nResult = m_pwMessagePane->Refill(m_vSelectedPlugins);
    const QList<int> sizes = m_pwInfoSplitter->sizes();
    // Result 1 opens the pane only if it is collapsed, so a height that the user has dragged
    // stays. Result 2 collapses it, and any other result leaves the sizes alone. The numbers act
    // as proportions: {200, 1000} in a splitter 600 high gives about 100 and 500.
    if (nResult == 1 && !sizes.isEmpty() && sizes.front() == 0)
        m_pwInfoSplitter->setSizes({200, 1000});
    else if (nResult == 2)
        m_pwInfoSplitter->setSizes({0, 100});
}

bool CPropertyBar::HasControlPointSelected() const
{
    // Control points are not part of the scene objects yet: no selection holds one.
    return false;
}

void CPropertyBar::SetGroupStacking(bool bOn)
{
    m_pwToolbox->SetGroupStacking(bOn);
}

bool CPropertyBar::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    // A double click on the handle switches between collapsed and the same 200 to 1000 split that
    // ShowMessagePane() uses. Returning true keeps the event from the handle itself.
    if (pWatched == m_pwInfoSplitter->handle(1) && pEvent->type() == QEvent::MouseButtonDblClick)
    {
        const QList<int> sizes = m_pwInfoSplitter->sizes();
        if (!sizes.isEmpty() && sizes.front() != 0)
            m_pwInfoSplitter->setSizes({0, 100});
        else
            m_pwInfoSplitter->setSizes({200, 1000});
        return true;
    }
    return QDockWidget::eventFilter(pWatched, pEvent);
}

// ---- the big buttons and the other slots ----

void CPropertyBar::Prefs()
{
    if (CShellWindow* pWindow = Window())
        pWindow->slotPreferences(2);
}

void CPropertyBar::SlotModeChanged(int nMode)
{
    QSettings settings;
    // Mode 0 is stored as true, any other mode as false. The setting is written before the
    // refreshes below, so that code reading it there finds the new value.
    settings.setValue(QStringLiteral("preferences/m_bBasicMode"), nMode == 0);
    if (CShellWindow* pWindow = Window())
    {
        pWindow->SceneChanged();
        pWindow->RequestPropertyBarRefresh(true, false);
    }
    CollectSharedProperties();
}

void CPropertyBar::SlotEditWindowProperties()
{
    if (CShellWindow* pWindow = Window())
        pWindow->ShowPropertyBar();
}

void CPropertyBar::SlotEditModelProperties()
{
    // SelectOnly() takes a plain function pointer, so this lambda and the two like it below must
    // not capture anything.
    SelectOnly([](CTreeModel& model) -> LumSandboxIcon* { return model.FindTreeGenerator(); });
}

void CPropertyBar::SlotEditWindProperties()
{
    SelectOnly([](CTreeModel& model) -> LumSandboxIcon* { return model.GetFan(); });
}

void CPropertyBar::SlotEditLightProperties()
{
    SelectOnly([](CTreeModel& model) -> LumSandboxIcon* { return model.GetLight(); });
}

void CPropertyBar::SlotWindWizard()
{
    // Does nothing without a document or when its model has no fan.
    if (CTreeDocument* pDocument = CurrentDocument())
        if (CFan* pFan = pDocument->GetModel().GetFan())
            pFan->RunWindWizard();
}

void CPropertyBar::SlotAO()
{
    if (CShellWindow* pWindow = Window())
        pWindow->SlotComputeAmbientOcclusion();
}

void CPropertyBar::SlotRandomize()
{
    // Tests for a document itself, because the Actions box is enabled or disabled only when the
    // rows are collected and may lag behind a closed document.
    if (CTreeDocument* pDocument = CurrentDocument())
        pDocument->GetModel().RandomizeGenerators(false, nullptr);
    else
        QMessageBox::information(this, QStringLiteral("No Tree Model Open"),
                                 QStringLiteral("There is currently no tree model open to randomize.  Please use the "
                                                "'Open a sample tree' button above to open a model."));
}

void CPropertyBar::SlotExport()
{
    // The main window's export-to-game action: "&Export mesh..." while no game exporter is
    // registered.
    if (CShellWindow* pWindow = Window())
        if (QAction* pAction = pWindow->GameExportAction())
            pAction->trigger();
}

// This slot and those after it pass the click straight to the shell window, and do nothing when
// Window() returns null.
void CPropertyBar::SlotNew()
{
    if (CShellWindow* pWindow = Window())
        pWindow->fileNew();
}

void CPropertyBar::SlotOpen()
{
    if (CShellWindow* pWindow = Window())
        pWindow->fileOpen();
}

void CPropertyBar::SlotBrowseSamples()
{
    if (CShellWindow* pWindow = Window())
        pWindow->BrowseSamples();
}

void CPropertyBar::SlotDocumentation()
{
    if (CShellWindow* pWindow = Window())
        pWindow->Help();
}

void CPropertyBar::SlotSimpleVideoTutorials()
{
    if (CShellWindow* pWindow = Window())
        pWindow->SlotVideoTutorials();
}

void CPropertyBar::SlotForum()
{
    // The Forum button has no call of its own in the shell window; it uses the web site one.
    if (CShellWindow* pWindow = Window())
        pWindow->SlotWebSite();
}

void CPropertyBar::SlotShop()
{
    if (CShellWindow* pWindow = Window())
        pWindow->SlotShopForTrees();
}
