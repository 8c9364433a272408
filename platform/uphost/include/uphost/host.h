// The outside editing application, as far as its playback plug-in sees it: it loads
// "KVTXSP.dll" from a folder, describes one sequence of clips through the plug-in's exports in
// the usual order and polls the position every 100 ms until the plug-in calls back.
#pragma once

#include "uphost/upb.h"

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace uphost {

// One line of a clip list: "type path in out" (out exclusive); the path is the rest of the line
// between the type and the two numbers, so it may hold blanks.
struct Clip {
    DWORD type = 0;
    std::string path;
    LONG in = 0;
    LONG out = 0;
};
// The clips of a list file (Linux path); false with the line's fault in error.
bool ReadClipList(const std::string& file, std::vector<Clip>& clips, std::string& error);

struct Format {
    bool pal = false;
    bool wide = false;
    DWORD fourcc = mmioFOURCC('k', 'v', 't', 'x');
    DWORD rate = 48000;
};
upb::VideoFormat MakeVideoFormat(const Format& format);
WAVEFORMATEX MakeAudioFormat(const Format& format);

class Host {
public:
    Host();
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // Loads "KVTXSP.dll" from the folder (a Windows path; empty: the program folder) and finds
    // the twelve exports; false when the library or one of them is missing.
    bool Load(const std::string& folder = "");
    void Unload();
    bool Loaded() const { return module_ != nullptr; }

    // upbInitialize, upbGetCapability (with the format's code), upbOpen, upbAddFile for each
    // clip and upbPrepare; the first step that fails is named in error.
    bool Prepare(const std::vector<Clip>& clips, const Format& format, std::string& error);
    // upbPlay from the start frame.
    bool Play(LONG start);
    // One poll: upbGetCurPos.
    LONG Poll();
    // Polls every 100 ms until the plug-in called back (or until the stop predicate holds);
    // each position that differs from the last goes to onPosition.
    void RunUntilCallback(const std::function<void(LONG)>& onPosition, const std::function<bool()>& stop = {});
    // upbStop; its result.
    DWORD Stop();
    // upbUnprepare, upbClose and upbUninitialize for what was opened.
    void Finish();

    // How often the plug-in called back, and with which arguments last.
    long Callbacks() const { return callbacks_.load(); }
    bool CallbackArgumentsWereOnes() const { return onesOnly_.load(); }
    upb::Handle HandleValue() { return this; }

    struct Exports {
        upb::InitializeProc initialize = nullptr;
        upb::UninitializeProc uninitialize = nullptr;
        upb::GetCapabilityProc getCapability = nullptr;
        upb::OpenProc open = nullptr;
        upb::CloseProc close = nullptr;
        upb::AddFileProc addFile = nullptr;
        upb::PrepareProc prepare = nullptr;
        upb::PlayProc play = nullptr;
        upb::StopProc stop = nullptr;
        upb::UnprepareProc unprepare = nullptr;
        upb::GetCurPosProc getCurPos = nullptr;
        upb::GetLastErrorProc getLastError = nullptr;
    };
    const Exports& Plugin() const { return exports_; }

private:
    static DWORD WINAPI Callback(upb::Handle handle, DWORD a, DWORD b);

    HMODULE module_ = nullptr;
    Exports exports_;
    bool initialized_ = false;
    bool opened_ = false;
    bool prepared_ = false;
    std::atomic<long> callbacks_{0};
    std::atomic<bool> onesOnly_{true};
};

}  // namespace uphost
