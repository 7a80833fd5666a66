#pragma once

// Simulated learners for the learning bench: each holds the true memory of every word of a
// vocabulary by a published model with a spacing effect, each word a little easier or harder at
// random, each learner a little different.

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace learners {

class Learner {
public:
    virtual ~Learner() = default;
    // The probability that the learner recalls the word at the second (0 for a word never met).
    virtual double Recall(int word, std::int64_t time) const = 0;
    // A question on the word at the second: recalled or not, and the right meaning seen after it.
    virtual void Study(int word, std::int64_t time, bool recalled) = 0;
};

enum class Family { ActR, Fsrs };
const char* FamilyName(Family family);

// words: the vocabulary's size; seed: the learner and the words' variation.
std::unique_ptr<Learner> MakeLearner(Family family, int words, std::uint64_t seed);

} // namespace learners
