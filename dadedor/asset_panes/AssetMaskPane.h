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

#include "dadedor/asset_panes/AssetPaneHeader.h"
#include "dadedor/asset_panes/ImageAssetPane.h"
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

// Files added from image files make Image masks.
class CAssetMaskPane : public CImageAssetPane
{
    Q_OBJECT

public:
    explicit CAssetMaskPane(QWidget* pParent = nullptr);
    ~CAssetMaskPane() override;

    void UpdateFromAssets() override;

    // ---- state, for tests ----
    Ui_AssetMaskPane* Form() const { return m_pUi; }

public slots:
    void AddRemove() override;
    void EndScroll();
    void TypeChanged(int nIndex);
    void Behavior(int nIndex);
    void Channel(int nIndex);
    void Layer(int nIndex);
    void TerrainRelative(bool bChecked);
    void TerrainAbsolute(bool bChecked);
    void SpinStartScroll();
    void SpinChanged(double dValue);
    void SpinDone();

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
    std::string* CurrentFilename() const override;
    int32_t IndexOfId(int32_t nId) const override;
    void LoadCurrentImage() override;
    int32_t AddFromFile(const std::string& fileName) override;
    void CopyPaste(int nAction) override;
    void RefreshModel() override;
    const SSpinField* SpinOf(QObject* pSender) const;

    Ui_AssetMaskPane* m_pUi;
    SMaskAsset m_Clipboard;
    bool m_bScrolling = false;
    std::vector<SSpinField> m_vSpins;
};
