#pragma once

#include "store/WordBase.h"
#include "support/TempHome.h"

#include <sqlite3.h>

#include <QStringList>

// Every stored word as "word|meaning|score", in id order.
inline QStringList StoredWordRows(CDatabase* db)
{
    ResultTable table;
    QuerySql(db, QStringLiteral("SELECT Word,Meaning,CountRight FROM table_words ORDER BY id"), 3, table);
    QStringList rows;
    for (const ResultRow& row : table)
        rows << row.join(u'|');
    return rows;
}

// A word database of its own in a temporary program folder, opened as the program opens it.
class WordBaseFixture {
public:
    WordBaseFixture()
    {
        OpenWordBase(m_db, QString::fromLatin1(kWordBaseFileName), [] {});
    }
    ~WordBaseFixture() { CloseDatabase(m_db); }
    WordBaseFixture(const WordBaseFixture&) = delete;
    WordBaseFixture& operator=(const WordBaseFixture&) = delete;

    CDatabase* db() const { return m_db; }

    // Closes the connection and opens the file again, to read what reached it.
    void Reopen()
    {
        CloseDatabase(m_db);
        m_db = nullptr;
        OpenWordBase(m_db, QString::fromLatin1(kWordBaseFileName), [] {});
    }

    void AddWord(const QString& word, const QString& meaning)
    {
        ExecSql(m_db, QStringLiteral("INSERT INTO table_words(Word,Meaning,CountRight) VALUES(?,?,'0')"),
            { word, meaning });
    }

    QStringList Rows() const { return StoredWordRows(m_db); }

    TempHome home;

private:
    CDatabase* m_db = nullptr;
};
