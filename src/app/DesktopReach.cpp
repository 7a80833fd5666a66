/*
 * Launch requests pass through one switch that either emits a signal or shows the home window, and
 * they queue until StartedUp() sets the flag that the tray handlers check too. Today's figures
 * travel separately: tray, quiz and settings signals lead to RequestToday(), the watch gathers,
 * and ShowToday() hands the result to the tooltip and a visible home window. SetTray() belongs
 * before StartedUp(), because the tray rule does nothing without a tray object.
 */
#include "DesktopReach.h"

#include "HomeDlg.h"
#include "Reminder.h"
#include "TodayWatch.h"
#include "TrayIcon.h"
#include "settings/SettingsStore.h"
#include "stats/TodaySummary.h"
#include "stats/TodayTexts.h"
#include "store/Random.h"

#include <QTimer>

#include <utility>

namespace {
// The first figures for the tooltip come a moment after start-up, which need not wait for them.
constexpr int kFirstTodayMs = 1000;
} // namespace

DesktopReach::DesktopReach(CTextTable& texts, Reminder& reminder, QObject* parent)
    : QObject(parent)
    , m_texts(texts)
    , m_reminder(reminder)
{
    // Either signal may come before StartedUp() has made the watch; RequestToday() then drops it,
    // and the first timed request covers it.
    connect(&reminder, &Reminder::quizEnded, this, &DesktopReach::RequestToday);
    connect(&reminder.Settings(), &SettingsStore::changed, this, &DesktopReach::RequestToday);
}

// Defaulted here, where HomeDlg and TodayWatch are complete types; the header only declares them,
// and unique_ptr needs the full type to delete.
DesktopReach::~DesktopReach() = default;

void DesktopReach::SetTray(TrayIcon* tray)
{
    m_pTray = tray;
    // Completes ApplyTrayRule() for a start at login, which shows nothing while the tray is still
    // being looked for. Before start-up has finished the signal is ignored, as the rule is applied
    // then anyway.
    connect(m_pTray, &TrayIcon::trayNotFound, this, [this] {
        if (m_bFollowTray && m_bAtLogin && m_bStartedUp)
            ShowHome();
    });
    connect(m_pTray, &TrayIcon::trayLost, this, [this] {
        if (m_bFollowTray && m_bStartedUp)
            ShowHome();
    });
    connect(m_pTray, &TrayIcon::trayFound, this, &DesktopReach::RequestToday);
    connect(m_pTray, &TrayIcon::menuAboutToShow, this, &DesktopReach::RequestToday);
}

void DesktopReach::StartedUp()
{
    // Set before the queue is drained below, or Launch() would put each request straight back into
    // it.
    m_bStartedUp = true;

    m_pToday = std::make_unique<TodayWatch>(
        [this] {
            // Settings and time are copied when the job is made, so the job itself reads nothing
            // from the reminder's record; the database is passed as a bare pointer and must
            // outlive the job.
            CDatabase* db = m_reminder.m_db;
            const CSettingsRecord& record = m_reminder.m_record;
            const stats::Request request { lexrand::Now(), record.m_nLearningMode, record.m_nNotShow };
            return [db, request] { return stats::GatherToday(db, request, stats::ReadThrough::Reader); };
        },
        [this] { return (m_pTray && m_pTray->Icon()) || (m_pHome && m_pHome->isVisible()); });
    connect(m_pToday.get(), &TodayWatch::gathered, this, &DesktopReach::ShowToday);
    // With the watch as context object, the timer's call is dropped if the watch is destroyed
    // first.
    QTimer::singleShot(kFirstTodayMs, m_pToday.get(), &TodayWatch::Request);

    if (m_bFollowTray)
        ApplyTrayRule();
    // What was asked for meanwhile, by this start or later ones.
    const std::vector<LaunchRequest> pending = std::exchange(m_pendingRequests, {});
    for (const LaunchRequest& request : pending)
        Launch(request);
}

void DesktopReach::ShowTexts()
{
    // Rewrites the last figures in the new language without gathering again; until some exist, the
    // tooltip is left alone.
    if (m_pTray && m_pToday && m_pToday->Latest())
        m_pTray->SetTodayText(stats::TodayTexts(m_texts).ToolTipLine(*m_pToday->Latest()));
}

void DesktopReach::SettingsApplied()
{
    // A hidden window can be skipped, since its show event refreshes figures and texts.
    if (m_pHome && m_pHome->isVisible())
        m_pHome->Refresh();
}

void DesktopReach::Launch(const LaunchRequest& request)
{
    if (!m_bStartedUp) {
        m_pendingRequests.push_back(request);
        return;
    }
    switch (request.kind) {
    // A plain start asks for nothing here; whether the home window appears is up to the tray rule.
    case LaunchRequest::Kind::Start:
    case LaunchRequest::Kind::Autostart:
        break;
    case LaunchRequest::Kind::AskNow:
        emit askNowRequested();
        break;
    case LaunchRequest::Kind::Home:
        ShowHome();
        break;
    case LaunchRequest::Kind::Trainer:
        emit trainerRequested();
        break;
    case LaunchRequest::Kind::WordEditor:
        emit wordEditorRequested();
        break;
    case LaunchRequest::Kind::Statistics:
        emit statisticsRequested();
        break;
    case LaunchRequest::Kind::Settings:
        emit settingsRequested();
        break;
    }
}

void DesktopReach::FollowTray(bool atLogin)
{
    m_bFollowTray = true;
    m_bAtLogin = atLogin;
    if (m_bStartedUp)
        ApplyTrayRule();
}

void DesktopReach::ApplyTrayRule()
{
    if (!m_pTray || m_pTray->Icon())
        return;
    // With no icon, a start by hand shows the window at once; a start at login does so only if the
    // search is already over, and otherwise waits for trayNotFound.
    if (!m_bAtLogin || !m_pTray->StillLooking())
        ShowHome();
}

void DesktopReach::ShowHome()
{
    if (!m_pHome) {
        // Reads the record at each call, so a changed mode or threshold counts at the next
        // refresh.
        m_pHome = std::make_unique<HomeDlg>(m_texts, [this] {
            const CSettingsRecord& record = m_reminder.m_record;
            return stats::GatherToday(m_reminder.m_db, { lexrand::Now(), record.m_nLearningMode, record.m_nNotShow });
        });
        ForwardCommands(m_pHome.get());
        // The signal connected below reports later changes only, so a pause already in force has
        // to be set by hand.
        m_pHome->SetPauseText(m_pTray ? m_pTray->PauseText() : QString());
        if (m_pTray)
            connect(m_pTray, &TrayIcon::pauseTextChanged, m_pHome.get(), &HomeDlg::SetPauseText);
    }
    m_pHome->ShowOnTop();
}

void DesktopReach::ForwardCommands(HomeDlg* home)
{
    connect(home, &HomeDlg::trainerRequested, this, &DesktopReach::trainerRequested);
    connect(home, &HomeDlg::wordEditorRequested, this, &DesktopReach::wordEditorRequested);
    connect(home, &HomeDlg::settingsRequested, this, &DesktopReach::settingsRequested);
    connect(home, &HomeDlg::helpRequested, this, &DesktopReach::helpRequested);
    connect(home, &HomeDlg::aboutRequested, this, &DesktopReach::aboutRequested);
    connect(home, &HomeDlg::statisticsRequested, this, &DesktopReach::statisticsRequested);
    connect(home, &HomeDlg::askNowRequested, this, &DesktopReach::askNowRequested);
    connect(home, &HomeDlg::pauseOneHourRequested, this, &DesktopReach::pauseOneHourRequested);
    connect(home, &HomeDlg::pauseUntilMorningRequested, this, &DesktopReach::pauseUntilMorningRequested);
    connect(home, &HomeDlg::resumeRequested, this, &DesktopReach::resumeRequested);
    connect(home, &HomeDlg::quitRequested, this, &DesktopReach::quitRequested);
}

void DesktopReach::RequestToday()
{
    if (m_pToday)
        m_pToday->Request();
}

void DesktopReach::ShowToday(const stats::TodaySummary& today)
{
    if (m_pTray)
        m_pTray->SetTodayText(stats::TodayTexts(m_texts).ToolTipLine(today));
    if (m_pHome && m_pHome->isVisible())
        m_pHome->ShowFigures(today);
}
