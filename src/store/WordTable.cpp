#include "WordTable.h"

#include <climits>

namespace {

QString WithId(const char* statement, const QString& wordId)
{
    return QString::fromLatin1(statement).replace(QLatin1String("%s"), wordId);
}

QString SearchStatement(WordField field)
{
    return field == WordField::Meaning
        ? QStringLiteral("SELECT Word,Meaning,CountRight,id FROM table_words WHERE Meaning LIKE ?")
        : QStringLiteral("SELECT Word,Meaning,CountRight,id FROM table_words WHERE Word LIKE ?");
}

} // namespace

bool AddWord(CDatabase* db, const QString& word, const QString& meaning, qint64* id)
{
    return ExecSql(
        db, QStringLiteral("INSERT INTO table_words(Word,Meaning,CountRight) VALUES(?,?,'0')"), { word, meaning }, id);
}

bool ScoreRight(CDatabase* db, const QString& wordId)
{
    return ExecSql(db, WithId("UPDATE table_words SET CountRight = CountRight+1 WHERE id = '%s'", wordId));
}

bool ScoreWrong(CDatabase* db, const QString& wordId)
{
    return ExecSql(db, WithId("UPDATE table_words SET CountRight = CountRight-1 WHERE id = '%s'", wordId));
}

bool DeleteWords(CDatabase* db, const QString& ids)
{
    return ExecSql(db, QStringLiteral("DELETE FROM table_words WHERE id in (%1)").arg(ids));
}

bool SearchWords(
    CDatabase* db, WordField field, const QString& pattern, const std::function<bool(ResultRowView)>& onRow)
{
    return QueryRowsApart(db, SearchStatement(field), 4, onRow, { pattern });
}

bool SearchWords(CDatabase* db, WordField field, const QString& pattern, ResultTable& rows)
{
    return QuerySql(db, SearchStatement(field), 4, rows, { pattern });
}

bool DrawQuestionRows(CDatabase* db, int threshold, ResultTable& rows)
{
    const QString query = threshold <= 0
        ? QStringLiteral("SELECT Word,Meaning,id FROM table_words ORDER BY RANDOM() LIMIT 3; ")
        : QString::asprintf(
            "SELECT Word,Meaning,id FROM table_words WHERE CountRight < '%d'ORDER BY RANDOM() LIMIT 3; ", threshold);
    return QuerySql(db, query, 3, rows);
}

int CountWords(ResultTable& result, CDatabase* db)
{
    if (!QuerySql(db, QStringLiteral("SELECT count(*) FROM table_words"), 1, result))
        return 0;
    if (result.isEmpty() || result.first().isEmpty())
        return 0;
    // The leading digits of the first value; more rows than an int holds read as the largest int.
    int count = 0;
    for (const QChar c : result.first().first()) {
        if (c < u'0' || c > u'9')
            break;
        const int digit = c.unicode() - u'0';
        count = count > (INT_MAX - digit) / 10 ? INT_MAX : count * 10 + digit;
    }
    return count;
}

bool UpdateWordText(CDatabase* db, const QString& id, const QString& word)
{
    return ExecSql(db, QStringLiteral("UPDATE table_words SET Word=? WHERE id=?"), { word, id });
}

bool UpdateWordMeaning(CDatabase* db, const QString& id, const QString& meaning)
{
    return ExecSql(db, QStringLiteral("UPDATE table_words SET Meaning=? WHERE id=?"), { meaning, id });
}

bool ResetWordScores(CDatabase* db, const QStringList& ids)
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
