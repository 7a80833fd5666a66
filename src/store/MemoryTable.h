#pragma once

#include "Database.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// The learner's memory of each word as the memory model holds it (quiz/Fsrs.h), in tables of their
// own beside table_words, which stays as it is:
//  - table_memory: one row per word answered in the learning mode that asks by expected recall, or
//    given a starting state when that mode began (WordId; Stability in days and Difficulty; Reviewed,
//    the second of the last answer; Due, the second at which recall falls to the desired retention;
//    Introduced, the second the word first got a row; RightAt, the second of the last right answer,
//    0 when the last answer was wrong). A trigger on table_words removes a word's row with the word.
//  - table_memory_cursor: NewFrom, below which every word has a row (the search for a new word
//    starts there); a trigger lowers it when a row goes while its word stays.
//  - table_memory_sums: how many words answered last within each six hours have a stability in each
//    band, kept by triggers on table_memory, for the expected recall of the whole vocabulary.
//  - table_memory_calibration: the reminder's latest answers of words met before, each weighing
//    kCalibrationKept as much with every later one: how many, how many right, and how many the
//    model expected right.
//  - table_memory_model: the model's parameters (21 numbers as text), when they were fitted and on
//    how many answers, the retention the due seconds were computed for, and whether the starting
//    states were given.
// Numbers are bound, never written into a statement. Nothing is done without a connection or
// without the tables (a file that cannot be written lacks them).

bool CreateMemoryTables(CDatabase* db);
bool HasMemoryTables(CDatabase* db);

// The memory among word lists (store/ListTable.h), made with the memory tables where the file has
// lists (CreateMemoryTables calls it):
//  - table_word_lists.MemoryDue: a copy of the word's Due while it has a row in table_memory, NULL
//    otherwise, kept by triggers on table_memory, with an index by list and due second of the words
//    that have one, so that each list has its own due order;
//  - table_memory_lists: each list's NewFrom, below which every word of the list has a row; a
//    trigger lowers it when a row goes while its word stays, or when a word without one is moved
//    into the list below it.
bool CreateMemoryListTables(CDatabase* db);
bool HasMemoryListTables(CDatabase* db);

struct MemoryRow {
    qint64 wordId = 0;
    double stability = 0;
    double difficulty = 0;
    std::int64_t reviewed = 0;
    std::int64_t due = 0;
    std::int64_t rightAt = 0;
    bool operator==(const MemoryRow&) const = default;
};

// Writes the word's row (Introduced is set on the first write only); nothing for an id that names
// no word.
bool SaveWordMemory(CDatabase* db, const MemoryRow& row, std::int64_t now);
std::optional<MemoryRow> WordMemory(CDatabase* db, qint64 wordId);

// Up to limit rows due at or before now: the earliest first (ascending) or the latest first.
std::vector<MemoryRow> MemoryDueBy(CDatabase* db, std::int64_t now, int limit, bool earliestFirst);
// Up to limit rows due after now, the soonest first.
std::vector<MemoryRow> MemoryDueAfter(CDatabase* db, std::int64_t now, int limit);
// How many words got their row at or after the second.
std::int64_t CountIntroducedSince(CDatabase* db, std::int64_t since);
// How many rows are due at or before the second, counting up to limit at most; of one list's words.
std::int64_t CountDueWithin(CDatabase* db, std::int64_t until, int limit);
std::int64_t ListCountDueWithin(CDatabase* db, qint64 listId, std::int64_t until, int limit);
// How many rows are due before the second; the same through the reading connection
// (QueryRowsApart), for a thread that must hold no other caller up.
std::int64_t CountDueBefore(CDatabase* db, std::int64_t before);
std::int64_t CountDueBeforeApart(CDatabase* db, std::int64_t before);

// The lowest id of a word without a row, from the cursor on, and how far the cursor may then be
// raised (every word below that has a row), if beyond where it stands.
struct NewMemoryWord {
    std::optional<qint64> word;
    std::optional<qint64> raiseTo;
};
NewMemoryWord FindNewMemoryWord(CDatabase* db);
bool RaiseMemoryNewFrom(CDatabase* db, qint64 id);

// The same within one list, by its index and cursor (CreateMemoryListTables).
std::vector<MemoryRow> ListMemoryDueBy(CDatabase* db, qint64 listId, std::int64_t now, int limit, bool earliestFirst);
std::vector<MemoryRow> ListMemoryDueAfter(CDatabase* db, qint64 listId, std::int64_t now, int limit);
NewMemoryWord FindListNewMemoryWord(CDatabase* db, qint64 listId);
bool RaiseListMemoryNewFrom(CDatabase* db, qint64 listId, qint64 id);

// The expected number of words recalled at the second: the sum over every row of (1 + factor *
// days / Stability)^-decay, with days from Reviewed on, read from table_memory_sums, which counts the
// words by six hours (kSumBlock seconds) of their last answer and by band of stability (the nearest
// whole multiple of 1/kBandsPerE of its natural logarithm): each word is taken at the middle of its
// block and band, within 3 hours and 7 % of its own.
inline constexpr std::int64_t kSumBlock = 21600;
inline constexpr double kBandsPerE = 8;
int StabilityBand(double stability);
double SumRecall(CDatabase* db, std::int64_t at, double factor, double decay);

// Asked between the transactions of a long change: true stops it there (the program is ending).
using StopAsked = std::function<bool()>;
// The long changes of every word's memory run one statement per this many ids, each in a transaction
// of its own: a question asked meanwhile waits for one of them at most.
inline constexpr qint64 kMemoryStep = 2000;

// In transactions of kMemoryStep words each.
bool RescheduleMemory(CDatabase* db, double daysPerStability, const StopAsked& stop = {});

struct MemoryModelRow {
    QString parameters;
    std::int64_t fittedAt = 0;
    std::int64_t answers = 0;
    double retention = 0;
    bool seeded = false;
};
std::optional<MemoryModelRow> MemoryModel(CDatabase* db);
bool SaveMemoryModel(CDatabase* db, const MemoryModelRow& row);
// The fit's part of the row alone (the draw may write the rest meanwhile): when it ran, and what it
// gave, if anything (parameters empty: nothing).
bool SaveMemoryFit(CDatabase* db, std::int64_t fittedAt, const QString& parameters, std::int64_t answers);

// Starting states in bulk, each in one statement, for words that have no row yet. Their
// Introduced second is their Reviewed one, so that they do not count as new words of today.
//  - InsertMemoryRows: the rows given (states replayed from the answer log).
//  - SeedMemoryFromBoxes: every word in boxes 1 to 8 of table_progress; stabilityOfBox[b] and
//    difficultyOfBox[b] give its state, reviewed at its Due less the box's interval
//    (intervalOfBox[b] seconds).
//  - SeedMemoryFromScores: every other word with a score of 1 or more, as if it were in box
//    min(score, 7), reviewed now; with answersAfter, the score as it was before the reminder's
//    answers logged after that id (which are then moved on top of the states).
// Due is Reviewed + max(1, round(Stability * daysPerStability)) days, as the interval is scheduled.
// Both run one statement per kMemoryStep ids.
// States replayed from the log: each row is written where the word has none or an older one (its
// Reviewed before the row's), in transactions of a few hundred rows, so that no other caller waits
// long for the connection.
bool UpsertReplayedMemory(CDatabase* db, const std::vector<MemoryRow>& rows);
struct BoxStates {
    std::array<double, 9> stability {};
    std::array<double, 9> difficulty {};
    std::array<std::int64_t, 9> interval {};
};
bool SeedMemoryFromBoxes(CDatabase* db, const BoxStates& boxes, double daysPerStability, const StopAsked& stop = {});
bool SeedMemoryFromScores(CDatabase* db, const BoxStates& boxes, double daysPerStability, std::int64_t now,
    std::optional<qint64> answersAfter = std::nullopt, const StopAsked& stop = {});

// Reminder answers (not practice) of words that exist, given at or before the second, at most
// limit of them (the latest), ordered by word and then by time: what the model learns from.
struct ReminderAnswer {
    qint64 wordId;
    std::int64_t time;
    bool right;
};
std::vector<ReminderAnswer> ReminderAnswers(CDatabase* db, std::int64_t until, int limit);

// The id of the latest answer logged, 0 for none.
qint64 LastAnswerId(CDatabase* db);
// The reminder's answers logged after that id, of words that exist, in the order they were logged,
// through the shared connection (so within a change, they are those it sees).
std::vector<ReminderAnswer> ReminderAnswersAfter(CDatabase* db, qint64 afterId);

// How well the model has predicted the learner's latest answers (table_memory_calibration).
inline constexpr double kCalibrationKept = 0.98;
// Fewer answers than this say nothing yet.
inline constexpr double kCalibrationAnswers = 20;
struct MemoryCalibration {
    double answers = 0;
    double right = 0;
    double expected = 0;
};
std::optional<MemoryCalibration> ReadMemoryCalibration(CDatabase* db);
// One answer more: right or not, and the model's chance of a right one.
bool AddToMemoryCalibration(CDatabase* db, bool right, double expected);
