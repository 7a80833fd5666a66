#pragma once

#include "Database.h"

// The statements the program runs on table_words, one named operation each. Numbers and ids that
// come from the database are formatted into the statement; text typed or imported by the user is
// bound. Each changing operation is one transaction of its own (ExecSql) and says whether it was
// committed; none of them does anything without a connection.

// Adds one word with score 0; id, when given, receives the new row's id.
bool AddWord(CDatabase* db, const QString& word, const QString& meaning, qint64* id = nullptr);

// A right answer raises the score of the word with this id by one, a wrong answer lowers it by one.
bool ScoreRight(CDatabase* db, const QString& wordId);
bool ScoreWrong(CDatabase* db, const QString& wordId);

// Deletes the words whose ids are listed, separated by commas; an empty list deletes nothing.
bool DeleteWords(CDatabase* db, const QString& ids);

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

// Changes the word editor makes to one stored word in place, keeping its score: the word or the
// meaning of the row with this id.
bool UpdateWordText(CDatabase* db, const QString& id, const QString& word);
bool UpdateWordMeaning(CDatabase* db, const QString& id, const QString& meaning);
// Sets the score of every row named to 0, in one statement. An id that is not a whole number is
// passed over; with none left nothing runs and the result is true.
bool ResetWordScores(CDatabase* db, const QStringList& ids);
