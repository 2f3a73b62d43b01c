#pragma once
// The "Material Sets" dock: edits the material sets of the bound library (material records
// whose set flag is set): their weighted members, one row each, the override of the members'
// season curves and the curves themselves. Sets are made, named, reordered, copied and removed
// here and dragged like materials. Every member edit records "child material change" first.
// The pane keeps the library's address and the current set's ID and looks records up at each
// use. GUI thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "dadedor/asset_panes/AssetPaneHeader.h"
#include "dadedor/asset_panes/MaterialAssetPane.h"

class CAssets;
class CMaterialGroupChildWidget;
class CSplineButton;
class CSplineProperty;
class CTreeModel;
class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// The form "AssetMaterialSetPane".
struct Ui_AssetMaterialSetPane : SAssetPaneHeader
{
    QWidget* dockWidgetContents = nullptr;
    QVBoxLayout* verticalLayout_3 = nullptr;
    QWidget* m_pGroupMaterial = nullptr;
    QGroupBox* groupBox_2 = nullptr;
    QLabel* label_3 = nullptr;
    QCheckBox* m_pOverrideSeason = nullptr;
    CSplineButton* m_pwSeason_2 = nullptr;
    QGroupBox* m_pChildren = nullptr;
    QPushButton* m_pAddChild = nullptr;
    QScrollArea* m_pChildrenScroll = nullptr;
    QWidget* scrollAreaWidgetContents_2 = nullptr;
    QVBoxLayout* verticalLayout_8 = nullptr;

    void setupUi(QDockWidget* pPane);
    void retranslateUi(QDockWidget* pPane);
};

class CAssetMaterialSetPane : public CMaterialAssetPane
{
    Q_OBJECT

public:
    explicit CAssetMaterialSetPane(QWidget* pParent = nullptr);
    ~CAssetMaterialSetPane() override;

    LumTypeId GetTypeId() const override;
    std::string GetTypeName() const override { return "MaterialSetPane"; }
    // Writes the edited curves back: the set's own, and each member row's into its material.
    void Update() override;

    void SetModel(CTreeModel* pModel);
    void UpdateFromAssets() override;

    // ---- state, for tests ----
    Ui_AssetMaterialSetPane* Form() const { return m_pUi; }
    const std::vector<CMaterialGroupChildWidget*>& Rows() const { return m_vChildren; }
    // The image a member row shows for PNG bytes: decoded only when the declared size is at
    // most 1024 x 1024, scaled to nWidth; null otherwise.
    static QPixmap PreviewPixmap(const std::vector<unsigned char>& vPng, int nWidth);

public slots:
    void AddChild();
    void OverrideChanged(bool bState);
    void SlotSeasonCurve();
    void ChildMaterialChanged(int);
    void ChildMaterialDelete();
    void ChildMaterialSeasonCurve();
    void ChildMaterialWeightChanged(double);
    void ChildMaterialWeightDone();
    void ChildMaterialWeightStartScroll();
    void ChildMaterialPreviewClicked();

private:
    void AddMemberRow(int32_t nId);
    int RowOfSender(QObject* pSender) const;
    void SetRowPreview(CMaterialGroupChildWidget& row, const SMaterialAsset* pMaterial);
    void DeleteRow(size_t uiRow);
    void Invalidate();

    Ui_AssetMaterialSetPane* m_pUi;
    std::vector<CMaterialGroupChildWidget*> m_vChildren;
    CSplineProperty* m_pSeasonCurve = nullptr;
};
