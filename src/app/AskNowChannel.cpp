#include "AskNowChannel.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <thread>
#include <utility>

namespace {

// A running program answers at once; these only bound a program that hangs.
constexpr int kConnectMs = 1000;
constexpr int kReplyMs = 5000;
// How long a starting program waits for another one starting at the same moment.
constexpr int kLockWaitMs = 3000;
// Connections taken in one turn of the event loop; more wait for the next turn.
constexpr int kAcceptsPerTurn = 64;
// How long the listening socket is left alone when a connection could not be taken.
constexpr int kAcceptPauseMs = 200;

// Whether a folder is the user's own and only the user's: a folder, not a link to one, owned
// by the user, mode 0700.
bool IsPrivateFolder(const QString& folder)
{
    struct stat info { };
    return QDir::isAbsolutePath(folder) && ::lstat(QFile::encodeName(folder).constData(), &info) == 0
        && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 07777) == 0700;
}

int OpenReserve()
{
    return ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

// Whatever stands at path, unless it is this user's socket: the name is someone else's.
bool TakenByAnother(const QString& path)
{
    struct stat info { };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0
        && (!S_ISSOCK(info.st_mode) || info.st_uid != ::geteuid());
}

// A connection to the program serving path, where that is this user's socket and a process of
// this user's answers there; otherwise an invalid socket, with taken set where the name or the
// listener is someone else's.
platform::LocalSocket Reach(const QString& path, int connectMs, bool& taken)
{
    taken = TakenByAnother(path);
    if (taken)
        return {};
    platform::LocalSocket socket = platform::LocalSocket::Connect(path, connectMs);
    if (socket.IsValid() && socket.PeerUser() != ::geteuid()) {
        taken = true;
        socket.Close();
    }
    return socket;
}

// Held while a starting program looks for a running one and, finding none, begins to listen: an
// flock on a file beside the socket. It belongs to the open file, so a program that dies holding it
// holds nothing, and a file left behind stops no one. The holder removes the file before it lets go,
// so one who was waiting on that file looks again at whatever now has the name. Nothing is written to
// the file and nothing waits for the disk.
class StartLock {
public:
    StartLock(const QString& path, int waitMs)
        : m_name(QFile::encodeName(path))
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        for (;;) {
            const int fd = ::open(m_name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (fd < 0)
                return;
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                struct stat held { };
                struct stat named { };
                if (::fstat(fd, &held) == 0 && ::lstat(m_name.constData(), &named) == 0 && held.st_dev == named.st_dev
                    && held.st_ino == named.st_ino) {
                    m_fd = fd;
                    return;
                }
                ::close(fd);
                continue;
            }
            const int failure = errno;
            ::close(fd);
            if (failure != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    ~StartLock()
    {
        if (m_fd < 0)
            return;
        ::unlink(m_name.constData());
        ::close(m_fd);
    }

    StartLock(const StartLock&) = delete;
    StartLock& operator=(const StartLock&) = delete;

private:
    QByteArray m_name;
    int m_fd = -1;
};

} // namespace

// A connection of a peer, from its first byte to the answer or the end of its time.
class AskNowChannel::Peer : public QObject {
public:
    Peer(platform::LocalSocket socket, AskNowChannel* channel)
        : QObject(channel)
        , m_pChannel(channel)
        , m_socket(std::move(socket))
        , m_notifier(m_socket.Descriptor(), QSocketNotifier::Read, this)
    {
        connect(&m_notifier, &QSocketNotifier::activated, channel, [channel, this] { channel->OnReadable(this); });
        // A peer that connects and says nothing (or too little) is let go.
        QTimer::singleShot(channel->m_nPeerTimeoutMs, this, [this] { End(); });
    }

    // Closes the connection at once; the object goes when the event loop next turns.
    void End()
    {
        if (!m_socket.IsValid())
            return;
        m_notifier.setEnabled(false);
        m_socket.Close();
        m_pChannel->Forget(this);
        deleteLater();
    }

    AskNowChannel* m_pChannel;
    platform::LocalSocket m_socket;
    QSocketNotifier m_notifier;
    QByteArray m_received;
};

AskNowChannel::AskNowChannel(QString path, QObject* parent, int peerTimeoutMs)
    : QObject(parent)
    , m_path(std::move(path))
    , m_nPeerTimeoutMs(peerTimeoutMs)
{
}

AskNowChannel::~AskNowChannel()
{
    if (m_nReserve >= 0)
        ::close(m_nReserve);
    if (!m_listening.IsValid())
        return;
    delete m_pNotifier;
    m_listening.Close();
    // The socket file goes with the program, so no stale one is left behind; one that another
    // program has put in its place meanwhile stays.
    const QByteArray name = QFile::encodeName(m_path);
    struct stat info { };
    if (::lstat(name.constData(), &info) == 0 && info.st_dev == m_device && info.st_ino == m_inode)
        ::unlink(name.constData());
}

QString AskNowChannel::PrivateFolder()
{
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (!QDir::isAbsolutePath(cache))
        cache = QDir::homePath() + QStringLiteral("/.cache");
    const QString folder = QDir::cleanPath(cache) + QStringLiteral("/lexibell-runtime");
    // A folder that is there already is checked as a new one is: whoever made it, only one of
    // the user's own, that only the user may enter, is used.
    QDir().mkpath(cache);
    ::mkdir(QFile::encodeName(folder).constData(), 0700);
    return IsPrivateFolder(folder) ? folder : QString();
}

QString AskNowChannel::SocketPath(const QString& dataFolder)
{
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!IsPrivateFolder(folder))
        folder = PrivateFolder();
    if (folder.isEmpty())
        return {};
    QString canonical = QFileInfo(dataFolder).canonicalFilePath();
    if (canonical.isEmpty())
        canonical = QDir::cleanPath(QFileInfo(dataFolder).absoluteFilePath());
    const QByteArray hash
        = QCryptographicHash::hash(QFile::encodeName(canonical), QCryptographicHash::Sha256).toHex().left(16);
    return QDir::cleanPath(folder) + QStringLiteral("/lexibell-%1-%2").arg(::getuid()).arg(QLatin1String(hash));
}

namespace {

bool SendRequest(const platform::LocalSocket& socket, const LaunchRequest& request, int replyMs)
{
    return socket.WriteAll(SocketLine(request) + '\n', replyMs)
        && socket.ReadExactly(AskNowChannel::kReply.size(), replyMs) == AskNowChannel::kReply;
}

// The lines a peer may send, each with its line break.
const QList<QByteArray>& KnownLines()
{
    static const QList<QByteArray> lines = [] {
        QList<QByteArray> known;
        for (int kind = 0; kind <= static_cast<int>(LaunchRequest::Kind::Autostart); ++kind) {
            const QByteArray line = SocketLine({ static_cast<LaunchRequest::Kind>(kind) }) + '\n';
            if (!known.contains(line))
                known << line;
        }
        return known;
    }();
    return lines;
}

qsizetype LongestLine()
{
    qsizetype longest = 0;
    for (const QByteArray& line : KnownLines())
        longest = std::max(longest, line.size());
    return longest;
}

} // namespace

bool AskNowChannel::Request(const QString& path, int connectMs, int replyMs, const LaunchRequest& request)
{
    bool taken = false;
    const platform::LocalSocket socket = Reach(path, connectMs, taken);
    return socket.IsValid() && SendRequest(socket, request, replyMs);
}

AskNowChannel::Role AskNowChannel::Open(const LaunchRequest& request)
{
    m_role = Role::Alone;
    if (m_path.isEmpty())
        return m_role;
    // Without the lock (held by a program that hangs) the look and the listen still work; only
    // two programs starting in the same moment might then both listen, the later one reached.
    const StartLock lock(m_path + QStringLiteral(".lock"), kLockWaitMs);

    // A name that someone else holds is left to them, and this program runs without a socket.
    bool taken = false;
    const platform::LocalSocket running = Reach(m_path, kConnectMs, taken);
    if (taken)
        return m_role;
    if (running.IsValid()) {
        m_role = SendRequest(running, request, kReplyMs) ? Role::Handed : Role::Another;
        return m_role;
    }
    // No program answers: a socket file there is one that a program ending abruptly (killed, or
    // its machine stopped) left behind, and the new socket replaces it. Anything else that is
    // not a socket stays where it is, and the program runs without one.
    struct stat info { };
    const bool stale = errno == ECONNREFUSED && ::lstat(QFile::encodeName(m_path).constData(), &info) == 0
        && S_ISSOCK(info.st_mode) && info.st_uid == ::geteuid();
    m_role = Listen(stale) ? Role::Serving : Role::Alone;
    return m_role;
}

bool AskNowChannel::Listen(bool replace)
{
    m_listening = platform::LocalSocket::Listen(m_path, replace);
    struct stat info { };
    if (!m_listening.IsValid() || ::lstat(QFile::encodeName(m_path).constData(), &info) != 0) {
        m_listening.Close();
        return false;
    }
    m_device = info.st_dev;
    m_inode = info.st_ino;
    m_nReserve = OpenReserve();
    m_pNotifier = new QSocketNotifier(m_listening.Descriptor(), QSocketNotifier::Read, this);
    connect(m_pNotifier, &QSocketNotifier::activated, this, &AskNowChannel::OnConnection);
    return true;
}

void AskNowChannel::OnConnection()
{
    for (int turn = 0; turn < kAcceptsPerTurn; ++turn) {
        platform::LocalSocket socket = m_listening.Accept();
        if (!socket.IsValid()) {
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return;
            // A connection given up by its peer while it waited: the next one may still be there.
            if (errno == ECONNABORTED || errno == EPROTO)
                continue;
            // No descriptor (or memory) left to take it: it is let go through the reserve, or
            // the socket is left alone for a while. Either way the loop does not spin on it.
            if (!RefuseOne()) {
                PauseAccepting();
                return;
            }
            continue;
        }
        // Only this user's processes may connect to the socket file; root may all the same.
        if (socket.PeerUser() != ::geteuid())
            continue;
        m_peers.push_back(new Peer(std::move(socket), this));
        if (m_peers.size() > static_cast<size_t>(kMaxPeers))
            m_peers.front()->End();
    }
}

bool AskNowChannel::RefuseOne()
{
    if (m_nReserve < 0)
        return false;
    ::close(m_nReserve);
    const bool taken = m_listening.Accept().IsValid();
    m_nReserve = OpenReserve();
    return taken;
}

void AskNowChannel::PauseAccepting()
{
    m_pNotifier->setEnabled(false);
    QTimer::singleShot(kAcceptPauseMs, this, [this] {
        if (m_nReserve < 0)
            m_nReserve = OpenReserve();
        m_pNotifier->setEnabled(true);
    });
}

void AskNowChannel::Forget(Peer* peer)
{
    m_peers.erase(std::remove(m_peers.begin(), m_peers.end(), peer), m_peers.end());
}

void AskNowChannel::OnReadable(Peer* peer)
{
    static const qsizetype longest = LongestLine();
    bool closed = false;
    // One byte more than the longest line: a peer that says more is let go as well.
    peer->m_received += peer->m_socket.ReadAvailable(longest + 1 - peer->m_received.size(), closed);
    const QByteArray& received = peer->m_received;
    const QList<QByteArray>& known = KnownLines();
    const bool begun = std::any_of(
        known.begin(), known.end(), [&received](const QByteArray& line) { return line.startsWith(received); });
    if (closed || !begun) {
        peer->End();
        return;
    }
    if (!received.endsWith('\n'))
        return;
    // A whole line, and nothing after it so far: a byte that followed it in the same write would
    // have been read with it. One request per connection: whatever follows is not read.
    const std::optional<LaunchRequest> request = RequestFromSocketLine(QByteArrayView(received).chopped(1));
    if (!request) {
        peer->End();
        return;
    }
    peer->m_notifier.setEnabled(false);
    emit requested(*request);
    peer->m_socket.WriteAll(kReply, m_nPeerTimeoutMs);
    peer->End();
}
