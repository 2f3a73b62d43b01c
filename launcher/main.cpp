// Entry point of SylvaformConsole.
#include "launcher/ConsoleLauncher.h"

int main(int argc, char** argv)
{
    return LauncherMain(argc, argv);
}
