#pragma once
// The class plumbing every test node kind shares: an unregistered descriptor of its own
// (TestKindOf), made by the kind's default constructor, with the kind's tables. A kind hides
// the static members below to give its records, order, index, seed slots, display name, flags
// or change hooks, and SeedPosition for seeds of its own; a class derived from a test kind that makes
// nodes of its own answers GetKind with TestKindOf of itself. The descriptor places and builds the
// kind's nodes with its own AttachToParent and BuildGeometry, where it has them.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodeGeometry.h"
#include "dadedor/node_core/NodePropertyTables.h"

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

// The tables of a test kind, read from its static members.
template <typename TKind>
class TTestPropertyTables : public CNodePropertyTables
{
public:
    PropertyRecordTable& GetRecords() const override { return TKind::Records(); }
    const std::vector<int>& GetOrder() const override { return TKind::Order(); }
    PropertyRecordIndex& GetRecordIndex() const override { return TKind::RecordIndex(); }
    const std::vector<std::string>& GetSeedSlots() const override { return TKind::SeedSlots(); }
    SRandomPosition* GetSeedIndex(CNode& node, int nSlot) const override
    {
        return static_cast<TKind&>(node).SeedPosition(nSlot);
    }
};

// The descriptor of a test kind: id 0 and no type name (never registered), TKind's display
// name and flags, TKind's factory and tables.
template <typename TKind>
const SNodeKind& TestKindOf()
{
    static const TTestPropertyTables<TKind> s_tables;
    static const SNodeKind s_kind{
        .m_szDisplayName = TKind::kDisplayName,
        .m_pfnCreate = &CreateNodeOfKind<TKind>,
        .m_uiFlags = TKind::kKindFlags,
        .m_pPropertyTables = &s_tables,
        .m_pChanges = TKind::KindChanges(),
        .m_pGeometry = TestGeometry<TKind>(),
    };
    return s_kind;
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
    const SNodeKind& GetKind() const override { return TestKindOf<TKind>(); }

    static constexpr const char* kDisplayName = "";
    static constexpr uint32_t kKindFlags = 0;
    static PropertyRecordTable& Records()
    {
        static PropertyRecordTable s_vRecords;
        return s_vRecords;
    }
    static const std::vector<int>& Order()
    {
        static const std::vector<int> s_vOrder;
        return s_vOrder;
    }
    // Built from the records on first use.
    static PropertyRecordIndex& RecordIndex()
    {
        static PropertyRecordIndex s_map;
        if (s_map.empty())
            BuildPropertyRecordIndex(TKind::Records(), s_map);
        return s_map;
    }
    static const std::vector<std::string>& SeedSlots()
    {
        static const std::vector<std::string> s_vSlots;
        return s_vSlots;
    }
    SRandomPosition* SeedPosition(int) { return nullptr; }
    static const CNodeChanges* KindChanges() { return nullptr; }
};
