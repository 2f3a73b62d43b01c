/*
 * Builds a tabbed preferences form from a table of rows and moves values between its controls and
 * an SAppPreferences record. Each row names a field; AppPreferenceFields() supplies that field's
 * range, kind and member pointer, while the row supplies page, label and control type. The
 * constructor gives each control a name derived from its field, and loading and reading later find
 * the control again by that name, so no control pointers are kept. The record is touched only when
 * a caller passes it to SetPreferences or GetPreferences; the buttons just close the dialog.
 */
#include "dadedor/shell/AppPreferencesDialog.h"

#include <cmath>
#include <cstring>

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QSlider>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>

namespace {

// The choice must fit the field's member type, because loading and reading cast the widget by that
// type: Check for bool, Slider for float, Spin for float or int, Combo for int.
enum class EControl
{
    Check,
    Slider,  // value x 1000
    Spin,
    Combo,
};

struct SPreferenceRow
{
    // Key into AppPreferenceFields() and source of the control's object name.
    const char* m_pszField;
    // Index into kPages, 0 to 3.
    int m_nPage;
    const char* m_pszLabel;
    EControl m_eControl;
    const char* m_pszItems;  // combo entries, separated by '|'
};

// Tab order; rows refer to these by position, so reordering them moves the rows to other tabs.
const char* const kPages[] = {"General", "Navigation", "Property bar", "Rendering"};

// Within a page, rows appear in this order. For a combo the position of an entry is what gets
// stored, except for the texture size: picking "9" for m_nShadowSamples stores 2, so inserting or
// reordering entries changes the meaning of saved values.
const SPreferenceRow kRows[] = {
    {"m_fDisplayScaling", 0, "Display scaling", EControl::Slider, ""},
    {"m_bMultithreading", 0, "Multithreading", EControl::Check, ""},
    {"m_bAlwaysUseNativeFileDialog", 0, "Always use the native file dialog", EControl::Check, ""},
    {"m_bEnableAutosave", 0, "Enable autosave", EControl::Check, ""},
    {"m_fAutosaveInterval", 0, "Autosave interval (minutes)", EControl::Spin, ""},
    {"m_bNotifyInConsole", 0, "Note each autosave in the output console", EControl::Check, ""},
    {"m_bAllowAnalytics", 0, "Allow usage records", EControl::Check, ""},
    {"m_nMaxChildrenPerNode", 0, "Most children of one node", EControl::Spin, ""},
    {"m_nMaxNodesPerModel", 0, "Most nodes in one model", EControl::Spin, ""},
    {"m_eControlScheme", 1, "Control scheme", EControl::Combo, "Default|Autodesk Maya|Autodesk 3ds Max"},
    {"m_bReversePanning", 1, "Reverse panning", EControl::Check, ""},
    {"m_bReverseRotating", 1, "Reverse rotating", EControl::Check, ""},
    {"m_bReverseZooming", 1, "Reverse zooming", EControl::Check, ""},
    {"m_fSizeIndicator", 1, "Size indicator", EControl::Spin, ""},
    {"m_nFanVisibility", 1, "Wind fan", EControl::Combo, "Always shown|While the wind is on|Never shown"},
    {"m_bHighlightSelectedGeneratorsNodes", 1, "Highlight the nodes of selected generators", EControl::Check, ""},
    {"m_bUseGroupStacking", 2, "Group stacking", EControl::Check, ""},
    {"m_bSmoothScrolling", 2, "Animate scrolling", EControl::Check, ""},
    {"m_iGroupClick", 2, "Group click", EControl::Combo, "Reveals|Slams to top"},
    {"m_bUseSliders", 2, "Use sliders", EControl::Check, ""},
    {"m_bWarnAboutNodeEditLosses", 2, "Warn about node edit losses", EControl::Check, ""},
    {"m_nSamples", 3, "Multisampling", EControl::Combo, "Off|2 samples|4 samples|8 samples"},
    {"m_nShadowSamples", 3, "Shadow samples", EControl::Combo, "1|5|9|17|25"},
    {"m_nMaxTextureResolution", 3, "Maximum texture resolution", EControl::Combo, "512|1024|2048|4096"},
    {"m_bFlipNormalsOnBacksides", 3, "Flip normals on back sides", EControl::Check, ""},
};

// "m_bUseSliders" -> "m_pUseSliders"; "m_fSizeIndicator" -> "m_pSizeIndicator".
QString ControlName(const char* pszField)
{
    // Skips "m_", then the lower-case type letters up to the first capital or the end of the
    // string. Fields that differ only in those letters would share one control name, and stems
    // such as "Tabs" or "Buttons" would clash with the dialog's own widgets.
    const char* pszStem = pszField + 2;
    while (*pszStem >= 'a' && *pszStem <= 'z')
        ++pszStem;
    return QStringLiteral("m_p") + QString::fromUtf8(pszStem);
}

// Linear search by exact name; null when there is no match. The callers here use the result
// unchecked, so a name in kRows must also be in AppPreferenceFields().
const SAppPreferenceField* FieldOf(const char* pszField)
{
    for (const SAppPreferenceField& field : AppPreferenceFields())
        if (std::strcmp(field.m_pszName, pszField) == 0)
            return &field;
    return nullptr;
}

} // namespace

CAppPreferencesDialog::CAppPreferencesDialog(QWidget* pParent) : QDialog(pParent)
{
    setObjectName(QStringLiteral("CAppPreferencesDialog"));
    setWindowTitle(QStringLiteral("Preferences"));
    m_pTabs = new QTabWidget(this);
    m_pTabs->setObjectName(QStringLiteral("m_pTabs"));
    QFormLayout* apForms[std::size(kPages)];
    for (size_t i = 0; i < std::size(kPages); ++i)
    {
        auto* pPage = new QWidget(m_pTabs);
        apForms[i] = new QFormLayout(pPage);
        m_pTabs->addTab(pPage, QString::fromUtf8(kPages[i]));
    }
    for (const SPreferenceRow& row : kRows)
    {
        const SAppPreferenceField* pField = FieldOf(row.m_pszField);
        QWidget* pControl = nullptr;
        switch (row.m_eControl)
        {
        case EControl::Check:
            pControl = new QCheckBox(this);
            break;
        case EControl::Slider:
        {
            auto* pSlider = new QSlider(Qt::Horizontal, this);
            // The slider holds integers, so limits are scaled like the value: a maximum of 2.5
            // would become 2500, in steps of 0.001.
            pSlider->setRange(static_cast<int>(pField->m_dMin * 1000.0), static_cast<int>(pField->m_dMax * 1000.0));
            pControl = pSlider;
            break;
        }
        case EControl::Spin:
        {
            // The member's type, not the row, picks the spin box: whole numbers for int, two
            // decimals otherwise. SetPreferences and GetPreferences rely on the same split.
            if (std::holds_alternative<int SAppPreferences::*>(pField->m_pMember))
            {
                auto* pSpin = new QSpinBox(this);
                pSpin->setRange(static_cast<int>(pField->m_dMin), static_cast<int>(pField->m_dMax));
                pControl = pSpin;
                break;
            }
            auto* pSpin = new QDoubleSpinBox(this);
            // Set before the range, since the limits are rounded to the current decimals. Values
            // are rounded too: 2.504 reads back as 2.5.
            pSpin->setDecimals(2);
            pSpin->setRange(pField->m_dMin, pField->m_dMax);
            pControl = pSpin;
            break;
        }
        case EControl::Combo:
        {
            auto* pCombo = new QComboBox(this);
            pCombo->addItems(QString::fromUtf8(row.m_pszItems).split(QLatin1Char('|')));
            pControl = pCombo;
            break;
        }
        }
        // Control() depends on this name; without it neither loading nor reading would find the
        // widget.
        pControl->setObjectName(ControlName(row.m_pszField));
        // Adding the row moves the control from the dialog to the page, which then owns it.
        apForms[row.m_nPage]->addRow(QString::fromUtf8(row.m_pszLabel), pControl);
    }
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    pButtons->setObjectName(QStringLiteral("m_pButtons"));
    connect(pButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(m_pTabs);
    pLayout->addWidget(pButtons);
}

QWidget* CAppPreferencesDialog::Control(const char* pszField) const
{
    // The search is recursive, which it has to be because the controls are children of the tab
    // pages.
    return findChild<QWidget*>(ControlName(pszField));
}

// Sliders and spin boxes clamp to their range, so an out-of-range value is replaced by the nearest
// limit and comes back that way from GetPreferences.
void CAppPreferencesDialog::SetPreferences(const SAppPreferences& prefs)
{
    for (const SPreferenceRow& row : kRows)
    {
        const SAppPreferenceField* pField = FieldOf(row.m_pszField);
        QWidget* pControl = Control(row.m_pszField);
        // get_if yields a pointer to the stored member pointer, or null for another type;
        // prefs.**pBool dereferences it and then selects that member of prefs.
        if (auto* pBool = std::get_if<bool SAppPreferences::*>(&pField->m_pMember))
        {
            static_cast<QCheckBox*>(pControl)->setChecked(prefs.**pBool);
        }
        else if (auto* pFloat = std::get_if<float SAppPreferences::*>(&pField->m_pMember))
        {
            if (row.m_eControl == EControl::Slider)
                static_cast<QSlider*>(pControl)->setValue(static_cast<int>(prefs.**pFloat * 1000.0f));
            else
                static_cast<QDoubleSpinBox*>(pControl)->setValue(prefs.**pFloat);
        }
        else if (auto* pInt = std::get_if<int SAppPreferences::*>(&pField->m_pMember))
        {
            const int nValue = prefs.**pInt;
            // An int field may sit in a spin box or a combo; the checked cast tells which.
            if (auto* pSpin = qobject_cast<QSpinBox*>(pControl))
                pSpin->setValue(nValue);
            else
                static_cast<QComboBox*>(pControl)->setCurrentIndex(
                    pField->m_eKind == SAppPreferenceField::EKind::TextureSize ? TextureSizeToComboIndex(nValue)
                                                                               : nValue);
        }
    }
}

// Writes only the fields that have a row; the rest of prefs keeps what the caller put there, so
// pass in a filled record.
void CAppPreferencesDialog::GetPreferences(SAppPreferences& prefs) const
{
    for (const SPreferenceRow& row : kRows)
    {
        const SAppPreferenceField* pField = FieldOf(row.m_pszField);
        const QWidget* pControl = Control(row.m_pszField);
        if (auto* pBool = std::get_if<bool SAppPreferences::*>(&pField->m_pMember))
        {
            prefs.**pBool = static_cast<const QCheckBox*>(pControl)->isChecked();
        }
        else if (auto* pFloat = std::get_if<float SAppPreferences::*>(&pField->m_pMember))
        {
            // Undoes the scaling by 1000: slider position 1250 gives 1.25.
            prefs.**pFloat = row.m_eControl == EControl::Slider
                                 ? static_cast<float>(static_cast<const QSlider*>(pControl)->value() * 0.001)
                                 : static_cast<float>(static_cast<const QDoubleSpinBox*>(pControl)->value());
        }
        else if (auto* pInt = std::get_if<int SAppPreferences::*>(&pField->m_pMember))
        {
            if (const auto* pSpin = qobject_cast<const QSpinBox*>(pControl))
            {
                prefs.**pInt = pSpin->value();
                continue;
            }
            const int nIndex = static_cast<const QComboBox*>(pControl)->currentIndex();
            prefs.**pInt = pField->m_eKind == SAppPreferenceField::EKind::TextureSize
                               ? ComboIndexToTextureSize(nIndex)
                               : nIndex;
        }
    }
}
