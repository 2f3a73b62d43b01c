#pragma once
// The mouse as the GL widget hands it to display systems and cameras with every event: the
// three button bytes, the pointer position in view pixels with y counted upwards from the
// view's bottom, and the button that caused the event. The live mouse and keyboard are asked
// through the application services (TestButtons), not read from the stored bytes.
// Threads: GUI thread only.
#include <cstdint>
#include <memory>

class QMouseEvent;

class LumMouseState
{
public:
    // Event button codes (GetMode).
    static constexpr int32_t kModeLeft = 0;
    static constexpr int32_t kModeMiddle = 1;  // also every wheel event
    static constexpr int32_t kModeRight = 2;
    static constexpr int32_t kModeNone = 4;

    // No button down, position (0, 0), code kModeNone.
    LumMouseState();
    LumMouseState(const LumMouseState&) = delete;
    LumMouseState& operator=(const LumMouseState&) = delete;
    ~LumMouseState();

    // Copies everything; the two states stay independent. Copying onto itself does nothing.
    void CopyFrom(const LumMouseState& other);

    // Button 0 left, 1 middle, 2 right; other indices are ignored (false on reading).
    void SetButton(int nIndex, bool bDown);
    bool GetButton(int nIndex) const;
    void SetMode(int32_t nCode);
    int32_t GetMode() const;
    void SetPosition(float fX, float fY);
    void GetPosition(float& fX, float& fY) const;
    // The stored x and y truncated toward zero.
    int GetDeltaX() const;
    int GetDeltaY() const;
    // Whether the button of the kind (0 select, 1 navigate, 2 right) is held now, from the
    // application services.
    bool TestButtons(int nKind) const;

    // How the GL widget fills the state from Qt (nViewHeight: the view's height in pixels, to
    // count y from the bottom). A press, release or double click sets the code (left 0, right
    // 2, any other 1), the position and the three buttons from the event's button set.
    void SetFromButtonEvent(const QMouseEvent& event, int nViewHeight);
    // A wheel event: the code becomes 1.
    void SetFromWheelEvent();
    // A move: the position only.
    void SetFromMoveEvent(const QMouseEvent& event, int nViewHeight);

    // Two free bytes copied with the state, for marks that callers give synthetic events
    // (index 0 or 1; other indices read 0 and are ignored).
    void SetMarkByte(int nIndex, uint8_t ucValue)
    {
        if (nIndex == 0 || nIndex == 1)
            m_aucFlags[nIndex] = ucValue;
    }
    uint8_t GetMarkByte(int nIndex) const { return nIndex == 0 || nIndex == 1 ? m_aucFlags[nIndex] : 0; }

private:
    struct LumMouseStateDef;

    uint8_t m_aucFlags[2] = {0, 0};  // copied with the state; no meaning in the framework
    std::unique_ptr<LumMouseStateDef> m_pDef;
};
