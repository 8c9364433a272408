// Input selection: the route word 0xC03C and the input channel 0xC038.
#include "board.h"

namespace kvtx {

BOOL SwitchRoute(uint32_t route)
{
    switch (route) {
    case 0:
    case 1:
    case 16:
    case 17:
    case 18:
        SetControl(kBoardRoute, route);
        SetControl(kInputChannel, route);
        break;
    case 32:
    case 48:
    case 49:
        SetControl(kBoardRoute, route);
        break;
    default:
        break;
    }
    return TRUE;
}

}  // namespace kvtx

using namespace kvtx;

extern "C" BOOL WINAPI KvtSetInputChannel(DWORD route)
{
    if (!HasBoard() || !LockBoard())
        return FALSE;
    SwitchRoute(route & 0xFFFF);
    UnlockBoard();
    StartInterruptThreadHere();
    return TRUE;
}
