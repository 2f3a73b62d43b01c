// The frond node: construction and identity, the property template, values and curves, the
// property rules and tabs, file data, choices and the small kind answers.
#include "dadedor/details/FrondNode.h"

#include <cfloat>
#include <cmath>

#include "dadedor/assets/Assets.h"
#include "dadedor/assets/MeshAsset.h"
#include "dadedor/details/DetailCommon.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generators/ReadyToCompute.h"
#include "dadedor/node_core/NodeCollisionPass.h"
#include "dadedor/node_core/NodeColumns.h"
#include "dadedor/node_core/NodeGeneratorEditing.h"
#include "dadedor/node_core/NodeGeometry.h"
#include "dadedor/node_core/NodeGrowth.h"
#include "dadedor/node_core/NodeHandles.h"
#include "dadedor/node_core/NodePasses.h"
#include "dadedor/node_core/NodeWind.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumBezierSpline.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "lumcommon_source/LumMultiProperty.h"
#include "lumcommon_source/LumProperty.h"
#include "lumcommon_source/LumSysApp.h"

using namespace FrondValue;
using DetailKinds::SPropertyRow;

namespace {

// Stands for "no limit" in the range columns below, with -kMax as its lower counterpart.
constexpr float kMax = FLT_MAX;
// Choices are separated by bars and numbered from 0 in this order, so inserting one in the middle
// would change the meaning of stored values. Shared by the unification and puffiness anchor rows.
const char* const kAnchorOptions = "Global|Deep|Intermediate|Local|None|Origin";
// Shared by the style rows of the red, green and blue channels.
const char* const kColorStyles = "Set|Offset from parent";

// Seeds: 0 Leaves, 1 LOD, 2 Vertex colors. Flags: 0 profile curve, 1 parent-level curve, 4-5 a
// value with variance, 6-7 a change invalidates the node, 7 alone the geometry, 24 saved, 30 the
// resolution curve's colour; second byte 0 the LOD curve's colour, 2 a mesh column, 3 the parent
// is invalidated too.
const SPropertyRow kFrondRows[] = {
    {0, "Material:Flip", 'B', 1, 0, 0, 1, -1, 0, 0, "5,7,24", "", nullptr},
    {1, "Material:Two sided", 'B', 0, 0, 0, 1, -1, 0, 0, "5,7,24", "", nullptr},
    {2, "Material:Frond", 'M', 0, 0, 0, 1, 0, 0, 0, "5-9,24", "2", nullptr},
    {3, "Shape:Boundary:Start", 'R', 0, 0, 0, 1, 0, 1, 0, "1,4-7,24", "", nullptr},
    {4, "Shape:Boundary:End", 'R', 1, 0, 0, 1, 0, 1, 0, "1,4-7,24", "", nullptr},
    {5, "Shape:Scale:Width", 'R', 1, 0, 0, kMax, 0, 1, 1, "0-1,4-7,24", "", nullptr},
    {6, "Shape:Scale:Height", 'R', 1, 0, 0, kMax, 0, 1, 1, "0-1,4-7,24", "", nullptr},
    {7, "Shape:Gravity", 'R', 0, 0, -kMax, kMax, 0, 1, 4, "0-1,4-7,24", "", nullptr},
    {8, "Shape:Fold", 'R', 0, 0, -1, 1, 0, 1, 0, "1,4-7,24", "", nullptr},
    {9, "Shape:Curl", 'R', 0, 0, -kMax, kMax, 0, 1, 4, "0-1,4-7,24", "", nullptr},
    {10, "Shape:Roll", 'R', 0, 0, -kMax, kMax, 0, 1, 4, "0-1,4-7,24", "", nullptr},
    {11, "Shape:Left-Right Variance:Amount", 'R', 0, 0, 0, kMax, 0, 1, 0, "1,4-7,24", "", nullptr},
    {12, "Shape:Left-Right Variance:SEED", 'I', 15000, 15000, 0, 30000, 0, 0, 0, "4-7,24", "", nullptr},
    {13, "Lighting:Alignment", 'R', 0, 0, 0, kMax, -1, 1, 1, "0-1,4-7,24", "", nullptr},
    {14, "Lighting:Spread", 'R', 0, 0, 0, kMax, -1, 1, 1, "0-1,4-7,24", "", nullptr},
    {15, "Segments:Accuracy", 'I', 50, 0, 0, 100000, -1, 0, 0, "5-7,24", "", nullptr},
    {16, "Segments:Width:Absolute", 'I', 4, 0, 0, 100000, -1, 1, 0, "1,5-7,24", "", nullptr},
    {17, "Segments:Width: + Relative", 'R', 1, 0, 0, kMax, -1, 1, 0, "1,5-7,24", "", nullptr},
    {18, "Season:Start offset", 'R', 0, 0.05f, -0.25f, 0.25f, 0, 1, 0, "1,4-5,7,24", "", nullptr},
    {19, "Season:Time scale", 'R', 1, 0.05f, 0, 2, 0, 1, 0, "1,4-5,7,24", "", nullptr},
    {20, "Material:Mesh:Index", 'I', 0, 0, 0, 2.9f, -1, 1, 0, "1,5,7,24", "", nullptr},
    {21, "Material:Mesh:Resolution", 'R', 1, 0, 0, 1, -1, 0, 22, "0,6-7,24,30", "", nullptr},
    {22, "Collision:Style", 'E', 0, 0, 0, 1, -1, 0, 0, "5-7,24", "",
     "Everything|Ignore siblings|Knock out others only|Nothing"},
    {23, "Collision:Weight", 'R', 1, 0, 0, kMax, 0, 1, 0, "1,4-5,24", "", nullptr},
    {24, "Collision:Pivot threshold", 'R', 0.2f, 0, 0, 1, 0, 0, 0, "4-5,24", "", nullptr},
    {25, "Wind:Amount", 'R', 1, 0, 0, kMax, 0, 1, 1, "0-1,4-7,24", "", nullptr},
    {26, "Wind:Cross", 'R', 1, 0, 0, 1, 0, 0, 4, "0,5,24", "", nullptr},
    {27, "Dynamic LOD:Weight", 'R', 1, 0, 0, kMax, 1, 1, 0, "1,4-7,24", "", nullptr},
    {28, "Dynamic LOD:Mesh", 'R', 1, 0, 0, 1, -1, 0, 1, "0,5,7,24", "0", nullptr},
    {29, "Vertex Color:Red:Style", 'E', 1, 0, 0, 1, -1, 0, 0, "5-7,24", "", kColorStyles},
    {30, "Vertex Color:Red:Value", 'R', 0, 0, -kMax, kMax, 2, 1, 1, "0-1,4-7,24", "", nullptr},
    {31, "Vertex Color:Red:Cross", 'R', 1, 0, 0, 1, 2, 0, 1, "0,5-7,24", "", nullptr},
    {32, "Vertex Color:Green:Style", 'E', 1, 0, 0, 1, -1, 0, 0, "5-7,24", "", kColorStyles},
    {33, "Vertex Color:Green:Value", 'R', 0, 0, -kMax, kMax, 2, 1, 1, "0-1,4-7,24", "", nullptr},
    {34, "Vertex Color:Green:Cross", 'R', 1, 0, 0, 1, 2, 0, 1, "0,5-7,24", "", nullptr},
    {35, "Vertex Color:Blue:Style", 'E', 1, 0, 0, 1, -1, 0, 0, "5-7,24", "", kColorStyles},
    {36, "Vertex Color:Blue:Value", 'R', 0, 0, -kMax, kMax, 2, 1, 1, "0-1,4-7,24", "", nullptr},
    {37, "Vertex Color:Blue:Cross", 'R', 1, 0, 0, 1, 2, 0, 1, "0,5-7,24", "", nullptr},
    {38, "Vertex Color:Mesh Asset:Contribution", 'R', 0, 0, 0, 1, 2, 1, 1, "0-1,4-7,24", "", nullptr},
    {39, "Shape:Unification", 'E', 0, 0, 0, 1, 0, 0, 0, "5-7,24", "", kAnchorOptions},
    {40, "Lightmap:Weight", 'R', 1, 0, 0, kMax, 0, 1, 9, "0-1,3-7,24", "", nullptr},
    {41, "Vertex Color:Mesh Asset:Style", 'E', 0, 0, 0, 1, -1, 0, 0, "5-7,24", "", "Interpolate|Add"},
    {42, "Growth:Speed scale", 'R', 1, 0, 0, kMax, 0, 1, 4, "0-1,4-7,24,31", "", nullptr},
    {43, "Growth:Transitions:Gravity", 'R', 0, 0, -kMax, kMax, 0, 1, 7, "0-1,4-7,24", "", nullptr},
    {44, "Growth:Transitions:Roll", 'R', 0, 0, -kMax, kMax, 0, 1, 7, "0-1,4-7,24", "", nullptr},
    {45, "Growth:Transitions:Curl", 'R', 0, 0, -kMax, kMax, 0, 1, 7, "0-1,4-7,24", "", nullptr},
    {46, "Growth:Transitions:Fold", 'R', 0, 0, -kMax, kMax, 0, 1, 7, "0-1,4-7,24", "", nullptr},
    {47, "Lighting:Smooth", 'R', 0, 0, 0, 1, 0, 1, 0, "1,4-7,24", "", nullptr},
    {48, "Lighting:Parent Puffiness:Amount", 'R', 0, 0, 0, 1, 0, 1, 1, "0-1,4-7,24", "", nullptr},
    {49, "Lighting:Parent Puffiness:Anchor", 'E', 1, 0, 0, 1, 0, 0, 0, "5-7,24", "", kAnchorOptions},
    {50, "Collision:Also remove descendants", 'B', 0, 0, 0, 1, -1, 0, 0, "5-7,24", "3", nullptr},
};
// Catches a missing or extra row at compile time. It does not check the index in each row, which
// RegisterProperties uses to choose the record to write.
static_assert(sizeof(kFrondRows) / sizeof(kFrondRows[0]) == FrondValue::COUNT, "one row per frond value");

}  // namespace

const char* const CFrondNode::kTemplateMismatchMessage =
    "<alert>[INTERNAL ERROR - %s]LeafNode template does not have matching property order and property record "
    "vectors.\n";
// This message and the ones below start with a digit from 0 to 2 placed directly before the text;
// keep it when rewording them.
const char* const CFrondNode::kNotOnBranchMessage = "0Fronds must be the child of a 'Branch' generator.";
const char* const CFrondNode::kParentInvalidMessage = "1Parent is invalid (may have been pruned).";
const char* const CFrondNode::kParentTooShortMessage = "1Parent has insufficient length segments for frond placement.";
const char* const CFrondNode::kNoSeasonMaterialMessage = "2No materials found for the season.";
const char* const CFrondNode::kNoPositiveYMessage = "2No part of the frond mesh has a positive Y coordinate";
const char* const CFrondNode::kZeroWidthMessage = "2Frond mesh has zero width";
const char* const CFrondNode::kAnchorOutOfBoundsMessage = "0[INTERNAL] Anchor index out of bounds";

CFrondNode::CFrondNode() = default;

// Releases the level records in the destructor body, and so before any other member of the node is
// destroyed.
CFrondNode::~CFrondNode()
{
    m_pLods.reset();
}

// This identifier differs from the m_classId in kFrondKind below; the two are not interchangeable.
LumTypeId CFrondNode::GetTypeId() const
{
    // {C85C1860-49FB-4EEA-A011-FD97E52284C7} in its stored byte order, four words.
    return LumMakeTypeId(0xC85C1860u, 0x4EEA49FBu, 0x97FD11A0u, 0xC78422E5u);
}

// ---- Template ----

const std::array<int, FrondValue::COUNT>& CFrondNode::DisplayOrder()
{
    // Each entry is a record index and its place is the display position, so Material:Frond (2)
    // comes first. All of 0 to 50 appear exactly once. A new value must be added here too: the
    // array would otherwise be filled up with a silent 0 and show record 0 twice.
    static const std::array<int, FrondValue::COUNT> s_order = {
        2,  0,  1,  39, 7,  8,  9,  10, 3,  4,  11, 12, 5,  6,  13, 14, 47, 49, 48, 15, 16, 17, 18, 19, 20, 21,
        22, 23, 24, 50, 25, 26, 42, 43, 45, 46, 44, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 41, 38, 40};
    return s_order;
}

void CFrondNode::RegisterProperties()
{
    // The records are filled once; later calls find them present and leave at once.
    if (!Records().empty())
        return;
    SeedNames() = {"Random Seeds:Leaves", "Random Seeds:LOD", "Random Seeds:Vertex colors"};
    // Sized before the loop, because each row is written straight to the record at its own index
    // and not appended.
    Records().assign(FrondValue::COUNT, SPropertyRecord());
    for (const SPropertyRow& row : kFrondRows)
        DetailKinds::WriteRecord(Records()[static_cast<size_t>(row.nIndex)], row);
    // Links the material record to column override 0, the one index that SetColumnOverride and
    // GetColumnOverride answer for.
    Records()[MATERIAL].m_nColumnOverrideIndex = 0;
    // Runs last, since it needs the finished records.
    CheckPropertyTemplate();
}

// ---- Values and curves ----

float CFrondNode::SampleParentCurve(int nIndex, float x) const
{
    // Without a generator the answer is the neutral factor 1, whereas a non-finite curve result
    // becomes 0.
    if (m_pGenerator == nullptr)
        return 1.0f;
    const float f = m_pGenerator->EvaluatePropertyCurve(nIndex, x);
    return std::isfinite(f) ? f : 0.0f;
}

// Resolves a mesh id to its asset. The ids 0 and -1 mean no mesh and give null, as does a node
// without a model; any other id except -3 is looked up in the model's assets.
const SMeshAsset* CFrondNode::FindMesh(int32_t nId) const
{
    CTreeModel* pModel = GetModel();
    if (pModel == nullptr || nId == 0 || nId == -1)
        return nullptr;
    // The id -3 selects the model's built-in default leaf mesh, which is not looked up by id.
    if (nId == -3)
        return &pModel->GetDefaultLeafMesh(0);
    return pModel->GetAssets().GetMesh(nId);
}

int CFrondNode::GetWindMode() const
{
    const CTreeModel* pModel = GetModel();
    return pModel != nullptr ? pModel->m_nWindStateType : 0;
}

// True when no child generator would be seen: null and hidden children are passed over, and a
// single visible one makes the answer false. Without a model or generator there is nothing to ask,
// which also counts as true.
bool CFrondNode::NoVisibleChildGenerators() const
{
    const CTreeModel* pModel = GetModel();
    if (pModel == nullptr || m_pGenerator == nullptr)
        return true;
    std::vector<CGenerator*> vChildren;
    pModel->GetChildGenerators(m_pGenerator, vChildren);
    for (const CGenerator* pChild : vChildren)
        if (pChild != nullptr && !pChild->IsHidden())
            return false;
    return true;
}

// ---- Property rules and tabs ----

bool CFrondNode::IsPropertyShown(LumProperty* pProperty)
{
    return DetailKinds::IsDetailPropertyShown(*this, pProperty);
}

// Switches off the vertex colour properties when bVertexColors is false and the lightmap
// properties in every case. A null property is answered with true.
bool CFrondNode::GetPropertyState(LumProperty* pProperty, NodePropertyTable&, bool, bool bVertexColors)
{
    if (pProperty == nullptr)
        return true;
    const std::string name = pProperty->GetName();
    if (!bVertexColors && DetailKinds::NameHas(name, "Vertex Color:"))
        return false;
    return !DetailKinds::NameHas(name, "Lightmap:");
}

// Assigns properties to tabs by name pattern, with bars between alternatives. Some patterns appear
// in two tabs on purpose of display: Segments: is in both Geometry and Segments, and Material: in
// both Geometry and Material.
void CFrondNode::FillPropertyGroups(std::vector<SPropertyGroup>& vGroups, bool)
{
    vGroups.clear();
    AddPropertyGroup(vGroups, "Geometry", "Shape:|Segments:|Material:|Lighting:");
    AddPropertyGroup(vGroups, "Segments", "Segments:");
    AddPropertyGroup(vGroups, "Material", "Season:|Vertex Color:|Material:|Lightmap");
    AddPropertyGroup(vGroups, "Collision", "Collision:");
    AddPropertyGroup(vGroups, "Animation", "Wind:|Growth:");
    AddPropertyGroup(vGroups, "LOD", "Dynamic LOD:");
}

// Works on a property table, setting the lightmap weight there to 1; ResetLightmapValues is the
// counterpart for this node's own value.
void CFrondNode::ResetLightmapScalars(NodePropertyTable& vTable)
{
    DetailKinds::ResetLightmapScalar(vTable, LIGHTMAP_WEIGHT, 1.0f);
}

// Takes the value afresh from the generator's record, so a node without a generator keeps what it
// has.
void CFrondNode::ResetLightmapValues()
{
    if (m_pGenerator != nullptr)
        m_pGenerator->ApplyRecordToNode(this, LIGHTMAP_WEIGHT);
}

// Puts a fixed growth setup into the property table, replacing the parent curves, profile, value
// and variance of five growth properties.
void CFrondNode::ApplyGrowthWizard(NodePropertyTable& vTable)
{
    struct SPreset
    {
        int nIndex;
        float fValue, fVariance;
        int nProfile;
    };
    // Only speed scale and curl get a value other than 0. Gravity, fold and roll are reset to 0
    // without variance but still receive a profile, which is then in place when someone raises the
    // value.
    static const SPreset kPresets[] = {{GROWTH_SPEED_SCALE, 1.0f, 0.25f, 12},
                                       {GROWTH_CURL, -0.8f, 0.2f, 7},
                                       {GROWTH_GRAVITY, 0.0f, 0.0f, 7},
                                       {GROWTH_FOLD, 0.0f, 0.0f, 7},
                                       {GROWTH_ROLL, 0.0f, 0.0f, 7}};
    for (const SPreset& preset : kPresets)
    {
        // A table too short for the index is passed over, as is an entry that is not a spline
        // property.
        if (static_cast<size_t>(preset.nIndex) >= vTable.size())
            continue;
        auto* p = dynamic_cast<CSplineProperty*>(vTable[static_cast<size_t>(preset.nIndex)]);
        if (p == nullptr)
            continue;
        LumBezierSpline curve;
        curve.SetPreset(1);
        // Replaces the whole list, so however many parent curves there were, exactly one remains.
        p->m_vecParentCurves.assign(1, curve);
        // Must precede the next line, which dereferences the profile curve.
        p->EnsureCurve();
        p->m_pProfileCurve->SetPreset(preset.nProfile);
        p->m_fValue = preset.fValue;
        p->m_fVariance = preset.fVariance;
        // Called once per property, after all its fields are set, so whoever reacts to the edit
        // sees the complete new state.
        p->OnEdited();
    }
}

// ---- File data and choices ----

void CFrondNode::SaveXml(LumMasterXMLInterface& xml)
{
    CNode::SaveXml(xml);
    // Written only when it is not 0. LoadXml reads a missing entry as 0, so the value survives a
    // save and load either way.
    if (m_aiClassValues[1] != 0)
        xml.WriteChildInt("AltOffset", m_aiClassValues[1]);
}

void CFrondNode::LoadXml(LumMasterXMLInterface& xml)
{
    // Read before the node base's data, whose reading leaves the cursor where it ends.
    m_aiClassValues[1] = xml.ReadChildInt("AltOffset", 0);
    CNode::LoadXml(xml);
    // Comes after both reads, so that the node is marked for rebuilding with its loaded data in
    // place.
    Invalidate();
}

// Index 0 is the only override a frond has; other indices are ignored here and read as 0 in
// GetColumnOverride.
void CFrondNode::SetColumnOverride(int nIndex, int32_t nValue)
{
    if (nIndex == 0)
        m_aiClassValues[1] = nValue;
}

int32_t CFrondNode::GetColumnOverride(int nIndex) const { return nIndex == 0 ? m_aiClassValues[1] : 0; }

// ---- Kind answers ----

float CFrondNode::GetLength() const
{
    // The last point's length is scaled by the frond's width: a width of 2 and a last length of
    // 1.5 give 3. A frond without points has length 0, and that test also keeps back() off an
    // empty list.
    return m_vFrondPoints.empty() ? 0.0f : m_fFrondWidth * m_vFrondPoints.back().m_vertex.m_fLength;
}

// Measures the first-level skin only, so the area is that of whatever the last build, or
// ClearGeometry, left there.
float CFrondNode::GetArea() const { return m_sLod0.m_cFirst.ComputeArea(); }

bool CFrondNode::CanBeKnockedOut() const
{
    // Styles 2 (knock out others only) and 3 (nothing) protect the frond from being removed by a
    // collision; under 0 and 1 it can be.
    const int32_t s = GetEnumValue(COLLISION_STYLE);
    return s != 2 && s != 3;
}

bool CFrondNode::ClearGeometry()
{
    // Empties the first-level skin; the result then tells the caller whether the frond's
    // descendants are to be removed as well.
    m_sLod0.m_cFirst.ResetCounts();
    return GetBoolValue(REMOVE_DESCENDANTS);
}

// Decides whether the frond takes part in a pass. Readiness is required for every pass; the mesh
// rules after it concern pass 0 alone, and only when the assets hold collection meshes.
bool CFrondNode::AcceptsPass(int nPass) const
{
    if (!IsReadyToCompute(*this, nPass))
        return false;
    const CTreeModel* pModel = GetModel();
    if (nPass != 0 || pModel == nullptr || !pModel->GetAssets().HasCollectionMeshes())
        return true;
    // An enabled collection on the generator lets the frond into pass 0 whatever its mesh is.
    if (m_pGenerator != nullptr && m_pGenerator->AnyCollectionEnabled())
        return true;
    // What is left is held back from pass 0 only if its mesh is itself a collection. The ids 0 and
    // -1 mean no mesh and are accepted before the lookup.
    return m_nMeshId == 0 || m_nMeshId == -1 || !pModel->GetAssets().IsMeshCollection(m_nMeshId);
}

void CFrondNode::ApplyCollisionPass(void* pPassData, bool)
{
    // The untyped pointer must refer to a LeafCollisionPassMap, as the cast can't check it. Null
    // is ignored.
    if (pPassData != nullptr)
        AddToLeafCollision(*static_cast<LeafCollisionPassMap*>(pPassData));
}

// ---------------------------------------------------------------------------------------------
// The kind

namespace {
// These adapters connect the generic node interfaces to CFrondNode. kFrondKind stores their
// addresses, so they need static lifetime and must be declared before it.
const TNodeGeneratorEditing<CFrondNode> kGeneratorEditing{};
const TNodeColumns<CFrondNode> kColumns{};
const TNodePasses<CFrondNode> kPasses{};
const TNodeChildren<CFrondNode> kChildren{};
// A frond answers its children's wind and colour along its surface.
const TNodeWind<CFrondNode> kWind{};
const TNodeGrowth<CFrondNode> kGrowth{};
const TNodeCollisionPass<CFrondNode> kCollisionPass{};
const TNodePropertyTables<CFrondNode> kPropertyTables{};
const TNodeHandles<CFrondNode, 0> kHandles{};
// A frond's skin, which the collision pass empties, and its mesh.
const TNodeGeometry<CFrondNode> kGeometry{};
// Describes the frond kind to the rest of the program: its names, flags, factory and the adapters
// above. Designated initialisers must follow the order in which SNodeKind declares its members, so
// a new entry has to go in its matching place.
constexpr SNodeKind kFrondKind{
    .m_uiFileId = 13,
    .m_szTypeName = "Frond",
    .m_szClassName = "CFrondNode",
    .m_szDisplayName = "Frond",
    .m_classId = LumMakeTypeId(0x35E2DCF1u, 0x4374972Bu, 0xBFD746A4u, 0x4A9604CBu),
    .m_pfnCreate = &CreateNodeOfKind<CFrondNode>,
    .m_szIcon = "generator_new_frond.tga",
    .m_uiFlags = NODE_KIND_TAKES_CHILDREN | NODE_KIND_LEAVES | NODE_KIND_COLLISION_RESET | NODE_KIND_WIND_LEVELS | NODE_KIND_COLLISION_PASS | NODE_KIND_ONE_PER_PARENT,
    .m_pPropertyTables = &kPropertyTables,
    .m_pColumns = &kColumns,
    .m_pPasses = &kPasses,
    .m_pChildren = &kChildren,
    .m_pWind = &kWind,
    .m_pGrowth = &kGrowth,
    .m_pCollisionPass = &kCollisionPass,
    .m_pHandles = &kHandles,
    .m_pGeneratorEditing = &kGeneratorEditing,
    .m_pGeometry = &kGeometry,
};
} // namespace

// Returns a reference to the one constant description, so callers may keep its address for the
// life of the program.
const SNodeKind& FrondKind()
{
    return kFrondKind;
}
