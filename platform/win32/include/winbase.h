// The kernel functions of the layer: files, synchronisation, processes and threads, memory,
// modules, the system's information and the profile functions.
#pragma once

#include <win32/types.h>
#include <win32/winerror.h>
#include <win32/handleapi.h>
#include <win32/debugapi.h>
#include <win32/fileapi.h>
#include <win32/errmsg.h>
#include <win32/profile.h>
#include <win32/sysinfoapi.h>
#include <win32/synchapi.h>
#include <win32/processthreadsapi.h>
#include <win32/memoryapi.h>
#include <win32/libloaderapi.h>
#include <win32/ioapi.h>
