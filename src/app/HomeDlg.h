#pragma once

#include "stats/TodaySummary.h"

#include <QDialog>

#include <functional>

class CTextTable;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;

// The home window: the tray menu's commands as buttons, with the tray's own texts, and today at a
// glance (stats::GatherToday, written by stats::TodayTexts). The way in where the desktop shows no
// tray, and the window a second start of the program brings up. It only shows and asks: each button
// emits the request the tray's item of the same name emits. Closing it (Close, Esc, the close box)
// hides it; its owner keeps it and shows it again.
class HomeDlg : public QDialog {
    Q_OBJECT

public:
    // The buttons, in the order of the window.
    enum class Command {
        Trainer,
        WordEditor,
        Statistics,
        Settings,
        AskNow,
        Pause, // the pause's menu, or Resume while paused
        Help,
        About,
        Quit,
        Close,
    };
    static constexpr int kCommands = static_cast<int>(Command::Close) + 1;

    // gather: today's figures, asked for each time the window shows or is refreshed.
    HomeDlg(const CTextTable& texts, std::function<stats::TodaySummary()> gather, QWidget* parent = nullptr);
    ~HomeDlg() override;

    // Gathers the figures again and shows them, with the texts the UI text table holds now.
    void Refresh();
    // Shows figures gathered elsewhere (off the user-interface thread), as Refresh would.
    void ShowFigures(const stats::TodaySummary& today);
    // Shows the window, gathered anew, in front of the other windows (out of the task bar if it
    // was minimised there).
    void ShowOnTop();
    // The pause in force, as a line to show ("Reminders paused until 08:00 tomorrow"); empty when
    // reminders are not paused. While paused, the pause button resumes.
    void SetPauseText(const QString& text);

    const stats::TodaySummary& Shown() const { return m_today; }
    QPushButton* Button(Command command) const { return m_buttons[static_cast<int>(command)]; }
    // The pause button's menu: one hour, until tomorrow morning.
    QMenu* PauseMenu() const { return m_pPauseMenu; }
    QGroupBox* TodayGroup() const { return m_pToday; }
    QLabel* AnswersLabel() const { return m_pAnswers; }
    QLabel* DueLabel() const { return m_pDue; }
    QLabel* LearnedLabel() const { return m_pLearned; }
    QLabel* PauseLabel() const { return m_pPause; }

signals:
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

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnPause();
    void SetTexts();

    const CTextTable& m_texts;
    std::function<stats::TodaySummary()> m_gather;
    stats::TodaySummary m_today;
    QString m_strPause;
    QPushButton* m_buttons[kCommands] = {};
    QMenu* m_pPauseMenu = nullptr;
    QGroupBox* m_pToday = nullptr;
    QLabel* m_pAnswers = nullptr;
    QLabel* m_pDue = nullptr;
    QLabel* m_pLearned = nullptr;
    QLabel* m_pPause = nullptr;
};
