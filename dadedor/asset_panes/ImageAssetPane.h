#pragma once
// What the displacement and mask docks share: the bound model and its library, the current
// record (its index and ID), the header row's commands (name combo, import, drag, the
// Copy/Paste menu and the add/remove dialog through the kind), the image file's line, browse
// and reload buttons, and adding records from image files (dialog or drop). The kind fills in
// its record access, image load and model refresh. GUI thread only.
#include <cstdint>
#include <string>
#include <vector>

#include <QtCore/QList>
#include <QtCore/QStringList>
#include <QtWidgets/QDockWidget>

#include "dadedor/asset_panes/AssetDragPayload.h"

class CAssets;
class CTreeModel;
class QAction;
class QLineEdit;
class QPushButton;
struct SAssetPaneHeader;

class CImageAssetPane : public QDockWidget
{
    Q_OBJECT

public:
    void SetModel(CTreeModel* pModel);
    virtual void UpdateFromAssets() = 0;
    // One record per image file (an undo step each), then the last one current. Returns the
    // number added. AddSpecial asks for the files.
    int AddImageFiles(const QStringList& vFiles);

    // ---- state, for tests ----
    int GetCurrent() const { return m_nCurrent; }
    const QList<QAction*>& CopyPasteActions() const { return m_vActions; }
    SAssetDragPayload DragPayload() const { return SAssetDragPayload{m_Texts.m_nDragKind, m_nCurrent, m_nCurrentId}; }

public slots:
    void NameComboChange(int iCurrentIndex);
    void AddSpecial();
    virtual void AddRemove() = 0;
    void slotCopyPaste(bool);
    void Browse();
    void Reload();
    void Filename();
    void Drag();

protected:
    // The kind's words: "displacement", "Open Displacement", the drag's format and kind.
    struct STexts
    {
        const char* m_pszSingular;
        const char* m_pszOpenTitle;
        const char* m_pszDragFormat;
        int m_nDragKind;
    };
    CImageAssetPane(QWidget* pParent, const STexts& texts);

    // After the kind's form is built: the shared widgets, the menu and their connections.
    void BindForm(SAssetPaneHeader& header, QLineEdit* pFilename, QPushButton* pBrowse, QPushButton* pReload);

    // The current record's file name (null without a current record).
    virtual std::string* CurrentFilename() const = 0;
    virtual int32_t IndexOfId(int32_t nId) const = 0;
    virtual void LoadCurrentImage() = 0;
    // Adds a record named after the file, reading it; returns its ID.
    virtual int32_t AddFromFile(const std::string& fileName) = 0;
    virtual void CopyPaste(int nAction) = 0;
    virtual void RefreshModel() = 0;

    void RecordUndo(const std::string& text);
    void SelectId(int32_t nId);
    // Adds the files under one undo step per file (bStepPerFile) or one for all.
    int AddFiles(const std::vector<std::string>& vFiles, bool bStepPerFile);

    void dragEnterEvent(QDragEnterEvent* pEvent) override;
    void dropEvent(QDropEvent* pEvent) override;

    CAssets* m_pAssets = nullptr;
    CTreeModel* m_pModel = nullptr;
    int m_nCurrent = -1;
    int32_t m_nCurrentId = -1;
    bool m_bUpdating = false;
    bool m_bClipboardFull = false;
    QList<QAction*> m_vActions;

private:
    STexts m_Texts;
    SAssetPaneHeader* m_pHeader = nullptr;
    QLineEdit* m_pwFilename = nullptr;
};
