#pragma once
// The class plumbing every test node kind shares: its class id is its type id, arrays are made
// through CreateInstance, and it has no seed slots unless it says.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "dadedor/node_core/Node.h"

// The descriptor base with children and attach points answered by TNode's members
// (TNodeChildren): one copy per TNode and base.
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
