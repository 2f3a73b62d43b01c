// Index sharing without a closing barrier (see the header).
#include "dadedor/tree_model/ShareOut.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace ModelThreads {

void ShareOut(int nCount, int nThreads, const std::function<void(int)>& fn, const std::function<void()>* pHelperStart)
{
    if (nCount <= 0)
        return;
    // A request of zero or less becomes one thread, and there are never more threads than items: 3
    // items with 8 threads use the caller and two helpers.
    nThreads = std::max(1, std::min(nThreads, nCount));
    if (nThreads == 1)
    {
        for (int i = 0; i < nCount; ++i)
            fn(i);
        return;
    }
    // Owned jointly by the caller and the helpers, because a late helper still reads the counters
    // after ShareOut has returned and its stack frame is gone.
    struct SShared
    {
        std::atomic<int> m_nNext{0};
        std::atomic<int> m_nDone{0};
        int m_nCount = 0;
        const std::function<void(int)>* m_pFn = nullptr;
        std::mutex m_mutex;
        std::condition_variable m_cvDone;
    };
    auto pShared = std::make_shared<SShared>();
    pShared->m_nCount = nCount;
    pShared->m_pFn = &fn;
    // fn is called only with an index taken, that is while the caller still waits.
    const auto Work = [](SShared& shared) {
        // The atomic add hands each index to one thread. A late helper gets an index past the end
        // and leaves without touching m_pFn, which may dangle by then.
        for (int i = shared.m_nNext.fetch_add(1); i < shared.m_nCount; i = shared.m_nNext.fetch_add(1))
        {
            (*shared.m_pFn)(i);
            // Counts finished calls, not taken ones, so just the last call to finish notifies.
            if (shared.m_nDone.fetch_add(1) + 1 == shared.m_nCount)
            {
                // Without the lock the notification could fall between the caller's test and its
                // sleep, and be lost.
                std::lock_guard<std::mutex> lock(shared.m_mutex);
                shared.m_cvDone.notify_all();
            }
        }
    };
    for (int t = 1; t < nThreads; ++t)
    {
        try
        {
            std::thread([pShared, Work, pHelperStart] {
                if (pHelperStart != nullptr)
                    (*pHelperStart)();
                Work(*pShared);
            }).detach();
        }
        catch (const std::system_error&)
        {
            break;  // no more threads: the caller works on
        }
    }
    Work(*pShared);
    std::unique_lock<std::mutex> lock(pShared->m_mutex);
    pShared->m_cvDone.wait(lock, [&] { return pShared->m_nDone.load() == nCount; });
}

}  // namespace ModelThreads
