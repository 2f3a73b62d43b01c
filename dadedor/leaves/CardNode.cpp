// The card node: construction and identity, values and curves, the property rules and tabs,
// the generator-property hooks, file data, choices and the small kind answers.
#include "dadedor/leaves/CardNode.h"

#include <algorithm>
#include <cmath>

#include "dadedor/assets/Assets.h"
#include "dadedor/assets/MeshAsset.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/leaves/LeafValues.h"
#include "dadedor/leaves/LeafMeshNode.h"
#include "dadedor/node_core/MeshRenderBuffer.h"
#include "dadedor/node_core/NodeCapabilities.h"
#include "dadedor/node_core/NodeCollisionPass.h"
#include "dadedor/node_core/NodeColumns.h"
#include "dadedor/node_core/NodeGeneratorEditing.h"
#include "dadedor/node_core/NodeGeometry.h"
#include "dadedor/node_core/NodeHandles.h"
#include "dadedor/node_core/NodeWind.h"
#include "dadedor/node_core/PropertyTableEdits.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumBezierSpline.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "lumcommon_source/LumProperty.h"
#include "lumcommon_source/LumSysApp.h"

using namespace CardValue;

namespace {

// Matches case-sensitively and anywhere in the name, not just at its start.
bool NameHas(const std::string& name, const char* psz) { return name.find(psz) != std::string::npos; }

using PropertyTableEdits::TableCurve;

}  // namespace

const char* const CCardNode::kAnchorOutOfBoundsMessage = "0[INTERNAL] Anchor index out of bounds";

CCardNode::CCardNode() = default;

CCardNode::~CCardNode()
{
    m_pWeld.reset();
    m_pLodRecords.reset();
}

LumTypeId CCardNode::GetTypeId() const { return LumMakeTypeId(0xa094d086u, 0x4916ef8eu, 0xd2280393u, 0x49a51339u); }

// ---- Property rules and tabs ----

bool CCardNode::IsPropertyShown(LumProperty* pProperty) { return IsMeshLeafPropertyShown(pProperty, -1); }

// Refuses a null property and the "Lightmap:" names outright, and the "Vertex Color:" names unless
// vertex colours are on. Other names pass, and the table and the hand-drawn flag play no part.
bool CCardNode::GetPropertyState(LumProperty* pProperty, NodePropertyTable&, bool, bool bVertexColors)
{
    if (pProperty == nullptr)
        return false;
    const std::string name = pProperty->GetName();
    if (NameHas(name, "Lightmap:"))
        return false;
    return bVertexColors || !NameHas(name, "Vertex Color:");
}

void CCardNode::GetPropertyGroups(std::vector<SPropertyGroup>& vGroups)
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    // The flag is true when there is no application object or its edit mode is below 4.
    CLeafMeshNode::FillPropertyGroups(vGroups, pApp == nullptr || pApp->GetEditMode() < 4);
}

void CCardNode::GetGeneratorPropertyGroups(std::vector<SPropertyGroup>& vGroups, NodePropertyTable&)
{
    GetPropertyGroups(vGroups);
}

// ---- Generator-property hooks ----

void CCardNode::ResetWindCurves(NodePropertyTable& vTable)
{
    // A table without the wind curve is left untouched.
    CSplineProperty* p = TableCurve(vTable, WIND_SCALAR);
    if (p == nullptr)
        return;
    p->m_fValue = 1.0f;
    p->m_fVariance = 0.0f;
    ResetParentCurves(*p, 1);
    // The profile curve is dereferenced from here on, so it has to exist first. It is then emptied
    // before the two new points go in, or the old points would stay among them.
    p->EnsureCurve();
    p->m_pProfileCurve->Reset();
    // The new profile rises from 0 at position 0 to 1 at position 1.
    p->m_pProfileCurve->AddControlPoint(LumVector2{0.0f, 0.0f}, LumVector2{1.0f, 0.0f}, 0.5f);
    p->m_pProfileCurve->AddControlPoint(LumVector2{1.0f, 1.0f}, LumVector2{0.25f, 1.0f}, 0.75f);
    // Called last, so the edit is announced with value, variance and curve already complete.
    p->OnEdited();
}

void CCardNode::OnGeneratorProperties(NodePropertyTable& vTable, int nChoice, int /*nFlag*/)
{
    // Choice 0 passes 4 as the last argument, and any other choice passes 1.
    ApplyWindGroup(vTable, nChoice, WIND_GROUP, nChoice != 0 ? 1 : 4);
}

// ---- File data ----

// ---- Choices ----

void CCardNode::AddMaterialIds(std::set<int32_t>& setIds) const
{
    // Id 0 and negative ids, such as the initial -1, name no material to collect.
    if (m_nMaterialId > 0)
        setIds.insert(m_nMaterialId);
}

// ---- Kind answers ----

void CCardNode::GetBoundingSphere(LumVector3& vecCentre, float& fRadius) const
{
    vecCentre = m_vecCardPosition;
    // The sphere is smaller than the card: a card of size 3 gets radius 1. It relies on the size
    // and position of the last build.
    fRadius = m_fSize / 3.0f;
}

// Moves the card's vertices in the render buffer to the origin, which leaves its triangles without
// area. Nothing is removed, so the vertex ranges of other skins in the same buffer stay valid. The
// answer is true whether or not anything was cleared.
bool CCardNode::ClearGeometry()
{
    const CNodeSkin& skin = m_sLod0.m_cFirst;
    CMeshRenderBuffer* pBuffer = skin.m_apRenderBuffer[0];
    // A skin that was never appended to a buffer has nothing to clear.
    if (pBuffer != nullptr)
    {
        // The range is half open. First 40 and end 44 fit a skin of 4 vertices in a buffer of 100,
        // while a skin of 5 or a buffer of 42 fails the test below.
        const uint32_t uiFirst = skin.m_uiRenderFirstVertex, uiEnd = skin.m_uiRenderEndVertex;
        const uint32_t uiCount = static_cast<uint32_t>(pBuffer->m_vVertices.size() / CMeshRenderBuffer::kVertexBytes);
        // A range that no longer fits the buffer is stale (the buffer was rebuilt): leave it.
        if (uiFirst < uiEnd && uiEnd <= uiCount && uiEnd - uiFirst == skin.m_uiNumVertices)
        {
            // The raw bytes are indexed as CSkinVertex, so kVertexBytes must equal that type's
            // size, or the count above and the index here would disagree.
            auto* pVertices = reinterpret_cast<CSkinVertex*>(pBuffer->m_vVertices.data());
            for (uint32_t i = uiFirst; i < uiEnd; ++i)
                pVertices[i].m_vPosition = LumVector3{};
            // The GUI thread uploads the change at its next draw.
            ++pBuffer->m_uiChangeCounter;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// The kind

namespace {
// These helper objects come before the descriptor because it stores their addresses. They have
// static storage, so the pointers hold for the whole run.
const TNodeLevels<CCardNode> kLevels{};
const TNodeGeneratorEditing<CCardNode> kGeneratorEditing{};
const TNodeColumns<CCardNode> kColumns{};
const TNodeChildren<CCardNode> kChildren{};
const TNodeWind<CCardNode> kWind{};
const TNodeCollisionPass<CCardNode> kCollisionPass{};
const TNodePropertyTables<CCardNode> kPropertyTables{};
const TNodeHandles<CCardNode> kHandles{};
// A card's skins.
const TNodeGeometry<CCardNode> kGeometry{};
// Designated initialisers must follow the member order of SNodeKind, so a new entry has to go in
// its declared place. Members not named here take their defaults.
constexpr SNodeKind kCardKind{
    .m_uiFileId = 14,
    .m_szTypeName = "Card",
    .m_szClassName = "CCardNode",
    .m_szDisplayName = "Card",
    .m_classId = LumMakeTypeId(0x53228FDAu, 0x493122EFu, 0x2D6FFC84u, 0xBA157AF1u),
    .m_pfnCreate = &CreateNodeOfKind<CCardNode>,
    .m_szIcon = "generator_leaf_card.tga",
    .m_uiFlags = NODE_KIND_TAKES_CHILDREN | NODE_KIND_LEAVES | NODE_KIND_COLLISION_PASS,
    .m_pPropertyTables = &kPropertyTables,
    .m_pLevels = &kLevels,
    .m_pColumns = &kColumns,
    .m_pChildren = &kChildren,
    .m_pWind = &kWind,
    .m_pCollisionPass = &kCollisionPass,
    .m_pHandles = &kHandles,
    .m_pGeneratorEditing = &kGeneratorEditing,
    .m_pGeometry = &kGeometry,
};
} // namespace

const SNodeKind& CardKind()
{
    return kCardKind;
}

// Returns the same object as CardKind(), so code that has only a node and code that has none reach
// one descriptor.
const SNodeKind& CCardNode::GetKind() const
{
    return kCardKind;
}
