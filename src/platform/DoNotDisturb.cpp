/*
 * Finds out whether the desktop wants quiet by putting several yes-or-no questions to it at once
 * and combining the replies. Ask() hands out a waiting answer or starts a round; StartRound sends
 * the D-Bus calls and gsettings processes that apply, and each reports to PartAnswered exactly
 * when its reply, error or end arrives. The last report stores the result and emits answered(),
 * after which the next Ask() can collect it. m_nPending counts the open questions, and the round
 * number ties each reply to its round.
 */
#include "DoNotDisturb.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QProcess>
#include <QTimer>

#include <memory>

namespace platform {

namespace {

using Kind = QuietConvention::Kind;

// A boolean as a reply carries it, inside as many variants as it comes in; false with ok false for
// anything else.
bool ReplyBool(QVariant value, bool& ok)
{
    // Properties.Get returns its value wrapped in a variant, so the wrapping is peeled off before
    // the type is checked.
    while (value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    ok = value.metaType() == QMetaType::fromType<bool>();
    return ok && value.toBool();
}

bool SessionIs(const char* desktop)
{
    // The variable is a colon-separated list: "ubuntu:GNOME" matches GNOME. When it is unset the
    // list is empty and no desktop matches.
    const QStringList names = qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts);
    for (const QString& name : names) {
        if (name.compare(QLatin1String(desktop), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

const std::vector<QuietConvention>& QuietConventions()
{
    // The order is free, since one yes is enough. The first two entries share a service name, and
    // a daemon lacking the asked property answers with an error, which counts as no.
    static const std::vector<QuietConvention> conventions = {
        // KDE Plasma's notification server: Inhibited while do not disturb is on.
        { Kind::DBusProperty, nullptr, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
            "org.freedesktop.Notifications", "Inhibited", true },
        // dunst, the notification daemon of many lighter sessions: paused.
        { Kind::DBusProperty, nullptr, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
            "org.dunstproject.cmd0", "paused", true },
        // Xfce's notification daemon keeps its switch in xfconf.
        { Kind::XfconfProperty, nullptr, "org.xfce.Xfconf", "/org/xfce/Xfconf", "xfce4-notifyd", "/do-not-disturb",
            true },
        // GNOME's "Do Not Disturb" turns the banners off.
        { Kind::GSettingsKey, "GNOME", nullptr, nullptr, "org.gnome.desktop.notifications", "show-banners", false },
        { Kind::GSettingsKey, "X-Cinnamon", nullptr, nullptr, "org.cinnamon.desktop.notifications",
            "display-notifications", false },
        { Kind::GSettingsKey, "MATE", nullptr, nullptr, "org.mate.NotificationDaemon", "do-not-disturb", true },
    };
    return conventions;
}

DoNotDisturb::DoNotDisturb(QObject* parent)
    : QObject(parent)
{
}

DoNotDisturb::Answer DoNotDisturb::Ask()
{
    if (m_nPending > 0)
        return Answer::NotYetKnown;
    // m_answeredAt is read only when m_bUnused is set, and PartAnswered sets the two together. An
    // answer 3000 ms old is handed out once; one 6000 ms old is dropped and a new round starts.
    if (m_bUnused && m_answeredAt.elapsed() < kFreshMs) {
        m_bUnused = false;
        return m_bQuiet ? Answer::Yes : Answer::No;
    }
    m_bUnused = false;
    // Nothing here to ask: the answer is known at once.
    if (StartRound() == 0)
        return Answer::No;
    return Answer::NotYetKnown;
}

int DoNotDisturb::StartRound()
{
    ++m_nRound;
    m_bRoundQuiet = false;
    const bool bus = QDBusConnection::sessionBus().isConnected();
    for (const QuietConvention& convention : QuietConventions()) {
        if (convention.kind == Kind::GSettingsKey) {
            if (SessionIs(convention.desktop))
                AskGSettings(m_nRound, convention);
        } else if (bus) {
            AskDBus(m_nRound, convention);
        }
    }
    // Ask() starts a round only with nothing pending, so this count belongs to the new round
    // alone.
    return m_nPending;
}

void DoNotDisturb::PartAnswered(int round, bool quiet)
{
    // Replies from another round, or beyond the number expected, must not disturb the count.
    if (round != m_nRound || m_nPending == 0)
        return;
    m_bRoundQuiet = m_bRoundQuiet || quiet;
    // The round waits for all parts even after a yes: replies no, yes, no take the count from 3 to
    // 0 and give yes.
    if (--m_nPending > 0)
        return;
    // Stored before the signal, so a slot that calls Ask() straight away gets this answer.
    m_bUnused = true;
    m_bQuiet = m_bRoundQuiet;
    m_answeredAt.start();
    emit answered();
}

void DoNotDisturb::AskDBus(int round, const QuietConvention& convention)
{
    const bool property = convention.kind == Kind::DBusProperty;
    QDBusMessage call
        = QDBusMessage::createMethodCall(QLatin1String(convention.service), QLatin1String(convention.path),
            property ? QStringLiteral("org.freedesktop.DBus.Properties") : QStringLiteral("org.xfce.Xfconf"),
            property ? QStringLiteral("Get") : QStringLiteral("GetProperty"));
    // Both methods take two strings: interface and property for Get, channel and property for
    // GetProperty.
    call << QString::fromLatin1(convention.scope) << QString::fromLatin1(convention.key);
    // Only a desktop service that runs has anything to say; none is started for the question.
    call.setAutoStartService(false);
    ++m_nPending;
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, kCallTimeoutMs), this);
    const bool quietWhen = convention.quietWhen;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, round, quietWhen](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusMessage reply = w->reply();
        bool ok = false;
        // An error or timeout is not a ReplyMessage, and a reply without arguments yields an
        // invalid variant; either way ok stays false.
        const bool value = reply.type() == QDBusMessage::ReplyMessage && ReplyBool(reply.arguments().value(0), ok);
        // Without ok, a failed read, whose value is false, would pass for quiet in a convention
        // where false means quiet.
        PartAnswered(round, ok && value == quietWhen);
    });
}

void DoNotDisturb::AskGSettings(int round, const QuietConvention& convention)
{
    auto* process = new QProcess(this);
    process->setProgram(QStringLiteral("gsettings"));
    process->setArguments(
        { QStringLiteral("get"), QString::fromLatin1(convention.scope), QString::fromLatin1(convention.key) });
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    ++m_nPending;
    const QString quiet = convention.quietWhen ? QStringLiteral("true") : QStringLiteral("false");
    // finished and a failed start are the two ways a process ends; only the first one counts.
    auto done = std::make_shared<bool>(false);
    // The lambda is copied into both connections, so the flag lives behind a shared pointer that
    // both copies see.
    auto finish = [this, round, process, done](bool isQuiet) {
        if (*done)
            return;
        *done = true;
        process->deleteLater();
        PartAnswered(round, isQuiet);
    };
    connect(process, &QProcess::finished, this, [process, quiet, finish](int code, QProcess::ExitStatus status) {
        const QString out = QString::fromUtf8(process->readAllStandardOutput()).trimmed();
        // A killed process ends with CrashExit and a failed lookup with a nonzero code, so both
        // count as no.
        finish(status == QProcess::NormalExit && code == 0 && out == quiet);
    });
    connect(process, &QProcess::errorOccurred, this, [finish](QProcess::ProcessError error) {
        // Other errors, such as a crash, are followed by finished, which reports them.
        if (error == QProcess::FailedToStart)
            finish(false);
    });
    // With the process as context, the timer does nothing once the process object is gone. A kill
    // leads to finished, which closes the question.
    QTimer::singleShot(kProcessTimeoutMs, process, [process] { process->kill(); });
    process->start();
}

} // namespace platform
