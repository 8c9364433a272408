// Another program on the board, as Zun Audio's tests need one. It opens the board, does one
// thing and closes it again:
//   state                 prints the common memory's words, the callback window, the board's
//                         sampling rate, the driver state and the deck's mode, status byte and
//                         track number of the DV status mirror
//   request I W PATH IN OUT [INDEX]
//                         fills edit request I for the editor window W (state pending), sets
//                         the editor's window and the last request index (INDEX, default I)
//   answer I              prints request I's state, in, out and done, and the loose clip
//   editor DIR I W PATH IN OUT INDEX
//                         as "request", then stays on the board (keeping the common memory)
//                         until the file DIR/editor.quit appears; DIR/editor.ready says it is up
//   hold, unhold          another program takes the board (use count + 1, released 0) / lets go
#include <SharedStateBlock.h>
#include <peeropen.h>
#include <kvtx32.h>
#include <windows.h>

#include <atomic>
#include <fstream>
#include <string>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

template <typename T>
T Load(T& w)
{
    return std::atomic_ref<T>(w).load();
}

}  // namespace

int main(int argc, char** argv)
{
    if (!drivertest::OpenBoardTryingAgain()) {
        std::printf("no board\n");
        return 1;
    }
    auto* c = static_cast<CommonMemory*>(::KvtGetCommonMem());
    SharedStateBlock& b = c->block;
    const char* what = argc > 1 ? argv[1] : "state";
    int rc = 0;
    if (std::strcmp(what, "state") == 0) {
        const BYTE* mirror = static_cast<const BYTE*>(::GetDvmillAddress());
        uint32_t track = 0;
        if (mirror != nullptr)
            std::memcpy(&track, mirror + 584, sizeof track);
        std::printf("users=%d released=%d starting=%d busy=%d callback=%u rate=%u bits=%u driver=%u interrupts=%u "
                    "deck=%u status=%u track=%u\n",
                    Load(c->useCount), Load(c->boardReleased), Load(b.startingUp), Load(b.busy),
                    static_cast<unsigned>(reinterpret_cast<uintptr_t>(::GetCallbackWindowHandle())),
                    static_cast<unsigned>(::KvtGetSamplingRate()), static_cast<unsigned>(::KvtGetSamplingBits()),
                    static_cast<unsigned>(::KvtGetDriverState()), static_cast<unsigned>(::KvtGetInterruptCounter()),
                    mirror != nullptr ? unsigned(mirror[590]) : 0u, mirror != nullptr ? unsigned(mirror[606]) : 0u,
                    unsigned(track));
    } else if ((std::strcmp(what, "request") == 0 && argc >= 7) || (std::strcmp(what, "editor") == 0 && argc >= 9)) {
        const bool stay = what[0] == 'e';
        if (stay) {
            ++argv;
            --argc;
        }
        const int i = std::atoi(argv[2]);
        EditRequest& r = b.requests[i];
        std::memset(&r, 0, sizeof r);
        r.owner = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10));
        std::strncpy(r.file, argv[4], sizeof r.file - 1);
        r.in = std::atoi(argv[5]);
        r.out = std::atoi(argv[6]);
        std::atomic_ref<int32_t>(r.state).store(-1);
        std::atomic_ref<uint32_t>(b.editorWindow).store(r.owner);
        std::atomic_ref<int32_t>(b.lastRequest).store(argc >= 8 ? std::atoi(argv[7]) : i);
        if (stay) {
            const std::string dir = argv[1];
            std::ofstream(dir + "/editor.ready") << "up\n";
            for (int n = 0; n < 3000 && !std::ifstream(dir + "/editor.quit"); ++n)
                ::Sleep(50);
        }
    } else if (std::strcmp(what, "hold") == 0) {
        std::atomic_ref<int32_t>(c->useCount).fetch_add(1);
        std::atomic_ref<int32_t>(c->boardReleased).store(0);
    } else if (std::strcmp(what, "unhold") == 0) {
        std::atomic_ref<int32_t>(c->useCount).fetch_sub(1);
    } else if (std::strcmp(what, "answer") == 0 && argc >= 3) {
        EditRequest& r = b.requests[std::atoi(argv[2])];
        std::printf("state=%d in=%d out=%d done=%d loose=%s loosein=%d looseout=%d sender=%u\n", Load(r.state),
                    Load(r.in), Load(r.out), Load(r.done), b.returnedPath, Load(b.returnedIn), Load(b.returnedOut),
                    Load(b.returnedSender));
    } else {
        rc = 2;
    }
    ::VPClose();
    return rc;
}
