#include "AnswerTable.h"

#include "ListTable.h"

bool CreateAnswerTable(CDatabase* db)
{
    // Passed without values on purpose: only then does ExecSql run the whole text, here two
    // statements.
    return ExecSql(db, QString::fromLatin1(kAnswerTableSchema));
}

bool HasAnswerTable(CDatabase* db)
{
    ResultTable rows;
    return QuerySql(
        db, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'table_answers'"), 1, rows);
}

bool LogAnswer(CDatabase* db, const LoggedAnswer& answer)
{
    // Kept prepared by ExecSql, so an answer costs the UI thread one short commit.
    return ExecSql(db, QStringLiteral("INSERT INTO table_answers(Time,WordId,Right,Practice) VALUES(?,?,?,?)"),
        { QString::number(answer.time), QString::number(answer.wordId), QString::number(answer.right ? 1 : 0),
            QString::number(answer.practice ? 1 : 0) });
}

std::vector<AnswerCounts> CountAnswers(
    CDatabase* db, std::span<const std::int64_t> bounds, std::optional<qint64> listId)
{
    if (bounds.size() < 2)
        return {};
    std::vector<AnswerCounts> counts(bounds.size() - 1);
    // Each count is one range of the index (kind, then time): only the entries counted are read,
    // and the rows themselves never leave SQLite.
    QString spans;
    QStringList values;
    for (std::size_t i = 0; i + 1 < bounds.size(); ++i) {
        spans += (i == 0 ? QStringLiteral("(%1,CAST(? AS INTEGER),CAST(? AS INTEGER))")
                         : QStringLiteral(",(%1,CAST(? AS INTEGER),CAST(? AS INTEGER))"))
                     .arg(i);
        values << QString::number(bounds[i]) << QString::number(bounds[i + 1]);
    }
    // Within a list each answer counted is looked up among the list's words, read once into a
    // table in memory: a look-up of its word's list row by row took half as long again.
    QString inList;
    if (listId && HasListTables(db)) {
        inList = QStringLiteral(" AND WordId IN (SELECT WordId FROM table_word_lists WHERE ListId=?)");
        values << QString::number(*listId) << QString::number(*listId) << QString::number(*listId);
    } else if (listId && *listId != kImplicitListId) {
        // Without the list tables every word is in the one list of the file.
        return counts;
    }
    const QString query
        = QStringLiteral("WITH spans(i,lo,hi) AS (VALUES %1) SELECT i,"
                         "(SELECT count(*) FROM table_answers WHERE Practice=0 AND Right=1 AND Time>=lo AND Time<hi%2),"
                         "(SELECT count(*) FROM table_answers WHERE Practice=0 AND Right=0 AND Time>=lo AND Time<hi%2),"
                         "(SELECT count(*) FROM table_answers WHERE Practice=1 AND Right IN (0,1) AND Time>=lo "
                         "AND Time<hi%2) FROM spans")
              .arg(spans, inList);
    QueryRows(
        db, query, 4,
        [&counts](ResultRowView row) {
            if (row.size() < 4)
                return true;
            const qsizetype i = row[0].toLongLong();
            if (i < 0 || i >= static_cast<qsizetype>(counts.size()))
                return true;
            counts[static_cast<std::size_t>(i)] = { row[1].toInt(), row[2].toInt(), row[3].toInt() };
            return true;
        },
        values);
    return counts;
}
