#pragma once

#include "stats/StatisticsDlg.h"

#include <QPointer>

class CLexibellDlg;

// Opens the windows that the tray's menu and the home window ask for, owned by the reminder window:
// one more trainer or About box at each request, the settings dialog modal to the reminder window,
// the help in the desktop's viewer, and the one statistics window.
class WindowOpener {
public:
    explicit WindowOpener(CLexibellDlg& window);
    WindowOpener(const WindowOpener&) = delete;
    WindowOpener& operator=(const WindowOpener&) = delete;

    void OpenTrainer();
    // Confirmed, the settings are applied to the reminder window.
    void OpenSettings();
    void OpenHelp();
    // modal: to the reminder window (its own menu's About); otherwise one more modeless box.
    void OpenAbout(bool modal);
    void OpenStatistics();

    // The statistics window while it is open, else nullptr.
    StatisticsDlg* Statistics() const { return m_pStatistics; }

private:
    CLexibellDlg& m_window;
    QPointer<StatisticsDlg> m_pStatistics;
};
