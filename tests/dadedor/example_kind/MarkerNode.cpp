/*
 * Describes a kind with one value and gives its nodes a place and a box. The descriptor's geometry
 * object holds no state and passes each call on to the node's own method. AttachToParent has to
 * run before BuildGeometry, which lays the box round the position copied there.
 */
#include "tests/dadedor/example_kind/MarkerNode.h"

#include "dadedor/node_core/NodeGeometry.h"

namespace {

// A marker places itself and sizes its box.
class CMarkerGeometry final : public CNodeGeometry
{
public:
    // The casts are unchecked, so only a descriptor whose factory makes CMarkerNode may name this
    // object.
    void AttachToParent(CNode& node) const override { static_cast<CMarkerNode&>(node).AttachToParent(); }
    void BuildGeometry(CNode& node) const override { static_cast<CMarkerNode&>(node).BuildGeometry(); }
};
const CMarkerGeometry kGeometry{};

// Ids from kFirstTestKindId up belong to the tests' kinds (NodeKind.h).
const TNodePropertyTables<CMarkerNode> kPropertyTables{};
constexpr SNodeKind kMarkerKind{
    .m_uiFileId = kFirstTestKindId,
    .m_szTypeName = "Marker",
    .m_szClassName = "CMarkerNode",
    .m_szDisplayName = "Marker",
    .m_classId = LumMakeTypeId(0x4D41524Bu, 0u, 0u, 0u),
    .m_pfnCreate = &CreateNodeOfKind<CMarkerNode>,
    .m_szIcon = nullptr,
    .m_uiFlags = 0,
    .m_pPropertyTables = &kPropertyTables,
    .m_pGeometry = &kGeometry,
};

} // namespace

const SNodeKind& MarkerKind()
{
    return kMarkerKind;
}

const char* const CMarkerNode::kTemplateMismatchMessage =
    "<alert>[INTERNAL ERROR - %s]MarkerNode template does not have matching property order and property record "
    "vectors.\n";

const std::array<int, 1>& CMarkerNode::DisplayOrder()
{
    static const std::array<int, 1> s_order{0};
    return s_order;
}

LumTypeId CMarkerNode::GetTypeId() const
{
    LumTypeId id;
    // Same word as m_classId in the descriptor; change both together.
    id.m_auiWords[0] = 0x4D41524Bu;
    return id;
}

const SNodeKind& CMarkerNode::GetKind() const
{
    return kMarkerKind;
}

void CMarkerNode::RegisterProperties()
{
    // A repeated call keeps the existing record. Its index 0 is the one GetSize reads.
    if (!Records().empty())
        return;
    Records().assign(1, SPropertyRecord());
    SPropertyRecord& size = Records()[0];
    size.m_sPath = "Marker:Size";
    size.m_nType = 4;
    size.m_fUpperLimit = 100.0f;
    CheckPropertyTemplate();
}

void CMarkerNode::AttachToParent()
{
    if (CNode* pParent = GetParentNode())
    {
        m_vecPosition = pParent->GetPosition();
        m_matFrame = pParent->GetFrame();
    }
    // Set even without a parent; the marker then keeps the position it had.
    m_ucStateFlags |= STATE_VALID_POSITION;
}

void CMarkerNode::BuildGeometry()
{
    // The box ignores m_matFrame: size 2 at (1, 1, 1) spans (0, 0, 0) to (2, 2, 2).
    const float fHalf = 0.5f * GetSize();
    LumBoundingBox box;
    box.GrowToInclude(m_vecPosition - LumVector3{fHalf, fHalf, fHalf});
    box.GrowToInclude(m_vecPosition + LumVector3{fHalf, fHalf, fHalf});
    SetBoundingBox(box);
}
