#pragma once
// Per-thread node messages of one generator. During a compute, {message, node} pairs are
// collected without locking, one list per OpenMP thread; after the compute Merge folds them
// into distinct messages, each with the set of nodes that reported it, in the order the
// messages first arrived.
//
// Texts begin with their kind: '0' error, '1' warning, '2' note; the one-character text "C"
// makes the next merge forget the node's earlier messages. Texts are not copied: an entry is
// known by the address of its text, so a posted text must stay readable for as long as the
// buckets hold it. Program constants do; a formatted text goes through Intern first.
// Nodes are referenced, not owned.
//
// Threads: Post from any compute thread. Merge, Clear and the readers run while nobody posts
// to the same object.
#include <cstddef>
#include <set>
#include <string>
#include <utility>
#include <vector>

class CNode;

// One merged message and the nodes that report it.
struct SNodeMessageEntry
{
    const char* m_pszMessage = nullptr;
    std::set<CNode*> m_setNodes;
};

class CNodeMessageBuckets
{
public:
    using Pair = std::pair<const char*, CNode*>;

    // 2 x the OpenMP maximum thread count (at least 2 x the processor count) empty lists, and
    // one more for threads beyond them; no merged entries.
    CNodeMessageBuckets();

    // Appends the pair to the list of the calling thread's OpenMP thread number (0 outside a
    // parallel region). No lock. A thread number beyond the lists (the thread count was
    // raised after construction) goes to the last list under a critical section, so that no
    // two threads ever append to one list at once and no list is overrun.
    void Post(const char* pszMessage, CNode* pNode);
    // Folds every list, in thread order, into the merged entries and empties the lists: an
    // empty or null text is skipped, "C" takes the node out of every entry, any other text
    // adds the node to the entry of that text's address (a new entry when there is none).
    // Entries left without nodes are removed.
    void Merge();
    // Empties every list, then the merged entries.
    void Clear();
    void ClearMerged() { m_vEntries.clear(); }

    const std::vector<SNodeMessageEntry>& GetEntries() const { return m_vEntries; }
    // The list of one thread number (the last one takes the overflow), for reading back.
    const std::vector<Pair>& GetPairs(int nThread) const { return m_vPairs[static_cast<size_t>(nThread)].m_vList; }
    int GetListCount() const { return static_cast<int>(m_vPairs.size()); }

    // A lasting copy of a formatted message: equal texts give the same address for the rest of
    // the run. Any thread.
    static const char* Intern(const std::string& text);

private:
    // One thread's list, on a cache line of its own: the threads' posts do not share a line.
    struct alignas(64) SThreadList
    {
        std::vector<Pair> m_vList;
    };
    std::vector<SThreadList> m_vPairs;
    std::vector<SNodeMessageEntry> m_vEntries;
};
