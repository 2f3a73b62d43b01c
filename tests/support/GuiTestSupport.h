#pragma once
// Small helpers of the widget tests that open sample models and let the event loop run.
#include <string>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>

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
