// kvtx32: hardware compression and decompression, audio and digital audio, deck control and
// timecode. Included by kvtx32.h.
#pragma once

#include <windows.h>

#ifndef KVTX_API
#define KVTX_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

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
