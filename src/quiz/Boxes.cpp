#include "Boxes.h"

#include "store/ListTable.h"
#include "store/WordTable.h"

#include <algorithm>

namespace {

constexpr std::int64_t kMinute = 60;
constexpr std::int64_t kDay = 24 * 60 * kMinute;

// The reminder asks every few minutes: box 1 brings a new or missed word back at one of the next
// reminders; from there the waits grow from a day to two months, so that a word answered right
// seven times over some four months counts as learned.
constexpr std::array<std::int64_t, kLastProgressBox> kIntervals {
    10 * kMinute, // box 1
    1 * kDay, // box 2
    3 * kDay, // box 3
    7 * kDay, // box 4
    14 * kDay, // box 5
    30 * kDay, // box 6
    60 * kDay, // box 7
};

} // namespace

std::int64_t BoxInterval(int box)
{
    if (box < 1 || box > kLastProgressBox)
        return 0;
    return kIntervals[static_cast<size_t>(box - 1)];
}

BoxStep NextBox(int box, bool right, std::int64_t now)
{
    box = std::clamp(box, 0, kLearnedBox);
    if (!right)
        return { 1, now + BoxInterval(1) };
    if (box >= kLastProgressBox)
        return { kLearnedBox, now };
    return { box + 1, now + BoxInterval(box + 1) };
}

BoxStep GradeBox(int level, std::optional<std::int64_t> date, std::int64_t now)
{
    const int box = std::clamp(level, 1, kLastProgressBox);
    return { box, date.value_or(now) + BoxInterval(box) };
}

WordsPerBox BoxCounts(CDatabase* db, std::optional<qint64> listId)
{
    WordsPerBox counts;
    ResultTable scratch;
    std::int64_t inRows = 0;
    for (const auto& [box, rows] : listId ? ProgressRowsByBox(db, *listId) : ProgressRowsByBox(db)) {
        if (box >= kLearnedBox)
            counts.learned += rows;
        else if (box >= 1)
            counts.words[static_cast<size_t>(box)] += rows;
        else
            continue; // a row that says box 0 is a new word, counted below with those without a row
        inRows += rows;
    }
    const int words = listId ? CountListWords(scratch, db, std::span(&*listId, 1)) : CountWords(scratch, db);
    counts.words[0] = std::max<std::int64_t>(0, words - inRows);
    return counts;
}
