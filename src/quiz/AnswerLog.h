#pragma once

#include "Quiz.h"

class CDatabase;

// Writes every answer a quiz takes into the word file's answer log (table_answers): the time by
// its clock at the answer, the word's id, right or wrong, and whether it was a trainer's practice,
// in the answer's own change. The reminder window owns one and hands it to its own quiz and to
// every trainer's. A file without the log (one from an older run that cannot be written) logs
// nothing, and nobody is told.
class AnswerLog : public AnswerListener {
public:
    // database: the connection answers go to, asked at each answer (none logs nothing). clock:
    // empty for the program's clock (lexrand::Now, which tests may replace).
    explicit AnswerLog(std::function<CDatabase*()> database, Quiz::Clock clock = {});

    std::function<bool(CDatabase*)> AnswerWrites(const QuizAnswer& answer) override;

private:
    std::function<CDatabase*()> m_database;
    Quiz::Clock m_clock;
};
