#pragma once
// An X server of its own (Xvfb) for a program a test starts: its windows never take the
// activation from the window tests beside it, nor do theirs send it events.
#include <QtCore/QByteArray>
#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>
#include <QtCore/QString>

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

// Runs the test pszTest of this program again, in a copy on an X server of its own, and answers
// the copy's exit code (-1: no server, not started or not finished within nMilliseconds). Inside
// the copy (SYLVA_PRIVATE_DISPLAY set) it answers -2 at once: the caller then runs the test itself.
inline int RunOnPrivateDisplay(const char* pszTest, int nMilliseconds)
{
    if (!qEnvironmentVariableIsEmpty("SYLVA_PRIVATE_DISPLAY"))
        return -2;
    const CPrivateDisplay display;
    if (display.Name().isEmpty())
        return -1;
    QProcessEnvironment environment = display.Environment();
    environment.insert(QStringLiteral("SYLVA_PRIVATE_DISPLAY"), QStringLiteral("1"));
    QProcess copy;
    copy.setProcessChannelMode(QProcess::ForwardedChannels);
    copy.setProcessEnvironment(environment);
    copy.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + QLatin1String(pszTest)});
    if (!copy.waitForStarted(10000))
        return -1;
    if (!copy.waitForFinished(nMilliseconds))
    {
        copy.kill();
        copy.waitForFinished(10000);
        return -1;
    }
    return copy.exitStatus() == QProcess::NormalExit ? copy.exitCode() : -1;
}
