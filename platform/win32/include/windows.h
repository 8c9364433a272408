// The Win32-like API of the platform layer. Each group of functions has its own header under
// win32/; this header gathers all that exist.
#pragma once

#include <win32/types.h>
#include <win32/winerror.h>
#include <win32/handleapi.h>
#include <win32/debugapi.h>

#if __has_include(<win32/fileapi.h>)
#  include <win32/fileapi.h>
#endif
#if __has_include(<win32/errmsg.h>)
#  include <win32/errmsg.h>
#endif
#if __has_include(<win32/crt.h>)
#  include <win32/crt.h>
#endif
#if __has_include(<win32/profile.h>)
#  include <win32/profile.h>
#endif
#if __has_include(<win32/winreg.h>)
#  include <win32/winreg.h>
#endif
#if __has_include(<win32/sysinfoapi.h>)
#  include <win32/sysinfoapi.h>
#endif
#if __has_include(<win32/synchapi.h>)
#  include <win32/synchapi.h>
#endif
#if __has_include(<win32/processthreadsapi.h>)
#  include <win32/processthreadsapi.h>
#endif
#if __has_include(<win32/memoryapi.h>)
#  include <win32/memoryapi.h>
#endif
#if __has_include(<win32/timeapi.h>)
#  include <win32/timeapi.h>
#endif
#if __has_include(<win32/libloaderapi.h>)
#  include <win32/libloaderapi.h>
#endif
#if __has_include(<win32/ioapi.h>)
#  include <win32/ioapi.h>
#endif
#include <win32/commapi.h>
#if __has_include(<win32/wingdi.h>)
#  include <win32/wingdi.h>
#endif
#if __has_include(<win32/drawdib.h>)
#  include <win32/drawdib.h>
#endif
#if __has_include(<win32/shellapi.h>)
#  include <win32/shellapi.h>
#endif
#if __has_include(<win32/winuser.h>)
#  include <win32/winuser.h>
#endif
#if __has_include(<win32/securitybaseapi.h>)
#  include <win32/securitybaseapi.h>
#endif
