#pragma once

#include "platform/Dialog.h"
#include "quiz/AnswerLog.h"
#include "quiz/FsrsFit.h"
#include "quiz/Quiz.h"
#include "settings/Settings.h"
#include "stats/StatisticsDlg.h"

#include <QFont>
#include <QIcon>
#include <QPointer>
#include <QMargins>

#include <memory>

class CTextTable;
class FramePlacement;
class QFrame;
class QMenu;
class QTimer;
class QToolButton;
class ReminderGate;
class ReminderSchedule;
class TrayIcon;
class WordSpeech;
enum class PauseLength;
namespace platform {
class DoNotDisturb;
class TimerHost;
} // namespace platform

// The reminder window: the program's hub. It holds the word store connection, the settings
// record and its quiz, shows what its ReminderSchedule decides and what its quiz says, and owns
// the tray icon, whose requests open every other window.
// The trainer derives from it for the quiz's display (question, verdict, fonts) and the two
// virtual operations; a trainer has a practice quiz of its own and no schedule, tray, placement
// or own menu.
class CLexibellDlg : public platform::CDialog, public CSettingsRecord {
public:
    // timers: the host the schedule's timers run on; the schedule takes its handler, so a host
    // serves one window. nullptr gives the window a Qt timer host of its own.
    explicit CLexibellDlg(CTextTable& texts, platform::TimerHost* timers = nullptr);
    ~CLexibellDlg() override;
    CLexibellDlg(const CLexibellDlg&) = delete;
    CLexibellDlg& operator=(const CLexibellDlg&) = delete;

    // Control id of the answer button at position 0, 1 or 2; any other value is returned unchanged.
    virtual int GetAnswerButtonId(int index) const;
    virtual void ResetQuiz();

    void StartReminderTimer();
    void StopReminderTimer();
    void StartCountdown();
    // Settings confirmed in the settings dialog: timer restarted, settings and texts reloaded.
    void ApplySettings();
    // The user asks for a question now (a left click on the tray icon, `lexibell --ask-now`): it
    // comes at once, as a due reminder would, whatever holds the timed reminders back; a reminder
    // already on screen stays as it is. Either way the window may take the keyboard, since the user
    // asked for it: keys 1, 2 and 3 answer, Esc hides it. Before start-up has finished, the
    // question comes as soon as it has.
    void AskNow();
    // Whether the reminder on screen was asked for by the user (and so answers keys).
    bool IsAskedByUser() const { return m_bAskedByUser; }

    CTextTable& Texts() const { return m_texts; }
    ReminderSchedule* Schedule() const { return m_schedule.get(); }
    // Whether a due reminder shows now: pause, quiet hours, full screen, do not disturb.
    ReminderGate* Gate() const { return m_gate.get(); }
    // nullptr before start-up.
    TrayIcon* Tray() const { return m_pTray; }
    // The one-item menu a right click on the window opens (its "system menu" item).
    QMenu* SystemMenu() const { return m_pSystemMenu; }
    // The answer log that the reminder's quiz and every trainer's write to; nullptr in a trainer.
    AnswerLog* Log() const { return m_pLog.get(); }
    // The statistics window while it is open, else nullptr.
    StatisticsDlg* Statistics() const { return m_pStatistics; }
    // The speaker button at the right end of the question text; nullptr until it first shows.
    QToolButton* SayButton() const { return m_pSayButton; }
    // What this window's word is said with.
    WordSpeech& Speech() const { return *m_speech; }

    QIcon m_hIcon;
    bool m_bHidden = false;
    bool m_bAnswered = false;
    QFont m_fontQuestion;
    QFont m_fontAnswer;
    QFont m_fontEmphasis;
    bool m_bReminderFonts = false;
    CDatabase* m_db = nullptr;
    // The question asked here, its answer and its verdict (m_result, m_nRightIndex, m_strWordId,
    // m_bAnswered).
    Quiz m_quiz;
    // Fits the memory model of learning mode 2 to the answer log, on a thread of its own.
    FsrsFitter m_fitter;

protected:
    // A window that asks questions of its own accord: no schedule, no timer host, no tray.
    CLexibellDlg(CTextTable& texts, QWidget* parent, int templateId, QuizPurpose purpose);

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

    // Draws a question with the threshold and shows it: the asked text in questionTextId, the
    // candidates on the answer buttons from position 0 (the others keep their captions). When
    // there is none, shows UI text 40 or 41 in questionTextId and returns false.
    bool AskQuestion(CDatabase* db, int questionTextId, int threshold);
    // Shows a verdict in the text control questionTextId: after a right answer the three buttons
    // are disabled; after a wrong one only the right button stays enabled, in m_fontEmphasis.
    void ShowVerdict(Verdict verdict, int questionTextId);
    // The speaker button goes at the right end of the question text questionTextId, over it, so
    // that no control of the template moves; it shows while the question's word can be said.
    void AddSayButton(int questionTextId);
    // The reminder's quiz fonts, made once, before its first question: finding their sizes loads
    // fonts of several sizes, which start-up need not wait for while the controls are empty.
    void MakeReminderFonts();
    // Creates m_fontAnswer anew and sets it on the three answer buttons.
    void ResetAnswerFont();
    void EnableAnswerButtons(bool enable);
    // The quiz fonts: the application's default face with a line height (ascent plus descent)
    // of height pixels at 96 dpi.
    static QFont MakeQuizFont(int height, bool bold);

    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // On a reminder the user asked for: 1, 2 and 3 answer, Esc hides; otherwise the dialog's keys.
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    class ScheduleView;

    void AddTrayIcon();
    // The start-up steps after the word store is open: schedule, question members, fonts, texts.
    void FinishStartUp(bool connected);
    void ShowUnfocused();
    // Shows the window and hands it the keyboard, for a reminder the user asked for.
    void ShowAskedFor();
    void ApplyWindowTexts();
    void HideNow();
    void OpenTrainer();
    void OpenWordEditor();
    void OpenSettings();
    void OpenHelp();
    void OpenAbout();
    void OpenStatistics();
    void MakeSayButton();
    void ShowSayButton(bool show);
    // The tray's pause commands: PauseUntil written and followed at once; Quit ends the run as a
    // termination signal does.
    void Pause(PauseLength length);
    void Resume();
    void Quit();
    // The tray's tooltip and pause item follow the pause in force; looked at again when it ends.
    void UpdatePauseDisplay();
    // The settings record was read again: the gate may decide otherwise now.
    void SettingsReloaded();

    CTextTable& m_texts;
    // The reminder window's only; the trainers, its children, go before it.
    std::unique_ptr<AnswerLog> m_pLog;
    QPointer<StatisticsDlg> m_pStatistics;
    std::unique_ptr<WordSpeech> m_speech;
    // The question text the speaker button goes on; -1 in a window without one.
    int m_nSayFieldId = -1;
    QToolButton* m_pSayButton = nullptr;
    // Draws the question text's frame once the text makes room for the button; nullptr before.
    QFrame* m_pSayFrame = nullptr;
    // The question text's margins without the button: its frame's.
    QMargins m_sayFieldMargins;
    std::unique_ptr<platform::TimerHost> m_ownTimers;
    std::unique_ptr<ScheduleView> m_view;
    std::unique_ptr<ReminderGate> m_gate;
    std::unique_ptr<ReminderSchedule> m_schedule;
    // Asked only while HoldWhenBusy is on; made at the first question.
    platform::DoNotDisturb* m_pDoNotDisturb = nullptr;
    QTimer* m_pPauseTimer = nullptr;
    std::unique_ptr<FramePlacement> m_placement;
    TrayIcon* m_pTray = nullptr;
    QMenu* m_pSystemMenu = nullptr;
    bool m_bOwnsDb = false;
    bool m_bHidePending = false;
    bool m_bStarted = false;
    bool m_bAskWhenStarted = false;
    bool m_bAskedByUser = false;
};
