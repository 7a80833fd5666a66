#pragma once

#include "Fsrs.h"

#include <cstdint>

// What the memory model says of one word for the reminder: its recall at a second, how an answer
// chosen among buttons moves it, and what asking it now is expected to gain.
namespace recall {

inline constexpr int kChoices = 3;
inline constexpr double kSecondsPerDay = 86400;

// A word's memory: the model's state and the second of its last answer.
struct Memory {
    fsrs::MemoryState state;
    std::int64_t reviewed = 0;
};

double Days(std::int64_t from, std::int64_t to);
// Recall at the second; 0 for a word never answered.
double RecallAt(const fsrs::Model& model, const Memory& memory, std::int64_t at);

// A learner who recalls answers right; one who does not guesses among the choices.
double ChanceRight(double recall, int choices);
// How likely a right answer was recalled rather than guessed.
double RecalledGivenRight(double recall, int choices);

// The state after an answer among choices buttons, given at now. A wrong answer is a lapse
// (Again). A right one may be a guess: the state after a recall (Good) and after a lapse are mixed
// by how likely it was recalled (stability geometrically, difficulty linearly), so that a lucky
// guess at a word the model thinks forgotten moves it little. A word never answered is met for
// the first time: the learner could not recall it, whatever the answer.
fsrs::MemoryState AfterAnswer(
    const fsrs::Model& model, const Memory& memory, std::int64_t now, bool right, int choices = kChoices);

// The expected recall at the horizon if the word is asked now, less its recall then if it is not;
// with known above 0, plus the expected progress toward being known: from a first meeting's
// stability (0) up, on a logarithmic scale, to the stability whose recall knownDays on (0: at the
// horizon) is known (1).
double ExpectedGain(const fsrs::Model& model, const Memory& memory, std::int64_t now, std::int64_t horizon,
    int choices = kChoices, double known = 0, double knownDays = 0);

} // namespace recall
