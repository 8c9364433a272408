// The codec's two entries: pictures of every format and row order through a DV frame and back,
// halved pictures and row pitches, the field flags, the 4:1:1 flag, refusal of bad input, and
// threads coding at once.
#include "pictures.h"

#include <qmcmzdv.h>
#include <softcodec/dvframe.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <thread>

namespace softcodec::test {
namespace {

namespace dv = softcodec::dv;

// EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and so fit only
// void functions. A refused encode is recorded as a failure and the caller still gets the buffer,
// sized by the line count.
std::vector<uint8_t> EncodeOrDie(const PictureSpec& spec, const std::vector<uint8_t>& picture) {
  const BITMAPINFOHEADER header = HeaderOf(spec);
  std::vector<uint8_t> frame(FrameBytesFor(spec.lines), 0xEE);
  EXPECT_EQ(SoftCodecEncodeDV(&header, picture.data(), frame.data()), TRUE) << spec.Name();
  return frame;
}

// A known good frame for tests that are about decoding: full-width bars from a YUY2 picture marked
// top-down. `lines` (576 or 480) picks the standard.
std::vector<uint8_t> BarsFrame(int lines) {
  const PictureSpec spec{Kind::Yuy2, true, 720, lines};
  return EncodeOrDie(spec, Picture(ColourBars(spec.kind, 720, lines), spec));
}

// The spec here describes the output wanted, not how the frame was made, so one frame can be
// decoded to several formats and sizes.
Image DecodeOrDie(const std::vector<uint8_t>& frame, const PictureSpec& spec) {
  const BITMAPINFOHEADER header = HeaderOf(spec);
  std::vector<uint8_t> picture(spec.BufferBytes(), 0);
  EXPECT_EQ(SoftCodecDecodeDV(frame.data(), &header, picture.data()), TRUE) << spec.Name();
  return Load(spec, picture.data());
}

// ---- Round trips ----------------------------------------------------------------------------

// The bars' edges lie on chroma sample and block boundaries, so DV gives them back nearly exactly
// (above 50 dB); a wrong colour matrix, chroma siting or row order falls far below this.
constexpr double kMinPsnr = 40.0;

// The line count is left out because AllPairings sets it for each standard. Entries without a
// second value take PictureSpec's default row order.
const PictureSpec kFormats[] = {
    {Kind::Yuy2 },   {Kind::Yuy2, false},  {Kind::Rgb24, false},
    {Kind::Rgb24 },  {Kind::Rgb32, false}, {Kind::Rgb32 },
};

// `lines` must equal the line count in both specs, since the reference bars are drawn from it;
// AllPairings sets all three together.
struct RoundTrip {
  int lines;
  PictureSpec in;
  PictureSpec out;
};

class RoundTripTest : public ::testing::TestWithParam<RoundTrip> {};

// Encoding from one format and decoding into another compares the result with the bars in the
// output's own colour space, so a swapped channel, a wrong colour matrix or rows turned over
// show in every pairing, not only in the ones that would undo themselves.
TEST_P(RoundTripTest, ColourBarsComeBackNearlyExact) {
  const RoundTrip c = GetParam();
  const std::vector<uint8_t> frame = EncodeOrDie(c.in, Picture(ColourBars(c.in.kind, 720, c.lines), c.in));
  const Image decoded = DecodeOrDie(frame, c.out);
  // The reference is drawn afresh in the output's kind rather than converted from the input, so an
  // encoder and decoder that share one mistake can't hide it.
  EXPECT_GT(Psnr(decoded, ColourBars(c.out.kind, 720, c.lines)), kMinPsnr);
}

// Two standards times six inputs times six outputs: 72 cases.
std::vector<RoundTrip> AllPairings() {
  std::vector<RoundTrip> cases;
  for (int lines : {576, 480})
    for (const PictureSpec& in : kFormats)
      for (const PictureSpec& out : kFormats) {
        RoundTrip c{lines, in, out};
        // `c` holds copies of the table's specs, so setting the lines here leaves kFormats as it
        // was for the next pairing.
        c.in.lines = c.out.lines = lines;
        cases.push_back(c);
      }
  return cases;
}

// gtest needs test names that are unique and made of letters, digits and underscores, so the name
// carries all that tells the cases apart: standard, input and output.
INSTANTIATE_TEST_SUITE_P(EveryFormat, RoundTripTest, ::testing::ValuesIn(AllPairings()),
                         [](const auto& info) {
                           return std::string(info.param.lines == 576 ? "Pal" : "Ntsc") + "_" +
                                  info.param.in.Name() + "_to_" + info.param.out.Name();
                         });

TEST(RowOrder, YuvIsTopDownWhateverTheSignAndRgbFollowsIt) {
  for (int lines : {576, 480}) {
    const Image bars = ColourBars(Kind::Yuy2, 720, lines);
    const PictureSpec down{Kind::Yuy2, true, 720, lines}, up{Kind::Yuy2, false, 720, lines};
    // The same bytes under either sign make the same frame.
    EXPECT_EQ(EncodeOrDie(down, Picture(bars, down)), EncodeOrDie(up, Picture(bars, down)));
    // For RGB the sign does count, so each picture is laid out for its own header. The bytes
    // differ but the image is the same, and the frames must match byte for byte.
    const Image rgb = ColourBars(Kind::Rgb24, 720, lines);
    const PictureSpec rgbDown{Kind::Rgb24, true, 720, lines}, rgbUp{Kind::Rgb24, false, 720, lines};
    EXPECT_EQ(EncodeOrDie(rgbDown, Picture(rgb, rgbDown)), EncodeOrDie(rgbUp, Picture(rgb, rgbUp)));
  }
}

// ---- Halved pictures and pitches ------------------------------------------------------------

struct Layout {
  // The picture to decode into; its line count is half of `frameLines` when the picture is halved,
  // as with 288 lines from a 576-line frame.
  PictureSpec spec;
  int frameLines;
};

class LayoutTest : public ::testing::TestWithParam<Layout> {};

// The picture lands in its rows and nowhere else: the bytes between the end of a row and the
// next row keep what the caller had there.
TEST_P(LayoutTest, DecodesIntoItsRowsOnly) {
  const Layout c = GetParam();
  const std::vector<uint8_t> frame = BarsFrame(c.frameLines);
  const BITMAPINFOHEADER header = HeaderOf(c.spec);
  // A filler other than zero, so that a decoder clearing the padding is caught as well as one
  // writing pixels into it.
  std::vector<uint8_t> picture(c.spec.BufferBytes(), 0xA5);
  ASSERT_EQ(SoftCodecDecodeDV(frame.data(), &header, picture.data()), TRUE);

  // The reference starts as the full frame; for a 360-wide picture it is then reduced to field 0,
  // the field expected of a frame that shows both.
  Image expected = ColourBars(c.spec.kind, 720, c.frameLines);
  if (c.spec.width == 360) expected = HalveField(expected, 0);
  EXPECT_GT(Psnr(Load(c.spec, picture.data()), expected), kMinPsnr);
  // Rows are counted from the start of memory, so the check is the same for both row orders. A
  // 360-wide YUY2 row takes 360 * 2 = 720 bytes; at a pitch of 1440, bytes 720 to 1439 must still
  // hold the filler. Where the pitch equals the row's bytes the inner loop does nothing.
  for (int y = 0; y < c.spec.lines; ++y)
    for (size_t i = c.spec.width * (c.spec.kind == Kind::Yuy2 ? 2 : c.spec.kind == Kind::Rgb24 ? 3 : 4);
         i < c.spec.Pitch(); ++i)
      ASSERT_EQ(picture[y * c.spec.Pitch() + i], 0xA5) << "row " << y << " byte " << i;
}

// The fifth value of a spec is the pitch in bytes. 1440 for a 360-wide YUY2 picture is twice its
// row, so its rows land on every other line of a full-size buffer; 2304 for 720-wide RGB24 leaves
// 2304 - 2160 = 144 bytes of padding.
INSTANTIATE_TEST_SUITE_P(
    HalvedAndPitched, LayoutTest,
    ::testing::Values(Layout{{Kind::Yuy2, true, 360, 288, 1440}, 576},
                      Layout{{Kind::Yuy2, false, 360, 240, 1440}, 480},
                      Layout{{Kind::Yuy2, true, 360, 288}, 576},
                      Layout{{Kind::Rgb24, false, 360, 240}, 480},
                      Layout{{Kind::Rgb32, true, 360, 288, 1536}, 576},
                      Layout{{Kind::Yuy2, true, 720, 480, 1536}, 480},
                      Layout{{Kind::Rgb24, false, 720, 576, 2304}, 576}),
    [](const auto& info) { return info.param.spec.Name(); });

TEST(Layout, EncoderReadsPitchedRows) {
  const PictureSpec plain{Kind::Yuy2, true, 720, 576}, pitched{Kind::Yuy2, true, 720, 576, 1600};
  const Image bars = ColourBars(Kind::Yuy2, 720, 576);
  // Each row is 1440 bytes of pixels and 160 of filler. An encoder that took the rows as adjoining
  // would code filler as picture, and the frame would differ from the one made of unpadded rows.
  std::vector<uint8_t> padded(pitched.BufferBytes(), 0x33);
  Store(bars, pitched, padded.data());
  EXPECT_EQ(EncodeOrDie(pitched, padded), EncodeOrDie(plain, Picture(bars, plain)));
}

// ---- Field flags ----------------------------------------------------------------------------

struct FieldCase {
  uint8_t flags;  // fourth byte of the VAUX source control packs
  // Expected luma of the even lines (0, 2, 4 ...) after decoding; `secondLines` is that of the odd
  // ones.
  int firstLines;
  int secondLines;
};

class FieldFlagsTest : public ::testing::TestWithParam<FieldCase> {};

// A picture whose two fields differ (lines 0, 2, 4 ... bright, the others dark) decodes to one
// field shown twice when the frame says so, as the still grab asks with its field byte.
TEST_P(FieldFlagsTest, DecoderShowsTheMarkedFields) {
  const FieldCase c = GetParam();
  for (int lines : {576, 480}) {
    SCOPED_TRACE(lines);
    const PictureSpec spec{Kind::Yuy2, true, 720, lines};
    Image striped{720, lines, std::vector<uint8_t>(720 * size_t(lines) * 3)};
    for (int y = 0; y < lines; ++y)
      for (int x = 0; x < 720; ++x) {
        uint8_t* p = striped.At(x, y);
        p[0] = y % 2 ? 50 : 180;
        // Neutral chroma everywhere, so the two fields differ in luma alone.
        p[1] = p[2] = 128;
      }
    std::vector<uint8_t> frame = EncodeOrDie(spec, Picture(striped, spec));
    const dv::Standard standard = lines == 576 ? dv::Standard::Pal : dv::Standard::Ntsc;
    // The flags are patched in after encoding, so the coded picture still holds both fields and
    // only the decoder's reading of the flags can change the result.
    dv::ForEachVauxPack(frame.data(), standard, dv::kPackVideoControl, [&](uint8_t* pack) { pack[3] = c.flags; });

    const Image decoded = DecodeOrDie(frame, spec);
    for (int y = 0; y < lines; ++y) {
      // The mean of a line evens out coding noise on single pixels. The tolerance of 12 is small
      // beside the 130 between the two fields, so a line from the wrong field can't pass.
      long sum = 0;
      for (int x = 0; x < 720; ++x) sum += decoded.At(x, y)[0];
      ASSERT_NEAR(sum / 720.0, y % 2 ? c.secondLines : c.firstLines, 12) << "line " << y;
    }
    // A halved picture is one field: the one shown twice, else the first.
    const PictureSpec half{Kind::Yuy2, true, 360, lines / 2};
    const Image small = DecodeOrDie(frame, half);
    // Only 0x1C shows the second field twice, so only it gives 50 here. With 0xFC both fields are
    // shown and the halved picture falls back on the first, 180.
    EXPECT_NEAR(small.At(100, 50)[0], c.flags == 0x1C ? 50 : 180, 12);
  }
}

// In order: both fields as coded, the first field twice, the second field twice.
INSTANTIATE_TEST_SUITE_P(StillGrabBytes, FieldFlagsTest,
                         ::testing::Values(FieldCase{0xFC, 180, 50}, FieldCase{0x5C, 180, 180},
                                           FieldCase{0x1C, 50, 50}));

// ---- The header's flags word ----------------------------------------------------------------

TEST(HeaderFlags, Flag411MakesFourOneOneFramesOnPalOnly) {
  const Image bars = ColourBars(Kind::Yuy2, 720, 576);
  PictureSpec plain{Kind::Yuy2, true, 720, 576};
  PictureSpec dvcpro = plain, other = plain;
  // This word and the one below are both non-zero with the top bit set, so a reader that took
  // either fact for the 4:1:1 request would fail the comparison of `other` with `consumer`.
  dvcpro.firstWord = 0x80000001;
  other.firstWord = 0xC4000000;  // a flags word without the 4:1:1 flag

  const std::vector<uint8_t> consumer = EncodeOrDie(plain, Picture(bars, plain));
  const std::vector<uint8_t> fourOneOne = EncodeOrDie(dvcpro, Picture(bars, dvcpro));
  EXPECT_EQ(EncodeOrDie(other, Picture(bars, other)), consumer);
  EXPECT_EQ(dv::FrameApt(consumer.data()), 0);
  EXPECT_EQ(dv::FrameApt(fourOneOne.data()), 1);
  EXPECT_NE(consumer, fourOneOne);
  // The header given to the decoder doesn't carry the flag, so the decoder has to learn the chroma
  // layout from the frame itself.
  EXPECT_GT(Psnr(DecodeOrDie(fourOneOne, plain), bars), kMinPsnr);

  // 525/60 frames are 4:1:1 anyway: the flag changes nothing.
  const Image ntscBars = ColourBars(Kind::Yuy2, 720, 480);
  PictureSpec ntsc{Kind::Yuy2, true, 720, 480}, ntscFlagged = ntsc;
  ntscFlagged.firstWord = 0x80000001;
  // Both calls get the same picture bytes, so the flags word is the only thing that differs.
  EXPECT_EQ(EncodeOrDie(ntscFlagged, Picture(ntscBars, ntsc)), EncodeOrDie(ntsc, Picture(ntscBars, ntsc)));
}

// ---- Bad input ------------------------------------------------------------------------------

enum class Refuses { Both, Encoder, Decoder };

struct BadHeader {
  const char* name;
  // Changes one aspect of a header that is otherwise good, so that a refusal can be put down to
  // that change.
  std::function<void(BITMAPINFOHEADER&)> spoil;
  // The side that must refuse. `Encoder` or `Decoder` alone means the other side is not tried with
  // this header.
  Refuses who = Refuses::Both;
};

class BadHeaderTest : public ::testing::TestWithParam<BadHeader> {};

TEST_P(BadHeaderTest, IsRefusedAndNothingIsWritten) {
  const BadHeader c = GetParam();
  for (int lines : {576, 480}) {
    // Top-down, so the header's height is negative (-576 or -480); the spoilers below count on
    // that when they negate or compare it.
    const PictureSpec spec{Kind::Yuy2, true, 720, lines};
    const std::vector<uint8_t> good = BarsFrame(lines);
    BITMAPINFOHEADER header = HeaderOf(spec);
    c.spoil(header);

    std::vector<uint8_t> picture = Picture(ColourBars(spec.kind, 720, lines), spec);
    picture.resize(picture.size() * 2, 0x5A);  // room for whatever the header claims
    if (c.who != Refuses::Decoder) {
      // The PAL size serves for both standards, being the larger. The whole buffer is compared
      // afterwards, so even one byte written before the refusal shows.
      std::vector<uint8_t> frame(kPalFrameBytes, 0x5A);
      EXPECT_EQ(SoftCodecEncodeDV(&header, picture.data(), frame.data()), FALSE);
      EXPECT_EQ(frame, std::vector<uint8_t>(kPalFrameBytes, 0x5A));
    }
    if (c.who == Refuses::Encoder) continue;
    std::vector<uint8_t> out(picture.size(), 0x5A);
    EXPECT_EQ(SoftCodecDecodeDV(good.data(), &header, out.data()), FALSE);
    EXPECT_EQ(out, std::vector<uint8_t>(picture.size(), 0x5A));
  }
}

// Some values sit just past a limit. A YUY2 row of 720 pixels takes 1440 bytes, so 1438 per line
// is too few, and 1440 per line plus 7 doesn't divide into whole rows. INT_MIN has no positive
// counterpart in an int. OtherStandardsLines is a good header by itself and conflicts only with
// the frame, so only the decoder can refuse it.
INSTANTIATE_TEST_SUITE_P(
    Headers, BadHeaderTest,
    ::testing::Values(
        BadHeader{"ShortHeaderSize", [](auto& h) { h.biSize = 12; } },
        BadHeader{"EightBits", [](auto& h) { h.biBitCount = 8; h.biCompression = BI_RGB; } },
        BadHeader{"TwelveBits", [](auto& h) { h.biBitCount = 12; } },
        BadHeader{"SixteenBitRgb", [](auto& h) { h.biCompression = BI_RGB; } },
        BadHeader{"RgbWithYuvCode", [](auto& h) { h.biBitCount = 24; } },
        BadHeader{"OtherFourcc", [](auto& h) { h.biCompression = MAKEFOURCC('M', 'Z', 'D', 'V'); } },
        BadHeader{"Bitfields", [](auto& h) { h.biBitCount = 32; h.biCompression = BI_BITFIELDS; } },
        BadHeader{"Width640", [](auto& h) { h.biWidth = 640; } },
        BadHeader{"NegativeWidth", [](auto& h) { h.biWidth = -720; } },
        BadHeader{"Height500", [](auto& h) { h.biHeight = 500; } },
        BadHeader{"HeightZero", [](auto& h) { h.biHeight = 0; } },
        BadHeader{"HeightMin", [](auto& h) { h.biHeight = INT_MIN; } },
        BadHeader{"OtherStandardsLines", [](auto& h) { h.biHeight = h.biHeight == -576 ? -480 : -576; },
                  Refuses::Decoder},
        BadHeader{"ImageSizeTooSmall", [](auto& h) { h.biSizeImage = 1438 * uint32_t(-h.biHeight); } },
        BadHeader{"ImageSizeNotWholeRows", [](auto& h) { h.biSizeImage = 1440 * uint32_t(-h.biHeight) + 7; } },
        BadHeader{"HalvedForTheEncoder", [](auto& h) { h.biWidth = 360; h.biHeight /= 2; }, Refuses::Encoder}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BadInput, NullPointersAreRefused) {
  const PictureSpec spec{Kind::Yuy2, true, 720, 576};
  const BITMAPINFOHEADER header = HeaderOf(spec);
  std::vector<uint8_t> picture = Picture(ColourBars(spec.kind, 720, 576), spec);
  std::vector<uint8_t> frame = BarsFrame(576);
  // One pointer is null in each call and the rest are good, so each check is tried alone.
  EXPECT_EQ(SoftCodecEncodeDV(nullptr, picture.data(), frame.data()), FALSE);
  EXPECT_EQ(SoftCodecEncodeDV(&header, nullptr, frame.data()), FALSE);
  EXPECT_EQ(SoftCodecEncodeDV(&header, picture.data(), nullptr), FALSE);
  EXPECT_EQ(SoftCodecDecodeDV(nullptr, &header, picture.data()), FALSE);
  EXPECT_EQ(SoftCodecDecodeDV(frame.data(), nullptr, picture.data()), FALSE);
  EXPECT_EQ(SoftCodecDecodeDV(frame.data(), &header, nullptr), FALSE);
}

TEST(BadInput, FramesThatAreNoDvAreRefused) {
  const PictureSpec spec{Kind::Yuy2, true, 720, 576};
  const BITMAPINFOHEADER header = HeaderOf(spec);
  const std::vector<uint8_t> good = BarsFrame(576);
  std::vector<std::pair<const char*, std::vector<uint8_t>>> frames;
  frames.emplace_back("zeros", std::vector<uint8_t>(kPalFrameBytes, 0));
  frames.emplace_back("ones", std::vector<uint8_t>(kPalFrameBytes, 0xFF));
  std::vector<uint8_t> noHeader = good;
  noHeader[0] = 0x96;  // a video block where the header block belongs
  frames.emplace_back("no header block", noHeader);
  std::vector<uint8_t> shifted(kPalFrameBytes, 0);
  // The last 80 bytes of the good frame are dropped to keep the size, and the first 80 stay zero.
  std::copy(good.begin(), good.end() - 80, shifted.begin() + 80);  // starts one block late
  frames.emplace_back("shifted", shifted);
  frames.emplace_back("525 frame for a 576-line picture", BarsFrame(480));
  // The 525/60 frame is shorter than a PAL one. It is padded to the PAL size so that a decoder
  // reading as much as the 576-line header implies stays inside the buffer.
  frames.back().second.resize(kPalFrameBytes);

  for (const auto& [name, frame] : frames) {
    std::vector<uint8_t> out(spec.BufferBytes(), 0x5A);
    EXPECT_EQ(SoftCodecDecodeDV(frame.data(), &header, out.data()), FALSE) << name;
    EXPECT_EQ(out, std::vector<uint8_t>(spec.BufferBytes(), 0x5A)) << name;
  }
}

// ---- Threads --------------------------------------------------------------------------------

// Every thread codes with its own contexts: two threads at once make the frames one thread makes,
// and decode them to the same pictures.
TEST(Threads, TwoThreadsCodeAsOne) {
  constexpr int kFrames = 12;
  struct Job {
    PictureSpec spec;
    std::vector<uint8_t> picture;
  };
  std::vector<Job> jobs;
  for (int i = 0; i < kFrames; ++i) {
    // The remainders by 3 and by 4 are independent, so twelve jobs cover all eight mixes of
    // standard, format and row order. Job 0 is 480-line YUY2 top-down; job 3 is 480-line RGB24
    // with i % 4 = 3, so bottom-up.
    const int lines = i % 3 == 0 ? 480 : 576;
    PictureSpec spec{i % 2 ? Kind::Rgb24 : Kind::Yuy2, i % 4 < 2, 720, lines};
    Image bars = ColourBars(spec.kind, 720, lines);
    // Shifts every 97th sample by 11 * i, wrapping at 256, so that jobs of the same layout still
    // have different pictures and a result that ended up in another job's slot is noticed.
    for (size_t k = 0; k < bars.samples.size(); k += 97) bars.samples[k] = uint8_t(bars.samples[k] + 11 * i);
    jobs.push_back({spec, Picture(bars, spec)});
  }
  // Codes jobs `first`, `first + step` and so on. The outer vectors must already have kFrames
  // elements: threads then touch separate elements and nothing is reallocated under them. A failed
  // ASSERT leaves only this lambda.
  auto run = [&](int first, int step, std::vector<std::vector<uint8_t>>& frames,
                 std::vector<std::vector<uint8_t>>& pictures) {
    for (int i = first; i < kFrames; i += step) {
      const BITMAPINFOHEADER header = HeaderOf(jobs[i].spec);
      frames[i].assign(FrameBytesFor(jobs[i].spec.lines), 0);
      pictures[i].assign(jobs[i].spec.BufferBytes(), 0);
      ASSERT_EQ(SoftCodecEncodeDV(&header, jobs[i].picture.data(), frames[i].data()), TRUE);
      ASSERT_EQ(SoftCodecDecodeDV(frames[i].data(), &header, pictures[i].data()), TRUE);
    }
  };
  std::vector<std::vector<uint8_t>> soloFrames(kFrames), soloPictures(kFrames);
  // The reference: all jobs in order on the test's own thread.
  run(0, 1, soloFrames, soloPictures);

  std::vector<std::vector<uint8_t>> frames(kFrames), pictures(kFrames);
  for (int round = 0; round < 3; ++round) {
    // Even jobs go to one thread and odd ones to the other, so YUY2 and RGB24 pictures are coded
    // side by side while the standards change within each thread. Every round starts new threads
    // and refills the buffers.
    std::thread a([&] { run(0, 2, frames, pictures); });
    std::thread b([&] { run(1, 2, frames, pictures); });
    // Both threads must be done before the results are read, as nothing else guards the shared
    // vectors.
    a.join();
    b.join();
    for (int i = 0; i < kFrames; ++i) {
      EXPECT_EQ(frames[i], soloFrames[i]) << "frame " << i;
      EXPECT_EQ(pictures[i], soloPictures[i]) << "picture " << i;
    }
  }
}

}  // namespace
}  // namespace softcodec::test
