// A program of the suite as the interlock sees it: it takes the start-up flag of a test's block
// and then either dies holding it ("die") or holds it until the test lets it go ("hold").
#include "StartupInterlock.h"

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    HANDLE map = ::CreateFileMappingA(INVALID_HANDLE_VALUE, NULL, PAGE_READWRITE, 0, sizeof(SharedStateBlock),
                                      "Tavik.Test.StartupBlock");
    auto* block = static_cast<SharedStateBlock*>(::MapViewOfFile(map, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    HANDLE held = ::CreateEventA(NULL, TRUE, FALSE, "Tavik.Test.StartupHeld");
    HANDLE release = ::CreateEventA(NULL, TRUE, FALSE, "Tavik.Test.StartupRelease");
    if (block == NULL || held == NULL || release == NULL)
        return 3;
    BOOL got = CStartupInterlock::Begin(block);
    ::SetEvent(held);
    if (!got)
        return 1;
    if (std::strcmp(argv[1], "die") == 0)
        std::_Exit(0);  // no clean-up: the flag stays set, the mutex is abandoned
    ::WaitForSingleObject(release, INFINITE);
    CStartupInterlock::End(block);
    return 0;
}
