/*
 * Runs the menu and dialog commands of a material pane as static functions without state of their
 * own: the clipboard, the current record and the widgets belong to the pane passed in. A command
 * that changes the list records undo first, then edits through the library functions, then calls
 * UpdateFromAssets so that the combo matches the list again.
 */
#pragma once
// The commands the material and material set panes run alike over the one material list: the
// copy, paste and duplicate menu (actions 0, 1 and 2) and the add/remove dialog. TPane befriends
// TMaterialPaneCommands and has Current, RecordUndo, UpdateFromAssets and the members these use;
// bSets says which half of the list the pane shows.
#include <QtWidgets/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QPushButton>

#include "dadedor/asset_panes/AssetAddRemoveDialog.h"
#include "dadedor/asset_panes/AssetPaneServices.h"
#include "dadedor/asset_panes/MaterialListEdits.h"
#include "dadedor/assets/Assets.h"
#include "dadedor/tree_model/TreeModel.h"

template <typename TPane>
struct TMaterialPaneCommands
{
    static void CopyPaste(TPane& pane, int nAction, bool bSets)
    {
        // The pointer leads into the material list, so only copy and paste use it. Duplicate adds
        // a record, which may move the list, and goes by index instead.
        SMaterialAsset* pMaterial = pane.Current();
        if (pMaterial == nullptr || pane.m_bUpdating)
            return;
        switch (nAction)
        {
        case 0:
            pane.m_Clipboard = *pMaterial;
            pane.m_bClipboardFull = true;
            pane.m_vActions[1]->setEnabled(true);
            break;
        case 1:
            if (!pane.m_bClipboardFull)
                return;
            pane.RecordUndo("paste material");
            CopyMaterialSettings(*pane.m_pAssets, *pMaterial, pane.m_Clipboard);
            // Setting the kind after the copy keeps the record in this pane's half of the list,
            // whatever the clipboard held.
            pMaterial->m_bIsGroup = bSets;
            pane.m_pAssets->RebuildIdMaps();
            pane.UpdateFromAssets();
            PaneAttachAssetPanes();
            break;
        case 2:
        {
            pane.RecordUndo("duplicate material");
            const uint32_t uiNew = DuplicateMaterial(*pane.m_pAssets, static_cast<uint32_t>(pane.m_nCurrent));
            pane.UpdateFromAssets();
            QComboBox* pCombo = pane.m_pUi->m_pwNameCombo;
            // Items are found by their index in the whole list, which can differ from the combo
            // row because the list also holds records of the other kind.
            const int nItem = pCombo->findData(static_cast<int>(uiNew), Qt::UserRole);
            pCombo->setCurrentIndex(nItem >= 0 ? nItem : pCombo->count() - 1);
            QApplication::processEvents();
            pane.UpdateFromAssets();
            RefreshChoices(pane);
            PaneAttachAssetPanes();
            break;
        }
        default: break;
        }
    }

    static void AddRemove(TPane& pane, bool bSets)
    {
        if (pane.m_pAssets == nullptr)
            return;
        pane.m_pUi->m_pwAddRemove->setDown(false);
        CAssetAddRemoveDialog dialog(PaneMainWindow());
        if (bSets)
            dialog.SetNames("Material Set", "Material Sets");
        else
            dialog.SetNames("Material", "Materials");
        dialog.m_vEntries = MaterialEntries(*pane.m_pAssets, bSets);
        const int32_t nRemembered = pane.m_nCurrentId;
        // The dialog runs its own event loop, during which the pane's library may change, so the
        // pointer is tested again.
        if (dialog.exec() != QDialog::Accepted || pane.m_pAssets == nullptr)
            return;
        const std::vector<std::string> vInUse =
            DroppedMaterialsInUse(*pane.m_pAssets, pane.m_pModel, dialog.m_vEntries, bSets);
        if (!vInUse.empty() && !ConfirmDroppingMaterialsInUse(vInUse, bSets))
            return;
        const std::string text = bSets ? "material sets change" : "materials change";
        pane.RecordUndo(text);
        // The users have to be recorded while the dropped records are still in the list, because
        // this call finds them by walking it.
        RecordUsersOfDroppedMaterials(*pane.m_pAssets, pane.m_pModel, dialog.m_vEntries, bSets, text);
        ApplyMaterialEntries(*pane.m_pAssets, dialog.m_vEntries, bSets);
        pane.UpdateFromAssets();
        const int nIndex = MaterialIndexOf(*pane.m_pAssets, nRemembered);
        // If the remembered record was removed, nItem is -1 and the combo keeps what
        // UpdateFromAssets left selected.
        const int nItem = nIndex >= 0 ? pane.m_pUi->m_pwNameCombo->findData(nIndex, Qt::UserRole) : -1;
        if (nItem >= 0)
            pane.m_pUi->m_pwNameCombo->setCurrentIndex(nItem);
        PaneAttachAssetPanes();
        RefreshChoices(pane);
    }

private:
    static void RefreshChoices(TPane& pane)
    {
        if (pane.m_pModel != nullptr)
            pane.m_pModel->RefreshMaterialChoices(true, true);
    }
};
