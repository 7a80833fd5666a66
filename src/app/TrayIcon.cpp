/*
 * Two timers drive the tray icon. The look timer alternates between ShowIcon, which tries to make
 * the icon, and Look, which checks that the tray is still there; the pause timer repeats
 * UpdatePause. Both are single-shot, so a path that wants another turn must start its timer again.
 * The pause line passes through SetPauseText into the tooltip, the menu and a signal. The menu
 * lives apart from the icon, so it and the stored texts outlast a lost tray.
 */
#include "TrayIcon.h"

#include "ReminderGate.h"
#include "resource.h"
#include "settings/Language.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace {

// One menu row: the command id kept as the action's data, the index of its text, and the signal
// that the action's trigger is connected to.
struct TrayItem {
    int command;
    int text;
    void (TrayIcon::*request)();
};

// In menu order.
constexpr TrayItem kTrayItems[] = {
    { ID_TRAINER, UiText::Trainer, &TrayIcon::trainerRequested },
    { ID_WORDEDITOR, UiText::WordEditor, &TrayIcon::wordEditorRequested },
    { ID_SETTINGS, UiText::Settings, &TrayIcon::settingsRequested },
    { ID_HELP, UiText::Help, &TrayIcon::helpRequested },
    { ID_ABOUT, UiText::About, &TrayIcon::aboutRequested },
};

std::function<bool()>& TestAnswer()
{
    static std::function<bool()> available;
    return available;
}

bool TrayAvailable()
{
    const std::function<bool()>& answer = TestAnswer();
    return answer ? answer() : QSystemTrayIcon::isSystemTrayAvailable();
}

// Shared by all icons and read at each look; a change leaves a wait already running as it is.
TrayIcon::Looks& LookTimes()
{
    static TrayIcon::Looks looks;
    return looks;
}

} // namespace

void TrayIcon::SetTrayAvailableForTesting(std::function<bool()> available)
{
    TestAnswer() = std::move(available);
}

void TrayIcon::SetLooksForTesting(const Looks& looks)
{
    LookTimes() = looks;
}

TrayIcon::TrayIcon(const CTextTable& texts, const QIcon& icon, QWidget* window)
    : QObject(window)
    , m_texts(texts)
    , m_icon(icon)
    , m_pMenu(new QMenu(window))
{
    // The menu exists even without a tray, so its texts can be checked anywhere.
    connect(m_pMenu, &QMenu::aboutToShow, this, &TrayIcon::RebuildMenu);
    // Connected after RebuildMenu, and Qt calls slots in the order of connection: whoever handles
    // menuAboutToShow finds the items already rebuilt.
    connect(m_pMenu, &QMenu::aboutToShow, this, &TrayIcon::menuAboutToShow);
    RebuildMenu();
    m_pLook = new QTimer(this);
    m_pLook->setSingleShot(true);
    connect(m_pLook, &QTimer::timeout, this, &TrayIcon::Look);
    // A signal sent from here comes before the creator can connect to this object; Icon() tells it
    // whether the icon was made at once.
    ShowIcon();
}

void TrayIcon::RebuildMenu()
{
    // Deletes the actions the menu owns, so no pointer to an item may be kept across a rebuild.
    m_pMenu->clear();
    for (const TrayItem& item : kTrayItems) {
        QAction* action = m_pMenu->addAction(m_texts[item.text]);
        action->setData(item.command);
        connect(action, &QAction::triggered, this, item.request);
    }
    // After the five commands of old: the statistics window, then the pause and Quit.
    QAction* statistics = m_pMenu->addAction(m_texts[UiText::Statistics]);
    statistics->setData(ID_STATISTICS);
    connect(statistics, &QAction::triggered, this, &TrayIcon::statisticsRequested);
    AddPauseAndQuit();
}

void TrayIcon::AddPauseAndQuit()
{
    m_pMenu->addSeparator();
    QAction* askNow = m_pMenu->addAction(m_texts[UiText::AskNowCommand]);
    askNow->setData(ID_ASK_NOW);
    connect(askNow, &QAction::triggered, this, &TrayIcon::askNowRequested);
    // The menu's clear() leaves a submenu in place; the old one goes once the event that may be
    // running one of its items is over.
    if (m_pPauseMenu)
        m_pPauseMenu->deleteLater();
    QMenu* pause = m_pMenu->addMenu(m_texts[UiText::PauseMenu]);
    m_pPauseMenu = pause;
    if (!m_strPause.isEmpty()) {
        pause->addAction(m_strPause)->setEnabled(false);
        pause->addSeparator();
    }
    const TrayItem pauseItems[] = {
        { ID_PAUSE_HOUR, UiText::PauseOneHour, &TrayIcon::pauseOneHourRequested },
        { ID_PAUSE_MORNING, UiText::PauseUntilMorning, &TrayIcon::pauseUntilMorningRequested },
        { ID_RESUME, UiText::ResumeReminders, &TrayIcon::resumeRequested },
    };
    for (const TrayItem& item : pauseItems) {
        QAction* action = pause->addAction(m_texts[item.text]);
        action->setData(item.command);
        connect(action, &QAction::triggered, this, item.request);
    }
    // Resume must stay the last entry of pauseItems, since it is found here by its position.
    pause->actions().last()->setEnabled(!m_strPause.isEmpty());
    QAction* quit = m_pMenu->addAction(m_texts[UiText::QuitCommand]);
    quit->setData(ID_QUIT);
    connect(quit, &QAction::triggered, this, &TrayIcon::quitRequested);
}

// Both functions must be callable: UpdatePause tests only the end before it calls the two. Called
// again, it replaces them and keeps the one timer, so no second connection arises.
void TrayIcon::FollowPause(std::function<QDateTime()> now, std::function<QDateTime()> end)
{
    m_pauseNow = std::move(now);
    m_pauseEnd = std::move(end);
    if (!m_pPauseTimer) {
        m_pPauseTimer = new QTimer(this);
        m_pPauseTimer->setSingleShot(true);
        connect(m_pPauseTimer, &QTimer::timeout, this, &TrayIcon::UpdatePause);
    }
    UpdatePause();
}

void TrayIcon::UpdatePause()
{
    if (!m_pauseEnd)
        return;
    const QDateTime now = m_pauseNow();
    const QDateTime end = m_pauseEnd();
    if (!end.isValid()) {
        m_pPauseTimer->stop();
        SetPauseText(QString());
        return;
    }
    SetPauseText(PausedUntilText(end, now, m_texts[UiText::PausedUntil], m_texts[UiText::PauseEndTomorrow]));
    // One millisecond past the end, so the pause is over when the timer fires. An end 5 s away
    // asks for 5001 ms; one 3 s ago gives -2999, raised to 1. The upper bound makes long pauses be
    // looked at in between and keeps the value within int for the cast.
    m_pPauseTimer->start(static_cast<int>(std::clamp<qint64>(now.msecsTo(end) + 1, 1, ReminderGate::kLongestWaitMs)));
}

void TrayIcon::SetPauseText(const QString& text)
{
    // UpdatePause comes here at every tick; an unchanged line must neither rebuild the menu nor
    // send the signal.
    if (text == m_strPause)
        return;
    m_strPause = text;
    if (m_pIcon)
        m_pIcon->setToolTip(ToolTip());
    // A menu exported to the desktop may show without asking first.
    RebuildMenu();
    emit pauseTextChanged(m_strPause);
}

void TrayIcon::SetTodayText(const QString& text)
{
    if (text == m_strToday)
        return;
    m_strToday = text;
    if (m_pIcon)
        m_pIcon->setToolTip(ToolTip());
}

QString TrayIcon::ToolTip() const
{
    QString tip = QStringLiteral("Lexicoach");
    for (const QString* line : { &m_strToday, &m_strPause }) {
        if (!line->isEmpty())
            tip += u'\n' + *line;
    }
    return tip;
}

void TrayIcon::ShowIcon()
{
    const Looks& looks = LookTimes();
    if (!TrayAvailable()) {
        // Counts failed looks only. With the default times, looks 1 to 59 are each followed by 2
        // s; the 60th sends trayNotFound and goes over to 5 s. The test for equality keeps later
        // looks from sending it again.
        ++m_nLooks;
        if (m_nLooks == looks.firstLooks)
            emit trayNotFound();
        m_pLook->start(m_nLooks < looks.firstLooks ? looks.firstIntervalMs : looks.laterIntervalMs);
        return;
    }
    m_pIcon = new QSystemTrayIcon(m_icon, this);
    m_pIcon->setToolTip(ToolTip());
    // The right click opens the menu; every other click does nothing.
    m_pIcon->setContextMenu(m_pMenu);
    m_pIcon->show();
    // From now on the timer watches for the tray's going instead of its coming.
    m_pLook->start(looks.laterIntervalMs);
    emit trayFound();
}

bool TrayIcon::StillLooking() const
{
    return !m_pIcon && m_nLooks < LookTimes().firstLooks;
}

void TrayIcon::Look()
{
    if (!m_pIcon) {
        ShowIcon();
        return;
    }
    if (TrayAvailable()) {
        m_pLook->start(LookTimes().laterIntervalMs);
        return;
    }
    // The panel went (a crash, an extension switched off): the icon goes with it and is made anew
    // when a tray is back; until then the program's windows are reached otherwise.
    delete m_pIcon;
    // Cleared before trayLost is sent, so that listeners see no icon and the next Look goes to
    // ShowIcon.
    m_pIcon = nullptr;
    // Counts the first looks as over. If the tray was there at the first look, m_nLooks goes from
    // 0 to 60 by default, and the next failed look makes it 61: no trayNotFound, 5 s waits, and
    // StillLooking stays false.
    m_nLooks = std::max(m_nLooks, LookTimes().firstLooks);
    m_pLook->start(LookTimes().laterIntervalMs);
    emit trayLost();
}
