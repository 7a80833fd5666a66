/*
 * Checks a word trainer's statistics from stored rows to the texts shown. Most tests write
 * answers, words and progress rows into the test database, call GatherStatistics with a fixed
 * "now", and compare the Snapshot it returns: thirty local days, two weekly shares, word columns
 * and, in learning mode 2, memory figures. Day starts, score columns and texts are also checked
 * directly, without the database. Because days are local, tests whose outcome hangs on the day set
 * TZ for their own duration, before anything is gathered. Expected instants are written in UTC and
 * so do not move with that zone.
 */
#include "store/StoreTestSupport.h"
#include "support/EnglishTexts.h"
#include "support/QtPrinters.h"

#include "settings/Language.h"
#include "stats/Statistics.h"
#include "stats/StatisticsTexts.h"
#include "store/AnswerTable.h"
#include "store/ListTable.h"
#include "store/MemoryTable.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cstdlib>
#include <ctime>
#include <iterator>
#include <map>
#include <optional>
#include <vector>

namespace {

using namespace stats;

// The process's time zone for one test, as TZ names it.
class ScopedTimeZone {
public:
    // The old value is read in the initialisers, which run before the body overwrites TZ. The zone
    // belongs to the whole process, so the object has to stay alive until the last local time of
    // the test is worked out.
    explicit ScopedTimeZone(const char* zone)
        : m_old(qgetenv("TZ"))
        , m_had(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        // The C library keeps its own reading of TZ; tzset makes it take up the new value.
        tzset();
    }
    ~ScopedTimeZone()
    {
        // A TZ that was set but empty is put back as empty, and one that was not set is removed
        // again. The two mean different zones, and the saved bytes alone do not tell them apart.
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }
    // A copy would put the old zone back when it is destroyed, in the middle of the test that
    // still needs the new one.
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    QByteArray m_old;
    // Kept apart from m_old because qgetenv gives an empty array both for an empty and for a
    // missing variable.
    bool m_had;
};

// "2024-03-31T01:00:00" in UTC, as seconds since 1970.
std::int64_t Utc(const char* text)
{
    // The Z added at the end makes Qt read the text as UTC. Without it the text would be taken as
    // local time, and the same case would mean another instant in each zone.
    return QDateTime::fromString(QString::fromLatin1(text) + u'Z', Qt::ISODate).toSecsSinceEpoch();
}

// The way back from Utc, but with the Z kept in the text, so a failed comparison shows readable
// instants instead of large numbers.
QString UtcText(std::int64_t seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(Qt::ISODate);
}

// ---- Day starts ----

struct StartsCase {
    const char* name;
    const char* zone;
    // A local date: in Berlin the day 2024-03-30 begins at 23:00 UTC on the 29th, which is why the
    // first expected start carries the date before.
    const char* first;
    QStringList starts; // UTC
};

// GoogleTest prints a parameter through this operator; without it a failure would show the raw
// bytes of the struct.
std::ostream& operator<<(std::ostream& out, const StartsCase& c)
{
    return out << c.name;
}

class DayStartsTest : public ::testing::TestWithParam<StartsCase> { };

// Local days are 23 or 25 hours long where the clocks change; where midnight is skipped the day
// begins at the first instant it has.
TEST_P(DayStartsTest, EachDayBeginsAtItsLocalMidnight)
{
    const StartsCase& c = GetParam();
    ScopedTimeZone zone(c.zone);
    const QDate first = QDate::fromString(QString::fromLatin1(c.first), Qt::ISODate);
    QStringList starts;
    // DayStarts gives one start more than the number of days asked for, the last being the end of
    // the last day. Four expected starts therefore ask for 3 days.
    for (std::int64_t start : DayStarts(first, static_cast<int>(c.starts.size()) - 1))
        starts << UtcText(start);
    EXPECT_EQ(starts, c.starts);
}

// The case names become parts of the test names, so they must be unique and made of letters,
// digits and underscores. Neighbouring starts show the length of a day: in BerlinSpring from 23:00
// on the 30th to 22:00 on the 31st is 23 hours.
INSTANTIATE_TEST_SUITE_P(Zones, DayStartsTest,
    ::testing::Values(StartsCase { "Utc", "UTC0", "2024-02-28",
                          { "2024-02-28T00:00:00Z", "2024-02-29T00:00:00Z", "2024-03-01T00:00:00Z" } },
        // 31 March has 23 hours.
        StartsCase { "BerlinSpring", "Europe/Berlin", "2024-03-30",
            { "2024-03-29T23:00:00Z", "2024-03-30T23:00:00Z", "2024-03-31T22:00:00Z", "2024-04-01T22:00:00Z" } },
        // 27 October has 25 hours.
        StartsCase { "BerlinAutumn", "Europe/Berlin", "2024-10-26",
            { "2024-10-25T22:00:00Z", "2024-10-26T22:00:00Z", "2024-10-27T23:00:00Z", "2024-10-28T23:00:00Z" } },
        // Midnight of 4 November never came: the clocks went from 23:59:59 to 01:00.
        StartsCase { "SaoPauloSkippedMidnight", "America/Sao_Paulo", "2018-11-03",
            { "2018-11-03T03:00:00Z", "2018-11-04T03:00:00Z", "2018-11-05T02:00:00Z", "2018-11-06T02:00:00Z" } },
        // At midnight of 18 February the clocks went back to 23:00 of the 17th, which had 25 hours.
        StartsCase { "SaoPauloRepeatedHour", "America/Sao_Paulo", "2018-02-17",
            { "2018-02-17T02:00:00Z", "2018-02-18T03:00:00Z", "2018-02-19T03:00:00Z" } }),
    [](const ::testing::TestParamInfo<StartsCase>& param) { return std::string(param.param.name); });

// ---- Answers by day ----

struct Answer {
    const char* time; // UTC
    bool right;
    // A practice answer adds to the practice count alone, whatever "right" says: the right one of
    // AcrossMidnight turns up as the last 1 in "2024-06-14 0 1 1".
    bool practice;
};

struct BucketCase {
    const char* name;
    const char* zone;
    const char* now; // UTC
    // The date the thirty days must end on, given apart from "now" because the two can differ:
    // 16:00 UTC on the 15th is 01:00 on the 16th in Tokyo.
    const char* today; // local
    std::vector<Answer> answers;
    QStringList days; // "local date right wrong practice" of the days with answers, oldest first
};

std::ostream& operator<<(std::ostream& out, const BucketCase& c)
{
    return out << c.name;
}

// Writes through LogAnswer and reads through GatherStatistics on the same database, so the tests
// built on it cover the storing and the counting together.
class StatisticsBase : public WordBaseTest {
protected:
    // A failed ASSERT in here leaves this helper but not the test that called it, which goes on
    // and reports wrong counts as well. Tests that keep the default word add no word themselves,
    // since the figures for all lists do not depend on the word an answer belongs to.
    void Log(std::int64_t time, bool right, bool practice, qint64 word = 1)
    {
        ASSERT_TRUE(LogAnswer(m_db, { time, word, right, practice }));
    }
    // Gathers for all lists at once. The defaults mean columns by score with no threshold; mode 1
    // gives columns by box, and mode 2 adds the memory figures.
    Snapshot Gather(std::int64_t now, int learningMode = 0, int notShow = 0)
    {
        return GatherStatistics(m_db, { now, learningMode, notShow });
    }
    static QStringList DaysWithAnswers(const Snapshot& snapshot)
    {
        QStringList days;
        for (const DayAnswers& day : snapshot.days) {
            // A day whose three counts are all zero is left out, so a case lists just the days it
            // fills. That there are thirty days in all is checked by ExpectThirtyDaysTo.
            if (day.answers != AnswerCounts {})
                days << QStringLiteral("%1 %2 %3 %4")
                            .arg(day.day.toString(Qt::ISODate))
                            .arg(day.answers.right)
                            .arg(day.answers.wrong)
                            .arg(day.answers.practice);
        }
        return days;
    }
    // 30 consecutive days, today at the end.
    static void ExpectThirtyDaysTo(const Snapshot& snapshot, QDate today)
    {
        // An ASSERT, because back() and the indexing below would read outside a list that is empty
        // or too short.
        ASSERT_EQ(snapshot.days.size(), std::size_t(kDays));
        EXPECT_EQ(snapshot.days.back().day, today);
        // Counts up from the oldest day: for 15 June, i = 0 expects 17 May, 29 days earlier, and i
        // = 29 expects 15 June itself. A day repeated or skipped at a clock change would shift the
        // dates and show here.
        for (int i = 0; i < kDays; ++i)
            EXPECT_EQ(snapshot.days[static_cast<std::size_t>(i)].day, today.addDays(i - (kDays - 1))) << i;
    }
};

// Takes the parameter through WithParamInterface, since TestWithParam would bring in a second
// ::testing::Test beside the one StatisticsBase already has.
class DayBuckets : public StatisticsBase, public ::testing::WithParamInterface<BucketCase> { };

TEST_P(DayBuckets, EachAnswerCountsOnItsLocalDay)
{
    const BucketCase& c = GetParam();
    // Set before Gather, which cuts the log into days by the zone in force at that moment. The
    // logged times are plain seconds and do not depend on it.
    ScopedTimeZone zone(c.zone);
    for (const Answer& answer : c.answers)
        Log(Utc(answer.time), answer.right, answer.practice);
    const Snapshot snapshot = Gather(Utc(c.now));
    ExpectThirtyDaysTo(snapshot, QDate::fromString(QString::fromLatin1(c.today), Qt::ISODate));
    EXPECT_EQ(DaysWithAnswers(snapshot), c.days);
}

// In ShortDay, 31 March lasts from 23:00 UTC on the 30th to 22:00 UTC on the 31st, so the first
// two answers fall on its first and last second and the third on 1 April. In SkippedMidnight,
// 02:59:59 UTC is 23:59:59 on the 3rd, and one second later it is already 01:00 on the 4th.
INSTANTIATE_TEST_SUITE_P(Days, DayBuckets,
    ::testing::Values(
        // 23:59:59 and 00:00:00 of Berlin's summer time, a second apart.
        BucketCase { "AcrossMidnight", "Europe/Berlin", "2024-06-15T10:00:00", "2024-06-15",
            { { "2024-06-13T21:59:59", true, false }, { "2024-06-13T22:00:00", false, false },
                { "2024-06-13T22:00:01", true, true } },
            { "2024-06-13 1 0 0", "2024-06-14 0 1 1" } },
        // Half past midnight in summer time and half past eleven in winter time are one day.
        BucketCase { "LongDay", "Europe/Berlin", "2024-10-28T12:00:00", "2024-10-28",
            { { "2024-10-26T21:59:59", true, false }, { "2024-10-26T22:30:00", true, false },
                { "2024-10-27T22:30:00", false, false }, { "2024-10-27T23:00:00", true, false } },
            { "2024-10-26 1 0 0", "2024-10-27 1 1 0", "2024-10-28 1 0 0" } },
        BucketCase { "ShortDay", "Europe/Berlin", "2024-04-02T12:00:00", "2024-04-02",
            { { "2024-03-30T23:00:00", true, false }, { "2024-03-31T21:59:59", false, false },
                { "2024-03-31T22:00:00", true, false } },
            { "2024-03-31 1 1 0", "2024-04-01 1 0 0" } },
        BucketCase { "SkippedMidnight", "America/Sao_Paulo", "2018-11-10T12:00:00", "2018-11-10",
            { { "2018-11-04T02:59:59", true, false }, { "2018-11-04T03:00:00", false, false } },
            { "2018-11-03 1 0 0", "2018-11-04 0 1 0" } },
        // The day after 10:00 UTC is already the next one in Tokyo.
        BucketCase { "TodayIsLocal", "Asia/Tokyo", "2024-06-15T16:00:00", "2024-06-16",
            { { "2024-06-15T14:59:59", true, false }, { "2024-06-15T15:00:00", true, false } },
            { "2024-06-15 1 0 0", "2024-06-16 1 0 0" } },
        // Today is the last day, 29 days before it the first; earlier answers, and answers after
        // today (a clock set back), are left out.
        BucketCase { "ThirtyDaysToToday", "UTC0", "2024-06-15T12:00:00", "2024-06-15",
            { { "2024-05-16T23:59:59", true, false }, { "2024-05-17T00:00:00", false, false },
                { "2024-06-15T12:00:00", true, false }, { "2024-06-15T23:59:59", true, true },
                { "2024-06-16T00:00:00", true, false } },
            { "2024-05-17 0 1 0", "2024-06-15 1 0 1" } }),
    [](const ::testing::TestParamInfo<BucketCase>& param) { return std::string(param.param.name); });

class StatisticsTest : public StatisticsBase { };

TEST_F(StatisticsTest, EmptyLogGivesThirtyEmptyDaysAndNoShares)
{
    ScopedTimeZone zone("Europe/Berlin");
    // It is 01:30 on 1 January in Berlin, so the thirty days reach back over the turn of the year,
    // to 3 December 2023.
    const Snapshot snapshot = Gather(Utc("2024-01-01T00:30:00"));
    ExpectThirtyDaysTo(snapshot, QDate(2024, 1, 1));
    EXPECT_EQ(DaysWithAnswers(snapshot), QStringList());
    EXPECT_EQ(snapshot.practice, 0);
    // A default RightShare is none right of none answered, which the texts show as "no answers"
    // rather than as 0%.
    EXPECT_EQ(snapshot.lastWeek, RightShare {});
    EXPECT_EQ(snapshot.weekBefore, RightShare {});
}

TEST_F(StatisticsTest, NoConnectionOrNoLogGivesEmptyDays)
{
    ScopedTimeZone zone("UTC0");
    // Without a connection the days must still be there, because they follow from "now" and the
    // zone and not from the log.
    const Snapshot none = GatherStatistics(nullptr, { Utc("2024-06-15T12:00:00"), 0, 5 });
    ExpectThirtyDaysTo(none, QDate(2024, 6, 15));
    EXPECT_EQ(DaysWithAnswers(none), QStringList());

    // An answer is logged before the table is dropped, so the empty days below come from the
    // missing table and not from a log that had nothing in it.
    Log(Utc("2024-06-15T11:00:00"), true, false);
    ASSERT_TRUE(RawExec(m_db, "DROP TABLE table_answers"));
    const Snapshot noLog = Gather(Utc("2024-06-15T12:00:00"));
    ExpectThirtyDaysTo(noLog, QDate(2024, 6, 15));
    EXPECT_EQ(DaysWithAnswers(noLog), QStringList());
}

// ---- The weeks ----

struct DayAgo {
    // Counted back from 15 June 2024: 0 is that day itself, 6 the oldest day of the last week, 7
    // the newest of the week before.
    int days;
    int right;
    int wrong;
    int practice;
};

struct WeekCase {
    const char* name;
    std::vector<DayAgo> answers;
    // Right answers, then right and wrong together: 3 right and 1 wrong today with 1 right six
    // days ago give { 4, 5 }.
    RightShare lastWeek;
    RightShare weekBefore;
    // Practice answers of both weeks together: 4 from yesterday and 3 from eight days ago make 7.
    int practice;
};

std::ostream& operator<<(std::ostream& out, const WeekCase& c)
{
    return out << c.name;
}

class WeekShares : public StatisticsBase, public ::testing::WithParamInterface<WeekCase> { };

// The last 7 days are today and the 6 before it; the 7 days before them are compared. Only
// reminder answers count towards the shares.
TEST_P(WeekShares, SharesOfTheLastSevenDaysAndTheSevenBefore)
{
    const WeekCase& c = GetParam();
    ScopedTimeZone zone("Europe/Berlin");
    // This is noon in Berlin, the same second as today's first logged answer. Later answers of
    // today lie a few seconds after "now" and still count, because the day decides and not the
    // moment.
    const std::int64_t now = Utc("2024-06-15T10:00:00");
    for (const DayAgo& day : c.answers) {
        // Noon of that day, local time.
        const std::int64_t noon = QDateTime(QDate(2024, 6, 15).addDays(-day.days), QTime(12, 0)).toSecsSinceEpoch();
        // Each answer of a kind gets a second of its own, while right, wrong and practice ones
        // start from the same noon. Answers with equal times must therefore all be kept and
        // counted.
        for (int i = 0; i < day.right; ++i)
            Log(noon + i, true, false);
        for (int i = 0; i < day.wrong; ++i)
            Log(noon + i, false, false);
        // Right and wrong take turns, so a practice answer of either kind that slipped into the
        // shares would change them.
        for (int i = 0; i < day.practice; ++i)
            Log(noon + i, i % 2 == 0, true);
    }
    const Snapshot snapshot = Gather(now);
    EXPECT_EQ(snapshot.lastWeek, c.lastWeek);
    EXPECT_EQ(snapshot.weekBefore, c.weekBefore);
    EXPECT_EQ(snapshot.practice, c.practice);
}

// Days 6 and 7, and 13 and 14, sit on either side of the week limits. AllWrong expects { 0, 3 },
// which is not the same as an empty share: there were answers, none of them right.
INSTANTIATE_TEST_SUITE_P(Weeks, WeekShares,
    ::testing::Values(WeekCase { "NoAnswers", {}, {}, {}, 0 },
        WeekCase { "OnlyTheLastWeek", { { 0, 3, 1, 0 }, { 6, 1, 0, 0 } }, { 4, 5 }, {}, 0 },
        WeekCase { "OnlyTheWeekBefore", { { 7, 0, 2, 0 }, { 13, 1, 0, 0 } }, {}, { 1, 3 }, 0 },
        WeekCase { "OlderDaysLeftOut", { { 14, 5, 0, 0 }, { 29, 1, 1, 0 } }, {}, {}, 0 },
        WeekCase { "PracticeCountsApart", { { 1, 0, 0, 4 }, { 8, 2, 2, 3 } }, {}, { 2, 4 }, 7 },
        WeekCase { "AllWrong", { { 2, 0, 3, 0 }, { 9, 3, 0, 0 } }, { 0, 3 }, { 3, 3 }, 0 }),
    [](const ::testing::TestParamInfo<WeekCase>& param) { return std::string(param.param.name); });

// ---- The words ----

using Kind = WordColumn::Kind;

struct ScoreCase {
    const char* name;
    // Pairs of a score and the number of words that have it, in rising order of score. Scores that
    // no word has are left out here but still get a column: in ThresholdFive the score 1 has a
    // column of 0 words.
    std::vector<ScoreCount> scores;
    // Words whose score is NULL or text. With a threshold they join the learned ones: in
    // ThresholdFive 1 + 2 words from 5 up and these 3 make 6.
    int notNumbers;
    // The score from which a word counts as learned. Zero or less means there is no threshold, and
    // the mode becomes AllAsked.
    int notShow;
    WordProgress::Mode mode;
    std::vector<WordColumn> columns;
    int learned;
};

std::ostream& operator<<(std::ostream& out, const ScoreCase& c)
{
    return out << c.name;
}

class ScoreColumns : public ::testing::TestWithParam<ScoreCase> { };

TEST_P(ScoreColumns, WordsByScoreBelowTheThresholdAndLearned)
{
    const ScoreCase& c = GetParam();
    const WordProgress progress = ScoreProgress(c.scores, c.notNumbers, c.notShow);
    EXPECT_EQ(progress.mode, c.mode);
    // The threshold comes back as it was given, even when it is negative and so stands for none.
    EXPECT_EQ(progress.threshold, c.notShow);
    EXPECT_EQ(progress.columns, c.columns);
    EXPECT_EQ(progress.learned, c.learned);
}

// The upper end of the learned column, which has no highest score.
constexpr int kTop = std::numeric_limits<int>::max();

// Columns widen evenly so that no more than ten hold the scores from 0 up. A threshold of 25 needs
// 3 scores a column, the last cut short to 24 alone; a highest score of 35 means 36 scores, so 4 a
// column in nine columns. The column below zero is there even when it is empty, and stands as -1
// to -1 however low the scores go: -3 once and -1 twice make 3 words.
INSTANTIATE_TEST_SUITE_P(Scores, ScoreColumns,
    ::testing::Values(ScoreCase { "ThresholdFive", { { -3, 1 }, { -1, 2 }, { 0, 4 }, { 2, 2 }, { 5, 1 }, { 9, 2 } }, 3,
                          5, WordProgress::Mode::Scores,
                          { { Kind::BelowZero, -1, -1, 3 }, { Kind::Scores, 0, 0, 4 }, { Kind::Scores, 1, 1, 0 },
                              { Kind::Scores, 2, 2, 2 }, { Kind::Scores, 3, 3, 0 }, { Kind::Scores, 4, 4, 0 },
                              { Kind::Learned, 5, kTop, 6 } },
                          6 },
        ScoreCase { "ThresholdOne", { { 0, 7 }, { 1, 1 } }, 0, 1, WordProgress::Mode::Scores,
            { { Kind::BelowZero, -1, -1, 0 }, { Kind::Scores, 0, 0, 7 }, { Kind::Learned, 1, kTop, 1 } }, 1 },
        // Ten scores still one a column; eleven go two a column.
        ScoreCase { "ThresholdTen", { { 9, 1 }, { 10, 1 } }, 0, 10, WordProgress::Mode::Scores,
            { { Kind::BelowZero, -1, -1, 0 }, { Kind::Scores, 0, 0, 0 }, { Kind::Scores, 1, 1, 0 },
                { Kind::Scores, 2, 2, 0 }, { Kind::Scores, 3, 3, 0 }, { Kind::Scores, 4, 4, 0 },
                { Kind::Scores, 5, 5, 0 }, { Kind::Scores, 6, 6, 0 }, { Kind::Scores, 7, 7, 0 },
                { Kind::Scores, 8, 8, 0 }, { Kind::Scores, 9, 9, 1 }, { Kind::Learned, 10, kTop, 1 } },
            1 },
        ScoreCase { "ThresholdTwentyFive", { { 0, 1 }, { 2, 1 }, { 3, 2 }, { 24, 5 }, { 25, 1 } }, 0, 25,
            WordProgress::Mode::Scores,
            { { Kind::BelowZero, -1, -1, 0 }, { Kind::Scores, 0, 2, 2 }, { Kind::Scores, 3, 5, 2 },
                { Kind::Scores, 6, 8, 0 }, { Kind::Scores, 9, 11, 0 }, { Kind::Scores, 12, 14, 0 },
                { Kind::Scores, 15, 17, 0 }, { Kind::Scores, 18, 20, 0 }, { Kind::Scores, 21, 23, 0 },
                { Kind::Scores, 24, 24, 5 }, { Kind::Learned, 25, kTop, 1 } },
            1 },
        // Every word is asked: the scores up to the highest one, nothing learned, and words
        // whose score is no number are in no column.
        ScoreCase { "NoThreshold", { { -2, 1 }, { 0, 3 }, { 4, 2 } }, 2, 0, WordProgress::Mode::AllAsked,
            { { Kind::BelowZero, -1, -1, 1 }, { Kind::Scores, 0, 0, 3 }, { Kind::Scores, 1, 1, 0 },
                { Kind::Scores, 2, 2, 0 }, { Kind::Scores, 3, 3, 0 }, { Kind::Scores, 4, 4, 2 } },
            0 },
        ScoreCase { "NegativeThresholdHighScores", { { 0, 1 }, { 35, 1 } }, 0, -3, WordProgress::Mode::AllAsked,
            { { Kind::BelowZero, -1, -1, 0 }, { Kind::Scores, 0, 3, 1 }, { Kind::Scores, 4, 7, 0 },
                { Kind::Scores, 8, 11, 0 }, { Kind::Scores, 12, 15, 0 }, { Kind::Scores, 16, 19, 0 },
                { Kind::Scores, 20, 23, 0 }, { Kind::Scores, 24, 27, 0 }, { Kind::Scores, 28, 31, 0 },
                { Kind::Scores, 32, 35, 1 } },
            0 },
        ScoreCase { "NoWordsNoThreshold", {}, 0, 0, WordProgress::Mode::AllAsked,
            { { Kind::BelowZero, -1, -1, 0 }, { Kind::Scores, 0, 0, 0 } }, 0 }),
    [](const ::testing::TestParamInfo<ScoreCase>& param) { return std::string(param.param.name); });

// The scores as the word file holds them, another program's included: a real number counts as its
// whole part, and NULL or text, which the reminder never asks while there is a threshold, as learned.
TEST_F(StatisticsTest, WordsByScoreFromTheWordFile)
{
    const char* words[][2]
        = { { "a", "-3" }, { "b", "-1" }, { "c", "0" }, { "d", "2" }, { "e", "2" }, { "f", "5" }, { "g", "7" } };
    for (const auto& [word, score] : words)
        ASSERT_TRUE(AddWord(word, "m", QString::fromLatin1(score).toInt()));
    // Written as raw SQL because AddWord is given whole numbers, and these three rows hold what it
    // would not write.
    ASSERT_TRUE(RawExec(m_db,
        "INSERT INTO table_words(Word,Meaning,CountRight) VALUES('h','m',NULL),"
        "('i','m','many'),('j','m',3.5)"));
    const WordProgress progress = Gather(Utc("2024-06-15T12:00:00"), 0, 5).words;
    EXPECT_EQ(progress.mode, WordProgress::Mode::Scores);
    // Words a and b are below zero, d and e have 2, and j with 3.5 stands at 3.
    EXPECT_EQ(progress.columns,
        (std::vector<WordColumn> { { Kind::BelowZero, -1, -1, 2 }, { Kind::Scores, 0, 0, 1 }, { Kind::Scores, 1, 1, 0 },
            { Kind::Scores, 2, 2, 2 }, { Kind::Scores, 3, 3, 1 }, { Kind::Scores, 4, 4, 0 },
            { Kind::Learned, 5, kTop, 4 } }));
    // These are f and g, at or above the threshold, with h and i, which have no number. Of ten
    // words that leaves six to be asked, and the query below must find the same six: a comparison
    // with NULL is not true, so h drops out there too.
    EXPECT_EQ(progress.learned, 4);
    // The quiz asks exactly the words that are not learned.
    EXPECT_EQ(RawScalar(m_db, "SELECT count(*) FROM table_words WHERE CountRight < '5'"), "6");
}

// Spaced repetition: a word without a row in the progress table is new, in box 0; past box 7 it is
// learned.
TEST_F(StatisticsTest, WordsByBox)
{
    // The rows below name the words by the ids 1 to 7, so they count on the words being numbered
    // from 1 in the order added.
    for (int i = 0; i < 7; ++i)
        ASSERT_TRUE(AddWord(QStringLiteral("w%1").arg(i), "m"));
    // The first value is the word, the second its box. Word 4 has a row with box 0 and word 7 has
    // no row, and both must land in the first column; word 5, in box 8, is the learned one.
    ASSERT_TRUE(RawExec(m_db, "INSERT INTO table_progress VALUES(1,1,0),(2,1,0),(3,3,0),(4,0,0),(5,8,0),(6,7,0)"));
    // The threshold of 5 is passed to show that it plays no part here: a word in box 7 is still
    // not learned.
    const WordProgress progress = Gather(Utc("2024-06-15T12:00:00"), 1, 5).words;
    EXPECT_EQ(progress.mode, WordProgress::Mode::Boxes);
    EXPECT_EQ(progress.columns,
        (std::vector<WordColumn> { { Kind::Box, 0, 0, 2 }, { Kind::Box, 1, 1, 2 }, { Kind::Box, 2, 2, 0 },
            { Kind::Box, 3, 3, 1 }, { Kind::Box, 4, 4, 0 }, { Kind::Box, 5, 5, 0 }, { Kind::Box, 6, 6, 0 },
            { Kind::Box, 7, 7, 1 }, { Kind::Learned, 8, kTop, 1 } }));
    EXPECT_EQ(progress.learned, 1);
}

// One list's figures: the answers to its words and its words alone, by score and by box. An answer
// to a word since deleted counts only for all lists.
TEST_F(StatisticsTest, OneListsFigures)
{
    ScopedTimeZone zone("UTC0");
    const qint64 second = CreateList(m_db, "second").value_or(0);
    // List 1 is there from the start, so the new one must be 2; with a failed creation the 0 from
    // value_or stops the test here.
    ASSERT_EQ(second, 2);
    qint64 ids[5] = {};
    // The list and the score of each word. List 1 gets the scores 0 and 6, the second list 2, 2
    // and 0.
    const std::pair<qint64, int> words[] = { { 1, 0 }, { 1, 6 }, { second, 2 }, { second, 2 }, { second, 0 } };
    for (size_t i = 0; i < std::size(words); ++i) {
        // The id comes back through the last argument; the score is then set by that id, as adding
        // takes none.
        ASSERT_TRUE(AddWordToList(m_db, words[i].first, QStringLiteral("w%1").arg(i), "m", &ids[i]));
        ASSERT_TRUE(ExecSql(m_db, QStringLiteral("UPDATE table_words SET CountRight = ? WHERE id = ?"),
            { QString::number(words[i].second), QString::number(ids[i]) }));
    }
    const std::int64_t now = Utc("2024-06-15T12:00:00");
    const std::int64_t yesterday = Utc("2024-06-14T12:00:00");
    Log(now, true, false, ids[0]);
    Log(now, false, false, ids[2]);
    Log(now, true, true, ids[3]);
    Log(yesterday, true, false, ids[4]);
    Log(yesterday, false, false, ids[4]);
    // Deleted after its two answers were logged: the word goes, its answers stay in the log. They
    // no longer belong to any list, so yesterday shows up for all lists alone.
    ASSERT_TRUE(DeleteWords(m_db, std::vector<qint64> { ids[4] }));
    // The fourth word gets no row and so counts as new, in box 0.
    ASSERT_TRUE(RawExec(m_db,
        QStringLiteral("INSERT INTO table_progress VALUES(%1,3,0),(%2,8,0),(%3,1,0)")
            .arg(ids[0])
            .arg(ids[1])
            .arg(ids[2])
            .toUtf8()
            .constData()));

    // With no list given, the figures are those of all lists.
    const auto gather = [&](std::optional<qint64> list, int learningMode) {
        return GatherStatistics(m_db, { now, learningMode, 5 }, list);
    };
    const Snapshot all = gather(std::nullopt, 0);
    EXPECT_EQ(DaysWithAnswers(all), (QStringList { "2024-06-14 1 1 0", "2024-06-15 1 1 1" }));
    // Today's right and wrong and the deleted word's right and wrong make 2 of 4; the practice
    // answer stays out.
    EXPECT_EQ(all.lastWeek, (RightShare { 2, 4 }));
    const Snapshot first = gather(1, 0);
    EXPECT_EQ(DaysWithAnswers(first), QStringList { "2024-06-15 1 0 0" });
    EXPECT_EQ(first.lastWeek, (RightShare { 1, 1 }));
    EXPECT_EQ(first.practice, 0);
    EXPECT_EQ(first.words.columns,
        (std::vector<WordColumn> { { Kind::BelowZero, -1, -1, 0 }, { Kind::Scores, 0, 0, 1 }, { Kind::Scores, 1, 1, 0 },
            { Kind::Scores, 2, 2, 0 }, { Kind::Scores, 3, 3, 0 }, { Kind::Scores, 4, 4, 0 },
            { Kind::Learned, 5, kTop, 1 } }));
    const Snapshot other = gather(second, 0);
    EXPECT_EQ(DaysWithAnswers(other), QStringList { "2024-06-15 0 1 1" });
    EXPECT_EQ(other.practice, 1);
    EXPECT_EQ(other.words.columns,
        (std::vector<WordColumn> { { Kind::BelowZero, -1, -1, 0 }, { Kind::Scores, 0, 0, 0 }, { Kind::Scores, 1, 1, 0 },
            { Kind::Scores, 2, 2, 2 }, { Kind::Scores, 3, 3, 0 }, { Kind::Scores, 4, 4, 0 },
            { Kind::Learned, 5, kTop, 0 } }));

    // By box: the first list's words in box 3 and learned, the other's in box 1 and new.
    const auto boxes = [](const Snapshot& snapshot) {
        // The word counts in column order: boxes 0 to 7, then learned, nine numbers in all.
        std::vector<int> counts;
        for (const WordColumn& column : snapshot.words.columns)
            counts.push_back(column.words);
        return counts;
    };
    EXPECT_EQ(boxes(gather(1, 1)), (std::vector<int> { 0, 0, 0, 1, 0, 0, 0, 0, 1 }));
    EXPECT_EQ(boxes(gather(second, 1)), (std::vector<int> { 1, 1, 0, 0, 0, 0, 0, 0, 0 }));
    // Each number is the sum of the two lists above it, as no word is in both.
    EXPECT_EQ(boxes(gather(std::nullopt, 1)), (std::vector<int> { 1, 1, 0, 1, 0, 0, 0, 0, 1 }));
}

// Learning mode 2: what the model of memory expects, the words due today by the local day; in the
// other modes nothing of it.
TEST_F(StatisticsTest, WhatTheModelExpectsInModeTwo)
{
    ScopedTimeZone zone("Asia/Tokyo");
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(AddWord(QStringLiteral("w%1").arg(i), "m"));
    const std::int64_t now = Utc("2024-06-15T03:00:00"); // noon in Tokyo; its day ends at 15:00 UTC
    // Word 1 answered a day ago with a stability of a day: recall 0.9 now, due now. Word 2 just
    // answered, stable for 10 days, due in 10. Word 3 never met.
    ASSERT_TRUE(SaveWordMemory(m_db, { 1, 1, 5, now - 86400, now, 0 }, now - 86400));
    // Saving the same word again replaces what was held, which the two later saves of word 2 rely
    // on to move its due time.
    ASSERT_TRUE(SaveWordMemory(m_db, { 2, 10, 5, now, now + 10 * 86400, now }, now));
    const std::optional<MemoryFigures> figures = Gather(now, 2, 5).memory;
    // Stops the test before the figures are read through an empty optional.
    ASSERT_TRUE(figures);
    // (1 + 0.9803 t / S)^-0.1542, within the counts' blocks of six hours and bands of 7 %: now
    // 0.9 + 1, in a week 0.7146 (t = 8, S = 1) + 0.9226 (t = 7, S = 10).
    EXPECT_NEAR(figures->recalledNow, 1.9, 0.02);
    // The third word, never met, adds nothing to either sum and is not among those due.
    EXPECT_NEAR(figures->recalledInAWeek, 0.7146 + 0.9226, 0.02);
    EXPECT_EQ(figures->dueToday, 1);
    // Due at 14:59 UTC is today in Tokyo, at 15:00 tomorrow.
    ASSERT_TRUE(SaveWordMemory(m_db, { 2, 10, 5, now, Utc("2024-06-15T14:59:59"), now }, now));
    // One second before the local day ends word 2 joins word 1; at the end itself it drops out
    // again, so the end does not belong to today.
    EXPECT_EQ(Gather(now, 2, 5).memory->dueToday, 2);
    ASSERT_TRUE(SaveWordMemory(m_db, { 2, 10, 5, now, Utc("2024-06-15T15:00:00"), now }, now));
    EXPECT_EQ(Gather(now, 2, 5).memory->dueToday, 1);
    EXPECT_FALSE(Gather(now, 0, 5).memory);
    EXPECT_FALSE(Gather(now, 1, 5).memory);
}

// ---- Texts ----

struct TextCase {
    const char* name;
    bool english;
    // In the order the test builds its list, with the lines about memory at the end; a text added
    // there needs its place in both languages.
    QStringList expected;
};

std::ostream& operator<<(std::ostream& out, const TextCase& c)
{
    return out << c.name;
}

class StatisticsTextsTest : public ::testing::TestWithParam<TextCase> { };

TEST_P(StatisticsTextsTest, TextsOfEachPart)
{
    const TextCase& c = GetParam();
    LanguageTexts language(c.english);
    // Without the language asked for, each comparison below would fail for the wrong reason.
    ASSERT_TRUE(language.Chosen());
    const StatisticsTexts texts(language.Table());
    Snapshot snapshot;
    snapshot.lastWeek = { 2, 3 };
    snapshot.weekBefore = {};
    snapshot.practice = 12;
    // Five right, two wrong and one practice answer. The day's text names the first two and leaves
    // practice out.
    const DayAnswers day { QDate(2024, 3, 8), { 5, 2, 1 } };
    WordProgress scores;
    scores.mode = WordProgress::Mode::Scores;
    scores.threshold = 5;
    // Large enough to need a thousands separator, which is a comma in English and a no-break space
    // in Russian.
    scores.learned = 1234;
    WordProgress all;
    // With no threshold nothing can be learned, so its learned line is expected to be empty.
    all.mode = WordProgress::Mode::AllAsked;
    WordProgress boxes;
    boxes.mode = WordProgress::Mode::Boxes;
    boxes.learned = 3;
    // 1 of 8 is 12.5% and is shown as 13%, and 2 of 3 as 67%. The label of a column with several
    // scores gives both ends, while that of the learned column is a tick without its numbers.
    const QStringList got { texts.DayLabel(day), texts.DayText(day), texts.Share({ 1, 8 }), texts.Share({}),
        texts.WeeksLine(snapshot), texts.PracticeLine(snapshot), texts.WordsTitle(scores), texts.WordsTitle(all),
        texts.WordsTitle(boxes), texts.ColumnLabel({ Kind::BelowZero, -1, -1, 3 }),
        texts.ColumnLabel({ Kind::Scores, 10, 19, 3 }), texts.ColumnLabel({ Kind::Learned, 5, kTop, 3 }),
        texts.ColumnText({ Kind::Scores, 2, 2, 7 }), texts.ColumnText({ Kind::BelowZero, -1, -1, 3 }),
        texts.ColumnText({ Kind::Box, 4, 4, 9 }), texts.ColumnText({ Kind::Learned, 5, kTop, 6 }),
        texts.LearnedLine(scores), texts.LearnedLine(all), texts.LearnedLine(boxes), texts.MemoryTitle() };
    // The expected counts are rounded to whole words: 1234.5 goes up to 1,235 and 1233.4 down to
    // 1,233.
    const QStringList memory = texts.MemoryLines({ 1234.5, 1233.4, 20 });
    EXPECT_EQ(got + memory, c.expected);
}

// The no-break space is written as an escape because in the source it would look like a plain one,
// and the comparison tells them apart.
INSTANTIATE_TEST_SUITE_P(Languages, StatisticsTextsTest,
    ::testing::Values(
        TextCase { "Russian", false,
            { "8", "8 марта: верно 5, неверно 2", "13% (1/8)", "ответов нет",
                "Верных ответов за последние 7 дней: 67% (2/3); за 7 дней до них: ответов нет",
                "Ответов в тренажёре за эти 30 дней: 12", "Слова по числу верных ответов (порог 5)",
                "Слова по числу верных ответов (порога нет: спрашиваются все слова)", "Слова по коробкам", "<0",
                "10–19", "✓", "Счёт 2, слов: 7", "Счёт <0, слов: 3", "Коробка 4, слов: 9", "Изучено слов: 6",
                "Изучено слов: 1\u00a0234", "", "Изучено слов: 3", "Что ожидает модель памяти",
                "Слов, которые вы вспомните сейчас: около 1\u00a0235",
                "Через неделю, если ничего не спрашивать: около 1\u00a0233", "К повторению сегодня, слов: 20" } },
        TextCase { "English", true,
            { "8", "8 March: 5 right, 2 wrong", "13% (1/8)", "no answers",
                "Right answers in the last 7 days: 67% (2/3); in the 7 days before: no answers",
                "Trainer answers in these 30 days: 12", "Words by score (threshold 5)",
                "Words by score (no threshold: every word is asked)", "Words by box", "<0", "10–19", "✓",
                "Score 2, words: 7", "Score <0, words: 3", "Box 4, words: 9", "Words learned: 6",
                "Words learned: 1,234", "", "Words learned: 3", "What the memory model expects",
                "Words you would recall now: about 1,235", "In a week, if nothing is asked: about 1,233",
                "Due today: 20" } }),
    [](const ::testing::TestParamInfo<TextCase>& param) { return std::string(param.param.name); });

} // namespace
