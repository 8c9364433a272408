// The host's capture window and its drive of a record module: open (0, 2, 19, 15, 16), idle
// (14 each frame period), options (11), a capture (4, 5, 6 until the module answers or the
// user stops, 7, 8) and close (3).
#pragma once

#include "premiere/recmod.h"

#include <atomic>
#include <functional>
#include <string>

namespace premiere {

// What the host asks of one capture.
struct CaptureRequest {
    std::string path;      // Windows path of the target
    int seconds = 0;       // 0: no limit in seconds
    int frames = 0;        // 0: no limit in frames (read by modules from host version 2)
    bool video = true;
    bool audio = true;
    bool still = false;
};

class RecordSession {
public:
    // The module's entry, found in a loaded module ('RECM'); null when it has none.
    static RecEntryProc FindEntry(HMODULE module);

    RecordSession(Host& host, RecEntryProc entry);
    ~RecordSession();
    RecordSession(const RecordSession&) = delete;
    RecordSession& operator=(const RecordSession&) = delete;

    // Selector 0 and the capture window with the module open in it; the module's result.
    int32_t Open(int width = 360, int height = 270);
    // Selector 14 once, after the window's messages.
    int32_t Idle();
    // Selector 11 over the capture window.
    int32_t Options();
    // Selectors 4, 5, 6 .. 7, 8: the first non-zero answer of the prepare, the start or the
    // service (the capture's result), 0 when the user stopped it.
    int32_t Capture(const CaptureRequest& request);
    // Selector 3 and the window gone.
    void Close();

    // The user's stop: Esc in the capture window or its close box.
    void RequestStop() { stop_ = true; }
    // Called between the prepare and the start of a capture, and at every status callback.
    void SetBeforeStart(std::function<void()> hook) { beforeStart_ = std::move(hook); }
    void SetOnStatus(std::function<void(int32_t)> hook) { onStatus_ = std::move(hook); }
    // What the abort callback answers at the next start.
    void SetAbortAnswer(int32_t answer) { abortAnswer_ = answer; }

    const RecInfoRec& Info() const { return info_; }
    void* Instance() const { return instance_; }
    HWND Window() const { return window_; }
    const std::string& ButtonText() const { return buttonText_; }
    // Sends selector 15 with a display record (the host's own placement on Open).
    int32_t SetDisplay(const RecDisplayRec& display);
    RecDisplayRec GetDisplay();
    int32_t Call(int32_t selector, intptr_t p1 = 0, intptr_t p2 = 0);
    // The frame values the status callback got, the last one, and how often it was called.
    int32_t LastStatusFrame() const { return lastFrame_; }
    long StatusCalls() const { return statusCalls_; }
    long AbortCalls() const { return abortCalls_; }
    bool Stopped() const { return stop_; }

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static int32_t WINAPI StatusCallback(void* data, const char* text, int32_t frame);
    static int32_t WINAPI AbortCallback(void* data);
    void PumpMessages();

    Host& host_;
    RecEntryProc entry_;
    RecInfoRec info_{};
    RecCaptureSetup setup_{};
    void* instance_ = nullptr;
    HWND window_ = nullptr;
    std::string buttonText_;
    std::atomic<bool> stop_{false};
    int32_t abortAnswer_ = 0;
    int32_t lastFrame_ = -1;
    long statusCalls_ = 0;
    long abortCalls_ = 0;
    std::function<void()> beforeStart_;
    std::function<void(int32_t)> onStatus_;
};

}  // namespace premiere
