#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

#include <functional>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

// A user of the system made for one test (useradd) and removed with the object (userdel), so that a
// test can look at what another user's files and processes do. Only root can make one: Why() says
// why there is none.
class SecondUser {
public:
    SecondUser()
        : m_name("lexibell-t" + QByteArray::number(::getpid()))
    {
        if (::geteuid() != 0) {
            m_why = QStringLiteral("a second user needs root to make");
            return;
        }
        const int made = QProcess::execute(QStringLiteral("useradd"),
            { QStringLiteral("--system"), QStringLiteral("--no-create-home"), QStringLiteral("--home-dir"),
                QStringLiteral("/nonexistent"), QStringLiteral("--shell"), QStringLiteral("/usr/sbin/nologin"),
                QStringLiteral("--user-group"), QString::fromLatin1(m_name) });
        const passwd* entry = made == 0 ? ::getpwnam(m_name.constData()) : nullptr;
        if (!entry) {
            m_why = QStringLiteral("useradd failed (%1)").arg(made);
            return;
        }
        m_made = true;
        m_uid = entry->pw_uid;
        m_gid = entry->pw_gid;
    }
    ~SecondUser()
    {
        for (const pid_t child : m_children) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
        if (m_made) {
            QProcess::execute(QStringLiteral("userdel"), { QString::fromLatin1(m_name) });
            // Where userdel keeps the user's group (USERGROUPS_ENAB no), it goes here.
            if (::getgrnam(m_name.constData()))
                QProcess::execute(QStringLiteral("groupdel"), { QString::fromLatin1(m_name) });
        }
    }
    SecondUser(const SecondUser&) = delete;
    SecondUser& operator=(const SecondUser&) = delete;

    bool IsValid() const { return m_made; }
    QString Why() const { return m_why; }
    uid_t Uid() const { return m_uid; }
    gid_t Gid() const { return m_gid; }

    // Runs body in a child process as this user; the child ends with body's value, and is ended by
    // the object's end if it has not. body runs after fork in a process with threads: plain system
    // calls only.
    pid_t Start(const std::function<int()>& body)
    {
        const pid_t child = ::fork();
        if (child == 0) {
            const bool became = ::setgroups(0, nullptr) == 0 && ::setgid(m_gid) == 0 && ::setuid(m_uid) == 0;
            ::_exit(became ? body() : 120);
        }
        if (child > 0)
            m_children.push_back(child);
        return child;
    }

    // Runs body as this user to its end: body's value, or -1.
    int Run(const std::function<int()>& body)
    {
        const pid_t child = Start(body);
        int status = 0;
        if (child < 0 || ::waitpid(child, &status, 0) != child)
            return -1;
        std::erase(m_children, child);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    QByteArray m_name;
    QString m_why;
    bool m_made = false;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
    std::vector<pid_t> m_children;
};
