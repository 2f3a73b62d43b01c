/*
 * Stores raw platform counter readings in Start and Stop and turns their difference into time only
 * on reading, using the frequency fetched once at construction.
 */
#include "lumcommon_source/LumTimer.h"

#include "platform/PerformanceCounter.h"

LumTimer::LumTimer() : m_nFrequency(platform::PerformanceFrequency()) {}

void LumTimer::Start() { m_nStart = platform::PerformanceCount(); }

void LumTimer::Stop() { m_nStop = platform::PerformanceCount(); }

float LumTimer::ElapsedSeconds() const
{
    return static_cast<float>(static_cast<double>(m_nStop - m_nStart) / static_cast<double>(m_nFrequency));
}

float LumTimer::ElapsedMilliseconds() const
{
    return ElapsedSeconds() * 1000.0f;
}
