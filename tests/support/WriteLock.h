#pragma once

#include "store/DescriptionLocks.h"

#include <QString>

#include <sqlite3.h>

// Another connection on the word file holding its write lock until Release (or its end), as the
// sqlite3 shell's BEGIN IMMEDIATE, a backup or a sync client does.
class WriteLock {
public:
    explicit WriteLock(const QString& path)
    {
        // Locks as the store takes them, whichever connection of the process opens first: a connection
        // opened before the store's layer would lock through the process and unlock through the layer.
        UseDescriptionLocks();
        sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
        m_bHeld = sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~WriteLock()
    {
        Release();
        sqlite3_close(m_db);
    }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;

    bool Held() const { return m_bHeld; }
    void Release()
    {
        if (m_bHeld)
            sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
        m_bHeld = false;
    }

private:
    sqlite3* m_db = nullptr;
    bool m_bHeld = false;
};
