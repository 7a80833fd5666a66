// What today's glance (the home window, the tray's tooltip) costs to gather as the vocabulary
// grows. Usage: bench_today [runs]; prints, for 2,000, 100,000 and 1,000,000 words beside a log of
// 1,000,000 answers over 1,000 days, the first gathering after the file was opened (SQLite's cache
// empty) and the median of the later ones, in milliseconds, in score mode (scores against the
// threshold) and in spaced repetition (due words by the progress index, learned words in one count).

#include "BenchClock.h"
#include "stats/TodaySummary.h"
#include "store/AnswerTable.h"
#include "store/Database.h"
#include "store/ProgressTable.h"
#include "store/WordBase.h"
#include "support/WordBaseFixture.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include <sqlite3.h>

namespace {

double Milliseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

std::int64_t Now()
{
    return QDateTime(QDate::currentDate(), QTime(12, 0)).toSecsSinceEpoch();
}

void Exec(sqlite3* handle, const char* sql)
{
    if (sqlite3_exec(handle, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(handle));
        std::exit(1);
    }
}

// A word file with so many words (scores -1 to 6, three in five of them in a box, due within a
// week either side of now) and a million answers over 1,000 days.
void MakeFile(const QString& folder, int words)
{
    qputenv("LEXIBELL_HOME", folder.toUtf8());
    CDatabase* db = nullptr;
    if (!OpenWordBase(db, QString::fromLatin1(kWordBaseFileName), [] {})) {
        std::fprintf(stderr, "cannot open the word file in %s\n", qPrintable(folder));
        std::exit(1);
    }
    std::vector<std::pair<QByteArray, QByteArray>> list;
    for (int i = 0; i < words; ++i)
        list.emplace_back("word" + QByteArray::number(i), "meaning");
    AddTestWordsAtOnce(db, list);
    sqlite3* handle = db->Handle();
    const QByteArray now = QByteArray::number(Now());
    Exec(handle, "UPDATE table_words SET CountRight=abs(random())%8-1");
    Exec(handle,
        ("INSERT INTO table_progress(WordId,Box,Due) SELECT id, 1+abs(random())%8, " + now
            + "+random()%604800 FROM table_words WHERE abs(random())%5<3")
            .constData());

    std::mt19937 random { 12345 };
    std::uniform_int_distribution<std::int64_t> when(Now() - 1000LL * 86400, Now());
    std::uniform_int_distribution<int> percent(0, 99);
    std::vector<std::int64_t> times(1000000);
    for (std::int64_t& time : times)
        time = when(random);
    std::sort(times.begin(), times.end());
    Exec(handle, "BEGIN");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(
        handle, "INSERT INTO table_answers(Time,WordId,Right,Practice) VALUES(?,1,?,?)", -1, &insert, nullptr);
    for (std::int64_t time : times) {
        sqlite3_bind_int64(insert, 1, time);
        sqlite3_bind_int(insert, 2, percent(random) < 80 ? 1 : 0);
        sqlite3_bind_int(insert, 3, percent(random) < 10 ? 1 : 0);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    Exec(handle, "COMMIT");
    CloseDatabase(db);
}

void TimeGathering(const QString& folder, int words, int learningMode, int runs)
{
    qputenv("LEXIBELL_HOME", folder.toUtf8());
    CDatabase* db = nullptr;
    OpenWordBase(db, QString::fromLatin1(kWordBaseFileName), [] {});
    std::vector<double> times;
    double first = 0;
    stats::TodaySummary today;
    for (int i = 0; i <= runs; ++i) {
        const Clock::time_point start = Clock::now();
        today = stats::GatherToday(db, { Now(), learningMode, 5 });
        const double ms = Milliseconds(Clock::now() - start);
        if (i == 0)
            first = ms;
        else
            times.push_back(ms);
    }
    CloseDatabase(db);
    std::printf("%9d words, %-19s first %8.2f ms, median %8.2f ms (answers today %d, due %d, learned %d)\n", words,
        learningMode == 1 ? "spaced repetition:" : "scores, threshold 5:", first, Median(times), today.answers.answers,
        today.dueNow, today.learned);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
    for (int words : { 2000, 100000, 1000000 }) {
        QTemporaryDir folder;
        MakeFile(folder.path(), words);
        for (int mode : { 0, 1 })
            TimeGathering(folder.path(), words, mode, runs);
    }
    return 0;
}
