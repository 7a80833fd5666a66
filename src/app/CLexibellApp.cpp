#include "CLexibellApp.h"

CLexibellApp::CLexibellApp(int& argc, char** argv)
    : QApplication(argc, argv)
{
    setQuitOnLastWindowClosed(false);
}

bool CLexibellApp::InitInstance()
{
    return false;
}
