#include "WordBase.h"

#include "WordLike.h"

#include "platform/ProgramFolder.h"

#include <climits>

QString GetProgramFilePath(const QString& fileName)
{
    return platform::ProgramFilePath(fileName);
}

bool OpenWordBase(CDatabase*& db, const QString& fileName, const std::function<void()>& onSchemaFailed)
{
    db = OpenDatabase(GetProgramFilePath(fileName), { QString::fromLatin1(kWordTableSchema) }, onSchemaFailed);
    // Searches match words without regard to case in every alphabet, not only in the Latin one.
    RegisterWordSearch(db);
    return db != nullptr;
}

int CountWords(ResultTable& result, CDatabase* db)
{
    if (!QuerySql(db, QStringLiteral("SELECT count(*) FROM table_words"), 1, result))
        return 0;
    if (result.isEmpty() || result.first().isEmpty())
        return 0;
    // The leading digits of the first value; more rows than an int holds read as the largest int.
    int count = 0;
    for (const QChar c : result.first().first()) {
        if (c < u'0' || c > u'9')
            break;
        const int digit = c.unicode() - u'0';
        count = count > (INT_MAX - digit) / 10 ? INT_MAX : count * 10 + digit;
    }
    return count;
}
