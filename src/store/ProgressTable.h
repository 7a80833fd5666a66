#pragma once

#include "Database.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// The learner's progress with each word for spaced repetition, in tables of its own beside
// table_words, which stays as it is:
//  - table_progress: one row per word that has left box 0 (WordId, the word's id; Box; Due, Unix
//    seconds, UTC). A word without a row is new. A trigger on table_words removes a word's row with
//    the word, whichever program deletes it.
//  - table_progress_cursor: one number, NewFrom: every word whose id is below it has a row, so the
//    search for a new word starts there. Triggers lower it when a row goes while its word stays, or
//    is set back to box 0.
// Box values: 0 new, 1 to kLastProgressBox in the boxes, kLearnedBox learned; a row written by
// another program with a box below 1 counts as new, one above kLastProgressBox as learned.
// Numbers are bound, never written into a statement. None of the operations does anything
// without a connection or without the tables (a read-only file from an older run lacks them).

inline constexpr int kLastProgressBox = 7;
inline constexpr int kLearnedBox = kLastProgressBox + 1;

// Creates the tables, the index and the triggers where they are missing, in one transaction; false
// when they could not be created (a file that cannot be written). Called when the file is opened.
bool CreateProgressTables(CDatabase* db);
// Whether the file has table_progress.
bool HasProgressTable(CDatabase* db);

// Puts the word in a box, due at the given second; nothing for an id that names no word.
bool SetWordProgress(CDatabase* db, qint64 wordId, int box, std::int64_t due);
// The word's box: 0 for a word without a row (or an unreadable one).
int WordBox(CDatabase* db, qint64 wordId);
// The box and due second of a word's row, if it has one.
std::optional<std::pair<int, std::int64_t>> WordProgress(CDatabase* db, qint64 wordId);
// Adds a word with score 0 as AddWord does, in a box and due at the given second, in one
// transaction; id receives the new word's id.
bool AddWordWithProgress(
    CDatabase* db, const QString& word, const QString& meaning, int box, std::int64_t due, qint64* id = nullptr);

// The earliest due second, at or before now, of a word in boxes 1 to 7.
std::optional<std::int64_t> EarliestDue(CDatabase* db, std::int64_t now);
// The smallest and largest id of the words in boxes 1 to 7 due at that very second.
std::optional<std::pair<qint64, qint64>> WordsDueAt(CDatabase* db, std::int64_t due);
// The first word in boxes 1 to 7 due at that second whose id is fromId or above.
std::optional<qint64> WordDueAtFrom(CDatabase* db, std::int64_t due, qint64 fromId);

// The lowest id, fromId or above, of a word in box 0.
std::optional<qint64> NewWordFrom(CDatabase* db, qint64 fromId);
// Up to limit words in box 0 with ids from fromId to toId, in id order.
std::vector<qint64> NewWordsIn(CDatabase* db, qint64 fromId, qint64 toId, int limit);
// NewFrom of table_progress_cursor; 0 when it has none.
qint64 NewWordsFrom(CDatabase* db);
// Raises NewFrom to id (never lowers it).
bool RaiseNewWordsFrom(CDatabase* db, qint64 id);

// The smallest and largest id in table_words.
std::optional<std::pair<qint64, qint64>> WordIdRange(CDatabase* db);
// Up to limit words from fromId on, in id order, each with its box (0 without a row).
std::vector<std::pair<qint64, int>> WordBoxesFrom(CDatabase* db, qint64 fromId, int limit);
// Up to limit words in boxes 1 to 7 due at or after the second, in order of due time.
std::vector<qint64> BoxedWordsDueFrom(CDatabase* db, std::int64_t due, int limit);
// The earliest and latest due second of the words in boxes 1 to 7.
std::optional<std::pair<std::int64_t, std::int64_t>> DueRange(CDatabase* db);

// Word, Meaning and id of the words named, in the order named (NULL columns left out, as QuerySql
// does); false when none of them is found.
bool ReadWordRows(CDatabase* db, const std::vector<qint64>& ids, ResultTable& rows);

// Rows by box: for each Box value of a row whose word exists, the number of such rows.
std::vector<std::pair<int, qint64>> ProgressRowsByBox(CDatabase* db);
