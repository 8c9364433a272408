// The state of kvtx32: the record that every process of the machine shares (the library's shared
// data section) and the state each process keeps for itself.
#pragma once

#include "layout.h"

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace kvtx {

inline constexpr uint32_t kFpgaImageBytes = 31639;

// Analog picture settings of one input in one standard, as the video decoder takes them.
struct AnalogPicture {
    uint8_t hsyncStart;  // HSyncPos - 107
    uint8_t hsyncStop;   // HSyncPos - 43
    uint8_t sharpness;
    uint8_t brightness;
    uint8_t contrast;    // + 128, modulo 256
    uint8_t saturation;  // + 128, modulo 256
    uint8_t hue;         // + 128, modulo 256
    uint8_t ire;         // setup level
};
static_assert(sizeof(AnalogPicture) == 8);

enum PictureRecord { kNtscInput1 = 0, kNtscInput2 = 1, kPalInput1 = 2, kPalInput2 = 3 };

enum OverlayPosition {
    kRgbOverlayX, kRgbOverlayY, kRgbDVOverlayX, kRgbDVOverlayY, kRgbPlaybackX, kRgbPlaybackY,
    kYuvOverlayX, kYuvOverlayY, kYuvDVOverlayX, kYuvDVOverlayY, kYuvPlaybackX, kYuvPlaybackY,
    kOverlayPositions
};

// Shared by every process that loads the library: a fixed layout of fixed-width fields, made from
// its initial image (kInitialSharedData) by the first process. Handles are 32-bit values here.
struct BoardSharedData {
    uint32_t callbackWindow;
    uint32_t in1RmPort;
    uint32_t in2RmPort;
    uint32_t in1RmProtocol;
    uint32_t in2RmProtocol;
    uint32_t compressWait;
    uint32_t decompressWait;
    int32_t attachCount;
    int32_t timecodeNesting;
    uint32_t errorPause;
    uint16_t savedPlaybackFlags;
    uint16_t reserved0;
    int32_t decompressRowStep;
    uint32_t audioRateCode;   // 0 = 48000, 1 = 44100, 2 = 32000
    uint32_t audioWidthCode;  // 0 = 16-bit, 4 = 12-bit
    uint32_t audioMix;
    uint32_t trackPitch;
    uint32_t timeCode;
    uint32_t videoOutput;
    uint32_t swapDvConn;
    uint32_t analogUseSrc;
    uint32_t srcRecalcRate;
    uint32_t lastPlaybackFrame;
    uint16_t outputSmp;
    uint16_t outputPbSmp;
    uint16_t copyright;
    uint16_t daCaptureMode;
    uint16_t daPlaybackMode;
    uint16_t reserved1;
    int32_t syncRecDelay;
    int32_t syncRecFlying;
    int32_t syncRecRecTiming;
    int32_t syncRecTransWait;
    char iniFile[16];
    char section[8];
    uint32_t canonAudio1;
    uint32_t dvAudioSampleAdj;
    uint32_t cap32To48;
    uint32_t boxConnect;
    uint32_t videoStandard;   // 16-bit settings in 32-bit slots
    uint32_t dropFrame;
    uint32_t hwCompress;
    uint32_t hwDecompress;
    uint32_t displayAdapter;
    uint32_t pauseField;
    uint32_t dvSelect;
    uint32_t vin1AudioMap;    // low byte used
    uint32_t vin2AudioMap;
    AnalogPicture picture[4];
    int32_t overlayPosition[kOverlayPositions];
    uint32_t overlaySurface;
    uint32_t overlayWidth;
    uint32_t overlayHeight;
    uint32_t overlayKind;     // 1 = RGB, else YUV
    uint32_t decompressWidth;
    uint32_t decompressHeight;
    uint32_t verticalGainFirst[24];
    uint32_t verticalGainSecond[24];
    uint32_t prescaleFilter[17];
    uint32_t rgbRange;
    int32_t multiply[9][256];  // 77m 150m 29m | 44m 87m 131m | 131m 110m 21m
    uint32_t crTable[256];
    uint32_t cbTable[256];
    uint8_t rangeTable[512];   // v from -128 to 383
    uint32_t bringUpCount;
    uint32_t boardUp;
    uint32_t irqTestPending;
    uint8_t fpgaImage[2][kFpgaImageBytes];  // NTSC, then PAL
    uint8_t reserved2[2];
    uint32_t interruptThread;    // non-zero while an interrupt thread runs
    uint32_t interruptThreadId;
    uint32_t interruptRun;
    uint32_t postingWindow;
    uint16_t boardRevision;
    uint16_t reserved3;
    uint32_t eepromWord;
    char caption[16];
};

static_assert(offsetof(BoardSharedData, iniFile) == 116);
static_assert(offsetof(BoardSharedData, picture) == 192);
static_assert(offsetof(BoardSharedData, verticalGainFirst) == 296);
static_assert(offsetof(BoardSharedData, multiply) == 560);
static_assert(offsetof(BoardSharedData, bringUpCount) == 12336);
static_assert(offsetof(BoardSharedData, fpgaImage) == 12348);
static_assert(offsetof(BoardSharedData, interruptThread) == 75628);
static_assert(sizeof(BoardSharedData) == 75668);

// The name under which the loader keeps the library's shared data section (g_shared of
// attach.cpp): the module's Windows name and the variable's.
inline constexpr const char* kSharedSectionName = "kvtx32.dll/g_shared";

// What the kernel driver tells the library. The physical addresses and the DMA length are the
// board's 32-bit values; the user addresses are this process's pointers.
struct KernelBlock {
    uint32_t basePhysical;
    uint32_t rpsPhysical;
    uint8_t* baseUser;
    uint8_t* rpsUser;
    uint32_t dmaLength;
};

// One copy in every process; made anew at each process attach.
struct ProcessState {
    HANDLE device = INVALID_HANDLE_VALUE;
    KernelBlock kernel{};
    uint8_t* dvStatusMirror = nullptr;
    uint8_t* ringUser = nullptr;
    uint32_t ringPhysical = 0;
    uint8_t* thumbnailUser = nullptr;
    uint32_t thumbnailPhysical = 0;
    bool pal = false;
    uint32_t frameBytes = 120000;
    uint32_t difSequences = 10;
    uint32_t width = 720;
    uint32_t height = 480;
    uint32_t thumbnailBytes = 19200;
    uint32_t ringSize = kRingSlots;
    uint32_t thumbnailCount = kThumbnails;
    uint8_t* frameTable[256] = {};
    uint8_t* thumbnailTable[kThumbnails] = {};
    BOOL attached = FALSE;
    HANDLE attachMutex = nullptr;
    HANDLE boardMutex = nullptr;
    HANDLE closeMutex = nullptr;  // held while this process's close waits for the board mutex
    HANDLE interruptThread = nullptr;  // read and written through std::atomic_ref
    uint32_t interruptThreadStarted = 0;
    BoardSharedData* shared = nullptr;
    // The last value this process wrote to each bridge register.
    uint32_t registerCopy[0x1000 / 4] = {};
    uint32_t gpioCopy = 0x10401010;
    // The deck remote of each analog input and the path of deck commands.
    char portName[2][8] = {"COM1:", "COM1:"};
    char pluginName[2][16] = {"DECKIO_2.DLL", "DECKIO_2.DLL"};
    uint32_t deckCommandPath = 1;
    // The splash window of the bring-up and its timer.
    HWND splashWindow = nullptr;
    UINT_PTR splashTimer = 0;
    HMODULE boardset = nullptr;
    // Set (through std::atomic_ref) when a register store did not reach the board: its kernel
    // driver's board has gone. The next VPOpen opens the kernel driver again.
    uint32_t boardGone = 0;
};

// The library's own state; visible to its tests.
#define KVTX_INTERNAL __attribute__((visibility("default")))
KVTX_INTERNAL ProcessState& Proc();
KVTX_INTERNAL BoardSharedData& Shared();

}  // namespace kvtx
