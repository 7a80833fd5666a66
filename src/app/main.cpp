/*
 * Builds the application object, runs InitInstance and exits with 0.
 */
#include "app/CLexibellApp.h"

int main(int argc, char* argv[])
{
    CLexibellApp app(argc, argv);
    app.InitInstance();
    return 0;
}
