/*
 * Holds the values of the export form's options and turns them into the SExportSettings an export
 * runs with. A constant key table drives parsing, defaults, storage and the copy into the
 * settings. Two parallel arrays carry the state: m_adValues is what was asked for, m_adRuled is
 * what applies under the current format and the other options. Setters and readers write the first
 * and have UpdateRules rebuild the second, which the getters and GetSettings read. AnimationChange
 * reads ruled values, so it has to run after UpdateRules, as it does in Apply, SetFormat and
 * LoadOptionsFile.
 */
#include "dadedor/exporters/ExportMeshOptions.h"

#include <algorithm>
#include <cmath>

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSettings>
#include <QtCore/QStringList>

#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/wind/Fan.h"
#include "lumcommon_source/LumNumberText.h"
#include "lumcommon_source/LumProperty.h"
#include "lumcommon_source/LumSysApp.h"

namespace
{
enum class EKind
{
    Bool,
    List,  // a list index 0 .. m_nCount - 1
    Real,  // a spin box: held to [min, max] and rounded to its decimals
};

// One option. All kinds share a double for their value, with 0 and 1 for a Bool. At most one of
// the three member pointers is set, and it names the SExportSettings field that GetSettings fills;
// the fields of the other kinds stay 0 or null.
struct SKeyRow
{
    const char* m_pszKey;
    EKind m_eKind;
    double m_dDefault;
    int m_nCount;        // List: entries
    double m_dMin, m_dMax;
    int m_nDecimals;     // Real
    bool SExportSettings::*m_pBool;
    int32_t SExportSettings::*m_pInt;
    float SExportSettings::*m_pFloat;
};

#define KEY_BOOL(key, def, field) {key, EKind::Bool, (def) ? 1.0 : 0.0, 0, 0, 0, 0, &SExportSettings::field, nullptr, nullptr}
// A grouping key has no field of its own. Its three pointers are null, so the copy loop in
// GetSettings passes over it, and the grouping is worked out there from the ruled values.
#define KEY_GROUP(key, def) {key, EKind::Bool, (def) ? 1.0 : 0.0, 0, 0, 0, 0, nullptr, nullptr, nullptr}
#define KEY_LIST(key, def, count, field) {key, EKind::List, def, count, 0, 0, 0, nullptr, &SExportSettings::field, nullptr}
#define KEY_REAL(key, def, lo, hi, decimals, field) \
    {key, EKind::Real, def, 0, lo, hi, decimals, nullptr, nullptr, &SExportSettings::field}

// The keys in the order of writing and reading, with the form's defaults.
const SKeyRow kKeys[] = {
    KEY_BOOL("Include3dGeometry", true, m_bInclude3dGeometry),
    KEY_BOOL("IncludeBranchSeamBlending", true, m_bIncludeBranchSeamBlending),
    KEY_BOOL("IncludeBones", false, m_bIncludeBones),
    KEY_BOOL("IncludeBranchSpines", false, m_bIncludeBranchSpines),
    KEY_BOOL("IncludeLeafReferences", false, m_bIncludeLeafReferences),
    KEY_GROUP("GroupHierarchy", true),
    KEY_LIST("GroupHierarchyLevel", 0, 10, m_nGroupHierarchyLevel),
    KEY_GROUP("GroupMaterial", false),
    KEY_GROUP("GroupGeometryType", false),
    KEY_BOOL("TransformSwapYZ", true, m_bTransformSwapYZ),
    KEY_BOOL("TransformFlipX", false, m_bTransformFlipX),
    KEY_BOOL("TransformFlipY", false, m_bTransformFlipY),
    KEY_BOOL("TransformFlipZ", false, m_bTransformFlipZ),
    KEY_REAL("TransformScale", 1.0, 0.0, 1e9, 2, m_fTransformScale),
    KEY_LIST("TextureSaveFormat", 4, 7, m_nTextureSaveFormat),
    KEY_LIST("TextureMaxSize", 0, 6, m_nTextureMaxSize),
    KEY_BOOL("TextureUnwrapUVs", false, m_bTextureUnwrapUVs),
    KEY_BOOL("TextureFlipV", false, m_bTextureFlipV),
    KEY_BOOL("TextureFlipOpacity", false, m_bTextureFlipOpacity),
    KEY_BOOL("TextureFlipNormalG", false, m_bTextureFlipNormalG),
    KEY_BOOL("TextureVariations", true, m_bTextureVariations),
    KEY_BOOL("AnimationGrowth", false, m_bAnimationGrowth),
    KEY_BOOL("AnimationWind", false, m_bAnimationWind),
    KEY_BOOL("AnimationWindGusting", false, m_bAnimationWindGusting),
    KEY_REAL("AnimationWindStrength", 0.3, 0.0, 1.0, 3, m_fAnimationWindStrength),
    KEY_LIST("AnimationWindStrengthFrom", 0, 2, m_eAnimationWindStrengthFrom),
    KEY_REAL("AnimationLength", 5.0, 0.1, 600.0, 1, m_fAnimationLength),
    KEY_REAL("AnimationFPS", 30.0, 1.0, 1000.0, 1, m_fAnimationFPS),
    KEY_BOOL("AnimationVelocities", false, m_bAnimationVelocities),
    KEY_LIST("CacheFBXFormat", 1, 3, m_nCacheFBXFormat),
    KEY_BOOL("CacheFBXFilePerFrame", false, m_bCacheFBXFilePerFrame),
    KEY_BOOL("CacheFBXCompatible", false, m_bCacheFBXCompatible),
    KEY_LIST("CacheAlembicFormat", 0, 2, m_nCacheAlembicFormat),
    KEY_BOOL("BonesSmooth", true, m_bBonesSmooth),
    KEY_BOOL("TextureSkipWriting", false, m_bTextureSkipWriting),
    KEY_BOOL("CacheAlembicExtraAttributes", false, m_bCacheAlembicExtraAttributes),
    KEY_LIST("CacheAlembicLeafRefs", 0, 2, m_nCacheAlembicLeafRefs),
    KEY_BOOL("ShowSummary", false, m_bShowSummary),
};
constexpr int kKeyCount = static_cast<int>(sizeof(kKeys) / sizeof(kKeys[0]));
// Counts the table rows only. It does not notice two rows that changed places, nor a mismatch with
// EKeyIndex.
static_assert(kKeyCount == 38, "the export form has 38 option keys");

// Positions in kKeys, so the names must stand in exactly the table's order. A new option goes into
// the same place in both, otherwise the rules act on a neighbouring option.
enum EKeyIndex
{
    K_GEOMETRY = 0, K_SEAMS, K_BONES, K_SPINES, K_LEAFREFS, K_HIERARCHY, K_LEVEL, K_MATERIAL, K_GEOMTYPE,
    K_SWAPYZ, K_FLIPX, K_FLIPY, K_FLIPZ, K_SCALE, K_FORMAT, K_MAXSIZE, K_UNWRAP, K_FLIPV, K_FLIPOPACITY,
    K_FLIPNORMALG, K_VARIATIONS, K_GROWTH, K_WIND, K_GUSTING, K_STRENGTH, K_STRENGTHFROM, K_LENGTH, K_FPS,
    K_VELOCITIES, K_FBXFORMAT, K_FILEPERFRAME, K_COMPATIBLE, K_ABCFORMAT, K_BONESSMOOTH, K_SKIPWRITING,
    K_EXTRAATTRIBUTES, K_LEAFREFSMODE, K_SUMMARY,
};

// Clamps first and rounds afterwards, halves away from zero. For AnimationLength (0.1 to 600, one
// decimal) 12.34 becomes 12.3 and 0.04 becomes 0.1. A NaN would pass both comparisons unchanged,
// which is why SetValueAt and ParseValue turn away non-finite numbers beforehand.
double HoldReal(const SKeyRow& row, double d)
{
    d = d < row.m_dMin ? row.m_dMin : (d > row.m_dMax ? row.m_dMax : d);
    const double scale = std::pow(10.0, row.m_nDecimals);
    return std::round(d * scale) / scale;
}

// Parses one stored value for its key; false when it is not of the key's type or range.
bool ParseValue(const SKeyRow& row, const QString& text, double& dOut)
{
    const std::string value = text.trimmed().toStdString();
    if (row.m_eKind == EKind::Bool)
    {
        // Only these four spellings count, in any letter case; "yes" or "2" is refused rather than
        // read as true.
        const QString lower = text.trimmed().toLower();
        if (lower == "true" || lower == "1")
            dOut = 1.0;
        else if (lower == "false" || lower == "0")
            dOut = 0.0;
        else
            return false;
        return true;
    }
    size_t nConsumed = 0;
    if (row.m_eKind == EKind::List)
    {
        long long n = 0;
        // The whole text has to be the number, so "3x" fails. An index past the end is refused,
        // not clamped as in SetValueAt: with 7 entries "6" is accepted and "7" is not.
        if (!LumParseInt(value, n, &nConsumed) || nConsumed != value.size() || n < 0 || n >= row.m_nCount)
            return false;
        dOut = static_cast<double>(n);
        return true;
    }
    double d = 0.0;
    if (!LumParseDouble(value, d, &nConsumed) || nConsumed != value.size() || !std::isfinite(d))
        return false;
    // Stored reals come back through a 32-bit float.
    dOut = HoldReal(row, static_cast<double>(static_cast<float>(d)));
    return true;
}

// Lets LoadOptionsFile accept option names that are listed by GetExportOptionKeys but have no row
// in kKeys. Such keys are tolerated there, and their values are not read in this class.
bool IsKnownElsewhere(const QString& key)
{
    for (const SExportOptionKey& row : GetExportOptionKeys())
        if (key == QLatin1String(row.m_pszKey))
            return true;
    return false;
}
}  // namespace

// Both arrays start as the plain defaults and no rule has run yet, so the getters return unruled
// values until the first call that reaches UpdateRules.
CExportMeshOptions::CExportMeshOptions()
{
    for (int i = 0; i < kKeyCount; ++i)
        m_adValues[i] = m_adRuled[i] = kKeys[i].m_dDefault;
}

int CExportMeshOptions::GetKeyCount()
{
    return kKeyCount;
}

const char* CExportMeshOptions::GetKeyName(int nIndex)
{
    return nIndex >= 0 && nIndex < kKeyCount ? kKeys[nIndex].m_pszKey : "";
}

// Exact, case-sensitive match. The -1 for an unknown key can be passed on: GetKeyName answers it
// with an empty string, GetValueAt with 0 and SetValueAt with no change.
int CExportMeshOptions::GetKeyIndex(const std::string& key)
{
    for (int i = 0; i < kKeyCount; ++i)
        if (key == kKeys[i].m_pszKey)
            return i;
    return -1;
}

// Returns the ruled value, which may differ from the one last set. BonesSmooth, for instance, is
// stored as 1 by default but reads 0 under the rules while IncludeBones is off.
double CExportMeshOptions::GetValueAt(int nIndex) const
{
    return nIndex >= 0 && nIndex < kKeyCount ? m_adRuled[nIndex] : 0.0;
}

// Stores a value after fitting it to its kind; a bad index or a non-finite number changes nothing.
// Lists are floored and then clamped, so with 10 entries 2.7 gives 2 and 12 gives 9. The animation
// length is not derived anew here, so after a change of frame rate or growth Apply has to follow.
void CExportMeshOptions::SetValueAt(int nIndex, double dValue)
{
    if (nIndex < 0 || nIndex >= kKeyCount || !std::isfinite(dValue))
        return;
    const SKeyRow& row = kKeys[nIndex];
    if (row.m_eKind == EKind::Real)
        dValue = HoldReal(row, dValue);
    else if (row.m_eKind == EKind::List)
        dValue = std::max(0.0, std::min(static_cast<double>(row.m_nCount - 1), std::floor(dValue)));
    else
        dValue = dValue != 0.0 ? 1.0 : 0.0;
    m_adValues[nIndex] = dValue;
    UpdateRules();
}

void CExportMeshOptions::Apply()
{
    UpdateRules();
    AnimationChange();
}

// Tells whether the form should let the user edit an option. The conditions mirror those in
// UpdateRules, and the two must be changed together, or a field could be editable while its value
// is forced to 0.
bool CExportMeshOptions::IsEnabled(int nIndex) const
{
    const double* v = m_adRuled;
    const bool bHierarchy = v[K_HIERARCHY] != 0.0;
    const bool bGrowthPossible = v[K_LEAFREFS] == 0.0 && !(bHierarchy && v[K_LEVEL] != 0.0);
    const bool bWindPossible = v[K_LEAFREFS] == 0.0;
    const bool bWind = bWindPossible && v[K_WIND] != 0.0;
    const bool bCustom = bWind && v[K_STRENGTHFROM] == 0.0;
    const bool bAnimated = IsAnimated();
    switch (nIndex)
    {
    case K_LEVEL:
    case K_SPINES: return bHierarchy;
    case K_GROWTH: return bGrowthPossible;
    case K_UNWRAP: return v[K_GROWTH] == 0.0;
    case K_WIND: return bWindPossible;
    case K_STRENGTHFROM: return bWind && m_bTimelineWind;
    case K_GUSTING:
    case K_STRENGTH: return bCustom;
    case K_FPS: return bAnimated;
    // Alembic keeps these three usable without animation; UpdateRules leaves them alone for "abc"
    // for the same reason.
    case K_FBXFORMAT:
    case K_FILEPERFRAME:
    case K_COMPATIBLE: return m_sExtension == "abc" || bAnimated;
    // The length is free only when nothing else dictates it. With growth or a wind strength taken
    // from the timeline, AnimationChange computes it and would overwrite an edit.
    case K_LENGTH:
        return bAnimated && !(bGrowthPossible && v[K_GROWTH] != 0.0) && !(bWind && v[K_STRENGTHFROM] != 0.0);
    case K_BONESSMOOTH: return v[K_BONES] != 0.0;
    default: return true;
    }
}

bool CExportMeshOptions::IsLabelEnabled(int nIndex) const
{
    // The strength row's label follows the wind; its field only a custom strength.
    if (nIndex == K_STRENGTH)
        return m_adRuled[K_LEAFREFS] == 0.0 && m_adRuled[K_WIND] != 0.0;
    return IsEnabled(nIndex);
}

// True when wind or growth is in effect. Leaf references rule out both, while a hierarchy level
// above 0 rules out growth alone.
bool CExportMeshOptions::IsAnimated() const
{
    const double* v = m_adRuled;
    const bool bGrowthPossible = v[K_LEAFREFS] == 0.0 && !(v[K_HIERARCHY] != 0.0 && v[K_LEVEL] != 0.0);
    const bool bWind = v[K_LEAFREFS] == 0.0 && v[K_WIND] != 0.0;
    return bWind || (bGrowthPossible && v[K_GROWTH] != 0.0);
}

std::string CExportMeshOptions::GetTotalFramesText() const
{
    // The end frame is shown directly because the length is rounded to one decimal. 100 frames at
    // 30 per second are held as 3.3 s, and multiplying back would give 99.
    if (m_adRuled[K_GROWTH] != 0.0 || m_adRuled[K_STRENGTHFROM] > 0.0)
        return std::to_string(m_uiEndFrame);
    // A started frame counts as a whole one: 0.1 s at 24 per second is 2.4, shown as 3. Narrowing
    // to float before the ceiling drops tiny double errors, which could otherwise push an exact
    // product up by one frame.
    const float fFrames = static_cast<float>(m_adRuled[K_LENGTH] * m_adRuled[K_FPS]);
    return LumPrintG(static_cast<double>(std::ceil(fFrames)));
}

std::string CExportMeshOptions::SettingsGroup(const std::string& extension)
{
    return "ExportMeshDialog2_" + extension;
}

// The three grouping keys act like radio buttons: a true checks its button and clears the
// others; a false cannot clear the checked one.
void CExportMeshOptions::StoreReadValue(int nIndex, double dValue)
{
    if (nIndex == K_HIERARCHY || nIndex == K_MATERIAL || nIndex == K_GEOMTYPE)
    {
        // Both readers go through the keys in table order, so when several grouping keys are true
        // the last one wins: GroupHierarchy and GroupMaterial both true leave GroupMaterial
        // checked.
        if (dValue != 0.0)
        {
            m_adValues[K_HIERARCHY] = m_adValues[K_MATERIAL] = m_adValues[K_GEOMTYPE] = 0.0;
            m_adValues[nIndex] = 1.0;
        }
    }
    else
    {
        m_adValues[nIndex] = dValue;
    }
    // Running the rules after each key cannot lose a value that depends on a later key, because
    // they alter only the ruled copy.
    UpdateRules();
}

// The lenient reader for stored form options: a missing or unparsable key keeps its present value
// and nothing is reported. It reads from whatever group the caller has opened in settings.
void CExportMeshOptions::ReadOptions(QSettings& settings)
{
    for (int i = 0; i < kKeyCount; ++i)
    {
        const QString key = QLatin1String(kKeys[i].m_pszKey);
        if (!settings.contains(key))
            continue;
        const QVariant stored = settings.value(key);
        double dValue = 0.0;
        // QSettings returns an INI value with unquoted commas as a string list, so "0,5" arrives
        // as two strings and is not a single value.
        if (stored.type() == QVariant::StringList || !ParseValue(kKeys[i], stored.toString(), dValue))
            continue;
        StoreReadValue(i, dValue);
    }
    Apply();
}

// Writes the asked-for values, not the ruled ones, so an option that is forced off for the current
// format is still there when it applies again. Each kind is written with a type whose text
// ParseValue can read back.
void CExportMeshOptions::WriteOptions(QSettings& settings) const
{
    for (int i = 0; i < kKeyCount; ++i)
    {
        const QString key = QLatin1String(kKeys[i].m_pszKey);
        switch (kKeys[i].m_eKind)
        {
        case EKind::Bool: settings.setValue(key, m_adValues[i] != 0.0); break;
        case EKind::List: settings.setValue(key, static_cast<int>(m_adValues[i])); break;
        case EKind::Real: settings.setValue(key, m_adValues[i]); break;
        }
    }
}

// Takes over the model's target wind strength in place of the stored one, held to the option's
// range and decimals. Without a model nothing changes.
void CExportMeshOptions::TakeModelWind(const CTreeModel* pModel)
{
    if (pModel == nullptr)
        return;
    m_adValues[K_STRENGTH] = HoldReal(kKeys[K_STRENGTH], static_cast<double>(pModel->GetWindState().m_fTargetStrength));
    // Cleared first, so a model without a fan or without this property does not inherit the flag
    // from the model before it. GetSettings passes the flag on.
    m_bWindDraft = false;
    if (const CFan* pFan = pModel->GetFan())
        if (LumProperty* pQuality = pFan->FindProperty("Main:Quality"))
            m_bWindDraft = pQuality->GetInt() != 0;
    UpdateRules();
}

// Chooses which parts of the form a format shows, starting from the member defaults and changing
// only what differs. The extension must be lower case and without its dot; an unlisted one gets
// the plain defaults.
SExportMeshLayout SExportMeshLayout::ForExtension(const std::string& ext)
{
    SExportMeshLayout l;
    if (ext == "vxe")
    {
        l.m_bGroupBy = l.m_bInclude = l.m_bTransform = l.m_bUnwrapAndVariations = false;
        l.m_bAnimation = l.m_bFormatOptions = l.m_bSaveLoad = false;
        l.m_bIncludeRows = l.m_bIncludeBones = false;
        return l;
    }
    if (ext == "obj")
    {
        l.m_bIncludeRows = l.m_bIncludeBones = false;
        l.m_bAnimation = l.m_bFormatOptions = false;
    }
    else if (ext == "abc")
    {
        l.m_bIncludeBones = false;
        l.m_bGrowthRow = true;
        l.m_bAlembicRows = true;
    }
    else if (ext == "xml")
    {
        l.m_bAnimation = l.m_bFormatOptions = false;
    }
    else if (ext == "c4d")
    {
        l.m_bTransform = false;
        l.m_bAnimationMoved = true;
        l.m_bFormatOptions = false;
    }
    else if (ext == "fbx")
    {
        l.m_bFbxRows = true;
    }
    return l;
}

// Ruled value by name. An unknown key gives 0.0, which cannot be told apart from an option that is
// off; GetKeyIndex can tell.
double CExportMeshOptions::GetValue(const std::string& key) const
{
    for (int i = 0; i < kKeyCount; ++i)
        if (key == kKeys[i].m_pszKey)
            return m_adRuled[i];
    return 0.0;
}

// Sets the context the rules depend on: the extension from the path, and the end frame and wind
// flag from the model's timeline. "oak.FBX" gives "fbx" and a path without a dot gives an empty
// extension. With a null model the earlier timeline values stay.
void CExportMeshOptions::SetFormat(const CTreeModel* pModel, const std::string& path)
{
    const size_t dot = path.rfind('.');
    m_sExtension = dot == std::string::npos ? std::string() : path.substr(dot + 1);
    for (char& c : m_sExtension)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    if (pModel != nullptr)
    {
        m_uiEndFrame = pModel->GetTimelineData().m_uiEndFrame;
        m_bTimelineWind = pModel->GetTimelineData().m_bWind;
    }
    UpdateRules();
    AnimationChange();
}

namespace
{
// Whether the file has a line that is sHeader, spaces and a byte order mark aside.
bool HasSectionLine(const QString& file, const QString& sHeader)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QString text = QString::fromUtf8(in.readAll());
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // Trimming each line also removes the carriage return of a Windows line ending, which would
    // otherwise prevent the match.
    for (const QStringRef& line : text.splitRef(QLatin1Char('\n')))
        if (line.trimmed() == sHeader)
            return true;
    return false;
}
}  // namespace

// The strict reader: the first unknown key or bad value ends the load with a message in error and
// false. Keys missing from the file keep their present values.
bool CExportMeshOptions::LoadOptionsFile(const std::string& path, std::string& error)
{
    const QString file = QString::fromStdString(path);
    const QFileInfo info(file);
    // Checked before QSettings sees the path, because QSettings treats a missing file as an empty
    // one and reports no error.
    if (!info.exists() || !info.isFile())
    {
        error = "Export option file \"" + path + "\" does not exist.";
        return false;
    }
    if (!info.isReadable())
    {
        error = "Export option file \"" + path + "\" cannot be read.";
        return false;
    }
    QSettings settings(file, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError)
    {
        error = "Export option file is malformed, and some options may not have been loaded.";
        return false;
    }
    // Qt lists no group without keys: an empty [Options] section is read as one without keys.
    if (!settings.childGroups().contains("Options") && !HasSectionLine(file, QStringLiteral("[Options]")))
    {
        error = "Export option file \"" + path + "\" has no [Options] section.";
        return false;
    }
    settings.beginGroup("Options");
    const QStringList present = settings.childKeys();
    // All names are checked before any value is stored, so an unknown option leaves the present
    // options untouched. A bad value is found only in the second loop, when the keys ahead of it
    // in the table are already stored.
    for (const QString& key : present)
    {
        bool bKnown = IsKnownElsewhere(key);
        for (int i = 0; i < kKeyCount && !bKnown; ++i)
            bKnown = key == QLatin1String(kKeys[i].m_pszKey);
        if (!bKnown)
        {
            error = "Export option file \"" + path + "\": unknown option \"" + key.toStdString() + "\".";
            return false;
        }
    }
    for (int i = 0; i < kKeyCount; ++i)
    {
        const QString key = QLatin1String(kKeys[i].m_pszKey);
        if (!present.contains(key))
            continue;
        const QVariant stored = settings.value(key);
        const QString text = stored.type() == QVariant::StringList ? QString() : stored.toString();
        double dValue = 0.0;
        // The range of TransformScale includes 0, so ParseValue alone would let it through. The
        // test looks at the held value: "-2" is clamped to 0 and "0.004" rounds to 0.00, and both
        // are refused here.
        if (i == K_SCALE && stored.type() != QVariant::StringList && ParseValue(kKeys[i], text, dValue) &&
            !(dValue > 0.0))
        {
            error = "Export option file \"" + path + "\": option \"TransformScale\" must be above 0, not \"" +
                    text.trimmed().toStdString() + "\".";
            return false;
        }
        if (stored.type() == QVariant::StringList || !ParseValue(kKeys[i], text, dValue))
        {
            error = "Export option file \"" + path + "\": option \"" + kKeys[i].m_pszKey + "\" has the bad value \"" +
                    stored.toString().toStdString() + "\".";
            return false;
        }
        // A number outside its option's range is held at the nearest end, and said so.
        double dAsked = 0.0;
        // ParseValue hands back only the held value, so the text is parsed again to see what was
        // asked. An AnimationFPS of 5000, for example, is reported and 1000 is used. List values
        // out of range never get here, as they were refused above.
        if (kKeys[i].m_eKind == EKind::Real && LumParseDouble(text.trimmed().toStdString(), dAsked) &&
            (dAsked < kKeys[i].m_dMin || dAsked > kKeys[i].m_dMax))
            LumSysApp::PrintMessage("<warning> Export option file \"%s\": option \"%s\" is %s, outside %s to %s; %s "
                                    "is used.\n",
                                    path.c_str(), kKeys[i].m_pszKey, LumPrintG(dAsked).c_str(),
                                    LumPrintG(kKeys[i].m_dMin).c_str(), LumPrintG(kKeys[i].m_dMax).c_str(),
                                    LumPrintG(dValue).c_str());
        StoreReadValue(i, dValue);
        // Remembers the file's own wish apart from the value, which the rules may switch off. A
        // file without this key leaves the flag as it was.
        if (i == K_SEAMS)
            m_bFileAskedSeams = dValue != 0.0;
    }
    settings.endGroup();
    UpdateRules();
    AnimationChange();
    return true;
}

// Compares the file's wish with the ruled value of the moment, so the answer follows a later
// SetFormat: it is true, for example, once the format is "obj".
bool CExportMeshOptions::FileSeamBlendingLeftOut() const
{
    return m_bFileAskedSeams && m_adRuled[K_SEAMS] == 0.0;
}

// Rebuilds the ruled values from scratch, so calling it repeatedly is harmless. The order matters:
// format rules come first, then each option after those it depends on. With hierarchy level 2,
// growth is cleared first, and texture unwrapping, which growth would block, therefore stays
// available.
void CExportMeshOptions::UpdateRules()
{
    // The rules act on a copy: what the defaults, the stored options, a file or the user set is
    // kept, and comes back when the option applies again.
    std::copy(m_adValues, m_adValues + kKeyCount, m_adRuled);
    double* v = m_adRuled;
    // Reals are left alone because 0 can lie outside their range; AnimationFPS, at least 1, is a
    // divisor in AnimationChange.
    auto enable = [v](int key, bool bOn) {
        if (!bOn && kKeys[key].m_eKind != EKind::Real)
            v[key] = 0.0;
    };
    const std::string& ext = m_sExtension;
    if (ext != "abc")
        v[K_GROWTH] = 0.0;
    if (ext == "c4d")
    {
        // These axes are fixed for this format whatever the user stored, in line with
        // ForExtension, which turns the transform part off for it.
        v[K_SWAPYZ] = v[K_FLIPX] = 1.0;
        v[K_FLIPY] = v[K_FLIPZ] = 0.0;
    }
    if (ext != "fbx" && ext != "abc" && ext != "xml" && ext != "c4d")
        v[K_BONES] = v[K_SPINES] = v[K_LEAFREFS] = 0.0;
    if (ext == "obj")
        v[K_SEAMS] = 0.0;
    enable(K_SPINES, v[K_HIERARCHY] != 0.0);
    const bool bGrowthPossible = v[K_LEAFREFS] == 0.0 && !(v[K_HIERARCHY] != 0.0 && v[K_LEVEL] != 0.0);
    enable(K_GROWTH, bGrowthPossible);
    enable(K_UNWRAP, v[K_GROWTH] == 0.0);
    const bool bWindPossible = v[K_LEAFREFS] == 0.0;
    enable(K_WIND, bWindPossible);
    const bool bWind = bWindPossible && v[K_WIND] != 0.0;
    enable(K_STRENGTHFROM, bWind && m_bTimelineWind);
    const bool bCustom = bWind && v[K_STRENGTHFROM] == 0.0;
    enable(K_GUSTING, bCustom);
    const bool bAnimated = bWind || (bGrowthPossible && v[K_GROWTH] != 0.0);
    if (ext != "abc")
    {
        enable(K_FBXFORMAT, bAnimated);
        enable(K_FILEPERFRAME, bAnimated);
        enable(K_COMPATIBLE, bAnimated);
    }
    enable(K_BONESSMOOTH, v[K_BONES] != 0.0);
}

// When growth or the timeline's wind sets the pace, the length follows from end frame and frame
// rate: 100 frames at 30 per second give 3.33, held as 3.3. It goes into both arrays, because the
// next UpdateRules copies m_adValues over the ruled value.
void CExportMeshOptions::AnimationChange()
{
    if (m_adRuled[K_GROWTH] != 0.0 || m_adRuled[K_STRENGTHFROM] > 0.0)
        m_adValues[K_LENGTH] = m_adRuled[K_LENGTH] = HoldReal(
            kKeys[K_LENGTH], static_cast<double>(static_cast<float>(m_uiEndFrame)) / m_adRuled[K_FPS]);
}

// Builds the export's settings from the ruled values. Grouping is 0 for hierarchy, 2 for geometry
// type and 1 otherwise, which covers GroupMaterial; geometry type takes precedence if several are
// set.
SExportSettings CExportMeshOptions::GetSettings() const
{
    SExportSettings s;
    s.m_eGrouping = 1;
    s.m_nGroupHierarchyLevel = 0;
    if (m_adRuled[K_GEOMTYPE] != 0.0)
    {
        s.m_eGrouping = 2;
    }
    else if (m_adRuled[K_HIERARCHY] != 0.0)
    {
        s.m_eGrouping = 0;
        s.m_nGroupHierarchyLevel = static_cast<int32_t>(m_adRuled[K_LEVEL]);
    }
    for (int i = 0; i < kKeyCount; ++i)
    {
        const SKeyRow& row = kKeys[i];
        // The level was decided above together with the grouping. Copying it here would bring back
        // a level for groupings that have to keep 0.
        if (i == K_LEVEL)
            continue;
        if (row.m_pBool != nullptr)
            s.*row.m_pBool = m_adRuled[i] != 0.0;
        else if (row.m_pInt != nullptr)
            s.*row.m_pInt = static_cast<int32_t>(m_adRuled[i]);
        else if (row.m_pFloat != nullptr)
            s.*row.m_pFloat = static_cast<float>(m_adRuled[i]);
    }
    // Needed besides the rules, which look only at the hierarchy key: if that key and geometry
    // type are both set, the grouping is 2 while the rules still allow spines.
    if (s.m_eGrouping != 0)
        s.m_bIncludeBranchSpines = false;
    if (s.m_bIncludeLeafReferences)
        s.m_bAnimationGrowth = s.m_bAnimationWind = s.m_bAnimationWindGusting = false;
    if (s.m_eGrouping == 0 && s.m_nGroupHierarchyLevel > 0)
        s.m_bAnimationGrowth = false;
    // Comes after the lines that may cancel growth, so unwrapping is given up only for growth that
    // really takes place.
    if (s.m_bAnimationGrowth)
        s.m_bTextureUnwrapUVs = false;
    s.m_bWindDraftQuality = m_bWindDraft;
    return s;
}
