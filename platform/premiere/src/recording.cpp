// The capture window of the host and its drive of a record module.
#include "premiere/recording.h"

#include <cstring>

namespace premiere {
namespace {

constexpr char kWindowClass[] = "PremiereCaptureWindow";
constexpr int kMargin = 8;
constexpr int kButtonId = 100;
RecordSession* g_current = nullptr;  // the session whose window is up (one a process)

// Registered at every open: a class already there is kept (the machine may have changed since).
void RegisterWindowClass(WNDPROC proc)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kWindowClass;
    wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
    RegisterClassA(&wc);
}

}  // namespace

RecEntryProc RecordSession::FindEntry(HMODULE module)
{
    return reinterpret_cast<RecEntryProc>(reinterpret_cast<void*>(GetProcAddress(module, "RecEntry")));
}

RecordSession::RecordSession(Host& host, RecEntryProc entry) : host_(host), entry_(entry) {}

RecordSession::~RecordSession() { Close(); }

int32_t RecordSession::Call(int32_t selector, intptr_t p1, intptr_t p2)
{
    return entry_ ? entry_(selector, host_.Standard(), p1, p2) : recUnsupported;
}

LRESULT CALLBACK RecordSession::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    RecordSession* self = g_current;
    if (self && self->instance_ && self->window_ == window) {
        RecMessageRec record{window, message, wParam, lParam};
        self->Call(recMessage, reinterpret_cast<intptr_t>(self->instance_), reinterpret_cast<intptr_t>(&record));
    }
    switch (message) {
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE && self)
            self->RequestStop();
        return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == kButtonId && self)
            self->Options();
        return 0;
    case WM_CLOSE:
        if (self)
            self->RequestStop();
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

int32_t WINAPI RecordSession::StatusCallback(void* data, const char* text, int32_t frame)
{
    auto* self = static_cast<RecordSession*>(data);
    self->lastFrame_ = frame;
    ++self->statusCalls_;
    if (self->onStatus_)
        self->onStatus_(frame);
    return self->stop_ ? 1 : 0;
}

int32_t WINAPI RecordSession::AbortCallback(void* data)
{
    auto* self = static_cast<RecordSession*>(data);
    ++self->abortCalls_;
    return self->abortAnswer_;
}

void RecordSession::PumpMessages()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

int32_t RecordSession::Open(int width, int height)
{
    int32_t result = Call(recGetInfo, reinterpret_cast<intptr_t>(&info_));
    if (result != recNoError)
        return result;
    RegisterWindowClass(WindowProc);
    RECT frame{0, 0, width + 2 * kMargin, height + 3 * kMargin + 24};
    AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
    window_ = CreateWindowExA(0, kWindowClass, "Movie Capture", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 40, 40,
                              frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
    if (!window_)
        return recUnsupported;
    g_current = this;
    HWND handle = window_;
    void* instance = nullptr;
    result = Call(recOpen, reinterpret_cast<intptr_t>(&instance), reinterpret_cast<intptr_t>(&handle));
    if (result != recNoError) {
        DestroyWindow(window_);
        window_ = nullptr;
        g_current = nullptr;
        return result;
    }
    instance_ = instance;
    RecButtonRec button{};
    if (Call(recGetButtonText, reinterpret_cast<intptr_t>(instance_), reinterpret_cast<intptr_t>(&button)) ==
            recNoError &&
        button.shown) {
        button.text[sizeof button.text - 1] = '\0';
        buttonText_ = button.text;
        CreateWindowExA(0, "BUTTON", button.text, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, kMargin,
                        height + 2 * kMargin, 100, 24, window_, reinterpret_cast<HMENU>(intptr_t(kButtonId)),
                        GetModuleHandleA(nullptr), nullptr);
    }
    ShowWindow(window_, SW_SHOW);
    UpdateWindow(window_);
    RecDisplayRec display{window_, kMargin, kMargin, width, height, 0};
    SetDisplay(display);
    Call(recUpdateDisplay, reinterpret_cast<intptr_t>(instance_));
    PumpMessages();
    return recNoError;
}

int32_t RecordSession::SetDisplay(const RecDisplayRec& display)
{
    RecDisplayRec copy = display;
    return Call(recSetDisplay, reinterpret_cast<intptr_t>(instance_), reinterpret_cast<intptr_t>(&copy));
}

RecDisplayRec RecordSession::GetDisplay()
{
    RecDisplayRec display{};
    Call(recGetDisplay, reinterpret_cast<intptr_t>(instance_), reinterpret_cast<intptr_t>(&display));
    return display;
}

int32_t RecordSession::Idle()
{
    PumpMessages();
    return Call(recIdle, reinterpret_cast<intptr_t>(instance_));
}

int32_t RecordSession::Options()
{
    HWND parent = window_;
    return Call(recOptions, reinterpret_cast<intptr_t>(instance_), reinterpret_cast<intptr_t>(&parent));
}

int32_t RecordSession::Capture(const CaptureRequest& request)
{
    setup_ = RecCaptureSetup{};
    setup_.callbackData = this;
    setup_.still = request.still;
    setup_.video = request.video;
    setup_.audio = request.audio;
    setup_.seconds = static_cast<int16_t>(request.seconds);
    std::strncpy(setup_.path, request.path.c_str(), sizeof setup_.path - 1);
    setup_.statusCallback = StatusCallback;
    setup_.abortCallback = AbortCallback;
    setup_.frames = request.frames;
    stop_ = false;
    lastFrame_ = -1;
    statusCalls_ = 0;
    const auto instance = reinterpret_cast<intptr_t>(instance_);
    int32_t result = Call(recPrepare, instance, reinterpret_cast<intptr_t>(&setup_));
    if (result != recNoError)
        return result;
    if (beforeStart_)
        beforeStart_();
    result = Call(recRecord, instance);
    if (result == recNoError) {
        while (result == recNoError && !stop_) {
            PumpMessages();
            result = Call(recService, instance);
        }
        Call(recStop, instance);
    }
    Call(recDispose, instance);
    PumpMessages();
    return result;
}

void RecordSession::Close()
{
    if (instance_) {
        Call(recClose, reinterpret_cast<intptr_t>(instance_));
        instance_ = nullptr;
    }
    if (window_) {
        DestroyWindow(window_);
        window_ = nullptr;
    }
    if (g_current == this)
        g_current = nullptr;
}

}  // namespace premiere
