/*
 * Shows a set of collision settings in a form and reads the edited values back. The constructor
 * fills the widgets from the settings passed in and keeps a copy of them. Toggling the capsule or
 * sphere box enables or disables the fields that depend on it. Settings() starts from the kept
 * copy and overwrites what the widgets hold, so it can be called whether or not the user changed
 * anything. Accepting or rejecting only closes the dialog; the caller has to fetch the result.
 */
#include "dadedor/dialogs/CollisionPrimitivesDialog.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QVBoxLayout>

namespace {

// The object name passed in matches the member's name, which lets the widget be found with
// findChild.
QCheckBox* CheckBox(const char* pszText, const char* pszName, bool bChecked, QWidget* pParent)
{
    auto* pBox = new QCheckBox(QObject::tr(pszText), pParent);
    pBox->setObjectName(QLatin1String(pszName));
    pBox->setChecked(bChecked);
    return pBox;
}

QSpinBox* Count(const char* pszName, int nValue, QWidget* pParent)
{
    auto* pSpin = new QSpinBox(pParent);
    pSpin->setObjectName(QLatin1String(pszName));
    // The range is set before the value, and Qt clamps to it: a stored count of 1500 shows as
    // 1000, and 1000 is what Settings() returns.
    pSpin->setRange(0, 1000);
    pSpin->setValue(nValue);
    return pSpin;
}

// A fraction shown as a percentage.
QDoubleSpinBox* Percentage(const char* pszName, float fValue, QWidget* pParent)
{
    auto* pSpin = new QDoubleSpinBox(pParent);
    pSpin->setObjectName(QLatin1String(pszName));
    pSpin->setRange(0.0, 100.0);
    // Decimals and range come before the value, which is rounded and clamped to them: 0.12345
    // shows as 12.3 and 1.2 shows as 100.0.
    pSpin->setDecimals(1);
    pSpin->setSuffix(QStringLiteral(" %"));
    pSpin->setValue(static_cast<double>(fValue) * 100.0);
    return pSpin;
}

} // namespace

CollisionPrimitivesDialog::CollisionPrimitivesDialog(const SCollisionDialogSettings& settings, QWidget* pParent)
    : QDialog(pParent), m_sSettings(settings)
{
    setObjectName(QStringLiteral("CollisionPrimitivesDialog"));
    setWindowTitle(tr("Generate Collision Primitives"));
    auto* pLayout = new QVBoxLayout(this);

    m_pwClearExisting = CheckBox("Clear existing collision objects", "m_pwClearExisting",
                                 settings.m_ucClearExisting != 0, this);
    pLayout->addWidget(m_pwClearExisting);

    auto* pCapsules = new QGroupBox(tr("Branches"), this);
    auto* pCapsuleForm = new QFormLayout(pCapsules);
    // Widgets are parented to their group box, so Qt deletes them with the dialog and the member
    // pointers need no cleanup.
    m_pwCapsules = CheckBox("Capsules", "m_pwCapsules", settings.m_bCapsules, pCapsules);
    m_pwBranchCapsules = Count("m_pwBranchCapsules", settings.m_nBranchCapsules, pCapsules);
    m_pwEncompass = Percentage("m_pwEncompass", settings.m_fEncompassPercentage, pCapsules);
    pCapsuleForm->addRow(m_pwCapsules);
    pCapsuleForm->addRow(tr("Number of capsules"), m_pwBranchCapsules);
    pCapsuleForm->addRow(tr("Length covered"), m_pwEncompass);
    pLayout->addWidget(pCapsules);

    auto* pSpheres = new QGroupBox(tr("Leaves"), this);
    auto* pSphereForm = new QFormLayout(pSpheres);
    m_pwSpheres = CheckBox("Spheres", "m_pwSpheres", settings.m_bSpheres, pSpheres);
    m_pwLeafSpheres = Count("m_pwLeafSpheres", settings.m_nLeafSpheres, pSpheres);
    m_pwLeafEncompass = Percentage("m_pwLeafEncompass", settings.m_fLeafEncompassPercentage, pSpheres);
    m_pwSphereLeaves = CheckBox("Around leaves and leaf fronds", "m_pwSphereLeaves", settings.m_bSphereLeaves, pSpheres);
    m_pwSphereForces = CheckBox("Around mesh forces", "m_pwSphereForces", settings.m_bSphereForces, pSpheres);
    m_pwSphereZones = CheckBox("Around zones", "m_pwSphereZones", settings.m_bSphereZones, pSpheres);
    pSphereForm->addRow(m_pwSpheres);
    pSphereForm->addRow(tr("Number of spheres"), m_pwLeafSpheres);
    pSphereForm->addRow(tr("Sphere size"), m_pwLeafEncompass);
    pSphereForm->addRow(m_pwSphereLeaves);
    pSphereForm->addRow(m_pwSphereForces);
    pSphereForm->addRow(m_pwSphereZones);
    pLayout->addWidget(pSpheres);

    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    pButtons->setObjectName(QStringLiteral("buttonBox"));
    // Only the caption changes; the button keeps its accept role, so it still triggers accept().
    pButtons->button(QDialogButtonBox::Ok)->setText(tr("Generate"));
    connect(pButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    pLayout->addWidget(pButtons);

    // Both values are read back from the boxes after rounding, not computed from the settings, so
    // that Settings() can compare them exactly. They must be taken before the user can edit
    // anything.
    m_dShownEncompass = m_pwEncompass->value();
    m_dShownLeafEncompass = m_pwLeafEncompass->value();
    connect(m_pwCapsules, &QCheckBox::toggled, this, &CollisionPrimitivesDialog::UpdateEnabled);
    connect(m_pwSpheres, &QCheckBox::toggled, this, &CollisionPrimitivesDialog::UpdateEnabled);
    // Setting the boxes above happened before the signals were connected, so the first enabled
    // state has to be set by hand.
    UpdateEnabled();
}

// Disabling a field does not clear it: its value stays visible, returns to use when the box is
// checked again, and is still read by Settings().
void CollisionPrimitivesDialog::UpdateEnabled()
{
    const bool bCapsules = m_pwCapsules->isChecked(), bSpheres = m_pwSpheres->isChecked();
    m_pwBranchCapsules->setEnabled(bCapsules);
    m_pwEncompass->setEnabled(bCapsules);
    // The casts give the list a single element type, which the loop needs because the widgets are
    // of different classes.
    for (QWidget* pWidget : {static_cast<QWidget*>(m_pwLeafSpheres), static_cast<QWidget*>(m_pwLeafEncompass),
                             static_cast<QWidget*>(m_pwSphereLeaves), static_cast<QWidget*>(m_pwSphereForces),
                             static_cast<QWidget*>(m_pwSphereZones)})
        pWidget->setEnabled(bSpheres);
}

SCollisionDialogSettings CollisionPrimitivesDialog::Settings() const
{
    // Starting from the copy carries over settings that have no widget of their own.
    SCollisionDialogSettings s = m_sSettings;
    // The stored byte keeps a value other than 0 and 1 while the box is left checked.
    if (!m_pwClearExisting->isChecked())
        s.m_ucClearExisting = 0;
    else if (s.m_ucClearExisting == 0)
        s.m_ucClearExisting = 1;
    s.m_bCapsules = m_pwCapsules->isChecked();
    s.m_nBranchCapsules = m_pwBranchCapsules->value();
    // A percentage left as shown keeps its stored value (the box shows one decimal).
    const auto Fraction = [](const QDoubleSpinBox* pSpin, double dShown, float fStored) {
        // A stored 0.12345 shows as 12.3. Left alone it comes back as 0.12345, without losing
        // digits to the display; changed to 12.4 it becomes 0.124. Typing 12.3 again also restores
        // the stored value, since only the number shown is compared.
        return pSpin->value() == dShown ? fStored : static_cast<float>(pSpin->value() / 100.0);
    };
    s.m_fEncompassPercentage = Fraction(m_pwEncompass, m_dShownEncompass, m_sSettings.m_fEncompassPercentage);
    // The sphere settings are read even while the box is unchecked, so turning spheres off does
    // not lose the numbers entered.
    s.m_bSpheres = m_pwSpheres->isChecked();
    s.m_nLeafSpheres = m_pwLeafSpheres->value();
    s.m_fLeafEncompassPercentage =
        Fraction(m_pwLeafEncompass, m_dShownLeafEncompass, m_sSettings.m_fLeafEncompassPercentage);
    s.m_bSphereLeaves = m_pwSphereLeaves->isChecked();
    s.m_bSphereForces = m_pwSphereForces->isChecked();
    s.m_bSphereZones = m_pwSphereZones->isChecked();
    return s;
}
