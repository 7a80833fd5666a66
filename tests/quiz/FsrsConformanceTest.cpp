// The memory model against its reference implementation: tests/quiz/data/fsrs-histories.txt holds
// random review histories (same-day reviews, reviews days later, at the due day, after long gaps; all
// four ratings) with the stability, difficulty and interval that ts-fsrs gave after each review
// (scripts/fsrs-fixture writes it).

#include "quiz/Fsrs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Review {
    int history;
    std::int64_t time;
    int rating;
    double stability;
    double difficulty;
    int interval;
};

std::vector<Review> ReadFixture()
{
    std::ifstream file(LEXIBELL_SOURCE_DIR "/tests/quiz/data/fsrs-histories.txt");
    std::vector<Review> reviews;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        Review review {};
        fields >> review.history >> review.time >> review.rating >> review.stability >> review.difficulty
            >> review.interval;
        if (fields)
            reviews.push_back(review);
    }
    return reviews;
}

// The reference counts elapsed time in UTC calendar days.
std::int64_t UtcDay(std::int64_t time)
{
    return time >= 0 ? time / 86400 : (time - 86399) / 86400;
}

double RelativeError(double value, double expected)
{
    return std::abs(value - expected) / std::max(std::abs(expected), 1e-300);
}

TEST(FsrsConformance, StabilityDifficultyAndIntervalAsTheReferenceGivesThem)
{
    const std::vector<Review> reviews = ReadFixture();
    ASSERT_GE(reviews.size(), 5000u);
    const fsrs::Model model;

    int histories = 0, sameDay = 0, longGaps = 0;
    double worstStability = 0, worstDifficulty = 0;
    fsrs::MemoryState state;
    std::int64_t last = 0;
    for (size_t i = 0; i < reviews.size(); ++i) {
        const Review& review = reviews[i];
        const bool first = i == 0 || reviews[i - 1].history != review.history;
        if (first) {
            state = {};
            ++histories;
        }
        const std::int64_t elapsed = first ? 0 : UtcDay(review.time) - UtcDay(last);
        if (!first && elapsed == 0)
            ++sameDay;
        if (elapsed > 365)
            ++longGaps;
        state = model.Step(state, static_cast<double>(elapsed), static_cast<fsrs::Grade>(review.rating));
        last = review.time;

        worstStability = std::max(worstStability, RelativeError(state.stability, review.stability));
        worstDifficulty = std::max(worstDifficulty, RelativeError(state.difficulty, review.difficulty));
        ASSERT_LT(RelativeError(state.stability, review.stability), 1e-6)
            << "history " << review.history << " review at " << review.time << ": " << state.stability << " against "
            << review.stability;
        ASSERT_LT(RelativeError(state.difficulty, review.difficulty), 1e-6)
            << "history " << review.history << " review at " << review.time << ": " << state.difficulty << " against "
            << review.difficulty;
        // Due: the review's time and the interval in whole days; the day must be the very one.
        ASSERT_EQ(model.ScheduledDays(state.stability, 0.9), review.interval)
            << "history " << review.history << " review at " << review.time << ", stability " << state.stability;
    }
    EXPECT_GE(histories, 1000);
    EXPECT_GE(sameDay, 1000);
    EXPECT_GE(longGaps, 200);
    std::printf("worst relative error: stability %.3g, difficulty %.3g\n", worstStability, worstDifficulty);
}

// A few values worked by hand from the published formulas and defaults.
TEST(FsrsConformance, FormulasByHand)
{
    const fsrs::Model model;
    // Factor 0.9^(-1/0.1542) - 1 = 0.980346...: recall is 0.9 after one stability.
    EXPECT_NEAR(model.Retrievability(2.3065, 2.3065), 0.9, 1e-7);
    EXPECT_NEAR(model.Retrievability(10, 1), 0.6928266, 1e-7);
    EXPECT_EQ(model.Retrievability(5, 0), 0);
    // First reviews: stability w[g-1], difficulty w4 - e^((g-1) w5) + 1.
    const fsrs::MemoryState again = model.Step({}, 0, fsrs::Grade::Again);
    EXPECT_DOUBLE_EQ(again.stability, 0.212);
    EXPECT_DOUBLE_EQ(again.difficulty, 6.4133);
    const fsrs::MemoryState good = model.Step({}, 0, fsrs::Grade::Good);
    EXPECT_DOUBLE_EQ(good.stability, 2.3065);
    EXPECT_NEAR(good.difficulty, 6.4133 - std::exp(2 * 0.8334) + 1, 1e-12);
    // The same day, Good: S * max(1, S^-w19 e^(w17 w18)); at S = 0.212 that is 0.212^-0.0658 e^0.04948.
    EXPECT_NEAR(model.Step(again, 0.2, fsrs::Grade::Good).stability,
        0.212 * std::pow(0.212, -0.0658) * std::exp(0.5425 * 0.0912), 1e-12);
    EXPECT_EQ(model.ScheduledDays(0.1, 0.9), 1);
    EXPECT_NEAR(model.IntervalDays(10, 0.9), 10, 1e-6);
}

} // namespace
