#pragma once
// Per-thread node messages of one generator: {message, node} pairs collected during a
// compute without locking, one list per OpenMP thread. Message texts are not copied: a posted
// text must stay readable until the lists are cleared. Texts begin with their kind: '0' error,
// '1' warning, '2' note; the text "C" forgets the node's earlier messages.
#include <cstddef>
#include <utility>
#include <vector>

class CNode;

class CNodeMessageBuckets
{
public:
    using Pair = std::pair<const char*, CNode*>;

    // 2 x the OpenMP maximum thread count (at least 2 x the processor count) empty lists, and
    // one more for threads beyond them.
    CNodeMessageBuckets();

    // Appends the pair to the list of the calling thread's OpenMP thread number (0 outside a
    // parallel region). No lock; any compute thread. A thread number beyond the lists (the
    // thread count was raised after construction) goes to the last list under a critical
    // section, so that no two threads ever append to one list at once.
    void Post(const char* pszMessage, CNode* pNode);
    // Empties every list. Not while a compute posts.
    void Clear();
    // The list of one thread number, for the merge after a compute.
    const std::vector<Pair>& GetPairs(int nThread) const { return m_vPairs[nThread]; }
    int GetListCount() const { return static_cast<int>(m_vPairs.size()); }

private:
    std::vector<std::vector<Pair>> m_vPairs;
};
