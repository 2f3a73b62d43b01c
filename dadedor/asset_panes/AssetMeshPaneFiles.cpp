// The file side of the mesh pane: adding meshes from files (with the mesh wizard), a new file,
// reload and OBJ export of one level, file drops, the clipboard, the add/remove dialog, the
// drag and the cutout editor.
#include <QtGui/QDragEnterEvent>
#include <QtGui/QDropEvent>
#include <QtWidgets/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

#include "dadedor/asset_panes/AssetAddRemoveDialog.h"
#include "dadedor/asset_panes/AssetFileDrops.h"
#include "dadedor/asset_panes/AssetMeshPane.h"
#include "dadedor/asset_panes/AssetPaneServices.h"
#include "dadedor/asset_panes/MeshPaneValues.h"
#include "dadedor/asset_panes/MeshWizardDialog.h"
#include "dadedor/asset_panes/RecordListEdits.h"
#include "dadedor/assets/AssetText.h"
#include "dadedor/assets/Assets.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generation/ObjectManager.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodeCapabilities.h"
#include "dadedor/property_ui/MyLineEdit.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/tree_model/TreeModelHost.h"
#include "lumcommon_source/LumQuestion.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

// True only when the first button is chosen: "Yes" is answer 0 and "No" is answer 1. Both the
// default and the escape answer are 1, so closing the question or pressing Enter at once counts as
// a refusal and the embedded data or file link stays.
bool AskYesNo(const char* pszText)
{
    SLumQuestion question;
    question.m_sText = pszText;
    question.m_vButtons = {"Yes", "No"};
    question.m_nDefaultAnswer = 1;
    question.m_nEscapeAnswer = 1;
    return LumAskQuestion(question) == 0;
}

} // namespace

void CAssetMeshPane::AddSpecial()
{
    // Raised by hand before the modal dialog opens, so the button is not left drawn as pressed
    // while the dialog is up.
    m_pUi->m_pwAddSpecial->setDown(false);
    if (m_pAssets == nullptr)
        return;
    AddMeshFiles(PaneGetOpenFileNames(this, QStringLiteral("Open Mesh"), QString::fromLatin1(kMeshFileFilter)),
                 m_bOfferWizard);
}

// Meshes are added first and shown afterwards in one go. The last mesh is carried by ID, not by
// position or reference, because the refreshes and the wizard's own event loop run before it is
// used again.
int CAssetMeshPane::AddMeshFiles(const QStringList& vFiles, bool bOfferWizard)
{
    if (m_pAssets == nullptr)
        return 0;
    int nAdded = 0;
    int32_t nLastId = -1;
    for (const QString& file : vFiles)
    {
        const std::string fileName = PaneText(file);
        // An empty or unacceptable name is skipped before the undo step, so it leaves neither a
        // step nor an empty mesh behind.
        if (fileName.empty() || !CAssets::IsValidFilename(fileName))
            continue;
        // Taken before AddMesh, so the step holds the library without the new mesh. Each accepted
        // file gets its own step here: three files make three steps, whereas a drop of three files
        // makes one.
        RecordUndo("add mesh");
        const uint32_t uiIndex = m_pAssets->AddMesh(AssetNameFromFile(fileName), -1);
        SMeshAsset& mesh = m_pAssets->GetMeshes()[uiIndex];
        // The file becomes the High level, while -1 in the load call stands in place of a single
        // level number.
        mesh.m_vLods[0].m_sFilename = fileName;
        CAssets::LoadMesh(mesh, -1);
        nLastId = mesh.m_nID;
        ++nAdded;
    }
    if (nAdded == 0)
        return 0;
    // The ID maps come first because the following calls look records up by ID. The first update
    // brings the new meshes into the name list so that SelectIndex has an entry to choose; the
    // second fills the fields from the mesh just selected.
    m_pAssets->RebuildIdMaps();
    UpdateFromAssets();
    SelectIndex(MeshIndexOf(*m_pAssets, nLastId));
    UpdateFromAssets();
    show();
    raise();
    RefreshModel();
    PaneAttachAssetPanes();
    // The count is of meshes added, not files given: two files of which one is refused still give
    // nAdded 1 and bring up the wizard. The library is tested again because the refresh calls
    // above run other code.
    if (bOfferWizard && nAdded == 1 && m_pAssets != nullptr)
    {
        CMeshWizardDialog wizard(PaneMainWindow(), m_pAssets);
        wizard.setModal(true);
        if (wizard.exec() == QDialog::Accepted)
        {
            int nMaterial = 0;
            const int nChoice = wizard.GetChoice(nMaterial);
            ApplyWizardChoice(nChoice, nMaterial, nLastId);
        }
    }
    return nAdded;
}

// The mesh is found again from its ID, and nothing happens if it is no longer in the library.
// Every choice starts from that lookup, since the wizard may have been open for some time.
void CAssetMeshPane::ApplyWizardChoice(int nChoice, int nMaterial, int32_t nMeshId)
{
    if (m_pAssets == nullptr || m_pModel == nullptr)
        return;
    const int32_t nMeshIndex = MeshIndexOf(*m_pAssets, nMeshId);
    if (nMeshIndex < 0)
        return;
    LumSysApp* pApp = LumSysApp::GetInstance();
    switch (nChoice)
    {
    case CMeshWizardDialog::CHOICE_ASSIGN_TO_MATERIAL:
    {
        // Only a material (not a set) of this library takes the mesh.
        std::vector<SMaterialAsset>& vMaterials = m_pAssets->GetMaterials();
        // nMaterial is a position in the list, so it is checked against both ends before use. What
        // the material stores is the mesh's ID, which stays right when positions shift.
        if (nMaterial < 0 || static_cast<size_t>(nMaterial) >= vMaterials.size() ||
            vMaterials[static_cast<size_t>(nMaterial)].m_bIsGroup)
            return;
        vMaterials[static_cast<size_t>(nMaterial)].m_nCutoutMeshID = nMeshId;
        RefreshModel();
        PaneAttachAssetPanes();
        break;
    }
    case CMeshWizardDialog::CHOICE_GROW_OFF:
    case CMeshWizardDialog::CHOICE_POPULATE_WORLD:
    {
        // Both choices take the same route and differ only in the node kind: "Zone" to grow off
        // the mesh, "Proxy" to populate the world. The kind must have a mesh drop handler and a
        // template in this model, or no generator is made.
        const bool bZone = nChoice == CMeshWizardDialog::CHOICE_GROW_OFF;
        const SNodeKind* pKind = FindNodeKindByTypeName(bZone ? "Zone" : "Proxy");
        if (pKind == nullptr || pKind->m_pMeshDrop == nullptr || pKind->m_uiFileId >= m_pModel->GetNodeTemplateCount())
            return;
        CNode* pTemplate = m_pModel->GetNodeTemplate(pKind->m_uiFileId);
        if (pTemplate == nullptr || !pTemplate->IsOfKind(*pKind))
            return;
        CGenerator* pNew = ObjectManager::CreateGenerator(m_pModel, pTemplate);
        if (pNew == nullptr)
            return;
        // Recorded as made in the step of the add, so that undoing it takes the generator too.
        if (pApp != nullptr)
            pApp->AddUndoStep(pNew, "add mesh", true);
        pNew->SetLevel(1);
        pNew->SetSelected(true);
        PaneLinkBelowTreeGenerator(m_pModel, pNew);
        NodePropertyTable vTable = pNew->GetPropertyTable();
        pKind->m_pMeshDrop->AssignMesh(vTable, nMeshId);
        // The nodes are marked dirty after the mesh is assigned and before the compute is
        // requested, so that the compute works on nodes that already refer to the new mesh.
        pNew->MarkAllNodesDirty();
        m_pModel->RequestCompute();
        break;
    }
    case CMeshWizardDialog::CHOICE_GROW_AROUND:
    case CMeshWizardDialog::CHOICE_ADD_TO_SCENE:
    {
        CTreeModelHost* pHost = m_pModel->GetHost();
        // Only the force this call made is changed.
        CForceObject* pForce = pHost != nullptr ? pHost->AddForce(nMeshIndex + 11) : nullptr;
        if (pForce == nullptr)
            return;
        pForce->SetAttractAndObstruct();
        // Both choices make the force attract and obstruct; adding to the scene also makes it an
        // occluder.
        if (nChoice == CMeshWizardDialog::CHOICE_ADD_TO_SCENE)
            pForce->IncludeAsOccluder();
        break;
    }
    default:
        break;
    }
}

// Asks for a file for the level whose row holds the pressed button. The chosen name is not loaded
// here but handed to TakeFileForLevel, which passes it on as if it had been typed.
void CAssetMeshPane::Browse()
{
    SMeshAsset* pMesh = Current();
    const int nLevel = RowOf(sender());
    if (m_bUpdating || pMesh == nullptr || nLevel < 0)
        return;
    if (pMesh->m_bEmbedded &&
        !AskYesNo("Loading a file will delete this asset's embedded data.\n\nDo you wish to continue?"))
        return;
    m_pUi->m_pwLodCombo->setCurrentIndex(nLevel);
    // Looked up again because changing the combo can run other slots, after which the earlier
    // pointer may no longer hold.
    pMesh = Current();
    if (pMesh == nullptr)
        return;
    // The dialog starts in the folder of the level's present file: "trees/oak.obj" gives "trees/".
    const std::string start = TextThroughLastOf(pMesh->m_vLods[static_cast<size_t>(nLevel)].m_sFilename, "/\\");
    const QString path = PaneGetOpenFileName(this, QStringLiteral("Open Mesh"), QString::fromLatin1(kMeshFileFilter),
                                             QString::fromStdString(start));
    if (path.isEmpty())
        return;
    const std::string fileName = PaneText(path);
    if (!CAssets::IsValidFilename(fileName))
        return;
    TakeFileForLevel(nLevel, fileName);
}

// Filename refuses embedded meshes, so the embedded flag has to be cleared before the field
// reports its text. This method does not ask first; Browse has already put the question. Emitting
// editingFinished by hand makes the field the sender, from which Filename reads the level.
void CAssetMeshPane::TakeFileForLevel(int nLevel, const std::string& fileName)
{
    SMeshAsset* pMesh = Current();
    if (pMesh == nullptr)
        return;
    if (pMesh->m_bEmbedded)
    {
        // The step is taken while the mesh still holds its embedded data, so undo brings it back.
        RecordUndo("load mesh");
        pMesh = Current();
        if (pMesh == nullptr)
            return;
        pMesh->m_bEmbedded = false;
    }
    CMyLineEdit* pField = FileField(nLevel);
    pField->setText(QString::fromStdString(fileName));
    emit pField->editingFinished();
}

// Takes the text of a level's file field, whether typed or set by Browse or a drop. The sender
// must be the line edit itself, since RowOf also answers for the row's buttons.
void CAssetMeshPane::Filename()
{
    const int nLevel = RowOf(sender());
    if (m_bUpdating || nLevel < 0 || qobject_cast<CMyLineEdit*>(sender()) == nullptr)
        return;
    const std::string fileName = PaneText(FileField(nLevel)->text());
    SMeshAsset* pMesh = Current();
    if (pMesh != nullptr && !pMesh->m_bEmbedded && CAssets::IsValidFilename(fileName))
    {
        RecordUndo("load mesh");
        // Found again after the undo step rather than trusting the pointer from before it. Only
        // the level that was named is loaded.
        pMesh = Current();
        if (pMesh != nullptr)
        {
            pMesh->m_vLods[static_cast<size_t>(nLevel)].m_sFilename = fileName;
            CAssets::LoadMesh(*pMesh, nLevel);
            RefreshModel();
            m_pUi->m_pwPreview->SetLevelOfDetail(nLevel);
            m_pUi->m_pwLodCombo->setCurrentIndex(nLevel);
        }
    }
    // Runs for refused text too, so the field goes back to showing what the library holds.
    UpdateFromAssets();
}

// Reads one level again from the file name it already has. No setting changes, so no undo step is
// recorded. The sender is compared with the three reload buttons because RowOf also recognises
// other widgets of a row.
void CAssetMeshPane::Reload()
{
    QObject* pSender = sender();
    const int nLevel = RowOf(pSender);
    SMeshAsset* pMesh = Current();
    if (m_bUpdating || pMesh == nullptr || nLevel < 0 || qobject_cast<QPushButton*>(pSender) == nullptr ||
        (pSender != m_pUi->m_pwReload && pSender != m_pUi->m_pwReloadLevel1 && pSender != m_pUi->m_pwReloadLevel2))
        return;
    CAssets::LoadMesh(*pMesh, nLevel);
    UpdateFromAssets();
    RefreshModel();
    m_pUi->m_pwPreview->SetLevelOfDetail(nLevel);
    m_pUi->m_pwLodCombo->setCurrentIndex(nLevel);
}

void CAssetMeshPane::Export()
{
    QObject* pSender = sender();
    // Any sender other than the Med and Low buttons counts as level 0.
    const int nLevel = pSender == m_pUi->m_pwExportLevel1 ? 1 : pSender == m_pUi->m_pwExportLevel2 ? 2 : 0;
    const SMeshAsset* pMesh = Current();
    if (m_bUpdating || pMesh == nullptr)
        return;
    const QString path = PaneGetSaveFileName(this, QStringLiteral("Save Mesh"), QStringLiteral("Wavefront object (*.obj);;"),
                                             QString::fromStdString(MeshExportName(*pMesh, nLevel)));
    // The save dialog runs its own event loop, so the mesh is looked up again before it is
    // written.
    pMesh = Current();
    if (path.isEmpty() || pMesh == nullptr)
        return;
    const std::string fileName = PaneText(path);
    // The level takes the new name only once the file is written.
    if (!m_pAssets->WriteObj(*pMesh, nLevel, fileName))
        return;
    SMeshAsset* pWritten = Current();
    if (pWritten == nullptr)
        return;
    pWritten->m_vLods[static_cast<size_t>(nLevel)].m_sFilename = fileName;
    // An embedded mesh keeps the data it holds; the others are loaded again, as one of their file
    // names has just changed.
    if (!pWritten->m_bEmbedded)
        CAssets::LoadMesh(*pWritten, -1);
    UpdateFromAssets();
}

void CAssetMeshPane::dragEnterEvent(QDragEnterEvent* pEvent)
{
    if (m_pAssets != nullptr && DropPassesFilter(pEvent->mimeData(), kMeshFileFilter))
        pEvent->acceptProposedAction();
}

void CAssetMeshPane::dropEvent(QDropEvent* pEvent)
{
    const std::vector<std::string> vFiles = DroppedFiles(pEvent->mimeData());
    // The widget under the drop decides: a level's file field, the preview, or the pane.
    QWidget* pUnder = childAt(pEvent->pos());
    // Stays -1 when the drop lands elsewhere in the pane, which means adding new meshes. childAt
    // gives the innermost widget, so parts inside a field or the preview are matched through
    // isAncestorOf.
    int nLevel = -1;
    for (int n = 0; n < 3; ++n)
        if (pUnder != nullptr && (pUnder == FileField(n) || FileField(n)->isAncestorOf(pUnder)))
            nLevel = n;
    if (pUnder != nullptr && (pUnder == m_pUi->m_pwPreview || m_pUi->m_pwPreview->isAncestorOf(pUnder)))
        nLevel = m_pUi->m_pwPreview->GetLevelOfDetail();
    SMeshAsset* pMesh = Current();
    if (m_pAssets != nullptr && pMesh != nullptr && nLevel >= 0 && nLevel <= 2)
    {
        // A level takes one file, so only the first is used: dropping three files on the Med field
        // loads the first as level 1. An embedded mesh ignores the drop, with no question asked.
        const std::string fileName = vFiles.empty() ? std::string() : vFiles.front();
        if (!pMesh->m_bEmbedded && !fileName.empty() && CAssets::IsValidFilename(fileName))
        {
            FileField(nLevel)->setText(QString::fromStdString(fileName));
            emit FileField(nLevel)->editingFinished();
        }
    }
    else if (m_pAssets != nullptr)
    {
        int32_t nLastId = -1;
        for (const std::string& fileName : vFiles)
        {
            if (fileName.empty() || !CAssets::IsValidFilename(fileName))
                continue;
            // nLastId is still -1 only until the first accepted file, so the whole drop shares a
            // single undo step, and a drop without usable files records none.
            if (nLastId == -1)
                RecordUndo("add mesh");
            const uint32_t uiIndex = m_pAssets->AddMesh(AssetNameFromFile(fileName), -1);
            SMeshAsset& mesh = m_pAssets->GetMeshes()[uiIndex];
            mesh.m_vLods[0].m_sFilename = fileName;
            CAssets::LoadMesh(mesh, -1);
            nLastId = mesh.m_nID;
        }
        if (nLastId != -1)
        {
            m_pAssets->RebuildIdMaps();
            UpdateFromAssets();
            SelectIndex(MeshIndexOf(*m_pAssets, nLastId));
            UpdateFromAssets();
            RefreshModel();
            PaneAttachAssetPanes();
        }
    }
    pEvent->acceptProposedAction();
    PaneRequestUpdate();
}

// The cases are the numbers BuildCopyPasteMenu stores in its actions: 0 copy, 1 paste, 2
// duplicate. All three need a current mesh.
void CAssetMeshPane::slotCopyPaste(bool)
{
    auto* pAction = qobject_cast<QAction*>(sender());
    SMeshAsset* pMesh = Current();
    if (pAction == nullptr || pMesh == nullptr || m_bUpdating)
        return;
    switch (pAction->data().toInt())
    {
    case 0:
        // Released before the assignment overwrites the record that refers to them.
        ReleaseMeshSearchMeshes(m_Clipboard);
        m_Clipboard = ClipboardMesh(*pMesh);
        m_bClipboardFull = true;
        m_vActions[1]->setEnabled(true);
        break;
    case 1:
    {
        if (!m_bClipboardFull)
            return;
        RecordUndo("paste mesh");
        pMesh = Current();
        if (pMesh == nullptr)
            return;
        CopyMeshSettings(*pMesh, m_Clipboard);
        // A record copied from another model may name assets this library lacks.
        if (pMesh->m_nCutoutMaterialID >= 0 && m_pAssets->GetMaterial(pMesh->m_nCutoutMaterialID) == nullptr)
            pMesh->m_nCutoutMaterialID = -1;
        if (pMesh->m_nMoreLodsMeshID >= 0 && MeshIndexOf(*m_pAssets, pMesh->m_nMoreLodsMeshID) < 0)
            pMesh->m_nMoreLodsMeshID = -1;
        UpdateFromAssets();
        RefreshModel();
        PaneAttachAssetPanes();
        break;
    }
    case 2:
    {
        RecordUndo("duplicate mesh");
        const uint32_t uiNew = DuplicateMesh(*m_pAssets, static_cast<uint32_t>(m_nCurrent));
        RefreshModel();
        // The list must contain the duplicate before it can be selected by position. Pending
        // events are then handled before the second update shows the new mesh.
        UpdateFromAssets();
        SelectIndex(static_cast<int>(uiNew));
        QApplication::processEvents();
        UpdateFromAssets();
        PaneAttachAssetPanes();
        break;
    }
    default:
        break;
    }
}

void CAssetMeshPane::AddRemove()
{
    m_pUi->m_pwAddRemove->setDown(false);
    if (m_pAssets == nullptr)
        return;
    CAssetAddRemoveDialog dialog(PaneMainWindow());
    dialog.SetNames("Mesh", "Meshes");
    // The dialog works on a list of entries, so cancelling leaves the library untouched.
    dialog.m_vEntries = MeshEntries(*m_pAssets);
    // Adding and removing shifts positions, so the ID is kept to find the same mesh again
    // afterwards.
    const int32_t nRemembered = m_nCurrentId;
    if (dialog.exec() != QDialog::Accepted || m_pAssets == nullptr)
        return;
    RecordUndo("meshes change");
    ApplyMeshEntries(*m_pAssets, dialog.m_vEntries);
    UpdateFromAssets();
    SelectIndex(MeshIndexOf(*m_pAssets, nRemembered));
    PaneAttachAssetPanes();
    RefreshModel();
}

void CAssetMeshPane::Drag()
{
    if (m_bUpdating || Current() == nullptr)
        return;
    // Raised before the drag starts, because the drag takes over the mouse and the button may not
    // see the release.
    m_pUi->m_pwDrag->setDown(false);
    RunAssetDrag(this, "VX_Mesh", DragPayload());
}

void CAssetMeshPane::EditCutout() { EditCutout(-1); }

// An nMaterialId of -1 keeps the mesh's present cutout material, which is how the version without
// an argument calls it. The editor works on embedded data, so a mesh read from files is converted
// first, with the user's consent.
void CAssetMeshPane::EditCutout(int nMaterialId)
{
    if (m_bUpdating || !PaneHasCutoutEditor())
        return;
    PaneSendMouseRelease();
    SMeshAsset* pMesh = Current();
    if (pMesh == nullptr)
        return;
    if (!pMesh->m_bEmbedded)
    {
        if (!AskYesNo("Editing this mesh will convert it to embedded.\nIt will no longer reference files on "
                      "disk.\n\nDo you wish to continue?"))
            return;
        // Recorded while the mesh still refers to its files, so undoing brings the file-based mesh
        // back.
        RecordUndo("embed mesh");
        pMesh = Current();
        if (pMesh == nullptr)
            return;
        pMesh->m_bEmbedded = true;
        UpdateFromAssets();
        // The refresh may have run other code, so the record is looked up once more before the
        // editor receives its pointer.
        pMesh = Current();
        if (pMesh == nullptr)
            return;
    }
    if (nMaterialId != -1)
        pMesh->m_nCutoutMaterialID = nMaterialId;
    PaneOpenCutoutEditor(m_pAssets, pMesh);
}
