#pragma once
// An exception may not leave an OpenMP worker (the program would terminate): a parallel loop
// runs each iteration through Run, which keeps the first exception and skips the iterations
// after it, and calls Rethrow after the loop, on the thread that started it.
#include <atomic>
#include <exception>
#include <mutex>

class CLoopFailure
{
public:
    template <class F>
    void Run(F&& fnIteration) noexcept
    {
        if (m_bFailed.load(std::memory_order_relaxed))
            return;
        try
        {
            fnIteration();
        }
        catch (...)
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_pFirst)
                m_pFirst = std::current_exception();
            m_bFailed.store(true, std::memory_order_relaxed);
        }
    }
    bool HasFailed() const { return m_bFailed.load(std::memory_order_relaxed); }
    // Throws the first exception of the loop again; nothing when every iteration ran through.
    void Rethrow()
    {
        if (m_pFirst)
            std::rethrow_exception(m_pFirst);
    }

private:
    std::atomic<bool> m_bFailed{false};
    std::mutex m_mutex;
    std::exception_ptr m_pFirst;
};
