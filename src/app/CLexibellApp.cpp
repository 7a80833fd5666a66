#include "CLexibellApp.h"

#include "AppIcon.h"
#include "AskNowChannel.h"
#include "CLexibellDlg.h"
#include "ProgramReminder.h"
#include "Version.h"
#include "platform/ProgramFolder.h"
#include "platform/Termination.h"

#include <QEvent>

CLexibellApp::CLexibellApp(int& argc, char** argv)
    : QApplication(argc, argv)
{
    setApplicationName(QString::fromLatin1(kAppName));
    setApplicationVersion(QString::fromLatin1(kAppVersion));
    setWindowIcon(AppIcon());
    // The program lives in the tray: hiding its last window does not end it.
    setQuitOnLastWindowClosed(false);
    // Ended from outside (at logout, or by a signal), the program still closes the word file, which
    // leaves no write-ahead log beside it.
    platform::QuitOnTerminationSignals(this);
}

bool CLexibellApp::event(QEvent* event)
{
    // A quit request comes from outside (the tray's Quit calls exit itself): the session ending
    // (its manager's "die") or the platform. Qt would first ask every window to close, and the
    // reminder window refuses, so the request would be dropped and the session kept waiting; the
    // program ends at once instead, as it does on a signal.
    if (event->type() == QEvent::Quit) {
        exit(0);
        return true;
    }
    return QApplication::event(event);
}

bool CLexibellApp::InitInstance()
{
    // `lexibell --ask-now` hands its request to the program already running for this data folder
    // and ends; where none runs, this program starts and asks at once. Plain `lexibell` starts as it
    // always did, also beside a running copy, which then goes on serving the requests.
    const bool askNow = AsksNow(arguments());
    AskNowChannel channel(AskNowChannel::SocketPath(platform::ProgramFolder()));
    if (channel.Open(askNow) == AskNowChannel::Role::Handed)
        return false;

    // The long-lived objects of the run: the settings in memory and the reminder's running, and the
    // window that shows it, which goes first.
    ProgramReminder program;
    CLexibellDlg dlg(m_strTexts, program.m_reminder);
    connect(&channel, &AskNowChannel::askNowRequested, &dlg, &CLexibellDlg::AskNow);
    // The reminder window hides and shows all the time, and hiding a dialog ends its own modal
    // loop; so the window is created and the application's event loop is its run.
    dlg.Create();
    if (askNow)
        dlg.AskNow();
    if (!dlg.isVisible())
        dlg.show();
    exec();
    return false;
}
