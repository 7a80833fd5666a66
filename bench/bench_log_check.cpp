// What CheckpointDatabase's look at the log files costs, and what a reopen after they were removed
// costs, beside a checkpoint's own cost.
// Usage: bench_log_check [runs]; prints medians.
//  - the look: stat() of the -wal and the -shm file, as each checkpoint makes them;
//  - a checkpoint of an empty log, and of a log holding 100 one-line changes (files in place);
//  - the -wal and -shm files removed with an empty log: the checkpoint that reopens both connections
//    (the reopen alone);
//  - the same with 100 changes in the removed log, which the checkpoint first copies into the file.

#include "BenchClock.h"
#include "store/Database.h"
#include "store/WordBase.h"
#include "store/WordTable.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <sys/stat.h>

namespace {

double MicrosecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

void AddWords(CDatabase* db, int count)
{
    for (int i = 0; i < count; ++i) {
        if (!AddWord(db, QStringLiteral("word %1").arg(i), QStringLiteral("meaning %1").arg(i))) {
            std::fprintf(stderr, "insert failed\n");
            std::exit(1);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("WordsBase.dtb"));
    CDatabase* db = OpenDatabase(path, { QString::fromLatin1(kWordTableSchema) });
    if (!db) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(path));
        return 1;
    }
    AddWords(db, 1000);
    CheckpointDatabase(db);

    const QByteArray wal = QFile::encodeName(path + QStringLiteral("-wal"));
    const QByteArray shm = QFile::encodeName(path + QStringLiteral("-shm"));
    constexpr int kLooks = 100000;
    std::vector<double> looks;
    for (int run = 0; run < runs; ++run) {
        struct stat st { };
        int found = 0;
        const auto start = Clock::now();
        for (int i = 0; i < kLooks; ++i)
            found += (::stat(wal.constData(), &st) == 0) + (::stat(shm.constData(), &st) == 0);
        looks.push_back(MicrosecondsSince(start) / kLooks);
        if (found != 2 * kLooks)
            std::fprintf(stderr, "the log files are missing\n");
    }

    std::vector<double> empty;
    std::vector<double> logged;
    std::vector<double> reopenedEmpty;
    std::vector<double> reopened;
    for (int run = 0; run < runs; ++run) {
        auto start = Clock::now();
        CheckpointDatabase(db);
        empty.push_back(MicrosecondsSince(start));

        AddWords(db, 100);
        start = Clock::now();
        CheckpointDatabase(db);
        logged.push_back(MicrosecondsSince(start));

        QFile::remove(path + QStringLiteral("-wal"));
        QFile::remove(path + QStringLiteral("-shm"));
        start = Clock::now();
        if (!CheckpointDatabase(db))
            std::fprintf(stderr, "the reopen failed\n");
        reopenedEmpty.push_back(MicrosecondsSince(start));

        AddWords(db, 100);
        QFile::remove(path + QStringLiteral("-wal"));
        QFile::remove(path + QStringLiteral("-shm"));
        start = Clock::now();
        const bool kept = CheckpointDatabase(db);
        reopened.push_back(MicrosecondsSince(start));
        if (!kept || !QFile::exists(path + QStringLiteral("-wal")))
            std::fprintf(stderr, "the reopen did not keep the log\n");
    }
    CloseDatabase(db);

    std::printf("medians of %d runs\n", runs);
    std::printf("look at the log files (two stat calls):        %9.2f us\n", Median(looks));
    std::printf("checkpoint, empty log:                         %9.2f us\n", Median(empty));
    std::printf("checkpoint, 100 changes in the log:            %9.2f us\n", Median(logged));
    std::printf("log files removed, empty log: reopen           %9.2f us\n", Median(reopenedEmpty));
    std::printf("log files removed: copy, reopen (100 changes): %9.2f us\n", Median(reopened));
    std::printf("look / empty checkpoint:                       %9.3f\n", Median(looks) / Median(empty));
    std::printf("reopen / empty checkpoint:                     %9.1f\n", Median(reopenedEmpty) / Median(empty));
    return 0;
}
