#pragma once
// The "Meshes" dock: edits the mesh assets of the bound model's library: the file of each of
// the three levels of detail (High, Med, Low), how loading reorients and repairs them, the wind
// and ripple axes, collection, draft, weight and collision scale; shows the chosen level in the
// preview with its counts; imports mesh files (with the mesh wizard after a single import),
// reloads and exports levels as OBJ; copies, pastes, duplicates, adds, removes and drags
// meshes. Every edit records one undo step on the library first. The pane keeps the current
// mesh's ID and looks the record up at each use. GUI thread only.
#include <cstdint>
#include <string>
#include <vector>

#include <QtCore/QList>
#include <QtCore/QStringList>
#include <QtWidgets/QDockWidget>

#include "dadedor/asset_panes/AssetDragPayload.h"
#include "dadedor/asset_panes/AssetPaneHeader.h"
#include "dadedor/assets/MeshAsset.h"
#include "dadedor/property_ui/MyLineEditBuddy.h"
#include "dadedor/render_tools/OpenGLPreview.h"

class CAssets;
class CDoubleSpinBox;
class CMyLineEdit;
class CNoWheelComboBox;
class CTreeModel;
class QAction;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The form "AssetMeshPane".
struct Ui_AssetMeshPane : SAssetPaneHeader
{
    QWidget* dockWidgetContents = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QGroupBox* m_pwGeometryGroupBox = nullptr;
    QGridLayout* gridLayout_2 = nullptr;
    QPushButton* m_pMakeCutout = nullptr;
    QLabel* m_pwMainLabel = nullptr;
    QLabel* m_pwLOD1Label = nullptr;
    QLabel* m_pwLOD2Label = nullptr;
    CMyLineEdit* m_pwFilename = nullptr;
    CMyLineEdit* m_pwFilenameLevel1 = nullptr;
    CMyLineEdit* m_pwFilenameLevel2 = nullptr;
    QPushButton* m_pwBrowse = nullptr;
    QPushButton* m_pwBrowseLevel1 = nullptr;
    QPushButton* m_pwBrowseLevel2 = nullptr;
    QPushButton* m_pwReload = nullptr;
    QPushButton* m_pwReloadLevel1 = nullptr;
    QPushButton* m_pwReloadLevel2 = nullptr;
    QPushButton* m_pwExport = nullptr;
    QPushButton* m_pwExportLevel1 = nullptr;
    QPushButton* m_pwExportLevel2 = nullptr;
    QLabel* m_pMoreLodsLabel = nullptr;
    QComboBox* m_pMoreLods = nullptr;
    QLabel* m_pDraftLabel = nullptr;
    QWidget* m_pDraft = nullptr;
    QCheckBox* m_pSimpleAtDraft = nullptr;
    COpenGLPreview* m_pwPreview = nullptr;
    QHBoxLayout* horizontalLayout_4 = nullptr;
    QLabel* label_8 = nullptr;
    QComboBox* m_pwLodCombo = nullptr;
    QCheckBox* m_pwShowAlignmentHelp = nullptr;
    QLabel* m_pwStats = nullptr;
    QHBoxLayout* horizontalLayout_3 = nullptr;
    QGroupBox* groupBox_2 = nullptr;
    QLabel* label_3 = nullptr;
    CNoWheelComboBox* m_pwOrient = nullptr;
    QLabel* label_7 = nullptr;
    CNoWheelComboBox* m_pwFlip = nullptr;
    QLabel* label_6 = nullptr;
    QCheckBox* m_pwFlipNormals = nullptr;
    QLabel* label_4 = nullptr;
    QCheckBox* m_pwFixWinding = nullptr;
    QGroupBox* m_pwCollectionGroupBox = nullptr;
    QLabel* m_pwSpineLabel = nullptr;
    QComboBox* m_pwSpineCollectionStyle = nullptr;
    QLabel* m_pwPivotLabel = nullptr;
    QComboBox* m_pwPivotStyle = nullptr;
    QGroupBox* m_pwWindGroupBox = nullptr;
    QLabel* label_11 = nullptr;
    CNoWheelComboBox* m_pwWind = nullptr;
    QLabel* label_12 = nullptr;
    CNoWheelComboBox* m_pwRipple = nullptr;
    QGroupBox* groupBox = nullptr;
    QLabel* label_5 = nullptr;
    CDoubleSpinBox* m_pwCollisionScale = nullptr;
    QLabel* label_2 = nullptr;
    CDoubleSpinBox* m_pwWeight = nullptr;

    void setupUi(QDockWidget* pPane);
    void retranslateUi(QDockWidget* pPane);
};

class CAssetMeshPane : public QDockWidget, public CCMyLineEditBuddy
{
    Q_OBJECT

public:
    // The filter of the mesh file dialogs; dropped files are tested against it too.
    static const char* const kMeshFileFilter;

    explicit CAssetMeshPane(QWidget* pParent = nullptr);
    ~CAssetMeshPane() override;

    void SetModel(CTreeModel* pModel);
    void UpdateFromAssets();
    // The main window's idle pass, when a refresh was requested.
    void OnIdle(bool bInvalidatePreview);
    void OnLineEditFocus(CMyLineEdit* pEdit) override;

    // Adds one mesh per file ("add mesh" each), loads it and selects the last; with
    // bOfferWizard and exactly one mesh added, asks the mesh wizard and acts on its answer.
    // Returns the number of meshes added. AddSpecial asks for the files.
    int AddMeshFiles(const QStringList& vFiles, bool bOfferWizard);
    // Carries out a wizard answer for the mesh with the ID (nMaterial: the material's library
    // position for "Assign to material").
    void ApplyWizardChoice(int nChoice, int nMaterial, int32_t nMeshId);

    // Whether a single-file add is followed by the mesh wizard.
    bool m_bOfferWizard = true;

    // ---- state, for tests ----
    Ui_AssetMeshPane* Form() const { return m_pUi; }
    int GetCurrent() const { return m_nCurrent; }
    CAssets* GetAssets() const { return m_pAssets; }
    const QList<QAction*>& CopyPasteActions() const { return m_vActions; }
    int RefillCount() const { return m_nRefills; }
    SAssetDragPayload DragPayload() const { return SAssetDragPayload{2, m_nCurrent, m_nCurrentId}; }
    // The file field of a level (0..2).
    CMyLineEdit* FileField(int nLevel) const;

public slots:
    void NameComboChange(int iCurrentIndex);
    void AddSpecial();
    void AddRemove();
    void Browse();
    void Reload();
    void FixWinding(bool bOn);
    void FlipNormals(bool bOn);
    void DraftIsSimple(bool bOn);
    void Filename();
    void slotCopyPaste(bool);
    void CollisionScaleStartScroll();
    void WeightStartScroll();
    void CollisionScaleChanged(double dValue);
    void WeightChanged(double dValue);
    void CollisionScaleDone();
    void WeightDone();
    void EndScroll();
    void Drag();
    void FlipChange(int nIndex);
    void OrientChange(int nIndex);
    void WindChange(int nIndex);
    void RippleChange(int nIndex);
    void LodIndexChanged(int nLevel);
    void Export();
    void SlotCollection(bool bOn);
    void SlotSpineStyle(int nIndex);
    void SlotPivotStyle(int nIndex);
    void SlotAlignmentHelp(bool bOn);
    void EditCutout(int nMaterialId);
    void EditCutout();
    void MoreChanged(int nIndex);

protected:
    bool event(QEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;
    void dragEnterEvent(QDragEnterEvent* pEvent) override;
    void dropEvent(QDropEvent* pEvent) override;

private:
    // The current mesh, looked up by its ID (null when none).
    SMeshAsset* Current() const;
    void RecordUndo(const std::string& text);
    void RefreshModel();
    // Reload all levels, refill, refresh: the tail of the transform edits.
    void ReloadAll();
    // The level (0..2) of a level-row widget, or -1.
    int RowOf(QObject* pSender) const;
    void SelectIndex(int nIndex);
    // Takes a file for level n through its field (as a typed name).
    void TakeFileForLevel(int nLevel, const std::string& fileName);
    // Spin-box pattern: one undo step per drag or finished edit.
    void SpinDone(CDoubleSpinBox* pBox, const char* pszUndo, float SMeshAsset::*pField);

    Ui_AssetMeshPane* m_pUi;
    CAssets* m_pAssets = nullptr;
    CTreeModel* m_pModel = nullptr;
    int m_nCurrent = -1;
    int32_t m_nCurrentId = -1;
    bool m_bUpdating = false;
    SMeshAsset m_Clipboard;
    bool m_bClipboardFull = false;
    bool m_bScrolling = false;
    QList<QAction*> m_vActions;
    const SMeshAsset* m_pShownMesh = nullptr;  // what the preview was given last
    int m_nRefills = 0;
};
