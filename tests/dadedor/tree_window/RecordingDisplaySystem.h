/*
 * Each overridden event hook appends one line of text to a shared log and draws nothing, so a test
 * can drive the widget and then compare strings. Button and wheel hooks build their line through
 * Record, while the move hook formats its own. Two flags, set before the event, decide what the
 * move hook reports back to its caller.
 */
#pragma once
// A display system that records the hooks the GL widget calls, in order, with the mouse state
// each one saw ("down 2 @10,40" is a press of the right button at x 10, y 40 from the bottom).
#include <QtGui/QKeyEvent>

#include <string>
#include <vector>

#include "dadedor/document/QtGuiLayer.h"
#include "lumcommon_source/LumMouseState.h"

class RecordingDisplaySystem : public CQtGuiLayer
{
public:
    // Nothing in this class empties the log, so a test that wants only later calls clears it
    // itself.
    std::vector<std::string> m_vCalls;
    bool m_bUseMoves = true;
    bool m_bAskResync = false;

    static std::string Where(const LumMouseState& mouse)
    {
        float x = 0, y = 0;
        mouse.GetPosition(x, y);
        // The casts cut toward zero: 10.9 is logged as 10 and -0.5 as 0.
        return " @" + std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y));
    }
    void Record(const std::string& name, const LumMouseState& mouse)
    {
        m_vCalls.push_back(name + " " + std::to_string(mouse.GetMode()) + Where(mouse));
    }

    LumTypeId GetTypeId() const override { return {{6, 6, 6, 6}}; }
    std::string GetTypeName() const override { return "Recording Display System"; }
    void OnInitializeGL() override { m_vCalls.push_back("init gl"); }
    void OnMouseButtonDown(LumMouseState& mouse) override { Record("down", mouse); }
    void OnMouseButtonUp(LumMouseState& mouse) override { Record("up", mouse); }
    void OnMouseDoubleClick(LumMouseState& mouse) override { Record("double", mouse); }
    void OnMouseWheel(LumMouseState& mouse, int32_t nDelta) override
    {
        // The delta joins the name, so 120 in mode 0 at 10,40 reads "wheel 120 0 @10,40".
        Record("wheel " + std::to_string(nDelta), mouse);
    }
    bool OnMouseMove(LumMouseState& mouse, float fDx, float fDy, bool& bResync) override
    {
        // The mode is left out here: deltas 3.7 and -2.2 at 10,40 read "move 3,-2 @10,40".
        m_vCalls.push_back("move " + std::to_string(static_cast<int>(fDx)) + "," + std::to_string(static_cast<int>(fDy)) +
                           Where(mouse));
        // Written on every move, so the caller's earlier value is lost.
        bResync = m_bAskResync;
        return m_bUseMoves;
    }
    void RenderFrame() override { m_vCalls.push_back("render"); }
    void OnResize(int32_t nWidth, int32_t nHeight) override
    {
        m_vCalls.push_back("resize " + std::to_string(nWidth) + "x" + std::to_string(nHeight));
    }
    void OnKeyPress(QKeyEvent* pEvent) override { m_vCalls.push_back("key " + std::to_string(pEvent->key())); }

    // The calls that start with the prefix, in order.
    std::vector<std::string> Calls(const std::string& prefix) const
    {
        std::vector<std::string> v;
        // An empty prefix matches the whole log, and "key 1" also matches "key 16".
        for (const std::string& call : m_vCalls)
            if (call.rfind(prefix, 0) == 0)
                v.push_back(call);
        return v;
    }
};
