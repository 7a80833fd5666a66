/*
 * Builds the SQL for table_words and hands it to the database helpers, keeping no state between
 * calls. Words, meanings and search patterns are bound to "?" placeholders, whereas ids travel as
 * numbers through ExecSqlForIds, with %1 marking their place in the statement. Reads pass the
 * number of selected columns along with the statement, so the two must change together.
 */
#include "WordTable.h"

#include <climits>
#include <limits>

namespace {

// The span points at the caller's variable, so use it only within the call it is built for; a
// stored one would dangle.
std::span<const qint64> One(const qint64& id)
{
    return { &id, 1 };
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

// Accepts an optional minus and decimal digits only: "007" gives 7, while "+7", " 7" and a lone
// "-" give nothing.
std::optional<qint64> ParseWordId(QStringView text)
{
    const bool negative = text.startsWith(u'-');
    const QStringView digits = negative ? text.sliced(1) : text;
    if (digits.isEmpty())
        return std::nullopt;
    // Counted towards the negative end, which holds one more value than the positive one.
    qint64 value = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c.unicode() - u'0';
        // Tests before multiplying, since signed overflow is undefined. With value at
        // -922337203685477580, digit 8 passes and reaches exactly the minimum, but for digit 9 the
        // bound becomes -922337203685477579 and the text is refused.
        if (value < (std::numeric_limits<qint64>::min() + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    // 9223372036854775808 without a minus fits only as a negative number, and negating it would
    // overflow.
    if (value == std::numeric_limits<qint64>::min())
        return std::nullopt;
    return -value;
}

bool ScoreRight(CDatabase* db, qint64 wordId)
{
    return ExecSqlForIds(
        db, QStringLiteral("UPDATE table_words SET CountRight = CountRight+1 WHERE id = %1"), One(wordId));
}

bool ScoreWrong(CDatabase* db, qint64 wordId)
{
    // No lower bound, so a score can fall below zero; a NULL score stays NULL.
    return ExecSqlForIds(
        db, QStringLiteral("UPDATE table_words SET CountRight = CountRight-1 WHERE id = %1"), One(wordId));
}

bool DeleteWords(CDatabase* db, std::span<const qint64> ids)
{
    // An empty list succeeds before the connection is looked at.
    if (ids.empty())
        return true;
    return ExecSqlForIds(db, QStringLiteral("DELETE FROM table_words WHERE id in (%1)"), ids);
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
    // The column's integer affinity makes the quoted threshold compare as a number. A NULL score
    // fails the comparison, so such words are drawn only when the threshold is 0 or less.
    const QString query = threshold <= 0
        ? QStringLiteral("SELECT Word,Meaning,id FROM table_words ORDER BY RANDOM() LIMIT 3; ")
        : QString::asprintf(
            "SELECT Word,Meaning,id FROM table_words WHERE CountRight < '%d'ORDER BY RANDOM() LIMIT 3; ", threshold);
    return QuerySql(db, query, 3, rows);
}

// Overwrites the caller's rows with the count; 0 can mean an empty table or a failed query.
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
        // At 214748364 a further 7 still fits, an 8 gives INT_MAX, and later digits leave it
        // there.
        count = count > (INT_MAX - digit) / 10 ? INT_MAX : count * 10 + digit;
    }
    return count;
}

bool CountWordsByScore(
    CDatabase* db, const std::function<void(std::optional<QStringView> score, int words)>& onScore, bool apart)
{
    // A NULL score is left out of its row, so the count comes first.
    const QString statement = QStringLiteral("SELECT count(*),CountRight FROM table_words GROUP BY CountRight");
    const auto onRow = [&onScore](ResultRowView row) {
        if (!row.empty())
            onScore(row.size() > 1 ? std::optional<QStringView>(row[1]) : std::nullopt, row[0].toInt());
        return true;
    };
    return apart ? QueryRowsApart(db, statement, 2, onRow) : QueryRows(db, statement, 2, onRow);
}

bool UpdateWordText(CDatabase* db, qint64 id, const QString& word)
{
    return ExecSqlForIds(db, QStringLiteral("UPDATE table_words SET Word=? WHERE id=%1"), One(id), { word });
}

bool UpdateWordMeaning(CDatabase* db, qint64 id, const QString& meaning)
{
    return ExecSqlForIds(db, QStringLiteral("UPDATE table_words SET Meaning=? WHERE id=%1"), One(id), { meaning });
}

bool ResetWordScores(CDatabase* db, std::span<const qint64> ids)
{
    if (ids.empty())
        return true;
    return ExecSqlForIds(db, QStringLiteral("UPDATE table_words SET CountRight=0 WHERE id in (%1)"), ids);
}
