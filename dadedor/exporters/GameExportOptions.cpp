/*
 * Holds the state of a game export dialog as numbers in one array indexed by a constant key table,
 * plus three lists of packing names, and turns that state into an export record. The table gives
 * each key its stored name, kind, default and radio group, and loading, saving, reset and range
 * checks all work from it. SetValueAt is the checked way in; presets and resets also write the
 * array directly where the value is already known to fit. Locks matter to ReadStored and ResetTo,
 * so they have to be set before those calls. The packing lists stay empty until ReadStored fills
 * them, and a preset applied earlier finds no packing to choose.
 */
#include "dadedor/exporters/GameExportOptions.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include <QtCore/QSettings>
#include <QtCore/QString>

namespace
{
// Selects how a key's number is checked in SetValueAt and which type it takes in the settings
// store.
enum EKind
{
    KIND_BOOL,
    KIND_LIST,
    KIND_SCALE,
    // Has no usable number: the key's state is an entry of one of the packing lists.
    KIND_PACKING
};

// One row of the key table. A row's position is the key's index everywhere, in the value array,
// the enabled flags and the public index functions, so inserting a row shifts the indices after
// it. The row count must stay equal to kKeyCount, since a missing row would be zero-filled with a
// null name that GetKeyIndex then compares against.
struct SGameKey
{
    const char* m_pszName;
    EKind m_eKind;
    // For a list this is an index, not the entry itself: 2 for TextureMaxSize means 2048, the
    // third entry.
    double m_dDefault;
    int m_nGroup;     // radio group (0 LOD, 1 atlas), -1 for none
    int m_nListSize;  // entries of a list; the packing list of a packing key
};

// In the order the keys are read and written.
const SGameKey kKeys[CGameExportOptions::kKeyCount] = {
    {"LodHighest", KIND_BOOL, 0, 0, 0},
    {"LodAll", KIND_BOOL, 1, 0, 0},
    {"LodAllBillboard", KIND_BOOL, 0, 0, 0},
    {"LodBillboard", KIND_BOOL, 0, 0, 0},
    {"TransformSwapYZ", KIND_BOOL, 1, -1, 0},
    {"TransformFlipX", KIND_BOOL, 0, -1, 0},
    {"TransformFlipY", KIND_BOOL, 0, -1, 0},
    {"TransformFlipZ", KIND_BOOL, 0, -1, 0},
    {"TransformScale", KIND_SCALE, 1, -1, 0},
    {"TextureSaveFormat", KIND_LIST, 4, -1, 7},      // BMP DDS EXR JPEG PNG TGA TIFF
    {"TextureMaxSize", KIND_LIST, 2, -1, 6},         // Original 4096 ... 256
    {"TextureBillboardSize", KIND_LIST, 1, -1, 5},   // 4096 ... 256
    {"TextureBillboardCount", KIND_LIST, 5, -1, 10}, // 3 ... 12
    {"TextureBillboardTopDown", KIND_BOOL, 1, -1, 0},
    {"TextureAtlasSize", KIND_LIST, 1, -1, 5},       // 4096 ... 256
    {"TextureFlipV", KIND_BOOL, 0, -1, 0},
    {"TextureVariations", KIND_BOOL, 1, -1, 0},
    {"AtlasNone", KIND_BOOL, 0, 1, 0},
    {"AtlasNonWrapping", KIND_BOOL, 1, 1, 0},
    {"AtlasEverything", KIND_BOOL, 0, 1, 0},
    {"TextureUnwrapAllowVWrapping", KIND_BOOL, 0, -1, 0},
    {"TextureUnwrapSplitMergedMaterials", KIND_BOOL, 0, -1, 0},
    {"IncludeBranchSeamBlending", KIND_BOOL, 0, -1, 0},
    {"IncludeLeafReferences", KIND_BOOL, 0, -1, 0},
    {"TextureSkipWriting", KIND_BOOL, 0, -1, 0},
    {"IgnoreSmoothLOD", KIND_BOOL, 0, -1, 0},
    {"IncludeBones", KIND_BOOL, 0, -1, 0},
    {"ShowSummary", KIND_BOOL, 0, -1, 0},
    {"TexturePacking", KIND_PACKING, 0, -1, CGameExportOptions::PACKING_TEXTURE},
    {"VertexPacking", KIND_PACKING, 0, -1, CGameExportOptions::PACKING_VERTEX},
    {"BillboardVertexPacking", KIND_PACKING, 0, -1, CGameExportOptions::PACKING_BILLBOARD_VERTEX},
};

bool ValidIndex(int nIndex)
{
    return nIndex >= 0 && nIndex < CGameExportOptions::kKeyCount;
}

// Callers in this file use the result as an array index without checking it, so the name must
// match a table row exactly, including case; a misspelt one would give -1.
int Key(const char* pszName)
{
    return CGameExportOptions::GetKeyIndex(pszName);
}

// Changes ASCII letters only, so the result does not depend on the locale and other bytes pass
// through unchanged.
std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// What differs between presets; the values common to all of them are written in ApplyPreset.
struct SPresetRow
{
    const char* m_pszName;
    float m_fScale;
    bool m_bSwapYZ, m_bFlipX, m_bFlipV;
    // Key name of the atlas radio button to switch on. Null only in the blank row, which
    // ApplyPreset never reads.
    const char* m_pszAtlas;
    bool m_bAllowVWrapping, m_bIgnoreSmoothLod;
    // Searched for, case-sensitively, within the shown texts of the texture packing list; it need
    // not be a whole name.
    const char* m_pszPackingWord;
};

// Index 0 is the blank entry. Flip Y and Flip Z are off in every preset.
const SPresetRow kPresets[6] = {
    {"", 1.0f, false, false, false, nullptr, false, false, nullptr},
    {"Standard", 1.0f, false, false, false, "AtlasNonWrapping", false, false, "Standard"},
    {"Unreal Engine 4", 30.48f, false, true, true, "AtlasNonWrapping", false, false, "UE4"},
    {"Unreal Engine 4  (1 draw call)", 30.48f, false, true, true, "AtlasEverything", true, true, "UE4"},
    {"Unity", 1.0f, true, true, false, "AtlasNonWrapping", false, false, "Unity"},
    {"Unity  (1 draw call)", 1.0f, true, true, false, "AtlasEverything", true, false, "Unity"},
};
}  // namespace

std::string SGamePackingList::Current() const
{
    return m_nCurrent >= 0 && m_nCurrent < static_cast<int>(m_vNames.size()) ? m_vNames[static_cast<size_t>(m_nCurrent)]
                                                                            : std::string();
}

// Trimming comes after the replacement, so underscores at either end disappear too: "_UE4_Basic_"
// gives "UE4 Basic". A name of nothing but blanks and underscores gives an empty text.
std::string SGamePackingList::ShownText(const std::string& name)
{
    std::string text = name;
    std::replace(text.begin(), text.end(), '_', ' ');
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

void SGamePackingList::Fill(const std::string& folder, const std::string& wanted)
{
    m_vNames.clear();
    m_nCurrent = -1;
    std::error_code error;
    // The error-code forms keep a missing or unreadable folder from throwing. If the listing fails
    // part way, the loop ends and the names found so far are kept.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    {
        const std::filesystem::path& path = it->path();
        // Separate from the loop's error, so that a file whose type cannot be read is skipped
        // without ending the listing.
        std::error_code typeError;
        if (path.extension() != ".xml" || !std::filesystem::is_regular_file(path, typeError))
            continue;
        m_vNames.push_back(path.stem().string());
    }
    // The order has effects beyond display: entry 0 is the fallback choice and ApplyPreset takes
    // the first match. Names differing only in case are ordered by bytes, so "UE4" comes before
    // "ue4".
    std::sort(m_vNames.begin(), m_vNames.end(), [](const std::string& a, const std::string& b) {
        const std::string la = Lower(a), lb = Lower(b);
        return la != lb ? la < lb : a < b;
    });
    for (size_t i = 0; i < m_vNames.size(); ++i)
        if (m_vNames[i] == wanted)
            m_nCurrent = static_cast<int>(i);
    if (m_nCurrent < 0 && !m_vNames.empty())
        m_nCurrent = 0;
}

CGameExportOptions::CGameExportOptions()
{
    // Fills the arrays directly because they have no initialisers and SetValueAt would leave a
    // radio button set to false unwritten. The defaults must have one button on in each group, as
    // LodAll and AtlasNonWrapping are.
    for (int i = 0; i < kKeyCount; ++i)
    {
        m_adValues[i] = kKeys[i].m_dDefault;
        // The flags of packing keys are set here but not consulted later; IsEnabled and SetEnabled
        // go to the list's own flag.
        m_abEnabled[i] = true;
    }
}

const char* CGameExportOptions::GetKeyName(int nIndex)
{
    return ValidIndex(nIndex) ? kKeys[nIndex].m_pszName : "";
}

int CGameExportOptions::GetKeyIndex(const std::string& key)
{
    for (int i = 0; i < kKeyCount; ++i)
        if (key == kKeys[i].m_pszName)
            return i;
    return -1;
}

// For packing keys the table's list size column holds the EPacking value, which is why it is
// returned here and why GetListSize must exclude them.
int CGameExportOptions::GetKeyPacking(int nIndex)
{
    return ValidIndex(nIndex) && kKeys[nIndex].m_eKind == KIND_PACKING ? kKeys[nIndex].m_nListSize : -1;
}

int CGameExportOptions::GetListSize(int nIndex)
{
    return ValidIndex(nIndex) && kKeys[nIndex].m_eKind == KIND_LIST ? kKeys[nIndex].m_nListSize : 0;
}

double CGameExportOptions::GetValueAt(int nIndex) const
{
    return ValidIndex(nIndex) && kKeys[nIndex].m_eKind != KIND_PACKING ? m_adValues[nIndex] : 0.0;
}

void CGameExportOptions::SetValueAt(int nIndex, double dValue)
{
    // Also catches the -1 that SetValue passes on for an unknown key name. NaN has to stop here,
    // because clamping and rounding would let it through to the scale.
    if (!ValidIndex(nIndex) || !std::isfinite(dValue))
        return;
    const SGameKey& key = kKeys[nIndex];
    switch (key.m_eKind)
    {
    case KIND_BOOL:
        // Without a group, any non-zero number is stored as exactly 1. In a group only a true
        // value acts, and it rewrites all the group's buttons in one pass, so one stays on.
        if (key.m_nGroup < 0)
            m_adValues[nIndex] = dValue != 0.0 ? 1.0 : 0.0;
        else if (dValue != 0.0)
            for (int i = 0; i < kKeyCount; ++i)
                if (kKeys[i].m_nGroup == key.m_nGroup)
                    m_adValues[i] = i == nIndex ? 1.0 : 0.0;
        break;
    case KIND_LIST:
        // TextureMaxSize has 6 entries, so 0 to 5 are taken, while 6, -1 and 2.5 leave the old
        // index in place.
        if (dValue >= 0.0 && dValue < key.m_nListSize && dValue == std::floor(dValue))
            m_adValues[nIndex] = dValue;
        break;
    case KIND_SCALE:
        // Rounding to hundredths also removes the noise of a 32-bit float: 30.48f widens to about
        // 30.4799995, becomes 3048 after scaling and rounding, and is stored as 30.48.
        m_adValues[nIndex] = std::round(std::clamp(dValue, 0.0, 1e9) * 100.0) / 100.0;
        break;
    case KIND_PACKING:
        break;
    }
}

bool CGameExportOptions::IsEnabled(int nIndex) const
{
    if (!ValidIndex(nIndex))
        return false;
    const int nPacking = GetKeyPacking(nIndex);
    return nPacking >= 0 ? m_aPacking[nPacking].m_bEnabled : m_abEnabled[nIndex];
}

void CGameExportOptions::SetEnabled(int nIndex, bool bEnabled)
{
    if (!ValidIndex(nIndex))
        return;
    const int nPacking = GetKeyPacking(nIndex);
    if (nPacking >= 0)
        m_aPacking[nPacking].m_bEnabled = bEnabled;
    else
        m_abEnabled[nIndex] = bEnabled;
}

// "out/Tree.FBX" gives "ExportMeshDialog2_fbxgame"; a path without any dot gives
// "ExportMeshDialog2_game".
std::string CGameExportOptions::SettingsGroup(const std::string& exportPath)
{
    const size_t dot = exportPath.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : Lower(exportPath.substr(dot + 1));
    return "ExportMeshDialog2_" + extension + "game";
}

void CGameExportOptions::ReadStored(QSettings& settings, const std::string& applicationFolder)
{
    for (int i = 0; i < kKeyCount; ++i)
    {
        const SGameKey& key = kKeys[i];
        // Packing keys wait until after the loop, since their stored name can only be matched once
        // the folder has been listed.
        if (key.m_eKind == KIND_PACKING || !m_abEnabled[i])
            continue;
        const QString name = QString::fromLatin1(key.m_pszName);
        // An absent key keeps its current state, so an empty group changes no number.
        if (!settings.contains(name))
            continue;
        const QVariant value = settings.value(name);
        bool bOk = true;
        switch (key.m_eKind)
        {
        case KIND_BOOL:
            // A stored false does nothing to a radio button. If several buttons of a group are
            // stored as true, the last in table order wins.
            SetValueAt(i, value.toBool() ? 1.0 : 0.0);
            break;
        case KIND_LIST:
        {
            // Text that is no integer leaves the value alone, and SetValueAt drops a number
            // outside the list.
            const int n = value.toInt(&bOk);
            if (bOk)
                SetValueAt(i, n);
            break;
        }
        case KIND_SCALE:
        {
            // Read back through a 32-bit float, as the record holds it.
            const double d = value.toDouble(&bOk);
            if (bOk)
                SetValueAt(i, static_cast<double>(static_cast<float>(d)));
            break;
        }
        default:
            break;
        }
    }
    // A missing key and an empty stored text are treated alike: both give the fallback name.
    const auto stored = [&settings](const char* pszKey, const char* pszEmpty) {
        std::string text = settings.value(QString::fromLatin1(pszKey)).toString().toStdString();
        return text.empty() ? std::string(pszEmpty) : text;
    };
    const std::string texture = applicationFolder + "/../texture_packing";
    // Shared by the vertex and billboard lists, which differ only in the stored key and the
    // fallback name.
    const std::string vertex = applicationFolder + "/../vertex_packing";
    // A locked list is not refilled, so it keeps the names and current entry it already has.
    if (m_aPacking[PACKING_TEXTURE].m_bEnabled)
        m_aPacking[PACKING_TEXTURE].Fill(texture, stored("TexturePacking", ""));
    if (m_aPacking[PACKING_VERTEX].m_bEnabled)
        m_aPacking[PACKING_VERTEX].Fill(vertex, stored("VertexPacking", "Standard"));
    if (m_aPacking[PACKING_BILLBOARD_VERTEX].m_bEnabled)
        m_aPacking[PACKING_BILLBOARD_VERTEX].Fill(vertex, stored("BillboardVertexPacking", "Standard_Billboard"));
}

void CGameExportOptions::WriteStored(QSettings& settings) const
{
    for (int i = 0; i < kKeyCount; ++i)
    {
        const SGameKey& key = kKeys[i];
        const QString name = QString::fromLatin1(key.m_pszName);
        switch (key.m_eKind)
        {
        case KIND_BOOL:
            settings.setValue(name, m_adValues[i] != 0.0);
            break;
        case KIND_LIST:
            // The cast loses nothing, as only whole indices are ever stored for list keys.
            settings.setValue(name, static_cast<int>(m_adValues[i]));
            break;
        case KIND_SCALE:
            settings.setValue(name, m_adValues[i]);
            break;
        case KIND_PACKING:
            // The name is stored rather than the index, so the choice survives files being added
            // to or removed from the folder. Without a current entry an empty text is written.
            settings.setValue(name, QString::fromStdString(m_aPacking[key.m_nListSize].Current()));
            break;
        }
    }
}

const char* CGameExportOptions::GetPresetName(int nIndex)
{
    return nIndex >= 0 && nIndex < GetPresetCount() ? kPresets[nIndex].m_pszName : "";
}

// Ignores the enabled flags. The LOD buttons, TextureVariations, IncludeBones, ShowSummary and
// both vertex packings are not part of a preset and keep their state.
void CGameExportOptions::ApplyPreset(int nIndex)
{
    // Index 0 must return here as well: its row has null pointers where an atlas key and a packing
    // word are needed below.
    if (nIndex <= 0 || nIndex >= GetPresetCount())
        return;
    const SPresetRow& row = kPresets[nIndex];
    // Set on every preset.
    m_adValues[Key("TextureSaveFormat")] = 4;        // PNG
    m_adValues[Key("TextureMaxSize")] = 2;           // 2048
    m_adValues[Key("TextureAtlasSize")] = 1;         // 2048
    m_adValues[Key("TextureBillboardSize")] = 1;     // 2048
    m_adValues[Key("TextureBillboardCount")] = 5;    // 8
    m_adValues[Key("TextureBillboardTopDown")] = 1;
    m_adValues[Key("IncludeBranchSeamBlending")] = 1;
    m_adValues[Key("IncludeLeafReferences")] = 0;
    m_adValues[Key("TextureUnwrapSplitMergedMaterials")] = 0;
    m_adValues[Key("TextureSkipWriting")] = 0;
    // The preset's own row.
    SetValueAt(Key("TransformScale"), static_cast<double>(row.m_fScale));
    m_adValues[Key("TransformSwapYZ")] = row.m_bSwapYZ ? 1 : 0;
    m_adValues[Key("TransformFlipX")] = row.m_bFlipX ? 1 : 0;
    m_adValues[Key("TransformFlipY")] = 0;
    m_adValues[Key("TransformFlipZ")] = 0;
    m_adValues[Key("TextureFlipV")] = row.m_bFlipV ? 1 : 0;
    // Goes through SetValueAt so that the other two atlas buttons are cleared; a direct write
    // could leave two on.
    SetValueAt(Key(row.m_pszAtlas), 1);
    m_adValues[Key("TextureUnwrapAllowVWrapping")] = row.m_bAllowVWrapping ? 1 : 0;
    m_adValues[Key("IgnoreSmoothLOD")] = row.m_bIgnoreSmoothLod ? 1 : 0;
    // The first name containing the word becomes current. When none does, the earlier choice
    // stays.
    SGamePackingList& packing = m_aPacking[PACKING_TEXTURE];
    for (size_t i = 0; i < packing.m_vNames.size(); ++i)
        if (SGamePackingList::ShownText(packing.m_vNames[i]).find(row.m_pszPackingWord) != std::string::npos)
        {
            packing.m_nCurrent = static_cast<int>(i);
            break;
        }
}

void CGameExportOptions::ResetTo(const CGameExportOptions& defaults)
{
    for (int i = 0; i < kKeyCount; ++i)
        if (kKeys[i].m_eKind != KIND_PACKING && m_abEnabled[i])
        {
            // Only the button that is on in the defaults has an effect. If that one is locked
            // here, it is skipped and the group keeps its present choice.
            if (kKeys[i].m_nGroup >= 0)
                SetValueAt(i, defaults.m_adValues[i]);  // as the form's radio buttons take it
            else
                m_adValues[i] = defaults.m_adValues[i];
        }
}

// Numeric keys are exported whether enabled or not, while a disabled packing list leaves its field
// as SExportSettings initialises it.
SExportSettings CGameExportOptions::GetSettings() const
{
    const auto on = [this](const char* pszKey) { return m_adValues[Key(pszKey)] != 0.0; };
    const auto index = [this](const char* pszKey) { return static_cast<int32_t>(m_adValues[Key(pszKey)]); };
    SExportSettings settings;
    settings.m_eGrouping = 0;
    settings.m_nGroupHierarchyLevel = 0;
    // LodHighest is not asked for: it is the 0 left when none of the other three buttons is on.
    settings.m_eLodMode = on("LodAll") ? 1 : on("LodAllBillboard") ? 2 : on("LodBillboard") ? 3 : 0;
    const bool bNone = on("AtlasNone");
    settings.m_bTextureUnwrapUVs = !bNone;
    // With AtlasEverything on, unwrapping and baked materials are set and m_bAtlasNonWrapping is
    // false. With AtlasNone on, the two fields inside keep the record's own initial values.
    if (!bNone)
    {
        settings.m_bAtlasNonWrapping = on("AtlasNonWrapping");
        settings.m_bUseBakedMaterials = true;
    }
    settings.m_bTransformSwapYZ = on("TransformSwapYZ");
    settings.m_bTransformFlipX = on("TransformFlipX");
    settings.m_bTransformFlipY = on("TransformFlipY");
    settings.m_bTransformFlipZ = on("TransformFlipZ");
    settings.m_fTransformScale = static_cast<float>(m_adValues[Key("TransformScale")]);
    settings.m_nTextureSaveFormat = index("TextureSaveFormat");
    settings.m_nTextureMaxSize = index("TextureMaxSize");
    settings.m_nTextureAtlasSize = index("TextureAtlasSize");
    // The billboard list lacks the "Original" entry that heads the maximum size list. Adding 1
    // puts both on one scale: index 1 here is 2048 and becomes 2, the index of 2048 there.
    settings.m_nTextureBillboardSize = index("TextureBillboardSize") + 1;
    // Turns the index into the count itself, as the list starts at 3: index 5 gives 8 billboards.
    settings.m_nTextureBillboardCount = index("TextureBillboardCount") + 3;
    settings.m_bTextureBillboardTopDown = on("TextureBillboardTopDown");
    settings.m_bTextureFlipV = on("TextureFlipV");
    settings.m_bTextureVariations = on("TextureVariations");
    settings.m_bTextureUnwrapAllowVWrapping = on("TextureUnwrapAllowVWrapping");
    settings.m_bTextureUnwrapSplitMergedMaterials = on("TextureUnwrapSplitMergedMaterials");
    settings.m_bIncludeBranchSeamBlending = on("IncludeBranchSeamBlending");
    settings.m_bIncludeLeafReferences = on("IncludeLeafReferences");
    settings.m_bTextureSkipWriting = on("TextureSkipWriting");
    settings.m_bIgnoreSmoothLod = on("IgnoreSmoothLOD");
    settings.m_bIncludeBones = on("IncludeBones");
    settings.m_bShowSummary = on("ShowSummary");
    if (m_aPacking[PACKING_TEXTURE].m_bEnabled)
        settings.m_sTexturePacking = m_aPacking[PACKING_TEXTURE].Current();
    if (m_aPacking[PACKING_VERTEX].m_bEnabled)
        settings.m_sVertexPacking = m_aPacking[PACKING_VERTEX].Current();
    if (m_aPacking[PACKING_BILLBOARD_VERTEX].m_bEnabled)
        settings.m_sBillboardVertexPacking = m_aPacking[PACKING_BILLBOARD_VERTEX].Current();
    return settings;
}
