/*
 * Decides from the clock, the settings and two desktop probes whether a due reminder shows or how
 * long it waits, and works out when pauses and quiet hours end. Decide() tests the reasons in a
 * fixed order and returns the first that applies, so the probes run only when neither a pause nor
 * quiet hours hold the reminder. No result is kept between calls; a changed setting or clock
 * counts at the next one.
 */
#include "ReminderGate.h"

#include "settings/Settings.h"

#include <QTimeZone>

#include <algorithm>
#include <utility>

namespace {

// A waiting reminder is not looked at more often than this, whatever end lies closer.
constexpr qint64 kShortestWaitMs = 1000;

// The same date and time in like's time zone (or spec).
QDateTime At(const QDateTime& like, QDate date, QTime time)
{
    QDateTime at = like;
    at.setDate(date);
    at.setTime(time);
    return at;
}

qint64 WaitUntil(const QDateTime& now, const QDateTime& end)
{
    if (!end.isValid())
        return ReminderGate::kLongestWaitMs;
    // An end five minutes off gives 60000, so several looks follow; one 200 ms off gives 1000, so
    // the next look falls after the end.
    return std::clamp(now.msecsTo(end), kShortestWaitMs, ReminderGate::kLongestWaitMs);
}

} // namespace

ReminderGate::ReminderGate(const CSettingsRecord& settings, Clock clock, Probes probes)
    : m_settings(settings)
    , m_clock(std::move(clock))
    , m_probes(std::move(probes))
{
}

QDateTime ReminderGate::PausedUntil() const
{
    const QDateTime now = m_clock();
    // PauseUntil holds at most 12 digits, so the product stays far inside 64 bits.
    const qint64 endMs = m_settings.m_nPauseUntil * 1000;
    // An end equal to now already counts as over.
    if (endMs <= now.toMSecsSinceEpoch())
        return {};
    return QDateTime::fromMSecsSinceEpoch(endMs, now.timeZone());
}

ReminderGate::Decision ReminderGate::Decide() const
{
    const QDateTime now = m_clock();
    if (const QDateTime end = PausedUntil(); end.isValid())
        return { Reason::Paused, WaitUntil(now, end), end };
    const QDateTime quietEnd = QuietHoursEnd(now, m_settings.m_quietFrom, m_settings.m_quietTo);
    if (quietEnd.isValid())
        return { Reason::QuietHours, WaitUntil(now, quietEnd), quietEnd };
    if (!m_settings.m_bHoldWhenBusy)
        return {};
    // An unset probe is skipped, since calling an empty std::function throws.
    if (m_probes.fullScreen && m_probes.fullScreen())
        return { Reason::FullScreen, kBusyRecheckMs, {} };
    if (m_probes.doNotDisturb) {
        switch (m_probes.doNotDisturb()) {
        case DesktopAnswer::Yes:
            return { Reason::DoNotDisturb, kBusyRecheckMs, {} };
        case DesktopAnswer::NotYetKnown:
            return { Reason::AskingDesktop, kAskingRecheckMs, {} };
        case DesktopAnswer::No:
            break;
        }
    }
    return {};
}

QDateTime QuietHoursEnd(const QDateTime& now, QTime from, QTime to)
{
    if (!from.isValid() || !to.isValid() || from == to)
        return {};
    const QTime time = now.time();
    // With 22:00 to 07:00, 23:30 passes the first test of the second branch and 06:00 the other;
    // the end is then 07:00 on the next date or the same one.
    const bool inside = from < to ? (time >= from && time < to) : (time >= from || time < to);
    if (!inside)
        return {};
    // The next time the clock shows to: today while it is still ahead, otherwise tomorrow.
    return At(now, time < to ? now.date() : now.date().addDays(1), to);
}

QDateTime PauseEnd(const QDateTime& now, PauseLength length)
{
    switch (length) {
    case PauseLength::OneHour:
        return now.addSecs(3600);
    case PauseLength::UntilMorning:
        break;
    }
    constexpr int kDayStartsHour = 4;
    constexpr int kMorningHour = 8;
    const QDate day = now.time() < QTime(kDayStartsHour, 0) ? now.date() : now.date().addDays(1);
    return At(now, day, QTime(kMorningHour, 0));
}

QString PausedUntilText(
    const QDateTime& end, const QDateTime& now, const QString& pausedText, const QString& tomorrowText)
{
    // Brought into now's zone first, so that both dates compared below belong to the same
    // calendar.
    const QDateTime local = end.toTimeZone(now.timeZone());
    const QString time = local.toString(QStringLiteral("HH:mm"));
    if (local.date() == now.date())
        return pausedText.arg(time);
    // The time fills tomorrowText first, and that result then fills pausedText.
    if (local.date() == now.date().addDays(1))
        return pausedText.arg(tomorrowText.arg(time));
    return pausedText.arg(local.toString(QStringLiteral("dd.MM.yyyy HH:mm")));
}
