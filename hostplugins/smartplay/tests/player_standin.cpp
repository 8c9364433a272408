// A test stand-in for the capture program's side of smart playback, until the tests run the
// capture program itself: started with "/345" it publishes a window and the position in the
// smart player's words, counts frames on a timer and leaves after C:\standin.ini [Player]
// Frames (default 30) or on WM_CLOSE, clearing the running word. While another program is
// starting it ends at once, as the capture program does. Started with anything else it leaves a
// mark (C:\wrong-program) and ends.
#include <kvtx32.h>

#include <SharedStateBlock.h>

#include <windows.h>

#include <cstring>

namespace {

SharedStateBlock* g_block = nullptr;
LONG g_position = 0;
UINT g_frames = 0;
UINT g_limit = 30;

LRESULT CALLBACK PlayerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_TIMER:
        sharedstate::Store(g_block->smartPlayer.position, ++g_position);
        if (++g_frames >= g_limit)
            DestroyWindow(window);
        return 0;
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        sharedstate::Store(g_block->smartPlayer.running, 0);
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || std::strcmp(argv[1], "/345") != 0) {
        HANDLE mark = CreateFileA("C:\\wrong-program", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (mark != INVALID_HANDLE_VALUE)
            CloseHandle(mark);
        return 1;
    }
    if (!VPOpen(0))
        return 1;
    g_block = sharedstate::Block(KvtGetCommonMem());
    if (!g_block || sharedstate::Load(g_block->startingUp) != 0) {
        VPClose();
        return 0;
    }
    g_limit = GetPrivateProfileIntA("Player", "Frames", 30, "C:\\standin.ini");
    WNDCLASSA wc{};
    wc.lpfnWndProc = PlayerProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "SmartPlayerStandIn";
    RegisterClassA(&wc);
    HWND window = CreateWindowExA(0, wc.lpszClassName, "player", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr,
                                  wc.hInstance, nullptr);
    g_position = sharedstate::Load(g_block->smartPlayer.position);
    sharedstate::Store(g_block->smartPlayer.playerWindow, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window)));
    SetTimer(window, 1, 40, nullptr);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0)
        DispatchMessageA(&msg);
    VPClose();
    return 0;
}
