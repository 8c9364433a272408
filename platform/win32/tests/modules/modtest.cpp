// The test module: an export of every kind and an entry point that records its calls.
#include "journal.h"

#include <win32x/exports.h>

extern "C" BOOL DepAttached();

namespace {

HINSTANCE g_instance = nullptr;

int ModTestAdd(int a, int b)
{
    return a + b;
}

int WINAPI ModTestCall(int a, int b, int c)
{
    return a * 100 + b * 10 + c;
}

int ModTestSeven()
{
    return 7;
}

int ModTestNine()
{
    return 9;
}

HINSTANCE ModTestInstance()
{
    return g_instance;
}

}  // namespace

// Visible to the dynamic loader but not in the table; the test programs call it so that they
// really link the library.
extern "C" int ModTestUnlisted()
{
    return 0;
}

// A data export: a table of entry points, as export libraries hand theirs over.
extern "C" const void* const ModTestProcs[2] = {reinterpret_cast<const void*>(&ModTestAdd),
                                                 reinterpret_cast<const void*>(&ModTestSeven)};

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    JournalEntry("ModTest", reason);
    if (reason == DLL_PROCESS_ATTACH) {
        // The library it links is initialised first.
        if (!DepAttached())
            JournalAdd("ModTest attach before ModDep");
        if (AttachShouldFail("ModTest"))
            return FALSE;
        g_instance = instance;
    }
    return TRUE;
}

TAVIK_MODULE("ModTest.dll", DllMain);
TAVIK_EXPORT(ModTestAdd);
TAVIK_EXPORT_AS("_ModTestCall@12", ModTestCall);
TAVIK_EXPORT_ORDINAL(7, "ModTestSeven", ModTestSeven);
TAVIK_EXPORT_NONAME(9, ModTestNine);
TAVIK_EXPORT(ModTestProcs);
TAVIK_EXPORT(ModTestInstance);
