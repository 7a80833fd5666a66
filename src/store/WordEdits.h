#pragma once

#include <QString>
#include <QStringList>

struct sqlite3;

// Changes to single stored words that the word editor makes in place. Each is one statement in a
// transaction of its own and returns whether it was committed; the score is left as it is.

// Sets the word of the row with this id.
bool UpdateWordText(sqlite3* db, const QString& id, const QString& word);
// Sets the meaning of the row with this id.
bool UpdateWordMeaning(sqlite3* db, const QString& id, const QString& meaning);
// Sets the score of every row named to 0, in one statement. An id that is not a whole number is
// passed over; with none left nothing runs and the result is true.
bool ResetWordScores(sqlite3* db, const QStringList& ids);
