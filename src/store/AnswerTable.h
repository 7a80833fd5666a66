#pragma once

#include "Database.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The answer log, table_answers: one row per answer taken in the reminder window or a trainer,
// written as the answer comes and read by the statistics. It keeps no text of the word, only its
// id, and it keeps the rows of deleted words: ids are never given out again (AUTOINCREMENT), so
// such a row counts towards its day and never towards another word.
inline constexpr const char* kAnswerTableSchema
    = "CREATE TABLE IF NOT EXISTS table_answers(id INTEGER PRIMARY KEY,Time INTEGER NOT NULL,"
      "WordId INTEGER NOT NULL,Right INTEGER NOT NULL,Practice INTEGER NOT NULL);"
      // The statistics count the answers of each kind in a range of time: each count is one range
      // of this index, which holds all they read of a row.
      "CREATE INDEX IF NOT EXISTS table_answers_by_kind ON table_answers(Practice,Right,Time);";

// Creates the table and its index where the file lacks them, in one transaction. Fails, and
// changes nothing, on a file that cannot be written; nobody is told: such a file logs nothing.
bool CreateAnswerTable(CDatabase* db);

// Whether the file has the log.
bool HasAnswerTable(CDatabase* db);

// One answer: when (seconds since 1970, UTC), which word, right or not (Right 1 or 0), and whether
// a trainer's (Practice 1 or 0).
struct LoggedAnswer {
    std::int64_t time = 0;
    qint64 wordId = 0;
    bool right = false;
    bool practice = false;
};

// Appends one answer to the log, one transaction; false, with nothing written, without the table.
bool LogAnswer(CDatabase* db, const LoggedAnswer& answer);

// The answers of one span of time.
struct AnswerCounts {
    int right = 0; // reminder answers
    int wrong = 0;
    int practice = 0; // trainer answers, right or wrong

    bool operator==(const AnswerCounts&) const = default;
};

// The answers of each span [bounds[i], bounds[i+1]) of seconds since 1970, bounds ascending:
// bounds.size() - 1 spans, each counted once. All zero when the log cannot be read. With a word
// list, only the answers to its words (store/ListTable.h): an answer to a word since deleted is in
// no list and counts only without one.
std::vector<AnswerCounts> CountAnswers(
    CDatabase* db, std::span<const std::int64_t> bounds, std::optional<qint64> listId = std::nullopt);
