#pragma once

#include "Fsrs.h"
#include "QuestionDraw.h"
#include "Recall.h"
#include "store/MemoryTable.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <vector>

// How the learning mode that asks by expected recall chooses; the settings give the first two.
struct MemoryOptions {
    // New words a day at most (local days).
    int newPerDay = 15;
    // A word is due when the model expects its recall to have fallen to this.
    double retention = 0.9;
    // A word answered right is not asked again for this long, whatever the model says.
    int quickRepeatMinutes = 60;
    // The gain of asking a word is its expected recall this many days on.
    int horizonDays = 30;
    // Whether progress toward being known counts as well: a word is known when its recall this many
    // days on is the retention (0: at the horizon).
    bool knownBonus = true;
    int knownDays = 0;
    // While the learner answers right this share less often than the model expects (over the
    // latest answers of words met before), a new word only while the words due within the next day
    // are fewer than reviewBudget times the reminders answered in the last day; 0: never.
    double overratedBy = 0.1;
    double reviewBudget = 1;
    // Whether due words come before new ones whatever their gain.
    bool dueFirst = false;
    // Whether a reminder that finds nothing due asks a new word beyond the allowance, when that
    // gains more than asking a word early.
    bool newWhenIdle = false;
    // The start of the local day that holds the second; empty for the system's time zone.
    std::function<std::int64_t(std::int64_t)> dayStart;
};

// The draw of learning mode 2: each word's memory is the model's (store/MemoryTable.h), and the
// reminder asks, in this order:
//  1. of the words due (expected recall at or below the retention), the one whose answer now adds
//     the most expected recall at the horizon; none answered right within the quick-repeat time;
//  2. else a new word (the lowest id without a memory), while today's allowance lasts;
//  3. else, of the words due soonest, the one with the best expected gain, so that a reminder is
//     never wasted while there is a word to ask; none answered right within the quick-repeat time.
// The wrong candidates are two other words at random; the asked word's position follows the
// program's generator seeded with the second, as in the other draws. Each step is a look-up in an
// index, so a draw costs the same at any size of vocabulary. Without the memory tables (a file that
// cannot be written) it asks as RandomDraw does.
// Asked from chosen lists (quiz/ListDraw.h), the same rule holds among their words, each list's
// through its own indexes; the wrong candidates are any words of the asked word's list, then of the
// other chosen lists where that one has too few.
//
// The draw asks by the model once the file's memory has its starting states (MaintainMemory gives
// them, off the user-interface thread); until then it asks as RandomDraw does, and answers stay in
// the log alone. The model's parameters are read from the file before each draw, so a fit takes
// effect at the next question.
class MemoryDraw final : public QuestionDraw {
public:
    explicit MemoryDraw(MemoryOptions options = {}, std::uint64_t seed = std::random_device {}());

    void SetOptions(MemoryOptions options);
    const MemoryOptions& Options() const { return m_options; }

    bool Draw(CDatabase* db, const DrawRequest& request, ResultTable& rows, int& rightIndex) override;
    // Moves the word's memory by the multiple-choice rule (recall::AfterAnswer) and schedules it.
    void RecordAnswer(CDatabase* db, qint64 wordId, bool right, std::int64_t now) override;
    // The same with the model, the retention and the number of candidates of the question just drawn.
    std::function<void(CDatabase*)> AnswerRecord(qint64 wordId, bool right, std::int64_t now) override;

    // The word the draw would ask at that second, if any: of every word, or of the lists named.
    std::optional<qint64> AskedWord(CDatabase* db, std::int64_t now, const std::vector<qint64>* lists = nullptr);
    // The model as the file's parameters make it, after Prepare.
    const fsrs::Model& Model() const { return m_model; }
    // Reads the parameters; false without the memory tables or while the memory has no starting
    // states (the draw then asks as RandomDraw does).
    bool Prepare(CDatabase* db);

private:
    std::optional<qint64> BestGain(const std::vector<MemoryRow>& rows, std::int64_t now, double* gain = nullptr) const;
    bool DrawFromLists(CDatabase* db, const DrawRequest& request, ResultTable& rows, int& rightIndex);
    // The learner recalls less than the model expects (MemoryOptions::overratedBy).
    bool Overrated(CDatabase* db) const;
    // The words due within a day (of the lists named) are fewer than the budget of the pace.
    bool WithinReviewBudget(CDatabase* db, std::int64_t now, const std::vector<qint64>* lists) const;
    std::optional<qint64> NewWord(CDatabase* db, const std::vector<qint64>* lists);
    std::vector<qint64> WrongWords(CDatabase* db, qint64 asked, size_t count);
    std::int64_t DayStart(std::int64_t now) const;

    MemoryOptions m_options;
    fsrs::Model m_model;
    QString m_parameters; // as the file holds them, to tell a change
    std::mt19937_64 m_random;
    int m_nChoices = recall::kChoices;
};

// The starting states of the words of a file whose memory is still empty, by this rule, each only
// where the one before gave none:
//  1. a word with reminder answers in the log: its answers replayed through the model, by the
//     multiple-choice rule;
//  2. a word in a box (spaced repetition, or a grade a KVTML import gave): stability as long as its
//     box's interval (the learned box twice the last), difficulty that of a first recall (a lapse
//     in box 1), last answered its interval before its due second;
//  3. a word with a score of 1 or more: as if in box min(score, 7), last answered now (nothing says
//     when it was).
// Every other word stays new.
// With answersAfter, the scores are taken as they were before the answers logged after that id.
bool StartingStates(CDatabase* db, const fsrs::Model& model, double retention, std::int64_t now,
    std::optional<qint64> answersAfter = std::nullopt, const StopAsked& stop = {});

// The memory's upkeep, which may take seconds at a million words: on any thread but the user-
// interface one (FsrsFitter runs it on its own), in short transactions.
//  - Once per file, the starting states (StartingStates); the reminder's answers logged meanwhile
//    are then moved on top of them, and the model's row says that they are given, in one change.
//  - With replayLog, the log of the words answered since in another mode replayed (ReplayLog).
//  - Every word rescheduled when the retention differs from the one its due second was made for.
// lastAnswer: the latest answer logged when the upkeep was asked for (the answers after it are those
// moved on top); none: the latest as it begins. False without the memory tables or when the starting
// states could not be marked given (or the stop came first: they are given anew next time).
bool MaintainMemory(CDatabase* db, std::int64_t now, double retention, bool replayLog,
    std::optional<qint64> lastAnswer = std::nullopt, const StopAsked& stop = {});

// Step 1 alone: every word with reminder answers in the log (the latest answers, as many as the fit
// reads) gets the state its answers give, where its row is older than its last answer.
bool ReplayLog(CDatabase* db, const fsrs::Model& model, double retention, std::int64_t now);

// The memory of a word as the file holds it, and its due second for the retention.
recall::Memory ToMemory(const MemoryRow& row);
std::int64_t DueSecond(
    const fsrs::Model& model, const fsrs::MemoryState& state, std::int64_t reviewed, double retention);

// Parameters as text (21 numbers) and back; nullopt for text that is not 21 finite numbers.
QString ParametersText(const fsrs::Parameters& w);
std::optional<fsrs::Parameters> ParseParameters(const QString& text);
