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

// A timecode "hh:mm:ss:ff" (or with ';' before the frames) in frames of the standard; -1 when it
// does not read.
int32_t ParseTimecodeFrames(const char* text, bool pal, bool dropFrame);

}  // namespace premiere
