#pragma once

#include "Database.h"

#include <optional>
#include <span>

// The statements the program runs on table_words, one named operation each. Ids are bound as
// integers and text typed or imported by the user as text; only the quiz's threshold, an int, is
// formatted into its statement. Each changing operation is one transaction of its own (ExecSql,
// ExecSqlForIds), also for a list of any length, and says whether it was committed; none of them
// does anything without a connection.

// Adds one word with score 0; id, when given, receives the new row's id.
bool AddWord(CDatabase* db, const QString& word, const QString& meaning, qint64* id = nullptr);

// The id of a word as the store gives it in text: a whole decimal number, an optional "-" and
// digits only, within 64 bits; nothing for any other text.
std::optional<qint64> ParseWordId(QStringView text);

// A right answer raises the score of the word with this id by one, a wrong answer lowers it by one.
bool ScoreRight(CDatabase* db, qint64 wordId);
bool ScoreWrong(CDatabase* db, qint64 wordId);

// Deletes the words whose ids are listed, all or none; ids that name no word are passed over, and
// an empty list deletes nothing and gives true.
bool DeleteWords(CDatabase* db, std::span<const qint64> ids);

enum class WordField { Word, Meaning };

// The words whose Word (or Meaning) matches the LIKE pattern: Word, Meaning, CountRight and id of
// each, NULL columns left out, in the order the database gives them. The rows go to onRow as they
// come (it returns false to stop); true when any row came.
bool SearchWords(
    CDatabase* db, WordField field, const QString& pattern, const std::function<bool(ResultRowView)>& onRow);
// The same into a table, replaced only when rows come.
bool SearchWords(CDatabase* db, WordField field, const QString& pattern, ResultTable& rows);

// Up to three random words (Word, Meaning, id) whose score is below the threshold, or any words when
// the threshold is 0 or less, into rows; false, with rows unchanged, when none comes.
bool DrawQuestionRows(CDatabase* db, int threshold, ResultTable& rows);

// Number of rows in table_words, read through the window's result table; 0 when the query fails.
int CountWords(ResultTable& result, CDatabase* db);

// The number of words at each score, as the scores stand in the table (numbers as decimal text,
// other text as it is; nothing for NULL): one call per distinct score, in the table's order of them.
// apart: through the reading connection (QueryRowsApart), for a thread that must hold nobody up.
bool CountWordsByScore(
    CDatabase* db, const std::function<void(std::optional<QStringView> score, int words)>& onScore, bool apart = false);

// Changes the word editor makes to one stored word in place, keeping its score: the word or the
// meaning of the row with this id.
bool UpdateWordText(CDatabase* db, qint64 id, const QString& word);
bool UpdateWordMeaning(CDatabase* db, qint64 id, const QString& meaning);
// Sets the score of every row named to 0, all or none, as DeleteWords deletes.
bool ResetWordScores(CDatabase* db, std::span<const qint64> ids);
