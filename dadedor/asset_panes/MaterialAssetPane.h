#pragma once
// What the material and material set docks share over the library's one material list (a
// pane shows the records whose set flag is clear, or those whose flag is set): the bound
// model and its library, the current record (its index and ID, looked up again at each use),
// the header row's commands (name combo, drag, the Copy/Paste menu and the add/remove dialog)
// and the season curve's container. GUI thread only.
#include <cstdint>
#include <string>

#include <QtCore/QList>
#include <QtWidgets/QDockWidget>

#include "dadedor/asset_panes/AssetDragPayload.h"
#include "dadedor/assets/MaterialAsset.h"
#include "lumcommon_source/LumPropertyContainer.h"

class CAssets;
class CTreeModel;
class QAction;
struct SAssetPaneHeader;

class CMaterialAssetPane : public QDockWidget, public LumPropertyContainer
{
    Q_OBJECT

public:
    virtual void UpdateFromAssets() = 0;

    // ---- state, for tests ----
    int GetCurrent() const { return m_nCurrent; }
    const QList<QAction*>& CopyPasteActions() const { return m_vActions; }
    int RefillCount() const { return m_nRefills; }
    // What a drag of the current asset carries (kind 1, index, ID; -1 and -1 without one).
    SAssetDragPayload DragPayload() const { return SAssetDragPayload{1, m_nCurrent, m_nCurrentId}; }

public slots:
    void NameComboChange(int iCurrentIndex);
    void AddRemove();
    void slotCopyPaste(bool);
    void EndScroll();
    void Drag();

protected:
    CMaterialAssetPane(QWidget* pParent, bool bSets);

    // After the kind's form is built: the header's widgets, the menu and their connections.
    void BindHeader(SAssetPaneHeader& header);
    // The current record, looked up by its ID (null when none or of the other half).
    SMaterialAsset* Current() const;
    void RecordUndo(const std::string& text);
    // Copy, paste and duplicate (actions 0, 1 and 2).
    void CopyPaste(int nAction);
    void RefreshChoices();

    CAssets* m_pAssets = nullptr;
    CTreeModel* m_pModel = nullptr;
    int m_nCurrent = -1;
    int32_t m_nCurrentId = -1;  // the ID of the record at m_nCurrent
    bool m_bUpdating = false;
    SMaterialAsset m_Clipboard;
    bool m_bClipboardFull = false;
    bool m_bScrolling = false;
    QList<QAction*> m_vActions;
    int m_nRefills = 0;

private:
    bool m_bSets;
    SAssetPaneHeader* m_pHeader = nullptr;
};
