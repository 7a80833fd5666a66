#pragma once

#include "LaunchRequest.h"
#include "platform/LocalSocket.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <deque>

#include <sys/types.h>

class QSocketNotifier;

// How a start of the program (`lexibell --ask-now`, `lexibell --trainer`, a plain `lexibell`)
// reaches the program already running for the same data folder: a local socket that only this
// user may connect to, named after the user and the data folder, in a folder of the user's own.
// Both ends make sure the other one is this user's (the socket file's owner and the peer's
// credentials): a name taken by anyone else is never trusted. The protocol is fixed and tiny: the
// caller writes one request's line (SocketLine, then a line break; kRequest for a question now), the
// program answers kReply once it has taken it and closes the connection. Anything else (other
// bytes, more bytes, a line not finished within the peer timeout) closes the connection and does
// nothing; no byte of a peer goes anywhere but into the comparison with the known lines. At most
// kMaxPeers connections are open at a time, the oldest let go first, so that clients which say
// nothing cannot use up the program's descriptors.
class AskNowChannel : public QObject {
    Q_OBJECT

public:
    static constexpr QByteArrayView kRequest = "ask-now\n";
    static constexpr QByteArrayView kReply = "ok\n";
    static constexpr int kPeerTimeoutMs = 500;
    static constexpr int kMaxPeers = 4;

    // What Open found and did.
    enum class Role {
        Serving, // this program listens: requests reach it
        Handed, // another program serves the folder and has taken this start's request
        Another, // another program serves the folder but did not answer in time; this one runs without listening
        Alone, // no socket could be made (no such folder, a name too long): runs without one
    };

    // path: the socket, as SocketPath() names it (none: Open finds Alone). peerTimeoutMs: how long
    // a peer has for its line.
    explicit AskNowChannel(QString path, QObject* parent = nullptr, int peerTimeoutMs = kPeerTimeoutMs);
    ~AskNowChannel() override;
    AskNowChannel(const AskNowChannel&) = delete;
    AskNowChannel& operator=(const AskNowChannel&) = delete;

    // The socket of a data folder for this user, named lexibell-<uid>-<16 hex digits of the SHA-256
    // of the canonical folder path>: in $XDG_RUNTIME_DIR where that is an absolute folder that is
    // the user's and only the user's (mode 0700), otherwise in PrivateFolder(). Nothing where
    // neither is to be had.
    static QString SocketPath(const QString& dataFolder);
    // $XDG_CACHE_HOME/lexibell-runtime (~/.cache where that is unset or not absolute), made where
    // it is missing; nothing unless it is a folder, not a link, of the user's with mode 0700.
    static QString PrivateFolder();

    // Finds out whether a running program serves the socket, with a lock beside the socket so
    // that programs starting together ask one after the other:
    // - one does: it is handed the start's request, a plain start's too (Handed once it has
    //   answered; Another if it does not answer in time);
    // - none does: a socket left by a program that ended without removing it is replaced, and
    //   this program listens (Serving), only for this user (the socket's mode is 0700).
    Role Open(const LaunchRequest& request = {});
    Role GetRole() const { return m_role; }
    QString Path() const { return m_path; }

    // Hands a request (by default a question now) to the program serving the socket; true once it
    // has answered kReply.
    static bool Request(const QString& path, int connectMs, int replyMs,
        const LaunchRequest& request = { LaunchRequest::Kind::AskNow });

signals:
    // A peer handed over a start's request (a plain start's as Home).
    void requested(LaunchRequest request);

private:
    class Peer;

    bool Listen(bool replace);
    void OnConnection();
    bool RefuseOne();
    void PauseAccepting();
    void OnReadable(Peer* peer);
    void Forget(Peer* peer);

    QString m_path;
    int m_nPeerTimeoutMs;
    platform::LocalSocket m_listening;
    QSocketNotifier* m_pNotifier = nullptr;
    // The open connections, oldest first.
    std::deque<Peer*> m_peers;
    // A descriptor kept in hand (of /dev/null) for the moment the process has no other: given up,
    // it lets a connection be taken and closed, which otherwise would wait and wake the loop again
    // and again.
    int m_nReserve = -1;
    // The socket file as it was made, so that only that file is removed at the end.
    dev_t m_device = 0;
    ino_t m_inode = 0;
    Role m_role = Role::Alone;
};
