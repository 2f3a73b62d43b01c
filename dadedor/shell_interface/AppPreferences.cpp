/*
 * Moves the preference record between memory and QSettings by walking one table of fields, so
 * defaults, reading and writing share the same names and member pointers. A new record starts in
 * SetDefaults; Load then overwrites the fields whose keys exist, and Save writes the whole table
 * back. The member pointer's type picks the conversion in all three walks, while the row's kind
 * matters only in Load, for texture sizes. Those pass through the two combo conversions, which
 * snap them to a power of two.
 */
#include "dadedor/shell_interface/AppPreferences.h"

#include <algorithm>
#include <cmath>

#include <QtCore/QSettings>
#include <QtCore/QString>
#include <QtCore/QVariant>

namespace {

using EKind = SAppPreferenceField::EKind;

// The slash makes "preferences" a QSettings group, so a full key reads preferences/m_nSamples.
const QString kGroup = QStringLiteral("preferences/");

// Texture sizes of the size combo: 2^9 to 2^12.
constexpr int kFirstTextureExponent = 9;
constexpr int kTextureComboEntries = 4;

} // namespace

// Built on the first call and shared from then on. A record field without a row here would stay
// uninitialised after construction, and neither Load nor Save would touch it. The name is also the
// settings key, so changing it orphans the value already stored.
const std::vector<SAppPreferenceField>& AppPreferenceFields()
{
    using P = SAppPreferences;
    static const std::vector<SAppPreferenceField> s_vFields = {
        // name, kind, member, default, control's range
        {"m_fDisplayScaling", EKind::Float, &P::m_fDisplayScaling, 0.0, 0.0, 1.0},
        {"m_bHighlightSelectedGeneratorsNodes", EKind::Bool, &P::m_bHighlightSelectedGeneratorsNodes, 1, 0, 1},
        {"m_bWarnAboutNodeEditLosses", EKind::Bool, &P::m_bWarnAboutNodeEditLosses, 1, 0, 1},
        {"m_fSizeIndicator", EKind::Float, &P::m_fSizeIndicator, 6.0, 0.01, 10000.0},
        {"m_nFanVisibility", EKind::Int, &P::m_nFanVisibility, 0, 0, 2},
        {"m_bMultithreading", EKind::Bool, &P::m_bMultithreading, 1, 0, 1},
        {"m_bAlwaysUseNativeFileDialog", EKind::Bool, &P::m_bAlwaysUseNativeFileDialog, 0, 0, 1},
        {"m_bReversePanning", EKind::Bool, &P::m_bReversePanning, 0, 0, 1},
        {"m_bReverseRotating", EKind::Bool, &P::m_bReverseRotating, 0, 0, 1},
        {"m_bReverseZooming", EKind::Bool, &P::m_bReverseZooming, 0, 0, 1},
        {"m_eControlScheme", EKind::Int, &P::m_eControlScheme, 0, 0, 2},
        {"m_bEnableAutosave", EKind::Bool, &P::m_bEnableAutosave, 1, 0, 1},
        {"m_bNotifyInConsole", EKind::Bool, &P::m_bNotifyInConsole, 1, 0, 1},
        {"m_fAutosaveInterval", EKind::Float, &P::m_fAutosaveInterval, 5.0, 0.05, 1440.0},
        {"m_bUseGroupStacking", EKind::Bool, &P::m_bUseGroupStacking, 1, 0, 1},
        {"m_bSmoothScrolling", EKind::Bool, &P::m_bSmoothScrolling, 1, 0, 1},
        {"m_iGroupClick", EKind::Int, &P::m_iGroupClick, 0, 0, 1},
        {"m_bUseSliders", EKind::Bool, &P::m_bUseSliders, 1, 0, 1},
        {"m_nSamples", EKind::Int, &P::m_nSamples, 2, 0, 3},
        {"m_nShadowSamples", EKind::Int, &P::m_nShadowSamples, 1, 0, 4},
        {"m_nMaxTextureResolution", EKind::TextureSize, &P::m_nMaxTextureResolution, 2048, 512, 4096},
        {"m_bFlipNormalsOnBacksides", EKind::Bool, &P::m_bFlipNormalsOnBacksides, 1, 0, 1},
        {"m_bAllowAnalytics", EKind::Bool, &P::m_bAllowAnalytics, 1, 0, 1},
        {"m_nMaxChildrenPerNode", EKind::Int, &P::m_nMaxChildrenPerNode, 100000, 1, 100000000},
        {"m_nMaxNodesPerModel", EKind::Int, &P::m_nMaxNodesPerModel, 1000000, 1, 2000000000},
    };
    return s_vFields;
}

int TextureSizeToComboIndex(int nValue)
{
    // log2 of zero is minus infinity and of a negative number NaN; casting either to int is
    // undefined.
    if (nValue <= 0)
        return 0;
    // Adding 0.5 before the truncating cast rounds the exponent, so nearness is measured in powers
    // of two: 700 gives 9.45 + 0.5, cut to 9, index 0; 3000 gives 11.55 + 0.5, cut to 12, index 3.
    const int nIndex = static_cast<int>(std::log2(static_cast<double>(nValue)) + 0.5) - kFirstTextureExponent;
    return std::clamp(nIndex, 0, kTextureComboEntries - 1);
}

int ComboIndexToTextureSize(int nIndex)
{
    // The clamp keeps the shift between 9 and 12: index 2 gives 1 << 11 = 2048, and -1, a combo
    // box without a selection, gives 512.
    return 1 << (std::clamp(nIndex, 0, kTextureComboEntries - 1) + kFirstTextureExponent);
}

void SAppPreferences::SetDefaults()
{
    for (const SAppPreferenceField& field : AppPreferenceFields())
    {
        if (auto* pBool = std::get_if<bool SAppPreferences::*>(&field.m_pMember))
            this->**pBool = field.m_dDefault != 0.0;
        else if (auto* pInt = std::get_if<int SAppPreferences::*>(&field.m_pMember))
            this->**pInt = static_cast<int>(field.m_dDefault);
        else if (auto* pFloat = std::get_if<float SAppPreferences::*>(&field.m_pMember))
            this->**pFloat = static_cast<float>(field.m_dDefault);
    }
}

void SAppPreferences::Load(QSettings& settings)
{
    for (const SAppPreferenceField& field : AppPreferenceFields())
    {
        const QString key = kGroup + QLatin1String(field.m_pszName);
        if (!settings.contains(key))
            continue;
        const QVariant value = settings.value(key);
        if (auto* pBool = std::get_if<bool SAppPreferences::*>(&field.m_pMember))
        {
            // QSettings gives "true"/"false" text back from its file; numbers count as well.
            const QString text = value.toString().trimmed().toLower();
            // Text that is neither of the two words nor a number leaves the field alone; "2"
            // counts as true and "0" as false.
            bool bNumber = false;
            const double d = text.toDouble(&bNumber);
            if (text == QLatin1String("true") || text == QLatin1String("false"))
                this->**pBool = text == QLatin1String("true");
            else if (bNumber)
                this->**pBool = d != 0.0;
            continue;
        }
        bool bOk = false;
        const double d = value.toString().trimmed().toDouble(&bOk);
        // Tested before the clamp because std::clamp hands NaN back unchanged, and the integer
        // conversions below need a finite number.
        if (!bOk || !std::isfinite(d))
            continue;
        const double clamped = std::clamp(d, field.m_dMin, field.m_dMax);
        if (auto* pInt = std::get_if<int SAppPreferences::*>(&field.m_pMember))
        {
            // Clamping first keeps the result inside int, as the largest bound is 2,000,000,000. A
            // stored sample setting of 2.6 rounds to 3; a texture size of 1500 becomes index 2 and
            // so 2048.
            if (field.m_eKind == EKind::TextureSize)
                this->**pInt = ComboIndexToTextureSize(TextureSizeToComboIndex(static_cast<int>(clamped)));
            else
                this->**pInt = static_cast<int>(std::lround(clamped));
        }
        else if (auto* pFloat = std::get_if<float SAppPreferences::*>(&field.m_pMember))
        {
            this->**pFloat = static_cast<float>(clamped);
        }
    }
}

void SAppPreferences::Save(QSettings& settings) const
{
    // Values go out as they stand, without a clamp; the ranges are applied when Load next reads
    // them.
    for (const SAppPreferenceField& field : AppPreferenceFields())
    {
        const QString key = kGroup + QLatin1String(field.m_pszName);
        if (auto* pBool = std::get_if<bool SAppPreferences::*>(&field.m_pMember))
            settings.setValue(key, this->**pBool);
        else if (auto* pInt = std::get_if<int SAppPreferences::*>(&field.m_pMember))
            settings.setValue(key, this->**pInt);
        else if (auto* pFloat = std::get_if<float SAppPreferences::*>(&field.m_pMember))
            settings.setValue(key, static_cast<double>(this->**pFloat));
    }
}
