#include "Learner.h"

#include "quiz/Fsrs.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace learners {

const char* FamilyName(Family family)
{
    return family == Family::ActR ? "ACT-R" : "FSRS-6";
}

namespace {

// The activation model of Pavlik and Anderson (2005): each presentation leaves a trace that decays
// as a power of its age, with a decay that grows with the activation the word had when the trace
// was made (the spacing effect: a repetition while the word is still strong fades faster).
//   m(t) = b + ln(sum_j age_j^-d_j),  d_j = c e^(m(t_j)) + a,  P(recall) = 1 / (1 + e^((tau - m) / s))
// with their estimates c = 0.217, a = 0.177, tau = -0.704, s = 0.255 and ages in seconds. Time
// between practice sessions counts at h = 0.025 of its length; a reminder is a session of one
// question, and the learner is about other work between two of them, so every age is h times the
// time since the trace was made. Each learner's b is N(0, 0.15) and each word's adds N(0, 0.25).
class ActRLearner final : public Learner {
public:
    ActRLearner(int words, std::uint64_t seed)
        : m_traces(static_cast<size_t>(words))
    {
        std::mt19937_64 random(seed);
        std::normal_distribution<double> learner(0, 0.15), word(0, 0.25);
        const double own = learner(random);
        m_beta.resize(static_cast<size_t>(words));
        for (double& beta : m_beta)
            beta = own + word(random);
    }

    double Recall(int word, std::int64_t time) const override
    {
        const double m = Activation(word, Psychological(time));
        if (!std::isfinite(m))
            return 0;
        return 1 / (1 + std::exp((kTau - m) / kS));
    }

    void Study(int word, std::int64_t time, bool) override
    {
        const double now = Psychological(time);
        const double m = Activation(word, now);
        const double decay = std::isfinite(m) ? kC * std::exp(m) + kA : kA;
        m_traces[static_cast<size_t>(word)].push_back({ now, decay });
    }

private:
    struct Trace {
        double at; // psychological seconds
        double decay;
    };
    static constexpr double kC = 0.217, kA = 0.177, kTau = -0.704, kS = 0.255, kH = 0.025;

    double Activation(int word, double now) const
    {
        double sum = 0;
        for (const Trace& trace : m_traces[static_cast<size_t>(word)])
            sum += std::pow(std::max(1.0, now - trace.at), -trace.decay);
        if (sum <= 0)
            return -std::numeric_limits<double>::infinity();
        return m_beta[static_cast<size_t>(word)] + std::log(sum);
    }

    static double Psychological(std::int64_t time) { return kH * static_cast<double>(time); }

    std::vector<std::vector<Trace>> m_traces;
    std::vector<double> m_beta;
};

// FSRS-6's memory model with its default parameters, as the program's own model computes it
// (quiz/Fsrs.h): a recall is a Good review, a word not recalled an Again one (then the learner
// sees its meaning). Each learner's parameters are the defaults scaled by e^N(0, 0.15) (held within
// the model's bounds); each word's first difficulty moves by N(0, 1.5) and its first stabilities
// are scaled by e^N(0, 0.4).
class FsrsLearner final : public Learner {
public:
    FsrsLearner(int words, std::uint64_t seed)
        : m_words(static_cast<size_t>(words))
    {
        std::mt19937_64 random(seed);
        std::normal_distribution<double> own(0, 0.15), difficulty(0, 1.5), stability(0, 0.4);
        fsrs::Parameters w = fsrs::kDefaultParameters;
        for (double& value : w)
            value *= std::exp(own(random));
        m_model = fsrs::Model(w);
        for (Word& word : m_words) {
            word.difficultyShift = difficulty(random);
            word.stabilityScale = std::exp(stability(random));
        }
    }

    double Recall(int word, std::int64_t time) const override
    {
        const Word& w = m_words[static_cast<size_t>(word)];
        if (!w.state.Known())
            return 0;
        return m_model.Retrievability(static_cast<double>(time - w.reviewed) / 86400, w.state.stability);
    }

    void Study(int word, std::int64_t time, bool recalled) override
    {
        Word& w = m_words[static_cast<size_t>(word)];
        const fsrs::Grade grade = recalled ? fsrs::Grade::Good : fsrs::Grade::Again;
        const bool first = !w.state.Known();
        w.state = m_model.Step(w.state, static_cast<double>(time - w.reviewed) / 86400, grade);
        if (first) {
            w.state.difficulty = std::clamp(w.state.difficulty + w.difficultyShift, 1.0, 10.0);
            w.state.stability *= w.stabilityScale;
        }
        w.reviewed = time;
    }

private:
    struct Word {
        fsrs::MemoryState state;
        std::int64_t reviewed = 0;
        double difficultyShift = 0;
        double stabilityScale = 1;
    };
    fsrs::Model m_model;
    std::vector<Word> m_words;
};

} // namespace

std::unique_ptr<Learner> MakeLearner(Family family, int words, std::uint64_t seed)
{
    if (family == Family::ActR)
        return std::make_unique<ActRLearner>(words, seed);
    return std::make_unique<FsrsLearner>(words, seed);
}

} // namespace learners
