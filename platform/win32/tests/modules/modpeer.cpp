// A second library that links ModDep: ModDep must stay while either of them is loaded.
#include "journal.h"

#include <win32x/exports.h>

namespace {
// Its detach at exit must come while its statics still stand.
struct PeerStatics {
    ~PeerStatics() { JournalAdd("ModPeer statics end"); }
} g_statics;
}  // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    JournalEntry("ModPeer", reason);
    return TRUE;
}

extern "C" BOOL DepAttached();

TAVIK_MODULE("ModPeer.dll", DllMain);
TAVIK_EXPORT(DepAttached);
