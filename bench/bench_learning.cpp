// The learning bench: simulated learners answer the reminder's questions through the program's own
// quiz (draw, answer, score, progress, answer log) on a word file of their own, with the quiz's clock
// set to each reminder's moment. Reminders come between 08:00 and 22:00 (UTC) at the schedule's
// random intervals; three buttons; a learner who does not recall the word guesses, then sees the
// right meaning. Every policy meets the same moments and the same learner (paired).
//
// Prints, for each policy, learner family, vocabulary, length and reminders a day (means over the
// seeds): the expected number of words recalled a week after the last day, the words recalled then
// with a probability of 0.9 or more, and the reminders that found nothing to ask.
//
// Usage: bench_learning [quick] [--seeds N] [--jobs N] [--words N] and, for mode 2, [--new N] [--retention R]
//                       [--repeat MINUTES] [--horizon DAYS] [--known-days DAYS] [--no-bonus] [--due-first]
//                       [--idle-new] [--no-fit] [--fit-after N] [--budget SHARE (0: none)] [--overrated SHARE]
//   quick: 120 and 1000 words, 30 days, 20 a day, 2 seeds.

#include "support/WordBaseFixture.h"

#include "learners/Learner.h"
#include "quiz/AnswerLog.h"
#include "quiz/FsrsFit.h"
#include "quiz/Quiz.h"
#include "store/AnswerTable.h"
#include "store/MemoryTable.h"
#include "store/ProgressTable.h"
#include "store/WordBase.h"
#include "store/WordLike.h"

#include <QDir>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using learners::Family;

constexpr std::int64_t kDay = 86400;
constexpr std::int64_t kStart = 1704067200; // 1 January 2024, 00:00 UTC
constexpr int kThreshold = 5; // NotShow as shipped
constexpr int kActiveFrom = 8, kActiveTo = 22;

struct Cell {
    Family family;
    int words;
    int days;
    int perDay;
};

struct Result {
    double expected = 0;
    double sure = 0;
    double nothing = 0;
    double asked = 0;
};

struct Settings {
    MemoryOptions memory;
    bool fit = true;
    int fitAfter = kFitThreshold;
};

// The reminder moments of the run: a first delay after 08:00, then the schedule's delay (TimerMin +
// a random number modulo the difference, in minutes) until 22:00, each day; 15 s of countdown after
// each answer, as the shipped settings close the window.
std::vector<std::int64_t> Moments(int days, int perDay, std::uint64_t seed)
{
    const int timerMin = perDay >= 40 ? 12 : 30;
    const int timerMax = perDay >= 40 ? 30 : 55;
    std::mt19937_64 random(seed);
    std::uniform_int_distribution<int> delay(timerMin, timerMax - 1);
    std::vector<std::int64_t> moments;
    for (int d = 0; d < days; ++d) {
        const std::int64_t dayStart = kStart + d * kDay;
        std::int64_t t = dayStart + kActiveFrom * 3600 + delay(random) * 60;
        while (t < dayStart + kActiveTo * 3600) {
            moments.push_back(t);
            t += 15 + delay(random) * 60;
        }
    }
    return moments;
}

CDatabase* OpenBenchBase(const QString& path)
{
    CDatabase* db = OpenDatabase(path, { QString::fromLatin1(kWordTableSchema) }, {},
        [](sqlite3* connection) { RegisterWordSearch(connection); });
    CreateAnswerTable(db);
    CreateProgressTables(db);
    CreateMemoryTables(db);
    return db;
}

Result Run(const Cell& cell, LearningMode mode, std::uint64_t seed, const Settings& settings, const QString& base)
{
    QTemporaryDir dir(base + QStringLiteral("/lexibell-learning-XXXXXX"));
    CDatabase* db = OpenBenchBase(dir.filePath(QStringLiteral("WordsBase.dtb")));
    if (!db) {
        std::fprintf(stderr, "cannot open a word file in %s\n", qPrintable(base));
        std::exit(1);
    }
    {
        std::vector<std::pair<QByteArray, QByteArray>> pairs;
        for (int i = 1; i <= cell.words; ++i)
            pairs.emplace_back("w" + QByteArray::number(i), "m" + QByteArray::number(i));
        AddTestWordsAtOnce(db, pairs);
    }
    // The same learner and moments for every policy of a seed.
    const std::uint64_t learnerSeed
        = seed * 1000003 + static_cast<std::uint64_t>(cell.words) * 31 + (cell.family == Family::ActR ? 0 : 17);
    std::unique_ptr<learners::Learner> learner = learners::MakeLearner(cell.family, cell.words, learnerSeed);
    std::mt19937_64 coin(learnerSeed ^ 0x5eed);
    std::uniform_real_distribution<double> uniform(0, 1);

    std::int64_t clock = kStart;
    Quiz quiz(QuizPurpose::Reminder, nullptr, [&clock] { return clock; });
    quiz.SetLearningMode(mode);
    MemoryOptions memory = settings.memory;
    memory.dayStart = [](std::int64_t t) { return t - t % kDay; };
    quiz.SetMemoryOptions(memory);
    AnswerLog log([db] { return db; }, [&clock] { return clock; });
    quiz.SetAnswerListener(&log);
    FsrsFitter fitter;

    Result result;
    std::int64_t lastDay = -1;
    for (const std::int64_t t : Moments(cell.days, cell.perDay, seed)) {
        clock = t;
        const std::int64_t day = t / kDay;
        // The reminder starts the memory's upkeep and the fit with each question, on the fitter's
        // thread; here once a day, before the day's first question.
        if (mode == LearningMode::ExpectedRecall && day != lastDay) {
            if (settings.fit)
                fitter.FitIfDue(db, t, settings.fitAfter, settings.memory.retention);
            else
                fitter.Upkeep(db, t, settings.memory.retention);
        }
        lastDay = day;
        if (quiz.SelectQuestion(db, kThreshold) != DrawOutcome::Asked) {
            ++result.nothing;
            continue;
        }
        const int word = quiz.m_strWordId.toInt() - 1;
        const bool recalled = uniform(coin) < learner->Recall(word, t);
        const int choices = static_cast<int>(quiz.m_result.size());
        const int index = recalled ? quiz.m_nRightIndex : std::uniform_int_distribution<int>(0, choices - 1)(coin);
        quiz.Answer(db, index);
        quiz.ResetQuiz();
        learner->Study(word, t, recalled);
        ++result.asked;
    }
    const std::int64_t measured = kStart + (cell.days - 1) * kDay + kActiveTo * 3600 + 7 * kDay;
    for (int w = 0; w < cell.words; ++w) {
        const double p = learner->Recall(w, measured);
        result.expected += p;
        result.sure += p >= 0.9 ? 1 : 0;
    }
    if (qEnvironmentVariableIsSet("BENCH_DEBUG")) {
        ResultTable rows;
        QuerySql(db, QStringLiteral("SELECT count(*), sum(Due > Reviewed + 86400) FROM table_memory"), 2, rows);
        std::fprintf(stderr, "%d words mode %d: memory rows %s\n", cell.words, static_cast<int>(mode),
            rows.isEmpty() ? "?" : qPrintable(rows.first().join(u' ')));
    }
    CloseDatabase(db);
    return result;
}

struct Job {
    Cell cell;
    LearningMode mode;
    std::uint64_t seed;
};

} // namespace

int main(int argc, char** argv)
{
    bool quick = false;
    int seeds = 3;
    int onlyWords = 0;
    int jobs = 1;
    Settings settings;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto next = [&] { return i + 1 < argc ? argv[++i] : "0"; };
        if (arg == "quick")
            quick = true;
        else if (arg == "--seeds")
            seeds = std::max(1, std::atoi(next()));
        else if (arg == "--words")
            onlyWords = std::atoi(next());
        else if (arg == "--known-days")
            settings.memory.knownDays = std::atoi(next());
        else if (arg == "--jobs")
            jobs = std::max(1, std::atoi(next()));
        else if (arg == "--new")
            settings.memory.newPerDay = std::atoi(next());
        else if (arg == "--retention")
            settings.memory.retention = std::atof(next());
        else if (arg == "--repeat")
            settings.memory.quickRepeatMinutes = std::atoi(next());
        else if (arg == "--horizon")
            settings.memory.horizonDays = std::atoi(next());
        else if (arg == "--overrated")
            settings.memory.overratedBy = std::atof(next());
        else if (arg == "--budget")
            settings.memory.reviewBudget = std::atof(next());
        else if (arg == "--idle-new")
            settings.memory.newWhenIdle = true;
        else if (arg == "--due-first")
            settings.memory.dueFirst = true;
        else if (arg == "--no-bonus")
            settings.memory.knownBonus = false;
        else if (arg == "--no-fit")
            settings.fit = false;
        else if (arg == "--fit-after")
            settings.fitAfter = std::atoi(next());
        else {
            std::fprintf(stderr, "unknown argument %s\n", arg.c_str());
            return 2;
        }
    }
    if (quick && seeds == 3)
        seeds = 2;
    const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();

    std::vector<Cell> cells;
    for (const Family family : { Family::ActR, Family::Fsrs }) {
        for (const int words : quick ? std::vector<int> { 120, 1000 } : std::vector<int> { 60, 120, 400, 1000 })
            for (const int days : quick ? std::vector<int> { 30 } : std::vector<int> { 30, 60 })
                for (const int perDay : quick ? std::vector<int> { 20 } : std::vector<int> { 20, 40 })
                    if (onlyWords == 0 || words == onlyWords)
                        cells.push_back({ family, words, days, perDay });
    }
    const LearningMode modes[]
        = { LearningMode::ScoreThreshold, LearningMode::SpacedRepetition, LearningMode::ExpectedRecall };
    std::vector<Job> queue;
    for (const Cell& cell : cells)
        for (const LearningMode mode : modes)
            for (int s = 1; s <= seeds; ++s)
                queue.push_back({ cell, mode, static_cast<std::uint64_t>(s) });

    std::printf("learning bench: %d seeds; mode 2 with %d new words a day, retention %.2f, no repeat within %d min "
                "after a right answer, gain at %d days%s\n\n",
        seeds, settings.memory.newPerDay, settings.memory.retention, settings.memory.quickRepeatMinutes,
        settings.memory.horizonDays,
        settings.fit ? qPrintable(QStringLiteral(", fitted from %1 answers").arg(settings.fitAfter)) : ", not fitted");
    const auto started = std::chrono::steady_clock::now();
    std::vector<Result> results(queue.size());
    std::atomic<size_t> taken { 0 };
    std::vector<std::thread> threads;
    for (int j = 0; j < jobs; ++j) {
        threads.emplace_back([&] {
            for (size_t i = taken++; i < queue.size(); i = taken++)
                results[i] = Run(queue[i].cell, queue[i].mode, queue[i].seed, settings, base);
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    // Means over the seeds, by cell and policy.
    std::map<std::tuple<int, int, int, int, int>, Result> means;
    for (size_t i = 0; i < queue.size(); ++i) {
        const Job& job = queue[i];
        Result& mean = means[{ static_cast<int>(job.cell.family), job.cell.words, job.cell.days, job.cell.perDay,
            static_cast<int>(job.mode) }];
        mean.expected += results[i].expected / seeds;
        mean.sure += results[i].sure / seeds;
        mean.nothing += results[i].nothing / seeds;
        mean.asked += results[i].asked / seeds;
    }
    std::printf("%-7s %5s %4s %4s | %-22s | %-22s | %-22s | %s\n", "family", "words", "days", "/day",
        "random: recalled, p>=.9, none", "boxes", "recall (mode 2)", "mode 2 beats both");
    int wins = 0;
    for (const Cell& cell : cells) {
        const auto at = [&](LearningMode mode) {
            return means[{ static_cast<int>(cell.family), cell.words, cell.days, cell.perDay, static_cast<int>(mode) }];
        };
        const Result r = at(LearningMode::ScoreThreshold), b = at(LearningMode::SpacedRepetition),
                     m = at(LearningMode::ExpectedRecall);
        const bool onExpected = m.expected > r.expected && m.expected > b.expected;
        const bool onSure = m.sure > r.sure && m.sure > b.sure;
        wins += onExpected && onSure;
        std::printf("%-7s %5d %4d %4d | %7.1f %6.1f %7.1f | %7.1f %6.1f %7.1f | %7.1f %6.1f %7.1f | %s %s\n",
            learners::FamilyName(cell.family), cell.words, cell.days, cell.perDay, r.expected, r.sure, r.nothing,
            b.expected, b.sure, b.nothing, m.expected, m.sure, m.nothing, onExpected ? "yes" : "NO",
            onSure ? "yes" : "NO");
    }
    std::printf("\nmode 2 beats both policies on both measures in %d of %zu cells; %.0f s on %d thread(s)\n", wins,
        cells.size(), std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), jobs);
    return 0;
}
