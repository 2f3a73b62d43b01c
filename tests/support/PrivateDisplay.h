#pragma once
// An X server of its own (Xvfb) for a program a test starts: its windows never take the
// activation from the window tests beside it, nor do theirs send it events.
#include <QtCore/QByteArray>
#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>
#include <QtCore/QString>
#include <QtCore/QTemporaryFile>
#include <string>

#include <gtest/gtest.h>

// "Suite.Name" of the running test, as --gtest_filter takes it; empty outside a test.
inline std::string CurrentTestName()
{
    const ::testing::TestInfo* pInfo = ::testing::UnitTest::GetInstance()->current_test_info();
    return pInfo != nullptr ? std::string(pInfo->test_suite_name()) + "." + pInfo->name() : std::string();
}

class CPrivateDisplay
{
public:
    CPrivateDisplay()
    {
        m_server.setProcessChannelMode(QProcess::SeparateChannels);
        m_server.start(QStringLiteral("Xvfb"),
                       {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                        QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("+extension"),
                        QStringLiteral("GLX"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!m_server.waitForStarted(10000))
            return;
        QElapsedTimer clock;
        clock.start();
        while (!m_server.canReadLine() && clock.elapsed() < 30000 && m_server.state() == QProcess::Running)
            m_server.waitForReadyRead(1000);
        const QByteArray line = m_server.readLine().trimmed();
        bool bNumber = false;
        line.toInt(&bNumber);
        if (bNumber)
            m_sDisplay = QStringLiteral(":") + QString::fromLatin1(line);
    }
    ~CPrivateDisplay()
    {
        m_server.terminate();
        if (!m_server.waitForFinished(10000))
            m_server.kill();
        m_server.waitForFinished(10000);
    }
    CPrivateDisplay(const CPrivateDisplay&) = delete;
    CPrivateDisplay& operator=(const CPrivateDisplay&) = delete;

    // Empty when the server did not start.
    const QString& Name() const { return m_sDisplay; }
    QProcessEnvironment Environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), m_sDisplay);
        environment.remove(QStringLiteral("XAUTHORITY"));  // the private server asks for none
        return environment;
    }

private:
    QProcess m_server;
    QString m_sDisplay;
};

// Runs the test sTest ("Suite.Name") of this program again, in a copy on an X server of its
// own, and answers the copy's exit code (-1: no server, not started, not finished within
// nMilliseconds, or the copy did not run sTest, which also fails the calling test). Inside the
// copy (SYLVA_PRIVATE_DISPLAY set) it answers -2 at once: the caller then runs the test itself.
inline int RunTestOnPrivateDisplay(const std::string& sTest, int nMilliseconds)
{
    if (!qEnvironmentVariableIsEmpty("SYLVA_PRIVATE_DISPLAY"))
    {
        // Tells the caller which test the copy ran.
        QFile ran(qEnvironmentVariable("SYLVA_PRIVATE_DISPLAY_RAN"));
        if (ran.open(QIODevice::WriteOnly | QIODevice::Truncate))
            ran.write(QByteArray::fromStdString(CurrentTestName()));
        return -2;
    }
    const CPrivateDisplay display;
    if (display.Name().isEmpty())
        return -1;
    QTemporaryFile ran;
    if (!ran.open())
        return -1;
    ran.close();
    QProcessEnvironment environment = display.Environment();
    environment.insert(QStringLiteral("SYLVA_PRIVATE_DISPLAY"), QStringLiteral("1"));
    environment.insert(QStringLiteral("SYLVA_PRIVATE_DISPLAY_RAN"), ran.fileName());
    QProcess copy;
    copy.setProcessChannelMode(QProcess::ForwardedChannels);
    copy.setProcessEnvironment(environment);
    copy.start(QCoreApplication::applicationFilePath(),
               {QStringLiteral("--gtest_filter=") + QString::fromStdString(sTest)});
    if (!copy.waitForStarted(10000))
        return -1;
    if (!copy.waitForFinished(nMilliseconds))
    {
        copy.kill();
        copy.waitForFinished(10000);
        return -1;
    }
    QByteArray ranTest;
    if (ran.open())
        ranTest = ran.readAll();
    if (ranTest.toStdString() != sTest)
    {
        ADD_FAILURE() << "the copy on the private display did not run " << sTest;
        return -1;
    }
    return copy.exitStatus() == QProcess::NormalExit ? copy.exitCode() : -1;
}

// The same for the test that calls it.
inline int RunOnPrivateDisplay(int nMilliseconds)
{
    return RunTestOnPrivateDisplay(CurrentTestName(), nMilliseconds);
}
