#include "AnswerScore.h"

#include "store/Database.h"

void ScoreAnswer(sqlite3* db, const QString& wordId, bool right)
{
    // The id was read from the store, never typed, so it goes into the statement text.
    QString statement = right ? QStringLiteral("UPDATE table_words SET CountRight = CountRight+1 WHERE id = '%s'")
                              : QStringLiteral("UPDATE table_words SET CountRight = CountRight-1 WHERE id = '%s'");
    ExecSql(db, statement.replace(QLatin1String("%s"), wordId));
}
