#pragma once

#include "Database.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <utility>
#include <vector>

// Numbers as the store's tables read and bind them: ids, boxes and seconds travel as decimal text
// (ResultRow, bound values), with the placeholders they bind to. For the store's own statements; the
// others call the named operations.
namespace store {

inline QString Number(qint64 value)
{
    return QString::number(value);
}

// "?,?,?" for n values.
inline QString Placeholders(size_t n)
{
    QString text;
    text.reserve(static_cast<qsizetype>(2 * n));
    for (size_t i = 0; i < n; ++i)
        text += i == 0 ? QLatin1String("?") : QLatin1String(",?");
    return text;
}

inline std::optional<qint64> ToNumber(QStringView text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// The first column of the first row, as a number.
inline std::optional<qint64> QueryNumber(CDatabase* db, const QString& statement, const QStringList& values = {})
{
    ResultTable rows;
    if (!QuerySql(db, statement, 1, rows, values) || rows.isEmpty() || rows.first().isEmpty())
        return std::nullopt;
    return ToNumber(rows.first().first());
}

// The first column of every row that holds a number.
inline std::vector<qint64> QueryNumbers(CDatabase* db, const QString& statement, const QStringList& values = {})
{
    std::vector<qint64> numbers;
    QueryRows(
        db, statement, 1,
        [&numbers](ResultRowView row) {
            if (!row.empty())
                if (const std::optional<qint64> value = ToNumber(row[0]))
                    numbers.push_back(*value);
            return true;
        },
        values);
    return numbers;
}

// The first two columns of every row that holds two numbers.
inline std::vector<std::pair<qint64, qint64>> QueryPairs(
    CDatabase* db, const QString& statement, const QStringList& values = {})
{
    std::vector<std::pair<qint64, qint64>> pairs;
    QueryRows(
        db, statement, 2,
        [&pairs](ResultRowView row) {
            if (row.size() == 2) {
                const std::optional<qint64> first = ToNumber(row[0]);
                const std::optional<qint64> second = ToNumber(row[1]);
                if (first && second)
                    pairs.emplace_back(*first, *second);
            }
            return true;
        },
        values);
    return pairs;
}

} // namespace store
