#pragma once

#include "QuizFace.h"
#include "Reminder.h"
#include "platform/Dialog.h"
#include "quiz/Quiz.h"

#include <QIcon>

#include <memory>

class CTextTable;
class DesktopReach;
class FramePlacement;
class ReminderNotification;
class QMenu;
class QToolButton;
class TrayIcon;
class WindowOpener;
class WordSpeech;
struct ProgramReminder;
namespace platform {
class TimerHost;
} // namespace platform

// The reminder window: shows what the reminder's running (Reminder) says and passes on what the
// user does, and owns the tray icon and the desktop's other ways in (DesktopReach: what a start
// asks for, the home window, today's figures), whose requests open every other window. Timed
// questions may be asked in a desktop notification instead (ReminderNotification), where the
// settings or the session say so.
// The trainer derives from it for the quiz's face (QuizFace), the answer dispatch and the two
// virtual operations; a trainer has a practice quiz of its own and no reminder, tray, placement or
// own menu.
class CLexibellDlg : public platform::CDialog {
private:
    // A reminder of the window's own; destroyed last, after the windows opened from here.
    std::unique_ptr<ProgramReminder> m_pOwn;
    // nullptr in a trainer.
    Reminder* const m_pReminder;
    // A trainer's own quiz.
    std::unique_ptr<Quiz> m_pPracticeQuiz;

public:
    // The window of the reminder that the application object made.
    CLexibellDlg(CTextTable& texts, Reminder& reminder);
    // A window with a reminder of its own, on the settings file and the desktop as the program has
    // them. timers: the host the schedule's timers run on; nullptr gives it Qt timers.
    explicit CLexibellDlg(CTextTable& texts, platform::TimerHost* timers = nullptr);
    ~CLexibellDlg() override;
    CLexibellDlg(const CLexibellDlg&) = delete;
    CLexibellDlg& operator=(const CLexibellDlg&) = delete;

    // Control id of the answer button at position 0, 1 or 2; any other value is returned unchanged.
    virtual int GetAnswerButtonId(int index) const;
    // The reminder's end of the quiz: the window hides and the reminder timer runs.
    virtual void ResetQuiz()
    {
        if (m_pReminder)
            m_pReminder->ResetQuiz();
    }

    // The schedule's, through the reminder; nothing in a trainer.
    void StartReminderTimer()
    {
        if (m_pReminder)
            m_pReminder->StartReminderTimer();
    }
    void StopReminderTimer()
    {
        if (m_pReminder)
            m_pReminder->StopReminderTimer();
    }
    void StartCountdown()
    {
        if (m_pReminder)
            m_pReminder->StartCountdown();
    }
    // The settings record from the settings in memory (which follow the file whenever it is read).
    void LoadSettings() { Running().LoadSettings(); }
    // Settings confirmed in the settings dialog: timer restarted, settings and texts reloaded.
    void ApplySettings();
    // The user asks for a question now (a left click on the tray icon, `lexibell --ask-now`): it
    // comes at once, as a due reminder would, whatever holds the timed reminders back; a reminder
    // already on screen stays as it is. Either way the window may take the keyboard, since the user
    // asked for it: keys 1, 2 and 3 answer, Esc hides it. Before start-up has finished, the
    // question comes as soon as it has.
    void AskNow()
    {
        if (m_pReminder)
            m_pReminder->AskNow();
    }
    // Whether the reminder on screen was asked for by the user (and so answers keys).
    bool IsAskedByUser() const { return m_pReminder && m_pReminder->IsAskedByUser(); }
    CTextTable& Texts() const { return m_texts; }
    // nullptr in a trainer.
    ReminderSchedule* Schedule() const { return m_pReminder ? &m_pReminder->Schedule() : nullptr; }
    // The reminder's running; the trainer's is its reminder window's.
    Reminder& Running() const;
    SettingsStore& Settings() const { return Running().Settings(); }
    // The settings record, whose members the window also names below.
    CSettingsRecord& Record() const { return Running().m_record; }
    // nullptr before start-up.
    TrayIcon* Tray() const { return m_pTray; }
    // The one-item menu a right click on the window opens (its "system menu" item).
    QMenu* SystemMenu() const { return m_pSystemMenu; }
    // The answer log that the reminder's quiz and every trainer's write to; nullptr in a trainer.
    AnswerLog* Log() const { return m_pReminder ? &m_pReminder->Log() : nullptr; }
    // The windows the menu opens (trainers, settings, help, About, statistics); nullptr in a trainer.
    WindowOpener* Windows() const { return m_pWindows.get(); }
    // What a start asks for, the home window and today's figures; nullptr in a trainer.
    DesktopReach* Reach() const { return m_pReach.get(); }
    // The questions in desktop notifications; nullptr in a trainer.
    ReminderNotification* Notification() const { return m_pNotification.get(); }
    // The question, its speaker button, the answers, the fonts and the verdict; nullptr before
    // the window is created.
    QuizFace* Face() const { return m_pFace; }
    // The speaker button at the right end of the question text; nullptr until it first shows.
    QToolButton* SayButton() const { return m_pFace ? m_pFace->SayButton() : nullptr; }
    // What this window's word is said with.
    WordSpeech& Speech() const { return m_pFace->Speech(); }

    QIcon m_hIcon;
    bool m_bHidden = false;
    // The word store connection, the reminder's (a trainer's is its reminder window's).
    CDatabase*& m_db;
    // The question asked here, its answer and its verdict (m_result, m_nRightIndex, m_strWordId,
    // m_bAnswered): the reminder's quiz, or a trainer's own.
    Quiz& m_quiz;
    // The settings record, a view of the reminder's (a trainer's is its reminder window's).
    QString& m_strLang;
    int& m_nTimerMin;
    int& m_nTimerMax;
    int& m_nTAutoClose;
    int& m_nNotShow;

protected:
    // A window that asks questions of its own accord, on mainDlg's reminder: no schedule of its own,
    // no tray.
    CLexibellDlg(CLexibellDlg& mainDlg, int templateId);

    bool OnInitDialog() override;
    // Answer buttons by GetAnswerButtonId, Hide, then the plain dialog's handling.
    void OnCommand(int id) override;
    // The reminder window cannot be closed: not by Enter, Esc or a close request.
    void OnOK() override { }
    void OnCancel() override { }
    // Answer click on the button at position index (0 to 2).
    virtual void OnAnswer(int index);
    // A command of the window's own menu (IDM_ABOUTBOX: the About box, modal).
    void OnSysCommand(int id);
    // The face on the question field questionTextId and the buttons of GetAnswerButtonId.
    void MakeFace(int questionTextId);

    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // On a reminder the user asked for: 1, 2 and 3 answer, Esc hides; otherwise the dialog's keys.
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    CLexibellDlg(CTextTable& texts, std::unique_ptr<ProgramReminder> own);

    void AddTrayIcon();
    // Shows the window; asked for by the user, it takes the keyboard.
    void ShowReminder(bool askedByUser);
    void ShowDrawn(DrawOutcome outcome);
    void ShowNoQuestion();
    void ShowCountdown(int value);
    void EndQuiz();
    // The start-up steps after the word store is open: schedule, question members, texts.
    void FinishStartUp(bool connected);
    void ApplyWindowTexts();
    void HideNow();
    void OpenWordEditor();
    void Quit();
    // The tray's and the desktop's other requests (the same signals) to the windows and the reminder.
    template <class Source> void ConnectCommands(Source* source);

    CTextTable& m_texts;
    QuizFace* m_pFace = nullptr;
    std::unique_ptr<FramePlacement> m_placement;
    TrayIcon* m_pTray = nullptr;
    QMenu* m_pSystemMenu = nullptr;
    bool m_bHidePending = false;
    std::unique_ptr<ReminderNotification> m_pNotification;
    std::unique_ptr<WindowOpener> m_pWindows;
    std::unique_ptr<DesktopReach> m_pReach;
};
