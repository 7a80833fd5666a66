// How long the statistics window takes to open over a large answer log, and what an answer costs
// the user-interface thread to log.
// Usage: bench_stats [answers] [runs]; prints medians (and the slowest run) in milliseconds.
//  - two logs of that many answers (1,000,000 by default) beside 2,000 words: spread over 1,000
//    days (a thousand answers a day, some 30,000 of them in the window's 30 days), or all within
//    the last 30 days (the worst case for the window: it counts every one of them);
//  - for each, the gathering (GatherStatistics) with the index the program makes,
//    table_answers(Practice,Right,Time), beside an index on Time alone and no index at all: the
//    first gathering after the file was opened (SQLite's cache empty) and the later ones;
//  - the same in spaced repetition, where the words are counted by box;
//  - the words in 20 lists of 100 (as imports make them, ids in runs), and with the program's
//    index the gathering of one list's figures (a twentieth of the answers);
//  - with the program's index, the window from its construction to its first paint, on the
//    offscreen platform unless QT_QPA_PLATFORM says otherwise, with its choice of lists;
//  - one logged answer (LogAnswer, one transaction) with the log full.

#include "BenchClock.h"
#include "stats/BarChart.h"
#include "stats/Statistics.h"
#include "stats/StatisticsDlg.h"
#include "settings/Language.h"
#include "store/AnswerTable.h"
#include "store/Database.h"
#include "store/ListTable.h"
#include "store/WordBase.h"
#include "support/WordBaseFixture.h"

#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <vector>

#include <sqlite3.h>

namespace {

double Milliseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

enum class Index { Program, TimeOnly, None };

const char* IndexName(Index index)
{
    switch (index) {
    case Index::Program:
        return "(Practice,Right,Time)";
    case Index::TimeOnly:
        return "(Time)";
    case Index::None:
        break;
    }
    return "none";
}

// The 2,000 words in lists of 100.
constexpr qint64 kLists = 20;
constexpr qint64 kListWords = 100;

// Noon today, local time.
std::int64_t Now()
{
    return QDateTime(QDate::currentDate(), QTime(12, 0)).toSecsSinceEpoch();
}

// A word file in folder with 2,000 words and answers spread over days days up to now.
void MakeFile(const QString& folder, int answers, int days)
{
    qputenv("LEXIBELL_HOME", folder.toUtf8());
    CDatabase* db = nullptr;
    if (!OpenWordBase(db, QString::fromLatin1(kWordBaseFileName), [] {})) {
        std::fprintf(stderr, "cannot open the word file in %s\n", qPrintable(folder));
        std::exit(1);
    }
    std::vector<std::pair<QByteArray, QByteArray>> words;
    for (int i = 0; i < 2000; ++i)
        words.emplace_back("word" + QByteArray::number(i), "meaning");
    AddTestWordsAtOnce(db, words);
    ExecSql(db, QStringLiteral("UPDATE table_words SET CountRight=abs(random())%8-1"));
    for (qint64 list = 2; list <= kLists; ++list) {
        CreateList(db, QStringLiteral("list %1").arg(list));
        std::vector<qint64> ids;
        for (qint64 id = (list - 1) * kListWords + 1; id <= list * kListWords; ++id)
            ids.push_back(id);
        MoveWordsToList(db, ids, list);
    }

    sqlite3* handle = db->Handle();
    std::mt19937 random { 12345 };
    const std::int64_t now = Now();
    const std::int64_t span = static_cast<std::int64_t>(days) * 86400;
    std::uniform_int_distribution<std::int64_t> when(now - span, now);
    std::uniform_int_distribution<int> word(1, 2000), percent(0, 99);
    std::vector<std::int64_t> times(static_cast<size_t>(answers));
    for (std::int64_t& time : times)
        time = when(random);
    // The log is written as time goes on.
    std::sort(times.begin(), times.end());
    sqlite3_exec(handle, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(
        handle, "INSERT INTO table_answers(Time,WordId,Right,Practice) VALUES(?,?,?,?)", -1, &insert, nullptr);
    for (std::int64_t time : times) {
        sqlite3_bind_int64(insert, 1, time);
        sqlite3_bind_int(insert, 2, word(random));
        sqlite3_bind_int(insert, 3, percent(random) < 80 ? 1 : 0);
        sqlite3_bind_int(insert, 4, percent(random) < 10 ? 1 : 0);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr);
    CloseDatabase(db);
}

// Opens the file as the program does, but with the index asked for in place of the program's.
CDatabase* OpenWith(const QString& folder, Index index)
{
    qputenv("LEXIBELL_HOME", folder.toUtf8());
    const QString path = folder + QStringLiteral("/") + QString::fromLatin1(kWordBaseFileName);
    CDatabase* db = OpenDatabase(path, { QString::fromLatin1(kWordTableSchema) });
    switch (index) {
    case Index::Program:
        CreateAnswerTable(db);
        break;
    case Index::TimeOnly:
        ExecSql(db,
            QStringLiteral("DROP INDEX IF EXISTS table_answers_by_kind;"
                           "CREATE INDEX IF NOT EXISTS table_answers_time ON table_answers(Time)"));
        break;
    case Index::None:
        ExecSql(
            db, QStringLiteral("DROP INDEX IF EXISTS table_answers_by_kind;DROP INDEX IF EXISTS table_answers_time"));
        break;
    }
    CheckpointDatabase(db);
    return db;
}

struct Figures {
    double first = 0;
    double median = 0;
    double slowest = 0;
};

Figures TimeGathering(const QString& folder, Index index, int runs, stats::Snapshot& last, int learningMode = 0,
    std::optional<qint64> list = std::nullopt)
{
    // The index made, the file closed: the first gathering finds SQLite's cache empty.
    CloseDatabase(OpenWith(folder, index));
    CDatabase* db = OpenWith(folder, index);
    std::vector<double> times;
    Figures figures;
    for (int i = 0; i <= runs; ++i) {
        const Clock::time_point start = Clock::now();
        last = stats::GatherStatistics(db, { Now(), learningMode, 5 }, list);
        const double ms = Milliseconds(Clock::now() - start);
        if (i == 0)
            figures.first = ms;
        else
            times.push_back(ms);
    }
    CloseDatabase(db);
    figures.median = Median(times);
    figures.slowest = *std::max_element(times.begin(), times.end());
    return figures;
}

// Notes when the chart of the days has been painted.
class PaintWatch : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return QObject::eventFilter(watched, event);
    }
};

Figures TimeWindow(const QString& folder, int runs)
{
    CDatabase* db = OpenWith(folder, Index::Program);
    CTextTable texts;
    texts.LoadLanguage();
    std::vector<double> times;
    Figures figures;
    for (int i = 0; i <= runs; ++i) {
        PaintWatch watch;
        const Clock::time_point start = Clock::now();
        auto* dlg = new StatisticsDlg(
            texts,
            [db](std::optional<qint64> list) {
                return stats::GatherStatistics(db, { Now(), 0, 5 }, list);
            },
            [db] { return ListNames(db); });
        dlg->DaysChart()->installEventFilter(&watch);
        dlg->show();
        while (!watch.painted)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double ms = Milliseconds(Clock::now() - start);
        if (i == 0)
            figures.first = ms;
        else
            times.push_back(ms);
        delete dlg;
        QCoreApplication::processEvents();
    }
    CloseDatabase(db);
    figures.median = Median(times);
    figures.slowest = *std::max_element(times.begin(), times.end());
    return figures;
}

Figures TimeLogging(const QString& folder, int count)
{
    CDatabase* db = OpenWith(folder, Index::Program);
    std::vector<double> times;
    for (int i = 0; i < count; ++i) {
        const Clock::time_point start = Clock::now();
        LogAnswer(db, { Now(), 1 + i % 2000, i % 3 != 0, false });
        times.push_back(Milliseconds(Clock::now() - start));
    }
    CloseDatabase(db);
    return { times.front(), Median(times), *std::max_element(times.begin(), times.end()) };
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int answers = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 11;

    struct Layout {
        const char* name;
        int days;
    };
    for (const Layout& layout :
        { Layout { "spread over 1000 days", 1000 }, Layout { "all in the last 30 days", 30 } }) {
        QTemporaryDir dir;
        const Clock::time_point made = Clock::now();
        MakeFile(dir.path(), answers, layout.days);
        std::printf(
            "%d answers %s (file made in %.1f s)\n", answers, layout.name, Milliseconds(Clock::now() - made) / 1000);
        for (Index index : { Index::Program, Index::TimeOnly, Index::None }) {
            stats::Snapshot snapshot;
            const Figures gather = TimeGathering(dir.path(), index, runs, snapshot);
            int counted = snapshot.practice;
            for (const stats::DayAnswers& day : snapshot.days)
                counted += day.answers.right + day.answers.wrong;
            std::printf("  gather, index %-22s first %7.1f ms, median %7.1f ms, slowest %7.1f ms (%d answers in "
                        "the 30 days)\n",
                IndexName(index), gather.first, gather.median, gather.slowest, counted);
        }
        {
            stats::Snapshot snapshot;
            const Figures gather = TimeGathering(dir.path(), Index::Program, runs, snapshot, 1);
            std::printf(
                "  gather, spaced repetition (words by box)   first %7.1f ms, median %7.1f ms, slowest %7.1f ms\n",
                gather.first, gather.median, gather.slowest);
        }
        for (int learningMode : { 0, 1 }) {
            stats::Snapshot snapshot;
            const Figures gather = TimeGathering(dir.path(), Index::Program, runs, snapshot, learningMode, 7);
            int counted = snapshot.practice;
            for (const stats::DayAnswers& day : snapshot.days)
                counted += day.answers.right + day.answers.wrong;
            std::printf(
                "  gather, one list of %lld, %-20s first %7.1f ms, median %7.1f ms, slowest %7.1f ms (%d answers "
                "in the 30 days)\n",
                static_cast<long long>(kLists), learningMode == 1 ? "words by box" : "words by score", gather.first,
                gather.median, gather.slowest, counted);
        }
        const Figures window = TimeWindow(dir.path(), runs);
        std::printf("  window, construction to first paint: first %.1f ms, median %.1f ms, slowest %.1f ms\n",
            window.first, window.median, window.slowest);
        const Figures logging = TimeLogging(dir.path(), 200);
        std::printf(
            "  one answer logged (200 answers): median %.3f ms, slowest %.3f ms\n", logging.median, logging.slowest);
    }
    return 0;
}
