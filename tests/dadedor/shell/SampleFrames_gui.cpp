// The cost of a frame of each shipped sample in the window while the wind wizard's stormy
// ornamental wind plays: each frame is painted on its own and waited for (the driver's work
// included), in the window and in full screen without bars. The figures are printed; the test
// holds the drawing thread's processor time of a frame (which other programs on the machine do
// not stretch, as they do the wall time) under 100 ms and no frame over 2 s.
//
// SYLVA_SAMPLE_FRAMES sets the frames measured a sample (default 9), SYLVA_SAMPLE one sample.
#include <GL/glew.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtWidgets/QAction>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QPushButton>

#include "dadedor/dialogs/WindWizardDialog.h"
#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/shell/MainWindowForm.h"
#include "dadedor/tree_window/DisplaySystemWidget.h"
#include "dadedor/tree_window/TreeWindow.h"
#include "dadedor/wind/WindWizard.h"
#include "tests/dadedor/shell/ShellWindowFixture.h"
#include "tests/support/PrivateDisplay.h"

namespace {

const char* const kSamples[] = {"broadleaf_tree.vpm", "conifer.vpm", "flowering_shrub.vpm", "grass_clump.vpm",
                                "palm.vpm"};

void RunQuietly(int nMilliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(nMilliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

struct SFrameTimes
{
    double m_dMedian = 0.0;
    double m_dLongest = 0.0;
    double m_dThread = 0.0;   // median processor time of the drawing thread
    double m_dProcess = 0.0;  // median processor time of every thread
};

double CpuMilliseconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return 1e3 * static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_nsec);
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// nFrames frames painted one by one, each waited for; the median and the longest (ms).
SFrameTimes TimeFrames(CDisplaySystemWidget& widget, int nFrames)
{
    using Clock = std::chrono::steady_clock;
    std::vector<double> vTimes, vThread, vProcess;
    for (int i = 0; i < nFrames; ++i)
    {
        const Clock::time_point start = Clock::now();
        const double dThread = CpuMilliseconds(CLOCK_THREAD_CPUTIME_ID);
        const double dProcess = CpuMilliseconds(CLOCK_PROCESS_CPUTIME_ID);
        widget.repaint();
        widget.makeCurrent();
        glFinish();
        vTimes.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        vThread.push_back(CpuMilliseconds(CLOCK_THREAD_CPUTIME_ID) - dThread);
        vProcess.push_back(CpuMilliseconds(CLOCK_PROCESS_CPUTIME_ID) - dProcess);
        RunQuietly(5);
    }
    return {Median(vTimes), *std::max_element(vTimes.begin(), vTimes.end()), Median(vThread), Median(vProcess)};
}

class SampleFramesTest : public ShellWindowTest
{
};

}  // namespace

TEST_F(SampleFramesTest, EverySampleDrawsItsWindyFramesQuickly)
{
    if (const int nCopy = RunOnPrivateDisplay(600000); nCopy != -2)
    {
        EXPECT_EQ(nCopy, 0) << "the measure failed or did not finish in its copy (its output is above)";
        return;
    }
    QSettings settings;
    settings.setValue(QStringLiteral("MainWindow/Width"), 1280);
    settings.setValue(QStringLiteral("MainWindow/Height"), 1024);
    MainWindow window(true, false);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    RecordingSysApp& app = RecordingSysApp::Get();
    app.m_fnRequestUpdate = [&window] { window.RequestUpdate(); };
    app.m_bUseGLBufferObjects = true;
    const int nFrames = std::max(9, qEnvironmentVariableIntValue("SYLVA_SAMPLE_FRAMES"));
    const QByteArray only = qgetenv("SYLVA_SAMPLE");
    for (const char* pszSample : kSamples)
    {
        if (!only.isEmpty() && only != pszSample)
            continue;
        const std::string path = PathOf(pszSample);
        std::filesystem::copy_file(PlantSample(pszSample), path, std::filesystem::copy_options::overwrite_existing);
        ASSERT_TRUE(window.LoadModelFile(path, false)) << pszSample;
        auto* pTree = dynamic_cast<CTreeWindow*>(window.FindCurrentTreeWindow());
        ASSERT_NE(pTree, nullptr);
        app.m_pCurrentTreeDocument = pTree;
        auto* pWidget = window.MdiArea()->currentSubWindow()->findChild<CDisplaySystemWidget*>();
        ASSERT_NE(pWidget, nullptr);
        RunQuietly(1000);
        AnswerNextModal<CWindWizardDialog>([](CWindWizardDialog* pDialog) {
            pDialog->Form().m_pwModelCombo->setCurrentIndex(WIND_WIZARD_ORNAMENTAL);
            pDialog->Form().m_pwConditions->setCurrentIndex(4);  // "Stormy"
            pDialog->Form().m_pwButtonBox->button(QDialogButtonBox::Ok)->click();
        });
        window.SlotWindWizard();
        ASSERT_TRUE(pTree->GetModel().IsWindAnimating()) << pszSample;
        TimeFrames(*pWidget, 3);  // the programs with the wind's code
        const SFrameTimes windowed = TimeFrames(*pWidget, nFrames);
        window.Form().Action("actionFullscreen_no_bars")->trigger();
        RunQuietly(1000);
        TimeFrames(*pWidget, 2);
        const SFrameTimes full = TimeFrames(*pWidget, nFrames);
        const QSize fullSize = pWidget->size();
        window.Form().Action("actionFullscreen_no_bars")->trigger();
        RunQuietly(500);
        std::printf("%s: %dx%d median %.1f ms longest %.1f ms (processor: drawing thread %.1f, all %.1f); "
                    "full screen %dx%d median %.1f ms longest %.1f ms (%.1f, %.1f)\n",
                    pszSample, pWidget->width(), pWidget->height(), windowed.m_dMedian, windowed.m_dLongest,
                    windowed.m_dThread, windowed.m_dProcess, fullSize.width(), fullSize.height(), full.m_dMedian,
                    full.m_dLongest, full.m_dThread, full.m_dProcess);
        std::fflush(stdout);
        for (const SFrameTimes& times : {windowed, full})
        {
            EXPECT_LT(times.m_dThread, 100.0) << pszSample << ": the drawing thread's median frame (ms)";
            EXPECT_LT(times.m_dLongest, 2000.0) << pszSample << ": the longest frame (ms)";
        }
        app.m_pCurrentTreeDocument = nullptr;
        window.MdiArea()->closeAllSubWindows();
        RunQuietly(500);
    }
}
