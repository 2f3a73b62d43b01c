#pragma once
// The "Displacements" dock: edits the displacement assets of the bound model's library (an
// image channel sampled into a grid, smoothed, shifted in brightness and contrast, optionally
// normalised) with a preview; adds them from image files (dialog or drop); copies, pastes,
// duplicates, adds, removes and drags them. Every edit records one undo step on the library
// first; the current record is looked up by its ID at each use, and the preview is handed the
// record again after every change. GUI thread only.
#include <cstdint>
#include <string>

#include <QtCore/QList>
#include <QtCore/QStringList>
#include <QtWidgets/QDockWidget>

#include "dadedor/asset_panes/AssetDragPayload.h"
#include "dadedor/asset_panes/AssetPaneHeader.h"
#include "dadedor/assets/DisplacementAsset.h"
#include "dadedor/render_tools/OpenGLPreview.h"

class CAssets;
class CClickSlider;
class CNoWheelComboBox;
class CTreeModel;
class QAction;
class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// The form "AssetDisplacementPane".
struct Ui_AssetDisplacementPane : SAssetPaneHeader
{
    QWidget* dockWidgetContents = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QGridLayout* gridLayout = nullptr;
    QLabel* label = nullptr;
    QLineEdit* m_pwFilename = nullptr;
    QPushButton* m_pwBrowse = nullptr;
    QPushButton* m_pwReload = nullptr;
    QLabel* label_7 = nullptr;
    CNoWheelComboBox* m_pwChannel = nullptr;
    QLabel* label_8 = nullptr;
    CClickSlider* m_pSmoothing = nullptr;
    QLabel* label_2 = nullptr;
    CClickSlider* m_pBrightness = nullptr;
    QLabel* label_3 = nullptr;
    CClickSlider* m_pContrast = nullptr;
    QLabel* label_4 = nullptr;
    QCheckBox* m_pNormalize = nullptr;
    COpenGLPreview* m_pwPreview = nullptr;

    void setupUi(QDockWidget* pPane);
    void retranslateUi(QDockWidget* pPane);
};

class CAssetDisplacementPane : public QDockWidget
{
    Q_OBJECT

public:
    explicit CAssetDisplacementPane(QWidget* pParent = nullptr);
    ~CAssetDisplacementPane() override;

    void SetModel(CTreeModel* pModel);
    void UpdateFromAssets();
    // One displacement per image file ("add displacement" each), then the last one current.
    // Returns the number added. AddSpecial asks for the files.
    int AddImageFiles(const QStringList& vFiles);

    // ---- state, for tests ----
    Ui_AssetDisplacementPane* Form() const { return m_pUi; }
    int GetCurrent() const { return m_nCurrent; }
    const QList<QAction*>& CopyPasteActions() const { return m_vActions; }
    SAssetDragPayload DragPayload() const { return SAssetDragPayload{3, m_nCurrent, m_nCurrentId}; }

public slots:
    void NameComboChange(int iCurrentIndex);
    void AddSpecial();
    void AddRemove();
    void slotCopyPaste(bool);
    void Browse();
    void Reload();
    void Filename();
    void Channel(int nIndex);
    void SmoothChange(int nValue);
    void BrightnessChange(int nValue);
    void ContrastChange(int nValue);
    void NormalizeChange();
    void Drag();

protected:
    void dragEnterEvent(QDragEnterEvent* pEvent) override;
    void dropEvent(QDropEvent* pEvent) override;

private:
    template <typename, typename>
    friend struct TImagePaneCommands;

    SDisplacementAsset* Current() const;
    void RecordUndo(const std::string& text);
    void RefreshModel();
    // Rebuilds the current record's grid and shows it again (after a slider edit).
    void Rebuild();
    void SelectId(int32_t nId);
    // Adds the files under one undo step per file (bStepPerFile) or one for all.
    int AddFiles(const std::vector<std::string>& vFiles, bool bStepPerFile);

    Ui_AssetDisplacementPane* m_pUi;
    CAssets* m_pAssets = nullptr;
    CTreeModel* m_pModel = nullptr;
    int m_nCurrent = -1;
    int32_t m_nCurrentId = -1;
    bool m_bUpdating = false;
    SDisplacementAsset m_Clipboard;
    bool m_bClipboardFull = false;
    QList<QAction*> m_vActions;
};
