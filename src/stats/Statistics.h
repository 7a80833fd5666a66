#pragma once

#include "quiz/MemoryFigures.h"
#include "store/AnswerTable.h"

#include <QDate>

#include <cstdint>
#include <optional>
#include <vector>

class CDatabase;

// What the statistics window shows, gathered from the word file without any widget: the answers
// of the last 30 local days, the share of right answers of the last 7 days against the 7 before,
// and how far the words have come (by box in spaced repetition, by score otherwise).
namespace stats {

inline constexpr int kDays = 30;
inline constexpr int kWeekDays = 7;
// At most this many columns of scores; wider thresholds put several scores in one column.
inline constexpr int kMaxScoreColumns = 10;

struct DayAnswers {
    QDate day; // local calendar day
    AnswerCounts answers;
};

// Right reminder answers among all reminder answers of a span; no share when answers is 0.
struct RightShare {
    int right = 0;
    int answers = 0;

    bool operator==(const RightShare&) const = default;
};

struct WordColumn {
    enum class Kind {
        Box, // the words in box low (low == high)
        BelowZero, // the words with a score below 0
        Scores, // the words with a score from low to high
        Learned, // the words at or above the threshold, or past the last box
    };
    Kind kind = Kind::Scores;
    int low = 0;
    int high = 0;
    int words = 0;

    bool operator==(const WordColumn&) const = default;
};

struct WordProgress {
    enum class Mode {
        Boxes, // spaced repetition: the words in each box (0 new, 1 to 7) and the learned words
        Scores, // the reminder asks the words below the threshold
        AllAsked, // no threshold (NotShow below 1): every word is asked, none counts as learned
    };
    Mode mode = Mode::Scores;
    int threshold = 0; // NotShow, in Scores mode
    std::vector<WordColumn> columns;
    int learned = 0;
};

struct Snapshot {
    // kDays days, the oldest first and today last; days without answers count 0.
    std::vector<DayAnswers> days;
    int practice = 0; // trainer answers of those days
    RightShare lastWeek; // the last kWeekDays days, today included
    RightShare weekBefore; // the kWeekDays days before them
    WordProgress words;
    // In learning mode 2, what the model of memory expects (words recalled now and in a week, words
    // due today); none in the other modes.
    std::optional<MemoryFigures> memory;
};

struct Request {
    std::int64_t now = 0; // seconds since 1970
    int learningMode = 0; // setting LearningMode: 1 spaced repetition, 2 by the model of memory
    int notShow = 0; // setting NotShow
};

// The start of each local day from first on, and the start of the day after the last: days + 1
// instants in seconds since 1970. A day is 23 or 25 hours long where the clocks change, and
// begins at the first instant that exists where midnight is skipped.
std::vector<std::int64_t> DayStarts(QDate first, int days);

// Everything the window shows. Without a connection, or without the answer log (a file that
// cannot be written and never had it), every count is 0. With a word list (store/ListTable.h),
// the answers to its words and its words only; answers to words since deleted are in no list and
// count only without one.
Snapshot GatherStatistics(CDatabase* db, const Request& request, std::optional<qint64> list = std::nullopt);

// The columns of a score breakdown, from the number of words at each score (integer scores;
// words whose score is no number are counted by notNumbers): below 0, then the scores below the
// threshold one by one or in equal ranges (at most kMaxScoreColumns), then the learned words.
// Without a threshold the scores go up to the highest one that has words and nothing is learned.
struct ScoreCount {
    std::int64_t score = 0;
    int words = 0;
};
WordProgress ScoreProgress(const std::vector<ScoreCount>& scores, int notNumbers, int notShow);

} // namespace stats
