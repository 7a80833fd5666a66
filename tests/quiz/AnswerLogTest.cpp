#include "store/StoreTestSupport.h"
#include "support/RunWithoutRoot.h"

#include "quiz/AnswerLog.h"
#include "quiz/Quiz.h"
#include "store/AnswerTable.h"
#include "store/Random.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

#include <cstdint>
#include <vector>

namespace {

std::int64_t FixedClock()
{
    return 1000000000; // the draw puts the asked word at position 2 of three
}

// Logged rows as "time word right practice".
QStringList LoggedRows(CDatabase* db)
{
    ResultTable rows;
    QuerySql(db, QStringLiteral("SELECT Time,WordId,Right,Practice FROM table_answers ORDER BY id"), 4, rows);
    QStringList lines;
    for (const ResultRow& row : rows)
        lines << row.join(u' ');
    return lines;
}

enum class Who { Reminder, Trainer };
enum class Step { Right, Wrong, Reset };

struct LogCase {
    const char* name;
    std::vector<std::pair<Who, Step>> steps;
    QStringList rows; // "time word right practice"; word R the reminder's asked word, T the trainer's
};

std::ostream& operator<<(std::ostream& out, const LogCase& c)
{
    return out << c.name;
}

class AnswerLogTest : public WordBaseTest, public ::testing::WithParamInterface<LogCase> {
protected:
    void SetUp() override
    {
        WordBaseTest::SetUp();
        lexrand::SetClockForTesting(&FixedClock);
        for (const char* word : { "one", "two", "three" })
            ASSERT_TRUE(AddWord(word, QStringLiteral("m-") + word));
    }
    void TearDown() override
    {
        lexrand::SetClockForTesting(nullptr);
        WordBaseTest::TearDown();
    }

    // The log's own clock: a minute on at each answer.
    std::int64_t m_now = 1700000000;
    AnswerLog m_log { [this] { return m_db; }, [this] { return m_now += 60; } };
};

// Every answer taken is logged once, at the log's clock: the reminder's as reminder answers, a
// trainer's as practice; an answer the quiz ignores is not.
TEST_P(AnswerLogTest, EachAnswerTakenIsOneRow)
{
    const LogCase& c = GetParam();
    Quiz reminder(QuizPurpose::Reminder);
    Quiz trainer(QuizPurpose::Practice);
    for (Quiz* quiz : { &reminder, &trainer }) {
        quiz->SetAnswerListener(&m_log);
        ASSERT_EQ(quiz->SelectQuestion(m_db, 0), DrawOutcome::Asked);
        ASSERT_EQ(quiz->m_nRightIndex, 2);
    }
    for (const auto& [who, step] : c.steps) {
        Quiz& quiz = who == Who::Reminder ? reminder : trainer;
        if (step == Step::Reset)
            quiz.ResetQuiz();
        else
            quiz.Answer(m_db, step == Step::Right ? 2 : 0);
    }
    QStringList expected = c.rows;
    expected.replaceInStrings(QStringLiteral(" R "), u' ' + reminder.m_strWordId + u' ');
    expected.replaceInStrings(QStringLiteral(" T "), u' ' + trainer.m_strWordId + u' ');
    EXPECT_EQ(LoggedRows(m_db), expected);
}

using W = Who;
using S = Step;

INSTANTIATE_TEST_SUITE_P(Cases, AnswerLogTest,
    ::testing::Values(LogCase { "ReminderRight", { { W::Reminder, S::Right } }, { "1700000060 R 1 0" } },
        LogCase { "ReminderWrong", { { W::Reminder, S::Wrong } }, { "1700000060 R 0 0" } },
        LogCase { "TrainerRight", { { W::Trainer, S::Right } }, { "1700000060 T 1 1" } },
        LogCase { "TrainerWrong", { { W::Trainer, S::Wrong } }, { "1700000060 T 0 1" } },
        // After a wrong answer the right button stays enabled; a click on it is no answer.
        LogCase {
            "WrongThenIgnoredRight", { { W::Reminder, S::Wrong }, { W::Reminder, S::Right } }, { "1700000060 R 0 0" } },
        LogCase { "Interleaved",
            { { W::Trainer, S::Wrong }, { W::Reminder, S::Right }, { W::Trainer, S::Reset }, { W::Trainer, S::Right },
                { W::Reminder, S::Wrong } },
            { "1700000060 T 0 1", "1700000120 R 1 0", "1700000180 T 1 1" } }),
    [](const ::testing::TestParamInfo<LogCase>& param) { return std::string(param.param.name); });

// A question whose row came without an id (a NULL another program wrote) names no word: the
// answer is scored nowhere and logged nowhere. Without a connection nothing is logged either.
TEST_F(AnswerLogTest, NoWordIdOrNoConnectionLogsNothing)
{
    Quiz quiz(QuizPurpose::Reminder);
    quiz.SetAnswerListener(&m_log);
    quiz.m_nRightIndex = 0;
    for (const QString& id : { QString(), QStringLiteral("x"), QStringLiteral("2.0") }) {
        quiz.m_strWordId = id;
        EXPECT_EQ(quiz.Answer(m_db, 0), Verdict::Right);
        quiz.ResetQuiz();
    }
    AnswerLog unconnected([] { return nullptr; });
    quiz.SetAnswerListener(&unconnected);
    quiz.m_strWordId = QStringLiteral("1");
    EXPECT_EQ(quiz.Answer(nullptr, 0), Verdict::Right);
    EXPECT_EQ(LoggedRows(m_db), QStringList());
}

// A word file that cannot be written: the answer still gets its verdict, nothing is logged and
// nothing is said (no start-up message), whether the file had the log or not.
TEST(AnswerLogReadOnly, LogsNothingAndSaysNothing)
{
    for (const bool hadLog : { false, true }) {
        TempHome home;
        const QString path = home.file(QString::fromLatin1(kWordBaseFileName));
        {
            WordBaseFixture writer;
            for (const char* word : { "one", "two", "three" })
                ASSERT_TRUE(writer.AddWord(word, QStringLiteral("m-") + word));
            if (!hadLog) {
                ASSERT_TRUE(RawExec(writer.m_db, "DROP TABLE table_answers"));
            }
            CloseDatabase(writer.m_db);
            writer.m_db = nullptr;
            ASSERT_TRUE(QFile::copy(writer.DatabasePath(), path));
        }
        qputenv("LEXIBELL_HOME", home.path().toUtf8());
        ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0444), 0);
        ASSERT_EQ(chmod(QFile::encodeName(home.path()).constData(), 0777), 0);

        const QString report = RunWithoutRoot([] {
            lexrand::SetClockForTesting(&FixedClock);
            CDatabase* db = nullptr;
            int failures = 0;
            OpenWordBase(db, QString::fromLatin1(kWordBaseFileName), [&failures] { ++failures; });
            AnswerLog log([db] { return db; });
            Quiz quiz(QuizPurpose::Reminder);
            quiz.SetAnswerListener(&log);
            const DrawOutcome outcome = quiz.SelectQuestion(db, 0);
            const Verdict verdict = quiz.Answer(db, quiz.m_nRightIndex);
            const QString rows = LoggedRows(db).join(u',');
            CloseDatabase(db);
            lexrand::SetClockForTesting(nullptr);
            return QStringLiteral("failures %1, asked %2, right %3, rows [%4]")
                .arg(failures)
                .arg(outcome == DrawOutcome::Asked)
                .arg(verdict == Verdict::Right)
                .arg(rows);
        });
        chmod(QFile::encodeName(home.path()).constData(), 0700);
        EXPECT_EQ(report.toStdString(), "failures 0, asked 1, right 1, rows []") << "had the log: " << hadLog;
        EXPECT_EQ(QDir(home.path()).entryList(QDir::Files), QStringList { kWordBaseFileName });
    }
}

} // namespace
