/*
 * Keeps one process-wide list of descriptor addresses, sorted by id, and answers lookups by
 * scanning it from the front. RegisterNodeKind is the only function that changes the list, and it
 * makes its tests first, so a refused descriptor leaves no trace. The flag search and the slot
 * count depend on the sort order. TreeSettingsOf and its siblings pass the list by and read a
 * capability from the node's own kind.
 */
#include "dadedor/node_core/NodeKind.h"

#include <algorithm>
#include <cstring>

#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodeCapabilities.h"

namespace {

// Ordered by id; the Tree kind is always there.
std::vector<const SNodeKind*>& Registry()
{
    static std::vector<const SNodeKind*> s_kinds{&TreeKind()};
    return s_kinds;
}

} // namespace

const SNodeKind& NoNodeKind()
{
    static const SNodeKind s_none{};
    return s_none;
}

bool RegisterNodeKind(const SNodeKind& kind)
{
    std::vector<const SNodeKind*>& kinds = Registry();
    // Compared by address: an equal descriptor stored elsewhere counts as another kind and fails
    // the id test below.
    if (std::find(kinds.begin(), kinds.end(), &kind) != kinds.end())
        return true;
    if (kind.m_pfnCreate == nullptr || kind.m_szTypeName == nullptr || kind.m_szTypeName[0] == '\0')
        return false;
    // Generators below its nodes place their children through its attach points.
    if (kind.Has(NODE_KIND_TAKES_CHILDREN) && kind.m_pChildren == nullptr)
        return false;
    for (const SNodeKind* p : kinds)
    {
        if (p->m_uiFileId == kind.m_uiFileId || std::strcmp(p->m_szTypeName, kind.m_szTypeName) == 0)
            return false;
    }
    // Equal ids were refused above, so the place is unique: with 0, 3 and 7 held, 5 goes in before
    // 7.
    const auto at = std::lower_bound(kinds.begin(), kinds.end(), kind.m_uiFileId,
                                     [](const SNodeKind* p, uint32_t uiId) { return p->m_uiFileId < uiId; });
    kinds.insert(at, &kind);
    return true;
}

std::vector<const SNodeKind*> GetNodeKinds()
{
    return Registry();
}

const SNodeKind* FindNodeKind(uint32_t uiFileId)
{
    for (const SNodeKind* p : Registry())
    {
        if (p->m_uiFileId == uiFileId)
            return p;
    }
    return nullptr;
}

const SNodeKind* FindNodeKindByTypeName(const char* pszTypeName)
{
    if (pszTypeName == nullptr)
        return nullptr;
    for (const SNodeKind* p : Registry())
    {
        if (std::strcmp(p->m_szTypeName, pszTypeName) == 0)
            return p;
    }
    return nullptr;
}

const SNodeKind* FindNodeKindWithFlag(uint32_t uiFlag)
{
    for (const SNodeKind* p : Registry())
    {
        if (p->Has(uiFlag))
            return p;
    }
    return nullptr;
}

uint32_t GetNodeKindSlotCount()
{
    // The Tree kind keeps the list from being empty; ids 0, 3 and 7 give 8 slots, gaps included.
    return Registry().back()->m_uiFileId + 1;
}

const CNodeTreeSettings* TreeSettingsOf(const CNode* pNode)
{
    return pNode != nullptr ? pNode->GetKind().m_pTreeSettings : nullptr;
}

const CNodeCollision* CollisionOf(const CNode* pNode)
{
    return pNode != nullptr ? pNode->GetKind().m_pCollision : nullptr;
}

const CNodeCage* CageOf(const CNode* pNode)
{
    return pNode != nullptr ? pNode->GetKind().m_pCage : nullptr;
}

const CNodeLevels* LevelsOf(const CNode* pNode)
{
    return pNode != nullptr ? pNode->GetKind().m_pLevels : nullptr;
}
