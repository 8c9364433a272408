// The board's compressor driver as Video for Windows applications use it: found by its code,
// opened over kvtx32 and a board of the test's own, coding pictures both ways.
#include "dvworldtest.h"
#include "pictures.h"
#include "codec.h"

#include <qmcmzdv.h>
#include <softcodec/dvframe.h>
#include <vfw.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

namespace dv = softcodec::dv;
using softcodec::test::Image;
using softcodec::test::Kind;
using softcodec::test::PictureSpec;

const DWORD kMzdv = mmioFOURCC('M', 'Z', 'D', 'V');

// An uncompressed header; biSizeImage stays 0, which BI_RGB allows. A negative height makes the
// picture top-down, and the helpers below honour that sign.
BITMAPINFOHEADER Rgb(int width, int height, WORD bits)
{
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = bits;
    h.biCompression = BI_RGB;
    return h;
}

// The header of a compressed frame. The frame size follows from the height alone: 144000 bytes for
// 576 lines and 120000 for any other height.
BITMAPINFOHEADER Dv(int width, int height)
{
    BITMAPINFOHEADER h = Rgb(width, height, 24);
    h.biCompression = kMzdv;
    h.biSizeImage = height == 576 ? 144000 : 120000;
    return h;
}

// Bytes of an uncompressed picture with its rows padded to four bytes. 352 pixels at 16 bits are
// 5632 bits, so 704 bytes a row. The height's sign is dropped, as top-down pictures take the same
// room.
size_t PictureBytes(const BITMAPINFOHEADER& h)
{
    return ((size_t(h.biWidth) * h.biBitCount + 31) / 32) * 4 * size_t(std::abs(h.biHeight));
}

// Colour bars as a bottom-up RGB picture of any size and depth (16 bits: 5-5-5).
std::vector<uint8_t> Bars(const BITMAPINFOHEADER& h)
{
    const int lines = std::abs(h.biHeight);
    Image image = softcodec::test::ColourBarsRgb(h.biWidth, lines);
    std::vector<uint8_t> out(PictureBytes(h));
    const size_t row = out.size() / lines;
    for (int y = 0; y < lines; ++y) {
        // With a positive height the top line lands in the last row; with a negative one the rows
        // keep their order.
        uint8_t* p = &out[row * size_t(h.biHeight > 0 ? lines - 1 - y : y)];
        for (int x = 0; x < h.biWidth; ++x) {
            const uint8_t* s = image.At(x, y);
            if (h.biBitCount == 16) {
                // Each colour keeps its upper five bits, red highest. White (255, 255, 255)
                // becomes 31 three times over, 0x7FFF, stored low byte first as FF 7F.
                unsigned v = unsigned(s[0] >> 3) << 10 | unsigned(s[1] >> 3) << 5 | unsigned(s[2] >> 3);
                p[2 * x] = uint8_t(v);
                p[2 * x + 1] = uint8_t(v >> 8);
            } else {
                // Three or four bytes a pixel; the fourth, where there is one, keeps the zero it
                // was created with.
                const int b = h.biBitCount / 8;
                p[b * x] = s[2];
                p[b * x + 1] = s[1];
                p[b * x + 2] = s[0];
            }
        }
    }
    return out;
}

// A picture as 24-bit rows (5-5-5 unpacked, the fourth byte of 32-bit pixels dropped).
std::vector<uint8_t> As24(const std::vector<uint8_t>& picture, const BITMAPINFOHEADER& h)
{
    const int lines = std::abs(h.biHeight);
    BITMAPINFOHEADER h24 = h;
    // Only the depth changes. The height keeps its sign, so the rows stay in the order of the
    // input and can be compared with Bars() for the same header.
    h24.biBitCount = 24;
    std::vector<uint8_t> out(PictureBytes(h24));
    if (h.biBitCount == 16) {
        kvtxcodc::Unpack555(picture.data(), out.data(), h.biWidth, lines);
        return out;
    }
    if (h.biBitCount == 24)
        return picture;
    // Both row lengths come from the whole sizes, so the padding of each depth is already counted
    // in them.
    const size_t row24 = out.size() / lines, row32 = picture.size() / lines;
    for (int y = 0; y < lines; ++y)
        for (int x = 0; x < h.biWidth; ++x)
            std::memcpy(&out[row24 * y + 3 * x], &picture[row32 * y + 4 * x], 3);
    return out;
}

// The same measure as for files: the loop follows the length of a, so b must be at least as long
// and a must not be empty. Equal pictures give 99 instead of a division by zero.
double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
    const double mse = sum / double(a.size());
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// The picture a frame decodes to in the software codec, bottom-up 24 bits of the frame's size.
std::vector<uint8_t> DecodeDirect(const std::vector<uint8_t>& frame, int lines)
{
    // Going straight to the software codec leaves the driver out, which gives the tests a
    // reference that a fault in the driver cannot colour.
    BITMAPINFOHEADER h = Rgb(720, lines, 24);
    std::vector<uint8_t> out(PictureBytes(h));
    EXPECT_TRUE(SoftCodecDecodeDV(frame.data(), &h, out.data()));
    return out;
}

// What each test is run with: the standard the board is opened in, and the line count and
// compressed frame size that belong to it. The three values must agree, since the tests compute
// headers from one and buffers from another.
struct Standard {
    boardsim::VideoStandard standard;
    int lines;
    size_t frameBytes;
};

// Opens the board in the standard under test and registers the driver, then keeps track of every
// codec handle a test opens. Tests get handles from OpenCodec() and may return them early through
// CloseCodec(); whatever is left is closed in TearDown(), even after a failed assertion.
class CodecDriver : public dvtest::WorldTest, public ::testing::WithParamInterface<Standard> {
protected:
    void SetUp() override
    {
        Open(GetParam().standard);
        ASSERT_TRUE(ICInstall(ICTYPE_VIDEO, kMzdv, reinterpret_cast<LPARAM>("kvtxcodc.dll"), nullptr, ICINSTALL_DRIVER));
    }
    void TearDown() override
    {
        // The handles are closed before the base class takes down the world they were opened over.
        for (HIC h : open_)
            ICClose(h);
        dvtest::WorldTest::TearDown();
    }
    HIC OpenCodec(UINT mode = ICMODE_COMPRESS)
    {
        // The code is given in lower case although the driver is registered in upper case, so
        // every test that opens the codec also relies on case being ignored. A null handle is
        // returned but not remembered; the caller has to check it.
        HIC h = ICOpen(ICTYPE_VIDEO, mmioFOURCC('m', 'z', 'd', 'v'), mode);
        if (h)
            open_.push_back(h);
        return h;
    }
    void CloseCodec(HIC h)
    {
        // Forgotten before it is closed, or TearDown() would close the same handle again.
        std::erase(open_, h);
        ICClose(h);
    }
    int lines() const { return GetParam().lines; }
    // The compressed frame of a picture, asserting the codec's chunk id, flags and header.
    std::vector<uint8_t> CompressOne(HIC h, BITMAPINFOHEADER in, const std::vector<uint8_t>& picture,
                                     LRESULT expect = ICERR_OK)
    {
        // The output header is asked of the codec for each call, so a frame is compressed under
        // the format the codec itself proposes. The input header is a copy, because the interface
        // takes pointers to non-const data.
        BITMAPINFOHEADER out{};
        EXPECT_EQ(ICCompressGetFormat(h, &in, &out), ICERR_OK);
        std::vector<uint8_t> frame(GetParam().frameBytes);
        DWORD ckid = 0, flags = 0;
        LONG r = LONG(ICCompress(h, 0, &out, frame.data(), &in, const_cast<uint8_t*>(picture.data()), &ckid, &flags,
                                 0, 0, 0, nullptr, nullptr));
        EXPECT_EQ(r, expect);
        if (r == ICERR_OK) {
            // Low byte first these are the letters "db", the ending of the "00db" chunks that hold
            // frames in an AVI file.
            EXPECT_EQ(ckid, 0x6264u);
            EXPECT_EQ(flags, DWORD(AVIIF_KEYFRAME));
            EXPECT_EQ(out.biSizeImage, GetParam().frameBytes);
            EXPECT_EQ(out.biCompression, kMzdv);
        }
        // Returned on failure too, at full size, so callers that expect an error must not read a
        // picture out of it.
        return frame;
    }
    std::vector<HIC> open_;
};

const Standard kStandards[] = {{boardsim::VideoStandard::Ntsc, 480, 120000}, {boardsim::VideoStandard::Pal, 576, 144000}};
// The names come from the line count, so a failed test is reported with the suffix PAL or NTSC
// instead of an index.
INSTANTIATE_TEST_SUITE_P(Standards, CodecDriver, ::testing::ValuesIn(kStandards),
                         [](const auto& info) { return info.param.lines == 576 ? "PAL" : "NTSC"; });

TEST_P(CodecDriver, IsListedOpensByItsCodeInAnyCaseAndDescribesItself)
{
    ICINFO listed{};
    ASSERT_TRUE(ICInfo(ICTYPE_VIDEO, kMzdv, &listed));
    HIC h = OpenCodec(ICMODE_QUERY);
    ASSERT_NE(h, nullptr);
    // Without a buffer the message answers with the size the caller has to provide.
    EXPECT_EQ(ICSendMessage(h, ICM_GETINFO, 0, 0), LRESULT(sizeof(ICINFO)));
    ICINFO info{};
    // One byte less than the structure needs.
    EXPECT_EQ(ICSendMessage(h, ICM_GETINFO, reinterpret_cast<DWORD_PTR>(&info), 567), 0);
    EXPECT_EQ(info.dwSize, 0u);  // nothing written into a short buffer
    ASSERT_EQ(ICGetInfo(h, &info, sizeof info), LRESULT(sizeof(ICINFO)));
    // Six 32-bit fields make 24 bytes, and the 16, 128 and 128 two-byte characters of the three
    // strings make 544 more.
    EXPECT_EQ(info.dwSize, 568u);
    EXPECT_EQ(info.fccType, ICTYPE_VIDEO);
    EXPECT_EQ(info.fccHandler, kMzdv);
    EXPECT_EQ(info.dwFlags, DWORD(VIDCF_DRAW));
    EXPECT_EQ(info.dwVersion, 0x20001u);
    EXPECT_EQ(info.dwVersionICM, 0x104u);
    EXPECT_EQ(std::u16string(info.szName), u"Tavik");
    EXPECT_EQ(std::u16string(info.szDescription), u"SARVICO Tavik Codec");
    EXPECT_EQ(std::u16string(info.szDriver), u"kvtxcodc.dll");
    // The last value is no message the driver knows, so it stands for the unknown ones; it has to
    // get the same answer as the named messages that the driver does not implement.
    for (UINT msg : std::vector<UINT>{ICM_GETDEFAULTQUALITY, ICM_GETQUALITY, ICM_SETQUALITY,
                                      ICM_GETDEFAULTKEYFRAMERATE, ICM_DECOMPRESS_GET_PALETTE, 0x4777})
        EXPECT_EQ(ICSendMessage(h, msg, 0, 0), ICERR_UNSUPPORTED) << msg;
    EXPECT_TRUE(ICQueryConfigure(h));
}

TEST_P(CodecDriver, KeepsItsStateWordsAndRefusesAnotherCodesState)
{
    HIC h = OpenCodec();
    ASSERT_NE(h, nullptr);
    DWORD state[2] = {};
    EXPECT_EQ(ICGetStateSize(h), 8u);
    // Four bytes cannot hold the two state words, so the call returns 0; a full buffer returns the
    // 8 bytes written.
    EXPECT_EQ(ICGetState(h, state, 4), 0);
    ASSERT_EQ(ICGetState(h, state, sizeof state), 8);
    EXPECT_EQ(state[0], kMzdv);
    EXPECT_EQ(state[1], 2u);
    // A state is accepted only if its first word is the codec's own code. This one has the right
    // length, so the code alone must cause the refusal.
    DWORD other[2] = {mmioFOURCC('D', 'V', 'S', 'D'), 9};
    EXPECT_EQ(ICSetState(h, other, sizeof other), 0);
    DWORD mine[2] = {kMzdv, 5};
    // The code is right this time but one byte is missing, and the state is refused for its
    // length.
    EXPECT_EQ(ICSetState(h, mine, 7), 0);
    EXPECT_EQ(ICSetState(h, mine, sizeof mine), 8);
    ICGetState(h, state, sizeof state);
    EXPECT_EQ(state[1], 5u);
    // A null state puts the default back: the second word goes from 5 to 2 again, and the call
    // still reports 8 bytes.
    EXPECT_EQ(ICSetState(h, nullptr, 0), 8);
    ICGetState(h, state, sizeof state);
    EXPECT_EQ(state[1], 2u);
}

TEST_P(CodecDriver, DriverEntryRoutesOpenRecordsAndTheDefaultMessages)
{
    // GetModuleHandleA below takes no reference of its own, so this open handle is what keeps the
    // entry points valid while they are called directly.
    HIC keep = OpenCodec();  // the library stays loaded
    ASSERT_NE(keep, nullptr);
    HMODULE lib = GetModuleHandleA("kvtxcodc.dll");
    ASSERT_NE(lib, nullptr);
    auto proc = reinterpret_cast<DRIVERPROC>(GetProcAddress(lib, "DriverProc"));
    // The entry point must be exported both by name and as ordinal 1, and both must lead to the
    // same function.
    ASSERT_EQ(reinterpret_cast<void*>(proc), reinterpret_cast<void*>(GetProcAddress(lib, MAKEINTRESOURCE(1))));
    EXPECT_EQ(proc(0, nullptr, DRV_OPEN, 0, 0), 1);  // no open record: no instance
    ICOPEN open{};
    open.dwSize = sizeof open;
    // A stream type, "vids", where the driver answers to ICTYPE_VIDEO, "vidc". The open is refused
    // with 0, and the 77 shows that the record's error field was not written.
    open.fccType = mmioFOURCC('v', 'i', 'd', 's');
    open.dwError = 77;
    EXPECT_EQ(proc(0, nullptr, DRV_OPEN, 0, reinterpret_cast<LPARAM>(&open)), 0);
    EXPECT_EQ(open.dwError, 77);  // left alone
    EXPECT_EQ(proc(1, nullptr, ICM_GETINFO, 0, 0), 0);  // no instance: the platform default
    EXPECT_EQ(proc(0, nullptr, DRV_QUERYCONFIGURE, 0, 0), 1);
    EXPECT_EQ(proc(0, nullptr, DRV_INSTALL, 0, 0), 1);
    auto capability = reinterpret_cast<BOOL(WINAPI*)(DWORD*, DWORD*)>(GetProcAddress(lib, "GetCapability"));
    // Starting from 5 and 6 shows that the call really writes zero to both and does not just leave
    // them.
    DWORD a = 5, b = 6;
    ASSERT_NE(capability, nullptr);
    EXPECT_EQ(capability(&a, &b), 1);
    EXPECT_EQ(a + b, 0u);
}

// Engine 0 takes 24-bit input only, engine 1 also 16 and 32 bits. With either, the input must be
// uncompressed, and the output, when given, must be the board's format with the same height. The
// width may differ from 720, as the 640-pixel case shows.
TEST_P(CodecDriver, CompressionQueriesFollowTheEngineAndTheBoardsLines)
{
    struct Case {
        DWORD engine;
        BITMAPINFOHEADER in;
        bool withOut;
        BITMAPINFOHEADER out;
        LRESULT result;
    };
    const int l = lines();
    // The line count of the standard the board is not running in.
    const int other = l == 576 ? 480 : 576;
    std::vector<Case> cases = {
        {0, Rgb(720, l, 24), true, Dv(720, l), ICERR_OK},
        {0, Rgb(720, l, 32), false, {}, ICERR_BADFORMAT},
        {0, Rgb(720, l, 16), false, {}, ICERR_BADFORMAT},
        {1, Rgb(720, l, 32), false, {}, ICERR_OK},
        {1, Rgb(720, l, 16), false, {}, ICERR_OK},
        {1, Rgb(720, l, 8), false, {}, ICERR_BADFORMAT},
        {0, Dv(720, l), false, {}, ICERR_BADFORMAT},                       // already compressed
        {0, Rgb(720, l, 24), true, Dv(720, other), ICERR_BADFORMAT},       // heights must match
        {0, Rgb(720, other, 24), true, Dv(720, other), ICERR_BADFORMAT},   // not the board's lines
        {0, Rgb(640, l, 24), true, Dv(640, l), ICERR_OK},
        {0, Rgb(720, l, 24), true, Rgb(720, l, 24), ICERR_BADFORMAT},
    };
    for (const Case& c : cases) {
        // The order matters: the engine is set before the codec opens, and the handle is closed at
        // the end of each round so that the library can unload and read the next value. A handle
        // kept open across rounds would leave the old engine in force.
        KvtSetAdjustment(5, c.engine);
        HIC h = OpenCodec();  // the engine is read when the library loads
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(ICCompressQuery(h, &c.in, c.withOut ? &c.out : nullptr), c.result)
            << c.engine << " " << c.in.biWidth << "x" << c.in.biHeight << "x" << c.in.biBitCount;
        CloseCodec(h);
    }
    // Back to 0 for the rest of the test, which opens the codec afresh under that engine.
    KvtSetAdjustment(5, 0);
    HIC h = OpenCodec();
    BITMAPINFOHEADER in = Rgb(720, l, 24), out{};
    EXPECT_EQ(ICCompressGetFormatSize(h, &in), LRESULT(sizeof(BITMAPINFOHEADER)));
    ASSERT_EQ(ICCompressGetFormat(h, &in, &out), ICERR_OK);
    EXPECT_EQ(out.biCompression, kMzdv);
    EXPECT_EQ(out.biSizeImage, GetParam().frameBytes);
    EXPECT_EQ(ICCompressGetSize(h, &in, &out), LRESULT(GetParam().frameBytes));
    // A query may leave the output open; a compression must say what it writes.
    const std::vector<uint8_t> picture = Bars(in);
    std::vector<uint8_t> frame(GetParam().frameBytes);
    EXPECT_EQ(LONG(ICCompress(h, 0, nullptr, frame.data(), &in, const_cast<uint8_t*>(picture.data()), nullptr,
                              nullptr, 0, 0, 0, nullptr, nullptr)),
              ICERR_BADPARAM);
    // The refused compression must not leave the board in the compressing state.
    EXPECT_EQ(KvtGetDriverState(), DWORD(KVT_STATE_IDLE));
    CloseCodec(h);
}

// The driver state tells which encoder is at work. On an idle board, beginning a compression moves
// it to compressing and ending it returns it to idle; with playback begun, the same calls succeed
// without touching the state.
TEST_P(CodecDriver, CompressesOnTheBoardWhenIdleAndInSoftwareWhileTheBoardPlays)
{
    HIC h = OpenCodec();
    ASSERT_NE(h, nullptr);
    BITMAPINFOHEADER in = Rgb(720, lines(), 24), out{};
    ICCompressGetFormat(h, &in, &out);
    const std::vector<uint8_t> picture = Bars(in);
    ASSERT_EQ(ICCompressBegin(h, &in, &out), ICERR_OK);
    EXPECT_EQ(KvtGetDriverState(), DWORD(KVT_STATE_COMPRESSING));  // the board's encoder
    std::vector<uint8_t> hardware = CompressOne(h, in, picture);
    EXPECT_EQ(ICCompressEnd(h), ICERR_OK);
    EXPECT_EQ(KvtGetDriverState(), DWORD(KVT_STATE_IDLE));
    EXPECT_GT(Psnr(DecodeDirect(hardware, lines()), picture), 28.0);  // the board's encoder is a little coarser

    // Takes the board for playback, so the compression that follows has to do without the board's
    // encoder.
    ASSERT_TRUE(KvtBeginPlayback());
    ASSERT_EQ(ICCompressBegin(h, &in, &out), ICERR_OK);
    std::vector<uint8_t> software = CompressOne(h, in, picture);
    EXPECT_EQ(ICCompressEnd(h), ICERR_OK);
    EXPECT_EQ(KvtGetDriverState(), DWORD(KVT_STATE_PLAYBACK_BEGUN));  // left as it was
    KvtEndPlayback();
    // The software encoder has to reach 30 dB where the board's was held to 28.
    EXPECT_GT(Psnr(DecodeDirect(software, lines()), picture), 30.0);
    EXPECT_EQ(dv::FrameStandard(software.data()), lines() == 576 ? dv::Standard::Pal : dv::Standard::Ntsc);
}

// The callback is a plain function, so its record has to be global. Only the first four calls are
// kept; later ones are ignored and cannot run past the array.
LONG g_statusCalls[4];
int g_statusCount = 0;
// Puts the parameter and the message into one number: parameter 4 with message 0 (start) gives 40,
// with message 2 (end) 42. Returning 0 lets the compression go on.
LONG CALLBACK Status(LPARAM param, UINT message, LONG)
{
    if (g_statusCount < 4)
        g_statusCalls[g_statusCount++] = LONG(param * 10 + message);
    return 0;
}

TEST_P(CodecDriver, ConvertsOtherSizesAndDepthsAndMarksTheConvertedFramesWide)
{
    // Set before the codec is opened, because the engine is read at load.
    KvtSetAdjustment(5, 1);  // the software encoder takes 16 and 32 bits too
    HIC h = OpenCodec();
    ASSERT_NE(h, nullptr);
    // The test runs once for each standard, possibly in one process, so the calls of an earlier
    // run must be cleared.
    g_statusCount = 0;
    ASSERT_EQ(ICSetStatusProc(h, 0, 4, Status), ICERR_OK);
    struct Case {
        BITMAPINFOHEADER in;
        bool converted;
        // The bounds fall with what the input has lost: 30 for full colour at full width, 28 for
        // five bits a colour, 20 and 15 for pictures that are also stretched to 720 pixels.
        double minPsnr;
    } cases[] = {
        {Rgb(720, lines(), 24), false, 30},
        {Rgb(720, lines(), 32), false, 30},
        // Only the width may differ: a frame always has the board's lines, and so must its header.
        {Rgb(lines() == 480 ? 640 : 768, lines(), 24), true, 20},
        {Rgb(720, lines(), 16), false, 28},  // unpacked to 24 bits, then encoded
        {Rgb(352, lines(), 16), true, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.in.biWidth) + "x" + std::to_string(c.in.biHeight) + "x" +
                     std::to_string(c.in.biBitCount));
        std::vector<uint8_t> frame = CompressOne(h, c.in, Bars(c.in));
        // The source control packs: a converted frame is marked to play as 16:9.
        const bool pal = lines() == 576;
        EXPECT_EQ(dv::IsWide(frame.data(), pal ? dv::Standard::Pal : dv::Standard::Ntsc), c.converted);
        const uint8_t* pack = frame.data() + dv::VideoControlPackOffset(0);
        ASSERT_EQ(pack[0], dv::kPackVideoControl);
        if (c.converted) {
            // Only the bits in 0x4F are compared; the others may take any value.
            EXPECT_EQ(pack[2] & 0x4F, pal ? 0x4F : 0x4A);
        }
        // Against the bars at the board's size: what a converting encode should show.
        BITMAPINFOHEADER board = Rgb(720, lines(), 24);
        EXPECT_GT(Psnr(DecodeDirect(frame, lines()), Bars(board)), c.minPsnr);
    }
    // Each frame: start, then end.
    EXPECT_EQ(std::vector<LONG>(g_statusCalls, g_statusCalls + 4), (std::vector<LONG>{40, 42, 40, 42}));
    KvtSetAdjustment(5, 0);
}

TEST_P(CodecDriver, DecompressesToEveryDepthAndSizeTheEngineAllows)
{
    // With 1 here the codec also offers 16- and 32-bit output; the refusal test below sets 0 and
    // finds 24 bits only.
    KvtSetAdjustment(6, 1);
    HIC h = OpenCodec(ICMODE_DECOMPRESS);
    ASSERT_NE(h, nullptr);
    BITMAPINFOHEADER board = Rgb(720, lines(), 24);
    const std::vector<uint8_t> bars = Bars(board);
    std::vector<uint8_t> frame(GetParam().frameBytes);
    BITMAPINFOHEADER codecHeader = board;
    // The frame is made by the software codec directly, so this test does not depend on the
    // driver's compression.
    ASSERT_TRUE(SoftCodecEncodeDV(&codecHeader, bars.data(), frame.data()));
    const std::vector<uint8_t> direct = DecodeDirect(frame, lines());
    BITMAPINFOHEADER in = Dv(720, lines());
    struct Case {
        BITMAPINFOHEADER out;
        double minPsnr;  // against the bars drawn at the output's size and depth
    } cases[] = {
        {Rgb(720, lines(), 24), 30}, {Rgb(720, -lines(), 24), 30}, {Rgb(720, lines(), 32), 30},
        {Rgb(720, lines(), 16), 28},
    };
    for (Case c : cases) {
        SCOPED_TRACE(std::to_string(c.out.biHeight) + "x" + std::to_string(c.out.biBitCount));
        ASSERT_EQ(ICDecompressQuery(h, &in, &c.out), ICERR_OK);
        // The picture starts out filled with 0xEE, so rows the codec failed to write would pull
        // the ratio below the bound.
        std::vector<uint8_t> picture(PictureBytes(c.out), 0xEE);
        ASSERT_EQ(LONG(ICDecompress(h, 0, &in, frame.data(), &c.out, picture.data())), ICERR_OK);
        // The copy keeps the sign of the height, so for the top-down case the reference bars are
        // drawn top-down too.
        BITMAPINFOHEADER as24 = c.out;
        as24.biBitCount = 24;
        EXPECT_GT(Psnr(As24(picture, c.out), Bars(as24)), c.minPsnr);
        if (c.out.biBitCount == 24 && c.out.biHeight > 0) {
            EXPECT_EQ(picture, direct);  // the board's size is the software codec's own picture
        }
    }
    // Hurry-up: nothing decoded.
    BITMAPINFOHEADER out = Rgb(720, lines(), 24);
    // A fill pattern instead of zeros, so that even a black picture written here would be noticed.
    std::vector<uint8_t> untouched(PictureBytes(out), 0x5A);
    EXPECT_EQ(LONG(ICDecompress(h, ICDECOMPRESS_HURRYUP, &in, frame.data(), &out, untouched.data())), ICERR_OK);
    EXPECT_EQ(untouched, std::vector<uint8_t>(PictureBytes(out), 0x5A));
    KvtSetAdjustment(6, 0);
}

TEST_P(CodecDriver, RefusesCropsOtherFormatsShortDataAndFramesOfTheOtherStandard)
{
    KvtSetAdjustment(6, 0);  // 24-bit output only
    HIC h = OpenCodec(ICMODE_DECOMPRESS);
    ASSERT_NE(h, nullptr);
    BITMAPINFOHEADER in = Dv(720, lines()), out = Rgb(720, lines(), 24);
    BITMAPINFOHEADER dvOut = Dv(720, lines());
    EXPECT_EQ(ICDecompressQuery(h, &in, &dvOut), ICERR_BADFORMAT);
    // The source starts at column 1 and is 719 pixels wide, so this is a crop. The next query
    // gives -1 for the sizes, which is accepted as the whole picture.
    EXPECT_EQ(ICDecompressExQuery(h, 0, &in, nullptr, 1, 0, 719, lines(), &out, nullptr, 0, 0, 719, lines()),
              ICERR_BADPARAM);
    EXPECT_EQ(ICDecompressExQuery(h, 0, &in, nullptr, 0, 0, -1, -1, &out, nullptr, 0, 0, -1, -1), ICERR_OK);
    BITMAPINFOHEADER out32 = Rgb(720, lines(), 32);
    EXPECT_EQ(ICDecompressQuery(h, &in, &out32), ICERR_BADFORMAT);  // engine 0: 24 bits only

    // All the refused calls below share this picture; the check at the end shows that none of them
    // wrote to it.
    std::vector<uint8_t> picture(PictureBytes(out), 0x11);
    std::vector<uint8_t> frame(GetParam().frameBytes);
    BITMAPINFOHEADER board = Rgb(720, lines(), 24);
    ASSERT_TRUE(SoftCodecEncodeDV(&board, Bars(board).data(), frame.data()));
    BITMAPINFOHEADER shortIn = in;
    shortIn.biSizeImage = DWORD(frame.size() - 1);
    EXPECT_EQ(LONG(ICDecompress(h, 0, &shortIn, frame.data(), &out, picture.data())), ICERR_ERROR);
    // Shorter than a reference record's tag: its one byte is all that may be looked at.
    for (DWORD bytes : {1u, 3u}) {
        // The buffer is exactly as long as the header says. Its first byte matches the "R" of "REF
        // ", so the length has to decide before the tag is compared.
        std::vector<uint8_t> tiny(bytes, 'R');
        BITMAPINFOHEADER tinyIn = in;
        tinyIn.biSizeImage = bytes;
        EXPECT_EQ(LONG(ICDecompress(h, 0, &tinyIn, tiny.data(), &out, picture.data())), ICERR_ERROR) << bytes;
    }
    // A frame of the other standard, under this standard's header.
    BITMAPINFOHEADER otherBoard = Rgb(720, lines() == 576 ? 480 : 576, 24);
    // Large enough for either standard. Under a PAL header the codec is told of 144000 bytes while
    // the NTSC frame fills only 120000, and the rest must still be readable memory.
    std::vector<uint8_t> other(144000);
    ASSERT_TRUE(SoftCodecEncodeDV(&otherBoard, Bars(otherBoard).data(), other.data()));
    EXPECT_EQ(LONG(ICDecompress(h, 0, &in, other.data(), &out, picture.data())), ICERR_ERROR);
    EXPECT_EQ(picture, std::vector<uint8_t>(PictureBytes(out), 0x11));
}

// A reference record as the engine writes it: "REF ", the chunk's offset, the frame number, the
// padded name length and the NUL-terminated path.
std::vector<uint8_t> Record(uint32_t offset, const std::string& path, bool terminate = true)
{
    // Sixteen bytes of fixed fields and then the path, with no padding after it. The frame number
    // in bytes 8 to 11 stays 0. Leaving out the terminator makes a record whose path runs right up
    // to its end.
    std::vector<uint8_t> r(16 + path.size() + (terminate ? 1 : 0));
    std::memcpy(r.data(), "REF ", 4);
    std::memcpy(&r[4], &offset, 4);
    // The path and its terminator rounded up to a multiple of four: "C:\source.avi" has 13
    // characters, and (13 + 4) & ~3 gives 16.
    uint32_t padded = uint32_t((path.size() + 4) & ~3u);
    std::memcpy(&r[12], &padded, 4);
    std::memcpy(&r[16], path.data(), path.size());
    return r;
}

TEST_P(CodecDriver, ReferenceRecordsDecodeTheFrameTheyNameAndNothingElse)
{
    HIC h = OpenCodec(ICMODE_DECOMPRESS);
    ASSERT_NE(h, nullptr);
    BITMAPINFOHEADER board = Rgb(720, lines(), 24);
    std::vector<uint8_t> frame(GetParam().frameBytes);
    ASSERT_TRUE(SoftCodecEncodeDV(&board, Bars(board).data(), frame.data()));
    // A source file with some bytes, then a "00db" chunk holding the frame.
    const std::string linux = root.driveC() + "/source.avi";
    {
        std::ofstream f(linux, std::ios::binary);
        // The hundred filler bytes put the chunk's tag at offset 100, its size at 104 and the
        // frame at 108. A record names the offset of the tag, not of the frame.
        f << std::string(100, 'x') << "00db";
        uint32_t size = uint32_t(frame.size());
        f.write(reinterpret_cast<const char*>(&size), 4);
        f.write(reinterpret_cast<const char*>(frame.data()), std::streamsize(frame.size()));
    }
    BITMAPINFOHEADER in = Dv(720, lines());
    BITMAPINFOHEADER out = Rgb(720, lines(), 24);
    // All cases run in this order on one handle. The second repeats the first while the codec may
    // still hold the file, and the last shows that the failures in between have not spoiled the
    // instance.
    struct Case {
        const char* name;
        std::vector<uint8_t> record;
        LONG result;
    } cases[] = {
        {"the frame", Record(100, "C:\\source.avi"), ICERR_OK},
        {"again, from the open file", Record(100, "C:\\source.avi"), ICERR_OK},
        {"a missing file", Record(100, "C:\\missing.avi"), ICERR_ERROR},
        {"the device", Record(0, "\\\\.\\KvtxKrnl"), ICERR_ERROR},
        {"a folder", Record(0, "C:\\Windows"), ICERR_ERROR},
        {"no chunk there", Record(50, "C:\\source.avi"), ICERR_ERROR},
        {"no terminator in the record", Record(100, "C:\\source.avi", false), ICERR_ERROR},
        {"back to the frame", Record(100, "C:\\source.avi"), ICERR_OK},
    };
    const std::vector<uint8_t> expected = DecodeDirect(frame, lines());
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> picture(PictureBytes(out), 0);
        // For a record the header gives the record's own length, 30 bytes for "C:\source.avi", and
        // not that of a DV frame.
        in.biSizeImage = DWORD(c.record.size());
        EXPECT_EQ(LONG(ICDecompress(h, 0, &in, c.record.data(), &out, picture.data())), c.result);
        if (c.result == ICERR_OK) {
            EXPECT_EQ(picture, expected);
        }
    }
}

TEST_P(CodecDriver, EachInstanceKeepsItsOwnScratchAcrossAnotherInstancesClose)
{
    HIC a = OpenCodec(ICMODE_DECOMPRESS);
    HIC b = OpenCodec(ICMODE_DECOMPRESS);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    BITMAPINFOHEADER board = Rgb(720, lines(), 24);
    std::vector<uint8_t> frame(GetParam().frameBytes);
    ASSERT_TRUE(SoftCodecEncodeDV(&board, Bars(board).data(), frame.data()));
    BITMAPINFOHEADER in = Dv(720, lines()), small = Rgb(720, lines(), 24);
    KvtSetAdjustment(6, 0);
    ASSERT_EQ(ICDecompressBegin(a, &in, &small), ICERR_OK);
    std::vector<uint8_t> first(PictureBytes(small)), second(PictureBytes(small));
    ASSERT_EQ(LONG(ICDecompress(a, 0, &in, frame.data(), &small, first.data())), ICERR_OK);
    // Instance b decodes into the same buffer, so the picture compared at the end is the one b
    // made.
    ASSERT_EQ(LONG(ICDecompress(b, 0, &in, frame.data(), &small, first.data())), ICERR_OK);
    // If the two shared their scratch memory, closing b would take it from a, and the next call on
    // a would fail or give another picture.
    CloseCodec(b);
    ASSERT_EQ(LONG(ICDecompress(a, 0, &in, frame.data(), &small, second.data())), ICERR_OK);
    EXPECT_EQ(first, second);
}

class NoBoard : public dvtest::BoardTest {};

TEST_F(NoBoard, TheDriverDoesNotLoadAndOffersNoConfiguration)
{
    boardsim::BoardSettings settings;
    // With this fault the simulated board never finishes coming up, which the failed VPOpen below
    // confirms.
    settings.faults.fpgaDoneNeverHigh = true;
    drivertest::WriteSetting("IrqTest", "0");
    Attach(settings);
    ASSERT_FALSE(VPOpen(0));
    // Registering the driver works without a board; it is the opening that must fail.
    ASSERT_TRUE(ICInstall(ICTYPE_VIDEO, kMzdv, reinterpret_cast<LPARAM>("kvtxcodc.dll"), nullptr, ICINSTALL_DRIVER));
    EXPECT_EQ(ICOpen(ICTYPE_VIDEO, kMzdv, ICMODE_COMPRESS), nullptr);
    // The library itself loads. The refusal comes from DRV_LOAD, which returns 0, and
    // DRV_QUERYCONFIGURE also returns 0 here, where it returns 1 with a working board.
    HMODULE lib = LoadLibraryA("kvtxcodc.dll");
    ASSERT_NE(lib, nullptr);
    auto proc = reinterpret_cast<DRIVERPROC>(GetProcAddress(lib, "DriverProc"));
    EXPECT_EQ(proc(0, nullptr, DRV_LOAD, 0, 0), 0);
    EXPECT_EQ(proc(0, nullptr, DRV_QUERYCONFIGURE, 0, 0), 0);
    FreeLibrary(lib);
}

}  // namespace
