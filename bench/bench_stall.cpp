// How long the user-interface thread waits on the word store while the editor works in the
// background, at the size of a whole dictionary:
//  - a search listing all 1,000,000 words runs on the row table's loader, exactly as the editor
//    starts it, while the user-interface thread adds a word or scores an answer every 20 ms;
//  - the same beside a 100,000-line CSV import on its worker;
//  - while another connection holds the file's write lock for 6 s (as the sqlite3 shell's BEGIN
//    IMMEDIATE, a backup or a sync client would), beside a 10,000-line import: the user-interface
//    thread's adds and answers go through the change queue as the windows' do (SubmitChange). Also
//    prints how long the queue took to write them once the file was free, and whether any was lost.
// Prints the longest and the median of those calls and how many ran. The goal is that none waits
// more than 50 ms. Usage: bench_stall [words] [import lines].

#include "editor/CsvImport.h"
#include "editor/WordRowTable.h"
#include "editor/WordSearch.h"
#include "store/ChangeQueue.h"
#include "store/Database.h"
#include "store/WordBase.h"
#include "support/WordBaseFixture.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

#include <sqlite3.h>

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Words of 4 to 10 random letters, each its own meaning.
std::vector<std::pair<QByteArray, QByteArray>> MakeWords(int words)
{
    std::mt19937 random { 12345 };
    std::uniform_int_distribution<int> length(4, 10), letter(0, 25);
    std::vector<std::pair<QByteArray, QByteArray>> made;
    made.reserve(static_cast<size_t>(words));
    for (int i = 0; i < words; ++i) {
        QByteArray word;
        for (int n = length(random); n > 0; --n)
            word += char('a' + letter(random));
        made.emplace_back(word, word);
    }
    return made;
}

struct Stalls {
    std::vector<double> calls; // ms each
    double workSeconds = 0;

    void Print(const char* what) const
    {
        std::vector<double> sorted = calls;
        std::sort(sorted.begin(), sorted.end());
        const double median = sorted.empty() ? 0 : sorted[sorted.size() / 2];
        const double longest = sorted.empty() ? 0 : sorted.back();
        std::printf("%s: %.2f s; %zu user-interface calls, longest %.1f ms, median %.2f ms (goal: longest < 50 ms)\n",
            what, workSeconds, calls.size(), longest, median);
    }
};

// While done is not set, adds a word or scores word 1 every 20 ms, timing each call.
void ActLikeTheUser(CDatabase* db, const std::atomic<bool>& done, Stalls& stalls, Clock::time_point start)
{
    int n = 0;
    while (!done.load()) {
        const auto before = Clock::now();
        if (n++ % 2 == 0)
            AddWord(db, QStringLiteral("added"), QStringLiteral("m"));
        else
            ScoreRight(db, 1);
        const auto after = Clock::now();
        stalls.calls.push_back(Milliseconds(after - before));
        std::this_thread::sleep_until(after + std::chrono::milliseconds(20));
    }
    stalls.workSeconds = std::chrono::duration<double>(Clock::now() - start).count();
}

// The same through the change queue, as the reminder window and the editor change the file.
void ActLikeTheUserThroughTheQueue(CDatabase* db, const std::atomic<bool>& done, Stalls& stalls, int& adds)
{
    int n = 0;
    while (!done.load()) {
        const auto before = Clock::now();
        if (n++ % 2 == 0) {
            SubmitChange(db, ChangeName { ChangeName::Kind::NewWord, QStringLiteral("queued") },
                [](CDatabase* store) { return AddWord(store, QStringLiteral("queued"), QStringLiteral("m")); });
            ++adds;
        } else {
            SubmitChange(db, ChangeName { ChangeName::Kind::Answer, QStringLiteral("w") },
                [](CDatabase* store) { return ScoreRight(store, 1); });
        }
        const auto after = Clock::now();
        stalls.calls.push_back(Milliseconds(after - before));
        std::this_thread::sleep_until(after + std::chrono::milliseconds(20));
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int words = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000000;
    const int importLines = argc > 2 ? std::max(1, std::atoi(argv[2])) : 100000;

    QTemporaryDir dir;
    qputenv("LEXIBELL_HOME", dir.path().toUtf8());
    CDatabase* db = nullptr;
    if (!OpenWordBase(db, QString::fromLatin1(kWordBaseFileName), [] {})) {
        std::fprintf(stderr, "cannot open the database in %s\n", qPrintable(dir.path()));
        return 1;
    }
    AddTestWordsAtOnce(db, MakeWords(words));
    CheckpointDatabase(db);

    {
        CWordRowTable table;
        std::atomic<bool> done { false };
        Stalls stalls;
        const auto start = Clock::now();
        // As the editor's search job loads the rows.
        CWordRowTable::PendingLoad load = table.BeginLoad();
        std::thread loader([&] {
            table.Load(
                load, [db](const CWordRowTable::RowSink& sink) { SearchWordRows(db, kSearchByWord, QString(), sink); });
            done = true;
        });
        ActLikeTheUser(db, done, stalls, start);
        loader.join();
        char what[64];
        std::snprintf(what, sizeof what, "list-all of %d words (%d listed)", words, table.Count());
        stalls.Print(what);
    }
    {
        QByteArray csv;
        for (int i = 0; i < importLines; ++i)
            csv += "word" + QByteArray::number(i) + ",meaning" + QByteArray::number(i) + "\r\n";
        std::atomic<bool> done { false };
        Stalls stalls;
        const auto start = Clock::now();
        std::thread worker([&] {
            ImportCsv(db, csv, QStringLiteral(","));
            CheckpointDatabase(db);
            done = true;
        });
        ActLikeTheUser(db, done, stalls, start);
        worker.join();
        char what[64];
        std::snprintf(what, sizeof what, "import of %d lines", importLines);
        stalls.Print(what);
    }
    {
        constexpr int kHeldLines = 10000;
        constexpr auto kHeld = std::chrono::seconds(6);
        QByteArray csv;
        for (int i = 0; i < kHeldLines; ++i)
            csv += "held" + QByteArray::number(i) + ",meaning\r\n";
        std::atomic<bool> holding { false };
        std::atomic<bool> done { false };
        Clock::time_point released;
        std::thread holder([&] {
            sqlite3* other = nullptr;
            sqlite3_open_v2(db->Path().toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr);
            holding = sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
            holding.notify_all();
            std::this_thread::sleep_for(kHeld);
            sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
            released = Clock::now();
            sqlite3_close(other);
        });
        holding.wait(false);
        Stalls stalls;
        int adds = 0;
        const auto start = Clock::now();
        std::thread worker([&] {
            ImportCsv(db, csv, QStringLiteral(","));
            holder.join();
            done = true;
        });
        ActLikeTheUserThroughTheQueue(db, done, stalls, adds);
        worker.join();
        db->Changes().WaitUntilWritten(std::chrono::minutes(1));
        const auto written = Clock::now();
        stalls.workSeconds = std::chrono::duration<double>(written - start).count();
        ResultTable rows;
        QuerySql(db, QStringLiteral("SELECT count(*) FROM table_words WHERE Word = 'queued'"), 1, rows);
        const int kept = rows.isEmpty() ? 0 : rows.first().first().toInt();
        QuerySql(db, QStringLiteral("SELECT count(*) FROM table_words WHERE Word GLOB 'held[0-9]*'"), 1, rows);
        const int imported = rows.isEmpty() ? 0 : rows.first().first().toInt();
        char what[160];
        std::snprintf(what, sizeof what,
            "file held %lld s beside a %d-line import (%d of its lines and %d of %d adds kept; the import and the "
            "queue done %.0f ms after the release)",
            static_cast<long long>(kHeld.count()), kHeldLines, imported, kept, adds, Milliseconds(written - released));
        stalls.Print(what);
    }
    CloseDatabase(db);
    return 0;
}
