#pragma once

#include "store/Database.h"
#include "store/WordBase.h"
#include "support/TempHome.h"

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

// A word store in a temporary program folder, opened as the program opens it.
class WordBaseFixture : public ::testing::Test {
protected:
    void SetUp() override { Open(); }
    void TearDown() override { CloseDatabase(m_db); }

    void Open()
    {
        m_failures = 0;
        ASSERT_TRUE(OpenWordBase(m_db, QString::fromLatin1(kWordBaseFileName), [this] { ++m_failures; }));
        ASSERT_EQ(m_failures, 0);
    }
    void Reopen()
    {
        CloseDatabase(m_db);
        m_db = nullptr;
        Open();
    }
    QString DatabasePath() const { return m_home.file(QString::fromLatin1(kWordBaseFileName)); }
    bool AddWord(const QString& word, const QString& meaning, int score = 0)
    {
        return ExecSql(m_db, kInsertWord, { word, meaning, QString::number(score) });
    }

    TempHome m_home;
    CDatabase* m_db = nullptr;
    int m_failures = 0;
};
