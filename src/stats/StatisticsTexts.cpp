/*
 * Turns the figures of a snapshot into the strings the window shows, by filling the placeholders
 * of the text table with numbers and dates written by one locale. That locale is chosen in the
 * constructor, while the texts are looked up at each call, so a change of language needs a new
 * object. Share serves the line of the weeks, and Scores serves both the label and the longer text
 * of a column.
 */
#include "StatisticsTexts.h"

#include "settings/Language.h"

namespace stats {

// Falls back to the C locale when the table names none. The table is kept by reference and must
// outlive this object.
StatisticsTexts::StatisticsTexts(const CTextTable& texts)
    : m_texts(texts)
    , m_locale(texts[UiText::StatsLocale].isEmpty() ? QLocale::c() : QLocale(texts[UiText::StatsLocale]))
{
}

QString StatisticsTexts::DayLabel(const DayAnswers& day) const
{
    return m_locale.toString(day.day.day());
}

QString StatisticsTexts::DayText(const DayAnswers& day) const
{
    return m_texts[UiText::StatsDay].arg(m_locale.toString(day.day, QStringLiteral("d MMMM")),
        m_locale.toString(day.answers.right), m_locale.toString(day.answers.wrong));
}

QString StatisticsTexts::Share(const RightShare& share) const
{
    // Also keeps the division below from dividing by zero.
    if (share.answers <= 0)
        return m_texts[UiText::StatsNoAnswers];
    // Rounds to the nearest whole percent, halves up, in integers: 1 of 8 is (200 + 8) / 16 = 13,
    // and 2 of 3 is (400 + 3) / 6 = 67. The LL factors keep the products from overflowing an int.
    const int percent = static_cast<int>((200LL * share.right + share.answers) / (2LL * share.answers));
    return QStringLiteral("%1%2 (%3/%4)")
        .arg(m_locale.toString(percent), m_locale.percent(), m_locale.toString(share.right),
            m_locale.toString(share.answers));
}

QString StatisticsTexts::WeeksLine(const Snapshot& snapshot) const
{
    // Both shares go into one arg call, which replaces its markers in a single pass, so the
    // percent signs they contain cannot be taken for markers.
    return m_texts[UiText::StatsWeeks].arg(Share(snapshot.lastWeek), Share(snapshot.weekBefore));
}

QString StatisticsTexts::PracticeLine(const Snapshot& snapshot) const
{
    return m_texts[UiText::StatsPractice].arg(m_locale.toString(snapshot.practice));
}

QString StatisticsTexts::WordsTitle(const WordProgress& words) const
{
    switch (words.mode) {
    case WordProgress::Mode::Boxes:
        return m_texts[UiText::StatsBoxesTitle];
    case WordProgress::Mode::Scores:
        return m_texts[UiText::StatsScoresTitle].arg(m_locale.toString(words.threshold));
    case WordProgress::Mode::AllAsked:
        break;
    }
    return m_texts[UiText::StatsNoThreshold];
}

// The numbers of a column without its words: "<0" below zero, one number when low equals high, as
// for a box, otherwise a range such as 10 to 19 with an en dash. Both callers deal with the
// learned column before they come here.
QString StatisticsTexts::Scores(const WordColumn& column) const
{
    switch (column.kind) {
    case WordColumn::Kind::BelowZero:
        return QStringLiteral("<") + m_locale.toString(0);
    case WordColumn::Kind::Learned:
    case WordColumn::Kind::Box:
    case WordColumn::Kind::Scores:
        break;
    }
    if (column.low == column.high)
        return m_locale.toString(column.low);
    return m_locale.toString(column.low) + QStringLiteral("\u2013") + m_locale.toString(column.high);
}

QString StatisticsTexts::ColumnLabel(const WordColumn& column) const
{
    // The learned words, from the threshold on or past the last box: a check mark.
    return column.kind == WordColumn::Kind::Learned ? QStringLiteral("\u2713") : Scores(column);
}

QString StatisticsTexts::ColumnText(const WordColumn& column) const
{
    const QString words = m_locale.toString(column.words);
    switch (column.kind) {
    case WordColumn::Kind::Box:
        return m_texts[UiText::StatsBox].arg(Scores(column), words);
    case WordColumn::Kind::Learned:
        return m_texts[UiText::StatsLearned].arg(words);
    case WordColumn::Kind::BelowZero:
    case WordColumn::Kind::Scores:
        break;
    }
    return m_texts[UiText::StatsScore].arg(Scores(column), words);
}

// Uses the same text as the learned column's, with the total from the progress instead of the
// column's count.
QString StatisticsTexts::LearnedLine(const WordProgress& words) const
{
    if (words.mode == WordProgress::Mode::AllAsked)
        return QString();
    return m_texts[UiText::StatsLearned].arg(m_locale.toString(words.learned));
}

QString StatisticsTexts::MemoryTitle() const
{
    return TextLine(m_texts, UiText::StatsMemory, 0);
}

QStringList StatisticsTexts::MemoryLines(const MemoryFigures& figures) const
{
    return { TextLine(m_texts, UiText::StatsMemory, 1).arg(m_locale.toString(qRound64(figures.recalledNow))),
        TextLine(m_texts, UiText::StatsMemory, 2).arg(m_locale.toString(qRound64(figures.recalledInAWeek))),
        TextLine(m_texts, UiText::StatsMemory, 3).arg(m_locale.toString(figures.dueToday)) };
}

} // namespace stats
