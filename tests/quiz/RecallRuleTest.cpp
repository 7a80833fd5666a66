// The multiple-choice rule: how likely a right answer is, how likely it was recalled, and how an
// answer moves a word's memory. Expected values worked by hand from the published formulas.

#include "quiz/Recall.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr std::int64_t kNow = 1700000000;
constexpr std::int64_t kDay = 86400;

struct ChanceCase {
    double recall;
    int choices;
    double right; // R + (1 - R) / k
    double recalled; // R / (R + (1 - R) / k)
};

class ChanceTest : public ::testing::TestWithParam<ChanceCase> { };

TEST_P(ChanceTest, RightAndRecalled)
{
    const ChanceCase c = GetParam();
    EXPECT_NEAR(recall::ChanceRight(c.recall, c.choices), c.right, 1e-12);
    EXPECT_NEAR(recall::RecalledGivenRight(c.recall, c.choices), c.recalled, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Buttons, ChanceTest,
    ::testing::Values(ChanceCase { 0, 3, 1.0 / 3, 0 }, // never met: a right answer is a guess
        ChanceCase { 1, 3, 1, 1 }, ChanceCase { 0.5, 3, 2.0 / 3, 0.75 },
        ChanceCase { 0.9, 3, 0.9 + 0.1 / 3, 0.9 / (0.9 + 0.1 / 3) }, ChanceCase { 0.5, 2, 0.75, 2.0 / 3 },
        ChanceCase { 0.5, 1, 1, 0.5 }));

TEST(RecallRule, FirstMeetingIsALapseWhateverTheAnswer)
{
    const fsrs::Model model;
    for (const bool right : { true, false }) {
        const fsrs::MemoryState state = recall::AfterAnswer(model, {}, kNow, right);
        EXPECT_DOUBLE_EQ(state.stability, 0.212) << right;
        EXPECT_DOUBLE_EQ(state.difficulty, 6.4133) << right;
    }
}

TEST(RecallRule, WrongIsALapseAndRightMixesByHowLikelyItWasRecalled)
{
    const fsrs::Model model;
    // Stability 2 days, difficulty 5, last answered 2 days ago: recall 0.9 exactly.
    const recall::Memory memory { { 2, 5 }, kNow - 2 * kDay };
    const double r = 0.9;
    EXPECT_NEAR(recall::RecallAt(model, memory, kNow), r, 1e-6);

    // Again after 2 days: min(S / e^(w17 w18), w11 D^-w12 ((S+1)^w13 - 1) e^((1-R) w14)).
    const double lapse = std::min(2 / std::exp(0.5425 * 0.0912),
        1.4835 * std::pow(5.0, -0.0614) * (std::pow(3.0, 0.2629) - 1) * std::exp(0.1 * 1.6483));
    // Good: S (1 + e^w8 (11 - D) S^-w9 (e^((1-R) w10) - 1)).
    const double good = 2 * (1 + std::exp(1.8722) * 6 * std::pow(2.0, -0.1666) * (std::exp(0.1 * 0.796) - 1));
    // Difficulty: D + (-w6 (G - 3)) (10 - D) / 9, then w7 toward D0(Easy).
    const double easy = 6.4133 - std::exp(3 * 0.8334) + 1;
    const double dAgain = 0.001 * easy + 0.999 * (5 + 2 * 3.0194 * 5 / 9);
    const double dGood = 0.001 * easy + 0.999 * 5;

    const fsrs::MemoryState wrong = recall::AfterAnswer(model, memory, kNow, false);
    EXPECT_NEAR(wrong.stability, lapse, 1e-6);
    EXPECT_NEAR(wrong.difficulty, dAgain, 1e-6);

    const double recalled = r / (r + (1 - r) / 3);
    const fsrs::MemoryState right = recall::AfterAnswer(model, memory, kNow, true);
    EXPECT_NEAR(right.stability, std::exp(recalled * std::log(good) + (1 - recalled) * std::log(lapse)), 1e-5);
    EXPECT_NEAR(right.difficulty, recalled * dGood + (1 - recalled) * dAgain, 1e-6);
    // Both lie between the lapse and the recall, the right answer nearer the recall.
    EXPECT_GT(right.stability, std::sqrt(good * lapse));
    EXPECT_LT(right.stability, good);
}

TEST(RecallRule, AskingGainsMostWhereRecallHasFallen)
{
    const fsrs::Model model;
    const std::int64_t horizon = kNow + 7 * kDay;
    const recall::Memory fresh { { 10, 5 }, kNow - kDay };
    const recall::Memory fading { { 10, 5 }, kNow - 20 * kDay };
    const recall::Memory sameDay { { 10, 5 }, kNow - 600 };
    EXPECT_GT(recall::ExpectedGain(model, fading, kNow, horizon), recall::ExpectedGain(model, fresh, kNow, horizon));
    // Asked again minutes later the same day, a strong word gains almost nothing.
    EXPECT_LT(recall::ExpectedGain(model, sameDay, kNow, horizon), 0.01);
    // A word never met gains its whole recall at the horizon less nothing.
    EXPECT_NEAR(recall::ExpectedGain(model, {}, kNow, horizon), model.Retrievability(7, 0.212), 1e-9);
}

} // namespace
