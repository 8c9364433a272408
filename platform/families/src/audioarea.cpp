// The audio area of a realtime ring frame.
#include <families/audioarea.h>

#include <cstring>

namespace families {
namespace {

// Converts between a flat array of 16-bit stereo pairs and the two row-interleaved blocks of the
// area. Both directions locate a pair through PairOffset and split the count the same way, so a
// layout change must reach writer and reader together. Values go byte by byte, low byte first, so
// the area does not depend on the host's byte order or alignment.
constexpr size_t kHeaderBytes = 64;
constexpr int kHeaderRowPairs = int((kAudioRowBytes - kHeaderBytes) / 4);  // 344
constexpr int kRowPairs = int(kAudioRowBytes / 4);                          // 360

bool LongFrame(int count)
{
    return count == 1602 || count == 1472 || count == 1068;
}

uint16_t Word(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

void PutWord(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// Where pair k of a block starting at row `first` lies.
size_t PairOffset(int first, int k)
{
    // For block 0, pair 343 ends row 1; pair 344 becomes 0 after the subtraction and starts row 3,
    // pair 704 becomes 360 and starts row 5. The last pair, 1063, fills the end of row 5.
    if (k < kHeaderRowPairs)
        return size_t(first) * kAudioRowBytes + kHeaderBytes + size_t(k) * 4;
    k -= kHeaderRowPairs;
    const int row = first + 2 * (1 + k / kRowPairs);
    return size_t(row) * kAudioRowBytes + size_t(k % kRowPairs) * 4;
}

}  // namespace

bool WriteAudioArea(uint8_t* area, const int16_t* pairs, int count)
{
    // A count of 0 is valid even without pairs: both headers are still written.
    if (!area || count < 0 || count > 2 * kAudioBlockPairs || (count > 0 && !pairs))
        return false;
    // The split is consecutive: of 1601 pairs, block 0 takes 0 to 800 and block 1 takes 801 to
    // 1600.
    const int sizes[2] = {(count + 1) / 2, count / 2};
    const int rows[2] = {1, 0};
    int from = 0;
    for (int b = 0; b < 2; ++b) {
        uint8_t* header = area + size_t(rows[b]) * kAudioRowBytes;
        std::memset(header, 0, kHeaderBytes);
        PutWord(header, uint16_t(2 * sizes[b]));
        PutWord(header + 2, uint16_t(count));
        PutWord(header + 4, LongFrame(count) ? 1 : 0);
        for (int k = 0; k < sizes[b]; ++k) {
            uint8_t* at = area + PairOffset(rows[b], k);
            PutWord(at, uint16_t(pairs[2 * (from + k)]));
            PutWord(at + 2, uint16_t(pairs[2 * (from + k) + 1]));
        }
        from += sizes[b];
    }
    return true;
}

int ReadAudioArea(const uint8_t* area, int16_t* pairs)
{
    if (!area || !pairs)
        return -1;
    const uint8_t* h0 = area + kAudioRowBytes;
    const uint8_t* h1 = area;
    const int count = Word(h0 + 2);
    // All checks come before the first store, so pairs stays untouched on -1 and its room cannot
    // be exceeded. The long-frame flag is not consulted.
    if (Word(h1 + 2) != count || count > 2 * kAudioBlockPairs || Word(h0) != 2 * ((count + 1) / 2) ||
        Word(h1) != 2 * (count / 2))
        return -1;
    const int sizes[2] = {(count + 1) / 2, count / 2};
    const int rows[2] = {1, 0};
    int to = 0;
    for (int b = 0; b < 2; ++b) {
        for (int k = 0; k < sizes[b]; ++k) {
            const uint8_t* at = area + PairOffset(rows[b], k);
            pairs[2 * (to + k)] = int16_t(Word(at));
            pairs[2 * (to + k) + 1] = int16_t(Word(at + 2));
        }
        to += sizes[b];
    }
    return count;
}

}  // namespace families
