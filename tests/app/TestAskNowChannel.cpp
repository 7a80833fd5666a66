#include "app/AskNowChannel.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <memory>

// The channel by which `lexibell --ask-now` reaches a running program: its name, who may connect,
// what it takes and what it ignores, and a socket left behind by a program that was killed.
class TestAskNowChannel : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void commandLine_data();
    void commandLine();
    void socketPath();
    void requestReachesTheServingProgram();
    void onlyThisUserMayConnect();
    void junkIsIgnored_data();
    void junkIsIgnored();
    void requestInPiecesIsTaken();
    void staleSocketIsReplaced();
    void noFolderNoSocket();

private:
    QString Path() const { return AskNowChannel::SocketPath(m_data.path()); }

    QTemporaryDir m_runtime;
    QTemporaryDir m_data;
    QByteArray m_oldRuntime;
};

namespace {

// A program serving the socket on a thread of its own, so that the blocking requests of this
// thread are answered.
class ServingThread : public QThread {
public:
    explicit ServingThread(QString path)
        : m_path(std::move(path))
    {
    }
    ~ServingThread() override
    {
        quit();
        wait();
    }

    AskNowChannel::Role Start()
    {
        start();
        m_ready.acquire();
        return m_role;
    }
    int Asks() const { return m_asks; }

protected:
    void run() override
    {
        AskNowChannel channel(m_path);
        connect(&channel, &AskNowChannel::askNowRequested, [this] { ++m_asks; });
        m_role = channel.Open(false);
        m_ready.release();
        exec();
    }

private:
    QString m_path;
    QSemaphore m_ready;
    std::atomic<AskNowChannel::Role> m_role { AskNowChannel::Role::Alone };
    std::atomic<int> m_asks { 0 };
};

// A socket file that no program serves, as a program killed with SIGKILL leaves it.
bool LeaveStaleSocket(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(), static_cast<size_t>(name.size()));
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(fd, 1) == 0;
    ::close(fd);
    return bound;
}

struct stat StatOf(const QString& path)
{
    struct stat info { };
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info;
}

} // namespace

void TestAskNowChannel::init()
{
    QVERIFY(m_runtime.isValid() && m_data.isValid());
    m_oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
}

void TestAskNowChannel::cleanup()
{
    if (m_oldRuntime.isEmpty())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", m_oldRuntime);
}

void TestAskNowChannel::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("asks");
    QTest::newRow("plain") << QStringList { "lexibell" } << false;
    QTest::newRow("askNow") << QStringList { "lexibell", "--ask-now" } << true;
    QTest::newRow("amongOthers") << QStringList { "lexibell", "something", "--ask-now", "else" } << true;
    QTest::newRow("programNamedSo") << QStringList { "--ask-now" } << false;
    QTest::newRow("withValue") << QStringList { "lexibell", "--ask-now=1" } << false;
    QTest::newRow("singleDash") << QStringList { "lexibell", "-ask-now" } << false;
    QTest::newRow("otherCase") << QStringList { "lexibell", "--Ask-Now" } << false;
}

void TestAskNowChannel::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, asks);
    QCOMPARE(AsksNow(arguments), asks);
}

void TestAskNowChannel::socketPath()
{
    const QString path = Path();
    QCOMPARE(QFileInfo(path).path(), m_runtime.path());
    QVERIFY(QFileInfo(path).fileName().startsWith(QStringLiteral("lexibell-%1-").arg(::getuid())));
    // Within the 107 bytes a socket's name may have even in a deep runtime folder.
    QCOMPARE(QFileInfo(path).fileName().size(), QStringLiteral("lexibell-%1-").arg(::getuid()).size() + 16);

    // One folder, however it is named, gives one socket; another folder another.
    QCOMPARE(AskNowChannel::SocketPath(m_data.path() + QStringLiteral("/")), path);
    QCOMPARE(AskNowChannel::SocketPath(m_data.path() + QStringLiteral("/sub/..")), path);
    const QString link = m_runtime.filePath(QStringLiteral("link"));
    QVERIFY(QFile::link(m_data.path(), link));
    QCOMPARE(AskNowChannel::SocketPath(link), path);
    QVERIFY(AskNowChannel::SocketPath(m_runtime.path()) != path);

    // Without a runtime folder (or with one that is not an absolute folder): the temporary folder.
    for (const QByteArray& runtime : { QByteArray(), QByteArray("relative"), QByteArray("/no/such/folder") }) {
        qputenv("XDG_RUNTIME_DIR", runtime);
        QCOMPARE(QFileInfo(Path()).path(), QDir::cleanPath(QDir::tempPath()));
        QCOMPARE(QFileInfo(Path()).fileName(), QFileInfo(path).fileName());
    }
}

void TestAskNowChannel::requestReachesTheServingProgram()
{
    ServingThread serving(Path());
    QCOMPARE(serving.Start(), AskNowChannel::Role::Serving);

    // Asked: handed over, once; the program asks.
    AskNowChannel asking(Path());
    QCOMPARE(asking.Open(true), AskNowChannel::Role::Handed);
    QTRY_COMPARE(serving.Asks(), 1);
    QVERIFY(AskNowChannel::Request(Path(), 1000, 5000));
    QTRY_COMPARE(serving.Asks(), 2);

    // A plain start beside it runs without listening and asks nothing.
    AskNowChannel plain(Path());
    QCOMPARE(plain.Open(false), AskNowChannel::Role::Another);
    QTest::qWait(50);
    QCOMPARE(serving.Asks(), 2);
    // ...and does not take the socket away from the program that serves it.
    QVERIFY(AskNowChannel::Request(Path(), 1000, 5000));
    QTRY_COMPARE(serving.Asks(), 3);

    // The serving program ends: its socket goes with it, and nobody answers.
    serving.quit();
    serving.wait();
    QVERIFY(!QFileInfo::exists(Path()));
    QVERIFY(!AskNowChannel::Request(Path(), 1000, 1000));
}

// Connecting to a Unix socket needs write permission on its file: the file is the user's own and
// no one else may write it (root passes every permission check, so the mode is what is checked).
void TestAskNowChannel::onlyThisUserMayConnect()
{
    AskNowChannel channel(Path());
    QCOMPARE(channel.Open(false), AskNowChannel::Role::Serving);
    const struct stat info = StatOf(Path());
    QVERIFY(S_ISSOCK(info.st_mode));
    QCOMPARE(info.st_uid, ::getuid());
    QCOMPARE(info.st_mode & 07777, static_cast<mode_t>(0700));
}

void TestAskNowChannel::junkIsIgnored_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("nothing") << QByteArray();
    QTest::newRow("unfinished") << QByteArray("ask-now");
    QTest::newRow("moreAfter") << QByteArray("ask-now\nask-now\n");
    QTest::newRow("otherCase") << QByteArray("ASK-NOW\n");
    QTest::newRow("carriageReturn") << QByteArray("ask-now\r\n");
    QTest::newRow("leadingZero") << QByteArray("\0ask-now\n", 9);
    QTest::newRow("path") << QByteArray("../../etc/passwd\n");
    QTest::newRow("command") << QByteArray("ask-now; rm -rf ~\n");
    QTest::newRow("large") << QByteArray(1 << 16, 'a');
}

// Anything but the one request: the connection is closed, nothing is answered, nothing asked; and
// the channel still takes a request afterwards.
void TestAskNowChannel::junkIsIgnored()
{
    QFETCH(QByteArray, bytes);
    AskNowChannel channel(Path());
    QCOMPARE(channel.Open(false), AskNowChannel::Role::Serving);
    QSignalSpy asks(&channel, &AskNowChannel::askNowRequested);

    QLocalSocket peer;
    QSignalSpy closed(&peer, &QLocalSocket::disconnected);
    peer.connectToServer(Path());
    QVERIFY(peer.waitForConnected(1000));
    peer.write(bytes);
    // Also the peer that says too little is let go, within the peer timeout.
    QTRY_VERIFY_WITH_TIMEOUT(closed.count() == 1, AskNowChannel::kPeerTimeoutMs + 3000);
    QCOMPARE(asks.count(), 0);
    QCOMPARE(peer.readAll(), QByteArray());

    QLocalSocket good;
    QSignalSpy answered(&good, &QLocalSocket::disconnected);
    good.connectToServer(Path());
    QVERIFY(good.waitForConnected(1000));
    good.write(AskNowChannel::kRequest.data(), AskNowChannel::kRequest.size());
    QTRY_COMPARE(answered.count(), 1);
    QCOMPARE(asks.count(), 1);
    QCOMPARE(good.readAll(), QByteArray("ok\n"));
}

void TestAskNowChannel::requestInPiecesIsTaken()
{
    AskNowChannel channel(Path());
    QCOMPARE(channel.Open(false), AskNowChannel::Role::Serving);
    QSignalSpy asks(&channel, &AskNowChannel::askNowRequested);
    QLocalSocket peer;
    peer.connectToServer(Path());
    QVERIFY(peer.waitForConnected(1000));
    peer.write("ask");
    peer.flush();
    QTest::qWait(100);
    QCOMPARE(asks.count(), 0);
    QSignalSpy answered(&peer, &QLocalSocket::disconnected);
    peer.write("-now\n");
    QTRY_COMPARE(answered.count(), 1);
    QCOMPARE(asks.count(), 1);
    QCOMPARE(peer.readAll(), QByteArray("ok\n"));
}

// A program killed with SIGKILL leaves its socket file behind; nothing answers there, so the next
// program replaces it and serves, and requests reach it.
void TestAskNowChannel::staleSocketIsReplaced()
{
    QVERIFY(LeaveStaleSocket(Path()));
    const ino_t stale = StatOf(Path()).st_ino;
    QVERIFY(!AskNowChannel::Request(Path(), 1000, 1000));

    ServingThread serving(Path());
    QCOMPARE(serving.Start(), AskNowChannel::Role::Serving);
    QVERIFY(StatOf(Path()).st_ino != stale);
    QCOMPARE(StatOf(Path()).st_mode & 0777, static_cast<mode_t>(0700));
    AskNowChannel asking(Path());
    QCOMPARE(asking.Open(true), AskNowChannel::Role::Handed);
    QTRY_COMPARE(serving.Asks(), 1);
    // No lock file is left beside it.
    QCOMPARE(QDir(m_runtime.path()).entryList(QDir::Files | QDir::System | QDir::Hidden),
        QStringList { QFileInfo(Path()).fileName() });
}

void TestAskNowChannel::noFolderNoSocket()
{
    AskNowChannel channel(m_runtime.filePath(QStringLiteral("missing/lexibell-socket")));
    QCOMPARE(channel.Open(true), AskNowChannel::Role::Alone);
    QCOMPARE(channel.GetRole(), AskNowChannel::Role::Alone);
}

QTEST_GUILESS_MAIN(TestAskNowChannel)
#include "TestAskNowChannel.moc"
