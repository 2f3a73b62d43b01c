#pragma once
// The modal dialog behind the "+/-" button of the asset panes. It edits a plain list of asset
// names (m_vEntries), never the library: Add, Duplicate, Rename, Move up/down and Remove act
// on the list, and the calling pane turns the accepted list into library operations. Made on
// the stack for one use. GUI thread only.
#include <string>
#include <vector>

#include <QtWidgets/QDialog>

#include "dadedor/asset_panes/AssetListEdits.h"

class QHBoxLayout;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QToolButton;
class QVBoxLayout;

// The form "AssetAddRemove".
struct Ui_AssetAddRemove
{
    QVBoxLayout* verticalLayout_2 = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QPushButton* m_pwAdd = nullptr;
    QPushButton* m_pwDuplicate = nullptr;
    QPushButton* m_pwRename = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QToolButton* m_pwMoveUp = nullptr;
    QToolButton* m_pwMoveDown = nullptr;
    QPushButton* m_pwRemove = nullptr;
    QListWidget* m_pwList = nullptr;
    QHBoxLayout* buttons = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;

    void setupUi(QDialog* pDialog);
    void retranslateUi(QDialog* pDialog);
};

class CAssetAddRemoveDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CAssetAddRemoveDialog(QWidget* pParent = nullptr);
    ~CAssetAddRemoveDialog() override;

    // The base name of added entries and the window title.
    void SetNames(const std::string& newName, const std::string& title);

    // Filled by the caller before exec(), read after an accepted exec().
    std::vector<SAssetEditEntry> m_vEntries;

    Ui_AssetAddRemove* Form() const { return m_pUi; }

public slots:
    void MoveUp();
    void MoveDown();
    void Add();
    void Rename();
    void Duplicate();
    void Remove();
    void ItemChanged(QListWidgetItem* pItem);
    void SelectionChanged();

protected:
    void showEvent(QShowEvent* pEvent) override;

private:
    void RebuildList();
    std::vector<bool> SelectedRows() const;
    void SelectRows(const std::vector<size_t>& vRows);

    Ui_AssetAddRemove* m_pUi;
    std::string m_strNewName;
    bool m_bRebuilding = false;
};
