#include "store/StoreTestSupport.h"

#include "quiz/Boxes.h"
#include "quiz/Quiz.h"
#include "store/ProgressTable.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

namespace {

constexpr std::int64_t kNow = 1000000000;
constexpr std::int64_t kMinute = 60;

class LearningModeTest : public WordBaseTest {
protected:
    void SetUp() override
    {
        WordBaseTest::SetUp();
        for (const char* word : { "one", "two", "three" })
            ASSERT_TRUE(AddWord(word, QStringLiteral("m-") + word));
    }

    // The asked word's score and progress (box, due; none without a row) after answering a question
    // of the quiz right or wrong.
    struct After {
        QString id;
        int score;
        std::optional<std::pair<int, std::int64_t>> progress;
    };
    After AnswerOne(Quiz& quiz, bool right)
    {
        EXPECT_EQ(quiz.SelectQuestion(m_db, 0), DrawOutcome::Asked);
        const int index = right ? quiz.m_nRightIndex : (quiz.m_nRightIndex + 1) % 3;
        EXPECT_EQ(quiz.Answer(m_db, index), right ? Verdict::Right : Verdict::Wrong);
        quiz.ResetQuiz();
        const qint64 id = quiz.m_strWordId.toLongLong();
        return { quiz.m_strWordId,
            RawScalar(m_db, qPrintable(QStringLiteral("SELECT CountRight FROM table_words WHERE id = %1").arg(id)))
                .toInt(),
            WordProgress(m_db, id) };
    }

    std::int64_t m_clock = kNow;
    Quiz m_quiz { QuizPurpose::Reminder, nullptr, [this] { return m_clock; } };
};

// The score rule runs in both modes; only spaced repetition moves boxes, and switching back and
// forth loses neither.
TEST_F(LearningModeTest, SwitchingModesKeepsScoresAndBoxes)
{
    m_quiz.SetLearningMode(LearningMode::SpacedRepetition);
    const After first = AnswerOne(m_quiz, true);
    EXPECT_EQ(first.id, "1"); // the first new word
    EXPECT_EQ(first.score, 1);
    EXPECT_EQ(first.progress, std::pair(1, kNow + 10 * kMinute));
    const After second = AnswerOne(m_quiz, false);
    EXPECT_EQ(second.id, "2");
    EXPECT_EQ(second.score, -1);
    EXPECT_EQ(second.progress, std::pair(1, kNow + 10 * kMinute));

    // The random draw below the threshold scores as always and leaves every box as it is.
    m_quiz.SetLearningMode(LearningMode::ScoreThreshold);
    EXPECT_EQ(m_quiz.Mode(), LearningMode::ScoreThreshold);
    std::vector<int> scores { 1, -1, 0 };
    for (int i = 0; i < 6; ++i) {
        m_clock += kMinute;
        const bool right = i % 2 == 0;
        const After after = AnswerOne(m_quiz, right);
        const qsizetype at = after.id.toInt() - 1;
        scores[static_cast<size_t>(at)] += right ? 1 : -1;
        EXPECT_EQ(after.score, scores[static_cast<size_t>(at)]);
    }
    EXPECT_EQ(WordProgress(m_db, 1), std::pair(1, kNow + 10 * kMinute));
    EXPECT_EQ(WordProgress(m_db, 2), std::pair(1, kNow + 10 * kMinute));
    EXPECT_EQ(WordProgress(m_db, 3), std::nullopt);

    // Back to spaced repetition: the boxes are where they were, and the scores go on from where the
    // other mode left them.
    m_quiz.SetLearningMode(LearningMode::SpacedRepetition);
    m_clock = kNow + 10 * kMinute;
    const After back = AnswerOne(m_quiz, true);
    ASSERT_TRUE(back.id == "1" || back.id == "2") << back.id.toStdString(); // both due now, 3 still new
    EXPECT_EQ(back.score, scores[static_cast<size_t>(back.id.toInt() - 1)] + 1);
    EXPECT_EQ(back.progress, std::pair(2, m_clock + 24 * 60 * kMinute));
}

// The trainer's quiz scores nothing and moves no box, whatever mode its draw is in.
TEST_F(LearningModeTest, PracticeMovesNoBox)
{
    Quiz practice(QuizPurpose::Practice, nullptr, [this] { return m_clock; });
    practice.SetLearningMode(LearningMode::SpacedRepetition);
    for (bool right : { true, false, true }) {
        const After after = AnswerOne(practice, right);
        EXPECT_EQ(after.score, 0);
        EXPECT_EQ(after.progress, std::nullopt);
    }
    EXPECT_EQ(BoxCounts(m_db), (WordsPerBox { { 3, 0, 0, 0, 0, 0, 0, 0 }, 0 }));
}

// Asked the other way round, a meaning is asked and the buttons show words, drawn by the same rules;
// the verdict and the score are the same.
struct DirectionCase {
    const char* name;
    QuizDirection direction;
    std::vector<bool> coin; // the coin's tosses, for both ways
    std::vector<bool> reversed; // each question's way
};

void PrintTo(const DirectionCase& c, std::ostream* os)
{
    *os << c.name;
}

class QuizDirectionTest : public LearningModeTest, public testing::WithParamInterface<DirectionCase> { };

TEST_P(QuizDirectionTest, AsksEachQuestionItsWay)
{
    const DirectionCase& c = GetParam();
    for (const LearningMode mode : { LearningMode::ScoreThreshold, LearningMode::SpacedRepetition }) {
        std::deque<bool> tosses(c.coin.begin(), c.coin.end());
        Quiz quiz(QuizPurpose::Reminder, nullptr, [this] { return m_clock; });
        quiz.SetLearningMode(mode);
        quiz.SetDirection(c.direction, [&tosses] {
            const bool toss = tosses.front();
            tosses.pop_front();
            return toss;
        });
        EXPECT_EQ(quiz.Direction(), c.direction);
        for (const bool reversed : c.reversed) {
            m_clock += 10 * kMinute; // so that spaced repetition has a word to ask each time
            ASSERT_EQ(quiz.SelectQuestion(m_db, 0), DrawOutcome::Asked);
            const QuizQuestion& question = quiz.Question();
            EXPECT_EQ(question.reversed, reversed);
            ASSERT_EQ(question.candidates.size(), quiz.m_result.size());
            for (int i = 0; i < quiz.m_result.size(); ++i) {
                const ResultRow& row = quiz.m_result[i];
                EXPECT_EQ(question.candidates[i], reversed ? row.at(0) : row.at(1));
            }
            const ResultRow& asked = quiz.m_result[quiz.m_nRightIndex];
            EXPECT_EQ(question.asked, reversed ? asked.at(1) : asked.at(0));
            // The word that may be spoken is the asked row's word either way, never its meaning.
            EXPECT_EQ(question.word, asked.at(0));
            EXPECT_EQ(asked.at(2), quiz.m_strWordId);

            const QString before = RawScalar(m_db,
                qPrintable(QStringLiteral("SELECT CountRight FROM table_words WHERE id = %1").arg(quiz.m_strWordId)));
            EXPECT_EQ(quiz.Answer(m_db, quiz.m_nRightIndex), Verdict::Right);
            EXPECT_EQ(RawScalar(m_db,
                          qPrintable(
                              QStringLiteral("SELECT CountRight FROM table_words WHERE id = %1").arg(quiz.m_strWordId)))
                          .toInt(),
                before.toInt() + 1);
            quiz.ResetQuiz();
        }
        EXPECT_TRUE(tosses.empty()) << "the coin is tossed once a question, and only for both ways";
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, QuizDirectionTest,
    testing::Values(DirectionCase { "word_to_meaning", QuizDirection::WordToMeaning, {}, { false, false } },
        DirectionCase { "meaning_to_word", QuizDirection::MeaningToWord, {}, { true, true } },
        DirectionCase { "both", QuizDirection::Both, { true, false, false, true }, { true, false, false, true } }));

// Both ways with the quiz's own coin: each way comes up.
TEST_F(LearningModeTest, BothWaysAtRandomAsksEach)
{
    m_quiz.SetDirection(QuizDirection::Both);
    bool seen[2] = { false, false };
    for (int i = 0; i < 200 && !(seen[0] && seen[1]); ++i) {
        ASSERT_EQ(m_quiz.SelectQuestion(m_db, 0), DrawOutcome::Asked);
        seen[m_quiz.Question().reversed] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1]);
}

} // namespace
