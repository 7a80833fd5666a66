#pragma once

#include "StoreTestSupport.h"

#include <QByteArray>

// What breaks "every word in exactly one list" in the file, read by plain SQL: the words without
// a list row, the rows without a word, the rows of a list that is not there, and the words with
// more than one row. Empty when every word is in exactly one list.
inline QByteArray ListProblems(sqlite3* db)
{
    QByteArray problems;
    const auto count = [&](const char* what, const char* sql) {
        const QByteArray n = RawScalar(db, sql);
        if (n != "0")
            problems += QByteArray(what) + ' ' + n + ';';
    };
    count("words without a list",
        "SELECT count(*) FROM table_words w WHERE NOT EXISTS (SELECT 1 FROM table_word_lists m WHERE m.WordId = w.id)");
    count("rows without a word",
        "SELECT count(*) FROM table_word_lists m WHERE NOT EXISTS (SELECT 1 FROM table_words w WHERE w.id = m.WordId)");
    count("rows of no list",
        "SELECT count(*) FROM table_word_lists m WHERE NOT EXISTS (SELECT 1 FROM table_lists l WHERE l.id = m.ListId)");
    count("words in several lists",
        "SELECT count(*) FROM (SELECT WordId FROM table_word_lists GROUP BY WordId HAVING count(*) > 1)");
    return problems;
}

inline QByteArray ListProblems(CDatabase* db)
{
    return ListProblems(db->Handle());
}

// Each word's list as "word:list", in id order of the words.
inline QByteArray WordsByList(sqlite3* db)
{
    return RawScalar(db,
        "SELECT coalesce(group_concat(x, ' '), '') FROM (SELECT w.Word || ':' || coalesce(m.ListId, '-') AS x "
        "FROM table_words w LEFT JOIN table_word_lists m ON m.WordId = w.id ORDER BY w.id)");
}

inline QByteArray WordsByList(CDatabase* db)
{
    return WordsByList(db->Handle());
}
