#pragma once
// The class plumbing every test node kind shares: its class id is its type id, arrays are made
// through CreateInstance, it has no seed slots unless it says, and its descriptor (KindWithChildren)
// places and builds its nodes with its own AttachToParent and BuildGeometry, where it has them.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodeGeometry.h"

// The placement and build of test kind TKind: its own AttachToParent and BuildGeometry, or
// nothing where it has none (CNode's of those names call back into the descriptor).
template <typename TKind>
class TTestGeometry : public CNodeGeometry
{
public:
    void AttachToParent(CNode& node) const override
    {
        if constexpr (!std::is_same_v<decltype(&TKind::AttachToParent), void (CNode::*)()>)
            static_cast<TKind&>(node).AttachToParent();
    }
    void BuildGeometry(CNode& node) const override
    {
        if constexpr (!std::is_same_v<decltype(&TKind::BuildGeometry), void (CNode::*)()>)
            static_cast<TKind&>(node).BuildGeometry();
    }
};

// The descriptor with the geometry capability pGeometry.
inline SNodeKind WithGeometry(SNodeKind kind, const CNodeGeometry* pGeometry)
{
    kind.m_pGeometry = pGeometry;
    return kind;
}

// The geometry of test kind TKind (one object per kind).
template <typename TKind>
const CNodeGeometry* TestGeometry()
{
    static const TTestGeometry<TKind> s_geometry;
    return &s_geometry;
}

// The descriptor base with children and attach points answered by TNode's members
// (TNodeChildren) and, where base has no geometry, TNode's placement and build (TestGeometry):
// one copy per TNode and base.
template <typename TNode>
const SNodeKind& KindWithChildren(const SNodeKind& base = NoNodeKind())
{
    static const TNodeChildren<TNode> s_children{};
    static std::mutex s_mutex;
    static std::map<const SNodeKind*, std::unique_ptr<SNodeKind>> s_kinds;
    std::lock_guard<std::mutex> lock(s_mutex);
    std::unique_ptr<SNodeKind>& pKind = s_kinds[&base];
    if (!pKind)
    {
        pKind = std::make_unique<SNodeKind>(base);
        pKind->m_pChildren = &s_children;
        if (pKind->m_pGeometry == nullptr)
            pKind->m_pGeometry = TestGeometry<TNode>();
    }
    return *pKind;
}

template <typename TKind>
class CTestNodeKind : public CNode
{
public:
    LumTypeId GetClassId() const override { return GetTypeId(); }
    std::vector<CNode*> CreateArray(int nCount) const override
    {
        std::vector<CNode*> v;
        for (int i = 0; i < nCount; ++i)
            v.push_back(CreateInstance());
        return v;
    }
    const std::vector<std::string>& GetSeedSlots() const override
    {
        static const std::vector<std::string> s_vSlots;
        return s_vSlots;
    }
};
