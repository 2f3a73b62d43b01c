// The branch-mesh node: construction and identity, the property template, values and curves,
// the property rules and tabs, file data and the output to render caches and export.
#include "dadedor/node_core/NodeColumns.h"
#include "dadedor/node_core/NodeGeneratorEditing.h"
#include "dadedor/node_core/NodeHandles.h"
#include "dadedor/node_core/NodePasses.h"
#include "dadedor/surfaces/BranchMeshNode.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "dadedor/assets/Assets.h"
#include "dadedor/assets/MeshAsset.h"
#include "dadedor/details/DetailCommon.h"
#include "dadedor/details/NodeExport.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generators/ReadyToCompute.h"
#include "dadedor/node_core/NodeBones.h"
#include "dadedor/node_core/NodeCapabilities.h"
#include "dadedor/node_core/NodeGeometry.h"
#include "dadedor/node_core/NodeWind.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/tree_geometry/GeometryChunk.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "dadedor/tree_model/RenderKinds.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumBezierSpline.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "lumcommon_source/LumProperty.h"
#include "lumcommon_source/LumSysApp.h"

using namespace BranchMeshValue;
using DetailKinds::SPropertyRow;

namespace {

// FLT_MAX serves as the open end of a range: a row from -kMax to kMax puts no practical limit on
// its value, while a row from 0 to kMax only rules out negative ones. It is finite, so ordinary
// comparisons against it still work.
constexpr float kMax = FLT_MAX;

// Seeds: 0 Geometry, 1 LOD, 2 Vertex colors. Flags as for the other mesh kinds: 1 a parent
// curve, 0 a profile curve, 4-5 a value with variance, 6 a node edit invalidates the node, 7
// the geometry, 16 re-adjusts the property states, 24 saved.
const SPropertyRow kRows[] = {
    {0, "Mesh:Material", 'M', 0, 0, 0, 1, 0, 0, 0, "5-9,24", "2", nullptr},
    {1, "Mesh:Scale", 'R', 1, 0, -kMax, kMax, 0, 1, 0, "1,4-7,24", "", nullptr},
    {2, "Lightmap:Weight", 'R', 1, 0, 0, kMax, 0, 1, 9, "0-1,4-7,24", "", nullptr},
    {3, "Deformation:Start:Absolute", 'R', 0, 0, -kMax, kMax, 0, 1, 0, "1,4-7,24", "", nullptr},
    {4, "Deformation:Start:+ % of parent", 'R', 0, 0, -kMax, kMax, 0, 1, 0, "1,4-7,24", "", nullptr},
    {5, "Mesh:Use actual size", 'B', 1, 0, 0, 1, -1, 0, 0, "5-7,16,24", "", nullptr},
    {6, "Mesh:+ % of parent", 'R', 0, 0, -kMax, kMax, 0, 1, 0, "1,4-7,24", "", nullptr},
    {7, "Orientation:Rotate:X", 'R', 0, 0, -kMax, kMax, 0, 1, 0, "1,4-7,24", "", nullptr},
    {8, "Orientation:Rotate:Y", 'R', 0, 0, -kMax, kMax, 0, 1, 0, "1,4-7,24", "", nullptr},
    {9, "Orientation:Rotate:Z", 'R', 0, 0, -kMax, kMax, 0, 1, 0, "1,4-7,24", "", nullptr},
    {10, "Weld:Enabled", 'B', 0, 0, 0, 1, -1, 0, 0, "5-7,16,24", "", nullptr},
    {11, "Weld:Start", 'R', 0.5f, 0, -kMax, kMax, 0, 1, 0, "1,4-7,24", "", nullptr},
    {12, "Weld:Distance", 'R', 0.5f, 0, 0, kMax, 0, 1, 1, "0-1,4-7,24", "", nullptr},
    {13, "Weld:Clearance", 'R', 0.1f, 0, 0, kMax, 0, 1, 1, "0-1,4-7,24", "", nullptr},
    {14, "Weld:Geometry:Segments", 'I', 1, 0, 1, 15, 0, 0, 1, "0,4-7,24", "", nullptr},
    {15, "Weld:Geometry:Spread", 'R', 0.1f, 0, 0, kMax, 0, 0, 5, "0,4-7,24", "", nullptr},
    {16, "Weld:Geometry:Spacing", 'R', 0.1f, 0, 0, 1, 0, 0, 5, "0,4-7,24", "", nullptr},
    {17, "Weld:Geometry:Stretch", 'R', 0.1f, 0, 0, 1, 0, 0, 5, "0,4-7,24", "", nullptr},
    {18, "Weld:Geometry:Shift", 'R', 0.1f, 0, 0, 1, 0, 0, 5, "0,4-7,24", "", nullptr},
    {19, "Mesh:Adjust size for group", 'B', 1, 0, 0, 1, -1, 0, 0, "5-7,16,24", "", nullptr},
    {20, "Mesh:Group size scale", 'R', 0, 0, -kMax, kMax, 0, 0, 4, "0,6-7,24", "", nullptr},
    {21, "Deformation:Radial scale", 'R', 1, 0, 0, kMax, 0, 1, 0, "1,4-7,24", "", nullptr},
    {22, "Dynamic LOD:Treat as", 'E', 0, 0, 0, 1, -1, 0, 0, "5-7,16,24", "", "Branches|Leaves|Fronds|Decorators"},
    {23, "Dynamic LOD:Weight", 'R', 1, 0, 0, kMax, 1, 1, 0, "1,4-7,24", "", nullptr},
    {24, "Dynamic LOD:Mesh index", 'R', 1, 0, 0, 1, -1, 0, 5, "0,3,24", "", nullptr},
    {25, "Mesh:Resolution:Mesh LOD offset", 'I', 0, 0, -2.4f, 2.4f, -1, 1, 0, "1,5,7,24", "", nullptr},
    {26, "Mesh:Resolution:Mesh LOD", 'R', 1, 0, 0, 1, -1, 0, 22, "0,6-7,24,30", "", nullptr},
    {27, "Vertex Color:Red:Style", 'E', 1, 0, 0, 1, -1, 0, 0, "5-7,16,24", "", "Set|Offset from parent"},
    {28, "Vertex Color:Red:Value", 'R', 0, 0, -kMax, kMax, 2, 1, 1, "0-1,4-7,24", "", nullptr},
    {29, "Vertex Color:Green:Style", 'E', 1, 0, 0, 1, -1, 0, 0, "5-7,16,24", "", "Set|Offset from parent"},
    {30, "Vertex Color:Green:Value", 'R', 0, 0, -kMax, kMax, 2, 1, 1, "0-1,4-7,24", "", nullptr},
    {31, "Vertex Color:Blue:Style", 'E', 1, 0, 0, 1, -1, 0, 0, "5-7,16,24", "", "Set|Offset from parent"},
    {32, "Vertex Color:Blue:Value", 'R', 0, 0, -kMax, kMax, 2, 1, 1, "0-1,4-7,24", "", nullptr},
    {33, "Vertex Color:Hidden Green:Value", 'R', 0.5f, 0.5f, 0, 1, 2, 1, 0, "1,4-7,24", "", nullptr},
    {34, "Weld:Keep", 'B', 1, 0, 0, 1, -1, 0, 0, "5-7,16,24", "", nullptr},
    {35, "Deformation:Lock to parent", 'B', 1, 0, 0, 1, -1, 0, 0, "5-7,16,24", "", nullptr},
};
// This compares counts only. A row added without its enum value, or the reverse, stops the build,
// but two swapped rows still compile. The first column therefore has to keep running from 0 to 35
// in step with the value indices, because the code elsewhere picks properties by those indices.
static_assert(sizeof(kRows) / sizeof(kRows[0]) == BranchMeshValue::COUNT, "one row per branch-mesh value");

}  // namespace

// The text holds one %s, so whatever formats it has to supply exactly one string.
const char* const CBranchMeshNode::kTemplateMismatchMessage =
    "<alert>[INTERNAL ERROR - %s]BranchMeshNode template does not have matching property order and property "
    "record vectors.\n";
const char* const CBranchMeshNode::kNoMeshMessage = "1Must have a valid mesh associated with the assigned material.";
const char* const CBranchMeshNode::kSeasonMessage = "1No material passed the season test.";
const char* const CBranchMeshNode::kAnchorMessage = "0[INTERNAL] Anchor index out of bounds";
// The four weld texts cover two causes, discs or rings that miss the mesh and a mesh too wide near
// the parent, each in a form for a kept mesh and one for a removed mesh. A change to the advice in
// one form belongs in its partner too.
const char* const CBranchMeshNode::kWeldRingsKept =
    "1Weld failed. Make sure the \"Start\" and \"Distance\" values push both rings onto the mesh geometry.";
const char* const CBranchMeshNode::kWeldRingsRemoved =
    "0Weld failed, mesh removed. Make sure the \"Start\" and \"Distance\" values push both rings onto the mesh "
    "geometry.";
const char* const CBranchMeshNode::kWeldNarrowKept =
    "1Weld failed. Make sure the mesh is narrow enough near the parent and that both weld discs cut through the "
    "mesh.";
const char* const CBranchMeshNode::kWeldNarrowRemoved =
    "0Weld failed, mesh removed. Make sure the mesh is narrow enough near the parent and that both weld discs cut "
    "through the mesh.";

CBranchMeshNode::CBranchMeshNode() = default;

CBranchMeshNode::~CBranchMeshNode() = default;

// The four words are the GUID's sixteen bytes read as little-endian 32-bit values, which is why
// the later groups look shuffled. D296 and 4275 join as 0x4275D296, and the bytes 96 E4 AB 9E
// become 0x9EABE496. A changed digit gives the type another identity.
LumTypeId CBranchMeshNode::GetTypeId() const
{
    // {1BF46C60-D296-4275-96E4-AB9EE2830665}
    return LumMakeTypeId(0x1BF46C60u, 0x4275D296u, 0x9EABE496u, 0x650683E2u);
}

// Lists value indices in the order they are to be shown, separately from the index order of kRows,
// so a property can move in the display without its index changing. Mesh:Use actual size, index 5,
// comes second, and Lightmap:Weight, index 2, comes last.
const std::array<int, BranchMeshValue::COUNT>& CBranchMeshNode::DisplayOrder()
{
    // Each index from 0 to 35 has to appear exactly once. The array size does not enforce this:
    // with an entry missing the array still compiles and its tail is filled with 0, which would
    // list Mesh:Material a second time.
    static const std::array<int, BranchMeshValue::COUNT> s_order = {
        0,  5,  1,  6,  19, 20, 26, 25, 7,  8,  9,  35, 3,  4,  21, 10, 34, 11,
        12, 13, 14, 15, 16, 17, 18, 22, 23, 24, 27, 28, 29, 30, 31, 32, 33, 2};
    return s_order;
}

void CBranchMeshNode::RegisterProperties()
{
    // The three seed names stand in the order of the seed numbers used by the rows: the second
    // one, LOD, is seed 1, which Dynamic LOD:Weight names. Reordering them would attach the values
    // to other seeds. The template check runs only when FillTemplate returns true.
    if (DetailKinds::FillTemplate(Records(), SeedNames(),
                                  {"Random Seeds:Geometry", "Random Seeds:LOD", "Random Seeds:Vertex colors"}, COUNT,
                                  kRows, MATERIAL))
        CheckPropertyTemplate();
}

// ---- Values and curves ----

const SMeshAsset* CBranchMeshNode::FindMesh(int32_t nId) const
{
    // Ids of 0 and below mean that no mesh is assigned, so they return null without asking the
    // model's assets. A node outside a model gets the same answer, and callers have to test for
    // null.
    CTreeModel* pModel = GetModel();
    if (pModel == nullptr || nId <= 0)
        return nullptr;
    return pModel->GetAssets().GetMesh(nId);
}

// ---- Property rules and tabs ----

bool CBranchMeshNode::IsPropertyShown(LumProperty* pProperty)
{
    // The vertex colours only while the model computes them.
    const CTreeModel* pModel = GetModel();
    // A node without a model counts as one that does not compute vertex colours, so these
    // properties are hidden there too. A null property skips the name test and is left to the
    // shared rule below.
    if (pProperty != nullptr && DetailKinds::NameHas(pProperty->GetName(), "Vertex Color:") &&
        (pModel == nullptr || !pModel->GetComputeVertexColors()))
        return false;
    return DetailKinds::IsDetailPropertyShown(*this, pProperty);
}

// Besides answering for one property, this sets the enabled state of two others in the table, so
// it is not a pure query. The name tests come first: a call that returns early for a null
// property, a vertex colour or a Forces: name leaves those two untouched.
bool CBranchMeshNode::GetPropertyState(LumProperty* pProperty, NodePropertyTable& vTable, bool, bool bVertexColors)
{
    if (pProperty == nullptr)
        return true;
    const std::string name = pProperty->GetName();
    if (!bVertexColors && DetailKinds::NameHas(name, "Vertex Color:"))
        return false;
    if (DetailKinds::NameHas(name, "Forces:"))
        return false;
    // Scale and the size relative to the parent can be edited only while the node has no host. The
    // state is set both ways, so losing the host enables them again. A table that is too short or
    // has empty slots is tolerated.
    for (int nIndex : {SCALE, SIZE_RELATIVE})
        if (static_cast<size_t>(nIndex) < vTable.size() && vTable[nIndex] != nullptr)
            vTable[nIndex]->SetEnabled(m_pHost == nullptr);
    return !DetailKinds::NameHas(name, "Lightmap:");
}

void CBranchMeshNode::GetPropertyGroups(std::vector<SPropertyGroup>& vGroups)
{
    // The prefixes repeat the part before the first colon in the kRows names, with a bar between
    // alternatives. A row that starts a new group needs its prefix added here, or no tab's list
    // names it.
    static const DetailKinds::SPropertyTab kTabs[] = {{"Mesh", "Mesh:|Lightmap:|Deformation:|Orientation:"},
                                                      {"Weld", "Weld:"},
                                                      {"Material", "Material:|Vertex Color:"},
                                                      {"LOD", "Dynamic LOD:"}};
    DetailKinds::FillPropertyTabs(vGroups, DetailKinds::AreGeneratorsEdited(), kTabs);
}

void CBranchMeshNode::LoadXml(LumMasterXMLInterface& xml)
{
    CNode::LoadXml(xml);
    // Invalidation comes after the base class has read the data, so it applies to the loaded
    // values and not to the ones they replace.
    Invalidate();
}

void CBranchMeshNode::SetColumnOverride(int nIndex, int32_t nValue)
{
    // Column 0 is the only one this kind stores, in slot 1 of the class values; other columns are
    // ignored. GetColumnOverride reads the same slot and returns 0 for other columns, so the two
    // have to change together.
    if (nIndex == 0)
        m_aiClassValues[1] = nValue;
}

int32_t CBranchMeshNode::GetColumnOverride(int nIndex) const
{
    return nIndex == 0 ? m_aiClassValues[1] : 0;
}

// The length is the longest side of the axis-aligned bounding box, not a distance along the mesh:
// a box from (0, 0, 0) to (2, 5, 3) gives 5.
float CBranchMeshNode::GetLength() const
{
    const LumBoundingBox& box = GetBoundingBox();
    const LumVector3 e = box.m_vecMax - box.m_vecMin;
    // Written as a negated test so that NaN extents fail it as well. They and an inverted box,
    // with its minimum above its maximum, give 0 instead of a meaningless length.
    if (!(e.x >= 0.0f && e.y >= 0.0f && e.z >= 0.0f))
        return 0.0f;
    return std::max(e.x, std::max(e.y, e.z));
}

bool CBranchMeshNode::AcceptsPass(int nPass) const { return IsReadyToCompute(*this, nPass); }

// ---- Output ----

SThreeSkinLod* CBranchMeshNode::GetLodRecord(int nLevel)
{
    // Level 0 is stored in the node itself and the further levels come from m_pLods. The result
    // can be null, which the callers here test before they touch the record.
    return FindThreeSkinLevel(m_cLod0, m_pLods, nLevel);
}

const SThreeSkinLod* CBranchMeshNode::GetLodRecord(int nLevel) const
{
    // The cast only lets both overloads share one lookup; the record goes back out as const.
    return const_cast<CBranchMeshNode*>(this)->GetLodRecord(nLevel);
}

void CBranchMeshNode::BuildLodGeometry(int nLod, std::vector<CNodeSkin*>& vOut)
{
    const SThreeSkinLod* pRecord = GetLodRecord(nLod);
    if (pRecord == nullptr || DetailKinds::IsHiddenOrGone(*this, true) || !HasValidPosition() || pRecord->IsSkipped())
        return;
    // The pointers handed out refer to skins inside the node's own record, so they are valid only
    // as long as that record is. Empty skins are left out here, whereas CollectSkins passes both
    // on regardless.
    for (int k = 0; k < 2; ++k)
        if (pRecord->m_acSkins[k].m_uiNumIndices > 0)
            vOut.push_back(const_cast<CNodeSkin*>(&pRecord->m_acSkins[k]));
}

void CBranchMeshNode::UpdateMaterials()
{
    // Runs inside the parallel compute: the hand-off waits for the level's finish, which visits
    // the nodes one at a time in level order.
    m_bCollectionPending = true;
    // The request only asks for the later call; the flag set above is what makes FinishLevel act
    // when it comes.
    RequestLevelEnd();
}

void CBranchMeshNode::FinishLevel()
{
    if (!m_bCollectionPending)
        return;
    // Cleared before the conditions are tested, so a node that is skipped, has no valid position
    // or has no triangles does not stay pending. A second call without a new UpdateMaterials does
    // nothing, which keeps the skin from being added twice.
    m_bCollectionPending = false;
    if (!m_cLod0.IsSkipped() && HasValidPosition() && m_cLod0.m_acSkins[0].m_uiNumIndices > 0)
        AddSkinToCollections(&m_cLod0.m_acSkins[0], m_vecPosition, 0, false);
}

void CBranchMeshNode::GetReadCollectionIds(std::vector<int32_t>& vIds) const { GetGeneratorCollectionIds(vIds); }

void CBranchMeshNode::ComputeSlice(int nLod, int nRow, int nSlice, int nSliceCount)
{
    SThreeSkinLod* pRecord = GetLodRecord(nLod);
    if (m_pGenerator == nullptr || pRecord == nullptr || DetailKinds::IsHiddenOrGone(*this, true) || !HasValidPosition() ||
        pRecord->IsSkipped())
        return;
    // Rows are dealt out to the slices by remainder: with 4 slices, row 6 belongs to slice 2
    // alone, so no two slices handle the same row. The count is tested first because a remainder
    // by zero is undefined.
    if (nSliceCount <= 0 || nRow % nSliceCount != nSlice)
        return;
    // A negative material id becomes 0 before the conversion; cast directly, -1 would turn into
    // 4294967295.
    const uint32_t uiMaterial = static_cast<uint32_t>(std::max(m_nMaterialId, 0));
    for (int k = 0; k < 2; ++k)
    {
        CNodeSkin& skin = pRecord->m_acSkins[k];
        // Both skins get the bounds of the whole node, not of their own vertices, and get them
        // before they are handed to the render cache.
        skin.SetBounds(GetBoundingBox());
        // Only level 0 has triangles taken out (weld, stitch).
        const int32_t nRemoved = k == 0 && nLod == 0 ? m_nRemovedTriangles : 0;
        m_pGenerator->FindOrCreateRenderCacheEntry(GeometryKind::BRANCH, nRow, GetMaterialValueIndex(), nLod, nSlice,
                                                   uiMaterial, &skin, 0, 0, nRemoved);
    }
}

void CBranchMeshNode::CollectSkins(std::vector<CNodeSkin*>& vSkins)
{
    if (DetailKinds::IsHiddenOrGone(*this, true) || m_cLod0.IsSkipped())
        return;
    // Only level 0 is collected, and either skin may be empty, so the receiver has to cope with a
    // skin that has no triangles. Unlike the other output methods, this one does not ask for a
    // valid position.
    vSkins.push_back(&m_cLod0.m_acSkins[0]);
    vSkins.push_back(&m_cLod0.m_acSkins[1]);
}

void CBranchMeshNode::AddToExportGeometry(CTreeGeometry& geometry)
{
    SThreeSkinLod* pRecord = GetLodRecord(geometry.m_Settings.m_nCurrentLod);
    // The level comes from the export settings and may have no record here. The null test has to
    // stay ahead of IsSkipped, which reads through the pointer.
    if (!IsNodeExported(*this, geometry.m_Settings) || pRecord == nullptr || pRecord->IsSkipped() ||
        !HasValidPosition())
        return;
    const CNode* pParent = GetParentNode();
    for (int k = 0; k < 2; ++k)
    {
        CNodeSkin& skin = pRecord->m_acSkins[k];
        if (skin.m_uiNumIndices == 0)
            continue;
        // Bone ids: along the host at each vertex's spine fraction, else the parent's at the node.
        for (uint32_t i = 0; i < skin.m_uiNumVertices; ++i)
        {
            int32_t nBone = 0;
            // The host takes precedence over the parent. With a host the bone can differ from
            // vertex to vertex; with only a parent, every vertex asks at the same start position.
            // With neither, the bone id stays 0.
            if (m_pHost != nullptr)
                nBone = BoneIdAt(*reinterpret_cast<const CNode*>(m_pHost), skin.m_pSideRecords[i].m_fBoneSource,
                                                                              GetSeedId());
            else if (pParent != nullptr)
                nBone = BoneIdAt(*pParent, GetClampedStartPercent(), GetSeedId());
            // The id is written into the node's own skin, not into a copy, so each export
            // overwrites what the previous one left. This happens before the chunk is made from
            // the skin.
            skin.m_pSideRecords[i].m_nBoneId = nBone;
        }
        SGeometryChunk chunk = MakeNodeChunk(*this, LIGHTMAP_WEIGHT, kExportBranch, k, skin, m_nMaterialId);
        chunk.m_nMeshAssetId = m_nMeshId;
        const int nLevel = geometry.m_Settings.m_nCurrentLod;
        // Level 0 has its own mesh row, while the list starts at level 1: level 2 reads entry 1.
        // The list has to hold an entry for every further level that has a record.
        chunk.m_nMeshLod = nLevel == 0 ? m_nMeshRow : m_vLodRows[static_cast<size_t>(nLevel - 1)];
        geometry.AddChunk(chunk);
    }
}

// ---------------------------------------------------------------------------------------------
// The kind

namespace {
// These tables are shared by all nodes of the kind. They have to stay at namespace scope, because
// the constexpr record below stores their addresses, and only objects with static storage have
// addresses usable in a constant expression.
const TNodeLevels<CBranchMeshNode> kLevels{};
const TNodeGeneratorEditing<CBranchMeshNode> kGeneratorEditing{};
const TNodeColumns<CBranchMeshNode> kColumns{};
const TNodePasses<CBranchMeshNode> kPasses{};
const TNodeChildren<CBranchMeshNode> kChildren{};
const TNodeWind<CBranchMeshNode> kWind{};
const TNodePropertyTables<CBranchMeshNode> kPropertyTables{};
// No handles of its own, but the manipulator keeps a branch mesh among its targets.
const TNodeHandles<CBranchMeshNode, 0> kHandles{};
// A branch mesh's skins, its mesh and the skin pair a stitch joins.
const TNodeGeometry<CBranchMeshNode> kGeometry{};
// Designated initialisers have to follow the order in which SNodeKind declares its members, so a
// new entry goes at its declared place and not simply at the end.
constexpr SNodeKind kBranchMeshKind{
    .m_uiFileId = 15,
    .m_szTypeName = "BranchMesh",
    .m_szClassName = "CBranchMeshNode",
    .m_szDisplayName = "Mesh",
    .m_classId = DetailKinds::MeshClassId(),
    .m_pfnCreate = &CreateNodeOfKind<CBranchMeshNode>,
    .m_szIcon = "generator_branch_mesh_node.tga",
    .m_uiFlags = NODE_KIND_TAKES_CHILDREN | NODE_KIND_BETA | NODE_KIND_MESH_SURFACE | NODE_KIND_SELECTION_ANCHOR,
    .m_pPropertyTables = &kPropertyTables,
    .m_pLevels = &kLevels,
    .m_pColumns = &kColumns,
    .m_pPasses = &kPasses,
    .m_pChildren = &kChildren,
    .m_pWind = &kWind,
    .m_pHandles = &kHandles,
    .m_pGeneratorEditing = &kGeneratorEditing,
    .m_pGeometry = &kGeometry,
};
} // namespace

const SNodeKind& BranchMeshKind()
{
    return kBranchMeshKind;
}

const SNodeKind& CBranchMeshNode::GetKind() const
{
    // This is the same object that BranchMeshKind returns, so a node's kind can be recognised by
    // comparing addresses.
    return kBranchMeshKind;
}
