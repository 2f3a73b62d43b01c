#include "lumcommon_source/LumTimer.h"

#include <GL/glew.h>

#include "lumcommon_source/LumSysApp.h"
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

void DisableAllLights()
{
    for (int i = 0; i < 8; ++i)
        glDisable(GL_LIGHT0 + i);
}

int FindFreeLight()
{
    for (int i = 0; i < 8; ++i)
    {
        if (!glIsEnabled(GL_LIGHT0 + i))
            return GL_LIGHT0 + i;
    }
    LumSysApp::PrintMessage("<warning>More than 8 lights active at once is not supported.\n");
    return -1;
}
