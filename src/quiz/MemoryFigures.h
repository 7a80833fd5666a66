#pragma once

#include <cstdint>

class CDatabase;

// What the memory model knows of the whole vocabulary, for the statistics: the words the learner
// is expected to recall now and a week from now if nothing is asked (sums of each word's recall;
// words never answered count nothing), and the words due before the end of today (overdue ones
// included). All 0 without the memory tables.
struct MemoryFigures {
    double recalledNow = 0;
    double recalledInAWeek = 0;
    std::int64_t dueToday = 0;
};

// endOfToday: the second at which the local day that holds now ends.
MemoryFigures GatherMemoryFigures(CDatabase* db, std::int64_t now, std::int64_t endOfToday);
