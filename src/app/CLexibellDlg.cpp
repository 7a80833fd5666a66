#include "CLexibellDlg.h"

#include "AppIcon.h"
#include "CAboutDlg.h"
#include "FramePlacement.h"
#include "ReminderGate.h"
#include "ReminderSchedule.h"
#include "TrayIcon.h"
#include "editor/CWorkWord.h"
#include "platform/DoNotDisturb.h"
#include "platform/FullScreen.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"
#include "platform/ShellOpen.h"
#include "platform/TimerHost.h"
#include "resource.h"
#include "settings/CPropertiesDlg.h"
#include "settings/Language.h"
#include "settings/SettingsService.h"
#include "speech/QtSpeechEngine.h"
#include "speech/WordSpeech.h"
#include "stats/StatisticsDlg.h"
#include "store/Random.h"
#include "store/WordBase.h"
#include "store/WordTable.h"
#include "trainer/CPlayDlg.h"

#include <QAbstractButton>
#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QFontMetrics>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

namespace {
const char* const kAboutItemText = "&About Lexibell...";

// The speaker button's side, in dialog units.
constexpr int kSayButtonSide = 12;

// A loudspeaker with two sound waves in the colour of button text, for desktops whose icon theme
// has none.
QIcon DrawnSpeakerIcon(const QColor& color, int side, qreal ratio)
{
    QPixmap pixmap(QSize(side, side) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(side / 16.0, side / 16.0);
    QPainterPath speaker;
    speaker.moveTo(1.5, 6);
    speaker.lineTo(4.5, 6);
    speaker.lineTo(8.5, 2.5);
    speaker.lineTo(8.5, 13.5);
    speaker.lineTo(4.5, 10);
    speaker.lineTo(1.5, 10);
    speaker.closeSubpath();
    painter.fillPath(speaker, color);
    QPen wave(color, 1.3);
    wave.setCapStyle(Qt::RoundCap);
    painter.setPen(wave);
    painter.drawArc(QRectF(7, 5, 5, 6), -50 * 16, 100 * 16);
    painter.drawArc(QRectF(6.5, 2.5, 8.5, 11), -55 * 16, 110 * 16);
    return QIcon(pixmap);
}
} // namespace

// What the schedule decides, shown on the window's controls.
class CLexibellDlg::ScheduleView : public ReminderView {
public:
    explicit ScheduleView(CLexibellDlg& dlg)
        : m_dlg(dlg)
    {
    }

    void ShowReminder() override
    {
        m_dlg.m_bHidden = false;
        if (m_dlg.m_bAskedByUser)
            m_dlg.ShowAskedFor();
        else
            m_dlg.ShowUnfocused();
    }

    bool PutUpQuestion() override
    {
        m_dlg.MakeReminderFonts();
        // The settings as the record holds them now: a change applies from the next question on.
        m_dlg.m_quiz.SetLearningMode(static_cast<LearningMode>(m_dlg.m_nLearningMode));
        const SettingsService settings;
        MemoryOptions memory;
        memory.newPerDay = settings.Number(settings::kNewWordsPerDay);
        memory.retention = settings.Number(settings::kDesiredRetention) / 100.0;
        m_dlg.m_quiz.SetMemoryOptions(memory);
        if (m_dlg.m_quiz.Mode() == LearningMode::ExpectedRecall)
            m_dlg.m_fitter.StartIfDue(m_dlg.m_db, lexrand::Now(), &m_dlg);
        m_dlg.m_quiz.SetDirection(static_cast<QuizDirection>(m_dlg.m_nDirection));
        return m_dlg.AskQuestion(m_dlg.m_db, IDC_QUESTION, m_dlg.m_nNotShow);
    }

    void ShowNoQuestion() override
    {
        m_dlg.EnableAnswerButtons(false);
        if (QWidget* question = m_dlg.GetDlgItem(IDC_QUESTION))
            question->setFocus(Qt::OtherFocusReason);
    }

    void ShowCountdown(int value) override
    {
        m_dlg.ShowDlgItem(IDC_HIDE, true);
        m_dlg.ShowDlgItem(IDC_COUNTDOWN, true);
        SetCountdown(value);
    }

    void SetCountdown(int value) override { m_dlg.SetDlgItemInt(IDC_COUNTDOWN, value); }

    void EndQuiz() override
    {
        m_dlg.ShowDlgItem(IDC_HIDE, false);
        m_dlg.ShowDlgItem(IDC_COUNTDOWN, false);
        m_dlg.m_bHidden = true;
        m_dlg.m_bAskedByUser = false;
        // A word is said only while its question is on the screen.
        m_dlg.m_speech->QuestionGone();
        m_dlg.m_quiz.ResetQuiz();
        m_dlg.EnableAnswerButtons(true);
        m_dlg.ResetAnswerFont();
        // The paint that hides the window.
        m_dlg.update();
    }

private:
    CLexibellDlg& m_dlg;
};

CLexibellDlg::CLexibellDlg(CTextTable& texts, platform::TimerHost* timers)
    : CLexibellDlg(texts, nullptr, IDD_LEXIBELL_DIALOG, QuizPurpose::Reminder)
{
    if (!timers) {
        m_ownTimers = std::make_unique<platform::QtTimerHost>();
        timers = m_ownTimers.get();
    }
    m_pLog = std::make_unique<AnswerLog>([this] { return m_db; });
    m_quiz.SetAnswerListener(m_pLog.get());
    m_view = std::make_unique<ScheduleView>(*this);
    ReminderGate::Probes probes;
    probes.fullScreen = &platform::ActiveWindowIsFullScreen;
    probes.doNotDisturb = [this] {
        if (!m_pDoNotDisturb) {
            m_pDoNotDisturb = new platform::DoNotDisturb(this);
            // A reminder held for the answer looks again as soon as it is there.
            connect(m_pDoNotDisturb, &platform::DoNotDisturb::answered, this, [this] {
                if (m_schedule && m_schedule->HeldFor() == ReminderGate::Reason::AskingDesktop)
                    m_schedule->RecheckHeld();
            });
        }
        switch (m_pDoNotDisturb->Ask()) {
        case platform::DoNotDisturb::Answer::Yes:
            return DesktopAnswer::Yes;
        case platform::DoNotDisturb::Answer::NotYetKnown:
            return DesktopAnswer::NotYetKnown;
        case platform::DoNotDisturb::Answer::No:
            break;
        }
        return DesktopAnswer::No;
    };
    m_gate = std::make_unique<ReminderGate>(
        *this, [] { return QDateTime::currentDateTime(); }, std::move(probes));
    m_schedule = std::make_unique<ReminderSchedule>(*m_view, *timers, *this, m_gate.get());
    m_pPauseTimer = new QTimer(this);
    m_pPauseTimer->setSingleShot(true);
    connect(m_pPauseTimer, &QTimer::timeout, this, &CLexibellDlg::UpdatePauseDisplay);
}

CLexibellDlg::CLexibellDlg(CTextTable& texts, QWidget* parent, int templateId, QuizPurpose purpose)
    : platform::CDialog(templateId, parent)
    , m_quiz(purpose)
    , m_texts(texts)
    // The engine is only made here; it is looked for with the first word shown.
    , m_speech(std::make_unique<WordSpeech>(&ProgramSpeechEngine()))
{
    m_hIcon = AppIcon();
}

CLexibellDlg::~CLexibellDlg()
{
    // The timers must not call back into a window that is going.
    m_schedule.reset();
    // The windows opened from here go first: an editor's workers may still write through the
    // connection until its destructor has waited for them.
    const QList<QDialog*> windows = findChildren<QDialog*>(Qt::FindDirectChildrenOnly);
    // The program is ending: an import stops between two lines rather than run to its end.
    for (QDialog* window : windows) {
        if (auto* editor = dynamic_cast<CWorkWord*>(window))
            editor->StopWork();
    }
    qDeleteAll(windows);
    m_fitter.Wait();
    if (m_bOwnsDb && m_db)
        CloseDatabase(m_db);
    m_db = nullptr;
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

bool CLexibellDlg::OnInitDialog()
{
    platform::CDialog::OnInitDialog();
    AddSayButton(IDC_QUESTION);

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
    LoadSettings();
    m_texts.LoadLanguage();

    m_bOwnsDb = true;
    bool schemaFailed = false;
    const bool connected
        = OpenWordBase(m_db, QString::fromLatin1(kWordBaseFileName), [&schemaFailed] { schemaFailed = true; });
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

void CLexibellDlg::AddTrayIcon()
{
    m_pTray = new TrayIcon(m_texts, m_hIcon, this);
    connect(m_pTray, &TrayIcon::trainerRequested, this, &CLexibellDlg::OpenTrainer);
    connect(m_pTray, &TrayIcon::wordEditorRequested, this, &CLexibellDlg::OpenWordEditor);
    connect(m_pTray, &TrayIcon::settingsRequested, this, &CLexibellDlg::OpenSettings);
    connect(m_pTray, &TrayIcon::helpRequested, this, &CLexibellDlg::OpenHelp);
    connect(m_pTray, &TrayIcon::aboutRequested, this, &CLexibellDlg::OpenAbout);
    connect(m_pTray, &TrayIcon::statisticsRequested, this, &CLexibellDlg::OpenStatistics);
    connect(m_pTray, &TrayIcon::pauseOneHourRequested, this, [this] { Pause(PauseLength::OneHour); });
    connect(m_pTray, &TrayIcon::pauseUntilMorningRequested, this, [this] { Pause(PauseLength::UntilMorning); });
    connect(m_pTray, &TrayIcon::resumeRequested, this, &CLexibellDlg::Resume);
    connect(m_pTray, &TrayIcon::quitRequested, this, &CLexibellDlg::Quit);
    connect(m_pTray, &TrayIcon::askNowRequested, this, &CLexibellDlg::AskNow);
}

void CLexibellDlg::FinishStartUp(bool connected)
{
    m_schedule->Start(connected);

    m_quiz.m_nRightIndex = -1;
    m_quiz.m_bAnswered = false;

    // The quiz fonts come with the first question (MakeReminderFonts): until then the question,
    // the answers and the countdown are empty, so the window looks the same without them.
    ApplyWindowTexts();

    m_bStarted = true;
    if (m_bAskWhenStarted) {
        m_bAskWhenStarted = false;
        AskNow();
    }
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
    if (m_pTray)
        m_pTray->RebuildMenu();
    UpdatePauseDisplay();
}

void CLexibellDlg::OnCommand(int id)
{
    for (int i = 0; i < 3; ++i) {
        if (id == GetAnswerButtonId(i)) {
            OnAnswer(i);
            return;
        }
    }
    if (id == IDC_HIDE && m_schedule) {
        ResetQuiz();
        return;
    }
    platform::CDialog::OnCommand(id);
}

void CLexibellDlg::OnSysCommand(int id)
{
    if ((id & ~0xF) != IDM_ABOUTBOX)
        return;
    auto* about = new CAboutDlg(m_texts, this);
    about->setAttribute(Qt::WA_DeleteOnClose);
    about->Create();
    // Modal to the reminder window without a nested event loop.
    about->setWindowModality(Qt::WindowModal);
    about->show();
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
    const Verdict verdict = m_quiz.Answer(m_db, index);
    if (verdict == Verdict::Ignored)
        return;
    ShowVerdict(verdict, IDC_QUESTION);
    StartCountdown();
}

bool CLexibellDlg::AskQuestion(CDatabase* db, int questionTextId, int threshold)
{
    switch (m_quiz.SelectQuestion(db, threshold)) {
    case DrawOutcome::Asked:
        break;
    case DrawOutcome::NoWords:
        m_speech->QuestionGone();
        SetDlgItemText(questionTextId, m_texts[UiText::NoWords]);
        return false;
    case DrawOutcome::AllLearned:
        m_speech->QuestionGone();
        SetDlgItemText(questionTextId, m_texts[UiText::AllLearned]);
        return false;
    }
    const QuizQuestion& question = m_quiz.Question();
    for (int i = 0; i < question.candidates.size(); ++i)
        SetDlgItemText(GetAnswerButtonId(i), question.candidates.at(i));
    SetDlgItemText(questionTextId, question.asked);
    // After the text: the word is said (when it is) as it shows.
    m_speech->QuestionShown(question);
    return true;
}

void CLexibellDlg::ShowVerdict(Verdict verdict, int questionTextId)
{
    m_speech->VerdictShown();
    if (verdict == Verdict::Right) {
        SetDlgItemText(questionTextId, m_texts[UiText::RightAnswer]);
        EnableAnswerButtons(false);
        return;
    }
    SetDlgItemText(questionTextId, m_texts[UiText::WrongAnswer]);
    // Every button but the right one: the clicked one and the third.
    const int right = m_quiz.m_nRightIndex;
    for (int i = 0; i < 3; ++i) {
        if (i != right)
            EnableDlgItem(GetAnswerButtonId(i), false);
    }
    if (right >= 0 && right <= 2) {
        m_fontEmphasis = MakeQuizFont(18, true);
        if (QWidget* rightButton = GetDlgItem(GetAnswerButtonId(right))) {
            rightButton->setFont(m_fontEmphasis);
            rightButton->update();
        }
    }
}

void CLexibellDlg::AddSayButton(int questionTextId)
{
    if (m_nSayFieldId >= 0 || !qobject_cast<QLabel*>(GetDlgItem(questionTextId)))
        return;
    // The button itself is made the first time it shows: nothing of it is on the start-up path.
    m_nSayFieldId = questionTextId;
    connect(m_speech.get(), &WordSpeech::canSayChanged, this, &CLexibellDlg::ShowSayButton);
}

void CLexibellDlg::MakeSayButton()
{
    auto* field = qobject_cast<QLabel*>(GetDlgItem(m_nSayFieldId));
    // A child of the question text, at its right end inside the frame: the templates keep every
    // control where it was.
    m_pSayButton = new QToolButton(field);
    m_pSayButton->setObjectName(QStringLiteral("say"));
    // A click says the word and leaves the keyboard where it was: the reminder must never take it.
    m_pSayButton->setFocusPolicy(Qt::NoFocus);
    m_pSayButton->setAutoRaise(true);
    const int side = MapDialogRect(0, 0, kSayButtonSide, kSayButtonSide).height();
    const int iconSide = side * 3 / 4;
    m_pSayButton->setIconSize(QSize(iconSide, iconSide));
    m_pSayButton->setIcon(QIcon::fromTheme(QStringLiteral("audio-volume-high"),
        DrawnSpeakerIcon(palette().color(QPalette::ButtonText), iconSide, devicePixelRatioF())));
    const QRect inside = field->contentsRect();
    m_pSayButton->setGeometry(inside.right() + 1 - side, inside.center().y() - side / 2, side, side);
    connect(m_pSayButton, &QToolButton::clicked, this, [this] { m_speech->SayWord(); });

    // The text makes room for the button, between margins as wide as the button on either side, so
    // that it stays centred. A frame is drawn around a widget's contents margins, so the field's
    // frame is drawn from now on by a frame of its own under it, where it was.
    m_pSayFrame = new QFrame(this);
    m_pSayFrame->setObjectName(QStringLiteral("sayFrame"));
    m_pSayFrame->setFrameStyle(field->frameStyle());
    m_pSayFrame->setLineWidth(field->lineWidth());
    m_pSayFrame->setMidLineWidth(field->midLineWidth());
    m_pSayFrame->setGeometry(field->geometry());
    m_pSayFrame->stackUnder(field);
    m_pSayFrame->show();
    m_sayFieldMargins = field->contentsMargins();
    field->setFrameStyle(QFrame::NoFrame);
}

void CLexibellDlg::ShowSayButton(bool show)
{
    if (m_nSayFieldId < 0 || (!show && !m_pSayButton))
        return;
    if (!m_pSayButton)
        MakeSayButton();
    const int room = show ? m_pSayButton->width() : 0;
    m_pSayButton->parentWidget()->setContentsMargins(m_sayFieldMargins + QMargins(room, 0, room, 0));
    // In the language of the moment, which the settings may have changed.
    m_pSayButton->setToolTip(m_texts[UiText::SayWord]);
    m_pSayButton->setVisible(show);
}

void CLexibellDlg::MakeReminderFonts()
{
    if (m_bReminderFonts)
        return;
    m_bReminderFonts = true;
    m_fontQuestion = MakeQuizFont(20, true);
    GetDlgItem(IDC_QUESTION)->setFont(m_fontQuestion);
    GetDlgItem(IDC_COUNTDOWN)->setFont(m_fontQuestion);
    ResetAnswerFont();
}

void CLexibellDlg::ResetAnswerFont()
{
    m_fontAnswer = MakeQuizFont(14, false);
    for (int i = 0; i < 3; ++i) {
        if (QWidget* button = GetDlgItem(GetAnswerButtonId(i)))
            button->setFont(m_fontAnswer);
    }
}

void CLexibellDlg::EnableAnswerButtons(bool enable)
{
    for (int i = 0; i < 3; ++i)
        EnableDlgItem(GetAnswerButtonId(i), enable);
}

QFont CLexibellDlg::MakeQuizFont(int height, bool bold)
{
    QFont font(QGuiApplication::font().family());
    font.setStyleHint(QFont::SansSerif);
    // The thin weight is asked for as regular: hardly any desktop face has a thin cut, and
    // where one exists it is too faint to read at this size.
    font.setWeight(bold ? QFont::Bold : QFont::Normal);

    // The height is the line's (ascent plus descent), in pixels at 96 dpi, growing with the
    // screen's dpi as the dialog font does. A face's line is some 15 to 20 % taller than its
    // size, so the size is the largest, in quarter pixels, whose line is not taller.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    const int line = qMax(1, qRound(height * dpi / 96.0));
    auto lineAt = [&font, dpi](int quarterPixels) {
        font.setPointSizeF(quarterPixels / 4.0 * 72.0 / dpi);
        return QFontMetrics(font).height();
    };
    // Each size looked at loads the face at that size, with fontconfig's rules for it: after the
    // font list itself, the dearest step of start-up. So the search starts where the usual desktop
    // face (DejaVu Sans, whose line is some 1.15 times its size) has the boundary, moves away from
    // there in doubling steps until the boundary lies between two sizes looked at, and halves that
    // gap. For any face whose line grows with its size this is the largest fitting size, as a
    // halving search of every size finds it; for DejaVu Sans it takes two looks at each size of
    // start-up instead of six or seven.
    const int top = 4 * line;
    const auto fits = [&](int quarterPixels) { return lineAt(quarterPixels) <= line; };
    int low = 0; // fits; 0 while no size is known to
    int high = top + 1; // does not fit; top + 1 while no size is known not to
    int probe = std::clamp(qRound(top / 1.15), 1, top);
    const bool upward = fits(probe);
    (upward ? low : high) = probe;
    for (int step = 1;; step *= 2) {
        probe = upward ? low + step : high - step;
        if (probe < 1 || probe > top)
            break;
        if (fits(probe) != upward) {
            (upward ? high : low) = probe;
            break;
        }
        (upward ? low : high) = probe;
    }
    while (high - low > 1) {
        const int mid = low + (high - low) / 2;
        (fits(mid) ? low : high) = mid;
    }
    const int size = std::max(low, 1);
    lineAt(size);
    return font;
}

void CLexibellDlg::StartReminderTimer()
{
    if (m_schedule)
        m_schedule->StartReminderTimer();
}

void CLexibellDlg::StopReminderTimer()
{
    if (m_schedule)
        m_schedule->StopReminderTimer();
}

void CLexibellDlg::StartCountdown()
{
    if (m_schedule)
        m_schedule->StartCountdown();
}

void CLexibellDlg::ResetQuiz()
{
    if (m_schedule)
        m_schedule->ResetQuiz();
}

void CLexibellDlg::AskNow()
{
    if (!m_schedule)
        return;
    if (!m_bStarted) {
        m_bAskWhenStarted = true;
        return;
    }
    m_bAskedByUser = true;
    // The one way to a question the user asks for: it does not go through the gate (m_gate: a
    // pause, quiet hours, a full-screen window, do-not-disturb), which holds timed reminders only.
    if (!m_schedule->AskNow())
        ShowAskedFor();
}

void CLexibellDlg::ShowAskedFor()
{
    // Space and Enter still answer nothing until the user picks a button; the digits do.
    if (QWidget* question = GetDlgItem(IDC_QUESTION); question && !isVisible())
        question->setFocus(Qt::OtherFocusReason);
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    show();
    raise();
    activateWindow();
}

void CLexibellDlg::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (m_schedule && m_bAskedByUser && isVisible() && modifiers == Qt::NoModifier) {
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

void CLexibellDlg::ShowUnfocused()
{
    // Even where a window manager hands the new window the keyboard, a key typed for another
    // program lands on the question text, not on an answer.
    if (QWidget* question = GetDlgItem(IDC_QUESTION); question && !isVisible())
        question->setFocus(Qt::OtherFocusReason);
    setAttribute(Qt::WA_ShowWithoutActivating);
    show();
    raise();
}

void CLexibellDlg::paintEvent(QPaintEvent* event)
{
    platform::CDialog::paintEvent(event);
    // A window without a schedule (a trainer) shows until it is closed.
    if (m_schedule && m_bHidden && !m_bHidePending) {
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
    // The word file alone should hold every change while the window is out of sight.
    CheckpointDatabase(m_db);
}

void CLexibellDlg::ApplySettings()
{
    StopReminderTimer();
    LoadSettings();
    StartReminderTimer();
    m_texts.LoadLanguage();
    ApplyWindowTexts();
}

void CLexibellDlg::SettingsReloaded()
{
    UpdatePauseDisplay();
    if (m_schedule)
        m_schedule->RecheckHeld();
}

void CLexibellDlg::Pause(PauseLength length)
{
    if (!m_gate)
        return;
    const qint64 end = PauseEnd(m_gate->Now(), length).toSecsSinceEpoch();
    SettingsService().Store(settings::kPauseUntil, QString::number(end));
    m_nPauseUntil = end;
    SettingsReloaded();
}

void CLexibellDlg::Resume()
{
    if (m_nPauseUntil == 0)
        return;
    SettingsService().Store(settings::kPauseUntil, QStringLiteral("0"));
    m_nPauseUntil = 0;
    SettingsReloaded();
}

void CLexibellDlg::Quit()
{
    // Not quit(): that asks every window to close first, and the reminder window refuses.
    QCoreApplication::exit(0);
}

void CLexibellDlg::UpdatePauseDisplay()
{
    if (!m_gate || !m_pTray)
        return;
    const QDateTime now = m_gate->Now();
    const QDateTime end = m_gate->PausedUntil();
    if (!end.isValid()) {
        m_pPauseTimer->stop();
        m_pTray->SetPauseText(QString());
        return;
    }
    m_pTray->SetPauseText(PausedUntilText(end, now, m_texts[UiText::PausedUntil], m_texts[UiText::PauseEndTomorrow]));
    // Once a minute at most, so that "tomorrow" turns into today at midnight and a computer that
    // slept finds the pause over when it wakes.
    m_pPauseTimer->start(static_cast<int>(std::clamp<qint64>(now.msecsTo(end) + 1, 1, ReminderGate::kLongestWaitMs)));
}

void CLexibellDlg::OpenTrainer()
{
    StopReminderTimer();
    // The trainer releases itself when it closes.
    auto* trainer = new CPlayDlg(this);
    trainer->Create();
    trainer->show();
}

void CLexibellDlg::OpenWordEditor()
{
    auto* editor = new CWorkWord(this, m_db, m_texts);
    editor->Create();
    editor->show();
}

void CLexibellDlg::OpenSettings()
{
    // Modal to the reminder window, finished without a nested event loop.
    auto* settings = new CPropertiesDlg(m_texts, this);
    settings->setAttribute(Qt::WA_DeleteOnClose);
    connect(settings, &QDialog::finished, this, [this](int result) {
        if (result == IDOK)
            ApplySettings();
    });
    // The further settings are written when confirmed in their own dialog; the record follows
    // them at once, whatever becomes of the settings dialog.
    connect(settings, &CPropertiesDlg::furtherSettingsWritten, this, [this] {
        LoadSettings();
        SettingsReloaded();
        m_speech->SettingsChanged();
    });
    settings->Create();
    settings->setWindowModality(Qt::WindowModal);
    settings->show();
}

void CLexibellDlg::OpenHelp()
{
    const QString chm = platform::ProgramFilePath(QStringLiteral("help.chm"));
    platform::ShellOpen(QFileInfo::exists(chm) ? chm : platform::ProgramFilePath(QStringLiteral("help.html")));
}

void CLexibellDlg::OpenAbout()
{
    auto* about = new CAboutDlg(m_texts, this);
    about->setAttribute(Qt::WA_DeleteOnClose);
    about->Create();
    about->show();
}

void CLexibellDlg::OpenStatistics()
{
    // One window: asked for again, it shows the figures of this moment.
    if (m_pStatistics) {
        m_pStatistics->Refresh();
    } else {
        m_pStatistics = new StatisticsDlg(
            m_texts,
            [this] {
                return stats::GatherStatistics(
                    m_db, { lexrand::Now(), SettingsService().Number(settings::kLearningMode), m_nNotShow });
            },
            this);
    }
    m_pStatistics->show();
    m_pStatistics->raise();
    m_pStatistics->activateWindow();
}
