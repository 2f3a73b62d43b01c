#pragma once
// Sets the OpenMP thread count for a scope and puts back the count before it when the scope
// ends, also when a failed assertion returns from the test early.
#include <omp.h>

class SylvaThreadCount
{
public:
    explicit SylvaThreadCount(int nThreads) : m_nBefore(omp_get_max_threads()) { omp_set_num_threads(nThreads); }
    ~SylvaThreadCount() { omp_set_num_threads(m_nBefore); }
    SylvaThreadCount(const SylvaThreadCount&) = delete;
    SylvaThreadCount& operator=(const SylvaThreadCount&) = delete;

private:
    int m_nBefore;
};
