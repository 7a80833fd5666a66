#pragma once

#include "Statistics.h"

#include <cstdint>

class CDatabase;

namespace stats {

// Today at a glance, for the home window and the tray's tooltip, gathered from the word file
// without any widget: the reminder's answers of the local day so far, the words due now and the
// words learned, each as the learning mode in force counts them.
struct TodaySummary {
    // Right reminder answers among all reminder answers since local midnight; trainer answers
    // are practice and stay out, as in the statistics.
    RightShare answers;
    // Spaced repetition: the words in boxes 1 to 7 whose time has come. By the model of memory:
    // the words met whose time has come. By score: the words the reminder still asks (score
    // below the threshold; every word without one).
    int dueNow = 0;
    // Whether any word can count as learned: not without a threshold, where no score makes a word
    // learned (spaced repetition has its last box).
    bool learnedCounts = true;
    // Spaced repetition: past the last box. By score and by the model: at or above the
    // threshold (a score that is no number, which the reminder never asks, included).
    int learned = 0;

    bool operator==(const TodaySummary&) const = default;
};

// Through which of the word store's connections the word counts are read: the shared one, or the
// reading one beside it (QueryRowsApart), which no other caller of the store waits for, for a thread
// of its own. The answers of the day, one range of the log's index, are counted on the shared one.
enum class ReadThrough { Shared, Reader };

// What the glance shows at request.now. Without a connection, every count is 0; without the
// answer log, no answers; without the progress tables (a read-only file of an older run), no word
// is due or learned in spaced repetition.
TodaySummary GatherToday(CDatabase* db, const Request& request, ReadThrough through = ReadThrough::Shared);

} // namespace stats
