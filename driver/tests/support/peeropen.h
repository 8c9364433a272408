// Opening the board from a test's peer program, beside a program that holds it.
#pragma once

#include <kvtx32.h>
#include <windows.h>

namespace drivertest {

// An open waits only briefly for the board's mutex, which a program holds a moment at every
// interrupt and for each board operation: on a loaded machine that moment can outlast the wait,
// and the open fails without a word. A peer then tries again, as a program does that finds the
// board busy, for at most the given time.
inline BOOL OpenBoardTryingAgain(DWORD timeoutMs = 30000)
{
    const DWORD start = ::GetTickCount();
    for (;;) {
        if (::VPOpen(0))
            return TRUE;
        if (::GetTickCount() - start >= timeoutMs)
            return FALSE;
        ::Sleep(10);
    }
}

}  // namespace drivertest
