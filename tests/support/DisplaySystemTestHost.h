#pragma once
// The 3-D display's test host: a CDisplaySystemWidget in a bare window, hosting a small display
// system that owns a C3dDisplaySystem and forwards GL, mouse, registration and frames to it as
// the tree window does; plus the fixture scene (coloured cubes and a light) and helpers that
// send synthesised Qt mouse events with the matching application-service button state.
// For *_gl.cpp and *_gui.cpp tests (needs a display).
#include <memory>
#include <string>

#include <QtCore/QPoint>
#include <QtGui/QImage>

#include "dadedor/3d_display_system/3dDisplaySystem.h"
#include "lumcommon_source/LumDisplayObject.h"
#include "lumcommon_source/LumDisplaySystem.h"

class CDisplaySystemWidget;
class QWidget;

// A cube from -1 to 1 (scaled by its transform) drawn flat in its colour.
class CTestCube : public LumDisplayObject
{
public:
    CTestCube(const std::string& name, const LumColorRGBA& color);
    LumTypeId GetTypeId() const override { return {{0x7e57c0beu, 1, 2, 3}}; }
    std::string GetTypeName() const override { return "Test Cube"; }
    bool Supports3dRendering() const override { return true; }
    void Render(int nValue, bool bPickMode, const SViewParameters* pView, int nPass) override;

    LumColorRGBA m_color;
    int m_nRenderCalls = 0;
};

// A small light marker (type name "Light"), drawn first.
class CTestLight : public LumDisplayObject
{
public:
    CTestLight();
    LumTypeId GetTypeId() const override { return {{0x7e57c0beu, 4, 5, 6}}; }
    std::string GetTypeName() const override { return "Light"; }
    bool Supports3dRendering() const override { return true; }
    bool IsDrawnFirst() const override { return true; }
    bool IsIncludedInBounds() const override { return false; }
    void Render(int nValue, bool bPickMode, const SViewParameters* pView, int nPass) override;
};

class CDisplaySystemTestHost : public LumDisplaySystem, public C3dDisplayOwner
{
public:
    CDisplaySystemTestHost();
    ~CDisplaySystemTestHost() override;

    LumTypeId GetTypeId() const override { return {{0x7e57c0beu, 7, 8, 9}}; }
    std::string GetTypeName() const override { return "Test Window"; }

    C3dDisplaySystem& Display() { return m_display; }

    void OnInitializeGL() override;
    void OnResize(int32_t nWidth, int32_t nHeight) override;
    void OnMouseButtonDown(LumMouseState& mouse) override { m_display.OnMouseDown(mouse); }
    void OnMouseDoubleClick(LumMouseState& mouse) override { m_display.OnMouseDoubleClick(mouse); }
    void OnMouseButtonUp(LumMouseState& mouse) override { m_display.OnMouseUp(mouse); }
    void OnMouseWheel(LumMouseState& mouse, int32_t nDelta) override;
    bool OnMouseMove(LumMouseState& mouse, float fDx, float fDy, bool& bResync) override;
    void RenderFrame() override;
    bool ClearsOwnBuffers() override { return true; }
    void AddDisplayObject(LumDisplayObject* pObject) override { m_display.AddDisplayObject(pObject); }
    void RemoveDisplayObject(LumDisplayObject* pObject) override { m_display.RemoveDisplayObject(pObject); }
    void GetDisplayObjects(std::vector<LumDisplayObject*>& vOut) override { m_display.GetDisplayObjects(vOut); }

    // C3dDisplayOwner
    void SetViewCursor(EViewCursor eCursor) override { m_eCursor = eCursor; }

    EViewCursor m_eCursor = EViewCursor::Arrow;
    int m_nFrames = 0;
    int m_nJumps = 0;

private:
    C3dDisplaySystem m_display;
};

// The fixture scene: a green cube at the origin (2 units), a red cube behind it along +Y with
// its top at z 3, and a light. Registered in that order (the light goes to the front).
struct SDisplayFixtureScene
{
    SDisplayFixtureScene();
    void RegisterWith(C3dDisplaySystem& display);

    CTestCube m_green;
    CTestCube m_red;
    CTestLight m_light;
};

// The host in a shown top-level widget of the given size, with its GL context ready.
class CDisplaySystemTestWindow
{
public:
    CDisplaySystemTestWindow(int nWidth, int nHeight);
    ~CDisplaySystemTestWindow();

    bool IsReady() const { return m_bReady; }
    CDisplaySystemTestHost& Host() { return *m_pHost; }
    C3dDisplaySystem& Display() { return m_pHost->Display(); }
    CDisplaySystemWidget& Widget() { return *m_pWidget; }
    // Paints one frame now and reads the front buffer.
    QImage Grab();
    // Paints one frame now.
    void Redraw();

    // Synthesised input at widget pixels (origin top left, as Qt has it), sent to the window made
    // active first. The buttons held go to the application services' button kinds too (left 0,
    // middle 1, right 2).
    void Press(Qt::MouseButton eButton, QPoint pos, Qt::KeyboardModifiers eMods = Qt::NoModifier);
    void Release(Qt::MouseButton eButton, QPoint pos, Qt::KeyboardModifiers eMods = Qt::NoModifier);
    void Move(QPoint pos, Qt::KeyboardModifiers eMods = Qt::NoModifier);
    void DoubleClick(Qt::MouseButton eButton, QPoint pos);
    void Wheel(QPoint pos, int nDelta);
    // Bottom-left pixel coordinates to Qt's top-left ones.
    QPoint FromBottom(int nX, int nY) const;

private:
    void Activate();
    void SyncButtons();

    CDisplaySystemWidget* m_pWidget = nullptr;  // owns the host
    CDisplaySystemTestHost* m_pHost = nullptr;
    Qt::MouseButtons m_eButtons = Qt::NoButton;
    int m_nWidth, m_nHeight;
    bool m_bReady = false;
};
