// Test hook: a user at the screen for dialogs under test: steps that each wait until a dialog with a given
// caption is shown, then act on it. They run from the dialog's own message loop (a timer of the
// thread without a window), so that a modal dialog of a library is driven as a person would
// drive it, whichever module made it. The timer goes by the layer clock: a test on the manual
// clock runs the dialogs on real time. Not for product code.
#pragma once

#include <windows.h>
#include <win32x/input.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace win32test {

struct Step {
    std::string caption;
    std::function<void(HWND)> act;
};

class ScriptedUser {
public:
    explicit ScriptedUser(std::vector<Step> steps) : steps_(steps.begin(), steps.end())
    {
        current_ = this;
        timer_ = SetTimer(nullptr, 0, 5, &ScriptedUser::Tick);
    }
    ~ScriptedUser()
    {
        KillTimer(nullptr, timer_);
        current_ = nullptr;
    }
    ScriptedUser(const ScriptedUser&) = delete;
    ScriptedUser& operator=(const ScriptedUser&) = delete;

    // The windows the steps acted on, in order.
    const std::vector<HWND>& seen() const { return seen_; }
    bool finished() const { return steps_.empty(); }

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        ScriptedUser* self = current_;
        if (!self || self->steps_.empty())
            return;
        HWND dialog = FindWindowA(nullptr, self->steps_.front().caption.c_str());
        if (!dialog || !IsWindowVisible(dialog))
            return;
        // A dialog a step acted on is marked in its own bytes: it may still be on screen while
        // the step's input waits in its queue.
        if (GetWindowLongPtrA(dialog, DWLP_USER) == kActed)
            return;
        SetWindowLongPtrA(dialog, DWLP_USER, kActed);
        Step step = std::move(self->steps_.front());
        self->steps_.pop_front();
        self->seen_.push_back(dialog);
        step.act(dialog);
    }

    static constexpr LONG_PTR kActed = 0x5e7;
    static inline ScriptedUser* current_ = nullptr;
    std::deque<Step> steps_;
    std::vector<HWND> seen_;
    UINT_PTR timer_ = 0;
};

// What the user does, through the dialog's queue: clicks a control, picks a command, presses a
// key in the focused control.
inline void Click(HWND dialog, int id) { PostMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }
inline void Command(HWND dialog, int id) { PostMessageA(dialog, WM_COMMAND, WPARAM(id), 0); }
inline void Key(HWND dialog, UINT vk)
{
    HWND focus = GetFocus();
    win32::detail::PostInputMessage(focus ? focus : dialog, WM_KEYDOWN, vk, 0);
}

}  // namespace win32test
