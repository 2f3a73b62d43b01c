/*
 * Runs copy, paste, duplicate and the list dialog directly on a pane's members, with TKind
 * supplying the edits for the record type. Commands that change the library record an undo step
 * first, then edit, update the pane and have the asset panes attached again. Nothing is kept here:
 * the clipboard, the current record and the updating flag all live in the pane.
 */
#pragma once
// The commands the displacement and mask panes run alike on their own record types: the
// copy, paste and duplicate menu (actions 0, 1 and 2) and the add/remove dialog. TPane
// befriends TImagePaneCommands and has Current, m_Clipboard and m_pUi beside what its base
// (ImageAssetPane.h) gives; TKind names the kind's record edits and texts.
#include <QtWidgets/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QPushButton>

#include "dadedor/asset_panes/AssetAddRemoveDialog.h"
#include "dadedor/asset_panes/AssetPaneServices.h"
#include "dadedor/asset_panes/RecordListEdits.h"
#include "dadedor/property_ui/NoWheelComboBox.h"

template <typename TPane, typename TKind>
struct TImagePaneCommands
{
    static void CopyPaste(TPane& pane, int nAction)
    {
        typename TKind::Record* pRecord = pane.Current();
        if (pRecord == nullptr || pane.m_bUpdating)
            return;
        switch (nAction)
        {
        case 0:
            // Copying leaves the library untouched, so it needs no undo step, and the paste action
            // is enabled directly instead of through a pane update.
            pane.m_Clipboard = TKind::Clipboard(*pRecord);
            pane.m_bClipboardFull = true;
            pane.m_vActions[1]->setEnabled(true);
            break;
        case 1:
            if (!pane.m_bClipboardFull)
                return;
            pane.RecordUndo(TKind::kPasteUndo);
            // Recording the undo step may replace the records, so the pointer fetched at the top
            // is not used for the paste.
            if ((pRecord = pane.Current()) == nullptr)
                return;
            TKind::CopySettings(*pRecord, pane.m_Clipboard);
            pane.UpdateFromAssets();
            PaneAttachAssetPanes();
            break;
        case 2:
        {
            pane.RecordUndo(TKind::kDuplicateUndo);
            const uint32_t uiNew = TKind::Duplicate(*pane.m_pAssets, static_cast<uint32_t>(pane.m_nCurrent));
            pane.UpdateFromAssets();
            // The new record's index serves as its position in the name list, so the list must
            // already hold it, hence the update just before.
            pane.m_pUi->m_pwNameCombo->setCurrentIndex(static_cast<int>(uiNew));
            QApplication::processEvents();
            pane.UpdateFromAssets();
            pane.RefreshModel();
            PaneAttachAssetPanes();
            break;
        }
        default:
            break;
        }
    }

    static void AddRemove(TPane& pane)
    {
        pane.m_pUi->m_pwAddRemove->setDown(false);
        if (pane.m_pAssets == nullptr)
            return;
        CAssetAddRemoveDialog dialog(PaneMainWindow());
        dialog.SetNames(TKind::kSingular, TKind::kPlural);
        dialog.m_vEntries = TKind::Entries(*pane.m_pAssets);
        // The dialog can change the list, so the selection is remembered by ID and not by index.
        const int32_t nRemembered = pane.m_nCurrentId;
        // exec() runs its own event loop, during which the pane may be unbound, so the library is
        // tested a second time.
        if (dialog.exec() != QDialog::Accepted || pane.m_pAssets == nullptr)
            return;
        pane.RecordUndo(TKind::kListUndo);
        TKind::ApplyEntries(*pane.m_pAssets, dialog.m_vEntries);
        pane.UpdateFromAssets();
        pane.SelectId(nRemembered);
        pane.UpdateFromAssets();
        PaneAttachAssetPanes();
        pane.RefreshModel();
    }
};
