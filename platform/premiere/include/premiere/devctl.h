// The host editor's device control interface: the device record a 'DevC' module works on, its
// selectors and commands, and the host's side that drives a module through them. Addresses in
// the record are pointers in the places the host gives them; the other fields keep their widths
// and offsets.
#pragma once

#include "premiere/host.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>

namespace premiere {

struct DeviceRecord;
using DeviceHandle = DeviceRecord**;
// The module's entry: a 16-bit selector and the handle; a 16-bit result, sign-extended.
using DeviceEntry = int32_t(WINAPI*)(int32_t selector, DeviceHandle handle);
// Non-zero: the user aborts what the module does.
using DeviceAbortProc = int32_t(WINAPI*)();
// What the module puts in the callback slot; the host calls it while it records.
using DeviceCallbackProc = int32_t(WINAPI*)(DeviceHandle handle);
// The host's notification of selector 3, with the record's host value.
using DeviceNotifyProc = int32_t(WINAPI*)(int32_t hostValue);

// The device functions of the host's suite: the notification in the eighth slot.
struct DeviceFuncs {
    void* reserved[7];
    DeviceNotifyProc notify;
};
static_assert(offsetof(DeviceFuncs, notify) == 7 * sizeof(void*));

struct DeviceSuite {
    void* reserved0;
    DeviceFuncs* deviceFuncs;
};
static_assert(offsetof(DeviceSuite, deviceFuncs) == sizeof(void*));

struct DeviceRecord {
    int32_t hostValue;
    int16_t command;
    int16_t mode;          // the mode or the shuttle speed
    int32_t position;      // timecode in frames
    int16_t timeFormat;    // 0, or 1 for drop frame
    int16_t timeRate;      // frames a second
    int32_t features;
    int16_t reserved20;
    int16_t preroll;       // frames
    DeviceAbortProc abort;
    uint8_t reserved32[16];
    DeviceCallbackProc callback;
    DeviceSuite* suite;
};
static_assert(offsetof(DeviceRecord, command) == 4);
static_assert(offsetof(DeviceRecord, mode) == 6);
static_assert(offsetof(DeviceRecord, position) == 8);
static_assert(offsetof(DeviceRecord, timeFormat) == 12);
static_assert(offsetof(DeviceRecord, timeRate) == 14);
static_assert(offsetof(DeviceRecord, features) == 16);
static_assert(offsetof(DeviceRecord, preroll) == 22);
static_assert(offsetof(DeviceRecord, abort) == 24);
static_assert(offsetof(DeviceRecord, callback) == 48);
static_assert(offsetof(DeviceRecord, suite) == 56);

enum DeviceSelector : int32_t {
    dsInit = 0,
    dsSetup = 1,
    dsExecute = 2,
    dsNotify = 3,
    dsOpen = 4,
    dsClose = 5,
};

enum DeviceCommand : int16_t {
    cmdGetFeatures = 0,
    cmdStatus = 1,
    cmdNewMode = 2,
    cmdGoto = 3,
    cmdLocate = 4,
    cmdShuttle = 5,
    cmdJogTo = 6,
    cmdJog = 7,
    cmdEject = 8,
    cmdInsert = 9,
    cmdRecordPreview = 10,
};

// The host's modes of the deck.
enum DeviceMode : int16_t {
    modeStop = 0,
    modePlay = 1,
    modePlayFastFwd = 2,
    modePlaySlowFwd = 3,
    modePause = 4,
    modeFastFwd = 5,
    modeRewind = 6,
    modeRecord = 7,
    modeGoto = 8,
    modeStepFwd = 9,
    modeStepBack = 10,
    modePlaySlowRev = 11,
    modePlayFastRev = 12,
    modePlayRev = 13,
    modeHeadClean = 14,
    modeSetup = 15,
};

// One module driven by the host: its record, the handle to it, the abort callback and the
// notification. One session a process: the callbacks take no context.
class DeviceSession {
public:
    explicit DeviceSession(DeviceEntry entry);
    ~DeviceSession();
    DeviceSession(const DeviceSession&) = delete;
    DeviceSession& operator=(const DeviceSession&) = delete;

    static DeviceEntry FindEntry(HMODULE module);

    int32_t Call(int32_t selector) { return entry_(selector, &record_ptr_); }
    // Selector 2 with the command and its arguments in the record.
    int32_t Execute(int16_t command, int16_t mode = 0, int32_t position = 0, int16_t preroll = 0);
    DeviceRecord& Record() { return record_; }

    // What the abort callback answers (asked on the module's threads too).
    void SetAbort(std::function<bool()> abort);
    // How often the module called the notification, and with which host value last.
    static long Notifications();
    static int32_t LastNotifiedValue();

private:
    static int32_t WINAPI Abort();
    static int32_t WINAPI Notify(int32_t hostValue);
    DeviceEntry entry_;
    DeviceRecord record_{};
    DeviceRecord* record_ptr_ = &record_;
    DeviceFuncs funcs_{};
    DeviceSuite suite_{};
};

// Frames of a timecode: 25 a second on PAL, 30 on NTSC, and on NTSC with drop frame 17982 a ten
// minutes (frames 0 and 1 of a minute that drops count as its frame 2); -1 for a field out of
// its range.
inline int32_t TimecodeToFrames(int h, int m, int s, int f, bool pal, bool dropFrame)
{
    const int rate = pal ? 25 : 30;
    if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59 || f < 0 || f >= rate)
        return -1;
    if (pal || !dropFrame)
        return ((h * 60 + m) * 60 + s) * rate + f;
    const int u = m % 10;
    if (u != 0 && s == 0 && f < 2)
        f = 2;
    return (s + 60 * u) * 30 + 17982 * (m / 10) + 107892 * h + f - 2 * u;
}

// The timecode of a frame count, the inverse of TimecodeToFrames (a negative count as 0).
inline void FramesToTimecode(int32_t frames, bool pal, bool dropFrame, int* h, int* m, int* s, int* f)
{
    if (frames < 0)
        frames = 0;
    if (pal || !dropFrame) {
        const int rate = pal ? 25 : 30;
        *f = frames % rate;
        *s = frames / rate % 60;
        *m = frames / (rate * 60) % 60;
        *h = frames / (rate * 3600) % 24;
        return;
    }
    *h = frames / 107892 % 24;
    int32_t rest = frames % 107892;
    const int32_t tens = rest / 17982;
    rest %= 17982;
    // The first minute of ten has 1800 frames, the nine others 1798.
    int32_t minute = 0;
    if (rest >= 1800) {
        rest -= 1800;
        minute = 1 + rest / 1798;
        rest = rest % 1798 + 2;
    }
    *m = static_cast<int>(tens * 10 + minute);
    *s = static_cast<int>(rest / 30);
    *f = static_cast<int>(rest % 30);
}

// A timecode "hh:mm:ss:ff" (or with ';' before the frames) in frames of the standard; -1 when it
// does not read.
int32_t ParseTimecodeFrames(const char* text, bool pal, bool dropFrame);

}  // namespace premiere
