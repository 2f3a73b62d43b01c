// A session in the window as a user has it: wind from the wizard playing, full screen without
// bars, the growth timeline played and a second tab switched to and fro. No frame may hold the
// window for long, and once everything is stopped the idle window draws nothing and uses
// almost no processor time.
//
// SYLVA_SESSION_SECONDS sets the length of the whole session (default 24 s; 600 for the
// ten-minute session, run by hand): three tenths wind in the window, three tenths wind in full
// screen, two tenths the growth timeline and two tenths tab switches with the second tab's wind
// toggled. SYLVA_SESSION_SAMPLE names another sample of data/samples for the first tab.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtWidgets/QAction>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QPushButton>

#include "dadedor/dialogs/WindWizardDialog.h"
#include "dadedor/property_ui/TimelineDockWidget.h"
#include "dadedor/shell/MainWindowForm.h"
#include "dadedor/tree_window/TreeWindow.h"
#include "dadedor/wind/Fan.h"
#include "dadedor/wind/WindWizard.h"
#include "tests/dadedor/shell/ShellWindowFixture.h"
#include "tests/support/PrivateDisplay.h"

namespace {

double ProcessSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// Runs the event loop for nMilliseconds while a 10 ms beat keeps the test's application clock
// on the real one; answers the longest time the loop was held (ms) between two beats.
double RunAndWatch(int nMilliseconds, const std::chrono::steady_clock::time_point& start)
{
    using Clock = std::chrono::steady_clock;
    Clock::time_point last = Clock::now();
    double dLongest = 0.0;
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const Clock::time_point now = Clock::now();
        dLongest = std::max(dLongest, std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
        RecordingSysApp::Get().m_dSeconds = std::chrono::duration<double>(now - start).count();
    });
    beat.start(10);
    QEventLoop loop;
    QTimer::singleShot(nMilliseconds, &loop, &QEventLoop::quit);
    loop.exec();
    const Clock::time_point now = Clock::now();
    return std::max(dLongest, std::chrono::duration<double, std::milli>(now - last).count());
}

// A plain event loop for nMilliseconds: QTest::qWait would poll and count its own wake-ups.
void RunQuietly(int nMilliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(nMilliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

class WindowSessionTest : public ShellWindowTest
{
protected:
    void Route(MainWindow& window)
    {
        RecordingSysApp& app = RecordingSysApp::Get();
        app.m_fnRequestUpdate = [&window] { window.RequestUpdate(); };
        app.m_fnOnPropertyBarRefresh = [&window](bool bFull, bool bNow) {
            window.RequestPropertyBarRefresh(bFull, bNow);
        };
        app.m_fnOnUndoStep = [&window](LumPropertyContainer* pObject, const std::string& text, bool bForce) {
            window.AddUndoStep(pObject, text, bForce);
        };
        // As the program: buffer objects unless the view conserves memory.
        app.m_bUseGLBufferObjects = true;
    }
    // The whole session's length.
    static int SessionMilliseconds()
    {
        const int nSeconds = qEnvironmentVariableIntValue("SYLVA_SESSION_SECONDS");
        return (nSeconds > 0 ? nSeconds : 24) * 1000;
    }
};

}  // namespace

TEST_F(WindowSessionTest, NoFrameHoldsTheWindowAndTheIdleWindowRests)
{
    // The measures run in a copy of this program on an X server of its own, a screen of
    // 1280 x 1024: the windows of the tests beside it send no events there.
    // A frame that holds the window for minutes is the fault looked for: the copy is then ended.
    if (const int nCopy = RunOnPrivateDisplay(120000 + 2 * SessionMilliseconds()); nCopy != -2)
    {
        EXPECT_EQ(nCopy, 0) << "the session failed or did not finish in its copy (its output is above)";
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    QSettings settings;
    settings.setValue(QStringLiteral("MainWindow/Width"), 1280);
    settings.setValue(QStringLiteral("MainWindow/Height"), 1024);
    MainWindow window(true, false);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    Route(window);
    const std::string second = CopyOfSample("large.vpm", "large_tree.vpm");
    const std::string first = PathOf("broadleaf.vpm");
    const QByteArray sample = qgetenv("SYLVA_SESSION_SAMPLE");
    std::filesystem::copy_file(PlantSample(sample.isEmpty() ? "broadleaf_tree.vpm" : sample.toStdString()), first);
    ASSERT_TRUE(window.LoadModelFile(second, false));
    ASSERT_TRUE(window.LoadModelFile(first, false));
    auto* pTree = dynamic_cast<CTreeWindow*>(window.FindCurrentTreeWindow());
    ASSERT_NE(pTree, nullptr);
    RecordingSysApp::Get().m_pCurrentTreeDocument = pTree;
    RunAndWatch(2000, start);
    const int nTenth = SessionMilliseconds() / 10;
    // The longest the window was held, by part of the session, and the dearest frame of all.
    std::vector<std::pair<std::string, double>> vHeld;
    double dDearest = 0.0;
    auto Part = [&](const char* pszName, int nMilliseconds) {
        pTree->GetFrameClock().Reset();
        vHeld.emplace_back(pszName, RunAndWatch(nMilliseconds, start));
        const CFrameClock& clock = pTree->GetFrameClock();
        dDearest = std::max(dDearest, clock.Dearest().Total());
        std::printf("%s: held %.0f ms, %d frames, dearest %s\n", pszName, vHeld.back().second, clock.FrameCount(),
                    clock.Line(clock.Dearest()).c_str());
        std::fflush(stdout);
    };

    // The wind wizard's stormy ornamental tree: the wind plays.
    AnswerNextModal<CWindWizardDialog>([](CWindWizardDialog* pDialog) {
        pDialog->Form().m_pwModelCombo->setCurrentIndex(WIND_WIZARD_ORNAMENTAL);
        pDialog->Form().m_pwConditions->setCurrentIndex(4);  // "Stormy"
        pDialog->Form().m_pwButtonBox->button(QDialogButtonBox::Ok)->click();
    });
    window.SlotWindWizard();
    ASSERT_TRUE(pTree->GetModel().IsWindAnimating());
    // The first frames build the programs with the wind's code (the driver compiles them).
    const int nBuilt = pTree->FrameCount() + 2;
    while (pTree->FrameCount() < nBuilt && std::chrono::steady_clock::now() - start < std::chrono::minutes(2))
        RunAndWatch(100, start);
    // A software rasteriser's slow frames come as the leaves sway: the wind's parts run longer.
    const int nShadowsBefore = pTree->ShadowPassCount();
    Part("wind", 3 * nTenth);
    // The swaying model's shadow map is drawn again every fourth frame, not with every frame.
    const int nWindFrames = pTree->GetFrameClock().FrameCount();
    EXPECT_GE(nWindFrames, 4);
    EXPECT_LE(pTree->ShadowPassCount() - nShadowsBefore, nWindFrames / 4 + 1)
        << "shadow passes over " << nWindFrames << " frames of wind";
    window.Form().Action("actionFullscreen_no_bars")->trigger();
    Part("wind, full screen", 3 * nTenth);

    // The growth timeline plays through its frames.
    CTimelineDockWidget* pTimeline = window.GetTimeline();
    ASSERT_NE(pTimeline, nullptr);
    window.Dock("dockTimeline")->show();
    pTimeline->m_pwGrowth->setChecked(true);
    emit pTimeline->m_pwGrowth->clicked(true);
    ASSERT_TRUE(pTimeline->m_pwPlay->isEnabled());
    pTimeline->m_pwPlay->click();
    Part("growth timeline", 2 * nTenth);
    pTimeline->m_pwStop->click();

    // The tabs switched to and fro every two seconds; on the large tree's tab its wind is
    // toggled, on at one visit and off at the next.
    QList<QMdiSubWindow*> tabs = window.MdiArea()->subWindowList();
    ASSERT_EQ(tabs.size(), 2);
    window.MdiArea()->setActiveSubWindow(tabs[0]);
    auto* pLarge = dynamic_cast<CTreeWindow*>(window.FindCurrentTreeWindow());
    ASSERT_NE(pLarge, nullptr);
    ASSERT_NE(pLarge, pTree);
    const int nSwitches = std::max(4, 2 * nTenth / 2000) & ~3;
    for (int i = 0; i < nSwitches; ++i)
    {
        const bool bLarge = i % 2 == 0;
        window.MdiArea()->setActiveSubWindow(tabs[bLarge ? 0 : 1]);
        RecordingSysApp::Get().m_pCurrentTreeDocument = bLarge ? pLarge : pTree;
        if (bLarge)
            QTest::keyClick(window.MdiArea()->currentSubWindow()->widget(), Qt::Key_8);
        Part("tab switch", 2 * nTenth / nSwitches);
    }
    // Every other visit turned the large tree's wind on, the next one off again.
    EXPECT_FALSE(pLarge->GetModel().IsWindAnimating());

    // Everything stopped: the wind off, the growth undone, full screen left.
    pTree->GetModel().GetFan()->ToggleEnabled();
    pTree->Undo();
    window.Form().Action("actionFullscreen_no_bars")->trigger();
    Part("stopping", 3000);
    for (const auto& held : vHeld)
        EXPECT_LT(held.second, 2000.0) << held.first << ": the window was held this long (ms)";
    EXPECT_LT(dDearest, 2000.0) << "the dearest frame of the session (ms)";
    std::printf("session of %.0f s: longest hold %.0f ms, dearest frame %.1f ms\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                std::max_element(vHeld.begin(), vHeld.end(),
                                 [](const auto& a, const auto& b) { return a.second < b.second; })
                    ->second,
                dDearest);

    // Idle: no frame and under 2 % of one core over 3 s (the first quiet span of three).
    int nDrawn = 0;
    double dUsed = 0.0;
    for (int nSpan = 0; nSpan < 3; ++nSpan)
    {
        const int nFrames = pTree->FrameCount() + pLarge->FrameCount();
        const double dStart = ProcessSeconds();
        RunQuietly(3000);
        dUsed = ProcessSeconds() - dStart;
        nDrawn = pTree->FrameCount() + pLarge->FrameCount() - nFrames;
        if (nDrawn == 0 && dUsed < 0.02 * 3.0)
            break;
    }
    std::printf("idle: %d frames, %.1f %% of a core over 3 s\n", nDrawn, 100.0 * dUsed / 3.0);
    EXPECT_EQ(nDrawn, 0) << "frames drawn by the idle window over 3 s";
    EXPECT_LT(dUsed, 0.02 * 3.0) << "CPU seconds used by the idle process over 3 s";
    RecordingSysApp::Get().m_pCurrentTreeDocument = nullptr;
}
