/*
 * Lets the user browse folders and pick one file, and keeps bookmarks, recent folders and view
 * settings for the next time. Clicks and typed paths go through the two CurrentClicked overloads,
 * which either enter a folder or accept a file. ChangeDir is the one place that brings tree, path
 * field, view, scroll bar and buttons in line; it leaves the history to its callers, which record
 * the old folder first. Reloads take the folder from the tree's selection. Saved settings are
 * restored before the signals are connected, so that restoring them triggers no reload.
 */
#include "dadedor/dialogs/OpenDialog.h"

#include <algorithm>

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QMimeData>
#include <QtCore/QSettings>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QFileSystemModel>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QShortcut>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeView>
#include <QtWidgets/QVBoxLayout>

#include "dadedor/dialogs/DirectoryView.h"
#include "dadedor/property_ui/ClickSlider.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

QString AppFolder()
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    return pApp != nullptr ? QString::fromStdString(pApp->GetApplicationFolder()) : QString();
}

QString PictureFolder() { return AppFolder() + QStringLiteral("/../app_data/FileDialog/"); }

QIcon Picture(const char* pszName)
{
    const QString path = PictureFolder() + QLatin1String(pszName);
    // A missing picture gives a null icon, so the button falls back to its text.
    return QFileInfo::exists(path) ? QIcon(path) : QIcon();
}

QToolButton* ToolButton(const QString& text, const QString& tip, const char* pszIcon, const char* pszName, QWidget* pParent)
{
    auto* pButton = new QToolButton(pParent);
    pButton->setObjectName(QString::fromLatin1(pszName));
    pButton->setText(text);
    pButton->setToolTip(tip);
    pButton->setStatusTip(tip);
    if (pszIcon != nullptr)
        pButton->setIcon(Picture(pszIcon));
    return pButton;
}

QGroupBox* Group(const QString& title, QWidget* pParent)
{
    // The callers add their content through layout(), so the group must leave here with its layout
    // installed.
    auto* pGroup = new QGroupBox(title, pParent);
    auto* pLayout = new QVBoxLayout(pGroup);
    pLayout->setSpacing(2);
    pLayout->setContentsMargins(2, 2, 2, 2);
    return pGroup;
}

// The folder, or where it is gone (a model's texture folder moved away) its nearest parent that
// exists.
QString ExistingFolder(const QString& folder)
{
    // An empty path is passed on as it is, because making it absolute would turn it into the
    // working directory.
    if (folder.isEmpty() || QFileInfo(folder).isDir())
        return folder;
    QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    // With only "/a" left of "/a/b/c", the loop goes through "/a/b" and stops at "/a".
    while (!QFileInfo(path).isDir())
    {
        const QString up = QFileInfo(path).path();
        // A root is its own parent. Without this test a path on a drive that is gone would loop
        // forever; in that case the missing root itself is returned.
        if (up == path)
            break;
        path = up;
    }
    return path;
}

}  // namespace

COpenDialog::COpenDialog(const QString& caption, const QString& filter, const QString& folder, QWidget* pParent)
    : QDialog(pParent, Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint),
      m_strFilter(filter)
{
    setObjectName(QStringLiteral("COpenDialog"));
    setWindowModality(Qt::ApplicationModal);
    resize(1000, 750);
    setWindowTitle(caption);
    // Gathers the folder tree's load signals, so that a burst of them leads to one reload of the
    // view.
    m_pReloadTimer = new QTimer(this);
    m_pReloadTimer->setSingleShot(true);
    m_pReloadTimer->setInterval(500);
    connect(m_pReloadTimer, &QTimer::timeout, this, &COpenDialog::ReloadViewAgainTimer);

    // ---- the form ----
    auto* pOuter = new QVBoxLayout(this);
    pOuter->setSpacing(5);
    pOuter->setContentsMargins(5, 5, 5, 5);
    m_pMainSplitter = new QSplitter(Qt::Horizontal, this);
    m_pMainSplitter->setObjectName(QStringLiteral("m_pMainSplitter"));
    m_pMainSplitter->setChildrenCollapsible(false);
    m_pLeftSplitter = new QSplitter(Qt::Vertical, m_pMainSplitter);
    m_pLeftSplitter->setObjectName(QStringLiteral("m_pLeftSplitter"));
    m_pLeftSplitter->setChildrenCollapsible(false);

    // The order matters: the side panes and the view pane must exist before the settings,
    // shortcuts and signals below touch their widgets.
    BuildSidePanes();
    BuildViewPane();
    pOuter->addWidget(m_pMainSplitter, 1);
    BuildButtonRow(pOuter);

    // ---- the folder tree, sorting, lists ----
    SetUpFolderTreeAndSorts();
    QSettings settings;
    LoadRecentsAndBookmarks(settings);
    ConnectShortcuts();
    // Comes before ConnectSignals because setting the sort box and the slider emits change
    // signals, whose slots would reload a view that has no folder yet.
    RestoreViewSettings(settings);
    ConnectSignals();
    // The slider was not connected when its value was restored, so the size is handed to the view
    // here.
    m_pDirectoryView->SetIconSize(m_pIconSize->value());
    // The first folder is entered without a history entry, so Back starts out disabled.
    ChangeDir(ExistingFolder(folder));
}

// The bookmarks (with their add and remove buttons), recent folders and the folder tree.
void COpenDialog::BuildSidePanes()
{
    // A splitter takes its children in the order they are created, so the groups stand as
    // Bookmarks, Recent and Current; the sizes in SetUpFolderTreeAndSorts rely on that order.
    QGroupBox* pBookmarks = Group(tr("Bookmarks"), m_pLeftSplitter);
    auto* pBookmarkRow = new QHBoxLayout();
    m_pAddBookmark = ToolButton(QStringLiteral("+"), tr("Add new bookmark for the current directory"), "add.png",
                                "m_pAddBookmark", pBookmarks);
    m_pRemoveBookmark = ToolButton(QString(), tr("Remove selected bookmark"), "delete.png", "m_pRemoveBookmark", pBookmarks);
    pBookmarkRow->addWidget(m_pAddBookmark);
    pBookmarkRow->addStretch(1);
    pBookmarkRow->addWidget(m_pRemoveBookmark);
    // layout() returns the general QLayout, which has no addLayout, so the row is added as an
    // item.
    pBookmarks->layout()->addItem(pBookmarkRow);
    m_pBookmarks = new QListWidget(pBookmarks);
    m_pBookmarks->setObjectName(QStringLiteral("m_pBookmarks"));
    m_pBookmarks->setDropIndicatorShown(false);
    m_pBookmarks->setDragEnabled(true);
    // Lets the user reorder the bookmarks by dragging; the destructor saves them in the resulting
    // order. Drops that come from the folder tree are handled in eventFilter.
    m_pBookmarks->setDragDropMode(QAbstractItemView::InternalMove);
    m_pBookmarks->setDefaultDropAction(Qt::MoveAction);
    m_pBookmarks->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_pBookmarks->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    pBookmarks->layout()->addWidget(m_pBookmarks);

    QGroupBox* pRecent = Group(tr("Recent"), m_pLeftSplitter);
    m_pRecent = new QListWidget(pRecent);
    m_pRecent->setObjectName(QStringLiteral("m_pRecent"));
    m_pRecent->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pRecent->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pRecent->setDragDropMode(QAbstractItemView::DragOnly);
    // Cuts long paths at the front, so the folder's own name stays readable.
    m_pRecent->setTextElideMode(Qt::ElideLeft);
    m_pRecent->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    pRecent->layout()->addWidget(m_pRecent);

    QGroupBox* pCurrent = Group(tr("Current"), m_pLeftSplitter);
    m_pCustomPath = new QLineEdit(pCurrent);
    m_pCustomPath->setObjectName(QStringLiteral("m_pCustomPath"));
    m_pCurrent = new QTreeView(pCurrent);
    m_pCurrent->setObjectName(QStringLiteral("m_pCurrent"));
    m_pCurrent->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The tree only gives out drags, which makes it a source for new bookmarks while no folder can
    // be moved by accident.
    m_pCurrent->setDragDropMode(QAbstractItemView::DragOnly);
    m_pCurrent->setDefaultDropAction(Qt::CopyAction);
    m_pCurrent->setDropIndicatorShown(false);
    m_pCurrent->setAnimated(true);
    m_pCurrent->setAllColumnsShowFocus(true);
    m_pCurrent->header()->hide();
    pCurrent->layout()->addWidget(m_pCustomPath);
    pCurrent->layout()->addWidget(m_pCurrent);
}

// The view pane: navigation, view kind, sort, filter and icon size over the scrolled folder view.
void COpenDialog::BuildViewPane()
{
    auto* pRight = new QGroupBox(m_pMainSplitter);
    auto* pRightLayout = new QVBoxLayout(pRight);
    pRightLayout->setContentsMargins(2, 2, 2, 2);
    auto* pTools = new QHBoxLayout();
    pTools->setSpacing(2);
    m_pBack = ToolButton(tr("Back"), tr("Back"), "back.png", "m_pBack", pRight);
    m_pForward = ToolButton(tr("Forward"), tr("Forward"), "forward.png", "m_pForward", pRight);
    m_pUp = ToolButton(tr("Up"), tr("Up"), "up.png", "m_pUp", pRight);
    m_pAllFiles = ToolButton(tr("All Files"), QString(), nullptr, "m_pAllFiles", pRight);
    m_pAllFiles->setCheckable(true);
    m_pViewIcons = ToolButton(tr("Icons"), tr("View as icons"), "Icons.png", "m_pViewIcons", pRight);
    m_pViewDetailed = ToolButton(tr("Detailed"), tr("View detailed information"), "Details.png", "m_pViewDetailed", pRight);
    m_pViewBrowser = ToolButton(tr("Browser"), tr("View as browser"), "Browser.png", "m_pViewBrowser", pRight);
    for (QToolButton* p : {m_pViewIcons, m_pViewDetailed, m_pViewBrowser})
    {
        p->setCheckable(true);
        // Auto-exclusive works among checkable siblings that have it set, so these three switch
        // each other off while All Files, under the same parent, stays independent.
        p->setAutoExclusive(true);
        p->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    m_pViewBrowser->setChecked(true);
    m_pSort = new QComboBox(pRight);
    m_pSort->setObjectName(QStringLiteral("m_pSort"));
    m_pSort->setToolTip(tr("Sorting"));
    m_pSort->setMinimumWidth(90);
    m_pwUserFilter = new QLineEdit(pRight);
    m_pwUserFilter->setObjectName(QStringLiteral("m_pwUserFilter"));
    m_pwUserFilter->setMinimumWidth(100);
    m_pSmall = new QLabel(tr("Small"), pRight);
    m_pLarge = new QLabel(tr("Large"), pRight);
    // The words "Small" and "Large" remain where a picture cannot be loaded.
    for (const auto& label : {std::make_pair(m_pSmall, "small.png"), std::make_pair(m_pLarge, "large.png")})
    {
        const QPixmap pixmap(PictureFolder() + QLatin1String(label.second));
        if (!pixmap.isNull())
            label.first->setPixmap(pixmap);
    }
    m_pIconSize = new CClickSlider(Qt::Horizontal, pRight);
    m_pIconSize->setObjectName(QStringLiteral("m_pIconSize"));
    m_pIconSize->setToolTip(tr("Adjust icon size"));
    // The range also limits whatever size comes from the settings. Its upper end equals the 512
    // pixels that the thumbnail loader gives the longer side of a picture.
    m_pIconSize->setRange(64, 512);
    m_pIconSize->setPageStep(100);
    m_pIconSize->setValue(100);
    m_pIconSize->setMinimumWidth(50);
    pTools->addWidget(m_pBack);
    pTools->addWidget(m_pForward);
    pTools->addWidget(m_pUp);
    pTools->addSpacing(10);
    pTools->addWidget(m_pAllFiles);
    pTools->addStretch(0);
    pTools->addWidget(m_pViewIcons);
    pTools->addWidget(m_pViewDetailed);
    pTools->addWidget(m_pViewBrowser, 1);
    pTools->addWidget(m_pSort);
    pTools->addWidget(m_pwUserFilter, 1);
    pTools->addStretch(0);
    pTools->addWidget(m_pSmall);
    pTools->addWidget(m_pIconSize, 1);
    pTools->addWidget(m_pLarge);
    pRightLayout->addLayout(pTools);
    m_pViewScroll = new QScrollArea(pRight);
    m_pViewScroll->setObjectName(QStringLiteral("m_pViewScroll"));
    // Always shown, so the width left for the view does not change with the length of its content.
    // ChangeDir sets the bar's range and steps itself.
    m_pViewScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_pViewScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pViewScroll->setWidgetResizable(true);
    // Has no parent yet; setWidget below takes ownership, and the layout must be installed by then
    // for the content to show.
    auto* pContent = new QWidget();
    auto* pContentLayout = new QVBoxLayout(pContent);
    pContentLayout->setSpacing(0);
    pContentLayout->setContentsMargins(5, 5, 5, 5);
    m_pDirectoryView = new CDirectoryView(pContent);
    m_pDirectoryView->setObjectName(QStringLiteral("m_pDirectoryView"));
    pContentLayout->addWidget(m_pDirectoryView);
    m_pViewScroll->setWidget(pContent);
    pRightLayout->addWidget(m_pViewScroll, 1);
}

// Use Native Dialog, Open and Cancel.
void COpenDialog::BuildButtonRow(QVBoxLayout* pOuter)
{
    auto* pButtons = new QHBoxLayout();
    m_pUseNative = new QPushButton(tr("Use Native Dialog"), this);
    m_pOpen = new QPushButton(tr("Open"), this);
    m_pCancel = new QPushButton(tr("Cancel"), this);
    m_pUseNative->setObjectName(QStringLiteral("m_pUseNative"));
    m_pOpen->setObjectName(QStringLiteral("m_pOpen"));
    m_pCancel->setObjectName(QStringLiteral("m_pCancel"));
    // QDialog makes its push buttons answer Enter by default; without this, pressing Enter in the
    // path field would also click one of them.
    for (QPushButton* p : {m_pUseNative, m_pOpen, m_pCancel})
        p->setAutoDefault(false);
    pButtons->addWidget(m_pUseNative);
    pButtons->addStretch(1);
    pButtons->addWidget(m_pOpen);
    pButtons->addWidget(m_pCancel);
    pOuter->addLayout(pButtons);
    connect(m_pCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The folder tree's model and columns, the splitter sizes and the sort entries.
void COpenDialog::SetUpFolderTreeAndSorts()
{
    // Lists folders and drives only; files appear in the view pane. The model reads the disk in
    // the background, so rows can still be missing right after a folder is selected.
    m_pModel = new QFileSystemModel(m_pCurrent);
    m_pModel->setFilter(QDir::AllDirs | QDir::Drives | QDir::NoDotAndDotDot);
    m_pModel->setRootPath(QString());
    m_pCurrent->setModel(m_pModel);
    // Hides size, type and date, which leaves the name column.
    for (int c = 1; c <= 3; ++c)
        m_pCurrent->hideColumn(c);
    // The column follows its longest name and is not stretched, so deeply nested folders scroll
    // sideways and are not cut off.
    m_pCurrent->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_pCurrent->header()->setStretchLastSection(false);
    m_pMainSplitter->setSizes({200, 500});
    m_pLeftSplitter->setSizes({200, 200, 600});
    // The position in this table is the sort number given to the view and kept in the settings:
    // even entries carry the down arrow, odd ones the up arrow, so 3 is "Size" with the up arrow.
    // Reordering the entries would change what stored numbers mean, and a new entry also needs the
    // upper limit of 5 in RestoreViewSettings raised.
    const struct
    {
        const char* pszText;
        const char* pszIcon;
    } sorts[] = {{"Name", "sort_down.png"},     {"Name", "sort_up.png"},     {"Size", "sort_down.png"},
                 {"Size", "sort_up.png"},       {"Modified", "sort_down.png"}, {"Modified", "sort_up.png"}};
    for (const auto& s : sorts)
        m_pSort->addItem(Picture(s.pszIcon), tr(s.pszText));
}

// The recent folders and bookmarks kept in the settings, with the samples bookmark first.
void COpenDialog::LoadRecentsAndBookmarks(QSettings& settings)
{
    for (const QString& entry : settings.value(QStringLiteral("OpenDialog/Recents")).toStringList())
    {
        // The settings hold the folder without a closing slash; the row shows and stores it with
        // one, as in "/m/trees/".
        const QString path = QFileInfo(entry).absoluteFilePath() + QStringLiteral("/");
        auto* pItem = new QListWidgetItem(path, m_pRecent);
        pItem->setData(Qt::UserRole, path);
        pItem->setToolTip(path);
    }
    for (const QString& entry : settings.value(QStringLiteral("OpenDialog/Bookmarks")).toStringList())
    {
        // An entry is the name, "@@@" and the path. Anything that does not split into exactly two
        // parts is dropped, and so is a stored "Samples", because it is added again below with the
        // current application folder.
        const QStringList parts = entry.split(QStringLiteral("@@@"));
        if (parts.size() != 2 || parts[0] == QStringLiteral("Samples"))
            continue;
        AppendBookmark(parts[0], parts[1]);
    }
    AppendBookmark(QStringLiteral("Samples"), AppFolder() + QStringLiteral("/../samples"));
    // Moves the entry just appended to the top. takeItem gives up the list's ownership and
    // insertItem takes it back, so the item is neither leaked nor freed twice.
    m_pBookmarks->insertItem(0, m_pBookmarks->takeItem(m_pBookmarks->count() - 1));
}

// Delete and Backspace remove a bookmark; the Back and Forward keys navigate.
void COpenDialog::ConnectShortcuts()
{
    // A widget shortcut fires only while the list itself has the focus, so Delete and Backspace
    // still edit text in the path field or in a bookmark's name editor.
    auto* pDelete = new QShortcut(QKeySequence(Qt::Key_Delete), m_pBookmarks, nullptr, nullptr, Qt::WidgetShortcut);
    auto* pBackspace = new QShortcut(QKeySequence(Qt::Key_Backspace), m_pBookmarks, nullptr, nullptr, Qt::WidgetShortcut);
    // The navigation keys work anywhere in the window, unlike the two above.
    auto* pBackKey = new QShortcut(QKeySequence(Qt::Key_Back), m_pBack, nullptr, nullptr, Qt::WindowShortcut);
    auto* pForwardKey = new QShortcut(QKeySequence(Qt::Key_Forward), m_pForward, nullptr, nullptr, Qt::WindowShortcut);
    connect(pDelete, &QShortcut::activated, this, &COpenDialog::DeleteSelectedBookmark);
    connect(pBackspace, &QShortcut::activated, this, &COpenDialog::DeleteSelectedBookmark);
    connect(pBackKey, &QShortcut::activated, this, &COpenDialog::Back);
    connect(pForwardKey, &QShortcut::activated, this, &COpenDialog::Forward);
    m_pBookmarks->viewport()->installEventFilter(this);
    m_pBookmarks->installEventFilter(this);
    m_pDirectoryView->installEventFilter(this);
}

// The view kind, sort and icon size kept in the settings.
void COpenDialog::RestoreViewSettings(QSettings& settings)
{
    // The numbers are those of ViewKind: 0 browser, 1 icons, 2 detailed. With nothing stored, or
    // with an unknown number, the icon view is chosen.
    const int nType = settings.value(QStringLiteral("OpenDialog/Type"), 1).toInt();
    (nType == 0 ? m_pViewBrowser : nType == 2 ? m_pViewDetailed : m_pViewIcons)->setChecked(true);
    m_pDirectoryView->SetViewType(ViewKind());
    // Keeps the index within the six sort entries: -1 becomes 0 and 9 becomes 5.
    m_pSort->setCurrentIndex(std::min(5, std::max(0, settings.value(QStringLiteral("OpenDialog/Sort"), 0).toInt())));
    m_pDirectoryView->SetSort(m_pSort->currentIndex());
    // The slider brings an out-of-range value back to its limits, so a stored 40 becomes 64.
    m_pIconSize->setValue(settings.value(QStringLiteral("OpenDialog/IconSize"), m_pIconSize->value()).toInt());
}

// The controls' signals.
void COpenDialog::ConnectSignals()
{
    // Uses clicked and not toggled, so one click causes one reload although it changes two of the
    // exclusive buttons, and setChecked from code causes none.
    for (QToolButton* p : {m_pViewBrowser, m_pViewIcons, m_pViewDetailed, m_pAllFiles})
        connect(p, &QToolButton::clicked, this, &COpenDialog::ChangeView);
    // All three lists share one slot, which looks at the sender to know where the path is kept.
    for (QAbstractItemView* p : std::initializer_list<QAbstractItemView*>{m_pCurrent, m_pRecent, m_pBookmarks})
        connect(p, &QAbstractItemView::clicked, this, qOverload<const QModelIndex&>(&COpenDialog::CurrentClicked));
    connect(m_pDirectoryView, &CDirectoryView::SetPath, this, qOverload<const QString&>(&COpenDialog::CurrentClicked));
    connect(m_pDirectoryView, &CDirectoryView::SelectionChanged, this, &COpenDialog::UpdateGUI);
    connect(m_pUp, &QToolButton::clicked, this, &COpenDialog::ChangeDirUp);
    connect(m_pIconSize, &QSlider::valueChanged, this, &COpenDialog::IconSizeChanged);
    connect(m_pBookmarks, &QListWidget::itemPressed, this, &COpenDialog::EnsureItemEditable);
    connect(m_pAddBookmark, &QToolButton::clicked, this, &COpenDialog::AddBookmark);
    connect(m_pRemoveBookmark, &QToolButton::clicked, this, &COpenDialog::DeleteSelectedBookmark);
    connect(m_pBack, &QToolButton::clicked, this, &COpenDialog::Back);
    connect(m_pForward, &QToolButton::clicked, this, &COpenDialog::Forward);
    connect(m_pOpen, &QPushButton::clicked, this, &COpenDialog::Open);
    connect(m_pSort, qOverload<int>(&QComboBox::currentIndexChanged), this, &COpenDialog::ChangeSort);
    connect(m_pUseNative, &QPushButton::clicked, this, &COpenDialog::Native);
    connect(m_pCustomPath, &QLineEdit::returnPressed, this, &COpenDialog::CustomPathChanged);
    // textEdited reports typing only. Clearing the field from code in CurrentClicked therefore
    // does not start a second reload.
    connect(m_pwUserFilter, &QLineEdit::textEdited, this, &COpenDialog::UserFilterEditingFinished);
    connect(m_pModel, &QFileSystemModel::directoryLoaded, this, &COpenDialog::ReloadViewAgain);
}

COpenDialog::~COpenDialog()
{
    // Saves on every way out, Cancel included. The child widgets still exist here, since QObject
    // deletes them only after this body has run.
    QSettings settings;
    QStringList bookmarks;
    for (int i = 0; i < m_pBookmarks->count(); ++i)
        bookmarks.push_back(m_pBookmarks->item(i)->text() + QStringLiteral("@@@") +
                            m_pBookmarks->item(i)->data(Qt::UserRole).toString());
    settings.setValue(QStringLiteral("OpenDialog/Bookmarks"), bookmarks);
    settings.setValue(QStringLiteral("OpenDialog/Type"), ViewKind());
    settings.setValue(QStringLiteral("OpenDialog/Sort"), m_pSort->currentIndex());
    settings.setValue(QStringLiteral("OpenDialog/IconSize"), m_pIconSize->value());
}

QString COpenDialog::GetOpenFileName(QWidget* pParent, const QString& caption, const QString& filter,
                                     const QString& folder)
{
    // The inner block destroys the dialog, and so stores its settings, before the recent folders
    // are updated.
    QString file;
    {
        COpenDialog dialog(caption, filter, folder, pParent);
        if (dialog.exec() == QDialog::Accepted)
            file = dialog.SelectedFile();
    }
    if (!file.isEmpty())
    {
        const QString chosen = QFileInfo(file).absolutePath();
        QSettings settings;
        QStringList recents = settings.value(QStringLiteral("OpenDialog/Recents")).toStringList();
        // Removing the folder before putting it in front keeps the list free of duplicates: A, B,
        // C with B chosen becomes B, A, C. The oldest entries fall off the end.
        recents.removeAll(chosen);
        recents.push_front(chosen);
        while (recents.size() > kMaxRecents)
            recents.removeLast();
        settings.setValue(QStringLiteral("OpenDialog/Recents"), recents);
    }
    return file;
}

QStringList COpenDialog::GetOpenFileNames(QWidget* pParent, const QString& caption, const QString& filter,
                                          const QString& folder)
{
    // The dialog picks one file at a time, so the list holds one entry, or none after a cancel.
    const QString file = GetOpenFileName(pParent, caption, filter, folder);
    return file.isEmpty() ? QStringList() : QStringList{file};
}

int COpenDialog::ViewKind() const
{
    // These numbers are also written to the settings, so changing them would change what a stored
    // view means.
    return m_pViewBrowser->isChecked() ? 0 : m_pViewDetailed->isChecked() ? 2 : 1;
}

QString COpenDialog::GetSelectedFolder() const
{
    // The answer comes from the tree's selection, not from the view; it is empty while nothing is
    // selected or the tree has no model.
    const QModelIndexList rows = m_pCurrent->selectionModel() != nullptr ? m_pCurrent->selectionModel()->selectedRows()
                                                                          : QModelIndexList();
    return rows.isEmpty() ? QString() : m_pModel->filePath(rows.front());
}

QString COpenDialog::ContentFilter() const { return m_pAllFiles->isChecked() ? QString() : m_strFilter; }

void COpenDialog::AppendBookmark(const QString& name, const QString& path)
{
    auto* pItem = new QListWidgetItem(name, m_pBookmarks);
    // The path sits apart from the visible text, so renaming a bookmark does not change where it
    // leads.
    pItem->setData(Qt::UserRole, path);
    pItem->setToolTip(path);
}

void COpenDialog::ChangeDir(const QString& path)
{
    // A reload of the folder already selected skips this block, so the tree keeps the scroll
    // position the user gave it.
    if (GetSelectedFolder() != path)
    {
        const QModelIndex index = m_pModel->index(path, 0);
        // The rows around the folder may load later and push it away, so the scroll is repeated
        // once the model reports a load. The unique connection keeps several quick folder changes
        // from adding the slot more than once.
        connect(m_pModel, &QFileSystemModel::directoryLoaded, this, &COpenDialog::ScrollToCurrent, Qt::UniqueConnection);
        m_pCurrent->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        m_pCurrent->scrollTo(index, QAbstractItemView::PositionAtTop);
    }
    // A reload of the folder shown (the folder tree's loads restart it) keeps what the user is
    // typing into the path field; entering another folder shows that folder's path.
    if (path != m_pDirectoryView->GetFolder() || !m_pCustomPath->isModified())
        m_pCustomPath->setText(path);
    // Has to follow the path field's test above, which compares against the folder shown until
    // now.
    m_pDirectoryView->SetFolder(path, ContentFilter());
    QScrollBar* pBar = m_pViewScroll->verticalScrollBar();
    const int H = m_pDirectoryView->height();
    // The factor makes one scroll step two rows in the detailed view and a fifth of a row in the
    // others. With 20 rows and a height of 2000, detailed gives k = 10 and a step of 200, the
    // others k = 100 and a step of 20.
    const int k = (ViewKind() == 2 ? 1 : 10) * m_pDirectoryView->m_nRows / 2;
    pBar->setValue(0);
    pBar->setMaximum(H);
    pBar->setPageStep(std::max(10, m_pViewScroll->height() - 10));
    // The inner limit avoids a division by zero when k is 0, as in an empty folder; the outer one
    // keeps the step at 1 or more.
    pBar->setSingleStep(std::max(1, H / std::max(1, k)));
    UpdateGUI();
}

void COpenDialog::CurrentClicked(const QModelIndex& index)
{
    // The folder tree's rows belong to the file system model, while bookmarks and recent folders
    // carry their path as item data.
    const QString path = sender() == m_pCurrent ? m_pModel->filePath(index) : index.data(Qt::UserRole).toString();
    // Ignores entries whose folder is gone, and the folder already shown, which would otherwise
    // add a useless step to the back history.
    if (!QFileInfo::exists(path) || path == m_pDirectoryView->GetFolder())
        return;
    // The typed filter belongs to the folder being left. Field and view each hold a copy, and both
    // must be empty before ChangeDir fills the view.
    m_pwUserFilter->clear();
    m_pDirectoryView->m_strUserFilter.clear();
    m_historyBack.push_back(m_pDirectoryView->GetFolder());
    ChangeDir(path);
}

void COpenDialog::CurrentClicked(const QString& path)
{
    // A folder is entered; any other path becomes the result and ends the dialog. Existence is not
    // tested here, so a caller with typed text has to do that first.
    if (QFileInfo(path).isDir())
    {
        m_historyBack.push_back(m_pDirectoryView->GetFolder());
        ChangeDir(path);
        return;
    }
    m_strSelectedFile = path;
    accept();
}

void COpenDialog::Open()
{
    // A selected folder is entered and the dialog stays open, as if it had been clicked in the
    // view; without a selection nothing happens.
    const QString path = m_pDirectoryView->GetSelectedPath();
    if (!path.isEmpty())
        CurrentClicked(path);
}

void COpenDialog::CustomPathChanged()
{
    // A typed path takes the same route as a click in the view, so a file name entered here
    // accepts the dialog. Relative text is resolved against the working directory, and a path that
    // does not exist is ignored with the text left in place.
    const QFileInfo info(m_pCustomPath->text());
    if (!m_pCustomPath->text().isEmpty() && info.exists())
        CurrentClicked(info.absoluteFilePath());
}

void COpenDialog::ChangeDirUp()
{
    QDir dir(GetSelectedFolder());
    // The test for an empty selection is needed because a QDir made from an empty path means the
    // working directory. At a root cdUp fails and nothing is recorded.
    if (GetSelectedFolder().isEmpty() || !dir.cdUp())
        return;
    m_historyBack.push_back(m_pDirectoryView->GetFolder());
    ChangeDir(dir.absolutePath());
}

void COpenDialog::Back()
{
    if (m_historyBack.isEmpty())
        return;
    // With A and B in the back history and C shown, Back puts C on the forward list, shows B and
    // leaves A behind it.
    m_historyForward.push_back(GetSelectedFolder());
    ChangeDir(m_historyBack.last());
    m_historyBack.removeLast();
}

void COpenDialog::Forward()
{
    if (m_historyForward.isEmpty())
        return;
    // Mirrors Back: the folder being left goes to the back history and the newest forward entry is
    // shown.
    m_historyBack.push_back(GetSelectedFolder());
    ChangeDir(m_historyForward.last());
    m_historyForward.removeLast();
}

void COpenDialog::ChangeView()
{
    // Also serves as the general reload, for the All Files button, the typed filter and the reload
    // timer: ChangeDir reads the content filter afresh each time.
    m_pDirectoryView->SetViewType(ViewKind());
    ChangeDir(GetSelectedFolder());
}

void COpenDialog::ChangeSort(int)
{
    m_pDirectoryView->SetSort(m_pSort->currentIndex());
    // Fills the view directly, because ChangeDir would also set the scroll bar back to the top.
    m_pDirectoryView->SetFolder(GetSelectedFolder(), ContentFilter());
}

void COpenDialog::UserFilterEditingFinished(const QString&)
{
    // Runs for each typed character; the view must have the new text before ChangeView reloads it.
    m_pDirectoryView->m_strUserFilter = m_pwUserFilter->text();
    ChangeView();
}

void COpenDialog::ReloadViewAgain(const QString&)
{
    // A running timer is left alone, not restarted, so steady loading cannot put the reload off
    // forever. Loads at 0, 100 and 400 ms lead to one reload at about 500 ms.
    if (!m_pReloadTimer->isActive())
        m_pReloadTimer->start();
}

void COpenDialog::ReloadViewAgainTimer() { ChangeView(); }

void COpenDialog::ScrollToCurrent(const QString&)
{
    // Lets pending events, such as the tree's own layout work, finish first, so the scroll uses
    // settled positions. Other slots of the dialog can run inside this call.
    QApplication::processEvents();
    // Makes this a one-time step for each folder change; otherwise every branch the user opens
    // later would pull the tree back to the current folder.
    disconnect(m_pModel, &QFileSystemModel::directoryLoaded, this, &COpenDialog::ScrollToCurrent);
    m_pCurrent->scrollTo(m_pModel->index(GetSelectedFolder(), 0), QAbstractItemView::PositionAtTop);
}

void COpenDialog::IconSizeChanged(int) { m_pDirectoryView->SetIconSize(m_pIconSize->value()); }

void COpenDialog::resizeEvent(QResizeEvent* pEvent)
{
    QDialog::resizeEvent(pEvent);
    // Hands the size over again because the width available to the view has changed. The
    // constructor's resize() comes before the view exists, which works because Qt holds back the
    // resize event of a hidden widget until it is shown.
    m_pDirectoryView->SetIconSize(m_pIconSize->value());
}

void COpenDialog::UpdateGUI()
{
    m_pOpen->setEnabled(!m_pDirectoryView->GetSelectedPath().isEmpty());
    m_pBack->setEnabled(!m_historyBack.isEmpty());
    m_pForward->setEnabled(!m_historyForward.isEmpty());
    const QString folder = m_pDirectoryView->GetFolder();
    // An empty folder is tested first because QDir would take it for the working directory.
    m_pUp->setEnabled(!folder.isEmpty() && !QDir(folder).isRoot());
}

void COpenDialog::Native()
{
    // Closes this dialog before the system's one opens, so the two are not on screen together. The
    // rejected result is provisional: exec() returns only after this slot has ended and then
    // reports what setResult stored below.
    done(QDialog::Rejected);
    const QString file = QFileDialog::getOpenFileName(parentWidget(), windowTitle(), m_pDirectoryView->GetFolder(),
                                                      m_strFilter);
    m_strSelectedFile = file;
    setResult(file.isEmpty() ? QDialog::Rejected : QDialog::Accepted);
}

void COpenDialog::EnsureItemEditable(QListWidgetItem* pItem)
{
    // List items are not editable by default. The flag is added on the press, so that the edit
    // which a following double click asks for is allowed.
    if (pItem != nullptr)
        pItem->setFlags(pItem->flags() | Qt::ItemIsEditable);
}

void COpenDialog::AddBookmark()
{
    // Takes the folder selected in the tree; its own name becomes the label, so "/m/Oaks" is
    // listed as "Oaks".
    const QFileInfo info(GetSelectedFolder());
    AppendBookmark(info.completeBaseName(), info.absoluteFilePath());
}

// Deleting an item also takes it out of its list, and selectedItems returns a separate list, so
// the loop is not disturbed. A removed "Samples" entry returns when the dialog is next opened.
void COpenDialog::DeleteSelectedBookmark() { qDeleteAll(m_pBookmarks->selectedItems()); }

bool COpenDialog::eventFilter(QObject* pObject, QEvent* pEvent)
{
    if (pObject == m_pBookmarks)
    {
        switch (pEvent->type())
        {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        {
            // The cast holds for both cases, since QDragEnterEvent derives from QDragMoveEvent.
            auto* pDrag = static_cast<QDragMoveEvent*>(pEvent);
            // Only drags from the folder tree are taken over here; the list's own reordering goes
            // on to the normal handling.
            if (pDrag->source() != m_pCurrent)
                break;
            pDrag->acceptProposedAction();
            return true;
        }
        case QEvent::DragLeave:
            DeleteSelectedBookmark();
            pEvent->accept();
            return true;
        case QEvent::Drop:
        {
            auto* pDrop = static_cast<QDropEvent*>(pEvent);
            if (pDrop->source() != m_pCurrent)
                break;
            pDrop->acceptProposedAction();
            // The local path, absolute (the URL's "file:///" prefix would leave a relative one).
            const QList<QUrl> urls = pDrop->mimeData() != nullptr ? pDrop->mimeData()->urls() : QList<QUrl>();
            if (!urls.isEmpty() && urls.front().isLocalFile())
            {
                // Only the first dropped path is used, and it is labelled in the same way as in
                // AddBookmark.
                const QFileInfo info(urls.front().toLocalFile());
                AppendBookmark(info.completeBaseName(), info.absoluteFilePath());
            }
            return true;
        }
        default:
            break;
        }
    }
    if (pObject == m_pDirectoryView && m_pViewScroll->verticalScrollBar() != nullptr)
    {
        QScrollBar* pBar = m_pViewScroll->verticalScrollBar();
        // The view itself does not scroll, so its keys are turned into moves of the surrounding
        // scroll bar. The bar limits each value to its range, so paging past either end stops
        // there.
        if (pEvent->type() == QEvent::KeyPress)
        {
            switch (static_cast<QKeyEvent*>(pEvent)->key())
            {
            case Qt::Key_Home:
                pBar->setValue(0);
                return true;
            case Qt::Key_End:
                pBar->setValue(pBar->maximum());
                return true;
            case Qt::Key_PageUp:
                pBar->setValue(pBar->value() - pBar->pageStep());
                return true;
            case Qt::Key_PageDown:
                pBar->setValue(pBar->value() + pBar->pageStep());
                return true;
            default:
                break;
            }
        }
        else if (pEvent->type() == QEvent::Wheel)
        {
            const int nDelta = static_cast<QWheelEvent*>(pEvent)->angleDelta().y();
            // A wheel notch is 120 units, so it moves exactly one step: with a step of 20, 120 *
            // 20 / 8 / 15 = 20. Multiplying first keeps small movements alive: 30 units still give
            // 5. Turning the wheel up is positive and lowers the value.
            pBar->setValue(pBar->value() - (nDelta * pBar->singleStep() / 8) / 15);
            return true;
        }
    }
    return QDialog::eventFilter(pObject, pEvent);
}
