#pragma once
// The popup in which one map slot of a material is adjusted: file, channel, six switches and
// eight correction sliders, with a preview. It never writes the material itself: edits are
// batched for 100 ms and announced by MapEdited(bSaveForUndo, bForceReload); the receiver
// records the undo step and calls ApplyToMaterial. The popup holds the material's library and
// ID, not its record, and looks the record up at each use (an undo may replace it). Loading a
// slot changes nothing, and ApplyToMaterial writes only the fields the user changed since the
// popup opened. Made once by the material pane, hidden between uses. GUI thread only.
#include <cstdint>
#include <string>

#include <QtCore/QPoint>

#include "dadedor/asset_panes/MapSlotValues.h"
#include "dadedor/render_tools/OpenGLPreview.h"
#include "dadedor/render_tools/OpenGLPushButton.h"
#include "dadedor/property_ui/ClickAwayDialog.h"

class CAssets;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSplitter;
class QTimer;
class QVBoxLayout;
struct SMaterialAsset;
struct SMaterialMap;

// The form "CMapDialog".
struct Ui_CMapDialog
{
    QVBoxLayout* verticalLayout_2 = nullptr;
    QGridLayout* gridLayout = nullptr;
    QLabel* label = nullptr;
    QLineEdit* m_pFilename = nullptr;
    QPushButton* m_pBrowse = nullptr;
    QPushButton* m_pReload = nullptr;
    QPushButton* m_pResetFilename = nullptr;
    QSplitter* m_pSplitter = nullptr;
    QGroupBox* m_pAdjustmentsLabel = nullptr;
    QFormLayout* formLayout = nullptr;
    QLabel* m_pChannelLabel = nullptr;
    QComboBox* m_pChannel = nullptr;
    QLabel* m_pToLinearLabel = nullptr;
    QCheckBox* m_pToLinear = nullptr;
    QLabel* m_pNormalizeLabel = nullptr;
    QCheckBox* m_pNormalize = nullptr;
    QLabel* m_pInvertLabel = nullptr;
    QCheckBox* m_pInvert = nullptr;
    QLabel* m_pInvertRGBLabel = nullptr;
    QCheckBox* m_pInvertRed = nullptr;
    QCheckBox* m_pInvertGreen = nullptr;
    QCheckBox* m_pInvertBlue = nullptr;
    // brightness, contrast, saturation, red, green, blue, minimum, maximum
    QLabel* m_apSliderLabels[8] = {};
    QSlider* m_apSliders[8] = {};
    QPushButton* m_apResets[8] = {};
    QGroupBox* m_pMapLabel = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    COpenGLPreview* m_pPreview = nullptr;

    void setupUi(QWidget* pDialog);
    void retranslateUi(QWidget* pDialog);
};

class CMapDialog : public CClickAwayDialog
{
    Q_OBJECT

public:
    explicit CMapDialog(QWidget* pParent = nullptr);
    ~CMapDialog() override;

    // Opens the popup on slot nSlot of the material with the ID in the library, left of the
    // global point with its top there, and connects MapEdited to the receiver's slot (a SLOT()
    // signature). A slot without a file opens the file dialog at once.
    void EditMaterialMap(CAssets* pAssets, int32_t nMaterialId, int nSlot, QObject* pReceiver, const char* pszSlot,
                         const QPoint& point);
    // The form's values that the user changed since the opening, into the slot.
    void ApplyToMaterial(SMaterialMap& map) const;
    // Repaints the preview (the record looked up again).
    void UpdatePreview();

    // The library and material the popup edits (null and -1 before the first opening).
    CAssets* GetAssets() const { return m_pAssets; }
    int32_t GetMaterialId() const { return m_nMaterialId; }
    int GetSlot() const { return m_nSlot; }
    Ui_CMapDialog* Form() const { return m_pUi; }

signals:
    void MapEdited(bool bSaveForUndo, bool bForceReload);

public slots:
    void Browse();
    void SliderPressed();
    void SliderMoved(int nValue);
    void Checkbox();
    void Combobox(int nIndex);
    void ResetSlider();
    void ResetFilename();
    void EmitTimer();
    void Reload();
    void FilenameEdited();

protected:
    bool event(QEvent* pEvent) override;

private:
    SMaterialAsset* Material() const;
    void StartEmitTimer();
    // The form's current values.
    SMapFormValues FormValues() const;

    Ui_CMapDialog* m_pUi;
    CAssets* m_pAssets = nullptr;
    int32_t m_nMaterialId = -1;
    int m_nSlot = 0;
    SMaterialAsset* m_pShownMaterial = nullptr;  // what the preview was given last
    QTimer* m_pEmitTimer = nullptr;
    bool m_bSaveForUndo = false;
    bool m_bForceReload = false;
    uint32_t m_uiEdited = 0;  // EMapField bits changed since the opening
    bool m_bLoading = false;
};
