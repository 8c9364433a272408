// A program of the suite as far as the library's cross-process tests need one: it links kvtx32
// (attached at start, detached at exit), owns a window that counts the interrupt messages, and
// answers one line on standard output for every command line on standard input.
#include "shared.h"

#include <kvtx32.h>
#include <kvtx32.h>
#include <kvtxkrnl/testboard.h>

#include <windows.h>
#include <win32x/shared.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#include <thread>

namespace {

// The reader thread posts this with a heap-allocated std::string in lParam; the loop in main takes
// over that string and frees it.
constexpr UINT kCommandMessage = WM_APP + 1;

// Set before the reader thread starts, as the reader posts its commands to this thread.
DWORD g_mainThread = 0;
// These counters need no lock: Window and Run both run on the main thread, inside its message
// loop.
uint64_t g_count = 0;
uint32_t g_first = 0;
uint32_t g_last = 0;
uint64_t g_steps = 0;  // messages whose counter was one more than the one before

LRESULT CALLBACK Window(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND && wParam == ID_BOARD_INTERRUPT) {
        uint32_t counter = static_cast<uint32_t>(lParam);
        // The first message has no predecessor, so it is no step. Counters 7, 8, 10 give count 3,
        // first 7, last 10 and steps 1; a wrap from 0xFFFFFFFF to 0 still counts as a step.
        if (g_count == 0)
            g_first = counter;
        else if (counter == g_last + 1)
            ++g_steps;
        g_last = counter;
        ++g_count;
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// Holds the shared section for one command. Keep it a local: a copy would detach the same pointer
// a second time.
struct Shared {
    Shared()
        : data(static_cast<kvtx::BoardSharedData*>(win32::detail::AttachSharedSection(
              kvtx::kSharedSectionName, nullptr, sizeof(kvtx::BoardSharedData), nullptr)))
    {
    }
    ~Shared() { win32::detail::DetachSharedSection(kvtx::kSharedSectionName, data); }
    kvtx::BoardSharedData* data;
};

// While a command runs, the loop in main dispatches nothing, so interrupt messages that arrive
// meanwhile wait in the queue.
std::string Run(const std::string& line, HWND window)
{
    std::istringstream in(line);
    std::string command;
    in >> command;
    std::ostringstream out;
    if (command == "state") {
        Shared s;
        out << "attached " << kvtx::Proc().attached << " count " << s.data->attachCount << " port0 "
            << kvtx::Proc().portName[0] << " trackpitch " << s.data->trackPitch << " table " << s.data->multiply[1][1];
    } else if (command == "poke") {
        Shared s;
        // A marker in shared memory: a "state" answered by another peer shows 12345 if both see
        // the same table.
        s.data->multiply[1][1] = 12345;
        out << "ok";
    } else if (command == "open") {
        DWORD splash = 0;
        in >> splash;
        out << "ok " << VPOpen(splash);
    } else if (command == "openretry") {
        // Tries until connected, as a program does that finds the board busy.
        long long tries = 0;
        BOOL opened = FALSE;
        DWORD start = GetTickCount();
        // The unsigned difference survives a wrap of the tick count: start 0xFFFFFFF0 and now 0x10
        // give 32 ms. The limit is checked only between tries.
        while (!opened && GetTickCount() - start < 30000) {
            ++tries;
            opened = VPOpen(0);
        }
        out << "ok " << opened << " tries " << tries;
    } else if (command == "board") {
        Shared s;
        // Offsets are in bytes, hence the division by 4 to index 32-bit words; a null area is
        // answered with zeros.
        auto* area = static_cast<const uint32_t*>(GetRpsAddress());
        out << "open " << (area ? area[0xC020 / 4] : 0) << " bringup " << s.data->bringUpCount << " up "
            << s.data->boardUp << " task0 " << (area ? area[0xC024 / 4] : 0);
    } else if (command == "close") {
        out << "ok " << VPClose();
    } else if (command == "register") {
        out << "ok " << SetCallbackWindowHandle(window);
    } else if (command == "disable") {
        out << "ok " << DisableCallbackWindowHandle();
    } else if (command == "enable") {
        out << "ok " << (EnableCallbackWindowHandle() == window);
    } else if (command == "reset") {
        // With the count at 0 the next message becomes the first of a new series.
        g_count = g_steps = g_first = g_last = 0;
        out << "ok";
    } else if (command == "seen") {
        out << "seen " << g_count << " first " << g_first << " last " << g_last << " steps " << g_steps;
    } else if (command == "thread") {
        Shared s;
        // "here" tells of this process alone, while the other two values come from the shared
        // section and read alike in every peer.
        out << "here " << (kvtx::Proc().interruptThread != nullptr) << " run " << s.data->interruptRun << " posting "
            << s.data->postingWindow;
    } else if (command == "capture") {
        // Each step runs only if the one before succeeded, so "ok 0 route 1 begin 0" points at
        // KvtBeginCapture.
        const BOOL routed = KvtSetInputChannel(16), begun = routed && KvtBeginCapture(), started = begun && KvtStartCapture();
        out << "ok " << started << " route " << routed << " begin " << begun;
    } else if (command == "stopcapture") {
        out << "ok " << KvtStopCapture();
    } else if (command == "endcapture") {
        out << "ok " << KvtEndCapture();
    } else if (command == "compressbegin") {
        out << "ok " << KvtCompressBegin();
    } else if (command == "compressframe") {
        // A grey picture of the larger standard's size, and room for the larger frame.
        std::vector<uint8_t> picture(720 * 576 * 3, 0x80), frame(144000);
        out << "ok " << KvtCompressFrame(picture.data(), frame.data());
    } else if (command == "compressend") {
        out << "ok " << KvtCompressEnd();
    } else if (command == "frames") {
        // Takes what was captured, as a reader does, so that the ring goes on.
        const uint32_t captured = KvtGetCapturedFrame();
        KvtSetCapturedFrame(captured);
        out << "frames " << captured << " state " << KvtGetDriverState();
    } else if (command == "fpga") {
        auto* area = static_cast<const uint32_t*>(GetRpsAddress());
        out << "configured " << (area ? area[0xC030 / 4] : 0);
    } else if (command == "timeout") {
        // A bare "timeout" keeps 5000, as reading at the end of the line fails before it touches
        // ms.
        int ms = 5000;
        in >> ms;
        kvtxkrnl::SetAnswerTimeout(ms);
        out << "ok";
    } else if (command == "cycles") {
        // Opens and closes the board n times; how many of them failed.
        int n = 0, failed = 0;
        in >> n;
        // A round adds at most one failure, and a failed open is not followed by a close, which
        // keeps the two paired.
        for (int i = 0; i < n; ++i) {
            if (!VPOpen(0))
                ++failed;
            else if (!VPClose())
                ++failed;
        }
        out << "failed " << failed;
    } else if (command == "counter") {
        out << "counter " << KvtGetInterruptCounter();
    } else {
        // Even an unknown or empty line is answered, so questions and answers stay in step.
        out << "unknown " << command;
    }
    return out.str();
}

}  // namespace

int main()
{
    g_mainThread = GetCurrentThreadId();
    WNDCLASSA c{};
    c.lpfnWndProc = Window;
    c.lpszClassName = "Kvtx32Peer";
    RegisterClassA(&c);
    // A message-only window: it is never shown but receives what is posted to it. It exists before
    // the reader starts, since PostThreadMessageA needs a message queue on the receiving thread.
    HWND window = CreateWindowExA(0, c.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    std::cout << "ready" << std::endl;

    // Reading blocks, so it has its own thread and the main thread goes on counting interrupts
    // between commands.
    std::thread reader([] {
        for (std::string line; std::getline(std::cin, line);) {
            if (line == "exit")
                break;
            PostThreadMessageA(g_mainThread, kCommandMessage, 0, reinterpret_cast<LPARAM>(new std::string(line)));
        }
        // Reached on "exit" and at the end of input. The quit queues behind the commands already
        // posted, which are answered first.
        PostThreadMessageA(g_mainThread, WM_QUIT, 0, 0);
    });
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        // A thread message has no window, so DispatchMessageA would not bring it to Window.
        if (msg.message == kCommandMessage) {
            std::unique_ptr<std::string> line(reinterpret_cast<std::string*>(msg.lParam));
            // The flush of std::endl matters: the asking process waits for this line.
            std::cout << Run(*line, window) << std::endl;
            continue;
        }
        DispatchMessageA(&msg);
    }
    // Posting the quit was the reader's last act, so this returns soon; destroying a thread not
    // yet joined would terminate the program.
    reader.join();
    DestroyWindow(window);
    return 0;
}
