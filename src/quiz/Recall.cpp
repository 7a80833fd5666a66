/*
 * Weighs what asking a word now would do to its memory, using the FSRS model for forgetting and
 * review steps. Seconds become days, days and stability become a recall, and the recall, corrected
 * for guessing, decides how far a right answer moves the state. ExpectedGain runs that path for
 * both possible answers and averages them by their chance. Nothing is stored: the results depend
 * on the arguments alone.
 */
#include "Recall.h"

#include <algorithm>
#include <cmath>

namespace recall {

double Days(std::int64_t from, std::int64_t to)
{
    return static_cast<double>(to - from) / kSecondsPerDay;
}

double RecallAt(const fsrs::Model& model, const Memory& memory, std::int64_t at)
{
    if (!memory.state.Known())
        return 0;
    return model.Retrievability(Days(memory.reviewed, at), memory.state.stability);
}

double ChanceRight(double recall, int choices)
{
    // At least one choice, so the division holds. With recall 0.4 and 3 choices: 0.4 + 0.6 / 3 =
    // 0.6.
    const double k = std::max(1, choices);
    return recall + (1 - recall) / k;
}

double RecalledGivenRight(double recall, int choices)
{
    const double chance = ChanceRight(recall, choices);
    return chance > 0 ? recall / chance : 0;
}

fsrs::MemoryState AfterAnswer(const fsrs::Model& model, const Memory& memory, std::int64_t now, bool right, int choices)
{
    // A clock set back counts as no time passed.
    const double elapsed = std::max(0.0, Days(memory.reviewed, now));
    const fsrs::MemoryState lapse = model.Step(memory.state, elapsed, fsrs::Grade::Again);
    if (!right || !memory.state.Known())
        return lapse;
    const double recalled = RecalledGivenRight(RecallAt(model, memory, now), choices);
    const fsrs::MemoryState recall = model.Step(memory.state, elapsed, fsrs::Grade::Good);
    // The logarithms need both stabilities above 0. Stabilities 16 and 1 with recalled 0.5 give 4,
    // not the 8.5 of a plain average.
    return { std::exp(recalled * std::log(recall.stability) + (1 - recalled) * std::log(lapse.stability)),
        recalled * recall.difficulty + (1 - recalled) * lapse.difficulty };
}

double ExpectedGain(const fsrs::Model& model, const Memory& memory, std::int64_t now, std::int64_t horizon, int choices,
    double known, double knownDays)
{
    const double days = std::max(0.0, Days(now, horizon));
    const double unasked = RecallAt(model, memory, horizon);
    const double right = ChanceRight(RecallAt(model, memory, now), choices);
    const fsrs::MemoryState afterRight = AfterAnswer(model, memory, now, true, choices);
    const fsrs::MemoryState afterWrong = AfterAnswer(model, memory, now, false, choices);
    const double ifRight = model.Retrievability(days, afterRight.stability);
    const double ifWrong = model.Retrievability(days, afterWrong.stability);
    const double asked = right * ifRight + (1 - right) * ifWrong;
    if (known <= 0)
        return asked - unasked;
    // Progress toward being known at the horizon: stability from a first meeting's up to the one
    // whose recall at the horizon is the retention, on a logarithmic scale; known counts as 1.
    const double first = model.InitialStability(fsrs::Grade::Again);
    const double at = knownDays > 0 ? knownDays : days;
    // Interval is taken as proportional to stability: if stability 1 lasts 2 days, 30 days need
    // 15. The floor keeps the divisor log(target / first) above 0.
    const double target
        = std::max(first * 1.01, model.IntervalDays(1, known) > 0 ? at / model.IntervalDays(1, known) : at);
    const auto progress = [&](double stability) {
        // With first 1 and target 16, stability 4 is halfway: 0.5.
        return std::clamp(std::log(stability / first) / std::log(target / first), 0.0, 1.0);
    };
    const double before = memory.state.Known() ? progress(memory.state.stability) : 0;
    return asked - unasked + right * progress(afterRight.stability) + (1 - right) * progress(afterWrong.stability)
        - before;
}

} // namespace recall
