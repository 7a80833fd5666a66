#include "NotificationQuestion.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QTimer>
#include <QVariantMap>

#include <utility>

namespace platform {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

constexpr int kMaxMeanings = 3;

QDBusMessage Call(const QString& destination, const QString& method)
{
    return QDBusMessage::createMethodCall(destination, kPath, kInterface, method);
}

// The call sent, or, without a bus to send it on, one that has failed already: QtDBus gives no call
// at all there, whose watcher would never say it finished.
QDBusPendingCall Send(const QDBusConnection& bus, const QDBusMessage& call, int timeoutMs)
{
    if (!bus.isConnected())
        return QDBusPendingCall::fromError(QDBusError(QDBusError::Disconnected, QStringLiteral("no session bus")));
    return bus.asyncCall(call, timeoutMs);
}

} // namespace

NotificationQuestion::NotificationQuestion(QObject* parent)
    : NotificationQuestion(QDBusConnection::sessionBus(), parent)
{
}

NotificationQuestion::NotificationQuestion(const QDBusConnection& bus, QObject* parent)
    : QObject(parent)
    , m_bus(bus)
    , m_pDeadline(new QTimer(this))
{
    m_pDeadline->setSingleShot(true);
    connect(m_pDeadline, &QTimer::timeout, this, &NotificationQuestion::OnDeadline);
}

NotificationQuestion::~NotificationQuestion()
{
    // A question left on the screen would offer answers that nobody takes any more.
    CloseAll();
}

QString NotificationQuestion::BodyText(const QString& text, bool markup)
{
    // Where the server reads markup, a word such as "<b>" or "&amp;" is shown as typed; where it
    // does not, it shows the body as it comes.
    return markup ? text.toHtmlEscaped() : text;
}

void NotificationQuestion::Subscribe()
{
    if (m_bSubscribed)
        return;
    // Signals from any sender: the sender is checked against the server that showed the
    // notification. A subscription tied to the service's name would have QtDBus look its owner up
    // with a call that waits.
    m_bSubscribed = m_bus.connect(QString(), kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                        SLOT(OnActionInvoked(uint, QString, QDBusMessage)))
        && m_bus.connect(QString(), kPath, kInterface, QStringLiteral("NotificationClosed"), this,
            SLOT(OnNotificationClosed(uint, uint, QDBusMessage)));
}

void NotificationQuestion::AskCapabilities()
{
    QueryCapabilities(0);
}

void NotificationQuestion::QueryCapabilities(int question)
{
    const int round = ++m_nCapabilitiesRound;
    auto* watcher = new QDBusPendingCallWatcher(
        Send(m_bus, Call(kService, QStringLiteral("GetCapabilities")), kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, round, question](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QStringList> reply = *w;
        // Of several rounds out at once the last one asked tells what holds now.
        if (round == m_nCapabilitiesRound) {
            if (reply.isError()) {
                m_support = Support::NoServer;
                m_bBodyMarkup = false;
            } else {
                const QStringList capabilities = reply.value();
                m_support = capabilities.contains(QLatin1String("actions")) ? Support::Actions : Support::NoActions;
                m_bBodyMarkup = capabilities.contains(QLatin1String("body-markup"));
            }
            emit capabilitiesKnown();
        }
        if (question == 0 || question != m_nQuestion || m_bQuestionDone)
            return;
        // This reply decides for its own question, whatever another round still out may say.
        if (reply.isError() || !reply.value().contains(QLatin1String("actions")))
            Fail(question);
        else
            Notify(question, reply.value().contains(QLatin1String("body-markup")));
    });
}

void NotificationQuestion::Ask(const QString& summary, const QString& body, const QStringList& meanings, int expireMs)
{
    CloseAll();
    m_bQuestionDone = false;
    const int question = ++m_nQuestion;
    m_strSummary = summary;
    m_strBody = body;
    m_meanings = meanings.mid(0, kMaxMeanings);
    m_nExpireMs = expireMs;
    m_question = {};
    Subscribe();
    // The server of the moment is asked what it can do before each question: the one that answers
    // may have changed since the last.
    QueryCapabilities(question);
}

void NotificationQuestion::Notify(int question, bool markup)
{
    QStringList actions;
    for (qsizetype i = 0; i < m_meanings.size(); ++i)
        actions << QString::number(i) << m_meanings.at(i);
    CallNotify(m_strSummary, BodyText(m_strBody, markup), actions, 0, m_nExpireMs,
        [this, question](bool ok, uint id, const QString& server) {
            if (question != m_nQuestion || m_bQuestionDone) {
                // Replaced or taken back while the call was out.
                if (ok)
                    CloseNotification({ id, server });
                return;
            }
            if (!ok) {
                Fail(question);
                return;
            }
            m_question = { id, server };
            if (m_nExpireMs > 0)
                m_pDeadline->start(m_nExpireMs + kExpiryGraceMs);
        });
}

void NotificationQuestion::OnDeadline()
{
    if (m_bQuestionDone || m_question.id == 0)
        return;
    m_bQuestionDone = true;
    CloseNotification(m_question);
    m_question = {};
    emit closed(Closed::Expired);
}

void NotificationQuestion::ShowVerdict(const QString& summary, const QString& body, int expireMs)
{
    const int verdict = ++m_nVerdict;
    // Until the server has said, markup is taken to be read: escaped text is shown as typed, at
    // worst with its escapes.
    const bool known = m_support == Support::Actions || m_support == Support::NoActions;
    const uint replaces = m_verdict.id;
    Subscribe();
    CallNotify(summary, BodyText(body, known ? m_bBodyMarkup : true), {}, replaces, expireMs,
        [this, verdict](bool ok, uint id, const QString& server) {
            if (!ok)
                return;
            if (verdict != m_nVerdict) {
                CloseNotification({ id, server });
                return;
            }
            m_verdict = { id, server };
        });
}

void NotificationQuestion::CallNotify(const QString& summary, const QString& body, const QStringList& actions,
    uint replaces, int expireMs, std::function<void(bool ok, uint id, const QString& server)> done)
{
    QDBusMessage call = Call(kService, QStringLiteral("Notify"));
    QVariantMap hints;
    // The desktop entry names the program, so that the desktop shows its name and icon.
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("lexibell"));
    call << QString::fromLatin1("Lexibell") << replaces << QStringLiteral("lexibell") << summary << body << actions
         << hints << expireMs;
    auto* watcher = new QDBusPendingCallWatcher(Send(m_bus, call, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [done = std::move(done)](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<uint> reply = *w;
        const bool ok = !reply.isError() && reply.value() != 0;
        done(ok, ok ? reply.value() : 0, reply.reply().service());
    });
}

void NotificationQuestion::CloseNotification(const Shown& shown)
{
    if (shown.id == 0 || shown.server.isEmpty())
        return;
    // To the server that showed it: another one that took the name over knows nothing of the id.
    QDBusMessage call = Call(shown.server, QStringLiteral("CloseNotification"));
    call << shown.id;
    m_bus.send(call);
}

void NotificationQuestion::CloseAll()
{
    m_bQuestionDone = true;
    m_pDeadline->stop();
    CloseNotification(m_question);
    m_question = {};
    // A verdict whose reply is still out closes itself when it comes.
    ++m_nVerdict;
    CloseNotification(m_verdict);
    m_verdict = {};
}

void NotificationQuestion::Fail(int question)
{
    if (question != m_nQuestion || m_bQuestionDone)
        return;
    m_bQuestionDone = true;
    emit failed();
}

void NotificationQuestion::OnActionInvoked(uint id, const QString& key, const QDBusMessage& message)
{
    if (m_bQuestionDone || m_question.id == 0 || id != m_question.id || message.service() != m_question.server)
        return;
    // Only the keys the question offered; a server may also send "default" for a click on the body.
    bool ok = false;
    const int index = key.toInt(&ok);
    if (!ok || key != QString::number(index) || index < 0 || index >= m_meanings.size())
        return;
    m_bQuestionDone = true;
    m_pDeadline->stop();
    // Servers close a notification whose action was invoked, unless it is meant to stay; then
    // the question is closed here, as the window's buttons go once answered.
    CloseNotification(m_question);
    m_question = {};
    emit answered(index);
}

void NotificationQuestion::OnNotificationClosed(uint id, uint reason, const QDBusMessage& message)
{
    if (m_verdict.id != 0 && id == m_verdict.id && message.service() == m_verdict.server) {
        m_verdict = {};
        return;
    }
    if (m_bQuestionDone || m_question.id == 0 || id != m_question.id || message.service() != m_question.server)
        return;
    m_bQuestionDone = true;
    m_pDeadline->stop();
    m_question = {};
    const Closed why = reason >= 1 && reason <= 3 ? static_cast<Closed>(reason) : Closed::Undefined;
    emit closed(why);
}

} // namespace platform
