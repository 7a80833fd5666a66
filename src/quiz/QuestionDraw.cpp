#include "QuestionDraw.h"

#include "store/Random.h"
#include "store/WordTable.h"

bool RandomDraw::Draw(CDatabase* db, const DrawRequest& request, ResultTable& rows, int& rightIndex)
{
    if (!DrawQuestionRows(db, request.threshold, rows) || rows.isEmpty())
        return false;
    // The generator the reminder schedule uses too: the position is a function of the second.
    lexrand::Seed(static_cast<std::uint32_t>(request.now));
    rightIndex = lexrand::Next() % static_cast<int>(rows.size());
    return true;
}
