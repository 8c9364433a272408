// Another program on the board, as the capture program's tests need one: it opens the board,
// prints what the shared state block holds, and with an argument changes it first:
//   request <index> <path> <in> <out> [owner]
//                                       an edit request (and the block's request index)
//   points <index> <in> <out>           new in and out of a request, as the editor writes them
//   index <n>                           the block's request index alone
//   smart <position>                    the smart player's words as the plug-in leaves them
//   busy <0|1>                          the busy flag of a job of another program
//   hold                                takes the start-up flag and holds it until told
//   state <index>                       also prints the request's state word, in, out and done
//   set <key>=<n> ...                   as another program holding the board leaves it: users
//                                       (the use count), released, busy, input (its channel),
//                                       editor (the editor's main window)
// It also prints the deck's transport state and track number, and the clip sent back.
//   editor <log>                        instead, a main window standing in for the editor's:
//                                       prints "hwnd <handle>", adds a line to the log for each
//                                       32765 (lParam 0) it gets, ends when closed
#include "StartupInterlock.h"

#include <SharedStateBlock.h>
#include <peeropen.h>
#include <kvtx32.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char* g_log = nullptr;

LRESULT CALLBACK EditorProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_COMMAND && LOWORD(wp) == 32765 && lp == 0) {
        if (FILE* f = std::fopen(g_log, "a")) {
            std::fputs("told\n", f);
            std::fclose(f);
        }
    }
    if (m == WM_DESTROY)
        ::PostQuitMessage(0);
    return ::DefWindowProcA(h, m, wp, lp);
}

int StandInEditor(const char* log)
{
    g_log = log;
    WNDCLASSA wc{};
    wc.lpfnWndProc = EditorProc;
    wc.lpszClassName = "StandInEditor";
    ::RegisterClassA(&wc);
    HWND w = ::CreateWindowExA(0, "StandInEditor", "editor", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, NULL, NULL, NULL, NULL);
    std::printf("hwnd %u\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(w)));
    std::fflush(stdout);
    MSG msg;
    while (::GetMessageA(&msg, NULL, 0, 0) > 0)
        ::DispatchMessageA(&msg);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "editor") == 0)
        return StandInEditor(argv[2]);
    if (!drivertest::OpenBoardTryingAgain()) {
        std::printf("no board\n");
        return 1;
    }
    auto* c = static_cast<CommonMemory*>(::KvtGetCommonMem());
    SharedStateBlock& b = c->block;
    if (argc >= 6 && std::strcmp(argv[1], "request") == 0) {
        const int i = std::atoi(argv[2]);
        EditRequest& r = b.requests[i];
        std::memset(r.file, 0, sizeof r.file);
        // A Linux path is given as the machine's Z: drive sees it.
        std::string path = argv[3];
        if (!path.empty() && path[0] == '/') {
            path = "Z:" + path;
            for (char& ch : path)
                if (ch == '/')
                    ch = '\\';
        }
        std::strncpy(r.file, path.c_str(), sizeof r.file - 1);
        r.in = std::atoi(argv[4]);
        r.out = std::atoi(argv[5]);
        r.done = 0;
        r.owner = argc >= 7 ? static_cast<uint32_t>(std::strtoul(argv[6], nullptr, 10)) : 0;
        std::atomic_ref<int32_t>(r.state).store(sharedstate::kRequestPending);
        std::atomic_ref<int32_t>(b.lastRequest).store(i);
    } else if (argc >= 5 && std::strcmp(argv[1], "points") == 0) {
        EditRequest& r = b.requests[std::atoi(argv[2]) & 15];
        std::atomic_ref<int32_t>(r.in).store(std::atoi(argv[3]));
        std::atomic_ref<int32_t>(r.out).store(std::atoi(argv[4]));
    } else if (argc >= 3 && std::strcmp(argv[1], "index") == 0) {
        std::atomic_ref<int32_t>(b.lastRequest).store(std::atoi(argv[2]));
    } else if (argc >= 3 && std::strcmp(argv[1], "smart") == 0) {
        std::atomic_ref<uint32_t>(b.smartPlayer.playerWindow).store(0);
        std::atomic_ref<int32_t>(b.smartPlayer.running).store(1);
        std::atomic_ref<int32_t>(b.smartPlayer.position).store(std::atoi(argv[2]));
    } else if (argc >= 2 && std::strcmp(argv[1], "hold") == 0) {
        // Another program starting: the flag held until the test lets it go.
        HANDLE held = ::CreateEventA(NULL, TRUE, FALSE, "Tavik.Test.VideoHeld");
        HANDLE release = ::CreateEventA(NULL, TRUE, FALSE, "Tavik.Test.VideoRelease");
        if (!CStartupInterlock::Begin(&b))
            return 1;
        ::SetEvent(held);
        ::WaitForSingleObject(release, INFINITE);
        CStartupInterlock::End(&b);
        ::VPClose();
        return 0;
    } else if (argc >= 3 && std::strcmp(argv[1], "busy") == 0) {
        std::atomic_ref<int32_t>(b.busy).store(std::atoi(argv[2]));
    } else if (argc >= 3 && std::strcmp(argv[1], "set") == 0) {
        for (int i = 2; i < argc; ++i) {
            const char* eq = std::strchr(argv[i], '=');
            if (eq == nullptr)
                return 2;
            const std::string key(argv[i], static_cast<size_t>(eq - argv[i]));
            const int value = std::atoi(eq + 1);
            if (key == "users")
                std::atomic_ref<int32_t>(c->useCount).store(value);
            else if (key == "released")
                std::atomic_ref<int32_t>(c->boardReleased).store(value);
            else if (key == "busy")
                std::atomic_ref<int32_t>(b.busy).store(value);
            else if (key == "input")
                ::KvtSetInputChannel(static_cast<DWORD>(value));
            else if (key == "editor")
                std::atomic_ref<uint32_t>(b.editorWindow).store(static_cast<uint32_t>(std::strtoul(eq + 1, nullptr, 10)));
            else
                return 2;
        }
    }
    std::printf("starting=%d users=%d released=%d callback=%u busy=%d state=%u player=%u running=%d position=%d "
                "request=%d input=%u\n",
                std::atomic_ref<int32_t>(b.startingUp).load(), std::atomic_ref<int32_t>(c->useCount).load(),
                std::atomic_ref<int32_t>(c->boardReleased).load(),
                static_cast<unsigned>(reinterpret_cast<uintptr_t>(::GetCallbackWindowHandle())),
                std::atomic_ref<int32_t>(b.busy).load(), static_cast<unsigned>(::KvtGetDriverState()),
                std::atomic_ref<uint32_t>(b.smartPlayer.playerWindow).load(),
                std::atomic_ref<int32_t>(b.smartPlayer.running).load(),
                std::atomic_ref<int32_t>(b.smartPlayer.position).load(),
                argc >= 3 && std::strcmp(argv[1], "state") == 0
                    ? std::atomic_ref<int32_t>(b.requests[std::atoi(argv[2]) & 15].state).load()
                    : 0,
                static_cast<unsigned>(::KvtGetInputChannel()));
    const volatile BYTE* mirror = static_cast<const volatile BYTE*>(::GetDvmillAddress());
    DWORD track = 0;
    for (int i = 0; i < 4 && mirror != nullptr; ++i)
        track |= DWORD(mirror[584 + i]) << (8 * i);
    std::printf("deck=%d track=%u returned=%d,%d,%u path=%.*s\n", mirror != nullptr ? mirror[590] : -1,
                static_cast<unsigned>((track >> 1) & 0x7FFFFF), std::atomic_ref<int32_t>(b.returnedIn).load(),
                std::atomic_ref<int32_t>(b.returnedOut).load(),
                static_cast<unsigned>(std::atomic_ref<uint32_t>(b.returnedSender).load()),
                static_cast<int>(sharedstate::kPathBytes), b.returnedPath);
    if (argc >= 3 && std::strcmp(argv[1], "state") == 0) {
        const EditRequest& r = b.requests[std::atoi(argv[2]) & 15];
        std::printf("points=%d,%d,%d\n", r.in, r.out, r.done);
    }
    ::VPClose();
    return 0;
}
