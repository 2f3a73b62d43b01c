// The zone node: identity, the property template, values and curves, the property rules, file
// data, mesh assignment, the LOD basis, readiness and the small kind answers, handles and
// output (skin lists, export).
#include "dadedor/details/ZoneNode.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

#include "dadedor/assets/Assets.h"
#include "dadedor/assets/MeshAsset.h"
#include "dadedor/details/DetailCommon.h"
#include "dadedor/details/ZoneShared.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generators/ReadyToCompute.h"
#include "dadedor/node_core/NodeBones.h"
#include "dadedor/node_core/NodeCapabilities.h"
#include "dadedor/node_core/NodeChanges.h"
#include "dadedor/node_core/NodeColumns.h"
#include "dadedor/node_core/NodeGeneratorEditing.h"
#include "dadedor/node_core/NodeGeometry.h"
#include "dadedor/node_core/NodeHandles.h"
#include "dadedor/node_core/NodePasses.h"
#include "dadedor/node_core/PropertyHandle.h"
#include "dadedor/node_core/NodeForces.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/tree_geometry/GeometryChunk.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "dadedor/tree_model/ModelDrawState.h"
#include "dadedor/tree_model/RenderKinds.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumBezierSpline.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "lumcommon_source/LumMultiProperty.h"
#include "lumcommon_source/LumProperty.h"
#include "lumcommon_source/LumSysApp.h"

using namespace ZoneValue;
using DetailKinds::SPropertyRow;

namespace {

// Used as a limit in the rows below, it leaves that side of a value's range open.
constexpr float kMax = FLT_MAX;

// Seeds: 0 Placement, 1 Skin, 2 Level of detail. Flags as lists of bit numbers (see
// DetailKinds::SPropertyRow): 1 a parent curve, 0 a profile curve, 4-5 value and variance, 6 a
// node change re-places the node, 7 rebuilds its geometry, 15 refreshes the property bar, 19
// clears the highlight, 24 saved. Second byte: none.
const SPropertyRow kZoneRows[] = {
    {0, "Meshes:Size", 'R', 1, 0, 0, kMax, 1, 1, 0, "1,4-7,24", "", nullptr},
    {1, "Meshes:Use actual size", 'B', 1, 0, 0, 1, 1, 0, 0, "6-7,15,24", "", nullptr},
    {2, "Placement:Orientation:Alignment", 'R', 0, 0, 0, 1, 1, 1, 0, "1,4-7,24", "", nullptr},
    {3, "Placement:Orientation:Hang", 'R', 0, 0, 0, 1, 1, 1, 0, "1,4-7,24", "", nullptr},
    {4, "Placement:Orientation:Up rotation", 'R', -0.5f, 0, -kMax, kMax, 1, 1, 0, "1,4-7,24", "", nullptr},
    {5, "Placement:Orientation:Out rotation", 'R', 0, 0, -kMax, kMax, 1, 1, 0, "1,4-7,24", "", nullptr},
    {6, "Placement:Orientation:Right rotation", 'R', 0, 0, -kMax, kMax, 1, 1, 0, "1,4-7,24", "", nullptr},
    {7, "Placement:Max distance", 'R', 0, 0, -kMax, kMax, 0, 1, 10, "0-1,4-7,24", "", nullptr},
    {8, "Placement:Min distance", 'R', 0, 0, -kMax, kMax, 0, 1, 1, "0-1,4-7,24", "", nullptr},
    {9, "Placement:Exponent", 'R', 1, 0, -kMax, kMax, 0, 1, 0, "1,4-7,24", "", nullptr},
    {10, "Placement:Distance", 'R', 0.5f, 0.5f, 0, 1, 0, 1, 0, "1,4-7,24", "", nullptr},
    {11, "Placement:Angle", 'R', 0, 0, -kMax, kMax, 0, 1, 0, "1,4-7,24", "", nullptr},
    {12, "Meshes:Enable", 'B', 0, 0, 0, 1, 1, 0, 0, "6-7,15,24", "", nullptr},
    {13, "Meshes:Include in model", 'B', 0, 0, 0, 1, 1, 0, 0, "6-7,15,24", "", nullptr},
    {14, "Meshes:Meshes", 'M', 0, 0, 0, 1, 0, 0, 0, "5,7-10,24", "", nullptr},
    {15, "Ambient Occlusion:Offset", 'R', 0.5f, 0, -kMax, kMax, -1, 0, 0, "19,24", "", nullptr},
    {16, "Ambient Occlusion:Contrast", 'R', 1, 0, 0, kMax, -1, 0, 0, "19,24", "", nullptr},
    {17, "Ambient Occlusion:Min", 'R', 0.3f, 0, 0, 1, -1, 0, 0, "19,24", "", nullptr},
    {18, "Ambient Occlusion:Max", 'R', 0, 0, 0, 1, -1, 0, 0, "19,24", "", nullptr},
    {19, "Placement:Radius", 'R', 1, 0, 0, kMax, 0, 1, 0, "1,4-7,24", "", nullptr},
    {20, "Meshes:Growth:Influence of forces", 'R', 0.5f, 0, 0, 1, -1, 1, 0, "1,4-7,24", "", nullptr},
    {21, "Meshes:Growth:Iteration scale", 'R', 1, 0, 0, kMax, -1, 1, 0, "1,4-7,24", "", nullptr},
    {22, "Meshes:Growth:Adapt to masks", 'B', 0, 0, 0, 1, -1, 0, 0, "6-7,15,24", "", nullptr},
    {23, "Meshes:Growth:Surface Adhesion", 'R', 0, 0, 0, 1, -1, 0, 0, "6-7,24", "", nullptr},
    {24, "Meshes:Growth:Constant sink", 'R', 0, 0, 0, kMax, -1, 0, 0, "6-7,24", "", nullptr},
    {25, "Meshes:Growth:Slope based sink", 'R', 0, 0, 0, kMax, -1, 0, 0, "6-7,24", "", nullptr},
    {26, "Meshes:Level of detail", 'R', 1, 0, 0, kMax, 2, 0, 5, "0,7,24", "", nullptr},
    {27, "Meshes:Apply wind", 'B', 0, 0, 0, 1, 1, 0, 0, "6-7,15,24", "", nullptr},
    {28, "Meshes:Growth:Area influence", 'B', 0, 0, 0, 1, -1, 0, 0, "6-7,24", "", nullptr},
    {29, "Meshes:Place at origin", 'B', 0, 0, 0, 1, 1, 0, 0, "6-7,15,24", "", nullptr},
    {30, "Lightmap:Weight", 'R', 1, 0, 0, kMax, 1, 1, 0, "1,4-7,24", "", nullptr},
    {31, "Placement:Fan out children", 'B', 0, 0, 0, 1, -1, 0, 0, "6-7,15,24", "", nullptr},
};
// The rows are read by position, as kZoneRows[i], so row and zone value must agree. This check
// catches a missing or extra row, but not two rows that have changed places.
static_assert(sizeof(kZoneRows) / sizeof(kZoneRows[0]) == ZoneValue::COUNT, "one row per zone value");

// The registrars and the records each fills, in their order.
const std::vector<std::vector<int>> kRegistrars = {
    {12, 13, 0, 1, 29, 27, 14, 2, 3, 4, 5, 6, 26},
    {19, 7, 8, 9, 10, 11, 31},
    {15, 16, 17, 18},
    {20, 21, 22, 28, 23, 24, 25},
    {30},
};

// An index beyond the table or an empty entry reads as false, so a table shorter than the zone's
// own can be passed.
bool TableBool(const NodePropertyTable& vTable, int nIndex)
{
    return static_cast<size_t>(nIndex) < vTable.size() && vTable[nIndex] != nullptr &&
           vTable[nIndex]->GetRawValue().m_ucBool != 0;
}

// A curve property gives its plain value, without variance or any curve applied; other properties
// give their raw real. A missing entry reads as 0.
float TableFloat(const NodePropertyTable& vTable, int nIndex)
{
    if (static_cast<size_t>(nIndex) >= vTable.size() || vTable[nIndex] == nullptr)
        return 0.0f;
    if (const auto* pCurve = dynamic_cast<const CSplineProperty*>(vTable[nIndex]))
        return pCurve->m_fValue;
    return vTable[nIndex]->GetRawValue().m_fReal;
}

// A node counts as hidden when its generator is hidden, even if its own flag is clear. A node
// without a generator is judged by itself.
bool IsHiddenOrGone(const CNode& node)
{
    const CGenerator* pGenerator = node.GetGenerator();
    return node.IsHidden() || (pGenerator != nullptr && pGenerator->IsHidden()) || node.IsDeleted();
}

}  // namespace

const char* const CZoneNode::kTemplateMismatchMessage =
    "<alert>[INTERNAL ERROR - %s]ZoneNode template does not have matching property order and property record "
    "vectors.\n";
// Takes two names, the node's and then the generator's, in the order GetLodBasis passes them.
const char* const CZoneNode::kLodBasisMessage =
    "<error>[INTERNAL ERROR - %s]Failed to find LOD basis data for generator '%s'.\n";

CZoneNode::CZoneNode() = default;

CZoneNode::~CZoneNode() = default;

LumTypeId CZoneNode::GetTypeId() const
{
    return DetailIds::MakeTypeId(0x0DB7EBC2u, 0x321F, 0x4A0F, {0x9B, 0xF7, 0xB1, 0xD4, 0x97, 0xC1, 0xD1, 0x6F});
}

const std::array<int, ZoneValue::COUNT>& CZoneNode::DisplayOrder()
{
    // Holds each zone value exactly once, in display order rather than storage order. The array
    // has a fixed size, so an entry left out would be filled with 0 and show the mesh size twice.
    static const std::array<int, ZoneValue::COUNT> s_order = {31, 10, 19, 7,  8,  11, 9,  2,  3,  4,  5,
                                                              6,  12, 13, 29, 1,  0,  26, 27, 14, 28, 22,
                                                              21, 23, 20, 24, 25, 15, 16, 17, 18, 30};
    return s_order;
}

void CZoneNode::RegisterProperties()
{
    // The template is filled once; later calls find the records and leave.
    if (!Records().empty())
        return;
    SeedNames() = {"Random Seeds:Placement", "Random Seeds:Skin", "Random Seeds:Level of detail"};
    // All records exist before any is written, so each registrar can store by index. The order of
    // the registrars does not affect where a record ends up, but each value must occur in one of
    // them or its record stays at its defaults.
    Records().assign(ZoneValue::COUNT, SPropertyRecord());
    for (const std::vector<int>& registrar : kRegistrars)
        for (int i : registrar)
        {
            DetailKinds::WriteRecord(Records()[static_cast<size_t>(i)], kZoneRows[i]);
            if (i == MESHES)
                Records()[static_cast<size_t>(i)].m_nColumnOverrideIndex = 0;
        }
    // Runs last, when all the records have been written.
    CheckPropertyTemplate();
}

// ---- Values and curves ----

SLeafCurve CZoneNode::GetCurve(int nIndex) const
{
    // The generator's own profile curve comes first. Without one, the preset named in the value's
    // row is used, and preset 1 where the row names none. An index out of range gives an empty
    // curve, so callers must be ready for null pointers.
    SLeafCurve curve;
    if (nIndex < 0 || nIndex >= COUNT)
        return curve;
    if (m_pGenerator != nullptr && static_cast<size_t>(nIndex) < m_pGenerator->m_vProperties.size())
        if (const auto* pCurve = dynamic_cast<const CSplineProperty*>(m_pGenerator->m_vProperties[nIndex]))
            if (pCurve->m_pProfileCurve)
                curve.m_pGenerator = pCurve->m_pProfileCurve.get();
    if (curve.m_pGenerator == nullptr)
        curve.m_pGenerator = &PresetProfileCurve(
            kZoneRows[nIndex].nProfilePreset != 0 ? kZoneRows[nIndex].nProfilePreset : 1);
    // A node's edited profile does not replace the generator's curve; both are returned side by
    // side.
    const SNodeEdit* pEdit = m_aValues[nIndex].FindEdit(m_vEdits);
    if (pEdit != nullptr && pEdit->m_pProfile)
        curve.m_pEdit = pEdit->m_pProfile.get();
    return curve;
}

// A negative id means no material and reads as 0.
int32_t CZoneNode::GetZoneMaterialId() const { return m_nMaterialId < 0 ? 0 : m_nMaterialId; }

bool CZoneNode::CastRayOnSkin(const SLumRay& ray, CSkinVertex& hitVertex, SSkinHitRecord& hit, float, const std::array<int32_t, 3>*) const
{
    // Only the first skin, the most detailed stored level, can be hit. A disc zone has no skin to
    // hit and reports a miss.
    if (!m_bMeshMode || m_vZoneSkins.empty() || m_vZoneSkins[0].GetTriangleCount() == 0)
        return false;
    float fDistance = FLT_MAX;
    const CNodeSkin& skin = m_vZoneSkins[0];
    return skin.WalkTriangles(ray, hitVertex, hit, fDistance, FLT_MAX, 0, skin.m_bAnchorAdded, false, 1.0f);
}

// ---- Kind answers ----

float CZoneNode::GetLength() const { return std::sqrt(std::max(0.0f, m_fAreaMeasure)); }

float CZoneNode::CountScale(float fMax, float fMin)
{
    // The scale is the distance between the two limits plus one: 5 and 2 give 4, and a maximum
    // below the minimum gives 1. The subtraction is done in double, since two opposite limits near
    // FLT_MAX would overflow a float.
    if (!std::isfinite(fMax) || !std::isfinite(fMin))
        return kMaxCountScale;
    const double d = std::fabs(static_cast<double>(std::max(fMax, fMin)) - fMin) + 1.0;
    return d > kMaxCountScale ? kMaxCountScale : static_cast<float>(d);
}

int CZoneNode::ScaledChildCount(int nCount, float fScale)
{
    // The negated comparison also sends a NaN scale to 0. A count of 10 at a scale of 2.55 gives
    // 25, rounded down.
    if (nCount <= 0 || !(fScale > 0.0f))
        return 0;
    const double d = std::floor(static_cast<double>(nCount) * std::min(fScale, kMaxCountScale));
    // The limit is applied before the cast, because converting a double beyond the int range is
    // undefined.
    return d >= kMaxScaledCount ? kMaxScaledCount : static_cast<int>(d);
}

float CZoneNode::GetCountFactor(const CGenerator* pGenerator) const
{
    // The factor uses the plain values of the two distance properties in the generator's table, so
    // it is the same for all nodes of that generator.
    if (pGenerator == nullptr)
        return 1.0f;
    const NodePropertyTable& vTable = pGenerator->GetPropertyTable();
    return CountScale(TableFloat(vTable, MAX_DISTANCE), TableFloat(vTable, MIN_DISTANCE));
}

float CZoneNode::EstimateGeneratorLength(const CGenerator& generator)
{
    const NodePropertyTable& vTable = generator.GetPropertyTable();
    // A disc is estimated from the radius property alone: a radius of 2 gives the square root of
    // 25.13, about 5.01. For a mesh the radius says nothing, so the lengths of the existing nodes
    // are averaged. A mesh generator without nodes gives 0.
    if (!TableBool(vTable, MESH_ENABLE))
    {
        const float r = TableFloat(vTable, RADIUS);
        return std::sqrt(6.2831855f * r * r);
    }
    if (generator.m_vNodes.empty())
        return 0.0f;
    double dSum = 0.0;
    for (const CNode* pNode : generator.m_vNodes)
        dSum += pNode->GetLength();
    return static_cast<float>(dSum / static_cast<double>(generator.m_vNodes.size()));
}

bool CZoneNode::AcceptsPass(int nPass) const
{
    // Readiness comes first and applies to every pass. The rest concerns pass 0 in a model with
    // collection meshes: a zone whose own mesh is a collection is refused there, unless its
    // generator has a collection enabled.
    if (!IsReadyToCompute(*this, nPass))
        return false;
    const CTreeModel* pModel = GetModel();
    if (nPass != 0 || pModel == nullptr || !pModel->GetAssets().HasCollectionMeshes())
        return true;
    if (m_pGenerator != nullptr && m_pGenerator->AnyCollectionEnabled())
        return true;
    const int32_t nMesh = GetZoneMeshId();
    return !(GetBoolValue(MESH_ENABLE) && nMesh != 0 && pModel->GetAssets().IsMeshCollection(nMesh));
}

bool CZoneNode::IsSelectableForEdit(bool bIncludeAncestors) const { return IsSelectableWithoutSkin(*this, bIncludeAncestors); }

// Takes the same named section as FindMaskEntry, so a lookup cannot run into a half-cleared map.
// References handed out earlier become invalid. The unfiltered candidates do not depend on the
// masks and stay.
void CZoneNode::DropMaskCache()
{
#pragma omp critical(SylvaZoneMaskCache)
    m_mapMaskCache.clear();
}

void CZoneNode::SetColumnOverride(int nIndex, int32_t nValue)
{
    // Index 0 is the value saved as AltOffset, index 1 the node's own mesh id. Other indices are
    // ignored.
    if (nIndex == 0)
        m_aiOverride[0] = nValue;
    else if (nIndex == 1)
        m_nOwnMeshId = nValue;
}

int32_t CZoneNode::GetColumnOverride(int nIndex) const { return nIndex == 0 ? m_aiOverride[0] : 0; }

void CZoneNode::OnGeneratorAssetsAssigned(NodePropertyTable& vTable)
{
    // Assigning assets to a generator switches its zones from disc to mesh. A shorter table or an
    // empty entry is left alone.
    if (static_cast<size_t>(MESH_ENABLE) < vTable.size() && vTable[MESH_ENABLE] != nullptr)
        vTable[MESH_ENABLE]->SetBool(true);
}

void CZoneNode::ResetLightmapScalars(NodePropertyTable& vTable)
{
    DetailKinds::SetLightmapScalar(vTable, LIGHTMAP_WEIGHT, 1.0f);
}

void CZoneNode::AssignMeshAsset(LumProperty* pMeshes, LumProperty* pEnable, LumProperty* pPlaceAtOrigin,
                                int32_t nMeshId)
{
    // The enable and origin properties may be null and are then skipped; the table overload below
    // relies on this for entries the table does not have. The mesh id goes into every row, so no
    // row keeps an earlier mesh.
    if (pEnable != nullptr)
        pEnable->SetBool(true);
    if (pPlaceAtOrigin != nullptr)
        pPlaceAtOrigin->SetBool(true);
    DetailKinds::SetMeshOfEveryRow(pMeshes, nMeshId);
}

void CZoneNode::AssignMeshAsset(int32_t nMeshId, NodePropertyTable& vTable)
{
    const auto At = [&](int i) { return static_cast<size_t>(i) < vTable.size() ? vTable[i] : nullptr; };
    AssignMeshAsset(At(MESHES), At(MESH_ENABLE), At(PLACE_AT_ORIGIN), nMeshId);
}

// ---- Property rules ----

bool CZoneNode::GetPropertyState(LumProperty* pProperty, NodePropertyTable& vTable, bool, bool)
{
    // Gives two separate answers. The return value tells whether the property applies at all in
    // the current state; SetEnabled tells whether one that applies can be edited. The early
    // returns leave the enabled flag as it was.
    if (pProperty == nullptr)
        return true;
    const std::string name = pProperty->GetName();
    const auto Has = [&](const char* psz) { return DetailKinds::NameHas(name, psz); };
    if (Has("Lightmap:") || name == "Placement:Distance")
        return false;
    const bool bEnable = TableBool(vTable, MESH_ENABLE);
    const bool bInclude = TableBool(vTable, INCLUDE_IN_MODEL);
    // Together with the test below, ambient occlusion applies only to a mesh that is also included
    // in the model.
    if (bEnable && !bInclude && Has("Ambient Occlusion:"))
        return false;
    if (!bEnable && (name == "Meshes:Size" || name == "Meshes:Use actual size" || name == "Meshes:Include in model" ||
                     Has("Meshes:Meshes") || Has("Ambient Occlusion:") || Has("Meshes:Growth:") ||
                     name == "Meshes:Level of detail" || name == "Meshes:Apply wind" ||
                     name == "Meshes:Place at origin"))
        return false;
    // These states follow the values that make a property useful. The size means nothing while the
    // actual size is used, and the iteration scale is read by FindMeshAttachPoint only when it
    // adapts to masks.
    if (name == "Meshes:Size")
        pProperty->SetEnabled(!TableBool(vTable, USE_ACTUAL_SIZE));
    else if (name == "Meshes:Growth:Iteration scale")
        pProperty->SetEnabled(TableBool(vTable, ADAPT_TO_MASKS));
    else if (name == "Meshes:Apply wind" || Has("Material"))
        pProperty->SetEnabled(bInclude);
    return true;
}

// ---- File data ----

int CZoneNode::FileSkinCount(int nCount, int nLodChildren)
{
    // The base skin always counts, so the result is at least 1. A file that asks for 1000 levels
    // but holds 2 LOD children gets 3 skins, as long as kMaxFileSkins allows that many. This keeps
    // a wrong count from causing a huge allocation.
    if (nCount < 0 || nLodChildren <= 0)
        return 1;
    const int nBound = std::min(nLodChildren, kMaxFileSkins - 1);
    return 1 + std::min(nCount, nBound);
}

void CZoneNode::SaveXml(LumMasterXMLInterface& xml)
{
    // The common node data is written in every case. The zone's own data is left out for a node
    // that is not editable, during an autosave and while undoing.
    CNode::SaveXml(xml);
    LumSysApp* pApp = LumSysApp::GetInstance();
    const CTreeModel* pModel = GetModel();
    if (!IsEditable(false) || (pApp != nullptr && pApp->IsAutosaving()) ||
        (pModel != nullptr && pModel->GetActivity().m_bUndoing))
        return;
    // Zero is not written, since LoadXml reads a missing entry as 0.
    if (m_aiOverride[0] != 0)
        xml.WriteChildInt("AltOffset", m_aiOverride[0]);
    if (!m_bMeshMode)
        return;
    // The prefix depends on the wind setting at the time of saving. LoadXml passes both names, so
    // either form can be read back.
    const std::string prefix = GetBoolValue(APPLY_WIND) ? "Branch" : "ZoneMesh";
    const int32_t nMaterial = GetZoneMaterialId();
    for (size_t i = 0; i < m_vZoneSkins.size(); ++i)
    {
        if (i == 0)
        {
            m_vZoneSkins[0].SaveXml(false, xml, prefix, nMaterial, false);
            continue;
        }
        // The LODs element is opened at the second skin and closed after the last, so a zone with
        // one skin writes none. Three skins give a Count of 2 and the levels 1 and 2. Each element
        // that is opened needs its GoToParent, or later data would land inside it.
        if (i == 1)
        {
            xml.AddChild("LODs");
            xml.WriteAttributeInt("Count", static_cast<int>(m_vZoneSkins.size()) - 1);
        }
        xml.AddChild("LOD");
        xml.WriteAttributeInt("Level", static_cast<int>(i));
        m_vZoneSkins[i].SaveXml(false, xml, prefix, nMaterial, false);
        xml.GoToParent();
        if (i + 1 == m_vZoneSkins.size())
            xml.GoToParent();
    }
}

void CZoneNode::LoadXml(LumMasterXMLInterface& xml)
{
    // The count a file asks for is only believed as far as "LOD" children are there to fill it.
    int nAsked = 0, nLodChildren = 0;
    // The file is walked twice: first to count the LOD children, then, once the skins have been
    // sized, to read them. Each descent ends in a GoToParent, because the reads that follow expect
    // to start at the node's own element.
    const bool bLods = xml.GoToChild("LODs");
    if (bLods)
    {
        nAsked = xml.ReadAttributeInt("Count", 0);
        if (xml.GoToFirstChild())
        {
            do
            {
                if (xml.GetElementName() == "LOD")
                    ++nLodChildren;
            } while (nLodChildren < kMaxFileSkins && xml.GoToNextSibling());
            xml.GoToParent();
        }
        xml.GoToParent();
    }
    const int nSkins = bLods ? FileSkinCount(nAsked, nLodChildren) : 1;
    m_aiOverride[0] = xml.ReadChildInt("AltOffset", 0);
    // Clearing before the resize makes every skin a fresh one, so a level missing from the file
    // stays empty instead of keeping old geometry.
    m_vZoneSkins.clear();
    m_vZoneSkins.resize(static_cast<size_t>(nSkins));
    m_vZoneSkins[0].LoadXml(xml, "ZoneMesh", "Branch", false);
    if (bLods && xml.GoToChild("LODs"))
    {
        if (xml.GoToFirstChild())
        {
            // Counts every child visited, not only LOD elements: the continue below jumps to the
            // loop condition, where the counter advances. The walk therefore ends after 64
            // children at most.
            int nVisited = 0;
            do
            {
                if (xml.GetElementName() != "LOD")
                    continue;
                const int nLevel = xml.ReadAttributeInt("Level", 0);
                // The level is read from the file and used as an index, so it must lie between 1
                // and the last skin. Level 0 is the base skin and has been read already.
                if (nLevel >= 1 && nLevel < nSkins)
                    m_vZoneSkins[static_cast<size_t>(nLevel)].LoadXml(xml, "ZoneMesh", "Branch", false);
            } while (++nVisited < 64 && xml.GoToNextSibling());
            xml.GoToParent();
        }
        xml.GoToParent();
    }
    CNode::LoadXml(xml);
    // Comes last, after the skins and the common data have been replaced, so that whatever was
    // derived from the old state is not kept.
    Invalidate();
}

// ---- LOD basis ----

void CZoneNode::StoreLodBasis(CGenerator* pGenerator, float fLargest, float fSmallest)
{
    // Keyed by the generator's address, so storing again for the same generator replaces the
    // earlier pair. The order is largest, then smallest.
    m_mapLodBasis[pGenerator] = {fLargest, fSmallest};
}

const std::array<float, 2>* CZoneNode::GetLodBasis(const CGenerator* pGenerator) const
{
    // A missing basis is reported and answered with null, so callers must test the result before
    // reading it. A null generator is allowed as a key and appears as "undefined" in the message.
    const auto it = m_mapLodBasis.find(pGenerator);
    if (it != m_mapLodBasis.end())
        return &it->second;
    LumSysApp::PrintMessage(kLodBasisMessage, GetName().c_str(),
                            pGenerator != nullptr ? pGenerator->GetName().c_str() : "undefined");
    return nullptr;
}

// ---- Output ----

bool CZoneNode::IsSkippedForDrawing() const
{
    // These conditions hide any zone, included mesh or guide, so they come before the exemption
    // below.
    if (IsHiddenOrGone(*this) || !IsVisibleFlagSet() || !HasValidPosition())
        return true;
    // A zone mesh that is part of the model is drawn everywhere; a disc or an excluded mesh is
    // only a guide.
    if (m_bMeshMode && GetBoolValue(INCLUDE_IN_MODEL))
        return false;
    const CTreeModel* pModel = GetModel();
    // Guides are left out of the occlusion pass so that they cast no shading on the model, and out
    // of offscreen images or while the B key is held.
    if (pModel != nullptr && pModel->GetDrawState().m_bOcclusionPass)
        return true;
    LumSysApp* pApp = LumSysApp::GetInstance();
    return pApp != nullptr && (pApp->IsRenderingOffscreen() || pApp->IsBKeyHeld());
}

void CZoneNode::ComputeSlice(int nLod, int nRow, int nSlice, int nSliceCount)
{
    if (m_pGenerator == nullptr || IsSkippedForDrawing())
        return;
    // Rows are dealt out to the slices in turn: with 4 slices, row 5 belongs to slice 1. The count
    // is tested first, because a remainder by zero is undefined.
    if (nSliceCount <= 0 || nRow % nSliceCount != nSlice)
        return;
    if (m_bMeshMode)
    {
        if (m_vZoneSkins.empty())
            return;
        CNodeSkin& skin = m_vZoneSkins[0];
        // The skin takes over the node's bounds before it is handed to the render cache.
        skin.SetBounds(GetBoundingBox());
        // With wind, the mesh is drawn as branch geometry, which matches the Branch prefix it is
        // saved under. A mesh that is not part of the model is drawn with material 0.
        const int nKind = GetBoolValue(APPLY_WIND) ? GeometryKind::BRANCH : GeometryKind::ZONE;
        const int32_t nMaterial = GetBoolValue(INCLUDE_IN_MODEL) ? GetZoneMaterialId() : 0;
        m_pGenerator->FindOrCreateRenderCacheEntry(nKind, nRow, 14, nLod, nSlice,
                                                   static_cast<uint32_t>(std::max(nMaterial, 0)), &skin, 0, 0, 0);
        return;
    }
    // A disc is two entries, the outline and the fill. Both point at members of this node, which
    // must outlive the cache entries.
    m_pGenerator->FindOrCreateRenderCacheEntry(GeometryKind::GROUND_LINES, nRow, -1, nLod, nSlice, 0, &m_cDiscOutline,
                                               0, 0, 0);
    m_pGenerator->FindOrCreateRenderCacheEntry(GeometryKind::GROUND_SHADOW, nRow, -1, nLod, nSlice, 0, &m_cDiscFill,
                                               0, 0, 0);
}

void CZoneNode::BuildLodGeometry(int nLod, std::vector<CNodeSkin*>& vOut)
{
    // Hands out pointers to skins this node keeps owning. A mesh level that does not exist adds
    // nothing, while the disc adds the same two skins at any level.
    if (IsSkippedForDrawing())
        return;
    if (m_bMeshMode)
    {
        if (nLod >= 0 && static_cast<size_t>(nLod) < m_vZoneSkins.size())
            vOut.push_back(&m_vZoneSkins[static_cast<size_t>(nLod)]);
        return;
    }
    vOut.push_back(&m_cDiscOutline);
    vOut.push_back(&m_cDiscFill);
}

void CZoneNode::CollectSkins(std::vector<CNodeSkin*>& vSkins)
{
    // Only an included zone mesh is model geometry; the disc is an overlay.
    if (m_bMeshMode && GetBoolValue(INCLUDE_IN_MODEL) && !m_vZoneSkins.empty())
        vSkins.push_back(&m_vZoneSkins[0]);
}

void CZoneNode::AddToExportGeometry(CTreeGeometry& geometry)
{
    // Exports a single level of an included mesh. Discs, excluded meshes, levels without a skin
    // and skins without indices are left out, so no empty chunk reaches the geometry.
    if (geometry.m_Settings.m_bSelectedOnly && !IsSelfOrGeneratorSelected())
        return;
    const int nLod = geometry.m_Settings.m_nCurrentLod;
    if (!m_bMeshMode || nLod < 0 || static_cast<size_t>(nLod) >= m_vZoneSkins.size())
        return;
    if (!IsEditable(false) || !GetBoolValue(INCLUDE_IN_MODEL))
        return;
    CNodeSkin& skin = m_vZoneSkins[static_cast<size_t>(nLod)];
    if (skin.m_uiNumIndices == 0)
        return;
    SGeometryChunk chunk;
    chunk.m_pNode = this;
    chunk.m_pGenerator = m_pGenerator;
    chunk.m_eGeometryType = kExportMesh;
    chunk.m_nMaterialId = GetZoneMaterialId();
    chunk.m_nMeshAssetId = GetZoneMeshId();
    // The chunk stores addresses of this node's skin and value. The skin list must not be resized
    // while the chunk is in use, or the mesh pointer dangles.
    chunk.m_pMesh = &skin;
    chunk.m_fNodeValue = GetFloatValue(LIGHTMAP_WEIGHT);
    chunk.m_pNodeValue = &m_aValues[LIGHTMAP_WEIGHT];
    const CNode* pParent = GetParentNode();
    // Set before the chunk is added. The id is that of the parent's bone at the point where the
    // zone is attached, so the mesh follows that part of the parent; without a parent it is 0.
    skin.SetSideRecordField(pParent != nullptr ? BoneIdAt(*pParent, m_fAbsoluteStartPercent, m_uiSeedId) : 0);
    geometry.AddChunk(chunk);
}

void CZoneNode::FinishLevel()
{
    // The flag is cleared before the work, so a second call does not add the same mesh again. A
    // disc clears the flag too and adds nothing.
    if (!m_bCollectionPending)
        return;
    m_bCollectionPending = false;
    if (m_bMeshMode && !m_vZoneSkins.empty())
        AddSkinToCollections(&m_vZoneSkins[0], m_vecPosition, 15, true);
}

void CZoneNode::GetReadCollectionIds(std::vector<int32_t>& vIds) const
{
    // Lists the ids of the meshes this zone's result depends on: its own, those of the active
    // forces and those of its generator. Inactive forces are left out because they do not take
    // part in the weighing either.
    vIds.push_back(GetZoneMeshId());
    for (const SForceProperty& record : GetForceProperties())
        if (record.m_pForce != nullptr && IsForceActive(record, false))
            vIds.push_back(record.m_pForce->GetMeshAssetId());
    GetGeneratorCollectionIds(vIds);
}

void CZoneNode::GrowExportExtents(LumBoundingBox& box) const
{
    // A hidden, deleted, culled or unplaced zone must not widen the extents. An invalid box is
    // skipped as well, since it holds no usable corners.
    if (IsHiddenOrGone(*this) || IsCulled() || !HasValidPosition())
        return;
    const LumBoundingBox& own = GetBoundingBox();
    if (own.IsValid())
        box.GrowToInclude(own);
}

// ---- Handles ----

namespace {

// About the attachment frame G, the frame F turned about z, and F turned about y and x.
const DetailKinds::SRotationRing kZoneRings[3] = {
    {"Out rotation", OUT_ROTATION, {500, 500}, {-25, 85}},
    {"Right rotation", RIGHT_ROTATION, {-500, -500}, {95, 205}},
    {"Up rotation", UP_ROTATION, {500, 500}, {215, 325}},
};
const DetailKinds::SRingsAndArrowsLook kZoneLook{1.5f, 0.0225f, 0.75f, 1.0875f, 0.375f, 0.0225f, 15.0f};

}  // namespace

void CZoneNode::AppendHandles(std::vector<SPropertyHandle>& vHandles)
{
    // Room is made before the handles are filled in, and those already in the list keep their
    // places.
    vHandles.resize(vHandles.size() + kHandleCount);
    FillManipulators(vHandles);
}

void CZoneNode::FillManipulators(std::vector<SPropertyHandle>& vHandles)
{
    // F and G start as the zone's own frame and remain so without a parent, with a parent of no
    // length, or when the parent finds no attach point. The handles can therefore be built in
    // every case.
    LumMatrix3 F = m_matFrame, G = m_matFrame;
    CNode* pParent = GetParentNode();
    if (pParent != nullptr && pParent->GetLength() > 0.0f)
    {
        // The edited offset can push the position off the parent, so the sum is held between 0 and
        // 1. The attach call repeats the zone's own attachment with its seed id; only the two
        // frames are used, and the point and numbers are dropped.
        const float p = std::min(std::max(0.0f, m_fAbsoluteStartPercent + GetCommonOffset(COMMON_POSITION)), 1.0f);
        LumVector3 P;
        float fParameter = 0.0f, fRadius = 0.0f;
        LumMatrix3 A, B;
        if (AttachOf(*pParent).FindAttachPoint(*pParent, p, m_fAngleStartPercent + GetCommonOffset(COMMON_ROTATION),
                                               GetAnchorIndex(), P, A, B, fParameter, fRadius, nullptr, m_uiSeedId,
                                               m_pGenerator, true))
        {
            F = A;
            G = B;
        }
    }
    // The rings turn about different axes, so each needs its own copy of the frame. The order, G,
    // then Fz, then Fyx, must match the rows of kZoneRings: out, right and up.
    LumMatrix3 Fz = F, Fyx = F;
    Fz.RotateZ(-90.0f);
    Fyx.RotateY(-90.0f);
    Fyx.RotateX(-90.0f);
    LumMatrix3 frames[3] = {G, Fz, Fyx};
    LumVector3 ends[3][2];
    for (int i = 0; i < 3; ++i)
    {
        frames[i].RotateZ(0.0f);
        frames[i].RotateX(45.0f);
        frames[i].RotateY(0.0f);
        // Each arrow lies along one axis of F. It starts 1.5 units from the zone's position and
        // ends at 3.
        ends[i][0] = m_vecPosition + F.GetRow(i) * 1.5f;
        ends[i][1] = ends[i][0] + F.GetRow(i) * 1.5f;
    }
    DetailKinds::FillRingsAndArrows(vHandles, *this, m_vecPosition, kZoneRings, frames, m_matFrame, ends, kZoneLook);
}

// ---------------------------------------------------------------------------------------------
// The kind

namespace {
// "Add as zone": the mesh on, placed at the origin, in every row.
class CZoneMeshDrop final : public CNodeMeshDrop
{
public:
    void AssignMesh(NodePropertyTable& vTable, int32_t nMeshId) const override
    {
        // Of the three entries used, PLACE_AT_ORIGIN has the highest index, so this one test
        // covers them all. A shorter table is left entirely unchanged, unlike in the table
        // overload, which sets the entries it finds.
        if (vTable.size() > ZoneValue::PLACE_AT_ORIGIN)
            CZoneNode::AssignMeshAsset(vTable[ZoneValue::MESHES], vTable[ZoneValue::MESH_ENABLE],
                                       vTable[ZoneValue::PLACE_AT_ORIGIN], nMeshId);
    }
};

// These objects hold no data and serve all zones. The constexpr kind below stores their addresses,
// so they need static storage and must be declared before it.
const CZoneMeshDrop kMeshDrop{};
const TNodeGeneratorEditing<CZoneNode> kGeneratorEditing{};
const TNodeColumns<CZoneNode> kColumns{};
const TNodePasses<CZoneNode> kPasses{};
const TNodeChildren<CZoneNode> kChildren{};
// A zone widens the extents under the world-building bit.
class CZoneWorldBuilding final : public CNodeWorldBuilding
{
public:
    void Collect(const CNode& node, ProxyInstanceMap&, int, LumBoundingBox& box, const std::string&,
                 uint32_t uiDrawFlags) const override
    {
        // The cast is unchecked: this object may be reached only through the zone's kind, which
        // guarantees the node is a CZoneNode.
        if ((uiDrawFlags & kWorldBuildingDrawFlag) != 0)
            static_cast<const CZoneNode&>(node).GrowExportExtents(box);
    }
};
const CZoneWorldBuilding kWorldBuilding{};
const TNodePropertyTables<CZoneNode> kPropertyTables{};
class CZoneChanges : public CNodeChanges
{
public:
    // Changed masks invalidate only the filtered lists, which FindMaskEntry builds again at the
    // next request. The triangles need no new weighing.
    void OnMasksChanged(CNode& node) const override { static_cast<CZoneNode&>(node).DropMaskCache(); }
};
const CZoneChanges kChanges{};
// The zone's handles; it takes part in an edit without a skin.
const TNodeHandles<CZoneNode, 0> kHandles{};
// A zone's ground patch and its mesh, handed to the collections after its level.
const TNodeGeometry<CZoneNode> kGeometry{};
// Ties the zone to the generic node code: each pointer names the object that answers one group of
// questions for this kind, and the flags say that a zone takes children and lies on the ground.
// Designated initialisers must follow the order in which SNodeKind declares its members.
constexpr SNodeKind kZoneKind{
    .m_uiFileId = 3,
    .m_szTypeName = "Zone",
    .m_szClassName = "CZoneNode",
    .m_szDisplayName = "Zone",
    .m_classId = DetailIds::SharedPlacementClassId(),
    .m_pfnCreate = &CreateNodeOfKind<CZoneNode>,
    .m_szIcon = "generator_zone.tga",
    .m_uiFlags = NODE_KIND_TAKES_CHILDREN | NODE_KIND_HIDDEN_MESHES | NODE_KIND_GROUND,
    .m_pPropertyTables = &kPropertyTables,
    .m_pChanges = &kChanges,
    .m_pMeshDrop = &kMeshDrop,
    .m_pColumns = &kColumns,
    .m_pPasses = &kPasses,
    .m_pChildren = &kChildren,
    .m_pWorldBuilding = &kWorldBuilding,
    .m_pHandles = &kHandles,
    .m_pGeneratorEditing = &kGeneratorEditing,
    .m_pGeometry = &kGeometry,
};
} // namespace

// Gives the kind without needing a node. It is the same object that GetKind returns for a zone.
const SNodeKind& ZoneKind()
{
    return kZoneKind;
}

const SNodeKind& CZoneNode::GetKind() const
{
    return kZoneKind;
}
