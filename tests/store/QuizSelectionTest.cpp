/*
 * Runs SelectQuestion against a fresh word file and a fake window, and checks what reaches the
 * question text, the answer buttons, m_result, m_nRightIndex and m_strWordId. The fixture fixes
 * the clock that seeds the random draw before the test body runs, so the position of the right
 * answer can be worked out by hand. Tests add words through the inherited store fixture, call
 * Select, then read the texts back from the window. The parameterized suites cover the score
 * threshold and question sets of one to three rows.
 */
#include "StoreTestSupport.h"

#include "store/QuestionWindow.h"
#include "store/QuizSelection.h"
#include "store/Random.h"

#include <map>

namespace {

constexpr int kQuestionText = 1022;

// A question window that remembers the texts it was given. It uses the trainer's button ids,
// so a selection that ignored GetAnswerButtonId would put its texts in the wrong place.
class FakeWindow : public CQuestionWindow {
public:
    int GetAnswerButtonId(int index) const override
    {
        switch (index) {
        case 0:
            return 1023;
        case 1:
            return 1024;
        case 2:
            return 1004;
        default:
            return index;
        }
    }
    void SetDlgItemText(int id, const QString& text) override { m_texts[id] = text; }
    // The "<unset>" marker tells a control that was never written from one that was given an empty
    // text; the NULL tests below depend on that difference.
    QString Text(int id) const { return m_texts.count(id) ? m_texts.at(id) : QStringLiteral("<unset>"); }
    QString Button(int index) const { return Text(GetAnswerButtonId(index)); }

    std::map<int, QString> m_texts;
};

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
        // GoogleTest runs TearDown even after a fatal failure in SetUp, so FixedClock does not
        // stay installed for later tests in the same process.
        lexrand::SetClockForTesting(nullptr);
        WordBaseTest::TearDown();
    }
    bool Select(int threshold)
    {
        return SelectQuestion(m_db, m_window, kQuestionText, threshold, kNoWordsText, kAllLearnedText);
    }

    // The two messages must differ, since they are how the tests tell an empty word table from one
    // where no word is below the threshold.
    const QString kNoWordsText = QStringLiteral("В базе нет слов.");
    const QString kAllLearnedText = QStringLiteral("Все слова изучены!");
    FakeWindow m_window;
};

TEST_F(QuizSelectionTest, NothingToAskLeavesTheQuestionAsItWas)
{
    m_window.m_nRightIndex = 1;
    m_window.m_strWordId = "17";
    m_window.SetDlgItemText(1023, "earlier");

    EXPECT_FALSE(Select(3));
    EXPECT_EQ(m_window.Text(kQuestionText), "В базе нет слов.");

    // Scores 3 and 7 are both not below the threshold of 3, so the table has two words and still
    // no candidate.
    ASSERT_TRUE(AddWord("w", "m", 3));
    ASSERT_TRUE(AddWord("v", "n", 7));
    EXPECT_FALSE(Select(3));
    EXPECT_EQ(m_window.Text(kQuestionText), "Все слова изучены!");
    EXPECT_EQ(m_window.m_result, ResultTable { { "2" } }); // the count's row

    // A selection that finds nothing may change only the question text and m_result: the earlier
    // answer, id and button text stay, and button 1024 is never written.
    EXPECT_EQ(m_window.m_nRightIndex, 1);
    EXPECT_EQ(m_window.m_strWordId, "17");
    EXPECT_EQ(m_window.Button(0), "earlier");
    EXPECT_EQ(m_window.Text(1024), "<unset>");
}

TEST_F(QuizSelectionTest, NoConnectionSaysThereAreNoWords)
{
    EXPECT_FALSE(SelectQuestion(nullptr, m_window, kQuestionText, 0, kNoWordsText, kAllLearnedText));
    EXPECT_EQ(m_window.Text(kQuestionText), "В базе нет слов.");
}

struct ThresholdCase {
    // A word is asked while its score is below this number; zero or a negative number turns the
    // limit off. So 3 with score 2 asks and 3 with score 3 does not, while 0 with score 100 asks.
    int notShow;
    int score;
    bool asked;
};

class QuizThresholdTest : public QuizSelectionTest, public ::testing::WithParamInterface<ThresholdCase> { };

TEST_P(QuizThresholdTest, WordIsAskedOnlyBelowTheThreshold)
{
    const ThresholdCase c = GetParam();
    ASSERT_TRUE(AddWord("word", "meaning", c.score));
    EXPECT_EQ(Select(c.notShow), c.asked);
    EXPECT_EQ(m_window.Text(kQuestionText), c.asked ? QString("word") : QString("Все слова изучены!"));
}

INSTANTIATE_TEST_SUITE_P(Cases, QuizThresholdTest,
    ::testing::Values(ThresholdCase { 3, 3, false }, ThresholdCase { 3, 4, false }, ThresholdCase { 3, 2, true },
        ThresholdCase { 3, -5, true }, ThresholdCase { 1, 1, false }, ThresholdCase { 1, 0, true },
        ThresholdCase { 12, 11, true }, ThresholdCase { 12, 12, false }, ThresholdCase { 0, 100, true },
        ThresholdCase { -1, 100, true }, ThresholdCase { -1, -100, true }));

struct RowsCase {
    int rows;
    int rightIndex; // 18686 % rows
};

class QuizRowsTest : public QuizSelectionTest, public ::testing::WithParamInterface<RowsCase> { };

TEST_P(QuizRowsTest, RightMeaningAtTheDrawnPosition)
{
    const RowsCase c = GetParam();
    const QStringList words { "one", "two", "three", "four" };
    const QStringList meanings { "один", "два", "три", "четыре" };
    // The words go into a new table in list order, so their ids are 1, 2, 3. The learned word is
    // added after them to keep that numbering.
    for (int i = 0; i < c.rows; ++i)
        ASSERT_TRUE(AddWord(words[i], meanings[i]));
    ASSERT_TRUE(AddWord(words[3], meanings[3], 5)); // learned, never a candidate
    // Filling the buttons beforehand shows which ones the selection writes: with one row, buttons
    // 1 and 2 must keep "earlier 1" and "earlier 2".
    for (int i = 0; i < 3; ++i)
        m_window.SetDlgItemText(m_window.GetAnswerButtonId(i), QString("earlier %1").arg(i));

    ASSERT_TRUE(Select(5));
    ASSERT_EQ(m_window.m_result.size(), c.rows);
    EXPECT_EQ(m_window.m_nRightIndex, c.rightIndex);

    // The order in which the rows come back is not assumed. The asked word is looked up by its
    // text, and its list position gives the expected meaning and, plus one, the expected id.
    const qsizetype asked = words.indexOf(m_window.Text(kQuestionText));
    ASSERT_GE(asked, 0);
    ASSERT_LT(asked, c.rows);
    EXPECT_EQ(m_window.Button(c.rightIndex), meanings[asked]);
    EXPECT_EQ(m_window.m_strWordId, QString::number(asked + 1));
    for (int i = 0; i < 3; ++i) {
        if (i < c.rows)
            EXPECT_EQ(m_window.Button(i), m_window.m_result[i].at(1)) << i;
        else
            EXPECT_EQ(m_window.Button(i), QString("earlier %1").arg(i)) << i;
    }
}

// The draw is 18686: it is even, so two rows give index 0, and 18686 = 3 * 6228 + 2 gives index 2
// for three rows.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuizRowsTest, ::testing::Values(RowsCase { 1, 0 }, RowsCase { 2, 0 }, RowsCase { 3, 2 }));

TEST_F(QuizSelectionTest, RowsWithNullValuesShowNothingAndScoreNothing)
{
    // Another program may have written NULLs; the question is still shown, without a stray id.
    ASSERT_TRUE(RawExec(m_db, "INSERT INTO table_words(Word,Meaning,CountRight) VALUES(NULL,'meaning',0)"));
    ASSERT_TRUE(Select(0));
    // The NULL word takes no cell, so the row has two cells instead of three and the others move
    // left. Question, button and id must then be empty, not filled from the wrong column.
    EXPECT_EQ(m_window.m_result, (ResultTable { { "meaning", "1" } }));
    EXPECT_EQ(m_window.Text(kQuestionText), "");
    EXPECT_EQ(m_window.Button(0), "");
    EXPECT_EQ(m_window.m_strWordId, "");

    // A table of another shape, where even the id can be NULL.
    ASSERT_TRUE(RawExec(m_db,
        "DROP TABLE table_words; CREATE TABLE table_words(id, Word, Meaning, CountRight);"
        "INSERT INTO table_words VALUES(NULL,NULL,NULL,0), (NULL,'w',NULL,0)"));
    // The old id must be cleared when the drawn row has none, otherwise an answer could be scored
    // for the word with id 9.
    m_window.m_strWordId = "9";
    ASSERT_TRUE(Select(3));
    EXPECT_EQ(m_window.m_result.size(), 2);
    EXPECT_EQ(m_window.m_nRightIndex, 0);
    EXPECT_EQ(m_window.m_strWordId, "");
    EXPECT_EQ(m_window.Text(kQuestionText), "");
    EXPECT_EQ(m_window.Button(0), "");
    EXPECT_EQ(m_window.Button(1), "");
}

} // namespace
