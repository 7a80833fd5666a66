#pragma once

#include "settings/SettingsSchema.h"

#include <QDateTime>
#include <QString>
#include <QTime>

#include <functional>
#include <utility>

class CSettingsRecord;

// What a desktop probe can say: quiet wanted or not, or no answer yet (asked, the reply on its way).
enum class DesktopAnswer { No, Yes, NotYetKnown };

// Whether a reminder that has fallen due shows now or waits a little: never during a pause chosen
// in the tray, never in the quiet hours, and (with HoldWhenBusy) never over a full-screen window or
// while the desktop is set to do not disturb. The schedule asks at the moment the window would
// show; a reminder that waits is asked about again after Decision::recheckMs, and shows at the
// first "now". Nothing is drawn before it shows, so no question is lost.
// Decide() is the one entry point: a request to show a question at once simply does not ask.
class ReminderGate {
public:
    // The local time now.
    using Clock = std::function<QDateTime()>;

    struct Probes {
        // Is the active window full screen? Asked only with HoldWhenBusy.
        std::function<bool()> fullScreen;
        // Does the desktop ask for quiet? Asked only with HoldWhenBusy, after fullScreen said no.
        std::function<DesktopAnswer()> doNotDisturb;
    };

    enum class Reason {
        None, // show now
        Paused,
        QuietHours,
        FullScreen,
        DoNotDisturb,
        AskingDesktop, // the desktop's answer is on its way
    };

    struct Decision {
        Reason reason = Reason::None;
        // While the reminder waits: when to ask again, in ms.
        qint64 recheckMs = 0;
        // The end of the pause or of the quiet hours; invalid for the other reasons.
        QDateTime until;

        bool ShowNow() const { return reason == Reason::None; }
    };

    // A busy window or desktop is looked at again this often.
    static constexpr qint64 kBusyRecheckMs = 30000;
    // A desktop that has not answered yet is asked about again this soon.
    static constexpr qint64 kAskingRecheckMs = 1000;
    // No wait is longer, even until a known end: the timers stand still while the computer sleeps,
    // and the clock may be set meanwhile; the next look sees the time as it is.
    static constexpr qint64 kLongestWaitMs = 60000;

    // settings: read at every decision, so a change applies to the next one.
    ReminderGate(const CSettingsRecord& settings, Clock clock, Probes probes);

    void SetProbes(Probes probes) { m_probes = std::move(probes); }

    Decision Decide() const;
    // The end of the pause in force now; invalid when there is none.
    QDateTime PausedUntil() const;
    QDateTime Now() const { return m_clock(); }

private:
    const CSettingsRecord& m_settings;
    Clock m_clock;
    Probes m_probes;
};

// The end of the quiet hours from..to (from included, to excluded, across midnight when from is later
// than to) that now lies in; invalid when now lies outside them, when either time is invalid, or when
// the two are equal (no quiet hours).
QDateTime QuietHoursEnd(const QDateTime& now, QTime from, QTime to);

enum class PauseLength {
    OneHour,
    // Until 08:00 of the next day, where a day starts at 04:00: chosen at 01:30 it ends at 08:00 the
    // same date, chosen at 23:00 or at 05:00 at 08:00 the next date.
    UntilMorning,
};

QDateTime PauseEnd(const QDateTime& now, PauseLength length);

// The tray's line for a pause: pausedText ("... until %1") with the end's time "HH:mm" when it is on
// now's date, tomorrowText ("%1 tomorrow", %1 the time) on the next date, "dd.MM.yyyy HH:mm" further on.
QString PausedUntilText(
    const QDateTime& end, const QDateTime& now, const QString& pausedText, const QString& tomorrowText);
