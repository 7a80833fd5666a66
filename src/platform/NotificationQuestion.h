#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QDBusMessage;
class QTimer;

namespace platform {

// The reminder's question in a desktop notification (org.freedesktop.Notifications over D-Bus):
// the word, and the meanings as the notification's actions (keys "0", "1", "2"); then, if asked,
// a second notification with the verdict. Every call goes out asynchronously with a timeout, so
// the caller's thread never waits.
//  - Ask() first asks the server for its capabilities: without `actions` it shows nothing and
//    reports failed(); with it, it shows the question. A click on a meaning reports answered(i);
//    the notification closed otherwise (dismissed, expired, closed by the server) reports
//    closed(reason). One of answered, closed and failed comes for each question, unless the
//    question is replaced by the next Ask() or taken back by CloseAll() first. A question given a
//    time of its own is closed here once the server has let it pass.
//  - Only signals for the question's own notification id, sent by the very connection that
//    answered its Notify call (the bus name that owned org.freedesktop.Notifications then), count;
//    anything else on the bus is ignored.
//  - Texts are the user's data, shown as text: the body is escaped where the server reads markup
//    in it (`body-markup`); the summary and the action labels are plain text by the protocol.
class NotificationQuestion : public QObject {
    Q_OBJECT

public:
    static constexpr int kCallTimeoutMs = 3000;
    static constexpr int kExpiryGraceMs = 1000;

    // What the server said it can do.
    enum class Support {
        NotAsked, // not asked yet, or the answer is still out
        Actions, // it shows actions: questions can be asked
        NoActions, // it shows notifications without actions
        NoServer, // no server answered (none on the bus, an error, no answer in time)
    };
    // Why a question's notification closed without an answer, as the server gave it.
    enum class Closed {
        Expired = 1,
        Dismissed = 2,
        ClosedByCall = 3, // closed through CloseNotification, by someone else than this object
        Undefined = 4, // the server gave no reason, or one the protocol does not know
    };
    Q_ENUM(Closed)

    // bus: the session bus by default; tests give one of their own.
    explicit NotificationQuestion(QObject* parent = nullptr);
    NotificationQuestion(const QDBusConnection& bus, QObject* parent);
    ~NotificationQuestion() override;

    // Asks the server for its capabilities anew; capabilitiesKnown() comes with the answer.
    void AskCapabilities();
    Support GetSupport() const { return m_support; }
    bool HasActions() const { return m_support == Support::Actions; }
    bool HasBodyMarkup() const { return m_bBodyMarkup; }

    // Shows a question: summary (the word) and body as text, one action per meaning (at most
    // three). Replaces a question still open, which is then closed without a report.
    // expireMs: -1 leaves the time to the server, 0 keeps it until it is answered or dismissed. A
    // time above 0 also holds where the server keeps notifications longer than asked (some keep
    // them in a list until the user clears it) or goes away: kExpiryGraceMs after it, the
    // question is closed here and reports Expired.
    void Ask(const QString& summary, const QString& body, const QStringList& meanings, int expireMs = -1);
    // Shows the verdict in a notification of its own, without actions, replacing a verdict shown
    // before. It reports nothing.
    void ShowVerdict(const QString& summary, const QString& body, int expireMs = -1);
    // Takes back the question still open (no report comes for it) and closes every notification
    // of this object still shown.
    void CloseAll();

    // Whether a question waits for its answer (its notification asked for or shown).
    bool IsAsking() const { return m_nQuestion != 0 && !m_bQuestionDone; }

    // The body as it goes to the server: escaped where the server reads markup.
    static QString BodyText(const QString& text, bool markup);

signals:
    void capabilitiesKnown();
    // The meaning at this position (0 to 2) was clicked.
    void answered(int index);
    // The question's notification closed without an answer.
    void closed(platform::NotificationQuestion::Closed reason);
    // The question could not be shown: no server, no actions, an error or no answer in time.
    void failed();

private slots:
    // QtDBus delivers bus signals only to slots named by their signature; the message carries the
    // sender to check.
    void OnActionInvoked(uint id, const QString& key, const QDBusMessage& message);
    void OnNotificationClosed(uint id, uint reason, const QDBusMessage& message);

private:
    struct Shown {
        uint id = 0; // 0 while the Notify call is out
        QString server; // the unique bus name that answered Notify
    };

    void Subscribe();
    void QueryCapabilities(int question);
    void Notify(int question, bool markup);
    void OnDeadline();
    void CallNotify(const QString& summary, const QString& body, const QStringList& actions, uint replaces,
        int expireMs, std::function<void(bool ok, uint id, const QString& server)> done);
    void CloseNotification(const Shown& shown);
    void Fail(int question);

    QDBusConnection m_bus;
    bool m_bSubscribed = false;
    Support m_support = Support::NotAsked;
    bool m_bBodyMarkup = false;
    int m_nCapabilitiesRound = 0;

    // The question: a number for each Ask(), so that late replies to a replaced one are known.
    int m_nQuestion = 0;
    bool m_bQuestionDone = true;
    QString m_strSummary;
    QString m_strBody;
    QStringList m_meanings;
    int m_nExpireMs = -1;
    Shown m_question;
    QTimer* m_pDeadline;

    int m_nVerdict = 0;
    Shown m_verdict;
};

} // namespace platform
