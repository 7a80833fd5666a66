/*
 * Turns the reminder's calls to ask, show a verdict or withdraw into calls on one notification
 * object, and passes what it reports back to the reminder. Made() builds and connects that object
 * on first use, and later calls share it.
 */
#include "ReminderNotification.h"

#include "platform/NotificationQuestion.h"
#include "settings/Language.h"

#include <algorithm>
#include <limits>

ReminderNotification::ReminderNotification(const CTextTable& texts, Reminder& reminder, QObject* parent)
    : QObject(parent)
    , m_texts(texts)
    , m_reminder(reminder)
{
}

ReminderNotification::~ReminderNotification() = default;

platform::NotificationQuestion& ReminderNotification::Made()
{
    // The QPointer turns null if the object is destroyed, so the next call builds and connects a
    // new one.
    if (!m_pQuestion) {
        m_pQuestion = new platform::NotificationQuestion(this);
        connect(m_pQuestion, &platform::NotificationQuestion::answered, this,
            [this](int index) { m_reminder.NotificationAnswered(index); });
        connect(
            m_pQuestion, &platform::NotificationQuestion::closed, this, [this] { m_reminder.NotificationClosed(); });
        connect(
            m_pQuestion, &platform::NotificationQuestion::failed, this, [this] { m_reminder.NotificationFailed(); });
    }
    return *m_pQuestion;
}

void ReminderNotification::Ask(const QuizQuestion& question)
{
    QString body;
    if (m_bSayWhy) {
        m_bSayWhy = false;
        body = m_texts[UiText::NotifyWaylandOnly];
    }
    Made().Ask(question.asked, body, question.candidates, kQuestionMs);
}

void ReminderNotification::ShowVerdict(Verdict verdict, const QuizQuestion& question, int rightIndex)
{
    const bool right = verdict == Verdict::Right;
    const QString body
        = right ? question.asked : m_texts[UiText::NotifyRightMeaning].arg(question.candidates.value(rightIndex));
    // As long as the window shows its verdict: the auto-close time.
    const qint64 ms = qint64 { m_reminder.m_record.m_nTAutoClose } * 1000;
    // The 64-bit product is capped before the cast: 3,000,000 seconds would be 3,000,000,000 ms
    // and goes out as 2,147,483,647. A setting of zero or less passes -1.
    Made().ShowVerdict(m_texts[right ? UiText::RightAnswer : UiText::WrongAnswer], body,
        ms > 0 ? static_cast<int>(std::min<qint64>(ms, std::numeric_limits<int>::max())) : -1);
}

void ReminderNotification::Withdraw()
{
    // Made() is avoided here, so withdrawing before anything was asked creates no notification
    // object.
    if (m_pQuestion)
        m_pQuestion->CloseAll();
}
