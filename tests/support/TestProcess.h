#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include <signal.h>

// The application object that QProcess needs in a GoogleTest program: made by a process test's suite
// before its first test and dropped after its last (SetUpTestSuite, TearDownTestSuite).
class TestApplication {
public:
    static void Make(const char* name)
    {
        if (QCoreApplication::instance())
            return;
        s_name = name;
        static int argc = 1;
        static char* argv[] = { s_name.data(), nullptr };
        s_app = std::make_unique<QCoreApplication>(argc, argv);
    }
    static void Drop() { s_app.reset(); }

private:
    static inline QByteArray s_name;
    static inline std::unique_ptr<QCoreApplication> s_app;
};

// A program of the build (the probe, the program, the peer) run by a process test as the tests run it:
// on a data folder of the test's (LEXIBELL_HOME), offscreen, with what else the test puts in its
// environment; its standard output read a line at a time. A program still running when the object
// goes is killed.
class TestProcess {
public:
    // How long a program may take to say a line, and to end once asked to: past these it is taken
    // for one that does not at all.
    static constexpr int kWaitMs = 60000;
    static constexpr int kEndMs = 15000;

    TestProcess() = default;
    ~TestProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    TestProcess(const TestProcess&) = delete;
    TestProcess& operator=(const TestProcess&) = delete;

    // The system's environment with the data folder and the offscreen platform.
    static QProcessEnvironment Environment(const QString& home)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LEXIBELL_HOME"), home);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }

    // Starts the program (what the test set on Process() beforehand, such as a child modifier, holds);
    // false when it did not start.
    bool Start(const QString& program, const QStringList& args, const QProcessEnvironment& env)
    {
        m_out.clear();
        m_process.setProcessEnvironment(env);
        m_process.start(program, args);
        return m_process.waitForStarted();
    }

    // Reads the output until done() holds, looking at it after each read and at least every 100 ms;
    // false when the program ended or ms passed first.
    bool WaitUntil(const std::function<bool()>& done, int ms = kWaitMs)
    {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            m_out += m_process.readAllStandardOutput();
            if (done())
                return true;
            if (m_process.state() != QProcess::Running || clock.elapsed() >= ms)
                return false;
            m_process.waitForReadyRead(100);
        }
    }

    // The next line that starts with prefix, without its line end; empty when none came within ms or
    // the program ended first. The lines before it are taken as well, and go to passedOver if given;
    // between (if given) runs before each wait of the output.
    QByteArray Line(const QByteArray& prefix, int ms = kWaitMs, QList<QByteArray>* passedOver = nullptr,
        const std::function<void()>& between = {})
    {
        QByteArray found;
        WaitUntil(
            [&] {
                qsizetype end = 0;
                while ((end = m_out.indexOf('\n')) >= 0) {
                    const QByteArray line = m_out.left(end).trimmed();
                    m_out.remove(0, end + 1);
                    if (line.startsWith(prefix)) {
                        found = line;
                        return true;
                    }
                    if (passedOver)
                        passedOver->append(line);
                }
                if (between)
                    between();
                return false;
            },
            ms);
        return found;
    }

    // Waits for the end; a program still running after ms is killed, and false.
    bool WaitForEnd(int ms = kEndMs)
    {
        if (m_process.waitForFinished(ms) || m_process.state() == QProcess::NotRunning)
            return true;
        m_process.kill();
        m_process.waitForFinished();
        return false;
    }
    // Sends the signal and waits for the end as WaitForEnd does; false as well when the signal could
    // not be sent.
    bool End(int signal = SIGTERM, int ms = kEndMs)
    {
        if (::kill(static_cast<pid_t>(m_process.processId()), signal) != 0)
            return false;
        return WaitForEnd(ms);
    }
    // Did it end of its own accord with status 0?
    bool EndedWell() const { return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0; }

    QProcess& Process() { return m_process; }
    QByteArray Errors() { return m_process.readAllStandardError(); }

    // Runs the program to its end: its standard output, trimmed; "<hung>" when it was still running
    // after ms (it is killed then).
    static QString RunToEnd(const QString& program, const QStringList& args, int ms = kWaitMs)
    {
        QProcess process;
        process.start(program, args);
        if (!process.waitForFinished(ms)) {
            process.kill();
            process.waitForFinished();
            return QStringLiteral("<hung>");
        }
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }

private:
    QProcess m_process;
    QByteArray m_out;
};
