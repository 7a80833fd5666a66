#include "HomeDlg.h"

#include "AppIcon.h"
#include "platform/Dialog.h"
#include "resource.h"
#include "settings/Language.h"
#include "stats/TodayTexts.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <utility>

namespace {

// In dialog units.
constexpr int kMargin = 7;
constexpr int kButtonWidth = 76;
constexpr int kButtonHeight = 14;
constexpr int kGap = 4;

using Command = HomeDlg::Command;

struct HomeButton {
    Command command;
    const char* name;
    int text;
    void (HomeDlg::*request)();
};

// In the window's order: two columns of commands, then Quit and Close on a row of their own. The
// pause button's text and request depend on the pause; Close hides the window.
constexpr HomeButton kButtons[] = {
    { Command::Trainer, "trainer", UiText::Trainer, &HomeDlg::trainerRequested },
    { Command::WordEditor, "wordEditor", UiText::WordEditor, &HomeDlg::wordEditorRequested },
    { Command::Statistics, "statistics", UiText::Statistics, &HomeDlg::statisticsRequested },
    { Command::Settings, "settings", UiText::Settings, &HomeDlg::settingsRequested },
    { Command::AskNow, "askNow", UiText::AskNowCommand, &HomeDlg::askNowRequested },
    { Command::Pause, "pause", UiText::PauseMenu, nullptr },
    { Command::Help, "help", UiText::Help, &HomeDlg::helpRequested },
    { Command::About, "about", UiText::About, &HomeDlg::aboutRequested },
    { Command::Quit, "quit", UiText::QuitCommand, &HomeDlg::quitRequested },
    { Command::Close, "close", UiText::Close, nullptr },
};
static_assert(std::size(kButtons) == HomeDlg::kCommands);

QLabel* Line(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    return label;
}

void SetText(QLabel* label, const QString& text)
{
    label->setText(text);
    label->setAccessibleName(text);
    label->setVisible(!text.isEmpty());
}

} // namespace

HomeDlg::HomeDlg(const CTextTable& texts, std::function<stats::TodaySummary()> gather, QWidget* parent)
    : QDialog(parent)
    , m_texts(texts)
    , m_gather(std::move(gather))
{
    // A window of its own in the task bar, since without a tray it is the program's only way in;
    // on top like every window of the program.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setWindowIcon(AppIcon());
    setFont(platform::DialogFont());
    const platform::DialogUnits units(font());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(units.X(kMargin), units.Y(kMargin), units.X(kMargin), units.Y(kMargin));
    layout->setSpacing(units.Y(kGap));
    layout->setSizeConstraint(QLayout::SetFixedSize);

    m_pToday = new QGroupBox(this);
    m_pToday->setObjectName(QStringLiteral("today"));
    platform::StyleGroupBox(m_pToday, units);
    auto* today = new QVBoxLayout(m_pToday);
    today->setContentsMargins(units.X(kMargin), units.Y(10), units.X(kMargin), units.Y(kMargin));
    today->setSpacing(units.Y(2));
    m_pAnswers = Line(m_pToday, "answers");
    m_pDue = Line(m_pToday, "due");
    m_pLearned = Line(m_pToday, "learned");
    m_pPause = Line(m_pToday, "paused");
    for (QLabel* label : { m_pAnswers, m_pDue, m_pLearned, m_pPause })
        today->addWidget(label);
    // Two columns of buttons wide.
    today->addStrut(2 * units.X(kButtonWidth) + units.X(kGap) - 2 * units.X(kMargin));
    layout->addWidget(m_pToday);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(units.X(kGap));
    grid->setVerticalSpacing(units.Y(kGap));
    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(units.X(kGap));
    for (const HomeButton& item : kButtons) {
        auto* button = new QPushButton(this);
        button->setObjectName(QString::fromLatin1(item.name));
        button->setMinimumSize(units.X(kButtonWidth), units.Y(kButtonHeight));
        m_buttons[static_cast<int>(item.command)] = button;
        const int index = static_cast<int>(item.command);
        if (item.command == Command::Quit) {
            bottom->addWidget(button);
            bottom->addStretch();
        } else if (item.command == Command::Close) {
            bottom->addWidget(button);
        } else {
            grid->addWidget(button, index / 2, index % 2);
        }
        if (item.request)
            connect(button, &QPushButton::clicked, this, item.request);
    }
    layout->addLayout(grid);
    layout->addSpacing(units.Y(2));
    layout->addLayout(bottom);

    m_pPauseMenu = new QMenu(this);
    m_pPauseMenu->setObjectName(QStringLiteral("pauseMenu"));
    QAction* hour = m_pPauseMenu->addAction(QString());
    hour->setData(ID_PAUSE_HOUR);
    connect(hour, &QAction::triggered, this, &HomeDlg::pauseOneHourRequested);
    QAction* morning = m_pPauseMenu->addAction(QString());
    morning->setData(ID_PAUSE_MORNING);
    connect(morning, &QAction::triggered, this, &HomeDlg::pauseUntilMorningRequested);
    connect(Button(Command::Pause), &QPushButton::clicked, this, &HomeDlg::OnPause);
    connect(Button(Command::Close), &QPushButton::clicked, this, &HomeDlg::close);
    Button(Command::Close)->setDefault(true);

    SetTexts();
}

HomeDlg::~HomeDlg() = default;

void HomeDlg::Refresh()
{
    m_today = m_gather ? m_gather() : stats::TodaySummary {};
    SetTexts();
}

void HomeDlg::ShowFigures(const stats::TodaySummary& today)
{
    m_today = today;
    SetTexts();
}

void HomeDlg::ShowOnTop()
{
    // A window already shown is gathered anew here; one being shown is in its show event.
    if (isVisible())
        Refresh();
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void HomeDlg::SetPauseText(const QString& text)
{
    if (text == m_strPause)
        return;
    m_strPause = text;
    // A menu left open over a button that now resumes would pause again.
    m_pPauseMenu->hide();
    SetTexts();
}

void HomeDlg::showEvent(QShowEvent* event)
{
    if (!event->spontaneous())
        Refresh();
    QDialog::showEvent(event);
}

void HomeDlg::OnPause()
{
    if (!m_strPause.isEmpty()) {
        emit resumeRequested();
        return;
    }
    // popup(), not exec(): the program's timers go on while the menu is open, and nothing runs
    // inside a loop of the menu's own.
    QPushButton* pause = Button(Command::Pause);
    m_pPauseMenu->popup(pause->mapToGlobal(QPoint(0, pause->height())));
}

void HomeDlg::SetTexts()
{
    // Every text anew, so that a window shown again after the language changed speaks the new one
    // throughout.
    setWindowTitle(m_texts[UiText::ProgramName]);
    for (const HomeButton& item : kButtons) {
        QPushButton* button = Button(item.command);
        int text = item.text;
        if (item.command == Command::Pause && !m_strPause.isEmpty())
            text = UiText::ResumeReminders;
        button->setText(m_texts[text]);
        button->setAccessibleName(m_texts[text]);
    }
    const QList<QAction*> pauses = m_pPauseMenu->actions();
    pauses.at(0)->setText(m_texts[UiText::PauseOneHour]);
    pauses.at(1)->setText(m_texts[UiText::PauseUntilMorning]);
    m_pPauseMenu->setAccessibleName(m_texts[UiText::PauseMenu]);

    const stats::TodayTexts texts(m_texts);
    m_pToday->setTitle(texts.Title());
    m_pToday->setAccessibleName(texts.Title());
    SetText(m_pAnswers, texts.AnswersLine(m_today));
    SetText(m_pDue, texts.DueLine(m_today));
    SetText(m_pLearned, texts.LearnedLine(m_today));
    SetText(m_pPause, m_strPause);
}
