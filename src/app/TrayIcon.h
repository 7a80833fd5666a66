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
// emits its request. While reminders are paused, the tooltip's second line and the pause submenu's
// first (inactive) item say until when, and Resume is enabled. A click on the icon other than the
// right one (which opens the menu) does nothing.
// Where the desktop has no tray yet, the icon is looked for again for two minutes, since at
// login the program may start before the panel does.
class TrayIcon : public QObject {
    Q_OBJECT

public:
    // window: the menu's parent, so the menu goes with the window.
    TrayIcon(const CTextTable& texts, const QIcon& icon, QWidget* window);

    // nullptr while the desktop has no tray.
    QSystemTrayIcon* Icon() const { return m_pIcon; }
    // Tests answer for the desktop whether it has a tray (the offscreen platform never has one); an
    // empty function hands the question back to the desktop.
    static void SetTrayAvailableForTesting(std::function<bool()> available);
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
    // The tooltip: "Lexicoach", and the pause's line below it while paused.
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

private:
    void ShowIcon();
    void AddPauseAndQuit();

    const CTextTable& m_texts;
    QIcon m_icon;
    QMenu* m_pMenu;
    QSystemTrayIcon* m_pIcon = nullptr;
    int m_nLooks = 0;
    QString m_strPause;
    std::function<QDateTime()> m_pauseNow;
    std::function<QDateTime()> m_pauseEnd;
    QTimer* m_pPauseTimer = nullptr;
    QPointer<QMenu> m_pPauseMenu;
};
