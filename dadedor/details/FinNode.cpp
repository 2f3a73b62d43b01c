// The fin node: construction and identity, the property template, values and curves, the
// property rules and tabs, file data, choices and the small kind answers.
#include "dadedor/details/FinNode.h"

#include <cfloat>
#include <cmath>

#include "dadedor/assets/Assets.h"
#include "dadedor/assets/MeshAsset.h"
#include "dadedor/details/DetailCommon.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/NodeCapabilities.h"
#include "dadedor/node_core/NodeCollisionPass.h"
#include "dadedor/node_core/NodeColumns.h"
#include "dadedor/node_core/NodeGeneratorEditing.h"
#include "dadedor/node_core/NodeGeometry.h"
#include "dadedor/node_core/NodeGrowth.h"
#include "dadedor/node_core/NodeHandles.h"
#include "dadedor/node_core/NodePasses.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumBezierSpline.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "lumcommon_source/LumProperty.h"
#include "lumcommon_source/LumSysApp.h"

using namespace FinValue;
using DetailKinds::SPropertyRow;

namespace {

// Marks an open end in the rows below: Fins:Size runs from 0 up without limit, and
// Deformation:Curl from -kMax to kMax.
constexpr float kMax = FLT_MAX;

// Seeds: 0 Fins, 1 LOD, 2 Vertex colors. Flags: 1 a parent-level curve, 0 a profile curve, 4-5
// a value with variance, 6-7 a node edit invalidates the node, 7 alone only the geometry, 16
// re-adjusts the property states, 31 invalidates model-level data, 30 and second-byte 0 the
// fourth- and fifth-byte curve flags.
const SPropertyRow kFinRows[] = {
    {0, "Fins:Size", 'R', 1, 0, 0, kMax, 0, 1, 0, "1,4-7,24", "", nullptr},
    {1, "Fins:Blend", 'R', 1, 0, 0, 1, 0, 1, 0, "1,4-7,24", "", nullptr},
    {2, "Fins:Flip", 'B', 1, 0, 0, 1, -1, 0, 0, "5,7,24", "", nullptr},
    {3, "Fins:Type", 'M', 0, 0, 0, 1, 0, 0, 0, "5,7-9,24", "2", nullptr},
    {4, "Orientation:Style", 'E', 0, 0, 0, 1, 0, 0, 0, "5-7,24", "",
     "Protrusion|Peeling bark (all up)|Peeling bark (all down)|Peeling bark (up and down)"},
    {5, "Orientation:Start angle", 'R', 0, 0, -0.5f, 0.5f, 0, 1, 0, "1,4-7,24", "", nullptr},
    {6, "Orientation:Roll", 'R', 0, 0, -1, 1, 0, 1, 0, "1,4-7,24", "", nullptr},
    {7, "Deformation:Fold", 'R', 0, 0, -kMax, kMax, 0, 1, 1, "0-1,4-7,24", "", nullptr},
    {8, "Deformation:Curl", 'R', 0, 0, -kMax, kMax, 0, 1, 0, "1,4-7,24", "", nullptr},
    {9, "Deformation:Scale:X", 'R', 1, 0, 0, kMax, 0, 1, 0, "1,4-7,24", "", nullptr},
    {10, "Deformation:Scale:Y", 'R', 1, 0, 0, kMax, 0, 1, 0, "1,4-7,24", "", nullptr},
    {11, "Deformation:Scale:Z", 'R', 1, 0, 0, kMax, 0, 1, 0, "1,4-7,24", "", nullptr},
    {12, "Deformation:Vertex:Amount", 'R', 0, 0, -kMax, kMax, 0, 1, 4, "0-1,4-7,24", "", nullptr},
    {13, "Deformation:Vertex:Noise", 'R', 0.25f, 0, 0, kMax, 0, 1, 0, "1,4-7,24", "", nullptr},
    {14, "Deformation:Vertex:Seed", 'I', 15000, 0, 0, 30000, 0, 0, 0, "5-7,24", "1", nullptr},
    {15, "Lighting:Puffiness", 'R', 0, 0, 0, 1, 0, 1, 0, "1,4-7,24", "", nullptr},
    {16, "Wind:Ripple scale", 'R', 0, 0, -10, 10, 0, 1, 6, "0-1,4-5,7,24", "", nullptr},
    {17, "Growth:Speed scale", 'R', 1, 0, 0, kMax, 0, 1, 4, "0-1,4-7,24,31", "", nullptr},
    {18, "Growth:Transitions:Orientation style", 'E', 0, 0, 0, 1, 0, 0, 0, "5-7,24,31", "",
     "Local + Sensitivity + Final|Sensitivity + Final|Final|Fold out"},
    {19, "Growth:Transitions:Orientation", 'R', 0, 0, -kMax, kMax, 0, 1, 12, "0-1,4-7,24,31", "", nullptr},
    {20, "Growth:Transitions:Curl", 'R', 0, 0, -kMax, kMax, 0, 1, 12, "0-1,4-7,24,31", "", nullptr},
    {21, "Growth:Transitions:Fold", 'R', 0, 0, -kMax, kMax, 0, 1, 12, "0-1,4-7,24,31", "", nullptr},
    {22, "Growth:Timing:Start %", 'R', 1, 0, 0, 1, 0, 1, 0, "1,4-7,24,31", "", nullptr},
    {23, "Growth:Timing:Style", 'E', 0, 0, 0, 1, 0, 0, 0, "5-7,24,31", "", "In place|Parent|Parent's start and end"},
    {24, "Growth:Timing:Offset", 'I', 0, 0, 0, kMax, 0, 1, 0, "1,4-7,24,31", "", nullptr},
    {25, "Growth:Transitions:Size", 'R', 1, 0, 0, 1, 0, 0, 12, "0,6-7,24,31", "", nullptr},
    {26, "Season:Start offset", 'R', 0, 0.05f, -0.25f, 0.25f, 0, 1, 0, "1,4-5,7,24", "", nullptr},
    {27, "Season:Time scale", 'R', 1, 0.05f, 0, 2, 0, 1, 0, "1,4-5,7,24", "", nullptr},
    {28, "Season:Curl", 'R', 0, 0, -kMax, kMax, 0, 1, 4, "0-1,4-5,7,24", "", nullptr},
    {29, "Season:Fold", 'R', 0, 0, -kMax, kMax, 0, 1, 4, "0-1,4-5,7,24", "", nullptr},
    {30, "Lightmap:Weight", 'R', 1, 0, 0, kMax, 0, 1, 0, "1,4-7,24", "", nullptr},
    {31, "Fins:Resolution:Mesh LOD offset", 'I', 0, 0, 0, 2.9f, -1, 1, 0, "1,5,7,24", "", nullptr},
    {32, "Fins:Resolution:Mesh LOD", 'R', 1, 0, 0, 1, -1, 0, 22, "0,6-7,24,30", "", nullptr},
    {33, "Collision:Style", 'E', 0, 0, 0, 1, -1, 0, 0, "5-7,24", "",
     "Everything|Ignore siblings|Knock out others only|Nothing"},
    {34, "Collision:Weight", 'R', 1, 0, 0, kMax, 0, 1, 0, "1,4-5,24", "", nullptr},
    {35, "Collision:Pivot threshold", 'R', 0.2f, 0, 0, 1, 0, 0, 0, "4-5,24", "", nullptr},
    {36, "Lighting:Match surface", 'R', 0, 0, 0, 1, 0, 1, 1, "0-1,4-7,24", "", nullptr},
    {37, "Dynamic LOD:Weight", 'R', 1, 0, 0, kMax, 1, 1, 0, "1,4-7,24", "0", nullptr},
    {38, "Dynamic LOD:Mesh index", 'R', 1, 0, 0, 1, -1, 0, 5, "0,3,24", "0", nullptr},
    {39, "Vertex Color:Red:Style", 'E', 1, 0, 0, 1, -1, 0, 0, "5-7,16,24", "", "Set|Offset from parent"},
    {40, "Vertex Color:Red:Value", 'R', 0, 0, -kMax, kMax, 2, 1, 1, "0-1,4-7,24", "", nullptr},
    {41, "Vertex Color:Green:Style", 'E', 1, 0, 0, 1, -1, 0, 0, "5-7,16,24", "", "Set|Offset from parent"},
    {42, "Vertex Color:Green:Value", 'R', 0, 0, -kMax, kMax, 2, 1, 1, "0-1,4-7,24", "", nullptr},
    {43, "Vertex Color:Blue:Style", 'E', 1, 0, 0, 1, -1, 0, 0, "5-7,16,24", "", "Set|Offset from parent"},
    {44, "Vertex Color:Blue:Value", 'R', 0, 0, -kMax, kMax, 2, 1, 1, "0-1,4-7,24", "", nullptr},
    {45, "Vertex Color:Mesh contribution", 'R', 0, 0, 0, 1, 2, 1, 1, "0-1,4-7,24", "", nullptr},
};
// This checks the number of rows, not their order. RegisterProperties reads kFinRows[i] by
// position and writes it into record i, so two swapped rows would compile and land in each other's
// records. Keep each row at the position its first column gives.
static_assert(sizeof(kFinRows) / sizeof(kFinRows[0]) == FinValue::COUNT, "one row per fin value");

// The registrars and the records each writes.
struct SRegistrar
{
    // Both ends are inclusive: {15, 15} is one record and {0, 3} is four.
    int nFirst, nLast;
};
// Together the ranges cover 0 to 45 once each. A new row needs a range here as well, or its record
// stays a default SPropertyRecord, which no compile-time check notices. The vectors are built
// during start-up, so RegisterProperties can rely on them only after this file's static objects
// are initialised.
const std::vector<std::vector<SRegistrar>> kRegistrars = {
    {{0, 3}, {31, 32}}, {{4, 6}},   {{7, 14}},  {{15, 15}, {36, 36}}, {{16, 16}}, {{17, 25}},
    {{26, 29}},         {{30, 30}}, {{33, 35}}, {{37, 38}},           {{39, 45}},
};

}  // namespace

// A format string: whoever prints it must supply one string for the %s.
const char* const CFinNode::kTemplateMismatchMessage =
    "<alert>[INTERNAL ERROR - %s]FinNode template does not have matching property order and property record "
    "vectors.\n";
const char* const CFinNode::kAttachFailedMessage = "1Failed to attach fin";

CFinNode::CFinNode() = default;

CFinNode::~CFinNode()
{
    m_pLods.reset();
    m_pGrowth.reset();
}

// A different value from m_classId in kFinKind below, so the two ids cannot be exchanged for one
// another.
LumTypeId CFinNode::GetTypeId() const
{
    return LumMakeTypeId(0xF64FBDD9u, 0x47EB8246u, 0x0F4A0698u, 0xCF80FCC4u);
}

// ---- Template ----

const std::array<int, FinValue::COUNT>& CFinNode::DisplayOrder()
{
    // Position is the place in the display, the value is the record index. Position 9 holds 12,
    // for example, so Deformation:Vertex:Amount comes before Deformation:Scale:X, which is record
    // 9. The list must stay a permutation of all the indices: std::array fills a missing last
    // entry with 0, which would silently repeat record 0 instead of failing to compile.
    static const std::array<int, FinValue::COUNT> s_order = {
        0,  1,  2,  3,  4,  5,  6,  7,  8,  12, 13, 14, 9,  10, 11, 15, 36, 16, 17, 25, 18, 19, 20,
        21, 23, 22, 24, 26, 27, 28, 29, 32, 31, 37, 38, 39, 40, 41, 42, 43, 44, 45, 33, 34, 35, 30};
    return s_order;
}

// Fills the kind's template from kFinRows by way of kRegistrars. Only a call that finds the
// records empty does anything, so repeated calls leave the existing template as it is.
void CFinNode::RegisterProperties()
{
    if (!Records().empty())
        return;
    // The order is the meaning: a row's seed column is an index into this list. Dynamic LOD:Weight
    // has seed 1 and so draws from the LOD seed, while the vertex color values have 2.
    SeedNames() = {"Random Seeds:Fins", "Random Seeds:LOD", "Random Seeds:Vertex colors"};
    // All records must exist before the loop, which assigns by index and does not grow the vector.
    Records().assign(FinValue::COUNT, SPropertyRecord());
    for (const std::vector<SRegistrar>& registrar : kRegistrars)
        for (const SRegistrar& range : registrar)
            for (int i = range.nFirst; i <= range.nLast; ++i)
            {
                DetailKinds::WriteRecord(Records()[static_cast<size_t>(i)], kFinRows[i]);
                // This has to follow WriteRecord, which starts from a fresh record and would wipe
                // an override index set earlier. Index 0 is the one that SetColumnOverride and
                // GetColumnOverride answer to.
                if (i == TYPE)
                    Records()[static_cast<size_t>(i)].m_nColumnOverrideIndex = 0;
            }
    CheckPropertyTemplate();
}

// ---- Values and curves ----

const SMeshAsset* CFinNode::FindMesh(int32_t nId) const
{
    // Callers must be ready for null, which is the result for a node without a model. The mesh
    // found is not handed over to the caller.
    CTreeModel* pModel = GetModel();
    if (pModel == nullptr)
        return nullptr;
    // The id -3 selects the model's default leaf mesh 0 and is caught here, before the asset
    // lookup that serves the other ids.
    if (nId == -3)
        return &pModel->GetDefaultLeafMesh(0);
    return pModel->GetAssets().GetMesh(nId);
}

// ---- Property rules and tabs ----

bool CFinNode::IsPropertyShown(LumProperty* pProperty)
{
    // No property counts as shown; the test also protects the GetName call below.
    if (pProperty == nullptr)
        return true;
    // Compared by pointer, so this hides just the node's own common property and not another one
    // that happens to have the same name.
    if (pProperty == GetCommonProperty(PROP_NUM_CHILDREN))
        return false;
    const std::string name = pProperty->GetName();
    // These records stay in the template and keep their values; they are merely left out of the
    // display.
    if (DetailKinds::NameHas(name, "Fins:Blend") || DetailKinds::NameHas(name, "Lightmap:"))
        return false;
    // The edit property is asked for only when the node has properties of its own, so the order of
    // the two conditions matters.
    if (HasNodeProperties() && pProperty == GetEditProperty(GROWTH_ORIENTATION_STYLE))
        return false;
    return true;
}

// The counterpart of IsPropertyShown for a property table passed in: the orientation style is
// recognised by its slot in vTable instead of by the node's edit property. The first bool is
// ignored. Keep the hidden names in step with IsPropertyShown when changing either.
bool CFinNode::GetPropertyState(LumProperty* pProperty, NodePropertyTable& vTable, bool, bool bVertexColors)
{
    if (pProperty == nullptr)
        return true;
    const std::string name = pProperty->GetName();
    if (!bVertexColors && DetailKinds::NameHas(name, "Vertex Color:"))
        return false;
    // The size test comes first because the table may be shorter than the fin's record list, even
    // empty.
    if (static_cast<size_t>(GROWTH_ORIENTATION_STYLE) < vTable.size() && vTable[GROWTH_ORIENTATION_STYLE] == pProperty)
        return false;
    return !DetailKinds::NameHas(name, "Fins:Blend") && !DetailKinds::NameHas(name, "Lightmap:");
}

void CFinNode::FillPropertyGroups(std::vector<SPropertyGroup>& vGroups, bool bGeneratorsEdited)
{
    // Emptied first so that filling the same list again does not pile up duplicate tabs.
    vGroups.clear();
    if (bGeneratorsEdited)
        AddPropertyGroup(vGroups, "Gen", "Generation:");
    // The prefix decides the tab, not the subject: "Fins:Resolution:Mesh LOD" starts with "Fins:"
    // and so belongs here instead of under LOD. Of the prefixes in kFinRows, only "Lightmap:" has
    // no tab, in line with the rules above that hide it. A row with a new prefix needs an entry in
    // one of these lists.
    AddPropertyGroup(vGroups, "Geometry", "Fins:|Orientation:|Lighting:|Deformation:");
    AddPropertyGroup(vGroups, "LOD", "Level of Detail:|Dynamic LOD:");
    AddPropertyGroup(vGroups, "Animation", "Wind|Growth");
    AddPropertyGroup(vGroups, "Material", "Season:|Vertex Color:");
    AddPropertyGroup(vGroups, "Collision", "Collision:");
}

void CFinNode::ResetLightmapValues()
{
    // The generator is the source of the value, so a node without one keeps the weight it has.
    if (m_pGenerator != nullptr)
        m_pGenerator->ApplyRecordToNode(this, LIGHTMAP_WEIGHT);
}

// ---- File data and choices ----

void CFinNode::SaveXml(LumMasterXMLInterface& xml)
{
    // AltOffset is written after the base's data and only when it is not 0. LoadXml takes 0 for a
    // missing entry, so leaving it out loses nothing.
    CNode::SaveXml(xml);
    if (m_aiAuxiliary[1] != 0)
        xml.WriteChildInt("AltOffset", m_aiAuxiliary[1]);
}

void CFinNode::LoadXml(LumMasterXMLInterface& xml)
{
    // Read before the node base's data, whose reading leaves the cursor where it ends.
    m_aiAuxiliary[1] = xml.ReadChildInt("AltOffset", 0);
    CNode::LoadXml(xml);
    // Comes last, once both the override and the base's data are in place, so that what is rebuilt
    // uses the loaded values.
    Invalidate();
}

// Column 0 is the fin's only override, the one saved as AltOffset. Other indices are ignored here
// and read back as 0. The value is just stored; this method does not invalidate the node.
void CFinNode::SetColumnOverride(int nIndex, int32_t nValue)
{
    if (nIndex == 0)
        m_aiAuxiliary[1] = nValue;
}

int32_t CFinNode::GetColumnOverride(int nIndex) const { return nIndex == 0 ? m_aiAuxiliary[1] : 0; }

// Slot 0 goes in as the underlying value and slot 1 as the override that SetColumnOverride or
// LoadXml stored.
int32_t CFinNode::GetResolvedAuxiliaryValue() const { return ResolveIntOverride(m_aiAuxiliary[0], m_aiAuxiliary[1]); }

// ---- Kind answers ----

bool CFinNode::NeedsCollisionRecompute() const
{
    // The numbers are positions in the option list of Collision:Style, counted from 0: 2 is "Knock
    // out others only" and 3 is "Nothing". Thus "Everything" (0) and "Ignore siblings" (1) answer
    // true. Reordering the options means changing this test.
    const int32_t s = GetEnumValue(COLLISION_STYLE);
    return s != 2 && s != 3;
}

// Measured on level 0's first skin, whatever further levels the node has.
float CFinNode::GetArea() const { return m_cLod0.m_cFirst.ComputeArea(); }

bool CFinNode::ClearGeometry()
{
    // Only level 0's first skin is reset; the records of the further levels are not touched.
    m_cLod0.m_cFirst.ResetCounts();
    return true;
}

void CFinNode::ApplyCollisionPass(void* pPassData, bool)
{
    // The cast is unchecked: the caller must pass a LeafCollisionPassMap or null, and null adds
    // nothing.
    if (pPassData != nullptr)
        AddToLeafCollision(*static_cast<LeafCollisionPassMap*>(pPassData));
}

// ---------------------------------------------------------------------------------------------
// The kind

namespace {
// One constant object per capability, defined ahead of kFinKind because it stores their addresses.
// They live as long as the program, so those pointers stay valid.
const TNodeLevels<CFinNode> kLevels{};
const TNodeGrowth<CFinNode> kGrowth{};
const TNodeCollisionPass<CFinNode> kCollisionPass{};
const TNodePropertyTables<CFinNode> kPropertyTables{};
const TNodeHandles<CFinNode> kHandles{};
const TNodeGeneratorEditing<CFinNode> kGeneratorEditing{};
// A fin's skin, which the collision pass empties, and its mesh.
const TNodeGeometry<CFinNode> kGeometry{};
const TNodeColumns<CFinNode> kColumns{};
// The collection meshes the node reads.
const TNodePasses<CFinNode> kPasses{};
// Designated initialisers must follow the order in which SNodeKind declares its members, so a new
// entry cannot go just anywhere. The collision pass appears twice, as the flag in m_uiFlags and as
// the m_pCollisionPass table; change them together.
constexpr SNodeKind kFinKind{
    .m_uiFileId = 12,
    .m_szTypeName = "Fin",
    .m_szClassName = "CFinNode",
    .m_szDisplayName = "Fin",
    .m_classId = LumMakeTypeId(0x35E2DCF1u, 0x4374972Bu, 0xBFD746A4u, 0x4A9604CBu),
    .m_pfnCreate = &CreateNodeOfKind<CFinNode>,
    .m_szIcon = "generator_fin.tga",
    .m_uiFlags = NODE_KIND_COLLISION_PASS,
    .m_pPropertyTables = &kPropertyTables,
    .m_pLevels = &kLevels,
    .m_pColumns = &kColumns,
    .m_pPasses = &kPasses,

    .m_pGrowth = &kGrowth,
    .m_pCollisionPass = &kCollisionPass,
    .m_pHandles = &kHandles,
    .m_pGeneratorEditing = &kGeneratorEditing,
    .m_pGeometry = &kGeometry,};
} // namespace

// Returns the one shared record by reference, in the form TDetailNode expects for its TDescriptor
// argument. As kFinKind is constexpr, it is ready even while other static objects are still being
// initialised.
const SNodeKind& FinKind()
{
    return kFinKind;
}
