// The codec, audio, deck and timecode side of the library: what the other sources call (the route
// switch, the state changes, the configuration and the interrupt thread), and the pure pieces
// that tests check on their own.
#pragma once

#include "shared.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace kvtx {

// A control word or timecode that holds nothing.
inline constexpr uint32_t kNone = 0xFFFFFFFF;

// Whether limit milliseconds have passed since start (timeGetTime), across its wrap.
bool Elapsed(DWORD start, DWORD limit);

// ---- Codec pictures -------------------------------------------------------------------------

inline constexpr uint32_t kPictureWidth = 720;
inline constexpr uint32_t kRgbRowBytes = kPictureWidth * 3;    // 24-bit bitmap row
inline constexpr uint32_t kCodecLineBytes = kPictureWidth * 2; // codec YUV field line
inline constexpr uint32_t kBandLines = 12;                     // field lines per band
inline constexpr uint32_t kBandBytes = kBandLines * kCodecLineBytes;
inline constexpr uint32_t kSequenceBytes = 12000;
inline constexpr uint32_t kSequencePayload = 11920;            // a sequence without its header block
inline constexpr uint32_t kHeaderBlockBytes = 80;

// Multiply tables (77m 150m 29m | 44m 87m 131m | 131m 110m 21m), the packed chroma tables of the
// decoder and the range table; the first attach in the system builds them into the shared data.
enum MultiplyTable { kYR, kYG, kYB, kCbR, kCbG, kCbB, kCrR, kCrG, kCrB };
void BuildConversionTables(BoardSharedData& shared);
// The range table's answer for v from -128 to 383, and the whole limit of a decoded component
// (through the table with the RGB range flag, else clamped to 0-255).
uint8_t RangeValue(int v);
uint8_t LimitComponent(int v, bool rgbRange, const uint8_t* rangeTable);

// One field line of a 24-bit B, G, R bitmap into one codec line (PAL: 4:2:2 with signed chroma;
// NTSC: 4:1:1 with offset chroma, each pair repeated).
void RgbLineToCodec(const uint8_t* bgr, uint8_t* codec, bool pal, const BoardSharedData& tables);
// One codec line back into 720 B, G, R pixels.
void CodecLineToRgb(const uint8_t* codec, uint8_t* bgr, bool pal, const BoardSharedData& tables);
// One line of a Y0 U Y1 V picture into a codec line.
void Yuy2LineToCodec(const uint8_t* yuy2, uint8_t* codec, bool pal);

// The nine audio blocks of every sequence of a frame lose their samples (their packs stay).
void SilenceFrameAudio(uint8_t* frame, uint32_t sequences);
// Header blocks of every sequence, as a frame assembled from the codec's sequences needs them.
void WriteFrameHeaders(uint8_t* frame, uint32_t sequences, bool pal);

// The frame geometry is this process's from its attach, while programs size their pictures and
// frames from the standard setting, which may have changed since: false while a PAL frame would
// not fit the NTSC buffers the setting implies.
bool FrameFitsCallersBuffer();

// The compression and decompression states, entered with the board mutex held from any state
// that may leave for them; 0 when refused or when the RPS task did not stop in time.
BOOL BeginCompression();
BOOL BeginDecompression(uint32_t width, uint32_t height);
// Compression and decompression states are left through these (the state change of capture,
// playback and the last close); 0 when the RPS task did not stop in time.
BOOL EndCompression();
BOOL EndDecompression();

// ---- Audio ----------------------------------------------------------------------------------

// Programs the DV controller's audio for a route class (0 analog, 1 DV, 2 playback); the route
// switch calls it under the board mutex. 0 when a handshake timed out.
BOOL ProgramAudioController(uint32_t routeClass);
// The timed mute of delay and length in interrupts (length 0: 60), merged with one pending.
void TimedMute(uint32_t delay, uint32_t length);

struct MuteWindow {
    uint32_t delay;   // control word 0xC0B0
    uint32_t length;  // control word 0xC0B4
};
struct MuteMerge {
    MuteWindow window;
    bool muteNow;
};
MuteMerge MergeTimedMute(MuteWindow pending, uint32_t delay, uint32_t length);

// The digital input's rate from the 33 channel-status samples of board register 0x1012 (the first
// is skipped): 32000, 44100 or 48000, 0 when invalid or another rate.
uint32_t ChannelStatusRate(const uint16_t* samples);

// ---- Deck and timecode ----------------------------------------------------------------------

inline constexpr uint32_t kContinuous = 0x80000000u;
inline constexpr uint32_t kFirstTapeCommand = 129;
inline constexpr uint32_t kLastTapeCommand = 151;
inline constexpr uint32_t kDeckTypes = 24;
inline constexpr uint32_t kCommandStringBytes = 6;

// The tape command (129-151) that a code (0-14, 65-91) means for a deck type, 0 for none, -1 when
// the code or the type is refused; 129-151 give themselves.
int TranslateDeckCommand(uint32_t code, uint32_t deckType);
// The six bytes of a tape command for the DV controller.
std::array<uint8_t, kCommandStringBytes> DeckCommandString(uint32_t tapeCommand);

// BCD timecode (hours in byte 3) to packed binary; -1 stays -1.
uint32_t BcdToPacked(uint32_t bcd);

// ---- Deck remote plug-ins -------------------------------------------------------------------

// Queues a deck command for the plug-in, which the interrupt thread sends: 1 when queued, 0 when
// one already waits, -1 when no plug-in handle exists (the command takes another path).
int QueueRemoteCommand(uint32_t code);

// Frames of an analog capture that the interrupt thread has finished (their subcode packs are
// written); capture begin sets it to 0.
uint32_t AnalogFrameCount();
void ResetAnalogFrameCount();

}  // namespace kvtx
