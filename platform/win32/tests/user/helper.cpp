// A second process for the window and message tests: makes a window and answers messages.
//   win32_user_helper serve|exit|kill <class> <title> [message name]
// prints "hwnd <handle> pid <pid> atom <registered message>" and then, for serve, pumps its queue.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <signal.h>
#include <time.h>
#include <unistd.h>

namespace {

std::vector<WPARAM> g_posts;
std::vector<uint64_t> g_latencies;

uint64_t MonotonicNs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
}

LRESULT CALLBACK HelperProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_APP:  // posted: noted in order
        g_posts.push_back(wParam);
        return 0;
    case WM_APP + 1:
        return static_cast<LRESULT>(g_posts.size());
    case WM_APP + 2:  // 1 when the posts came as 0, 1, 2 ...
        for (size_t i = 0; i < g_posts.size(); ++i)
            if (g_posts[i] != i)
                return 0;
        return 1;
    case WM_APP + 3:  // posts back to the window in wParam
        return PostMessageA(reinterpret_cast<HWND>(wParam), WM_APP, static_cast<WPARAM>(lParam), 0);
    case WM_APP + 4:  // dies while the sender waits
        _exit(0);
    case WM_APP + 5:
        PostQuitMessage(0);
        return 0;
    case WM_APP + 6:  // latency: lParam is the sender's monotonic time
        g_latencies.push_back(MonotonicNs() - static_cast<uint64_t>(lParam));
        PostMessageA(reinterpret_cast<HWND>(wParam), WM_APP + 6, 0, 0);
        return 0;
    case WM_APP + 7: {  // the latency at wParam per mille, in nanoseconds
        if (g_latencies.empty())
            return -1;
        std::vector<uint64_t> sorted = g_latencies;
        std::sort(sorted.begin(), sorted.end());
        size_t i = std::min(sorted.size() - 1, sorted.size() * wParam / 1000);
        return static_cast<LRESULT>(sorted[i]);
    }
    case WM_COPYDATA: {
        auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        const auto* bytes = static_cast<const unsigned char*>(cds->lpData);
        LRESULT sum = static_cast<LRESULT>(cds->dwData);
        for (DWORD i = 0; i < cds->cbData; ++i)
            sum += bytes[i];
        if (cds->dwData != 2)
            return sum;
        // Sends the bytes back reversed to the sender's window while the sender still waits.
        std::string reversed(reinterpret_cast<const char*>(bytes), cds->cbData);
        std::reverse(reversed.begin(), reversed.end());
        COPYDATASTRUCT back{3, static_cast<DWORD>(reversed.size()), reversed.data()};
        return SendMessageA(reinterpret_cast<HWND>(wParam), WM_COPYDATA, reinterpret_cast<WPARAM>(hwnd),
                            reinterpret_cast<LPARAM>(&back));
    }
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s serve|exit|kill <class> <title> [message name]\n", argv[0]);
        return 2;
    }
    std::string mode = argv[1];
    WNDCLASSA wc{};
    wc.lpfnWndProc = HelperProc;
    wc.lpszClassName = argv[2];
    if (!RegisterClassA(&wc))
        return 3;
    HWND w = CreateWindowExA(0, argv[2], argv[3], WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                             nullptr);
    if (!w)
        return 4;
    UINT atom = argc > 4 ? RegisterWindowMessageA(argv[4]) : 0;
    std::printf("hwnd %u pid %u atom %u\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(w)),
                static_cast<unsigned>(GetCurrentProcessId()), atom);
    std::fflush(stdout);
    if (mode == "exit")
        return 0;
    if (mode == "kill")
        ::kill(::getpid(), SIGKILL);
    MSG m;
    while (GetMessageA(&m, nullptr, 0, 0) > 0)
        DispatchMessageA(&m);
    return 0;
}
