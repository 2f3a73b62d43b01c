#pragma once
// Small helpers of the widget tests that open sample models and let the event loop run.
#include <string>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>
#include <QtTest/QTest>

// The path of a model in data/samples.
inline std::string SampleModel(const std::string& name)
{
    return std::string(SYLVA_TEST_DATA_DIR) + "/../../data/samples/" + name;
}

// Processes events for the given time.
inline void Wait(int nMilliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < nMilliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Processes events until every timer that falls due within nMilliseconds from now has fired:
// Qt fires due timers in the order they fall due, so a probe due after them fires after them.
// Lets a test show that a timer ran (or ran and did nothing) however late a busy machine
// serves it; false when the probe has not fired within nTimeout milliseconds.
inline bool WaitForTimersDue(int nMilliseconds, int nTimeout = 30000)
{
    bool bFired = false;
    QTimer probe;
    probe.setSingleShot(true);
    probe.setTimerType(Qt::PreciseTimer);
    QObject::connect(&probe, &QTimer::timeout, [&bFired] { bFired = true; });
    probe.start(nMilliseconds + 1);
    return QTest::qWaitFor([&bFired] { return bFired; }, nTimeout);
}
