/*
 * Keeps the pointer state behind a private struct and fills it from Qt events. Button events go
 * through the move path for the position and then add the code and button bytes; wheel events
 * touch the code alone. TestButtons bypasses all of this and asks the application.
 */
#include "lumcommon_source/LumMouseState.h"

#include <QtGui/QMouseEvent>

#include "lumcommon_source/LumSysApp.h"

struct LumMouseState::LumMouseStateDef
{
    uint8_t m_aucButtons[3] = {0, 0, 0};
    float m_fX = 0.0f;
    float m_fY = 0.0f;
    float m_afFurther[2] = {0.0f, 0.0f};
    int32_t m_nMode = kModeNone;
};

LumMouseState::LumMouseState() : m_pDef(std::make_unique<LumMouseStateDef>()) {}

LumMouseState::~LumMouseState() = default;

void LumMouseState::CopyFrom(const LumMouseState& other)
{
    if (&other == this)
        return;
    // The mark bytes live outside the private struct, so they need their own copy; a new field
    // beside them would too.
    m_aucFlags[0] = other.m_aucFlags[0];
    m_aucFlags[1] = other.m_aucFlags[1];
    *m_pDef = *other.m_pDef;
}

void LumMouseState::SetButton(int nIndex, bool bDown)
{
    if (nIndex >= 0 && nIndex < 3)
        m_pDef->m_aucButtons[nIndex] = bDown ? 1 : 0;
}

bool LumMouseState::GetButton(int nIndex) const
{
    return nIndex >= 0 && nIndex < 3 && m_pDef->m_aucButtons[nIndex] != 0;
}

void LumMouseState::SetMode(int32_t nCode) { m_pDef->m_nMode = nCode; }

int32_t LumMouseState::GetMode() const { return m_pDef->m_nMode; }

void LumMouseState::SetPosition(float fX, float fY)
{
    m_pDef->m_fX = fX;
    m_pDef->m_fY = fY;
}

void LumMouseState::GetPosition(float& fX, float& fY) const
{
    fX = m_pDef->m_fX;
    fY = m_pDef->m_fY;
}

int LumMouseState::GetDeltaX() const { return static_cast<int>(m_pDef->m_fX); }

int LumMouseState::GetDeltaY() const { return static_cast<int>(m_pDef->m_fY); }

bool LumMouseState::TestButtons(int nKind) const
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    // Without an application instance every button reads as up.
    return pApp != nullptr && pApp->IsMouseButtonDown(nKind);
}

void LumMouseState::SetFromButtonEvent(const QMouseEvent& event, int nViewHeight)
{
    const Qt::MouseButton button = event.button();
    SetMode(button == Qt::LeftButton ? kModeLeft : button == Qt::RightButton ? kModeRight : kModeMiddle);
    SetFromMoveEvent(event, nViewHeight);
    // Qt leaves the released button out of this set on a release, so letting go of the left button
    // gives kModeLeft with button 0 up.
    const Qt::MouseButtons buttons = event.buttons();
    SetButton(0, buttons.testFlag(Qt::LeftButton));
    SetButton(1, buttons.testFlag(Qt::MiddleButton));
    SetButton(2, buttons.testFlag(Qt::RightButton));
}

void LumMouseState::SetFromWheelEvent() { SetMode(kModeMiddle); }

void LumMouseState::SetFromMoveEvent(const QMouseEvent& event, int nViewHeight)
{
    const QPointF pos = event.localPos();
    // Qt counts y downwards from the top: in a view 600 high, a y of 10 is stored as 590.
    SetPosition(static_cast<float>(pos.x()), static_cast<float>(nViewHeight - pos.y()));
}
