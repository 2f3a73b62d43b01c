// An idle window draws nothing: with a model open and nothing touched the view renders no
// frame and the program uses almost no processor time; a camera move redraws the view but not
// the shadow map, a turned light redraws both.
#include <sys/resource.h>

#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QMdiSubWindow>

#include "dadedor/scene_objects/Light.h"
#include "dadedor/tree_window/DisplaySystemGroupWidget.h"
#include "dadedor/tree_window/DisplaySystemWidget.h"
#include "dadedor/tree_window/TreeWindow.h"
#include "tests/dadedor/shell/ShellWindowFixture.h"

namespace {

using IdleViewTest = ShellWindowTest;

// Processor seconds of this process (every thread) so far.
double ProcessSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// Waits until the view drew no frame for a second (at most nTimeout ms); false when it never
// settled.
bool Settle(CTreeWindow& tree, int nTimeout = 120000)
{
    QElapsedTimer timer;
    timer.start();
    int nFrames = tree.FrameCount();
    QElapsedTimer still;
    still.start();
    while (timer.elapsed() < nTimeout)
    {
        QTest::qWait(100);
        if (tree.FrameCount() != nFrames)
        {
            nFrames = tree.FrameCount();
            still.restart();
        }
        else if (still.elapsed() >= 1000)
            return true;
    }
    return false;
}

TEST_F(IdleViewTest, AnIdleWindowDrawsNothingAndTheShadowMapFollowsTheLight)
{
    MainWindow window(true, false);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(window.LoadModelFile(CopyOfSample("tree.vpm"), false));
    auto* pTree = dynamic_cast<CTreeWindow*>(window.FindCurrentTreeWindow());
    ASSERT_NE(pTree, nullptr);
    // The view asks the application for its frames: here the recording one stands in.
    RecordingSysApp::Get().m_fnRequestUpdate = [&window] { window.RequestUpdate(); };
    ASSERT_NE(pTree->GetModel().GetDrawFlags() & 0x800u, 0u) << "the sample draws shadows";
    ASSERT_TRUE(Settle(*pTree));
    ASSERT_GT(pTree->FrameCount(), 0);

    // Idle: no frame, no shadow pass and under 2 % of one core over 10 s (a shorter span
    // counts the tail of work other threads still finish on a loaded machine).
    const int nFrames = pTree->FrameCount();
    const int nShadows = pTree->ShadowPassCount();
    // A plain event loop: QTest::qWait would poll every 10 ms and count its own wake-ups.
    const double dStart = ProcessSeconds();
    {
        QEventLoop loop;
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    const double dUsed = ProcessSeconds() - dStart;
    EXPECT_EQ(pTree->FrameCount(), nFrames);
    EXPECT_EQ(pTree->ShadowPassCount(), nShadows);
    EXPECT_LT(dUsed, 0.02 * 10.0) << "CPU seconds used by the idle process over 10 s";

    // A wheel turn over the view zooms: the view draws, the shadow map stays.
    auto* pGroup = qobject_cast<CDisplaySystemGroupWidget*>(window.MdiArea()->currentSubWindow()->widget());
    ASSERT_NE(pGroup, nullptr);
    CDisplaySystemWidget* pView = pGroup->GlWidget();
    const QPoint centre = pView->rect().center();
    QWheelEvent wheel(centre, pView->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(pView, &wheel);
    ASSERT_TRUE(Settle(*pTree));
    EXPECT_GT(pTree->FrameCount(), nFrames);
    EXPECT_EQ(pTree->ShadowPassCount(), nShadows);

    // A turned light redraws the map once.
    LumLight* pLight = pTree->GetModel().GetLight();
    ASSERT_NE(pLight, nullptr);
    SLumAxisAngle rotation = pLight->GetRotation();
    rotation.m_fAngle += 20.0f;
    pLight->SetRotation(rotation);
    window.RequestUpdate();  // as the light's editors ask
    ASSERT_TRUE(Settle(*pTree));
    EXPECT_EQ(pTree->ShadowPassCount(), nShadows + 1);
    RecordingSysApp::Get().m_fnRequestUpdate = nullptr;
}

}  // namespace
