// Layer-internal, shared with the other platform layers: threads of the layer.
#pragma once

#include <win32/types.h>

namespace win32::detail {

// Registers hooks that every thread started by CreateThread runs: attach on the new thread before
// its start routine, detach on the same thread after the routine returned or called ExitThread
// (detach hooks run in the reverse order of registration). Hooks registered while a thread runs
// apply to threads started later. Either pointer may be null.
WIN32_CXXAPI void AddThreadHooks(void (*attach)(), void (*detach)());

// The Linux thread id of the caller (GetCurrentThreadId).
WIN32_CXXAPI DWORD CurrentThreadId();

}  // namespace win32::detail
