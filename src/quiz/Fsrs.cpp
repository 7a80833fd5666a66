/*
 * Moves a word's stability and difficulty on with each graded review and turns a stability into
 * the days until the next one. Step gives a word without a usable state its first values;
 * otherwise it picks one of three stability rules by elapsed time and grade, then moves the
 * difficulty. The constructor clips the parameters and derives the decay and the curve's factor
 * from them; the const methods only read these.
 */
#include "Fsrs.h"

#include <algorithm>
#include <cmath>

namespace fsrs {

// Entry i bounds w[i], so the order is that of kDefaultParameters. The last low bound, 0.1, keeps
// the constructor's division by w[20] away from zero.
const std::array<Bounds, kParameterCount> kParameterBounds { {
    { kMinStability, 100 },
    { kMinStability, 100 },
    { kMinStability, 100 },
    { kMinStability, 100 },
    { 1, 10 },
    { 0.001, 4 },
    { 0.001, 4 },
    { 0.001, 0.75 },
    { 0, 4.5 },
    { 0, 0.8 },
    { 0.001, 3.5 },
    { 0.001, 5 },
    { 0.001, 0.25 },
    { 0.001, 0.9 },
    { 0, 4 },
    { 0, 1 },
    { 1, 6 },
    { 0, 2 },
    { 0, 2 },
    { 0.01, 0.8 },
    { 0.1, 0.8 },
} };

Parameters Clipped(const Parameters& w)
{
    Parameters clipped;
    for (std::size_t i = 0; i < kParameterCount; ++i) {
        // std::clamp would let a NaN through, since its comparisons are all false.
        const double value = std::isfinite(w[i]) ? w[i] : kDefaultParameters[i];
        clipped[i] = std::clamp(value, kParameterBounds[i].low, kParameterBounds[i].high);
    }
    return clipped;
}

namespace {

double Grade3(Grade grade)
{
    return static_cast<double>(static_cast<int>(grade) - 3);
}

} // namespace

// m_decay and m_factor read the clipped m_w, so m_w must stay declared before them.
Model::Model(const Parameters& w)
    : m_w(Clipped(w))
    , m_decay(m_w[20])
    // The reference keeps the factor to 8 decimals.
    , m_factor(std::round((std::pow(0.9, -1.0 / m_w[20]) - 1) * 1e8) / 1e8)
{
}

double Model::Retrievability(double elapsedDays, double stability) const
{
    if (!(stability > 0))
        return 0;
    return std::pow(1 + m_factor * std::max(0.0, elapsedDays) / stability, -m_decay);
}

double Model::InitialStability(Grade grade) const
{
    return std::clamp(m_w[static_cast<std::size_t>(static_cast<int>(grade) - 1)], kMinStability, kMaxStability);
}

// Not clamped here: with the defaults Easy gives 7.4133 - e^2.5002, about -4.77, and
// NextDifficulty pulls toward that raw value. Step clamps it for a first review.
double Model::InitialDifficulty(Grade grade) const
{
    return m_w[4] - std::exp((static_cast<int>(grade) - 1) * m_w[5]) + 1;
}

double Model::NextDifficulty(double d, Grade grade) const
{
    const double delta = -m_w[6] * Grade3(grade);
    // Linear damping: the step shrinks as the difficulty nears 10.
    const double next = d + delta * (10 - d) / 9;
    const double reverted = m_w[7] * InitialDifficulty(Grade::Easy) + (1 - m_w[7]) * next;
    return std::clamp(reverted, 1.0, 10.0);
}

double Model::RecallStability(double d, double s, double r, Grade grade) const
{
    const double hardPenalty = grade == Grade::Hard ? m_w[15] : 1;
    const double easyBonus = grade == Grade::Easy ? m_w[16] : 1;
    // The lower the recall r was, the larger the growth; at r = 1 it is 0 and the stability stays.
    const double growth = std::exp(m_w[8]) * (11 - d) * std::pow(s, -m_w[9]) * (std::exp((1 - r) * m_w[10]) - 1)
        * hardPenalty * easyBonus;
    return std::clamp(s * (1 + growth), kMinStability, kMaxStability);
}

double Model::ForgetStability(double d, double s, double r) const
{
    const double after = m_w[11] * std::pow(d, -m_w[12]) * (std::pow(s + 1, m_w[13]) - 1) * std::exp((1 - r) * m_w[14]);
    return std::clamp(after, kMinStability, kMaxStability);
}

double Model::ShortTermStability(double s, Grade grade) const
{
    double increase = std::pow(s, -m_w[19]) * std::exp(m_w[17] * (Grade3(grade) + m_w[18]));
    // On the same day only Again can lower the stability.
    if (grade >= Grade::Hard)
        increase = std::max(increase, 1.0);
    return std::clamp(s * increase, kMinStability, kMaxStability);
}

MemoryState Model::Step(const MemoryState& state, double elapsedDays, Grade grade) const
{
    if (!state.Known() || !(state.difficulty >= 1))
        return { InitialStability(grade), std::clamp(InitialDifficulty(grade), 1.0, 10.0) };
    const double d = state.difficulty;
    const double s = std::max(state.stability, kMinStability);
    double next = 0;
    if (elapsedDays < 1) {
        next = ShortTermStability(s, grade);
    } else {
        const double r = Retrievability(elapsedDays, s);
        if (grade == Grade::Again) {
            // A lapse never leaves the word more stable than the short-term rule would.
            const double floor = s / std::exp(m_w[17] * m_w[18]);
            // The smaller of the two values wins: with the defaults, s = 10 gives at most about
            // 9.52. ForgetStability is at least kMinStability, so the clamp's bounds stay in
            // order.
            next = std::clamp(floor, kMinStability, ForgetStability(d, s, r));
        } else {
            next = RecallStability(d, s, r, grade);
        }
    }
    return { next, NextDifficulty(d, grade) };
}

double Model::IntervalDays(double stability, double retention) const
{
    // The forgetting curve solved for time; proportional to the stability.
    return stability / m_factor * (std::pow(retention, -1 / m_decay) - 1);
}

int Model::ScheduledDays(double stability, double retention) const
{
    return std::max(1, static_cast<int>(std::lround(IntervalDays(stability, retention))));
}

} // namespace fsrs
