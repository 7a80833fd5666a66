// The draw of learning mode 2 on a word file, with the quiz's clock: the choice rule (due words
// against new ones, the daily allowance, no quick repeat), answers moving the memory, the starting
// states when the mode begins, and the memory going with its word.

#include "store/StoreTestSupport.h"

#include "quiz/AnswerLog.h"
#include "quiz/FsrsFit.h"
#include "quiz/MemoryDraw.h"
#include "quiz/MemoryFigures.h"
#include "quiz/Quiz.h"
#include "quiz/Recall.h"
#include "store/AnswerTable.h"
#include "store/MemoryTable.h"
#include "store/ProgressTable.h"

#include <cmath>
#include <functional>
#include <future>
#include <optional>
#include <vector>

namespace {

constexpr std::int64_t kDay = 86400;
constexpr std::int64_t kMidnight = 1700006400; // 15 November 2023, 00:00 UTC
constexpr std::int64_t kMorning = kMidnight + 8 * 3600;

std::int64_t UtcDayStart(std::int64_t t)
{
    return t - t % kDay;
}

class MemoryDrawTest : public WordBaseTest {
protected:
    void SetUp() override
    {
        WordBaseTest::SetUp();
        m_options.dayStart = &UtcDayStart;
        m_quiz.SetAnswerListener(&m_log);
    }
    void AddWords(int count)
    {
        for (int i = 0; i < count; ++i) {
            const QString n = QString::number(++m_nWords);
            ASSERT_TRUE(AddWord(QStringLiteral("w") + n, QStringLiteral("m") + n));
        }
    }
    // A word's memory as if answered at reviewed (right at rightAt, 0 for a wrong last answer).
    void Remember(qint64 id, double stability, std::int64_t reviewed, std::int64_t rightAt = 0)
    {
        const fsrs::Model model;
        ASSERT_TRUE(SaveWordMemory(m_db,
            { id, stability, 5, reviewed, DueSecond(model, { stability, 5 }, reviewed, 0.9), rightAt }, reviewed));
    }

    // One reminder at the second: the asked word's id (none when nothing is asked), answered right
    // or wrong through the quiz.
    std::optional<qint64> Ask(std::int64_t at, bool right = true)
    {
        m_clock = at;
        if (m_quiz.SelectQuestion(m_db, 5) != DrawOutcome::Asked)
            return std::nullopt;
        const int index = right ? m_quiz.m_nRightIndex : (m_quiz.m_nRightIndex + 1) % int(m_quiz.m_result.size());
        m_quiz.Answer(m_db, index);
        m_quiz.ResetQuiz();
        return m_quiz.m_strWordId.toLongLong();
    }
    // The mode begins: the memory's upkeep gives the starting states (the reminder has it done on
    // the fitter's thread).
    void UseMode()
    {
        ASSERT_TRUE(MaintainMemory(m_db, m_clock, m_options.retention, false));
        m_quiz.SetMemoryOptions(m_options);
        m_quiz.SetLearningMode(LearningMode::ExpectedRecall);
    }

    int m_nWords = 0;
    MemoryOptions m_options;
    std::int64_t m_clock = kMorning;
    // The reminder's answers reach the log, as the reminder's own quiz logs them.
    AnswerLog m_log { [this] { return m_db; }, [this] { return m_clock; } };
    Quiz m_quiz { QuizPurpose::Reminder, nullptr, [this] { return m_clock; } };
};

// A reminder's choice through a day and the next: new words first while today's allowance lasts
// (a first meeting gains more than a review), in the order they were added; then the word with the
// best expected gain; never a word answered right within the hour; the allowance anew the next day.
TEST_F(MemoryDrawTest, ChoiceThroughTwoDays)
{
    AddWords(5);
    m_options.newPerDay = 2;
    UseMode();
    struct Step {
        std::int64_t at;
        bool right;
        std::optional<qint64> asked;
    };
    const Step steps[] = {
        { kMorning, true, 1 }, // new, in id order
        { kMorning + 20 * 60, false, 2 }, // new; answered wrong
        { kMorning + 40 * 60, true, 2 }, // the allowance is used up: 1 was right 40 minutes ago, 2 was wrong
        { kMorning + 50 * 60, true, std::nullopt }, // both answered right within the hour: nothing to ask
        { kMorning + 61 * 60, true, 1 }, // 1's hour is over, 2's is not
        { kMidnight + kDay + 8 * 3600, true, 3 }, // a new day: new words again
        { kMidnight + kDay + 8 * 3600 + 60, true, 4 },
    };
    for (const Step& step : steps)
        EXPECT_EQ(Ask(step.at, step.right), step.asked) << "at " << (step.at - kMidnight) / 60 << " min";
    // The trainer's own draw: nothing it answers moves the memory.
    Quiz trainer(QuizPurpose::Practice, nullptr, [] { return kMorning + 2 * kDay; });
    const std::optional<MemoryRow> before = WordMemory(m_db, 1);
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(trainer.SelectQuestion(m_db, -1), DrawOutcome::Asked);
        trainer.Answer(m_db, trainer.m_nRightIndex);
        trainer.ResetQuiz();
    }
    EXPECT_EQ(WordMemory(m_db, 1), before);
    EXPECT_EQ(WordMemory(m_db, 5), std::nullopt);
}

// With no allowance left, a due word is asked, the one with the best gain; a word not yet due is
// asked early only when nothing is due, and never within the hour after a right answer.
TEST_F(MemoryDrawTest, DueAgainstNewAndNoQuickRepeat)
{
    AddWords(4);
    const std::int64_t now = kMorning + 10 * kDay;
    Remember(1, 2, now - 30 * kDay); // long overdue: recall fell from 0.9 to about 0.6
    Remember(2, 30, now - 5 * kDay); // strong, not due
    Remember(3, 0.5, now - 5 * 60, now - 5 * 60); // weak, due, but answered right five minutes ago
    m_options.newPerDay = 0; // no new word (4) today
    UseMode();
    EXPECT_EQ(Ask(now), 1);
    // 1 answered right: not again within the hour; 3 neither; 2 is early but the only one left.
    EXPECT_EQ(Ask(now + 60), 2);
    EXPECT_EQ(Ask(now + 120), std::nullopt);
    EXPECT_EQ(Ask(now + 56 * 60), 3);
    // With an allowance, the new word comes before any of them.
    m_options.newPerDay = 1;
    m_quiz.SetMemoryOptions(m_options);
    EXPECT_EQ(Ask(now + 2 * kDay), 4);
}

// While the learner answers right less often than the model expects (10 % or more, over the latest
// answers of words met before), new words wait for the words in play: one only while fewer of them
// are due within a day than the reminders answered in the last day. A model that predicts well,
// or a load within that pace, lets new words come as the allowance says.
TEST_F(MemoryDrawTest, NewWordsWaitForTheWordsInPlayWhileTheModelOverratesTheLearner)
{
    AddWords(6);
    m_options.newPerDay = 10;
    UseMode();
    const std::int64_t now = kMorning + 3 * kDay;
    // Words 1 to 3 were met yesterday and are due within the day (not yet): asked only early.
    for (const qint64 id : { 1, 2, 3 })
        ASSERT_TRUE(SaveWordMemory(m_db, { id, 1, 5, now - kDay + 3600 * id, now + 3600 * id, 0 }, now - kDay));
    // Three reminders answered in the last day, one the day before.
    for (const std::int64_t at : { now - 2 * kDay, now - 20 * 3600, now - 10 * 3600, now - 3600 })
        ASSERT_TRUE(LogAnswer(m_db, { at, 1, true, false }));
    const auto calibration = [this](double answers, double right, double expected) {
        ASSERT_TRUE(RawExec(m_db, "DELETE FROM table_memory_calibration"));
        ASSERT_TRUE(ExecSql(m_db, QStringLiteral("INSERT INTO table_memory_calibration VALUES(1,?,?,?)"),
            { QString::number(answers), QString::number(right), QString::number(expected) }));
    };
    const auto asked = [this](std::int64_t at) {
        MemoryDraw draw(m_options, 1);
        return draw.AskedWord(m_db, at);
    };
    struct Case {
        double answers, right, expected;
        bool newWord;
    };
    const Case cases[] = {
        { 30, 10, 25, false }, // overrated: three due within a day, three answered in it
        { 30, 22, 25, false }, // 22 < 25 less a tenth
        { 30, 23, 25, true }, // as good as expected
        { 19, 5, 19, true }, // too few answers to tell
    };
    for (const Case& c : cases) {
        calibration(c.answers, c.right, c.expected);
        const std::optional<qint64> word = asked(now);
        ASSERT_TRUE(word);
        // Else not a new word: one of those in play, asked early.
        if (c.newWord)
            EXPECT_EQ(*word, 4) << c.answers << " " << c.right << " " << c.expected;
        else
            EXPECT_LE(*word, 3) << c.answers << " " << c.right << " " << c.expected;
    }
    // Overrated, but word 3 now waits for more than a day: two due, within the pace.
    calibration(30, 10, 25);
    ASSERT_TRUE(SaveWordMemory(m_db, { 3, 9, 5, now - 3600, now + 9 * kDay, 0 }, now - kDay));
    EXPECT_EQ(asked(now), 4);
    // The answers of words met before feed the calibration: a wrong one the model expected right.
    ASSERT_TRUE(RawExec(m_db, "DELETE FROM table_memory_calibration"));
    m_options.newPerDay = 0;
    m_quiz.SetMemoryOptions(m_options);
    const std::optional<qint64> met = Ask(now + 2 * kDay, false);
    ASSERT_TRUE(met);
    EXPECT_LE(*met, 3);
    const std::optional<MemoryCalibration> fed = ReadMemoryCalibration(m_db);
    ASSERT_TRUE(fed);
    EXPECT_DOUBLE_EQ(fed->answers, 1);
    EXPECT_DOUBLE_EQ(fed->right, 0);
    EXPECT_GT(fed->expected, 0.5);
}

// An answer moves the asked word's memory by the multiple-choice rule and schedules it in whole
// days; the score moves as in every mode; deleting the word takes its memory along.
TEST_F(MemoryDrawTest, AnswersMoveTheMemoryAndDeletingTheWordRemovesIt)
{
    AddWords(3);
    UseMode();
    // Word 2's memory counts in the same six hours and band as word 1's will, before and after.
    Remember(2, 0.212, kMorning);
    Remember(3, 3, kMorning + kDay);
    ASSERT_EQ(Ask(kMorning, true), 1);
    const std::optional<MemoryRow> first = WordMemory(m_db, 1);
    ASSERT_TRUE(first);
    // A first meeting is a lapse whatever the answer: stability w0, due a day later (the interval
    // rounds up to one whole day).
    EXPECT_DOUBLE_EQ(first->stability, 0.212);
    EXPECT_DOUBLE_EQ(first->difficulty, 6.4133);
    EXPECT_EQ(first->reviewed, kMorning);
    EXPECT_EQ(first->due, kMorning + kDay);
    EXPECT_EQ(first->rightAt, kMorning);
    EXPECT_EQ(RawScalar(m_db, "SELECT CountRight FROM table_words WHERE id = 1"), "1");
    // A later write moves word 1 into the count of word 3's six hours and band.
    Remember(1, 3, kMorning + kDay);
    const std::optional<MemoryRow> second = WordMemory(m_db, 1);
    ASSERT_TRUE(second);
    EXPECT_DOUBLE_EQ(second->stability, 3);
    EXPECT_EQ(
        RawScalar(m_db, "SELECT group_concat(Words) FROM (SELECT Words FROM table_memory_sums ORDER BY Block)"), "1,2");
    ASSERT_TRUE(DeleteWords(m_db, std::vector<qint64> { 1 }));
    EXPECT_EQ(WordMemory(m_db, 1), std::nullopt);
    EXPECT_EQ(RawScalar(m_db, "SELECT count(*) FROM table_memory"), "2");
    EXPECT_EQ(
        RawScalar(m_db, "SELECT group_concat(Words) FROM (SELECT Words FROM table_memory_sums ORDER BY Block)"), "1,1");
}

// An answer's change may wait for the file and run after the draw has put up the next question: it
// moves the word's memory as the question answered stood, with that question's candidates.
TEST_F(MemoryDrawTest, AnAnswerWrittenLaterKeepsItsQuestionsCandidates)
{
    AddWords(3);
    UseMode();
    // Every word met before, word 1 the most overdue.
    Remember(1, 3, kMorning - 6 * kDay, kMorning - 6 * kDay);
    Remember(2, 30, kMorning);
    Remember(3, 30, kMorning);
    const std::optional<MemoryRow> before = WordMemory(m_db, 1);
    ASSERT_TRUE(before);

    MemoryDraw draw(m_options, 1);
    ResultTable rows;
    int rightIndex = -1;
    ASSERT_TRUE(draw.Draw(m_db, DrawRequest { 5, kMorning + 3600 }, rows, rightIndex));
    ASSERT_EQ(rows.size(), 3);
    ASSERT_EQ(rows[rightIndex].last(), QStringLiteral("1"));
    const std::function<void(CDatabase*)> record = draw.AnswerRecord(1, true, kMorning + 3600);
    // The next question has two candidates.
    ASSERT_TRUE(DeleteWords(m_db, std::vector<qint64> { 3 }));
    ASSERT_TRUE(draw.Draw(m_db, DrawRequest { 5, kMorning + 7200 }, rows, rightIndex));
    ASSERT_EQ(rows.size(), 2);
    record(m_db);

    const recall::Memory memory { { before->stability, before->difficulty }, before->reviewed };
    const double ofThree = recall::AfterAnswer(fsrs::Model(), memory, kMorning + 3600, true, 3).stability;
    const double ofTwo = recall::AfterAnswer(fsrs::Model(), memory, kMorning + 3600, true, 2).stability;
    ASSERT_GT(std::abs(ofThree - ofTwo), 1e-3);
    const std::optional<MemoryRow> after = WordMemory(m_db, 1);
    ASSERT_TRUE(after);
    // The file keeps the stability to 15 digits.
    EXPECT_NEAR(after->stability, ofThree, 1e-9 * ofThree);
}

// The starting states when the mode begins on a file used in the other modes: the log first, then
// boxes (and so KVTML grades, which the import puts in boxes), then scores; other words stay new.
TEST_F(MemoryDrawTest, StartingStatesFromTheLogBoxesAndScores)
{
    AddWords(6);
    const std::int64_t now = kMorning + 20 * kDay;
    const std::int64_t due = now - 3600;
    ASSERT_TRUE(SetWordProgress(m_db, 1, 3, due)); // box 3: three days
    ASSERT_TRUE(SetWordProgress(m_db, 2, kLearnedBox, now - 10 * kDay)); // learned ten days ago
    ASSERT_TRUE(RawExec(m_db, "UPDATE table_words SET CountRight = 4 WHERE id = 3")); // a score, nothing else
    // Word 4: right, then wrong ten minutes later (the log); word 5 as well, though in box 2.
    for (const qint64 id : { 4, 5 }) {
        ASSERT_TRUE(LogAnswer(m_db, { now - 2 * kDay, id, true, false }));
        ASSERT_TRUE(LogAnswer(m_db, { now - 2 * kDay + 600, id, false, false }));
        ASSERT_TRUE(LogAnswer(m_db, { now - kDay, id, true, true })); // practice: not the model's
    }
    ASSERT_TRUE(SetWordProgress(m_db, 5, 2, now + kDay));
    // Word 6 is new.

    ASSERT_TRUE(MaintainMemory(m_db, now, 0.9, false));
    const double goodDifficulty = 6.4133 - std::exp(2 * 0.8334) + 1; // a first recall's
    const std::optional<MemoryRow> box = WordMemory(m_db, 1);
    ASSERT_TRUE(box);
    EXPECT_DOUBLE_EQ(box->stability, 3);
    EXPECT_NEAR(box->difficulty, goodDifficulty, 1e-9);
    EXPECT_EQ(box->reviewed, due - 3 * kDay);
    EXPECT_EQ(box->due, due);
    const std::optional<MemoryRow> learned = WordMemory(m_db, 2);
    ASSERT_TRUE(learned);
    EXPECT_DOUBLE_EQ(learned->stability, 120);
    EXPECT_EQ(learned->reviewed, now - 10 * kDay);
    const std::optional<MemoryRow> scored = WordMemory(m_db, 3);
    ASSERT_TRUE(scored);
    EXPECT_DOUBLE_EQ(scored->stability, 7); // as in box 4
    EXPECT_EQ(scored->reviewed, now);
    // The log: a first meeting (0.212, 6.4133), then a lapse the same day: S S^-w19 e^(w17 (w18 - 2)),
    // and the difficulty after Again.
    const double lapse = 0.212 * std::pow(0.212, -0.0658) * std::exp(0.5425 * (0.0912 - 2));
    const double easy = 6.4133 - std::exp(3 * 0.8334) + 1;
    const double difficulty = 0.001 * easy + 0.999 * (6.4133 + 2 * 3.0194 * (10 - 6.4133) / 9);
    for (const qint64 id : { 4, 5 }) {
        const std::optional<MemoryRow> logged = WordMemory(m_db, id);
        ASSERT_TRUE(logged) << id;
        EXPECT_NEAR(logged->stability, lapse, 1e-9) << id;
        EXPECT_NEAR(logged->difficulty, difficulty, 1e-9) << id;
        EXPECT_EQ(logged->reviewed, now - 2 * kDay + 600) << id;
        EXPECT_EQ(logged->rightAt, 0) << id;
    }
    EXPECT_EQ(WordMemory(m_db, 6), std::nullopt);
    // Given once: a later start of the mode changes nothing.
    ASSERT_TRUE(SetWordProgress(m_db, 6, 5, now));
    ASSERT_TRUE(MaintainMemory(m_db, now + 60, 0.9, true));
    EXPECT_EQ(WordMemory(m_db, 6), std::nullopt);
}

// The starting states take seconds at a million words, so the fitter's thread gives them: until they
// are given, the reminder asks at once as it always did (here held back, the work would never end
// if the question waited for it), and an answer given meanwhile moves its word on top of the state
// it then gets. A stop asked for (the program ending) leaves them to be given next time.
TEST_F(MemoryDrawTest, StartingStatesAreGivenOffTheQuestionsThread)
{
    AddWords(3);
    ASSERT_TRUE(RawExec(m_db, "UPDATE table_words SET CountRight = 3")); // as if in box 3: three days
    EXPECT_FALSE(MaintainMemory(m_db, kMorning, 0.9, false, std::nullopt, [] { return true; }));
    EXPECT_EQ(RawScalar(m_db, "SELECT count(*) FROM table_memory"), "0");
    EXPECT_EQ(RawScalar(m_db, "SELECT coalesce(max(Seeded), 0) FROM table_memory_model"), "0");

    std::promise<void> release;
    FsrsFitter fitter;
    fitter.SetDayStart(&UtcDayStart);
    fitter.SetBeforeWork([held = release.get_future().share()] { held.wait(); });
    fitter.StartIfDue(m_db, kMorning, nullptr, {}, kFitThreshold, 0.9);
    m_quiz.SetMemoryOptions(m_options);
    m_quiz.SetLearningMode(LearningMode::ExpectedRecall);
    const std::optional<qint64> asked = Ask(kMorning + 60, true);
    ASSERT_TRUE(asked);
    EXPECT_EQ(RawScalar(m_db, "SELECT count(*) FROM table_memory"), "0");
    EXPECT_EQ(RawScalar(m_db,
                  QStringLiteral("SELECT CountRight FROM table_words WHERE id = %1").arg(*asked).toUtf8().constData()),
        "4");
    release.set_value();
    fitter.Wait();

    for (qint64 id = 1; id <= 3; ++id) {
        const std::optional<MemoryRow> row = WordMemory(m_db, id);
        ASSERT_TRUE(row) << id;
        if (id == *asked) {
            // A right answer a minute after a three days' state: recalled for certain, and the same
            // day's rule leaves a recall's stability as it was (never less); not a first meeting (0.212).
            EXPECT_EQ(row->reviewed, kMorning + 60);
            EXPECT_EQ(row->rightAt, kMorning + 60);
            EXPECT_NEAR(row->stability, 3, 1e-3);
        } else {
            EXPECT_EQ(row->reviewed, kMorning) << id;
            EXPECT_DOUBLE_EQ(row->stability, 3) << id;
        }
    }
    // From now on each answer moves its word as it is given.
    const std::optional<qint64> next = Ask(kMorning + 120, false);
    ASSERT_TRUE(next);
    EXPECT_NE(*next, *asked); // answered right a minute ago
    const std::optional<MemoryRow> moved = WordMemory(m_db, *next);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->reviewed, kMorning + 120);
    EXPECT_EQ(moved->rightAt, 0);
}

// What the statistics show: the expected words recalled now and in a week, and the words due today.
TEST_F(MemoryDrawTest, Figures)
{
    AddWords(4);
    const std::int64_t now = kMorning;
    const std::int64_t endOfToday = kMidnight + kDay;
    Remember(1, 1, now - kDay); // recall 0.9 now, due now
    Remember(2, 10, now); // recall 1 now
    Remember(3, 2, now - 3 * kDay); // overdue
    // 4 never met: nothing.
    const auto r = [](double days, double s) { return std::pow(1 + 0.9803464944 * days / s, -0.1542); };
    // Words are counted by six hours of their last answer and by bands of stability: within 2 %.
    const auto expectFigures = [&](double recalledNow, double inAWeek, std::int64_t due) {
        const MemoryFigures figures = GatherMemoryFigures(m_db, now, endOfToday);
        EXPECT_NEAR(figures.recalledNow, recalledNow, 0.02 * recalledNow);
        EXPECT_NEAR(figures.recalledInAWeek, inAWeek, 0.02 * inAWeek);
        EXPECT_EQ(figures.dueToday, due);
    };
    expectFigures(0.9 + 1 + r(3, 2), r(8, 1) + r(7, 10) + r(10, 2), 2); // 1 (due at 08:00) and 3
    // An answer moves its word from one count to another: 1 now strong, answered an hour ago.
    Remember(1, 40, now - 3600);
    expectFigures(r(1.0 / 24, 40) + 1 + r(3, 2), r(7 + 1.0 / 24, 40) + r(7, 10) + r(10, 2), 1);
    // Deleting words takes them out of every figure.
    ASSERT_TRUE(DeleteWords(m_db, std::vector<qint64> { 1, 3 }));
    expectFigures(1, r(7, 10), 0);
    EXPECT_EQ(RawScalar(m_db, "SELECT total(Words) FROM table_memory_sums"), "1.0");
}

} // namespace
