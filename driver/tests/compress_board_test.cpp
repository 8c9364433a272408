// Compression and decompression end to end through the board's codec block: pictures come back
// within the codec's error in both row orders and both standards, and the pipeline returns its
// frames in feeding order.
#include "dvworldtest.h"

#include <qmcmzdv.h>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

using boardsim::VideoStandard;

constexpr uint32_t kWidth = 720;
constexpr uint32_t kRowBytes = kWidth * 3;

struct Standard {
    VideoStandard standard;
    uint32_t lines;
    uint32_t frameBytes;
};

const Standard kStandards[] = {{VideoStandard::Ntsc, 480, 120000}, {VideoStandard::Pal, 576, 144000}};

// A bottom-up 24-bit picture: colour gradients across, brightness down, and bars eight rows high
// in the top quarter, which a swap of the fields or of the row order would tear.
std::vector<uint8_t> TestPicture(uint32_t lines)
{
    std::vector<uint8_t> bmp(size_t(kRowBytes) * lines);
    for (uint32_t row = 0; row < lines; ++row) {
        uint8_t* p = bmp.data() + size_t(lines - 1 - row) * kRowBytes;
        for (uint32_t x = 0; x < kWidth; ++x, p += 3) {
            int r = 30 + int(x) * 190 / kWidth;
            int g = 40 + int(row) * 170 / int(lines);
            int b = 220 - int(x) * 150 / kWidth;
            if (row < lines / 4 && x >= 96 && x < 624)
                r = g = b = (row / 8) % 2 ? 210 : 50;
            p[0] = uint8_t(b);
            p[1] = uint8_t(g);
            p[2] = uint8_t(r);
        }
    }
    return bmp;
}

// The software codec's description of a picture of the standard.
BITMAPINFOHEADER Header(uint32_t lines, WORD bits, DWORD compression)
{
    BITMAPINFOHEADER header{};
    header.biSize = sizeof(header);
    header.biWidth = kWidth;
    header.biHeight = LONG(lines);
    header.biPlanes = 1;
    header.biBitCount = bits;
    header.biCompression = compression;
    return header;
}

double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const double d = double(a[i]) - double(b[i]);
        sum += d * d;
    }
    const double mse = sum / double(a.size());
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// The rows of a 24-bit picture in the other order.
std::vector<uint8_t> Flipped(const std::vector<uint8_t>& bmp, uint32_t lines)
{
    std::vector<uint8_t> out(bmp.size());
    for (uint32_t row = 0; row < lines; ++row)
        std::copy_n(bmp.begin() + ptrdiff_t(row) * kRowBytes, kRowBytes,
                    out.begin() + ptrdiff_t(lines - 1 - row) * kRowBytes);
    return out;
}

class CodecBoardTest : public dvtest::WorldTest, public ::testing::WithParamInterface<Standard>
{
protected:
    CodecBoardTest() { ownedClock = true; }
    void SetUp() override { Open(GetParam().standard); }
};

TEST_P(CodecBoardTest, PictureComesBackInBothRowOrders)
{
    const Standard s = GetParam();
    const std::vector<uint8_t> picture = TestPicture(s.lines);
    std::vector<uint8_t> frame(s.frameBytes);
    ASSERT_TRUE(KvtCompressFrame(picture.data(), frame.data()));

    // The frame is a DV frame of the standard that any decoder reads.
    const BITMAPINFOHEADER header = Header(s.lines, 24, 0);
    std::vector<uint8_t> decoded(picture.size());
    ASSERT_TRUE(SoftCodecDecodeDV(frame.data(), &header, decoded.data()));
    EXPECT_EQ(frame[3] & 0x80, s.standard == VideoStandard::Pal ? 0x80 : 0x00);

    std::vector<uint8_t> bottomUp(picture.size()), topDown(picture.size());
    ASSERT_TRUE(KvtDecompressFrame(frame.data(), bottomUp.data()));
    ASSERT_TRUE(KvtDecompressFrameBottomUp(frame.data(), topDown.data()));
    EXPECT_GT(Psnr(bottomUp, picture), 30.0);
    EXPECT_EQ(topDown, Flipped(bottomUp, s.lines));
    EXPECT_TRUE(KvtDecompressEnd());
}

TEST_P(CodecBoardTest, RangeSettingPressesWhiteIntoTheKnee)
{
    const Standard s = GetParam();
    std::vector<uint8_t> white(size_t(kRowBytes) * s.lines, 255), frame(s.frameBytes), out(white.size());
    ASSERT_TRUE(KvtCompressFrame(white.data(), frame.data()));
    ASSERT_TRUE(KvtDecompressFrame(frame.data(), out.data()));
    EXPECT_NEAR(out[out.size() / 2], 254, 1);
    ASSERT_TRUE(KvtSetAdjustment(14, 1));
    ASSERT_TRUE(KvtDecompressFrame(frame.data(), out.data()));
    EXPECT_NEAR(out[out.size() / 2], 247, 1);
    KvtSetAdjustment(14, 0);
}

TEST_P(CodecBoardTest, PipelinedFramesComeInFeedingOrder)
{
    const Standard s = GetParam();
    const uint8_t levels[3] = {60, 180, 110};
    std::vector<std::vector<uint8_t>> pictures;
    for (uint8_t y : levels) {
        std::vector<uint8_t> yuy2(size_t(kWidth) * 2 * s.lines);
        for (size_t i = 0; i < yuy2.size(); i += 2) {
            yuy2[i] = y;
            yuy2[i + 1] = 128;
        }
        pictures.push_back(yuy2);
    }
    ASSERT_TRUE(KvtCompressFrameYUVpIn(pictures[0].data()));
    ASSERT_TRUE(KvtCompressFrameYUVpIn(pictures[1].data()));
    EXPECT_FALSE(KvtCompressFrameYUVpIn(pictures[2].data()));

    const BITMAPINFOHEADER header = Header(s.lines, 16, MAKEFOURCC('Y', 'U', 'Y', '2'));
    auto meanLuma = [&](const std::vector<uint8_t>& frame) {
        std::vector<uint8_t> yuy2(size_t(kWidth) * 2 * s.lines);
        EXPECT_TRUE(SoftCodecDecodeDV(frame.data(), &header, yuy2.data()));
        double sum = 0;
        for (size_t i = 0; i < yuy2.size(); i += 2)
            sum += yuy2[i];
        return sum / double(yuy2.size() / 2);
    };
    std::vector<uint8_t> frame(s.frameBytes);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(PumpUntil([&] { return KvtCompressFrameYUVpOut(frame.data()) != 0; }, 2000)) << i;
        EXPECT_NEAR(meanLuma(frame), levels[i], 2.0) << i;
        if (i == 0) {
            ASSERT_TRUE(KvtCompressFrameYUVpIn(pictures[2].data()));
        }
    }
    EXPECT_FALSE(KvtCompressFrameYUVpOut(frame.data()));

    // The synchronous form through the same pipeline.
    ASSERT_TRUE(KvtCompressFrameYUV(pictures[1].data(), frame.data()));
    EXPECT_NEAR(meanLuma(frame), levels[1], 2.0);
    EXPECT_TRUE(KvtCompressEnd());
}

// A picture whose frame does not come within the 5000 ms (the board stands still while the layer
// clock moves on) is given up: the next picture is answered with its own frame, not the late one,
// and two time-outs hold no input buffer.
TEST_P(CodecBoardTest, AFrameTooLateAnswersNoLaterPicture)
{
    const Standard s = GetParam();
    auto flat = [&](uint8_t y) {
        std::vector<uint8_t> yuy2(size_t(kWidth) * 2 * s.lines);
        for (size_t i = 0; i < yuy2.size(); i += 2) {
            yuy2[i] = y;
            yuy2[i + 1] = 128;
        }
        return yuy2;
    };
    const BITMAPINFOHEADER header = Header(s.lines, 16, MAKEFOURCC('Y', 'U', 'Y', '2'));
    auto meanLuma = [&](const std::vector<uint8_t>& frame) {
        std::vector<uint8_t> yuy2(size_t(kWidth) * 2 * s.lines);
        EXPECT_TRUE(SoftCodecDecodeDV(frame.data(), &header, yuy2.data()));
        double sum = 0;
        for (size_t i = 0; i < yuy2.size(); i += 2)
            sum += yuy2[i];
        return sum / double(yuy2.size() / 2);
    };
    const std::vector<uint8_t> dark = flat(50), light = flat(190);
    std::vector<uint8_t> frame(s.frameBytes);
    ASSERT_TRUE(KvtCompressBegin());
    for (int timeOuts = 1; timeOuts <= 2; ++timeOuts) {
        SCOPED_TRACE(testing::Message() << timeOuts << " time-outs");
        for (int i = 0; i < timeOuts; ++i) {
            ticker->StandStill(true);
            const DWORD start = timeGetTime();
            EXPECT_FALSE(KvtCompressFrameYUV(dark.data(), frame.data()));
            EXPECT_GE(timeGetTime() - start, 5000u);
            ticker->StandStill(false);
        }
        ASSERT_TRUE(KvtCompressFrameYUV(light.data(), frame.data()));
        EXPECT_NEAR(meanLuma(frame), 190, 2.0);
        EXPECT_FALSE(KvtCompressFrameYUVpOut(frame.data())) << "no late frame waits behind it";
    }
    EXPECT_TRUE(KvtCompressEnd());
}

INSTANTIATE_TEST_SUITE_P(Standards, CodecBoardTest, ::testing::ValuesIn(kStandards),
                         [](const auto& info) { return info.param.standard == VideoStandard::Pal ? "Pal" : "Ntsc"; });

// The frame geometry is the process's from its attach, while programs size their buffers from the
// standard setting, which changes at once. A PAL process after a change to NTSC moves no PAL
// frame or picture through NTSC-sized buffers; an NTSC process moves its frames into the larger
// PAL-sized ones as before.
struct StandardChange {
    VideoStandard process;
    DWORD setting;  // adjustment 1 when the calls are made
    bool refused;
};

class StandardChangeTest : public dvtest::WorldTest, public ::testing::WithParamInterface<StandardChange>
{
protected:
    StandardChangeTest() { ownedClock = true; }
    void SetUp() override { Open(GetParam().process); }
};

TEST_P(StandardChangeTest, FramesNeverOutgrowTheBuffersOfTheSetting)
{
    const StandardChange c = GetParam();
    const bool pal = c.process == VideoStandard::Pal;
    constexpr size_t kGuard = 256 * 1024;
    constexpr uint8_t kUntouched = 0xA5;
    // Buffers as the setting sizes them, each followed by guard bytes.
    const uint32_t lines = c.setting ? 576 : 480;
    const size_t frameBytes = c.setting ? 144000 : 120000;
    auto buffer = [&](size_t bytes) { return std::vector<uint8_t>(bytes + kGuard, kUntouched); };
    auto guardKept = [&](const std::vector<uint8_t>& b, size_t bytes) {
        return std::all_of(b.begin() + ptrdiff_t(bytes), b.end(), [&](uint8_t v) { return v == kUntouched; });
    };

    // A frame of the process's own standard to decode, encoded before the change.
    std::vector<uint8_t> own(pal ? 144000 : 120000);
    const std::vector<uint8_t> ownPicture = TestPicture(pal ? 576 : 480);
    ASSERT_TRUE(KvtCompressFrame(ownPicture.data(), own.data()));
    own.resize(frameBytes + kGuard);
    const std::vector<uint8_t> picture = [&] {
        std::vector<uint8_t> p = TestPicture(lines);
        p.resize(p.size() + kGuard);
        return p;
    }();
    std::vector<uint8_t> yuy2 = buffer(size_t(kWidth) * 2 * lines);
    ASSERT_TRUE(KvtSetAdjustment(1, c.setting));

    const size_t bitmapBytes = size_t(kRowBytes) * lines;
    for (auto decode : {KvtDecompressFrame, KvtDecompressFrameBottomUp}) {
        std::vector<uint8_t> bitmap = buffer(bitmapBytes);
        EXPECT_EQ(decode(own.data(), bitmap.data()), c.refused ? FALSE : TRUE);
        EXPECT_TRUE(guardKept(bitmap, bitmapBytes));
    }
    std::vector<uint8_t> frame = buffer(frameBytes);
    EXPECT_EQ(KvtCompressFrame(picture.data(), frame.data()), c.refused ? FALSE : TRUE);
    EXPECT_TRUE(guardKept(frame, frameBytes));
    EXPECT_EQ(KvtCompressFrameYUV(yuy2.data(), frame.data()), c.refused ? FALSE : TRUE);
    EXPECT_TRUE(guardKept(frame, frameBytes));
    if (!c.refused)
        return;

    // A picture fed before the change: its frame waits until the setting fits it again.
    ASSERT_TRUE(KvtSetAdjustment(1, 1));
    std::vector<uint8_t> palPicture(size_t(kWidth) * 2 * 576, 0x80);
    ASSERT_TRUE(KvtCompressFrameYUVpIn(palPicture.data()));
    ASSERT_TRUE(KvtSetAdjustment(1, 0));
    ASSERT_TRUE(PumpUntil([&] { return (board->ReadRegister(0x100) & (1u << 11 | 1u << 14)) == 0; }, 5000));
    EXPECT_FALSE(KvtCompressFrameYUVpOut(frame.data()));
    EXPECT_TRUE(guardKept(frame, frameBytes));
    ASSERT_TRUE(KvtSetAdjustment(1, 1));
    std::vector<uint8_t> palFrame(144000);
    EXPECT_TRUE(KvtCompressFrameYUVpOut(palFrame.data()));
}

INSTANTIATE_TEST_SUITE_P(Settings, StandardChangeTest,
                         ::testing::Values(StandardChange{VideoStandard::Pal, 0, true},
                                           StandardChange{VideoStandard::Pal, 1, false},
                                           StandardChange{VideoStandard::Ntsc, 1, false}),
                         [](const auto& info) {
                             return std::string(info.param.process == VideoStandard::Pal ? "Pal" : "Ntsc") +
                                    (info.param.setting ? "SetToPal" : "SetToNtsc");
                         });

}  // namespace
