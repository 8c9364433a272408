// The video path and the frame ring inside the library: the route switch and what it writes, the
// overlay geometry, the driver state and the transitions that capture, playback and the codec
// share.
#pragma once

#include "board.h"

#include <kvtx32.h>

#include <atomic>
#include <cstdint>

namespace kvtx {

// MC2 words of the RPS signals: bit 13 ends the program, 14 runs the transfer, 15 pauses it.
inline constexpr uint32_t kMc2RunPauseClear = 0xC0000000;
inline constexpr uint32_t kMc2Run = 0xC0004000;
inline constexpr uint32_t kMc2RunPaused = 0xC000C000;
inline constexpr uint32_t kMc2RunClear = 0x40000000;
inline constexpr uint32_t kMc2PauseSet = 0x80008000;
inline constexpr uint32_t kMc2PauseClear = 0x80000000;

inline uint32_t CurrentRoute() { return GetControl(kBoardRoute); }
inline bool IsCaptureState(uint32_t state) { return state >= 1 && state <= 3; }
inline bool IsPlaybackState(uint32_t state) { return state >= 17 && state <= 19; }

// A byte of the control area.
std::atomic_ref<uint8_t> ControlByte(uint32_t offset);

// The process's playback flags (bit 0 thumbnails, bit 1 a silent frame first) and the frame
// number that ring slot 0 stands for.
uint16_t PlaybackFlags();
void SetPlaybackFlags(uint16_t flags);
uint32_t InitialPlaybackFrame();

// The route switch pieces (all under the board mutex of the caller).
bool WaitFieldChange();
BOOL SendConverterCommand(uint32_t command);
BOOL MarkCopyStatus(uint32_t mark);
BOOL SetDvSelectBits(uint32_t route);
void SendPictureSettings(uint32_t input);
// The picture record of an analog input in the shared setting's standard.
AnalogPicture& PictureRecord(uint32_t input);

// The overlay geometry of a route, for the surface KvtStartOverlay stored.
void SetOverlayGeometry(uint32_t route);

// Capture and playback steps that other operations take under the board mutex.
void StopCaptureLocked();
void EndCaptureLocked();
bool BeginPlaybackLocked(uint16_t flags);
void StopPlaybackLocked();
void EndPlaybackLocked();

// The time-out message of a task stop, or the pause that replaces it.
void ShowTimeOut(const char* text);

}  // namespace kvtx
