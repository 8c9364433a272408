// main() of a program written to WinMain.
#include "programstart.h"

#include <windows.h>

#ifndef SW_SHOWDEFAULT
#  define SW_SHOWDEFAULT 10
#endif

int main()
{
    // WinMain gets the command line without the program name, as the layer started the program
    // with it (the exact command line given to CreateProcess).
    LPSTR commandLine = const_cast<LPSTR>(win32::detail::SkipProgramName(GetCommandLineA()));
    return WinMain(GetModuleHandleA(nullptr), nullptr, commandLine, SW_SHOWDEFAULT);
}
