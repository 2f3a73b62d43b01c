/*
 * Implements the Tree root node: it keeps the whole-tree settings, passes their changes on to the
 * tree model and builds the ground disc on which children are placed. A static row table is turned
 * once into property records, and values arrive through OnPropertyChanged or StoreFloatValue in
 * m_aValues, indexed by record. Toggles go the other way: they write the generator's property and
 * refresh the generator. BuildBaseDisc supplies the radius and the two skins that attachment and
 * drawing read, so it comes before them. The stateless adapters at the end connect the node to the
 * node kind system.
 */
#include "dadedor/generation/StartNode.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include <omp.h>

#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/NodeCapabilities.h"
#include "dadedor/node_core/NodeChanges.h"
#include "dadedor/node_core/NodeGeneratorEditing.h"
#include "dadedor/node_core/NodeGeometry.h"
#include "dadedor/node_core/NodeHandles.h"
#include "dadedor/node_core/NodePropertyTables.h"
#include "dadedor/node_core/NodeSubdivision.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumFormat.h"
#include "lumcommon_source/LumMasterXMLInterface.h"

namespace {

// Stands for "no upper limit" in the rows; its negative leaves Sink and Roll open downward as
// well.
constexpr float kMax = FLT_MAX;

// Settings of a record beyond name, type, default, range and options.
enum ERecordFlag : uint16_t
{
    RF_INVALIDATE = 0x001,    // the node is invalidated after the value was applied
    RF_GEOMETRY = 0x002,      // its geometry is invalidated too
    RF_WHOLE_TABLE = 0x004,   // a change makes the template react to the whole table
    RF_CURVE = 0x008,         // curve property with a profile curve
    RF_BLUE = 0x010,          // the profile curve is drawn blue
    RF_NO_VALUE = 0x020,      // the curve property does not show its value
    RF_VARIANCE = 0x040,      // variance enabled
    RF_RANDOMIZE = 0x080,     // a randomize button beside the property
    RF_PHYSICS_SEED = 0x100,  // re-applied when "Random Seeds:Physics" changes
};

// One whole-tree setting. A row's position is its record index, which m_aValues, kPropertyOrder
// and the index lists below share, so moving or inserting a row means changing all of them
// together with the REC_ constants.
struct STreeRecordRow
{
    const char* pszPath;
    int32_t nType;        // 2 Boolean, 3 Integer, 4 Real, 6 String
    float fDefault;       // converted to the type
    float fMin, fMax;     // clamp of a Real or an Integer without options
    // The stored integer is the position of the name: "Triangles|Quads" gives 0 for Triangles and
    // 1 for Quads.
    const char* pszOptions;  // '|'-separated option names, or null
    int32_t nProfilePreset;  // profile curve preset of a curve record
    uint16_t uFlags;
};

constexpr int32_t B = 2, I = 3, R = 4, S = 6;
// Marks the option list that MakeAtlasSizeNames generates.
const char* const kAtlasOptions = "";

// The whole-tree settings, by record index.
const STreeRecordRow kTreeRecords[CStartNode::REC_COUNT] = {
    /* 0 */ {"Shape:Radius", R, 10.0f, 0.0f, kMax, nullptr, 4, RF_INVALIDATE},
    /* 1 */ {"Shape:Sink", R, 0.0f, -kMax, kMax, nullptr, 4, RF_INVALIDATE},
    /* 2 */ {"Shape:Roll", R, 0.0f, -kMax, kMax, nullptr, 4, RF_INVALIDATE},
    /* 3 */ {"Level of Detail:Count", I, 3.0f, 1.0f, 10000.0f, nullptr, 4, 0},
    /* 4 */ {"Level of Detail:Near", R, 100.0f, 0.0f, kMax, nullptr, 4, 0},
    /* 5 */ {"Level of Detail:Far", R, 300.0f, 0.0f, kMax, nullptr, 4, 0},
    /* 6 */ {"Level of Detail:Billboard start", R, 400.0f, 0.0f, kMax, nullptr, 4, 0},
    /* 7 */ {"Level of Detail:Billboard end", R, 500.0f, 0.0f, kMax, nullptr, 4, 0},
    /* 8 */ {"Level of Detail:Preview style", I, 0.0f, 0.0f, 1.0f, "Manual|Use screen area|Use distances", 4, 0},
    /* 9 */ {"Level of Detail:Transition range", R, 1.0f, 0.0f, 1.0f, nullptr, 4, 0},
    /* 10 */ {"Level of Detail:Enabled", B, 0.0f, 0.0f, 1.0f, nullptr, 4, RF_WHOLE_TABLE},
    /* 11 */ {"Leaf Collision:Cull tolerance", R, 0.45f, 0.0f, kMax, nullptr, 4, 0},
    /* 12 */ {"Leaf Collision:Cull", B, 0.0f, 0.0f, 1.0f, nullptr, 4, 0},
    /* 13 */ {"Leaf Collision:Spread out", B, 0.0f, 0.0f, 1.0f, nullptr, 4, 0},
    /* 14 */ {"Leaf Collision:Restore culled", B, 0.0f, 0.0f, 1.0f, nullptr, 4, 0},
    /* 15 */ {"Leaf Collision:Spread factor", R, 1.0f, 0.0f, kMax, nullptr, 4, 0},
    /* 16 */ {"Leaf Collision:Automatic", I, 4.0f, 0.0f, 1.0f,
              "None|Cull|Spread|Spread then cull|Cull then spread", 4, 0},
    /* 17 */ {"Leaf Collision:Restore spread", B, 0.0f, 0.0f, 1.0f, nullptr, 4, 0},
    /* 18 */ {"Leaf Collision:Enabled", B, 0.0f, 0.0f, 1.0f, nullptr, 4, RF_WHOLE_TABLE},
    /* 19 */ {"Interactive Degradation:Enabled", B, 0.0f, 0.0f, 1.0f, nullptr, 4, RF_WHOLE_TABLE},
    /* 20 */ {"Interactive Degradation:Low detail navigation", B, 0.0f, 0.0f, 1.0f, nullptr, 4, 0},
    /* 21 */ {"File:Use compression", B, 1.0f, 0.0f, 1.0f, nullptr, 4, 0},
    /* 22 */ {"File:Embed geometry", B, 1.0f, 0.0f, 1.0f, nullptr, 4, RF_WHOLE_TABLE},
    /* 23 */ {"File:Compute AO on load", B, 0.0f, 0.0f, 1.0f, nullptr, 4, 0},
    /* 24 */ {"File:Fix leaf winding", B, 0.0f, 0.0f, 1.0f, nullptr, 4, 0},
    /* 25 */ {"File:Maximize compatibility", B, 0.0f, 0.0f, 1.0f, nullptr, 4, 0},
    /* 26 */ {"Proxy Collision:Automatic", B, 0.0f, 0.0f, 1.0f, nullptr, 4, 0},
    /* 27 */ {"Proxy Collision:Cull", B, 0.0f, 0.0f, 1.0f, nullptr, 4, 0},
    /* 28 */ {"Proxy Collision:Restore culled", B, 0.0f, 0.0f, 1.0f, nullptr, 4, 0},
    /* 29 */ {"Proxy Collision:Scale", R, 1.0f, 0.0f, kMax, nullptr, 4, 0},
    /* 30 */ {"Generation:Geometry:Branches/Caps", I, 0.0f, 0.0f, 1.0f, "Triangles|Quads", 4, 0},
    /* 31 */ {"Generation:Geometry:Leaves/Fronds/Meshes", I, 0.0f, 0.0f, 1.0f, "Triangles|Quads", 4, 0},
    /* 32 */ {"Generation:Geometry:Subdivision", I, 0.0f, 0.0f, 1.0f, "Triangles|Quads", 4, 0},
    /* 33 */ {"Leaf Collision:Style", I, 2.0f, 0.0f, 1.0f, "Classic|Accelerated|Best guess", 4, 0},
    /* 34 */ {"Compile:Make billboards", B, 1.0f, 0.0f, 1.0f, nullptr, 4, RF_WHOLE_TABLE},
    /* 35 */ {"Compile:Horizontal billboard", B, 1.0f, 0.0f, 1.0f, nullptr, 4, RF_WHOLE_TABLE},
    /* 36 */ {"Compile:Billboard atlas size", I, 4.0f, 0.0f, 1.0f, kAtlasOptions, 4, 0},
    /* 37 */ {"Leaf Collision:View based", B, 0.0f, 0.0f, 1.0f, nullptr, 4, RF_WHOLE_TABLE},
    /* 38 */ {"Leaf Collision:Collision test", I, 0.0f, 0.0f, 1.0f, "Favor speed|Favor accuracy", 4, 0},
    /* 39 */ {"Level of Detail:Screen area scale", R, 1.0f, 0.0f, 5.0f, nullptr, 4, 0},
    /* 40 */ {"Lightmap:Target resolution", I, 3.0f, 0.0f, 1.0f, "16|32|64|128|256|512|1024|2048|4096", 4, 0},
    /* 41 */ {"Lightmap:Display multiplier", I, 0.0f, 0.0f, 1.0f, "x1 (Same as target)|x2|x4|x8", 4, 0},
    /* 42 */ {"Lightmap:World units scale", R, 30.48f, 0.0f, kMax, nullptr, 4, 0},
    /* 43 */ {"Global:Randomize with seed", I, 0.0f, 0.0f, 10000000.0f, nullptr, 4, 0},
    /* 44 */ {"Leaf Collision:Cull siblings", B, 1.0f, 0.0f, 1.0f, nullptr, 4, RF_WHOLE_TABLE},
    /* 45 */ {"Subdivision:Relax", R, 0.25f, 0.0f, 1.0f, nullptr, 4,
              RF_CURVE | RF_INVALIDATE | RF_GEOMETRY | RF_PHYSICS_SEED},
    /* 46 */ {"Subdivision:Level", I, 0.0f, 0.0f, 12.0f, nullptr, 4, RF_INVALIDATE | RF_GEOMETRY | RF_PHYSICS_SEED},
    /* 47 */ {"Dynamic LOD:Number", I, 1.0f, 1.0f, 10000.0f, nullptr, 4, 0},
    /* 48 */ {"Dynamic LOD:Branches", R, 1.0f, 0.0f, 1.0f, nullptr, 9, RF_CURVE | RF_BLUE | RF_NO_VALUE},
    /* 49 */ {"Dynamic LOD:Leaves", R, 1.0f, 0.0f, 1.0f, nullptr, 9, RF_CURVE | RF_BLUE | RF_NO_VALUE},
    /* 50 */ {"Dynamic LOD:Fronds", R, 1.0f, 0.0f, 1.0f, nullptr, 9, RF_CURVE | RF_BLUE | RF_NO_VALUE},
    /* 51 */ {"Dynamic LOD:Enabled", B, 0.0f, 0.0f, 1.0f, nullptr, 4, RF_WHOLE_TABLE},
    /* 52 */ {"Dynamic LOD:Leaf Settings:Grow scale", R, 2.0f, 1.0f, kMax, nullptr, 1, RF_CURVE},
    /* 53 */ {"Dynamic LOD:Decorations", R, 1.0f, 0.0f, 1.0f, nullptr, 9, RF_CURVE | RF_BLUE | RF_NO_VALUE},
    /* 54 */ {"Compute Flags:Vertex colors", B, 0.0f, 0.0f, 1.0f, nullptr, 4, RF_WHOLE_TABLE},
    /* 55 */ {"Vertex Color:Red", R, 0.0f, 0.0f, 1.0f, nullptr, 4, RF_INVALIDATE | RF_GEOMETRY},
    /* 56 */ {"Vertex Color:Green", R, 0.0f, 0.0f, 1.0f, nullptr, 4, RF_INVALIDATE | RF_GEOMETRY},
    /* 57 */ {"Vertex Color:Blue", R, 0.0f, 0.0f, 1.0f, nullptr, 4, RF_INVALIDATE | RF_GEOMETRY},
    /* 58 */ {"Dynamic LOD:Leaf Settings:Jumble", R, 0.1f, 0.0f, kMax, nullptr, 4, 0},
    /* 59 */ {"Dynamic LOD:Leaf Settings:Seed", I, 15000.0f, 0.0f, 30000.0f, nullptr, 4, RF_VARIANCE | RF_RANDOMIZE},
    /* 60 */ {"Sylvaform SDK:User data", S, 0.0f, 0.0f, 1.0f, nullptr, 4, 0},
};

// The order in which the Tree generator creates its properties.
const std::vector<int> kPropertyOrder = {30, 31, 32, 0,  1,  2,  46, 45, 10, 8,  3,  4,  5,  6,  7,  9,
                                         39, 51, 47, 48, 53, 49, 50, 52, 58, 59, 34, 35, 36, 60, 40, 41,
                                         42, 54, 55, 56, 57, 18, 33, 16, 15, 13, 17, 11, 38, 12, 14, 37,
                                         44, 26, 29, 27, 28, 19, 20, 43, 21, 22, 23, 24, 25};

// Enabled exactly when level of detail is on.
const int kLodDependents[] = {8, 3, 4, 5, 9, 6, 7, 39, 34};
// Enabled when level of detail is on and billboards are made.
const int kBillboardDependents[] = {35, 36};
// Enabled exactly when leaf collision is on.
const int kLeafCollisionDependents[] = {11, 12, 13, 14, 15, 16, 17, 33, 38, 37};
// Settings the property bar never shows (other parts of the program set them by name).
const int kHiddenRecords[] = {42, 22, 23, 9, 34, 35, 36, 43};
// Matched anywhere in a property's name by GetPropertyState, so one text hides a whole group, and
// also properties that are not in the table above.
const char* const kHiddenTexts[] = {"Lightmap:",   "Level of Detail:", "Dynamic LOD:", "Masks",   "APEX",
                                    "Degradation", "Leaf Collision:",  "File:",        "Compile:"};
// The button records.
const int kButtonRecords[] = {12, 13, 14, 17, 27, 28};

// Name of the single seed slot. Slot 0 of GetSeedSlots, the one entry of m_vSeedValues and update
// group 0 in MakeRecord belong together.
const char* const kPhysicsSeed = "Random Seeds:Physics";

// Cuts the text at each '|'. The text must not be null. Empty parts are kept, so that the position
// of a name still equals the stored option number.
std::vector<std::string> SplitOptions(const char* pszOptions)
{
    std::vector<std::string> vNames;
    std::string current;
    for (const char* p = pszOptions; *p != '\0'; ++p)
    {
        if (*p == '|')
        {
            vNames.push_back(current);
            current.clear();
        }
        else
        {
            current.push_back(*p);
        }
    }
    // The last name has no separator after it and is added here: "x2|x4" pushes x2 in the loop and
    // x4 at this point.
    vNames.push_back(current);
    return vNames;
}

// Translates one row into the record form that the generator reads; every flag bit ends up in a
// field of its own.
SPropertyRecord MakeRecord(const STreeRecordRow& row)
{
    SPropertyRecord record;
    record.m_sPath = row.pszPath;
    record.m_nType = row.nType;
    // The default is kept as a float in the row and lands in the member that fits the type:
    // 15000.0 for an Integer becomes 15000. Booleans and the String row take the integer branch as
    // well.
    if (row.nType == R)
        record.m_defaultValue.m_fReal = row.fDefault;
    else
        record.m_defaultValue.m_nInt = static_cast<int32_t>(row.fDefault);
    record.m_defaultVariance.m_uiBits = 0;
    record.m_fLowerLimit = row.fMin;
    record.m_fUpperLimit = row.fMax;
    // The marker is recognised by its address, not by its characters, so a row has to name
    // kAtlasOptions itself. This test must come before the general one, which would split the
    // marker as an ordinary list.
    if (row.pszOptions == kAtlasOptions)
        record.m_vOptionNames = CStartNode::MakeAtlasSizeNames();
    else if (row.pszOptions != nullptr)
        record.m_vOptionNames = SplitOptions(row.pszOptions);
    record.m_nProfilePreset = row.nProfilePreset;
    // Group 0 is the slot of the physics seed; -1 ties the record to no seed.
    record.m_nUpdateGroup = (row.uFlags & RF_PHYSICS_SEED) != 0 ? 0 : -1;
    record.m_bCurve = (row.uFlags & RF_CURVE) != 0;
    record.m_bGeneratorCurve = false;
    record.m_bCurveDisplayA = false;
    record.m_bCurveDisplayB = (row.uFlags & RF_BLUE) != 0;
    record.m_bFlagA4 = (row.uFlags & RF_VARIANCE) != 0;
    record.m_bShowValue = (row.uFlags & RF_NO_VALUE) == 0;
    record.m_bInvalidatesNode = (row.uFlags & RF_INVALIDATE) != 0;
    record.m_bInvalidatesGeometry = (row.uFlags & RF_GEOMETRY) != 0;
    record.m_bUpdatesPropertyStates = (row.uFlags & RF_WHOLE_TABLE) != 0;
    record.m_bSaved = true;
    record.m_bFlagE1 = (row.uFlags & RF_RANDOMIZE) != 0;
    return record;
}

// A function-local static is constructed on first use, so the table is ready whichever caller
// comes first. It stays empty until RegisterProperties fills it.
PropertyRecordTable& RecordTable()
{
    static PropertyRecordTable s_vRecords;
    return s_vRecords;
}

// The numbers are option positions of "Leaf Collision:Automatic": 1 Cull, 3 Spread then cull, 4
// Cull then spread. Modes 3 and 4 also count as spreading below, so a change of the option list
// affects both functions.
bool IsCullingMode(int nMode)
{
    return nMode == 1 || nMode == 3 || nMode == 4;
}

bool IsSpreadingMode(int nMode)
{
    return nMode == 2 || nMode == 3 || nMode == 4;
}

// The range takes in everything between Number and Decorations, including the Enabled switch and
// the leaf grow scale; Jumble and Seed were numbered later and are tested separately.
bool IsDynamicLodRecord(int nIndex)
{
    return (nIndex >= CStartNode::REC_DLOD_NUMBER && nIndex <= CStartNode::REC_DLOD_DECORATIONS) ||
           nIndex == CStartNode::REC_DLOD_JUMBLE || nIndex == CStartNode::REC_DLOD_SEED;
}

// The table entry at a record index, or null.
LumProperty* TableEntry(const NodePropertyTable& vTable, int nIndex)
{
    // The table may be shorter than the record list or hold null entries, so callers have to
    // expect null.
    return (nIndex >= 0 && static_cast<size_t>(nIndex) < vTable.size()) ? vTable[nIndex] : nullptr;
}

// The property's current Boolean (refreshed first); false for a missing entry.
bool TableBool(const NodePropertyTable& vTable, int nIndex)
{
    LumProperty* pProperty = TableEntry(vTable, nIndex);
    return pProperty != nullptr && pProperty->GetRawValue().m_ucBool != 0;
}

void EnableEntry(const NodePropertyTable& vTable, int nIndex, bool bOn)
{
    if (LumProperty* pProperty = TableEntry(vTable, nIndex))
        pProperty->SetEnabled(bOn);
}

} // namespace

// One seed slot, starting at 0. The base class is given the value array here, so m_aValues must
// stay the storage for all records.
CStartNode::CStartNode() : m_vSeedValues(1, 0)
{
    SetValueArray(m_aValues);
    // The cage is created through the kind registry, by flag rather than by class. When no
    // registered kind has the flag, m_pCage stays null, which is why each use tests it.
    if (const SNodeKind* pCage = FindNodeKindWithFlag(NODE_KIND_TREE_CAGE))
        m_pCage.reset(pCage->m_pfnCreate());
}

void CStartNode::PassGeneratorToCage(CGenerator* pGenerator)
{
    if (m_pCage)
        m_pCage->SetGenerator(pGenerator);
}


CStartNode::~CStartNode() = default;

// The four words must equal m_classId in kTreeKind, since both identify the same class.
LumTypeId CStartNode::GetTypeId() const
{
    LumTypeId id;
    id.m_auiWords[0] = 0x54524545;  // "TREE"
    id.m_auiWords[1] = 0x524F4F54;  // "ROOT"
    id.m_auiWords[2] = 0x5354524E;
    id.m_auiWords[3] = 0x4F444531;
    return id;
}

bool CStartNode::IsPropertyShown(LumProperty*)
{
    return false;
}

// Gives access to the stored position itself, so the caller can change it; null for any slot but
// 0, as the constructor makes only one.
SRandomPosition* CStartNode::SeedPosition(int nSlot)
{
    return (nSlot >= 0 && static_cast<size_t>(nSlot) < m_vSeedValues.size()) ? &m_vSeedValues[nSlot] : nullptr;
}

void CStartNode::RegisterProperties()
{
    PropertyRecordTable& vRecords = RecordTable();
    // A second call leaves the filled table alone; otherwise the records would be appended twice
    // and the index of a record would no longer be unique.
    if (!vRecords.empty())
        return;
    vRecords.reserve(REC_COUNT);
    for (const STreeRecordRow& row : kTreeRecords)
        vRecords.push_back(MakeRecord(row));
}

// Names the atlas sizes from large to small, halving width and height in turn: 4096x4096,
// 2048x4096, 2048x2048 and so on to 128x128, 11 names in all. The setting stores the position, so
// its default 4 means 1024x1024.
std::vector<std::string> CStartNode::MakeAtlasSizeNames()
{
    std::vector<std::string> vNames;
    int nWidth = 4096;
    int nHeight = 4096;
    do
    {
        vNames.push_back(FormatString("%dx%d", nWidth, nHeight));
        // Equal sides halve the width, a narrower width halves the height, so the height is either
        // equal to the width or twice as large. After 128x128 the width becomes 64 and the loop
        // ends.
        if (nWidth >= nHeight)
            nWidth /= 2;
        else
            nHeight /= 2;
    } while (nWidth > 64);
    return vNames;
}

// An index out of range answers a shared empty value instead of null, so the reference can be used
// without a test.
const SNodeValue& CStartNode::GetValue(int nIndex) const
{
    static const SNodeValue s_empty;
    return (nIndex >= 0 && nIndex < REC_COUNT) ? m_aValues[nIndex] : s_empty;
}

// The range check belongs here because OnPropertyChanged indexes the array without one.
void CStartNode::SetNodeValue(int nIndex, const SNodeValue& value)
{
    if (nIndex < 0 || nIndex >= REC_COUNT)
        return;
    OnPropertyChanged(nIndex, value);
}

// The short way for a single float: it stores the raw value and skips the model calls of
// OnPropertyChanged. Only the dynamic LOD records still have an effect, because the model must
// then drop to a single level.
void CStartNode::StoreFloatValue(int nIndex, float fValue)
{
    if (nIndex < 0 || nIndex >= REC_COUNT)
        return;
    m_aValues[nIndex].SetRawFloat(fValue);
    CTreeModel* pModel = GetModel();
    if (pModel != nullptr && IsDynamicLodRecord(nIndex))
        pModel->ResetToSingleLod();
}

// Stores the value and then tells the model what depends on it. The index must be valid. Without a
// model the value is still kept, but nothing reacts.
void CStartNode::OnPropertyChanged(int nIndex, const SNodeValue& value)
{
    m_aValues[nIndex].Assign(value);
    CTreeModel* pModel = GetModel();
    if (pModel == nullptr)
        return;

    // Both automatic modes are read after the store, from the node's own values, because other
    // records need them. A Boolean occupies the low byte of the raw value, hence the mask with
    // 0xFF.
    const int nAutomatic = m_aValues[REC_LEAF_AUTOMATIC].GetRawInt();
    const bool bAutomaticProxies = (m_aValues[REC_PROXY_AUTOMATIC].GetRawValue() & 0xFF) != 0;
    // The incoming value is read in all three forms at once; each case uses the one that fits its
    // record's type.
    const float fValue = value.GetRawFloat();
    const int32_t nValue = value.GetRawInt();
    const bool bValue = (value.GetRawValue() & 0xFF) != 0;

    // These records share one reaction, so they leave before the switch.
    if (IsDynamicLodRecord(nIndex))
    {
        pModel->ResetToSingleLod();
        return;
    }
    switch (nIndex)
    {
    case REC_LEAF_CULL_TOLERANCE:
        pModel->SetLeafCullTolerance(fValue);
        // The new tolerance takes effect at once only when the automatic mode culls. In mode 2,
        // Spread, the model just remembers it.
        if (IsCullingMode(nAutomatic))
            pModel->OnIdleStep(true);
        break;
    case REC_LEAF_SPREAD_FACTOR:
        pModel->SetLeafSpreadFactor(fValue);
        if (IsSpreadingMode(nAutomatic))
            pModel->OnIdleStep(true);
        break;
    case REC_LEAF_AUTOMATIC:
        pModel->SetLeafCollisionAutomatic(nValue);
        break;
    case REC_LEAF_ENABLED:
        pModel->SetLeafCollisionEnabled(bValue);
        break;
    case REC_LEAF_STYLE:
        pModel->SetLeafCollisionStyle(nValue);
        break;
    case REC_LEAF_VIEW_BASED:
    case REC_LEAF_COLLISION_TEST:
    case REC_LEAF_CULL_SIBLINGS:
        // Switching off and on again restores and redoes the leaf collision.
        if ((m_aValues[REC_LEAF_ENABLED].GetRawValue() & 0xFF) != 0)
        {
            pModel->SetLeafCollisionEnabled(false);
            pModel->SetLeafCollisionEnabled(true);
        }
        break;
    case REC_DEGRADATION_ENABLED:
    case REC_LOW_DETAIL_NAVIGATION:
        ApplyInteractiveDegradation();
        break;
    case REC_PROXY_AUTOMATIC:
        pModel->SetAutomaticProxyCulling(bValue);
        break;
    case REC_PROXY_SCALE:
        // The second argument is true only while automatic proxy culling is off; while it is on,
        // the idle step below is run instead.
        pModel->SetProxyCollisionScale(fValue, !bAutomaticProxies);
        if (bAutomaticProxies)
            pModel->OnIdleStep(true);
        break;
    case REC_GEOMETRY_BRANCHES:
        pModel->SetBranchGeometryType(nValue);
        break;
    case REC_GEOMETRY_LEAVES:
        pModel->SetLeafGeometryType(nValue);
        break;
    case REC_GEOMETRY_SUBDIVISION:
        pModel->SetSubdivisionGeometryType(nValue);
        break;
    case REC_LIGHTMAP_RESOLUTION:
    case REC_LIGHTMAP_MULTIPLIER:
        Invalidate();
        break;
    case REC_RANDOMIZE_WITH_SEED:
        // 0 is the resting value and starts nothing; any other number goes to the model as the
        // seed.
        if (nValue != 0)
            pModel->RandomizeAll(nValue);
        break;
    case REC_VERTEX_COLORS:
        pModel->SetComputeVertexColors(bValue);
        break;
    // The remaining records, such as the LOD distances, are only stored; whoever needs them reads
    // the values later.
    default:
        break;
    }
}

void CStartNode::ApplyInteractiveDegradation()
{
    if (CTreeModel* pModel = GetModel())
        pModel->ResetInteraction(false);
}

// Greys out settings whose master switch is off. The switches are read from the properties in the
// table, not from m_aValues. Missing entries count as off and are skipped when enabling.
void CStartNode::OnGeneratorPropertiesChanged(NodePropertyTable& vTable)
{
    const bool bLod = TableBool(vTable, REC_LOD_ENABLED);
    for (int nIndex : kLodDependents)
        EnableEntry(vTable, nIndex, bLod);
    // Make billboards can still be on while level of detail is off and its own entry is disabled,
    // so both switches have to be tested.
    const bool bBillboards = bLod && TableBool(vTable, REC_COMPILE_MAKE_BILLBOARDS);
    for (int nIndex : kBillboardDependents)
        EnableEntry(vTable, nIndex, bBillboards);
    EnableEntry(vTable, REC_LOW_DETAIL_NAVIGATION, true);
    const bool bLeafCollision = TableBool(vTable, REC_LEAF_ENABLED);
    for (int nIndex : kLeafCollisionDependents)
        EnableEntry(vTable, nIndex, bLeafCollision);
    // Works the opposite way to the other switches: computing AO on load is offered only while
    // geometry is not embedded.
    EnableEntry(vTable, REC_FILE_COMPUTE_AO, !TableBool(vTable, REC_FILE_EMBED_GEOMETRY));
}

// Tells whether the property is one of the buttons, by comparing addresses with the table entries.
// Null must leave first, as it would match a missing entry.
bool CStartNode::IsGeneratorActionProperty(LumProperty* pProperty, NodePropertyTable& vTable)
{
    if (pProperty == nullptr)
        return false;
    for (int nIndex : kButtonRecords)
    {
        if (TableEntry(vTable, nIndex) == pProperty)
            return true;
    }
    return false;
}

// Identifies the button by the address of its table entry. A missing entry is null and cannot
// match, because a null property has already returned. The restore buttons call the model
// directly, whatever the automatic mode is.
void CStartNode::OnPropertyButton(LumProperty* pProperty, NodePropertyTable& vTable)
{
    CTreeModel* pModel = GetModel();
    if (pProperty == nullptr || pModel == nullptr)
        return;
    const int nAutomatic = m_aValues[REC_LEAF_AUTOMATIC].GetRawInt();
    if (pProperty == TableEntry(vTable, REC_LEAF_SPREAD_OUT))
    {
        if (IsSpreadingMode(nAutomatic))
            pModel->OnIdleStep(true);
    }
    else if (pProperty == TableEntry(vTable, REC_LEAF_CULL))
    {
        if (IsCullingMode(nAutomatic))
            pModel->OnIdleStep(true);
    }
    else if (pProperty == TableEntry(vTable, REC_LEAF_RESTORE_CULLED))
    {
        pModel->RestoreCulledLeaves();
    }
    else if (pProperty == TableEntry(vTable, REC_LEAF_RESTORE_SPREAD))
    {
        pModel->RestoreLeafPositions();
    }
    else if (pProperty == TableEntry(vTable, REC_PROXY_CULL))
    {
        pModel->CullProxies();
    }
    else if (pProperty == TableEntry(vTable, REC_PROXY_RESTORE_CULLED))
    {
        pModel->RestoreProxies();
    }
}

// False keeps the property out of the property bar. Records are compared by address first, then
// the name is searched for the hidden texts, so "Dynamic LOD:Leaf Settings:Seed" is caught by
// "Dynamic LOD:". A null property counts as shown.
bool CStartNode::GetPropertyState(LumProperty* pProperty, NodePropertyTable& vTable, bool, bool)
{
    if (pProperty == nullptr)
        return true;
    for (int nIndex : kHiddenRecords)
    {
        if (TableEntry(vTable, nIndex) == pProperty)
            return false;
    }
    const std::string name = pProperty->GetName();
    for (const char* pszText : kHiddenTexts)
    {
        if (name.find(pszText) != std::string::npos)
            return false;
    }
    return true;
}

// The Tree's radius setting, without the size scalar that m_fRadius includes. The sources are
// tried in order: the generator's first node if it is a Tree root, then the property, or the row's
// default 10 where the property may not be read. Without a generator the answer is 1.
float CStartNode::GetReferenceLength(const CGenerator* pGenerator) const
{
    if (pGenerator == nullptr)
        return 1.0f;
    // Compute threads read the value the generator applied to its Tree node; the property
    // itself is read on the GUI thread only.
    if (!pGenerator->m_vNodes.empty() && pGenerator->m_vNodes.front()->IsTreeRoot())
        return static_cast<const CStartNode*>(pGenerator->m_vNodes.front())->GetValue(REC_SHAPE_RADIUS).GetRawFloat();
    const std::vector<LumProperty*>& vTable = pGenerator->m_vProperties;
    // Inside a parallel region the property must not be touched, so a generator that has no Tree
    // node yet answers the default there.
    if (omp_in_parallel() || vTable.empty() || vTable[REC_SHAPE_RADIUS] == nullptr)
        return kTreeRecords[REC_SHAPE_RADIUS].fDefault;
    return static_cast<float>(vTable[REC_SHAPE_RADIUS]->GetFloat());
}

// Scales the settings held by the generator, not the node's values. The radius is left out of the
// list because BuildBaseDisc multiplies it by the size scalar; Sink is used there unscaled, so it
// is scaled directly. A factor of 2 turns a near distance of 100 into 200.
void CStartNode::ScaleTree(float fFactor)
{
    if (m_pGenerator != nullptr)
    {
        LumProperty* pSize = m_pGenerator->FindProperty("Generation:Size scalar");
        if (pSize != nullptr && pSize->IsCurve())
        {
            auto* pCurve = static_cast<CSplineProperty*>(pSize);
            const float fScaled = pCurve->m_fValue * fFactor;
            // A factor of 1 or a value of 0 changes nothing and so does not count as an edit.
            if (fScaled != pCurve->m_fValue)
            {
                pCurve->m_fValue = fScaled;
                pCurve->OnEdited();
            }
        }
        const int aScaled[] = {REC_SHAPE_SINK, REC_LOD_NEAR, REC_LOD_FAR, REC_LOD_BILLBOARD_START,
                               REC_LOD_BILLBOARD_END};
        for (int nIndex : aScaled)
        {
            if (LumProperty* pProperty = FindGeneratorProperty(nIndex))
                pProperty->SetFloat(pProperty->GetFloat() * fFactor);
        }
    }
}

// Both outputs are filled in either case; the result says whether billboards are to be made, which
// needs level of detail and Make billboards together. nAtlasSize is the position in
// MakeAtlasSizeNames, not a size in pixels.
bool CStartNode::GetCompileOptions(bool& bHorizontalBillboard, int32_t& nAtlasSize) const
{
    bHorizontalBillboard = m_aValues[REC_COMPILE_HORIZONTAL_BILLBOARD].GetBool(m_vEdits);
    nAtlasSize = m_aValues[REC_COMPILE_ATLAS_SIZE].GetInt(m_vEdits);
    return m_aValues[REC_LOD_ENABLED].GetBool(m_vEdits) && m_aValues[REC_COMPILE_MAKE_BILLBOARDS].GetBool(m_vEdits);
}

// Looks the property up by the row's path, so the path texts in the table must match the names of
// the generator's properties. Null without a generator.
LumProperty* CStartNode::FindGeneratorProperty(int nRecord) const
{
    if (m_pGenerator == nullptr || nRecord < 0 || nRecord >= REC_COUNT)
        return nullptr;
    return m_pGenerator->FindProperty(kTreeRecords[nRecord].pszPath);
}

// Writes the generator's property rather than m_aValues, which the Is...On functions read. The
// refresh at the end lets the generator act on the change. A found property implies a generator,
// so m_pGenerator needs no second test.
void CStartNode::SetGeneratorBool(int nRecord, bool bOn)
{
    LumProperty* pProperty = FindGeneratorProperty(nRecord);
    if (pProperty == nullptr)
        return;
    pProperty->Refresh();
    pProperty->SetBool(bOn);
    m_pGenerator->Refresh();
}

void CStartNode::FlipGeneratorBool(int nRecord)
{
    LumProperty* pProperty = FindGeneratorProperty(nRecord);
    if (pProperty == nullptr)
        return;
    // Refreshed before it is read, so that the flip starts from the property's current state.
    pProperty->Refresh();
    pProperty->SetBool(pProperty->GetRawValue().m_ucBool == 0);
    m_pGenerator->Refresh();
}

void CStartNode::ToggleInteractiveDegradation()
{
    FlipGeneratorBool(REC_DEGRADATION_ENABLED);
}

void CStartNode::SetInteractiveDegradation(bool bOn)
{
    SetGeneratorBool(REC_DEGRADATION_ENABLED, bOn);
}

void CStartNode::ToggleLowDetailNavigation()
{
    FlipGeneratorBool(REC_LOW_DETAIL_NAVIGATION);
}

void CStartNode::SetLowDetailNavigation(bool bOn)
{
    SetGeneratorBool(REC_LOW_DETAIL_NAVIGATION, bOn);
}

void CStartNode::ToggleDynamicLod()
{
    FlipGeneratorBool(REC_DLOD_ENABLED);
}

// Reads the value stored in the node, which a toggle does not write itself; the same holds for the
// two functions below.
bool CStartNode::IsInteractiveDegradationOn() const
{
    return (m_aValues[REC_DEGRADATION_ENABLED].GetRawValue() & 0xFF) != 0;
}

bool CStartNode::IsLowDetailNavigationOn() const
{
    return (m_aValues[REC_LOW_DETAIL_NAVIGATION].GetRawValue() & 0xFF) != 0;
}

bool CStartNode::IsDynamicLodOn() const
{
    return (m_aValues[REC_DLOD_ENABLED].GetRawValue() & 0xFF) != 0;
}

// At least 1 in every case: dynamic LOD switched off gives 1, and so does a stored number of 0 or
// less.
int CStartNode::GetDynamicLodCount() const
{
    return IsDynamicLodOn() ? std::max(1, static_cast<int>(m_aValues[REC_DLOD_NUMBER].GetRawInt())) : 1;
}

// The text is taken from the generator's property, not from m_aValues. It is cleared first, so a
// Tree without a generator answers an empty text and not the caller's old one.
void CStartNode::GetSdkUserData(std::string& text) const
{
    text.clear();
    if (LumProperty* pProperty = FindGeneratorProperty(REC_USER_DATA))
        text = pProperty->GetString();
}

// The root has no parent to be placed on, so attaching it means rebuilding the disc in its own
// frame.
void CStartNode::AttachToParent()
{
    BuildBaseDisc();
}

// Number of rim segments: 32 plus 10 per unit of radius, held between 1024 and kMaxDiscSegments. A
// radius of 10 gives 132 and is raised to 1024; a radius of 100 gives 1032 and stays.
int CStartNode::DiscSegmentCount(float fRadius)
{
    const double dSegments = 32.0 + std::trunc(10.0 * static_cast<double>(fRadius));
    // Written as a negation so that NaN, which fails every comparison, also ends here and never
    // reaches the cast. The upper limit is tested on the double for the same reason: a huge value
    // would not fit an int.
    if (!(dSegments > 1024.0))
        return 1024;
    return dSegments >= kMaxDiscSegments ? kMaxDiscSegments : static_cast<int>(dSegments);
}

uint32_t CStartNode::GetDiscColor() const
{
    const CTreeModel* pModel = GetModel();
    if (pModel != nullptr && pModel->GetComputeVertexColors())
    {
        auto channel = [this](int nIndex) {
            const float f = std::clamp(m_aValues[nIndex].GetRawFloat(), 0.0f, 1.0f);
            return static_cast<uint32_t>(255.0f * f);
        };
        return channel(REC_VERTEX_RED) | channel(REC_VERTEX_GREEN) << 8 | channel(REC_VERTEX_BLUE) << 16 | 0xFF000000u;
    }
    // By the byte order above this is opaque blue; the fallback below is opaque black.
    if (pModel != nullptr && pModel->m_nWindStateType == 8)
        return 0xFFFF0000u;
    return 0xFF000000u;
}

// Computes the scaled radius and refills both skins: the outline, made of lines, and the fill,
// made of triangles. The values, the frame and the size scalar must be up to date before the call,
// because later drawing and attachment use the results stored here.
void CStartNode::BuildBaseDisc()
{
    m_ucStateFlags |= STATE_VALID_POSITION;
    m_nPlacementStamp = 0;
    m_fRadius = m_aValues[REC_SHAPE_RADIUS].GetRawFloat() * GetSizeScalar();
    if (m_pCage)
        m_pCage->AttachToParent();
    // An infinite or NaN radius becomes 0. The disc is still built, collapsed to a point, but
    // ComputeSlice and BuildLodGeometry leave it out.
    if (!std::isfinite(m_fRadius))
        m_fRadius = 0.0f;
    const int n = DiscSegmentCount(m_fRadius);
    const uint32_t uiN = static_cast<uint32_t>(n);
    const float fRoll = m_aValues[REC_SHAPE_ROLL].GetRawFloat();
    const float fSink = m_aValues[REC_SHAPE_SINK].GetRawFloat();
    const uint32_t uiColor = GetDiscColor();
    const LumVector3 x = m_matFrame.GetRow(0), y = m_matFrame.GetRow(1), z = m_matFrame.GetRow(2);

    // The outline has uiN + 1 rim vertices and one centre vertex, and uiN rim lines plus one line
    // from the centre. With 1024 segments that is 1026 vertices and 2050 indices.
    m_cOutlineSkin.ReserveVertices(uiN + 2);
    m_cOutlineSkin.ReserveIndices(2 * uiN + 2);
    m_cOutlineSkin.SetIndexCount(2 * uiN + 2);
    // The fill uses the rim vertices only: uiN - 1 triangles, so 1025 vertices and 3069 indices
    // for 1024 segments.
    m_cFillSkin.ReserveVertices(uiN + 1);
    m_cFillSkin.ReserveIndices(3 * uiN - 3);
    m_cFillSkin.SetIndexCount(3 * uiN - 3);

    CSkinVertex vertex;
    vertex.m_vNormal = LumVector3{0.0f, 0.0f, 1.0f};
    vertex.m_vBinormal = LumVector3{0.0f, 1.0f, 0.0f};
    vertex.m_vTangent = LumVector3{1.0f, 0.0f, 0.0f};
    vertex.m_uiColor = uiColor;
    LumBoundingBox box;
    constexpr double kTwoPi = 6.283185307179586;
    // Runs to uiN inclusive: the last rim vertex lies on the first again and closes the circle, so
    // the line loop needs no wrap-around.
    for (uint32_t i = 0; i <= uiN; ++i)
    {
        // The angle is counted in turns, and a Roll of 1 is half a turn. FindAttachPoint and
        // FindHandDrawnAttachment use the same convention; changing it in one place would move
        // children away from the drawn disc.
        const double a = (static_cast<double>(i) / n + fRoll / 2.0) * kTwoPi;
        const float c = static_cast<float>(std::cos(a)) * m_fRadius, s = static_cast<float>(std::sin(a)) * m_fRadius;
        vertex.m_vPosition = x * c + y * s - z * fSink;
        m_cOutlineSkin.m_pVertices[i] = vertex;
        m_cFillSkin.m_pVertices[i] = vertex;
        box.GrowToInclude(vertex.m_vPosition);
    }
    vertex.m_vPosition = LumVector3{0.0f, 0.0f, -fSink};
    m_cOutlineSkin.m_pVertices[uiN + 1] = vertex;
    box.GrowToInclude(vertex.m_vPosition);
    m_cOutlineSkin.SetVertexLodValue(1.0f);
    m_cFillSkin.SetVertexLodValue(1.0f);

    uint32_t* puiLines = m_cOutlineSkin.m_pIndices;
    for (uint32_t k = 0; k < uiN; ++k)
    {
        puiLines[2 * k] = k;
        puiLines[2 * k + 1] = k + 1;
    }
    // The extra line joins the centre to rim vertex 0, whose angle is the roll alone, so the roll
    // can be seen on the disc.
    puiLines[2 * uiN] = uiN + 1;
    puiLines[2 * uiN + 1] = 0;
    uint32_t* puiFan = m_cFillSkin.m_pIndices;
    // A fan whose common corner is the closing rim vertex uiN, so no centre vertex is needed. k
    // ends at uiN - 2, where k + 1 is the last rim vertex before the corner.
    for (uint32_t k = 0; k + 1 < uiN; ++k)
    {
        puiFan[3 * k] = uiN;
        puiFan[3 * k + 1] = k;
        puiFan[3 * k + 2] = k + 1;
    }
    m_cOutlineSkin.SetBounds(box);
    m_cFillSkin.SetBounds(box);
}

// The plane as normal and offset, x * a + y * b + z * c + d = 0. A Sink of 2 gives z + 2 = 0,
// which is the height z = -2 of the disc.
void CStartNode::GetBasePlane(float afPlane[4]) const
{
    afPlane[0] = 0.0f;
    afPlane[1] = 0.0f;
    afPlane[2] = 1.0f;
    afPlane[3] = m_aValues[REC_SHAPE_SINK].GetRawFloat();
}

bool CStartNode::GetDrawingPlane(float afPlane[4]) const
{
    GetBasePlane(afPlane);
    return true;
}

// The inverse of FindAttachPoint: turns a point into the share of the radius and the turn that
// lead back to it. Only x and y count. With radius 10 and no roll, (0, 5) gives position 0.5 and
// angle 0.25. The outputs stay untouched when false is returned.
bool CStartNode::FindHandDrawnAttachment(const LumVector3& vecPoint, float& fPosition, float& fAngle) const
{
    const float fDistance = std::hypot(vecPoint.x, vecPoint.y);
    // The negated test also refuses a NaN radius, and the division below relies on a radius above
    // 0. A point exactly on the rim is accepted.
    if (!(m_fRadius > 0.0f) || !std::isfinite(fDistance) || fDistance > m_fRadius)
        return false;
    constexpr double kTwoPi = 6.283185307179586;
    // FindAttachPoint turns by angle x 2 pi + roll x pi.
    const double dRoll = m_aValues[REC_SHAPE_ROLL].GetRawFloat();
    double dTurn = fDistance > 0.0f ? std::atan2(vecPoint.y, vecPoint.x) / kTwoPi - dRoll / 2.0 : 0.0;
    // Brings the turn into one revolution: the point above with a Roll of 1 gives 0.25 - 0.5 =
    // -0.25, which becomes 0.75.
    dTurn -= std::floor(dTurn);
    fPosition = std::min(fDistance / m_fRadius, 1.0f);
    fAngle = static_cast<float>(dTurn);
    return true;
}

// Meets the ray with the whole plane z = -Sink; the disc's radius is not tested. The distance is
// in lengths of the direction vector: from height 10 with a direction z of -2 and no sink it is 5.
bool CStartNode::IntersectRay(const LumVector3& vecOrigin, const LumVector3& vecDirection, float& fDistance)
{
    if (vecDirection.z == 0.0f)
        return false;
    const float fSink = m_aValues[REC_SHAPE_SINK].GetRawFloat();
    const float t = (-fSink - vecOrigin.z) / vecDirection.z;
    // Refuses planes behind the origin, and NaN, which a plain t < 0 would let through.
    if (!(t >= 0.0f))
        return false;
    fDistance = t;
    return true;
}

// Registers the two skins with the generator's render cache for one row and level. Deleted,
// suppressed and hidden nodes and discs without a radius add no entries.
void CStartNode::ComputeSlice(int nLod, int nRow, int nSlice, int nSliceCount)
{
    CGenerator* pGenerator = GetGenerator();
    if (pGenerator == nullptr || IsDeleted() || IsSuppressed() || IsHidden() || pGenerator->IsHidden() ||
        m_fRadius == 0.0f)
        return;
    // Shares the rows among the slices by remainder, so each row is handled by exactly one: with 4
    // slices, row 6 belongs to slice 2. A count of 0 means no division and also keeps the
    // remainder from dividing by zero.
    if (nSliceCount > 0 && nRow % nSliceCount != nSlice)
        return;
    pGenerator->FindOrCreateRenderCacheEntry(16, nRow, -1, nLod, nSlice, 0, &m_cOutlineSkin, 0, 0, 0);
    pGenerator->FindOrCreateRenderCacheEntry(17, nRow, -1, nLod, nSlice, 0, &m_cFillSkin, 0, 0, 0);
}

// Packs both skins; UnpackFinishedSkins undoes it for the same two, so a skin added to one
// function has to be added to the other.
void CStartNode::PackFinishedSkins()
{
    m_cOutlineSkin.Pack();
    m_cFillSkin.Pack();
}

void CStartNode::UnpackFinishedSkins()
{
    m_cOutlineSkin.Unpack();
    m_cFillSkin.Unpack();
}

// Every level gets the same two skins. The pointers lead to members of this node, so the list must
// not outlive it or free them.
void CStartNode::BuildLodGeometry(int, std::vector<CNodeSkin*>& vOut)
{
    if (m_fRadius != 0.0f)
    {
        vOut.push_back(&m_cOutlineSkin);
        vOut.push_back(&m_cFillSkin);
    }
}

// Places a child on the disc. fPosition is the share of the radius from the centre to the rim,
// fAngle a full turn from 0 to 1. With radius 10 and no roll, position 0.5 and angle 0.25 give (0,
// 5, -Sink). It always succeeds; the unnamed parameters have no influence.
bool CStartNode::FindAttachPoint(float fPosition, float fAngle, int, LumVector3& vecPosition, LumMatrix3& matFrame,
                                 LumMatrix3& matAttachFrame, float& fParameter, float& fRadius,
                                 const SChildPlacement*, uint32_t, CGenerator*, bool)
{
    constexpr float kPi = 3.14159265358979f;
    const float fRoll = m_aValues[REC_SHAPE_ROLL].GetRawFloat();
    const float fSink = m_aValues[REC_SHAPE_SINK].GetRawFloat();
    const float fTurn = fAngle * 2.0f * kPi + fRoll * kPi;
    vecPosition = {std::cos(fTurn) * fPosition * m_fRadius, std::sin(fTurn) * fPosition * m_fRadius, -fSink};
    matFrame.SetIdentity();
    // The same turn in degrees, plus a quarter turn, so the frame's first axis points along the
    // rim and not outward. Angle 0.25 without roll gives 180 degrees.
    matFrame.RotateAxisAngle(0.0f, 0.0f, 1.0f, fAngle * 360.0f + 90.0f + fRoll * 180.0f);
    matAttachFrame = matFrame;
    fParameter = 0.0f;
    fRadius = -1.0f;
    return true;
}

// Adds the radius and some settings to the base node's entries. The settings are written with the
// node's edits applied. LoadXml takes back only the radius from these.
void CStartNode::SaveXml(LumMasterXMLInterface& xml)
{
    CNode::SaveXml(xml);
    xml.WriteChildFloat("m_fRadius", m_fRadius);
    xml.WriteChildBool("LOD_enabled", m_aValues[REC_LOD_ENABLED].GetBool(m_vEdits));
    xml.WriteChildFloat("LOD_near", m_aValues[REC_LOD_NEAR].GetFloat(m_vEdits));
    xml.WriteChildFloat("LOD_far", m_aValues[REC_LOD_FAR].GetFloat(m_vEdits));
    xml.WriteChildFloat("LOD_BB_start", m_aValues[REC_LOD_BILLBOARD_START].GetFloat(m_vEdits));
    xml.WriteChildFloat("LOD_BB_end", m_aValues[REC_LOD_BILLBOARD_END].GetFloat(m_vEdits));
    xml.WriteChildBool("GeometryEmbedded", m_aValues[REC_FILE_EMBED_GEOMETRY].GetBool(m_vEdits));
}

void CStartNode::LoadXml(LumMasterXMLInterface& xml)
{
    CNode::LoadXml(xml);
    // A file without the entry gives 0, which leaves the disc undrawn until BuildBaseDisc computes
    // a radius.
    m_fRadius = xml.ReadChildFloat("m_fRadius", 0.0f);
}

// ---------------------------------------------------------------------------------------------
// The kind

namespace {
// The Tree node's values are the model's whole-tree settings.
class CTreeSettings final : public CNodeTreeSettings
{
public:
    // The cast is unchecked. It holds because this object is reachable only through kTreeKind, the
    // kind of CStartNode; the adapters below rely on the same rule.
    static const CStartNode& Of(const CNode& node) { return static_cast<const CStartNode&>(node); }

    bool IsOn(const CNode& tree, ESwitch eSwitch) const override
    {
        switch (eSwitch)
        {
        case SWITCH_DYNAMIC_LOD:
            return Of(tree).IsDynamicLodOn();
        case SWITCH_INTERACTIVE_DEGRADATION:
            return Of(tree).IsInteractiveDegradationOn();
        case SWITCH_LOW_DETAIL_NAVIGATION:
            return Of(tree).IsLowDetailNavigationOn();
        }
        // Reached only by a value outside the three switches, which counts as off.
        return false;
    }
    // Goes through the generator's property, so on a Tree without a generator the call does
    // nothing.
    void Toggle(CNode& tree, ESwitch eSwitch) const override
    {
        auto& start = static_cast<CStartNode&>(tree);
        switch (eSwitch)
        {
        case SWITCH_DYNAMIC_LOD:
            start.ToggleDynamicLod();
            break;
        case SWITCH_INTERACTIVE_DEGRADATION:
            start.ToggleInteractiveDegradation();
            break;
        case SWITCH_LOW_DETAIL_NAVIGATION:
            start.ToggleLowDetailNavigation();
            break;
        }
    }
    int GetLodCount(const CNode& tree) const override { return Of(tree).GetDynamicLodCount(); }
    bool GetCompileOptions(const CNode& tree, bool& bHorizontalBillboard, int32_t& nAtlasSize) const override
    {
        return Of(tree).GetCompileOptions(bHorizontalBillboard, nAtlasSize);
    }
    std::string GetUserData(const CNode& tree) const override
    {
        std::string text;
        Of(tree).GetSdkUserData(text);
        return text;
    }
    float GetVertexGreen(const CNode& tree) const override
    {
        return Of(tree).GetValue(CStartNode::REC_VERTEX_GREEN).GetRawFloat();
    }
    bool GetDrawingPlane(const CNode& tree, float afPlane[4]) const override { return Of(tree).GetDrawingPlane(afPlane); }
    bool FindHandDrawnAttachment(const CNode& tree, const LumVector3& vecPoint, float& fPosition,
                                 float& fAngle) const override
    {
        return Of(tree).FindHandDrawnAttachment(vecPoint, fPosition, fAngle);
    }
};

const CTreeSettings kTreeSettings{};
const TNodeGeneratorEditing<CStartNode> kGeneratorEditing{};
// The Tree's own cage.
class CTreeSubdivision final : public CNodeSubdivision
{
public:
    CNode* GetCageNode(const CNode& node) const override { return static_cast<const CStartNode&>(node).GetCageNode(); }
};
const CTreeSubdivision kSubdivision{};
const TNodeChildren<CStartNode> kChildren{};

// The Tree's tables: its record table, order and physics seed; its setters react to the values
// they store, so the generator never writes them in place.
class CTreePropertyTables : public CNodePropertyTables
{
public:
    PropertyRecordTable& GetRecords() const override { return RecordTable(); }
    const std::vector<int>& GetOrder() const override { return kPropertyOrder; }
    // Maps the records for lookup, built on the first call that finds the record table filled. A
    // call before RegisterProperties gets an empty index and does not block the later build.
    PropertyRecordIndex& GetRecordIndex() const override
    {
        static PropertyRecordIndex s_mapIndex;
        if (s_mapIndex.empty() && !RecordTable().empty())
            BuildPropertyRecordIndex(RecordTable(), s_mapIndex);
        return s_mapIndex;
    }
    // The position in this list is the slot number given to GetSeedIndex, so its length must agree
    // with the size of m_vSeedValues.
    const std::vector<std::string>& GetSeedSlots() const override
    {
        static const std::vector<std::string> s_vSeeds = {kPhysicsSeed};
        return s_vSeeds;
    }
    SRandomPosition* GetSeedIndex(CNode& node, int nSlot) const override
    {
        return static_cast<CStartNode&>(node).SeedPosition(nSlot);
    }
    bool WritesValuesInPlace() const override { return false; }
    void SetNodeValueFloat(CNode& node, int nIndex, float fValue) const override
    {
        static_cast<CStartNode&>(node).StoreFloatValue(nIndex, fValue);
    }
};
const CTreePropertyTables kPropertyTables{};

// The Tree's cage takes the Tree's generator; scaling the tree scales its generator's sizes.
class CTreeChanges : public CNodeChanges
{
public:
    // Without this the cage would keep its former generator when the Tree is given another one.
    void OnGeneratorSet(CNode& tree, CGenerator* pGenerator) const override
    {
        static_cast<CStartNode&>(tree).PassGeneratorToCage(pGenerator);
    }
    // The text argument is ignored: a scaling of the Tree always covers the full list in
    // ScaleTree.
    void ScaleValues(CNode& tree, float fFactor, const std::string&) const override
    {
        static_cast<CStartNode&>(tree).ScaleTree(fFactor);
    }
};
const CTreeChanges kChanges{};

// The buttons of the tree's generators.
const TNodeHandles<CStartNode> kHandles{};
// The tree node's place, its drawn marker and its skins' packing.
const TNodeGeometry<CStartNode> kGeometry{};
// Ties the adapters above to the class. They are static objects without state, so one set serves
// every Tree node and their addresses are constant. A capability left out here is not offered by
// the kind, even if CStartNode has the function for it.
constexpr SNodeKind kTreeKind{
    .m_uiFileId = 0,
    .m_szTypeName = "Tree",
    .m_szClassName = "CStartNode",
    .m_szDisplayName = "Tree",
    .m_classId = LumMakeTypeId(0x54524545u, 0x524F4F54u, 0x5354524Eu, 0x4F444531u),
    .m_pfnCreate = &CreateNodeOfKind<CStartNode>,
    .m_szIcon = "generator_tree.tga",
    .m_uiFlags = NODE_KIND_TAKES_CHILDREN | NODE_KIND_GROUND | NODE_KIND_READS_ANCESTOR_SKINS | NODE_KIND_TREE_ROOT | NODE_KIND_DEFERRED_PASS,
    .m_pPropertyTables = &kPropertyTables,
    .m_pChanges = &kChanges,
    .m_pTreeSettings = &kTreeSettings,
    .m_pSubdivision = &kSubdivision,
    .m_pChildren = &kChildren,
    .m_pHandles = &kHandles,
    .m_pGeneratorEditing = &kGeneratorEditing,
    .m_pGeometry = &kGeometry,
};
} // namespace

// Gives code outside the unnamed namespace the same object that GetKind returns, so kinds can be
// compared by address.
const SNodeKind& TreeKind()
{
    return kTreeKind;
}

const SNodeKind& CStartNode::GetKind() const
{
    return kTreeKind;
}
