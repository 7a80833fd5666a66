#include "QuestionDraw.h"

#include "ListDraw.h"
#include "store/Random.h"
#include "store/WordTable.h"

RandomDraw::RandomDraw(std::uint64_t seed)
    : m_random(seed)
{
}

bool RandomDraw::Draw(CDatabase* db, const DrawRequest& request, ResultTable& rows, int& rightIndex)
{
    if (request.lists)
        return DrawRandomFromLists(db, request, m_random, rows, rightIndex);
    if (!DrawQuestionRows(db, request.threshold, rows) || rows.isEmpty())
        return false;
    // The generator the reminder schedule uses too: the position is a function of the second.
    lexrand::Seed(static_cast<std::uint32_t>(request.now));
    rightIndex = lexrand::Next() % static_cast<int>(rows.size());
    return true;
}
