// The idle update pass of the editor's commands against message dispatch: for every command of
// the editor's menus and toolbar, the state the view fills, the command's rule and the menu
// item set as the rule says, timed against dispatching as many WM_NULL messages to a window of
// the same thread. A timing program: it prints its figures and asserts none.
#include "CommandRules.h"
#include "resource.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// Every id from the first command of the table to the last, and the Edit ids of the class
// library's range: more than the menus and the toolbar hold together.
std::vector<UINT> EditorCommands()
{
    std::vector<UINT> ids;
    for (UINT id = ID_OPEN_ZUNVIDEO; id <= ID_TITLE_LOAD; ++id)
        ids.push_back(id);
    for (UINT id = ID_EDIT_COPY_CLIP; id <= ID_EDIT_REDO; ++id)
        ids.push_back(id);
    return ids;
}

}  // namespace

int main()
{
    const std::vector<UINT> ids = EditorCommands();
    HMENU menu = ::CreatePopupMenu();
    for (UINT id : ids)
        ::AppendMenuA(menu, MF_STRING, id, "item");
    WNDCLASSA wc{};
    wc.lpfnWndProc = ::DefWindowProcA;
    wc.lpszClassName = "CommandsBench";
    ::RegisterClassA(&wc);
    HWND window = ::CreateWindowExA(0, "CommandsBench", "", 0, 0, 0, 10, 10, NULL, NULL, NULL, NULL);
    if (window == NULL) {
        std::printf("no window\n");
        return 1;
    }
    const int rounds = 2000;
    CommandState state;
    state.bClips = TRUE;
    state.nFramesPerColumn = 25;
    long sink = 0;

    // Warm both paths once.
    for (int pass = 0; pass < 2; ++pass) {
        auto t = Clock::now();
        for (int r = 0; r < rounds; ++r)
            for (UINT id : ids) {
                CommandState s = state;
                s.nAudioMix = r & 7;
                const CommandUpdate u = GetCommandUpdate(id, s);
                if (!u.bKnown)
                    continue;
                ::EnableMenuItem(menu, id, MF_BYCOMMAND | (u.bEnabled ? MF_ENABLED : MF_GRAYED));
                if (u.nCheck >= 0)
                    ::CheckMenuItem(menu, id, MF_BYCOMMAND | (u.nCheck ? MF_CHECKED : MF_UNCHECKED));
                sink += u.bEnabled;
            }
        const double update = Seconds(t);
        t = Clock::now();
        MSG msg;
        for (int r = 0; r < rounds; ++r)
            for (size_t k = 0; k < ids.size(); ++k) {
                ::PostMessageA(window, WM_NULL, 0, 0);
                while (::PeekMessageA(&msg, window, 0, 0, PM_REMOVE))
                    ::DispatchMessageA(&msg);
            }
        const double dispatch = Seconds(t);
        if (pass == 1)
            std::printf("%zu commands x %d passes: update %.3f us/pass, WM_NULL dispatch %.3f us/pass, "
                        "ratio %.2f (sink %ld)\n",
                        ids.size(), rounds, update / rounds * 1e6, dispatch / rounds * 1e6, update / dispatch, sink);
    }
    ::DestroyWindow(window);
    ::DestroyMenu(menu);
    return 0;
}
