// The device object of the realtime layer (VOLX) as its clients see it: one object per cut list,
// made by CreateDeviceObject, with two interfaces. IHal sets the output up, hands out the frame
// buffers and drives the transport; IHalAudio feeds the audio. The slot order of both classes is
// a binary contract between VOLX and the play module: add nothing, move nothing.
//
// Every operation answers 0 or null while the device's class resources are missing; none throws.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

// A row of the board information table (IHal::GetBoardInfo): what the clients learn of the
// detected board family.
struct HalBoardInfo {
    const char* displayName;  // "Sarvico Tavik Q5" ...
    int32_t streamCount;      // video streams the family plays at once
    int32_t realtime;         // 1 for the realtime families
    uint32_t flags;           // bit 0: software playback path; bit 2: DV frames in the ring
};

// Flags of HalBoardInfo.
constexpr uint32_t kHalBoardSoftPlayback = 0x1;
constexpr uint32_t kHalBoardDvFrames = 0x4;

// GetInterface ids.
constexpr int32_t kHalInterfaceHal = 0;
constexpr int32_t kHalInterfaceAudio = 1;
constexpr int32_t kHalInterfaceHalAlias = 2;
constexpr int32_t kHalInterfaceAudioAlias = 3;

// GetBufferLevel's answers besides a frame count.
constexpr int32_t kHalLevelUnderrun = -65536;      // the board caught up once (answered once)
constexpr int32_t kHalLevelRecording = -65535;     // print to tape: queue empty, deck still records
constexpr int32_t kHalLevelDeckGone = -65534;      // print to tape: the deck stopped answering

// Play modes.
constexpr int32_t kHalModeStill = 1;
constexpr int32_t kHalModePlaying = 2;

// The first audio source callback kind: fill `buffer` with `rate` stereo 16-bit pairs of the
// source's audio second `second` (samples second x rate .. second x rate + rate - 1).
typedef int32_t(CALLBACK* HalAudioReader)(void* source, int32_t second, int16_t* buffer, int32_t size,
                                           int32_t rate);
// The second kind: the audio of one position into `buffer` (at most 2000 pairs); *length gets
// the bytes written (4 a pair).
typedef int32_t(CALLBACK* HalAudioReader2)(void* source, int32_t position, int32_t size, int32_t rate,
                                            int16_t* buffer, int32_t* length);

class IHal
{
public:
    virtual ~IHal() = default;                                                     // 0
    virtual void* GetInterface(int32_t id) = 0;                                    // 1
    virtual int32_t Initialize(HWND window, int32_t rate, uint32_t flags) = 0;    // 2
    virtual int32_t Enable(HWND window, int32_t on) = 0;                          // 3
    virtual int32_t Update(int32_t showStill) = 0;                                // 4
    virtual int32_t Release() = 0;                                                // 5
    virtual int32_t Delete() = 0;                                                 // 6
    virtual int32_t SetWindow(HWND window, const RECT* rect) = 0;                 // 7
    virtual int32_t Paint() = 0;                                                  // 8
    virtual int32_t Play(int32_t first, int32_t last, int32_t start) = 0;         // 9
    virtual int32_t Stop() = 0;                                                   // 10
    virtual int32_t Resume() = 0;                                                 // 11
    virtual int32_t Mute(int32_t on) = 0;                                         // 12
    virtual int32_t GetBufferLevel() = 0;                                         // 13
    virtual int32_t IsPrintToTape() = 0;                                          // 14
    virtual int32_t GetPlayedFrames() = 0;                                        // 15
    virtual void* GetNextFrameBuffer() = 0;                                       // 16
    virtual void* GetCurrentFrameBuffer() = 0;                                    // 17
    virtual void* GetBlankFrameBuffer() = 0;                                      // 18
    virtual int32_t WriteAudio(const int16_t* samples, int32_t count, int32_t frameNumber,
                               int32_t useBuffers) = 0;                           // 19
    virtual int32_t ShowStatus(int32_t on) = 0;                                   // 20
    virtual int32_t GetVideoStandard() = 0;                                       // 21
    virtual int32_t IsVideoOutputOn() = 0;                                        // 22
    virtual int32_t GetOutputPosition() = 0;                                      // 23
    virtual int32_t GetPauseField() = 0;                                          // 24
    virtual const HalBoardInfo* GetBoardInfo() = 0;                               // 25
    virtual int32_t SetLeadFrames(int32_t count) = 0;                             // 26
    virtual int32_t GetBuffers(void** picture, void** dvFrame) = 0;               // 27
    virtual int32_t GetAudioMode() = 0;                                           // 28
};

class IHalAudio
{
public:
    virtual ~IHalAudio() = default;                                                           // 0
    virtual int32_t FeedAudio(HalAudioReader reader) = 0;                                     // 1
    // The host announces the frames of a play; nothing to do for these devices.
    virtual int32_t PrimeAudio(void* host, int32_t firstFrame, int32_t count) = 0;            // 2
    virtual int32_t StartAudio(void* source, int32_t frame, HalAudioReader reader) = 0;        // 3
    virtual int32_t CueAudio(void* source, int32_t frame, HalAudioReader reader) = 0;          // 4
    virtual int32_t FeedAudio2(HalAudioReader2 reader, int32_t step) = 0;                     // 5
    virtual int32_t StartAudio2(void* source, int32_t frame, HalAudioReader2 reader, int32_t step) = 0;  // 6
    virtual int32_t CueAudio2(void* source, int32_t frame, HalAudioReader2 reader, int32_t step) = 0;    // 7
    virtual int32_t SetVolume(int32_t percent) = 0;                                           // 8
    virtual int32_t SetAudioRange(int32_t first, int32_t start, int32_t last, int32_t speed,
                                  int32_t unused) = 0;                                        // 9
};

// The library's exports.
extern "C" {
typedef IHal*(WINAPI* CREATEDEVICEOBJECTPROC)(void* argument);
typedef int32_t(WINAPI* DEVICECONFIGPROC)(void);
}
