#include "TrayIcon.h"

#include "resource.h"
#include "settings/Language.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace {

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

} // namespace

void TrayIcon::SetTrayAvailableForTesting(std::function<bool()> available)
{
    TestAnswer() = std::move(available);
}

TrayIcon::TrayIcon(const CTextTable& texts, const QIcon& icon, QWidget* window)
    : QObject(window)
    , m_texts(texts)
    , m_icon(icon)
    , m_pMenu(new QMenu(window))
{
    // The menu exists even without a tray, so its texts can be checked anywhere.
    connect(m_pMenu, &QMenu::aboutToShow, this, &TrayIcon::RebuildMenu);
    RebuildMenu();
    ShowIcon();
}

void TrayIcon::RebuildMenu()
{
    m_pMenu->clear();
    for (const TrayItem& item : kTrayItems) {
        QAction* action = m_pMenu->addAction(m_texts[item.text]);
        action->setData(item.command);
        connect(action, &QAction::triggered, this, item.request);
    }
    // After the five commands of old: the statistics window.
    QAction* statistics = m_pMenu->addAction(m_texts[UiText::Statistics]);
    statistics->setData(ID_STATISTICS);
    connect(statistics, &QAction::triggered, this, &TrayIcon::statisticsRequested);
}

void TrayIcon::ShowIcon()
{
    if (!TrayAvailable()) {
        constexpr int kLooks = 60;
        constexpr int kLookIntervalMs = 2000;
        if (++m_nLooks < kLooks)
            QTimer::singleShot(kLookIntervalMs, this, &TrayIcon::ShowIcon);
        return;
    }
    m_pIcon = new QSystemTrayIcon(m_icon, this);
    m_pIcon->setToolTip(QStringLiteral("Lexicoach"));
    m_pIcon->setContextMenu(m_pMenu);
    m_pIcon->show();
}
