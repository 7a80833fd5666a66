#include "AskNowChannel.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSocketNotifier>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace {

// A running program answers at once; these only bound a program that hangs.
constexpr int kConnectMs = 1000;
constexpr int kReplyMs = 5000;
// How long a starting program waits for another one starting at the same moment.
constexpr int kLockWaitMs = 3000;

} // namespace

// A connection of a peer, from its first byte to the answer or the end of its time.
class AskNowChannel::Peer : public QObject {
public:
    Peer(platform::LocalSocket socket, AskNowChannel* channel)
        : QObject(channel)
        , m_socket(std::move(socket))
        , m_notifier(m_socket.Descriptor(), QSocketNotifier::Read, this)
    {
        connect(&m_notifier, &QSocketNotifier::activated, channel, [channel, this] { channel->OnReadable(this); });
        // A peer that connects and says nothing (or too little) is let go.
        QTimer::singleShot(kPeerTimeoutMs, this, [this] { End(); });
    }

    void End()
    {
        m_notifier.setEnabled(false);
        m_socket.Close();
        deleteLater();
    }

    platform::LocalSocket m_socket;
    QSocketNotifier m_notifier;
    QByteArray m_received;
};

bool AsksNow(const QStringList& arguments)
{
    return arguments.indexOf(QStringLiteral("--ask-now"), 1) > 0;
}

AskNowChannel::AskNowChannel(QString path, QObject* parent)
    : QObject(parent)
    , m_path(std::move(path))
{
}

AskNowChannel::~AskNowChannel()
{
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

QString AskNowChannel::SocketPath(const QString& dataFolder)
{
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder) || !QFileInfo(folder).isDir())
        folder = QDir::tempPath();
    QString canonical = QFileInfo(dataFolder).canonicalFilePath();
    if (canonical.isEmpty())
        canonical = QDir::cleanPath(QFileInfo(dataFolder).absoluteFilePath());
    const QByteArray hash
        = QCryptographicHash::hash(QFile::encodeName(canonical), QCryptographicHash::Sha256).toHex().left(16);
    return QDir::cleanPath(folder) + QStringLiteral("/lexibell-%1-%2").arg(::getuid()).arg(QLatin1String(hash));
}

namespace {

bool SendRequest(const platform::LocalSocket& socket, int replyMs)
{
    return socket.WriteAll(AskNowChannel::kRequest, replyMs)
        && socket.ReadExactly(AskNowChannel::kReply.size(), replyMs) == AskNowChannel::kReply;
}

} // namespace

bool AskNowChannel::Request(const QString& path, int connectMs, int replyMs)
{
    const platform::LocalSocket socket = platform::LocalSocket::Connect(path, connectMs);
    return socket.IsValid() && SendRequest(socket, replyMs);
}

AskNowChannel::Role AskNowChannel::Open(bool askNow)
{
    // Without the lock (held by a program that hangs) the look and the listen still work; only
    // two programs starting in the same moment might then both listen, the later one reached.
    QLockFile lock(m_path + QStringLiteral(".lock"));
    lock.tryLock(kLockWaitMs);

    const platform::LocalSocket running = platform::LocalSocket::Connect(m_path, kConnectMs);
    if (running.IsValid()) {
        m_role = askNow && SendRequest(running, kReplyMs) ? Role::Handed : Role::Another;
        return m_role;
    }
    // No program answers: a socket file there is one that a program ending abruptly (killed, or
    // its machine stopped) left behind, and the new socket replaces it. Anything else that is
    // not a socket stays where it is, and the program runs without one.
    struct stat info { };
    const bool stale = errno == ECONNREFUSED && ::lstat(QFile::encodeName(m_path).constData(), &info) == 0
        && S_ISSOCK(info.st_mode) && info.st_uid == ::getuid();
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
    m_pNotifier = new QSocketNotifier(m_listening.Descriptor(), QSocketNotifier::Read, this);
    connect(m_pNotifier, &QSocketNotifier::activated, this, &AskNowChannel::OnConnection);
    return true;
}

void AskNowChannel::OnConnection()
{
    for (platform::LocalSocket socket = m_listening.Accept(); socket.IsValid(); socket = m_listening.Accept())
        new Peer(std::move(socket), this);
}

void AskNowChannel::OnReadable(Peer* peer)
{
    const qsizetype size = kRequest.size();
    bool closed = false;
    // One byte more than the request: a peer that says more is let go as well.
    peer->m_received += peer->m_socket.ReadAvailable(size + 1 - peer->m_received.size(), closed);
    if (closed || peer->m_received.size() > size || !kRequest.startsWith(peer->m_received)) {
        peer->End();
        return;
    }
    if (peer->m_received.size() < size)
        return;
    // The whole request, and nothing after it so far: a byte that followed it in the same write
    // would have been read with it. One request per connection: whatever follows is not read.
    peer->m_notifier.setEnabled(false);
    emit askNowRequested();
    peer->m_socket.WriteAll(kReply, kPeerTimeoutMs);
    peer->End();
}
