#pragma once
// The "Masks" dock: edits the mask assets of the bound model's library, one page per type
// (Image: an image channel; Terrain: slope and elevation bands; Texcoord: a rectangle of
// texture coordinates); makes masks from image files (dialog or drop); copies, pastes,
// duplicates, adds, removes and drags them. Every edit records one undo step on the library
// first; the current record is looked up by its ID at each use, and the preview is handed the
// record again at every refill. GUI thread only.
#include <cstdint>
#include <string>
#include <vector>

#include <QtCore/QList>
#include <QtCore/QStringList>
#include <QtWidgets/QDockWidget>

#include "dadedor/asset_panes/AssetDragPayload.h"
#include "dadedor/asset_panes/AssetPaneHeader.h"
#include "dadedor/assets/MaskAsset.h"
#include "dadedor/render_tools/OpenGLPreview.h"

class CAssets;
class CDoubleSpinBox;
class CNoWheelComboBox;
class CTreeModel;
class QAction;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QVBoxLayout;

// The form "AssetMaskPane".
struct Ui_AssetMaskPane : SAssetPaneHeader
{
    QWidget* dockWidgetContents = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QGridLayout* gridLayout = nullptr;
    QLabel* label_6 = nullptr;
    CNoWheelComboBox* m_pwBehavior = nullptr;
    QLabel* label_7 = nullptr;
    CDoubleSpinBox* m_pwFuzziness = nullptr;
    QLabel* label_5 = nullptr;
    CNoWheelComboBox* m_pwType = nullptr;
    QStackedWidget* m_pwStack = nullptr;
    // Page 0, Image.
    QWidget* page = nullptr;
    QLabel* label_8 = nullptr;
    QLineEdit* m_pwFilename = nullptr;
    QPushButton* m_pwBrowse = nullptr;
    QPushButton* m_pwReload = nullptr;
    QLabel* label_9 = nullptr;
    CNoWheelComboBox* m_pwChannel = nullptr;
    QLabel* label = nullptr;
    QComboBox* m_pwImageLayerCombo = nullptr;
    COpenGLPreview* m_pwPreview = nullptr;
    // Page 1, Terrain.
    QWidget* page_2 = nullptr;
    QLabel* label_3 = nullptr;
    QLabel* label_4 = nullptr;
    QLabel* m_pwLabel1 = nullptr;
    CDoubleSpinBox* m_pwMin1 = nullptr;
    CDoubleSpinBox* m_pwMax1 = nullptr;
    QRadioButton* m_pwRelative = nullptr;
    CDoubleSpinBox* m_pwMin2 = nullptr;
    CDoubleSpinBox* m_pwMax2 = nullptr;
    QRadioButton* m_pwAbsolute = nullptr;
    CDoubleSpinBox* m_pwAbsMin = nullptr;
    CDoubleSpinBox* m_pwAbsMax = nullptr;
    // Page 2, Texcoord.
    QWidget* page_3 = nullptr;
    QLabel* label_11 = nullptr;
    QLabel* label_10 = nullptr;
    QLabel* m_pwLabel1_2 = nullptr;
    CDoubleSpinBox* m_pwMinU = nullptr;
    CDoubleSpinBox* m_pwMaxU = nullptr;
    QLabel* m_pwLabel2_2 = nullptr;
    CDoubleSpinBox* m_pwMinV = nullptr;
    CDoubleSpinBox* m_pwMaxV = nullptr;
    QLabel* label_2 = nullptr;
    QComboBox* m_pwUVLayerCombo = nullptr;

    void setupUi(QDockWidget* pPane);
    void retranslateUi(QDockWidget* pPane);
};

class CAssetMaskPane : public QDockWidget
{
    Q_OBJECT

public:
    explicit CAssetMaskPane(QWidget* pParent = nullptr);
    ~CAssetMaskPane() override;

    void SetModel(CTreeModel* pModel);
    void UpdateFromAssets();
    // One Image mask per image file ("add mask" each), then the last one current. Returns
    // the number added. AddSpecial asks for the files.
    int AddImageFiles(const QStringList& vFiles);

    // ---- state, for tests ----
    Ui_AssetMaskPane* Form() const { return m_pUi; }
    int GetCurrent() const { return m_nCurrent; }
    const QList<QAction*>& CopyPasteActions() const { return m_vActions; }
    SAssetDragPayload DragPayload() const { return SAssetDragPayload{4, m_nCurrent, m_nCurrentId}; }

public slots:
    void NameComboChange(int iCurrentIndex);
    void AddSpecial();
    void AddRemove();
    void slotCopyPaste(bool);
    void Drag();
    void EndScroll();
    void TypeChanged(int nIndex);
    void Behavior(int nIndex);
    void Channel(int nIndex);
    void Layer(int nIndex);
    void TerrainRelative(bool bChecked);
    void TerrainAbsolute(bool bChecked);
    void Reload();
    void Filename();
    void Browse();
    void SpinStartScroll();
    void SpinChanged(double dValue);
    void SpinDone();

protected:
    void dragEnterEvent(QDragEnterEvent* pEvent) override;
    void dropEvent(QDropEvent* pEvent) override;

private:
    template <typename, typename>
    friend struct TImagePaneCommands;

    // One spin box: its field and undo text.
    struct SSpinField
    {
        CDoubleSpinBox* m_pBox;
        float SMaskAsset::*m_pField;
        const char* m_pszUndo;
    };
    SMaskAsset* Current() const;
    void RecordUndo(const std::string& text);
    void RefreshModel();
    void Reload(SMaskAsset& mask);
    const SSpinField* SpinOf(QObject* pSender) const;
    void SelectId(int32_t nId);
    int AddFiles(const std::vector<std::string>& vFiles, bool bStepPerFile);

    Ui_AssetMaskPane* m_pUi;
    CAssets* m_pAssets = nullptr;
    CTreeModel* m_pModel = nullptr;
    int m_nCurrent = -1;
    int32_t m_nCurrentId = -1;
    bool m_bUpdating = false;
    SMaskAsset m_Clipboard;
    bool m_bClipboardFull = false;
    bool m_bScrolling = false;
    QList<QAction*> m_vActions;
    std::vector<SSpinField> m_vSpins;
};
