#include "quiz/Boxes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

// Found by GoogleTest beside BoxStep, in the global namespace.
static void PrintTo(const BoxStep& step, std::ostream* os)
{
    *os << "box " << step.box << " due " << step.due;
}

namespace {

constexpr std::int64_t kMinute = 60;
constexpr std::int64_t kDay = 24 * 60 * kMinute;
constexpr std::int64_t kT = 1700000000; // a Tuesday in November 2023

TEST(BoxInterval, MinutesFirstThenDaysGrowingToMonths)
{
    const std::vector<std::int64_t> expected { 10 * kMinute, kDay, 3 * kDay, 7 * kDay, 14 * kDay, 30 * kDay,
        60 * kDay };
    for (int box = 1; box <= kLastProgressBox; ++box)
        EXPECT_EQ(BoxInterval(box), expected[static_cast<size_t>(box - 1)]) << "box " << box;
    // New and learned words wait for nothing; neither does a box that does not exist.
    for (int box : { -1, 0, kLearnedBox, 100 })
        EXPECT_EQ(BoxInterval(box), 0) << "box " << box;
}

struct RuleCase {
    const char* name;
    int box;
    bool right;
    std::int64_t now;
    BoxStep expected;
};

void PrintTo(const RuleCase& c, std::ostream* os)
{
    *os << c.name;
}

class BoxRule : public testing::TestWithParam<RuleCase> { };

TEST_P(BoxRule, MovesTheWordAndSetsItsDueTime)
{
    const RuleCase& c = GetParam();
    EXPECT_EQ(NextBox(c.box, c.right, c.now), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Answers, BoxRule,
    testing::Values(RuleCase { "new_right", 0, true, kT, { 1, kT + 10 * kMinute } },
        RuleCase { "new_wrong", 0, false, kT, { 1, kT + 10 * kMinute } },
        RuleCase { "box1_right", 1, true, kT, { 2, kT + kDay } },
        RuleCase { "box1_wrong_stays_near", 1, false, kT, { 1, kT + 10 * kMinute } },
        RuleCase { "box2_right", 2, true, kT, { 3, kT + 3 * kDay } },
        RuleCase { "box3_right", 3, true, kT, { 4, kT + 7 * kDay } },
        RuleCase { "box4_right", 4, true, kT, { 5, kT + 14 * kDay } },
        RuleCase { "box5_right", 5, true, kT, { 6, kT + 30 * kDay } },
        RuleCase { "box6_right", 6, true, kT, { 7, kT + 60 * kDay } },
        RuleCase { "box5_wrong_back_to_box1", 5, false, kT, { 1, kT + 10 * kMinute } },
        // A right answer in the last box: learned, at that moment.
        RuleCase { "box7_right_learned", 7, true, kT, { kLearnedBox, kT } },
        RuleCase { "box7_wrong", 7, false, kT, { 1, kT + 10 * kMinute } },
        RuleCase { "learned_right_stays", kLearnedBox, true, kT + 5, { kLearnedBox, kT + 5 } },
        RuleCase { "learned_wrong_back", kLearnedBox, false, kT, { 1, kT + 10 * kMinute } },
        // Boxes another program wrote outside the range count as new or learned.
        RuleCase { "below_range_as_new", -4, true, kT, { 1, kT + 10 * kMinute } },
        RuleCase { "above_range_as_learned", 42, true, kT, { kLearnedBox, kT } },
        // The clock's value goes into the due time as it is.
        RuleCase { "at_zero", 1, true, 0, { 2, kDay } },
        RuleCase { "far_future", 2, true, 4102444800, { 3, 4102444800 + 3 * kDay } }));

// A word answered right each time it comes due, with a clock that follows: seven right answers
// bring it from new to the last box, the eighth makes it learned, some four months later.
TEST(BoxRule, AWordAnsweredRightWhenDueIsLearnedAfterEightAnswers)
{
    std::int64_t clock = kT;
    int box = 0;
    std::vector<int> boxes;
    for (int answer = 0; answer < 8; ++answer) {
        const BoxStep step = NextBox(box, true, clock);
        box = step.box;
        boxes.push_back(box);
        if (box != kLearnedBox) {
            EXPECT_GT(step.due, clock);
            clock = step.due; // asked again as soon as it is due
        }
    }
    EXPECT_EQ(boxes, (std::vector<int> { 1, 2, 3, 4, 5, 6, 7, kLearnedBox }));
    EXPECT_EQ(clock - kT, 10 * kMinute + (1 + 3 + 7 + 14 + 30 + 60) * kDay);

    // One mistake on the way starts it over from box 1.
    const BoxStep missed = NextBox(5, false, clock);
    EXPECT_EQ(missed, (BoxStep { 1, clock + 10 * kMinute }));
    EXPECT_EQ(NextBox(missed.box, true, missed.due), (BoxStep { 2, missed.due + kDay }));
}

struct GradeCase {
    const char* name;
    int level;
    std::optional<std::int64_t> date;
    BoxStep expected;
};

void PrintTo(const GradeCase& c, std::ostream* os)
{
    *os << c.name;
}

class GradeMapping : public testing::TestWithParam<GradeCase> { };

TEST_P(GradeMapping, LevelIsTheBoxAndTheDateStartsItsInterval)
{
    const GradeCase& c = GetParam();
    EXPECT_EQ(GradeBox(c.level, c.date, kT), c.expected);
}

constexpr std::int64_t kDate = 1262304000; // 2010-01-01 00:00 UTC

INSTANTIATE_TEST_SUITE_P(Grades, GradeMapping,
    testing::Values(GradeCase { "level1", 1, kDate, { 1, kDate + 10 * kMinute } },
        GradeCase { "level3", 3, kDate, { 3, kDate + 3 * kDay } },
        GradeCase { "level7", 7, kDate, { 7, kDate + 60 * kDay } },
        GradeCase { "above_7_is_the_last_box", 12, kDate, { 7, kDate + 60 * kDay } },
        // Without a date the interval starts at the import.
        GradeCase { "no_date", 4, std::nullopt, { 4, kT + 7 * kDay } },
        GradeCase { "date_in_the_future", 2, kT + kDay, { 2, kT + 2 * kDay } }));

} // namespace
