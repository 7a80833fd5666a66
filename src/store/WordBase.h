#pragma once

#include "Database.h"
#include "WordTable.h"

inline constexpr const char* kWordBaseFileName = "WordsBase.dtb";
inline constexpr const char* kWordTableSchema
    = "CREATE TABLE IF NOT EXISTS table_words(id INTEGER PRIMARY KEY AUTOINCREMENT,Word TEXT,Meaning TEXT,"
      "CountRight INTEGER);";

// Full path of a file name in the program folder.
QString GetProgramFilePath(const QString& fileName);

// The first list of a word file that has none yet (a new file, or one from an older run, whose words
// all go into it): its name, a text of the interface, and the language of its words, the
// pronunciation setting's.
struct FirstWordList {
    QString name;
    QString wordLocale;
};

// Opens or creates the word database in the program folder and creates its tables (those another
// process keeps it from creating now follow as soon as it lets them, see ChangeQueue).
// onSchemaFailed shows the message of UI text 39. The connection (or none) goes to db.
bool OpenWordBase(CDatabase*& db, const QString& fileName, const std::function<void()>& onSchemaFailed,
    const FirstWordList& firstList = {});
