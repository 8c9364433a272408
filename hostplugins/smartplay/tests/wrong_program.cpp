// A program that must never be started by the plug-in: it stands beside the player's folder
// under the folder name's first word, and leaves a mark (C:\wrong-program) when it runs.
#include <windows.h>

int main()
{
    HANDLE mark = CreateFileA("C:\\wrong-program", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (mark != INVALID_HANDLE_VALUE)
        CloseHandle(mark);
    return 1;
}
