// Compression and decompression end to end through the board's codec block: pictures come back
// within the codec's error in both row orders and both standards, and the pipeline returns its
// frames in feeding order.
#include "dvworldtest.h"

#include <qmcmzdv.h>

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

INSTANTIATE_TEST_SUITE_P(Standards, CodecBoardTest, ::testing::ValuesIn(kStandards),
                         [](const auto& info) { return info.param.standard == VideoStandard::Pal ? "Pal" : "Ntsc"; });

}  // namespace
