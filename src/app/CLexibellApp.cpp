#include "CLexibellApp.h"

#include "AppIcon.h"
#include "CLexibellDlg.h"
#include "Version.h"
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
    CLexibellDlg dlg(m_strTexts);
    // The reminder window hides and shows all the time, and hiding a dialog ends its own modal
    // loop; so the window is created and the application's event loop is its run.
    dlg.Create();
    if (!dlg.isVisible())
        dlg.show();
    exec();
    return false;
}
