#pragma once

#include <QByteArray>
#include <QList>

#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// The statements ExecSql runs on one connection, kept prepared. An import runs the same BEGIN,
// INSERT and COMMIT once per line, and preparing them anew costs about a tenth of the commit.
// Used only under the connection's mutex; the owner drops it before the connection closes.
class StatementCache {
public:
    StatementCache() = default;
    ~StatementCache();
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    // Runs the first statement of the text with the values bound as text to placeholders 1, 2, ...
    // A text of nothing but blanks or a comment runs nothing and succeeds.
    bool Run(sqlite3* db, const QByteArray& sql, const QList<QByteArray>& values = {});
    // Finalizes every kept statement.
    void Clear();

private:
    sqlite3_stmt* Find(const QByteArray& sql);
    void Add(const QByteArray& sql, sqlite3_stmt* stmt);

    static constexpr size_t kEntries = 8;
    static constexpr qsizetype kMaxKeptText = 1024;
    // Most recently used last: the import's statements stay when others come and go.
    std::vector<std::pair<QByteArray, sqlite3_stmt*>> m_entries;
};

// Binds the values as text to placeholders 1, 2, ... The values must outlive the statement's run.
void BindTextValues(sqlite3_stmt* stmt, const QList<QByteArray>& values);
