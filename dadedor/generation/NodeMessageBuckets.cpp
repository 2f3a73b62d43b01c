/*
 * Gathers node messages during a compute, each OpenMP thread appending to its own list; only
 * thread numbers past those lists share the last one.
 */
#include "dadedor/generation/NodeMessageBuckets.h"

#include <omp.h>

#include <algorithm>

CNodeMessageBuckets::CNodeMessageBuckets()
    : m_vPairs(2 * static_cast<size_t>(std::max(omp_get_max_threads(), omp_get_num_procs())) + 1)
{
}

void CNodeMessageBuckets::Post(const char* pszMessage, CNode* pNode)
{
    const size_t nThread = static_cast<size_t>(omp_get_thread_num());
    // With 8 as the larger count there are 17 lists and nShared is 16.
    const size_t nShared = m_vPairs.size() - 1;
    if (nThread < nShared)
    {
        m_vPairs[nThread].emplace_back(pszMessage, pNode);
        return;
    }
#pragma omp critical(SylvaMessageOverflow)
    m_vPairs[nShared].emplace_back(pszMessage, pNode);
}

void CNodeMessageBuckets::Clear()
{
    for (std::vector<Pair>& vList : m_vPairs)
        vList.clear();
}
