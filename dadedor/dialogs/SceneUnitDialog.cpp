/*
 * Keeps a fixed table of length units and offers it in two combo boxes that show the resulting
 * scale factor live. Both boxes are filled in table order, so a box's index is also the unit's
 * index, and Factor() passes the two indexes straight to SceneUnitFactor(). Nothing here scales a
 * scene: the caller reads the choice after the dialog is accepted.
 */
#include "dadedor/dialogs/SceneUnitDialog.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

const std::vector<SSceneUnit>& SceneUnits()
{
    static const std::vector<SSceneUnit> units = {
        {"Millimetres", 0.001}, {"Centimetres", 0.01}, {"Metres", 1.0},     {"Kilometres", 1000.0},
        {"Inches", 0.0254},     {"Feet", 0.3048},      {"Yards", 0.9144},
    };
    return units;
}

double SceneUnitFactor(int nFrom, int nTo)
{
    const std::vector<SSceneUnit>& units = SceneUnits();
    const int nCount = static_cast<int>(units.size());
    // An empty combo box reports index -1, which ends here as the neutral factor 1.
    if (nFrom < 0 || nFrom >= nCount || nTo < 0 || nTo >= nCount)
        return 1.0;
    // Going through metres needs one number per unit: from feet to metres is 0.3048 / 1.0 =
    // 0.3048, from metres to centimetres 1.0 / 0.01 = 100.
    return units[static_cast<size_t>(nFrom)].m_dMetres / units[static_cast<size_t>(nTo)].m_dMetres;
}

CSceneUnitDialog::CSceneUnitDialog(QWidget* pParent) : QDialog(pParent)
{
    setObjectName(QStringLiteral("SceneUnitDialog"));
    setWindowTitle(tr("Scene unit conversion"));
    m_pFrom = new QComboBox(this);
    m_pFrom->setObjectName(QStringLiteral("m_pFrom"));
    m_pTo = new QComboBox(this);
    m_pTo->setObjectName(QStringLiteral("m_pTo"));
    for (const SSceneUnit& unit : SceneUnits())
    {
        m_pFrom->addItem(tr(unit.m_pszName));
        m_pTo->addItem(tr(unit.m_pszName));
    }
    // Starts as centimetres to metres, a factor of 0.01; these indexes depend on the table's
    // order.
    m_pFrom->setCurrentIndex(1);
    m_pTo->setCurrentIndex(2);
    m_pFactor = new QLabel(this);
    m_pFactor->setObjectName(QStringLiteral("m_pFactor"));
    auto* pForm = new QFormLayout;
    pForm->addRow(tr("The scene is in:"), m_pFrom);
    pForm->addRow(tr("Convert it to:"), m_pTo);
    pForm->addRow(tr("Scale factor:"), m_pFactor);
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    pButtons->setObjectName(QStringLiteral("buttonBox"));
    connect(pButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addLayout(pForm);
    pLayout->addWidget(pButtons);
    connect(m_pFrom, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &CSceneUnitDialog::ShowFactor);
    connect(m_pTo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &CSceneUnitDialog::ShowFactor);
    // The starting indexes were set before the signals were connected, so the first factor must be
    // shown by hand.
    ShowFactor();
}

int CSceneUnitDialog::FromUnit() const { return m_pFrom->currentIndex(); }
int CSceneUnitDialog::ToUnit() const { return m_pTo->currentIndex(); }

void CSceneUnitDialog::ShowFactor() { m_pFactor->setText(QString::number(Factor(), 'g', 6)); }
