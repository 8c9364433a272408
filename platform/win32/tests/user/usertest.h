// Helpers of the window and message tests: a window class whose procedure records every
// message and can answer through a handler, and a fixture with a fresh machine root.
#pragma once

#include <windows.h>

#include "testroot.h"

#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <chrono>
#include <string>
#include <vector>

namespace usertest {

constexpr const char* kClass = "UserTestWindow";

struct Seen {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

// Records the messages of the windows made with it (the CreateWindow parameter).
class Recorder {
public:
    using Handler = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;

    void add(const Seen& s)
    {
        std::lock_guard<std::mutex> guard(lock_);
        log_.push_back(s);
    }
    std::vector<Seen> log() const
    {
        std::lock_guard<std::mutex> guard(lock_);
        return log_;
    }
    // The messages seen among those listed, in order.
    std::vector<UINT> messages(std::initializer_list<UINT> only) const
    {
        std::vector<UINT> out;
        for (auto& s : log())
            for (UINT m : only)
                if (s.msg == m)
                    out.push_back(s.msg);
        return out;
    }
    std::vector<Seen> of(UINT msg) const
    {
        std::vector<Seen> out;
        for (auto& s : log())
            if (s.msg == msg)
                out.push_back(s);
        return out;
    }
    void clear()
    {
        std::lock_guard<std::mutex> guard(lock_);
        log_.clear();
    }

    Handler handler;

private:
    mutable std::mutex lock_;
    std::vector<Seen> log_;
};

inline LRESULT CALLBACK RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    auto* r = reinterpret_cast<Recorder*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (r) {
        r->add({hwnd, msg, wParam, lParam});
        if (r->handler)
            if (auto answer = r->handler(hwnd, msg, wParam, lParam))
                return *answer;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

inline ATOM RegisterRecordingClass(const char* name = kClass)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = name;
    return RegisterClassA(&wc);
}

inline HWND MakeWindow(Recorder& r, const char* title = "", DWORD style = WS_OVERLAPPEDWINDOW, HWND parent = nullptr,
                       int id = 0, const char* cls = kClass)
{
    return CreateWindowExA(0, cls, title, style, 10, 20, 300, 200, parent,
                           reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, &r);
}

// Dispatches what the calling thread's queue holds now; returns how many messages.
inline int PumpPending()
{
    int n = 0;
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
        ++n;
    }
    return n;
}

// Pumps the calling thread's messages until done() holds; false after about ten seconds.
inline bool PumpUntil(const std::function<bool()>& done)
{
    for (int i = 0; i < 50000; ++i) {
        bool busy = PumpPending() > 0;
        if (done())
            return true;
        if (!busy)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return done();
}

class UserTest : public win32test::MachineRootTest {
protected:
    void SetUp() override { ASSERT_NE(RegisterRecordingClass(), 0); }
};

}  // namespace usertest
