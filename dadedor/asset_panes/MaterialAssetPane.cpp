/*
 * Runs the header commands shared by the material and material set docks, which work on one
 * library list and differ by m_bSets. BindHeader must run before the commands, as they reach the
 * widgets and menu actions through what it stores. Commands that change the library record the
 * undo step first, then edit, then call UpdateFromAssets so the pane shows the result.
 */
#include "dadedor/asset_panes/MaterialAssetPane.h"

#include <QtWidgets/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QPushButton>

#include "dadedor/asset_panes/AssetAddRemoveDialog.h"
#include "dadedor/asset_panes/AssetPaneHeader.h"
#include "dadedor/asset_panes/AssetPaneServices.h"
#include "dadedor/asset_panes/MaterialListEdits.h"
#include "dadedor/assets/Assets.h"
#include "dadedor/property_ui/NoWheelComboBox.h"
#include "dadedor/tree_model/TreeModel.h"

CMaterialAssetPane::CMaterialAssetPane(QWidget* pParent, bool bSets) : QDockWidget(pParent), m_bSets(bSets) {}

void CMaterialAssetPane::BindHeader(SAssetPaneHeader& header)
{
    m_pHeader = &header;
    m_vActions = BuildCopyPasteMenu(this, header.m_pwCopyPaste);
    for (QAction* pAction : m_vActions)
        connect(pAction, &QAction::triggered, this, &CMaterialAssetPane::slotCopyPaste);
    connect(header.m_pwAddRemove, &QPushButton::clicked, this, &CMaterialAssetPane::AddRemove);
    connect(header.m_pwNameCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CMaterialAssetPane::NameComboChange);
    connect(header.m_pwDrag, &QPushButton::pressed, this, &CMaterialAssetPane::Drag);
    SetHeaderIcons(header);
}

SMaterialAsset* CMaterialAssetPane::Current() const
{
    if (m_pAssets == nullptr || m_nCurrentId < 0)
        return nullptr;
    SMaterialAsset* pMaterial = m_pAssets->GetMaterial(m_nCurrentId);
    // An ID from the other half of the list counts as no current record, so a set is never edited
    // in the material pane.
    return pMaterial != nullptr && pMaterial->m_bIsGroup == m_bSets ? pMaterial : nullptr;
}

void CMaterialAssetPane::RecordUndo(const std::string& text) { PaneUndoStep(m_pAssets, text); }

void CMaterialAssetPane::RefreshChoices()
{
    if (m_pModel != nullptr)
        m_pModel->RefreshMaterialChoices(true, true);
}

void CMaterialAssetPane::NameComboChange(int iCurrentIndex)
{
    // Refilling the combo can fire this signal too, and Qt reports -1 when no item is selected.
    if (m_bUpdating || iCurrentIndex < 0)
        return;
    // The item's data is the index in the whole library list. It can differ from the combo row,
    // because a pane shows only its half.
    const QVariant data = m_pHeader->m_pwNameCombo->itemData(iCurrentIndex);
    if (!data.isValid() || data.toInt() == m_nCurrent)
        return;
    UpdateFromAssets();
}

void CMaterialAssetPane::CopyPaste(int nAction)
{
    SMaterialAsset* pMaterial = Current();
    if (pMaterial == nullptr || m_bUpdating)
        return;
    switch (nAction)
    {
    case 0:
        // The clipboard is a full copy, so later edits to the source don't reach it.
        m_Clipboard = *pMaterial;
        m_bClipboardFull = true;
        m_vActions[1]->setEnabled(true);
        break;
    case 1:
        if (!m_bClipboardFull)
            return;
        RecordUndo("paste material");
        CopyMaterialSettings(*m_pAssets, *pMaterial, m_Clipboard);
        // Keeps the record in this pane's half; with the other flag, Current() would return null
        // for it.
        pMaterial->m_bIsGroup = m_bSets;
        m_pAssets->RebuildIdMaps();
        UpdateFromAssets();
        PaneAttachAssetPanes();
        break;
    case 2:
    {
        RecordUndo("duplicate material");
        const uint32_t uiNew = DuplicateMaterial(*m_pAssets, static_cast<uint32_t>(m_nCurrent));
        // The first refill puts the duplicate in the combo, so that findData can locate it. If it
        // isn't found, the last item is chosen.
        UpdateFromAssets();
        QComboBox* pCombo = m_pHeader->m_pwNameCombo;
        const int nItem = pCombo->findData(static_cast<int>(uiNew), Qt::UserRole);
        pCombo->setCurrentIndex(nItem >= 0 ? nItem : pCombo->count() - 1);
        QApplication::processEvents();
        UpdateFromAssets();
        RefreshChoices();
        PaneAttachAssetPanes();
        break;
    }
    default: break;
    }
}

void CMaterialAssetPane::slotCopyPaste(bool)
{
    // sender() is null outside a signal, so a direct call does nothing. The action's data selects
    // the command.
    if (auto* pAction = qobject_cast<QAction*>(sender()))
        CopyPaste(pAction->data().toInt());
}

void CMaterialAssetPane::AddRemove()
{
    if (m_pAssets == nullptr)
        return;
    m_pHeader->m_pwAddRemove->setDown(false);
    CAssetAddRemoveDialog dialog(PaneMainWindow());
    if (m_bSets)
        dialog.SetNames("Material Set", "Material Sets");
    else
        dialog.SetNames("Material", "Materials");
    dialog.m_vEntries = MaterialEntries(*m_pAssets, m_bSets);
    // The ID is kept because an index shifts when entries go: removing index 2 moves the material
    // at 5 to 4.
    const int32_t nRemembered = m_nCurrentId;
    // The dialog runs its own event loop, during which the library may be unbound, hence the
    // second null check.
    if (dialog.exec() != QDialog::Accepted || m_pAssets == nullptr)
        return;
    // Asked before anything is recorded or changed, so declining leaves the library and the undo
    // history as they were.
    const std::vector<std::string> vInUse = DroppedMaterialsInUse(*m_pAssets, m_pModel, dialog.m_vEntries, m_bSets);
    if (!vInUse.empty() && !ConfirmDroppingMaterialsInUse(vInUse, m_bSets))
        return;
    const std::string text = m_bSets ? "material sets change" : "materials change";
    RecordUndo(text);
    // The users must be recorded before ApplyMaterialEntries, while the dropped materials are
    // still in the list. Both steps carry the same text.
    RecordUsersOfDroppedMaterials(*m_pAssets, m_pModel, dialog.m_vEntries, m_bSets, text);
    ApplyMaterialEntries(*m_pAssets, dialog.m_vEntries, m_bSets);
    UpdateFromAssets();
    // If the remembered material was itself removed, nItem stays -1 and the selection left by
    // UpdateFromAssets stands.
    const int nIndex = MaterialIndexOf(*m_pAssets, nRemembered);
    const int nItem = nIndex >= 0 ? m_pHeader->m_pwNameCombo->findData(nIndex, Qt::UserRole) : -1;
    if (nItem >= 0)
        m_pHeader->m_pwNameCombo->setCurrentIndex(nItem);
    PaneAttachAssetPanes();
    RefreshChoices();
}

void CMaterialAssetPane::EndScroll() { m_bScrolling = false; }

void CMaterialAssetPane::Drag()
{
    if (m_bUpdating || m_pAssets == nullptr || Current() == nullptr)
        return;
    // The button is raised by hand because a drag can swallow the mouse release that would
    // normally do it.
    m_pHeader->m_pwDrag->setDown(false);
    RunAssetDrag(this, "VX_Material", DragPayload());
}
