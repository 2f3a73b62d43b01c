#pragma once
// One member row of the material-set pane: the material combo, its thumbnail, the weight and
// the member material's season curve. The row owns the curve property; the pane owns the row.
#include <QtWidgets/QWidget>

class CDoubleSpinBox;
class CSplineButton;
class CSplineProperty;
class LumPropertyContainer;
class QComboBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QToolButton;

// The form "MaterialGroupChild".
struct Ui_MaterialGroupChild
{
    QGridLayout* gridLayout = nullptr;
    QToolButton* m_pDelete = nullptr;
    QComboBox* m_pMaterial = nullptr;
    QPushButton* m_pPreview = nullptr;
    QLabel* label = nullptr;
    CDoubleSpinBox* m_pWeight = nullptr;
    QLabel* label_2 = nullptr;
    CSplineButton* m_pSeason = nullptr;

    void setupUi(QWidget* pRow);
    void retranslateUi(QWidget* pRow);
};

class CMaterialGroupChildWidget : public QWidget, public Ui_MaterialGroupChild
{
    Q_OBJECT

public:
    // pOwner owns the row's curve property for change notices (the pane).
    explicit CMaterialGroupChildWidget(LumPropertyContainer* pOwner);
    ~CMaterialGroupChildWidget() override;

    CSplineProperty* m_pSeasonCurve;
};

// A season-curve property as the material panes make them: named "SeasonCurve", owned for
// notices by pOwner (not entered in its list), own curve only.
CSplineProperty* MakeSeasonCurveProperty(LumPropertyContainer* pOwner);
