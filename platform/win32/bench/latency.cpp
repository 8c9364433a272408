// Latency of a PostMessage to a window of another process: a helper process notes the time each
// post took from PostMessage to its window procedure and answers with a post, so that every post
// finds an idle queue. Prints the median and the 99th percentile over the posts.
//   win32_user_latency [posts]
#include <windows.h>
#include <win32test/machine.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <time.h>
#include <unistd.h>

#include "spawn.h"

namespace {

int g_answers = 0;

uint64_t MonotonicNs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
}

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_APP + 6) {
        ++g_answers;
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv)
{
    int posts = argc > 1 ? std::atoi(argv[1]) : 10000;
    std::string root = (std::filesystem::temp_directory_path() / ("tavik-latency-" + std::to_string(::getpid()))).string();
    win32test::SetMachineRoot(root);

    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "LatencyProbe";
    RegisterClassA(&wc);
    HWND mine = CreateWindowExA(0, "LatencyProbe", "probe", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    usertest::Helper helper({"serve", "LatencyEcho", "echo"});

    MSG m;
    for (int i = 0; i < posts; ++i) {
        int before = g_answers;
        PostMessageA(helper.hwnd, WM_APP + 6, reinterpret_cast<WPARAM>(mine), static_cast<LPARAM>(MonotonicNs()));
        while (g_answers == before && GetMessageA(&m, nullptr, 0, 0) > 0)
            DispatchMessageA(&m);
    }
    DWORD_PTR median = 0, p99 = 0, worst = 0;
    SendMessageTimeoutA(helper.hwnd, WM_APP + 7, 500, 0, SMTO_NORMAL, 10000, &median);
    SendMessageTimeoutA(helper.hwnd, WM_APP + 7, 990, 0, SMTO_NORMAL, 10000, &p99);
    SendMessageTimeoutA(helper.hwnd, WM_APP + 7, 1000, 0, SMTO_NORMAL, 10000, &worst);
    std::printf("cross-process PostMessage latency over %d posts: median %.1f us, 99th percentile %.1f us, "
                "max %.1f us\n",
                posts, median / 1000.0, p99 / 1000.0, worst / 1000.0);
    SendMessageTimeoutA(helper.hwnd, WM_APP + 5, 0, 0, SMTO_NORMAL, 10000, nullptr);
    helper.wait();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return 0;
}
