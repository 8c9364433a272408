// A library with two shared data sections: one made from an image of its own, one from a
// default-made record. Its entry point notes whether the sections were there when it ran.
#include <win32x/exports.h>

#include <cstdint>

namespace {

struct Counters {
    int32_t value;
    int32_t seenAtAttach;
};

const Counters& FirstImage()
{
    static const Counters image{40, 0};
    return image;
}

struct Flags {
    uint32_t word = 7;
};

TAVIK_SHARED_SECTION(Counters, g_counters, FirstImage);
TAVIK_SHARED_SECTION(Flags, g_flags);

bool g_sectionsAtAttach = false;

}  // namespace

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        g_sectionsAtAttach = g_counters.get() && g_flags.get();
        if (g_sectionsAtAttach)
            ++g_counters->seenAtAttach;
    }
    return TRUE;
}

extern "C" BOOL SectionsAtAttach()
{
    return g_sectionsAtAttach;
}

extern "C" int32_t BumpCounter()
{
    return ++g_counters->value;
}

extern "C" uint32_t FlagWord()
{
    return g_flags->word;
}

TAVIK_MODULE("ModShared.dll", DllMain);
TAVIK_EXPORT(SectionsAtAttach);
TAVIK_EXPORT(BumpCounter);
TAVIK_EXPORT(FlagWord);
