#include "TodaySummary.h"

#include "store/AnswerTable.h"
#include "store/MemoryTable.h"
#include "store/ProgressTable.h"
#include "store/WordTable.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace stats {

namespace {

int AsInt(std::int64_t n)
{
    return static_cast<int>(std::clamp<std::int64_t>(n, 0, std::numeric_limits<int>::max()));
}

// The one number a count gives; 0 when it gives none.
int CountOf(CDatabase* db, const QString& statement, const QStringList& values, ReadThrough through)
{
    std::int64_t count = 0;
    const auto onRow = [&count](ResultRowView row) {
        if (!row.empty())
            count = row.front().toLongLong();
        return false;
    };
    if (through == ReadThrough::Reader)
        QueryRowsApart(db, statement, 1, onRow, values);
    else
        QueryRows(db, statement, 1, onRow, values);
    return AsInt(count);
}

// The words in boxes 1 to 7 due at or before now. The condition on Box reads as the partial index's
// own, so that the count walks only the due words of the index.
int CountDueBoxedWords(CDatabase* db, std::int64_t now, ReadThrough through)
{
    const QString statement
        = QStringLiteral("SELECT count(*) FROM table_progress p WHERE p.Box BETWEEN 1 AND %1 AND p.Due <= ? "
                         "AND EXISTS (SELECT 1 FROM table_words w WHERE w.id = p.WordId)")
              .arg(kLastProgressBox);
    return CountOf(db, statement, { QString::number(now) }, through);
}

// Whether the reminder asks a word of this score below the threshold notShow (>= 1): as SQLite
// compares CountRight < notShow, a number (whole or real) below it; NULL and text never.
bool AskedBelow(std::optional<QStringView> score, int notShow)
{
    if (!score)
        return false;
    bool ok = false;
    const qlonglong whole = score->toLongLong(&ok);
    if (ok)
        return whole < notShow;
    const double real = score->toDouble(&ok);
    return ok && std::isfinite(real) && real < notShow;
}

// The words past the last box. One count where the statistics' BoxCounts groups every row by box:
// the glance needs only this one.
int CountLearnedWords(CDatabase* db, ReadThrough through)
{
    const QString statement
        = QStringLiteral("SELECT count(*) FROM table_progress p JOIN table_words w ON w.id = p.WordId WHERE p.Box > %1")
              .arg(kLastProgressBox);
    return CountOf(db, statement, {}, through);
}

} // namespace

TodaySummary GatherToday(CDatabase* db, const Request& request, ReadThrough through)
{
    TodaySummary summary;
    const QDate today = QDateTime::fromSecsSinceEpoch(request.now, Qt::LocalTime).date();
    const std::vector<std::int64_t> bounds = DayStarts(today, 1);
    const std::vector<AnswerCounts> counts = CountAnswers(db, bounds);
    if (!counts.empty()) {
        summary.answers.right = counts.front().right;
        summary.answers.answers = counts.front().right + counts.front().wrong;
    }

    if (request.learningMode == 1) {
        summary.dueNow = CountDueBoxedWords(db, request.now, through);
        summary.learned = CountLearnedWords(db, through);
        return summary;
    }
    // By score: with a threshold the words below it are asked and the others learned;
    // without one every word is asked.
    summary.learnedCounts = request.notShow >= 1;
    std::int64_t due = 0;
    std::int64_t learned = 0;
    CountWordsByScore(
        db,
        [&](std::optional<QStringView> score, int words) {
            if (!summary.learnedCounts || AskedBelow(score, request.notShow))
                due += words;
            else
                learned += words;
        },
        through == ReadThrough::Reader);
    summary.dueNow = AsInt(due);
    summary.learned = AsInt(learned);
    // By the model of memory: the words met whose time has come, as the reminder draws them; the
    // scores, which keep counting, still tell the learned ones.
    if (request.learningMode == 2)
        summary.dueNow = AsInt(through == ReadThrough::Reader ? CountDueBeforeApart(db, request.now + 1)
                                                              : CountDueBefore(db, request.now + 1));
    return summary;
}

} // namespace stats
