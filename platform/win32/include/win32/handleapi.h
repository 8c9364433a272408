// Handles of kernel objects: one process-local table for files, events, mutexes, threads ...
#pragma once

#include <win32/types.h>

#define DUPLICATE_CLOSE_SOURCE 0x00000001
#define DUPLICATE_SAME_ACCESS 0x00000002

WIN32_API BOOL WINAPI CloseHandle(HANDLE hObject);
