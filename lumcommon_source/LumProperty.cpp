/*
 * Stores a typed value and keeps it in step with its container. Numeric and colour setters compare
 * with the slot, store and then call NotifyChanged, which posts to the container; getters call
 * Refresh first, so a stale container recomputes before the value is read. The type code decides
 * which member of the shared 4-byte slot is meaningful, and the limits and the option list are
 * applied on top of it. The flag byte carries the enabled, changed and saved states as well as the
 * guard that stops a refresh from re-entering itself.
 */
#include "lumcommon_source/LumProperty.h"
#include "lumcommon_source/LumPropertyHooks.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "lumcommon_source/LumPropertyContainer.h"
#include "lumcommon_source/LumSaturate.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

constexpr int32_t kIntRangeMax = 2147483647;

// Truncates toward zero, saturating at +-2147483647; NaN gives nNaN.
int32_t TruncateSaturated(double dValue, int32_t nNaN)
{
    // The max raises -2147483648 by one, which keeps the integer range symmetric.
    return std::max(-kIntRangeMax, LumSaturateInt(dValue, nNaN));
}

// One colour component in 0..1 as a byte, truncated; out-of-range and NaN inputs are clamped.
uint32_t ColorByte(float fComponent)
{
    const float fScaled = fComponent * 255.0f;
    // The negated test also catches NaN, whose conversion to an integer would be undefined.
    if (!(fScaled > 0.0f))
        return 0;
    if (fScaled >= 255.0f)
        return 255;
    // The fraction is dropped: 0.5 scales to 127.5 and gives 127.
    return static_cast<uint32_t>(fScaled);
}

} // namespace

LumProperty::LumProperty(const std::string& name, LumPropertyContainer* pContainer, int32_t nType, bool bSave)
    : m_pContainer(pContainer), m_nType(nType)
{
    LumBase::SetName(name);
    InitialiseSlot(nType, bSave);
}

LumProperty::LumProperty(LumSharedName name, LumPropertyContainer* pContainer, int32_t nType, bool bSave)
    : m_pContainer(pContainer), m_nType(nType)
{
    ShareName(name);
    InitialiseSlot(nType, bSave);
}

void LumProperty::InitialiseSlot(int32_t nType, bool bSave)
{
    m_value.m_uiBits = 0;
    if (nType == LUM_PROPERTY_COLOR)
        m_value.m_uiBits = 0xFFFFFFFFu;
    if (nType == LUM_PROPERTY_BOOLEAN)
    {
        m_fLowerLimit = 0.0f;
        m_fUpperLimit = 1.0f;
    }
    else
    {
        // The two extremes double as the marks for "no limit"; GetClamp and the integer bounds
        // test for them.
        m_fLowerLimit = -FLT_MAX;
        m_fUpperLimit = FLT_MAX;
    }
    // A new property counts as changed until its container's next refresh, although nothing is
    // posted from here.
    m_ucFlags = kFlagEnabled | kFlagReportsChanges | kFlagChanged;
    if (bSave)
        m_ucFlags |= kFlagSaved;
}

namespace {
LumPropertyDestructionHook s_pfnDestructionHook = nullptr;
}

// One hook serves all properties of the process: a second call replaces the first, and null
// switches it off.
void LumSetPropertyDestructionHook(LumPropertyDestructionHook pfnHook)
{
    s_pfnDestructionHook = pfnHook;
}

LumProperty::~LumProperty()
{
    // The derived parts are already destroyed here, so virtual calls made by the hook reach the
    // versions of this class.
    if (s_pfnDestructionHook != nullptr)
        s_pfnDestructionHook(this);
}

bool LumProperty::SetName(const std::string& name)
{
    // Without a usable container there is nothing to collide with, and the name goes straight to
    // the base class.
    if (LumPropertyContainer* pContainer = GetContainer())
    {
        if (!pContainer->IsPropertyNameFree(this, name))
            return false;
    }
    return LumBase::SetName(name);
}

LumPropertyContainer* LumProperty::GetContainer() const
{
    // The container's destructor raises its flag before it deletes its properties, so none of them
    // calls back into a half-destroyed container.
    if (m_pContainer == nullptr || m_pContainer->IsBeingDestroyed())
        return nullptr;
    return m_pContainer;
}

std::string LumProperty::GetFullName() const
{
    if (const LumPropertyContainer* pContainer = GetContainer())
        return FormatString("%s.%s", pContainer->GetName().c_str(), GetName().c_str());
    return FormatString("(no container).%s", GetName().c_str());
}

std::string LumProperty::TypeName(int32_t nType)
{
    switch (nType)
    {
    case LUM_PROPERTY_UNINITIALIZED: return "Uninitialized";
    case LUM_PROPERTY_BOOLEAN: return "Boolean";
    case LUM_PROPERTY_INTEGER: return "Integer";
    case LUM_PROPERTY_REAL: return "Real";
    case LUM_PROPERTY_STRING: return "String";
    case LUM_PROPERTY_FILENAME: return "Filename";
    case LUM_PROPERTY_FOLDER: return "Folder";
    case LUM_PROPERTY_COLOR: return "Color";
    case LUM_PROPERTY_INTERP_COLOR: return "Interpolated Color";
    case LUM_PROPERTY_INPUT_OBJECT: return "Input Object";
    case LUM_PROPERTY_DISPLAY_OBJECT: return "Display Object";
    case LUM_PROPERTY_DISPLAY_SYSTEM: return "Display System";
    case LUM_PROPERTY_MANIPULATOR_OBJECT: return "Manipulator Object";
    case LUM_PROPERTY_CONTAINER_OBJECT: return "Container Object";
    default: return "Unknown";
    }
}

// --- range ---

int32_t LumProperty::IntLowerBound() const
{
    if (m_fLowerLimit == -FLT_MAX)
        return -kIntRangeMax;
    // A fractional limit loses its fraction: -1.5 gives -1.
    return TruncateSaturated(m_fLowerLimit, -kIntRangeMax);
}

int32_t LumProperty::IntUpperBound() const
{
    if (m_fUpperLimit == FLT_MAX)
        return kIntRangeMax;
    return TruncateSaturated(m_fUpperLimit, kIntRangeMax);
}

int32_t LumProperty::ClampInt(int32_t nValue) const
{
    // The lower bound is applied last and wins when the limits cross: with limits 5 and 3, the
    // value 4 first becomes 3, then 5.
    return std::max(IntLowerBound(), std::min(nValue, IntUpperBound()));
}

float LumProperty::ClampFloat(double dValue) const
{
    // Written so that NaN ends up at the upper limit.
    if (!(dValue < m_fUpperLimit))
        dValue = m_fUpperLimit;
    if (!(m_fLowerLimit < dValue))
        dValue = m_fLowerLimit;
    // With finite limits the value now fits a float, however large the double was: 1e300 under the
    // default limits has become FLT_MAX.
    return static_cast<float>(dValue);
}

int LumProperty::GetClamp(float& fLower, float& fUpper) const
{
    fLower = std::min(std::max(m_fLowerLimit, -FLT_MAX), FLT_MAX);
    fUpper = std::min(std::max(m_fUpperLimit, -FLT_MAX), FLT_MAX);
    // The default Boolean range gives 3; limits of 0 and FLT_MAX give 1, as the upper one counts
    // as absent.
    int nMask = 0;
    if (m_fLowerLimit > -FLT_MAX)
        nMask |= 1;
    if (m_fUpperLimit < FLT_MAX)
        nMask |= 2;
    return nMask;
}

// A wrong type brings a warning, but the limits are stored all the same. They are kept as floats,
// so integers beyond 16777216 may be rounded.
void LumProperty::SetClamp(int nLower, int nUpper)
{
    if (m_nType != LUM_PROPERTY_INTEGER)
        LumSysApp::PrintMessage("<warning> Integer version of LumProperty::SetClamp called on property [%s] of type [%s]\n",
                                GetFullName().c_str(), TypeName(m_nType).c_str());
    m_fLowerLimit = static_cast<float>(nLower);
    m_fUpperLimit = static_cast<float>(nUpper);
}

void LumProperty::SetClampFloat(float fLower, float fUpper)
{
    if (m_nType != LUM_PROPERTY_REAL)
        LumSysApp::PrintMessage(
            "<warning> Double/float version of LumProperty::SetClamp called on property [%s] of type [%s]\n",
            GetFullName().c_str(), TypeName(m_nType).c_str());
    m_fLowerLimit = fLower;
    m_fUpperLimit = fUpper;
}

// --- setters ---

bool LumProperty::SetBool(bool bValue)
{
    const uint8_t ucValue = bValue ? 1 : 0;
    if (m_value.m_ucBool != ucValue)
    {
        m_value.m_ucBool = ucValue;
        NotifyChanged();
    }
    return true;
}

bool LumProperty::SetInt(int32_t nValue)
{
    // The argument is compared before clamping. With a range of 0..10 and 10 stored, setting 15
    // differs from 10, stores 10 again and notifies, on each such call.
    if (nValue == m_value.m_nInt)
        return true;
    // Notifies even when the clamped value equals the stored one.
    m_value.m_nInt = ClampInt(nValue);
    NotifyChanged();
    return true;
}

bool LumProperty::SetFloat(double dValue)
{
    // The comparison is made in double precision: repeating 0.5 does nothing, but 0.1 differs from
    // its float form and notifies each time. NaN never compares equal, so it goes on to the clamp.
    if (static_cast<double>(m_value.m_fReal) == dValue)
        return true;
    m_value.m_fReal = ClampFloat(dValue);
    NotifyChanged();
    return true;
}

bool LumProperty::SetColor(float fRed, float fGreen, float fBlue, float fAlpha)
{
    // Red 1, green 0.5, blue 0 and alpha 1 give the bytes 255, 127, 0 and 255, packed as
    // 0xFF007FFF.
    const uint32_t uiWord =
        (ColorByte(fAlpha) << 24) | (ColorByte(fBlue) << 16) | (ColorByte(fGreen) << 8) | ColorByte(fRed);
    if (m_value.m_uiBits != uiWord)
    {
        m_value.m_uiBits = uiWord;
        NotifyChanged();
    }
    return true;
}

bool LumProperty::SetRawInt(int32_t nBits)
{
    if (m_value.m_nInt != nBits)
    {
        m_value.m_nInt = nBits;
        NotifyChanged();
    }
    return true;
}

bool LumProperty::SetRawValue(const LumPropertyValue& value)
{
    // Comparing the bits serves all slot types alike; for reals it means that 0.0 and -0.0 count
    // as different.
    if (m_value.m_uiBits != value.m_uiBits)
    {
        m_value.m_uiBits = value.m_uiBits;
        NotifyChanged();
    }
    return true;
}

bool LumProperty::SetString(const std::string& text)
{
    // The string is allocated at the first text set, so numeric properties do not carry one.
    if (!m_psText)
        m_psText = std::make_unique<std::string>();
    *m_psText = text;
    NotifyChanged();
    return true;
}

void LumProperty::SetEnabled(bool bEnabled)
{
    if (bEnabled)
        m_ucFlags |= kFlagEnabled;
    else
        m_ucFlags &= static_cast<uint8_t>(~kFlagEnabled);
}

void LumProperty::SetChanged(bool bChanged)
{
    if (bChanged)
        m_ucFlags |= kFlagChanged;
    else
        m_ucFlags &= static_cast<uint8_t>(~kFlagChanged);
}

void LumProperty::SetSavedWithObject(bool bSaved)
{
    if (bSaved)
        m_ucFlags |= kFlagSaved;
    else
        m_ucFlags &= static_cast<uint8_t>(~kFlagSaved);
}

// --- getters ---

double LumProperty::GetFloat()
{
    // The refresh must come before the slot is read, because the container's recomputation may
    // write this very property.
    Refresh();
    return ClampFloat(m_value.m_fReal);
}

LumPropertyValue LumProperty::GetRawValue()
{
    Refresh();
    return m_value;
}

int32_t LumProperty::GetInt()
{
    Refresh();
    // The clamp applies to the answer alone; the slot keeps a value that lies outside limits
    // narrowed later.
    return ClampInt(m_value.m_nInt);
}

std::string LumProperty::GetString()
{
    Refresh();
    return m_psText ? *m_psText : std::string();
}

bool LumProperty::GetUnitRange(double& dLow, double& dHigh)
{
    dLow = 0.0;
    dHigh = 1.0;
    return true;
}

bool LumProperty::IsChanged() { return (m_ucFlags & kFlagChanged) != 0; }
bool LumProperty::IsMulti() const { return false; }
bool LumProperty::IsCurve() const { return false; }

// --- type and options ---

void LumProperty::ChangeType(int32_t nNewType)
{
    if (nNewType == m_nType)
        return;
    // The slot has to be converted, not just relabelled, since the bits of an integer mean another
    // number as a float. A real 2.9 becomes the integer 2 and NaN becomes 0. The limits stay and
    // nothing is notified.
    if (m_nType == LUM_PROPERTY_INTEGER && nNewType == LUM_PROPERTY_REAL)
        m_value.m_fReal = static_cast<float>(m_value.m_nInt);
    else if (m_nType == LUM_PROPERTY_REAL && nNewType == LUM_PROPERTY_INTEGER)
        m_value.m_nInt = TruncateSaturated(m_value.m_fReal, 0);
    else
    {
        LumSysApp::PrintMessage("<error> INTERNAL: Unsupported type change (%d to %d)\n", m_nType, nNewType);
        return;
    }
    m_nType = nNewType;
}

bool LumProperty::SetOptions(const std::vector<std::string>& names, const std::vector<int32_t>& values)
{
    if (m_nType != LUM_PROPERTY_INTEGER)
        return false;
    // The refreshes of a choice list set the same list again and again: keep the one held.
    const bool bSameValues = values.empty() ? !m_pOptionValues : m_pOptionValues && *m_pOptionValues == values;
    if (bSameValues && m_pOptionNames && *m_pOptionNames == names)
        return true;
    // New lists are made instead of editing the held ones, which copies made by CopyFrom may
    // share.
    m_pOptionNames = std::make_shared<const std::vector<std::string>>(names);
    m_pOptionValues = values.empty() ? nullptr : std::make_shared<const std::vector<int32_t>>(values);
    return true;
}

// CopyFrom hands this pointer on, so the names must outlive the copies as well as this property.
bool LumProperty::ShareOptions(const std::vector<std::string>& names)
{
    if (m_nType != LUM_PROPERTY_INTEGER)
        return false;
    // An empty owner: the pointer refers to the names without keeping them.
    m_pOptionNames = std::shared_ptr<const std::vector<std::string>>(std::shared_ptr<void>(), &names);
    m_pOptionValues = nullptr;
    return true;
}

bool LumProperty::GetOptions(std::vector<std::string>& names, std::vector<int32_t>& values) const
{
    if (!HasOptions())
        return false;
    names = *m_pOptionNames;
    if (m_pOptionValues)
        values = *m_pOptionValues;
    else
        values.clear();
    return true;
}

bool LumProperty::HasOptions() const
{
    // An option list stays held while the type is Real and takes effect again once the type
    // returns to Integer.
    return m_nType == LUM_PROPERTY_INTEGER && m_pOptionNames && !m_pOptionNames->empty();
}

void LumProperty::ClampToOptions()
{
    if (!HasOptions())
        return;
    if (!m_pOptionValues || m_pOptionValues->empty())
    {
        const int32_t nLast = static_cast<int32_t>(std::min<size_t>(m_pOptionNames->size(), kIntRangeMax)) - 1;
        // With three names, 7 becomes 2 and -1 becomes 0. The slot is corrected directly, without
        // a notification.
        m_value.m_nInt = std::max(0, std::min(m_value.m_nInt, nLast));
        return;
    }
    const std::vector<int32_t>& values = *m_pOptionValues;
    // With the values 10, 20 and 40, a stored 15 becomes 10, the first entry and not the nearest.
    if (std::find(values.begin(), values.end(), m_value.m_nInt) == values.end())
        m_value.m_nInt = values.front();
}

void LumProperty::SetDefaultString(const std::string& text)
{
    if (text.empty())
        return;
    m_psDisplayPath = std::make_shared<const std::string>(text);
}

void LumProperty::ShareDefaultString(const std::string& text)
{
    if (text.empty())
        return;
    m_psDisplayPath = std::shared_ptr<const std::string>(std::shared_ptr<void>(), &text);
}

std::string LumProperty::GetDefaultString() const
{
    return m_psDisplayPath ? *m_psDisplayPath : GetName();
}

bool LumProperty::IsActionProperty()
{
    LumPropertyContainer* pContainer = GetContainer();
    return pContainer != nullptr && pContainer->IsActionProperty(this);
}

void LumProperty::CopyFrom(const LumProperty& other)
{
    if (&other == this)
        return;
    m_nType = other.m_nType;
    // The reference alone is copied: this property is not entered in that container's list, so
    // ownership does not change.
    m_pContainer = other.m_pContainer;
    m_value = other.m_value;
    constexpr uint8_t kCopied = kFlagEnabled | kFlagChanged;
    // Enabled and changed come from the other, saved and reporting stay, and the refresh guard is
    // cleared. For example, 0x46 here and 0x0C there give 0x4C: disabled, changed, still reporting
    // and saved. The container is not notified.
    m_ucFlags = static_cast<uint8_t>((m_ucFlags & ~(kCopied | kFlagRefreshing)) | (other.m_ucFlags & kCopied));
    m_pOptionNames = other.m_pOptionNames;
    m_pOptionValues = other.m_pOptionValues;
    if (other.m_psDisplayPath)
        m_psDisplayPath = other.m_psDisplayPath;
}

// --- change propagation ---

void LumProperty::NotifyChanged()
{
    LumPropertyContainer* pContainer = GetContainer();
    if (pContainer == nullptr || (m_ucFlags & kFlagReportsChanges) == 0)
        return;
    m_ucFlags |= kFlagChanged;
    const unsigned int uiMask = pContainer->IsActionProperty(this) ? LumPropertyContainer::kChangeAction
                                                                   : LumPropertyContainer::kChangeValue;
    // This must stay the last step: an action handler may delete the property, after which no
    // member may be touched.
    pContainer->PostPropertyChange(uiMask, this);
}

void LumProperty::Refresh()
{
    // Done ahead of the guard, so that a nested read during a refresh also gets a listed value.
    if (HasOptions())
        ClampToOptions();
    // The container's recomputation may read this property again; the guard lets that inner read
    // return the slot as it stands.
    if ((m_ucFlags & kFlagRefreshing) != 0)
        return;
    m_ucFlags |= kFlagRefreshing;
    LumPropertyContainer* pContainer = GetContainer();
    if ((m_ucFlags & kFlagReportsChanges) != 0 && pContainer != nullptr && pContainer->IsStale())
    {
        // Cleared before the recomputation, so that other properties read during it find the
        // container no longer stale and do not start another one.
        pContainer->ClearStale();
        pContainer->Refresh();
    }
    m_ucFlags &= static_cast<uint8_t>(~kFlagRefreshing);
}
