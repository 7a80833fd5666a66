#pragma once

#include "Fsrs.h"
#include "store/MemoryTable.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

class CDatabase;
class QObject;

// The memory model fitted to this learner's answer log: maximum likelihood of the reminder's answers
// under the model, each answer right with probability R + (1 - R) / 3 (a word not recalled is
// guessed among three buttons), the state moving by the multiple-choice rule (recall::AfterAnswer);
// regularised toward the published defaults by a Gaussian prior on the logarithm of each fitted
// parameter. The optimiser is NLopt's BOBYQA within the model's bounds.

// Fitted only once the log holds this many answers that the model could have predicted (every
// answer of a word after its first). Fitted on fewer, the parameters predicted held-out answers of
// simulated learners no better than the defaults (bench/bench_calibration).
inline constexpr int kFitThreshold = 1000;
// The latest answers read, at most.
inline constexpr int kFitAnswers = 100000;
// Of each word, its first answers up to this many: a word answered without end (a damaged log) can
// not outweigh the others.
inline constexpr int kFitAnswersPerWord = 200;
// The prior's width on the logarithm of each fitted parameter.
inline constexpr double kPriorWidth = 0.5;

struct FitResult {
    bool fitted = false;
    fsrs::Parameters parameters = fsrs::kDefaultParameters;
    int answers = 0; // predicted answers
    double logLossBefore = 0; // mean per predicted answer, with the starting parameters
    double logLossAfter = 0;
    int evaluations = 0;
};

// answers: grouped by word, each word's in time order (as ReminderAnswers gives them). Gives the
// starting parameters back, not fitted, below the threshold or when anything is amiss.
FitResult FitParameters(const std::vector<ReminderAnswer>& answers,
    const fsrs::Parameters& start = fsrs::kDefaultParameters, int threshold = kFitThreshold);

// What the model predicts for every answer of a word after its first: P(right) and whether it was.
struct Prediction {
    double right;
    bool wasRight;
};
std::vector<Prediction> Predict(const fsrs::Parameters& w, const std::vector<ReminderAnswer>& answers);

// Keeps the memory of a word file and fits its model: the memory's upkeep first (MaintainMemory:
// the starting states once per file, the log of other modes' answers once per fitter, a changed
// retention), then the fit, at most once a local day, once the log holds enough answers; the fit
// writes the parameters, replays the logged words' states with them and reschedules every word, in
// short transactions. The fit keeps the parameters it had, and says nothing, on a log it cannot use.
class FsrsFitter {
public:
    FsrsFitter() = default;
    ~FsrsFitter(); // waits for a fit still running
    FsrsFitter(const FsrsFitter&) = delete;
    FsrsFitter& operator=(const FsrsFitter&) = delete;

    // The start of the local day that holds the second; empty for the system's time zone.
    void SetDayStart(std::function<std::int64_t(std::int64_t)> dayStart) { m_dayStart = std::move(dayStart); }
    // On the calling thread: the upkeep, then the fit if due; true when it fitted.
    bool FitIfDue(CDatabase* db, std::int64_t now, int threshold = kFitThreshold, double retention = 0.9);
    // The upkeep alone, on the calling thread; whether the memory has its starting states.
    // lastAnswer as for MaintainMemory.
    bool Upkeep(CDatabase* db, std::int64_t now, double retention = 0.9, std::optional<qint64> lastAnswer = {});
    // On a thread of its own, so that no reminder waits for it: the store's calls may come from any
    // thread, and reads go through its reading connection. done (if any) runs afterwards on the
    // thread of context, which must outlive the fitter or be deleted with it. Does nothing while a
    // fit runs.
    void StartIfDue(CDatabase* db, std::int64_t now, QObject* context, std::function<void(bool)> done = {},
        int threshold = kFitThreshold, double retention = 0.9);
    bool Running() const { return m_running; }
    // A question of another mode was asked: the next upkeep replays the log of the words answered
    // since.
    void AnsweredElsewhere() { m_bCaughtUp = false; }
    // Runs on the fitter's thread before its work: a test holds the work there.
    void SetBeforeWork(std::function<void()> hook) { m_beforeWork = std::move(hook); }
    // Waits for a fit still running (before the word file closes).
    void Wait();
    // The same, with the upkeep stopped between its transactions: the program is ending. What it
    // left undone is done by the next upkeep.
    void Stop();

private:
    bool Work(CDatabase* db, std::int64_t now, int threshold, double retention, std::optional<qint64> lastAnswer);

    std::function<std::int64_t(std::int64_t)> m_dayStart;
    std::function<void()> m_beforeWork;
    // The log was replayed once in this run (or the states were given in it), and no question of
    // another mode came since.
    std::atomic<bool> m_bCaughtUp { false };
    std::thread m_thread;
    std::atomic<bool> m_running { false };
    std::atomic<bool> m_stop { false };
};
