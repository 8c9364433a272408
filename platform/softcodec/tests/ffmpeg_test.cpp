// An outside check of the frames the encoder writes: FFmpeg's own tools read them as a DV stream
// (picture, audio, aspect and timecode) and decode the picture the codec decodes.
#include "pictures.h"

#include <qmcmzdv.h>
#include <softcodec/dvframe.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

namespace softcodec::test {
namespace {

namespace dv = softcodec::dv;
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// googletest builds a new fixture object for each test, so every test and every parameter case
// works in a directory of its own and fixed names such as frame.dv cannot collide.
class FfmpegTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X characters in place, so the template must be a writable string,
    // and it holds the real directory name afterwards. A fatal failure in SetUp skips the test
    // body but not TearDown, so the directory is removed even when ffmpeg is missing.
    std::string tmpl = (fs::temp_directory_path() / "softcodec-ffmpeg-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    ASSERT_EQ(std::system("ffmpeg -version >/dev/null 2>&1"), 0) << "ffmpeg is missing (scripts/install-deps)";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The stream is a temporary that is flushed and closed at the end of its statement, so the file
  // is complete before a command is started on the returned path.
  fs::path Write(const char* name, const Bytes& bytes) const {
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
  }
  // A file that cannot be opened reads as an empty vector. The callers' comparisons then fail:
  // PlanarImage sees the wrong size, and the audio bytes do not match.
  static Bytes Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  // Standard output of a command, or nothing when it fails.
  static std::optional<std::string> Run(const std::string& command) {
    // The deleter closes the pipe if an append throws. On the normal path release() hands the pipe
    // over, so that pclose runs once and its result, the command's exit status, can be tested.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((command + " 2>/dev/null").c_str(), "r"), pclose);
    if (!pipe) return std::nullopt;
    std::string out;
    std::array<char, 512> buf;
    while (size_t n = fread(buf.data(), 1, buf.size(), pipe.get())) out.append(buf.data(), n);
    if (pclose(pipe.release()) != 0) return std::nullopt;
    return out;
  }

  fs::path dir_;
};

// FFmpeg's raw planar picture of a frame (4:2:0 for 576 lines, 4:1:1 for 480), each chroma sample
// shown on the pixels it stands for.
Image PlanarImage(const Bytes& raw, int lines) {
  // Both layouts hold one sample of each chroma plane per four pixels: 360 x 288 for 576 lines,
  // 180 x 480 for 480 lines. The planes lie one after the other without padding, Y, then U, then
  // V.
  const bool is420 = lines == 576;
  const int cw = is420 ? 360 : 180, ch = is420 ? lines / 2 : lines;
  Image img{720, lines, std::vector<uint8_t>(720 * size_t(lines) * 3)};
  // Output of another size gives an all-zero image instead of a read past the end, and the PSNR
  // limits then fail the test.
  if (raw.size() != 720 * size_t(lines) + 2 * size_t(cw) * ch) return img;
  const uint8_t* u = raw.data() + 720 * size_t(lines);
  const uint8_t* v = u + size_t(cw) * ch;
  for (int y = 0; y < lines; ++y)
    for (int x = 0; x < 720; ++x) {
      // Pixel (5, 3) takes chroma sample 1 * 360 + 2 = 362 in 4:2:0 and 3 * 180 + 1 = 541 in
      // 4:1:1.
      const size_t c = size_t(is420 ? y / 2 : y) * cw + (is420 ? x / 2 : x / 4);
      uint8_t* p = img.At(x, y);
      p[0] = raw[size_t(y) * 720 + x];
      p[1] = u[c];
      p[2] = v[c];
    }
  return img;
}

struct Case {
  int lines;
  bool wide;
  std::optional<dv::Timecode> timecode;
  const char* aspect;           // as ffprobe shows it
  const char* timecodeText;     // ffprobe's timecode tag, or "" when the frame has none
  size_t audioBytes;            // 16-bit stereo samples of one frame
};

class FfmpegReadsFrames : public FfmpegTest, public ::testing::WithParamInterface<Case> {};

TEST_P(FfmpegReadsFrames, AsTheCodecDoes) {
  const Case c = GetParam();
  const dv::Standard standard = c.lines == 576 ? dv::Standard::Pal : dv::Standard::Ntsc;
  const PictureSpec spec{Kind::Yuy2, true, 720, c.lines};
  const Image bars = ColourBars(Kind::Yuy2, 720, c.lines);
  const BITMAPINFOHEADER header = HeaderOf(spec);
  Bytes picture = Picture(bars, spec), frame(FrameBytesFor(c.lines));
  ASSERT_EQ(SoftCodecEncodeDV(&header, picture.data(), frame.data()), TRUE);
  // The marks go onto the finished frame. Encoding again after this point would write the control
  // blocks anew and lose them.
  if (c.wide) dv::SetWide(frame.data(), standard, true);
  if (c.timecode) dv::WriteSubcode(frame.data(), standard, c.timecode);
  const fs::path dvFile = Write("frame.dv", frame);

  const auto probe = Run("ffprobe -v error -show_entries stream=codec_type,width,height,display_aspect_ratio,"
                         "sample_rate,channels:format_tags=timecode -of default=nw=1 " + dvFile.string());
  ASSERT_TRUE(probe);
  // The whole output is compared as one text, so the order of the lines counts, and a timecode tag
  // on a frame that should have none fails as well. ffprobe puts a semicolon before the frame
  // number of a drop-frame timecode.
  const std::string expected = "codec_type=video\nwidth=720\nheight=" + std::to_string(c.lines) +
                               "\ndisplay_aspect_ratio=" + c.aspect +
                               "\ncodec_type=audio\nsample_rate=48000\nchannels=2\n" +
                               (*c.timecodeText ? std::string("TAG:timecode=") + c.timecodeText + "\n" : "");
  EXPECT_EQ(*probe, expected);

  // The picture in the decoder's own planar format, so that no conversion of FFmpeg's stands
  // between the two decodes.
  const fs::path video = dir_ / "video.yuv", audio = dir_ / "audio.raw";
  ASSERT_TRUE(Run("ffmpeg -v error -f dv -i " + dvFile.string() + " -map 0:v -f rawvideo " + video.string() +
                  " -map 0:a -f s16le " + audio.string()));
  const Image theirs = PlanarImage(Read(video), c.lines);
  Bytes ours(spec.BufferBytes());
  ASSERT_EQ(SoftCodecDecodeDV(frame.data(), &header, ours.data()), TRUE);
  // The two decoders must agree far more closely than either matches the source: 50 dB is a mean
  // squared error of about 0.65, 40 dB one of about 6.5, which allows for the loss in encoding.
  EXPECT_GT(Psnr(theirs, Load(spec, ours.data())), 50.0);
  EXPECT_GT(Psnr(theirs, bars), 40.0);
  // One frame lasts 1/25 s at 576 lines, so 48000 / 25 = 1920 samples of 4 bytes, 7680 in all. The
  // encoder writes silence, hence zeros.
  EXPECT_EQ(Read(audio), Bytes(c.audioBytes, 0));
}

INSTANTIATE_TEST_SUITE_P(
    Frames, FfmpegReadsFrames,
    ::testing::Values(Case{576, false, std::nullopt, "4:3", "", 1920 * 4},
                      Case{480, false, std::nullopt, "4:3", "", 1600 * 4},
                      Case{576, true, dv::Timecode{1, 2, 3, 4}, "16:9", "01:02:03:04", 1920 * 4},
                      Case{480, true, dv::Timecode{10, 20, 30, 29, true}, "16:9", "10:20:30;29", 1600 * 4}),
    [](const auto& info) {
      return std::string(info.param.lines == 576 ? "Pal" : "Ntsc") + (info.param.wide ? "WideWithTimecode" : "");
    });

// Frames of the 4:1:1 flag are read as such too.
TEST_F(FfmpegTest, FourOneOneFramesOnPal) {
  // HeaderOf copies firstWord into biSize, which is how the flag reaches the encoder. Without it a
  // 576-line frame is 4:2:0, so the pixel format ffprobe reports shows whether the flag took
  // effect.
  PictureSpec spec{Kind::Yuy2, true, 720, 576};
  spec.firstWord = SOFTCODEC_FLAGS | SOFTCODEC_FLAG_411;
  const BITMAPINFOHEADER header = HeaderOf(spec);
  Bytes picture = Picture(ColourBars(Kind::Yuy2, 720, 576), spec), frame(kPalFrameBytes);
  ASSERT_EQ(SoftCodecEncodeDV(&header, picture.data(), frame.data()), TRUE);
  const auto probe = Run("ffprobe -v error -select_streams v -show_entries stream=pix_fmt -of default=nw=1 " +
                         Write("frame.dv", frame).string());
  ASSERT_TRUE(probe);
  EXPECT_EQ(*probe, "pix_fmt=yuv411p\n");
}

}  // namespace
}  // namespace softcodec::test
