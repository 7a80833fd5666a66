/*
 * Fills the UI table's sentences with a summary's numbers, written in the locale the table itself
 * names, or in the C locale where that entry is empty. The table is held by reference and must
 * outlive the object.
 */
#include "TodayTexts.h"

#include "settings/Language.h"

namespace stats {

TodayTexts::TodayTexts(const CTextTable& texts)
    : m_texts(texts)
    , m_locale(texts[UiText::StatsLocale].isEmpty() ? QLocale::c() : QLocale(texts[UiText::StatsLocale]))
{
}

QString TodayTexts::Title() const
{
    return m_texts[UiText::HomeToday];
}

QString TodayTexts::AnswersLine(const TodaySummary& today) const
{
    const RightShare& share = today.answers;
    if (share.answers <= 0)
        return m_texts[UiText::HomeNoAnswers];
    // Rounded half up, as the statistics window rounds its shares.
    const int percent = static_cast<int>((200LL * share.right + share.answers) / (2LL * share.answers));
    // With 1 right of 8 the percent is (200 + 8) / 16 = 13, up from 12.5. The arg with three texts
    // fills its places in one pass, so no inserted text is searched for place markers.
    return m_texts[UiText::HomeAnswers].arg(m_locale.toString(share.answers), m_locale.toString(share.right),
        m_locale.toString(percent) + m_locale.percent());
}

QString TodayTexts::DueLine(const TodaySummary& today) const
{
    return m_texts[UiText::HomeDueNow].arg(m_locale.toString(today.dueNow));
}

QString TodayTexts::LearnedLine(const TodaySummary& today) const
{
    if (!today.learnedCounts)
        return QString();
    return m_texts[UiText::StatsLearned].arg(m_locale.toString(today.learned));
}

QString TodayTexts::ToolTipLine(const TodaySummary& today) const
{
    return m_texts[UiText::TrayToday].arg(m_locale.toString(today.dueNow), m_locale.toString(today.answers.answers));
}

} // namespace stats
