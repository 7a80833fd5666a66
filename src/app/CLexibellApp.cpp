#include "CLexibellApp.h"

#include "AppIcon.h"
#include "CLexibellDlg.h"
#include "Version.h"

CLexibellApp::CLexibellApp(int& argc, char** argv)
    : QApplication(argc, argv)
{
    setApplicationName(QString::fromLatin1(kAppName));
    setApplicationVersion(QString::fromLatin1(kAppVersion));
    setWindowIcon(AppIcon());
    // The program lives in the tray: hiding its last window does not end it.
    setQuitOnLastWindowClosed(false);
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
