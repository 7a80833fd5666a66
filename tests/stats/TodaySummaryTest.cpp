#include "store/StoreTestSupport.h"
#include "support/EnglishTexts.h"
#include "support/ScopedVariable.h"

#include "settings/Language.h"
#include "stats/TodaySummary.h"
#include "stats/TodayTexts.h"
#include "store/AnswerTable.h"
#include "store/ProgressTable.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <ctime>
#include <memory>

namespace {

using namespace stats;

// The process's time zone while the object lives.
class TimeZone {
public:
    explicit TimeZone(const char* zone)
        : m_tz("TZ", zone)
    {
        tzset();
    }
    ~TimeZone() { tzset(); }

private:
    ScopedVariable m_tz;
};

std::int64_t Utc(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text) + u'Z', Qt::ISODate).toSecsSinceEpoch();
}

class TodayTest : public WordBaseTest {
protected:
    void Log(const char* time, bool right, bool practice = false)
    {
        ASSERT_TRUE(LogAnswer(m_db, { Utc(time), 1, right, practice }));
    }
    void Word(const char* score)
    {
        ASSERT_TRUE(AddWord(QStringLiteral("w"), QStringLiteral("m")));
        ASSERT_TRUE(ExecSql(m_db,
            QStringLiteral("UPDATE table_words SET CountRight = %1 WHERE id = (SELECT max(id) FROM table_words)")
                .arg(QLatin1String(score))));
    }
    void Progress(const char* rows)
    {
        ASSERT_TRUE(
            RawExec(m_db, (QByteArray("INSERT INTO table_progress(WordId,Box,Due) VALUES") + rows).constData()));
    }
    TodaySummary Gather(const char* now, int learningMode, int notShow)
    {
        return GatherToday(m_db, { Utc(now), learningMode, notShow });
    }
};

// ---- Answers ----

// Today runs from local midnight; yesterday's answers, tomorrow's (a clock set back) and the
// trainer's do not count.
TEST_F(TodayTest, AnswersOfTheLocalDaySoFarFromTheReminderOnly)
{
    TimeZone zone("Europe/Berlin");
    Log("2024-06-14T21:59:59", true); // 23:59:59 yesterday in Berlin
    Log("2024-06-14T22:00:00", false); // midnight
    Log("2024-06-15T08:00:00", true);
    Log("2024-06-15T09:00:00", true);
    Log("2024-06-15T09:30:00", true, true);
    Log("2024-06-15T09:31:00", false, true);
    Log("2024-06-15T21:59:59", true); // the last second of the day, after now
    Log("2024-06-15T22:00:00", true); // tomorrow
    const TodaySummary today = Gather("2024-06-15T10:00:00", 0, 5);
    EXPECT_EQ(today.answers, (RightShare { 3, 4 }));
}

TEST_F(TodayTest, NoConnectionNoLogAndNoProgressTablesGiveNothing)
{
    TimeZone zone("UTC0");
    const TodaySummary none = GatherToday(nullptr, { Utc("2024-06-15T10:00:00"), 1, 5 });
    EXPECT_EQ(none.answers, RightShare {});
    EXPECT_EQ(none.dueNow, 0);
    EXPECT_EQ(none.learned, 0);

    Word("0");
    Word("0");
    Progress("(1,3,0),(2,8,0)");
    Log("2024-06-15T09:00:00", true);
    ASSERT_TRUE(RawExec(m_db, "DROP TABLE table_answers; DROP TABLE table_progress; DROP TABLE table_progress_cursor"));
    const TodaySummary bare = Gather("2024-06-15T10:00:00", 1, 5);
    EXPECT_EQ(bare.answers, RightShare {});
    EXPECT_EQ(bare.dueNow, 0);
    EXPECT_EQ(bare.learned, 0);
    EXPECT_TRUE(bare.learnedCounts);
}

// ---- Words due and learned ----

// By score: the reminder asks the words whose score is below the threshold (a real one
// included); a score that is no number is never asked and counts as learned. Without a threshold
// every word is asked and none is learned.
TEST_F(TodayTest, ScoresAgainstTheThreshold)
{
    TimeZone zone("UTC0");
    for (const char* score : { "-1", "0", "2", "4.5", "5", "6", "NULL", "'x'", "4" })
        Word(score);
    const TodaySummary threshold = Gather("2024-06-15T10:00:00", 0, 5);
    EXPECT_EQ(threshold.dueNow, 5);
    EXPECT_EQ(threshold.learned, 4);
    EXPECT_TRUE(threshold.learnedCounts);

    const TodaySummary low = Gather("2024-06-15T10:00:00", 0, 1);
    EXPECT_EQ(low.dueNow, 2);
    EXPECT_EQ(low.learned, 7);

    for (int notShow : { 0, -3 }) {
        const TodaySummary all = Gather("2024-06-15T10:00:00", 0, notShow);
        EXPECT_EQ(all.dueNow, 9) << notShow;
        EXPECT_FALSE(all.learnedCounts) << notShow;
    }
}

// Scores as other programs may leave them: the words counted as due are exactly those the
// reminder's own statement can draw.
TEST_F(TodayTest, DueWordsAreThoseTheReminderCanDraw)
{
    TimeZone zone("UTC0");
    for (const char* score :
        { "' 3'", "'3abc'", "'1e1'", "'-0.5'", "'inf'", "'-inf'", "1e300", "''", "x'01'", "'4.999'" })
        Word(score);
    ResultTable drawable;
    ASSERT_TRUE(QuerySql(m_db, QStringLiteral("SELECT count(*) FROM table_words WHERE CountRight < '5'"), 1, drawable));
    const TodaySummary today = Gather("2024-06-15T10:00:00", 0, 5);
    EXPECT_EQ(today.dueNow, drawable.first().first().toInt());
    EXPECT_EQ(today.dueNow, 3);
    EXPECT_EQ(today.learned, 7);
}

// Spaced repetition: due are the words in boxes 1 to 7 whose time has come (to the second), not
// new words nor learned ones; learned are those past box 7. Rows of words that are gone count for
// nothing. The threshold plays no part.
TEST_F(TodayTest, BoxesDueNowAndLearned)
{
    TimeZone zone("UTC0");
    for (int i = 0; i < 9; ++i)
        Word("0");
    const std::int64_t now = Utc("2024-06-15T10:00:00");
    const QByteArray rows = QStringLiteral("(1,1,%1),(2,3,%2),(3,7,%3),(4,2,%4),(5,0,%1),(6,8,%1),(7,9,%1),(99,2,%1)")
                                .arg(now - 86400)
                                .arg(now - 1)
                                .arg(now)
                                .arg(now + 1)
                                .toLatin1();
    Progress(rows.constData());
    // Word 99 does not exist; words 8 and 9 are new.
    const TodaySummary today = Gather("2024-06-15T10:00:00", 1, 3);
    EXPECT_EQ(today.dueNow, 3);
    EXPECT_EQ(today.learned, 2);
    EXPECT_TRUE(today.learnedCounts);

    const TodaySummary later = Gather("2024-06-15T10:00:01", 1, 3);
    EXPECT_EQ(later.dueNow, 4);
}

// By the model of memory: due are the words met whose time has come (to the second), through either
// connection; new words are not; learned are counted by score, which keeps counting in this mode.
TEST_F(TodayTest, ModelDueNowAndScoresLearned)
{
    TimeZone zone("UTC0");
    for (const char* score : { "0", "0", "6", "0", "2" })
        Word(score);
    const std::int64_t now = Utc("2024-06-15T10:00:00");
    const QByteArray rows
        = QStringLiteral("INSERT INTO table_memory(WordId,Stability,Difficulty,Reviewed,Due,Introduced)"
                         " VALUES(1,1,5,0,%1,0),(2,1,5,0,%2,0),(3,30,5,0,%3,0),(4,1,5,0,%4,0)")
              .arg(now - 86400)
              .arg(now)
              .arg(now - 1)
              .arg(now + 1)
              .toLatin1();
    ASSERT_TRUE(RawExec(m_db, rows.constData()));
    // Word 5 was never asked.
    for (const ReadThrough through : { ReadThrough::Shared, ReadThrough::Reader }) {
        const TodaySummary today = GatherToday(m_db, { now, 2, 5 }, through);
        EXPECT_EQ(today.dueNow, 3) << int(through);
        EXPECT_EQ(today.learned, 1) << int(through);
        EXPECT_EQ(GatherToday(m_db, { now + 1, 2, 5 }, through).dueNow, 4) << int(through);
    }
}

// ---- Texts ----

struct LinesCase {
    const char* name;
    bool english;
    TodaySummary today;
    const char* answers;
    const char* due;
    const char* learned;
    const char* toolTip;
};

std::ostream& operator<<(std::ostream& out, const LinesCase& c)
{
    return out << c.name;
}

class TodayLines : public ::testing::TestWithParam<LinesCase> { };

TEST_P(TodayLines, SayTheFiguresInTheWindowsLanguage)
{
    const LinesCase& c = GetParam();
    const LanguageTexts texts(c.english);
    ASSERT_TRUE(texts.Chosen());
    const TodayTexts today(texts.Table());
    EXPECT_EQ(today.Title(), QString::fromUtf8(c.english ? "Today" : "Сегодня"));
    EXPECT_EQ(today.AnswersLine(c.today), QString::fromUtf8(c.answers));
    EXPECT_EQ(today.DueLine(c.today), QString::fromUtf8(c.due));
    EXPECT_EQ(today.LearnedLine(c.today), QString::fromUtf8(c.learned));
    EXPECT_EQ(today.ToolTipLine(c.today), QString::fromUtf8(c.toolTip));
}

INSTANTIATE_TEST_SUITE_P(Lines, TodayLines,
    ::testing::Values(LinesCase { "Russian", false, { { 12, 15 }, 7, true, 30 }, "Ответов: 15, верных: 12 (80%)",
                          "К повторению сейчас: 7", "Изучено слов: 30", "К повторению: 7, ответов сегодня: 15" },
        LinesCase { "English", true, { { 12, 15 }, 7, true, 30 }, "Answers: 15, right: 12 (80%)", "Due now: 7",
            "Words learned: 30", "Due: 7, answers today: 15" },
        // 2 of 3 is 66.7%, 1 of 8 is 12.5%: rounded to the nearest, a half up.
        LinesCase { "RoundedShare", true, { { 2, 3 }, 0, true, 0 }, "Answers: 3, right: 2 (67%)", "Due now: 0",
            "Words learned: 0", "Due: 0, answers today: 3" },
        LinesCase { "HalfUp", true, { { 1, 8 }, 0, true, 0 }, "Answers: 8, right: 1 (13%)", "Due now: 0",
            "Words learned: 0", "Due: 0, answers today: 8" },
        LinesCase { "NoAnswersYet", false, { {}, 1234, true, 2 }, "Ответов ещё не было",
            "К повторению сейчас: 1\u00a0234", "Изучено слов: 2", "К повторению: 1\u00a0234, ответов сегодня: 0" },
        LinesCase { "NothingLearnedWithoutThreshold", true, { { 1, 1 }, 1234, false, 0 }, "Answers: 1, right: 1 (100%)",
            "Due now: 1,234", "", "Due: 1,234, answers today: 1" }),
    [](const ::testing::TestParamInfo<LinesCase>& param) { return std::string(param.param.name); });

} // namespace
