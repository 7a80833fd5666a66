/*
 * Text asked for on the command line is printed before any application object is built.
 */
#include "app/CLexibellApp.h"

#include <cstdio>

int main(int argc, char* argv[])
{
    if (const auto printed = CLexibellApp::PrintedWithoutDisplay(argc, argv)) {
        std::fputs(printed->toLocal8Bit().constData(), stdout);
        return 0;
    }
    CLexibellApp app(argc, argv);
    app.InitInstance();
    return app.ExitStatus();
}
