#pragma once
// The "Materials" dock: edits the plain materials of the bound model's asset library (the
// records whose set flag is clear) with their ten map boxes, previews, cutout meshes, season
// curve and settings; imports image files with their sibling maps; makes a set from a
// material; copies, pastes, duplicates, adds, removes, reorders and drags materials. Every
// edit records one undo step on the library first. The pane keeps the library's address and
// the current material's ID; records are looked up again at each use, so that adds, removals
// and undo (which replace records) never leave it holding a freed one. GUI thread only.
#include <cstdint>
#include <string>
#include <vector>

#include <QtCore/QStringList>

#include "dadedor/asset_panes/AssetPaneHeader.h"
#include "dadedor/asset_panes/MaterialAssetPane.h"
#include "dadedor/render_tools/OpenGLPreview.h"
#include "dadedor/render_tools/OpenGLPushButton.h"

class CAssets;
class CColorButton;
class CDoubleSpinBox;
class CMapDialog;
class CSplineButton;
class CSplineProperty;
class CTreeModel;
class QAction;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSlider;
class QToolButton;
class QVBoxLayout;

// The form "AssetMaterialPane".
struct Ui_AssetMaterialPane : SAssetPaneHeader
{
    QWidget* dockWidgetContents = nullptr;
    QVBoxLayout* verticalLayout_3 = nullptr;
    COpenGLPreview* m_pwPreview = nullptr;
    QGridLayout* gridLayout = nullptr;
    QGroupBox* groupBox = nullptr;
    QLabel* label = nullptr;
    QCheckBox* m_pwTwoSided = nullptr;
    QLabel* label_4 = nullptr;
    CSplineButton* m_pwSeason = nullptr;
    QPushButton* m_pMakeNewGroup = nullptr;
    QGroupBox* groupBox_2 = nullptr;
    QVBoxLayout* m_pMeshLayout = nullptr;
    QComboBox* m_pUnwrapAction = nullptr;
    QPushButton* m_pAddMeshButton = nullptr;
    QGroupBox* groupBox_4 = nullptr;
    CColorButton* m_pVariation1 = nullptr;
    CColorButton* m_pVariation2 = nullptr;
    CColorButton* m_pVariation3 = nullptr;
    QLabel* label_13 = nullptr;
    QSlider* m_pVariationAmount = nullptr;
    QGroupBox* groupBox_3 = nullptr;
    QComboBox* m_pwResolutionCombo = nullptr;
    QLabel* label_7 = nullptr;
    CDoubleSpinBox* m_pwUnwrapScale = nullptr;
    QLabel* m_pwUserDataLabel = nullptr;
    QLineEdit* m_pwUserData = nullptr;
    QLabel* m_pAtlasLabel = nullptr;
    QComboBox* m_pAtlas = nullptr;
    QScrollArea* m_pSettingsScroll = nullptr;
    QScrollArea* m_pMapsScroll = nullptr;
    QWidget* scrollAreaWidgetContents = nullptr;
    QWidget* m_pMaps = nullptr;

    void setupUi(QDockWidget* pPane);
    void retranslateUi(QDockWidget* pPane);
};

class CAssetMaterialPane : public CMaterialAssetPane
{
    Q_OBJECT

public:
    explicit CAssetMaterialPane(QWidget* pParent = nullptr);
    ~CAssetMaterialPane() override;

    LumTypeId GetTypeId() const override;
    std::string GetTypeName() const override { return "MaterialPane"; }
    // Writes the edited season curve into the current material.
    void Update() override;

    // Binds the pane to the model's library (null: unbound) and refills it.
    void SetModel(CTreeModel* pModel);
    void UpdateFromAssets() override;
    // Adds one material per image file, named after it, with the sibling maps found beside
    // it, one "add material" undo step each; names with bytes outside 32..126 are skipped with
    // an error. Then selects the last one. AddSpecial asks for the files.
    void ImportImageFiles(const QStringList& vFiles);
    // Repaints the previews without a refill.
    void RepaintPreviews();
    // Whether the sibling file of fileName with the suffix exists; with bStore it becomes the
    // slot's file (reload set).
    static bool TrySiblingMap(const std::string& fileName, const char* pszSuffix, SMaterialAsset& material, int nSlot,
                              bool bStore);
    // The grid of the map boxes for a viewport of W x H pixels: box width, columns, cell size
    // and the minimum height of the box area.
    struct SMapGrid
    {
        int m_nBoxWidth, m_nColumns, m_nCellWidth, m_nCellHeight, m_nMinimumHeight;
    };
    static SMapGrid ComputeMapGrid(int nWidth, int nHeight, float fDisplayScale);

    // ---- state, for tests ----
    Ui_AssetMaterialPane* Form() const { return m_pUi; }
    CAssets* GetAssets() const { return m_pAssets; }
    QGroupBox* MapBox(int nSlot) const { return m_pMapBoxes[nSlot]; }
    QWidget* MapValue(int nSlot) const { return m_pMapValues[nSlot]; }
    QToolButton* MapEnabled(int nSlot) const { return m_pMapEnabled[nSlot]; }
    COpenGLPushButton* MapTexture(int nSlot) const { return m_pMapTextures[nSlot]; }
    CMapDialog* MapDialog() const { return m_pMapDialog; }

public slots:
    void AddSpecial();
    void UserData();
    void TwoSidedToggled(bool bState);
    void UnwrapScaleChanged(double dValue);
    void UnwrapScaleDone();
    void UnwrapScaleStartScroll();
    void MapColorButton();
    void MapEnabledButton();
    void ColorChanged(QColor cColor);
    void MapValueChanged(double dValue);
    void MapValueDone();
    void MapValueStartScroll();
    void MapImageButton();
    void MapEdited(bool bSaveForUndo, bool bForceReload);
    void SlotSeasonCurve();
    void MakeGroup();
    void VariationAmountChange(int);
    void VariationColorClicked();
    void VariationColorChanged(QColor cColor);
    void ResolutionComboChanged(int nSelection);
    void CutoutMeshChanged(int);
    void RenderPreviewImage();
    void TextureFileDropped(QString strFile);
    void AddMesh();
    void GenerateMesh();
    void GoToMesh();
    void DeleteSupplementalMesh();
    void UnwrapActionChanged(int);
    void AtlasChanged(int);

protected:
    void resizeEvent(QResizeEvent* pEvent) override;
    void showEvent(QShowEvent* pEvent) override;

private:
    void CreateMapBox(const char* pszTitle, int nSlot, bool bColor);
    void LayoutMapBoxes();
    // The slot of a map widget among the ten of a kind, or -1.
    int SlotOf(QObject* pSender, int nKind) const;
    void RecordSlotUndo(int nSlot);
    // Repaints m_pwPreview at once and renders the thumbnail.
    void RefreshPreviews();
    void RebuildMeshRows(const SMaterialAsset& material);
    int MeshRowOf(QObject* pSender) const;
    int32_t& MeshRowField(SMaterialAsset& material, int nRow);
    // Points the preview and the texture buttons at the current record.
    void PointPreviews();
    void StoreSiblings(const std::string& fileName, SMaterialAsset& material, bool bImport);

    Ui_AssetMaterialPane* m_pUi;
    int m_nCurrentMap = 0;
    QGroupBox* m_pMapBoxes[NUM_MATERIAL_MAPS] = {};
    QWidget* m_pMapValues[NUM_MATERIAL_MAPS] = {};
    QToolButton* m_pMapEnabled[NUM_MATERIAL_MAPS] = {};
    COpenGLPushButton* m_pMapTextures[NUM_MATERIAL_MAPS] = {};
    CMapDialog* m_pMapDialog = nullptr;
    CColorButton* m_pVariationButton = nullptr;
    bool m_bPendingUndo = false;
    CSplineProperty* m_pSeasonCurve = nullptr;
    std::string m_strColorMapFile;
    std::vector<QWidget*> m_vMeshRows;
    SMaterialAsset* m_pShownMaterial = nullptr;  // what the previews were given last
};
