// The batched-leaf node: construction and identity, the 58-record template, the property
// rules and tabs, the generator hooks, the in-view handles and the type-geometry records.
#include "dadedor/leaves/BatchedLeafNode.h"
#include "dadedor/leaves/LeafValues.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "dadedor/generation/Generator.h"
#include "dadedor/leaves/LeafMeshNode.h"
#include "dadedor/node_core/MeshRenderBuffer.h"
#include "dadedor/node_core/NodeCapabilities.h"
#include "dadedor/node_core/NodeCollisionPass.h"
#include "dadedor/node_core/NodeGeneratorEditing.h"
#include "dadedor/node_core/NodeGeometry.h"
#include "dadedor/node_core/NodeHandles.h"
#include "dadedor/node_core/PropertyTableEdits.h"
#include "dadedor/node_core/PropertyHandle.h"
#include "dadedor/node_core/SplineProperty.h"
#include "lumcommon_source/LumProperty.h"
#include "lumcommon_source/LumSysApp.h"

using namespace BatchedLeafValue;

namespace {

// Used as a limit, it leaves that side of the range open in practice.
constexpr float kMax = FLT_MAX;

// One record as registered (as in the leaf-mesh table). Effects: bits 6 and 7 for a change that
// invalidates everything, 7 alone for geometry, neither for none.
using SBatchedRow = SLeafPlacedRow;

// Options are numbered from 0 in the order written, so in this list Deep is 1 and Local is 3.
// Inserting a name would shift the meaning of stored numbers.
const char* const kAnchorOptions = "Global|Deep|Intermediate|Local|None";
const char* const kColorStyles = "Set|Offset from parent";

// The first column equals the row's position, and other code reaches properties by these
// positions. The number before the option string is a separate ordering that uses each of 0 to 57
// once; Size, for instance, is row 1 but has 0 there. A new row should keep both sequences
// complete.
const SBatchedRow kBatchedRows[] = {
    {0, "Leaves:Use actual size", 'B', 0, 0, 0, 1, '-', 0, 0, "4-7,24", "", 1, nullptr},
    {1, "Leaves:Size", 'R', 1, 0, 0, kMax, 'L', 1, 0, "1,4-7,24", "", 0, nullptr},
    {2, "Leaves:Flip", 'B', 1, 0, 0, 1, '-', 0, 0, "4-5,7,24", "", 2, nullptr},
    {3, "Leaves:Weld", 'B', 0, 0, 0, 1, '-', 0, 0, "4-7,15,24", "", 3, nullptr},
    {4, "Leaves:Type", 'M', 0, 0, 0, 1, 'L', 0, 0, "5,7-9,24", "2", 6, nullptr},
    {5, "Local Orientation:Sky influence", 'R', 0, 0, 0, 1, 'L', 1, 0, "1,4-7,24", "", 10, nullptr},
    {6, "Local Orientation:Fold", 'R', 0, 0, -1, 1, 'L', 1, 0, "1,4-7,24", "", 11, nullptr},
    {7, "Local Orientation:Align", 'R', 0, 0, -1, 1, 'L', 1, 0, "1,4-7,24", "", 12, nullptr},
    {8, "Local Orientation:Face", 'R', 0, 0, -1, 1, 'L', 1, 0, "1,4-7,24", "", 13, nullptr},
    {9, "Sensitivity:Parent:Amount", 'R', 0, 0, -1, 1, 'L', 1, 0, "1,4-7,24", "", 14, nullptr},
    {10, "Sensitivity:Sky", 'R', 0, 0, 0, 1, 'L', 1, 0, "1,4-7,24", "", 16, nullptr},
    {11, "Final Adjustments:Up", 'R', 0, 0, -1, 1, 'L', 1, 0, "1,4-7,24", "", 17, nullptr},
    {12, "Final Adjustments:Right", 'R', 0, 0, -1, 1, 'L', 1, 0, "1,4-7,24", "", 18, nullptr},
    {13, "Final Adjustments:Out", 'R', 0, 0, -1, 1, 'L', 1, 0, "1,4-7,24", "", 19, nullptr},
    {14, "Deformation:Fold", 'R', 0, 0, -kMax, kMax, 'L', 1, 1, "0-1,4-7,24", "", 20, nullptr},
    {15, "Deformation:Curl", 'R', 0, 0, -kMax, kMax, 'L', 1, 0, "1,4-7,24", "", 21, nullptr},
    {16, "Deformation:Scale:X", 'R', 1, 0, 0, kMax, 'L', 1, 0, "1,4-7,24", "", 25, nullptr},
    {17, "Deformation:Scale:Y", 'R', 1, 0, 0, kMax, 'L', 1, 0, "1,4-7,24", "", 26, nullptr},
    {18, "Deformation:Scale:Z", 'R', 1, 0, 0, kMax, 'L', 1, 0, "1,4-7,24", "", 27, nullptr},
    {19, "Deformation:Vertex:Amount", 'R', 0, 0, -kMax, kMax, 'L', 1, 4, "0-1,4-7,24", "", 23, nullptr},
    {20, "Deformation:Vertex:Noise", 'R', 0.25f, 0, 0, kMax, 'L', 1, 0, "1,4-7,24", "", 24, nullptr},
    {21, "Lighting:Parent Puffiness:Amount", 'R', 0, 0, 0, 1, 'L', 1, 0, "1,4-7,24", "", 28, nullptr},
    {22, "Lighting:Puffiness", 'R', 0, 0, 0, 1, 'L', 1, 0, "1,4-7,24", "", 30, nullptr},
    {23, "Lighting:AO bias", 'R', 0, 0, 0, 1, 'L', 0, 0, "4-7,24", "", 31, nullptr},
    {24, "Wind:Scalar", 'R', 1, 0, -10, 10, 'L', 1, 6, "0-1,4-5,7,24", "", 32, nullptr},
    {25, "Wind:Group", 'E', 0, 0, 0, 1, '-', 0, 0, "5-7,16,24", "", 33, "1|2"},
    {26, "Season:Start offset", 'R', 0, 0.05f, -0.25f, 0.25f, 'L', 1, 0, "1,4-5,7,24", "", 34, nullptr},
    {27, "Season:Time scale", 'R', 1, 0.05f, 0, 2, 'L', 1, 0, "1,4-5,7,24", "", 35, nullptr},
    {28, "Season:Drop time", 'R', 0.75f, 0.2f, 0, 1, 'L', 1, 0, "1,4-5,7,24", "", 36, nullptr},
    {29, "Season:Droop", 'R', 0, 0, 0, 1, 'L', 1, 4, "0-1,4-5,7,24", "", 37, nullptr},
    {30, "Season:Curl", 'R', 0, 0, -kMax, kMax, 'L', 1, 4, "0-1,4-5,7,24", "", 38, nullptr},
    {31, "Season:Fold", 'R', 0, 0, -kMax, kMax, 'L', 1, 4, "0-1,4-5,7,24", "", 39, nullptr},
    {32, "Season:Fallen:Ground duration", 'R', 0.5f, 0, 0, 2, 'L', 1, 0, "1,4-5,7,24", "", 40, nullptr},
    {33, "Season:Fallen:Spread", 'R', 0.2f, 0, 0, 2, 'L', 1, 0, "1,4-5,7,24", "", 41, nullptr},
    {34, "Season:Fallen:Flatten", 'R', 0.5f, 0, 0, 1, 'L', 1, 0, "1,4-5,7,24", "", 42, nullptr},
    {35, "Season:Fallen:Slope limit", 'R', 0.5f, 0, 0, 1, 'L', 1, 0, "1,4-5,7,24", "", 44, nullptr},
    {36, "Season:Fallen:Jumble", 'R', 0.1f, 0.1f, 0, 1, 'L', 1, 0, "1,4-5,7,24", "", 43, nullptr},
    {37, "Leaves:Resolution:Mesh LOD", 'R', 1, 0, 0, 1, '-', 0, 22, "0,6-7,24,30", "", 8, nullptr},
    {38, "Collision:Weight", 'R', 1, 0, 0, kMax, 'L', 1, 0, "1,4-5,24", "", 47, nullptr},
    {39, "Collision:Pivot threshold", 'R', 0.2f, 0, 0, 1, 'L', 0, 0, "4-5,24", "", 48, nullptr},
    {40, "Collision:Style", 'E', 0, 0, 0, 1, '-', 0, 0, "5-7,24", "", 45,
     "Everything|Ignore siblings|Knock out others only|Nothing"},
    {41, "Collision:Take parent", 'B', 0, 0, 0, 1, '-', 0, 0, "4-7,24", "", 46, nullptr},
    {42, "Leaves:Cross", 'B', 0, 0, 0, 1, '-', 0, 0, "4-7,15,24", "", 4, nullptr},
    {43, "Leaves:Resolution:Size increase %", 'R', 1, 0, 0, 1, '-', 0, 2, "0,6-7,24,30", "", 7, nullptr},
    {44, "Vertex Color:Red:Style", 'E', 1, 0, 0, 1, '-', 0, 0, "5-7,16,24", "", 49, kColorStyles},
    {45, "Vertex Color:Red:Value", 'R', 0, 0, -kMax, kMax, 'L', 1, 1, "0-1,4-7,24", "", 50, nullptr},
    {46, "Vertex Color:Green:Style", 'E', 1, 0, 0, 1, '-', 0, 0, "5-7,16,24", "", 51, kColorStyles},
    {47, "Vertex Color:Green:Value", 'R', 0, 0, -kMax, kMax, 'L', 1, 1, "0-1,4-7,24", "", 52, nullptr},
    {48, "Vertex Color:Blue:Style", 'E', 1, 0, 0, 1, '-', 0, 0, "5-7,16,24", "", 53, kColorStyles},
    {49, "Vertex Color:Blue:Value", 'R', 0, 0, -kMax, kMax, 'L', 1, 1, "0-1,4-7,24", "", 54, nullptr},
    {50, "Vertex Color:Mesh Asset:Contribution", 'R', 0, 0, 0, 1, 'L', 1, 1, "0-1,4-7,24", "", 56, nullptr},
    {51, "Deformation:Twist", 'R', 0, 0, -kMax, kMax, 'L', 1, 4, "0-1,4-7,24", "", 22, nullptr},
    {52, "Lightmap:Weight", 'R', 0, 0, 0, kMax, 'L', 1, 0, "1,4-7,24", "", 57, nullptr},
    {53, "Sensitivity:Parent:Anchor", 'E', 2, 0, 0, 1, 'L', 0, 0, "5-7,24", "", 15, kAnchorOptions},
    {54, "Lighting:Parent Puffiness:Anchor", 'E', 1, 0, 0, 1, 'L', 0, 0, "5-7,24", "", 29, kAnchorOptions},
    {55, "Vertex Color:Mesh Asset:Style", 'E', 0, 0, 0, 1, '-', 0, 0, "5-7,16,24", "", 55, "Interpolate|Add"},
    {56, "Local Orientation:Unification", 'E', 0, 0, 0, 1, 'L', 0, 0, "5-7,24", "", 9, kAnchorOptions},
    {57, "Leaves:Fix winding", 'B', 0, 0, 0, 1, '-', 0, 0, "4-7,24", "", 5, nullptr},
};

// Only the number of rows is compared. Two swapped rows would still compile, and the named values
// would then reach each other's property.
static_assert(sizeof(kBatchedRows) / sizeof(kBatchedRows[0]) == BatchedLeafValue::COUNT,
              "one row per batched-leaf value");

// The registrars by path group, in registration order.
const char* const kRegistrarGroups[] = {"Leaves:",    "Local Orientation:", "Sensitivity:", "Final Adjustments:",
                                        "Deformation:", "Lighting:",        "Wind:",        "Season:",
                                        "Collision:", "Vertex Color:"};

// The seed letter 'L' becomes slot 0, which belongs to the one seed this node registers; other
// letters become -1, for which SeedPosition returns null.
void WriteRecord(SPropertyRecord& r, const SBatchedRow& row)
{
    WriteLeafRecord(r, row, row.pszFlags2, row.cSeed == 'L' ? 0 : -1, false);
}

using PropertyTableEdits::TableCurve;

}  // namespace

const char* const CBatchedLeafNode::kTemplateMismatchMessage =
    "<alert>[INTERNAL ERROR - %s]BatchedLeafNode template does not have matching property order and property "
    "record vectors.\n";
const char* const CBatchedLeafNode::kNoMaterialMessage = "2At least one leaf found no materials for the season";

// ---- Type geometry records ----

SLeafTypeGeometry::SLeafTypeGeometry() { Reset(); }

// The copy constructor ignores its argument and makes an empty record, while assignment does copy
// the contents. A vector that copies its records while growing therefore ends up with empty ones,
// so Generate settles the sizes before anything is filled in.
SLeafTypeGeometry::SLeafTypeGeometry(const SLeafTypeGeometry&) : SLeafTypeGeometry() {}

// Copies both mesh sides, the counts, anchors, bounds and render id. The render buffers are not
// carried over: the target keeps its own.
SLeafTypeGeometry& SLeafTypeGeometry::operator=(const SLeafTypeGeometry& other)
{
    if (this == &other)
        return *this;
    m_cFront.Assign(other.m_cFront);
    m_cBack.Assign(other.m_cBack);
    m_nAssigned = other.m_nAssigned;
    m_nBuilt = other.m_nBuilt;
    m_nFailed = other.m_nFailed;
    m_vecSensitivityAnchor = other.m_vecSensitivityAnchor;
    m_vecPuffinessAnchor = other.m_vecPuffinessAnchor;
    // Entries 0..2 are the minimum and 3..5 the maximum, for x, y and z.
    std::memcpy(m_afBounds, other.m_afBounds, sizeof m_afBounds);
    m_nRenderId = other.m_nRenderId;
    return *this;
}

// Releases the back buffer before the front one, whatever order the members are declared in.
SLeafTypeGeometry::~SLeafTypeGeometry()
{
    m_pBackBuffer.reset();
    m_pFrontBuffer.reset();
}

// Prepares the record for another run. Existing render buffers are cleared, not released, so the
// record still holds them when Generate fills it again.
void SLeafTypeGeometry::Reset()
{
    m_cFront.ResetCounts();
    m_cBack.ResetCounts();
    if (m_pFrontBuffer)
        m_pFrontBuffer->Clear();
    if (m_pBackBuffer)
        m_pBackBuffer->Clear();
    m_nAssigned = m_nBuilt = m_nFailed = 0;
    m_vecSensitivityAnchor = m_vecPuffinessAnchor = LumVector3{};
    // The bounds start inside out so that the first point sets both ends: x = 2 makes the minimum
    // and the maximum 2. BoundsValid recognises these start values as empty.
    for (int k = 0; k < 3; ++k)
    {
        m_afBounds[k] = FLT_MAX;
        m_afBounds[k + 3] = -FLT_MAX;
    }
    m_nRenderId = 0;
}

// False while any axis still has a start value or is inside out. A single point, with equal ends
// such as 2 and 2, counts as valid.
bool SLeafTypeGeometry::BoundsValid() const
{
    for (int k = 0; k < 3; ++k)
        if (m_afBounds[k] == FLT_MAX || m_afBounds[k + 3] == -FLT_MAX || m_afBounds[k] > m_afBounds[k + 3])
            return false;
    return true;
}

// ---- Construction and identity ----

CBatchedLeafNode::CBatchedLeafNode() : m_vSeedStates(1, 0)
{
    // The only seed slot starts as the state that folding in 0 produces, not as a plain 0.
    FoldSeed(m_vSeedStates[0], 0);
}

CBatchedLeafNode::~CBatchedLeafNode()
{
    m_vTypes.clear();
    m_vBuckets.clear();
}

LumTypeId CBatchedLeafNode::GetTypeId() const
{
    // {6C8E8170-9CE2-4389-BAD4-D7313A3DA3A8} in its stored byte order, four words.
    return LumMakeTypeId(0x6C8E8170u, 0x43899CE2u, 0x31D7D4BAu, 0xA8A33D3Au);
}

// An index outside the slots, including the -1 of rows without a seed, gives null instead of
// reading past the vector.
SRandomPosition* CBatchedLeafNode::SeedPosition(int nSlot)
{
    return (nSlot >= 0 && static_cast<size_t>(nSlot) < m_vSeedStates.size()) ? &m_vSeedStates[static_cast<size_t>(nSlot)]
                                                                              : nullptr;
}

const std::array<int, BatchedLeafValue::COUNT>& CBatchedLeafNode::DisplayOrder()
{
    // Built from the rows on the first call and kept until the program ends, so callers may hold
    // the reference. The language makes sure that only one thread initialises it.
    static const std::array<int, BatchedLeafValue::COUNT> s_order =
        LeafDisplayOrder<BatchedLeafValue::COUNT>(kBatchedRows);
    return s_order;
}

void CBatchedLeafNode::RegisterProperties()
{
    // When this returns false no rows are written and no check is made.
    if (!BeginLeafTemplate(Records(), SeedNames(), {"Random Seeds:Leaves"}, BatchedLeafValue::COUNT))
        return;
    // One pass over the whole table per path group. Leaves:Cross, row 42, is therefore registered
    // in the first pass, ahead of Local Orientation:Sky influence, row 5. The template is checked
    // once all passes are done.
    for (const char* pszGroup : kRegistrarGroups)
        WriteLeafRows(Records(), kBatchedRows, [&](const SBatchedRow& row) { return LeafRowInGroup(row, pszGroup); },
                      WriteRecord);
    CheckPropertyTemplate();
}

// ---- Property rules, tabs, hooks ----

bool CBatchedLeafNode::GetPropertyState(LumProperty* pProperty, NodePropertyTable&, bool, bool bVertexColors)
{
    // With vertex colours on, every property is accepted. Otherwise those whose name contains the
    // Vertex Color path are refused, and a null property is still accepted.
    if (bVertexColors)
        return true;
    return pProperty == nullptr || pProperty->GetName().find("Vertex Color:") == std::string::npos;
}

void CBatchedLeafNode::GetPropertyGroups(std::vector<SPropertyGroup>& vGroups)
{
    // Cleared first, so a list that is used again does not collect the tabs twice. Patterns are
    // separated by a bar and may be just part of a path, as Orientation: is of Local
    // Orientation:Fold. Some appear on two tabs, such as Deformation: under Skin and Orientation.
    vGroups.clear();
    AddPropertyGroup(vGroups, "Gen", "Generation:");
    AddPropertyGroup(vGroups, "Skin", "Leaves:|Lighting:|Deformation:");
    AddPropertyGroup(vGroups, "Orientation", "Orientation:|Sensitivity:|Adjustments:|Deformation:");
    AddPropertyGroup(vGroups, "Material", "Season|Leaves:Type|Vertex Color:|Lightmap");
    AddPropertyGroup(vGroups, "Lighting", "Normal|Ambient|Lighting|Lightmap");
    AddPropertyGroup(vGroups, "Wind", "Wind|Growth");
    AddPropertyGroup(vGroups, "Collision", "Collision:");
}

void CBatchedLeafNode::GetGeneratorPropertyGroups(std::vector<SPropertyGroup>& vGroups, NodePropertyTable&)
{
    GetPropertyGroups(vGroups);
}

// Sets the lightmap weight to 0 and its first parent curve to preset 1, the flat curve. A missing
// curve entry is created first; further parent curves are left as they are.
void CBatchedLeafNode::ResetLightmapScalars(NodePropertyTable& vTable)
{
    CSplineProperty* p = TableCurve(vTable, LIGHTMAP_WEIGHT);
    if (p == nullptr)
        return;
    if (p->m_fValue != 0.0f)
    {
        p->m_fValue = 0.0f;
        p->OnEdited();
    }
    if (p->m_vecParentCurves.empty())
        p->m_vecParentCurves.resize(1);
    p->m_vecParentCurves[0].SetPreset(1);
}

// Choices above 1 only silence the wind by setting the scalar to 0. Lower ones select the wind
// group and give the scalar a matching profile curve: flat for choice 1, rising from 0.8 to 1 for
// choice 0.
void CBatchedLeafNode::OnGeneratorProperties(NodePropertyTable& vTable, int nChoice, int /*nFlag*/)
{
    CSplineProperty* pScalar = TableCurve(vTable, WIND_SCALAR);
    if (nChoice > 1)
    {
        // The edit is announced only if the value really changes.
        if (pScalar != nullptr && pScalar->m_fValue != 0.0f)
        {
            pScalar->m_fValue = 0.0f;
            pScalar->OnEdited();
        }
        return;
    }
    // SetInt takes the option index, so choice 0 selects the option labelled 1 and choice 1 the
    // one labelled 2.
    if (static_cast<size_t>(WIND_GROUP) < vTable.size() && vTable[WIND_GROUP] != nullptr)
        vTable[WIND_GROUP]->SetInt(nChoice);
    if (pScalar == nullptr)
        return;
    // This must come before the profile curve is dereferenced below, as a property may have none
    // yet.
    pScalar->EnsureCurve();
    if (nChoice == 1)
    {
        pScalar->m_pProfileCurve->SetPreset(1);
    }
    else
    {
        // The curve is put together separately and then assigned whole, so old control points are
        // replaced rather than added to.
        LumBezierSpline curve;
        curve.AddControlPoint(LumVector2{0.0f, 0.8f}, LumVector2{1.0f, 0.0f}, 0.0f);
        curve.AddControlPoint(LumVector2{1.0f, 1.0f}, LumVector2{1.0f, 0.0f}, 0.5f);
        *pScalar->m_pProfileCurve = curve;
    }
    pScalar->OnEdited();
}

void CBatchedLeafNode::ResetLightmapValues()
{
    // The value comes from the generator's record, so a node without a generator is left as it is.
    if (m_pGenerator != nullptr)
        m_pGenerator->ApplyRecordToNode(this, LIGHTMAP_WEIGHT);
}

// Styles 2 (Knock out others only) and 3 (Nothing) protect the leaves; 0 and 1 leave them open to
// removal. The node's own edits are taken into account when the style is read.
bool CBatchedLeafNode::CanBeKnockedOut() const
{
    const int32_t s = m_aValues[COLLISION_STYLE].GetIndexOverride(m_vEdits);
    return s != 2 && s != 3;
}

// ---- Handles ----

namespace {

// Pi / 180, so 90 degrees becomes about 1.5708.
constexpr float kRadians = 0.017453292f;

// One property ring: label, value, shape, swing limit, tilt, scale, flag, ring and arc.
struct SBatchedRing
{
    // The swing and the arc are in degrees here and are turned into radians when the handles are
    // filled. The tilt stays in degrees, and the ring pair is copied unchanged.
    const char* pszLabel;
    int nValue;
    int nShape;
    float fSwing;
    float fTilt;
    float fScale;
    bool bFlag;
    float afRing[2];
    float afArc[2];
};

const SBatchedRing kBatchedRings[11] = {
    {"Fold", LOCAL_FOLD, 69, 35.0f, 45.0f, 500.0f, false, {40.0f, 70.0f}, {-25.0f, 85.0f}},
    {"Face", LOCAL_FACE, 69, 35.0f, 45.0f, -500.0f, false, {40.0f, 70.0f}, {95.0f, 205.0f}},
    {"Align", LOCAL_ALIGN, 69, 35.0f, 45.0f, 500.0f, false, {40.0f, 70.0f}, {215.0f, 325.0f}},
    {"Up rotation", FINAL_UP, 49, 25.0f, 45.0f, 500.0f, false, {80.0f, 95.0f}, {-10.0f, 70.0f}},
    {"Right rotation", FINAL_RIGHT, 49, 25.0f, 45.0f, -500.0f, false, {80.0f, 95.0f}, {110.0f, 190.0f}},
    {"Out rotation", FINAL_OUT, 49, 25.0f, 45.0f, 500.0f, false, {80.0f, 95.0f}, {230.0f, 310.0f}},
    {"Sky sensitivity", SENSITIVITY_SKY, 23, 12.0f, 75.0f, 500.0f, true, {105.0f, 130.0f}, {90.0f, 120.0f}},
    {"Parent sensitivity", SENSITIVITY_PARENT_AMOUNT, 11, 6.0f, 55.0f, -500.0f, true, {105.0f, 130.0f}, {126.0f, 144.0f}},
    {"Fold (deformation)", DEFORM_FOLD, 11, 6.0f, 30.0f, 500.0f, true, {105.0f, 130.0f}, {-4.0f, 14.0f}},
    {"Size", SIZE, 11, 6.0f, 45.0f, 100.0f, true, {105.0f, 130.0f}, {258.0f, 282.0f}},
    {"Curl", DEFORM_CURL, 11, 6.0f, 45.0f, 500.0f, true, {112.5f, 137.5f}, {17.5f, 32.5f}},
};

// The menu buttons: label, code, direction in the frame's plane, screen offset angle.
struct SBatchedButton
{
    const char* pszLabel;
    int nCode;
    float fDirection;
    float fScreenAngle;
};

// FillManipulators reaches these rows as i - 11, so they must follow on from the eleven rings, and
// the handle count must not exceed 14.
const SBatchedButton kBatchedButtons[3] = {
    {"Generator mode", 10, 34.5f, 288.0f}, {"Variance mode", 11, 41.5f, 276.0f}, {"Options", 19, 69.5f, 228.0f}};

}  // namespace

// Writes this node's handles into the part of the shared list that starts at its first handle
// index. The list must already be large enough, as nothing is added here; a negative index means
// the node has no place in it.
void CBatchedLeafNode::FillManipulators(std::vector<SPropertyHandle>& vHandles)
{
    const int k = m_nFirstHandleIndex;
    const int n = static_cast<int>(vHandles.size());
    if (k < 0)
        return;
    // Half the leaf size is the unit for everything below. A leaf of size 2 gives w = 1, so rings
    // run from 2 to 2.45 and the buttons sit at 2.6, just outside them.
    const float w = 0.5f * m_fLeafSize;
    LumMatrix3 frames[3] = {m_matFrame, m_matFrame, m_matFrame};
    // The three sets of rings lie in different planes: the node's own frame and two copies, each
    // turned by 90 degrees about another axis.
    frames[1].RotateY(-90.0f);
    frames[2].RotateX(90.0f);
    const bool bProperties = HasNodeProperties();
    for (int i = 0; i < kHandleCount; ++i)
    {
        // Checked for each handle, so with a list that is too short the ones that fit are still
        // filled before the warning ends the loop.
        if (k + i >= n)
        {
            LumSysApp::PrintMessage("<warning>[INTERNAL WARNING]Node manipulator out of bounds [%d of %d].\n", k + i, n);
            return;
        }
        SPropertyHandle& h = vHandles[static_cast<size_t>(k + i)];
        h.m_pOwner = this;
        h.m_vecPosition = m_vecPosition;
        h.m_fScale = w;
        h.m_fSize = 0.05f * w;
        if (i < 11)
        {
            const SBatchedRing& row = kBatchedRings[i];
            h.m_sLabel = row.pszLabel;
            h.m_nKind = SPropertyHandle::KIND_PROPERTY_RING;
            // Without node properties the ring is still set up with its value index, but bound to
            // nothing.
            h.m_pBoundProperty = bProperties ? GetEditProperty(row.nValue) : nullptr;
            h.m_nValueIndex = row.nValue;
            h.m_fInnerRadius = 2.0f * w;
            h.m_fOuterRadius = 2.45f * w;
            h.m_afHalfAngles[0] = -row.fSwing * kRadians;
            h.m_afHalfAngles[1] = row.fSwing * kRadians;
            h.m_nStyle = row.nShape;
            // The plane is chosen first and the row's tilt is then applied on top of it.
            h.m_matFrame = frames[i < 3 ? 1 : i < 6 ? 0 : 2];
            h.m_fTilt = row.fTilt;
            h.m_matFrame.RotateX(row.fTilt);
            h.m_afValueScale[0] = h.m_afValueScale[1] = row.fScale;
            h.m_aucOptions[0] = row.bFlag ? 1 : 0;
            h.m_afLabelArc[0] = row.afRing[0];
            h.m_afLabelArc[1] = row.afRing[1];
            h.m_afArc[0] = row.afArc[0] * kRadians;
            h.m_afArc[1] = row.afArc[1] * kRadians;
        }
        else
        {
            const SBatchedButton& button = kBatchedButtons[i - 11];
            h.m_sLabel = button.pszLabel;
            h.m_nKind = SPropertyHandle::KIND_MENU_BUTTON;
            h.m_pBoundProperty = nullptr;
            h.m_nValueIndex = -1;
            h.m_nStyle = 32;
            // Replaces the size set above, so buttons keep a fixed size while rings scale with the
            // leaf.
            h.m_fSize = 12.0f;
            h.m_anProperty[0] = button.nCode;
            const float a = button.fDirection * kRadians;
            // Places the button in the plane of the frame's first two rows. At 34.5 degrees and w
            // = 1 it lies about 2.14 along the first and 1.47 along the second.
            h.m_vecPosition = m_vecPosition + (m_matFrame.GetRow(0) * std::cos(a) + m_matFrame.GetRow(1) * std::sin(a)) * (2.6f * w);
            h.m_afArc[0] = h.m_afArc[1] = button.fScreenAngle * kRadians;
            h.m_afLabelArc[0] = h.m_afLabelArc[1] = 155.0f;
        }
    }
}

// Null for a missing property and also for one of another type, so callers need just one test
// before using the curve.
CSplineProperty* CBatchedLeafNode::CurveProperty(int nIndex) const
{
    LumProperty* p = Property(nIndex);
    return p != nullptr ? dynamic_cast<CSplineProperty*>(p) : nullptr;
}

// Reads the generator's table, so all leaves of the batch share these values. Null comes back
// without a generator or for an index outside the table.
LumProperty* CBatchedLeafNode::Property(int nIndex) const
{
    if (m_pGenerator == nullptr || nIndex < 0 || static_cast<size_t>(nIndex) >= m_pGenerator->m_vProperties.size())
        return nullptr;
    return m_pGenerator->m_vProperties[static_cast<size_t>(nIndex)];
}

// ---------------------------------------------------------------------------------------------
// The kind

namespace {
// The generator's batch node builds, counts and picks all of its leaves.
class CBatchedLeafBatches final : public CNodeBatches
{
public:
    // The cast is unchecked. It holds because this object is reached through the batched-leaf
    // kind, whose create function makes nodes of this class.
    static CBatchedLeafNode& Of(CNode& node) { return static_cast<CBatchedLeafNode&>(node); }
    static const CBatchedLeafNode& Of(const CNode& node) { return static_cast<const CBatchedLeafNode&>(node); }

    // The class has no data of its own. Each call goes straight to the node passed in, so the one
    // constant object below serves every batch.
    void Generate(CNode& batch) const override { Of(batch).Generate(); }
    void BuildGeometry(CNode& batch) const override { Of(batch).BuildBatchGeometry(); }
    std::string GetSummary(const CNode& batch) const override { return Of(batch).GetBatchSummary(); }
    int GetRenderKind(const CNode& batch) const override { return Of(batch).GetRenderKind(); }
    void AddStatistics(const CNode& batch, int64_t& nModelCount, int64_t& nSelectionCount, int32_t& nModelPrimitive,
                       int32_t& nSelectionPrimitive, LumBoundingBox& modelBounds,
                       LumBoundingBox& selectionBounds) const override
    {
        Of(batch).AddStatistics(nModelCount, nSelectionCount, nModelPrimitive, nSelectionPrimitive, modelBounds,
                                selectionBounds);
    }
    bool LookupPickedGeometry(const CNode& batch, int nLod, int32_t nId, int32_t& nFirst,
                              int32_t& nSecond) const override
    {
        return Of(batch).LookupPickedGeometry(nLod, nId, nFirst, nSecond);
    }
};

// These objects must have static storage, because the constexpr kind record below keeps their
// addresses.
const CBatchedLeafBatches kBatches{};
const TNodeGeneratorEditing<CBatchedLeafNode> kGeneratorEditing{};
// Children below a batch take the answers of a node without attach points.
const CNodeChildren kChildren{};
const TNodeCollisionPass<CBatchedLeafNode> kCollisionPass{};
const TNodePropertyTables<CBatchedLeafNode> kPropertyTables{};
const TNodeHandles<CBatchedLeafNode, 1> kHandles{};
// The batch exports all of its generator's leaves.
const TNodeGeometry<CBatchedLeafNode> kGeometry{};
// Ties the class to its identity, its create function and the helper objects above. The flags go
// with the pointers: the batched, children and collision flags each have a matching helper, so
// change them together.
constexpr SNodeKind kBatchedLeafKind{
    .m_uiFileId = 7,
    .m_szTypeName = "BatchedLeaf",
    .m_szClassName = "CBatchedLeafNode",
    .m_szDisplayName = "Batched Leaf",
    .m_classId = LumMakeTypeId(0x6C8E8170u, 0x43899CE2u, 0x31D7D4BAu, 0xA8A33D3Au),
    .m_pfnCreate = &CreateNodeOfKind<CBatchedLeafNode>,
    .m_szIcon = "generator_leaf_batch.tga",
    .m_uiFlags = NODE_KIND_TAKES_CHILDREN | NODE_KIND_BATCHED | NODE_KIND_LEAVES | NODE_KIND_COLLISION_PASS,
    .m_pPropertyTables = &kPropertyTables,
    .m_pBatches = &kBatches,
    .m_pChildren = &kChildren,
    .m_pCollisionPass = &kCollisionPass,
    .m_pHandles = &kHandles,
    .m_pGeneratorEditing = &kGeneratorEditing,
    .m_pGeometry = &kGeometry,
};
} // namespace

const SNodeKind& BatchedLeafKind()
{
    return kBatchedLeafKind;
}

// Returns the same object as BatchedLeafKind, so the kind of a node and the kind asked for by name
// have one address.
const SNodeKind& CBatchedLeafNode::GetKind() const
{
    return kBatchedLeafKind;
}
