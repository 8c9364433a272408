/*
 * Answers the calling thread's id and this process's id, the latter read once.
 */
#include "waits.h"

#include <win32x/threads.h>

#include <unistd.h>

namespace win32::user {

DWORD ThreadId()
{
    return win32::detail::CurrentThreadId();
}

DWORD ProcessId()
{
    static const DWORD pid = static_cast<DWORD>(::getpid());
    return pid;
}

}  // namespace win32::user
