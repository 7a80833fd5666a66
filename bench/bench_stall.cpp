// How long the user-interface thread waits on the word store while the editor works in the
// background, at the size of a whole dictionary:
//  - a search listing all 1,000,000 words runs on the row table's loader, exactly as the editor
//    starts it, while the user-interface thread adds a word or scores an answer every 20 ms;
//  - the same beside a 100,000-line CSV import on its worker (one transaction a line);
//  - the same beside a KVTML import of as many entries, which stores in batches of words, every 5 ms,
//    through the change queue: for the program's batching and, with "batches", for other sizes, so
//    that the size can be chosen (words a second against the longest wait);
//  - while another connection holds the file's write lock for 6 s (as the sqlite3 shell's BEGIN
//    IMMEDIATE, a backup or a sync client would), beside a 10,000-line import: the user-interface
//    thread's adds and answers go through the change queue as the windows' do (SubmitChange). Also
//    prints how long the queue took to write them once the file was free, and whether any was lost.
//  - the same while today's glance (the tray tooltip's figures) is gathered five times on a thread of
//    its own, by score with a threshold, through the reading connection as the program does, and for
//    comparison through the shared one.
// Prints the longest and the median of those calls and how many ran. The goal is that none waits
// more than 50 ms, and none more than 8 ms beside the batched import. Usage:
// bench_stall [words] [import lines] [batches], where "batches" runs only the batched imports, for
// several sizes.

#include "BenchClock.h"
#include "editor/CsvImport.h"
#include "editor/KvtmlImport.h"
#include "editor/TextExportImport.h"
#include "editor/WordFileImport.h"
#include "editor/WordRowTable.h"
#include "editor/WordSearch.h"
#include "store/ChangeQueue.h"
#include "stats/TodaySummary.h"
#include "store/Database.h"
#include "store/WordBase.h"
#include "support/WordBaseFixture.h"

#include <QBuffer>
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

    void Print(const char* what, int goalMs = 50) const
    {
        std::vector<double> sorted = calls;
        std::sort(sorted.begin(), sorted.end());
        const double median = sorted.empty() ? 0 : sorted[sorted.size() / 2];
        const double longest = sorted.empty() ? 0 : sorted.back();
        std::printf("%s: %.2f s; %zu user-interface calls, longest %.1f ms, median %.2f ms (goal: longest < %d ms)\n",
            what, workSeconds, calls.size(), longest, median, goalMs);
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

// The same through the change queue, as the reminder window and the editor change the file, a call
// every period.
void ActLikeTheUserThroughTheQueue(CDatabase* db, const std::atomic<bool>& done, Stalls& stalls, int& adds,
    std::chrono::milliseconds period = std::chrono::milliseconds(20), const QString& added = QStringLiteral("queued"))
{
    int n = 0;
    while (!done.load()) {
        const auto before = Clock::now();
        if (n++ % 2 == 0) {
            SubmitChange(db, ChangeName { ChangeName::Kind::NewWord, added },
                [added](CDatabase* store) { return AddWord(store, added, QStringLiteral("m")); });
            ++adds;
        } else {
            SubmitChange(db, ChangeName { ChangeName::Kind::Answer, QStringLiteral("w") },
                [](CDatabase* store) { return ScoreRight(store, 1); });
        }
        const auto after = Clock::now();
        stalls.calls.push_back(Milliseconds(after - before));
        std::this_thread::sleep_until(after + period);
    }
}

// A KVTML file and a text export of n entries, each word its own meaning.
QByteArray KvtmlFile(int n)
{
    QByteArray kvtml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kvtml version=\"2.0\">\n<entries>\n";
    for (int i = 0; i < n; ++i) {
        const QByteArray word = "entry" + QByteArray::number(i);
        kvtml += "<entry id=\"" + QByteArray::number(i) + "\"><translation id=\"0\"><text>" + word
            + "</text></translation><translation id=\"1\"><text>" + word + "</text></translation></entry>\n";
    }
    return kvtml + "</entries>\n</kvtml>\n";
}

QByteArray TextExportFile(int n)
{
    QByteArray text = "#separator:tab\n";
    for (int i = 0; i < n; ++i)
        text += "card" + QByteArray::number(i) + "\tcard" + QByteArray::number(i) + '\n';
    return text;
}

// The file imported on a worker as the editor's import job does, in batches, beside the
// user-interface thread's adds and answers every 5 ms; prints the import's pace and the waits.
void ImportBeside(CDatabase* db, const QByteArray& bytes, bool kvtml, int entries, const ImportBatching& batching)
{
    std::atomic<bool> done { false };
    Stalls stalls;
    int adds = 0;
    double importSeconds = 0;
    const auto start = Clock::now();
    std::thread worker([&] {
        QBuffer file;
        file.setData(bytes);
        file.open(QIODevice::ReadOnly);
        const WordFileImport imported = ImportWhileReading(
            db, [&](const WordPairSink& sink) { return kvtml ? ReadKvtml(file, sink) : ReadTextExport(bytes, sink); },
            nullptr, batching);
        importSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (imported.added != entries)
            std::fprintf(stderr, "the import stored %d of %d entries\n", imported.added, entries);
        CheckpointDatabase(db);
        done = true;
    });
    ActLikeTheUserThroughTheQueue(db, done, stalls, adds, std::chrono::milliseconds(5), QStringLiteral("beside"));
    worker.join();
    stalls.workSeconds = importSeconds;
    char what[160];
    std::snprintf(what, sizeof what, "%s import of %d entries in batches of %zu or %lld ms (%.0f words/s)",
        kvtml ? "KVTML" : "text export", entries, batching.most,
        static_cast<long long>(batching.longest.count() / 1000), entries / importSeconds);
    stalls.Print(what, 8);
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

    const QByteArray kvtml = KvtmlFile(importLines);
    const QByteArray textExport = TextExportFile(importLines);
    if (argc > 3 && qstrcmp(argv[3], "batches") == 0) {
        using std::chrono::milliseconds;
        for (const bool isKvtml : { true, false }) {
            for (const size_t most : { 100, 250, 500, 1000, 2000, 4000, 8000 })
                ImportBeside(db, isKvtml ? kvtml : textExport, isKvtml, importLines,
                    ImportBatching { most, milliseconds(1000) });
            ImportBeside(db, isKvtml ? kvtml : textExport, isKvtml, importLines, ImportBatching {});
        }
        CloseDatabase(db);
        return 0;
    }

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
    ImportBeside(db, kvtml, true, importLines, ImportBatching {});
    ImportBeside(db, textExport, false, importLines, ImportBatching {});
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
    for (const stats::ReadThrough through : { stats::ReadThrough::Reader, stats::ReadThrough::Shared }) {
        std::atomic<bool> done { false };
        Stalls stalls;
        const auto start = Clock::now();
        std::thread worker([&] {
            for (int i = 0; i < 5; ++i)
                stats::GatherToday(db, { 1718452800, 0, 5 }, through);
            done = true;
        });
        ActLikeTheUser(db, done, stalls, start);
        worker.join();
        stalls.Print(through == stats::ReadThrough::Reader ? "today's glance x5, reading connection"
                                                           : "today's glance x5, shared connection");
    }
    CloseDatabase(db);
    return 0;
}
