#pragma once

#include "store/Database.h"
#include "store/WordBase.h"
#include "support/TempHome.h"
#include "support/WordBaseFixture.h"

#include <QByteArray>

#include <gtest/gtest.h>
#include <sqlite3.h>

// First column of the first row, read straight from SQLite as bytes, without the store's
// conversions; "<none>" when no row comes.
inline QByteArray RawScalar(sqlite3* db, const char* sql)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
        return "<error>";
    QByteArray value = "<none>";
    if (sqlite3_step(stmt) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        value = text ? QByteArray(text, sqlite3_column_bytes(stmt, 0)) : QByteArray("<null>");
    }
    sqlite3_finalize(stmt);
    return value;
}

inline QByteArray RawScalar(CDatabase* db, const char* sql)
{
    return RawScalar(db->Handle(), sql);
}

inline bool RawExec(sqlite3* db, const char* sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

inline bool RawExec(CDatabase* db, const char* sql)
{
    return RawExec(db->Handle(), sql);
}

inline const QString kInsertWord = QStringLiteral("INSERT INTO table_words(Word,Meaning,CountRight) VALUES(?,?,?)");

// The shared word store as a GoogleTest fixture: each test gets a file of its own.
class WordBaseTest : public ::testing::Test, public WordBaseFixture {
protected:
    void SetUp() override { CheckOpen(); }

    void Open()
    {
        ASSERT_TRUE(WordBaseFixture::Open());
        CheckOpen();
    }
    void Reopen()
    {
        ASSERT_TRUE(WordBaseFixture::Reopen());
        CheckOpen();
    }

private:
    void CheckOpen()
    {
        ASSERT_NE(m_db, nullptr);
        ASSERT_EQ(m_failures, 0);
    }
};
