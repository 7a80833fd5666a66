#include "WordBase.h"

#include "AnswerTable.h"
#include "ChangeQueue.h"
#include "ListTable.h"
#include "MemoryTable.h"
#include "ProgressTable.h"
#include "WordLike.h"

#include "platform/ProgramFolder.h"

QString GetProgramFilePath(const QString& fileName)
{
    return platform::ProgramFilePath(fileName);
}

bool OpenWordBase(CDatabase*& db, const QString& fileName, const std::function<void()>& onSchemaFailed,
    const FirstWordList& firstList)
{
    // Searches match words without regard to case in every alphabet, not only in the Latin one, on
    // every connection the store opens on the file.
    db = OpenDatabase(GetProgramFilePath(fileName), { QString::fromLatin1(kWordTableSchema) }, onSchemaFailed,
        [](sqlite3* connection) { RegisterWordSearch(connection); });
    // A file from an older run gains the answer log and the learner's progress, which live beside the
    // words; one that cannot be written goes without them, and one that another program holds gains
    // them as soon as it is free: the start does not wait for it.
    SubmitChange(db, std::nullopt, &CreateAnswerTable);
    SubmitChange(db, std::nullopt, &CreateProgressTables);
    // Lists after the progress, whose due times they copy; an older file's words form the first.
    SubmitChange(db, std::nullopt,
        [firstList](CDatabase* d) { return CreateListTables(d, firstList.name, firstList.wordLocale); });
    // The memory model's state of each word, for the learning mode that picks words by expected recall.
    SubmitChange(db, std::nullopt, &CreateMemoryTables);
    return db != nullptr;
}
