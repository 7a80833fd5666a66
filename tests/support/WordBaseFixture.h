#pragma once

#include "store/WordBase.h"
#include "support/ScopedVariable.h"
#include "support/TempHome.h"

#include <QFile>
#include <QStringList>

#include <initializer_list>
#include <utility>
#include <vector>

#include <sqlite3.h>

// Adds a word as the word editor does, then gives it another score when one is asked for.
inline bool AddTestWord(CDatabase* db, const QString& word, const QString& meaning, int score = 0)
{
    if (!AddWord(db, word, meaning))
        return false;
    return score == 0
        || ExecSql(db,
            QStringLiteral("UPDATE table_words SET CountRight = ? WHERE id = (SELECT max(id) FROM table_words)"),
            { QString::number(score) });
}

// The word file of a program folder as the program leaves it (WAL, every table) with these words
// (meaning "meaning", score 0): for a process test, before the program starts. LEXIBELL_HOME is
// as it was afterwards.
inline bool MakeFolderWordFile(const QString& folder, std::initializer_list<const char*> words)
{
    const ScopedVariable home("LEXIBELL_HOME", QFile::encodeName(folder));
    CDatabase* db = nullptr;
    bool made = OpenWordBase(db, QString::fromLatin1(kWordBaseFileName), [] {});
    for (const char* word : words)
        made = AddTestWord(db, QString::fromLatin1(word), QStringLiteral("meaning")) && made;
    CloseDatabase(db);
    return made;
}

// Adds many words (code-page bytes, score 0) in one transaction, as fast as SQLite can: for tables
// of a size that one transaction per word would take minutes to fill.
inline void AddTestWordsAtOnce(CDatabase* db, const std::vector<std::pair<QByteArray, QByteArray>>& words)
{
    sqlite3* handle = db->Handle();
    sqlite3_exec(handle, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(
        handle, "INSERT INTO table_words(Word,Meaning,CountRight) VALUES(?,?,'0')", -1, &insert, nullptr);
    for (const auto& [word, meaning] : words) {
        sqlite3_bind_text(insert, 1, word.constData(), static_cast<int>(word.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, 2, meaning.constData(), static_cast<int>(meaning.size()), SQLITE_STATIC);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr);
}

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

// A word store of its own in a temporary program folder, opened as the program opens it.
class WordBaseFixture {
public:
    WordBaseFixture() { Open(); }
    ~WordBaseFixture() { CloseDatabase(m_db); }
    WordBaseFixture(const WordBaseFixture&) = delete;
    WordBaseFixture& operator=(const WordBaseFixture&) = delete;

    // Opens the file; m_failures counts the start-up statements that failed.
    bool Open()
    {
        m_failures = 0;
        return OpenWordBase(m_db, QString::fromLatin1(kWordBaseFileName), [this] { ++m_failures; });
    }
    // Closes the connection and opens the file again, to read what reached it.
    bool Reopen()
    {
        CloseDatabase(m_db);
        m_db = nullptr;
        return Open();
    }

    CDatabase* db() const { return m_db; }
    QString DatabasePath() const { return m_home.file(QString::fromLatin1(kWordBaseFileName)); }
    bool AddWord(const QString& word, const QString& meaning, int score = 0)
    {
        return AddTestWord(m_db, word, meaning, score);
    }
    QStringList Rows() const { return StoredWordRows(m_db); }

    TempHome m_home; // first: the file is opened in it
    CDatabase* m_db = nullptr;
    int m_failures = 0;
};
