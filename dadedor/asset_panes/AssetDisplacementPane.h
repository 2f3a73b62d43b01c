#pragma once
// The "Displacements" dock: edits the displacement assets of the bound model's library (an
// image channel sampled into a grid, smoothed, shifted in brightness and contrast, optionally
// normalised) with a preview; adds them from image files (dialog or drop); copies, pastes,
// duplicates, adds, removes and drags them. Every edit records one undo step on the library
// first; the current record is looked up by its ID at each use, and the preview is handed the
// record again after every change. GUI thread only.
#include <cstdint>
#include <string>

#include "dadedor/asset_panes/AssetPaneHeader.h"
#include "dadedor/asset_panes/ImageAssetPane.h"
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

class CAssetDisplacementPane : public CImageAssetPane
{
    Q_OBJECT

public:
    explicit CAssetDisplacementPane(QWidget* pParent = nullptr);
    ~CAssetDisplacementPane() override;

    void UpdateFromAssets() override;

    // ---- state, for tests ----
    Ui_AssetDisplacementPane* Form() const { return m_pUi; }

public slots:
    void AddRemove() override;
    void Channel(int nIndex);
    void SmoothChange(int nValue);
    void BrightnessChange(int nValue);
    void ContrastChange(int nValue);
    void NormalizeChange();

private:
    template <typename, typename>
    friend struct TImagePaneCommands;

    SDisplacementAsset* Current() const;
    std::string* CurrentFilename() const override;
    int32_t IndexOfId(int32_t nId) const override;
    void LoadCurrentImage() override;
    int32_t AddFromFile(const std::string& fileName) override;
    void CopyPaste(int nAction) override;
    void RefreshModel() override;
    // Rebuilds the current record's grid and shows it again (after a slider edit).
    void Rebuild();

    Ui_AssetDisplacementPane* m_pUi;
    SDisplacementAsset m_Clipboard;
};
