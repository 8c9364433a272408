// The fixed layout of the RPS area (the kernel driver's common buffer): programs, control area,
// DV status mirror, common memory, frame ring and thumbnails.
#pragma once

#include <cstdint>

namespace kvtx {

// Control area words (byte offsets in the RPS area).
enum ControlWord : uint32_t {
    kFrameCounter = 0xC000,
    kFramesConsumed = 0xC004,
    kTransferMode = 0xC008,
    kPlaybackZero = 0xC00C,
    kQueuedDeckCommand = 0xC010,
    kAudioModeChanged = 0xC018,
    kThumbnailBase = 0xC01C,
    kOpenCount = 0xC020,
    kTask0Address = 0xC024,
    kTask1Address = 0xC028,
    kFpgaConfigured = 0xC030,
    kAudioRouteClass = 0xC034,
    kInputChannel = 0xC038,
    kBoardRoute = 0xC03C,
    kDriverState = 0xC040,
    kInitializeCount = 0xC048,
    kOverlayOn = 0xC04C,
    kOverlayRoute = 0xC070,
    kPauseFieldWord = 0xC0BC,
    kCopy1004 = 0xC0A0,
    kCopy100A = 0xC0A4,
    kCopy100C = 0xC0A8,
    kCopy100E = 0xC0AC,
    kInterruptCounter = 0xC110,
    kSerialTable = 0xC210,
    kConverterBytes = 0xC260,
    kChannelStatusSamples = 0xC2B0,
    kDeckCommandBlock = 0xC320,
    // Deck control and timecode.
    kRemoteStatus = 0xC0C0,    // -1: invalid
    kRemoteTimecode = 0xC0C4,  // BCD, -1: none
    kRemoteUserBits = 0xC0C8,
    kTimecodeRequest = 0xC0D0,
    kControllerAnswer = 0xC0D4,
    kDvTimecode = 0xC0D8,
    kDeckCommandBytes = 0xC0E0,  // byte 0xC0E1 non-zero while a command is pending
    // The video path and the frame ring.
    kCopyStatusFlags = 0xC078,  // bytes 0xC078-0xC07B, cleared together
    kCopyStatusByte = 0xC079,
    kOutputRateCode = 0xC07C,
    kSyncRecDelayWord = 0xC080,
    kSyncRecStartWord = 0xC084,
    kSyncRecLeadWord = 0xC088,
    kSyncRecPauseWord = 0xC08C,
    kBeginCaptureWord = 0xC050,
    kStartCaptureWord = 0xC054,
    kBeginPlaybackWord = 0xC058,
    kStartPlaybackWord = 0xC05C,
    kBeginCompressWord = 0xC060,
    kBeginDecompressWord = 0xC064,
    kFramesPlayed = 0xC100,
    kPlaybackStarting = 0xC104,
    kThumbnailsMade = 0xC10C,
};

inline constexpr uint32_t kStatusMirrorOffset = 0xC400;
inline constexpr uint32_t kCommonMemOffset = 0xC800;
inline constexpr uint32_t kRingOffset = 0xF000;
inline constexpr uint32_t kProgramAreaBytes = 0xC000;
inline constexpr uint32_t kSerialTableWords = 34;

inline constexpr uint32_t kRingSlots = 32;
inline constexpr uint32_t kThumbnails = 8;

}  // namespace kvtx
