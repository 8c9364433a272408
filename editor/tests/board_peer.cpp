// Another program on the board, as the editor's tests need one: it opens the board, prints what
// the shared state block holds and the driver's callback window, and closes the board again.
#include "StartupInterlock.h"

#include <SharedStateBlock.h>
#include <kvtx32.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// With "die-starting" it takes the start-up flag and dies holding it, as a program that crashed
// while starting.
int main(int argc, char** argv)
{
    if (!::VPOpen(0)) {
        std::printf("no board\n");
        return 1;
    }
    auto* c = static_cast<CommonMemory*>(::KvtGetCommonMem());
    if (argc > 1 && std::strcmp(argv[1], "die-starting") == 0) {
        if (!CStartupInterlock::Begin(&c->block))
            return 1;
        std::_Exit(0);
    }
    std::printf("window=%u starting=%d users=%d released=%d callback=%u\n",
                std::atomic_ref<uint32_t>(c->block.editorWindow).load(),
                std::atomic_ref<int32_t>(c->block.startingUp).load(), std::atomic_ref<int32_t>(c->useCount).load(),
                std::atomic_ref<int32_t>(c->boardReleased).load(),
                static_cast<unsigned>(reinterpret_cast<uintptr_t>(::GetCallbackWindowHandle())));
    ::VPClose();
    return 0;
}
