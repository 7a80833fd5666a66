#pragma once

#include "DialogTemplate.h"
#include "platform/Dialog.h"
#include "settings/Settings.h"
#include "store/QuestionWindow.h"

#include <QFont>
#include <QIcon>
#include <QPoint>

#include <memory>

class CTextTable;
class QMenu;
class QSystemTrayIcon;
namespace platform {
class TimerHost;
}

// The reminder window: the program's hub. It holds the word store connection, the settings
// record and the current quiz question, owns the tray icon and the two timers of the reminder
// schedule (1: next reminder, 2: countdown after an answer), and opens every other window.
// The trainer derives from it for the question members, the font helpers and the two virtual
// operations, and replaces the reminder window's handlers with the plain dialog's.
class CLexibellDlg : public platform::CDialog, public CQuestionWindow, public CSettingsRecord {
public:
    static constexpr int kReminderTimerId = 1;
    static constexpr int kCountdownTimerId = 2;
    static constexpr int kAboutCommandId = 16;

    // timers: the host the window's timers run on; the window sets itself as its handler, so a
    // host serves one window. nullptr gives the window a Qt timer host of its own.
    explicit CLexibellDlg(CTextTable& texts, platform::TimerHost* timers = nullptr, QWidget* parent = nullptr,
        int templateId = IDD_LEXIBELL_DIALOG);
    ~CLexibellDlg() override;
    CLexibellDlg(const CLexibellDlg&) = delete;
    CLexibellDlg& operator=(const CLexibellDlg&) = delete;

    int GetAnswerButtonId(int index) const override;
    virtual void ResetQuiz();
    void SetDlgItemText(int id, const QString& text) override { platform::CDialog::SetDlgItemText(id, text); }

    // Reminder timer (id 1), with a fresh NextReminderDelay of m_nTimerMin and m_nTimerMax;
    // starting replaces a running one.
    void StartReminderTimer();
    void StopReminderTimer();
    platform::TimerHost& Timers() const { return *m_timers; }
    CTextTable& Texts() const { return m_texts; }

    void StartCountdown();
    // Expiry of timer id (the schedule's WM_TIMER).
    void OnTimer(int id);
    // Settings confirmed in the settings dialog: timer restarted, settings and texts reloaded.
    void ApplySettings();

    // The tray icon (nullptr where the desktop has no tray) and its menu, rebuilt from the
    // current UI texts each time it opens.
    QSystemTrayIcon* TrayIcon() const { return m_pTrayIcon; }
    QMenu* TrayMenu() const { return m_pTrayMenu; }
    void RebuildTrayMenu();
    // The one-item menu a right click on the window opens (its "system menu" item).
    QMenu* SystemMenu() const { return m_pSystemMenu; }

    QIcon m_hIcon;
    bool m_bHidden = false;
    int m_nCountdown = -1;
    bool m_bAnswered = false;
    QFont m_fontQuestion;
    QFont m_fontAnswer;
    QFont m_fontEmphasis;
    CDatabase* m_db = nullptr;

protected:
    bool OnInitDialog() override;
    void OnCommand(int id) override;
    // Answer click on the button at position index (0 to 2).
    virtual void OnAnswer(int index);
    // A command of the window's own menu (kAboutCommandId: the About box, modal).
    void OnSysCommand(int id);

    // Shows the verdict of an answer at position index in the text control questionTextId:
    // a right answer disables the three buttons; a wrong one leaves only the right button
    // enabled, in m_fontEmphasis, and sets m_bAnswered. Returns whether the answer was right.
    bool ShowVerdict(int index, int questionTextId);
    // Creates m_fontAnswer anew and sets it on the three answer buttons.
    void ResetAnswerFont();
    void EnableAnswerButtons(bool enable);
    // The quiz fonts: the application's default face at a pixel height.
    static QFont MakeQuizFont(int height, bool bold);

    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void AddTrayIcon();
    void ShowTrayIcon();
    void PutUpQuestion();
    void ShowUnfocused();
    void PlaceFrameCorner();
    void ApplyWindowTexts();
    void HideNow();
    void OpenTrainer();
    void OpenWordEditor();
    void OpenSettings();
    void OpenHelp();
    void OpenAbout();

    CTextTable& m_texts;
    std::unique_ptr<platform::TimerHost> m_ownTimers;
    platform::TimerHost* m_timers;
    QSystemTrayIcon* m_pTrayIcon = nullptr;
    QMenu* m_pTrayMenu = nullptr;
    int m_nTrayLooks = 0; // how often the tray was looked for while the desktop had none
    QMenu* m_pSystemMenu = nullptr;
    QPoint m_placedCorner;
    bool m_bCornerPending = false;
    bool m_bOwnsDb = false;
    bool m_bHidePending = false;
};
