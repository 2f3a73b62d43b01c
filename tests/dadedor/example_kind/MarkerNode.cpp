#include "tests/dadedor/example_kind/MarkerNode.h"

#include <mutex>

namespace {

PropertyRecordTable& Records()
{
    static PropertyRecordTable s_vRecords = [] {
        PropertyRecordTable v(1);
        v[0].m_sPath = "Marker:Size";
        v[0].m_nType = 4;
        v[0].m_fUpperLimit = 100.0f;
        return v;
    }();
    return s_vRecords;
}

// The next free id: ids are stored and never reused.
constexpr SNodeKind kMarkerKind{18, "Marker", "CMarkerNode", "Marker", &CreateNodeOfKind<CMarkerNode>, nullptr, 0};

} // namespace

const SNodeKind& MarkerKind()
{
    return kMarkerKind;
}

CMarkerNode::CMarkerNode()
{
    SetValueArray(m_aValues);
}

LumTypeId CMarkerNode::GetTypeId() const
{
    LumTypeId id;
    id.m_auiWords[0] = 0x4D41524Bu;
    return id;
}

const SNodeKind& CMarkerNode::GetKind() const
{
    return kMarkerKind;
}

PropertyRecordTable& CMarkerNode::GetPropertyRecords() const
{
    return Records();
}

const std::vector<int>& CMarkerNode::GetPropertyOrder() const
{
    static const std::vector<int> s_vOrder{0};
    return s_vOrder;
}

PropertyRecordIndex& CMarkerNode::GetPropertyRecordIndex() const
{
    static PropertyRecordIndex s_map;
    static std::once_flag s_once;
    std::call_once(s_once, [] { BuildPropertyRecordIndex(Records(), s_map); });
    return s_map;
}

float CMarkerNode::GetSize() const
{
    return m_aValues[0].GetFloat(m_vEdits);
}

void CMarkerNode::AttachToParent()
{
    if (CNode* pParent = GetParentNode())
    {
        m_vecPosition = pParent->GetPosition();
        m_matFrame = pParent->GetFrame();
    }
    m_ucStateFlags |= STATE_VALID_POSITION;
}

void CMarkerNode::BuildGeometry()
{
    const float fHalf = 0.5f * GetSize();
    LumBoundingBox box;
    box.GrowToInclude(m_vecPosition - LumVector3{fHalf, fHalf, fHalf});
    box.GrowToInclude(m_vecPosition + LumVector3{fHalf, fHalf, fHalf});
    SetBoundingBox(box);
}
