#pragma once

#include "Reminder.h"
#include "platform/NotificationQuestion.h"

#include <QObject>
#include <QPointer>

class CTextTable;

// The reminder's timed questions in desktop notifications (platform::NotificationQuestion), in the
// words of the UI text table: the asked text as the summary and the candidates as the actions,
// then the verdict in a notification of its own (UI text 6 or 7; after a wrong answer UI text 81
// with the right candidate). What the notification reports goes back to the reminder. The session
// bus is reached only once a question is asked this way.
class ReminderNotification : public QObject, public ReminderNotifier {
    Q_OBJECT

public:
    // How long a question waits for its answer: long enough to notice and read it, short enough
    // that a server keeping it does not hold the next reminder back.
    static constexpr int kQuestionMs = 60000;

    // reminder: the one it reports to; it must outlive this object or forget it first.
    ReminderNotification(const CTextTable& texts, Reminder& reminder, QObject* parent = nullptr);
    ~ReminderNotification() override;

    // The first question of the run says why questions come as notifications (UI text 84): the
    // window cannot stay on top in this session.
    void SayWhyOnce() { m_bSayWhy = true; }

    void Ask(const QuizQuestion& question) override;
    void ShowVerdict(Verdict verdict, const QuizQuestion& question, int rightIndex) override;
    void Withdraw() override;

private:
    platform::NotificationQuestion& Made();

    const CTextTable& m_texts;
    Reminder& m_reminder;
    QPointer<platform::NotificationQuestion> m_pQuestion;
    bool m_bSayWhy = false;
};
