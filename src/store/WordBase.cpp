#include "WordBase.h"

#include "AnswerTable.h"
#include "MemoryTable.h"
#include "ProgressTable.h"
#include "WordLike.h"

#include "platform/ProgramFolder.h"

QString GetProgramFilePath(const QString& fileName)
{
    return platform::ProgramFilePath(fileName);
}

bool OpenWordBase(CDatabase*& db, const QString& fileName, const std::function<void()>& onSchemaFailed)
{
    db = OpenDatabase(GetProgramFilePath(fileName), { QString::fromLatin1(kWordTableSchema) }, onSchemaFailed);
    // Searches match words without regard to case in every alphabet, not only in the Latin one.
    RegisterWordSearch(db);
    // A file from an older run gains the answer log; one that cannot be written goes without it.
    CreateAnswerTable(db);
    // The learner's progress lives beside the words; a file that cannot be written simply lacks it.
    CreateProgressTables(db);
    CreateMemoryTables(db);
    return db != nullptr;
}
