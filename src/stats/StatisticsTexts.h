#pragma once

#include "Statistics.h"

#include <QLocale>
#include <QString>
#include <QStringList>

class CTextTable;

namespace stats {

// The texts of the statistics window, made from a snapshot and the UI text table: what the window
// writes, and what it tells a screen reader of each bar. Dates and numbers follow the locale that
// the text table names (UI text 99), so that they speak the window's language.
class StatisticsTexts {
public:
    explicit StatisticsTexts(const CTextTable& texts);

    const QLocale& Locale() const { return m_locale; }
    // Under a day's bar: the day of the month.
    QString DayLabel(const DayAnswers& day) const;
    // The day and its right and wrong reminder answers.
    QString DayText(const DayAnswers& day) const;
    // "80% (12/15)", or that there were no answers.
    QString Share(const RightShare& share) const;
    QString WeeksLine(const Snapshot& snapshot) const;
    QString PracticeLine(const Snapshot& snapshot) const;
    QString WordsTitle(const WordProgress& words) const;
    // Under a column: "2", "<0", "10-19" (with the proper signs), a check mark for the learned words.
    QString ColumnLabel(const WordColumn& column) const;
    // The column's words, for a screen reader and the column's tooltip.
    QString ColumnText(const WordColumn& column) const;
    // The number of learned words; empty where no word counts as learned.
    QString LearnedLine(const WordProgress& words) const;
    // What the model of memory expects: its title, then the words recalled now, in a week if
    // nothing is asked (both rounded to whole words), and the words due today.
    QString MemoryTitle() const;
    QStringList MemoryLines(const MemoryFigures& figures) const;

private:
    QString Scores(const WordColumn& column) const;

    const CTextTable& m_texts;
    QLocale m_locale;
};

} // namespace stats
