// A library that others link: its attach must come before theirs and its detach after.
#include "journal.h"

#include <win32x/exports.h>

namespace {
bool g_attached = false;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    JournalEntry("ModDep", reason);
    if (reason == DLL_PROCESS_ATTACH && AttachShouldFail("ModDep"))
        return FALSE;
    if (reason == DLL_PROCESS_ATTACH || reason == DLL_PROCESS_DETACH)
        g_attached = reason == DLL_PROCESS_ATTACH;
    return TRUE;
}

extern "C" BOOL DepAttached()
{
    return g_attached;
}

TAVIK_MODULE("ModDep.drv", DllMain);
TAVIK_EXPORT(DepAttached);
