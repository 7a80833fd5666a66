#include "CLexibellDlg.h"

#include "AppIcon.h"
#include "CAboutDlg.h"
#include "Schedule.h"
#include "editor/CWorkWord.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"
#include "platform/ShellOpen.h"
#include "platform/TimerHost.h"
#include "settings/CPropertiesDlg.h"
#include "settings/Language.h"
#include "store/QuizSelection.h"
#include "store/WordBase.h"
#include "trainer/CPlayDlg.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>

namespace {

constexpr int kQuestionText = 1008;
constexpr int kAnswer0 = 1001;
constexpr int kAnswer2 = 1003;
constexpr int kHideButton = 1009;
constexpr int kCountdownLabel = 1010;

constexpr int kCmdTrainer = 103;
constexpr int kCmdAbout = 104;
constexpr int kCmdWordEditor = 105;
constexpr int kCmdSettings = 106;
constexpr int kCmdHelp = 57670;

// Tray menu: command id and UI text, in menu order.
constexpr std::pair<int, int> kTrayItems[] = {
    { kCmdTrainer, 2 },
    { kCmdWordEditor, 3 },
    { kCmdSettings, 4 },
    { kCmdHelp, 42 },
    { kCmdAbout, 5 },
};

const char* const kAboutItemText = "&About Lexibell...";

} // namespace

CLexibellDlg::CLexibellDlg(CTextTable& texts, platform::TimerHost* timers, QWidget* parent, int templateId)
    : platform::CDialog(templateId, parent)
    , m_texts(texts)
    , m_timers(timers)
{
    if (!m_timers) {
        m_ownTimers = std::make_unique<platform::QtTimerHost>();
        m_timers = m_ownTimers.get();
    }
    m_timers->SetHandler([this](int id) { OnTimer(id); });
    m_hIcon = AppIcon();
}

CLexibellDlg::~CLexibellDlg()
{
    // The timers must not call back into a window that is going.
    m_timers->SetHandler({});
    m_timers->KillTimer(kReminderTimerId);
    m_timers->KillTimer(kCountdownTimerId);
    // The windows opened from here go first: an editor's workers may still write through the
    // connection until its destructor has waited for them.
    const QList<QDialog*> windows = findChildren<QDialog*>(Qt::FindDirectChildrenOnly);
    // The program is ending: an import stops between two lines rather than run to its end.
    for (QDialog* window : windows) {
        if (auto* editor = dynamic_cast<CWorkWord*>(window))
            editor->StopWork();
    }
    qDeleteAll(windows);
    if (m_bOwnsDb && m_db)
        CloseDatabase(m_db);
    m_db = nullptr;
}

int CLexibellDlg::GetAnswerButtonId(int index) const
{
    switch (index) {
    case 0:
        return 1001;
    case 1:
        return 1002;
    case 2:
        return 1003;
    default:
        return index;
    }
}

bool CLexibellDlg::OnInitDialog()
{
    platform::CDialog::OnInitDialog();

    // Bottom-right corner of the available area of the primary screen, size kept; decided once.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        m_placedCorner = area.bottomRight();
        create(); // the frame, where the platform knows it before the window shows
        PlaceFrameCorner();
        m_bCornerPending = frameGeometry() == geometry();
    }

    // The window menus of Linux desktops take no items, so the About item lives in a menu of
    // its own that a right click on the window opens.
    const QString aboutText = QString::fromUtf8(kAboutItemText);
    if (!aboutText.isEmpty()) {
        m_pSystemMenu = new QMenu(this);
        QAction* about = m_pSystemMenu->addAction(aboutText);
        connect(about, &QAction::triggered, this, [this] { OnSysCommand(kAboutCommandId); });
    }

    setWindowIcon(m_hIcon);
    m_bHidden = true;
    AddTrayIcon();
    LoadSettings();
    m_texts.LoadLanguage();

    m_bOwnsDb = true;
    if (OpenWordBase(
            m_db, QString::fromLatin1(kWordBaseFileName), [this] { platform::MessageBoxOk(this, m_texts[39]); }))
        StartReminderTimer();

    m_nRightIndex = -1;
    m_nCountdown = -1;
    m_bAnswered = false;

    m_fontQuestion = MakeQuizFont(20, true);
    GetDlgItem(kQuestionText)->setFont(m_fontQuestion);
    GetDlgItem(kCountdownLabel)->setFont(m_fontQuestion);
    ResetAnswerFont();

    ApplyWindowTexts();
    // The window never takes the keyboard from the program in use when it appears; a click
    // activates it as usual.
    setAttribute(Qt::WA_ShowWithoutActivating);
    return true;
}

void CLexibellDlg::PlaceFrameCorner()
{
    const QRect frame = frameGeometry();
    move(pos() + m_placedCorner - frame.bottomRight());
}

void CLexibellDlg::showEvent(QShowEvent* event)
{
    platform::CDialog::showEvent(event);
    // A window manager adds its frame only after the window has shown: once the frame is
    // known, its corner goes to the place decided at start-up. Later the window stays where
    // it is, also where the user has moved it.
    if (m_bCornerPending && frameGeometry() != geometry()) {
        m_bCornerPending = false;
        PlaceFrameCorner();
    }
}

void CLexibellDlg::ApplyWindowTexts()
{
    SetDlgItemText(kHideButton, m_texts[8]);
    SetWindowText(m_texts[1]);
    // Menus that are exported to the desktop may show without asking first.
    RebuildTrayMenu();
}

void CLexibellDlg::AddTrayIcon()
{
    // The menu exists even without a tray, so its texts can be checked anywhere.
    m_pTrayMenu = new QMenu(this);
    connect(m_pTrayMenu, &QMenu::aboutToShow, this, &CLexibellDlg::RebuildTrayMenu);
    RebuildTrayMenu();
    ShowTrayIcon();
}

void CLexibellDlg::ShowTrayIcon()
{
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        // Started at login, the program may come up before the desktop's panel: look again for
        // two minutes before running on without a tray.
        constexpr int kLooks = 60;
        constexpr int kLookIntervalMs = 2000;
        if (++m_nTrayLooks < kLooks)
            QTimer::singleShot(kLookIntervalMs, this, &CLexibellDlg::ShowTrayIcon);
        return;
    }
    m_pTrayIcon = new QSystemTrayIcon(m_hIcon, this);
    m_pTrayIcon->setToolTip(QStringLiteral("Lexicoach"));
    m_pTrayIcon->setContextMenu(m_pTrayMenu);
    m_pTrayIcon->show();
}

void CLexibellDlg::RebuildTrayMenu()
{
    if (!m_pTrayMenu)
        return;
    m_pTrayMenu->clear();
    for (const auto& [command, text] : kTrayItems) {
        QAction* action = m_pTrayMenu->addAction(m_texts[text]);
        action->setData(command);
        connect(action, &QAction::triggered, this, [this, id = command] { OnCommand(id); });
    }
}

void CLexibellDlg::OnCommand(int id)
{
    switch (id) {
    case IDOK:
    case IDCANCEL:
        // The reminder window cannot be closed: not by Enter, Esc or a close request.
        return;
    case 1001:
    case 1002:
    case 1003:
        OnAnswer(id - kAnswer0);
        return;
    case kHideButton:
        ResetQuiz();
        return;
    case kCmdTrainer:
        OpenTrainer();
        return;
    case kCmdWordEditor:
        OpenWordEditor();
        return;
    case kCmdSettings:
        OpenSettings();
        return;
    case kCmdHelp:
        OpenHelp();
        return;
    case kCmdAbout:
        OpenAbout();
        return;
    default:
        platform::CDialog::OnCommand(id);
    }
}

void CLexibellDlg::OnSysCommand(int id)
{
    if ((id & ~0xF) != kAboutCommandId)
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
    if (m_bAnswered)
        return;
    const bool right = ShowVerdict(index, kQuestionText);
    if (right)
        ScoreRight(m_db, m_strWordId);
    else
        ScoreWrong(m_db, m_strWordId);
    StartCountdown();
}

bool CLexibellDlg::ShowVerdict(int index, int questionTextId)
{
    if (index == m_nRightIndex) {
        SetDlgItemText(questionTextId, m_texts[6]);
        for (int i = 0; i < 3; ++i)
            EnableDlgItem(GetAnswerButtonId(i), false);
        return true;
    }
    SetDlgItemText(questionTextId, m_texts[7]);
    // Every button but the right one: the clicked one and the third.
    for (int i = 0; i < 3; ++i) {
        if (i != m_nRightIndex)
            EnableDlgItem(GetAnswerButtonId(i), false);
    }
    if (m_nRightIndex >= 0 && m_nRightIndex <= 2) {
        m_fontEmphasis = MakeQuizFont(18, true);
        if (QWidget* rightButton = GetDlgItem(GetAnswerButtonId(m_nRightIndex))) {
            rightButton->setFont(m_fontEmphasis);
            rightButton->update();
        }
    }
    m_bAnswered = true;
    return false;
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
    // The face is the desktop's default, the height in pixels.
    QFont font(QGuiApplication::font().family());
    font.setStyleHint(QFont::SansSerif);
    // The thin weight is asked for as regular: hardly any desktop face has a thin cut, and
    // where one exists it is too faint to read at this size.
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setPixelSize(height);
    return font;
}

void CLexibellDlg::StartReminderTimer()
{
    m_timers->SetTimer(kReminderTimerId, ReminderPeriodMs(NextReminderDelay(m_nTimerMin, m_nTimerMax)));
}

void CLexibellDlg::StopReminderTimer()
{
    m_timers->KillTimer(kReminderTimerId);
}

void CLexibellDlg::StartCountdown()
{
    ShowDlgItem(kHideButton, true);
    ShowDlgItem(kCountdownLabel, true);
    m_nCountdown = 10;
    SetDlgItemInt(kCountdownLabel, m_nCountdown);
    m_timers->SetTimer(kCountdownTimerId, CountdownPeriodMs(m_nTAutoClose));
}

void CLexibellDlg::ResetQuiz()
{
    m_timers->KillTimer(kCountdownTimerId);
    ShowDlgItem(kHideButton, false);
    ShowDlgItem(kCountdownLabel, false);
    StartReminderTimer();
    m_bHidden = true;
    m_bAnswered = false;
    EnableAnswerButtons(true);
    ResetAnswerFont();
    // The paint that hides the window.
    update();
}

void CLexibellDlg::OnTimer(int id)
{
    if (id == kCountdownTimerId) {
        --m_nCountdown;
        SetDlgItemInt(kCountdownLabel, m_nCountdown);
        if (m_nCountdown == 0)
            ResetQuiz();
        return;
    }
    if (id != kReminderTimerId)
        return;
    m_bHidden = false;
    ShowUnfocused();
    StopReminderTimer();
    PutUpQuestion();
}

void CLexibellDlg::ShowUnfocused()
{
    // Even where a window manager hands the new window the keyboard, a key typed for another
    // program lands on the question text, not on an answer.
    if (QWidget* question = GetDlgItem(kQuestionText); question && !isVisible())
        question->setFocus(Qt::OtherFocusReason);
    setAttribute(Qt::WA_ShowWithoutActivating);
    show();
    raise();
}

void CLexibellDlg::PutUpQuestion()
{
    if (SelectQuestion(m_db, *this, kQuestionText, m_nNotShow, m_texts[UiText::NoWords], m_texts[UiText::AllLearned]))
        return;
    EnableAnswerButtons(false);
    StartCountdown();
    if (QWidget* question = GetDlgItem(kQuestionText))
        question->setFocus(Qt::OtherFocusReason);
}

void CLexibellDlg::paintEvent(QPaintEvent* event)
{
    platform::CDialog::paintEvent(event);
    if (m_bHidden && !m_bHidePending) {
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
