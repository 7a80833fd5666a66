/*
 * Runs SQL texts through prepared statements that are kept for the next use. Run looks for the
 * exact text with Find, prepares it on a miss and passes it to Add, then binds, steps to the end
 * and resets. The list is ordered by use, so Add drops the front entry when it is full.
 */
#include "StatementCache.h"

#include <algorithm>

#include <sqlite3.h>

void BindTextValues(sqlite3_stmt* stmt, const QList<QByteArray>& values)
{
    for (qsizetype i = 0; i < values.size(); ++i) {
        // A null pointer would bind NULL; an empty value must stay an empty text.
        const QByteArray& value = values[i];
        const char* text = value.isNull() ? "" : value.constData();
        // SQLITE_STATIC makes SQLite keep only the pointer, so the bytes must stay in place until
        // the bindings are cleared or the statement is finalized.
        sqlite3_bind_text(stmt, static_cast<int>(i + 1), text, static_cast<int>(value.size()), SQLITE_STATIC);
    }
}

StatementCache::~StatementCache()
{
    Clear();
}

void StatementCache::Clear()
{
    for (const auto& entry : m_entries)
        sqlite3_finalize(entry.second);
    m_entries.clear();
}

bool StatementCache::Run(sqlite3* db, const QByteArray& sql, const QList<QByteArray>& values)
{
    // A long text is run once: not worth keeping.
    const bool keep = sql.size() <= kMaxKeptText;
    sqlite3_stmt* stmt = keep ? Find(sql) : nullptr;
    if (!stmt) {
        if (sqlite3_prepare_v3(db, sql.constData(), -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
            return false;
        if (!stmt)
            return true;
        if (keep)
            Add(sql, stmt);
    }
    BindTextValues(stmt, values);
    int rc;
    do {
        rc = sqlite3_step(stmt);
    } while (rc == SQLITE_ROW);
    if (keep) {
        // A statement must be reset before it can be bound and run again. The result comes from
        // rc, taken before this.
        sqlite3_reset(stmt);
        // The values were bound without a copy and die with the caller.
        sqlite3_clear_bindings(stmt);
    } else {
        sqlite3_finalize(stmt);
    }
    return rc == SQLITE_DONE;
}

sqlite3_stmt* StatementCache::Find(const QByteArray& sql)
{
    const auto it
        = std::find_if(m_entries.begin(), m_entries.end(), [&sql](const auto& entry) { return entry.first == sql; });
    if (it == m_entries.end())
        return nullptr;
    // Moves the hit to the back and keeps the others in order: A, B, C with a hit on A becomes B,
    // C, A.
    std::rotate(it, it + 1, m_entries.end());
    return m_entries.back().second;
}

void StatementCache::Add(const QByteArray& sql, sqlite3_stmt* stmt)
{
    if (m_entries.size() == kEntries) {
        sqlite3_finalize(m_entries.front().second);
        m_entries.erase(m_entries.begin());
    }
    m_entries.emplace_back(sql, stmt);
}
