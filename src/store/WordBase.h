#pragma once

#include "Database.h"
#include "WordTable.h"

inline constexpr const char* kWordBaseFileName = "WordsBase.dtb";
inline constexpr const char* kWordTableSchema
    = "CREATE TABLE IF NOT EXISTS table_words(id INTEGER PRIMARY KEY AUTOINCREMENT,Word TEXT,Meaning TEXT,"
      "CountRight INTEGER);";

// Full path of a file name in the program folder.
QString GetProgramFilePath(const QString& fileName);

// Opens or creates the word database in the program folder and creates its tables (those another
// process keeps it from creating now follow as soon as it lets them, see ChangeQueue).
// onSchemaFailed shows the message of UI text 39. The connection (or none) goes to db.
bool OpenWordBase(CDatabase*& db, const QString& fileName, const std::function<void()>& onSchemaFailed);
