#pragma once
// Small helpers of the widget tests that open sample models and let the event loop run.
#include <string>

#include <QtCore/QByteArray>
#include <QtCore/QCoreApplication>
#include <QtCore/QSettings>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>
#include <QtGui/QMouseEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include "lumcommon_source/LumRandomTable.h"

// Makes the folder this process's settings folder from now on: XDG_CONFIG_HOME (for the
// programs a test starts) and the user path of QSettings, which Qt reads from the environment
// only once per process; so every test of a program run as one process has settings of its own.
inline void UseSettingsFolder(const std::string& folder)
{
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(folder));
    const QString path = QString::fromStdString(folder);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, path);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, path);
}

// The process-wide random state as a new process has it (the position folded from seed 0, the
// calling thread's generator seeded with 1): a window test draws the same tree whatever the
// tests before it in the same process drew.
inline void ResetProcessRandomState()
{
    FoldSeed(g_RandomPosition, 0);
    SylvaSrand(1);
}

// The application's style sheet as a new process has it (none): a window sets it when it is
// made, and widgets made under a sheet take other size hints than those the sheet reaches later.
inline void ResetApplicationStyle()
{
    if (qApp != nullptr)
        qApp->setStyleSheet(QString());
}

// The object name of the timers and watchers that wait for a test's next modal dialog or popup
// (DialogAnswers.h).
inline const char* PendingAnswerName() { return "sylvaPendingAnswer"; }

// Stops the answers a test armed for dialogs that never came: they would otherwise answer (into
// the finished test's variables) a dialog of the next test in the same process.
inline void CancelPendingAnswers()
{
    if (QCoreApplication::instance() == nullptr)
        return;
    for (QObject* pPending : QCoreApplication::instance()->findChildren<QObject*>(
             QString::fromLatin1(PendingAnswerName()), Qt::FindDirectChildrenOnly))
        delete pPending;
}

// The path of a test model in tests/data/models.
inline std::string SampleModel(const std::string& name)
{
    return std::string(SYLVA_TEST_DATA_DIR) + "/models/" + name;
}

// The path of a textured plant the program ships, in data/samples.
inline std::string PlantSample(const std::string& name) { return std::string(SYLVA_SOURCE_DIR) + "/data/samples/" + name; }

// A mouse move delivered to the widget at once, with the given buttons held. QTest::mouseMove
// moves the display's real pointer instead: its event comes later, and on a display shared with
// other tests their pointer moves reach this widget too.
inline void SendMouseMove(QWidget* pWidget, QPoint pos, Qt::MouseButtons buttons = Qt::NoButton)
{
    QMouseEvent event(QEvent::MouseMove, pos, pWidget->mapToGlobal(pos), Qt::NoButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(pWidget, &event);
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
