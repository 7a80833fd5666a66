#include "AnswerLog.h"

#include "store/AnswerTable.h"
#include "store/Random.h"
#include "store/WordTable.h"

#include <optional>
#include <utility>

AnswerLog::AnswerLog(std::function<CDatabase*()> database, Quiz::Clock clock)
    : m_database(std::move(database))
    , m_clock(clock ? std::move(clock) : Quiz::Clock(&lexrand::Now))
{
}

std::function<bool(CDatabase*)> AnswerLog::AnswerWrites(const QuizAnswer& answer)
{
    // A candidate row without an id (a NULL another program wrote) names no word to log.
    const std::optional<qint64> id = ParseWordId(answer.wordId);
    if (!m_database || !m_database() || !id)
        return {};
    const LoggedAnswer logged { m_clock(), *id, answer.right, answer.purpose == QuizPurpose::Practice };
    return [logged](CDatabase* db) { return !HasAnswerTable(db) || LogAnswer(db, logged); };
}
