#include "Statistics.h"

#include "quiz/Boxes.h"
#include "store/ListTable.h"
#include "store/WordTable.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>

namespace stats {

namespace {

RightShare ShareOf(const std::vector<DayAnswers>& days, std::size_t first, std::size_t count)
{
    RightShare share;
    for (std::size_t i = first; i < first + count && i < days.size(); ++i) {
        share.right += days[i].answers.right;
        share.answers += days[i].answers.right + days[i].answers.wrong;
    }
    return share;
}

// A score as the word table holds it: a whole number, or a real one rounded down (another
// program may write one; the quiz compares it as a number all the same). Nothing for NULL or text.
std::optional<std::int64_t> ScoreNumber(QStringView text)
{
    bool ok = false;
    const qlonglong whole = text.toLongLong(&ok);
    if (ok)
        return whole;
    const double real = text.toDouble(&ok);
    if (!ok || !std::isfinite(real) || std::abs(real) > 1e18)
        return std::nullopt;
    return static_cast<std::int64_t>(std::floor(real));
}

// Scores 0 to last (last >= 0) in at most kMaxScoreColumns columns of equal width (the last one
// may be narrower).
void AddScoreColumns(WordProgress& progress, const std::map<std::int64_t, int>& words, std::int64_t last)
{
    const std::int64_t width = last / kMaxScoreColumns + 1;
    for (std::int64_t low = 0; low <= last; low += width) {
        const std::int64_t high = std::min(last, low + width - 1);
        int count = 0;
        for (auto it = words.lower_bound(low); it != words.end() && it->first <= high; ++it)
            count += it->second;
        progress.columns.push_back({ WordColumn::Kind::Scores, static_cast<int>(low), static_cast<int>(high), count });
    }
}

WordProgress ReadScoreProgress(CDatabase* db, int notShow, std::optional<qint64> list)
{
    std::vector<ScoreCount> scores;
    int notNumbers = 0;
    const auto onScore = [&](std::optional<QStringView> score, int words) {
        const std::optional<std::int64_t> number = score ? ScoreNumber(*score) : std::nullopt;
        if (number)
            scores.push_back({ *number, words });
        else
            notNumbers += words;
    };
    if (list)
        CountWordsByScore(db, *list, onScore);
    else
        CountWordsByScore(db, onScore);
    return ScoreProgress(scores, notNumbers, notShow);
}

// Spaced repetition: the words in each box, new words in box 0, and the learned words, past the
// last box, as the spaced repetition counts them.
WordProgress ReadBoxProgress(CDatabase* db, std::optional<qint64> list)
{
    const WordsPerBox counts = BoxCounts(db, list);
    auto asInt
        = [](std::int64_t n) { return static_cast<int>(std::min<std::int64_t>(n, std::numeric_limits<int>::max())); };
    WordProgress progress;
    progress.mode = WordProgress::Mode::Boxes;
    for (int box = 0; box <= kLastProgressBox; ++box)
        progress.columns.push_back(
            { WordColumn::Kind::Box, box, box, asInt(counts.words[static_cast<std::size_t>(box)]) });
    progress.learned = asInt(counts.learned);
    progress.columns.push_back(
        { WordColumn::Kind::Learned, kLastProgressBox + 1, std::numeric_limits<int>::max(), progress.learned });
    return progress;
}

} // namespace

std::vector<std::int64_t> DayStarts(QDate first, int days)
{
    std::vector<std::int64_t> starts;
    starts.reserve(static_cast<std::size_t>(days) + 1);
    for (int i = 0; i <= days; ++i)
        starts.push_back(first.addDays(i).startOfDay(Qt::LocalTime).toSecsSinceEpoch());
    return starts;
}

WordProgress ScoreProgress(const std::vector<ScoreCount>& scores, int notNumbers, int notShow)
{
    WordProgress progress;
    progress.mode = notShow >= 1 ? WordProgress::Mode::Scores : WordProgress::Mode::AllAsked;
    progress.threshold = notShow;

    int belowZero = 0;
    int learned = 0;
    std::int64_t highest = 0;
    std::map<std::int64_t, int> counted;
    for (const ScoreCount& score : scores) {
        if (score.score < 0)
            belowZero += score.words;
        else if (notShow >= 1 && score.score >= notShow)
            learned += score.words;
        else {
            counted[score.score] += score.words;
            highest = std::max(highest, score.score);
        }
    }
    progress.columns.push_back({ WordColumn::Kind::BelowZero, -1, -1, belowZero });
    if (notShow >= 1) {
        // The quiz never asks a word whose score is no number (NULL or text) while there is a
        // threshold: it counts as learned.
        AddScoreColumns(progress, counted, notShow - 1);
        progress.learned = learned + notNumbers;
        progress.columns.push_back(
            { WordColumn::Kind::Learned, notShow, std::numeric_limits<int>::max(), progress.learned });
    } else {
        // Such a word has no score to show; every word is asked, so none is learned.
        AddScoreColumns(progress, counted, std::min<std::int64_t>(highest, std::numeric_limits<int>::max() - 1));
    }
    return progress;
}

Snapshot GatherStatistics(CDatabase* db, const Request& request, std::optional<qint64> list)
{
    Snapshot snapshot;
    const QDate today = QDateTime::fromSecsSinceEpoch(request.now, Qt::LocalTime).date();
    const QDate first = today.addDays(-(kDays - 1));
    const std::vector<std::int64_t> starts = DayStarts(first, kDays);
    std::vector<AnswerCounts> counts = CountAnswers(db, starts, list);
    counts.resize(kDays);
    snapshot.days.reserve(kDays);
    for (int i = 0; i < kDays; ++i) {
        const AnswerCounts& day = counts[static_cast<std::size_t>(i)];
        snapshot.days.push_back({ first.addDays(i), day });
        snapshot.practice += day.practice;
    }
    snapshot.lastWeek = ShareOf(snapshot.days, kDays - kWeekDays, kWeekDays);
    snapshot.weekBefore = ShareOf(snapshot.days, kDays - 2 * kWeekDays, kWeekDays);
    snapshot.words
        = request.learningMode == 1 ? ReadBoxProgress(db, list) : ReadScoreProgress(db, request.notShow, list);
    // The model's figures are of the whole vocabulary: shown with every list, not with one.
    if (request.learningMode == 2 && !list)
        snapshot.memory = GatherMemoryFigures(db, request.now, starts.back());
    return snapshot;
}

} // namespace stats
