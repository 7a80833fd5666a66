#include "support/TestProcess.h"
#include "support/FileBytes.h"
#include "support/ForeignListener.h"
#include "support/QtPrinters.h"
#include "support/WordBaseFixture.h"

#include "app/AskNowChannel.h"
#include "platform/LocalSocket.h"
#include "store/Database.h"
#include "store/WordBase.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <vector>

// `lexibell --ask-now` as a user's keyboard shortcut runs it: the built program beside a running
// one (lexibell_probe, the program with a driver that says what it shows, see LexibellProbe.cpp),
// without one, and after one was killed with SIGKILL; a plain second start, which hands over; the
// home window at start with and without a tray; and the desktop entry's actions.
namespace {

constexpr int kReadyMs = TestProcess::kWaitMs;
constexpr int kEndMs = TestProcess::kEndMs;
// A start that hands over to the running program ends at once: one still running after this runs
// as a second copy.
constexpr int kHandOverMs = 3000;

class AskNowProcess : public testing::Test {
protected:
    static void SetUpTestSuite() { TestApplication::Make("test_ask_now"); }
    static void TearDownTestSuite() { TestApplication::Drop(); }

    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid() && m_runtime.isValid());
        // Only the ask makes the reminder come: the timer waits half an hour.
        ASSERT_TRUE(WriteBytes(m_home.filePath(QStringLiteral("properties.ini")),
            "[Properties]\nTimerMin=30\nTimerMax=30\nTAutoClose=30\nNotShow=0\n"));
        EXPECT_TRUE(MakeFolderWordFile(m_home.path(), { "cat", "dog", "house" }));

        m_env = TestProcess::Environment(m_home.path());
        m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        // The socket's name, as the programs will work it out.
        const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
        m_socket = AskNowChannel::SocketPath(m_home.path());
        qputenv("XDG_RUNTIME_DIR", oldRuntime);
    }

    // Starts the probe in a state and waits until it says it is there; with openFiles, its soft
    // limit of open descriptors is that.
    TestProcess* StartProbe(const QStringList& args, rlim_t openFiles = 0)
    {
        auto probe = std::make_unique<TestProcess>();
        if (openFiles > 0) {
            probe->Process().setChildProcessModifier([openFiles] {
                rlimit limit {};
                if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
                    limit.rlim_cur = openFiles;
                    ::setrlimit(RLIMIT_NOFILE, &limit);
                }
            });
        }
        EXPECT_TRUE(probe->Start(QStringLiteral(LEXIBELL_PROBE), args, m_env));
        m_probes.push_back(std::move(probe));
        TestProcess* started = m_probes.back().get();
        // What start-up showed (a window the start asked for) is kept for the waits that follow.
        QByteArray before;
        const bool ready = WaitForLine(*started, "ready", kReadyMs, {}, &before);
        m_out[started].prepend(before);
        EXPECT_TRUE(ready) << "never reached " << args.join(u' ').toStdString() << "; stderr:\n"
                           << started->Errors().toStdString();
        return ready ? started : nullptr;
    }

    // Reads the probe's lines until one is the line, doing between() at least every 100 ms
    // meanwhile; true once it came. before: what came ahead of it. Unlike TestProcess::Line, it looks for
    // the whole line, and leaves the lines before it for later waits.
    bool WaitForLine(TestProcess& probe, const QByteArray& line, int ms, const std::function<void()>& between = {},
        QByteArray* before = nullptr)
    {
        QByteArray& out = m_out[&probe];
        QProcess& process = probe.Process();
        QElapsedTimer clock;
        clock.start();
        while (!out.split('\n').contains(line) && process.state() == QProcess::Running && clock.elapsed() < ms) {
            if (between)
                between();
            process.waitForReadyRead(100);
            out += process.readAllStandardOutput();
        }
        out += process.readAllStandardOutput();
        const bool came = out.split('\n').contains(line);
        if (came) {
            // Taken: the next wait looks for a later line.
            const qsizetype at = out.startsWith(line + '\n') ? 0 : out.indexOf('\n' + line + '\n') + 1;
            if (before)
                *before = out.left(at);
            out.remove(0, at + line.size() + 1);
        }
        return came;
    }

    // Runs the built program with --ask-now to its end; its exit code, and how long it took in ms.
    std::pair<int, qint64> AskNow() { return Run({ QStringLiteral("--ask-now") }); }

    // Runs the built program with these arguments to its end, waiting at most waitMs; its exit code,
    // and how long it took in ms.
    std::pair<int, qint64> Run(const QStringList& arguments, int waitMs = kEndMs)
    {
        const std::string command = ("lexibell " + arguments.join(u' ')).trimmed().toStdString();
        TestProcess program;
        QElapsedTimer clock;
        clock.start();
        EXPECT_TRUE(program.Start(QStringLiteral(LEXIBELL_PROGRAM), arguments, m_env));
        if (!program.WaitForEnd(waitMs)) {
            ADD_FAILURE() << command << " was still running after " << waitMs << " ms";
            return { -1, clock.elapsed() };
        }
        const qint64 ms = clock.elapsed();
        std::cout << "[  FIGURE  ] " << command << " ended after " << ms << " ms\n";
        EXPECT_EQ(program.Process().exitStatus(), QProcess::NormalExit);
        return { program.Process().exitCode(), ms };
    }

    static void End(TestProcess& probe)
    {
        ASSERT_TRUE(probe.End(SIGTERM));
        EXPECT_EQ(probe.Process().exitCode(), 0) << probe.Errors().toStdString();
    }

    mode_t SocketMode() const
    {
        struct stat info { };
        if (::lstat(QFile::encodeName(m_socket).constData(), &info) != 0 || !S_ISSOCK(info.st_mode))
            return 0;
        return info.st_mode & 07777;
    }
    ino_t SocketInode() const
    {
        struct stat info { };
        ::lstat(QFile::encodeName(m_socket).constData(), &info);
        return info.st_ino;
    }

    QTemporaryDir m_home;
    QTemporaryDir m_runtime;
    QProcessEnvironment m_env;
    QString m_socket;
    std::vector<std::unique_ptr<TestProcess>> m_probes;
    std::map<TestProcess*, QByteArray> m_out;
};

} // namespace

TEST_F(AskNowProcess, RunningProgramAsksAndTheCommandEndsAtOnce)
{
    TestProcess* running = StartProbe({ QStringLiteral("hidden"), QStringLiteral("--report-shown") });
    ASSERT_TRUE(running);
    // Only this user may connect.
    EXPECT_EQ(SocketMode(), static_cast<mode_t>(0700));

    const auto [code, ms] = AskNow();
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(WaitForLine(*running, "shown", 10000));

    // Asked again while the question is up: it stays, and the command still ends at once.
    EXPECT_EQ(AskNow().first, 0);
    EXPECT_EQ(running->Process().state(), QProcess::Running);

    End(*running);
    // The socket goes with the program.
    EXPECT_FALSE(QFileInfo::exists(m_socket));
    EXPECT_FALSE(QFileInfo::exists(m_home.filePath(QString::fromLatin1(kWordBaseFileName) + QStringLiteral("-wal"))));
}

// With nothing running, the command is the program: it starts and asks at once.
TEST_F(AskNowProcess, WithoutARunningProgramItStartsAndAsks)
{
    EXPECT_FALSE(QFileInfo::exists(m_socket));
    TestProcess* started = StartProbe({ QStringLiteral("asking"), QStringLiteral("--ask-now") });
    ASSERT_TRUE(started);
    EXPECT_EQ(SocketMode(), static_cast<mode_t>(0700));
    // It serves the next request itself.
    EXPECT_EQ(AskNow().first, 0);
    End(*started);
    EXPECT_FALSE(QFileInfo::exists(m_socket));
}

// A program killed with SIGKILL leaves its socket behind; it does not keep the next one from
// starting, asking and serving.
TEST_F(AskNowProcess, SocketOfAKilledProgramDoesNotBlock)
{
    TestProcess* killed = StartProbe({ QStringLiteral("hidden") });
    ASSERT_TRUE(killed);
    const ino_t stale = SocketInode();
    ASSERT_TRUE(killed->End(SIGKILL));
    ASSERT_TRUE(QFileInfo::exists(m_socket));

    TestProcess* next
        = StartProbe({ QStringLiteral("asking"), QStringLiteral("--ask-now"), QStringLiteral("--report-shown") });
    ASSERT_TRUE(next);
    EXPECT_NE(SocketInode(), stale);
    EXPECT_EQ(SocketMode(), static_cast<mode_t>(0700));
    EXPECT_EQ(AskNow().first, 0);
    End(*next);
    EXPECT_FALSE(QFileInfo::exists(m_socket));
}

// A second start on the same data folder, as the application menu's entry does it, hands over to the
// program running there and ends with status 0 within a moment: one program remains, and it shows
// its home window on top. (A second copy once ran beside the first: two schedules on one word file.)
TEST_F(AskNowProcess, SecondStartShowsTheHomeWindowAndEnds)
{
    TestProcess* running
        = StartProbe({ QStringLiteral("hidden"), QStringLiteral("--tray"), QStringLiteral("--report-windows") });
    ASSERT_TRUE(running);
    const ino_t socket = SocketInode();
    // With a tray, a start shows no home window of its own accord.
    EXPECT_FALSE(WaitForLine(*running, "window home", 0));

    EXPECT_EQ(Run({}, kHandOverMs).first, 0);
    EXPECT_TRUE(WaitForLine(*running, "window home", 10000));
    EXPECT_EQ(running->Process().state(), QProcess::Running);
    EXPECT_EQ(SocketInode(), socket);
    // The first program still serves the folder; the second start left nothing behind.
    EXPECT_EQ(AskNow().first, 0);
    End(*running);
    EXPECT_FALSE(QFileInfo::exists(m_socket));
}

// A start at login beside a running program asks it for nothing and ends.
TEST_F(AskNowProcess, StartAtLoginBesideARunningProgramEndsQuietly)
{
    TestProcess* running = StartProbe({ QStringLiteral("hidden"), QStringLiteral("--tray"),
        QStringLiteral("--report-windows"), QStringLiteral("--report-shown") });
    ASSERT_TRUE(running);
    EXPECT_EQ(Run({ QStringLiteral("--autostart") }, kHandOverMs).first, 0);
    // Nothing came up: the first line is that of the question asked after it.
    EXPECT_EQ(AskNow().first, 0);
    QByteArray before;
    EXPECT_TRUE(WaitForLine(*running, "shown", 10000, {}, &before));
    EXPECT_EQ(before, QByteArray());
    End(*running);
}

struct StartCase {
    const char* name;
    QStringList arguments; // the probe's, after its state
    bool homeShown;
};

class HomeAtStart : public AskNowProcess, public testing::WithParamInterface<StartCase> { };

// Where the desktop has no tray (the offscreen platform has none), the home window is the way in and
// shows at start; with a tray it does not. At login it waits for the panel (see the window's tests).
TEST_P(HomeAtStart, ShowsWhereThereIsNoTray)
{
    const StartCase& c = GetParam();
    TestProcess* probe = StartProbe(
        QStringList { QStringLiteral("started"), QStringLiteral("--report-windows"), QStringLiteral("--report-shown") }
        + c.arguments);
    ASSERT_TRUE(probe);
    if (c.homeShown) {
        EXPECT_TRUE(WaitForLine(*probe, "window home", 10000));
    } else {
        // Whatever start-up showed was reported before the question asked now.
        EXPECT_EQ(AskNow().first, 0);
        QByteArray before;
        EXPECT_TRUE(WaitForLine(*probe, "shown", 10000, {}, &before));
        EXPECT_FALSE(before.contains("window home")) << before.toStdString();
    }
    End(*probe);
}

INSTANTIATE_TEST_SUITE_P(Starts, HomeAtStart,
    testing::Values(StartCase { "NoTray", {}, true }, StartCase { "Tray", { QStringLiteral("--tray") }, false },
        StartCase { "TrayAtLogin", { QStringLiteral("--tray"), QStringLiteral("--autostart") }, false },
        StartCase { "NoTrayAskedForHome", { QStringLiteral("--home") }, true }),
    [](const testing::TestParamInfo<StartCase>& param) { return std::string(param.param.name); });

// The desktop entry's actions, as a launcher's right click runs them: each opens its window in the
// program running for the folder (the command ends at once), and in a program of its own where none
// runs.
class DesktopAction : public AskNowProcess, public testing::WithParamInterface<QString> {
protected:
    // The action's command line after `lexibell`, from the packaged desktop entry.
    QStringList Arguments() const
    {
        QFile entry(QStringLiteral(LEXIBELL_SOURCE_DIR "/packaging/lexibell.desktop"));
        EXPECT_TRUE(entry.open(QIODevice::ReadOnly));
        const QByteArray group = "[Desktop Action " + GetParam().toUtf8() + ']';
        bool inGroup = false;
        for (const QByteArray& line : entry.readAll().split('\n')) {
            if (line.startsWith('['))
                inGroup = line.trimmed() == group;
            else if (inGroup && line.startsWith("Exec="))
                return QString::fromUtf8(line.mid(5)).split(u' ', Qt::SkipEmptyParts).mid(1);
        }
        ADD_FAILURE() << "no Exec line for " << group.toStdString();
        return {};
    }
    // What the probe writes once the action's window is up.
    QByteArray Shown() const
    {
        static const std::map<QString, QByteArray> lines = { { QStringLiteral("ask-now"), "shown" },
            { QStringLiteral("trainer"), "window trainer" }, { QStringLiteral("editor"), "window editor" },
            { QStringLiteral("statistics"), "window statistics" }, { QStringLiteral("settings"), "window settings" } };
        const auto found = lines.find(GetParam());
        EXPECT_NE(found, lines.end()) << GetParam().toStdString();
        return found == lines.end() ? QByteArray() : found->second;
    }
};

TEST_P(DesktopAction, OpensItsWindowInTheRunningProgram)
{
    const QStringList arguments = Arguments();
    ASSERT_EQ(arguments.size(), 1);
    TestProcess* running = StartProbe({ QStringLiteral("hidden"), QStringLiteral("--tray"),
        QStringLiteral("--report-windows"), QStringLiteral("--report-shown") });
    ASSERT_TRUE(running);
    EXPECT_EQ(Run(arguments, kHandOverMs).first, 0);
    EXPECT_TRUE(WaitForLine(*running, Shown(), 10000)) << m_out[running].toStdString();
    End(*running);
}

TEST_P(DesktopAction, OpensItsWindowInANewProgram)
{
    const QStringList arguments = Arguments();
    ASSERT_EQ(arguments.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(m_socket));
    // A question is up once the probe is ready in the state "asking"; a window is reported.
    const bool asks = GetParam() == QLatin1String("ask-now");
    TestProcess* started = StartProbe(QStringList { asks ? QStringLiteral("asking") : QStringLiteral("started"),
                                          QStringLiteral("--tray"), QStringLiteral("--report-windows") }
        + arguments);
    ASSERT_TRUE(started);
    if (!asks) {
        EXPECT_TRUE(WaitForLine(*started, Shown(), 10000)) << m_out[started].toStdString();
    }
    // It serves the folder from then on.
    EXPECT_EQ(SocketMode(), static_cast<mode_t>(0700));
    End(*started);
}

INSTANTIATE_TEST_SUITE_P(Entry, DesktopAction,
    testing::Values(QStringLiteral("ask-now"), QStringLiteral("trainer"), QStringLiteral("editor"),
        QStringLiteral("statistics"), QStringLiteral("settings")),
    [](const testing::TestParamInfo<QString>& param) {
        QString name = param.param;
        return name.remove(u'-').toStdString();
    });

// Clients that connect and say nothing, hundreds of them, kept up all the time: the program goes
// on opening what it needs (the editor's file dialog and its import here) and serving requests.
// Its limit of open descriptors is lowered so that a few dozen held connections would reach it.
TEST_F(AskNowProcess, SilentClientsStarveTheProgramOfNothing)
{
    constexpr rlim_t kOpenFiles = 64;
    constexpr size_t kSilent = 200;
    const QString csv = m_home.filePath(QStringLiteral("more.csv"));
    ASSERT_TRUE(WriteBytes(csv, "apple,fruit\npear,fruit\n"));
    TestProcess* probe = StartProbe({ QStringLiteral("editor") }, kOpenFiles);
    ASSERT_TRUE(probe);

    std::vector<platform::LocalSocket> silent;
    const auto keepUp = [&] {
        std::erase_if(silent, [](const platform::LocalSocket& client) {
            bool closed = false;
            client.ReadAvailable(1, closed);
            return closed;
        });
        while (silent.size() < kSilent) {
            platform::LocalSocket client = platform::LocalSocket::Connect(m_socket, 100);
            if (!client.IsValid())
                break;
            silent.push_back(std::move(client));
        }
    };
    keepUp();
    probe->Process().write(QFile::encodeName(QStringLiteral("import ") + csv) + '\n');
    EXPECT_TRUE(WaitForLine(*probe, "imported 5", kReadyMs, keepUp)) << "stderr:\n" << probe->Errors().toStdString();
    ASSERT_EQ(probe->Process().state(), QProcess::Running);

    keepUp();
    EXPECT_TRUE(AskNowChannel::Request(m_socket, 1000, 5000));
    keepUp();
    EXPECT_EQ(AskNow().first, 0);
    End(*probe);
}

// Without a runtime folder the socket once lay in the shared temporary folder, where another user
// could take its name first and answer every --ask-now without a question ever showing. Such a
// socket now captures nothing: the program serves from a folder of the user's own.
TEST_F(AskNowProcess, AnotherUsersSocketInTheTemporaryFolderCapturesNothing)
{
    SecondUser user;
    if (!user.IsValid())
        GTEST_SKIP() << user.Why().toStdString();
    QTemporaryDir shared;
    QTemporaryDir cache;
    ASSERT_TRUE(shared.isValid() && cache.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(shared.path()).constData(), 01777), 0);
    m_env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    m_env.insert(QStringLiteral("TMPDIR"), shared.path());
    m_env.insert(QStringLiteral("XDG_CACHE_HOME"), cache.path());
    // The name the program gave its socket there: lexibell-<uid>-<16 hex digits of the SHA-256 of
    // the data folder's path>.
    const QByteArray digits = QCryptographicHash::hash(
        QFile::encodeName(QFileInfo(m_home.path()).canonicalFilePath()), QCryptographicHash::Sha256)
                                  .toHex()
                                  .left(16);
    const QByteArray taken
        = QFile::encodeName(shared.path()) + "/lexibell-" + QByteArray::number(::getuid()) + '-' + digits;
    ForeignListener listener(user, taken);
    ASSERT_TRUE(listener.IsListening());

    TestProcess* running = StartProbe({ QStringLiteral("hidden"), QStringLiteral("--report-shown") });
    ASSERT_TRUE(running);
    EXPECT_EQ(AskNow().first, 0);
    EXPECT_TRUE(WaitForLine(*running, "shown", 10000));
    EXPECT_EQ(listener.Received(), QByteArray());
    End(*running);
    // Its own socket, in the folder of its own, went with it.
    EXPECT_EQ(
        QDir(cache.filePath(QStringLiteral("lexibell-runtime"))).entryList(QDir::System | QDir::Files), QStringList {});
}
