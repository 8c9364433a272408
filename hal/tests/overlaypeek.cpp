// overlaypeek x y [x y ...]: the first byte of each pixel of the overlay surface, as another
// process of the machine sees it ("none" when no surface exists).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int)
{
    HMODULE dd = LoadLibraryA("kvtxdd.dll");
    if (!dd)
        return 2;
    auto pitchOf = reinterpret_cast<LONG(WINAPI*)(void)>(GetProcAddress(dd, "DDGetOverlayPitch"));
    auto addressOf = reinterpret_cast<void*(WINAPI*)(void)>(GetProcAddress(dd, "DDGetSurfaceLinearAddress"));
    if (!pitchOf || !addressOf)
        return 2;
    const LONG pitch = pitchOf();
    const auto* top = static_cast<const unsigned char*>(addressOf());
    if (!pitch || !top) {
        std::printf("none\n");
        return 1;
    }
    std::istringstream in(commandLine ? commandLine : "");
    long x = 0, y = 0;
    while (in >> x >> y)
        std::printf("%d ", top[y * pitch + x * 2]);
    std::printf("\n");
    FreeLibrary(dd);
    return 0;
}
