// kvtx32, the board's settings and its video path: numbered adjustments, the route of the video
// path with its picture settings and copy-status marking, the display overlay, and the frame ring
// in capture and in playback with synchronised recording to a deck.
//
// Included by kvtx32.h; C linkage, the standard calling convention, non-zero for success.
#pragma once

#include <windows.h>

#ifndef KVTX_API
#  define KVTX_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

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

// What the video path is switched to (KvtSetInputChannel).
#define KVT_ROUTE_ANALOG1 0
#define KVT_ROUTE_ANALOG2 1
#define KVT_ROUTE_DV1 16
#define KVT_ROUTE_DV2 17
#define KVT_ROUTE_DV3 18
#define KVT_ROUTE_PLAYBACK 32
#define KVT_ROUTE_ENCODER 48
#define KVT_ROUTE_DECODER 49

// Playback flags of KvtBeginPlaybackEx.
#define KVT_PLAYBACK_THUMBNAILS 0x0001
#define KVT_PLAYBACK_SILENT_FIRST 0x0002

// Board settings by number: 16-bit values (signed for 16-18).
KVTX_API DWORD WINAPI KvtGetAdjustment(DWORD id);
KVTX_API BOOL WINAPI KvtSetAdjustment(DWORD id, DWORD value);

// The video path, the DV connectors and the analog inputs' audio and picture.
KVTX_API DWORD WINAPI KvtGetInputChannel(void);
KVTX_API BOOL WINAPI KvtSetConnectedDV(DWORD route);
KVTX_API DWORD WINAPI KvtGetConnectedDV(void);
KVTX_API BOOL WINAPI KvtSetAudioMapping(DWORD input, DWORD mapping);
KVTX_API DWORD WINAPI KvtGetAudioMapping(DWORD input);
KVTX_API BOOL WINAPI KvtSetInputQuality(DWORD input, DWORD item, DWORD value);
KVTX_API DWORD WINAPI KvtGetInputQuality(DWORD input, DWORD item);

// The board draws its live or played picture into an overlay surface (kind 1 RGB, else YUV).
KVTX_API BOOL WINAPI KvtStartOverlay(HWND window, DWORD surface, DWORD width, DWORD height, DWORD kind);
KVTX_API BOOL WINAPI KvtStopOverlay(void);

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

#ifdef __cplusplus
}
#endif
