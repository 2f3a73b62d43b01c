#pragma once
// Work dealt out by index to the calling thread and helper threads, for loops whose items are
// independent and few: the caller never waits for a helper that has not started, and no helper
// spins once the items are taken (an OpenMP region waits for all of its threads at its end, and
// its idle threads spin while the caller goes on alone; on a busy machine both made a solve on
// many threads slower than on one).
#include <functional>

namespace ModelThreads {

// Runs fn(0) .. fn(nCount - 1), each exactly once, on the calling thread and on up to
// nThreads - 1 detached helper threads that take the next index as they come; returns when
// every call has returned. A helper that starts after the last index was taken leaves at once.
// fn must not throw. pHelperStart, when given, runs first on each helper (tests hold helpers
// back with it); it must outlive the helpers.
void ShareOut(int nCount, int nThreads, const std::function<void(int)>& fn,
              const std::function<void()>* pHelperStart = nullptr);

}  // namespace ModelThreads
