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

// GL light-slot helpers for the eight fixed-function lights (GUI thread, GL context current).
void DisableAllLights();
// The GL enumerant of the first light that is off; -1 and a warning when all eight are on.
int FindFreeLight();
