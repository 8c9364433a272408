// Stands in for kvtx32's KvtGetAdjustment, which the programs link.
#include "board_stub.h"

#include <kvtx32.h>

#include <atomic>

namespace {

std::atomic<DWORD> g_videoStandard{1};
std::atomic<DWORD> g_dropFrame{0};

}  // namespace

void enginetest::SetBoardAdjustments(DWORD videoStandard, DWORD dropFrame)
{
    g_videoStandard = videoStandard;
    g_dropFrame = dropFrame;
}

extern "C" DWORD WINAPI KvtGetAdjustment(DWORD id)
{
    switch (id & 0xFFFF) {
    case 1: return g_videoStandard;
    case 4: return g_dropFrame;
    default: return 0;
    }
}
