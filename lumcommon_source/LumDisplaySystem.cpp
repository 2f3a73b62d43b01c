/*
 * Supplies the default behaviour of a display system: most hooks are empty, and the rest read or
 * write a small private state record. A redraw request is a flag that stays set until
 * ClearRedrawRequest, and OnResize feeds the size that GetViewportSize answers. Apart from this
 * per-object state, one static array holds the viewport origin for all display systems.
 * SetViewportOrigin must fill it before GetOriginViewport or WindowToGL can give results for the
 * current window.
 */
#include "lumcommon_source/LumDisplaySystem.h"

struct LumDisplaySystem::LumDisplaySystemDef
{
    explicit LumDisplaySystemDef(LumDisplaySystem& owner) : m_owner(owner) {}

    LumDisplaySystem& m_owner;
    // Starts true, so a new system reports a pending redraw before anyone has asked for one.
    bool m_bRedrawRequested = true;
    int32_t m_nViewportWidth = 0;
    int32_t m_nViewportHeight = 0;
    bool m_bOptionFlag = true;
    SLumAuxInput m_auxInput;
};

namespace {

// Origin x, origin y, width, height, window width, window height.
int32_t s_anViewportOrigin[6] = {0, 0, 0, 0, 0, 0};

} // namespace

LumDisplaySystem::LumDisplaySystem() : m_pDef(std::make_unique<LumDisplaySystemDef>(*this))
{
    SetName("Display System Template");
}

LumDisplaySystem::~LumDisplaySystem() = default;

LumColorRGBA LumDisplaySystem::GetIconColor() const { return kIconColorDisplaySystem; }

void LumDisplaySystem::OnWindowCreated() {}
void LumDisplaySystem::OnInitializeGL() {}
void LumDisplaySystem::ReleaseGLResources() {}
void LumDisplaySystem::OnMouseButtonDown(LumMouseState&) {}
void LumDisplaySystem::OnMouseDoubleClick(LumMouseState&) {}
void LumDisplaySystem::OnMouseButtonUp(LumMouseState&) {}
void LumDisplaySystem::OnMouseWheel(LumMouseState&, int32_t) {}
bool LumDisplaySystem::OnMouseMove(LumMouseState&, float, float, bool&) { return false; }
void LumDisplaySystem::RenderFrame() {}

// Only stores the size, unclamped; an override that skips this base version leaves GetViewportSize
// with the old values. No redraw is requested here.
void LumDisplaySystem::OnResize(int32_t nWidth, int32_t nHeight)
{
    m_pDef->m_nViewportWidth = nWidth;
    m_pDef->m_nViewportHeight = nHeight;
}

void LumDisplaySystem::RequestRedraw() { m_pDef->m_bRedrawRequested = true; }
void LumDisplaySystem::UpdateManipulators() {}
std::vector<LumDisplayObject*>* LumDisplaySystem::GetDisplayObjectList() { return nullptr; }
void LumDisplaySystem::GetDisplayObjects(std::vector<LumDisplayObject*>&) {}
void LumDisplaySystem::AddDisplayObject(LumDisplayObject*) {}
void LumDisplaySystem::RemoveDisplayObject(LumDisplayObject*) {}

void LumDisplaySystem::GetViewportSize(int32_t& nWidth, int32_t& nHeight, bool)
{
    nWidth = m_pDef->m_nViewportWidth;
    nHeight = m_pDef->m_nViewportHeight;
}

LumColorRGBA LumDisplaySystem::GetClearColor() { return {0.0f, 0.0f, 0.0f, 0.0f}; }
// The sum of 0x4000 (colour), 0x0400 (stencil) and 0x0100 (depth), written as a number because no
// GL header is included here.
uint32_t LumDisplaySystem::GetClearMask() { return 0x4500u; }
bool LumDisplaySystem::ClearsOwnBuffers() { return false; }
void LumDisplaySystem::UpdateToolBar() {}
void LumDisplaySystem::Zoom(int32_t) {}
void LumDisplaySystem::SetAuxInput(const SLumAuxInput& input) { m_pDef->m_auxInput = input; }
// Points at the live record, so writes through it change the stored input. The pointer lasts as
// long as this display system.
SLumAuxInput* LumDisplaySystem::GetAuxInput() { return &m_pDef->m_auxInput; }
bool LumDisplaySystem::IsRedrawRequested() { return m_pDef->m_bRedrawRequested; }
// Requests are not counted: several RequestRedraw calls before this one are all answered by a
// single clear.
void LumDisplaySystem::ClearRedrawRequest() { m_pDef->m_bRedrawRequested = false; }
void LumDisplaySystem::SetOptionFlag(bool bFlag) { m_pDef->m_bOptionFlag = bFlag; }
bool LumDisplaySystem::GetOptionFlag() { return m_pDef->m_bOptionFlag; }
void LumDisplaySystem::CancelDrags() {}

// Replaces all six values at once, for every display system in the process, so a later call for
// another window overrides this one.
void LumDisplaySystem::SetViewportOrigin(int32_t nX, int32_t nY, int32_t nWidth, int32_t nHeight,
                                         int32_t nWindowWidth, int32_t nWindowHeight)
{
    s_anViewportOrigin[0] = nX;
    s_anViewportOrigin[1] = nY;
    s_anViewportOrigin[2] = nWidth;
    s_anViewportOrigin[3] = nHeight;
    s_anViewportOrigin[4] = nWindowWidth;
    s_anViewportOrigin[5] = nWindowHeight;
}

void LumDisplaySystem::GetViewportOrigin(int32_t& nX, int32_t& nY, int32_t& nWidth, int32_t& nHeight)
{
    nX = s_anViewportOrigin[0];
    nY = s_anViewportOrigin[1];
    nWidth = s_anViewportOrigin[2];
    nHeight = s_anViewportOrigin[3];
}

bool LumDisplaySystem::GetOriginViewport(int32_t nX, int32_t nY, int32_t nWidth, int32_t nHeight,
                                         int32_t anOut[4])
{
    // The window size serves only as the sign that an origin has been set. While either side is 0,
    // anOut is left untouched, so callers must test the result before reading it.
    if (s_anViewportOrigin[4] == 0 || s_anViewportOrigin[5] == 0)
        return false;
    // Only the position moves; the size passes through without clipping to the stored area. Origin
    // (100, 50) with rectangle (10, 20, 300, 200) gives (110, 70, 300, 200).
    anOut[0] = nX + s_anViewportOrigin[0];
    anOut[1] = nY + s_anViewportOrigin[1];
    anOut[2] = nWidth;
    anOut[3] = nHeight;
    return true;
}

void LumDisplaySystem::WindowToGL(int32_t nX, int32_t nY, int32_t& nOutX, int32_t& nOutY)
{
    // Adds the origin without the window-size test of GetOriginViewport and without flipping y;
    // with the initial zero origin the position comes back unchanged.
    nOutX = nX + s_anViewportOrigin[0];
    nOutY = nY + s_anViewportOrigin[1];
}
