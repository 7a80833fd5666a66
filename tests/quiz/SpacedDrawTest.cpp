#include "store/StoreTestSupport.h"

#include "quiz/Boxes.h"
#include "quiz/Quiz.h"
#include "quiz/SpacedDraw.h"
#include "store/ProgressTable.h"
#include "store/Random.h"

#include <QSet>

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

namespace {

constexpr std::int64_t kNow = 1000000000; // the first draw after seeding with it is 18686
constexpr std::int64_t kHour = 3600;

class SpacedDrawTest : public WordBaseTest {
protected:
    // Adds words "w1", "w2", ... with meanings "m1", "m2", ...; their ids are 1, 2, ...
    void AddWords(int count)
    {
        for (int i = 0; i < count; ++i) {
            const QString n = QString::number(++m_nWords);
            ASSERT_TRUE(AddWord(QStringLiteral("w") + n, QStringLiteral("m") + n));
        }
    }
    void Put(qint64 id, int box, std::int64_t due) { ASSERT_TRUE(SetWordProgress(m_db, id, box, due)); }

    // The asked word's id of a question drawn at kNow (or the second given), by a draw of the seed.
    std::optional<qint64> Asked(std::uint64_t seed = 1, std::int64_t now = kNow)
    {
        return SpacedDraw(seed).AskedWord(m_db, now);
    }
    // A whole question: the candidates' ids in their order, the asked one at rightIndex.
    struct Drawn {
        std::vector<qint64> ids;
        int rightIndex = -1;
    };
    std::optional<Drawn> Draw(std::uint64_t seed = 1, std::int64_t now = kNow)
    {
        ResultTable rows;
        Drawn drawn;
        if (!SpacedDraw(seed).Draw(m_db, DrawRequest { 0, now }, rows, drawn.rightIndex))
            return std::nullopt;
        for (const ResultRow& row : rows)
            drawn.ids.push_back(row.last().toLongLong());
        return drawn;
    }

    int m_nWords = 0;
};

TEST_F(SpacedDrawTest, TheMostOverdueWordFirstThenNewWordsThenNothing)
{
    AddWords(6);
    Put(1, 3, kNow - 2 * kHour);
    Put(2, 1, kNow - 5 * kHour); // the most overdue
    Put(3, 5, kNow + kHour); // not due yet
    Put(4, 2, kNow); // due this very second
    Put(5, kLearnedBox, kNow - 100 * kHour); // learned long ago: never asked
    // 6 is new: asked only once nothing is due.

    std::vector<qint64> asked;
    while (const std::optional<qint64> id = Asked()) {
        asked.push_back(*id);
        ASSERT_LT(asked.size(), 10u);
        // Answered right: it moves up a box and waits for its new due time.
        const BoxStep step = NextBox(WordBox(m_db, *id), true, kNow);
        Put(*id, step.box, step.due);
    }
    EXPECT_EQ(asked, (std::vector<qint64> { 2, 1, 4, 6 }));
    // Nothing due and no new word: the quiz says every word is learned (UI text 41).
    Quiz quiz(QuizPurpose::Reminder, std::make_unique<SpacedDraw>(1), [] { return kNow; });
    EXPECT_EQ(quiz.SelectQuestion(m_db, 0), DrawOutcome::AllLearned);

    // Time passes: 6 (box 1, ten minutes) comes back first, then 3 (an hour).
    EXPECT_EQ(Asked(1, kNow + 10 * 60 - 1), std::nullopt);
    EXPECT_EQ(Asked(1, kNow + 10 * 60), 6);
    EXPECT_EQ(Asked(1, kNow + 2 * kHour), 6);
    Put(6, 2, kNow + 24 * kHour);
    EXPECT_EQ(Asked(1, kNow + 2 * kHour), 3);
}

TEST_F(SpacedDrawTest, WordsDueAtTheSameSecondAreAskedAtRandom)
{
    AddWords(8);
    for (qint64 id : { 2, 4, 5, 7 })
        Put(id, 2, kNow - kHour);
    Put(3, 2, kNow - kHour + 1); // a second later: never first
    Put(8, 2, kNow + kHour); // not due

    std::set<qint64> seen;
    for (std::uint64_t seed = 0; seed < 200; ++seed) {
        const std::optional<qint64> id = Asked(seed);
        ASSERT_TRUE(id);
        seen.insert(*id);
    }
    EXPECT_EQ(seen, (std::set<qint64> { 2, 4, 5, 7 }));
}

TEST_F(SpacedDrawTest, NewWordsComeInTheOrderTheyWereAdded)
{
    AddWords(5);
    Put(2, 4, kNow + kHour); // has left box 0, not due
    for (qint64 expected : { 1, 3, 4, 5 }) {
        EXPECT_EQ(Asked(), expected);
        Put(expected, 1, kNow + 10 * 60);
    }
    EXPECT_EQ(Asked(), std::nullopt);
    // A word added later is new in its turn; so is one whose progress another program removed.
    AddWords(1);
    EXPECT_EQ(Asked(), 6);
    ASSERT_TRUE(RawExec(m_db, "DELETE FROM table_progress WHERE WordId = 3"));
    EXPECT_EQ(Asked(), 3);
    ASSERT_TRUE(RawExec(m_db, "UPDATE table_progress SET Box = 0 WHERE WordId = 2"));
    EXPECT_EQ(Asked(), 2);
}

TEST_F(SpacedDrawTest, TheNewWordCursorSkipsWhatHasBeenAskedAcrossRuns)
{
    AddWords(40);
    for (qint64 id = 1; id <= 30; ++id)
        Put(id, 1, kNow + kHour);
    EXPECT_EQ(Asked(), 31);
    // The search starts where it left off, also after the file is opened again.
    EXPECT_EQ(RawScalar(m_db, "SELECT NewFrom FROM table_progress_cursor"), "31");
    Reopen();
    EXPECT_EQ(Asked(), 31);
    // Deleting a word takes its progress along but leaves the cursor; deleting only the progress of
    // a word that stays brings the cursor back to it.
    ASSERT_TRUE(DeleteWords(m_db, std::vector<qint64> { 5 }));
    EXPECT_EQ(RawScalar(m_db, "SELECT NewFrom FROM table_progress_cursor"), "31");
    ASSERT_TRUE(RawExec(m_db, "DELETE FROM table_progress WHERE WordId = 12"));
    EXPECT_EQ(RawScalar(m_db, "SELECT NewFrom FROM table_progress_cursor"), "12");
    EXPECT_EQ(Asked(), 12);
}

TEST_F(SpacedDrawTest, CandidatesAreOtherWordsNotLearnedAtTheSecondsPosition)
{
    AddWords(12);
    for (qint64 id = 1; id <= 12; ++id)
        Put(id, id % 2 ? kLearnedBox : 3, kNow + id * kHour); // odd ids learned, even ones not due
    Put(6, 3, kNow - kHour); // the one due

    std::set<qint64> wrongSeen;
    for (std::uint64_t seed = 0; seed < 100; ++seed) {
        const std::optional<Drawn> drawn = Draw(seed);
        ASSERT_TRUE(drawn);
        ASSERT_EQ(drawn->ids.size(), 3u);
        // The position is the program's generator seeded with the second: 18686 % 3.
        ASSERT_EQ(drawn->rightIndex, 2);
        EXPECT_EQ(drawn->ids[2], 6);
        EXPECT_NE(drawn->ids[0], drawn->ids[1]);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(drawn->ids[i] % 2, 0) << "a learned word as a candidate: " << drawn->ids[i];
            EXPECT_NE(drawn->ids[i], 6);
            wrongSeen.insert(drawn->ids[i]);
        }
    }
    EXPECT_EQ(wrongSeen, (std::set<qint64> { 2, 4, 8, 10, 12 }));
}

TEST_F(SpacedDrawTest, AFewWordsGiveAsManyCandidates)
{
    AddWords(1);
    std::optional<Drawn> drawn = Draw();
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->ids, std::vector<qint64> { 1 });
    EXPECT_EQ(drawn->rightIndex, 0);

    AddWords(2);
    Put(3, kLearnedBox, kNow);
    drawn = Draw(1, 1); // at second 1 the position is 41 % 2
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->ids, (std::vector<qint64> { 2, 1 }));
    EXPECT_EQ(drawn->rightIndex, 1);
}

// Nearly every word learned: the few others are still found as candidates, by the probes or, when
// they miss, from the due index and the new words.
TEST_F(SpacedDrawTest, AThinPoolStillGivesItsWords)
{
    std::vector<std::pair<QByteArray, QByteArray>> words;
    for (int i = 0; i < 20000; ++i)
        words.emplace_back("w", "m");
    AddTestWordsAtOnce(m_db, words);
    ASSERT_TRUE(RawExec(m_db,
        "INSERT INTO table_progress(WordId,Box,Due) SELECT id, 8, 0 FROM table_words;"
        "UPDATE table_progress SET Box = 4, Due = 1 WHERE WordId = 7000;"
        "UPDATE table_progress SET Box = 2, Due = 2000000000 WHERE WordId = 13000;"
        "DELETE FROM table_progress WHERE WordId IN (19990, 19999);"));
    std::set<qint64> seen;
    for (std::uint64_t seed = 0; seed < 20; ++seed) {
        const std::optional<Drawn> drawn = Draw(seed);
        ASSERT_TRUE(drawn);
        ASSERT_EQ(drawn->ids.size(), 3u);
        EXPECT_EQ(drawn->ids[drawn->rightIndex], 7000);
        seen.insert(drawn->ids.begin(), drawn->ids.end());
    }
    EXPECT_EQ(seen, (std::set<qint64> { 7000, 13000, 19990, 19999 }));
}

TEST_F(SpacedDrawTest, NothingToAskSaysWhy)
{
    Quiz quiz(QuizPurpose::Reminder, std::make_unique<SpacedDraw>(1), [] { return kNow; });
    EXPECT_EQ(quiz.SelectQuestion(m_db, 0), DrawOutcome::NoWords); // UI text 40
    AddWords(2);
    Put(1, kLearnedBox, kNow);
    Put(2, kLearnedBox, kNow);
    EXPECT_EQ(quiz.SelectQuestion(m_db, 0), DrawOutcome::AllLearned); // UI text 41
    EXPECT_EQ(quiz.SelectQuestion(nullptr, 0), DrawOutcome::NoWords);
}

// The score threshold plays no part: a word far above it is asked when due, one below it is not
// asked before its time.
TEST_F(SpacedDrawTest, TheScoreThresholdPlaysNoPart)
{
    ASSERT_TRUE(AddWord("high", "m", 50));
    ASSERT_TRUE(AddWord("low", "m", -3));
    Put(1, 3, kNow - kHour);
    Put(2, 3, kNow + kHour);
    Quiz quiz(QuizPurpose::Reminder, std::make_unique<SpacedDraw>(1), [] { return kNow; });
    ASSERT_EQ(quiz.SelectQuestion(m_db, 5), DrawOutcome::Asked);
    EXPECT_EQ(quiz.m_strWordId, "1");
}

// A file whose progress tables are gone (as one opened read-only from an older run lacks them) is
// asked as the random draw asks it: below the threshold, scoring as always.
TEST_F(SpacedDrawTest, WithoutTheProgressTablesTheRandomDrawAsks)
{
    ASSERT_TRUE(AddWord("known", "m", 9));
    ASSERT_TRUE(AddWord("fresh", "m", 0));
    ASSERT_TRUE(RawExec(m_db, "DROP TABLE table_progress; DROP TABLE table_progress_cursor;"));
    ASSERT_FALSE(HasProgressTable(m_db));
    Quiz quiz(QuizPurpose::Reminder, std::make_unique<SpacedDraw>(1), [] { return kNow; });
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(quiz.SelectQuestion(m_db, 5), DrawOutcome::Asked);
        EXPECT_EQ(quiz.m_strWordId, "2");
    }
    EXPECT_EQ(quiz.Answer(m_db, quiz.m_nRightIndex), Verdict::Right);
    EXPECT_EQ(Rows(), (QStringList { "known|m|9", "fresh|m|1" }));
}

} // namespace
