#include "tests/dadedor/example_kind/QuadNode.h"

#include "dadedor/tree_geometry/GeometryChunk.h"
#include "dadedor/tree_model/RenderKinds.h"

namespace {

// Drawn and exported as a cap.
const TSingleSkinGeometry<CQuadNode> kGeometry{GeometryKind::CAP, kExportCap};

// Ids from kFirstTestKindId up belong to the tests' kinds (NodeKind.h).
const TNodePropertyTables<CQuadNode> kPropertyTables{};
constexpr SNodeKind kQuadKind{
    .m_uiFileId = kFirstTestKindId + 1,
    .m_szTypeName = "Quad",
    .m_szClassName = "CQuadNode",
    .m_szDisplayName = "Quad",
    .m_classId = LumMakeTypeId(0x51554144u, 0u, 0u, 0u),
    .m_pfnCreate = &CreateNodeOfKind<CQuadNode>,
    .m_szIcon = nullptr,
    .m_uiFlags = NODE_KIND_ON_PARENT_BOX | NODE_KIND_ONE_PER_PARENT,
    .m_pPropertyTables = &kPropertyTables,
    .m_pGeometry = &kGeometry,
};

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

void CQuadNode::FillSkin(std::vector<CSkinVertex>& vVertices, std::vector<uint32_t>& vTriangles) const
{
    const float fHalf = 0.5f * GetSize();
    const LumVector3 u = m_matFrame.GetRow(0);
    const LumVector3 v = m_matFrame.GetRow(1);
    const LumVector3 normal = m_matFrame.GetRow(2);
    const float afCorners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    vVertices.assign(4, CSkinVertex{});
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
    vTriangles = {0, 1, 2, 0, 2, 3};
}
