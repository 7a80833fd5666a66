#pragma once

#include "support/SecondUser.h"

#include <QByteArray>

#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// A socket served by a process of another user that pretends to be the program: it takes every
// connection, passes on what it reads through a pipe, and answers "ok\n". The socket is bound at
// path (in a folder that user may write) with mode 0777, so that anyone may connect.
class ForeignListener {
public:
    ForeignListener(SecondUser& user, const QByteArray& path)
    {
        int ready[2];
        if (::pipe(ready) != 0 || ::pipe2(m_report, O_CLOEXEC) != 0)
            return;
        const int readyEnd = ready[1];
        const int reportEnd = m_report[1];
        user.Start([&path, readyEnd, reportEnd] {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address {};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
            if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
                || ::chmod(path.constData(), 0777) != 0 || ::listen(fd, 16) != 0)
                return 1;
            if (::write(readyEnd, "L", 1) != 1)
                return 1;
            for (;;) {
                const int peer = ::accept(fd, nullptr, nullptr);
                if (peer < 0)
                    continue;
                char buffer[64];
                pollfd entry { peer, POLLIN, 0 };
                if (::poll(&entry, 1, 2000) > 0) {
                    const ssize_t got = ::read(peer, buffer, sizeof buffer);
                    if (got > 0 && ::write(reportEnd, buffer, static_cast<size_t>(got)) != got)
                        return 1;
                }
                // A peer that went away first is not answered.
                [[maybe_unused]] const ssize_t answered = ::send(peer, "ok\n", 3, MSG_NOSIGNAL);
                ::close(peer);
            }
        });
        ::close(ready[1]);
        ::close(m_report[1]);
        m_report[1] = -1;
        pollfd entry { ready[0], POLLIN, 0 };
        char byte = 0;
        m_listening = ::poll(&entry, 1, 10000) > 0 && ::read(ready[0], &byte, 1) == 1 && byte == 'L';
        ::close(ready[0]);
        ::fcntl(m_report[0], F_SETFL, O_NONBLOCK);
    }
    ~ForeignListener()
    {
        if (m_report[0] >= 0)
            ::close(m_report[0]);
    }
    ForeignListener(const ForeignListener&) = delete;
    ForeignListener& operator=(const ForeignListener&) = delete;

    bool IsListening() const { return m_listening; }

    // Every byte sent to it so far. A request it answered was passed on before the answer.
    QByteArray Received()
    {
        char buffer[256];
        for (ssize_t got; (got = ::read(m_report[0], buffer, sizeof buffer)) > 0;)
            m_received.append(buffer, got);
        return m_received;
    }

private:
    int m_report[2] = { -1, -1 };
    bool m_listening = false;
    QByteArray m_received;
};
