#include "support/FolderWatch.h"
#include "support/ForeignListener.h"
#include "support/ScopedVariable.h"
#include "support/SecondUser.h"

#include "app/AskNowChannel.h"
#include "platform/LocalSocket.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QScopeGuard>
#include <QMutex>
#include <QSemaphore>
#include <QSocketNotifier>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <fcntl.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

// The channel by which `lexibell --ask-now` reaches a running program: its name and folder, who may
// connect and whom it trusts, what it takes and what it ignores, how many connections it holds, and
// a socket left behind by a program that was killed.
class TestAskNowChannel : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void socketPath();
    void runtimeFolderOnlyWhenPrivate_data();
    void runtimeFolderOnlyWhenPrivate();
    void privateFolderOnlyWhenOurs_data();
    void privateFolderOnlyWhenOurs();
    void requestReachesTheServingProgram();
    void eachRequestReachesItAsItWas_data();
    void eachRequestReachesItAsItWas();
    void onlyThisUserMayConnect();
    void junkIsIgnored_data();
    void junkIsIgnored();
    void requestInPiecesIsTaken();
    void staleSocketIsReplaced();
    void lockFileLeftBehindHoldsNothing_data();
    void lockFileLeftBehindHoldsNothing();
    void startWaitsWhileAnotherStarts();
    void onlyItsOwnSocketIsRemoved();
    void noFolderNoSocket();
    void oldestSilentPeersGoFirst();
    void outOfDescriptorsTheWaitingPeerIsLetGo();
    void nameTakenByAnotherIsNotTrusted_data();
    void nameTakenByAnotherIsNotTrusted();
    void peerOfAnotherUserIsNotServed();

private:
    QString Path() const { return AskNowChannel::SocketPath(m_data->path()); }
    QString PrivateFolder() const { return m_cache->filePath(QStringLiteral("lexibell-runtime")); }

    // Made anew for each test.
    std::optional<QTemporaryDir> m_runtime;
    std::optional<QTemporaryDir> m_data;
    std::optional<QTemporaryDir> m_cache;
    std::optional<ScopedVariable> m_runtimeVariable;
    std::optional<ScopedVariable> m_cacheVariable;
};

namespace {

// A program serving the socket on a thread of its own, so that the blocking requests of this
// thread are answered.
class ServingThread : public QThread {
public:
    explicit ServingThread(QString path, int peerTimeoutMs = AskNowChannel::kPeerTimeoutMs)
        : m_path(std::move(path))
        , m_nPeerTimeoutMs(peerTimeoutMs)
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
    // Starts without waiting for Open; Finished tells whether it is done, Role waits for its role.
    void Begin() { start(); }
    bool Finished() const { return m_ready.available() > 0; }
    AskNowChannel::Role Role()
    {
        m_ready.acquire();
        return m_role;
    }
    // The questions asked for.
    int Asks() const { return m_asks; }
    // Every request taken, in order.
    QList<LaunchRequest::Kind> Requests() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_requests;
    }

protected:
    void run() override
    {
        AskNowChannel channel(m_path, nullptr, m_nPeerTimeoutMs);
        connect(&channel, &AskNowChannel::requested, [this](const LaunchRequest& request) {
            {
                const QMutexLocker lock(&m_mutex);
                m_requests << request.kind;
            }
            if (request.kind == LaunchRequest::Kind::AskNow)
                ++m_asks;
        });
        m_role = channel.Open();
        m_ready.release();
        exec();
    }

private:
    QString m_path;
    int m_nPeerTimeoutMs;
    QSemaphore m_ready;
    std::atomic<AskNowChannel::Role> m_role { AskNowChannel::Role::Alone };
    std::atomic<int> m_asks { 0 };
    mutable QMutex m_mutex;
    QList<LaunchRequest::Kind> m_requests;
};

const LaunchRequest kAsk { LaunchRequest::Kind::AskNow };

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

// The bytes written to a connection that the other end has not read yet.
int Unread(int descriptor)
{
    int bytes = -1;
    return ::ioctl(descriptor, SIOCOUTQ, &bytes) == 0 ? bytes : -1;
}

// Whether a connection is closed at the other end; one that is open has nothing to read.
bool IsClosed(const platform::LocalSocket& socket)
{
    bool closed = false;
    socket.ReadAvailable(1, closed);
    return closed;
}

} // namespace

void TestAskNowChannel::init()
{
    m_runtime.emplace();
    m_data.emplace();
    m_cache.emplace();
    QVERIFY(m_runtime->isValid() && m_data->isValid() && m_cache->isValid());
    m_runtimeVariable.emplace("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime->path()));
    m_cacheVariable.emplace("XDG_CACHE_HOME", QFile::encodeName(m_cache->path()));
}

void TestAskNowChannel::cleanup()
{
    m_runtimeVariable.reset();
    m_cacheVariable.reset();
    m_runtime.reset();
    m_data.reset();
    m_cache.reset();
}

void TestAskNowChannel::socketPath()
{
    const QString path = Path();
    QCOMPARE(QFileInfo(path).path(), m_runtime->path());
    QVERIFY(QFileInfo(path).fileName().startsWith(QStringLiteral("lexibell-%1-").arg(::getuid())));
    // Within the 107 bytes a socket's name may have even in a deep runtime folder.
    QCOMPARE(QFileInfo(path).fileName().size(), QStringLiteral("lexibell-%1-").arg(::getuid()).size() + 16);

    // One folder, however it is named, gives one socket; another folder another.
    QCOMPARE(AskNowChannel::SocketPath(m_data->path() + QStringLiteral("/")), path);
    QCOMPARE(AskNowChannel::SocketPath(m_data->path() + QStringLiteral("/sub/..")), path);
    const QString link = m_runtime->filePath(QStringLiteral("link"));
    QVERIFY(QFile::link(m_data->path(), link));
    QCOMPARE(AskNowChannel::SocketPath(link), path);
    QVERIFY(AskNowChannel::SocketPath(m_runtime->path()) != path);

    // Without a runtime folder (or with one that is not an absolute folder): a private folder of
    // the user's own, made for it.
    for (const QByteArray& runtime : { QByteArray(), QByteArray("relative"), QByteArray("/no/such/folder") }) {
        qputenv("XDG_RUNTIME_DIR", runtime);
        QCOMPARE(QFileInfo(Path()).path(), PrivateFolder());
        QCOMPARE(QFileInfo(Path()).fileName(), QFileInfo(path).fileName());
        const struct stat info = StatOf(PrivateFolder());
        QVERIFY(S_ISDIR(info.st_mode));
        QCOMPARE(info.st_mode & 07777, static_cast<mode_t>(0700));
        QCOMPARE(info.st_uid, ::geteuid());
    }
}

namespace {

// How a folder is spoilt for a test: left as it is, opened to others, replaced by a link to a
// private folder, or given to another user.
enum class Spoilt { No, OpenToOthers, Link, AnotherUser };

// Spoils folder (made where missing); an empty text, or why it could not be done.
QString Spoil(const QString& folder, Spoilt how, const QString& linkTarget, SecondUser& user)
{
    const QByteArray name = QFile::encodeName(folder);
    if (how == Spoilt::Link) {
        QDir(folder).removeRecursively();
        return ::symlink(QFile::encodeName(linkTarget).constData(), name.constData()) == 0 ? QString()
                                                                                           : QStringLiteral("symlink");
    }
    ::mkdir(name.constData(), 0700);
    if (how == Spoilt::OpenToOthers)
        return ::chmod(name.constData(), 0755) == 0 ? QString() : QStringLiteral("chmod");
    if (how == Spoilt::AnotherUser) {
        if (!user.IsValid())
            return user.Why();
        return ::chown(name.constData(), user.Uid(), user.Gid()) == 0 ? QString() : QStringLiteral("chown");
    }
    return {};
}

} // namespace

void TestAskNowChannel::runtimeFolderOnlyWhenPrivate_data()
{
    QTest::addColumn<Spoilt>("how");
    QTest::addColumn<bool>("used");
    QTest::newRow("the user's, 0700") << Spoilt::No << true;
    QTest::newRow("open to others") << Spoilt::OpenToOthers << false;
    QTest::newRow("a link to a private folder") << Spoilt::Link << false;
    QTest::newRow("another user's") << Spoilt::AnotherUser << false;
}

// The runtime folder is trusted only as the rule for it says: the user's, mode 0700. Otherwise the
// socket goes to the private folder.
void TestAskNowChannel::runtimeFolderOnlyWhenPrivate()
{
    QFETCH(Spoilt, how);
    QFETCH(bool, used);
    SecondUser user;
    const QString runtime = m_runtime->filePath(QStringLiteral("run"));
    const QString target = m_runtime->filePath(QStringLiteral("target"));
    QVERIFY(QDir().mkdir(target)
        && QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    const QString why = Spoil(runtime, how, target, user);
    if (!why.isEmpty())
        QSKIP(qPrintable(why));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    QCOMPARE(QFileInfo(Path()).path(), used ? runtime : PrivateFolder());
    AskNowChannel channel(Path());
    QCOMPARE(channel.Open(), AskNowChannel::Role::Serving);
}

void TestAskNowChannel::privateFolderOnlyWhenOurs_data()
{
    QTest::addColumn<Spoilt>("how");
    QTest::newRow("open to others") << Spoilt::OpenToOthers;
    QTest::newRow("a link to a private folder") << Spoilt::Link;
    QTest::newRow("another user's") << Spoilt::AnotherUser;
}

// A private folder that is not the user's alone is never used, whoever made it so: there is then no
// socket, and the program runs without one.
void TestAskNowChannel::privateFolderOnlyWhenOurs()
{
    QFETCH(Spoilt, how);
    SecondUser user;
    qunsetenv("XDG_RUNTIME_DIR");
    const QString why = Spoil(PrivateFolder(), how, m_runtime->path(), user);
    if (!why.isEmpty())
        QSKIP(qPrintable(why));
    QCOMPARE(AskNowChannel::PrivateFolder(), QString());
    QCOMPARE(Path(), QString());
    AskNowChannel channel(Path());
    QCOMPARE(channel.Open(kAsk), AskNowChannel::Role::Alone);
    // Nothing was made in the folder behind the link.
    QCOMPARE(QDir(m_runtime->path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList {});
}

void TestAskNowChannel::requestReachesTheServingProgram()
{
    ServingThread serving(Path());
    QCOMPARE(serving.Start(), AskNowChannel::Role::Serving);

    // Asked: handed over, once; the program asks.
    AskNowChannel asking(Path());
    QCOMPARE(asking.Open(kAsk), AskNowChannel::Role::Handed);
    QTRY_COMPARE(serving.Asks(), 1);
    QVERIFY(AskNowChannel::Request(Path(), 1000, 5000));
    QTRY_COMPARE(serving.Asks(), 2);

    // A plain start beside it hands over the home window, asks nothing and does not listen...
    AskNowChannel plain(Path());
    QCOMPARE(plain.Open(), AskNowChannel::Role::Handed);
    QTRY_COMPARE(serving.Requests().size(), 3);
    QCOMPARE(serving.Requests().last(), LaunchRequest::Kind::Home);
    QCOMPARE(serving.Asks(), 2);
    // ...so it does not take the socket away from the program that serves it.
    QVERIFY(AskNowChannel::Request(Path(), 1000, 5000));
    QTRY_COMPARE(serving.Asks(), 3);

    // The serving program ends: its socket goes with it, and nobody answers.
    serving.quit();
    serving.wait();
    QVERIFY(!QFileInfo::exists(Path()));
    QVERIFY(!AskNowChannel::Request(Path(), 1000, 1000));
}

void TestAskNowChannel::eachRequestReachesItAsItWas_data()
{
    using Kind = LaunchRequest::Kind;
    QTest::addColumn<int>("sent");
    QTest::addColumn<int>("taken");
    QTest::newRow("plain start") << int(Kind::Start) << int(Kind::Home);
    QTest::newRow("ask now") << int(Kind::AskNow) << int(Kind::AskNow);
    QTest::newRow("home") << int(Kind::Home) << int(Kind::Home);
    QTest::newRow("trainer") << int(Kind::Trainer) << int(Kind::Trainer);
    QTest::newRow("editor") << int(Kind::WordEditor) << int(Kind::WordEditor);
    QTest::newRow("statistics") << int(Kind::Statistics) << int(Kind::Statistics);
    QTest::newRow("settings") << int(Kind::Settings) << int(Kind::Settings);
    QTest::newRow("at login") << int(Kind::Autostart) << int(Kind::Autostart);
}

// Whatever a start asks for reaches the serving program once, as that request, and the start is
// answered.
void TestAskNowChannel::eachRequestReachesItAsItWas()
{
    QFETCH(int, sent);
    QFETCH(int, taken);
    ServingThread serving(Path());
    QCOMPARE(serving.Start(), AskNowChannel::Role::Serving);
    AskNowChannel start(Path());
    QCOMPARE(start.Open({ static_cast<LaunchRequest::Kind>(sent) }), AskNowChannel::Role::Handed);
    QTRY_COMPARE(serving.Requests().size(), 1);
    QCOMPARE(serving.Requests().first(), static_cast<LaunchRequest::Kind>(taken));
    QCOMPARE(serving.Asks(), taken == int(LaunchRequest::Kind::AskNow) ? 1 : 0);
}

// Connecting to a Unix socket needs write permission on its file: the file is the user's own and
// no one else may write it (root passes every permission check, so the mode is what is checked).
void TestAskNowChannel::onlyThisUserMayConnect()
{
    AskNowChannel channel(Path());
    QCOMPARE(channel.Open(), AskNowChannel::Role::Serving);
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
    QTest::newRow("lineUnfinished") << QByteArray("show home");
    QTest::newRow("twoLines") << QByteArray("show home\nshow trainer\n");
    QTest::newRow("twoBlanks") << QByteArray("show  home\n");
    QTest::newRow("unknownWindow") << QByteArray("show passwords\n");
    QTest::newRow("lineAndMore") << QByteArray("show trainer\nX");
    QTest::newRow("option") << QByteArray("--trainer\n");
    QTest::newRow("loginWithReturn") << QByteArray("autostart\r\n");
}

// Anything but one request's line: the connection is closed, nothing is answered, nothing asked; and
// the channel still takes a request afterwards.
void TestAskNowChannel::junkIsIgnored()
{
    QFETCH(QByteArray, bytes);
    AskNowChannel channel(Path());
    QCOMPARE(channel.Open(), AskNowChannel::Role::Serving);
    QSignalSpy asks(&channel, &AskNowChannel::requested);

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
    QCOMPARE(channel.Open(), AskNowChannel::Role::Serving);
    QSignalSpy asks(&channel, &AskNowChannel::requested);
    QLocalSocket peer;
    peer.connectToServer(Path());
    QVERIFY(peer.waitForConnected(1000));
    peer.write("ask");
    peer.flush();
    QCOMPARE(peer.bytesToWrite(), 0);
    // The channel has read the first piece, and waits for the rest. (A copy of the descriptor stays
    // valid should the channel wrongly answer and the socket close.)
    const int watched = ::dup(static_cast<int>(peer.socketDescriptor()));
    QVERIFY(watched >= 0);
    const auto closeWatched = qScopeGuard([watched] { ::close(watched); });
    QTRY_COMPARE(Unread(watched), 0);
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
    QCOMPARE(asking.Open(kAsk), AskNowChannel::Role::Handed);
    QTRY_COMPARE(serving.Asks(), 1);
    // No lock file is left beside it.
    QCOMPARE(QDir(m_runtime->path()).entryList(QDir::Files | QDir::System | QDir::Hidden),
        QStringList { QFileInfo(Path()).fileName() });
}

void TestAskNowChannel::lockFileLeftBehindHoldsNothing_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("a program's details") << QByteArray("2147483646\nlexibell\nhost\n");
}

// A program killed in the middle of its start leaves the lock file beside the socket; the lock went
// with the program, so the next start takes it at once, serves, and removes the file when done.
void TestAskNowChannel::lockFileLeftBehindHoldsNothing()
{
    QFETCH(QByteArray, contents);
    QFile left(Path() + QStringLiteral(".lock"));
    QVERIFY(left.open(QIODevice::WriteOnly));
    left.write(contents);
    left.close();

    AskNowChannel channel(Path());
    QCOMPARE(channel.Open(), AskNowChannel::Role::Serving);
    QCOMPARE(QDir(m_runtime->path()).entryList(QDir::Files | QDir::System | QDir::Hidden),
        QStringList { QFileInfo(Path()).fileName() });
}

// While another program is in the middle of its start (it holds the lock), a start waits for it
// rather than look for a socket that may be about to come; once the other lets go, it goes on.
void TestAskNowChannel::startWaitsWhileAnotherStarts()
{
    const QString lockPath = Path() + QStringLiteral(".lock");
    const int held = ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    QVERIFY(held >= 0);
    auto closeHeld = qScopeGuard([held] { ::close(held); });
    QCOMPARE(::flock(held, LOCK_EX | LOCK_NB), 0);
    FolderWatch opens(m_runtime->path(), IN_OPEN);
    QVERIFY(opens.Ok());

    ServingThread starting(Path());
    starting.Begin();
    // The start opens the lock file, finds it held, and opens it again to look once more.
    int looks = 0;
    while (looks < 2 && opens.Wait(10000))
        looks += static_cast<int>(opens.Names().count(QFileInfo(lockPath).fileName()));
    QVERIFY(looks >= 2);
    QVERIFY(!starting.Finished());
    QVERIFY(!QFileInfo::exists(Path()));

    // The other program lets go as the program does: it removes the file, then closes it.
    QVERIFY(QFile::remove(lockPath));
    closeHeld.dismiss();
    ::close(held);
    QCOMPARE(starting.Role(), AskNowChannel::Role::Serving);
    QCOMPARE(QDir(m_runtime->path()).entryList(QDir::Files | QDir::System | QDir::Hidden),
        QStringList { QFileInfo(Path()).fileName() });
}

// What is not a socket left by a program stays untouched: the program runs without a socket. And
// at its end a program removes the socket file only while it is still the one it made.
void TestAskNowChannel::onlyItsOwnSocketIsRemoved()
{
    QFile file(Path());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("someone's file");
    file.close();
    {
        AskNowChannel channel(Path());
        QCOMPARE(channel.Open(), AskNowChannel::Role::Alone);
    }
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("someone's file"));
    QVERIFY(file.remove());

    {
        AskNowChannel channel(Path());
        QCOMPARE(channel.Open(), AskNowChannel::Role::Serving);
        QVERIFY(QFile::remove(Path()));
        QVERIFY(LeaveStaleSocket(Path()));
    }
    QVERIFY(S_ISSOCK(StatOf(Path()).st_mode));
    {
        AskNowChannel channel(Path());
        QCOMPARE(channel.Open(), AskNowChannel::Role::Serving);
    }
    QVERIFY(!QFileInfo::exists(Path()));
}

void TestAskNowChannel::noFolderNoSocket()
{
    AskNowChannel channel(m_runtime->filePath(QStringLiteral("missing/lexibell-socket")));
    QCOMPARE(channel.Open(kAsk), AskNowChannel::Role::Alone);
    QCOMPARE(channel.GetRole(), AskNowChannel::Role::Alone);
}

// However many clients connect and say nothing, the program holds only the newest few: the oldest
// are let go first, and a request still gets through.
void TestAskNowChannel::oldestSilentPeersGoFirst()
{
    // Silent peers are not let go for lack of time during the test.
    ServingThread serving(Path(), 600000);
    QCOMPARE(serving.Start(), AskNowChannel::Role::Serving);
    std::vector<platform::LocalSocket> silent;
    for (int i = 0; i < 6; ++i) {
        silent.push_back(platform::LocalSocket::Connect(Path(), 1000));
        QVERIFY(silent.back().IsValid());
    }
    // The request is the seventh connection: once it is answered, all are taken and four held.
    QVERIFY(AskNowChannel::Request(Path(), 1000, 5000));
    QCOMPARE(serving.Asks(), 1);
    QList<bool> closed;
    for (const platform::LocalSocket& peer : silent)
        closed << IsClosed(peer);
    QCOMPARE(closed, (QList<bool> { true, true, true, false, false, false }));
}

// With no descriptor left in the process, a connection cannot be taken: it is let go, not left
// waiting (which would wake the program again and again), and the channel serves again once
// descriptors are back.
void TestAskNowChannel::outOfDescriptorsTheWaitingPeerIsLetGo()
{
    ServingThread serving(Path());
    QCOMPARE(serving.Start(), AskNowChannel::Role::Serving);

    rlimit old {};
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &old), 0);
    int highest = 0;
    for (const QString& fd :
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        highest = qMax(highest, fd.toInt());
    rlimit lowered = old;
    lowered.rlim_cur = static_cast<rlim_t>(highest) + 32;
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    std::vector<int> filler;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
        filler.push_back(fd);
    QCOMPARE(errno, EMFILE);
    // One descriptor left, for the client.
    ::close(filler.back());
    filler.pop_back();
    const platform::LocalSocket client = platform::LocalSocket::Connect(Path(), 1000);
    const bool connected = client.IsValid();
    bool letGo = false;
    if (connected) {
        pollfd entry { client.Descriptor(), POLLIN, 0 };
        letGo = ::poll(&entry, 1, 10000) == 1 && IsClosed(client);
    }
    for (const int fd : filler)
        ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &old);
    QVERIFY(connected);
    QVERIFY(letGo);
    QCOMPARE(serving.Asks(), 0);
    QVERIFY(AskNowChannel::Request(Path(), 1000, 5000));
    QCOMPARE(serving.Asks(), 1);
}

namespace {

enum class Taken { Listener, ListenerBehindOurFile, DeadSocket };

} // namespace

void TestAskNowChannel::nameTakenByAnotherIsNotTrusted_data()
{
    QTest::addColumn<Taken>("how");
    QTest::newRow("another user's listener") << Taken::Listener;
    QTest::newRow("another user's listener, the file ours") << Taken::ListenerBehindOurFile;
    QTest::newRow("another user's dead socket") << Taken::DeadSocket;
}

// Where the name is someone else's (a socket of another user, or a listener of another user behind
// a file of ours), nothing is said to it and it is not replaced: the program runs without a
// socket, and --ask-now asks itself.
void TestAskNowChannel::nameTakenByAnotherIsNotTrusted()
{
    QFETCH(Taken, how);
    SecondUser user;
    if (!user.IsValid())
        QSKIP(qPrintable(user.Why()));
    // Another user cannot write in the user's runtime folder; root puts the socket there for it.
    QTemporaryDir theirs;
    QVERIFY(::chown(QFile::encodeName(theirs.path()).constData(), user.Uid(), user.Gid()) == 0);
    const QByteArray bound = QFile::encodeName(theirs.filePath(QStringLiteral("s")));
    std::optional<ForeignListener> listener;
    if (how == Taken::DeadSocket) {
        QCOMPARE(user.Run([&bound] { return LeaveStaleSocket(QFile::decodeName(bound)) ? 0 : 1; }), 0);
    } else {
        listener.emplace(user, bound);
        QVERIFY(listener->IsListening());
    }
    QCOMPARE(::rename(bound.constData(), QFile::encodeName(Path()).constData()), 0);
    if (how == Taken::ListenerBehindOurFile)
        QCOMPARE(::chown(QFile::encodeName(Path()).constData(), ::geteuid(), ::getegid()), 0);
    const ino_t inode = StatOf(Path()).st_ino;

    AskNowChannel channel(Path());
    QCOMPARE(channel.Open(kAsk), AskNowChannel::Role::Alone);
    QVERIFY(!AskNowChannel::Request(Path(), 1000, 1000));
    QCOMPARE(StatOf(Path()).st_ino, inode);
    if (listener)
        QCOMPARE(listener->Received(), QByteArray());
}

// A process of another user that reaches the socket (root may give it the way) is not served.
void TestAskNowChannel::peerOfAnotherUserIsNotServed()
{
    SecondUser user;
    if (!user.IsValid())
        QSKIP(qPrintable(user.Why()));
    const QString path = Path();
    AskNowChannel channel(path);
    QCOMPARE(channel.Open(), AskNowChannel::Role::Serving);
    QSignalSpy asks(&channel, &AskNowChannel::requested);
    QVERIFY(::chmod(QFile::encodeName(m_runtime->path()).constData(), 0711) == 0);
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0777) == 0);

    // The other user's request: connected and written, then the answer read to the end.
    int answer[2];
    QVERIFY(::pipe(answer) == 0);
    const pid_t peer = user.Start([&path, &answer] {
        const platform::LocalSocket socket = platform::LocalSocket::Connect(path, 1000);
        if (!socket.IsValid() || !socket.WriteAll(AskNowChannel::kRequest, 1000))
            return 1;
        const QByteArray reply = socket.ReadExactly(3, 10000);
        return ::write(answer[1], reply.constData(), static_cast<size_t>(reply.size())) == reply.size() ? 0 : 1;
    });
    QVERIFY(peer > 0);
    ::close(answer[1]);
    // The program's loop runs here while the peer waits for its answer.
    QSocketNotifier done(answer[0], QSocketNotifier::Read);
    QSignalSpy readable(&done, &QSocketNotifier::activated);
    QTRY_VERIFY_WITH_TIMEOUT(readable.count() > 0, 15000);
    char reply[8];
    const ssize_t got = ::read(answer[0], reply, sizeof reply);
    ::close(answer[0]);
    QCOMPARE(got, 0);
    QCOMPARE(asks.count(), 0);
}

QTEST_GUILESS_MAIN(TestAskNowChannel)
#include "TestAskNowChannel.moc"
