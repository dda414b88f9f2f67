// QuillmarFileManager: start-up, the event loop and shut-down are qMain's;
// the program only chooses the windows.
#include "main-client-windows.h"
#include "startup-main.h"

int main(int argc, char** argv)
{
    return qMain(argc, argv, [] { return new MainClientWindows; });
}
