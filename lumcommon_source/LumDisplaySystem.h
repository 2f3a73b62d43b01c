#pragma once
// Base class of everything that owns a GL window area and draws into it (the tree window, the
// generation editor). The hosting GL widget delivers GL initialisation, resizing, painting and
// mouse input through the virtual hooks below, in this order at start: OnWindowCreated (from
// the main window), OnInitializeGL then the object-chain InitGraphics, OnResize; afterwards a
// paint is SetViewport, the clear with GetClearColor / GetClearMask unless ClearsOwnBuffers,
// then RenderFrame.
//
// The window-wide viewport origin (SetViewportOrigin and its siblings) lets a display system
// draw into a sub-rectangle of a larger GL window; it is process-wide state without a lock,
// meaningful only during one widget's paint.
// Threads: GUI thread only, with the hosting widget's GL context current.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lumcommon_source/LumPropertyContainer.h"

class LumDisplayObject;
class LumMouseState;

// The auxiliary input record: a flag and six values, all zero until something sets them.
struct SLumAuxInput
{
    bool m_bActive = false;
    float m_afValues[6] = {0, 0, 0, 0, 0, 0};
};

class LumDisplaySystem : public LumPropertyContainer
{
public:
    // Named "Display System Template"; redraw requested, option flag set, viewport 0 x 0.
    LumDisplaySystem();
    ~LumDisplaySystem() override;

    // (0.85, 0.5, 0.9, 1) for every display system.
    LumColorRGBA GetIconColor() const override;

    // --- hooks, in table order; the defaults do nothing unless said ---
    virtual void OnWindowCreated();
    virtual void OnInitializeGL();
    virtual void ReleaseGLResources();
    // Once per button that went down or up; the state's mode names the button (0, 1, 2).
    virtual void OnMouseButtonDown(LumMouseState& mouse);
    virtual void OnMouseDoubleClick(LumMouseState& mouse);
    virtual void OnMouseButtonUp(LumMouseState& mouse);
    virtual void OnMouseWheel(LumMouseState& mouse, int32_t nDelta);
    // True when the view changed and must be redrawn; setting bResync makes the widget take
    // the next event's position as the new reference instead of computing a delta. False here.
    virtual bool OnMouseMove(LumMouseState& mouse, float fDx, float fDy, bool& bResync);
    virtual void RenderFrame();
    // Stores the size (GetViewportSize).
    virtual void OnResize(int32_t nWidth, int32_t nHeight);
    // Sets the redraw-requested flag.
    virtual void RequestRedraw();
    virtual void UpdateManipulators();
    // The list of registered display objects, or null (here).
    virtual std::vector<LumDisplayObject*>* GetDisplayObjectList();
    virtual void GetDisplayObjects(std::vector<LumDisplayObject*>& vOut);
    virtual void AddDisplayObject(LumDisplayObject* pObject);
    virtual void RemoveDisplayObject(LumDisplayObject* pObject);
    // The stored size; bConstrained is ignored here.
    virtual void GetViewportSize(int32_t& nWidth, int32_t& nHeight, bool bConstrained);
    // (0, 0, 0, 0) here.
    virtual LumColorRGBA GetClearColor();
    // 0x4500: colour, depth and stencil buffer bits.
    virtual uint32_t GetClearMask();
    // True when RenderFrame clears its own buffers (the widget then skips its clear). False.
    virtual bool ClearsOwnBuffers();
    virtual void UpdateToolBar();
    virtual void Zoom(int32_t nKind);
    virtual void SetAuxInput(const SLumAuxInput& input);
    // The record kept by this display system (never null).
    virtual SLumAuxInput* GetAuxInput();
    virtual bool IsRedrawRequested();
    virtual void ClearRedrawRequest();
    virtual void SetOptionFlag(bool bFlag);
    virtual bool GetOptionFlag();
    virtual void CancelDrags();
    // The model file of a tree window (empty while its model has none) and true; false for every
    // other display system.
    virtual bool GetTreeWindowFile(std::string& path) const { return false; }

    // --- the window-wide viewport origin ---
    static void SetViewportOrigin(int32_t nX, int32_t nY, int32_t nWidth, int32_t nHeight, int32_t nWindowWidth,
                                  int32_t nWindowHeight);
    static void GetViewportOrigin(int32_t& nX, int32_t& nY, int32_t& nWidth, int32_t& nHeight);
    // glViewport and glScissor with the rectangle moved by the origin; nothing while the stored
    // window size is 0 in either direction (before the first paint). Defined by the GL
    // framework (lumcommon_source/gl).
    static void SetViewport(int32_t nX, int32_t nY, int32_t nWidth, int32_t nHeight);
    // The rectangle SetViewport would set, false when it would set nothing.
    static bool GetOriginViewport(int32_t nX, int32_t nY, int32_t nWidth, int32_t nHeight, int32_t anOut[4]);
    // A window position in GL window coordinates: the position plus the origin.
    static void WindowToGL(int32_t nX, int32_t nY, int32_t& nOutX, int32_t& nOutY);

private:
    struct LumDisplaySystemDef;
    std::unique_ptr<LumDisplaySystemDef> m_pDef;
};
