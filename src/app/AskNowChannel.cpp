#include "AskNowChannel.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QTimer>

#include <unistd.h>

#include <utility>

namespace {

// A running program answers at once; these only bound a program that hangs.
constexpr int kConnectMs = 1000;
constexpr int kReplyMs = 5000;
// How long a starting program waits for another one starting at the same moment.
constexpr int kLockWaitMs = 3000;

} // namespace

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
    // Closing removes the socket file, so no stale one is left behind.
    if (m_pServer)
        m_pServer->close();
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

bool SendRequest(QLocalSocket& socket, int replyMs)
{
    socket.write(AskNowChannel::kRequest.data(), AskNowChannel::kRequest.size());
    if (!socket.waitForBytesWritten(replyMs))
        return false;
    QByteArray reply;
    while (reply.size() < AskNowChannel::kReply.size() && socket.waitForReadyRead(replyMs))
        reply += socket.read(AskNowChannel::kReply.size() - reply.size());
    return reply == AskNowChannel::kReply;
}

} // namespace

bool AskNowChannel::Request(const QString& path, int connectMs, int replyMs)
{
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(connectMs))
        return false;
    const bool answered = SendRequest(socket, replyMs);
    socket.abort();
    return answered;
}

AskNowChannel::Role AskNowChannel::Open(bool askNow)
{
    // Without the lock (held by a program that hangs) the look and the listen still work; only
    // two programs starting in the same moment might then both listen, the later one reached.
    QLockFile lock(m_path + QStringLiteral(".lock"));
    lock.tryLock(kLockWaitMs);

    QLocalSocket running;
    running.connectToServer(m_path);
    if (running.waitForConnected(kConnectMs)) {
        m_role = askNow && SendRequest(running, kReplyMs) ? Role::Handed : Role::Another;
        running.abort();
        return m_role;
    }

    // No program answers: a socket file there is one that a program ending abruptly (killed, or
    // its machine stopped) left behind, and the new socket replaces it.
    m_pServer = new QLocalServer(this);
    m_pServer->setSocketOptions(QLocalServer::UserAccessOption);
    bool listening = m_pServer->listen(m_path);
    if (!listening && m_pServer->serverError() == QAbstractSocket::AddressInUseError) {
        QLocalServer::removeServer(m_path);
        listening = m_pServer->listen(m_path);
    }
    if (!listening) {
        delete m_pServer;
        m_pServer = nullptr;
        m_role = Role::Alone;
        return m_role;
    }
    connect(m_pServer, &QLocalServer::newConnection, this, &AskNowChannel::OnConnection);
    m_role = Role::Serving;
    return m_role;
}

void AskNowChannel::OnConnection()
{
    while (QLocalSocket* peer = m_pServer->nextPendingConnection()) {
        connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        connect(peer, &QLocalSocket::readyRead, this, [this, peer] { OnReadable(peer); });
        // A peer that connects and says nothing (or too little) is let go.
        QTimer::singleShot(kPeerTimeoutMs, peer, [peer] { peer->abort(); });
        if (peer->bytesAvailable() > 0)
            OnReadable(peer);
    }
}

void AskNowChannel::OnReadable(QLocalSocket* peer)
{
    const qint64 available = peer->bytesAvailable();
    const qsizetype size = kRequest.size();
    const QByteArray received = peer->peek(qMin<qint64>(available, size + 1));
    if (available > size || !kRequest.startsWith(received)) {
        peer->abort();
        return;
    }
    if (available < size)
        return;
    peer->read(size);
    // One request per connection: whatever follows is not read.
    disconnect(peer, &QLocalSocket::readyRead, this, nullptr);
    emit askNowRequested();
    // Closed once the answer is written.
    peer->write(kReply.data(), kReply.size());
    peer->disconnectFromServer();
}
