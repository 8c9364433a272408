// The colour conversion between the caller's pictures and the codec's field lines, over the
// multiply, chroma and range tables that the first attach builds into the shared data.
#include "dv_internal.h"

#include <algorithm>

namespace kvtx {
namespace {

// Weights scaled by 256, one row of the multiply table each, in the order of the kYR to kCrB
// indices. The luminance weights add up to 256 (77 + 150 + 29), and in both chroma groups the
// added weight 131 equals the two subtracted ones (44 + 87, 110 + 21), so a grey pixel has a
// chroma sum of exactly 0.
constexpr int kMultipliers[9] = {77, 150, 29, 44, 87, 131, 131, 110, 21};

// Packs two signed 16-bit products into one word: high and low halves.
constexpr uint32_t Packed(int high, int low)
{
    // The 16-bit cast stops a negative low product from spreading its sign over the high half:
    // Packed(-45, -88) is 0xFFD3FFA8.
    return static_cast<uint32_t>(static_cast<uint16_t>(high)) << 16 | static_cast<uint16_t>(low);
}

constexpr int16_t High(uint32_t packed)
{
    return static_cast<int16_t>(packed >> 16);
}

constexpr int16_t Low(uint32_t packed)
{
    return static_cast<int16_t>(packed & 0xFFFF);
}

// Luminance, limited to 1-254 so that the codec never sees the sync codes.
inline uint8_t Luma(const BoardSharedData& t, const uint8_t* bgr)
{
    int y = t.multiply[kYR][bgr[2]] + t.multiply[kYG][bgr[1]] + t.multiply[kYB][bgr[0]];
    if (y < 256)
        return 1;
    // White sums to 255 * 256 = 65280, which the shift alone would turn into 255.
    if (y >= 65025)
        return 254;
    return static_cast<uint8_t>(y >> 8);
}

inline int CbSum(const BoardSharedData& t, const uint8_t* bgr, int pixels)
{
    int s = 0;
    for (int i = 0; i < pixels; ++i, bgr += 3)
        s += t.multiply[kCbB][bgr[0]] - t.multiply[kCbG][bgr[1]] - t.multiply[kCbR][bgr[2]];
    return s;
}

inline int CrSum(const BoardSharedData& t, const uint8_t* bgr, int pixels)
{
    int s = 0;
    for (int i = 0; i < pixels; ++i, bgr += 3)
        s += t.multiply[kCrR][bgr[2]] - t.multiply[kCrG][bgr[1]] - t.multiply[kCrB][bgr[0]];
    return s;
}

// NTSC chroma of four pixels, offset by 128 and kept off 0 and 255.
inline uint8_t NtscChroma(int sum)
{
    // The shift by 10 divides by the weights' 256 and by four pixels. Four pure blue pixels sum to
    // 133620, which gives 130 + 128 = 258, so the clamp has to come before the cast to a byte.
    return static_cast<uint8_t>(std::clamp((sum >> 10) + 128, 1, 254));
}

// PAL chroma of two pixels as a signed byte, -126 to 125.
inline uint8_t PalChroma(int sum)
{
    if (sum < -0xFC00)
        return 130;
    // Two pure blue pixels sum to 66810; shifted by 9 that is 130, which as a signed byte would
    // turn into -126. The limit is 126 * 512.
    if (sum >= 0xFC00)
        return 125;
    return static_cast<uint8_t>(sum >> 9);
}

}  // namespace

void BuildConversionTables(BoardSharedData& shared)
{
    for (int t = 0; t < 9; ++t)
        for (int m = 0; m < 256; ++m)
            shared.multiply[t][m] = kMultipliers[t] * m;
    for (int i = 0; i < 256; ++i) {
        // The high half is the green share, the low half the red or blue one, scaled by 64 like
        // the luminance in CodecLineToRgb. Entry 128, no colour, is zero in both tables.
        shared.crTable[i] = Packed(45 * (i - 128), 88 * (i - 128));
        shared.cbTable[i] = Packed(22 * (i - 128), 111 * (i - 128));
    }
    for (int v = -128; v <= 383; ++v)
        shared.rangeTable[v + 128] = RangeValue(v);
}

// Takes the first knee entry whose upper end reaches v, so the entries must stay in ascending
// order: 250 is past 249 but within 252 and gives 246.
uint8_t RangeValue(int v)
{
    // Above 241 the values are pressed into 242-255, each step wider than the one before.
    static constexpr struct {
        int last;
        uint8_t value;
    } kKnee[] = {{243, 242}, {245, 243}, {247, 244}, {249, 245}, {252, 246}, {255, 247}, {259, 248},
                 {265, 249}, {273, 250}, {283, 251}, {297, 252}, {317, 253}, {345, 254}, {383, 255}};
    if (v <= 0)
        return 0;
    if (v <= 241)
        return static_cast<uint8_t>(v);
    for (const auto& k : kKnee)
        if (v <= k.last)
            return k.value;
    return 255;
}

// Blue in CodecLineToRgb can run from -222 to 475, while the table has entries for -128 to 383
// only, so both ends are answered before the lookup.
uint8_t LimitComponent(int v, bool rgbRange, const uint8_t* rangeTable)
{
    if (!rgbRange)
        return static_cast<uint8_t>(std::clamp(v, 0, 255));
    if (v > 383)
        return 255;
    if (v < -128)
        return 0;
    return rangeTable[v + 128];
}

void RgbLineToCodec(const uint8_t* bgr, uint8_t* codec, bool pal, const BoardSharedData& t)
{
    if (pal) {
        for (uint32_t x = 0; x < kPictureWidth; x += 2, bgr += 6, codec += 4) {
            codec[0] = Luma(t, bgr);
            codec[1] = PalChroma(CrSum(t, bgr, 2));
            codec[2] = Luma(t, bgr + 3);
            codec[3] = PalChroma(CbSum(t, bgr, 2));
        }
        return;
    }
    // Four pixels share one Cr and one Cb, each written twice, so that the line keeps two bytes
    // per pixel as in PAL.
    for (uint32_t x = 0; x < kPictureWidth; x += 4, bgr += 12, codec += 8) {
        uint8_t cr = NtscChroma(CrSum(t, bgr, 4));
        uint8_t cb = NtscChroma(CbSum(t, bgr, 4));
        for (int i = 0; i < 4; ++i) {
            codec[2 * i] = Luma(t, bgr + 3 * i);
            codec[2 * i + 1] = (i & 1) ? cb : cr;
        }
    }
}

void CodecLineToRgb(const uint8_t* codec, uint8_t* bgr, bool pal, const BoardSharedData& t)
{
    const bool range = t.rgbRange != 0;
    for (uint32_t x = 0; x < kPictureWidth; x += 2, codec += 4, bgr += 6) {
        uint8_t cr = codec[1];
        uint8_t cb = codec[3];
        if (pal) {
            // PAL chroma is signed around 0; the tables are indexed around 128, so -126 becomes
            // entry 2.
            cr = static_cast<uint8_t>(static_cast<int8_t>(cr) + 128);
            cb = static_cast<uint8_t>(static_cast<int8_t>(cb) + 128);
        }
        const uint32_t crw = t.crTable[cr];
        const uint32_t cbw = t.cbTable[cb];
        for (int i = 0; i < 2; ++i) {
            // Sixteen bits suffice: the largest sum is 64 * 255 + 111 * 127 = 30417. With
            // luminance 100, Cr 228 and Cb 128, red is (6400 + 8800) >> 6 = 237, green (6400 -
            // 4500) >> 6 = 29 and blue 100.
            const int16_t y = static_cast<int16_t>(64 * codec[2 * i]);
            const int16_t b = static_cast<int16_t>(y + Low(cbw)) >> 6;
            const int16_t r = static_cast<int16_t>(y + Low(crw)) >> 6;
            const int16_t g = static_cast<int16_t>(y - High(cbw) - High(crw)) >> 6;
            bgr[3 * i] = LimitComponent(b, range, t.rangeTable);
            bgr[3 * i + 1] = LimitComponent(g, range, t.rangeTable);
            bgr[3 * i + 2] = LimitComponent(r, range, t.rangeTable);
        }
    }
}

// YUY2 holds U before V, the codec line Cr before Cb, so the two change places. Luminance is
// copied as it is, without the limits of Luma.
void Yuy2LineToCodec(const uint8_t* yuy2, uint8_t* codec, bool pal)
{
    if (pal) {
        for (uint32_t x = 0; x < kPictureWidth; x += 2, yuy2 += 4, codec += 4) {
            codec[0] = yuy2[0];
            codec[1] = static_cast<uint8_t>(yuy2[3] - 128);
            codec[2] = yuy2[2];
            codec[3] = static_cast<uint8_t>(yuy2[1] - 128);
        }
        return;
    }
    for (uint32_t x = 0; x < kPictureWidth; x += 4, yuy2 += 8, codec += 8) {
        // Two neighbouring chroma samples are averaged, rounding down, because NTSC keeps one for
        // four pixels.
        const uint8_t u = static_cast<uint8_t>((yuy2[1] + yuy2[5]) / 2);
        const uint8_t v = static_cast<uint8_t>((yuy2[3] + yuy2[7]) / 2);
        codec[0] = yuy2[0];
        codec[1] = v;
        codec[2] = yuy2[2];
        codec[3] = u;
        codec[4] = yuy2[4];
        codec[5] = v;
        codec[6] = yuy2[6];
        codec[7] = u;
    }
}

}  // namespace kvtx
