// The layers of a span: the transparency decision, the fade's opacities, the layer blend and the
// pixel conversions on small hand-computed pictures, and layered spans built by the cut list and
// rendered against the test's own composition of the decoded sources.
#include "readertest.h"
#include "testhost.h"
#include "layerrecords.h"

#include "RtCutList.h"
#include "RtEngine.h"
#include "RtObject.h"
#include "RtPixelJobs.h"

#include <win32test/msgbox.h>
#include <win32x/paths.h>

#include "effects.h"

#include "qmcmzdv.h"

#include <windows.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace testhost;
using avitest::Bytes;

// ---- the decision ----

TEST(LayerDecision, KeyTypeUpperKindAndTitleOptionGiveStatusPassBlackFillTransTypeAndAlpha)
{
    // One-letter aliases keep each row of the table on one line. They are plain ints, so a failing
    // row prints the kind as the number of its rtUpper value, not as the letter.
    enum { C = rtUpperClip, B = rtUpperBlack, S = rtUpperStack, T = rtUpperTitle, V = rtUpperVideoFilter,
           O = rtUpperOtherFilter, E = rtUpperError, U = rtUpperUnrendered, X = rtUpperOther };
    constexpr int P = kRtPlainLayer;
    // The first six fields are the arguments of RtDecideLayer in its own order, and `want` is the
    // whole decision it must return.
    struct Case {
        int key, kind;
        BOOL query, option;
        int upperAlpha, upperStatus;
        RtLayerDecision want;  // status, pass, black fill, TransType, alpha mode
    };
    // The groups differ in what sets TransType. For a plain layer and key type 0 the title option
    // raises it from 0 to 4, but only for titles and filters: a stack with the option on stays at
    // 0. Key types 4, 5 and 6 give their own number whatever the option says. A filter row with
    // the query on and the option off loses its pass and gets the black fill for plain, 0 and 5,
    // while for 4 with an upper alpha it keeps the pass and reports status 1.
    const Case cases[] = {
        // A layer without transparency settings.
        {P, C, 0, 0, 0, 0, {0, 1, 0, 0, 0}},
        {P, S, 0, 1, 1, 0, {0, 1, 0, 0, 0}},
        {P, T, 0, 0, 1, 0, {0, 1, 0, 0, 0}},
        {P, T, 0, 1, 1, 0, {0, 1, 0, 4, 1}},
        {P, V, 0, 0, 1, 0, {0, 1, 0, 0, 0}},
        {P, V, 1, 0, 1, 0, {0, 0, 1, 0, 0}},
        {P, V, 1, 1, 1, 0, {1, 1, 0, 4, 1}},
        {P, V, 1, 1, 0, 0, {0, 0, 0, 4, 0}},
        {P, O, 0, 0, 0, 0, {1, 0, 0, 0, 0}},
        {P, O, 0, 1, 0, 0, {0, 0, 0, 4, 0}},
        {P, E, 0, 0, 0, -2, {-2, 0, 0, 0, 0}},
        {P, U, 0, 0, 0, 1, {1, 0, 0, 0, 0}},
        {P, X, 0, 0, 0, 0, {-2, 0, 0, 0, 0}},
        // Key type 0.
        {0, B, 0, 1, 0, 0, {0, 1, 0, 0, 0}},
        {0, T, 0, 1, 1, 0, {0, 1, 0, 4, 1}},
        {0, V, 1, 0, 1, 0, {0, 0, 1, 0, 0}},
        {0, V, 1, 1, 1, 0, {1, 1, 0, 4, 1}},
        {0, O, 0, 0, 0, 0, {0, 0, 0, 0, 0}},
        {0, O, 0, 1, 0, 0, {0, 0, 0, 4, 0}},
        // Key type 4: the upper's own alpha.
        {4, C, 0, 0, 0, 0, {0, 1, 0, 4, 0}},
        {4, T, 0, 0, 1, 0, {0, 1, 0, 4, 1}},
        {4, V, 0, 0, 1, 0, {0, 1, 0, 4, 1}},
        {4, V, 1, 0, 1, 0, {1, 1, 0, 4, 1}},
        {4, V, 1, 0, 0, 0, {0, 0, 0, 4, 0}},
        {4, O, 0, 0, 1, 0, {0, 0, 0, 4, 0}},
        {4, X, 0, 0, 1, 0, {-2, 0, 0, 4, 0}},
        // Key types 5 and 6: over a background colour.
        {5, C, 0, 0, 0, 0, {1, 1, 0, 5, 0}},
        {5, T, 0, 0, 1, 0, {0, 1, 0, 5, 1}},
        {5, V, 0, 0, 1, 0, {0, 1, 0, 5, 1}},
        {5, V, 1, 0, 1, 0, {1, 0, 1, 5, 1}},
        {5, O, 0, 0, 1, 0, {0, 0, 0, 5, 0}},
        {6, S, 0, 0, 1, 0, {1, 1, 0, 6, 1}},
        {6, T, 0, 1, 1, 0, {0, 1, 0, 6, 1}},
        {6, E, 0, 0, 1, -2, {-2, 0, 0, 6, 1}},
        // Key types the board cannot key: the not-rendered upper.
        {1, U, 0, 0, 0, 1, {1, 0, 0, 0, 0}},
        {2, U, 0, 1, 0, 1, {1, 0, 0, 0, 0}},
        {3, U, 0, 0, 0, 1, {1, 0, 0, 0, 0}},
    };
    // The five results are compared one by one rather than as a block, so a failure names the
    // field that went wrong along with the inputs that chose it.
    for (const Case& c : cases) {
        const RtLayerDecision got = RtDecideLayer(c.key, c.kind, c.query, c.option, c.upperAlpha, c.upperStatus);
        EXPECT_EQ(got.status, c.want.status) << "key " << c.key << " kind " << c.kind << " q" << c.query << " o" << c.option;
        EXPECT_EQ(got.pass, c.want.pass) << "key " << c.key << " kind " << c.kind << " q" << c.query << " o" << c.option;
        EXPECT_EQ(got.blackFill, c.want.blackFill) << "key " << c.key << " kind " << c.kind;
        EXPECT_EQ(got.transType, c.want.transType) << "key " << c.key << " kind " << c.kind << " o" << c.option;
        EXPECT_EQ(got.alphaMode, c.want.alphaMode) << "key " << c.key << " kind " << c.kind << " q" << c.query;
    }
}

// ---- the blend and the conversions on small pictures ----

// A YUY2 picture of `lines` 720-pixel lines, every byte `value`.
Bytes Flat(int lines, BYTE value) { return Bytes(size_t(lines) * kRtLineBytes, value); }

// A byte moves by floor((upper - out) x opacity / 4096), with 4096 as full opacity. The floor
// makes the two directions unequal: going down, 255 to 0 at 4095 already arrives at 0, while going
// up, 0 to 255 at 4095 stops at 254. A blend that truncated toward zero would fail the second and
// third rows.
TEST(LayerBlend, BytesMoveByTheFloorOfTheirDifferenceAtTheOpacityAndOnlyInTheirField)
{
    struct Case {
        BYTE out, upper;
        int opacity;
        BYTE want;
    };
    // The first row is the even case, 100 x 2048 / 4096 = 50. In the fourth, 240 x 1 / 4096 is
    // below 1 and the byte stays. The last two rows are the ends of the range, where the result
    // must be exactly the old byte or exactly the upper one.
    const Case cases[] = {
        {100, 200, 2048, 150},
        {200, 100, 1000, 175},  // -24.4 rounds down to -25
        {255, 0, 4095, 0},      // -254.94 to -255
        {10, 250, 1, 10},
        {0, 255, 4095, 254},
        {90, 30, 0, 90},
        {90, 30, 4096, 30},
    };
    // Every row runs once for each field over four lines, so the lines of the other parity show
    // that the blend steps two lines at a time. Byte 7 of a line is a chroma byte: in this blend
    // chroma moves by the same rule as luma.
    for (const Case& c : cases) {
        for (int field = 0; field < 2; ++field) {
            Bytes out = Flat(4, c.out);
            const Bytes upper = Flat(4, c.upper);
            RtBlendField(out.data(), upper.data(), 4, field, c.opacity);
            for (int line = 0; line < 4; ++line)
                EXPECT_EQ(out[size_t(line) * kRtLineBytes + 7], line % 2 == field ? c.want : c.out)
                    << int(c.out) << " " << int(c.upper) << " at " << c.opacity << " line " << line;
        }
    }
    // Opacity 0 in field 0 and 4096 in field 1: the odd lines are the upper's, the even ones stay.
    Bytes out = Flat(4, 40);
    const Bytes upper = Flat(4, 220);
    // Both calls work on the same output, as the two fields of one frame do. The second would
    // spoil the even lines if a field's blend reached into the other one.
    RtBlendField(out.data(), upper.data(), 4, 0, 0);
    RtBlendField(out.data(), upper.data(), 4, 1, 4096);
    for (int line = 0; line < 4; ++line)
        EXPECT_EQ(out[size_t(line) * kRtLineBytes + 100], line % 2 ? 220 : 40) << line;
}

// The weight of a luma byte is t = alpha x opacity >> 12 for its own pixel, and the two chroma
// bytes of a pair take the mean of the pair's two weights. The byte becomes (upper x t + out x
// (4096 - t)) >> 12. Samples of 0, 2048, 4096 and one above 4096 are put side by side so that the
// two pairs get different weights.
TEST(LayerBlend, UnderAlphaOnlyTheRectangleMovesWithPairedChromaAndFlooredWeights)
{
    // Upper 200 over 100 inside (4, 0) - (8, 4); the alpha samples of line 1 are given per pixel.
    Bytes out = Flat(4, 100);
    Bytes upper = Flat(4, 200);
    std::vector<uint16_t> alpha(4 * kRtAlphaPitch, 4096);
    const uint16_t samples[4] = {2048, 0, 5000, 4096};  // pixels 4-7 of line 1
    for (int k = 0; k < 4; ++k)
        alpha[kRtAlphaPitch + 4 + size_t(k)] = samples[k];
    // YUY2 holds two bytes per pixel with the luma first, so pixel 6 has its luma at byte 12 and
    // shares the chroma bytes 13 and 15 with pixel 7.
    upper[kRtLineBytes + 2 * 6] = 255;  // pixel 6's luma: 255 x 5000 / 4096 clamps
    // Right and bottom are exclusive. Pixels 4 to 7 are bytes 8 to 15 of a line, which makes bytes
    // 7 and 16 the nearest ones that must not move.
    const RECT rect{4, 0, 8, 4};
    RtBlendFieldAlpha(out.data(), upper.data(), alpha.data(), rect, 4, 1, 2048);
    const BYTE* line1 = out.data() + kRtLineBytes;
    // t = alpha x 2048 >> 12: 1024, 0 -> chroma 512; 2500, 2048 -> chroma 2274.
    EXPECT_EQ(line1[8], (200 * 1024 + 100 * 3072) >> 12);       // Y of pixel 4: 125
    EXPECT_EQ(line1[9], (200 * 512 + 100 * 3584) >> 12);        // U of the pair: 112
    EXPECT_EQ(line1[10], 100);                                  // Y of pixel 5 at t 0
    EXPECT_EQ(line1[12], (255 * 2500 + 100 * 1596) >> 12);      // Y of pixel 6: 194
    EXPECT_EQ(line1[13], (200 * 2274 + 100 * 1822) >> 12);      // U of the second pair: 155
    EXPECT_EQ(line1[7], 100);                                   // left of the rectangle
    EXPECT_EQ(line1[16], 100);                                  // right of it
    EXPECT_EQ(out[8], 100);                                     // line 0 belongs to the other field
    // At full opacity a sample above 4096 weighs the output 0 and the byte clamps.
    Bytes full = Flat(4, 100);
    // The same alpha now goes in unhalved. For pixel 6 that is 255 x 5000 >> 12 = 311, which is
    // stored as 255 and must not wrap round to 55. Pixel 4, with its sample of 2048, comes to 150.
    RtBlendFieldAlpha(full.data(), upper.data(), alpha.data(), rect, 4, 1, 4096);
    EXPECT_EQ(full[kRtLineBytes + 12], 255);
    EXPECT_EQ(full[kRtLineBytes + 8], (200 * 2048 + 100 * 2048) >> 12);
    // Opacity 0 leaves everything.
    Bytes none = Flat(4, 100);
    // The whole picture is compared here, not single bytes, so the large alpha sample inside the
    // rectangle must weigh nothing either.
    RtBlendFieldAlpha(none.data(), upper.data(), alpha.data(), rect, 4, 1, 0);
    EXPECT_EQ(none, Flat(4, 100));
}

// Runs a conversion job over the whole picture, both fields, unlike RtConvertField, which takes
// one field. The callers read the destination on the next line, so Run has to have finished the
// work when it returns.
void ConvertBoth(const RtConversion& job)
{
    RtConversionJob(job).Run();
}

// YUY2 pictures are stored top line first and RGB pictures bottom line first, so the conversion
// turns the lines over. The two lines have different colours to make a missing flip visible.
TEST(PixelConversion, YuyToRgbByHandWithTheBottomLineFirst)
{
    // 4 x 2: the top line Y 100, U 168, V 98; the bottom line black.
    Bytes yuy{100, 168, 100, 98, 100, 168, 100, 98, 16, 128, 16, 128, 16, 128, 16, 128};
    Bytes rgb(4 * 2 * 4, 0);
    // The initializer goes source, its width and height, destination, its width and height, then
    // the mode. The buffers are borrowed from the vectors, which must outlive the job.
    RtConversion job{yuy.data(), 4, 2, rgb.data(), 4, 2, RtConversion::yuy2ToRgb};
    ConvertBoth(job);
    // u = 40, v = -30: R = 100 + floor(-42.06), G = 100 + floor(7.66), B = 100 + floor(70.88).
    const Bytes top{170, 107, 57, 255};
    // Luma 16 becomes 16 in each colour and not 0: the conversion does not stretch the video range
    // to the full RGB range.
    const Bytes black{16, 16, 16, 255};
    // A line of four RGB pixels is 16 bytes, so offset 16 begins the second stored line, which is
    // the top of the picture.
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(Bytes(rgb.begin() + 16 + 4 * x, rgb.begin() + 20 + 4 * x), top) << x;  // the second line stored
        EXPECT_EQ(Bytes(rgb.begin() + 4 * x, rgb.begin() + 4 + 4 * x), black) << x;
    }
}

TEST(PixelConversion, RgbToYuyAndBackKeepsTheColourAndOtherSizesLeaveTheDestination)
{
    // Pairs of equal pixels in eight colours, 16 x 2, bottom-up.
    const BYTE colours[8][3] = {{0, 0, 0}, {255, 255, 255}, {200, 30, 60}, {20, 180, 90},
                                {90, 40, 220}, {128, 128, 128}, {250, 240, 10}, {12, 200, 230}};
    Bytes rgb(16 * 2 * 4);
    for (int line = 0; line < 2; ++line)
        for (int x = 0; x < 16; ++x) {
            // Two neighbouring pixels share a colour because YUY2 keeps one chroma value for both,
            // and unequal pairs would not survive the way back. The second line starts one colour
            // later, so the two lines differ and their order can be tested.
            const BYTE* c = colours[(x / 2 + line) % 8];
            BYTE* p = &rgb[size_t(line * 16 + x) * 4];
            p[0] = c[2], p[1] = c[1], p[2] = c[0], p[3] = 255;
        }
    // A YUY2 line is 16 x 2 = 32 bytes here, so yuy[32] below is the first luma of the second
    // line.
    Bytes yuy(16 * 2 * 2, 0), back(rgb.size(), 0);
    ConvertBoth({rgb.data(), 16, 2, yuy.data(), 16, 2, RtConversion::rgbToYuy2});
    ConvertBoth({yuy.data(), 16, 2, back.data(), 16, 2, RtConversion::yuy2ToRgb});
    // The loop takes in the fourth byte of each pixel as well. The tolerance of 3 covers two
    // roundings and is far below the steps between the colours, so swapped channels or lines would
    // still fail.
    for (size_t i = 0; i < rgb.size(); ++i)
        EXPECT_NEAR(int(back[i]), int(rgb[i]), 3) << "byte " << i;  // both ways truncate
    // The bottom-up source's first line (black first) is the picture's bottom line, its second
    // (white first) the top one; white's Y is (9798 + 19235 + 3736) x 255 >> 15 = 255.
    EXPECT_EQ(yuy[32], 0);
    EXPECT_EQ(yuy[0], 255);
    // RGB to YUY2 at another size converts nothing.
    Bytes untouched(8 * 2 * 2, 77);
    // The value 77 marks the destination: had the job written a smaller or partial picture, some
    // bytes would differ from it.
    ConvertBoth({rgb.data(), 16, 2, untouched.data(), 8, 2, RtConversion::rgbToYuy2});
    EXPECT_EQ(untouched, Bytes(untouched.size(), 77));
}

TEST(PixelConversion, ResampledAndWidePicturesKeepAFlatColour)
{
    // A flat colour stays that colour however the picture is stretched.
    for (const auto& [sw, sh, dw, dh] : {std::array<int, 4>{720, 480, 856, 480}, {720, 576, 1024, 576},
                                         {720, 480, 360, 240}, {720, 480, 100, 75}}) {
        // The buffers are sized from the row of the table: two bytes per source pixel, four per
        // destination pixel. The rows stretch both ways, and 100 x 75 divides neither side of the
        // source evenly, so interpolation weights that did not add up to one would tint the
        // colour.
        Bytes yuy(size_t(sw) * sh * 2);
        for (size_t i = 0; i < yuy.size(); i += 4)
            yuy[i] = 100, yuy[i + 1] = 168, yuy[i + 2] = 100, yuy[i + 3] = 98;
        Bytes rgb(size_t(dw) * dh * 4, 0);
        ConvertBoth({yuy.data(), sw, sh, rgb.data(), dw, dh, RtConversion::yuy2ToRgb});
        size_t wrong = 0;
        // Mismatches are counted and tested once, which gives one message per size instead of one
        // per pixel. The expected bytes are those worked out by hand for the same Y, U and V in
        // the first conversion test.
        for (size_t i = 0; i < rgb.size(); i += 4)
            wrong += rgb[i] != 170 || rgb[i + 1] != 107 || rgb[i + 2] != 57 || rgb[i + 3] != 255;
        EXPECT_EQ(wrong, 0u) << sw << "x" << sh << " to " << dw << "x" << dh;
    }
}

// The limiter keeps luma and recomputes only chroma. For the red pair the clamped colour (255,
// 144, 235) has a luma of about 187, and its colour differences from that give U 154 and V 176.
// The grey pair is inside RGB and must come through bit for bit.
TEST(PixelConversion, ColourLimitReplacesTheChromaOfPairsOutsideRgbOnly)
{
    // Pair 0 in range; pair 1 red beyond 255: R = 235 + 178, clamped to (255, 144, 235).
    Bytes yuy{100, 128, 100, 128, 234, 128, 235, 255};
    RtConversion job;
    // The job works in place, with source and destination the same buffer, as it also does in the
    // rendering test further down.
    job.source = job.destination = yuy.data();
    job.sourceWidth = job.destinationWidth = 4;
    job.sourceHeight = job.destinationHeight = 1;
    job.mode = RtConversion::colourLimit;
    RtConvertField(job, 0);
    EXPECT_EQ(yuy, (Bytes{100, 128, 100, 128, 234, 154, 235, 176}));
}

// ---- the title raster ----

// Job 4 over a small picture (4 x 2 unless given) of bottom-up B, G, R, A pixels.
struct Raster {
    // The results are copies or vectors of the test's own, so they stay valid after the
    // RtTitlePicture that filled them is gone. Both planes are top-down, unlike the RGB input.
    Bytes yuy2;
    std::vector<uint16_t> alpha;
    int alphaMode;
    RECT box;
};
Raster RasterOf(Bytes rgb, int transType, int reverse, int opaque, uint32_t background = 0xFFFFFFFF, int width = 4,
                int height = 2)
{
    // The planes start as 0xEE bytes and 0xEEEE samples, values that no expected result uses, so
    // the row for TransType 7 can prove that nothing was written.
    Raster r{Bytes(size_t(width) * height * 2, 0xEE), std::vector<uint16_t>(size_t(width) * height, 0xEEEE), 0, {}};
    RtTitlePicture picture;
    picture.nWidth = width;
    picture.nHeight = height;
    picture.pRgb = rgb.data();
    picture.pYuy2 = r.yuy2.data();
    picture.pAlpha = r.alpha.data();
    picture.key.transType = transType;
    picture.key.reverse = reverse;
    picture.key.opaque = opaque;
    // The default 0xFFFFFFFF stands for no colour of the title's own: with it TransType 5 works
    // over black and TransType 6 over white, as the rows below show.
    picture.key.bgColor = background;
    picture.Rasterize();
    r.alphaMode = picture.nAlphaMode;
    r.box = picture.box;
    // The vectors in r own these two buffers. Clearing the pointers before the picture goes out of
    // scope keeps it from releasing memory it did not allocate.
    picture.pYuy2 = nullptr;
    picture.pAlpha = nullptr;
    return r;
}

// Each row gives two pixels, the transparency settings, and the pair, alpha samples and alpha mode
// they must produce. For TransTypes 5 and 6 the pixels are taken as already mixed with a
// background, and the raster undoes this to find the title's own colour.
TEST(TitleRaster, EachTransTypeGivesItsColoursAndAlphaByHand)
{
    // The bottom line (stored first) holds the pixels under test, the top line is transparent.
    const auto rgb = [](Bytes bottom) {
        // Two pixels are 8 bytes and the 4 x 2 picture needs 32. The zeros added are the other
        // half of the bottom line and the whole top line, all with alpha 0.
        bottom.resize(32, 0);
        return bottom;
    };
    struct Case {
        const char* name;
        Bytes pixels;  // two pixels of the bottom line
        int transType, reverse, opaque;
        Bytes yuy2;  // the bottom line's first pair (YUY2 line 1)
        uint16_t alpha0, alpha1;
        int alphaMode;
    };
    // Inversion acts on the 8-bit value before scaling: 255 - 64 = 191 and 191 x 4096 / 255 =
    // 3067, where 4096 minus the scaled 1028 would be 3068. The opaque flag acts earlier still,
    // forcing 255, so with the reverse flag both samples end at 0. Unmixing from black is c x 255
    // / A, for instance 100 x 255 / 128 = 199. From white, a grey of 153 at alpha 102 is nothing
    // but background, since 255 - 102 = 153, and leaves 0.
    const Case cases[] = {
        // Plain: every sample opaque; the reverse flag alone asks for the alpha.
        {"0", {200, 200, 200, 0, 200, 200, 200, 0}, 0, 0, 0, {200, 128, 200, 128}, 4096, 4096, 0},
        {"0 reverse", {200, 200, 200, 0, 200, 200, 200, 0}, 0, 1, 0, {200, 128, 200, 128}, 4096, 4096, 1},
        // Own alpha: A x 4096 / 255, inverted with the reverse flag, forced by the opaque flag.
        {"4", {200, 200, 200, 128, 200, 200, 200, 255}, 4, 0, 0, {200, 128, 200, 128}, 2056, 4096, 1},
        {"4 reverse", {200, 200, 200, 64, 200, 200, 200, 255}, 4, 1, 0, {200, 128, 200, 128}, 3067, 0, 1},
        {"4 opaque", {200, 200, 200, 64, 200, 200, 200, 0}, 4, 0, 1, {200, 128, 200, 128}, 4096, 4096, 0},
        {"4 opaque reverse", {200, 200, 200, 64, 200, 200, 200, 0}, 4, 1, 1, {200, 128, 200, 128}, 0, 0, 1},
        // Over black: (100, 50, 20) at 128 is (199, 99, 39); a pixel of alpha 0 is Y 16 and
        // leaves the chroma to its neighbour.
        {"5", {20, 50, 100, 128, 9, 9, 9, 0}, 5, 0, 0, {122, 81, 16, 183}, 2056, 0, 1},
        // Over white: grey 153 at 102 is black.
        {"6", {153, 153, 153, 102, 153, 153, 153, 102}, 6, 0, 0, {0, 128, 0, 128}, 1638, 1638, 1},
        {"7 writes nothing", {1, 2, 3, 4, 5, 6, 7, 8}, 7, 0, 0, {0xEE, 0xEE, 0xEE, 0xEE}, 0xEEEE, 0xEEEE, 0},
    };
    for (const Case& c : cases) {
        const Raster r = RasterOf(rgb(c.pixels), c.transType, c.reverse, c.opaque);
        EXPECT_EQ(Bytes(r.yuy2.begin() + 8, r.yuy2.begin() + 12), c.yuy2) << c.name;
        EXPECT_EQ(r.alpha[4], c.alpha0) << c.name;
        EXPECT_EQ(r.alpha[5], c.alpha1) << c.name;
        EXPECT_EQ(r.alphaMode, c.alphaMode) << c.name;
    }
    // A background colour of the title's own replaces black: black at 51 over blue is blue 204,
    // black again (over black it would be blue 1020, Y 116).
    const Raster blue = RasterOf(rgb({204, 0, 0, 51, 204, 0, 0, 51}), 5, 0, 0, 0xFF0000);
    // Bytes 8 and 10 are the two lumas of the pair. The colour value has blue in its high byte,
    // the reverse of the pixel bytes, so taking it in the wrong order would remove red and leave
    // the blue in place.
    EXPECT_EQ(blue.yuy2[8], 0);
    EXPECT_EQ(blue.yuy2[10], 0);
}

// The box is half-open, and its sides are widened until x lies on multiples of four and rows on
// multiples of two. Widening keeps chroma pairs whole and never cuts off a visible sample, at the
// price of some transparent ones inside.
TEST(TitleRaster, TheBoundingBoxHoldsEveryVisibleSampleOnWholePairsAndQuads)
{
    // Fully transparent: the smallest box.
    Raster none = RasterOf(Bytes(32, 0), 4, 0, 0);
    // An empty title still asks for its alpha: without it the transparent pixels would be drawn as
    // an opaque picture. The box is one unit in the corner, not an empty rectangle.
    EXPECT_EQ(none.alphaMode, 1);
    EXPECT_EQ(none.box.left, 0);
    EXPECT_EQ(none.box.top, 0);
    EXPECT_EQ(none.box.right, 4);
    EXPECT_EQ(none.box.bottom, 2);
    // One visible pixel at x 5 of row 2 (top-down) of 12 x 6: x 4 .. 8, rows 2 .. 4.
    Bytes one(12 * 6 * 4, 0);
    one[size_t((6 - 1 - 2) * 12 + 5) * 4 + 3] = 255;
    Raster r = RasterOf(one, 4, 0, 0, 0xFFFFFFFF, 12, 6);
    EXPECT_EQ(r.box.left, 4);
    EXPECT_EQ(r.box.right, 8);
    EXPECT_EQ(r.box.top, 2);
    EXPECT_EQ(r.box.bottom, 4);
    // The alpha plane is top-down, so the same pixel is found here at row 2 without turning the
    // lines over.
    EXPECT_EQ(r.alpha[2 * 12 + 5], 4096);
    // Opaque everywhere: no alpha needed, the whole picture.
    Raster all = RasterOf(Bytes(32, 255), 4, 0, 0);
    // TransType 4 would normally ask for alpha, but when every sample is opaque the mode drops to
    // 0 and the layer can be treated as a plain picture.
    EXPECT_EQ(all.alphaMode, 0);
    EXPECT_EQ(all.box.right, 4);
    EXPECT_EQ(all.box.bottom, 2);
}

// ---- layered spans through the cut list ----

class CompositorTest : public readertest::ReaderTest {
protected:
    // The module's state and settings are global to the process, so they are reset before each
    // test. Values one test sets, such as the colour space or a plug-in's entry, would otherwise
    // carry over to the next.
    void SetUp() override
    {
        ReaderTest::SetUp();
        ResetModule();
        RtResetSettings(RtModule().settings);
    }
    // The cut lists, segments and devices of a test are locals and are gone by now. What remains
    // is the global engine, which is shut down first, and then the host's handles, so that the
    // engine is no longer running when their memory goes.
    void TearDown() override
    {
        RtEngine::Get().Shutdown(TRUE);
        for (void** h : handles_)
            host.memory.disposeHandle(h);
    }
    // Factory is passed as a bare function, so the device reaches it through the global
    // g_nextDevice, which must be set just before the list is built. The list works with hal by
    // reference: declare hal first in a test, so that it is destroyed last.
    std::unique_ptr<RtCutList> Make(RecordingHal& hal)
    {
        g_nextDevice = &hal;
        return std::make_unique<RtCutList>(&host.record, &host.cut, &Factory, &host.audio, nullptr);
    }
    // An NTSC clip of flat DV frames (luma y + frame number, the chroma given).
    std::string FlatClip(const std::string& name, int frames, BYTE y, BYTE u, BYTE v, std::vector<Bytes>* dv = nullptr)
    {
        // Giving each frame its own luma makes a picture from the wrong frame fail the
        // comparisons. The caller has to keep y + frames within a byte.
        avitest::AviSpec s = readertest::Spec(false, frames);
        const BITMAPINFOHEADER header = avitest::Yuy2Header(480);
        for (int i = 0; i < frames; ++i) {
            Bytes picture(480 * 1440);
            for (size_t p = 0; p < picture.size(); p += 4)
                picture[p] = picture[p + 2] = BYTE(y + i), picture[p + 1] = u, picture[p + 3] = v;
            // The encoder writes straight into the chunk, so the chunk must have its full size
            // first: an NTSC DV frame is 120000 bytes.
            s.chunks[size_t(i)].data.assign(120000, 0);
            EXPECT_TRUE(SoftCodecEncodeDV(&header, picture.data(), s.chunks[size_t(i)].data.data()));
            // The encoded frames are handed back because DV is lossy. Tests decode these same
            // bytes for their expected picture instead of assuming the flat values that went in.
            if (dv)
                dv->push_back(s.chunks[size_t(i)].data);
        }
        return save(name, readertest::Build(s));
    }
    // Decodes one NTSC frame for an expected picture. The decoder takes its flags in biSize, which
    // therefore loses its usual meaning. Since comparisons are exact to the byte, the flags
    // matter: the tests use 0x80000000 for clips under fades and transitions and 0xC4000000 for a
    // clip shown alone or under a title.
    static Bytes Decode(const Bytes& dv, uint32_t flags)
    {
        BITMAPINFOHEADER header = avitest::Yuy2Header(480);
        header.biSize = flags;
        Bytes picture(480 * 1440);
        EXPECT_TRUE(SoftCodecDecodeDV(dv.data(), &header, picture.data()));
        return picture;
    }
    void** Handle(const void* data, int32_t size) { return NewHandle(host, handles_, data, size); }
    // Builds a lower clip with one layer over it for frames s to e. The fade is a list of (frame,
    // host value) pairs, the host's values running from 0 to 256, and an empty list means no fade.
    // To play it, insert the cut of the holder's `lower`, which carries the layer above it.
    std::unique_ptr<LayerHolder> Layer(const std::string& lowerPath, const std::string& upperPath, int s, int e,
                                       const std::vector<std::pair<int, int32_t>>& fade, int keyType = kRtPlainLayer,
                                       int32_t renderRequired = 0, int layerCode = 1)
    {
        return LayerCut(host, handles_, lowerPath, upperPath, s, e, fade, keyType, renderRequired, layerCode);
    }
    static PrClipRecord TitleClip(const char* name, uint32_t fileType, int32_t reference, int s, int e,
                                  void** data = nullptr)
    {
        return TitleRecord(name, fileType, reference, s, e, data);
    }
    // The number of host memory blocks now in use. Compare two readings rather than testing for 0,
    // since the list and the fixture hold blocks of their own.
    int HostBlocks() const { return host.allocations - host.releases; }
    // Gives the tree inside a layer stack, or the segment's content itself when that is no stack,
    // such as an object left to the host. It returns null for a segment without content, so
    // callers assert before they cast.
    static const RtObject* TreeOf(const RtSegment* s)
    {
        const RtObject* root = s->Content();
        return root && root->GetType() == rtTypeLayerStack ? static_cast<const RtLayerStackObject*>(root)->m_pTree : root;
    }

    Host host;
    win32test::ScriptedMessageBoxes boxes;
    // Every handle made through the helpers is put here, and TearDown gives them back. A test must
    // not dispose of one itself.
    std::vector<void**> handles_;
};

TEST_F(CompositorTest, AFadeGivesEachFieldItsOpacityAndTheBlendOfTheDecodedClips)
{
    RecordingHal hal(false, 3);
    std::vector<Bytes> lowerDv, upperDv;
    const std::string lower = FlatClip("lower.avi", 14, 60, 110, 150, &lowerDv);
    const std::string upper = FlatClip("upper.avi", 14, 180, 150, 100, &upperDv);
    auto list = Make(hal);
    // Host values 0 -> 256 over frames 0 .. 10, the span 0 .. 12.
    auto h = Layer(lower, upper, 0, 12, {{0, 0}, {10, 256}});
    list->InsertSegment(&h->lower->cut);
    RtSegment* segment = list->m_Segments[0];
    const RtObject* tree = TreeOf(segment);
    ASSERT_TRUE(tree && tree->GetType() == rtTypeTransparency);
    // The cast is allowed only because the type was asserted just above; GetType is what tells
    // these classes apart.
    const auto* layer = static_cast<const RtTransparencyObject*>(tree);
    EXPECT_EQ(segment->GetStatus(), 0);
    EXPECT_TRUE(layer->m_bPass);
    EXPECT_EQ(layer->GetLayerCode(), 4);
    // g = 22 between the keyframes: field 0 takes 2F + 2 of the upper's value, field 1 2F + 1.
    struct Row {
        int frame;
        int16_t field0, field1;
    };
    // Ten frames hold 20 fields and g is 22, so frame 1 gives 4096 x 4 / 22 = 744 and 4096 x 3 /
    // 22 = 558. Frame 0 is the exception: standing on the first keyframe it gives 0 to both
    // fields, not the 372 and 186 of the formula. Frame 10 reaches 22 / 22 in field 0 but only 21
    // / 22 in field 1, and frame 12, past the last keyframe, holds full opacity.
    for (const Row& r : {Row{0, 0, 0}, Row{1, 744, 558}, Row{5, 2234, 2048}, Row{10, 4096, 3909}, Row{12, 4096, 4096}}) {
        int16_t pair[2];
        layer->OpacityAt(r.frame, pair);
        EXPECT_EQ(pair[0], r.field0) << r.frame;
        EXPECT_EQ(pair[1], r.field1) << r.frame;
    }
    // Frame 5: every byte of the lower clip's decode moved toward the upper's decode.
    Bytes picture(480 * 1440), dv(144000);
    segment->m_pRoot->Render(5, picture.data(), dv.data());
    const Bytes a = Decode(lowerDv[5], 0x80000000u), b = Decode(upperDv[5], 0x80000000u);
    size_t wrong = 0;
    for (size_t i = 0; i < picture.size(); ++i) {
        // These are the two values OpacityAt gave for frame 5. Even lines belong to field 0 and
        // odd lines to field 1.
        const int opacity = (i / 1440) % 2 ? 2048 : 2234;
        const int d = (int(b[i]) - int(a[i])) * opacity;
        // Division in C++ truncates toward zero, so a negative difference is rounded away from
        // zero by hand to get the floor: -1 becomes -(4096 / 4096) = -1 and not 0.
        const int want = int(a[i]) + (d >= 0 ? d / 4096 : -((-d + 4095) / 4096));
        wrong += picture[i] != want;
    }
    EXPECT_EQ(wrong, 0u);
    // The board gets the upper clip's DV frame: it can supply one.
    EXPECT_EQ(std::memcmp(dv.data(), upperDv[5].data(), 120000), 0);
    EXPECT_TRUE(layer->NeedsBlend(FALSE));
    EXPECT_EQ(segment->NeedsHostRender(), 1);
}

TEST_F(CompositorTest, ALayerOpaqueAtBothEndsIsItsUpperClipAndKeysTheBoardCannotPlayGoToTheHost)
{
    RecordingHal hal(false, 3);
    const std::string lower = FlatClip("lower.avi", 10, 60, 128, 128);
    const std::string upper = FlatClip("upper.avi", 10, 180, 128, 128);
    auto list = Make(hal);
    struct Case {
        const char* name;
        std::vector<std::pair<int, int32_t>> fade;
        int key;
        int32_t required;
        int type;    // of the stack's tree (the segment's root when it is left to the host)
        int status;  // of the segment
    };
    // Only the opacity at the two ends of the span decides, so the fade that dips to 0 in the
    // middle still plays as the upper clip alone. Key type 0 behaves like no key until the host's
    // render-required word is set. Key type 5 over a clip is left to the host, while key type 4 is
    // played.
    const Case cases[] = {
        {"no fade", {}, kRtPlainLayer, 0, rtTypeClip, 0},
        {"opaque ends, a dip between", {{0, 256}, {4, 0}, {8, 256}}, kRtPlainLayer, 0, rtTypeClip, 0},
        {"fading in", {{0, 0}, {8, 256}}, kRtPlainLayer, 0, rtTypeTransparency, 0},
        {"key 0", {}, 0, 0, rtTypeClip, 0},
        {"key 0, render required", {}, 0, 1, rtTypeUnrendered, 1},
        {"key 1", {}, 1, 0, rtTypeUnrendered, 1},
        {"key 2", {}, 2, 0, rtTypeUnrendered, 1},
        {"key 3", {}, 3, 0, rtTypeUnrendered, 1},
        {"key 4", {}, 4, 0, rtTypeTransparency, 0},
        {"key 5", {}, 5, 0, rtTypeUnrendered, 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets ten frames of its own and leaves ten empty ones before the next, so the
        // cases share one list without touching.
        auto h = Layer(lower, upper, 20 * n, 20 * n + 9, c.fade, c.key, c.required);
        list->InsertSegment(&h->lower->cut);
        // The gap between two cases is a segment too. Layered spans therefore stand at the even
        // indices: case 3, for instance, covers frames 60 to 69 and is segment 6.
        const RtSegment* segment = list->m_Segments[size_t(2 * n)];
        const RtObject* tree = TreeOf(segment);
        ASSERT_TRUE(tree) << c.name;
        EXPECT_EQ(tree->GetType(), c.type) << c.name;
        EXPECT_EQ(segment->GetStatus(), c.status) << c.name;
        EXPECT_EQ(segment->m_pRoot->GetType(), c.status == 0 ? rtTypeLayerStack : rtTypeUnrendered) << c.name;
        // When the tree is a bare clip it must be the upper one: an opaque upper covers the lower
        // completely, so the lower is not read at all.
        if (c.type == rtTypeClip) {
            EXPECT_EQ(static_cast<const RtClipObject*>(tree)->m_Path, upper) << c.name;
        }
        ++n;
    }
}

TEST_F(CompositorTest, LayersPlayWhileTheirStreamsFitTheBoard)
{
    std::vector<std::string> paths;
    for (int i = 0; i < 4; ++i)
        paths.push_back(FlatClip("clip" + std::to_string(i) + ".avi", 10, BYTE(40 + 40 * i), 128, 128));
    // The count includes the bottom clip, so 3 means two fading layers. The device and the list
    // are made anew for each count, so no stream of the first stack is still in use in the second.
    for (int layers : {3, 4}) {
        RecordingHal hal(false, 3);
        auto list = Make(hal);
        // The bottom clip and fading layers over it, one clip each.
        std::vector<std::unique_ptr<LayerHolder>> stack;
        for (int i = 1; i < layers; ++i)
            stack.push_back(Layer(paths[0], paths[size_t(i)], 0, 9, {{0, 0}, {9, 256}}));
        // Layer builds complete two-level cuts, each with its own lower clip. Here the upper nodes
        // are chained from bottom to top instead, and only the lower clip of the first holder
        // takes part; the others stay out of the chain.
        for (size_t i = 1; i < stack.size(); ++i)
            stack[i - 1]->node.next = &stack[i]->node;
        stack[0]->lower->node.next = &stack[0]->node;
        list->InsertSegment(&stack[0]->lower->cut);
        const RtSegment* segment = list->m_Segments[0];
        EXPECT_EQ(segment->GetStatus(), 0) << layers;
        // A fourth stream moves the span to the host, yet its status stays 0, unlike that of a
        // span with a key the board cannot play. Only the root's type and the stashed object tell
        // the two outcomes apart, so code that looks at the status alone would take this span as
        // playable.
        EXPECT_EQ(segment->m_pRoot->GetType(), layers <= 3 ? rtTypeLayerStack : rtTypeUnrendered) << layers;
        EXPECT_EQ(segment->m_pStashed != nullptr, layers > 3) << layers;
    }
}

TEST_F(CompositorTest, TheColourLimitOptionLimitsDecodedPictures)
{
    RecordingHal hal;
    std::vector<Bytes> dv;
    const std::string path = FlatClip("red.avi", 2, 200, 128, 250, &dv);
    auto list = Make(hal);
    auto h = ClipCut(path, 0, 1);
    list->InsertSegment(&h->cut);
    const Bytes plain = Decode(dv[0], 0xC4000000u);
    Bytes limited = plain;
    // The sizes are left at the defaults of RtConversion, and each field is run separately, since
    // RtConvertField touches only the lines of its own field.
    RtConversion job;
    job.source = job.destination = limited.data();
    job.mode = RtConversion::colourLimit;
    RtConvertField(job, 0);
    RtConvertField(job, 1);
    // Luma 200 with V 250 gives a red of about 371, so the limiter has work to do. If it changed
    // nothing, both passes of the loop below would succeed whatever the option did.
    ASSERT_NE(limited, plain);  // the clip's red lies outside RGB
    Bytes picture(480 * 1440);
    for (int option : {0, 1}) {
        // The list was built before the option changes, and the same segment renders both ways:
        // the option is read at each render and not fixed when the object is made.
        RtModule().nColourSpace = option;
        list->m_Segments[0]->m_pRoot->Render(0, picture.data(), nullptr);
        EXPECT_EQ(picture, option ? limited : plain) << option;
    }
}

// ---- titles ----

TEST_F(CompositorTest, TitlesOfOneFileAndKeyShareOnePictureAndOneHostDraw)
{
    RecordingHal hal;
    auto list = Make(hal);
    // A white box over transparency, half of it at half alpha.
    host.titles[7] = HostPicture([](int x, int row) -> std::array<BYTE, 4> {
        const bool inside = x >= 200 && x < 400 && row >= 100 && row < 200;
        return {255, 255, 255, BYTE(inside ? (x < 300 ? 255 : 128) : 0)};
    });
    // A segment outside the list is enough to own render objects, so CreateRenderObject can be
    // called directly and titles tested without a layer around them.
    RtSegment holder(list.get(), nullptr);
    holder.m_nScale = 100;
    // Taken after the list and the holder exist, so the comparison at the end concerns only what
    // the titles allocated.
    const int blocks = HostBlocks();
    const PrClipRecord clip = TitleClip("C:\\titles\\box.ptl", 0x7478744F, 7, 0, 9);
    auto make = [&](int transType) {
        return std::unique_ptr<RtObject>(CreateRenderObject(list.get(), &holder, 4, 1, &clip, transType, nullptr, 0));
    };
    auto a = make(4);
    ASSERT_TRUE(a && a->GetType() == rtTypeTitle);
    EXPECT_EQ(a->GetStatus(), 0);
    // The exact sequence matters: the host's frame is drawn, locked for reading, unlocked and
    // disposed of within the creation. No host frame stays open for as long as the title lives,
    // because the title keeps its converted copy.
    EXPECT_EQ(host.frameCalls, (std::vector<std::string>{"new", "draw 12832 7", "lock", "unlock", "dispose"}));
    const auto* title = static_cast<const RtTitleObject*>(a.get());
    EXPECT_EQ(title->GetAlphaMode(), 1);
    RECT box;
    title->GetRect(&box);
    EXPECT_EQ(box.left, 200);
    EXPECT_EQ(box.top, 100);
    EXPECT_EQ(box.right, 400);
    EXPECT_EQ(box.bottom, 200);
    // Row 150, x 250 and 350 of the YUY2 picture: white; the alpha plane opaque and at 128.
    EXPECT_EQ(title->GetPicture()[150 * 1440 + 500], 255);
    // The alpha plane has one sample per pixel and 720 per line, while the YUY2 picture has 1440
    // bytes per line. The half-transparent side gives 128 x 4096 / 255 = 2056.
    EXPECT_EQ(title->GetAlphaPlane()[150 * 720 + 250], 4096);
    EXPECT_EQ(title->GetAlphaPlane()[150 * 720 + 350], 2056);
    EXPECT_EQ(title->GetAlphaPlane()[50 * 720 + 250], 0);
    // The same key shares the picture without drawing; another TransType draws a second one.
    auto b = make(4);
    // Pictures are shared by file and key. TransType is part of the key because it changes the
    // raster, so the same title under TransType 0 needs a picture of its own.
    EXPECT_EQ(static_cast<const RtTitleObject*>(b.get())->m_pPicture, title->m_pPicture);
    EXPECT_TRUE(b->IsSameAs(a.get()));
    EXPECT_EQ(host.draws, 1);
    auto c = make(0);
    EXPECT_NE(static_cast<const RtTitleObject*>(c.get())->m_pPicture, title->m_pPicture);
    EXPECT_FALSE(c->IsSameAs(a.get()));
    EXPECT_EQ(host.draws, 2);
    EXPECT_EQ(TitleCacheSize(), 2);
    EXPECT_EQ(c->GetAlphaMode(), 0);
    // After the cache is invalidated the next title draws again, into the same picture.
    InvalidateTitleCache();
    // Invalidating marks the pictures as stale but does not drop them while titles still hold
    // them. The redraw therefore lands in the same picture, and a and b show the new content as
    // well. Its three references are a, b and d; c holds the other picture.
    auto d = make(4);
    EXPECT_EQ(host.draws, 3);
    EXPECT_EQ(static_cast<const RtTitleObject*>(d.get())->m_pPicture, title->m_pPicture);
    EXPECT_EQ(title->m_pPicture->nRefs, 3);
    // A copy shares it too; the last one gone gives the buffers back.
    std::unique_ptr<RtObject> copy(CloneRenderObject(a.get(), &holder));
    EXPECT_EQ(title->m_pPicture->nRefs, 4);
    // A title the host cannot draw is the host's to render.
    const PrClipRecord missing = TitleClip("C:\\titles\\gone.ptl", 0x7478744F, 99, 0, 9);
    // The host has no title 99, so the draw fails. The object still exists, with status 1, and the
    // cache does not keep a picture for it.
    std::unique_ptr<RtObject> gone(CreateRenderObject(list.get(), &holder, 4, 1, &missing, 4, nullptr, 0));
    EXPECT_EQ(gone->GetStatus(), 1);
    EXPECT_EQ(TitleCacheSize(), 2);
    // The picture goes with its last reference, so every holder, the copy included, must be
    // released before the cache can be empty and the host's block count back where it began.
    a.reset(), b.reset(), c.reset(), d.reset(), copy.reset(), gone.reset();
    EXPECT_EQ(TitleCacheSize(), 0);
    EXPECT_EQ(HostBlocks(), blocks);
}

TEST_F(CompositorTest, BackgroundsComeFromTtl5DataAndMattesAreNeverABackground)
{
    RecordingHal hal;
    auto list = Make(hal);
    host.titles[8] = HostPicture([](int, int) -> std::array<BYTE, 4> { return {10, 20, 30, 255}; });
    RtSegment holder(list.get(), nullptr);
    holder.m_nScale = 100;
    Bytes ttl5(24, 0);
    // The code stands at the start of the data and the colour at offset 18, which is not aligned
    // for a 32-bit value, hence the memcpy. The colour ends at byte 22 of the 24.
    const uint32_t code = kPrFileTypeTtl5, colour = 0xAB112233;
    std::memcpy(ttl5.data(), &code, 4);
    std::memcpy(ttl5.data() + 18, &colour, 4);
    Bytes other = ttl5;
    // One flipped bit spoils the code and leaves the colour in place, so this row shows that the
    // code is tested before the colour is believed.
    other[0] ^= 1;
    struct Case {
        const char* name;
        uint32_t fileType;
        Bytes data;
        uint32_t bgColor;
    };
    // The colour loses its high byte: 0xAB112233 becomes 0x112233. A matte gets 0xFE0A141E from
    // the title's 10, 20, 30. Its high byte of 0xFE keeps it apart both from a real 24-bit colour
    // and from 0xFFFFFFFF, so it takes part in the key without passing for a background. The last
    // row has valid data under another file type, and the data is ignored.
    const Case cases[] = {
        {"Ttl5 with its code", kPrFileTypeTtl5, ttl5, 0x112233},
        {"Ttl5 without it", kPrFileTypeTtl5, other, 0xFFFFFFFF},
        {"Ttl5 too short", kPrFileTypeTtl5, Bytes(20, 0), 0xFFFFFFFF},
        {"matte", kPrFileTypeColr, {}, ((0xFE00u + 10) << 16) + (20 << 8) + 30},
        {"the host's own", 0x7478744F, ttl5, 0xFFFFFFFF},
    };
    // Falling back to no background is not an error: each of these titles must still be created
    // with status 0.
    for (const Case& c : cases) {
        void** data = c.data.empty() ? nullptr : Handle(c.data.data(), int32_t(c.data.size()));
        const PrClipRecord clip = TitleClip(c.name, c.fileType, 8, 0, 9, data);
        std::unique_ptr<RtObject> object(CreateRenderObject(list.get(), &holder, 4, 1, &clip, 5, nullptr, 0));
        ASSERT_TRUE(object && object->GetType() == rtTypeTitle) << c.name;
        EXPECT_EQ(static_cast<const RtTitleObject*>(object.get())->m_Key.bgColor, c.bgColor) << c.name;
        EXPECT_EQ(object->GetStatus(), 0) << c.name;
    }
}

TEST_F(CompositorTest, AKeyedTitleIsBlendedOverTheClipUnderItsAlphaInsideItsBox)
{
    RecordingHal hal(false, 3);
    std::vector<Bytes> dv;
    const std::string lower = FlatClip("lower.avi", 4, 60, 110, 150, &dv);
    host.titles[5] = HostPicture([](int x, int row) -> std::array<BYTE, 4> {
        const bool inside = x >= 200 && x < 400 && row >= 100 && row < 200;
        return {255, 255, 255, BYTE(inside ? (x < 300 ? 255 : 128) : 0)};
    });
    auto list = Make(hal);
    auto h = Layer(lower, lower, 0, 3, {}, 4);
    // Layer can build only clips over clips, so the upper one is replaced by the title here. This
    // has to happen before InsertSegment, which builds the objects from the records.
    h->clip = TitleClip("C:\\titles\\box.ptl", 0x7478744F, 5, 0, 3);
    list->InsertSegment(&h->lower->cut);
    RtSegment* segment = list->m_Segments[0];
    ASSERT_EQ(segment->GetStatus(), 0);
    const RtObject* tree = TreeOf(segment);
    ASSERT_TRUE(tree && tree->GetType() == rtTypeTransparency);
    EXPECT_EQ(tree->GetAlphaMode(), 1);
    Bytes picture(480 * 1440), out(144000);
    segment->m_pRoot->Render(2, picture.data(), out.data());
    // The test's own composition: white (Y 255, chroma 128) at the title's alpha over the decode.
    Bytes want = Decode(dv[2], 0xC4000000u);
    for (int row = 100; row < 200; ++row)
        for (int x = 200; x < 400; x += 2) {
            // The sides of the box and the step at x = 300 are all even, so both pixels of a pair
            // have the same alpha. That lets one t serve the pair's luma and chroma without
            // averaging.
            const int t = x < 300 ? 4096 : 128 * 4096 / 255;
            const BYTE white[4] = {255, 128, 255, 128};
            for (int k = 0; k < 4; ++k) {
                BYTE& b = want[size_t(row) * 1440 + size_t(2 * x + k)];
                b = BYTE((white[k] * t + b * (4096 - t)) >> 12);
            }
        }
    // Comparing the whole picture also proves that nothing outside the box was touched.
    EXPECT_EQ(picture, want);
    // The clip below supplies the board's DV frame.
    EXPECT_EQ(std::memcmp(out.data(), dv[2].data(), 120000), 0);
    EXPECT_EQ(segment->NeedsHostRender(), 1);
}

TEST_F(CompositorTest, TitleMotionMovesTheTitleOverTheLayerBelowAtTheLayersOpacity)
{
    const std::string file =
        win32::detail::ToWindowsPath(win32test::TestProgramFolder()) + "\\Plug-ins\\fl-Sarvico Title Motion Filter.prm";
    HMODULE plugin = LoadLibraryA(file.c_str());
    ASSERT_NE(plugin, nullptr);
    // The entry must be in the module before the list builds the layer, because it decides whether
    // the filter can be played. The plug-in is the real one, so this test runs its pixel code and
    // not a substitute.
    RtModule().titleMotionFilter = reinterpret_cast<PrFilterEntry>(GetProcAddress(plugin, "xFilter"));
    RecordingHal hal(false, 3);
    std::vector<Bytes> dv;
    const std::string lower = FlatClip("lower.avi", 4, 60, 110, 150, &dv);
    host.titles[5] = HostPicture([](int x, int row) -> std::array<BYTE, 4> {
        const bool inside = x >= 200 && x < 400 && row >= 100 && row < 200;
        return {255, 255, 255, BYTE(inside ? (x < 300 ? 255 : 128) : 0)};
    });
    {
        // The inner block ends the lives of the list and the layer before the entry is cleared and
        // the library freed below.
        auto list = Make(hal);
        // The layer at half opacity over the host's key type 4, over the filter moving the title.
        auto h = Layer(lower, lower, 0, 3, {{0, 128}, {3, 128}}, 4);
        const PrClipRecord title = TitleClip("C:\\titles\\box.ptl", 0x7478744F, 5, 0, 3);
        const int32_t offset[2] = {100, 20};
        // The filter's movement is one keyframe at the start whose data is the pair (100, 20) in a
        // host handle. With a single keyframe the title stays at that offset for the whole span.
        PrKeyframe key{0, Handle(offset, sizeof offset)};
        PrFilterBody body{};
        PrSetText(body.name, "fl-Sarvico Title Motion Filter");
        // The body only points at the title's record, so `title` has to live until the list is
        // done with it.
        body.input = const_cast<PrClipRecord*>(&title);
        body.start = 0;
        body.length = 400;
        body.keyframeCount = 1;
        body.keyframes = &key;
        // The clip is cleared and made into a filter record, type 1, whose body is the
        // PrFilterBody copied over it byte for byte. The title is then reached only through the
        // filter's input.
        h->clip = PrClipRecord{};
        h->clip.type = 1;
        std::memcpy(&h->clip.body, &body, sizeof body);
        list->InsertSegment(&h->lower->cut);
        RtSegment* segment = list->m_Segments[0];
        ASSERT_EQ(segment->GetStatus(), 0);
        ASSERT_EQ(TreeOf(segment)->GetType(), rtTypeTransparency);
        Bytes picture(480 * 1440), out(144000);
        segment->m_pRoot->Render(1, picture.data(), out.data());
        // The title's white at half its alpha, 100 pixels right and 20 lines down.
        Bytes want = Decode(dv[1], 0xC4000000u);
        for (int row = 100; row < 200; ++row)
            for (int x = 200; x < 400; x += 2) {
                // The opacity multiplies the title's alpha: a host value of 128 out of 256 is
                // 2048, so the opaque half weighs 2048 and the other half 2056 x 2048 / 4096 =
                // 1028.
                const int t = (x < 300 ? 4096 : 128 * 4096 / 255) * 2048 / 4096;
                const BYTE white[4] = {255, 128, 255, 128};
                for (int k = 0; k < 4; ++k) {
                    // The loop walks the title where it was drawn and writes where it was moved
                    // to. The shift of 100 pixels is even, so the luma and chroma bytes of a pair
                    // stay in step.
                    BYTE& p = want[size_t(row + 20) * 1440 + size_t(2 * (x + 100) + k)];
                    p = BYTE((white[k] * t + p * (4096 - t)) >> 12);
                }
            }
        size_t wrong = 0, first = 0;
        // The count rises only on a mismatch, and `first` is taken when it was still 0. The
        // message can then give the line and byte of the first wrong value.
        for (size_t i = 0; i < want.size(); ++i)
            if (picture[i] != want[i] && !wrong++)
                first = i;
        EXPECT_EQ(wrong, 0u) << "first at line " << first / 1440 << " byte " << first % 1440 << ": "
                             << int(picture[first]) << " for " << int(want[first]);
        // The board waits for the host's render of a title.
        EXPECT_EQ(std::memcmp(out.data(), RtEngine::Get().UnrenderedDv(), 120000), 0);
        // EndPlay is called while the plug-in is still loaded, so whatever the objects have to
        // tell it at the end of playing can still reach it.
        segment->m_pRoot->EndPlay();
    }
    // The pointer is cleared before the library goes, since it would otherwise lead into unmapped
    // code in later tests.
    RtModule().titleMotionFilter = nullptr;
    FreeLibrary(plugin);
}

// ---- transitions ----

class TransitionTest : public CompositorTest {
protected:
    // The base class must run first because it resets the module; the entries stored here would be
    // lost the other way round.
    void SetUp() override
    {
        CompositorTest::SetUp();
        // The position in this list is the index into the module's effects and also the one the
        // tests pass to Trace: 0 for the transition, 1 for picture in picture, 2 for the chroma
        // key and 3 for the luminance key.
        const char* files[4] = {"fx-Sarvico Transition.prm", "fx-Sarvico Picture in Picture.prm",
                                "fx-Sarvico Chromakey.prm", "fx-Sarvico Luminancekey.prm"};
        for (int i = 0; i < 4; ++i) {
            const std::string path =
                win32::detail::ToWindowsPath(win32test::TestProgramFolder()) + "\\Plug-ins\\" + files[i];
            modules_[i] = LoadLibraryA(path.c_str());
            ASSERT_NE(modules_[i], nullptr) << path;
            RtModule().effects[i] = reinterpret_cast<PrEffectEntry>(GetProcAddress(modules_[i], "xEffect"));
            // Each plug-in also exports a function giving the record of its last call. Through it
            // the tests see what the module really passed, which the rendered picture alone could
            // not show.
            traces_[i] = reinterpret_cast<PrEffectTraceProc>(GetProcAddress(modules_[i], "xLastRecord"));
            ASSERT_TRUE(RtModule().effects[i] && traces_[i]);
        }
    }
    // The engine is shut down by the base class before the libraries are freed, so no effect is
    // called after its code is gone. The null check covers a SetUp that stopped at an assertion
    // partway.
    void TearDown() override
    {
        CompositorTest::TearDown();
        for (HMODULE m : modules_)
            if (m)
                FreeLibrary(m);
    }
    const PrEffectTrace& Trace(int i) const { return *traces_[i](); }

    std::unique_ptr<EffectHolder> EffectCut(const char* name, const PrClipRecord* first, const PrClipRecord* second,
                                            int s, int e, int32_t variant, int32_t reverse,
                                            std::vector<int32_t> parameters = {})
    {
        return testhost::EffectCut(host, handles_, name, first, second, s, e, variant, reverse, parameters);
    }
    // The record is copied out by value, since the holder that ClipCut returns is destroyed at the
    // end of the statement.
    static PrClipRecord ClipRecord(const std::string& path, int s, int e) { return ClipCut(path, s, e)->clip; }

    HMODULE modules_[4] = {};
    PrEffectTraceProc traces_[4] = {};
};

TEST_F(TransitionTest, ADissolveAndAWipeOfTwoClipsPlayThroughThePluginWithItsRecord)
{
    RecordingHal hal(false, 3);
    std::vector<Bytes> dvA, dvB;
    const std::string a = FlatClip("a.avi", 10, 60, 110, 150, &dvA);
    const std::string b = FlatClip("b.avi", 10, 180, 150, 100, &dvB);
    const PrClipRecord ra = ClipRecord(a, 0, 9), rb = ClipRecord(b, 0, 9);
    struct Case {
        int32_t variant, reverse;
    };
    int n = 0;
    // The rows cover the dissolve and the wipe, each in both input orders. In 0x301 only the low
    // byte is the variant, so it must reach the plug-in as 1 and wipe like the third row.
    for (const Case& c : {Case{0, 0}, Case{0, 1}, Case{1, 0}, Case{0x301, 1}}) {
        auto list = Make(hal);
        auto h = EffectCut("fx-Sarvico Transition", &ra, &rb, 0, 9, c.variant, c.reverse, {77, 88});
        list->InsertSegment(&h->cut);
        RtSegment* segment = list->m_Segments[0];
        ASSERT_EQ(segment->GetStatus(), 0) << n;
        EXPECT_EQ(segment->m_nTransitions, 1);
        // BeginPlay calls the plug-in once with frame -1 and no pictures, which lets it prepare
        // before the first frame. It must not try to draw in that call.
        segment->m_pRoot->BeginPlay();
        EXPECT_EQ(Trace(0).record.frame, -1);
        EXPECT_EQ(Trace(0).descriptors[0].picture, nullptr);
        Bytes picture(480 * 1440), dv(144000);
        segment->m_pRoot->Render(4, picture.data(), dv.data());
        const PrEffectTrace& t = Trace(0);
        EXPECT_EQ(t.record.frame, 4);
        EXPECT_EQ(t.record.length, 10);
        EXPECT_EQ(t.record.variant, BYTE(c.variant));
        EXPECT_EQ(t.record.severalTransitions, 0);
        // The record is packed: its pointers are read by value.
        const PrMemoryRecord* startup = t.record.startup;
        void** seenParameters = t.record.parameters;
        void** hostParameters = PrTransitionBodyOf(&h->effect)->parameters;
        // The record carries the engine's own memory record, not a copy, so the pointers are
        // compared and not the contents.
        EXPECT_EQ(startup, RtEngine::Get().MemoryRecord());
        EXPECT_EQ(t.record.reserved72 + t.record.reserved52[0] + t.record.reserved24, 0);
        EXPECT_EQ(t.descriptors[2].picture, picture.data());
        for (const PrFrameDescriptor& d : t.descriptors) {
            EXPECT_EQ(d.width, 720);
            EXPECT_EQ(d.height, 480);
            EXPECT_EQ(d.rect[2], 720);
            EXPECT_EQ(d.rect[3], 480);
            // Each field's opacity is 4096 here, so the pair adds up to 8192: the effect is drawn
            // at full strength.
            EXPECT_EQ(d.opacity[0] + d.opacity[1], 8192);
        }
        // The parameters are the module's copy of the host's.
        EXPECT_NE(seenParameters, hostParameters);
        int32_t seen[2];
        // The pointers differ but the values arrive, so the plug-in never works on the host's
        // block and the host may move or change it during playing.
        std::memcpy(seen, t.parameters, 8);
        EXPECT_EQ(seen[0], 77);
        EXPECT_EQ(seen[1], 88);
        // The first source is the first input's picture, or the second's with the reverse word.
        const Bytes pa = Decode(dvA[4], 0x80000000u), pb = Decode(dvB[4], 0x80000000u);
        const Bytes& s1 = c.reverse ? pb : pa;
        const Bytes& s2 = c.reverse ? pa : pb;
        size_t wrong = 0;
        for (size_t i = 0; i < picture.size(); ++i) {
            // Frame 4 of 10 puts the dissolve at 6 parts of the first source to 4 of the second.
            // The wipe uncovers the second source from the left: 360 x 4 / 10 = 144 pairs, or 288
            // pixels, and the first source fills the rest of the line.
            const int want = (c.variant & 0xFF) == 1 ? ((i % 1440) / 4 < 360 * 4 / 10 ? s2[i] : s1[i])
                                                     : (s1[i] * 6 + s2[i] * 4) / 10;
            wrong += picture[i] != want;
        }
        EXPECT_EQ(wrong, 0u) << n;
        // The second input supplies the DV frame, or the first with the reverse word.
        EXPECT_EQ(std::memcmp(dv.data(), (c.reverse ? dvA : dvB)[4].data(), 120000), 0) << n;
        // The count is read just before, because earlier cases have already raised it in the same
        // loaded plug-in. EndPlay must add exactly one.
        const int cleanUps = Trace(0).cleanUps;
        segment->m_pRoot->EndPlay();
        EXPECT_EQ(Trace(0).cleanUps, cleanUps + 1);
        ++n;
    }
}

TEST_F(TransitionTest, OnlyALoadedEffectOverDirectSourcesOrFiltersPlaysAndTwoTransitionsSetTheRecordsFlag)
{
    RecordingHal hal(false, 3);
    const std::string a = FlatClip("a.avi", 10, 60, 128, 128), b = FlatClip("b.avi", 10, 180, 128, 128);
    const std::string c = FlatClip("c.avi", 10, 120, 128, 128);
    const PrClipRecord ra = ClipRecord(a, 0, 9), rb = ClipRecord(b, 0, 9), rc = ClipRecord(c, 0, 9);
    auto list = Make(hal);
    RtSegment holder(list.get(), nullptr);
    holder.m_nScale = 100;
    // A transition between a clip and another transition: not a direct source, not a filter.
    auto inner = EffectCut("fx-Sarvico Transition", &rb, &rc, 0, 9, 0, 0);
    PrClipRecord unknown{};
    unknown.type = 9;
    struct Case {
        const char* name;
        const char* effect;
        const PrClipRecord* second;
        bool loaded;
        int status;
    };
    // A missing second input counts as black and plays. Status 1 hands the span to the host and -2
    // is an error, so an input of unknown type is worse than an effect that cannot be played. The
    // name has to match in full: one with something added to it is another effect.
    const Case cases[] = {
        {"dissolve", "fx-Sarvico Transition", &rb, true, 0},
        {"over black", "fx-Sarvico Transition", nullptr, true, 0},
        {"not loaded", "fx-Sarvico Transition", &rb, false, 1},
        {"another effect", "fx-Sarvico Transition 2", &rb, true, 1},
        {"over a transition", "fx-Sarvico Transition", &inner->effect, true, 1},
        {"an input of no known type", "fx-Sarvico Transition", &unknown, true, -2},
        {"luminance key", "fx-Sarvico Luminancekey", &rb, true, 0},
    };
    for (const Case& k : cases) {
        // Only entry 0 is switched on and off; the luminance key in the last row uses its own
        // entry, 3.
        RtModule().effects[0] = k.loaded ? reinterpret_cast<PrEffectEntry>(GetProcAddress(modules_[0], "xEffect")) : nullptr;
        auto h = EffectCut(k.effect, &ra, k.second, 0, 9, 0, 0);
        std::unique_ptr<RtObject> object(CreateRenderObject(list.get(), &holder, 0, 1, &h->effect, 0, nullptr, 0));
        // The object is created and is a transition even when it cannot be played. Callers have to
        // look at its status, not at whether they got an object.
        ASSERT_TRUE(object && object->GetType() == rtTypeTransition) << k.name;
        EXPECT_EQ(object->GetStatus(), k.status) << k.name;
    }
    // Set again for the second half of the test, whatever the table's last row left behind.
    RtModule().effects[0] = reinterpret_cast<PrEffectEntry>(GetProcAddress(modules_[0], "xEffect"));
    // A nested sequence holding a second transition: two in one span.
    auto nested = EffectCut("fx-Sarvico Transition", &rb, &rc, 0, 9, 0, 0);
    PrClipRecord sequence{};
    sequence.type = 3;
    // A type 3 record holds a whole cut in its body. Only the record itself is copied, so `nested`
    // must stay alive for everything it refers to. Inside a sequence the second transition is
    // accepted, whereas given directly as an input it was refused above.
    std::memcpy(&sequence.body, &nested->cut, sizeof nested->cut);
    auto outer = EffectCut("fx-Sarvico Transition", &ra, &sequence, 0, 9, 0, 0);
    list->InsertSegment(&outer->cut);
    RtSegment* segment = list->m_Segments[0];
    ASSERT_EQ(segment->GetStatus(), 0);
    // The span's count includes transitions inside nested sequences. From 2 on, the plug-in is
    // told through the record's flag, since its instance then works on more than one transition
    // per frame.
    EXPECT_EQ(segment->m_nTransitions, 2);
    Bytes picture(480 * 1440);
    segment->m_pRoot->Render(3, picture.data(), nullptr);
    EXPECT_EQ(Trace(0).record.severalTransitions, 1);
    EXPECT_GE(Trace(0).calls, 2);
}

TEST_F(TransitionTest, TheDvFrameGoesToTheInputThatCanSupplyItInTheRequestAndTheRender)
{
    RecordingHal hal(false, 3);
    std::vector<Bytes> dvA;
    const std::string a = FlatClip("a.avi", 10, 60, 110, 150, &dvA);
    const PrClipRecord ra = ClipRecord(a, 0, 9);
    // The second input is black: it has no DV frame of its own, so the first supplies it.
    for (const char* effect : {"fx-Sarvico Transition", "fx-Sarvico Luminancekey"}) {
        auto list = Make(hal);
        auto h = EffectCut(effect, &ra, nullptr, 0, 9, 0, 0, {0, 40});
        list->InsertSegment(&h->cut);
        RtSegment* segment = list->m_Segments[0];
        ASSERT_EQ(segment->GetStatus(), 0) << effect;
        const auto* transition = static_cast<const RtTransitionObject*>(TreeOf(segment));
        // With two clips the second input supplies the frame, so 0 can only come from the second
        // one having none. The choice is tested apart from the rendered bytes because the request
        // and the render must agree on it.
        EXPECT_EQ(transition->DvInput(), 0) << effect;
        Bytes picture(480 * 1440), dv(144000);
        segment->m_pRoot->Render(2, picture.data(), dv.data());
        EXPECT_EQ(std::memcmp(dv.data(), dvA[2].data(), 120000), 0) << effect;
    }
}

TEST_F(TransitionTest, KeyEffectsPutTheirPictureOverTheOtherInputByTheirParameters)
{
    RecordingHal hal(false, 3);
    std::vector<Bytes> dvA, dvB;
    const std::string a = FlatClip("a.avi", 10, 60, 110, 150, &dvA);
    const std::string b = FlatClip("b.avi", 10, 180, 150, 100, &dvB);
    const PrClipRecord ra = ClipRecord(a, 0, 9), rb = ClipRecord(b, 0, 9);
    const Bytes pa = Decode(dvA[5], 0x80000000u), pb = Decode(dvB[5], 0x80000000u);
    struct Case {
        const char* effect;
        int index;
        int32_t reverse;
        std::vector<int32_t> parameters;
    };
    // The parameters give the range that is keyed out, ends included. Frame 5 of b has luma 180 +
    // 5 = 185: outside 0 to 100 it is drawn, inside 150 to 255 it vanishes. For the chroma key, U
    // 150 and V 100 both lie in their ranges, so b disappears there too. The last row is a
    // rectangle of 360 x 240, half the picture each way.
    const Case cases[] = {
        {"fx-Sarvico Luminancekey", 3, 0, {0, 100}},    // W is the second input, its luma 185: kept
        {"fx-Sarvico Luminancekey", 3, 0, {150, 255}},  // keyed out
        {"fx-Sarvico Luminancekey", 3, 1, {0, 100}},    // W is the first input, luma 65: keyed out
        {"fx-Sarvico Chromakey", 2, 0, {140, 160, 90, 110}},
        {"fx-Sarvico Picture in Picture", 1, 0, {100, 40, 460, 280}},
    };
    for (const Case& c : cases) {
        auto list = Make(hal);
        auto h = EffectCut(c.effect, &ra, &rb, 0, 9, 0, c.reverse, c.parameters);
        list->InsertSegment(&h->cut);
        RtSegment* segment = list->m_Segments[0];
        ASSERT_EQ(segment->GetStatus(), 0) << c.effect;
        Bytes picture(480 * 1440), dv(144000);
        segment->m_pRoot->Render(5, picture.data(), dv.data());
        // Unlike a dissolve, these effects get a single source, and the second descriptor stays
        // empty. The other input has to be in the destination picture before the plug-in draws
        // over it.
        EXPECT_EQ(Trace(c.index).descriptors[1].picture, nullptr) << c.effect;
        const PrFrameDescriptor* second = Trace(c.index).record.source2;
        EXPECT_EQ(second, nullptr) << c.effect;
        // Of the two inputs w is the one drawn and `under` the one it is drawn over; the reverse
        // word exchanges them.
        const Bytes& w = c.reverse ? pa : pb;
        const Bytes& under = c.reverse ? pb : pa;
        Bytes want = under;
        const std::vector<int32_t>& p = c.parameters;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 720; x += 2) {
                const size_t at = size_t(y) * 1440 + size_t(x) * 2;
                const BYTE* s = &w[at];
                if (c.index == 1) {
                    if (x >= p[0] && x < p[2] && y >= p[1] && y < p[3]) {
                        const int sx = ((x - p[0]) * 720 / (p[2] - p[0])) & ~1, sy = (y - p[1]) * 480 / (p[3] - p[1]);
                        std::memcpy(&want[at], &w[size_t(sy) * 1440 + size_t(sx) * 2], 4);
                    }
                    continue;
                }
                // A pair is keyed as a whole: by its two chroma bytes for the chroma key, by the
                // mean of its two lumas for the luminance key. A keyed pair leaves the picture
                // below as it is.
                const bool keyed = c.index == 2 ? s[1] >= p[0] && s[1] <= p[1] && s[3] >= p[2] && s[3] <= p[3]
                                                : (s[0] + s[2]) / 2 >= p[0] && (s[0] + s[2]) / 2 <= p[1];
                if (!keyed)
                    std::memcpy(&want[at], s, 4);
            }
        EXPECT_EQ(picture, want) << c.effect << " " << c.parameters[0];
        // Both can supply DV: the input drawn into W does.
        EXPECT_EQ(std::memcmp(dv.data(), (c.reverse ? dvA : dvB)[5].data(), 120000), 0) << c.effect;
    }
}

TEST_F(TransitionTest, ATimelineOfAFadeATitleAndADissolvePlaysFrameForFrame)
{
    // A slow machine may drop frames, and playing must then go on to the end, since every frame is
    // compared below.
    host.settings.stopAtFrameDrop = 0;
    std::vector<Bytes> dvA, dvB, dvC;
    const std::string a = FlatClip("a.avi", 10, 60, 110, 150, &dvA);
    const std::string b = FlatClip("b.avi", 10, 180, 150, 100, &dvB);
    const std::string c = FlatClip("c.avi", 10, 120, 128, 128, &dvC);
    host.titles[5] = HostPicture([](int x, int row) -> std::array<BYTE, 4> {
        const bool inside = x >= 200 && x < 400 && row >= 100 && row < 200;
        return {255, 255, 255, BYTE(inside ? (x < 300 ? 255 : 128) : 0)};
    });
    RecordingHal hal(false, 3);
    auto list = Make(hal);
    // 0 .. 9: b fading in over a; 10 .. 19: a keyed title over c; 20 .. 29: a dissolve of a into b
    // (each span shows its files from their frame 0).
    auto fade = Layer(a, b, 0, 9, {{0, 0}, {9, 256}});
    auto keyed = Layer(c, c, 10, 19, {}, 4);
    // The title takes the place of the upper clip with the span's own frames, 10 to 19, before the
    // cut is inserted.
    keyed->clip = TitleClip("C:\\titles\\box.ptl", 0x7478744F, 5, 10, 19);
    const PrClipRecord ra = ClipRecord(a, 20, 29), rb = ClipRecord(b, 20, 29);
    auto dissolve = EffectCut("fx-Sarvico Transition", &ra, &rb, 20, 29, 0, 0);
    for (const PrCutRecord* cut : {&fade->lower->cut, &keyed->lower->cut, &dissolve->cut})
        list->InsertSegment(cut);
    for (int span = 0; span < 3; ++span)
        ASSERT_EQ(list->Lookup(span * 10 + 5)->GetStatus(), 0) << span;
    // Kept for its opacities below. It belongs to the list, so it stays valid only while the list
    // lives and the span is not rebuilt.
    const auto* layer = static_cast<const RtTransparencyObject*>(TreeOf(list->Lookup(5)));
    ASSERT_EQ(layer->GetType(), rtTypeTransparency);

    // Recording is on only while the engine plays, so index f of the sums is frame f of the
    // timeline.
    hal.recordFrames = true;
    ASSERT_TRUE(RtEngine::Get().Play(list.get(), 0, 0, 29, FALSE, 1, 1));
    // Play returns while the engine is still working, so the test waits for it to become idle
    // before it reads the recorded sums.
    while (RtEngine::Get().RenderState() != RtEngine::stateIdle)
        Sleep(1);
    // One more note, made after the engine is idle, takes in the last frame.
    hal.NoteFrame();
    hal.recordFrames = false;

    // The test's own composition of the clips' decodes, frame for frame.
    std::vector<uint64_t> pictures, dvs;
    for (int f = 0; f <= 29; ++f) {
        Bytes want;
        const Bytes* dv = nullptr;
        if (f < 10) {
            const Bytes lower = Decode(dvA[size_t(f)], 0x80000000u), upper = Decode(dvB[size_t(f)], 0x80000000u);
            int16_t opacity[2];
            // The opacities are taken from the layer itself; the fade test above checks them by
            // hand. What is tested here is that playing uses those of the right frame and field.
            layer->OpacityAt(f, opacity);
            want = lower;
            for (size_t i = 0; i < want.size(); ++i) {
                const int d = (int(upper[i]) - int(lower[i])) * opacity[(i / 1440) % 2];
                want[i] = BYTE(int(lower[i]) + (d >= 0 ? d / 4096 : -((-d + 4095) / 4096)));
            }
            dv = &dvB[size_t(f)];
        } else if (f < 20) {
            want = Decode(dvC[size_t(f - 10)], 0xC4000000u);
            for (int row = 100; row < 200; ++row)
                for (int x = 200; x < 400; x += 2) {
                    const int t = x < 300 ? 4096 : 128 * 4096 / 255;
                    const BYTE white[4] = {255, 128, 255, 128};
                    for (int k = 0; k < 4; ++k) {
                        BYTE& p = want[size_t(row) * 1440 + size_t(2 * x + k)];
                        p = BYTE((white[k] * t + p * (4096 - t)) >> 12);
                    }
                }
            dv = &dvC[size_t(f - 10)];
        } else {
            // The weights follow the frame within the span: at frame 20 the picture is all a, at
            // frame 29 one part a and nine parts b. The end is never wholly b.
            const Bytes pa = Decode(dvA[size_t(f - 20)], 0x80000000u), pb = Decode(dvB[size_t(f - 20)], 0x80000000u);
            want.resize(pa.size());
            for (size_t i = 0; i < want.size(); ++i)
                want[i] = BYTE((pa[i] * (10 - (f - 20)) + pb[i] * (f - 20)) / 10);
            // The DV frame is b's throughout the dissolve, even at frame 20, where the picture
            // shows only a.
            dv = &dvB[size_t(f - 20)];
        }
        // Sums are compared in place of pictures, since thirty frames of 691200 bytes each would
        // otherwise have to be kept from the playing.
        pictures.push_back(RecordingHal::Sum(want.data(), want.size()));
        dvs.push_back(RecordingHal::Sum(dv->data(), 120000));
    }
    // The device may have noted more frames than were asked for, but fewer would make the loop
    // read past the end, so the test stops here in that case.
    ASSERT_GE(hal.pictureSums.size(), pictures.size());
    for (size_t f = 0; f < pictures.size(); ++f) {
        EXPECT_EQ(hal.pictureSums[f], pictures[f]) << "frame " << f;
        EXPECT_EQ(hal.dvSums[f], dvs[f]) << "frame " << f;
    }
    // The engine lets go of the list before the list and the holders are destroyed at the end of
    // the test.
    RtEngine::Get().Stop(list.get());
}

}  // namespace
