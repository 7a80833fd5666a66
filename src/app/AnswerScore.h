#pragma once

#include <QString>

struct sqlite3;

// An answer's mark on the asked word (wordId, as read from the store): its score one up when the
// answer was right, one down when it was wrong, without bound. A failed update is not reported.
void ScoreAnswer(sqlite3* db, const QString& wordId, bool right);
