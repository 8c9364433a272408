#include <softcodec/dvaudio12.h>

#include <array>
#include <cstddef>

namespace softcodec::dv {

namespace {

struct Tables
{
    // By the high byte (0-127) of a non-negative sample: right shift and code offset.
    std::array<uint8_t, 128> shift{};
    std::array<uint16_t, 128> offset{};
    std::array<int16_t, 4096> expand{};

    Tables()
    {
        for (int h = 0; h < 128; ++h) {
            // Samples below 512 keep their value; then segments 512-1023, 1024-2047, ...,
            // 16384-32767 with shifts 1 to 6 and offsets 256, 512, ..., 1536.
            int segment = 0;
            while (segment < 6 && h >= (2 << segment))
                ++segment;
            shift[size_t(h)] = uint8_t(segment);
            offset[size_t(h)] = uint16_t(256 * segment);
        }
        for (int y = 0; y < 4096; ++y)
            expand[size_t(y)] = ExpandCode(y);
    }

    static int16_t ExpandPositive(int y)
    {
        if (y < 512)
            return int16_t(y);
        const int high = y >> 8, low = y & 0xFF;
        return int16_t((low + 256) << (high - 1));
    }
    static int16_t ExpandCode(int y)
    {
        if (y == kAudio12Error)
            return kAudio16Error;
        if (y < 0x800)
            return ExpandPositive(y);
        return int16_t(~ExpandPositive(~y & 0xFFF));
    }
};

const Tables& TheTables()
{
    static const Tables tables;
    return tables;
}

}  // namespace

void BuildNonlinearTables() { (void)TheTables(); }

uint16_t CompressSample12(int16_t x)
{
    const Tables& t = TheTables();
    const int v = x < 0 ? ~int(x) : int(x);  // 0..32767
    const size_t h = size_t(v >> 8);
    const int code = (v >> t.shift[h]) + t.offset[h];
    if (x >= 0)
        return uint16_t(code);
    // The mirror of 0x7FF would be the error code: the loudest negative samples take 0x801.
    return uint16_t(~(code < 0x7FF ? code : 0x7FE) & 0xFFF);
}

int16_t ExpandSample12(uint16_t y) { return TheTables().expand[y & 0xFFF]; }

}  // namespace softcodec::dv
