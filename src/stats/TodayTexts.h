#pragma once

#include "TodaySummary.h"

#include <QLocale>
#include <QString>

class CTextTable;

namespace stats {

// The texts of today's glance, made from a summary and the UI text table, with numbers in the
// locale the table names (UI text 99), as the statistics window writes them.
class TodayTexts {
public:
    explicit TodayTexts(const CTextTable& texts);

    QString Title() const;
    // "Answers: 15, right: 12 (80%)", or that there were none yet.
    QString AnswersLine(const TodaySummary& today) const;
    QString DueLine(const TodaySummary& today) const;
    // Empty where no word counts as learned.
    QString LearnedLine(const TodaySummary& today) const;
    // The tray tooltip's line: the words due now and today's answers.
    QString ToolTipLine(const TodaySummary& today) const;

private:
    const CTextTable& m_texts;
    QLocale m_locale;
};

} // namespace stats
