// What the realtime devices of the board families share: the class-wide state kept once per
// process for a family, the fields of a device object, and the operations every family does
// alike (the interfaces, mute and volume, the audio feed's start and cue, the played frames,
// the buffer-status text, the still painting and the board's hand-over through the common
// memory).
#pragma once

#include "volx.h"

#include <IHal.h>
#include <hal/audiofeed.h>

#include <SharedStateBlock.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace hal {

constexpr UINT_PTR kReleaseTimer = 65261;
constexpr int kPictureWidth = 720;

inline std::atomic_ref<int32_t> Word(int32_t& w)
{
    return std::atomic_ref<int32_t>(w);
}

// Class-wide: one set for every device of the family in the process.
struct RealtimeClass {
    int resources = 0;
    bool pal = false;
    int lines = 480;
    size_t pictureBytes = size_t(kPictureWidth) * 480 * 2;
    int32_t writePos = 0, runStart = 0, audioPos = 0;
    bool ringBegun = false;
    int enabledCount = 0;
    int32_t mode = kHalModeStill;
    int32_t playedCache = 0;
    uint32_t sizeFlags = 0;
    HFONT font = nullptr;
    HWND timerWindow = nullptr;
    HWND enabledWindow = nullptr;
    int32_t statusOn = 0;
    int32_t mute = 0;
    CommonMemory* common = nullptr;
    uint8_t* rgb = nullptr;
    AudioFeed feed;
};

// The common memory of the family's board at the first set-up: print to tape disarmed, the
// realtime layer marked active. False without a common memory.
bool AttachCommon(RealtimeClass& c);
// The font of the buffer-status text.
void MakeStatusFont(RealtimeClass& c);
// The status font, then the board taken over from the programs that used it (their release
// awaited 5 s at most); the class then holds its first resource.
void TakeBoard(RealtimeClass& c);
// The last tear-down: the painting resources go, the realtime layer is marked inactive, the
// board is handed back when no other user is left (unless the family keeps the released word
// for its own use), and the board library is closed.
void LetBoardGo(RealtimeClass& c, bool handBack = true);
void KillReleaseTimer(const RealtimeClass& c);

// The class-wide state goes with the family's last device, so that nothing stays when the
// library is unloaded.
template <class Class>
void FreeClassIfUnused(Class*& shared)
{
    if (shared && shared->resources == 0) {
        delete[] shared->rgb;
        delete shared;
        shared = nullptr;
    }
}

class RealtimeDevice : public IHal, public IHalAudio, protected AudioTarget
{
public:
    void* GetInterface(int32_t id) override;
    int32_t Initialize(HWND window, int32_t rate, uint32_t flags) override;
    int32_t Delete() override;
    int32_t Mute(int32_t on) override;
    int32_t ShowStatus(int32_t on) override;
    int32_t GetPlayedFrames() override;
    int32_t PrimeAudio(void*, int32_t, int32_t) override { return 1; }
    int32_t SetVolume(int32_t percent) override;
    int32_t SetAudioRange(int32_t a, int32_t start, int32_t b, int32_t speed, int32_t) override;
    // The feed from source frame `frame` on, filled as far as the family feeds at once.
    int32_t StartAudio(void* source, int32_t frame, HalAudioReader reader) override;
    int32_t StartAudio2(void* source, int32_t frame, HalAudioReader2 reader, int32_t step) override;

protected:
    // The family's class-wide state; null before its first set-up.
    virtual RealtimeClass* Shared() const = 0;
    // The locks the device's operations take, always output before state: the library's own
    // unless the family keeps its own.
    virtual CRITICAL_SECTION& OutputLock() const { return g_outputLock; }
    virtual CRITICAL_SECTION& StateLock() const { return g_stateLock; }
    // The frame the family's board outputs.
    virtual int32_t OutputCounter() const = 0;
    // What the family counts as played beyond the frames from the run's start to the output.
    virtual int32_t PlayedBeyond() const { return 0; }

    bool HasResources() const;
    // The audio feed from source frame `frame` on, from the run's start (StartAudio's first steps).
    void BeginFeed(void* source, int32_t frame);
    // The feed to source frame `frame` for the last frame handed out (CueAudio's first steps).
    void BeginCue(void* source, int32_t frame);
    // A run's end: every position at frame p, the still mode, the feed stopped.
    void EndRun(int32_t p);
    // The buffer-status text at the picture's top left: queued frames, ring frames, speed.
    void DrawStatus(const char* format, int32_t ringFrames);
    // Switching on begins with the release timer killed and the family's start-up word taken
    // from 0 to 1 at once: this device's short hold of the common memory, given back only by
    // the call that took it. False, nothing taken, while the board is busy or the word is set.
    bool TakeStartUp();
    // The still picture into the picture rectangle of a window (not the timer window's).
    void PaintStill(HWND window, const uint8_t* picture);

    int32_t aspect_ = 0;
    int32_t outputOn_ = 0;
    RECT pictureRect_{};
    int32_t rangeIn_ = 0, rangeOut_ = 0, startFrame_ = 0;
    AudioFeedState feed_;
    HWND clientWindow_ = nullptr;
    int32_t windowSetupPending_ = 0;
    int32_t audioStartState_ = 0;
};

}  // namespace hal
