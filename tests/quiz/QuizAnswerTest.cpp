#include "store/StoreTestSupport.h"

#include "quiz/Quiz.h"

#include <cstdint>
#include <vector>

namespace {

// Every answer the quiz reports.
class AnswerRecorder : public AnswerListener {
public:
    void OnAnswer(const QuizAnswer& answer) override { m_answers.push_back(answer); }
    std::vector<QuizAnswer> m_answers;
};

enum class Step {
    Right, // the button at the right position
    Wrong, // the next one after it
    OtherWrong, // the one after that
    Reset, // ResetQuiz, as the window's end of a quiz or the trainer's Next does
};

struct AnswerCase {
    const char* name;
    QuizPurpose purpose;
    std::vector<Step> steps;
    std::vector<Verdict> verdicts; // one for each answer step
    int scoreChange; // of the asked word; the others keep 0
    bool answered; // m_bAnswered at the end
};

std::ostream& operator<<(std::ostream& out, const AnswerCase& c)
{
    return out << c.name;
}

class QuizAnswerTest : public WordBaseTest, public ::testing::WithParamInterface<AnswerCase> {
protected:
    void SetUp() override
    {
        WordBaseTest::SetUp();
        for (const char* word : { "one", "two", "three" })
            ASSERT_TRUE(AddWord(word, QStringLiteral("m-") + word));
    }

    // Scores by id.
    QMap<QString, int> Scores() const
    {
        ResultTable rows;
        QMap<QString, int> scores;
        if (QuerySql(m_db, QStringLiteral("SELECT id, CountRight FROM table_words"), 2, rows))
            for (const ResultRow& row : rows)
                scores.insert(row.value(0), row.value(1).toInt());
        return scores;
    }
};

TEST_P(QuizAnswerTest, VerdictScoreAndAnsweredFlag)
{
    const AnswerCase& c = GetParam();
    // At this second the draw puts the asked word at position 2 of three.
    Quiz quiz(c.purpose, nullptr, [] { return std::int64_t { 1000000000 }; });
    AnswerRecorder recorder;
    quiz.SetAnswerListener(&recorder);
    ASSERT_EQ(quiz.SelectQuestion(m_db, 0), DrawOutcome::Asked);
    ASSERT_EQ(quiz.m_nRightIndex, 2);
    const QString asked = quiz.m_strWordId;

    std::vector<Verdict> verdicts;
    std::vector<QuizAnswer> expectedAnswers;
    for (Step step : c.steps) {
        if (step == Step::Reset) {
            quiz.ResetQuiz();
            EXPECT_FALSE(quiz.m_bAnswered);
            continue;
        }
        const int index = (2 + static_cast<int>(step)) % 3;
        const Verdict verdict = quiz.Answer(m_db, index);
        verdicts.push_back(verdict);
        if (verdict != Verdict::Ignored)
            expectedAnswers.push_back({ c.purpose, asked, index, 2, verdict == Verdict::Right });
    }
    EXPECT_EQ(verdicts, c.verdicts);
    EXPECT_EQ(quiz.m_bAnswered, c.answered);

    const QMap<QString, int> scores = Scores();
    ASSERT_EQ(scores.size(), 3);
    for (auto it = scores.begin(); it != scores.end(); ++it)
        EXPECT_EQ(it.value(), it.key() == asked ? c.scoreChange : 0) << "id " << it.key().toStdString();

    // The listener hears each answer taken, and no ignored one.
    ASSERT_EQ(recorder.m_answers.size(), expectedAnswers.size());
    for (std::size_t i = 0; i < expectedAnswers.size(); ++i) {
        const QuizAnswer& heard = recorder.m_answers[i];
        const QuizAnswer& expected = expectedAnswers[i];
        EXPECT_EQ(heard.purpose, expected.purpose);
        EXPECT_EQ(heard.wordId, expected.wordId);
        EXPECT_EQ(heard.index, expected.index);
        EXPECT_EQ(heard.rightIndex, expected.rightIndex);
        EXPECT_EQ(heard.right, expected.right);
    }
}

constexpr auto kReminder = QuizPurpose::Reminder;
constexpr auto kPractice = QuizPurpose::Practice;
using S = Step;
using V = Verdict;

INSTANTIATE_TEST_SUITE_P(Cases, QuizAnswerTest,
    ::testing::Values(AnswerCase { "ReminderRight", kReminder, { S::Right }, { V::Right }, 1, false },
        AnswerCase { "ReminderWrong", kReminder, { S::Wrong }, { V::Wrong }, -1, true },
        AnswerCase { "ReminderOtherWrong", kReminder, { S::OtherWrong }, { V::Wrong }, -1, true },
        // After a wrong answer the right button stays enabled; a click on it changes nothing.
        AnswerCase { "ReminderWrongThenRight", kReminder, { S::Wrong, S::Right }, { V::Wrong, V::Ignored }, -1, true },
        AnswerCase { "ReminderRightThenWrong", kReminder, { S::Right, S::Wrong }, { V::Right, V::Ignored }, 1, false },
        AnswerCase { "ReminderRightTwice", kReminder, { S::Right, S::Right }, { V::Right, V::Ignored }, 1, false },
        // Once reset, the same question counts again: the score has no lower bound.
        AnswerCase { "ReminderWrongResetWrong", kReminder, { S::Wrong, S::Reset, S::OtherWrong },
            { V::Wrong, V::Wrong }, -2, true },
        AnswerCase {
            "ReminderRightResetRight", kReminder, { S::Right, S::Reset, S::Right }, { V::Right, V::Right }, 2, false },
        AnswerCase { "PracticeRight", kPractice, { S::Right }, { V::Right }, 0, false },
        AnswerCase { "PracticeWrong", kPractice, { S::Wrong }, { V::Wrong }, 0, true },
        AnswerCase { "PracticeWrongThenRight", kPractice, { S::Wrong, S::Right }, { V::Wrong, V::Ignored }, 0, true },
        AnswerCase {
            "PracticeWrongResetRight", kPractice, { S::Wrong, S::Reset, S::Right }, { V::Wrong, V::Right }, 0, false }),
    [](const ::testing::TestParamInfo<AnswerCase>& param) { return std::string(param.param.name); });

TEST_F(QuizAnswerTest, AnswerBeforeAnyQuestionIsWrongAndScoresNoWord)
{
    Quiz quiz(QuizPurpose::Reminder);
    EXPECT_EQ(quiz.Answer(m_db, 0), Verdict::Wrong);
    for (int score : Scores())
        EXPECT_EQ(score, 0);
}

TEST_F(QuizAnswerTest, NoConnectionStillGivesTheVerdict)
{
    Quiz quiz(QuizPurpose::Reminder);
    quiz.m_nRightIndex = 1;
    quiz.m_strWordId = QStringLiteral("1");
    EXPECT_EQ(quiz.Answer(nullptr, 1), Verdict::Right);
    EXPECT_EQ(Scores().value(QStringLiteral("1")), 0);
}

} // namespace
