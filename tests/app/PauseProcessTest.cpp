#include "support/FileBytes.h"
#include "support/TempHome.h"
#include "support/WordBaseFixture.h"

#include "store/WordBase.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

// A pause chosen in the tray outlives the program: the built program (the probe, see
// LexibellProbe.cpp) pauses from its tray and is ended; started again with a reminder due at once,
// it holds the reminder back until the pause is over, and shows it then.
namespace {

constexpr int kReadyMs = 60000;
constexpr int kEndMs = 15000;

class PauseProcess : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "test_pause";
            static char* argv[] = { name, nullptr };
            s_app = std::make_unique<QCoreApplication>(argc, argv);
        }
    }
    static void TearDownTestSuite() { s_app.reset(); }

    void SetUp() override
    {
        CDatabase* db = nullptr;
        ASSERT_TRUE(OpenWordBase(db, QString::fromLatin1(kWordBaseFileName), [] {}));
        for (const char* word : { "cat", "dog", "house" })
            EXPECT_TRUE(AddTestWord(db, QString::fromLatin1(word), QString::fromLatin1(word).toUpper()));
        CloseDatabase(db);
    }

    void WriteSettings(const char* timers, const QByteArray& more = {})
    {
        const QStringList values = QString::fromLatin1(timers).split(u' ');
        ASSERT_TRUE(WriteBytes(m_home.file(QStringLiteral("properties.ini")),
            "[Properties]\r\nTimerMin=" + values[0].toLatin1() + "\r\nTimerMax=" + values[1].toLatin1()
                + "\r\nTAutoClose=10\r\nNotShow=0\r\n" + more));
    }

    QByteArray Settings() const { return ReadBytes(m_home.file(QStringLiteral("properties.ini"))); }

    qint64 StoredPause() const
    {
        const QRegularExpressionMatch match
            = QRegularExpression(QStringLiteral("PauseUntil=([0-9]+)")).match(QString::fromLatin1(Settings()));
        return match.hasMatch() ? match.captured(1).toLongLong() : -1;
    }

    // Starts the probe in a state and waits for it; the output so far.
    QByteArray StartIn(QProcess& program, const char* state)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LEXIBELL_HOME"), m_home.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(LEXIBELL_PROBE), { QString::fromLatin1(state) });
        EXPECT_TRUE(program.waitForStarted());
        QElapsedTimer clock;
        clock.start();
        QByteArray out;
        while (!out.contains("ready\n") && program.state() == QProcess::Running && clock.elapsed() < kReadyMs) {
            program.waitForReadyRead(100);
            out += program.readAllStandardOutput();
        }
        return out;
    }

    // Ends the program as the session does at logout.
    static void End(QProcess& program)
    {
        ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
        if (!program.waitForFinished(kEndMs)) {
            program.kill();
            program.waitForFinished();
            FAIL() << "still running after SIGTERM";
        }
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
    }

    TempHome m_home;
    static inline std::unique_ptr<QCoreApplication> s_app;
};

TEST_F(PauseProcess, OutlivesTheProgramAndEndsOnTime)
{
    // 1. Paused for an hour from the tray, then ended.
    WriteSettings("30 30");
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    {
        QProcess program;
        ASSERT_TRUE(StartIn(program, "paused").contains("ready\n")) << program.readAllStandardError().toStdString();
        End(program);
    }
    const qint64 after = QDateTime::currentSecsSinceEpoch();
    const qint64 end = StoredPause();
    EXPECT_GE(end, before + 3600);
    EXPECT_LE(end, after + 3600);
    // Beside the settings it found, which it left as they were.
    EXPECT_TRUE(Settings().startsWith("[Properties]\r\nTimerMin=30\r\nTimerMax=30\r\nTAutoClose=10\r\nNotShow=0\r\n"));

    // 2. Started again with a reminder due at once: it waits for the pause, hidden; and so does the
    // next one, which the probe lets fall due at once. The window does not come up (the probe would
    // write "shown") from then to the end.
    WriteSettings("0 0", "PauseUntil=" + QByteArray::number(end) + "\r\n");
    {
        QProcess program;
        QByteArray out = StartIn(program, "held");
        ASSERT_TRUE(out.contains("ready\n")) << program.readAllStandardError().toStdString();
        QElapsedTimer clock;
        clock.start();
        while (!out.contains("held again\n") && !out.contains("shown") && program.state() == QProcess::Running
            && clock.elapsed() < kReadyMs) {
            program.waitForReadyRead(100);
            out += program.readAllStandardOutput();
        }
        EXPECT_TRUE(out.contains("held again\n")) << out.toStdString();
        End(program);
        out += program.readAllStandardOutput();
        EXPECT_FALSE(out.contains("shown"));
    }
    EXPECT_EQ(StoredPause(), end);

    // 3. A pause that ends in a moment: the reminder shows once it is over, and not before.
    const qint64 soon = QDateTime::currentSecsSinceEpoch() + 3;
    WriteSettings("0 0", "PauseUntil=" + QByteArray::number(soon) + "\r\n");
    {
        QProcess program;
        ASSERT_TRUE(StartIn(program, "asking").contains("ready\n")) << program.readAllStandardError().toStdString();
        EXPECT_GE(QDateTime::currentMSecsSinceEpoch(), soon * 1000);
        End(program);
    }
}

} // namespace
