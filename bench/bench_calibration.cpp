// How well the memory model predicts a learner's answers: simulated learners of both families (the
// learning bench's) answer a reminder every so often (words drawn at random, three buttons, a guess
// when not recalled) for 60 days; the model is fitted on the answers of the first 45 days and judged
// on those of the last 15 (held out), by log loss and by the RMSE over 10 bins of predicted
// P(right), for the published defaults, the fitted parameters, and the recall that the boxes imply
// (recall 0.9 at a word's due time in its box, falling as 0.9^(elapsed / interval); 0 for a new
// word). Then the fit's time on 100,000 logged answers, and the threshold's figures: the held-out log
// loss after fitting on the first N answers.
// Usage: bench_calibration [learners per family]

#include "learners/Learner.h"
#include "quiz/Boxes.h"
#include "quiz/FsrsFit.h"
#include "quiz/Recall.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <vector>

namespace {

using learners::Family;

constexpr std::int64_t kStart = 1704067200;
constexpr std::int64_t kDay = 86400;

struct Answer {
    ReminderAnswer logged;
    bool heldOut;
};

// 40 reminders a day from 08:00 to 22:00, each a random word of the vocabulary.
std::vector<ReminderAnswer> SimulatedLog(Family family, int words, int days, std::uint64_t seed)
{
    std::unique_ptr<learners::Learner> learner = learners::MakeLearner(family, words, seed);
    std::mt19937_64 random(seed * 7 + 1);
    std::uniform_real_distribution<double> uniform(0, 1);
    std::uniform_int_distribution<int> word(0, words - 1), delay(12, 29);
    std::vector<ReminderAnswer> log;
    for (int d = 0; d < days; ++d) {
        for (std::int64_t t = kStart + d * kDay + 8 * 3600 + delay(random) * 60; t < kStart + d * kDay + 22 * 3600;
             t += delay(random) * 60) {
            const int w = word(random);
            const bool recalled = uniform(random) < learner->Recall(w, t);
            const bool right = recalled || uniform(random) < 1.0 / 3;
            log.push_back({ w + 1, t, right });
            learner->Study(w, t, recalled);
        }
    }
    std::stable_sort(log.begin(), log.end(), [](const ReminderAnswer& a, const ReminderAnswer& b) {
        return a.wordId != b.wordId ? a.wordId < b.wordId : a.time < b.time;
    });
    return log;
}

struct Score {
    double logLoss = 0;
    double rmse = 0;
    int n = 0;
};

// Predictions for the answers at or after the second, with the log's earlier answers as history.
template <typename Predictor> Score Judge(const std::vector<ReminderAnswer>& log, std::int64_t from, Predictor predict)
{
    std::array<double, 10> predicted {}, observed {};
    std::array<int, 10> count {};
    Score score;
    predict(log, [&](const ReminderAnswer& answer, double p) {
        if (answer.time < from)
            return;
        p = std::clamp(p, 1e-6, 1 - 1e-6);
        score.logLoss -= std::log(answer.right ? p : 1 - p);
        ++score.n;
        const auto bin = static_cast<size_t>(std::min(9, static_cast<int>(p * 10)));
        predicted[bin] += p;
        observed[bin] += answer.right ? 1 : 0;
        ++count[bin];
    });
    double squares = 0;
    for (size_t b = 0; b < 10; ++b) {
        if (count[b] > 0)
            squares += count[b] * std::pow((predicted[b] - observed[b]) / count[b], 2);
    }
    score.logLoss /= std::max(1, score.n);
    score.rmse = std::sqrt(squares / std::max(1, score.n));
    return score;
}

// The model's P(right) before each answer, the state moving by the multiple-choice rule.
auto ModelPredictor(const fsrs::Parameters& w)
{
    return [w](const std::vector<ReminderAnswer>& log, auto onAnswer) {
        const fsrs::Model model(w);
        recall::Memory memory;
        qint64 word = -1;
        for (const ReminderAnswer& answer : log) {
            if (answer.wordId != word) {
                memory = {};
                word = answer.wordId;
            }
            onAnswer(answer, recall::ChanceRight(recall::RecallAt(model, memory, answer.time), recall::kChoices));
            memory.state = recall::AfterAnswer(model, memory, answer.time, answer.right);
            memory.reviewed = answer.time;
        }
    };
}

void BoxesPredictor(const std::vector<ReminderAnswer>& log, auto onAnswer)
{
    int box = 0;
    std::int64_t due = 0;
    qint64 word = -1;
    for (const ReminderAnswer& answer : log) {
        if (answer.wordId != word) {
            box = 0;
            word = answer.wordId;
        }
        double recall = 0;
        if (box >= kLearnedBox) {
            recall = std::pow(0.9, static_cast<double>(answer.time - due) / (2.0 * BoxInterval(kLastProgressBox)));
        } else if (box >= 1) {
            const double interval = static_cast<double>(BoxInterval(box));
            recall = std::pow(0.9, static_cast<double>(answer.time - (due - BoxInterval(box))) / interval);
        }
        onAnswer(answer, recall::ChanceRight(recall, recall::kChoices));
        const BoxStep step = NextBox(box, answer.right, answer.time);
        box = step.box;
        due = step.due;
    }
}

} // namespace

int main(int argc, char** argv)
{
    const int perFamily = argc > 1 ? std::max(1, std::atoi(argv[1])) : 4;
    const std::int64_t split = kStart + 45 * kDay;
    std::printf(
        "held-out answers (days 46 to 60) of %d learners a family, 200 words, 40 reminders a day\n\n", perFamily);
    std::printf("%-7s %-10s %9s %9s\n", "family", "model", "log loss", "RMSE");
    for (const Family family : { Family::ActR, Family::Fsrs }) {
        std::map<int, std::array<double, 2>> sums;
        int fitted = 0;
        for (int s = 1; s <= perFamily; ++s) {
            const std::vector<ReminderAnswer> log = SimulatedLog(family, 200, 60, static_cast<std::uint64_t>(s));
            std::vector<ReminderAnswer> training;
            std::copy_if(log.begin(), log.end(), std::back_inserter(training),
                [split](const ReminderAnswer& a) { return a.time < split; });
            const FitResult fit = FitParameters(training);
            fitted += fit.fitted;
            const Score scores[] = { Judge(log, split, ModelPredictor(fsrs::kDefaultParameters)),
                Judge(log, split, ModelPredictor(fit.parameters)),
                Judge(log, split, [](const auto& l, auto on) { BoxesPredictor(l, on); }) };
            for (int m = 0; m < 3; ++m) {
                sums[m][0] += scores[m].logLoss / perFamily;
                sums[m][1] += scores[m].rmse / perFamily;
            }
        }
        const char* names[] = { "defaults", "fitted", "boxes" };
        for (int m = 0; m < 3; ++m)
            std::printf("%-7s %-10s %9.4f %9.4f\n", learners::FamilyName(family), names[m], sums[m][0], sums[m][1]);
        std::printf("%-7s (fitted on %d of %d logs)\n", learners::FamilyName(family), fitted, perFamily);
    }

    // The threshold: held-out log loss after fitting on the first N answers of a log.
    std::printf("\nheld-out log loss (days 46 to 60) after fitting on the first N answers (ACT-R / FSRS-6):\n");
    for (const int n : { 100, 200, 300, 500, 1000, 1800 }) {
        double loss[2] = {};
        for (int f = 0; f < 2; ++f) {
            const Family family = f == 0 ? Family::ActR : Family::Fsrs;
            for (int s = 1; s <= perFamily; ++s) {
                const std::vector<ReminderAnswer> log = SimulatedLog(family, 200, 60, static_cast<std::uint64_t>(s));
                std::vector<ReminderAnswer> byTime = log;
                std::stable_sort(byTime.begin(), byTime.end(),
                    [](const ReminderAnswer& a, const ReminderAnswer& b) { return a.time < b.time; });
                const std::int64_t cut = byTime[static_cast<size_t>(std::min<int>(n, int(byTime.size()) - 1))].time;
                std::vector<ReminderAnswer> training;
                std::copy_if(log.begin(), log.end(), std::back_inserter(training),
                    [&](const ReminderAnswer& a) { return a.time < std::min(cut, split); });
                const FitResult fit = FitParameters(training, fsrs::kDefaultParameters, 1);
                loss[f] += Judge(log, split, ModelPredictor(fit.parameters)).logLoss / perFamily;
            }
        }
        std::printf("  N = %4d: %.4f / %.4f\n", n, loss[0], loss[1]);
    }

    // The fit's time on 100,000 answers: 2,000 words answered 50 times each, FSRS-6 learners.
    {
        std::vector<ReminderAnswer> log;
        for (int s = 1; log.size() < 100000; ++s) {
            std::vector<ReminderAnswer> more = SimulatedLog(Family::Fsrs, 50, 60, static_cast<std::uint64_t>(100 + s));
            for (ReminderAnswer& answer : more)
                answer.wordId += s * 1000;
            log.insert(log.end(), more.begin(), more.end());
        }
        log.resize(100000);
        const auto start = std::chrono::steady_clock::now();
        const FitResult fit = FitParameters(log);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("\nfit on %zu answers: %.2f s, %d evaluations, log loss %.4f -> %.4f%s\n", log.size(), seconds,
            fit.evaluations, fit.logLossBefore, fit.logLossAfter, fit.fitted ? "" : " (not fitted)");
    }
    return 0;
}
