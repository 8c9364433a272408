// The record module interface of the host editor: the entry, its selectors and the records it
// passes, as host and modules share them. Addresses and window handles are pointer-sized in
// place; the other fields keep their offsets up to the first widened field and their order
// after it.
#pragma once

#include "premiere/host.h"

#include <cstddef>
#include <cstdint>

namespace premiere {

// RecEntry(selector, standard record, p1, p2).
using RecEntryProc = int32_t(WINAPI*)(int32_t selector, StandardRecord* standard, intptr_t p1, intptr_t p2);

enum RecSelector : int32_t {
    recGetInfo = 0,
    recStartup = 1,
    recOpen = 2,
    recClose = 3,
    recPrepare = 4,
    recRecord = 5,
    recService = 6,
    recStop = 7,
    recDispose = 8,
    recQueryDevice = 9,
    recSetDevice = 10,
    recOptions = 11,
    recShowWindow = 12,
    recGetAudioFormat = 13,
    recIdle = 14,
    recSetDisplay = 15,
    recUpdateDisplay = 16,
    recQueryReserved = 17,
    recGetDisplay = 18,
    recGetButtonText = 19,
    recMessage = 20,
};

// Result codes of the entry.
enum RecResult : int32_t {
    recNoError = 0,
    recUnsupported = 1,
    recBadFormatIndex = 11,
    recAborted = 14,
};

// Selector 0: what the module tells the host of itself.
struct RecInfoRec {
    int32_t reserved0;
    uint32_t fileType;      // +4
    uint32_t classId;       // +8
    int32_t flags[13];      // +12 .. +60
    int32_t options64;      // +64
    int32_t options68;      // +68
    int32_t options72;      // +72
    uint8_t reserved76[72];
    int32_t rateValue;      // +148
    int32_t rateScale;      // +152
    int32_t width156;
    int32_t lines160;
    int32_t width164;
    int32_t lines168;
    int32_t sizeCode172;    // width << 16 | lines
    int32_t width176;
    int32_t lines180;
    uint8_t reserved184[256];
    uint32_t audioType;     // +440
    uint8_t reserved444[68];
};
static_assert(offsetof(RecInfoRec, fileType) == 4);
static_assert(offsetof(RecInfoRec, flags) == 12);
static_assert(offsetof(RecInfoRec, options64) == 64);
static_assert(offsetof(RecInfoRec, options72) == 72);
static_assert(offsetof(RecInfoRec, rateValue) == 148);
static_assert(offsetof(RecInfoRec, sizeCode172) == 172);
static_assert(offsetof(RecInfoRec, lines180) == 180);
static_assert(offsetof(RecInfoRec, audioType) == 440);
static_assert(sizeof(RecInfoRec) == 512);

// The status callback (callback data, text, frame value): non-zero asks the capture to stop.
using RecStatusProc = int32_t(WINAPI*)(void* data, const char* text, int32_t frame);
// The abort callback (callback data): non-zero aborts the start.
using RecAbortProc = int32_t(WINAPI*)(void* data);

// Selector 4: what the host asks to be captured.
struct RecCaptureSetup {
    void* callbackData;          // +0
    int32_t still;               // then in order
    int32_t video;
    int32_t audio;
    uint8_t reserved[40];
    int16_t seconds;             // recording length in seconds
    uint8_t reserved2[8];
    char path[256];              // target file, zero-terminated
    uint8_t pad[2];
    RecStatusProc statusCallback;
    RecAbortProc abortCallback;
    int32_t frames;              // recording length in frames (host version 2 or more)
    int32_t reserved3;
};
static_assert(offsetof(RecCaptureSetup, still) == 8);
static_assert(offsetof(RecCaptureSetup, audio) == 16);
static_assert(offsetof(RecCaptureSetup, seconds) == 60);
static_assert(offsetof(RecCaptureSetup, path) == 70);
static_assert(offsetof(RecCaptureSetup, statusCallback) == 328);
static_assert(offsetof(RecCaptureSetup, abortCallback) == 336);
static_assert(offsetof(RecCaptureSetup, frames) == 344);
static_assert(sizeof(RecCaptureSetup) == 352);

// Selectors 15 and 18: where the preview goes.
struct RecDisplayRec {
    HWND window;
    int32_t top;
    int32_t left;
    int32_t width;
    int32_t height;
    int32_t reserved;
};
static_assert(offsetof(RecDisplayRec, top) == sizeof(HWND));
static_assert(sizeof(RecDisplayRec) == sizeof(HWND) + 20 + (sizeof(HWND) == 8 ? 4 : 0));

// Selector 20: a message of the capture window.
struct RecMessageRec {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Selector 19: the text of the capture window's button.
struct RecButtonRec {
    int32_t shown;
    int32_t enabled;
    char text[256];
};
static_assert(offsetof(RecButtonRec, text) == 8);

// Selector 13: an audio format of the module.
struct RecAudioFormatRec {
    int32_t reserved0;
    uint32_t format;             // +4
    uint8_t reserved[256];
    int32_t value264;            // +264
};
static_assert(offsetof(RecAudioFormatRec, format) == 4);
static_assert(offsetof(RecAudioFormatRec, value264) == 264);

}  // namespace premiere
