// Stands in for kvtx32's KvtGetAdjustment, which the programs link.
#include "board_stub.h"

#include <kvtx32.h>

#include <atomic>

namespace {

std::atomic<DWORD> g_videoStandard{1};
std::atomic<DWORD> g_dropFrame{0};
std::atomic<LONG> g_others[64];

}  // namespace

void enginetest::SetBoardAdjustments(DWORD videoStandard, DWORD dropFrame)
{
    g_videoStandard = videoStandard;
    g_dropFrame = dropFrame;
}

void enginetest::SetBoardAdjustment(DWORD id, LONG value)
{
    if (id < 64)
        g_others[id] = value;
}

// Only the low 16 bits of the id pick the adjustment, and 1 and 4 are answered from their own
// variables, whatever SetBoardAdjustment has stored under those ids.
extern "C" DWORD WINAPI KvtGetAdjustment(DWORD id)
{
    switch (id & 0xFFFF) {
    case 1: return g_videoStandard;
    case 4: return g_dropFrame;
    // A negative value comes back as its low 16 bits, so -1 reads as 65535.
    default: return (id & 0xFFFF) < 64 ? static_cast<DWORD>(g_others[id & 0xFFFF].load()) & 0xFFFF : 0;
    }
}
