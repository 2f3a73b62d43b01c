// Generation-graph queries: no adjacency is kept between calls, every answer comes from the
// current link list (one scan per query), so it always reflects the current lists. The
// recursive queries run on an explicit stack and visit each generator once, so a cycle or a
// diamond in a graph read from a file can neither loop, overflow the stack nor multiply the
// results.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "dadedor/generation/Generator.h"
#include "dadedor/generation/Link.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

// The two directions of the recursive queries.
enum class EDirection
{
    Down,
    Up
};

using Neighbours = std::unordered_map<const CGenerator*, std::vector<CGenerator*>>;

// The neighbours of every generator in one direction, in link order, from one scan of the
// links. Built per query: the graph keeps no index between calls.
Neighbours BuildNeighbours(const std::vector<CLink*>& vLinks, EDirection eDirection)
{
    Neighbours map;
    for (CLink* pLink : vLinks)
    {
        CGenerator* pFrom = eDirection == EDirection::Down ? pLink->GetSource() : pLink->GetTarget();
        CGenerator* pTo = eDirection == EDirection::Down ? pLink->GetTarget() : pLink->GetSource();
        if (pFrom != nullptr && pTo != nullptr)
            map[pFrom].push_back(pTo);
    }
    return map;
}

// Appends the neighbours of g that are not yet in the visited set and enters them into it.
void AppendNewNeighbours(const Neighbours& map, const CGenerator* g, std::unordered_set<const CGenerator*>& setVisited,
                         std::vector<CGenerator*>& vOut)
{
    auto it = map.find(g);
    if (it == map.end())
        return;
    for (CGenerator* pTo : it->second)
    {
        if (setVisited.insert(pTo).second)
            vOut.push_back(pTo);
    }
}

// The level-then-descend order: first all new neighbours of g, then, for each of them in turn,
// the whole expansion below it. Ranges of vOut still to expand stand on the stack.
void CollectTransitive(const Neighbours& map, const CGenerator* g, std::vector<CGenerator*>& vOut)
{
    std::unordered_set<const CGenerator*> setVisited{g};
    std::vector<std::pair<size_t, size_t>> vStack;
    size_t uiStart = vOut.size();
    AppendNewNeighbours(map, g, setVisited, vOut);
    vStack.emplace_back(uiStart, vOut.size());
    while (!vStack.empty())
    {
        if (vStack.back().first == vStack.back().second)
        {
            vStack.pop_back();
            continue;
        }
        const CGenerator* pNext = vOut[vStack.back().first++];
        uiStart = vOut.size();
        AppendNewNeighbours(map, pNext, setVisited, vOut);
        vStack.emplace_back(uiStart, vOut.size());
    }
}

} // namespace

void CTreeModel::GetParentGenerators(const CGenerator* pGenerator, std::vector<CGenerator*>& vOut) const
{
    for (CLink* pLink : m_vLinks)
    {
        if (pLink->GetTarget() == pGenerator && pLink->GetSource() != nullptr)
            vOut.push_back(pLink->GetSource());
    }
}

void CTreeModel::GetChildGenerators(const CGenerator* pGenerator, std::vector<CGenerator*>& vOut) const
{
    for (CLink* pLink : m_vLinks)
    {
        if (pLink->GetSource() == pGenerator && pLink->GetTarget() != nullptr)
            vOut.push_back(pLink->GetTarget());
    }
}

void CTreeModel::GetDescendantGenerators(const CGenerator* pGenerator, std::vector<CGenerator*>& vOut) const
{
    CollectTransitive(BuildNeighbours(m_vLinks, EDirection::Down), pGenerator, vOut);
}

void CTreeModel::GetDescendantsOfEach(std::vector<std::vector<CGenerator*>>& vOut) const
{
    const Neighbours map = BuildNeighbours(m_vLinks, EDirection::Down);
    vOut.assign(m_vGenerators.size(), {});
    for (size_t i = 0; i < m_vGenerators.size(); ++i)
        CollectTransitive(map, m_vGenerators[i], vOut[i]);
}

void CTreeModel::GetAncestorGenerators(const CGenerator* pGenerator, std::vector<CGenerator*>& vOut) const
{
    CollectTransitive(BuildNeighbours(m_vLinks, EDirection::Up), pGenerator, vOut);
}

void CTreeModel::GetLinksOutOf(const CGenerator* pGenerator, std::vector<CLink*>& vOut) const
{
    for (CLink* pLink : m_vLinks)
    {
        if (pLink->GetSource() == pGenerator)
            vOut.push_back(pLink);
    }
}

void CTreeModel::GetLinksInto(const CGenerator* pGenerator, std::vector<CLink*>& vOut) const
{
    for (CLink* pLink : m_vLinks)
    {
        if (pLink->GetTarget() == pGenerator)
            vOut.push_back(pLink);
    }
}

bool CTreeModel::IsLinkedAsChild(const CGenerator* pGenerator) const
{
    return std::any_of(m_vLinks.begin(), m_vLinks.end(),
                       [pGenerator](const CLink* pLink) { return pLink->GetTarget() == pGenerator; });
}

void CTreeModel::RemoveLink(CLink* pLink)
{
    auto it = std::find(m_vLinks.begin(), m_vLinks.end(), pLink);
    if (it == m_vLinks.end())
        return;
    m_vLinks.erase(it);
    // The link's own preparation: its target's nodes go, its source's nodes recompute.
    pLink->ClearPropertyChanges();
    delete pLink;
}

bool CTreeModel::FindLinkLoop(std::vector<CLink*>& vLoop) const
{
    std::unordered_map<const CGenerator*, std::vector<CLink*>> mapOut;
    for (CLink* pLink : m_vLinks)
    {
        if (pLink->GetSource() != nullptr && pLink->GetTarget() != nullptr)
            mapOut[pLink->GetSource()].push_back(pLink);
    }
    // 1 on the current path, 2 done.
    std::unordered_map<const CGenerator*, int> mapState;
    struct SFrame
    {
        const CGenerator* m_pGenerator;
        size_t m_uiNext;
    };
    for (const CGenerator* pStart : m_vGenerators)
    {
        if (mapState[pStart] != 0)
            continue;
        std::vector<SFrame> vStack{{pStart, 0}};
        std::vector<CLink*> vPath;
        mapState[pStart] = 1;
        while (!vStack.empty())
        {
            SFrame& frame = vStack.back();
            const std::vector<CLink*>& vOut = mapOut[frame.m_pGenerator];
            if (frame.m_uiNext == vOut.size())
            {
                mapState[frame.m_pGenerator] = 2;
                vStack.pop_back();
                if (!vPath.empty())
                    vPath.pop_back();
                continue;
            }
            CLink* pLink = vOut[frame.m_uiNext++];
            const CGenerator* pTarget = pLink->GetTarget();
            const int nState = mapState[pTarget];
            if (nState == 1)
            {
                // The loop: the path from the target's frame on, closed by this link.
                size_t uiFrom = 0;
                while (vStack[uiFrom].m_pGenerator != pTarget)
                    ++uiFrom;
                vLoop.assign(vPath.begin() + static_cast<std::ptrdiff_t>(uiFrom), vPath.end());
                vLoop.push_back(pLink);
                return true;
            }
            if (nState == 0)
            {
                mapState[pTarget] = 1;
                vPath.push_back(pLink);
                vStack.push_back({pTarget, 0});
            }
        }
    }
    return false;
}

int CTreeModel::BreakLinkLoops()
{
    int nBroken = 0;
    std::vector<CLink*> vLoop;
    while (FindLinkLoop(vLoop))
    {
        // Of the loop's links, the one that comes last in the list goes.
        CLink* pLast = nullptr;
        size_t uiLastIndex = 0;
        for (CLink* pLink : vLoop)
        {
            const size_t uiIndex =
                static_cast<size_t>(std::find(m_vLinks.begin(), m_vLinks.end(), pLink) - m_vLinks.begin());
            if (pLast == nullptr || uiIndex > uiLastIndex)
            {
                pLast = pLink;
                uiLastIndex = uiIndex;
            }
        }
        LumSysApp::PrintMessage("<warning>The generators below '%s' were linked in a loop; the link '%s' is "
                                "removed.\n",
                                pLast->GetTarget()->GetName().c_str(), pLast->GetName().c_str());
        RemoveLink(pLast);
        vLoop.clear();
        ++nBroken;
    }
    return nBroken;
}

// A file may join one generator below two others (a diamond); link creation never does. The
// later links into a generator go, then every loop.
void CTreeModel::BreakLinkCyclesAndDiamonds()
{
    std::unordered_set<const CGenerator*> setHasParent;
    std::vector<CLink*> vDrop;
    for (CLink* pLink : m_vLinks)
    {
        CGenerator* pTarget = pLink->GetTarget();
        if (pTarget == nullptr || pLink->GetSource() == nullptr)
            continue;
        if (!setHasParent.insert(pTarget).second)
            vDrop.push_back(pLink);
    }
    for (CLink* pLink : vDrop)
    {
        LumSysApp::PrintMessage("<warning>Generator '%s' was linked below more than one generator; the link '%s' is "
                                "removed.\n",
                                pLink->GetTarget()->GetName().c_str(), pLink->GetName().c_str());
        RemoveLink(pLink);
    }
    BreakLinkLoops();
}

void CTreeModel::CleanUpGeneratorsAfterLoad()
{
    BreakLinkCyclesAndDiamonds();

    // Stale generators: gone and never linked with nothing around them, or hidden by a
    // collapse that no longer exists. Later generators still see the dropped ones as
    // ancestors until the links go.
    // The links stay as they are until the loop ends: one map of parents serves every query.
    const Neighbours mapUp = BuildNeighbours(m_vLinks, EDirection::Up);
    std::vector<CGenerator*> vDropped;
    std::vector<CGenerator*> vAncestors;
    for (size_t i = 0; i < m_vGenerators.size();)
    {
        CGenerator* g = m_vGenerators[i];
        vAncestors.clear();
        auto itParents = mapUp.find(g);
        if (itParents != mapUp.end())
            vAncestors = itParents->second;
        const size_t uiParents = vAncestors.size();
        for (size_t p = 0; p < uiParents; ++p)
            CollectTransitive(mapUp, vAncestors[p], vAncestors);
        const bool bCollapsedAbove = std::any_of(vAncestors.begin(), vAncestors.end(),
                                                 [](const CGenerator* a) { return a->m_bCollapsed; });
        const bool bGone = g->m_eFadePolicy == CGenerator::FADE_GONE && !g->m_bEverBeenLinked && vAncestors.empty() && !g->m_bHasDescendants;
        if (bGone || (g->m_bHiddenByCollapse && !bCollapsedAbove))
        {
            vDropped.push_back(g);
            m_vGenerators.erase(m_vGenerators.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (!g->m_bHiddenByCollapse && bCollapsedAbove)
            g->m_bHiddenByCollapse = true;
        ++i;
    }

    // Their links, in the order dropped; then the generators themselves with their nodes.
    for (CGenerator* pDropped : vDropped)
    {
        std::vector<CLink*> vLinks;
        GetLinksInto(pDropped, vLinks);
        GetLinksOutOf(pDropped, vLinks);
        for (CLink* pLink : vLinks)
            RemoveLink(pLink);
    }
    for (CGenerator* pDropped : vDropped)
    {
        if (m_pRootNode != nullptr && m_pRootNode->GetGenerator() == pDropped)
            m_pRootNode = nullptr;
        pDropped->ClearPropertyChanges();
        delete pDropped;
    }

    // A collapsed generator with nothing below it is expanded.
    const Neighbours mapDown = BuildNeighbours(m_vLinks, EDirection::Down);
    std::vector<CGenerator*> vBelow;
    for (CGenerator* g : m_vGenerators)
    {
        if (!g->m_bCollapsed)
            continue;
        vBelow.clear();
        CollectTransitive(mapDown, g, vBelow);
        if (vBelow.empty())
        {
            g->m_bHasDescendants = false;
            g->m_bCollapsed = false;
        }
    }
}
