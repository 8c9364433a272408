// The codec block as the driver's hardware compression and decompression use it: pictures in
// bands of field lines to the encoder, the encoded frame from the DV interface, and a frame to
// the decoder with its fields back in bands.
#include "dvtest.h"

#include <cstring>

using namespace dvtest;
using namespace boardsim;

namespace {

constexpr unsigned kBand = 17280;  // twelve field lines

class Codec : public WorldTest, public ::testing::WithParamInterface<VideoStandard>
{
protected:
    void SetUp() override { Build("[DV1]\nDevice=none\n", GetParam()); }

    unsigned Sequences() const { return pal ? 12 : 10; }
    // The band buffers: after the frame ring.
    uint32_t BandOffset() const { return 0xF000 + 32 * 144000; }
    uint32_t BandPhysical() const { return board->CommonBufferPhysical() + BandOffset(); }

    // A picture with detail: the bars over a gradient band, and a diagonal pattern.
    dvworld::Yuy2Picture TestPicture() const
    {
        dvworld::Yuy2Picture p(standard());
        dvworld::DrawTapePicture(p, 17, {1, 2, 3, 4});
        for (int y = dvworld::BarLines(standard()); y < p.lines; ++y)
            for (int x = 0; x < p.width; ++x)
                p.Line(y)[2 * x] = uint8_t(16 + ((x + y) * 219 / (p.width + p.lines)));
        return p;
    }

    // A field line in the codec's layout.
    void BandLine(const dvworld::Yuy2Picture& p, int row, uint8_t* out) const
    {
        const uint8_t* in = p.Line(row);
        if (pal) {
            for (int x = 0; x < 720; x += 2, in += 4, out += 4) {
                out[0] = in[0];
                out[1] = uint8_t(in[3] - 128);
                out[2] = in[2];
                out[3] = uint8_t(in[1] - 128);
            }
            return;
        }
        for (int x = 0; x < 720; x += 4, in += 8, out += 8) {
            const uint8_t u = uint8_t((in[1] + in[5]) / 2), v = uint8_t((in[3] + in[7]) / 2);
            const uint8_t bytes[8] = {in[0], v, in[2], u, in[4], v, in[6], u};
            std::memcpy(out, bytes, 8);
        }
    }

    // One field, rows `first`, first + 2, ..., in bands to the encoder as the synchronous
    // compression feeds it.
    void FeedField(const dvworld::Yuy2Picture& p, int first)
    {
        const uint16_t control = uint16_t(Word(0xC0A0) & 0xBFFF);
        SetBoardRegister(0x1004, uint16_t(first == 0 ? control | 0x4000 : control));
        ASSERT_TRUE(boardtest::DebiDmaWrite(*board, 0x1030, BandPhysical(), 600));
        ASSERT_TRUE(boardtest::DebiWriteIO(*board, 0x1034, 0, 2));
        uint8_t* band = boardtest::At(*board, BandOffset());
        for (unsigned b = 0; b < 2 * Sequences(); ++b) {
            for (int l = 0; l < 12; ++l)
                BandLine(p, first + 2 * int(b * 12 + unsigned(l)), band + l * 1440);
            ASSERT_TRUE(boardtest::DebiDmaWrite(*board, 0x1030, BandPhysical(), kBand));
        }
        ASSERT_TRUE(boardtest::DebiWriteIO(*board, 0x1034, 0, 2));
    }
};

TEST_P(Codec, EncodedBandsComeBackAsAFrameOfThePicture)
{
    SetRoute(Route::Encoder);
    const dvworld::Yuy2Picture picture = TestPicture();
    ASSERT_TRUE(boardtest::DebiWriteIO(*board, 0x1026, 0, 2));
    FeedField(picture, 1);
    FeedField(picture, 0);
    Frames(3);  // what the compression waits for bit 4 of 0x1010
    EXPECT_EQ(world->Side().State().framesEncoded, 1u);
    for (unsigned i = 0; i < Sequences(); ++i)
        ASSERT_TRUE(boardtest::DebiDmaRead(*board, 0x1022, board->CommonBufferPhysical() + 0xF000 + 12000 * i + 80, 11920));
    const size_t bytes = dvworld::FrameBytes(standard());
    ASSERT_EQ(softcodec::dv::FrameStandard(Slot(0)), standard());
    const std::optional<Decoded> decoded = FfmpegDecode(Slot(0), bytes);
    ASSERT_TRUE(decoded);
    EXPECT_GT(LumaPsnr(picture, *decoded), 30.0);
    EXPECT_TRUE(ShowsBars(*decoded, standard(), 12));
}

TEST_P(Codec, DecodedFieldsComeBackInBandsOfThePicture)
{
    SetRoute(Route::Decoder);
    const dvworld::Yuy2Picture picture = TestPicture();
    std::vector<uint8_t> frame(dvworld::FrameBytes(standard()));
    ASSERT_TRUE(dvworld::EncodePicture(picture, frame.data()));
    std::memcpy(Slot(0), frame.data(), frame.size());
    ASSERT_TRUE(boardtest::DebiWriteIO(*board, 0x1024, 0, 2));
    for (unsigned i = 0; i < Sequences(); ++i)
        ASSERT_TRUE(boardtest::DebiDmaWrite(*board, 0x1020, board->CommonBufferPhysical() + 0xF000 + 12000 * i + 80, 11920));
    ASSERT_TRUE(boardtest::DebiWriteIO(*board, 0x1024, 0, 2));
    Frames(3);
    // Each field as the decompression reads it: the field bit, the reset, 2S bands.
    dvworld::Yuy2Picture expected(standard());
    ASSERT_TRUE(dvworld::DecodePicture(frame.data(), expected));
    std::vector<uint8_t> line(1440);
    for (int first : {0, 1}) {
        const uint16_t control = uint16_t(Word(0xC0A0) & 0xBFFF);
        SetBoardRegister(0x1004, uint16_t(first == 0 ? control | 0x4000 : control));
        ASSERT_TRUE(boardtest::DebiWriteIO(*board, 0x1036, 0, 2));
        for (unsigned b = 0; b < 2 * Sequences(); ++b) {
            ASSERT_TRUE(boardtest::DebiDmaRead(*board, 0x1032, BandPhysical(), kBand));
            const uint8_t* band = boardtest::At(*board, BandOffset());
            for (int l = 0; l < 12; ++l) {
                BandLine(expected, first + 2 * int(b * 12 + unsigned(l)), line.data());
                ASSERT_EQ(std::memcmp(band + l * 1440, line.data(), 1440), 0) << "field " << first << " band " << b;
            }
        }
    }
}

TEST_P(Codec, FrameBitTogglesOncePerFrame)
{
    std::vector<uint16_t> seen;
    for (int f = 0; f < 6; ++f) {
        board->AdvanceFields(1);
        seen.push_back(BoardRegister(0x1010) & 0x10);
    }
    const bool firstHigh = seen[0] != 0;
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i] != 0, (i % 2 == 0) == firstHigh) << i;
}

INSTANTIATE_TEST_SUITE_P(Standards, Codec, ::testing::Values(VideoStandard::Pal, VideoStandard::Ntsc),
                         [](const auto& info) { return info.param == VideoStandard::Pal ? "Pal" : "Ntsc"; });

}  // namespace
