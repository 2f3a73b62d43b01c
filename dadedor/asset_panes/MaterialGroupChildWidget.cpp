/*
 * Builds one row of the form as a two-line grid and pairs it with a season curve property. The
 * constructor lays out the widgets first and then makes the curve; the destructor frees the curve,
 * while Qt frees the widgets as children of the row. The row connects no signals and does not fill
 * the material combo itself.
 */
#include "dadedor/asset_panes/MaterialGroupChildWidget.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QToolButton>

#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/property_ui/DoubleSpinBox.h"
#include "dadedor/property_ui/SplineButton.h"

// The caller owns the returned property and must delete it, as the row's destructor does. OnEdited
// runs after both flags are set, so it works on their final values.
CSplineProperty* MakeSeasonCurveProperty(LumPropertyContainer* pOwner)
{
    auto* pCurve = new CSplineProperty("SeasonCurve", pOwner);
    pCurve->m_bHasParentCurves = false;
    pCurve->m_bHasProfileCurve = true;
    pCurve->OnEdited();
    return pCurve;
}

void Ui_MaterialGroupChild::setupUi(QWidget* pRow)
{
    pRow->setObjectName(QStringLiteral("MaterialGroupChild"));
    pRow->resize(723, 58);
    gridLayout = new QGridLayout(pRow);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(4);
    gridLayout->setContentsMargins(4, 4, 4, 4);
    m_pDelete = new QToolButton(pRow);
    m_pDelete->setObjectName(QStringLiteral("m_pDelete"));
    gridLayout->addWidget(m_pDelete, 0, 0);
    m_pMaterial = new QComboBox(pRow);
    m_pMaterial->setObjectName(QStringLiteral("m_pMaterial"));
    gridLayout->addWidget(m_pMaterial, 0, 1, 1, 6);
    m_pPreview = new QPushButton(pRow);
    m_pPreview->setObjectName(QStringLiteral("m_pPreview"));
    m_pPreview->setMinimumSize(50, 50);
    m_pPreview->setIconSize(QSize(50, 50));
    m_pPreview->setFlat(true);
    // The preview spans rows 0 and 1, so its 50 pixels of height are shared by the two lines of
    // controls.
    gridLayout->addWidget(m_pPreview, 0, 7, 2, 1);
    label = new QLabel(pRow);
    label->setObjectName(QStringLiteral("label"));
    gridLayout->addWidget(label, 1, 1);
    m_pWeight = new CDoubleSpinBox(pRow);
    m_pWeight->setObjectName(QStringLiteral("m_pWeight"));
    m_pWeight->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_pWeight->setMinimumWidth(75);
    // The step of 0.001 shows only with three decimals: one step up from 1.0 reads 1.001.
    m_pWeight->setDecimals(3);
    m_pWeight->setRange(0.0, 100.0);
    m_pWeight->setSingleStep(0.001);
    m_pWeight->setValue(1.0);
    gridLayout->addWidget(m_pWeight, 1, 2);
    label_2 = new QLabel(pRow);
    label_2->setObjectName(QStringLiteral("label_2"));
    gridLayout->addWidget(label_2, 1, 4);
    m_pSeason = new CSplineButton(pRow);
    m_pSeason->setObjectName(QStringLiteral("m_pSeason"));
    gridLayout->addWidget(m_pSeason, 1, 5);
    // The spacer takes the spare width in column 6, which the combo above also covers, so the
    // combo grows while the weight and season controls stay left.
    gridLayout->addItem(new QSpacerItem(483, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 6);
    retranslateUi(pRow);
}

void Ui_MaterialGroupChild::retranslateUi(QWidget* pRow)
{
    pRow->setWindowTitle(QStringLiteral("Form"));
    m_pDelete->setText(QStringLiteral("X"));
    label->setText(QStringLiteral("Weight"));
    label_2->setText(QStringLiteral("   Season"));
}

CMaterialGroupChildWidget::CMaterialGroupChildWidget(LumPropertyContainer* pOwner) : QWidget(nullptr)
{
    setupUi(this);
    // This must follow setupUi, which creates the button and names it m_pSeason; lookups by object
    // name have to use CurveButton.
    m_pSeason->setObjectName(QStringLiteral("CurveButton"));
    m_pSeasonCurve = MakeSeasonCurveProperty(pOwner);
}

CMaterialGroupChildWidget::~CMaterialGroupChildWidget() { delete m_pSeasonCurve; }
