// The client program compresses pictures into an AVI file through the codec, as any Video for
// Windows application would, against the board's daemon; FFmpeg reads the file back.
#include "pictures.h"

#include <dvworld/monitor.h>
#include <dvworld/world.h>

#include <windows.h>
#include <vfw.h>

#include <gtest/gtest.h>
#include <testroot.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// FFmpeg's pictures in the codec's own colour conversion: chroma taken as it is, not interpolated.
const std::string kRgb = " -sws_flags neighbor+full_chroma_int+accurate_rnd -f rawvideo -pix_fmt bgr24 -";

// Runs a command through the shell and returns its standard output. A command that cannot be
// started or exits with a non-zero status gives an empty optional, so the callers' ASSERT_TRUE
// tests the exit status, not the output. Standard error is discarded, so a failed test shows no
// ffmpeg message.
std::optional<std::string> Shell(const std::string& command)
{
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((command + " 2>/dev/null").c_str(), "r"), pclose);
    if (!pipe)
        return std::nullopt;
    std::string out;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe.get())) > 0)
        out.append(buf, n);
    // The exit status comes only from pclose, so the pipe is closed by hand. release() takes it
    // from the unique_ptr first, which would otherwise close it a second time.
    if (pclose(pipe.release()) != 0)
        return std::nullopt;
    return out;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Peak signal-to-noise ratio in decibels over the bytes of two pictures; higher means closer. The
// loop follows the length of a, so b must be at least as long and a must not be empty. A mean
// squared error of 2 gives about 45 dB, one of 65 about 30 dB.
double Psnr(const std::string& a, const std::string& b)
{
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        // Plain char may be signed; without the casts 0xFF against 0x00 could count as a
        // difference of 1 instead of 255.
        const double d = double(uint8_t(a[i])) - double(uint8_t(b[i]));
        sum += d * d;
    }
    const double mse = sum / double(a.size());
    // Equal pictures have no error to divide by, so they get a fixed value above every threshold
    // used here.
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Bottom-up DIB pictures of colour bars, count of them, 24 or 32 bits.
std::string Pictures(int width, int lines, int bits, int count)
{
    softcodec::test::Image bars = softcodec::test::ColourBarsRgb(width, lines);
    // DIB rows are padded to a multiple of four bytes: 720 pixels at 24 bits are 17280 bits, which
    // is 540 words of 32 bits or 2160 bytes.
    const size_t row = ((size_t(width) * bits + 31) / 32) * 4;
    std::string one(row * lines, '\0');
    for (int y = 0; y < lines; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t* s = bars.At(x, y);
            // The top line goes to the last row, 479 of 480, and red and blue change places
            // because a DIB stores blue first. At 32 bits the fourth byte keeps its zero.
            char* p = &one[row * (lines - 1 - y) + size_t(x) * (bits / 8)];
            p[0] = char(s[2]);
            p[1] = char(s[1]);
            p[2] = char(s[0]);
        }
    std::string all;
    for (int i = 0; i < count; ++i)
        all += one;
    return all;
}

// The 24-bit bottom-up rows of top-down bgr24 pictures.
std::string Flip(const std::string& topDown, int width, int lines)
{
    // Rows have no padding here, which agrees with a DIB only where width * 3 is a multiple of
    // four, as with 720 pixels (2160 bytes).
    const size_t row = size_t(width) * 3, picture = row * lines;
    std::string out(topDown.size(), '\0');
    for (size_t p = 0; p + picture <= topDown.size(); p += picture)
        for (int y = 0; y < lines; ++y)
            out.replace(p + row * (lines - 1 - y), row, topDown, p + row * y, row);
    return out;
}

class Client : public win32test::MachineRootTest {
protected:
    // A failed assertion in here keeps the test body from running, so a machine without ffmpeg
    // reports that once instead of a string of failed commands.
    void SetUp() override
    {
        ASSERT_EQ(std::system("ffmpeg -version >/dev/null 2>&1"), 0) << "ffmpeg is missing (scripts/install-deps)";
        ASSERT_TRUE(WritePrivateProfileStringA("Tavik", "IrqTest", "0", "sarvico.ini"));
        ASSERT_TRUE(ICInstall(ICTYPE_VIDEO, mmioFOURCC('M', 'Z', 'D', 'V'), reinterpret_cast<LPARAM>("kvtxcodc.dll"),
                              nullptr, ICINSTALL_DRIVER));
    }
    // The host's path of a file that the test program is given as C:\name; both sides exchange
    // their files this way.
    std::string C(const std::string& name) const { return root.driveC() + "/" + name; }
};

TEST_F(Client, CompressesIntoAnAviThatFfmpegDecodesAsTheCodecDoes)
{
    struct Case {
        const char* name;
        int width, bits;
        const char* hwCompress;
        const char* aspect;
        double minSource;  // against the source pictures, where the sizes agree
    } cases[] = {
        {"board size on the board's encoder", 720, 24, "0", "4:3", 28},
        {"narrower, widened by the codec", 640, 24, "0", "16:9", 0},
        {"32 bits in software", 720, 32, "1", "4:3", 30},
    };
    const int lines = 480, frames = 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written before the program starts, because each case runs the codec in a new process
        // that has to find the setting in place.
        ASSERT_TRUE(WritePrivateProfileStringA("Tavik", "HWCompress", c.hwCompress, "sarvico.ini"));
        const std::string source = Pictures(c.width, lines, c.bits, frames);
        std::ofstream(C("pictures.raw"), std::ios::binary) << source;
        win32test::ProgramRun run = win32test::RunTestProgram("vfwcodec compress mzdv " + std::to_string(c.width) +
                                                             " 480 " + std::to_string(c.bits) +
                                                             " C:\\pictures.raw C:\\out.avi 30");
        ASSERT_EQ(run.code, 0) << run.output;

        const std::string avi = C("out.avi");
        auto tag = Shell("ffprobe -v error -select_streams v -show_entries stream=codec_tag_string,width,height "
                         "-of default=nw=1 " + avi);
        ASSERT_TRUE(tag);
        EXPECT_EQ(*tag, "codec_tag_string=MZDV\nwidth=" + std::to_string(c.width) + "\nheight=480\n");
        // The frames themselves, out of the file as they are: FFmpeg's DV reader gives their aspect.
        ASSERT_TRUE(Shell("ffmpeg -v error -i " + avi + " -map 0:v -c copy -f rawvideo -y " + C("out.dv")));
        auto aspect = Shell("ffprobe -v error -f dv -show_entries stream=display_aspect_ratio -of default=nw=1:nk=1 " +
                            C("out.dv"));
        ASSERT_TRUE(aspect);
        EXPECT_EQ(*aspect, std::string(c.aspect) + "\n");
        auto decoded = Shell("ffmpeg -v error -c:v dvvideo -i " + avi + kRgb);
        ASSERT_TRUE(decoded);
        // The frames are 720 pixels wide whatever the source width was: 720 * 3 * 480 * 5 is
        // 5184000 bytes for the 640-pixel case as well.
        ASSERT_EQ(decoded->size(), size_t(720) * 3 * lines * frames);

        // The codec's own decompression of the same file, 24-bit, at the stream's size.
        run = win32test::RunTestProgram("vfwcodec decompress C:\\out.avi 24 C:\\back.raw");
        ASSERT_EQ(run.code, 0) << run.output;
        const std::string back = ReadFile(C("back.raw"));
        if (c.width == 720) {
            EXPECT_GT(Psnr(Flip(*decoded, 720, lines), back), 45.0);
            // A 32-bit source has four bytes a pixel and cannot be compared byte by byte with the
            // 24-bit output.
            if (c.bits == 24) {
                EXPECT_GT(Psnr(back, source), c.minSource);
            }
        } else {
            // The codec brings the picture back to the stream's 640 pixels while FFmpeg leaves it
            // at 720, so only the size is compared.
            EXPECT_EQ(back.size(), size_t(c.width) * 3 * lines * frames);
        }
    }
}

TEST_F(Client, ListsTheCodecAndDecompressesWhatFfmpegMade)
{
    win32test::ProgramRun list = win32test::RunTestProgram("vfwcodec list");
    ASSERT_EQ(list.code, 0) << list.output;
    EXPECT_NE(list.output.find("MZDV\tkvtxcodc.dll\tTavik\tSARVICO Tavik Codec"), std::string::npos) << list.output;

    // FFmpeg's own DV frames of a test picture, in an AVI tagged as the board's format.
    const std::string avi = C("ffmpeg.avi");
    ASSERT_TRUE(Shell("ffmpeg -v error -f lavfi -i testsrc=size=720x480:rate=30000/1001 -frames:v 3 -pix_fmt yuv411p "
                    "-c:v dvvideo -strict unofficial -vtag MZDV -y " + avi));
    auto reference = Shell("ffmpeg -v error -c:v dvvideo -i " + avi + kRgb);
    ASSERT_TRUE(reference);
    win32test::ProgramRun run = win32test::RunTestProgram("vfwcodec decompress C:\\ffmpeg.avi 24 C:\\back.raw");
    ASSERT_EQ(run.code, 0) << run.output;
    EXPECT_GT(Psnr(Flip(*reference, 720, 480), ReadFile(C("back.raw"))), 45.0);
}

// A player's draw, in a program of its own against the board's daemon: every frame reaches the
// board's outputs, in order.
TEST_F(Client, DrawsAStreamThroughTheCodecToTheBoardsOutput)
{
    const std::string avi = C("moving.avi");
    // The text "40 frames drawn" expected below repeats this number and has to change with it.
    constexpr int kFrames = 40;
    ASSERT_TRUE(Shell("ffmpeg -v error -f lavfi -i testsrc=size=720x480:rate=30000/1001 -frames:v " +
                      std::to_string(kFrames) + " -pix_fmt yuv411p -c:v dvvideo -strict unofficial -vtag MZDV -y " + avi));
    ASSERT_TRUE(Shell("ffmpeg -v error -i " + avi + " -map 0:v -c copy -f rawvideo -y " + C("moving.dv")));
    const std::string dv = ReadFile(C("moving.dv"));
    // Each raw frame is 120000 bytes, so frame i starts at i * 120000; the checksums below depend
    // on this cutting.
    ASSERT_EQ(dv.size(), size_t(120000) * kFrames);
    std::vector<uint32_t> expected;
    for (int i = 0; i < kFrames; ++i)
        expected.push_back(dvworld::VideoChecksum(reinterpret_cast<const uint8_t*>(dv.data()) + size_t(i) * 120000,
                                                  dvworld::Standard::Ntsc));

    win32test::ProgramRun run = win32test::RunTestProgram("vfwcodec draw C:\\moving.avi");
    ASSERT_EQ(run.code, 0) << run.output;
    EXPECT_NE(run.output.find("40 frames drawn"), std::string::npos) << run.output;
    std::vector<uint32_t> shown;
    // Successive entries with the same checksum count as one frame, since a frame may stay on the
    // output for more than one entry. The expected list is not thinned this way, so neighbouring
    // source frames must differ, as those of the moving test picture do.
    for (const dvworld::MonitorEntry& e : dvworld::ReadMonitorLog(dvworld::MonitorLogPath(root.path())))
        if (shown.empty() || shown.back() != e.videoChecksum)
            shown.push_back(e.videoChecksum);
    // The expected frames must appear as one unbroken run. Other pictures may come before or after
    // it, but a frame lost or out of order inside it fails the test.
    EXPECT_NE(std::search(shown.begin(), shown.end(), expected.begin(), expected.end()), shown.end())
        << "the frames are not on the output in order (" << shown.size() << " shown)";
}

}  // namespace
