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
void CollectTransitive(const std::vector<CLink*>& vLinks, const CGenerator* g, EDirection eDirection,
                       std::vector<CGenerator*>& vOut)
{
    const Neighbours map = BuildNeighbours(vLinks, eDirection);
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
    CollectTransitive(m_vLinks, pGenerator, EDirection::Down, vOut);
}

void CTreeModel::GetAncestorGenerators(const CGenerator* pGenerator, std::vector<CGenerator*>& vOut) const
{
    CollectTransitive(m_vLinks, pGenerator, EDirection::Up, vOut);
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
    delete pLink;
}

// A file may join one generator below two others (a diamond) or close a loop; link creation
// never does. Later links into a generator go, then, in every loop that remains (each
// generator now has one parent at most), the link that comes last in the list.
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

    for (bool bFound = true; bFound;)
    {
        bFound = false;
        for (CGenerator* pStart : m_vGenerators)
        {
            // Climb the single-parent chain; meeting a generator of this climb again closes a loop.
            std::vector<CLink*> vChain;
            std::unordered_set<const CGenerator*> setSeen{pStart};
            const CGenerator* g = pStart;
            CLink* pLoopEntry = nullptr;
            for (;;)
            {
                std::vector<CLink*> vInto;
                GetLinksInto(g, vInto);
                if (vInto.empty() || vInto.front()->GetSource() == nullptr)
                    break;
                vChain.push_back(vInto.front());
                g = vInto.front()->GetSource();
                if (!setSeen.insert(g).second)
                {
                    pLoopEntry = vChain.back();
                    break;
                }
            }
            if (pLoopEntry == nullptr)
                continue;
            // The loop is the part of the chain from the generator met again.
            const CGenerator* pMet = pLoopEntry->GetSource();
            size_t uiFirst = 0;
            while (uiFirst < vChain.size() && vChain[uiFirst]->GetTarget() != pMet)
                ++uiFirst;
            CLink* pLast = nullptr;
            size_t uiLastIndex = 0;
            for (size_t i = uiFirst; i < vChain.size(); ++i)
            {
                const size_t uiIndex =
                    static_cast<size_t>(std::find(m_vLinks.begin(), m_vLinks.end(), vChain[i]) - m_vLinks.begin());
                if (pLast == nullptr || uiIndex > uiLastIndex)
                {
                    pLast = vChain[i];
                    uiLastIndex = uiIndex;
                }
            }
            LumSysApp::PrintMessage("<warning>The generators below '%s' were linked in a loop; the link '%s' is "
                                    "removed.\n",
                                    pMet->GetName().c_str(), pLast->GetName().c_str());
            RemoveLink(pLast);
            bFound = true;
            break;
        }
    }
}

void CTreeModel::CleanUpGeneratorsAfterLoad()
{
    BreakLinkCyclesAndDiamonds();
    // The fade, collapse and link-history flags of the generators join here with the
    // generators' editor state.
}
