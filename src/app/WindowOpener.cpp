/*
 * Each window is made on the heap with the reminder window as parent and shown without blocking,
 * so these methods return while it is still open. What a window needs later reaches it through
 * callbacks that refer to the reminder window. Only the statistics window is remembered, through a
 * pointer that turns null when it is destroyed.
 */
#include "WindowOpener.h"

#include "CAboutDlg.h"
#include "CLexibellDlg.h"
#include "platform/ProgramFolder.h"
#include "platform/ShellOpen.h"
#include "resource.h"
#include "settings/CPropertiesDlg.h"
#include "store/Random.h"
#include "trainer/CPlayDlg.h"

#include <QFileInfo>

WindowOpener::WindowOpener(CLexibellDlg& window)
    : m_window(window)
{
}

void WindowOpener::OpenTrainer()
{
    // Nothing here starts the timer again.
    m_window.StopReminderTimer();
    // The trainer releases itself when it closes.
    auto* trainer = new CPlayDlg(&m_window);
    trainer->Create();
    trainer->show();
}

void WindowOpener::OpenSettings()
{
    // Modal to the reminder window, finished without a nested event loop.
    auto* settings = new CPropertiesDlg(m_window.Texts(), m_window.Settings(), &m_window);
    settings->SetFurtherSettingsGroups(FurtherSettingsGroups(m_window.m_db));
    settings->setAttribute(Qt::WA_DeleteOnClose);
    // With the reminder window as context, the connection ends with it, so the captured reference
    // is not used afterwards.
    QObject::connect(settings, &QDialog::finished, &m_window, [&window = m_window](int result) {
        if (result == IDOK)
            window.ApplySettings();
    });
    settings->Create();
    settings->setWindowModality(Qt::WindowModal);
    settings->show();
}

void WindowOpener::OpenHelp()
{
    // The chm file is preferred where it exists; otherwise the HTML page is opened.
    const QString chm = platform::ProgramFilePath(QStringLiteral("help.chm"));
    platform::ShellOpen(QFileInfo::exists(chm) ? chm : platform::ProgramFilePath(QStringLiteral("help.html")));
}

void WindowOpener::OpenAbout(bool modal)
{
    auto* about = new CAboutDlg(m_window.Texts(), &m_window);
    about->setAttribute(Qt::WA_DeleteOnClose);
    about->Create();
    // Modal to the reminder window without a nested event loop.
    if (modal)
        about->setWindowModality(Qt::WindowModal);
    about->show();
}

void WindowOpener::OpenStatistics()
{
    // One window: asked for again, it shows the figures of this moment.
    if (m_pStatistics) {
        m_pStatistics->Refresh();
    } else {
        CLexibellDlg& window = m_window;
        m_pStatistics = new StatisticsDlg(
            window.Texts(),
            [&window](std::optional<qint64> list) {
                // Clock, learning mode and limit are read at each call, not when the window is
                // made.
                return stats::GatherStatistics(
                    window.m_db, { lexrand::Now(), window.Record().m_nLearningMode, window.m_nNotShow }, list);
            },
            [&window] { return ListNames(window.m_db); }, &window);
    }
    m_pStatistics->show();
    // Brings a window that was already open to the front.
    m_pStatistics->raise();
    m_pStatistics->activateWindow();
}
