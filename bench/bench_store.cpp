// One-row ExecSql inserts, as the CSV import makes them (one committed transaction per line),
// with SQLite's default rollback journal and with the store's WAL + synchronous=NORMAL.
// Usage: bench_store [inserts] [runs]; prints the median time of each and their ratio.
// The rollback journal syncs the disk at every commit, so the default (10,000 inserts, 3 runs)
// takes minutes where a sync costs milliseconds; "bench_store 1000 1" is a quick look.

#include "BenchClock.h"
#include "store/Database.h"
#include "store/WordBase.h"

#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <sqlite3.h>

namespace {

double InsertSeconds(const QString& path, bool rollbackJournal, int inserts)
{
    CDatabase* db = OpenDatabase(path, { QString::fromLatin1(kWordTableSchema) });
    if (!db) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(path));
        std::exit(1);
    }
    if (rollbackJournal)
        sqlite3_exec(db->Handle(), "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);

    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < inserts; ++i) {
        if (!AddWord(db, QStringLiteral("word %1").arg(i), QStringLiteral("значение %1").arg(i))) {
            std::fprintf(stderr, "insert %d failed\n", i);
            std::exit(1);
        }
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    CloseDatabase(db);
    return elapsed.count();
}

} // namespace

int main(int argc, char** argv)
{
    const int inserts = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;

    std::vector<double> rollback;
    std::vector<double> wal;
    for (int run = 0; run < runs; ++run) {
        QTemporaryDir dir; // a fresh file for every run, on the same disk as the temporary folder
        rollback.push_back(InsertSeconds(dir.filePath("rollback.dtb"), true, inserts));
        wal.push_back(InsertSeconds(dir.filePath("wal.dtb"), false, inserts));
    }

    const double r = Median(rollback);
    const double w = Median(wal);
    std::printf("%d one-row ExecSql inserts, median of %d runs\n", inserts, runs);
    std::printf("rollback journal, synchronous FULL: %8.3f s  (%.1f us per insert)\n", r, r * 1e6 / inserts);
    std::printf("WAL, synchronous NORMAL:            %8.3f s  (%.1f us per insert)\n", w, w * 1e6 / inserts);
    std::printf("ratio rollback / WAL:               %8.1f\n", w > 0 ? r / w : 0.0);
    return 0;
}
