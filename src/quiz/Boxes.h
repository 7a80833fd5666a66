#pragma once

#include "store/ProgressTable.h"

#include <array>
#include <cstdint>
#include <optional>

class CDatabase;

// The boxes of spaced repetition. A new word is in box 0. A right answer moves a word up one box
// and makes it due again after that box's interval; a wrong answer puts it back in box 1, due
// after box 1's short interval. A right answer in the last box (7) makes it learned: it leaves
// the reminder's questions. Times are Unix seconds (UTC).

// Where a word goes after an answer, and when it is due there (for a learned word, the moment it
// was learned).
struct BoxStep {
    int box;
    std::int64_t due;
    bool operator==(const BoxStep&) const = default;
};

// How long a word waits in a box (1 to 7) before it is asked again, in seconds; 0 for any other box.
std::int64_t BoxInterval(int box);

// The box rule: the box a word is in (0 new, 1 to 7, 8 learned; others held to that range), the
// answer and the second it was given.
BoxStep NextBox(int box, bool right, std::int64_t now);

// A learner's grade read from a word file (level 1 and up; the date it was given, if known) as a
// box and due time: level n goes to box n (7 for anything above), due that box's interval after
// the date, or after now when the date is unknown.
BoxStep GradeBox(int level, std::optional<std::int64_t> date, std::int64_t now);

// How many words are in each box, for the statistics: words[0] the new words (without a row),
// words[1] to words[7] the boxes, and learned. All 0 without a connection; without the progress
// tables (a read-only file of an older run) every word counts as new. With a word list, only its
// words (store/ListTable.h).
struct WordsPerBox {
    std::array<std::int64_t, kLastProgressBox + 1> words {};
    std::int64_t learned = 0;
    bool operator==(const WordsPerBox&) const = default;
};
WordsPerBox BoxCounts(CDatabase* db, std::optional<qint64> listId = std::nullopt);
