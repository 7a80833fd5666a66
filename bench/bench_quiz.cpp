// What drawing a reminder's question costs in a large vocabulary: spaced repetition's draw beside the
// random draw below the score threshold (ORDER BY RANDOM() over the table), on the same word file,
// and what the statistics' word count per box and an answer's box move cost.
// Usage: bench_quiz [words] [draws]; prints medians (and the slowest draw) in milliseconds, and the
// processor time of the process per draw, which a machine busy with other work changes less.
// States of the file, each made once (progress rows by one statement):
//  - new: no word has left box 0 (a vocabulary just imported);
//  - learning: a third learned, the rest in boxes 1 to 7, due from two months ago to two months on;
//  - nearly learned: 99 % learned, the rest in boxes, a few due;
//  - nothing to ask: every word learned or in a box, none due and none new.

#include "BenchClock.h"
#include "support/WordBaseFixture.h"

#include "quiz/Boxes.h"
#include "quiz/MemoryDraw.h"
#include "quiz/MemoryFigures.h"
#include "quiz/QuestionDraw.h"
#include "quiz/SpacedDraw.h"
#include "store/ProgressTable.h"
#include "store/WordBase.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <time.h>

namespace {

constexpr std::int64_t kNow = 1700000000;

void Exec(CDatabase* db, const char* sql)
{
    if (!ExecSql(db, QString::fromLatin1(sql))) {
        std::fprintf(stderr, "failed: %s\n", sql);
        std::exit(1);
    }
}

struct Figures {
    double median;
    double slowest;
    double processor; // the process's processor time per draw
};

// Draws questions one after another, the draw kept as the reminder keeps it.
Figures TimeDraws(QuestionDraw& draw, CDatabase* db, int threshold, int draws, bool* asked)
{
    std::vector<double> times;
    *asked = false;
    const double processorStart = ProcessorMilliseconds();
    for (int i = 0; i < draws; ++i) {
        ResultTable rows;
        int right = -1;
        const auto start = Clock::now();
        *asked = draw.Draw(db, DrawRequest { threshold, kNow + i }, rows, right) || *asked;
        times.push_back(MillisecondsSince(start));
    }
    return { Median(times), *std::max_element(times.begin(), times.end()),
        (ProcessorMilliseconds() - processorStart) / draws };
}

} // namespace

int main(int argc, char** argv)
{
    const int words = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000000;
    const int draws = argc > 2 ? std::max(1, std::atoi(argv[2])) : 21;
    QTemporaryDir dir;
    qputenv("LEXIBELL_HOME", dir.path().toUtf8());
    CDatabase* db = nullptr;
    if (!OpenWordBase(db, QString::fromLatin1(kWordBaseFileName), {})) {
        std::fprintf(stderr, "cannot open the word file\n");
        return 1;
    }
    {
        std::vector<std::pair<QByteArray, QByteArray>> pairs;
        pairs.reserve(static_cast<size_t>(words));
        for (int i = 0; i < words; ++i)
            pairs.emplace_back("word " + QByteArray::number(i), "значение " + QByteArray::number(i));
        AddTestWordsAtOnce(db, pairs);
    }
    std::printf("%d words, %d draws each, medians (slowest) in ms\n\n", words, draws);
    std::printf("%-16s %22s %22s %8s %21s\n", "state", "spaced repetition", "random (threshold 5)", "ratio",
        "processor: spaced, random");

    struct State {
        const char* name;
        const char* setUp;
    };
    const State states[] = {
        { "new", "DELETE FROM table_progress; DELETE FROM table_progress_cursor;" },
        { "learning",
            "DELETE FROM table_progress_cursor;"
            "INSERT OR REPLACE INTO table_progress(WordId,Box,Due) SELECT id, CASE WHEN id % 3 = 0 THEN 8 ELSE "
            "1 + id % 7 END, 1700000000 + ((id * 7919) % 10368000) - 5184000 FROM table_words;" },
        { "nearly learned",
            "DELETE FROM table_progress_cursor;"
            "INSERT OR REPLACE INTO table_progress(WordId,Box,Due) SELECT id, CASE WHEN id % 100 = 0 THEN 1 + id % 7 "
            "ELSE 8 END, 1700000000 + ((id * 7919) % 10368000) - 100000 FROM table_words;" },
        { "nothing to ask",
            "DELETE FROM table_progress_cursor;"
            "INSERT OR REPLACE INTO table_progress(WordId,Box,Due) SELECT id, CASE WHEN id % 2 = 0 THEN 8 ELSE "
            "1 + id % 7 END, 1800000000 + id FROM table_words;" },
    };
    for (const State& state : states) {
        Exec(db, state.setUp);
        // Scores as a vocabulary in use has them: a third at or above the threshold of 5.
        Exec(db, "UPDATE table_words SET CountRight = id % 8");
        CheckpointDatabase(db);
        bool spacedAsked = false, randomAsked = false;
        SpacedDraw spaced(1);
        const Figures first = TimeDraws(spaced, db, 5, 1, &spacedAsked); // the cursor's first search
        const Figures s = TimeDraws(spaced, db, 5, draws, &spacedAsked);
        RandomDraw random;
        const Figures r = TimeDraws(random, db, 5, std::max(3, draws / 3), &randomAsked);
        std::printf("%-16s %10.3f (%8.3f) %10.3f (%8.3f) %8.0f %10.3f %10.3f  first draw %.3f%s%s\n", state.name,
            s.median, s.slowest, r.median, r.slowest, r.median / s.median, s.processor, r.processor, first.median,
            spacedAsked ? "" : "  [nothing asked]", randomAsked ? "" : "  [random: nothing]");
    }

    // An answer's box move, and the statistics' count per box, in the last state.
    {
        std::vector<double> times;
        SpacedDraw spaced(1);
        for (int i = 0; i < draws; ++i) {
            const auto start = Clock::now();
            spaced.RecordAnswer(db, 1 + (i * 7919) % words, i % 3 != 0, kNow + i);
            times.push_back(MillisecondsSince(start));
        }
        std::printf("\nbox move of an answer: %.3f ms\n", Median(times));
    }
    {
        std::vector<double> times;
        WordsPerBox counts;
        const double processorStart = ProcessorMilliseconds();
        for (int i = 0; i < 3; ++i) {
            const auto start = Clock::now();
            counts = BoxCounts(db);
            times.push_back(MillisecondsSince(start));
        }
        std::printf("BoxCounts: %.1f ms, processor %.1f ms (new %lld, learned %lld)\n", Median(times),
            (ProcessorMilliseconds() - processorStart) / 3, static_cast<long long>(counts.words[0]),
            static_cast<long long>(counts.learned));
    }

    // Learning mode 2 (expected recall): its draw in three states of the memory, an answer's
    // update, and the statistics' figures.
    std::printf("\nexpected recall (mode 2), medians (slowest) in ms\n");
    const State memoryStates[] = {
        { "every word new", "DELETE FROM table_memory; DELETE FROM table_memory_cursor;" },
        { "a third met, due over 4 months",
            "DELETE FROM table_memory_cursor; DELETE FROM table_memory;"
            "INSERT INTO table_memory(WordId,Stability,Difficulty,Reviewed,Due,Introduced,RightAt,Band) "
            "SELECT id, 1 + id % 50, 5, 1700000000 - ((id * 7919) % 5184000), "
            "1700000000 + ((id * 7919) % 10368000) - 5184000, 1690000000, 0, CAST(round(ln(1 + id % 50) * 8) AS "
            "INTEGER) "
            "FROM table_words WHERE id % 3 = 0;" },
        { "every word met",
            "DELETE FROM table_memory_cursor; DELETE FROM table_memory;"
            "INSERT INTO table_memory(WordId,Stability,Difficulty,Reviewed,Due,Introduced,RightAt,Band) "
            "SELECT id, 1 + id % 50, 5, 1700000000 - ((id * 7919) % 5184000), "
            "1700000000 + ((id * 7919) % 10368000) - 5184000, 1690000000, 0, CAST(round(ln(1 + id % 50) * 8) AS "
            "INTEGER) "
            "FROM table_words;" },
    };
    // The mode has begun on this file: its starting states are given.
    Exec(db, "DELETE FROM table_progress; DELETE FROM table_progress_cursor;");
    {
        const auto start = Clock::now();
        MaintainMemory(db, kNow, 0.9, false);
        std::printf("starting states from the file (no log, no boxes): %.1f ms\n", MillisecondsSince(start));
    }
    for (const State& state : memoryStates) {
        Exec(db, state.setUp);
        CheckpointDatabase(db);
        bool asked = false;
        MemoryDraw draw(MemoryOptions {}, 1);
        const Figures f = TimeDraws(draw, db, 5, draws, &asked);
        std::printf("%-32s %8.3f (%8.3f) processor %.3f%s\n", state.name, f.median, f.slowest, f.processor,
            asked ? "" : "  [nothing asked]");
        std::vector<double> updates;
        for (int i = 0; i < draws; ++i) {
            const auto start = Clock::now();
            draw.RecordAnswer(db, 1 + (i * 7919) % words, i % 3 != 0, kNow + i);
            updates.push_back(MillisecondsSince(start));
        }
        std::vector<double> figures;
        MemoryFigures gathered;
        for (int i = 0; i < 3; ++i) {
            const auto start = Clock::now();
            gathered = GatherMemoryFigures(db, kNow, kNow + 36000);
            figures.push_back(MillisecondsSince(start));
        }
        // The same sum word by word, for the error of the counts by block and band.
        ResultTable exact;
        QuerySql(db,
            QStringLiteral("SELECT total(pow(1.0 + 0.9803464944 * max(0, %1 - Reviewed) / (86400.0 * Stability), "
                           "-0.1542)) FROM table_memory")
                .arg(kNow),
            1, exact);
        std::printf("%-32s answer's update %.3f ms; figures %.1f ms (now %.0f, word by word %s; in a week %.0f; due "
                    "today %lld)\n",
            "", Median(updates), Median(figures), gathered.recalledNow,
            exact.isEmpty() ? "?" : qPrintable(exact.first().first()), gathered.recalledInAWeek,
            static_cast<long long>(gathered.dueToday));
    }
    CloseDatabase(db);
    return 0;
}
