// A stand-in for the configuration library's splash exports (ordinals 11 and 12) that writes
// each call to <root>/splash.log.
#include <windows.h>
#include <win32x/exports.h>
#include <win32x/machine.h>

#include <fstream>

namespace {

// Not a real window, only a marker value that create hands out and destroy compares with.
constexpr uintptr_t kSplash = 0x1234;

void Journal(const char* what, HWND window)
{
    // The file is opened to append and closed on each call, so earlier lines stay; the handle
    // prints in decimal, "create 4660".
    std::ofstream(win32::detail::MachineRoot() + "/splash.log", std::ios::app)
        << what << ' ' << reinterpret_cast<uintptr_t>(window) << '\n';
}

HWND WINAPI KVTConfigCreateSplash()
{
    HWND window = reinterpret_cast<HWND>(kSplash);
    Journal("create", window);
    return window;
}

BOOL WINAPI KVTConfigDestroySplash(HWND window)
{
    // Logged before the comparison, so a wrong or null handle also leaves its line and then
    // returns FALSE.
    Journal("destroy", window);
    return reinterpret_cast<uintptr_t>(window) == kSplash;
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}

TAVIK_MODULE("boardset.dll", DllMain);
TAVIK_EXPORT_ORDINAL(11, "KVTConfigCreateSplash", KVTConfigCreateSplash);
TAVIK_EXPORT_ORDINAL(12, "KVTConfigDestroySplash", KVTConfigDestroySplash);
