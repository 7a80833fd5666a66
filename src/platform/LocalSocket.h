#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

#include <sys/types.h>

namespace platform {

// A stream socket of the file system (AF_UNIX), the little that a running program and a second
// start of it need to talk: listen, connect, write and read with time limits. Every descriptor is
// made close-on-exec and non-blocking; the functions wait with poll() where they must.
class LocalSocket {
public:
    LocalSocket() = default;
    explicit LocalSocket(int fd)
        : m_fd(fd)
    {
    }
    ~LocalSocket();
    LocalSocket(LocalSocket&& other) noexcept;
    LocalSocket& operator=(LocalSocket&& other) noexcept;
    LocalSocket(const LocalSocket&) = delete;
    LocalSocket& operator=(const LocalSocket&) = delete;

    bool IsValid() const { return m_fd >= 0; }
    int Descriptor() const { return m_fd; }
    void Close();

    // Connects to the socket at path within timeoutMs; an invalid socket when nobody listens
    // there (errno: ENOENT no such file, ECONNREFUSED a file that nobody serves, ETIMEDOUT).
    static LocalSocket Connect(const QString& path, int timeoutMs);

    // Listens at path, a socket file of mode 0700 that only this user may connect to: it is bound
    // in a private folder beside path and renamed into place, so that nobody can connect before
    // its mode is set. A file already at path is replaced only with replace (one that nobody
    // serves, which Connect has found); otherwise an invalid socket and errno EADDRINUSE.
    static LocalSocket Listen(const QString& path, bool replace);

    // A connection waiting on a listening socket, or an invalid socket when there is none (errno
    // EAGAIN) or it could not be taken (EMFILE: no descriptor left, and others).
    LocalSocket Accept() const;

    // The user (effective user id) of the process at the other end, as the kernel recorded it when
    // the connection was made; nothing where it cannot be told.
    std::optional<uid_t> PeerUser() const;

    // Writes all of bytes within timeoutMs.
    bool WriteAll(QByteArrayView bytes, int timeoutMs) const;
    // Reads exactly size bytes within timeoutMs; fewer when the peer closes first or time is up.
    QByteArray ReadExactly(qsizetype size, int timeoutMs) const;
    // What is there to read now, at most maxSize bytes; an empty array and closed set once the
    // peer has closed its end (or the connection failed).
    QByteArray ReadAvailable(qsizetype maxSize, bool& closed) const;

private:
    int m_fd = -1;
};

} // namespace platform
