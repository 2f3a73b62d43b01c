#pragma once
// Work items (ints, such as indices) in one group per thread of an OpenMP team: inside the
// parallel region each thread takes the items of its own group first (those whose data its
// cache holds, because it wrote them), then what is left of the other groups, the next group's
// first. Every item is taken exactly once; which thread takes it depends on timing, so the
// work on an item must not depend on the thread or the order.
//
// Threads: Clear, Add and Rewind on one thread outside the region; Take from every thread of
// the team inside it. A team larger than the group count shares the groups (thread number
// modulo the count).
#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

class LumThreadGroups
{
public:
    // uGroups empty groups (at least one).
    explicit LumThreadGroups(size_t uGroups)
        : m_vGroups(uGroups > 0 ? uGroups : 1), m_pCursors(new SCursor[m_vGroups.size()])
    {
    }

    size_t GetGroupCount() const { return m_vGroups.size(); }
    // Empties every group (their storage stays).
    void Clear()
    {
        for (std::vector<int>& vGroup : m_vGroups)
            vGroup.clear();
    }
    // Appends nItem to group uGroup (modulo the group count).
    void Add(size_t uGroup, int nItem) { m_vGroups[uGroup % m_vGroups.size()].push_back(nItem); }
    size_t GetItemCount() const
    {
        size_t uItems = 0;
        for (const std::vector<int>& vGroup : m_vGroups)
            uItems += vGroup.size();
        return uItems;
    }
    // Makes every item untaken: before each region that takes them.
    void Rewind()
    {
        for (size_t g = 0; g < m_vGroups.size(); ++g)
            m_pCursors[g].m_uNext.store(0, std::memory_order_relaxed);
    }
    // Calls fn(nItem, nNext) for each item the calling thread (OpenMP number nThread) takes,
    // until every group is taken. nNext is the item after it in its group (-1 after the last):
    // the thread's next one unless another thread takes it first.
    template <typename Fn>
    void Take(int nThread, Fn&& fn)
    {
        const size_t uGroups = m_vGroups.size();
        const size_t uOwn = static_cast<size_t>(nThread > 0 ? nThread : 0) % uGroups;
        for (size_t o = 0; o < uGroups; ++o)
        {
            const size_t g = (uOwn + o) % uGroups;
            const std::vector<int>& vGroup = m_vGroups[g];
            std::atomic<size_t>& uNext = m_pCursors[g].m_uNext;
            for (size_t k = uNext.fetch_add(1, std::memory_order_relaxed); k < vGroup.size();
                 k = uNext.fetch_add(1, std::memory_order_relaxed))
                fn(vGroup[k], k + 1 < vGroup.size() ? vGroup[k + 1] : -1);
        }
    }

private:
    // Each group's next untaken position, on a cache line of its own.
    struct alignas(64) SCursor
    {
        std::atomic<size_t> m_uNext{0};
    };
    std::vector<std::vector<int>> m_vGroups;
    std::unique_ptr<SCursor[]> m_pCursors;
};
