#pragma once

#include <array>
#include <cstddef>

// FSRS-6, the memory model of the open-spaced-repetition project: a word's memory is its
// stability S (days until recall falls to 90 %) and difficulty D (1 to 10); recall after t days
// is R = (1 + f t / S)^-decay. Written from the published formulas and default parameters; its
// reference implementation (ts-fsrs) agrees with it on stability, difficulty and interval (see
// tests/quiz/FsrsConformanceTest).
namespace fsrs {

inline constexpr std::size_t kParameterCount = 21;
using Parameters = std::array<double, kParameterCount>;

// The published defaults of FSRS-6.
inline constexpr Parameters kDefaultParameters { 0.212, 1.2931, 2.3065, 8.2956, 6.4133, 0.8334, 3.0194, 0.001, 1.8722,
    0.1666, 0.796, 1.4835, 0.0614, 0.2629, 1.6483, 0.6014, 1.8729, 0.5425, 0.0912, 0.0658, 0.1542 };

// The bounds within which the reference implementation holds each parameter.
struct Bounds {
    double low;
    double high;
};
extern const std::array<Bounds, kParameterCount> kParameterBounds;
// Parameters held within kParameterBounds; a value that is no number becomes the default.
Parameters Clipped(const Parameters& w);

inline constexpr double kMinStability = 0.001;
inline constexpr double kMaxStability = 36500;

enum class Grade { Again = 1, Hard = 2, Good = 3, Easy = 4 };

// Stability and difficulty 0 mean a word never reviewed.
struct MemoryState {
    double stability = 0;
    double difficulty = 0;
    bool Known() const { return stability > 0; }
};

class Model {
public:
    explicit Model(const Parameters& w = kDefaultParameters);

    const Parameters& Weights() const { return m_w; }
    double Decay() const { return m_decay; }
    // f of the forgetting curve, so that recall is 0.9 after one stability.
    double Factor() const { return m_factor; }

    // Recall after elapsedDays for a word of that stability; 0 for a word never reviewed.
    double Retrievability(double elapsedDays, double stability) const;
    // The state after a review graded so, elapsedDays after the last one (any value for the
    // first review). Less than a day counts as the same day, whose own rule (short-term
    // stability) applies, as it does in the reference for a review on the same calendar day.
    MemoryState Step(const MemoryState& state, double elapsedDays, Grade grade) const;
    // Days until recall falls to the retention (0 < retention < 1), unrounded.
    double IntervalDays(double stability, double retention) const;
    // As the reference schedules it: whole days, at least one.
    int ScheduledDays(double stability, double retention) const;

    double InitialStability(Grade grade) const;
    double InitialDifficulty(Grade grade) const;

private:
    double NextDifficulty(double d, Grade grade) const;
    double RecallStability(double d, double s, double r, Grade grade) const;
    double ForgetStability(double d, double s, double r) const;
    double ShortTermStability(double s, Grade grade) const;

    Parameters m_w;
    double m_decay;
    double m_factor;
};

} // namespace fsrs
