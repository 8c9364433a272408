// The layout of a 25 Mbit/s DV frame (IEC 61834, SMPTE 314M) and the helpers that read and write
// its control data: DIF block addressing, block ids, packs, the timecode, the aspect flag, the
// field flags and silent audio. Header-only, so that the codec and the board model share it.
//
// A frame is 10 (525/60) or 12 (625/50) DIF sequences of 12000 bytes. A sequence is 150 blocks of
// 80 bytes: the header block, two subcode blocks, three VAUX blocks, then nine groups of one audio
// block followed by 15 video blocks. Every block starts with a 3-byte id.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

namespace softcodec::dv {

enum class Standard : uint8_t {
  Ntsc = 0,  // 525 lines, 60 fields, 10 sequences, 120000 bytes
  Pal = 1,   // 625 lines, 50 fields, 12 sequences, 144000 bytes
};

inline constexpr size_t kBlockBytes = 80;
inline constexpr size_t kSequenceBytes = 12000;
inline constexpr int kBlocksPerSequence = 150;
inline constexpr size_t kPackBytes = 5;
inline constexpr int kAudioBlocks = 9;
inline constexpr int kVideoBlocks = 135;
inline constexpr int kVauxPacks = 15;
inline constexpr int kSubcodeSyncBlocks = 6;  // per subcode block
inline constexpr size_t kMaxFrameBytes = 144000;

constexpr int SequenceCount(Standard s) { return s == Standard::Pal ? 12 : 10; }
constexpr size_t FrameBytes(Standard s) { return size_t(SequenceCount(s)) * kSequenceBytes; }
constexpr int Lines(Standard s) { return s == Standard::Pal ? 576 : 480; }
inline constexpr int kWidth = 720;

// Sections of a DIF block, the top three bits of its first id byte.
enum class Section : uint8_t { Header = 0, Subcode = 1, Vaux = 2, Audio = 3, Video = 4 };

// Number (0..149) within its sequence of block n of a section: subcode 0..1, VAUX 0..2,
// audio 0..8, video 0..134.
constexpr int BlockNumber(Section section, int n) {
  switch (section) {
    case Section::Header: return 0;
    case Section::Subcode: return 1 + n;
    case Section::Vaux: return 3 + n;
    case Section::Audio: return 6 + 16 * n;
    case Section::Video: return 7 + 16 * (n / 15) + n % 15;
  }
  return 0;
}

// Byte offset in the frame of block n of a section in a sequence.
constexpr size_t BlockOffset(int sequence, Section section, int n = 0) {
  return size_t(sequence) * kSequenceBytes + size_t(BlockNumber(section, n)) * kBlockBytes;
}

// The first id byte of each section as DV equipment writes it.
constexpr uint8_t SectionIdByte(Section section) {
  switch (section) {
    case Section::Header: return 0x1F;
    case Section::Subcode: return 0x3F;
    case Section::Vaux: return 0x56;
    case Section::Audio: return 0x76;
    case Section::Video: return 0x96;
  }
  return 0xFF;
}

// Writes a block id: section, sequence number (Dseq), FSC 0 (the one channel of 25 Mbit/s), and
// the block's number within its section (DBN).
inline void WriteBlockId(uint8_t* block, Section section, int sequence, int n) {
  block[0] = SectionIdByte(section);
  block[1] = uint8_t((sequence & 0x0F) << 4 | 0x07);
  block[2] = uint8_t(n);
}

struct BlockId {
  Section section;
  int sequence;  // Dseq
  int number;    // DBN
  bool fsc;
};

inline BlockId ReadBlockId(const uint8_t* block) {
  return BlockId{Section(block[0] >> 5), block[1] >> 4, block[2], (block[1] & 0x08) != 0};
}

// Header block: the 625/50 flag (DSF) and the application id of the track (APT: 0 for consumer
// DV, 1 for the 4:1:1 frames of SMPTE 314M).
inline void WriteHeaderBlock(uint8_t* block, int sequence, Standard standard, int apt) {
  std::memset(block, 0xFF, kBlockBytes);
  WriteBlockId(block, Section::Header, sequence, 0);
  block[3] = uint8_t((standard == Standard::Pal ? 0x80 : 0x00) | 0x3F);
  block[4] = uint8_t(0xF8 | (apt & 7));
  // TF1..TF3 0: audio, video and subcode are all transmitted; AP1..AP3 follow the APT.
  for (int i = 5; i < 8; ++i) block[i] = uint8_t(0x78 | (apt & 7));
}

// The standard of a frame as its first header block states it, or nothing when the frame does
// not start with a header block followed by the subcode and VAUX blocks of sequence 0.
inline std::optional<Standard> FrameStandard(const uint8_t* frame) {
  const BlockId h = ReadBlockId(frame);
  if (h.section != Section::Header || h.sequence != 0 || h.number != 0) return std::nullopt;
  if (ReadBlockId(frame + BlockOffset(0, Section::Subcode, 0)).section != Section::Subcode ||
      ReadBlockId(frame + BlockOffset(0, Section::Vaux, 0)).section != Section::Vaux ||
      ReadBlockId(frame + BlockOffset(0, Section::Audio, 0)).section != Section::Audio ||
      ReadBlockId(frame + BlockOffset(0, Section::Video, 0)).section != Section::Video)
    return std::nullopt;
  return (frame[3] & 0x80) ? Standard::Pal : Standard::Ntsc;
}

inline int FrameApt(const uint8_t* frame) { return frame[4] & 7; }

// ---- Packs ----------------------------------------------------------------------------------

using Pack = std::array<uint8_t, kPackBytes>;

inline constexpr uint8_t kPackTimecode = 0x13;
inline constexpr uint8_t kPackAudioSource = 0x50;
inline constexpr uint8_t kPackAudioControl = 0x51;
inline constexpr uint8_t kPackVideoSource = 0x60;
inline constexpr uint8_t kPackVideoControl = 0x61;
inline constexpr uint8_t kPackNoInfo = 0xFF;
inline constexpr Pack kNoInfoPack = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

inline void WritePack(uint8_t* at, const Pack& pack) { std::memcpy(at, pack.data(), kPackBytes); }
inline Pack ReadPack(const uint8_t* at) {
  Pack p;
  std::memcpy(p.data(), at, kPackBytes);
  return p;
}

// Offset in the frame of pack 0..14 of VAUX block 0..2.
constexpr size_t VauxPackOffset(int sequence, int block, int pack) {
  return BlockOffset(sequence, Section::Vaux, block) + 3 + kPackBytes * size_t(pack);
}

// Offset in the frame of the pack of subcode sync block 0..5 of subcode block 0..1 (each sync
// block is a 2-byte id, one reserved byte and a pack).
constexpr size_t SubcodePackOffset(int sequence, int block, int syncBlock) {
  return BlockOffset(sequence, Section::Subcode, block) + 3 + 8 * size_t(syncBlock) + 3;
}

// Offset in the frame of the pack of audio block 0..8.
constexpr size_t AudioPackOffset(int sequence, int audioBlock) {
  return BlockOffset(sequence, Section::Audio, audioBlock) + 3;
}

// The places where readers look first for the video packs: the VAUX source control pack is the
// second pack of the first VAUX block in odd sequences and the eleventh pack of the third VAUX
// block in even ones (sequence bytes 248 and 453); the source pack stands just before it.
constexpr size_t VideoControlPackOffset(int sequence) {
  return (sequence & 1) ? VauxPackOffset(sequence, 0, 1) : VauxPackOffset(sequence, 2, 10);
}
constexpr size_t VideoSourcePackOffset(int sequence) {
  return VideoControlPackOffset(sequence) - kPackBytes;
}

// The audio source pack is in audio block 3 of even sequences and block 0 of odd ones, the audio
// source control pack in the block after it.
constexpr int AudioSourceBlock(int sequence) { return (sequence & 1) ? 0 : 3; }
constexpr int AudioControlBlock(int sequence) { return AudioSourceBlock(sequence) + 1; }

// ---- Video packs ----------------------------------------------------------------------------

// Display mode (DISP) of the source control pack that marks a 16:9 picture: 7 (full 16:9) on
// consumer 625/50 frames, 2 on 525/60 and on 4:1:1 625/50 frames.
constexpr uint8_t WideDisplayMode(Standard standard, int apt) {
  return (standard == Standard::Pal && apt == 0) ? 7 : 2;
}

// Source pack: no tuner information, colour, source type 0 (25 Mbit/s).
constexpr Pack VideoSourcePack(Standard standard) {
  return {kPackVideoSource, 0xFF, 0xFF, uint8_t(standard == Standard::Pal ? 0xE0 : 0xC0), 0xFF};
}

// Field flags of the source control pack (its fourth byte): both fields in order (frame), or one
// field shown twice.
enum class Fields : uint8_t { Both, FirstTwice, SecondTwice };

constexpr uint8_t FieldFlagsByte(Fields fields) {
  switch (fields) {
    case Fields::Both: return 0xFC;        // FF 1, FS 1, FC 1, IL 1
    case Fields::FirstTwice: return 0x5C;  // FF 0, FS 1
    case Fields::SecondTwice: return 0x1C; // FF 0, FS 0
  }
  return 0xFC;
}

constexpr Fields FieldsOfByte(uint8_t flags) {
  if (flags & 0x80) return Fields::Both;
  return (flags & 0x40) ? Fields::FirstTwice : Fields::SecondTwice;
}

// Source control pack: copy free, recorded original, 4:3 or 16:9, both fields, no genre.
constexpr Pack VideoControlPack(Standard standard, int apt, bool wide) {
  return {kPackVideoControl, 0x3F, uint8_t(0xC8 | (wide ? WideDisplayMode(standard, apt) : 0)),
          FieldFlagsByte(Fields::Both), 0xFF};
}

// Applies fn(pack pointer) to every VAUX pack of the frame whose header byte is `header`.
template <class Byte, class Fn>
inline void ForEachVauxPack(Byte* frame, Standard standard, uint8_t header, Fn fn) {
  for (int s = 0; s < SequenceCount(standard); ++s)
    for (int b = 0; b < 3; ++b)
      for (int p = 0; p < kVauxPacks; ++p) {
        Byte* pack = frame + VauxPackOffset(s, b, p);
        if (pack[0] == header) fn(pack);
      }
}

// The VAUX source control pack of sequence 0 in its usual place, else the first one anywhere.
inline const uint8_t* FindVideoControlPack(const uint8_t* frame, Standard standard) {
  const uint8_t* usual = frame + VideoControlPackOffset(0);
  if (usual[0] == kPackVideoControl) return usual;
  const uint8_t* found = nullptr;
  ForEachVauxPack(frame, standard, kPackVideoControl, [&](const uint8_t* pack) {
    if (!found) found = pack;
  });
  return found;
}

// Marks every source control pack of the frame 16:9 or 4:3.
inline void SetWide(uint8_t* frame, Standard standard, bool wide) {
  const uint8_t mode = wide ? WideDisplayMode(standard, FrameApt(frame)) : 0;
  ForEachVauxPack(frame, standard, kPackVideoControl,
                  [&](uint8_t* pack) { pack[2] = uint8_t((pack[2] & 0xF8) | mode); });
}

inline bool IsWide(const uint8_t* frame, Standard standard) {
  const uint8_t* pack = FindVideoControlPack(frame, standard);
  if (!pack) return false;
  const uint8_t mode = pack[2] & 7;
  return mode == 2 || (mode == 7 && standard == Standard::Pal && FrameApt(frame) == 0);
}

// The fields a player shows of this frame (both, unless the source control pack says one).
inline Fields FrameFields(const uint8_t* frame, Standard standard) {
  const uint8_t* pack = FindVideoControlPack(frame, standard);
  return pack ? FieldsOfByte(pack[3]) : Fields::Both;
}

// ---- Timecode -------------------------------------------------------------------------------

struct Timecode {
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
  int frames = 0;
  bool dropFrame = false;  // 525/60 drop-frame counting
  bool operator==(const Timecode&) const = default;
};

constexpr uint8_t ToBcd(int v) { return uint8_t((v / 10) << 4 | (v % 10)); }
constexpr int FromBcd(uint8_t b) { return (b >> 4) * 10 + (b & 0x0F); }

constexpr Pack TimecodePack(const Timecode& tc) {
  return {kPackTimecode, uint8_t(ToBcd(tc.frames) | (tc.dropFrame ? 0x40 : 0)), ToBcd(tc.seconds),
          ToBcd(tc.minutes), ToBcd(tc.hours)};
}

// The timecode of a timecode pack; nothing when the pack is another one or holds no valid time
// (a pack of 0xFF bytes, digits beyond 9, or values beyond a day).
inline std::optional<Timecode> ParseTimecodePack(const uint8_t* pack) {
  if (pack[0] != kPackTimecode) return std::nullopt;
  const uint8_t f = pack[1] & 0x3F, s = pack[2] & 0x7F, m = pack[3] & 0x7F, h = pack[4] & 0x3F;
  for (uint8_t b : {f, s, m, h})
    if ((b & 0x0F) > 9) return std::nullopt;
  Timecode tc{FromBcd(h), FromBcd(m), FromBcd(s), FromBcd(f), (pack[1] & 0x40) != 0};
  if (tc.hours > 23 || tc.minutes > 59 || tc.seconds > 59 || tc.frames > 29) return std::nullopt;
  return tc;
}

// Subcode sync blocks that carry the timecode pack, in each of the two subcode blocks.
inline constexpr int kTimecodeSyncBlocks[] = {0, 3};

// Writes the subcode blocks of the frame: sync block ids, and the timecode pack in sync blocks 0
// and 3 of each subcode block when a timecode is given; every other pack (and the timecode's,
// when none is given) holds no information.
inline void WriteSubcode(uint8_t* frame, Standard standard, const std::optional<Timecode>& tc) {
  const int sequences = SequenceCount(standard);
  const int ap3 = FrameApt(frame);
  for (int s = 0; s < sequences; ++s) {
    const uint8_t fr = s < sequences / 2 ? 0x80 : 0x00;  // first half of the frame's tracks
    for (int b = 0; b < 2; ++b) {
      uint8_t* block = frame + BlockOffset(s, Section::Subcode, b);
      std::memset(block, 0xFF, kBlockBytes);
      WriteBlockId(block, Section::Subcode, s, b);
      for (int k = 0; k < kSubcodeSyncBlocks; ++k) {
        uint8_t* syb = block + 3 + 8 * k;
        // Sync blocks 0 and 6 carry the application id AP3; the others no index, skip or photo
        // marks. No absolute track number.
        syb[0] = uint8_t(fr | (k == 0 ? (ap3 & 7) << 4 | 0x0F : 0x7F));
        syb[1] = uint8_t(0xF0 | (b * 6 + k));
        syb[2] = 0xFF;
      }
      for (int k : kTimecodeSyncBlocks)
        WritePack(frame + SubcodePackOffset(s, b, k), tc ? TimecodePack(*tc) : kNoInfoPack);
    }
  }
}

// The timecode of the frame: the first valid timecode pack of its subcode.
inline std::optional<Timecode> ReadTimecode(const uint8_t* frame, Standard standard) {
  for (int s = 0; s < SequenceCount(standard); ++s)
    for (int b = 0; b < 2; ++b)
      for (int k = 0; k < kSubcodeSyncBlocks; ++k)
        if (auto tc = ParseTimecodePack(frame + SubcodePackOffset(s, b, k))) return tc;
  return std::nullopt;
}

// ---- Audio ----------------------------------------------------------------------------------

// Fewest 48 kHz samples a frame may carry; the source pack counts the samples above it.
constexpr int MinSamples48k(Standard standard) { return standard == Standard::Pal ? 1896 : 1580; }
// Samples of a silent 48 kHz frame: 1920 on 625/50, 1600 on 525/60 (the first of its five-frame
// cycle).
constexpr int NominalSamples48k(Standard standard) { return standard == Standard::Pal ? 1920 : 1600; }

// Audio source pack of a 48 kHz, 16-bit, two-channel frame: channel 1 in the first half of the
// sequences, channel 2 in the second.
constexpr Pack AudioSourcePack(Standard standard, int samples, bool secondHalf) {
  return {kPackAudioSource, uint8_t(0xC0 | ((samples - MinSamples48k(standard)) & 0x3F)),
          uint8_t(secondHalf ? 0x01 : 0x00), uint8_t(standard == Standard::Pal ? 0xE0 : 0xC0), 0xC0};
}

// Audio source control pack: copy free, recorded original, normal speed.
inline constexpr Pack kAudioControlPack = {kPackAudioControl, 0x3F, 0xCF, 0xA0, 0xFF};

// Writes every audio block of the frame: ids, the audio source and source control packs where
// they belong, and silence (16-bit zero samples) in all sample positions.
inline void WriteSilentAudio(uint8_t* frame, Standard standard) {
  const int sequences = SequenceCount(standard);
  const int samples = NominalSamples48k(standard);
  for (int s = 0; s < sequences; ++s)
    for (int a = 0; a < kAudioBlocks; ++a) {
      uint8_t* block = frame + BlockOffset(s, Section::Audio, a);
      WriteBlockId(block, Section::Audio, s, a);
      Pack pack = kNoInfoPack;
      if (a == AudioSourceBlock(s)) pack = AudioSourcePack(standard, samples, s >= sequences / 2);
      if (a == AudioControlBlock(s)) pack = kAudioControlPack;
      WritePack(block + 3, pack);
      std::memset(block + 8, 0, kBlockBytes - 8);
    }
}

// ---- Whole frame ----------------------------------------------------------------------------

struct FrameInfo {
  bool wide = false;                   // 16:9 picture
  std::optional<Timecode> timecode;    // none: the timecode packs say "no information"
  int apt = 0;                         // 0 consumer DV, 1 the 4:1:1 625/50 frames
};

// Writes every block of the frame except the video blocks as a DV deck records them: header
// blocks, subcode (with the timecode when given), VAUX with the video source and source control
// packs in every VAUX block (packs 0, 1, 9 and 10; the others no information), and silent audio.
inline void WriteControlBlocks(uint8_t* frame, Standard standard, const FrameInfo& info) {
  const int sequences = SequenceCount(standard);
  for (int s = 0; s < sequences; ++s) {
    WriteHeaderBlock(frame + BlockOffset(s, Section::Header), s, standard, info.apt);
    for (int b = 0; b < 3; ++b) {
      uint8_t* block = frame + BlockOffset(s, Section::Vaux, b);
      std::memset(block, 0xFF, kBlockBytes);
      WriteBlockId(block, Section::Vaux, s, b);
      for (int p : {0, 9}) {
        WritePack(frame + VauxPackOffset(s, b, p), VideoSourcePack(standard));
        WritePack(frame + VauxPackOffset(s, b, p + 1), VideoControlPack(standard, info.apt, info.wide));
      }
    }
  }
  WriteSubcode(frame, standard, info.timecode);
  WriteSilentAudio(frame, standard);
}

}  // namespace softcodec::dv
