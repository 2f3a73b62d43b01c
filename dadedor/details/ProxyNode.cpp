// The proxy node: template, values, file data, placement with its rotations and sink, the spike
// and mesh stand-ins with their collision radius, the culling answers, handles and the
// world-building export's instances and keys.
#include "dadedor/details/ProxyNode.h"

#include <QtCore/QDir>
#include <QtCore/QString>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "dadedor/assets/Assets.h"
#include "dadedor/assets/MeshAsset.h"
#include "dadedor/details/DetailCommon.h"
#include "dadedor/details/ZoneNode.h"
#include "dadedor/details/ZoneShared.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/NodeCapabilities.h"
#include "dadedor/node_core/NodeCollisionPass.h"
#include "dadedor/node_core/NodeColumns.h"
#include "dadedor/node_core/NodeGeneratorEditing.h"
#include "dadedor/node_core/NodeGeometry.h"
#include "dadedor/node_core/NodeHandles.h"
#include "dadedor/node_core/PropertyHandle.h"
#include "dadedor/node_core/SkinVertex.h"
#include "dadedor/tree_model/RenderKinds.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "lumcommon_source/LumMultiProperty.h"
#include "lumcommon_source/LumProperty.h"
#include "lumcommon_source/LumSysApp.h"

using namespace ProxyValue;
using DetailKinds::SPropertyRow;

namespace {

constexpr float kMax = FLT_MAX;

// Seed 0 ("Random Seeds:Skin") for every record. Curves over the parent re-place the node (6);
// the spike sizes and the mesh rows rebuild the geometry (7).
const SPropertyRow kProxyRows[] = {
    {0, "Geometry:Spike height", 'R', 20, 0, 0, kMax, 0, 0, 0, "7,24", "", nullptr},
    {1, "Geometry:Spike radius", 'R', 1, 0, 0, kMax, 0, 0, 0, "7,24", "", nullptr},
    {2, "Geometry:Mesh", 'M', 0, 0, 0, 1, 0, 0, 0, "5,7-10,24", "", nullptr},
    {3, "Rotation:Up", 'R', 0, 0.5f, 0, kMax, 0, 1, 0, "1,4-6,24", "", nullptr},
    {4, "Rotation:Out", 'R', 0, 0, 0, kMax, 0, 1, 0, "1,4-6,24", "", nullptr},
    {5, "Rotation:Right", 'R', 0, 0, 0, kMax, 0, 1, 0, "1,4-6,24", "", nullptr},
    {6, "Collision:Global scale", 'R', 1, 0, 0, kMax, 0, 1, 0, "1,4-6,24", "", nullptr},
    {7, "Collision:Self scale", 'R', 1, 0, 0, kMax, 0, 1, 0, "1,4-6,24", "", nullptr},
    {8, "Collision:Weight scale", 'R', 1, 0, 0, kMax, 0, 1, 0, "1,4-6,24", "", nullptr},
    {9, "Collision:Allow", 'B', 1, 0, 0, 1, 0, 0, 0, "6,24", "", nullptr},
};
static_assert(sizeof(kProxyRows) / sizeof(kProxyRows[0]) == ProxyValue::COUNT, "one row per proxy value");

bool BoxIsUsable(const LumBoundingBox& box)
{
    return box.IsValid() && box.m_vecMin.x > -FLT_MAX && box.m_vecMax.x < FLT_MAX && box.m_vecMin.y > -FLT_MAX &&
           box.m_vecMax.y < FLT_MAX && box.m_vecMin.z > -FLT_MAX && box.m_vecMax.z < FLT_MAX;
}

}  // namespace

const char* const CProxyNode::kTemplateMismatchMessage =
    "<alert>[INTERNAL ERROR - %s]ProxyNode template does not have matching property order and property record "
    "vectors.\n";

CProxyNode::CProxyNode() = default;

CProxyNode::~CProxyNode() = default;

LumTypeId CProxyNode::GetTypeId() const
{
    return DetailIds::MakeTypeId(0xA63CC6A5u, 0xA286, 0x48AE, {0x9E, 0xFD, 0x0B, 0x12, 0xE2, 0xB8, 0xB3, 0x0F});
}

const std::vector<std::string>& CProxyNode::SeedSlotNames()
{
    static const std::vector<std::string> s_vNames = {"Random Seeds:Skin"};
    return s_vNames;
}

const std::array<int, ProxyValue::COUNT>& CProxyNode::DisplayOrder()
{
    static const std::array<int, ProxyValue::COUNT> s_order = {3, 4, 5, 0, 1, 2, 9, 6, 7, 8};
    return s_order;
}

void CProxyNode::RegisterProperties()
{
    if (!Records().empty())
        return;
    Records().assign(ProxyValue::COUNT, SPropertyRecord());
    // Geometry (0-2), rotation (3-5), collision (6-9).
    for (int i = 0; i < ProxyValue::COUNT; ++i)
    {
        DetailKinds::WriteRecord(Records()[static_cast<size_t>(i)], kProxyRows[i]);
        if (i == MESH)
            Records()[static_cast<size_t>(i)].m_nColumnOverrideIndex = 0;
    }
    CheckPropertyTemplate();
}

// ---- Kind answers ----

bool CProxyNode::IsActive() const { return HasValidPosition() && !IsSuppressed() && !IsDeleted(); }

void CProxyNode::SetCulled(bool bCulled)
{
    if (bCulled && GetBoolValue(ALLOW))
        m_ucStateFlags |= STATE_CULLED;
    else
        m_ucStateFlags &= static_cast<uint8_t>(~STATE_CULLED);
}

bool CProxyNode::IsSelectableForEdit(bool bIncludeAncestors) const
{
    return !IsCulled() && IsSelectableWithoutSkin(*this, bIncludeAncestors);
}

void CProxyNode::SetColumnOverride(int nIndex, int32_t nValue)
{
    if (nIndex == 0)
        m_nGeometryOverride = nValue;
}

int32_t CProxyNode::GetColumnOverride(int nIndex) const { return nIndex == 0 ? m_nGeometryOverride : 0; }

int32_t CProxyNode::GetGeometryId() const { return ResolveIntOverride(m_nGeneratedGeometry, m_nGeometryOverride); }

bool CProxyNode::IsPropertyShown(LumProperty* pProperty)
{
    return pProperty == nullptr || pProperty != GetCommonProperty(PROP_NUM_CHILDREN);
}

void CProxyNode::AssignMeshAsset(LumProperty* pMeshes, int32_t nMeshId)
{
    DetailKinds::SetMeshOfEveryRow(pMeshes, nMeshId);
}

void CProxyNode::SaveXml(LumMasterXMLInterface& xml)
{
    if (m_nGeometryOverride != 0)
        xml.WriteChildInt("AltOffset", m_nGeometryOverride);
    CNode::SaveXml(xml);
}

void CProxyNode::LoadXml(LumMasterXMLInterface& xml)
{
    m_nGeometryOverride = xml.ReadChildInt("AltOffset", 0);
    CNode::LoadXml(xml);
    Invalidate();
}

// ---- Compute ----

void CProxyNode::AttachToParent()
{
    m_ucStateFlags &= static_cast<uint8_t>(~(STATE_VALID_POSITION | STATE_HAS_SKIN));
    if (m_pGenerator != nullptr)
        m_aValues[MESH].ResolveMaterialPair(this, MESH, m_vEdits, 0, m_nMaterialId, m_nGeneratedGeometry);
    if (m_nMaterialId < 0)
        m_nMaterialId = 0;
    if (m_nGeneratedGeometry < 0 && m_nGeneratedGeometry != -2)
        m_nGeneratedGeometry = 0;
    if (ComputeFromParent(GetParentNode(), nullptr, nullptr))
    {
        LumMatrix3 R;
        R.RotateZ(360.0f * GetFloatValue(UP));
        R.RotateY(360.0f * GetFloatValue(OUT));
        R.RotateX(360.0f * GetFloatValue(RIGHT));
        m_matFrame = R * m_matFrame;
        const float g = GetScaledSink();
        if (std::isfinite(g))
            m_vecPosition = m_vecPosition - m_matFrame.GetRow(2) * g;
        m_ucStateFlags |= STATE_VALID_POSITION;
    }
    else
    {
        m_ucStateFlags &= static_cast<uint8_t>(~STATE_VALID_POSITION);
        m_cSkin.ResetCounts();
    }
    LumBoundingBox box;
    m_cSkin.ComputeBounds(box);
    if (!(box == GetBoundingBox()))
        SetBoundingBox(box);
}

void CProxyNode::BuildGeometry()
{
    m_ucStateFlags &= static_cast<uint8_t>(~STATE_HAS_SKIN);
    const CTreeModel* pModel = GetModel();
    if (HasValidPosition())
        BuildProxyGeometry(pModel != nullptr ? &pModel->GetAssets() : nullptr);
    else
    {
        m_fCollisionRadius = 0.0f;
        m_cSkin.ResetCounts();
    }
    LumBoundingBox box;
    m_cSkin.ComputeBounds(box);
    if (!(box == GetBoundingBox()))
        SetBoundingBox(box);
}

void CProxyNode::BuildProxyGeometry(const CAssets* pAssets)
{
    m_bMeshInUse = false;
    const float g = GetSizeScalar();
    m_fSpikeHeight = GetFloatValue(SPIKE_HEIGHT) * g;
    m_fSpikeRadius = GetFloatValue(SPIKE_RADIUS) * g;
    const int32_t nGeometry = GetGeometryId();
    if (nGeometry == 0 || !BuildMeshGeometry(pAssets))
        BuildSpikes();
    LumBoundingBox B;
    m_cSkin.ComputeBounds(B);
    if (!BoxIsUsable(B))
        B = LumBoundingBox(m_vecPosition, m_vecPosition);
    m_fGlobalScale = GetFloatValue(GLOBAL_SCALE);
    m_fSelfScale = GetFloatValue(SELF_SCALE);
    float r = (B.GetCorner(7) - m_vecPosition).Length();
    for (int i = 0; i < 8; ++i)
        r = std::max(r, (B.GetCorner(i) - m_vecPosition).Length());
    const float fRadius = nGeometry != 0 ? r * m_fGlobalScale : m_fGlobalScale * m_fSpikeRadius;
    m_fCollisionRadius = std::isfinite(fRadius) ? fRadius : FLT_MAX;
    m_fCollisionWeight = GetFloatValue(WEIGHT_SCALE);
    m_ucStateFlags |= STATE_HAS_SKIN;
}

void CProxyNode::BuildSpikes()
{
    m_cSkin.ReserveVertices(4);
    m_cSkin.ReserveIndices(9);
    m_cSkin.ClearQuadIndices(true);
    m_cSkin.SetAnchor(LumVector3{}, false);
    const LumVector3 X = m_matFrame.GetRow(0), Y = m_matFrame.GetRow(1), Z = m_matFrame.GetRow(2);
    for (int i = 0; i < 3; ++i)
    {
        const float a = (static_cast<float>(i) / 3.0f) * -6.2831855f;
        const float c = std::cos(a), s = std::sin(a);
        CSkinVertex& v = m_cSkin.m_pVertices[i];
        v = CSkinVertex();
        v.m_vPosition = m_vecPosition + X * (m_fSpikeRadius * c) + Y * (m_fSpikeRadius * s);
        v.m_vNormal = X * c + Y * s;
        v.m_afTexCoords[0] = c;
        v.m_afTexCoords[1] = s;
        v.m_vLodPosition = v.m_vPosition;
        m_cSkin.m_pSideRecords[i] = CSkinSideRecord();
    }
    CSkinVertex& tip = m_cSkin.m_pVertices[3];
    tip = CSkinVertex();
    tip.m_vPosition = m_vecPosition + Z * m_fSpikeHeight;
    tip.m_vNormal = Z;
    tip.m_afTexCoords[0] = tip.m_afTexCoords[1] = 0.5f;
    tip.m_vLodPosition = tip.m_vPosition;
    m_cSkin.m_pSideRecords[3] = CSkinSideRecord();
    static const uint32_t kIndices[9] = {0, 3, 1, 1, 3, 2, 2, 3, 0};
    std::copy(kIndices, kIndices + 9, m_cSkin.m_pIndices);
}

bool CProxyNode::BuildMeshGeometry(const CAssets* pAssets)
{
    const SMeshAsset* pMesh = pAssets != nullptr ? const_cast<CAssets*>(pAssets)->GetMesh(GetGeometryId()) : nullptr;
    if (pMesh == nullptr || pMesh->m_vLods.empty() || pMesh->m_vLods[0].m_vIndices.size() < 3)
        return false;
    const SMeshLod& lod = pMesh->m_vLods[0];
    const uint32_t n = static_cast<uint32_t>(lod.m_vVertices.size());
    uint32_t nIndices = static_cast<uint32_t>(lod.m_vIndices.size() / 3 * 3);
    for (uint32_t i = 0; i < nIndices; ++i)
        if (lod.m_vIndices[i] >= n)
        {
            nIndices = i / 3 * 3;
            break;
        }
    if (nIndices == 0)
        return false;
    m_bMeshInUse = true;
    const float k = GetSizeScalar() * lod.m_fOrigScale;
    m_cSkin.ReserveVertices(n);
    m_cSkin.ReserveIndices(nIndices);
    m_cSkin.ClearQuadIndices(true);
    m_cSkin.SetAnchor(LumVector3{}, false);
    std::copy(lod.m_vIndices.begin(), lod.m_vIndices.begin() + nIndices, m_cSkin.m_pIndices);
    const LumMatrix3& F = m_matFrame;
    for (uint32_t i = 0; i < n; ++i)
    {
        const SMeshVertex& mv = lod.m_vVertices[i];
        CSkinVertex& v = m_cSkin.m_pVertices[i];
        v = CSkinVertex();
        const LumVector3 p{mv.m_afPosition[0], mv.m_afPosition[1], mv.m_afPosition[2]};
        v.m_vPosition = m_vecPosition + F.Transform(p * k);
        v.m_vNormal = F.Transform(LumVector3{mv.m_afNormal[0], mv.m_afNormal[1], mv.m_afNormal[2]});
        v.m_vBinormal = F.Transform(LumVector3{mv.m_afBinormal[0], mv.m_afBinormal[1], mv.m_afBinormal[2]});
        v.m_vTangent = F.Transform(LumVector3{mv.m_afTangent[0], mv.m_afTangent[1], mv.m_afTangent[2]});
        v.m_afTexCoords[0] = mv.m_afTexcoord[0];
        v.m_afTexCoords[1] = mv.m_afTexcoord[1];
        v.m_fWindExtra1 = 0.0f;
        v.m_vLodPosition = v.m_vPosition;
        std::fill(v.m_afWindData, v.m_afWindData + 12, 0.0f);
        CSkinSideRecord& side = m_cSkin.m_pSideRecords[i];
        side = CSkinSideRecord();
        side.m_vGrowthReference = LumVector3{};
        side.m_fOcclusion = 1.0f;
    }
    return true;
}

// ---- Output ----

void CProxyNode::BuildLodGeometry(int, std::vector<CNodeSkin*>& vOut)
{
    const CGenerator* pGenerator = GetGenerator();
    if (IsSuppressed() || IsDeleted() || IsHidden() || IsCulled() || (pGenerator != nullptr && pGenerator->IsHidden()))
        return;
    vOut.push_back(&m_cSkin);
}

void CProxyNode::ComputeSlice(int nLod, int nRow, int nSlice, int nSliceCount)
{
    CGenerator* pGenerator = GetGenerator();
    if (pGenerator == nullptr || IsSuppressed() || IsDeleted() || !IsVisibleFlagSet())
        return;
    if (nSliceCount <= 0 || nRow % nSliceCount != nSlice)
        return;
    if (IsHidden() || IsCulled() || pGenerator->IsHidden())
        return;
    m_cSkin.SetBounds(GetBoundingBox());
    pGenerator->FindOrCreateRenderCacheEntry(GeometryKind::PROXY, nRow, MESH, nLod, nSlice,
                                             static_cast<uint32_t>(m_nMaterialId), &m_cSkin, 1, 0, 0);
}

void CProxyNode::CollectSkins(std::vector<CNodeSkin*>& vSkins) { BuildLodGeometry(0, vSkins); }

std::string CProxyNode::GetInstanceKey(int nKeyKind, const std::string& folder) const
{
    const CTreeModel* pModel = GetModel();
    const std::string generatorName = m_pGenerator != nullptr ? m_pGenerator->GetName() : std::string("undefined");
    if (pModel == nullptr)
        return generatorName;
    CAssets& assets = pModel->GetAssets();
    const int32_t nGeometry = GetGeometryId();
    const SMeshAsset* pMesh = nGeometry != 0 ? assets.GetMesh(nGeometry) : nullptr;
    if (nKeyKind == 0 && pMesh != nullptr && !pMesh->m_vLods.empty())
        return QDir(QString::fromStdString(folder))
            .relativeFilePath(QString::fromStdString(pMesh->m_vLods[0].m_sFilename))
            .toStdString();
    if (nKeyKind == 1 && pMesh != nullptr)
        return pMesh->m_sName;
    if (nKeyKind == 2 && m_nMaterialId != 0)
    {
        for (const SMaterialAsset& material : assets.GetMaterials())
            if (material.m_nID == m_nMaterialId)
                return material.m_sName;
    }
    return generatorName;
}

void CProxyNode::AddExportInstance(ProxyInstanceMap& map, int nKeyKind, const std::string& folder,
                                   uint32_t nDrawFlags) const
{
    const CGenerator* pGenerator = GetGenerator();
    if (IsCulled() || IsSuppressed() || IsDeleted() || (nDrawFlags & kWorldBuildingFlag) == 0 || IsHidden() ||
        (pGenerator != nullptr && pGenerator->IsHidden()) || !HasValidPosition())
        return;
    const CNode* pParent = GetParentNode();
    if (pParent != nullptr && !pParent->IsSelectableForEdit2())
        return;
    const std::string key = GetInstanceKey(nKeyKind, folder);
    if (key.empty())
        return;
    ProxyInstance instance{};
    instance[0] = m_vecPosition.x;
    instance[1] = m_vecPosition.y;
    instance[2] = m_vecPosition.z;
    for (int i = 0; i < 9; ++i)
        instance[3 + i] = m_matFrame[i];
    instance[12] = GetSizeScalar();
    map[key].push_back(instance);
}

// ---- Handles ----

void CProxyNode::AppendHandles(std::vector<SPropertyHandle>& vHandles)
{
    vHandles.resize(vHandles.size() + kHandleCount);
    FillManipulators(vHandles);
}

void CProxyNode::FillManipulators(std::vector<SPropertyHandle>& vHandles)
{
    static const DetailKinds::SRotationRing kRings[3] = {{"Right rotation", RIGHT, {500, 500}, {-25, 85}},
                                                         {"Out rotation", OUT, {-500, -500}, {95, 205}},
                                                         {"Up rotation", UP, {500, 500}, {215, 325}}};
    static const DetailKinds::SRingsAndArrowsLook kLook{1.0f, 0.015f, 0.5f, 0.725f, 0.25f, 0.015f, 1.0f};
    const LumMatrix3& F = m_matFrame;
    LumMatrix3 frames[3] = {F, F, F};
    frames[1].RotateZ(-90.0f);
    frames[2].RotateY(-90.0f);
    frames[2].RotateX(-90.0f);
    LumVector3 ends[3][2];
    for (int i = 0; i < 3; ++i)
    {
        frames[i].RotateX(45.0f);
        ends[i][0] = m_vecPosition + F.GetRow(i);
        ends[i][1] = m_vecPosition + F.GetRow(i) * 2.0f;
    }
    DetailKinds::FillRingsAndArrows(vHandles, *this, m_vecPosition, kRings, frames, F, ends, kLook);
}

// ---------------------------------------------------------------------------------------------
// The kind

namespace {
// "Add as proxy": the mesh in every row.
class CProxyMeshDrop final : public CNodeMeshDrop
{
public:
    void AssignMesh(NodePropertyTable& vTable, int32_t nMeshId) const override
    {
        if (vTable.size() > ProxyValue::MESH)
            CProxyNode::AssignMeshAsset(vTable[ProxyValue::MESH], nMeshId);
    }
};

const CProxyMeshDrop kMeshDrop{};
// A proxy takes part in proxy culling.
const TNodeCollisionPass<CProxyNode> kCollisionPass{};
// A proxy adds its instance.
class CProxyWorldBuilding final : public CNodeWorldBuilding
{
public:
    void Collect(const CNode& node, ProxyInstanceMap& map, int nNameSource, LumBoundingBox&, const std::string& folder,
                 uint32_t uiDrawFlags) const override
    {
        static_cast<const CProxyNode&>(node).AddExportInstance(map, nNameSource, folder, uiDrawFlags);
    }
};
const CProxyWorldBuilding kWorldBuilding{};
const TNodePropertyTables<CProxyNode> kPropertyTables{};
// The proxy's handles; it takes part in an edit without a skin.
const TNodeHandles<CProxyNode, 0> kHandles{};
const TNodeGeneratorEditing<CProxyNode> kGeneratorEditing{};
// A proxy's mesh, drawn but not exported as geometry.
const TNodeGeometry<CProxyNode> kGeometry{};
const TNodeColumns<CProxyNode> kColumns{};
constexpr SNodeKind kProxyKind{
    .m_uiFileId = 4,
    .m_szTypeName = "Proxy",
    .m_szClassName = "CProxyNode",
    .m_szDisplayName = "Proxy",
    .m_classId = DetailIds::SharedPlacementClassId(),
    .m_pfnCreate = &CreateNodeOfKind<CProxyNode>,
    .m_szIcon = "generator_proxy.tga",
    .m_uiFlags = NODE_KIND_LEGACY | NODE_KIND_COLLIDER | NODE_KIND_CULLS_PROXIES,
    .m_pPropertyTables = &kPropertyTables,
    .m_pMeshDrop = &kMeshDrop,
    .m_pColumns = &kColumns,

    .m_pCollisionPass = &kCollisionPass,
    .m_pWorldBuilding = &kWorldBuilding,
    .m_pHandles = &kHandles,
    .m_pGeneratorEditing = &kGeneratorEditing,
    .m_pGeometry = &kGeometry,};
} // namespace

const SNodeKind& ProxyKind()
{
    return kProxyKind;
}

const SNodeKind& CProxyNode::GetKind() const
{
    return kProxyKind;
}
