/*
 * Checks how a quiz picks its next question: which words qualify, which position holds the right
 * one, and what stays in place when nothing can be asked. The fixture opens a word base and holds
 * the random generator's clock at a fixed second, so the position drawn can be predicted. The
 * first tests run the quiz's own draw against rows in that base. The last two swap in a draw that
 * returns prepared rows and records each request, which separates the quiz's own work from the
 * choosing.
 */
#include "store/StoreTestSupport.h"

#include "quiz/Quiz.h"
#include "store/Random.h"

#include <cstdint>
#include <vector>

namespace {

std::int64_t FixedClock()
{
    return 1000000000; // the first draw after seeding with it is 18686
}

class QuizSelectionTest : public WordBaseTest {
protected:
    void SetUp() override
    {
        WordBaseTest::SetUp();
        lexrand::SetClockForTesting(&FixedClock);
    }
    void TearDown() override
    {
        // The clock override lives outside the fixture object, so without this it would carry over
        // into later tests.
        lexrand::SetClockForTesting(nullptr);
        WordBaseTest::TearDown();
    }
    DrawOutcome Select(int threshold) { return m_quiz.SelectQuestion(m_db, threshold); }

    Quiz m_quiz { QuizPurpose::Reminder };
};

TEST_F(QuizSelectionTest, NothingToAskLeavesTheQuestionAsItWas)
{
    ASSERT_TRUE(AddWord("earlier", "раньше"));
    ASSERT_EQ(Select(3), DrawOutcome::Asked);
    ASSERT_TRUE(RawExec(m_db, "DELETE FROM table_words"));
    // The one-word draw left index 0 and the id of "earlier". These other values would show any
    // write by the failed selections below.
    m_quiz.m_nRightIndex = 1;
    m_quiz.m_strWordId = "17";

    EXPECT_EQ(Select(3), DrawOutcome::NoWords);

    ASSERT_TRUE(AddWord("w", "m", 3));
    ASSERT_TRUE(AddWord("v", "n", 7));
    // Scores 3 and 7 are both not below 3, so no word qualifies, yet the table has rows: that
    // gives AllLearned where the empty table gave NoWords.
    EXPECT_EQ(Select(3), DrawOutcome::AllLearned);
    EXPECT_EQ(m_quiz.m_result, ResultTable { { "2" } }); // the count's row

    EXPECT_EQ(m_quiz.m_nRightIndex, 1);
    EXPECT_EQ(m_quiz.m_strWordId, "17");
    EXPECT_EQ(m_quiz.Question().asked, "earlier");
    EXPECT_EQ(m_quiz.Question().candidates, QStringList { "раньше" });
}

TEST_F(QuizSelectionTest, NoConnectionSaysThereAreNoWords)
{
    EXPECT_EQ(m_quiz.SelectQuestion(nullptr, 0), DrawOutcome::NoWords);
    // -1 is the index of a quiz that has asked nothing yet.
    EXPECT_EQ(m_quiz.m_nRightIndex, -1);
}

struct ThresholdCase {
    int notShow;
    int score;
    bool asked;
};

class QuizThresholdTest : public QuizSelectionTest, public ::testing::WithParamInterface<ThresholdCase> { };

TEST_P(QuizThresholdTest, WordIsAskedOnlyBelowTheThreshold)
{
    const ThresholdCase c = GetParam();
    ASSERT_TRUE(AddWord("word", "meaning", c.score));
    EXPECT_EQ(Select(c.notShow), c.asked ? DrawOutcome::Asked : DrawOutcome::AllLearned);
    EXPECT_EQ(m_quiz.Question().asked, c.asked ? QString("word") : QString());
}

// The limit is exclusive: at threshold 3 a score of 2 is asked and 3 is not. A threshold of 0 or
// below turns the limit off, so even a score of 100 is asked.
INSTANTIATE_TEST_SUITE_P(Cases, QuizThresholdTest,
    ::testing::Values(ThresholdCase { 3, 3, false }, ThresholdCase { 3, 4, false }, ThresholdCase { 3, 2, true },
        ThresholdCase { 3, -5, true }, ThresholdCase { 1, 1, false }, ThresholdCase { 1, 0, true },
        ThresholdCase { 12, 11, true }, ThresholdCase { 12, 12, false }, ThresholdCase { 0, 100, true },
        ThresholdCase { -1, 100, true }, ThresholdCase { -1, -100, true }));

struct RowsCase {
    int rows;
    std::int64_t second; // 0: the program's clock, which the fixture holds at 1000000000
    int rightIndex; // the first number after seeding with the second's low 32 bits, modulo rows
};

void PrintTo(const RowsCase& c, std::ostream* os)
{
    *os << c.rows << " rows at " << c.second;
}

class QuizRowsTest : public QuizSelectionTest, public ::testing::WithParamInterface<RowsCase> { };

TEST_P(QuizRowsTest, RightMeaningAtTheDrawnPosition)
{
    const RowsCase c = GetParam();
    // An empty Clock makes the quiz fall back on the program's clock. The lambda holds c by
    // reference, which works because c is declared before the quiz and outlives it.
    Quiz quiz(QuizPurpose::Reminder, nullptr, c.second ? Quiz::Clock([&c] { return c.second; }) : Quiz::Clock());
    const QStringList words { "one", "two", "three", "four" };
    const QStringList meanings { "один", "два", "три", "четыре" };
    // Inserted in list order into a fresh table, the words get ids from 1 up, which the id check
    // below relies on.
    for (int i = 0; i < c.rows; ++i)
        ASSERT_TRUE(AddWord(words[i], meanings[i]));
    ASSERT_TRUE(AddWord(words[3], meanings[3], 5)); // learned, never a candidate

    ASSERT_EQ(quiz.SelectQuestion(m_db, 5), DrawOutcome::Asked);
    ASSERT_EQ(quiz.m_result.size(), c.rows);
    EXPECT_EQ(quiz.m_nRightIndex, c.rightIndex);

    const QuizQuestion& question = quiz.Question();
    // The order of the drawn rows is not fixed here, so the asked word is looked up and the rest
    // is checked against it. A position of c.rows or more would mean the learned word "four" was
    // drawn.
    const qsizetype asked = words.indexOf(question.asked);
    ASSERT_GE(asked, 0);
    ASSERT_LT(asked, c.rows);
    EXPECT_EQ(quiz.m_strWordId, QString::number(asked + 1));
    // The word that may be spoken is the asked row's word, shown as the question.
    EXPECT_EQ(question.word, words[asked]);
    EXPECT_FALSE(question.reversed);
    // The candidates are the rows' meanings in the order drawn, the asked word's at the right index.
    ASSERT_EQ(question.candidates.size(), c.rows);
    EXPECT_EQ(question.candidates[c.rightIndex], meanings[asked]);
    for (int i = 0; i < c.rows; ++i)
        EXPECT_EQ(question.candidates[i], quiz.m_result[i].at(1)) << i;
}

// Worked through: 18686 % 3 = 2 and 18686 % 2 = 0; 28462 % 3 = 1; 41 % 2 = 1 and 41 % 3 = 2.
// 4294967297 is 2^32 + 1, so it draws 41 as second 1 does.
INSTANTIATE_TEST_SUITE_P(Cases, QuizRowsTest,
    ::testing::Values(RowsCase { 1, 0, 0 }, RowsCase { 2, 0, 0 }, RowsCase { 3, 0, 2 }, // 18686
        RowsCase { 3, 1000000000, 2 }, RowsCase { 3, 1700000000, 1 }, // 28462
        RowsCase { 2, 1, 1 }, RowsCase { 3, 1, 2 }, // 41
        RowsCase { 2, 4294967297, 1 })); // seeded with its low 32 bits, 1

TEST_F(QuizSelectionTest, RowsWithNullValuesShowNothingAndScoreNothing)
{
    // Another program may have written NULLs; the question is still shown, without a stray id.
    ASSERT_TRUE(RawExec(m_db, "INSERT INTO table_words(Word,Meaning,CountRight) VALUES(NULL,'meaning',0)"));
    ASSERT_EQ(Select(0), DrawOutcome::Asked);
    // The NULL word is left out of the row, so the meaning moves to the front and only two values
    // remain. Such a short row must give empty texts and no id, not the shifted values.
    EXPECT_EQ(m_quiz.m_result, (ResultTable { { "meaning", "1" } }));
    EXPECT_EQ(m_quiz.Question().asked, "");
    EXPECT_EQ(m_quiz.Question().candidates, QStringList { "" });
    EXPECT_EQ(m_quiz.m_strWordId, "");

    // A table of another shape, where even the id can be NULL.
    ASSERT_TRUE(RawExec(m_db,
        "DROP TABLE table_words; CREATE TABLE table_words(id, Word, Meaning, CountRight);"
        "INSERT INTO table_words VALUES(NULL,NULL,NULL,0), (NULL,'w',NULL,0)"));
    // A leftover id that the selection has to clear, or the answer would be scored on word 9.
    m_quiz.m_strWordId = "9";
    ASSERT_EQ(Select(3), DrawOutcome::Asked);
    EXPECT_EQ(m_quiz.m_result.size(), 2);
    EXPECT_EQ(m_quiz.m_nRightIndex, 0);
    EXPECT_EQ(m_quiz.m_strWordId, "");
    EXPECT_EQ(m_quiz.Question().asked, "");
    EXPECT_EQ(m_quiz.Question().candidates, (QStringList { "", "" }));
}

// A draw of the test's own: the rows and the position it is told, and what it was asked.
class FixedDraw : public QuestionDraw {
public:
    FixedDraw(ResultTable rows, int rightIndex, std::vector<DrawRequest>& requests)
        : m_rows(std::move(rows))
        , m_rightIndex(rightIndex)
        , m_requests(requests)
    {
    }
    bool Draw(CDatabase*, const DrawRequest& request, ResultTable& rows, int& rightIndex) override
    {
        // Recorded before the empty check, so a draw that finds nothing is counted too.
        m_requests.push_back(request);
        if (m_rows.isEmpty())
            return false;
        rows = m_rows;
        rightIndex = m_rightIndex;
        return true;
    }

private:
    ResultTable m_rows;
    int m_rightIndex;
    // Belongs to the test, since the quiz owns the draw; the vector must outlive the quiz.
    std::vector<DrawRequest>& m_requests;
};

TEST_F(QuizSelectionTest, TheDrawChoosesWithTheThresholdAndTheQuizsClock)
{
    std::vector<DrawRequest> requests;
    std::int64_t now = 1234;
    Quiz quiz(QuizPurpose::Practice,
        std::make_unique<FixedDraw>(ResultTable { { "a", "1", "10" }, { "b", "2", "11" } }, 1, requests),
        [&now] { return now; });
    ASSERT_EQ(quiz.SelectQuestion(m_db, 7), DrawOutcome::Asked);
    // Moved between two selections to show that the quiz reads its clock anew for each one.
    now = 5678;
    ASSERT_EQ(quiz.SelectQuestion(m_db, -1), DrawOutcome::Asked);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].threshold, 7);
    EXPECT_EQ(requests[0].now, 1234);
    EXPECT_EQ(requests[1].threshold, -1);
    EXPECT_EQ(requests[1].now, 5678);

    // Index 1 picks the row "b", "2", "11", which supplies the asked word, its meaning and its id.
    EXPECT_EQ(quiz.m_nRightIndex, 1);
    EXPECT_EQ(quiz.m_strWordId, "11");
    EXPECT_EQ(quiz.Question().asked, "b");
    EXPECT_EQ(quiz.Question().candidates, (QStringList { "1", "2" }));
}

TEST_F(QuizSelectionTest, ADrawThatFindsNothingIsToldApartByTheWordCount)
{
    std::vector<DrawRequest> requests;
    Quiz quiz(QuizPurpose::Reminder, std::make_unique<FixedDraw>(ResultTable {}, 0, requests));
    EXPECT_EQ(quiz.SelectQuestion(m_db, 3), DrawOutcome::NoWords);
    ASSERT_TRUE(AddWord("w", "m"));
    EXPECT_EQ(quiz.SelectQuestion(m_db, 3), DrawOutcome::AllLearned);
    EXPECT_EQ(quiz.m_nRightIndex, -1);
    // The draw was consulted both times, even while the table was empty.
    EXPECT_EQ(requests.size(), 2u);
}

} // namespace
