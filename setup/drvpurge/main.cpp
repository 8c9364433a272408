// drvpurge: removes what an installation of the board's drivers left on a Windows 9x system.
#include <windows.h>
#include <win32x/exports.h>

#include "Purge.h"

TAVIK_MODULE("drvpurge.exe");

namespace {

// The data section that every running instance shares: the one-instance flag in bit 0.
struct SharedData {
    std::atomic<uint32_t> instance{0};
};
static_assert(sizeof(SharedData) == 4);

TAVIK_SHARED_SECTION(SharedData, g_shared);

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    // The flag stays set while any instance runs: nothing clears it, and the section goes with
    // the last instance.
    return drvpurge::RunPurge(g_shared->instance);
}
