#pragma once

#include <QDateTime>
#include <QIcon>
#include <QObject>
#include <QPointer>

#include <functional>

class CTextTable;
class QMenu;
class QSystemTrayIcon;
class QTimer;
class QWidget;

// The tray icon with the tooltip "Lexicoach" and its menu: the five commands and the statistics,
// then, after a separator, Ask now, the pause submenu (one hour, until tomorrow morning, resume) and
// Quit. The menu is built anew from the current UI texts each time it opens; choosing an item only
// emits its request. While reminders are paused, the tooltip's last line and the pause submenu's
// first (inactive) item say until when, and Resume is enabled. A click on the icon other than the
// right one (which opens the menu) does nothing.
// The tooltip's second line (SetTodayText) says how many words are due now and how many answers
// were given today.
// Where the desktop has no tray yet, the icon is looked for again every 2 s for two minutes, since
// at login the program may start before the panel does (then trayNotFound), and after that every
// 5 s. A tray that goes away while the icon shows is noticed within 5 s (trayLost); the icon comes
// back when a tray does.
class TrayIcon : public QObject {
    Q_OBJECT

public:
    // window: the menu's parent, so the menu goes with the window.
    TrayIcon(const CTextTable& texts, const QIcon& icon, QWidget* window);

    // nullptr while the desktop has no tray.
    QSystemTrayIcon* Icon() const { return m_pIcon; }
    // No icon yet, and the first looks for a tray are not over.
    bool StillLooking() const;
    // Tests answer for the desktop whether it has a tray (the offscreen platform never has one); an
    // empty function hands the question back to the desktop.
    static void SetTrayAvailableForTesting(std::function<bool()> available);
    // How often the tray is looked for at first, how many times, and how often afterwards (and
    // while the icon shows); tests shorten them. Nothing given: the program's.
    struct Looks {
        int firstLooks = 60;
        int firstIntervalMs = 2000;
        int laterIntervalMs = 5000;
    };
    static void SetLooksForTesting(const Looks& looks);
    QMenu* Menu() const { return m_pMenu; }
    void RebuildMenu();
    // The pause in force, as a line to show ("Reminders paused until 08:00 tomorrow"); empty when
    // reminders are not paused.
    void SetPauseText(const QString& text);
    QString PauseText() const { return m_strPause; }
    // The pause line follows the pause in force: end gives its end (invalid: none) and now the time
    // it is measured from. Looked at by UpdatePause, at the pause's end and at least once a minute,
    // so that "tomorrow" turns into today at midnight and a computer that slept finds it over.
    void FollowPause(std::function<QDateTime()> now, std::function<QDateTime()> end);
    void UpdatePause();
    // The line about today ("Due: 12, answers today: 30"); empty for none.
    void SetTodayText(const QString& text);
    QString TodayText() const { return m_strToday; }
    // The tooltip: "Lexicoach", the line about today below it, and the pause's line while paused.
    QString ToolTip() const;

signals:
    void trainerRequested();
    void wordEditorRequested();
    void settingsRequested();
    void helpRequested();
    void aboutRequested();
    void statisticsRequested();
    // The menu's Ask now.
    void askNowRequested();
    void pauseOneHourRequested();
    void pauseUntilMorningRequested();
    void resumeRequested();
    void quitRequested();
    // The icon shows in a tray (at start, or once a tray came).
    void trayFound();
    // The first looks for a tray have ended without one.
    void trayNotFound();
    // The tray the icon showed in has gone.
    void trayLost();
    // The pause's line changed (see SetPauseText).
    void pauseTextChanged(const QString& text);
    // The menu is about to show.
    void menuAboutToShow();

private:
    void ShowIcon();
    void Look();
    void AddPauseAndQuit();

    const CTextTable& m_texts;
    QIcon m_icon;
    QMenu* m_pMenu;
    QSystemTrayIcon* m_pIcon = nullptr;
    int m_nLooks = 0;
    QTimer* m_pLook = nullptr;
    QString m_strPause;
    QString m_strToday;
    std::function<QDateTime()> m_pauseNow;
    std::function<QDateTime()> m_pauseEnd;
    QTimer* m_pPauseTimer = nullptr;
    QPointer<QMenu> m_pPauseMenu;
};
