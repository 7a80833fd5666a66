// What word lists cost in a large vocabulary: words in lists, as imports make them (each list a run
// of ids) and mixed (every list's ids spread over the whole file, as moves make them).
// Usage: bench_lists [words] [lists] [runs]; by default 1,000,000 words in 20 lists, one of them
// 100,000 words, the others sharing the rest. Prints medians (and the slowest) in milliseconds:
//  - opening a file of an older run, whose words all go into the first list (once per file), and
//    what the list tables add to every later open;
//  - the lists with their word counts;
//  - a question drawn from two chosen lists, random (threshold 5) and spaced repetition, in the
//    states of bench_quiz, beside the random draw of every word without lists; learning by expected
//    recall's starting states from the scores, and its draws from two lists, from every list and
//    from every list but one, in three states of the memory;
//  - listing the list of 100,000 words (the editor's search through the reading connection) and
//    reading it for its export;
//  - moving 100,000 ticked words to another list (one transaction), also as the editor's list job
//    does it (a change on a thread of its own);
//  - adding words one transaction each, as an import does, into a list and without lists;
//  - deleting a list.

#include "BenchClock.h"
#include "support/WordBaseFixture.h"

#include "quiz/MemoryDraw.h"
#include "quiz/QuestionDraw.h"
#include "quiz/SpacedDraw.h"
#include "store/ListTable.h"
#include "store/ProgressTable.h"
#include "store/WordBase.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include <time.h>

namespace {

constexpr std::int64_t kNow = 1700000000;

void Exec(CDatabase* db, const QString& sql)
{
    if (!ExecSql(db, sql)) {
        std::fprintf(stderr, "failed: %s\n", qPrintable(sql));
        std::exit(1);
    }
}

CDatabase* Open(const QString& folder)
{
    qputenv("LEXIBELL_HOME", folder.toUtf8());
    CDatabase* db = nullptr;
    if (!OpenWordBase(db, QString::fromLatin1(kWordBaseFileName), {}, { QStringLiteral("My words"), {} })) {
        std::fprintf(stderr, "cannot open the word file in %s\n", qPrintable(folder));
        std::exit(1);
    }
    return db;
}

void FillWords(CDatabase* db, int words)
{
    std::vector<std::pair<QByteArray, QByteArray>> pairs;
    pairs.reserve(static_cast<size_t>(words));
    for (int i = 0; i < words; ++i)
        pairs.emplace_back("word " + QByteArray::number(i), "значение " + QByteArray::number(i));
    AddTestWordsAtOnce(db, pairs);
}

struct Figures {
    double median;
    double slowest;
    double processor; // the process's processor time per run
};

Figures Time(int runs, const std::function<void(int)>& run)
{
    std::vector<double> times;
    const double processorStart = ProcessorMilliseconds();
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        run(i);
        times.push_back(MillisecondsSince(start));
    }
    return { Median(times), *std::max_element(times.begin(), times.end()),
        (ProcessorMilliseconds() - processorStart) / runs };
}

Figures TimeDraws(
    QuestionDraw& draw, CDatabase* db, const std::optional<std::vector<qint64>>& lists, int draws, bool* asked)
{
    *asked = false;
    return Time(draws, [&](int i) {
        ResultTable rows;
        int right = -1;
        *asked = draw.Draw(db, DrawRequest { 5, kNow + i, lists }, rows, right) || *asked;
    });
}

void Print(const char* what, const Figures& f)
{
    std::printf("  %-52s %10.3f (%9.3f) processor %9.3f\n", what, f.median, f.slowest, f.processor);
}

} // namespace

int main(int argc, char** argv)
{
    const int words = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 1000000;
    const int listCount = argc > 2 ? std::clamp(std::atoi(argv[2]), 3, 1000) : 20;
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 21;
    const int big = words / 10; // the list that is listed and moved
    const int rest = (words - big + listCount - 2) / (listCount - 1);

    std::printf("%d words in %d lists (list 1: %d words, the others about %d), medians (slowest) in ms\n\n", words,
        listCount, big, rest);

    // A file from an older run: its words, with progress, go into the first list when it is opened.
    {
        QTemporaryDir dir;
        CDatabase* db = Open(dir.path());
        FillWords(db, words);
        Exec(db,
            QStringLiteral("INSERT INTO table_progress(WordId,Box,Due) SELECT id, 1 + id % 8, %1 + id FROM table_words "
                           "WHERE id % 3 = 0")
                .arg(kNow));
        Exec(db,
            QStringLiteral("DROP TABLE table_word_lists; DROP TABLE table_lists; DROP TRIGGER IF EXISTS "
                           "table_word_lists_word_added; DROP TRIGGER IF EXISTS table_word_lists_word_deleted;"));
        CloseDatabase(db);
        const auto start = Clock::now();
        db = Open(dir.path());
        const double opened = MillisecondsSince(start);
        const std::vector<WordList> lists = WordLists(db);
        std::printf("older file opened, its words put into the first list: %.0f ms (%lld words in it)\n", opened,
            lists.empty() ? 0LL : static_cast<long long>(lists.front().words));
        CloseDatabase(db);
        const auto again = Clock::now();
        db = Open(dir.path());
        std::printf("the same file opened again: %.2f ms\n", MillisecondsSince(again));
        const Figures check = Time(51, [db](int) { CreateListTables(db, QStringLiteral("My words"), {}); });
        std::printf("of which the list tables' part (it finds them there): %.3f ms\n\n", check.median);
        CloseDatabase(db);
    }

    for (const bool mixed : { false, true }) {
        QTemporaryDir dir;
        CDatabase* db = Open(dir.path());
        for (int i = 2; i <= listCount; ++i)
            CreateList(db, QStringLiteral("list %1").arg(i));
        FillWords(db, words);
        // Imported: list 1 the first run of ids, each other list the next run. Mixed: every tenth
        // word in list 1, the others dealt out in turn.
        Exec(db,
            mixed ? QStringLiteral("UPDATE table_word_lists SET ListId = CASE WHEN WordId % 10 = 5 THEN 1 "
                                   "ELSE 2 + WordId % %1 END")
                        .arg(listCount - 1)
                  : QStringLiteral("UPDATE table_word_lists SET ListId = CASE WHEN WordId <= %1 THEN 1 "
                                   "ELSE 2 + (WordId - %1 - 1) / %2 END")
                        .arg(big)
                        .arg(rest));
        Exec(db, QStringLiteral("UPDATE table_words SET CountRight = id % 8"));
        CheckpointDatabase(db);
        std::printf("%s\n", mixed ? "lists mixed (ids dealt out in turn)" : "lists as imported (runs of ids)");

        std::vector<WordList> lists;
        Print("the lists with their counts", Time(5, [&](int) { lists = WordLists(db); }));
        const std::vector<qint64> two { 2, static_cast<qint64>(listCount / 2 + 1) };
        const std::vector<qint64> every = AllLists(db).value_or(std::vector<qint64> {});
        const std::vector<qint64> allButOne(every.begin() + 1, every.end());

        struct State {
            const char* name;
            const char* setUp;
        };
        const State states[] = {
            { "new", "DELETE FROM table_progress;" },
            { "learning",
                "INSERT OR REPLACE INTO table_progress(WordId,Box,Due) SELECT id, CASE WHEN id % 3 = 0 THEN 8 ELSE "
                "1 + id % 7 END, 1700000000 + ((id * 7919) % 10368000) - 5184000 FROM table_words;" },
            { "nearly learned",
                "INSERT OR REPLACE INTO table_progress(WordId,Box,Due) SELECT id, CASE WHEN id % 100 = 0 THEN "
                "1 + id % 7 ELSE 8 END, 1700000000 + ((id * 7919) % 10368000) - 100000 FROM table_words;" },
        };
        for (const State& state : states) {
            Exec(db, QString::fromLatin1(state.setUp));
            CheckpointDatabase(db);
            std::printf(" state %s: a question drawn\n", state.name);
            bool asked = false;
            SpacedDraw spaced(1);
            TimeDraws(spaced, db, two, 1, &asked); // the lists' cursors' first search
            Print("spaced repetition, two chosen lists", TimeDraws(spaced, db, two, runs, &asked));
            if (!asked)
                std::printf("    [nothing asked]\n");
            SpacedDraw everyList(1);
            Print("spaced repetition, every list chosen", TimeDraws(everyList, db, every, runs, &asked));
            RandomDraw random(1);
            Print("random below 5, two chosen lists", TimeDraws(random, db, two, runs, &asked));
            if (!asked)
                std::printf("    [nothing asked]\n");
            Print("random below 5, every list chosen", TimeDraws(random, db, every, runs, &asked));
            Print("random below 5, without lists (ORDER BY RANDOM())",
                TimeDraws(random, db, std::nullopt, std::max(3, runs / 7), &asked));
        }

        // Learning by expected recall: its starting states (once per file, on the fitter's thread; here
        // from the scores, 7 words in 8), then its draws in three states of the memory.
        Exec(db, QStringLiteral("DELETE FROM table_progress;"));
        CheckpointDatabase(db);
        // As the fitter's thread does it, while the reminder asks from two lists every 20 ms (by the
        // random rule until the starting states are given): the longest question it waited for.
        const auto upkeepBeside = [&](const char* what, double retention) {
            const auto start = Clock::now();
            std::atomic<bool> done { false };
            double seconds = 0;
            std::thread upkeep([&] {
                MaintainMemory(db, kNow, retention, false);
                seconds = MillisecondsSince(start) / 1000;
                done = true;
            });
            std::vector<double> waits;
            MemoryDraw memory(MemoryOptions {}, 1);
            while (!done) {
                const auto asked = Clock::now();
                ResultTable rows;
                int right = -1;
                memory.Draw(db, DrawRequest { 5, kNow, two }, rows, right);
                waits.push_back(MillisecondsSince(asked));
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            upkeep.join();
            std::printf("  %-52s %10.1f s; %zu questions meanwhile, median %.2f ms, longest %.1f ms\n", what, seconds,
                waits.size(), waits.empty() ? 0 : Median(waits),
                waits.empty() ? 0 : *std::max_element(waits.begin(), waits.end()));
        };
        upkeepBeside("expected recall: starting states from the scores", 0.9);
        upkeepBeside("expected recall: every word rescheduled (retention)", 0.85);
        const State memoryStates[] = {
            { "every word new", "DELETE FROM table_memory; DELETE FROM table_memory_cursor;" },
            { "a third met, due over 4 months",
                "INSERT INTO table_memory(WordId,Stability,Difficulty,Reviewed,Due,Introduced,RightAt,Band) "
                "SELECT id, 1 + id % 50, 5, 1700000000 - ((id * 7919) % 5184000), "
                "1700000000 + ((id * 7919) % 10368000) - 5184000, 1690000000, 0, "
                "CAST(round(ln(1 + id % 50) * 8) AS INTEGER) FROM table_words WHERE id % 3 = 0;" },
            { "every word met",
                "INSERT OR IGNORE INTO table_memory(WordId,Stability,Difficulty,Reviewed,Due,Introduced,RightAt,Band) "
                "SELECT id, 1 + id % 50, 5, 1700000000 - ((id * 7919) % 5184000), "
                "1700000000 + ((id * 7919) % 10368000) - 5184000, 1690000000, 0, "
                "CAST(round(ln(1 + id % 50) * 8) AS INTEGER) FROM table_words;" },
        };
        for (const State& state : memoryStates) {
            Exec(db, QString::fromLatin1(state.setUp));
            CheckpointDatabase(db);
            std::printf(" expected recall, %s: a question drawn\n", state.name);
            bool asked = false;
            MemoryOptions options;
            options.dayStart = [](std::int64_t t) { return t - t % 86400; };
            MemoryDraw memory(options, 1);
            TimeDraws(memory, db, two, 1, &asked); // the lists' cursors' first search
            Print("expected recall, two chosen lists", TimeDraws(memory, db, two, runs, &asked));
            if (!asked)
                std::printf("    [nothing asked]\n");
            Print("expected recall, every list chosen", TimeDraws(memory, db, every, runs, &asked));
            Print("expected recall, every list but one chosen", TimeDraws(memory, db, allButOne, runs, &asked));
        }

        qint64 listed = 0;
        Print("listing list 1 (search \"%\" in it)", Time(5, [&](int) {
            listed = 0;
            SearchWords(
                db, WordField::Word, QStringLiteral("%"), 1, [&listed](ResultRowView) { return ++listed, true; });
        }));
        Print("reading list 1 for its export", Time(5, [&](int) {
            listed = 0;
            ReadListWords(db, 1, [&listed](ResultRowView) { return ++listed, true; });
        }));
        std::printf("    (%lld words)\n", static_cast<long long>(listed));

        std::vector<qint64> ticked;
        ReadListWords(db, 1, [&ticked](ResultRowView row) {
            if (!row.empty())
                ticked.push_back(row.back().toLongLong());
            return true;
        });
        ticked.resize(std::min<size_t>(ticked.size(), 100000));
        bool moved = true;
        Print("moving 100,000 ticked words to another list",
            Time(5, [&](int i) { moved = MoveWordsToList(db, ticked, i % 2 == 0 ? 3 : 1) && moved; }));
        if (!moved)
            std::printf("    [a move failed]\n");
        // As the editor's list job moves them: a change tried on a thread of its own, which waits for
        // a busy file outside the store's locks, and the thread's start and end.
        Print("moving 100,000 ticked words as the editor's job does", Time(5, [&](int i) {
            std::thread job([&] {
                const qint64 into = i % 2 == 0 ? 1 : 3;
                moved = RunChange(
                            db, [&](CDatabase* store) { return MoveWordsToList(store, ticked, into); }, nullptr,
                            ChangeCalls::One)
                        == WriteOutcome::Committed
                    && moved;
            });
            job.join();
        }));
        if (!moved)
            std::printf("    [a move failed]\n");
        // Back where they were for what follows.
        MoveWordsToList(db, ticked, 1);

        const auto start = Clock::now();
        const bool deleted = DeleteList(db, listCount);
        std::printf("  %-52s %10.0f%s\n", "deleting a list (its words and their progress)", MillisecondsSince(start),
            deleted ? "" : "  [failed]");
        std::printf("\n");
        CloseDatabase(db);
    }

    // Adding words as an import does, one transaction each: into a list, and on a file whose list
    // tables and their triggers are gone, as before lists.
    {
        const int adds = 10000;
        QTemporaryDir withLists, without;
        CDatabase* listed = Open(withLists.path());
        const qint64 second = CreateList(listed, QStringLiteral("second")).value_or(0);
        CDatabase* plain = Open(without.path());
        Exec(plain,
            QStringLiteral("DROP TRIGGER table_word_lists_word_added; DROP TRIGGER table_word_lists_word_deleted; "
                           "DROP TRIGGER table_lists_deleted; DROP TABLE table_word_lists; DROP TABLE table_lists;"));
        std::vector<double> intoList, before, plainIntoLists;
        for (int run = 0; run < 3; ++run) {
            auto start = Clock::now();
            for (int i = 0; i < adds; ++i)
                AddWord(listed, QStringLiteral("word %1").arg(i), QStringLiteral("значение %1").arg(i));
            plainIntoLists.push_back(MillisecondsSince(start) * 1000 / adds);
            start = Clock::now();
            for (int i = 0; i < adds; ++i)
                AddWordToList(listed, second, QStringLiteral("word %1").arg(i), QStringLiteral("значение %1").arg(i));
            intoList.push_back(MillisecondsSince(start) * 1000 / adds);
            start = Clock::now();
            for (int i = 0; i < adds; ++i)
                AddWord(plain, QStringLiteral("word %1").arg(i), QStringLiteral("значение %1").arg(i));
            before.push_back(MillisecondsSince(start) * 1000 / adds);
        }
        std::printf("one-line adds, %d a run, median of 3 runs: into a list %.1f us, AddWord with lists %.1f us, "
                    "without lists %.1f us each\n",
            adds, Median(intoList), Median(plainIntoLists), Median(before));
        CloseDatabase(listed);
        CloseDatabase(plain);
    }
    return 0;
}
