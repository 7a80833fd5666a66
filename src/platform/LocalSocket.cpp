/*
 * Wraps a non-blocking Unix stream socket in an owner that closes its descriptor when it goes
 * away. A server gets its socket from Listen() and takes connections with Accept(), which does not
 * wait; a client gets one from Connect(). Either end then uses WriteAll() and ReadExactly(), which
 * try the transfer first and wait in WaitFor() when the kernel has no room or no data. Failures
 * come back as an invalid socket, false or short data, with the reason left in errno by the system
 * calls or set here.
 */
#include "LocalSocket.h"

#include <QDeadlineTimer>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace {

// The name must leave room for the zero byte that ends it, which the cleared address supplies. An
// empty name is refused as well, since a path starting with a zero byte means an abstract name on
// Linux, not a file.
bool AddressOf(const QByteArray& name, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    if (name.isEmpty() || static_cast<size_t>(name.size()) >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(address.sun_path, name.constData(), static_cast<size_t>(name.size()));
    return true;
}

int NewSocket()
{
    return ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
}

// Waits until fd is ready for events or the deadline passes; false (errno ETIMEDOUT) then.
bool WaitFor(int fd, short events, const QDeadlineTimer& deadline)
{
    for (;;) {
        pollfd entry { fd, events, 0 };
        const qint64 left = deadline.remainingTime();
        // A deadline that never expires has -1 left, which poll() also takes as no limit.
        const int ready = ::poll(&entry, 1, left < 0 ? -1 : static_cast<int>(qMin<qint64>(left, 1 << 30)));
        // An error or hang-up on the descriptor counts as ready too; the send or recv that follows
        // reports it.
        if (ready > 0)
            return true;
        if (ready == 0) {
            errno = ETIMEDOUT;
            return false;
        }
        // After a signal the time left is worked out anew, so interruptions do not lengthen the
        // wait.
        if (errno != EINTR)
            return false;
    }
}

} // namespace

LocalSocket::~LocalSocket()
{
    Close();
}

LocalSocket::LocalSocket(LocalSocket&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
{
}

LocalSocket& LocalSocket::operator=(LocalSocket&& other) noexcept
{
    // Moving a socket onto itself would otherwise close the descriptor it is meant to keep.
    if (this != &other) {
        Close();
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

void LocalSocket::Close()
{
    // Keeps errno: a failed call's reason outlives the socket it failed on.
    const int error = errno;
    // This releases the descriptor alone: a socket file made by Listen() stays at its path, and
    // later connects there are refused.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    errno = error;
}

LocalSocket LocalSocket::Connect(const QString& path, int timeoutMs)
{
    sockaddr_un address;
    if (!AddressOf(QFile::encodeName(path), address))
        return {};
    LocalSocket socket(NewSocket());
    if (!socket.IsValid())
        return {};
    const QDeadlineTimer deadline(timeoutMs);
    // A connect to a socket of the file system completes at once or fails; a listener whose queue
    // is full refuses it with EAGAIN rather than completing it later: try again while there is time.
    while (::connect(socket.m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN)
            return {};
        // Checked after an attempt, so even a timeout of 0 tries once; 20 ms allows about five
        // tries, 5 ms apart.
        if (deadline.hasExpired()) {
            errno = ETIMEDOUT;
            return {};
        }
        ::usleep(5000);
    }
    return socket;
}

LocalSocket LocalSocket::Listen(const QString& path, bool replace)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address;
    if (!AddressOf(name, address))
        return {};
    // The private folder lies beside the socket and its name is shorter than the socket's own
    // ("lexibell-<uid>-<hash>"), so its socket's name fits where the final one does.
    const qsizetype slash = name.lastIndexOf('/');
    // For "/run/x/sock" this gives "/run/x/.lxb-XXXXXX", for a bare "sock" "./.lxb-XXXXXX". Being
    // beside the target keeps the later rename within one file system. mkdtemp() fills in the X's
    // in place and makes the folder with mode 0700.
    QByteArray folder = (slash < 0 ? QByteArray(".") : name.left(qMax<qsizetype>(slash, 1))) + "/.lxb-XXXXXX";
    if (!::mkdtemp(folder.data()))
        return {};
    const QByteArray bound = folder + "/s";
    LocalSocket socket(NewSocket());
    // The order matters: the mode is set before listen(), and the first step to fail skips the
    // rest and leaves its errno.
    bool listening = socket.IsValid() && AddressOf(bound, address)
        && ::bind(socket.m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0
        && ::chmod(bound.constData(), 0700) == 0 && ::listen(socket.m_fd, 16) == 0;
    if (listening) {
        // Without replace, a file that appeared at path meanwhile is kept.
        int moved
            = ::renameat2(AT_FDCWD, bound.constData(), AT_FDCWD, name.constData(), replace ? 0 : RENAME_NOREPLACE);
        if (moved != 0 && errno == EINVAL && !replace) {
            // A file system without RENAME_NOREPLACE: look, then rename.
            struct stat info { };
            // lstat() also finds a symbolic link that leads nowhere, which rename() would replace.
            if (::lstat(name.constData(), &info) == 0)
                errno = EEXIST;
            else
                moved = ::rename(bound.constData(), name.constData());
        }
        listening = moved == 0;
        if (!listening && errno == EEXIST)
            errno = EADDRINUSE;
    }
    // The clean-up below may change errno. The socket file goes before its folder, as rmdir()
    // removes empty folders only; after a successful rename the folder is empty already.
    const int error = errno;
    if (!listening)
        ::unlink(bound.constData());
    ::rmdir(folder.constData());
    if (!listening) {
        errno = error;
        return {};
    }
    return socket;
}

LocalSocket LocalSocket::Accept() const
{
    int fd;
    // An accepted socket does not inherit the listener's non-blocking mode on Linux, so the flags
    // are given again.
    do
        fd = ::accept4(m_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return LocalSocket(fd);
}

std::optional<uid_t> LocalSocket::PeerUser() const
{
    ucred peer {};
    socklen_t size = sizeof peer;
    if (::getsockopt(m_fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer)
        return std::nullopt;
    return peer.uid;
}

bool LocalSocket::WriteAll(QByteArrayView bytes, int timeoutMs) const
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!bytes.isEmpty()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a SIGPIPE
        // that would end the program.
        const ssize_t written = ::send(m_fd, bytes.data(), static_cast<size_t>(bytes.size()), MSG_NOSIGNAL);
        if (written > 0) {
            // The kernel may take a part: if 6 of 10 bytes went, the last 4 are sent next. On a
            // false return the peer may thus already have the beginning.
            bytes = bytes.sliced(written);
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written == 0 || errno != EAGAIN || !WaitFor(m_fd, POLLOUT, deadline))
            return false;
    }
    return true;
}

QByteArray LocalSocket::ReadExactly(qsizetype size, int timeoutMs) const
{
    const QDeadlineTimer deadline(timeoutMs);
    QByteArray received;
    while (received.size() < size) {
        bool closed = false;
        // Asks for no more than is missing, so bytes that follow stay queued for the next read.
        const QByteArray part = ReadAvailable(size - received.size(), closed);
        received += part;
        if (closed || (part.isEmpty() && !WaitFor(m_fd, POLLIN, deadline)))
            break;
    }
    return received;
}

QByteArray LocalSocket::ReadAvailable(qsizetype maxSize, bool& closed) const
{
    QByteArray buffer(maxSize, Qt::Uninitialized);
    for (;;) {
        // maxSize must be above 0: a recv() of no bytes returns 0, which would read as a closed
        // peer. ReadExactly() keeps to this by its loop condition.
        const ssize_t got = ::recv(m_fd, buffer.data(), static_cast<size_t>(maxSize), 0);
        if (got > 0) {
            buffer.truncate(got);
            closed = false;
            return buffer;
        }
        if (got < 0 && errno == EINTR)
            continue;
        // EAGAIN means nothing has come yet and the connection still stands; an end of stream or
        // another error sets closed.
        closed = got == 0 || errno != EAGAIN;
        return {};
    }
}

} // namespace platform
