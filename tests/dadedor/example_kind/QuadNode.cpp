/*
 * Builds one flat square per node and offers it for drawing and export. AttachToParent settles the
 * position flag, BuildGeometry turns position, frame and size into m_skin, and the methods after
 * it hand out that one skin once IsOffered agrees. A node whose placing failed builds no square.
 */
#include "tests/dadedor/example_kind/QuadNode.h"

#include <algorithm>

#include "dadedor/details/NodeExport.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "dadedor/tree_model/RenderKinds.h"

namespace {

// Ids from kFirstTestKindId up belong to the tests' kinds (NodeKind.h).
constexpr SNodeKind kQuadKind{
    .m_uiFileId = kFirstTestKindId + 1,
    .m_szTypeName = "Quad",
    .m_szClassName = "CQuadNode",
    .m_szDisplayName = "Quad",
    .m_pfnCreate = &CreateNodeOfKind<CQuadNode>,
    .m_szIcon = nullptr,
    .m_uiFlags = NODE_KIND_ON_PARENT_BOX | NODE_KIND_ONE_PER_PARENT,
};

// The node offers nothing to draw or export: hidden, deleted or culled, or without a square.
bool IsOffered(const CQuadNode& node)
{
    // The generator may be null; then the node's own flags and its index count decide.
    const CGenerator* pGenerator = node.GetGenerator();
    return !(node.IsHidden() || (pGenerator != nullptr && pGenerator->IsHidden()) || node.IsDeleted() ||
             node.IsCulled()) &&
           node.GetSkin().m_uiNumIndices > 0;
}

} // namespace

const SNodeKind& QuadKind()
{
    return kQuadKind;
}

const char* const CQuadNode::kTemplateMismatchMessage =
    "<alert>[INTERNAL ERROR - %s]QuadNode template does not have matching property order and property record "
    "vectors.\n";

const std::array<int, 1>& CQuadNode::DisplayOrder()
{
    static const std::array<int, 1> s_order{0};
    return s_order;
}

LumTypeId CQuadNode::GetTypeId() const
{
    LumTypeId id;
    id.m_auiWords[0] = 0x51554144u;
    return id;
}

const SNodeKind& CQuadNode::GetKind() const
{
    return kQuadKind;
}

void CQuadNode::RegisterProperties()
{
    if (!Records().empty())
        return;
    Records().assign(1, SPropertyRecord());
    SPropertyRecord& size = Records()[0];
    size.m_sPath = "Quad:Size";
    size.m_nType = 4;
    size.m_fUpperLimit = 100.0f;
    CheckPropertyTemplate();
}

void CQuadNode::AttachToParent()
{
    // Cleared first, so a missing parent or a failed ComputeFromParent leaves it down and
    // BuildGeometry stops early.
    m_ucStateFlags &= static_cast<uint8_t>(~STATE_VALID_POSITION);
    CNode* pParent = GetParentNode();
    if (pParent != nullptr && ComputeFromParent(pParent, nullptr, nullptr))
        m_ucStateFlags |= STATE_VALID_POSITION;
}

void CQuadNode::BuildGeometry()
{
    // Counts and skin flag are reset before the early return, so a node that lost its place does
    // not keep claiming its former square.
    m_skin.ResetCounts();
    m_ucStateFlags &= static_cast<uint8_t>(~STATE_HAS_SKIN);
    if (GetParentNode() == nullptr || !HasValidPosition())
        return;
    // Rows 0 and 1 of the frame span the square, row 2 is its normal. With size 2, fHalf is 1:
    // corner 0 lies at position - u - v with texture coordinates (0, 0), corner 2 at position + u
    // + v with (1, 1).
    const float fHalf = 0.5f * GetSize();
    const LumVector3 u = m_matFrame.GetRow(0);
    const LumVector3 v = m_matFrame.GetRow(1);
    const LumVector3 normal = m_matFrame.GetRow(2);
    const float afCorners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    std::vector<CSkinVertex> vVertices(4, CSkinVertex{});
    for (int i = 0; i < 4; ++i)
    {
        CSkinVertex& vertex = vVertices[static_cast<size_t>(i)];
        vertex.m_vPosition = m_vecPosition + u * (fHalf * afCorners[i][0]) + v * (fHalf * afCorners[i][1]);
        vertex.m_vLodPosition = vertex.m_vPosition;
        vertex.m_vNormal = normal;
        vertex.m_vTangent = u;
        vertex.m_vBinormal = v;
        vertex.m_afTexCoords[0] = 0.5f * (afCorners[i][0] + 1.0f);
        vertex.m_afTexCoords[1] = 0.5f * (afCorners[i][1] + 1.0f);
        vertex.m_fOcclusion = 1.0f;
    }
    m_skin.CopyVertices(vVertices);
    m_skin.CopyIndices({0, 1, 2, 3}, false);
    // Measured from the copied vertices, so it has to follow CopyVertices; skin and node get the
    // same box.
    LumBoundingBox box;
    m_skin.ComputeBounds(box);
    m_skin.SetBounds(box);
    SetBoundingBox(box);
    m_ucStateFlags |= STATE_HAS_SKIN;
}

void CQuadNode::BuildLodGeometry(int, std::vector<CNodeSkin*>& vOut)
{
    // Every level gets the same square. The pointer is to this node's member and is good only
    // while the node lives.
    if (IsOffered(*this))
        vOut.push_back(&m_skin);
}

void CQuadNode::ComputeSlice(int nLod, int nRow, int nSlice, int nSliceCount)
{
    if (m_pGenerator == nullptr || !IsVisibleFlagSet() || !IsOffered(*this))
        return;
    // The count is tested first because the remainder by zero is undefined. With 4 slices, row 6
    // is entered by slice 2 alone.
    if (nSliceCount <= 0 || nRow % nSliceCount != nSlice)
        return;
    m_pGenerator->FindOrCreateRenderCacheEntry(GeometryKind::CAP, nRow, GetMaterialValueIndex(), nLod, nSlice, 0,
                                               &m_skin, 0, 0, 0);
}

void CQuadNode::CollectSkins(std::vector<CNodeSkin*>& vSkins)
{
    BuildLodGeometry(0, vSkins);
}

void CQuadNode::AddToExportGeometry(CTreeGeometry& geometry)
{
    if (!IsNodeExported(*this, geometry.m_Settings) || !IsOffered(*this))
        return;
    geometry.AddChunk(MakeNodeChunk(*this, 0, kExportCap, 0, m_skin, 0));
}
