#include "CLexibellApp.h"

#include "AppIcon.h"
#include "AskNowChannel.h"
#include "CLexibellDlg.h"
#include "DesktopReach.h"
#include "LaunchRequest.h"
#include "ProgramReminder.h"
#include "Version.h"
#include "platform/ProgramFolder.h"
#include "platform/Termination.h"

#include <QEvent>

#include <cstdio>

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

std::optional<QString> CLexibellApp::PrintedWithoutDisplay(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // Qt's own options are still among them; --help and --version win whatever else is there.
    const LaunchParse parse = ParseLaunchArguments(arguments);
    if (parse.outcome == LaunchParse::Outcome::Print)
        return parse.output;
    return std::nullopt;
}

bool CLexibellApp::InitInstance()
{
    const LaunchParse parse = ParseLaunchArguments(arguments());
    switch (parse.outcome) {
    case LaunchParse::Outcome::Print:
        std::fputs(parse.output.toLocal8Bit().constData(), stdout);
        return false;
    case LaunchParse::Outcome::Refuse:
        std::fputs(parse.error.toLocal8Bit().constData(), stderr);
        m_nExitStatus = parse.exitStatus;
        return false;
    case LaunchParse::Outcome::Run:
        break;
    }

    // One program per data folder: a start beside the one running hands its request over (a plain
    // start: show the home window) and ends before any window or the word file is touched. Where
    // none runs, or the one running does not answer, this program starts and carries it out.
    AskNowChannel channel(AskNowChannel::SocketPath(platform::ProgramFolder()));
    if (channel.Open(parse.request) == AskNowChannel::Role::Handed)
        return false;

    // The long-lived objects of the run: the settings in memory and the reminder's running, and the
    // window that shows it, which goes first.
    ProgramReminder program;
    CLexibellDlg dlg(m_strTexts, program.m_reminder);
    connect(&channel, &AskNowChannel::requested, dlg.Reach(), &DesktopReach::Launch);
    // The reminder window hides and shows all the time, and hiding a dialog ends its own modal
    // loop; so the window is created and the application's event loop is its run.
    dlg.Create();
    dlg.Reach()->FollowTray(parse.request.kind == LaunchRequest::Kind::Autostart);
    dlg.Reach()->Launch(parse.request);
    if (!dlg.isVisible())
        dlg.show();
    exec();
    return false;
}
