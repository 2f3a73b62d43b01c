#pragma once
// Wall-clock interval timer. Elapsed readings report the interval between the last Start and
// the last Stop; reading does not stop the timer. One owner, no lock.
#include <cstdint>

class LumTimer
{
public:
    LumTimer();

    void Start();
    void Stop();
    // (stop - start) / frequency, computed in double and returned as float.
    float ElapsedSeconds() const;
    float ElapsedMilliseconds() const;

private:
    int64_t m_nFrequency;
    int64_t m_nStart = 0;
    int64_t m_nStop = 0;
};
