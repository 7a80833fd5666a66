#include "WordEdits.h"

#include "Database.h"

bool UpdateWordText(sqlite3* db, const QString& id, const QString& word)
{
    return ExecSql(db, QStringLiteral("UPDATE table_words SET Word=? WHERE id=?"), { word, id });
}

bool UpdateWordMeaning(sqlite3* db, const QString& id, const QString& meaning)
{
    return ExecSql(db, QStringLiteral("UPDATE table_words SET Meaning=? WHERE id=?"), { meaning, id });
}

bool ResetWordScores(sqlite3* db, const QStringList& ids)
{
    // The ids go into the statement's text, so only what reads back as a number is let through.
    QString list;
    for (const QString& id : ids) {
        bool ok = false;
        const qlonglong number = id.toLongLong(&ok);
        if (!ok)
            continue;
        if (!list.isEmpty())
            list += u',';
        list += QString::number(number);
    }
    if (list.isEmpty())
        return true;
    return ExecSql(db, QStringLiteral("UPDATE table_words SET CountRight=0 WHERE id in (%1)").arg(list));
}
