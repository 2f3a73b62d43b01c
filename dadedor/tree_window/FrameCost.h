#pragma once
// The cost of the view's frames by stage, from the steady clock: the model's update (computes
// and render caches), the shadow map, the panes and the overlay. Keeps the last frame and the
// dearest one since the last reset. With SYLVA_FRAME_TIMES set in the environment the window
// waits for the driver after each stage (so that a software rasteriser's work is counted in
// the stage that asked for it) and prints a line per frame to standard error.
//
// GUI thread only; no GL here (the window does the waiting).
#include <chrono>
#include <string>

enum EFrameStage : int
{
    FRAME_UPDATE,
    FRAME_SHADOW,
    FRAME_PANES,
    FRAME_OVERLAY,
    FRAME_STAGE_COUNT
};

struct SFrameCost
{
    double m_adMilliseconds[FRAME_STAGE_COUNT] = {};
    double Total() const;
};

class CFrameClock
{
public:
    // Whether SYLVA_FRAME_TIMES is set (read once per process).
    static bool IsTracing();

    void Begin();
    // The stage that just ended takes the time since the last mark (or the beginning).
    void Mark(EFrameStage eStage);
    // The frame is complete: it becomes the last one, and the dearest when it cost more.
    void End();
    void Reset();

    const SFrameCost& Last() const { return m_last; }
    const SFrameCost& Dearest() const { return m_dearest; }
    int FrameCount() const { return m_nFrames; }
    // "frame 12: update 1.2 shadow 30.0 panes 41.5 overlay 0.3 total 73.0 ms".
    std::string Line(const SFrameCost& cost) const;

private:
    using Clock = std::chrono::steady_clock;
    Clock::time_point m_tMark;
    SFrameCost m_current;
    SFrameCost m_last;
    SFrameCost m_dearest;
    int m_nFrames = 0;
};
