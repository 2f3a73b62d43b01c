/*
 * Splits a frame's time into stages by moving one time mark forward: Begin empties the running
 * record and sets the mark, Mark charges the time since then to a stage, and End publishes the
 * record and keeps it if it is the dearest. Begin has to open the frame, because Mark adds to
 * whatever the record already holds.
 */
#include "dadedor/tree_window/FrameCost.h"

#include <cstdio>
#include <cstdlib>

namespace {
const char* const kStageNames[FRAME_STAGE_COUNT] = {"update", "shadow", "panes", "overlay"};
}  // namespace

double SFrameCost::Total() const
{
    double dTotal = 0.0;
    for (double d : m_adMilliseconds)
        dTotal += d;
    return dTotal;
}

bool CFrameClock::IsTracing()
{
    static const bool s_bTracing = std::getenv("SYLVA_FRAME_TIMES") != nullptr;
    return s_bTracing;
}

void CFrameClock::Begin()
{
    m_current = SFrameCost();
    m_tMark = Clock::now();
}

void CFrameClock::Mark(EFrameStage eStage)
{
    const Clock::time_point tNow = Clock::now();
    // Adding instead of assigning lets a stage be marked more than once within a frame.
    m_current.m_adMilliseconds[eStage] += std::chrono::duration<double, std::milli>(tNow - m_tMark).count();
    m_tMark = tNow;
}

void CFrameClock::End()
{
    ++m_nFrames;
    m_last = m_current;
    if (m_last.Total() > m_dearest.Total())
        m_dearest = m_last;
    if (IsTracing())
        std::fprintf(stderr, "%s\n", Line(m_last).c_str());
}

void CFrameClock::Reset()
{
    m_last = m_dearest = SFrameCost();
    m_nFrames = 0;
}

std::string CFrameClock::Line(const SFrameCost& cost) const
{
    std::string line = "frame " + std::to_string(m_nFrames) + ":";
    char szStage[64];
    for (int i = 0; i < FRAME_STAGE_COUNT; ++i)
    {
        std::snprintf(szStage, sizeof(szStage), " %s %.1f", kStageNames[i], cost.m_adMilliseconds[i]);
        line += szStage;
    }
    std::snprintf(szStage, sizeof(szStage), " total %.1f ms", cost.Total());
    return line + szStage;
}
