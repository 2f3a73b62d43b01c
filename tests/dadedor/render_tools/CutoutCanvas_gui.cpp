// The cutout editor canvas in a bare widget beside a main window with a sample open (the canvas
// draws only with a current tree window), driven by QTest: the mode table (press, drag, hover,
// remove, the temporary mode switch), a mask dab's cells at zoom 1, the wheel zoom about the
// centre, the anchor menu, replaced lists during a drag, and the canvas as a picture.
#include <cmath>
#include <filesystem>
#include <memory>

#include <unistd.h>

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>

#include <gtest/gtest.h>

#include "dadedor/assets/Assets.h"
#include "dadedor/assets/MaterialAsset.h"
#include "dadedor/render_tools/OptimalMeshWidget.h"
#include "dadedor/shell/Application.h"
#include "dadedor/shell/MainWindow.h"
#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/tree_window/TreeWindow.h"
#include "tests/support/DialogAnswers.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/ImageCompare.h"
#include "tests/support/RecordingSysApp.h"

namespace
{
constexpr int kSize = 400;

std::string ReferencePath(const std::string& name)
{
    return std::string(SYLVA_TEST_DATA_DIR) + "/images/cutout_editor/" + name + ".png";
}

// Qt widget position of an image point (no material: the image fills the square widget).
QPoint At(float u, float v) { return QPoint(static_cast<int>(std::lround(u * kSize)), static_cast<int>(std::lround(kSize - v * kSize))); }

// One main window with its loaded model is shared by the whole suite, while each test gets a fresh
// canvas. What a test leaves in its points, mask or view therefore can't reach the next test.
class CutoutCanvasTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The process id in the name keeps test processes that run at the same time out of each
        // other's folder.
        s_folder = std::filesystem::temp_directory_path() / ("sylva-canvas-" + std::to_string(getpid()));
        std::filesystem::create_directories(s_folder);
        // Set before the application identity and the window exist, because Qt takes the user's
        // configuration folder from this variable on Linux. Set later, settings could already have
        // been read from the real home folder.
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((s_folder / "config").string()));
        CApplication::SetUpIdentity();
        RecordingSysApp::Get().m_sApplicationFolder = SYLVA_SOURCE_DIR "/data/app_data";
        s_pWindow = new MainWindow(true, false);
        s_pWindow->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(s_pWindow));
        ASSERT_TRUE(s_pWindow->LoadModelFile(SampleModel("two_level_tree.vpm"), false));
        Wait(300);
        ASSERT_NE(s_pWindow->FindCurrentTreeWindow(), nullptr);
    }
    static void TearDownTestSuite()
    {
        // The canvases are built with this window's pointer and have to be gone before it. The
        // unique_ptr in the fixture sees to that, since each fixture object is destroyed at the
        // end of its test.
        delete s_pWindow;
        s_pWindow = nullptr;
        std::filesystem::remove_all(s_folder);
    }
    void SetUp() override
    {
        m_pCanvas = std::make_unique<COptimalMeshWidget>(s_pWindow);
        // Qt::Window makes the canvas a top-level window of its own, so there is a window to wait
        // for below and its size is not decided by a layout.
        m_pCanvas->setWindowFlags(Qt::Window);
        m_pCanvas->resize(kSize, kSize);
        m_pCanvas->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pCanvas.get()));
        // Paints once straight away, so a test's first input meets a canvas that has been drawn.
        m_pCanvas->updateGL();
    }
public:
    // These helpers are public because the lambdas in the mode table call them through a
    // CutoutCanvasTest reference. C++ does not let the derived test class reach protected members
    // through a reference to its base.
    CCutoutCanvas& Canvas() { return m_pCanvas->GetCanvas(); }
    void Press(QPoint p, Qt::MouseButton button = Qt::LeftButton) { QTest::mousePress(m_pCanvas.get(), button, Qt::NoModifier, p); }
    void Release(QPoint p, Qt::MouseButton button = Qt::LeftButton) { QTest::mouseRelease(m_pCanvas.get(), button, Qt::NoModifier, p); }
    // With no button this is a hover. A drag has to pass the held button itself, because an
    // earlier Press is not remembered here. The repaint after the move brings the canvas up to
    // date before the next event.
    void Move(QPoint p, Qt::MouseButtons buttons = Qt::NoButton)
    {
        SendMouseMove(m_pCanvas.get(), p, buttons);
        m_pCanvas->updateGL();
    }

protected:
    static MainWindow* s_pWindow;
    static std::filesystem::path s_folder;
    std::unique_ptr<COptimalMeshWidget> m_pCanvas;
};
MainWindow* CutoutCanvasTest::s_pWindow = nullptr;
std::filesystem::path CutoutCanvasTest::s_folder;

// One row of the mode table. The act gets the widget too, so that it can check states that last
// only while the button is down; the check sees the canvas after the gesture has ended.
struct SModeCase
{
    const char* m_pszName;
    int m_nMode;
    // Acts on the canvas; returns nothing, the checks follow.
    std::function<void(CutoutCanvasTest&, COptimalMeshWidget&)> m_fnAct;
    std::function<void(const CCutoutCanvas&)> m_fnCheck;
    int m_nSignals;  // PivotMoved emissions, -1 any
};
}  // namespace

TEST_F(CutoutCanvasTest, ModeTable)
{
    // Start of every row: the pivot (0.5, 0.25), four outline points, one anchor at (0.3, 0.6)
    // with its handle at (0.3, 0.7).
    const std::vector<LumVector3> outline = {{0.1f, 0.1f, 0}, {0.9f, 0.1f, 0}, {0.9f, 0.9f, 0}, {0.1f, 0.9f, 0}};
    const std::vector<LumVector3> anchor = {{0.3f, 0.6f, 0}, {0.3f, 0.7f, 0}};
    // In the rows below, m_vPoints holds the pivot at index 0 and the outline at 1 to 4, so a row
    // starts with 5 points and an added one lands at index 5. m_vAnchorPoints holds position and
    // handle in turn, so one anchor counts as 2.
    const SModeCase cases[] = {
        {"0: a press away from points adds one there, the drag moves it", 0,
         [](CutoutCanvasTest& t, COptimalMeshWidget&) {
             t.Move(At(0.6f, 0.5f));
             t.Press(At(0.6f, 0.5f));
             t.Move(At(0.65f, 0.55f), Qt::LeftButton);
             t.Release(At(0.65f, 0.55f));
         },
         [](const CCutoutCanvas& c) {
             ASSERT_EQ(c.m_vPoints.size(), 6u);
             EXPECT_NEAR(c.m_vPoints[5].x, 0.65f, 0.003f);
             EXPECT_NEAR(c.m_vPoints[5].y, 0.55f, 0.003f);
         },
         2},
        {"0: a press outside the image adds a clamped point", 0,
         [](CutoutCanvasTest& t, COptimalMeshWidget&) {
             // Pixel (430, -20) is image point (430 / 400, 420 / 400) = (1.075, 1.05). Both
             // coordinates are cut to exactly 1, which is why the check compares without a
             // tolerance.
             t.Press(QPoint(kSize + 30, -20));
             t.Release(QPoint(kSize + 30, -20));
         },
         [](const CCutoutCanvas& c) {
             ASSERT_EQ(c.m_vPoints.size(), 6u);
             EXPECT_EQ(c.m_vPoints[5].x, 1.0f);
             EXPECT_EQ(c.m_vPoints[5].y, 1.0f);
         },
         1},
        {"0: the pivot is selected within 10 pixels and dragged", 0,
         [](CutoutCanvasTest& t, COptimalMeshWidget&) {
             // The press lands 8 pixels right of the pivot, inside the 10 pixel reach. The pivot
             // then jumps to the cursor: keeping the grab offset would leave it 8 / 400 = 0.02
             // away from the expected place, far more than the tolerance.
             t.Move(At(0.5f, 0.25f) + QPoint(8, 0));
             t.Press(At(0.5f, 0.25f) + QPoint(8, 0));
             t.Move(At(0.4f, 0.3f), Qt::LeftButton);
             t.Release(At(0.4f, 0.3f));
         },
         [](const CCutoutCanvas& c) {
             ASSERT_EQ(c.m_vPoints.size(), 5u);
             EXPECT_NEAR(c.m_vPoints[0].x, 0.4f, 0.003f);
             EXPECT_NEAR(c.m_vPoints[0].y, 0.3f, 0.003f);
         },
         1},
        {"1: a drag removes each point it passes, never the pivot", 1,
         [](CutoutCanvasTest& t, COptimalMeshWidget&) {
             // Starts 20 pixels below the first outline point. The moves that follow are 0.02 *
             // 400 = 8 pixels apart, so the cursor comes close to both lower points instead of
             // jumping over them.
             t.Press(At(0.1f, 0.05f));
             for (float u = 0.1f; u <= 0.95f; u += 0.02f)
                 t.Move(At(u, 0.1f), Qt::LeftButton);
             // The drag ends on the pivot with the button still down, to show that it stays in the
             // list while the two lower points have gone: 5 - 2 = 3.
             t.Move(At(0.5f, 0.25f), Qt::LeftButton);
             t.Release(At(0.5f, 0.25f));
         },
         [](const CCutoutCanvas& c) {
             ASSERT_EQ(c.m_vPoints.size(), 3u);
             EXPECT_EQ(c.m_vPoints[0].x, 0.5f);
             EXPECT_EQ(c.m_vPoints[1].y, 0.9f);
         },
         2},
        {"1: hovering removes nothing", 1,
         [](CutoutCanvasTest& t, COptimalMeshWidget&) { t.Move(At(0.1f, 0.1f)); },
         [](const CCutoutCanvas& c) {
             EXPECT_EQ(c.m_vPoints.size(), 5u);
             // The hover does select the point at (0.1, 0.1), index 1; removing it would take a
             // press.
             EXPECT_EQ(c.GetSelectedPoint(), 1);
         },
         0},
        {"4: a press near an outline point drags it in mode 0; the release returns to 4", 4,
         [](CutoutCanvasTest& t, COptimalMeshWidget& w) {
             // The offset (-4, 3) is 5 pixels long, so the press is near the point but not on it.
             // The mode is read before the release, because the switch is undone by then.
             t.Press(At(0.9f, 0.9f) + QPoint(-4, 3));
             EXPECT_EQ(w.GetCanvas().GetMode(), 0);
             EXPECT_TRUE(w.GetCanvas().IsTemporarySwitch());
             t.Move(At(0.8f, 0.8f), Qt::LeftButton);
             t.Release(At(0.8f, 0.8f));
         },
         [](const CCutoutCanvas& c) {
             EXPECT_EQ(c.GetMode(), 4);
             EXPECT_NEAR(c.m_vPoints[3].x, 0.8f, 0.003f);
             EXPECT_EQ(c.m_vAnchorPoints.size(), 2u);
         },
         1},
        {"0: a press near an anchor drags it in mode 4 with its handle; the release returns to 0", 0,
         [](CutoutCanvasTest& t, COptimalMeshWidget& w) {
             // Pressed 3 pixels beside the anchor. The drag puts the anchor at the cursor, a shift
             // of (0.05, -0.1) from (0.3, 0.6), and the handle gets the same shift: (0.3, 0.7)
             // becomes (0.35, 0.6).
             t.Press(At(0.3f, 0.6f) + QPoint(3, 0));
             EXPECT_EQ(w.GetCanvas().GetMode(), 4);
             t.Move(At(0.35f, 0.5f), Qt::LeftButton);
             t.Release(At(0.35f, 0.5f));
         },
         [](const CCutoutCanvas& c) {
             EXPECT_EQ(c.GetMode(), 0);
             ASSERT_EQ(c.m_vAnchorPoints.size(), 2u);
             EXPECT_NEAR(c.m_vAnchorPoints[0].x, 0.35f, 0.003f);
             EXPECT_NEAR(c.m_vAnchorPoints[0].y, 0.5f, 0.003f);
             EXPECT_NEAR(c.m_vAnchorPoints[1].x, 0.35f, 0.003f);
             EXPECT_NEAR(c.m_vAnchorPoints[1].y, 0.6f, 0.003f);
             EXPECT_EQ(c.m_vPoints.size(), 5u);
         },
         1},
        {"4: dragging a handle leaves the position", 4,
         [](CutoutCanvasTest& t, COptimalMeshWidget&) {
             t.Move(At(0.3f, 0.7f));
             t.Press(At(0.3f, 0.7f));
             t.Move(At(0.2f, 0.75f), Qt::LeftButton);
             t.Release(At(0.2f, 0.75f));
         },
         [](const CCutoutCanvas& c) {
             EXPECT_NEAR(c.m_vAnchorPoints[1].x, 0.2f, 0.003f);
             // Compared exactly: a handle drag must not write to the position at all.
             EXPECT_EQ(c.m_vAnchorPoints[0].x, 0.3f);
         },
         1},
        {"4: a press away adds an anchor with its handle away from the pivot", 4,
         [](CutoutCanvasTest& t, COptimalMeshWidget&) {
             // The press is straight above the pivot at (0.5, 0.25), so the direction away from it
             // is (0, 1) and the handle is expected 0.05 higher. The new pair takes indices 2 and
             // 3, with id 1 and side 0 as its starting values.
             t.Press(At(0.5f, 0.75f));
             t.Release(At(0.5f, 0.75f));
         },
         [](const CCutoutCanvas& c) {
             ASSERT_EQ(c.m_vAnchorPoints.size(), 4u);
             EXPECT_NEAR(c.m_vAnchorPoints[3].x, c.m_vAnchorPoints[2].x, 1e-5f);
             EXPECT_NEAR(c.m_vAnchorPoints[3].y, c.m_vAnchorPoints[2].y + 0.05f, 1e-5f);
             EXPECT_EQ(c.m_vAnchorIds.back(), 1);
             EXPECT_EQ(c.m_vAnchorSides.back(), 0);
         },
         1},
        {"4: an anchor placed on the pivot has its handle on itself", 4,
         [](CutoutCanvasTest& t, COptimalMeshWidget&) {
             // Here the direction from the pivot has length zero and can't be normalised, so the
             // handle has to fall back to the position. The row also shows that a press on the
             // pivot in mode 4 places an anchor rather than dragging the pivot.
             t.Press(At(0.5f, 0.25f));
             t.Release(At(0.5f, 0.25f));
         },
         [](const CCutoutCanvas& c) {
             ASSERT_EQ(c.m_vAnchorPoints.size(), 4u);
             EXPECT_EQ(c.m_vAnchorPoints[3].x, c.m_vAnchorPoints[2].x);
             EXPECT_EQ(c.m_vAnchorPoints[3].y, c.m_vAnchorPoints[2].y);
         },
         1},
        {"5: a handle under the cursor removes nothing, the position does", 5,
         [](CutoutCanvasTest& t, COptimalMeshWidget& w) {
             t.Press(At(0.3f, 0.9f));
             // The cursor is 0.02 * 400 = 8 pixels from the handle at (0.3, 0.7) but 48 pixels
             // from the position. The count is checked here, in mid-drag, because the next move
             // does remove the anchor.
             t.Move(At(0.3f, 0.72f), Qt::LeftButton);
             EXPECT_EQ(w.GetCanvas().m_vAnchorPoints.size(), 2u);
             t.Move(At(0.3f, 0.6f), Qt::LeftButton);
             t.Release(At(0.3f, 0.6f));
         },
         [](const CCutoutCanvas& c) {
             EXPECT_TRUE(c.m_vAnchorPoints.empty());
             EXPECT_TRUE(c.m_vAnchorIds.empty());
         },
         1},
        {"replacing the points during a drag ends it", 0,
         [](CutoutCanvasTest& t, COptimalMeshWidget& w) {
             t.Move(At(0.9f, 0.9f));
             t.Press(At(0.9f, 0.9f));
             // The point being dragged has index 3, but the new list has just the pivot and one
             // point. A drag that went on would write past its end, so the later move must change
             // nothing.
             w.SetPoints({{0.2f, 0.2f, 0}});
             t.Move(At(0.7f, 0.7f), Qt::LeftButton);
             t.Release(At(0.7f, 0.7f));
         },
         [](const CCutoutCanvas& c) {
             ASSERT_EQ(c.m_vPoints.size(), 2u);
             EXPECT_EQ(c.m_vPoints[1].x, 0.2f);
         },
         -1},
    };
    for (const SModeCase& c : cases)
    {
        SCOPED_TRACE(c.m_pszName);
        m_pCanvas->SetPoints(outline);
        m_pCanvas->SetAnchors(anchor, {3}, {0});
        m_pCanvas->SetMode(c.m_nMode);
        m_pCanvas->updateGL();
        // Made after the setters and the repaint, so signals sent during set-up are not counted,
        // and made anew for each row so that the count starts at 0.
        QSignalSpy spy(m_pCanvas.get(), &COptimalMeshWidget::PivotMoved);
        // SetPoints takes the outline without the pivot, and an earlier row drags the pivot to
        // (0.4, 0.3). It is therefore put back by hand on the shared canvas.
        Canvas().m_vPoints[0] = {0.5f, 0.25f, 0.0f};
        c.m_fnAct(*this, *m_pCanvas);
        // A failed ASSERT inside a lambda returns from that lambda and not from the test, so the
        // signal count is still checked and the remaining rows still run.
        c.m_fnCheck(Canvas());
        if (c.m_nSignals >= 0)
        {
            EXPECT_EQ(spy.count(), c.m_nSignals);
        }
    }
}

TEST_F(CutoutCanvasTest, AnchorMenuClosedWithoutChoiceEmitsNothing)
{
    m_pCanvas->SetAnchors({{0.3f, 0.6f, 0}, {0.3f, 0.7f, 0}}, {3}, {0});
    m_pCanvas->SetMode(4);
    m_pCanvas->updateGL();
    QSignalSpy spy(m_pCanvas.get(), &COptimalMeshWidget::PivotMoved);
    bool bMenuSeen = false;
    // Armed before the press, because an open menu keeps the press call from returning and nothing
    // after it could close the menu.
    CloseNextPopup<QMenu>(&bMenuSeen);
    // The hover selects the anchor; the right press then opens the menu for the selected point.
    Move(At(0.3f, 0.6f));
    Press(At(0.3f, 0.6f), Qt::RightButton);
    EXPECT_TRUE(bMenuSeen);
    EXPECT_EQ(spy.count(), 0);
    CancelPendingAnswers();
    // No selected anchor point: no menu (a menu would hold the press until the closer ends it).
    bMenuSeen = false;
    CloseNextPopup(&bMenuSeen);
    Move(At(0.8f, 0.6f));
    Press(At(0.8f, 0.6f), Qt::RightButton);
    // Gives a menu that opens late the time to show up before the flag is read.
    Wait(300);
    EXPECT_FALSE(bMenuSeen);
    CancelPendingAnswers();
}

TEST_F(CutoutCanvasTest, MaskDabAtZoomOneClearsTheCellsWithinTheRadius)
{
    // 512 pixels over 256 cells make a cell 2 pixels wide, which is where the factor 2 in the
    // expected cells comes from.
    m_pCanvas->resize(512, 512);
    m_pCanvas->updateGL();
    // One bit a cell, 32 cells a word: 65536 / 32 = 2048 words, with every cell set at the start.
    std::vector<uint32_t> words(256 * 256 / 32, 0xFFFFFFFFu);
    m_pCanvas->SetMask(words, 256 * 256);
    m_pCanvas->SetMode(2);
    m_pCanvas->updateGL();
    const QPoint press(250, 300);
    Press(press);
    Release(press);
    std::vector<uint32_t> after;
    int nBits = 0;
    m_pCanvas->GetMask(after, nBits);
    // Cell (i, k) has its corner at window (2i, 2k); the press is at window (250, 512 - 300).
    int nExpected = 0, nCleared = 0;
    for (int k = 0; k < 256; ++k)
        for (int i = 0; i < 256; ++i)
        {
            const float dx = 2.0f * i - 250.0f, dy = 2.0f * k - 212.0f;
            // The radius is 10 pixels and the edge is left out. Cell (125, 106) has its corner on
            // the press and is cleared, while (130, 106) has dx = 10, and 100 < 100 fails, so it
            // stays set.
            const bool bInside = dx * dx + dy * dy < 100.0f;
            // Cells run row by row, lowest bit first. Cell (125, 106) is number 106 * 256 + 125 =
            // 27261, which is bit 29 of word 851.
            const bool bCleared = ((after[(k * 256 + i) / 32] >> ((k * 256 + i) % 32)) & 1u) == 0;
            nExpected += bInside;
            nCleared += bCleared;
            EXPECT_EQ(bCleared, bInside) << i << ", " << k;
        }
    EXPECT_EQ(nCleared, nExpected);
    // About a disc of 5 cells in radius (69 lattice corners lie strictly inside).
    EXPECT_NEAR(nExpected, 3.14159 * 25, 12);
}

TEST_F(CutoutCanvasTest, WheelZoomsAboutTheCentreAndStaysAtLeastOne)
{
    m_pCanvas->ResetView();
    m_pCanvas->updateGL();
    // Towards the user 1000 units: pending +1, zoom 2 at the next paint.
    QTest::qWait(1);
    QWheelEvent toward(QPointF(200, 200), m_pCanvas->mapToGlobal(QPoint(200, 200)), QPoint(), QPoint(0, -1000), Qt::NoButton,
                       Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_pCanvas.get(), &toward);
    m_pCanvas->updateGL();
    EXPECT_FLOAT_EQ(Canvas().GetZoom(), 2.0f);
    // The image point at the middle of the window is noted before the next zoom step. If the zoom
    // holds the centre still, the same window position gives the same image point afterwards.
    const LumVector3 centre = Canvas().WindowToImage({200.0f, 200.0f, 0.0f});
    QWheelEvent notch(QPointF(200, 200), m_pCanvas->mapToGlobal(QPoint(200, 200)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_pCanvas.get(), &notch);
    m_pCanvas->updateGL();
    // The steps add up instead of multiplying: 120 units away from the user take off 0.12, so 2
    // becomes 1.88.
    EXPECT_NEAR(Canvas().GetZoom(), 1.88f, 1e-5f);
    const LumVector3 after = Canvas().WindowToImage({200.0f, 200.0f, 0.0f});
    EXPECT_NEAR(after.x, centre.x, 1e-4f);
    EXPECT_NEAR(after.y, centre.y, 1e-4f);
    // Far away from the user: zoom 1 and the pan forced to 0.
    QWheelEvent away(QPointF(200, 200), m_pCanvas->mapToGlobal(QPoint(200, 200)), QPoint(), QPoint(0, 5000), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    // 5000 units would take off 5 and lead to 1.88 - 5 = -3.12, so the lower limit applies and the
    // comparisons below can be exact.
    QApplication::sendEvent(m_pCanvas.get(), &away);
    m_pCanvas->updateGL();
    EXPECT_EQ(Canvas().GetZoom(), 1.0f);
    EXPECT_EQ(Canvas().GetPanX(), 0.0f);
    EXPECT_EQ(Canvas().GetPanY(), 0.0f);
}

TEST_F(CutoutCanvasTest, HostileListsLoadWithoutFault)
{
    const float fNaN = std::nanf("");
    // Coordinates are expected to be cut to the range 0 to 1, so (-5, 3) becomes (0, 1), and a NaN
    // becomes 0. In the canvas these two points follow the pivot, at indices 1 and 2.
    m_pCanvas->SetPoints({{-5.0f, 3.0f, 9.0f}, {fNaN, 0.5f, 0.0f}});
    // Three points are one position with its handle plus a spare, and there are three ids but a
    // single side. One anchor is complete in all three lists, and it is the one that remains.
    m_pCanvas->SetAnchors({{0.5f, 0.5f, 0}, {0.6f, 0.6f, 0}, {0.7f, 0.7f, 0}}, {1, 2, 3}, {0});
    // The count claims 1000 bits where one word holds 32, and 1000 is not a square number. A full
    // 256 by 256 mask has to take its place, and the 17 colours below are replaced in the same
    // way.
    m_pCanvas->SetMask({0xFFFFFFFFu}, 1000);
    m_pCanvas->SetColors(std::vector<uint32_t>(17, 0xFF00FF00u));
    m_pCanvas->updateGL();
    EXPECT_EQ(Canvas().m_vPoints[1].x, 0.0f);
    EXPECT_EQ(Canvas().m_vPoints[1].y, 1.0f);
    EXPECT_EQ(Canvas().m_vPoints[2].x, 0.0f);
    EXPECT_EQ(Canvas().m_vAnchorPoints.size(), 2u);
    EXPECT_EQ(Canvas().m_vAnchorIds.size(), 1u);
    EXPECT_EQ(Canvas().m_nMaskBits, 256 * 256);
    EXPECT_EQ(Canvas().GetColors().size(), 256u * 256u);
    // Brushes and the removal mode work on the repaired lists.
    m_pCanvas->SetMode(6);
    Press(At(0.5f, 0.5f));
    Move(At(0.6f, 0.6f), Qt::LeftButton);
    Release(At(0.6f, 0.6f));
    m_pCanvas->SetMode(5);
    Press(At(0.5f, 0.5f));
    Release(At(0.5f, 0.5f));
}

TEST_F(CutoutCanvasTest, CanvasPicture)
{
    // The default outline meshed as two triangles, a tessellation line, an anchor, a masked
    // patch, the fold line turned a little; no material (the checkerboard shows through).
    m_pCanvas->SetPoints({{0.1f, 0.1f, 0}, {0.9f, 0.1f, 0}, {0.9f, 0.9f, 0}, {0.1f, 0.9f, 0}});
    m_pCanvas->SetOutlineMesh({{0.1f, 0.1f, 0}, {0.9f, 0.1f, 0}, {0.9f, 0.9f, 0}, {0.1f, 0.9f, 0}}, {0, 1, 2, 0, 2, 3});
    m_pCanvas->SetTessellatedMesh({{0.1f, 0.1f, 0}, {0.9f, 0.9f, 0}, {0.5f, 0.3f, 0}}, {0, 2, 1});
    m_pCanvas->SetAnchors({{0.3f, 0.6f, 0}, {0.3f, 0.7f, 0}}, {2}, {0});
    std::vector<uint32_t> words(64 * 64 / 32, 0xFFFFFFFFu);
    // With 64 cells a row there are two words a row, so k * 2 is the left half of row k. The value
    // clears its low 16 bits, which masks a patch of 16 by 10 cells at the left edge, in rows 40
    // to 49.
    for (int k = 40; k < 50; ++k)
        words[k * 2] = 0xFFFF0000u;
    m_pCanvas->SetMask(words, 64 * 64);
    Canvas().m_fAngle = 0.3f;
    m_pCanvas->SetMode(0);
    m_pCanvas->ResetView();
    // Parks the cursor in a corner, well away from the points and the anchor, so that no hover
    // highlight gets into the picture.
    Move(QPoint(5, 5));
    m_pCanvas->updateGL();
    EXPECT_TRUE(MatchesReferenceImage(m_pCanvas->grabFrameBuffer(false), ReferencePath("canvas_outline")));
}
