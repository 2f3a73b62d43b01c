/*
 * Post files pairs by the caller's thread number, and Merge later drains the lists into m_vEntries
 * by list, not by time of posting. GetEntries shows a message only after a Merge. Intern supplies
 * texts whose address can serve as their identity.
 */
#include "dadedor/node_core/NodeMessageBuckets.h"

#include <omp.h>

#include <algorithm>
#include <mutex>
#include <unordered_set>

// With 8 threads and 8 processors this makes 17 lists: 0 to 15 for threads, 16 for the overflow.
CNodeMessageBuckets::CNodeMessageBuckets()
    : m_vPairs(2 * static_cast<size_t>(std::max(omp_get_max_threads(), omp_get_num_procs())) + 1)
{
}

void CNodeMessageBuckets::Post(const char* pszMessage, CNode* pNode)
{
    const size_t nThread = static_cast<size_t>(omp_get_thread_num());
    const size_t nShared = m_vPairs.size() - 1;
    if (nThread < nShared)
    {
        m_vPairs[nThread].m_vList.emplace_back(pszMessage, pNode);
        return;
    }
#pragma omp critical(SylvaMessageOverflow)
    m_vPairs[nShared].m_vList.emplace_back(pszMessage, pNode);
}

void CNodeMessageBuckets::Merge()
{
    for (SThreadList& list : m_vPairs)
    {
        std::vector<Pair>& vList = list.m_vList;
        for (const Pair& pair : vList)
        {
            if (pair.first == nullptr || pair.first[0] == '\0')
                continue;
            if (pair.first[0] == 'C')
            {
                // Reaches only what is merged so far; pairs later in this list or in higher lists
                // still add the node.
                for (SNodeMessageEntry& entry : m_vEntries)
                    entry.m_setNodes.erase(pair.second);
                continue;
            }
            auto it = std::find_if(m_vEntries.begin(), m_vEntries.end(),
                                   [&](const SNodeMessageEntry& entry) { return entry.m_pszMessage == pair.first; });
            if (it == m_vEntries.end())
            {
                m_vEntries.push_back(SNodeMessageEntry{pair.first, {pair.second}});
                continue;
            }
            it->m_setNodes.insert(pair.second);
        }
        vList.clear();
    }
    // Left to the end, so an entry emptied by "C" and reported again in the same merge keeps its
    // place.
    m_vEntries.erase(std::remove_if(m_vEntries.begin(), m_vEntries.end(),
                                    [](const SNodeMessageEntry& entry) { return entry.m_setNodes.empty(); }),
                     m_vEntries.end());
}

void CNodeMessageBuckets::Clear()
{
    for (SThreadList& list : m_vPairs)
        list.m_vList.clear();
    ClearMerged();
}

const char* CNodeMessageBuckets::Intern(const std::string& text)
{
    static std::mutex s_mutex;
    static std::unordered_set<std::string> s_setTexts;
    std::lock_guard<std::mutex> lock(s_mutex);
    // Elements of an unordered_set stay put on a rehash and none is erased here, so the address
    // lasts.
    return s_setTexts.insert(text).first->c_str();
}
