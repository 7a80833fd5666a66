#include "FsrsFit.h"

#include "BoundedMinimise.h"
#include "MemoryDraw.h"
#include "Recall.h"
#include "platform/Module.h"
#include "store/AnswerTable.h"

#include <QDateTime>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The parameters a log of right and wrong answers among buttons can tell: the first stability (a
// first meeting is always a lapse), the growth after a recall (w8, w9, w10), the stability after a
// lapse (w11, w14), the same day's rule (w17, w19) and the curve's decay (w20). The others (the
// first stabilities of Hard, Good and Easy, and their bonuses) never act on such answers, or move
// together with these.
constexpr std::array<std::size_t, 9> kFitted { 0, 8, 9, 10, 11, 14, 17, 19, 20 };
constexpr int kMaxEvaluations = 400;
constexpr double kMaxSeconds = 20;

double Clamped(double p)
{
    return std::clamp(p, 1e-9, 1 - 1e-9);
}

// Walks the answers word by word, calling onAnswer(P(right), right) for each answer after a word's
// first, and moving each word's state by the multiple-choice rule.
template <typename OnAnswer>
void Replay(const fsrs::Model& model, const std::vector<ReminderAnswer>& answers, OnAnswer onAnswer)
{
    recall::Memory memory;
    qint64 word = 0;
    bool first = true;
    int ofWord = 0;
    for (const ReminderAnswer& answer : answers) {
        if (first || answer.wordId != word) {
            memory = {};
            word = answer.wordId;
            first = false;
            ofWord = 0;
        }
        if (++ofWord > kFitAnswersPerWord)
            continue;
        // Times that go back (a clock set back) count as the last answer's.
        const std::int64_t at = std::max(answer.time, memory.reviewed);
        if (memory.state.Known())
            onAnswer(recall::ChanceRight(recall::RecallAt(model, memory, at), recall::kChoices), answer.right);
        memory.state = recall::AfterAnswer(model, memory, at, answer.right);
        memory.reviewed = at;
    }
}

double LogLoss(const fsrs::Parameters& w, const std::vector<ReminderAnswer>& answers, int* count = nullptr)
{
    double loss = 0;
    int n = 0;
    Replay(fsrs::Model(w), answers, [&](double p, bool right) {
        loss -= std::log(right ? Clamped(p) : 1 - Clamped(p));
        ++n;
    });
    if (count)
        *count = n;
    return loss;
}

struct Problem {
    const std::vector<ReminderAnswer>* answers;
    fsrs::Parameters start;
    std::array<double, kFitted.size()> prior; // log of the defaults
    int evaluations = 0;
};

fsrs::Parameters FromPoint(const Problem& problem, const double* x)
{
    fsrs::Parameters w = problem.start;
    for (std::size_t j = 0; j < kFitted.size(); ++j)
        w[kFitted[j]] = std::exp(x[j]);
    return w;
}

double Objective(unsigned n, const double* x, double* gradient, void* data)
{
    (void)gradient;
    auto& problem = *static_cast<Problem*>(data);
    ++problem.evaluations;
    double penalty = 0;
    for (unsigned j = 0; j < n; ++j)
        penalty += (x[j] - problem.prior[j]) * (x[j] - problem.prior[j]);
    const double value = LogLoss(FromPoint(problem, x), *problem.answers) + penalty / (2 * kPriorWidth * kPriorWidth);
    return std::isfinite(value) ? value : 1e300;
}

double Bound(double value)
{
    return std::log(std::max(value, 1e-3));
}

} // namespace

std::vector<Prediction> Predict(const fsrs::Parameters& w, const std::vector<ReminderAnswer>& answers)
{
    std::vector<Prediction> predictions;
    Replay(fsrs::Model(w), answers, [&](double p, bool right) { predictions.push_back({ p, right }); });
    return predictions;
}

FitResult FitParameters(const std::vector<ReminderAnswer>& answers, const fsrs::Parameters& start, int threshold)
{
    FitResult result;
    result.parameters = fsrs::Clipped(start);
    const double before = LogLoss(result.parameters, answers, &result.answers);
    if (result.answers < std::max(1, threshold) || !std::isfinite(before))
        return result;
    result.logLossBefore = before / result.answers;

    Problem problem { &answers, result.parameters, {}, 0 };
    std::array<double, kFitted.size()> x {}, low {}, high {};
    for (std::size_t j = 0; j < kFitted.size(); ++j) {
        const std::size_t i = kFitted[j];
        problem.prior[j] = std::log(fsrs::kDefaultParameters[i]);
        low[j] = Bound(fsrs::kParameterBounds[i].low);
        high[j] = Bound(fsrs::kParameterBounds[i].high);
        x[j] = std::clamp(std::log(std::max(result.parameters[i], 1e-3)), low[j], high[j]);
    }
    // Without the optimiser's module there is no fit, as on a log it cannot use.
    const auto minimise
        = reinterpret_cast<MinimiseBoundedFunction*>(platform::ModuleSymbol(kFitModule, kMinimiseBoundedSymbol));
    if (!minimise)
        return result;
    BoundedProblem bounded;
    bounded.dimensions = static_cast<unsigned>(kFitted.size());
    bounded.low = low.data();
    bounded.high = high.data();
    bounded.objective = &Objective;
    bounded.data = &problem;
    bounded.xRelativeTolerance = 1e-4;
    bounded.valueRelativeTolerance = 1e-7;
    bounded.maxEvaluations = kMaxEvaluations;
    bounded.maxSeconds = kMaxSeconds;
    bounded.initialStep = 0.2;
    double best = 0;
    const int outcome = minimise(bounded, x.data(), &best);
    result.evaluations = problem.evaluations;
    if (outcome < 0 || !std::isfinite(best))
        return result;

    const fsrs::Parameters fitted = fsrs::Clipped(FromPoint(problem, x.data()));
    const double after = LogLoss(fitted, answers);
    if (!std::isfinite(after))
        return result;
    result.fitted = true;
    result.parameters = fitted;
    result.logLossAfter = after / result.answers;
    return result;
}

FsrsFitter::~FsrsFitter()
{
    Wait();
}

void FsrsFitter::Stop()
{
    m_stop = true;
    Wait();
    m_stop = false;
}

void FsrsFitter::Wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

bool FsrsFitter::Upkeep(CDatabase* db, std::int64_t now, double retention, std::optional<qint64> lastAnswer)
{
    const std::optional<MemoryModelRow> before = MemoryModel(db);
    const bool ready = MaintainMemory(
        db, now, retention, !m_bCaughtUp && before && before->seeded, lastAnswer, [this] { return m_stop.load(); });
    // Once the states are given, whether now or in an earlier run, the log holds nothing to catch up.
    if (ready)
        m_bCaughtUp = true;
    return ready;
}

bool FsrsFitter::FitIfDue(CDatabase* db, std::int64_t now, int threshold, double retention)
{
    return Work(db, now, threshold, retention, std::nullopt);
}

bool FsrsFitter::Work(
    CDatabase* db, std::int64_t now, int threshold, double retention, std::optional<qint64> lastAnswer)
{
    if (!Upkeep(db, now, retention, lastAnswer))
        return false;
    std::optional<MemoryModelRow> stored = MemoryModel(db);
    if (!stored)
        return false;
    const std::int64_t dayStart
        = m_dayStart ? m_dayStart(now) : QDateTime::fromSecsSinceEpoch(now).date().startOfDay().toSecsSinceEpoch();
    if (stored->fittedAt >= dayStart && stored->fittedAt <= now)
        return false;

    const std::vector<ReminderAnswer> answers = ReminderAnswers(db, now, kFitAnswers);
    const fsrs::Parameters start = ParseParameters(stored->parameters).value_or(fsrs::kDefaultParameters);
    const FitResult fit = FitParameters(answers, start, threshold);
    // An attempt counts for the day, fitted or not: the log is read at most once a day.
    if (!fit.fitted) {
        SaveMemoryFit(db, now, {}, 0);
        return false;
    }
    if (stored->retention > 0)
        retention = stored->retention;
    if (!SaveMemoryFit(db, now, ParametersText(fit.parameters), fit.answers))
        return false;
    const fsrs::Model model(fit.parameters);
    RescheduleMemory(db, model.IntervalDays(1, retention));
    ReplayLog(db, model, retention, now);
    return true;
}

void FsrsFitter::StartIfDue(
    CDatabase* db, std::int64_t now, QObject* context, std::function<void(bool)> done, int threshold, double retention)
{
    if (m_running)
        return;
    if (m_thread.joinable())
        m_thread.join();
    m_running = true;
    QPointer<QObject> guard(context);
    // Read here, so that every answer given after the upkeep was asked for is one it moves on top
    // of the starting states.
    const std::optional<qint64> lastAnswer = HasAnswerTable(db) ? std::optional(LastAnswerId(db)) : std::nullopt;
    m_thread = std::thread([this, db, now, guard, done = std::move(done), threshold, retention, lastAnswer] {
        if (m_beforeWork)
            m_beforeWork();
        const bool fitted = Work(db, now, threshold, retention, lastAnswer);
        m_running = false;
        if (done && guard)
            QMetaObject::invokeMethod(
                guard.data(), [done, fitted] { done(fitted); }, Qt::QueuedConnection);
    });
}
