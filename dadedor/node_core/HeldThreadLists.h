#pragma once
// A thread's working lists held for one use, so that the uses of a compute reuse their storage:
// the thread's own lists when they are free, else (a use nested in another on the same thread)
// lists of the use's own. TLists has a bool bHeld, false when free.
#include <memory>

template <class TLists>
class CHeldThreadLists
{
public:
    explicit CHeldThreadLists(TLists& threadLists)
        : m_pOwn(threadLists.bHeld ? std::make_unique<TLists>() : nullptr), m_rLists(m_pOwn ? *m_pOwn : threadLists)
    {
        m_rLists.bHeld = true;
    }
    ~CHeldThreadLists() { m_rLists.bHeld = false; }
    CHeldThreadLists(const CHeldThreadLists&) = delete;
    CHeldThreadLists& operator=(const CHeldThreadLists&) = delete;
    TLists& Get() { return m_rLists; }

private:
    std::unique_ptr<TLists> m_pOwn;
    TLists& m_rLists;
};
