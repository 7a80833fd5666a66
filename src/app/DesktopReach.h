#pragma once

#include "LaunchRequest.h"

#include <QObject>

#include <memory>
#include <vector>

class CTextTable;
class HomeDlg;
class Reminder;
class TodayWatch;
class TrayIcon;
namespace stats {
struct TodaySummary;
} // namespace stats

// How the desktop reaches the running program besides its reminders: what a start asks for (its
// own command line, or a later start's handed over through the socket), the home window standing in
// for a tray that is not there, and today's figures for the tray's tooltip and the home window. It
// opens no window but the home window: what a start or the home window asks for goes out as the
// request the tray's item of the same name emits, for the reminder window to carry out.
class DesktopReach : public QObject {
    Q_OBJECT

public:
    DesktopReach(CTextTable& texts, Reminder& reminder, QObject* parent = nullptr);
    ~DesktopReach() override;
    DesktopReach(const DesktopReach&) = delete;
    DesktopReach& operator=(const DesktopReach&) = delete;

    // The tray icon whose tooltip shows today's figures and whose coming and going the home window
    // follows; made early in start-up.
    void SetTray(TrayIcon* tray);
    // Start-up has finished: today's figures come a moment later, the tray rule applies, and what
    // was asked for meanwhile is carried out in the order asked.
    void StartedUp();
    // The texts loaded anew: the tooltip's line about today in them.
    void ShowTexts();
    // Settings confirmed: an open home window in the new language, mode and threshold.
    void SettingsApplied();

    // Carries out what a start of the program asks for: a question now, the home window, a trainer,
    // the word editor, the statistics or the settings, as the tray's items of the same name do.
    // Before start-up has finished, once it has, in the order asked.
    void Launch(const LaunchRequest& request);
    // From now on the home window stands in for a tray that is not there: it shows at the end of
    // start-up where the desktop has no tray (atLogin, a start at login: only once the first looks
    // for one have found none, since the panel may start after the program), and whenever the tray
    // goes away.
    void FollowTray(bool atLogin);
    // The home window, in front of the others (made the first time).
    void ShowHome();
    // Today's figures gathered anew where someone sees them: the tray's tooltip, an open home window.
    void RequestToday();

    // The home window; nullptr until it first shows.
    HomeDlg* Home() const { return m_pHome.get(); }
    // Today's figures for the tooltip and the home window; nullptr before start-up has finished.
    TodayWatch* Today() const { return m_pToday.get(); }

signals:
    // What a start or the home window asks for, under the names of the tray's requests.
    void trainerRequested();
    void wordEditorRequested();
    void settingsRequested();
    void helpRequested();
    void aboutRequested();
    void statisticsRequested();
    void askNowRequested();
    void pauseOneHourRequested();
    void pauseUntilMorningRequested();
    void resumeRequested();
    void quitRequested();

private:
    // The home window where there is no tray (see FollowTray).
    void ApplyTrayRule();
    void ShowToday(const stats::TodaySummary& today);
    void ForwardCommands(HomeDlg* home);

    CTextTable& m_texts;
    Reminder& m_reminder;
    TrayIcon* m_pTray = nullptr;
    std::unique_ptr<HomeDlg> m_pHome;
    // After the home window, so that it goes first: a gather still running ends before the
    // connection does.
    std::unique_ptr<TodayWatch> m_pToday;
    bool m_bStartedUp = false;
    std::vector<LaunchRequest> m_pendingRequests;
    bool m_bFollowTray = false;
    bool m_bAtLogin = false;
};
