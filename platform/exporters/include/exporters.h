// The interface between the editor and its export libraries: the export procedure table of
// "expasf.dll" and "expqt.dll" with its parameter record and callbacks, and the two functions
// of the encoder library "qmwmenc.dll" with theirs. The editor and the libraries are built
// apart, so every record's layout is fixed here. The address fields never leave the process,
// so they are pointers, each in its own 8-byte slot; every other field keeps its order and
// width, and the size fields give these sizes. Window handles are the layer's 32-bit values.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

// ---- the export procedure interface ----

// The picture of a timeline frame: 720 x lines YUY2, 1440 bytes a row, valid until the next
// call; null when the frame is past the end or cannot be composed.
typedef const BYTE*(WINAPI* EXPORTVIDEOPROC)(DWORD dwFrame);
// The next audio of the timeline, 16-bit stereo pairs in sequence from pair 0: *pdwCount asks
// for a number of pairs and gets the number delivered (at most 4000).
typedef const BYTE*(WINAPI* EXPORTAUDIOPROC)(DWORD dwStart, DWORD* pdwCount);

struct EXPORT_CALLBACKS {
    uint32_t dwSize;  // sizeof(EXPORT_CALLBACKS)
    uint32_t dwReserved;
    EXPORTVIDEOPROC pfnVideo;
    EXPORTAUDIOPROC pfnAudio;
};
static_assert(offsetof(EXPORT_CALLBACKS, dwSize) == 0);
static_assert(offsetof(EXPORT_CALLBACKS, pfnVideo) == 8);
static_assert(offsetof(EXPORT_CALLBACKS, pfnAudio) == 16);
static_assert(sizeof(EXPORT_CALLBACKS) == 24);

struct EXPORT_PARAM {
    uint32_t dwSize;  // sizeof(EXPORT_PARAM)
    uint32_t dwReserved0;
    EXPORT_CALLBACKS* pCallbacks;
    uint32_t hwndMain;  // the editor's main window
    uint32_t dwReserved1;
    const char* pszProjectPath;  // the project file, or the current folder's "Untitled.tsm"
    int32_t nWidth;              // 720, also in 16:9 editing
    int32_t nLines;              // 576 PAL, 480 NTSC
    int32_t nPitch;              // 1440
    int32_t bPal;
    int32_t bWide;               // 16:9 editing
    int32_t nFrames;             // the library may lower or change it in entry 2
    int32_t nRate;               // 48000, 44100 or 32000; the library may change it in entry 2
    int32_t nChannels;           // 2
    int32_t nTotalSamples;       // pairs for the frames at the rate; set again after entry 2
    int32_t nSafeWidth;          // the effect safe area
    int32_t nSafeHeight;
};
static_assert(offsetof(EXPORT_PARAM, pCallbacks) == 8);
static_assert(offsetof(EXPORT_PARAM, hwndMain) == 16);
static_assert(offsetof(EXPORT_PARAM, pszProjectPath) == 24);
static_assert(offsetof(EXPORT_PARAM, nWidth) == 32);
static_assert(offsetof(EXPORT_PARAM, nLines) == 36);
static_assert(offsetof(EXPORT_PARAM, nPitch) == 40);
static_assert(offsetof(EXPORT_PARAM, bPal) == 44);
static_assert(offsetof(EXPORT_PARAM, bWide) == 48);
static_assert(offsetof(EXPORT_PARAM, nFrames) == 52);
static_assert(offsetof(EXPORT_PARAM, nRate) == 56);
static_assert(offsetof(EXPORT_PARAM, nChannels) == 60);
static_assert(offsetof(EXPORT_PARAM, nTotalSamples) == 64);
static_assert(offsetof(EXPORT_PARAM, nSafeWidth) == 68);
static_assert(offsetof(EXPORT_PARAM, nSafeHeight) == 72);
static_assert(sizeof(EXPORT_PARAM) == 80);

// Entry 1 makes the library's context (0 refuses); entries 2 to 8 get it back.
typedef DWORD_PTR(WINAPI* EXPORTOPENPROC)(EXPORT_PARAM* pParam);
typedef DWORD_PTR(WINAPI* EXPORTENTRYPROC)(EXPORT_PARAM* pParam, DWORD_PTR dwContext);

// The data export "ExportProcs": nine slots, slot 0 unused, slots 1 to 8 all set.
struct EXPORT_PROCS {
    void* pReserved;
    EXPORTOPENPROC pfnOpen;          // 1: the context, 0 refuses
    EXPORTENTRYPROC pfnSetup;        // 2: the library's dialog; 0 cancels
    EXPORTENTRYPROC pfnQuery;        // 3: non-zero to encode
    EXPORTENTRYPROC pfnEncode;       // 4: non-zero when a file was written
    EXPORTENTRYPROC pfnFinish;       // 5: after 3 and 4
    EXPORTENTRYPROC pfnGetFileName;  // 6: the written file's full path (a const char*)
    EXPORTENTRYPROC pfnGetSummary;   // 7: a line about the export (a const char*)
    EXPORTENTRYPROC pfnClose;        // 8: last, whenever 1 gave a context
};
static_assert(sizeof(EXPORT_PROCS) == 9 * sizeof(void*));
static_assert(offsetof(EXPORT_PROCS, pfnOpen) == 1 * sizeof(void*));
static_assert(offsetof(EXPORT_PROCS, pfnClose) == 8 * sizeof(void*));

constexpr int kExportMaxAudioRequest = 4000;

// ---- the encoder interface ----

// Frame dwFrame as YUY2 (720 x lines, 1440 bytes a row) into pDest: 1, or 0 past the end or
// for a frame that cannot be composed. The second, third and fifth arguments are not used.
typedef BOOL(WINAPI* ENCODERVIDEOPROC)(DWORD dwFrame, DWORD_PTR dwUnused1, DWORD_PTR dwUnused2, BYTE* pDest,
                                        DWORD_PTR dwUnused3);
// The next dwCount pairs in sequence into pDest; the number written (fewer at the end).
typedef DWORD(WINAPI* ENCODERAUDIOPROC)(DWORD dwStart, DWORD dwCount, BYTE* pDest);

constexpr uint32_t kWmxencVersion = 0x10023;
constexpr int kWmxencNameBytes = 260;

struct WMXENC_PARAM {
    uint32_t dwSize;     // sizeof(WMXENC_PARAM)
    uint32_t dwVersion;  // kWmxencVersion
    char szBaseName[kWmxencNameBytes];  // the project's path without its extension
    int32_t nWidth;      // 720; in 16:9 editing 1024 PAL or 856 NTSC
    int32_t nLines;
    int32_t bWide;
    int32_t nFrames;
    uint32_t dwReserved0;
    ENCODERVIDEOPROC pfnVideo;
    char szBaseName2[kWmxencNameBytes];
    int32_t nRate;          // replaced by the dialog's rate
    int32_t nTotalSamples;  // set again after the dialog
    uint32_t dwReserved1;
    ENCODERAUDIOPROC pfnAudio;
};
static_assert(offsetof(WMXENC_PARAM, dwVersion) == 4);
static_assert(offsetof(WMXENC_PARAM, szBaseName) == 8);
static_assert(offsetof(WMXENC_PARAM, nWidth) == 268);
static_assert(offsetof(WMXENC_PARAM, nLines) == 272);
static_assert(offsetof(WMXENC_PARAM, bWide) == 276);
static_assert(offsetof(WMXENC_PARAM, nFrames) == 280);
static_assert(offsetof(WMXENC_PARAM, pfnVideo) == 288);
static_assert(offsetof(WMXENC_PARAM, szBaseName2) == 296);
static_assert(offsetof(WMXENC_PARAM, nRate) == 556);
static_assert(offsetof(WMXENC_PARAM, nTotalSamples) == 560);
static_assert(offsetof(WMXENC_PARAM, pfnAudio) == 568);
static_assert(sizeof(WMXENC_PARAM) == 576);

// The encoder's settings record belongs to the library; the editor gives at least this many
// bytes and reads only the rate the dialog chose, at kWmxencSettingsRateOffset.
constexpr size_t kWmxencSettingsBytes = 1024;
constexpr size_t kWmxencSettingsRateOffset = 60;

// WMXENC_ShowDialog(0, ...) returns 1 when the user confirmed; WMXENC_Encode(1, ...) encodes.
typedef int(__cdecl* WMXENCPROC)(int nMode, WMXENC_PARAM* pParam, void* pSettings, HWND hwndMain);
