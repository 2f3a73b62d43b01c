// The leaf-mesh node: construction and identity, values and curves, the property rules and
// tabs, the generator-property hooks, file data, choices and the small kind answers.
#include "dadedor/leaves/LeafMeshNode.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "dadedor/assets/Assets.h"
#include "dadedor/assets/MeshAsset.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/leaves/LeafValues.h"
#include "dadedor/node_core/NodeCapabilities.h"
#include "dadedor/node_core/NodeCollisionPass.h"
#include "dadedor/node_core/NodeColumns.h"
#include "dadedor/node_core/NodeGeneratorEditing.h"
#include "dadedor/node_core/NodeGeometry.h"
#include "dadedor/node_core/NodeGrowth.h"
#include "dadedor/node_core/NodeHandles.h"
#include "dadedor/node_core/NodeWind.h"
#include "dadedor/node_core/PropertyTableEdits.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/tree_model/TimelineSettings.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumBezierSpline.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "lumcommon_source/LumProperty.h"
#include "lumcommon_source/LumSysApp.h"

using namespace LeafMeshValue;

namespace {

// Ties the leaf mesh to the rest of the program: its identity, property tabs, preset values,
// collision answers and the record that describes its kind. Curve edits share one path: find the
// property in the table, change its value or profile, then call OnEdited so that it sees the
// finished state. The small queries answer from the node's current values and flags, so their
// results follow the last build or growth frame. The kind record at the end links to constant
// helper objects and is the same object for each leaf mesh node.
bool NameHas(const std::string& name, const char* psz) { return name.find(psz) != std::string::npos; }

using PropertyTableEdits::TableCurve;

void SetProfilePreset(CSplineProperty& p, int nPreset)
{
    // Has to come first, because the next line goes through the profile pointer.
    p.EnsureCurve();
    p.m_pProfileCurve->SetPreset(nPreset);
}

}  // namespace

// The growth code divides distances by the branch rate and multiplies leaf speed by the leaf rate.
// The end frame serves as the length, so a wobble runs up to that frame.
SLeafTimeline SLeafTimeline::From(const STimelineSettings& timeline)
{
    SLeafTimeline t;
    t.m_bGrowth = timeline.m_bGrowth;
    t.m_fDistanceUnit = timeline.m_fBranchRate;
    t.m_fSpeedUnit = timeline.m_fLeafRate;
    t.m_fLength = static_cast<float>(timeline.m_uiEndFrame);
    t.m_fNow = timeline.m_fGrowthFrame;
    return t;
}

// ---- Construction and identity ----

const char* const CLeafMeshNode::kAnchorOutOfBoundsMessage = "0[INTERNAL] Anchor index out of bounds";

CLeafMeshNode::CLeafMeshNode() = default;

// The explicit resets fix the order of release as weld, level records, growth, whatever order the
// members are declared in.
CLeafMeshNode::~CLeafMeshNode()
{
    m_pWeld.reset();
    m_pLodRecords.reset();
    m_pGrowth.reset();
}

// This id differs from the class id in the kind record, so the two cannot be used in place of each
// other.
LumTypeId CLeafMeshNode::GetTypeId() const
{
    return LumMakeTypeId(0xa094d086u, 0x4916ef8eu, 0xd2280393u, 0x49a51339u);
}

// The flag lives in the model flags, where a child leaf's ComputeGrowth reads it from its parent;
// hiding one leaf therefore hides those that grow on it.
void CLeafMeshNode::SetGrowthHidden(bool bHidden)
{
    if (bHidden)
        m_ucModelFlags |= MODEL_NOT_GROWN;
    else
        m_ucModelFlags &= static_cast<uint8_t>(~MODEL_NOT_GROWN);
}

// ---- Property rules and tabs ----

bool CLeafMeshNode::IsPropertyShown(LumProperty* pProperty) { return IsMeshLeafPropertyShown(pProperty, GROWTH_ORIENTATION_STYLE); }

// Answers false for a null property, for vertex colours when they are off, for the growth
// orientation style and for lightmap properties; other properties get true.
bool CLeafMeshNode::GetPropertyState(LumProperty* pProperty, NodePropertyTable& vTable, bool /*bHandDrawn*/,
                                     bool bVertexColors)
{
    if (pProperty == nullptr)
        return false;
    const std::string name = pProperty->GetName();
    if (!bVertexColors && NameHas(name, "Vertex Color:"))
        return false;
    // Compared by pointer, after the size check that guards against a shorter table. A null slot
    // cannot match, since null was turned away above.
    if (static_cast<size_t>(GROWTH_ORIENTATION_STYLE) < vTable.size() && pProperty == vTable[GROWTH_ORIENTATION_STYLE])
        return false;
    if (NameHas(name, "Lightmap:"))
        return false;
    return true;
}

// Replaces the list's contents. Each pattern string joins several name parts with a bar, and a
// part may appear under two tabs, as "Deformation:" does for Skin and Orientation.
void CLeafMeshNode::FillPropertyGroups(std::vector<SPropertyGroup>& vGroups, bool bGeneratorsEdited)
{
    vGroups.clear();
    if (bGeneratorsEdited)
        AddPropertyGroup(vGroups, "Gen", "Generation:");
    AddPropertyGroup(vGroups, "Skin", "Leaves:|Lighting:|Deformation:");
    AddPropertyGroup(vGroups, "Orientation", "Orientation:|Sensitivity:|Adjustments:|Deformation:");
    AddPropertyGroup(vGroups, "Lighting", "Lighting:|Material:|Lightmap");
    AddPropertyGroup(vGroups, "Material", "Season|Leaves:Type|Vertex Color:");
    AddPropertyGroup(vGroups, "LOD", "Dynamic LOD:");
    AddPropertyGroup(vGroups, "Animation", "Wind|Growth");
    AddPropertyGroup(vGroups, "Collision", "Collision:");
}

void CLeafMeshNode::GetPropertyGroups(std::vector<SPropertyGroup>& vGroups)
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    // Without an application object the generation tab is included, as it is for edit modes below
    // 4.
    FillPropertyGroups(vGroups, pApp == nullptr || pApp->GetEditMode() < 4);
}

void CLeafMeshNode::GetGeneratorPropertyGroups(std::vector<SPropertyGroup>& vGroups, NodePropertyTable&)
{
    GetPropertyGroups(vGroups);
}

// ---- Generator-property hooks ----

void CLeafMeshNode::ResetWindCurves(NodePropertyTable& vTable)
{
    // A table without this curve is left unchanged.
    if (CSplineProperty* p = TableCurve(vTable, WIND_SCALAR))
    {
        p->m_fValue = 1.0f;
        p->m_fVariance = 0.0f;
        ResetParentCurves(*p, 1);
        SetProfilePreset(*p, 6);
        p->OnEdited();
    }
}

void CLeafMeshNode::OnGeneratorProperties(NodePropertyTable& vTable, int nChoice, int /*nFlag*/)
{
    // Choice 1 passes 1 and any other choice passes 4. ComputeSlice also singles out wind group 1
    // when it picks the render-cache kind.
    ApplyWindGroup(vTable, nChoice, WIND_GROUP, nChoice == 1 ? 1 : 4);
}

// Overwrites the growth settings with a preset. The parent curves of the twelve listed properties
// are reset first, then values and profiles are set; properties absent from the table are skipped.
void CLeafMeshNode::ApplyGrowthWizard(NodePropertyTable& vTable, bool bReveal)
{
    for (int n : {GROWTH_SPEED_SCALE, GROWTH_SMOOTHING, GROWTH_SIZE, GROWTH_ORIENTATION, GROWTH_CURL, GROWTH_FOLD,
                  GROWTH_START, GROWTH_OFFSET, WOBBLE_AMOUNT, WOBBLE_FREQUENCY, SPEED_NOISE_AMOUNT,
                  SPEED_NOISE_FREQUENCY})
        if (CSplineProperty* p = TableCurve(vTable, n))
            ResetParentCurves(*p, 1);
    // Passing NaN keeps the current value or variance, and a negative profile number keeps the
    // current profile.
    const auto Set = [&](int n, float fValue, float fVariance, int nProfile) {
        CSplineProperty* p = TableCurve(vTable, n);
        if (p == nullptr)
            return;
        // NaN is the one value that does not equal itself. Compiler options that assume finite
        // math would defeat this test and write NaN into the property.
        if (fValue == fValue)
            p->m_fValue = fValue;
        if (fVariance == fVariance)
            p->m_fVariance = fVariance;
        if (nProfile >= 0)
            SetProfilePreset(*p, nProfile);
        p->OnEdited();
    };
    const float kKeep = std::nanf("");
    Set(GROWTH_SPEED_SCALE, 0.75f, 0.25f, 12);
    Set(GROWTH_SMOOTHING, 0.2f, kKeep, -1);
    // Reveal selects style 0, in which the leaf starts once the parent has reached its place.
    // Style 1 instead carries the leaf along behind the parent's growing end.
    if (static_cast<size_t>(GROWTH_STYLE) < vTable.size() && vTable[GROWTH_STYLE] != nullptr)
        vTable[GROWTH_STYLE]->SetInt(bReveal ? 0 : 1);
    Set(GROWTH_START, 0.1f, 0.05f, -1);
    Set(GROWTH_SIZE, kKeep, kKeep, 12);
    Set(GROWTH_ORIENTATION, 1.0f, kKeep, 12);
    // Both profiles fall from 1 to 0, so the offset is strongest at the start and gone when the
    // leaf is grown: curl begins at -0.5 and ends at 0.
    for (const auto& entry : {std::make_pair(int(GROWTH_CURL), -0.5f), std::make_pair(int(GROWTH_FOLD), -0.25f)})
    {
        CSplineProperty* p = TableCurve(vTable, entry.first);
        if (p == nullptr)
            continue;
        p->m_fValue = entry.second;
        p->EnsureCurve();
        // The old profile is reset first so that the two points added next define the new one.
        p->m_pProfileCurve->Reset();
        p->m_pProfileCurve->AddControlPoint(LumVector2{0.0f, 1.0f}, LumVector2{1.0f, -1.0f}, 0.45f);
        p->m_pProfileCurve->AddControlPoint(LumVector2{1.0f, 0.0f}, LumVector2{1.0f, -1.0f}, 0.45f);
        p->OnEdited();
    }
    Set(GROWTH_OFFSET, 10.0f, 10.0f, -1);
    Set(WOBBLE_AMOUNT, 0.1f, 0.05f, 7);
    Set(WOBBLE_FREQUENCY, 2.0f, kKeep, -1);
    Set(SPEED_NOISE_AMOUNT, 0.5f, 0.1f, 7);
    Set(SPEED_NOISE_FREQUENCY, 5.0f, kKeep, -1);
}

// ---- File data ----

// ---- Choices ----

void CLeafMeshNode::AddMaterialIds(std::set<int32_t>& setIds) const
{
    // Ids of 0 or less name no material to collect. The set keeps a single entry when front and
    // back share an id.
    if (m_nMaterialId > 0)
        setIds.insert(m_nMaterialId);
    // The back id counts only while a second skin is in use, because BuildGeometry fills it in
    // even for one-sided leaves.
    if ((m_ucLeafFlags & LEAF_SECOND_SKIN) != 0 && m_nBackMaterialId > 0)
        setIds.insert(m_nBackMaterialId);
}

void CLeafMeshNode::EvaluateSeason(float& fSeason, bool& bDropped) const
{
    bool bGone = false;
    fSeason = ComputeSeasonState(bDropped, bGone);
    // The dropped answer is always false here, so a caller learns only the season time; the fallen
    // state is kept in the leaf flags.
    bDropped = false;
}

// ---- Kind answers ----

void CLeafMeshNode::GetBoundingSphere(LumVector3& vecCentre, float& fRadius) const
{
    vecCentre = m_vecLeafPosition;
    // A size of 3 gives a radius of 1. During growth the sphere follows the part-grown leaf,
    // because ComputeGrowth overwrites both position and size.
    fRadius = m_fSize / 3.0f;
}

bool CLeafMeshNode::CanBeKnockedOut() const
{
    const int32_t s = GetEnumValue(COLLISION_STYLE);
    return s != LEAF_COLLIDE_KNOCK_OUT_OTHERS_ONLY && s != LEAF_COLLIDE_NOTHING;
}

// Empties the first skin by its counts; the return value is the node's own setting for removing
// descendants.
bool CLeafMeshNode::ClearGeometry()
{
    m_sLod0.m_cFirst.ResetCounts();
    return GetBoolValue(COLLISION_REMOVE_DESCENDANTS);
}

// Marks this node first and then, if the setting asks for it, passes the mark to each child
// through the child's own collision pass, which can carry it further down.
void CLeafMeshNode::MarkCollisionChanged()
{
    NoteCollisionChanged();
    if (!GetBoolValue(COLLISION_REMOVE_DESCENDANTS))
        return;
    for (LumDisplayObject* pChild : GetChildList())
        if (pChild != nullptr && pChild->IsNode())
        {
            CNode& child = *static_cast<CNode*>(pChild);
            CollisionPassOrDefault(child).MarkCollisionChanged(child);
        }
}

// The maximum is both input and output, so the caller must give it a starting value; it never
// shrinks. A node that is hidden, deleted or without a valid position ends the walk, and its
// children are not visited.
void CLeafMeshNode::GrowMaxExtent(float& fMaximum)
{
    if (!HasValidPosition() || IsHidden() || IsDeleted())
        return;
    const LumBoundingBox& box = GetBoundingBox();
    if (box.IsValid())
    {
        const LumVector3 e = box.GetExtent();
        // The largest side counts whatever its sign: an extent of (2, -5, 3) raises a maximum of 4
        // to 5.
        fMaximum = std::max(fMaximum, std::max(std::fabs(e.x), std::max(std::fabs(e.y), std::fabs(e.z))));
    }
    for (LumDisplayObject* pChild : GetChildList())
        if (pChild != nullptr && pChild->IsNode())
            if (auto* pLeaf = dynamic_cast<CLeafMeshNode*>(pChild))
                pLeaf->GrowMaxExtent(fMaximum);
}

// ---------------------------------------------------------------------------------------------
// The kind

namespace {
// An editable leaf mesh gives the sphere around its leaf.
class CLeafMeshCollision final : public CNodeCollision
{
public:
    // A leaf mesh offers no capsule; the outputs stay as they were.
    bool GetCapsule(const CNode&, float, LumVector3&, float&, LumVector3&) const override { return false; }
    bool GetSphere(const CNode& node, LumVector3& vecCentre, float& fRadius) const override
    {
        // The outputs are left untouched for a node that cannot be edited, so a caller has to
        // check the result first.
        if (!node.IsEditable(false))
            return false;
        // The cast relies on this object being reached through the leaf mesh kind, whose nodes are
        // of this class.
        static_cast<const CLeafMeshNode&>(node).GetBoundingSphere(vecCentre, fRadius);
        return true;
    }
};

// These objects are declared before the kind record because it takes their addresses. They last as
// long as the program, so the record's pointers need no owner.
const CLeafMeshCollision kCollision{};
const TNodeLevels<CLeafMeshNode> kLevels{};
const TNodeGeneratorEditing<CLeafMeshNode> kGeneratorEditing{};
const TNodeColumns<CLeafMeshNode> kColumns{};
const TNodeChildren<CLeafMeshNode> kChildren{};
// A leaf mesh answers its children's wind lock and colour at its anchors.
const TNodeWind<CLeafMeshNode> kWind{};
const TNodeGrowth<CLeafMeshNode> kGrowth{};
// A leaf mesh the solve removed stays removed in growth frames, with its descendants.
const TNodeCollisionPass<CLeafMeshNode> kCollisionPass{};
const TNodePropertyTables<CLeafMeshNode> kPropertyTables{};
const TNodeHandles<CLeafMeshNode> kHandles{};
// A mesh leaf's skins.
const TNodeGeometry<CLeafMeshNode> kGeometry{};
// A constant expression, built from the addresses of static objects, so it needs no start-up code
// and can be used while other static objects are being constructed.
constexpr SNodeKind kLeafMeshKind{
    .m_uiFileId = 8,
    .m_szTypeName = "Leaf Mesh",
    .m_szClassName = "CLeafMeshNode",
    .m_szDisplayName = "Leaf Mesh",
    .m_classId = LumMakeTypeId(0x672D2537u, 0x48D4F701u, 0xDC4F08A6u, 0x9FCF9FC7u),
    .m_pfnCreate = &CreateNodeOfKind<CLeafMeshNode>,
    .m_szIcon = "generator_leaf_mesh.tga",
    .m_uiFlags = NODE_KIND_TAKES_CHILDREN | NODE_KIND_LEAVES | NODE_KIND_COLLISION_PASS,
    .m_pPropertyTables = &kPropertyTables,
    .m_pCollision = &kCollision,
    .m_pLevels = &kLevels,
    .m_pColumns = &kColumns,
    .m_pChildren = &kChildren,
    .m_pWind = &kWind,
    .m_pGrowth = &kGrowth,
    .m_pCollisionPass = &kCollisionPass,
    .m_pHandles = &kHandles,
    .m_pGeneratorEditing = &kGeneratorEditing,
    .m_pGeometry = &kGeometry,
};
} // namespace

// Gives the kind without needing a node, and returns the same object as GetKind, so the two can be
// compared by address.
const SNodeKind& LeafMeshKind()
{
    return kLeafMeshKind;
}

const SNodeKind& CLeafMeshNode::GetKind() const
{
    return kLeafMeshKind;
}
