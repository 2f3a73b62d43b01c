#pragma once
// CSimplifyDialog: the "Simplification Tool". Opened by the generation editor for one generator
// (not the Tree generator), it chooses the output folder first (beside the model's file, else
// asked for), hides the generators above the source, and keeps a list of shots (views of single
// nodes of the source) with their cutout settings; OK runs the simplification (Simplify::Run)
// and the opener shows ShowSummary's results afterwards.
//
// The shot view is the Simplify::IShotView given to the constructor (not owned; null: nothing is
// framed or rendered, and the editor group shows an empty area). The model and the window
// belong to the program. GUI thread only.
#include <QtWidgets/QDialog>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dadedor/generation_editor/SimplifyRun.h"
#include "lumcommon_source/LumTypes.h"
#include "lumcommon_source/LumRandomTable.h"

class CDoubleSpinBox;
class CGenerator;
class CTreeModel;
class CTreeWindow;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QGroupBox;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// The widgets of the dialog, by their object names.
class Ui_SimplifyDialog
{
public:
    QListWidget* m_pwList = nullptr;
    QPushButton* m_pwAdd = nullptr;
    QPushButton* m_pwRemove = nullptr;
    QGroupBox* m_pwOptions = nullptr;
    QComboBox* m_pwResolution = nullptr;
    CDoubleSpinBox* m_pwNormalIntensity = nullptr;
    QCheckBox* m_pwBranches = nullptr;
    QCheckBox* m_pwFronds = nullptr;
    QCheckBox* m_pwLeaves = nullptr;
    QCheckBox* m_pwExtraMaps = nullptr;
    QCheckBox* m_pwCrossPieces = nullptr;
    QCheckBox* m_pwFoldMeshes = nullptr;
    QGroupBox* m_pwTextureMaps = nullptr;
    QWidget* m_pwShotMaker = nullptr;
    QPushButton* m_pwRandomize = nullptr;
    QPushButton* m_pwPrevious = nullptr;
    QPushButton* m_pwNext = nullptr;
    QGroupBox* m_pwGenerateMeshes = nullptr;
    QComboBox* m_pwType = nullptr;
    QComboBox* m_pwAddCenter = nullptr;
    CDoubleSpinBox* m_pwCorners = nullptr;
    CDoubleSpinBox* m_pwWidthSteps = nullptr;
    CDoubleSpinBox* m_pwHeightSteps = nullptr;
    QDialogButtonBox* m_pwButtonBox = nullptr;

    // pShotView: the widget placed in the editor group (null: an empty widget).
    void setupUi(QDialog* pDialog, QWidget* pShotView);
};

class CSimplifyDialog : public QDialog
{
    Q_OBJECT

public:
    // pView and pViewWidget: the shot view and its widget (both may be null).
    CSimplifyDialog(CGenerator* pSource, QWidget* pParent, Simplify::IShotView* pView = nullptr,
                    QWidget* pViewWidget = nullptr);
    ~CSimplifyDialog() override;

    // The clock of the random start (seconds); tests set a fixed one.
    static std::function<uint32_t()> s_fnClock;
    // Makes the run's materials; empty: the asset library's own. Tests set their own.
    Simplify::MaterialMaker m_fnMakeMaterial;

    bool IsFolderChosen() const { return m_bFolderChosen; }
    const std::string& GetOutputFolder() const { return m_strOutputFolder; }
    Ui_SimplifyDialog& Form() { return m_ui; }
    const std::vector<Simplify::SShot>& Shots() const { return m_vShots; }

    // Called by the shot view after every repaint: the selected shot follows the editor.
    void StoreShot();
    void RestoreHiddenStates();
    void ShowSummary();
    void SaveOptions();
    void LoadOptions();

public slots:
    void SlotOK();
    void SlotCancel();
    void SlotRandomize();
    void SlotNext();
    void SlotPrevious();
    void ItemChanged(QListWidgetItem* pItem);
    void SlotSelectionChanged();
    void SlotGenerateMeshes(bool bOn);
    void SlotStartScroll();
    void SlotEndScroll();
    void SlotMeshValueChanged(double dValue);
    void SlotMeshValueDone();
    void SlotMeshTypeChanged(int nIndex);
    void SlotMeshCenterChanged(int nIndex);
    void SlotBranches(bool bOn);
    void SlotFronds(bool bOn);
    void SlotLeaves(bool bOn);
    void SlotAdd();
    void SlotRemove();

private:
    bool ChooseOutputFolder();
    void TakeStatisticsSnapshot();
    SCutoutSettings ReadCutoutSettings() const;
    void UpdateCutoutControlStates();
    void ShowCutoutSettings(const SCutoutSettings& settings);
    void ApplyCutoutSettings();
    void ApplyDrawFlags();
    void SelectSource(int nIndex, bool bKeepView);
    Simplify::SOptions CurrentOptions() const;
    // The generators below the Tree generator, by id (a deleted generator's address may be
    // taken again).
    std::vector<LumGuid> GeneratorsBelowTree() const;

    Ui_SimplifyDialog m_ui;
    CTreeWindow* m_pTreeWindow = nullptr;
    CTreeModel* m_pModel = nullptr;
    CGenerator* m_pSource = nullptr;
    Simplify::IShotView* m_pView = nullptr;
    SRandomPosition m_randomIndex{};
    bool m_bApplyingCutout = false;
    bool m_bScrolling = false;
    bool m_bApplyingDrawFlags = false;
    uint32_t m_nSourcePosition = 0;
    int32_t m_nSourceIndex = 0;
    int32_t m_nShotCounter = 0;
    bool m_bAddingShot = false;
    bool m_bUpdatingSelection = false;
    std::vector<Simplify::SShot> m_vShots;
    std::vector<LumGuid> m_vGeneratorsAtOpen;
    std::array<int32_t, 21> m_anStatisticsAtOpen{};
    int32_t m_nSelectedShot = -1;
    std::string m_strOutputFolder;
    bool m_bFolderChosen = false;
};
