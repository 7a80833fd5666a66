#include "CLexibellDlg.h"

#include "AppIcon.h"
#include "DesktopReach.h"
#include "FramePlacement.h"
#include "LostChangesNotice.h"
#include "ProgramReminder.h"
#include "QuizFace.h"
#include "ReminderNotification.h"
#include "TrayIcon.h"
#include "WindowOpener.h"
#include "editor/CWorkWord.h"
#include "platform/FullScreen.h"
#include "platform/MessageBox.h"
#include "resource.h"
#include "settings/Language.h"
#include "settings/SettingsStore.h"

#include <QAbstractButton>
#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>

#include <utility>

namespace {
const char* const kAboutItemText = "&About Lexibell...";
} // namespace

CLexibellDlg::CLexibellDlg(CTextTable& texts, platform::TimerHost* timers)
    : CLexibellDlg(texts, std::make_unique<ProgramReminder>(timers))
{
}

CLexibellDlg::CLexibellDlg(CTextTable& texts, std::unique_ptr<ProgramReminder> own)
    : CLexibellDlg(texts, own->m_reminder)
{
    m_pOwn = std::move(own);
}

CLexibellDlg::CLexibellDlg(CTextTable& texts, Reminder& reminder)
    : platform::CDialog(IDD_LEXIBELL_DIALOG, nullptr)
    , m_pReminder(&reminder)
    , m_db(reminder.m_db)
    , m_quiz(reminder.m_quiz)
    , m_strLang(reminder.m_record.m_strLang)
    , m_nTimerMin(reminder.m_record.m_nTimerMin)
    , m_nTimerMax(reminder.m_record.m_nTimerMax)
    , m_nTAutoClose(reminder.m_record.m_nTAutoClose)
    , m_nNotShow(reminder.m_record.m_nNotShow)
    , m_texts(texts)
{
    m_hIcon = AppIcon();
    connect(&reminder, &Reminder::reminderShown, this, &CLexibellDlg::ShowReminder);
    connect(&reminder, &Reminder::questionDrawn, this, &CLexibellDlg::ShowDrawn);
    connect(&reminder, &Reminder::noQuestion, this, &CLexibellDlg::ShowNoQuestion);
    connect(&reminder, &Reminder::answered, this,
        [this](Verdict verdict) { m_pFace->ShowVerdict(verdict, m_quiz.m_nRightIndex); });
    connect(&reminder, &Reminder::countdownShown, this, &CLexibellDlg::ShowCountdown);
    connect(&reminder, &Reminder::countdownChanged, this, [this](int value) { SetDlgItemInt(IDC_COUNTDOWN, value); });
    connect(&reminder, &Reminder::quizEnded, this, &CLexibellDlg::EndQuiz);
    connect(&reminder, &Reminder::pauseChanged, this, [this] {
        if (m_pTray)
            m_pTray->UpdatePause();
    });
    m_pWindows = std::make_unique<WindowOpener>(*this);
    m_pReach = std::make_unique<DesktopReach>(texts, reminder);
    ConnectCommands(m_pReach.get());

    // A Wayland client can neither place its window nor keep it on top: there every timed question
    // comes as a notification, where the desktop's notifications offer buttons.
    m_pNotification = std::make_unique<ReminderNotification>(texts, reminder);
    const bool waylandOnly = !platform::WindowsCanStayOnTop();
    if (waylandOnly)
        m_pNotification->SayWhyOnce();
    reminder.SetNotifier(m_pNotification.get(), waylandOnly);
}

CLexibellDlg::CLexibellDlg(CLexibellDlg& mainDlg, int templateId)
    : platform::CDialog(templateId, &mainDlg)
    , m_pReminder(nullptr)
    , m_pPracticeQuiz(std::make_unique<Quiz>(QuizPurpose::Practice))
    , m_db(mainDlg.m_db)
    , m_quiz(*m_pPracticeQuiz)
    , m_strLang(mainDlg.m_strLang)
    , m_nTimerMin(mainDlg.m_nTimerMin)
    , m_nTimerMax(mainDlg.m_nTimerMax)
    , m_nTAutoClose(mainDlg.m_nTAutoClose)
    , m_nNotShow(mainDlg.m_nNotShow)
    , m_texts(mainDlg.m_texts)
{
    m_hIcon = AppIcon();
    // Its answers go to the log as practice.
    m_quiz.SetAnswerListener(mainDlg.Log());
}

CLexibellDlg::~CLexibellDlg()
{
    // No write waits for a busy file any longer than the end allows, an import's neither.
    if (m_pReminder && m_pReminder->OwnsDb())
        EndWrites(m_db);
    // The windows opened from here go first: an editor's workers may still write through the
    // connection until its destructor has waited for them.
    const QList<QDialog*> windows = findChildren<QDialog*>(Qt::FindDirectChildrenOnly);
    // The program is ending: an import stops between two lines rather than run to its end.
    for (QDialog* window : windows) {
        if (auto* editor = dynamic_cast<CWorkWord*>(window))
            editor->StopWork();
    }
    qDeleteAll(windows);
    // A gather still running ends before the connection does.
    m_pReach.reset();
    // Nothing the reminder says may reach a window that is going; a question still shown in a
    // notification is taken back.
    if (m_pReminder) {
        m_pReminder->disconnect(this);
        m_pReminder->SetNotifier(nullptr);
    }
}

Reminder& CLexibellDlg::Running() const
{
    if (m_pReminder)
        return *m_pReminder;
    return static_cast<CLexibellDlg*>(parentWidget())->Running();
}

int CLexibellDlg::GetAnswerButtonId(int index) const
{
    switch (index) {
    case 0:
        return IDC_ANSWER1;
    case 1:
        return IDC_ANSWER2;
    case 2:
        return IDC_ANSWER3;
    default:
        return index;
    }
}

void CLexibellDlg::MakeFace(int questionTextId)
{
    m_pFace = new QuizFace(*this, m_texts, Settings(), questionTextId,
        { GetAnswerButtonId(0), GetAnswerButtonId(1), GetAnswerButtonId(2) });
}

bool CLexibellDlg::OnInitDialog()
{
    platform::CDialog::OnInitDialog();
    MakeFace(IDC_QUESTION);

    m_placement = std::make_unique<FramePlacement>(*this, FramePlacement::Where::BottomRight);
    m_placement->Place();

    // The window menus of Linux desktops take no items, so the About item lives in a menu of
    // its own that a right click on the window opens.
    const QString aboutText = QString::fromUtf8(kAboutItemText);
    if (!aboutText.isEmpty()) {
        m_pSystemMenu = new QMenu(this);
        QAction* about = m_pSystemMenu->addAction(aboutText);
        connect(about, &QAction::triggered, this, [this] { OnSysCommand(IDM_ABOUTBOX); });
    }

    // The dialog base has given the window this very icon already; setting it again, now that the
    // placement has made the native window, would send its six sizes to the X server once more.
    if (windowIcon().cacheKey() != m_hIcon.cacheKey())
        setWindowIcon(m_hIcon);
    m_bHidden = true;

    AddTrayIcon();
    // The settings file, read in one pass, then the record and the texts from what it holds.
    Settings().Load();
    LoadSettings();
    m_texts.LoadLanguage(Settings());

    bool schemaFailed = false;
    // The words of a file from the time before lists form a list named in the interface's language,
    // in the language of the pronunciation setting.
    const bool connected = m_pReminder->OpenWordBase([&schemaFailed] { schemaFailed = true; },
        { m_texts[UiText::FirstListName], Settings().Text(settings::kSpeechLanguage) });
    // Changes the file did not keep are named to the user.
    SetLostChangeHandler(m_db, (new LostChangesNotice(m_texts, this))->Handler());
    // The window never takes the keyboard from the program in use when it appears; a click
    // activates it as usual.
    setAttribute(Qt::WA_ShowWithoutActivating);
    if (!schemaFailed) {
        FinishStartUp(connected);
        return true;
    }
    // Start-up goes on once the message has been read: a reminder due at once would otherwise
    // come up under the box.
    QPointer<CLexibellDlg> self(this);
    platform::MessageBoxOk(this, m_texts[UiText::TableNotCreated], [self, connected] {
        if (self)
            self->FinishStartUp(connected);
    });
    return true;
}

template <class Source> void CLexibellDlg::ConnectCommands(Source* source)
{
    connect(source, &Source::trainerRequested, this, [this] { m_pWindows->OpenTrainer(); });
    connect(source, &Source::wordEditorRequested, this, &CLexibellDlg::OpenWordEditor);
    connect(source, &Source::settingsRequested, this, [this] { m_pWindows->OpenSettings(); });
    connect(source, &Source::helpRequested, this, [this] { m_pWindows->OpenHelp(); });
    connect(source, &Source::aboutRequested, this, [this] { m_pWindows->OpenAbout(false); });
    connect(source, &Source::statisticsRequested, this, [this] { m_pWindows->OpenStatistics(); });
    connect(source, &Source::pauseOneHourRequested, this, [this] { m_pReminder->Pause(PauseLength::OneHour); });
    connect(
        source, &Source::pauseUntilMorningRequested, this, [this] { m_pReminder->Pause(PauseLength::UntilMorning); });
    connect(source, &Source::resumeRequested, m_pReminder, &Reminder::Resume);
    connect(source, &Source::quitRequested, this, &CLexibellDlg::Quit);
    connect(source, &Source::askNowRequested, this, &CLexibellDlg::AskNow);
}

void CLexibellDlg::AddTrayIcon()
{
    m_pTray = new TrayIcon(m_texts, m_hIcon, this);
    ConnectCommands(m_pTray);
    m_pTray->FollowPause(
        [this] { return m_pReminder->Gate().Now(); }, [this] { return m_pReminder->Gate().PausedUntil(); });
    m_pReach->SetTray(m_pTray);
}

void CLexibellDlg::FinishStartUp(bool connected)
{
    // The quiz fonts come with the first question: until then the question, the answers and the
    // countdown are empty, so the window looks the same without them.
    ApplyWindowTexts();
    m_pReminder->Start(connected);
    m_pReach->StartedUp();
}

void CLexibellDlg::showEvent(QShowEvent* event)
{
    platform::CDialog::showEvent(event);
    if (m_placement)
        m_placement->Shown();
}

void CLexibellDlg::ApplyWindowTexts()
{
    SetDlgItemText(IDC_HIDE, m_texts[UiText::Hide]);
    SetWindowText(m_texts[UiText::ProgramName]);
    // Menus that are exported to the desktop may show without asking first.
    if (m_pTray) {
        m_pTray->RebuildMenu();
        m_pTray->UpdatePause();
        m_pReach->ShowTexts();
    }
}

void CLexibellDlg::OnCommand(int id)
{
    for (int i = 0; i < 3; ++i) {
        if (id == GetAnswerButtonId(i)) {
            OnAnswer(i);
            return;
        }
    }
    if (id == IDC_HIDE && m_pReminder) {
        ResetQuiz();
        return;
    }
    platform::CDialog::OnCommand(id);
}

void CLexibellDlg::OnSysCommand(int id)
{
    if ((id & ~0xF) == IDM_ABOUTBOX && m_pWindows)
        m_pWindows->OpenAbout(true);
}

void CLexibellDlg::contextMenuEvent(QContextMenuEvent* event)
{
    if (!m_pSystemMenu) {
        platform::CDialog::contextMenuEvent(event);
        return;
    }
    m_pSystemMenu->popup(event->globalPos());
    event->accept();
}

void CLexibellDlg::OnAnswer(int index)
{
    m_pReminder->Answer(index);
}

void CLexibellDlg::ShowReminder(bool askedByUser)
{
    m_bHidden = false;
    // Even where a window manager hands the new window the keyboard, a key typed for another
    // program lands on the question text, not on an answer. Asked for, the window takes the
    // keyboard, and Space and Enter still answer nothing until the user picks a button; the digits
    // do.
    if (QWidget* question = GetDlgItem(IDC_QUESTION); question && !isVisible())
        question->setFocus(Qt::OtherFocusReason);
    setAttribute(Qt::WA_ShowWithoutActivating, !askedByUser);
    show();
    raise();
    if (askedByUser)
        activateWindow();
}

void CLexibellDlg::ShowDrawn(DrawOutcome outcome)
{
    // The reminder's quiz fonts are made before its first question: finding their sizes loads fonts
    // of several sizes, which start-up need not wait for while the controls are empty.
    m_pFace->MakeFonts(GetDlgItem(IDC_COUNTDOWN));
    m_pFace->ShowDraw(outcome, m_quiz.Question());
}

void CLexibellDlg::ShowNoQuestion()
{
    m_pFace->EnableAnswerButtons(false);
    if (QWidget* question = GetDlgItem(IDC_QUESTION))
        question->setFocus(Qt::OtherFocusReason);
}

void CLexibellDlg::ShowCountdown(int value)
{
    ShowDlgItem(IDC_HIDE, true);
    ShowDlgItem(IDC_COUNTDOWN, true);
    SetDlgItemInt(IDC_COUNTDOWN, value);
}

void CLexibellDlg::EndQuiz()
{
    ShowDlgItem(IDC_HIDE, false);
    ShowDlgItem(IDC_COUNTDOWN, false);
    m_bHidden = true;
    // A word is said only while its question is on the screen.
    m_pFace->QuestionGone();
    m_pFace->EnableAnswerButtons(true);
    m_pFace->ResetAnswerFont();
    // The paint that hides the window.
    update();
}

void CLexibellDlg::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (IsAskedByUser() && isVisible() && modifiers == Qt::NoModifier) {
        const int key = event->key();
        if (key >= Qt::Key_1 && key <= Qt::Key_3) {
            event->accept();
            auto* button = Item<QAbstractButton>(GetAnswerButtonId(key - Qt::Key_1));
            if (button && button->isEnabled())
                button->click();
            return;
        }
        if (key == Qt::Key_Escape) {
            event->accept();
            ResetQuiz();
            return;
        }
    }
    platform::CDialog::keyPressEvent(event);
}

void CLexibellDlg::paintEvent(QPaintEvent* event)
{
    platform::CDialog::paintEvent(event);
    // A window without a reminder (a trainer) shows until it is closed.
    if (m_pReminder && m_bHidden && !m_bHidePending) {
        // Hiding inside a paint is not allowed; it follows right after.
        m_bHidePending = true;
        QMetaObject::invokeMethod(this, &CLexibellDlg::HideNow, Qt::QueuedConnection);
    }
}

void CLexibellDlg::HideNow()
{
    m_bHidePending = false;
    if (!m_bHidden || !isVisible())
        return;
    hide();
    m_pReminder->Hidden();
}

void CLexibellDlg::ApplySettings()
{
    StopReminderTimer();
    LoadSettings();
    StartReminderTimer();
    m_texts.LoadLanguage(Settings());
    ApplyWindowTexts();
    if (m_pReach)
        m_pReach->SettingsApplied();
}

void CLexibellDlg::Quit()
{
    // Not quit(): that asks every window to close first, and the reminder window refuses.
    QCoreApplication::exit(0);
}

void CLexibellDlg::OpenWordEditor()
{
    auto* editor = new CWorkWord(this, m_db, m_texts);
    editor->Create();
    editor->show();
}
