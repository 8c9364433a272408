// Another program on the board, as the editor's tests need one: it opens the board, prints what
// the shared state block holds and the driver's callback window, and closes the board again.
#include "StartupInterlock.h"

#include <SharedStateBlock.h>
#include <peeropen.h>
#include <kvtx32.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// With "die-starting" it takes the start-up flag and dies holding it, as a program that crashed
// while starting. With "deck", "audio", "clipboard" or "requests" it prints the deck's state
// byte and timecode, the board's audio settings, the clip clipboard or the edit requests in
// use; "set-adjustment N V" sets a driver adjustment; "/335 F" takes the last edit request as a
// partner program does; "return ..." sends points back as one does.
int main(int argc, char** argv)
{
    if (!drivertest::OpenBoardTryingAgain()) {
        std::printf("no board\n");
        return 1;
    }
    auto* c = static_cast<CommonMemory*>(::KvtGetCommonMem());
    if (argc > 1 && std::strcmp(argv[1], "die-starting") == 0) {
        if (!CStartupInterlock::Begin(&c->block))
            return 1;
        std::_Exit(0);
    }
    const char* what = argc > 1 ? argv[1] : "";
    if (std::strcmp(what, "deck") == 0) {
        const auto* dvmill = static_cast<const unsigned char*>(::GetDvmillAddress());
        std::printf("deck=%d timecode=%u\n", dvmill != nullptr ? dvmill[590] : -1,
                    static_cast<unsigned>(::KvtGetTimecodeNoWait()));
    } else if (std::strcmp(what, "audio") == 0) {
        std::printf("mix=%u rate=%u bits=%u adj7=%u adj8=%u\n", static_cast<unsigned>(::KvtGetAudioMix()),
                    static_cast<unsigned>(::KvtGetSamplingRate()), static_cast<unsigned>(::KvtGetSamplingBits()),
                    static_cast<unsigned>(::KvtGetAdjustment(7)), static_cast<unsigned>(::KvtGetAdjustment(8)));
    } else if (std::strcmp(what, "clipboard") == 0) {
        char path[sharedstate::kPathBytes];
        std::memcpy(path, c->block.clipboardPath, sizeof path);
        path[sizeof path - 1] = 0;
        std::printf("in=%d out=%d path=%s\n", static_cast<int>(c->block.clipboardIn),
                    static_cast<int>(c->block.clipboardOut), path);
    } else if (std::strcmp(what, "requests") == 0) {
        std::printf("last=%d\n", static_cast<int>(std::atomic_ref<int32_t>(c->block.lastRequest).load()));
        for (int i = 0; i < sharedstate::kEditRequests; ++i) {
            EditRequest& r = c->block.requests[i];
            const int32_t state = std::atomic_ref<int32_t>(r.state).load();
            if (state == sharedstate::kRequestFree)
                continue;
            char path[sharedstate::kPathBytes];
            std::memcpy(path, r.file, sizeof path);
            path[sizeof path - 1] = 0;
            std::printf("%d state=%d kind=%d key=%d in=%d out=%d done=%d file=%s\n", i, static_cast<int>(state),
                        static_cast<int>(r.kind), static_cast<int>(r.key), static_cast<int>(r.in),
                        static_cast<int>(r.out), static_cast<int>(r.done), path);
        }
    } else if (std::strcmp(what, "/335") == 0) {
        // Standing in for a partner program started for an external edit: it takes the last
        // request as a program with the window 0x7777 would.
        const int32_t last = std::atomic_ref<int32_t>(c->block.lastRequest).load();
        if (last >= 0 && last < sharedstate::kEditRequests)
            std::atomic_ref<int32_t>(c->block.requests[last].state).store(0x7777);
    } else if (std::strcmp(what, "return") == 0 && argc > 6) {
        // A partner program sending edited points back: "return KIND KEY IN OUT FILE" fills the
        // first free entry for the editor as taken by the window 0x7777, with done set, and
        // posts the editor the news.
        const uint32_t editor = std::atomic_ref<uint32_t>(c->block.editorWindow).load();
        for (int i = 0; i < sharedstate::kEditRequests; ++i) {
            EditRequest& r = c->block.requests[i];
            if (std::atomic_ref<int32_t>(r.state).load() != sharedstate::kRequestFree)
                continue;
            r.owner = editor;
            r.kind = std::atoi(argv[2]);
            r.key = std::atoi(argv[3]);
            r.in = std::atoi(argv[4]);
            r.out = std::atoi(argv[5]);
            std::snprintf(r.file, sizeof r.file, "%s", argv[6]);
            std::atomic_ref<int32_t>(r.done).store(1);
            std::atomic_ref<int32_t>(r.state).store(0x7777);
            ::PostMessageA(reinterpret_cast<HWND>(static_cast<uintptr_t>(editor)), WM_COMMAND, 32765, 0);
            break;
        }
    } else if (std::strcmp(what, "set-adjustment") == 0 && argc > 3) {
        ::KvtSetAdjustment(static_cast<DWORD>(std::atoi(argv[2])), static_cast<DWORD>(std::atoi(argv[3])));
    } else {
    std::printf("window=%u starting=%d users=%d released=%d callback=%u\n",
                std::atomic_ref<uint32_t>(c->block.editorWindow).load(),
                std::atomic_ref<int32_t>(c->block.startingUp).load(), std::atomic_ref<int32_t>(c->useCount).load(),
                std::atomic_ref<int32_t>(c->boardReleased).load(),
                static_cast<unsigned>(reinterpret_cast<uintptr_t>(::GetCallbackWindowHandle())));
    }
    ::VPClose();
    return 0;
}
