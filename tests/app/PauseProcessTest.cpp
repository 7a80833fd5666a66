#include "support/FileBytes.h"
#include "support/TempHome.h"
#include "support/TestProcess.h"
#include "support/WordBaseFixture.h"

#include "store/WordBase.h"

#include <QDateTime>
#include <QRegularExpression>

#include <gtest/gtest.h>

// A pause chosen in the tray outlives the program: the built program (the probe, see
// LexibellProbe.cpp) pauses from its tray and is ended; started again with a reminder due at once,
// it holds the reminder back until the pause is over, and shows it then.
namespace {

class PauseProcess : public testing::Test {
protected:
    static void SetUpTestSuite() { TestApplication::Make("test_pause"); }
    static void TearDownTestSuite() { TestApplication::Drop(); }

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

    // Starts the probe in a state; whether it said it got there.
    bool StartIn(TestProcess& program, const char* state)
    {
        return program.Start(QStringLiteral(LEXIBELL_PROBE), { QString::fromLatin1(state) },
                   TestProcess::Environment(m_home.path()))
            && !program.Line("ready").isEmpty();
    }

    // Ends the program as the session does at logout.
    static void End(TestProcess& program)
    {
        ASSERT_TRUE(program.End(SIGTERM)) << "still running after SIGTERM";
        EXPECT_TRUE(program.EndedWell());
    }

    TempHome m_home;
};

TEST_F(PauseProcess, OutlivesTheProgramAndEndsOnTime)
{
    // 1. Paused for an hour from the tray, then ended.
    WriteSettings("30 30");
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    {
        TestProcess program;
        ASSERT_TRUE(StartIn(program, "paused")) << program.Errors().toStdString();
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
        TestProcess program;
        ASSERT_TRUE(StartIn(program, "held")) << program.Errors().toStdString();
        QList<QByteArray> lines;
        EXPECT_FALSE(program.Line("held again", TestProcess::kWaitMs, &lines).isEmpty());
        End(program);
        program.Line("never", 0, &lines);
        EXPECT_FALSE(lines.contains("shown")) << lines.join(' ').toStdString();
    }
    EXPECT_EQ(StoredPause(), end);

    // 3. A pause that ends in a moment: the reminder shows once it is over, and not before.
    const qint64 soon = QDateTime::currentSecsSinceEpoch() + 3;
    WriteSettings("0 0", "PauseUntil=" + QByteArray::number(soon) + "\r\n");
    {
        TestProcess program;
        ASSERT_TRUE(StartIn(program, "asking")) << program.Errors().toStdString();
        EXPECT_GE(QDateTime::currentMSecsSinceEpoch(), soon * 1000);
        End(program);
    }
}

} // namespace
