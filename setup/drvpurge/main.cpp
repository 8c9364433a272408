// drvpurge: removes what an installation of the board's drivers left on a Windows 9x system.
#include <windows.h>
#include <win32x/exports.h>
#include <win32x/shared.h>

#include "Purge.h"

TAVIK_MODULE("drvpurge.exe");

namespace {

// The data section that every running instance shares: the one-instance flag in bit 0.
struct SharedData {
    std::atomic<uint32_t> instance{0};
};
static_assert(sizeof(SharedData) == 4);

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    static const uint32_t image = 0;
    void* section = win32::detail::AttachSharedSection("drvpurge.exe", &image, sizeof image, nullptr);
    if (!section)
        return 0;
    // The flag stays set while any instance runs: nothing clears it, and the section goes with
    // the last instance.
    int result = drvpurge::RunPurge(*static_cast<std::atomic<uint32_t>*>(section));
    win32::detail::DetachSharedSection("drvpurge.exe", section);
    return result;
}
