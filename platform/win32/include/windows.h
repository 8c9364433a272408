// The Win32-like API of the platform layer. Each group of functions has its own header under
// win32/; this header gathers them.
#pragma once

#include <win32/types.h>
#include <win32/winerror.h>
#include <win32/handleapi.h>
#include <win32/debugapi.h>

#include <win32/fileapi.h>
#include <win32/errmsg.h>
#include <win32/crt.h>
#include <win32/profile.h>
#include <win32/winreg.h>
#include <win32/sysinfoapi.h>
#include <win32/synchapi.h>
#include <win32/processthreadsapi.h>
#include <win32/memoryapi.h>
#include <win32/timeapi.h>
#include <win32/libloaderapi.h>
#include <win32/ioapi.h>
#include <win32/commapi.h>
#include <win32/wingdi.h>
#include <win32/drawdib.h>
#include <win32/shellapi.h>
#include <win32/winuser.h>
#include <win32/securitybaseapi.h>
