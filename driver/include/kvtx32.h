// kvtx32: the user-mode driver library of the DV board. Every program and plug-in that touches
// the board links it by these names. All functions have C linkage and use the standard calling
// convention; results are 32-bit values unless a pointer is returned (non-zero success, 0
// failure).
#pragma once

#include <windows.h>

#ifndef KVTX_API
#define KVTX_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

// ==== Connection: the library, its addresses, the interrupt callback and the board connections

// The command identifier of the WM_COMMAND that the interrupt thread posts to the callback
// window after every board interrupt; the long parameter carries the interrupt counter.
#define ID_BOARD_INTERRUPT 0x7FFF

// Library, shared memory and addresses.
KVTX_API DWORD WINAPI GetHostMachine(void);
KVTX_API LPVOID WINAPI GetBaseAddress(void);
KVTX_API LPVOID WINAPI GetRpsAddress(void);
KVTX_API LPVOID WINAPI GetDvmillAddress(void);
KVTX_API LPVOID WINAPI GetDmaAddress(void);
KVTX_API DWORD WINAPI GetBasePhysical(void);
KVTX_API DWORD WINAPI GetRpsPhysical(void);
KVTX_API DWORD WINAPI GetDmaPhysical(void);
KVTX_API DWORD WINAPI GetDmaLength(void);
KVTX_API DWORD WINAPI KvtGetInterruptCounter(void);
KVTX_API LPVOID WINAPI KvtGetCommonMem(void);
KVTX_API LPVOID WINAPI KvtAllocMem(DWORD size);
KVTX_API DWORD WINAPI KvtFreeMem(LPVOID address);
KVTX_API void WINAPI KvtSetCommonMem(LPVOID address);

// The callback window that receives ID_BOARD_INTERRUPT.
KVTX_API BOOL WINAPI SetCallbackWindowHandle(HWND window);
KVTX_API HWND WINAPI GetCallbackWindowHandle(void);
KVTX_API DWORD WINAPI DisableCallbackWindowHandle(void);
KVTX_API HWND WINAPI EnableCallbackWindowHandle(void);

// A zero-filled block kept for callers that look it up; nothing reads it.
extern KVTX_API DWORD kvtx_ThunkData32[16];

// Board connections.
KVTX_API BOOL WINAPI VPOpen(DWORD showSplash);
KVTX_API BOOL WINAPI VPClose(void);
KVTX_API BOOL WINAPI KvtInitialize(void);
KVTX_API BOOL WINAPI KvtTerminate(void);
KVTX_API DWORD WINAPI KvtGetVersion(void);

// The bridge's registers, its I2C master and the DEBI bus.
KVTX_API DWORD WINAPI VPReadReg(DWORD offset);
KVTX_API DWORD WINAPI VPWriteReg(DWORD offset, DWORD value);
KVTX_API BOOL WINAPI VPWriteI2C(WORD count, const BYTE* bytes);
KVTX_API BOOL WINAPI VPReadI2C(BYTE device, BYTE* out);
KVTX_API BOOL WINAPI VPDebiWriteIO(WORD address, DWORD value, DWORD width);
KVTX_API BOOL WINAPI VPDebiReadIO(WORD address, DWORD* out, DWORD width);
KVTX_API DWORD WINAPI KvtGpioIn(void);
KVTX_API DWORD WINAPI KvtGpioOut(DWORD unused);

// ==== Configuration

// Board settings.
KVTX_API DWORD WINAPI KvtLoadConfiguration(void);
KVTX_API BOOL WINAPI KvtSaveConfiguration(void);

// Board settings by number: 16-bit values (signed for 16-18).
KVTX_API DWORD WINAPI KvtGetAdjustment(DWORD id);
KVTX_API BOOL WINAPI KvtSetAdjustment(DWORD id, DWORD value);

// ==== Routing and overlay

// What the video path is switched to (KvtSetInputChannel).
#define KVT_ROUTE_ANALOG1 0
#define KVT_ROUTE_ANALOG2 1
#define KVT_ROUTE_DV1 16
#define KVT_ROUTE_DV2 17
#define KVT_ROUTE_DV3 18
#define KVT_ROUTE_PLAYBACK 32
#define KVT_ROUTE_ENCODER 48
#define KVT_ROUTE_DECODER 49

KVTX_API BOOL WINAPI KvtSetInputChannel(DWORD route);
KVTX_API DWORD WINAPI KvtGetInputChannel(void);

// The DV connectors and the analog inputs' audio and picture.
KVTX_API BOOL WINAPI KvtSetConnectedDV(DWORD route);
KVTX_API DWORD WINAPI KvtGetConnectedDV(void);
KVTX_API BOOL WINAPI KvtSetAudioMapping(DWORD input, DWORD mapping);
KVTX_API DWORD WINAPI KvtGetAudioMapping(DWORD input);
KVTX_API BOOL WINAPI KvtSetInputQuality(DWORD input, DWORD item, DWORD value);
KVTX_API DWORD WINAPI KvtGetInputQuality(DWORD input, DWORD item);

// The board draws its live or played picture into an overlay surface (kind 1 RGB, else YUV). The
// surface is the address the overlay library gives for it, whole.
KVTX_API BOOL WINAPI KvtStartOverlay(HWND window, DWORD_PTR surface, DWORD width, DWORD height, DWORD kind);
KVTX_API BOOL WINAPI KvtStopOverlay(void);

// ==== Driver state and capture

// What the board does now (KvtGetDriverState).
#define KVT_STATE_IDLE 0
#define KVT_STATE_CAPTURE_BEGUN 1
#define KVT_STATE_CAPTURING 2
#define KVT_STATE_CAPTURE_OTHER 3
#define KVT_STATE_PLAYBACK_BEGUN 17
#define KVT_STATE_PLAYING 18
#define KVT_STATE_PAUSED 19
#define KVT_STATE_COMPRESSING 33
#define KVT_STATE_DECOMPRESSING 49

// Driver state and the words other programs read to follow the board.
KVTX_API DWORD WINAPI KvtGetDriverState(void);
KVTX_API DWORD WINAPI KvtGetBeginCapture(void);
KVTX_API DWORD WINAPI KvtGetStartCapture(void);
KVTX_API DWORD WINAPI KvtGetBeginPlayback(void);
KVTX_API DWORD WINAPI KvtGetStartPlayback(void);
KVTX_API DWORD WINAPI KvtGetBeginCompress(void);
KVTX_API DWORD WINAPI KvtGetBeginDecompress(void);

// Capture into the 32-frame ring. A reader takes frame k from KvtGetCapturedFrameAddr(k) once
// KvtGetCapturedFrame() is above k, and reports it with KvtSetCapturedFrame(k + 1).
KVTX_API BOOL WINAPI KvtBeginCapture(void);
KVTX_API BOOL WINAPI KvtStartCapture(void);
KVTX_API BOOL WINAPI KvtStopCapture(void);
KVTX_API BOOL WINAPI KvtEndCapture(void);
KVTX_API DWORD WINAPI KvtGetCapturedFrame(void);
KVTX_API LPVOID WINAPI KvtGetCapturedFrameAddr(DWORD frame);
KVTX_API DWORD WINAPI KvtSetCapturedFrame(DWORD frame);

// ==== Playback and synchronised recording

// Playback flags of KvtBeginPlaybackEx.
#define KVT_PLAYBACK_THUMBNAILS 0x0001
#define KVT_PLAYBACK_SILENT_FIRST 0x0002

// Playback from the ring. A writer fills the slot of frame n (KvtGetPlaybackFrameAddr(n)) and
// reports KvtSetPlaybackFrame(n + 1), keeping at most 31 frames ahead of KvtGetPlaybackFrame().
KVTX_API BOOL WINAPI KvtBeginPlaybackEx(DWORD flags);
KVTX_API BOOL WINAPI KvtBeginPlayback(void);
KVTX_API BOOL WINAPI KvtBeginPlayback120x80(void);
KVTX_API BOOL WINAPI KvtStartPlayback(void);
KVTX_API DWORD WINAPI KvtPausePlayback(DWORD pause);
KVTX_API BOOL WINAPI KvtStopPlayback(void);
KVTX_API BOOL WINAPI KvtEndPlayback(void);
KVTX_API DWORD WINAPI KvtGetPlaybackFrame(void);
KVTX_API DWORD WINAPI KvtGetPlaybackThumb(void);
KVTX_API LPVOID WINAPI KvtGetPlaybackFrameAddr(DWORD frame);
KVTX_API LPVOID WINAPI KvtGetPlaybackThumbAddr(DWORD frame);
KVTX_API DWORD WINAPI KvtSetPlaybackFrame(DWORD frame);
KVTX_API DWORD WINAPI KvtSetPlaybackInitialFrame(DWORD frame);

// Recording on the connected deck, armed at a frame of the playback.
KVTX_API BOOL WINAPI KvtSyncRec(DWORD startFrame, LONG delay, LONG pauseLead);
KVTX_API BOOL WINAPI KvtSyncRecStart(DWORD startFrame);
KVTX_API BOOL WINAPI KvtSyncRecAbort(void);
KVTX_API BOOL WINAPI KvtIsSyncRec(void);
KVTX_API BOOL WINAPI KvtSetSyncRecParams(LONG delay, LONG pauseLead);
KVTX_API BOOL WINAPI KvtSetSyncRecDelay(LONG delay);
KVTX_API BOOL WINAPI KvtSetSyncRecPauseFlying(LONG pauseLead);
KVTX_API LONG WINAPI KvtGetSyncRecDelay(void);
KVTX_API LONG WINAPI KvtGetSyncRecPauseFlying(void);

// ==== Compression and decompression

// Hardware compression. Pictures are 720 pixels wide, 480 (NTSC) or 576 (PAL) lines: a 24-bit
// bottom-up bitmap (B, G, R), or 4:2:2 pixel pairs Y0 U Y1 V of 1440 bytes a line, top-down.
// The pipelined form feeds a picture (pIn) that the board encodes within a frame period and
// fetches the frames in feeding order (pOut); two pictures may wait at a time.
KVTX_API BOOL WINAPI KvtCompressBegin(void);
KVTX_API BOOL WINAPI KvtCompressFrame(const void* bitmap, void* dvFrame);
KVTX_API BOOL WINAPI KvtCompressFrameYUV(const void* picture, void* dvFrame);
KVTX_API BOOL WINAPI KvtCompressFrameYUVpIn(const void* picture);
KVTX_API BOOL WINAPI KvtCompressFrameYUVpOut(void* dvFrame);
KVTX_API BOOL WINAPI KvtCompressEnd(void);

// Hardware decompression into a 24-bit bitmap of 720 x 480/576: KvtDecompressFrame writes the
// first picture row last in memory (a bottom-up bitmap), KvtDecompressFrameBottomUp first.
KVTX_API BOOL WINAPI KvtDecompressBegin(void);
KVTX_API BOOL WINAPI KvtDecompressBeginEx(DWORD width, DWORD height, DWORD bitCount);
KVTX_API BOOL WINAPI KvtDecompressFrame(const void* dvFrame, void* bitmap);
KVTX_API BOOL WINAPI KvtDecompressFrameBottomUp(const void* dvFrame, void* bitmap);
KVTX_API BOOL WINAPI KvtDecompressEnd(void);

// ==== Audio and digital audio

// Audio: rate 32000, 44100 or 48000; width 12 or 16; the DV audio mix 0-7 (6 refused).
KVTX_API DWORD WINAPI KvtSetSamplingRate(DWORD rate);
KVTX_API DWORD WINAPI KvtSetSamplingBits(DWORD bits);
KVTX_API DWORD WINAPI KvtSetSamplingParams(DWORD rate, DWORD bits);
KVTX_API DWORD WINAPI KvtGetSamplingRate(void);
KVTX_API DWORD WINAPI KvtGetSamplingBits(void);
KVTX_API DWORD WINAPI KvtSetAudioMix(DWORD mix);
KVTX_API DWORD WINAPI KvtGetAudioMix(void);
// The audio mode of the incoming DV stream: 0, 128 or 192.
KVTX_API DWORD WINAPI KvtGetDvFormat(void);
// Peak levels of the left and right channels.
KVTX_API DWORD WINAPI KvtGetAudioLevel(WORD* left, WORD* right);
KVTX_API DWORD WINAPI KvtAudioMute(DWORD on);
KVTX_API DWORD WINAPI KvtIsAudioMute(void);
// Mutes after a delay for a length, both in board interrupts (length 0: 60).
KVTX_API DWORD WINAPI KvtAudioMuteEx(DWORD delay, DWORD length);

// Digital audio: the output rate (0 as the source, 32000, 44100, 48000), the input's rate from
// its channel status (0 when there is none), and the capture and playback modes.
KVTX_API DWORD WINAPI KvtSetDaitSamplingRate(DWORD rate);
KVTX_API DWORD WINAPI KvtGetDaitSamplingRate(void);
KVTX_API DWORD WINAPI KvtGetDairSamplingRate(void);
KVTX_API DWORD WINAPI KvtSetDACaptureMode(DWORD mode);
KVTX_API DWORD WINAPI KvtGetDACaptureMode(void);
KVTX_API DWORD WINAPI KvtSetDAPlaybackMode(DWORD mode);
KVTX_API DWORD WINAPI KvtGetDAPlaybackMode(void);

// ==== Deck control and timecode

// Deck control. Codes 0-14 (plain) and 65-91 (extended) are translated for the connected deck;
// 129-151 are tape commands; bit 31 makes a command continuous. 0 when the deck path is busy.
#define KVT_DECK_CONTINUOUS 0x80000000u
KVTX_API DWORD WINAPI KvtDeckControl(DWORD code);
KVTX_API DWORD WINAPI KvtDeckControlContinuous(DWORD code);
KVTX_API DWORD WINAPI KvtDeckStatus(void);
KVTX_API DWORD WINAPI KvtGetAbsoluteTrackNo(void);
KVTX_API DWORD WINAPI KvtIsConnectedDV(void);

// Deck timecode: hours << 24 | minutes << 16 | seconds << 8 | frames, or -1 when there is none.
// The waiting forms wait up to a second for a fresh value, dispatching the calling thread's
// window messages meanwhile. The pointer forms fill four 16-bit outputs (all 0xFFFF when there is
// none) and return the address of the minutes output (of the hours output when there is none).
KVTX_API DWORD WINAPI KvtGetTimecodeNoWait(void);
KVTX_API WORD* WINAPI KvtGetTimecodePtrNoWait(WORD* hours, WORD* minutes, WORD* seconds, WORD* frames);
KVTX_API DWORD WINAPI KvtGetTimecode(void);
KVTX_API WORD* WINAPI KvtGetTimecodePtr(WORD* hours, WORD* minutes, WORD* seconds, WORD* frames);

#ifdef __cplusplus
}
#endif
