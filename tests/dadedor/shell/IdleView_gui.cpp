// An idle window draws nothing: with a model open and nothing touched the view renders no
// frame and the program uses almost no processor time; a camera move redraws the view but not
// the shadow map, a turned light redraws both.
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QProcess>
#include <QtCore/QTimer>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QMdiSubWindow>

#include "dadedor/scene_objects/Light.h"
#include "dadedor/tree_window/DisplaySystemGroupWidget.h"
#include "dadedor/tree_window/DisplaySystemWidget.h"
#include "dadedor/tree_window/TreeWindow.h"
#include "tests/dadedor/shell/ShellWindowFixture.h"
#include "tests/support/PrivateDisplay.h"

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

// Processor ticks of each thread of this process, by thread id, with the thread's name.
std::map<int, std::pair<std::string, long>> ThreadTicks()
{
    std::map<int, std::pair<std::string, long>> ticks;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
    {
        std::ifstream stat(entry.path() / "stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const size_t nClose = text.rfind(')');
        const size_t nOpen = text.find('(');
        if (nClose == std::string::npos || nOpen == std::string::npos)
            continue;
        std::istringstream fields(text.substr(nClose + 2));
        std::string field;
        long nUser = 0;
        long nSystem = 0;
        // After the name: state is field 3; user and system time are fields 14 and 15.
        for (int nField = 3; nField <= 15 && fields >> field; ++nField)
        {
            if (nField == 14)
                nUser = std::atol(field.c_str());
            else if (nField == 15)
                nSystem = std::atol(field.c_str());
        }
        ticks[std::atoi(entry.path().filename().c_str())] = {text.substr(nOpen + 1, nClose - nOpen - 1),
                                                             nUser + nSystem};
    }
    return ticks;
}

// The threads that used processor time between two snapshots, for a failure message.
std::string BusyThreads(const std::map<int, std::pair<std::string, long>>& before,
                        const std::map<int, std::pair<std::string, long>>& after)
{
    std::ostringstream text;
    for (const auto& [nId, thread] : after)
    {
        const auto it = before.find(nId);
        const long nUsed = thread.second - (it == before.end() ? 0 : it->second.second);
        if (nUsed > 0)
            text << " " << thread.first << "[" << nId << "]:" << nUsed << " ticks";
    }
    return text.str();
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
    // The windows of the tests beside this one on the shared display send every client events:
    // the measure runs in a copy of this test program on an X server of its own.
    if (qEnvironmentVariableIsEmpty("SYLVA_IDLE_VIEW_ALONE"))
    {
        const CPrivateDisplay display;
        ASSERT_FALSE(display.Name().isEmpty()) << "no private X server";
        QProcessEnvironment environment = display.Environment();
        environment.insert(QStringLiteral("SYLVA_IDLE_VIEW_ALONE"), QStringLiteral("1"));
        QProcess copy;
        copy.setProcessChannelMode(QProcess::ForwardedChannels);
        copy.setProcessEnvironment(environment);
        copy.start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--gtest_filter=IdleViewTest.AnIdleWindowDrawsNothingAndTheShadowMapFollowsTheLight")});
        ASSERT_TRUE(copy.waitForStarted(10000));
        ASSERT_TRUE(copy.waitForFinished(280000)) << "the copy did not finish";
        EXPECT_EQ(copy.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(copy.exitCode(), 0) << "the idle window's measure failed in the copy (its output is above)";
        return;
    }
    MainWindow window(true, false);
    CTreeWindow* pTree = ShowWithCopy(window);
    ASSERT_NE(pTree, nullptr);
    // The view asks the application for its frames: here the recording one stands in.
    RecordingSysApp::Get().m_fnRequestUpdate = [&window] { window.RequestUpdate(); };
    ASSERT_NE(pTree->GetModel().GetDrawFlags() & 0x800u, 0u) << "the sample draws shadows";
    ASSERT_TRUE(Settle(*pTree));
    ASSERT_GT(pTree->FrameCount(), 0);

    // Idle: no frame, no shadow pass and under 2 % of one core over 10 s. On a loaded machine
    // a span can still count the tail of work other threads finish (texture loads, the last
    // compute), so the first of three spans that is quiet passes; a window that keeps drawing
    // or working fails all three.
    int nFrames = pTree->FrameCount();
    int nDrawn = 0;
    double dUsed = 0.0;
    std::string sBusy;
    for (int nSpan = 0; nSpan < 3; ++nSpan)
    {
        nFrames = pTree->FrameCount();
        const int nShadowsBefore = pTree->ShadowPassCount();
        // A plain event loop: QTest::qWait would poll every 10 ms and count its own wake-ups.
        const auto threadsBefore = ThreadTicks();
        const double dStart = ProcessSeconds();
        {
            QEventLoop loop;
            QTimer::singleShot(10000, &loop, &QEventLoop::quit);
            loop.exec();
        }
        dUsed = ProcessSeconds() - dStart;
        sBusy = BusyThreads(threadsBefore, ThreadTicks());
        nDrawn = pTree->FrameCount() - nFrames + pTree->ShadowPassCount() - nShadowsBefore;
        if (nDrawn == 0 && dUsed < 0.02 * 10.0)
            break;
    }
    EXPECT_EQ(nDrawn, 0) << "frames and shadow passes drawn by the idle window over 10 s";
    EXPECT_LT(dUsed, 0.02 * 10.0) << "CPU seconds used by the idle process over 10 s, by thread:" << sBusy;
    nFrames = pTree->FrameCount();
    const int nShadows = pTree->ShadowPassCount();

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
