#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

inline constexpr uid_t kNobody = 65534;

// Runs body as a user for whom the file modes count. The tests run as root, whom no mode stops:
// then body runs in a child process that has given up root for nobody. Returns body's text, or a
// text that says what went wrong.
inline QString RunWithoutRoot(const std::function<QString()>& body)
{
    if (geteuid() != 0)
        return body();
    int out[2];
    if (pipe(out) != 0)
        return QStringLiteral("<no pipe>");
    const pid_t child = fork();
    if (child == 0) {
        close(out[0]);
        QByteArray text = "<cannot become nobody>";
        if (setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0)
            text = body().toUtf8();
        const ssize_t written = write(out[1], text.constData(), static_cast<size_t>(text.size()));
        _exit(written == text.size() ? 0 : 1);
    }
    close(out[1]);
    QByteArray text;
    char buffer[256];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, n);
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return QStringLiteral("<child failed> ") + QString::fromUtf8(text);
    return QString::fromUtf8(text);
}
