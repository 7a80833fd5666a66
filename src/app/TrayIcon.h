#pragma once

#include <QIcon>
#include <QObject>

#include <functional>

class CTextTable;
class QMenu;
class QSystemTrayIcon;
class QWidget;

// The tray icon with the tooltip "Lexicoach" and its menu: the five commands of old, then the
// statistics. The menu is built
// anew from the current UI texts each time it opens; choosing an item only emits its request.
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

signals:
    void trainerRequested();
    void wordEditorRequested();
    void settingsRequested();
    void helpRequested();
    void aboutRequested();
    void statisticsRequested();

private:
    void ShowIcon();

    const CTextTable& m_texts;
    QIcon m_icon;
    QMenu* m_pMenu;
    QSystemTrayIcon* m_pIcon = nullptr;
    int m_nLooks = 0;
};
