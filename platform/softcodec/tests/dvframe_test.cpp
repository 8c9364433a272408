// The DIF structure of the frames the encoder writes, byte by byte at the offsets the standard
// gives, and the frame helpers that other layers use to read and mark frames.
#include "pictures.h"

#include <qmcmzdv.h>
#include <softcodec/dvframe.h>

#include <gtest/gtest.h>

#include <optional>

namespace softcodec::test {
namespace {

namespace dv = softcodec::dv;
using Bytes = std::vector<uint8_t>;

Bytes BlackFrame(int lines) {
  const PictureSpec spec{Kind::Yuy2, true, 720, lines};
  Bytes picture(spec.BufferBytes());
  for (size_t i = 0; i < picture.size(); i += 4) {
    picture[i] = picture[i + 2] = 0x10;
    picture[i + 1] = picture[i + 3] = 0x80;
  }
  const BITMAPINFOHEADER header = HeaderOf(spec);
  Bytes frame(FrameBytesFor(lines), 0);
  EXPECT_EQ(SoftCodecEncodeDV(&header, picture.data(), frame.data()), TRUE);
  return frame;
}

Bytes At(const Bytes& frame, size_t offset, size_t count) {
  return Bytes(frame.begin() + ptrdiff_t(offset), frame.begin() + ptrdiff_t(offset + count));
}

bool AllAre(const Bytes& frame, size_t offset, size_t count, uint8_t value) {
  return At(frame, offset, count) == Bytes(count, value);
}

struct Standard {
  int lines;
  int sequences;
  uint8_t dsf;          // header block byte 3
  uint8_t sourceType;   // VAUX source pack byte 3 and AAUX source pack byte 3
  uint8_t audioType;
  uint8_t sampleCount;  // AAUX source pack byte 1: 1920 - 1896 or 1600 - 1580 above the minimum
};

class FrameLayoutTest : public ::testing::TestWithParam<Standard> {};

TEST_P(FrameLayoutTest, ControlBlocksAreWrittenAsADeckRecordsThem) {
  const Standard st = GetParam();
  const Bytes frame = BlackFrame(st.lines);
  ASSERT_EQ(frame.size(), size_t(st.sequences) * 12000);

  for (int s = 0; s < st.sequences; ++s) {
    SCOPED_TRACE(testing::Message() << "sequence " << s);
    const size_t seq = size_t(s) * 12000;
    const uint8_t dseq = uint8_t(s << 4 | 0x07);
    const uint8_t fr = s < st.sequences / 2 ? 0x80 : 0x00;

    // Header block: id, DSF, APT 0 and AP1..AP3 0 (consumer DV), then reserved bytes.
    EXPECT_EQ(At(frame, seq, 8), (Bytes{0x1F, dseq, 0x00, st.dsf, 0xF8, 0x78, 0x78, 0x78}));
    EXPECT_TRUE(AllAre(frame, seq + 8, 72, 0xFF));

    // Two subcode blocks of six sync blocks; no timecode, so every pack is "no information".
    for (int b = 0; b < 2; ++b) {
      const size_t blk = seq + 80 * size_t(1 + b);
      EXPECT_EQ(At(frame, blk, 3), (Bytes{0x3F, dseq, uint8_t(b)}));
      for (int k = 0; k < 6; ++k) {
        const uint8_t id0 = uint8_t(fr | (k == 0 ? 0x0F : 0x7F));
        EXPECT_EQ(At(frame, blk + 3 + 8 * k, 8), (Bytes{id0, uint8_t(0xF0 | (6 * b + k)), 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}))
            << "sync block " << k;
      }
      EXPECT_TRUE(AllAre(frame, blk + 51, 29, 0xFF));
    }

    // VAUX: source and source control packs as packs 0/1 and 9/10 of each block; 4:3, both
    // fields; the readers' usual places are sequence bytes 248 (odd) and 453 (even).
    const Bytes source{0x60, 0xFF, 0xFF, st.sourceType, 0xFF};
    const Bytes control{0x61, 0x3F, 0xC8, 0xFC, 0xFF};
    for (int b = 0; b < 3; ++b) {
      const size_t blk = seq + 80 * size_t(3 + b);
      EXPECT_EQ(At(frame, blk, 3), (Bytes{0x56, dseq, uint8_t(b)}));
      for (int p = 0; p < 15; ++p) {
        const Bytes expected = (p == 0 || p == 9) ? source : (p == 1 || p == 10) ? control : Bytes(5, 0xFF);
        EXPECT_EQ(At(frame, blk + 3 + 5 * p, 5), expected) << "VAUX block " << b << " pack " << p;
      }
      EXPECT_TRUE(AllAre(frame, blk + 78, 2, 0xFF));
    }
    EXPECT_EQ(frame[seq + (s % 2 ? 248 : 453)], 0x61);

    // Audio: 48 kHz 16-bit stereo packs in blocks 3/4 (even) or 0/1 (odd), silent samples.
    for (int a = 0; a < 9; ++a) {
      const size_t blk = seq + 480 + 1280 * size_t(a);
      EXPECT_EQ(At(frame, blk, 3), (Bytes{0x76, dseq, uint8_t(a)}));
      Bytes pack(5, 0xFF);
      if (a == (s % 2 ? 0 : 3))
        pack = {0x50, uint8_t(0xC0 | st.sampleCount), uint8_t(s < st.sequences / 2 ? 0x00 : 0x01), st.audioType, 0xC0};
      if (a == (s % 2 ? 1 : 4)) pack = {0x51, 0x3F, 0xCF, 0xA0, 0xFF};
      EXPECT_EQ(At(frame, blk + 3, 5), pack) << "audio block " << a;
      EXPECT_TRUE(AllAre(frame, blk + 8, 72, 0x00)) << "audio block " << a;
      // The 15 video blocks behind it.
      for (int v = 0; v < 15; ++v)
        EXPECT_EQ(At(frame, blk + 80 * size_t(1 + v), 3), (Bytes{0x96, dseq, uint8_t(15 * a + v)}));
    }
  }
  const dv::Standard standard = st.lines == 576 ? dv::Standard::Pal : dv::Standard::Ntsc;
  EXPECT_EQ(dv::FrameStandard(frame.data()), standard);
  EXPECT_FALSE(dv::IsWide(frame.data(), standard));
  EXPECT_EQ(dv::ReadTimecode(frame.data(), standard), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(BothStandards, FrameLayoutTest,
                         ::testing::Values(Standard{576, 12, 0xBF, 0xE0, 0xE0, 24},
                                           Standard{480, 10, 0x3F, 0xC0, 0xC0, 20}),
                         [](const auto& info) { return info.param.lines == 576 ? "Pal" : "Ntsc"; });

// 16:9 sets the display mode of every source control pack and nothing else.
TEST(FrameHelpers, WideMarksEverySourceControlPack) {
  struct Case {
    int lines;
    int apt;
    uint8_t pc2;
  };
  for (const Case c : {Case{576, 0, 0xCF}, Case{480, 0, 0xCA}, Case{576, 1, 0xCA}}) {
    SCOPED_TRACE(testing::Message() << c.lines << " lines, APT " << c.apt);
    const dv::Standard standard = c.lines == 576 ? dv::Standard::Pal : dv::Standard::Ntsc;
    Bytes frame = BlackFrame(c.lines);
    if (c.apt) dv::WriteControlBlocks(frame.data(), standard, dv::FrameInfo{false, std::nullopt, c.apt});
    const Bytes before = frame;
    dv::SetWide(frame.data(), standard, true);
    EXPECT_TRUE(dv::IsWide(frame.data(), standard));
    size_t changed = 0;
    for (size_t i = 0; i < frame.size(); ++i)
      if (frame[i] != before[i]) {
        ++changed;
        EXPECT_EQ(frame[i - 2], 0x61) << "offset " << i;
        EXPECT_EQ(frame[i], c.pc2) << "offset " << i;
      }
    EXPECT_EQ(changed, size_t(dv::SequenceCount(standard)) * 3 * 2);
    dv::SetWide(frame.data(), standard, false);
    EXPECT_EQ(frame, before);
  }
}

TEST(FrameHelpers, TimecodeGoesIntoTheSubcodeAndComesBack) {
  struct Case {
    dv::Timecode tc;
    Bytes pack;  // BCD frames (with the drop-frame flag), seconds, minutes, hours
  };
  const Case cases[] = {
      {{0, 0, 0, 0}, {0x13, 0x00, 0x00, 0x00, 0x00}},
      {{1, 2, 3, 4}, {0x13, 0x04, 0x03, 0x02, 0x01}},
      {{23, 59, 59, 24}, {0x13, 0x24, 0x59, 0x59, 0x23}},
      {{12, 34, 56, 29, true}, {0x13, 0x69, 0x56, 0x34, 0x12}},
  };
  for (const Case& c : cases) {
    for (dv::Standard standard : {dv::Standard::Pal, dv::Standard::Ntsc}) {
      Bytes frame = BlackFrame(dv::Lines(standard));
      dv::WriteSubcode(frame.data(), standard, c.tc);
      EXPECT_EQ(dv::ReadTimecode(frame.data(), standard), c.tc);
      // Sync blocks 0 and 3 of both subcode blocks of every sequence.
      for (int s = 0; s < dv::SequenceCount(standard); ++s)
        for (size_t at : {86, 110, 166, 190}) ASSERT_EQ(At(frame, size_t(s) * 12000 + at, 5), c.pack) << at;
      dv::WriteSubcode(frame.data(), standard, std::nullopt);
      EXPECT_EQ(frame, BlackFrame(dv::Lines(standard)));
    }
  }
}

TEST(FrameHelpers, InvalidTimecodePacksReadAsNone) {
  const Bytes noInfo(5, 0xFF);
  const Bytes badDigit{0x13, 0x0A, 0x00, 0x00, 0x00};
  const Bytes pastMidnight{0x13, 0x00, 0x00, 0x00, 0x24};
  const Bytes otherPack{0x14, 0x00, 0x00, 0x00, 0x00};
  for (const Bytes& pack : {noInfo, badDigit, pastMidnight, otherPack})
    EXPECT_EQ(dv::ParseTimecodePack(pack.data()), std::nullopt);
}

TEST(FrameHelpers, BlockAddressingFollowsTheSequenceLayout) {
  EXPECT_EQ(dv::BlockOffset(0, dv::Section::Header), 0u);
  EXPECT_EQ(dv::BlockOffset(1, dv::Section::Subcode, 1), 12000u + 160);
  EXPECT_EQ(dv::BlockOffset(0, dv::Section::Vaux, 2), 400u);
  EXPECT_EQ(dv::BlockOffset(2, dv::Section::Audio, 8), 24000u + 480 + 1280 * 8);
  EXPECT_EQ(dv::BlockOffset(0, dv::Section::Video, 0), 560u);
  EXPECT_EQ(dv::BlockOffset(0, dv::Section::Video, 15), 480u + 1280 + 80);
  EXPECT_EQ(dv::BlockOffset(0, dv::Section::Video, 134), 11920u);
  EXPECT_EQ(dv::VideoControlPackOffset(0), 453u);
  EXPECT_EQ(dv::VideoControlPackOffset(3), 36000u + 248);
  EXPECT_EQ(dv::VideoSourcePackOffset(0), 448u);
  EXPECT_EQ(dv::VideoSourcePackOffset(1), 12000u + 243);
  EXPECT_EQ(dv::AudioPackOffset(0, dv::AudioSourceBlock(0)), 480u + 3 * 1280 + 3);
  EXPECT_EQ(dv::AudioPackOffset(1, dv::AudioSourceBlock(1)), 12000u + 480 + 3);
}

TEST(FrameHelpers, FrameStandardRejectsWhatIsNoDvFrame) {
  EXPECT_EQ(dv::FrameStandard(Bytes(144000, 0).data()), std::nullopt);
  EXPECT_EQ(dv::FrameStandard(Bytes(144000, 0xFF).data()), std::nullopt);
  Bytes frame = BlackFrame(576);
  EXPECT_EQ(dv::FrameStandard(frame.data()), dv::Standard::Pal);
  frame[400] = 0x76;  // the third VAUX block's id spoilt: still a frame
  EXPECT_EQ(dv::FrameStandard(frame.data()), dv::Standard::Pal);
  frame[240] = 0x76;  // the first VAUX block is where sequence 0 must show one
  EXPECT_EQ(dv::FrameStandard(frame.data()), std::nullopt);
}

}  // namespace
}  // namespace softcodec::test
