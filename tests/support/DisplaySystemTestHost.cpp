/*
 * Shows a small cube-and-light scene through the 3-D display in a real window and drives it with
 * synthesised mouse input. The window creates the widget and gives it a host; GL set-up, sizes,
 * mouse events and frames arrive at the host, which hands them on to the display it owns. Held
 * buttons live in one mask in the window, copied to the shared application object before a press
 * or release is sent, so code reading either sees the same state. The scene is separate: a test
 * registers it with the display before expecting cubes in a frame.
 */
#include "tests/support/DisplaySystemTestHost.h"

#include <GL/glew.h>

#include <fstream>
#include <iterator>
#include <vector>

#include <QtCore/QCoreApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QWheelEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include "dadedor/tree_window/DisplaySystemWidget.h"
#include "lumcommon_source/gl/LumTextureText.h"
#include "tests/support/RecordingSysApp.h"

namespace {

// The six faces of the cube from -1 to 1, each shaded a little differently so edges show.
void DrawCube(const LumColorRGBA& c)
{
    static const float s_afCorners[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                            {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    static const int s_anFaces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                        {2, 3, 7, 6}, {1, 2, 6, 5}, {3, 0, 4, 7}};
    static const float s_afShade[6] = {0.55f, 1.0f, 0.8f, 0.7f, 0.9f, 0.65f};
    // Saves the enable flags and the current colour, which the calls below change. The bound
    // program is not on the attribute stack, so it is still 0 after the pop.
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    glUseProgram(0);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_CULL_FACE);
    glBegin(GL_QUADS);
    for (int f = 0; f < 6; ++f)
    {
        // A shade per face stands in for lighting: a green of 0.8 stays 0.8 on the top face
        // (factor 1.0) and becomes 0.44 on the bottom one (0.55). The colour's own alpha is
        // ignored.
        glColor4f(c.r * s_afShade[f], c.g * s_afShade[f], c.b * s_afShade[f], 1.0f);
        for (int k = 0; k < 4; ++k)
            glVertex3fv(s_afCorners[s_anFaces[f][k]]);
    }
    glEnd();
    glPopAttrib();
}

} // namespace

CTestCube::CTestCube(const std::string& name, const LumColorRGBA& color) : m_color(color)
{
    SetName(name);
    CreateTransformProperties(true, true, true);
    SetBoundingBox(LumBoundingBox({-1, -1, -1}, {1, 1, 1}));
}

void CTestCube::Render(int, bool, const SViewParameters*, int nPass)
{
    // Only pass 0 draws, so the counter below rises once per drawn cube however many passes a
    // frame has. Pick mode is not told apart and counts too.
    if (nPass != 0)
        return;
    ++m_nRenderCalls;
    DrawCube(m_color);
}

CTestLight::CTestLight()
{
    SetName("Light");
    CreateTransformProperties(true, true, false);
    SetBoundingBox(LumBoundingBox({-0.3f, -0.3f, -0.3f}, {0.3f, 0.3f, 0.3f}));
}

void CTestLight::Render(int, bool, const SViewParameters*, int nPass)
{
    if (nPass != 0)
        return;
    // Shrinks the unit cube to the 0.3 half-size given as the bounding box in the constructor;
    // change both together.
    glPushMatrix();
    glScalef(0.3f, 0.3f, 0.3f);
    DrawCube({1.0f, 0.9f, 0.2f, 1.0f});
    glPopMatrix();
}

// ---- host ----

CDisplaySystemTestHost::CDisplaySystemTestHost()
{
    SetName("Test Window");
    m_display.SetOwner(this, this);
}

CDisplaySystemTestHost::~CDisplaySystemTestHost() = default;

void CDisplaySystemTestHost::OnInitializeGL()
{
    // The font is shared by the process, so a later host skips reading the file.
    if (!LumTextureText::IsFontBuilt())
    {
        std::ifstream file(std::string(SYLVA_SOURCE_DIR) + "/data/app_data/verdana_large.fnt", std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        LumTextureText::InitFont(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    }
    m_display.OnGLInit();
}

void CDisplaySystemTestHost::OnResize(int32_t nWidth, int32_t nHeight)
{
    LumDisplaySystem::OnResize(nWidth, nHeight);
    m_display.OnResize(nWidth, nHeight);
}

void CDisplaySystemTestHost::OnMouseWheel(LumMouseState& mouse, int32_t nDelta)
{
    m_display.OnMouseWheel(mouse, static_cast<int16_t>(nDelta));
}

bool CDisplaySystemTestHost::OnMouseMove(LumMouseState& mouse, float fDx, float fDy, bool& bResync)
{
    bool bJump = false;
    const bool bUsed = m_display.OnMouseMove(mouse, fDx, fDy, &bJump, 1.0f);
    // bResync is only ever raised here; without a jump the caller's value stays as it was.
    if (bJump)
    {
        ++m_nJumps;
        bResync = true;
    }
    return bUsed;
}

void CDisplaySystemTestHost::RenderFrame()
{
    ++m_nFrames;
    m_display.Render();
}

// ---- fixture scene ----

SDisplayFixtureScene::SDisplayFixtureScene()
    : m_green("Green cube", {0.2f, 0.8f, 0.3f, 1.0f}), m_red("Red cube", {0.9f, 0.2f, 0.2f, 1.0f})
{
    // With its scale, the red cube spans y 2.5 to 5.5 and z -1 to 3, so it clears the green cube,
    // which ends at y 1, and shares its base height.
    m_red.SetTranslation({0.0f, 4.0f, 1.0f});
    m_red.SetScale({1.5f, 1.5f, 2.0f});
    m_light.SetTranslation({-2.5f, 0.5f, 3.0f});
}

void SDisplayFixtureScene::RegisterWith(C3dDisplaySystem& display)
{
    // The display receives pointers to this scene's members, so the scene must outlive their
    // registration.
    display.AddDisplayObject(&m_green);
    display.AddDisplayObject(&m_red);
    display.AddDisplayObject(&m_light);
    display.m_bShowLight = true;
    // Comes last so that the view is fitted with the objects already registered.
    display.ZoomAll(true);
}

// ---- window ----

CDisplaySystemTestWindow::CDisplaySystemTestWindow(int nWidth, int nHeight) : m_nWidth(nWidth), m_nHeight(nHeight)
{
    m_pWidget = new CDisplaySystemWidget(nullptr, CDisplaySystemWidget::ViewFormat());
    m_pHost = new CDisplaySystemTestHost();
    // The host must be in place before the widget is shown, because showing it can start GL
    // initialisation.
    m_pWidget->SetDisplaySystem(m_pHost);
    m_pWidget->setFixedSize(nWidth, nHeight);
    m_pWidget->show();
    QApplication::setActiveWindow(m_pWidget);
    m_pWidget->activateWindow();
    // False when the window is not exposed before the wait times out or has no valid GL context; a
    // test should check IsReady before using the display.
    m_bReady = QTest::qWaitForWindowExposed(m_pWidget) && m_pWidget->isValid();
    QCoreApplication::processEvents();
    m_pWidget->makeCurrent();
    Redraw();
}

CDisplaySystemTestWindow::~CDisplaySystemTestWindow()
{
    // The application object outlives this window, so a button still held here would look pressed
    // to the next test.
    RecordingSysApp::Get().m_abMouseButtons[0] = RecordingSysApp::Get().m_abMouseButtons[1] =
        RecordingSysApp::Get().m_abMouseButtons[2] = false;
    delete m_pWidget;
}

void CDisplaySystemTestWindow::Redraw()
{
    m_pWidget->makeCurrent();
    m_pWidget->updateGL();
}

QImage CDisplaySystemTestWindow::Grab()
{
    Redraw();
    // Reads the frame just painted, without an alpha channel.
    return m_pWidget->grabFrameBuffer(false);
}

QPoint CDisplaySystemTestWindow::FromBottom(int nX, int nY) const { return QPoint(nX, m_nHeight - nY); }

// Xvfb has no window manager and the test programs share one display: another client taking
// the focus deactivates this window as soon as events are processed (the constructor's waits),
// and the widget drops moves outside the active window. A user's input goes to the active
// window, so every synthesised event makes it active first.
void CDisplaySystemTestWindow::Activate()
{
    if (!m_pWidget->isActiveWindow())
        QApplication::setActiveWindow(m_pWidget);
}

void CDisplaySystemTestWindow::SyncButtons()
{
    RecordingSysApp& app = RecordingSysApp::Get();
    app.m_abMouseButtons[0] = (m_eButtons & Qt::LeftButton) != 0;
    app.m_abMouseButtons[1] = (m_eButtons & Qt::MiddleButton) != 0;
    app.m_abMouseButtons[2] = (m_eButtons & Qt::RightButton) != 0;
}

void CDisplaySystemTestWindow::Press(Qt::MouseButton eButton, QPoint pos, Qt::KeyboardModifiers eMods)
{
    Activate();
    // The mask changes before the event is built because Qt's press event lists the new button
    // among those held. sendEvent runs the handlers before it returns.
    m_eButtons |= eButton;
    SyncButtons();
    QMouseEvent event(QEvent::MouseButtonPress, pos, eButton, m_eButtons, eMods);
    QApplication::sendEvent(m_pWidget, &event);
}

void CDisplaySystemTestWindow::Release(Qt::MouseButton eButton, QPoint pos, Qt::KeyboardModifiers eMods)
{
    Activate();
    // Qt's release event no longer lists the released button as held, so it leaves the mask first.
    m_eButtons &= ~Qt::MouseButtons(eButton);
    SyncButtons();
    QMouseEvent event(QEvent::MouseButtonRelease, pos, eButton, m_eButtons, eMods);
    QApplication::sendEvent(m_pWidget, &event);
}

void CDisplaySystemTestWindow::Move(QPoint pos, Qt::KeyboardModifiers eMods)
{
    Activate();
    QMouseEvent event(QEvent::MouseMove, pos, Qt::NoButton, m_eButtons, eMods);
    QApplication::sendEvent(m_pWidget, &event);
}

void CDisplaySystemTestWindow::DoubleClick(Qt::MouseButton eButton, QPoint pos)
{
    Activate();
    // The button is added for this event only: m_eButtons and the application's flags stay
    // unchanged, so no Release is needed afterwards.
    QMouseEvent event(QEvent::MouseButtonDblClick, pos, eButton, m_eButtons | eButton, Qt::NoModifier);
    QApplication::sendEvent(m_pWidget, &event);
}

void CDisplaySystemTestWindow::Wheel(QPoint pos, int nDelta)
{
    Activate();
    // The delta goes in as the vertical angle, in eighths of a degree: 120 is one notch of a
    // common wheel. The pixel delta is left null.
    QWheelEvent event(QPointF(pos), QPointF(m_pWidget->mapToGlobal(pos)), QPoint(), QPoint(0, nDelta), m_eButtons,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_pWidget, &event);
}
