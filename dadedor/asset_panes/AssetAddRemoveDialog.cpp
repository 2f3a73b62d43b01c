/*
 * Builds the add/remove form in code and carries out its list edits. A button slot changes
 * m_vEntries through the shared list functions, then RebuildList makes the rows anew from it, so
 * the vector is the master copy and a row holds just a name and an entry index. Typed names travel
 * the other way, from ItemChanged into the vector. While m_bRebuilding is set, the slots return at
 * once, so signals raised by a rebuild cannot edit the entries. m_vEntries must be filled before
 * the dialog is shown, because showEvent fills the list from it.
 */
#include "dadedor/asset_panes/AssetAddRemoveDialog.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include "dadedor/asset_panes/AssetPaneServices.h"

void Ui_AssetAddRemove::setupUi(QDialog* pDialog)
{
    pDialog->setObjectName(QStringLiteral("AssetAddRemove"));
    pDialog->resize(490, 336);
    pDialog->setWindowModality(Qt::ApplicationModal);
    pDialog->setModal(true);
    pDialog->setSizeGripEnabled(true);
    pDialog->setFocusPolicy(Qt::NoFocus);
    pDialog->setContextMenuPolicy(Qt::NoContextMenu);
    // Naming the title and system menu hints keeps Qt from adding its default set for dialogs, the
    // context help button among them. This comes before the first show, as setWindowFlags hides a
    // visible widget.
    pDialog->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint);

    verticalLayout_2 = new QVBoxLayout(pDialog);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(5);
    verticalLayout_2->setContentsMargins(5, 5, 5, 5);
    // Made without a parent; addLayout further down hands it to the outer layout, which then owns
    // it. The inner layouts below work the same way.
    horizontalLayout_2 = new QHBoxLayout();
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setSpacing(5);
    verticalLayout = new QVBoxLayout();
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(5);

    auto makeButton = [pDialog](const char* pszName, bool bFixedHeight) {
        auto* pButton = new QPushButton(pDialog);
        pButton->setObjectName(QString::fromLatin1(pszName));
        if (bFixedHeight)
            pButton->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // A QPushButton in a QDialog is auto-default unless told otherwise, and Enter would press
        // the one that has the focus. With this off, Enter falls through to okButton, the default
        // button.
        pButton->setAutoDefault(false);
        return pButton;
    };
    m_pwAdd = makeButton("m_pwAdd", true);
    m_pwDuplicate = makeButton("m_pwDuplicate", false);
    m_pwRename = makeButton("m_pwRename", true);
    verticalLayout->addWidget(m_pwAdd);
    verticalLayout->addWidget(m_pwDuplicate);
    verticalLayout->addWidget(m_pwRename);
    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(4);
    m_pwMoveUp = new QToolButton(pDialog);
    m_pwMoveUp->setObjectName(QStringLiteral("m_pwMoveUp"));
    m_pwMoveUp->setFixedSize(20, 20);
    m_pwMoveDown = new QToolButton(pDialog);
    m_pwMoveDown->setObjectName(QStringLiteral("m_pwMoveDown"));
    m_pwMoveDown->setFixedSize(20, 20);
    horizontalLayout->addWidget(m_pwMoveUp);
    horizontalLayout->addWidget(m_pwMoveDown);
    verticalLayout->addLayout(horizontalLayout);
    // The expanding spacer takes the spare height and so keeps Remove at the bottom of the column,
    // apart from the other buttons.
    verticalLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    m_pwRemove = makeButton("m_pwRemove", true);
    verticalLayout->addWidget(m_pwRemove);
    horizontalLayout_2->addLayout(verticalLayout);

    m_pwList = new QListWidget(pDialog);
    m_pwList->setObjectName(QStringLiteral("m_pwList"));
    // Several rows can be selected at once: moving and removing act on the whole selection,
    // renaming and duplicating on the first selected item.
    m_pwList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pwList->setFocusPolicy(Qt::StrongFocus);
    horizontalLayout_2->addWidget(m_pwList);
    verticalLayout_2->addLayout(horizontalLayout_2, 1);

    buttons = new QHBoxLayout();
    buttons->setObjectName(QStringLiteral("buttons"));
    buttons->setSpacing(4);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addItem(new QSpacerItem(131, 31, QSizePolicy::Expanding, QSizePolicy::Minimum));
    okButton = new QPushButton(pDialog);
    okButton->setObjectName(QStringLiteral("okButton"));
    okButton->setDefault(true);
    cancelButton = new QPushButton(pDialog);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setAutoDefault(false);
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    verticalLayout_2->addLayout(buttons);

    // Must follow the creation of the widgets, since it writes through their pointers without a
    // check.
    retranslateUi(pDialog);
    QObject::connect(okButton, &QPushButton::clicked, pDialog, &QDialog::accept);
    QObject::connect(cancelButton, &QPushButton::clicked, pDialog, &QDialog::reject);
}

void Ui_AssetAddRemove::retranslateUi(QDialog* pDialog)
{
    pDialog->setWindowTitle(QStringLiteral("Add/Remove Assets"));
    m_pwAdd->setText(QStringLiteral("Add new"));
    m_pwAdd->setToolTip(QStringLiteral("Add new asset"));
    m_pwDuplicate->setText(QStringLiteral("Duplicate"));
    m_pwDuplicate->setToolTip(QStringLiteral("Duplicate selected"));
    m_pwRename->setText(QStringLiteral("Rename"));
    m_pwRename->setToolTip(QStringLiteral("Rename selected"));
    m_pwMoveUp->setToolTip(QStringLiteral("Move up"));
    m_pwMoveDown->setToolTip(QStringLiteral("Move down"));
    m_pwRemove->setText(QStringLiteral("Remove"));
    m_pwRemove->setToolTip(QStringLiteral("Remove selected assets"));
    okButton->setText(QStringLiteral("OK"));
    cancelButton->setText(QStringLiteral("Cancel"));
}

CAssetAddRemoveDialog::CAssetAddRemoveDialog(QWidget* pParent) : QDialog(pParent), m_pUi(new Ui_AssetAddRemove)
{
    m_pUi->setupUi(this);
    m_pUi->m_pwMoveUp->setIcon(AssetBarIcon("move_up.png"));
    m_pUi->m_pwMoveDown->setIcon(AssetBarIcon("move_down.png"));
    connect(m_pUi->m_pwAdd, &QPushButton::clicked, this, &CAssetAddRemoveDialog::Add);
    connect(m_pUi->m_pwDuplicate, &QPushButton::clicked, this, &CAssetAddRemoveDialog::Duplicate);
    connect(m_pUi->m_pwRename, &QPushButton::clicked, this, &CAssetAddRemoveDialog::Rename);
    connect(m_pUi->m_pwMoveUp, &QToolButton::clicked, this, &CAssetAddRemoveDialog::MoveUp);
    connect(m_pUi->m_pwMoveDown, &QToolButton::clicked, this, &CAssetAddRemoveDialog::MoveDown);
    connect(m_pUi->m_pwRemove, &QPushButton::clicked, this, &CAssetAddRemoveDialog::Remove);
    // itemChanged also fires when code changes an item, not just after typing, so the slot depends
    // on m_bRebuilding to tell the two apart.
    connect(m_pUi->m_pwList, &QListWidget::itemChanged, this, &CAssetAddRemoveDialog::ItemChanged);
    connect(m_pUi->m_pwList, &QListWidget::itemSelectionChanged, this, &CAssetAddRemoveDialog::SelectionChanged);
}

// Frees the struct of pointers alone; the widgets are children of the dialog and Qt deletes them
// with it.
CAssetAddRemoveDialog::~CAssetAddRemoveDialog() { delete m_pUi; }

// Replaces the title that setupUi has put in place, so a later retranslateUi would bring the
// general one back. The new name is kept until Add needs it.
void CAssetAddRemoveDialog::SetNames(const std::string& newName, const std::string& title)
{
    m_strNewName = newName;
    setWindowTitle(QString::fromStdString(title));
}

void CAssetAddRemoveDialog::showEvent(QShowEvent* pEvent)
{
    QDialog::showEvent(pEvent);
    // Done on showing and not in the constructor, because the caller fills m_vEntries in between.
    RebuildList();
    m_pUi->m_pwList->setCurrentItem(nullptr);
    // The rebuild mutes the selection signal, so the button states are set by a direct call; with
    // nothing selected, Remove, Rename and both move buttons start disabled.
    SelectionChanged();
}

// Makes one row per entry in the same order, so row r shows m_vEntries[r]. Existing items are
// deleted and the selection is lost: callers must read the selection first and must not keep item
// pointers across the call.
void CAssetAddRemoveDialog::RebuildList()
{
    m_bRebuilding = true;
    QListWidget* pList = m_pUi->m_pwList;
    pList->clear();
    for (size_t i = 0; i < m_vEntries.size(); ++i)
    {
        auto* pItem = new QListWidgetItem(QString::fromStdString(m_vEntries[i].m_sName), pList);
        pItem->setFlags(pItem->flags() | Qt::ItemIsEditable);
        // Stores the entry index in the item, so that ItemChanged and Duplicate can find the entry
        // from the item alone. The setFlags and setData calls act on an item already in the list
        // and can raise itemChanged, which the flag above silences.
        pItem->setData(Qt::UserRole, static_cast<int>(i));
    }
    pList->clearSelection();
    m_bRebuilding = false;
}

// Gives one flag per entry, the form the move and remove functions take. With three entries and
// rows 0 and 2 selected the result is true, false, true. An entry without a row stays false.
std::vector<bool> CAssetAddRemoveDialog::SelectedRows() const
{
    std::vector<bool> vSelected(m_vEntries.size(), false);
    for (int r = 0; r < m_pUi->m_pwList->count() && r < static_cast<int>(vSelected.size()); ++r)
        vSelected[static_cast<size_t>(r)] = m_pUi->m_pwList->item(r)->isSelected();
    return vSelected;
}

void CAssetAddRemoveDialog::SelectRows(const std::vector<size_t>& vRows)
{
    for (size_t r : vRows)
        if (QListWidgetItem* pItem = m_pUi->m_pwList->item(static_cast<int>(r)))
            pItem->setSelected(true);
}

void CAssetAddRemoveDialog::MoveUp()
{
    if (m_bRebuilding)
        return;
    // The selection is read before RebuildList clears it. The returned rows are the ones selected
    // again afterwards, so repeated clicks keep moving the same entries.
    const std::vector<size_t> vMoved = MoveEntriesUp(m_vEntries, SelectedRows());
    RebuildList();
    SelectRows(vMoved);
    m_pUi->okButton->setFocus();
}

void CAssetAddRemoveDialog::MoveDown()
{
    if (m_bRebuilding)
        return;
    const std::vector<size_t> vMoved = MoveEntriesDown(m_vEntries, SelectedRows());
    RebuildList();
    SelectRows(vMoved);
    m_pUi->okButton->setFocus();
}

void CAssetAddRemoveDialog::Add()
{
    if (m_bRebuilding)
        return;
    AddNewEntry(m_vEntries, m_strNewName);
    RebuildList();
    m_pUi->okButton->setFocus();
}

void CAssetAddRemoveDialog::Rename()
{
    if (m_bRebuilding)
        return;
    const QList<QListWidgetItem*> vSelected = m_pUi->m_pwList->selectedItems();
    if (!vSelected.isEmpty())
        m_pUi->m_pwList->editItem(vSelected.first());
}

void CAssetAddRemoveDialog::Duplicate()
{
    if (m_bRebuilding)
        return;
    const QList<QListWidgetItem*> vSelected = m_pUi->m_pwList->selectedItems();
    if (vSelected.isEmpty())
        return;
    // Reads the stored entry index; the check below keeps a value outside the vector from being
    // used.
    const int nSource = vSelected.first()->data(Qt::UserRole).toInt();
    if (nSource < 0 || nSource >= static_cast<int>(m_vEntries.size()))
        return;
    DuplicateEntry(m_vEntries, static_cast<size_t>(nSource));
    RebuildList();
    // Opens the last row for editing, taking it to be the copy just made, so the user can name it
    // right away.
    m_pUi->m_pwList->editItem(m_pUi->m_pwList->item(m_pUi->m_pwList->count() - 1));
}

void CAssetAddRemoveDialog::ItemChanged(QListWidgetItem* pItem)
{
    if (m_bRebuilding || pItem == nullptr)
        return;
    const int nEntry = pItem->data(Qt::UserRole).toInt();
    if (nEntry < 0 || nEntry >= static_cast<int>(m_vEntries.size()))
        return;
    // The vector is updated at once and only the rebuild is deferred, so an accepted dialog finds
    // the typed name even if the rebuild has not run yet. The text is stored as typed, also when
    // empty.
    m_vEntries[static_cast<size_t>(nEntry)].m_sName = pItem->text().toStdString();
    // The rebuild deletes the item, which the list may still be using in its signal.
    QMetaObject::invokeMethod(this, [this] { RebuildList(); }, Qt::QueuedConnection);
}

void CAssetAddRemoveDialog::Remove()
{
    if (m_bRebuilding)
        return;
    // Takes the flags while rows and entries still match; the rebuild then numbers the remaining
    // entries anew from 0.
    RemoveEntries(m_vEntries, SelectedRows());
    RebuildList();
    m_pUi->okButton->setFocus();
}

void CAssetAddRemoveDialog::SelectionChanged()
{
    if (m_bRebuilding)
        return;
    const bool bAny = !m_pUi->m_pwList->selectedItems().isEmpty();
    if (!bAny)
        m_pUi->m_pwList->setCurrentItem(nullptr);
    m_pUi->m_pwRemove->setEnabled(bAny);
    m_pUi->m_pwRename->setEnabled(bAny);
    m_pUi->m_pwMoveUp->setEnabled(bAny);
    m_pUi->m_pwMoveDown->setEnabled(bAny);
}
