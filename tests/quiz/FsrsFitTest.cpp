// The fit: it recovers the parameters of a log made by the model itself with parameters other than
// the defaults, keeps the defaults on logs it cannot use, and survives hostile logs.

#include "store/StoreTestSupport.h"

#include "quiz/FsrsFit.h"
#include "quiz/MemoryDraw.h"
#include "quiz/Recall.h"
#include "store/AnswerTable.h"
#include "store/MemoryTable.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <cmath>
#include <optional>
#include <random>
#include <vector>

namespace {

constexpr std::int64_t kStart = 1700000000;
constexpr std::int64_t kDay = 86400;

// A log as the model says it comes: each word met, then asked at random gaps (minutes to ten days),
// right with probability R + (1 - R) / 3, its state moving by the multiple-choice rule.
std::vector<ReminderAnswer> SimulatedLog(const fsrs::Parameters& truth, int words, int answersPerWord, unsigned seed)
{
    const fsrs::Model model(truth);
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> uniform(0, 1);
    std::vector<ReminderAnswer> log;
    for (int w = 1; w <= words; ++w) {
        recall::Memory memory;
        std::int64_t t = kStart + static_cast<std::int64_t>(uniform(random) * 30 * kDay);
        for (int i = 0; i < answersPerWord; ++i) {
            const bool right = uniform(random) < recall::ChanceRight(recall::RecallAt(model, memory, t), 3);
            log.push_back({ w, t, right });
            memory.state = recall::AfterAnswer(model, memory, t, right);
            memory.reviewed = t;
            // Gaps from a few minutes to ten days, longer ones rarer.
            t += static_cast<std::int64_t>(std::exp(uniform(random) * std::log(10.0 * kDay / 300)) * 300);
        }
    }
    return log;
}

TEST(FsrsFit, RecoversTheParametersOfASimulatedLog)
{
    fsrs::Parameters truth = fsrs::kDefaultParameters;
    truth[0] = 0.6; // first stability: 0.212 by default
    truth[8] = 1.4; // growth after a recall: 1.8722
    truth[20] = 0.35; // decay: 0.1542
    // 30,400 predicted answers: with a tenth of them the prior still holds the first stability and the
    // decay, which trade against each other, a quarter of the way back toward the defaults.
    const std::vector<ReminderAnswer> log = SimulatedLog(truth, 1600, 20, 7);

    const FitResult fit = FitParameters(log);
    ASSERT_TRUE(fit.fitted);
    EXPECT_EQ(fit.answers, 1600 * 19);
    EXPECT_LT(fit.logLossAfter, fit.logLossBefore);
    // Within 35 % (e^0.3) of the truth, where the defaults are 1.3 to 2.8 times off.
    for (const std::size_t i : { 0u, 8u, 20u })
        EXPECT_LT(std::abs(std::log(fit.parameters[i] / truth[i])), 0.3)
            << "w" << i << " fitted " << fit.parameters[i] << ", truth " << truth[i];
    // The truth explains the log at least as well as the fit, which is within 1 % of it.
    int n = 0;
    double truthLoss = 0;
    for (const Prediction& p : Predict(truth, log)) {
        truthLoss -= std::log(p.wasRight ? p.right : 1 - p.right);
        ++n;
    }
    EXPECT_LT(fit.logLossAfter, truthLoss / n * 1.01);
}

TEST(FsrsFit, KeepsTheDefaultsOnLogsItCannotUse)
{
    // Too few answers: below the threshold of answers the model could predict.
    const std::vector<ReminderAnswer> small = SimulatedLog(fsrs::kDefaultParameters, 100, 3, 1);
    const FitResult tooFew = FitParameters(small);
    EXPECT_FALSE(tooFew.fitted);
    EXPECT_EQ(tooFew.parameters, fsrs::kDefaultParameters);
    // Every answer a first meeting: nothing to predict.
    std::vector<ReminderAnswer> firsts;
    for (int w = 1; w <= 1000; ++w)
        firsts.push_back({ w, kStart + w, true });
    EXPECT_FALSE(FitParameters(firsts).fitted);
    // A million answers to one word count only as its first ones.
    std::vector<ReminderAnswer> oneWord;
    for (int i = 0; i < 1000000; ++i)
        oneWord.push_back({ 1, kStart + i * 60, i % 2 == 0 });
    const FitResult flooded = FitParameters(oneWord);
    EXPECT_FALSE(flooded.fitted);
    EXPECT_EQ(flooded.answers, kFitAnswersPerWord - 1);
}

class FsrsFitterTest : public WordBaseTest {
protected:
    // Answers are gathered and written in a few statements: one transaction each would take long.
    void Log(qint64 word, std::int64_t time, bool right, bool practice = false)
    {
        m_pending << QStringLiteral("(%1,%2,%3,%4)").arg(time).arg(word).arg(right ? 1 : 0).arg(practice ? 1 : 0);
        if (m_pending.size() >= 500)
            Flush();
    }
    void Flush()
    {
        if (m_pending.isEmpty())
            return;
        const QByteArray sql
            = "INSERT INTO table_answers(Time,WordId,Right,Practice) VALUES " + m_pending.join(u',').toLatin1();
        ASSERT_TRUE(RawExec(m_db, sql.constData()));
        m_pending.clear();
    }
    QStringList m_pending;
    std::int64_t Utc(std::int64_t t) { return t - t % kDay; }
};

// A hostile log: answers from the future, answers to words deleted or never there, practice answers,
// and a word answered ten thousand times. The fit neither hangs nor crashes, and keeps the defaults,
// since what is left is too little; a good log then fits, once a day.
TEST_F(FsrsFitterTest, HostileLogKeepsTheDefaultsAndAGoodOneFitsOnceADay)
{
    for (int i = 1; i <= 20; ++i)
        ASSERT_TRUE(AddWord(QStringLiteral("w%1").arg(i), QStringLiteral("m%1").arg(i)));
    const std::int64_t now = kStart + 40 * kDay;
    for (int i = 0; i < 10000; ++i)
        Log(1, kStart + i * 97, i % 3 != 0);
    for (int i = 0; i < 2000; ++i) {
        Log(2 + i % 5, now + 3600 + i, true); // the future
        Log(100000 + i, kStart + i * 60, i % 2 == 0); // no such word
        Log(7 + i % 5, kStart + i * 60, i % 2 == 0, true); // practice
    }
    Flush();

    FsrsFitter fitter;
    fitter.SetDayStart([this](std::int64_t t) { return Utc(t); });
    // The mode begins: its starting states are given, and the log found too poor to fit.
    EXPECT_FALSE(fitter.FitIfDue(m_db, now));
    const std::optional<MemoryModelRow> kept = MemoryModel(m_db);
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->seeded);
    ASSERT_TRUE(kept);
    EXPECT_EQ(ParseParameters(kept->parameters), fsrs::kDefaultParameters);
    EXPECT_EQ(kept->fittedAt, now);

    // A usable log of the other words: fitted the next day, not again the same day.
    std::vector<ReminderAnswer> good;
    fsrs::Parameters truth = fsrs::kDefaultParameters;
    truth[20] = 0.4;
    for (const ReminderAnswer& answer : [&] {
             std::vector<ReminderAnswer> log = SimulatedLog(truth, 19, 70, 3);
             return log;
         }())
        Log(answer.wordId + 1, kStart + (answer.time - kStart) / 20, answer.right); // within the 40 days
    Flush();
    const std::int64_t tomorrow = now + kDay;
    EXPECT_TRUE(fitter.FitIfDue(m_db, tomorrow));
    const std::optional<MemoryModelRow> fitted = MemoryModel(m_db);
    ASSERT_TRUE(fitted);
    EXPECT_NE(ParseParameters(fitted->parameters), fsrs::kDefaultParameters);
    EXPECT_FALSE(fitter.FitIfDue(m_db, tomorrow + 3600));
    // The words answered got their states from the log with the new parameters.
    EXPECT_TRUE(WordMemory(m_db, 2));
}

// The fit off the calling thread: the log read through the reading connection, the parameters
// written through the shared one, and the completion delivered on the context's thread.
TEST_F(FsrsFitterTest, FitsOnAThreadOfItsOwn)
{
    for (int i = 1; i <= 20; ++i)
        ASSERT_TRUE(AddWord(QStringLiteral("w%1").arg(i), QStringLiteral("m%1").arg(i)));
    fsrs::Parameters truth = fsrs::kDefaultParameters;
    truth[0] = 0.8;
    for (const ReminderAnswer& answer : SimulatedLog(truth, 20, 70, 5))
        Log(answer.wordId, kStart + (answer.time - kStart) / 20, answer.right);
    Flush();
    const std::int64_t now = kStart + 40 * kDay;

    int argc = 1;
    char name[] = "test_memory";
    char* argv[] = { name, nullptr };
    QCoreApplication app(argc, argv);
    QObject context;
    std::optional<bool> result;
    const Qt::HANDLE caller = QThread::currentThreadId();
    Qt::HANDLE calledOn = nullptr;
    FsrsFitter fitter;
    fitter.StartIfDue(m_db, now, &context, [&](bool fitted) {
        result = fitted;
        calledOn = QThread::currentThreadId();
    });
    while (!result)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    EXPECT_TRUE(*result);
    EXPECT_EQ(calledOn, caller);
    EXPECT_FALSE(fitter.Running());
    EXPECT_NE(ParseParameters(MemoryModel(m_db)->parameters), fsrs::kDefaultParameters);
}

} // namespace
