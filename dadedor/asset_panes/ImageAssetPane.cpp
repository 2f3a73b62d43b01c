/*
 * Carries out the commands that image-based asset panes share, leaving record access, image
 * loading and model refresh to virtual methods of the derived pane. A command checks that the pane
 * is bound and not updating, records an undo step where it changes records, makes the change, and
 * then updates the pane and the model. SetModel supplies the library that the commands work on,
 * and BindForm must have run before a command touches the widgets. Files chosen in the dialog and
 * files dropped on the pane meet in AddFiles.
 */
#include "dadedor/asset_panes/ImageAssetPane.h"

#include <QtCore/QMimeData>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QDropEvent>
#include <QtWidgets/QAction>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include "dadedor/asset_panes/AssetFileDrops.h"
#include "dadedor/asset_panes/AssetPaneHeader.h"
#include "dadedor/asset_panes/AssetPaneServices.h"
#include "dadedor/assets/AssetText.h"
#include "dadedor/assets/Assets.h"
#include "dadedor/property_ui/NoWheelComboBox.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumImage.h"

CImageAssetPane::CImageAssetPane(QWidget* pParent, const STexts& texts) : QDockWidget(pParent), m_Texts(texts) {}

// Keeps the address of the header, not a copy, so the header must live as long as the pane uses
// it. The derived pane builds its form first, because the widgets are connected here at once.
void CImageAssetPane::BindForm(SAssetPaneHeader& header, QLineEdit* pFilename, QPushButton* pBrowse,
                               QPushButton* pReload)
{
    m_pHeader = &header;
    m_pwFilename = pFilename;
    setAcceptDrops(true);
    m_vActions = BuildCopyPasteMenu(this, header.m_pwCopyPaste);
    for (QAction* pAction : m_vActions)
        connect(pAction, &QAction::triggered, this, &CImageAssetPane::slotCopyPaste);
    connect(header.m_pwNameCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CImageAssetPane::NameComboChange);
    connect(header.m_pwAddSpecial, &QPushButton::clicked, this, &CImageAssetPane::AddSpecial);
    connect(header.m_pwAddRemove, &QPushButton::clicked, this, &CImageAssetPane::AddRemove);
    connect(header.m_pwDrag, &QPushButton::pressed, this, &CImageAssetPane::Drag);
    connect(pBrowse, &QPushButton::clicked, this, &CImageAssetPane::Browse);
    connect(pReload, &QPushButton::clicked, this, &CImageAssetPane::Reload);
    connect(pFilename, &QLineEdit::editingFinished, this, &CImageAssetPane::Filename);
    SetHeaderIcons(header);
}

void CImageAssetPane::RecordUndo(const std::string& text) { PaneUndoStep(m_pAssets, text); }

// Uses the record's index as a position in the name list, which holds only while the list shows
// every record in library order. An unknown ID, or an index the list does not have yet, leaves the
// selection alone.
void CImageAssetPane::SelectId(int32_t nId)
{
    const int nIndex = m_pAssets != nullptr ? IndexOfId(nId) : -1;
    if (nIndex >= 0 && nIndex < m_pHeader->m_pwNameCombo->count())
        m_pHeader->m_pwNameCombo->setCurrentIndex(nIndex);
}

void CImageAssetPane::SetModel(CTreeModel* pModel)
{
    m_pModel = pModel;
    m_pAssets = pModel != nullptr ? &pModel->GetAssets() : nullptr;
    UpdateFromAssets();
}

void CImageAssetPane::NameComboChange(int iCurrentIndex)
{
    // Signals raised while the pane is updating, the -1 of an emptied list and the record that is
    // already current need no update.
    if (m_bUpdating || iCurrentIndex < 0 || iCurrentIndex == m_nCurrent || m_pAssets == nullptr)
        return;
    UpdateFromAssets();
}

// A new valid name is stored under an undo step and its image loaded. A new invalid name leaves
// the record as it was and only updates the pane. An unchanged name loads the image again without
// an undo step.
void CImageAssetPane::Filename()
{
    std::string* pFilename = CurrentFilename();
    if (m_bUpdating || pFilename == nullptr)
        return;
    const std::string fileName = PaneText(m_pwFilename->text());
    if (fileName != *pFilename)
    {
        if (CAssets::IsValidFilename(fileName))
        {
            RecordUndo(std::string("load ") + m_Texts.m_pszSingular);
            // The record is looked up again because recording the undo step may leave the earlier
            // pointer stale.
            if ((pFilename = CurrentFilename()) != nullptr)
            {
                *pFilename = fileName;
                LoadCurrentImage();
                RefreshModel();
            }
        }
        UpdateFromAssets();
        return;
    }
    LoadCurrentImage();
    UpdateFromAssets();
    RefreshModel();
}

void CImageAssetPane::Browse()
{
    const std::string* pFilename = CurrentFilename();
    if (m_bUpdating || pFilename == nullptr)
        return;
    const QString path = PaneGetOpenFileName(this, QString::fromLatin1(m_Texts.m_pszOpenTitle),
                                             QString::fromStdString(LumImage::FileFilter()),
                                             QString::fromStdString(TextThroughLastOf(*pFilename, "/\\")));
    if (path.isEmpty())
        return;
    // setText does not emit editingFinished, so the slot is called directly. Choosing the file
    // already in use therefore reloads it.
    m_pwFilename->setText(path);
    Filename();
}

void CImageAssetPane::Reload()
{
    if (m_bUpdating || CurrentFilename() == nullptr)
        return;
    LoadCurrentImage();
    UpdateFromAssets();
    RefreshModel();
}

// Empty and invalid names are skipped and not counted. With three files of which the second is
// invalid, the result is 2, with two undo steps when bStepPerFile is set and one otherwise.
int CImageAssetPane::AddFiles(const std::vector<std::string>& vFiles, bool bStepPerFile)
{
    if (m_pAssets == nullptr)
        return 0;
    int nAdded = 0;
    int32_t nLastId = -1;
    for (const std::string& fileName : vFiles)
    {
        if (fileName.empty() || !CAssets::IsValidFilename(fileName))
            continue;
        // Recorded just before the first record is added, so a list without a valid file leaves no
        // undo step behind.
        if (bStepPerFile || nAdded == 0)
            RecordUndo(std::string("add ") + m_Texts.m_pszSingular);
        nLastId = AddFromFile(fileName);
        ++nAdded;
    }
    if (nAdded == 0)
        return 0;
    // SelectId ignores an index beyond the name list, so the maps and the pane are brought up to
    // date before it runs. The second update then follows the new selection.
    m_pAssets->RebuildIdMaps();
    UpdateFromAssets();
    SelectId(nLastId);
    UpdateFromAssets();
    RefreshModel();
    PaneAttachAssetPanes();
    return nAdded;
}

int CImageAssetPane::AddImageFiles(const QStringList& vFiles)
{
    std::vector<std::string> vNames;
    for (const QString& file : vFiles)
        vNames.push_back(PaneText(file));
    return AddFiles(vNames, true);
}

void CImageAssetPane::AddSpecial()
{
    m_pHeader->m_pwAddSpecial->setDown(false);
    if (m_pAssets == nullptr)
        return;
    AddImageFiles(PaneGetOpenFileNames(this, QString::fromLatin1(m_Texts.m_pszOpenTitle),
                                       QString::fromStdString(LumImage::FileFilter())));
}

void CImageAssetPane::dragEnterEvent(QDragEnterEvent* pEvent)
{
    // Qt delivers a drop only after the enter event was accepted, so this check also keeps drops
    // away from an unbound pane.
    if (m_pAssets != nullptr && DropPassesFilter(pEvent->mimeData(), LumImage::FileFilter()))
        pEvent->acceptProposedAction();
}

void CImageAssetPane::dropEvent(QDropEvent* pEvent)
{
    AddFiles(DroppedFiles(pEvent->mimeData()), false);
    pEvent->acceptProposedAction();
    PaneRequestUpdate();
}

void CImageAssetPane::slotCopyPaste(bool)
{
    // The action that sent the signal tells which command is meant, so a direct call without a
    // sender does nothing.
    if (auto* pAction = qobject_cast<QAction*>(sender()))
        CopyPaste(pAction->data().toInt());
}

void CImageAssetPane::Drag()
{
    if (m_bUpdating || CurrentFilename() == nullptr)
        return;
    // The drag takes over the mouse, so the button would miss its release and stay drawn as
    // pressed.
    m_pHeader->m_pwDrag->setDown(false);
    RunAssetDrag(this, m_Texts.m_pszDragFormat, DragPayload());
}
