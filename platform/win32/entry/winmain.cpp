// main() of a program written to WinMain.
#include "programstart.h"

#include <windows.h>
#include <win32x/windows.h>

int main(int argc, char** argv)
{
    // A program with a WinMain has windows on the desktop when its layer is there.
    static int s_argc = argc;
    win32::detail::StartWindowLayer(s_argc, argv, win32::detail::kDesktopWindowLayer);
    // WinMain gets the command line without the program name, as the layer started the program
    // with it (the exact command line given to CreateProcess).
    LPSTR commandLine = const_cast<LPSTR>(win32::detail::SkipProgramName(GetCommandLineA()));
    return WinMain(GetModuleHandleA(nullptr), nullptr, commandLine, SW_SHOWDEFAULT);
}
