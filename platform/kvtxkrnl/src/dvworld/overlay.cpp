// The board's picture in the display overlay: the bridge's scaler and a video DMA write the
// routed picture (an input's, or the played one) into the overlay surface that the view made.
// RGB 5-6-5 goes through video DMA 1, whose horizontal scaler gives the destination width;
// YUV 4:2:2 through video DMA 3 at the full or the half width. The lines are written through
// the base of each field at the DMA's pitch, up to its protection address, as the thumbnails
// are (interface.cpp); a one-field set-up parks the odd base at the protection address.
//
// The surface lives in the machine's shared section of the overlay library. The address the
// program handed the driver is the one its process sees the surface at; the section tells that
// address, so that the DMA reaches the surface only through addresses inside its pixels.
#include "dvside_impl.h"

#include <boardsim/saa7146.h>

#include <kvtxdd_section.h>

#include <win32/handleapi.h>
#include <win32/memoryapi.h>

#include <algorithm>
#include <atomic>

namespace boardsim {

using namespace dvside;

namespace {

constexpr uint32_t kSourceWidth = 720;

// Registers of the scaler and of video DMA 1 and 3 (the bridge's register window).
constexpr uint32_t kRegNumLineByte3 = 0x44;
constexpr uint32_t kRegHorizontalScale = 0x6C;  // bits 12-23: the scale I, bits 0-11: x
constexpr uint32_t kRegPrescale = 0x68;         // bits 18-26: the prescale P - 1
constexpr uint32_t kRegVerticalScale = 0x60;    // bit 31: scaled below half, bits 21-30: D

struct Dma
{
    uint32_t odd, even, protection;
    int32_t pitch;
};

Dma DmaOf(const DvSide::Impl& i, uint32_t first)
{
    return {i.ChipRegister(first), i.ChipRegister(first + 4), i.ChipRegister(first + 8),
            int32_t(i.ChipRegister(first + 12))};
}

// The destination width the horizontal scaler makes: 720 x 1024 / (I x P), rounded.
uint32_t RgbWidth(const DvSide::Impl& i)
{
    const uint32_t scale = (i.ChipRegister(kRegHorizontalScale) >> 12) & 0xFFF;
    const uint32_t prescale = ((i.ChipRegister(kRegPrescale) >> 18) & 0x1FF) + 1;
    if (scale == 0)
        return 0;
    const uint32_t d = scale * prescale;
    return std::min(kSourceWidth, (kSourceWidth * 1024 + d / 2) / d);
}

// The lines of a frame that the vertical scaler makes of the H lines of the source: with bit 31
// (scaling below half) H x (1024 - D) / 1024, else H x 1024 / (1024 + D); each field gets half.
int RgbScaledLines(const DvSide::Impl& i, int H)
{
    const uint32_t v = i.ChipRegister(kRegVerticalScale);
    const uint32_t d = (v >> 21) & 0x3FF;
    if (v >> 31)
        return int(((1024 - d) * uint32_t(H) + 1023) / 1024);
    return int((uint32_t(H) * 1024 + (1024 + d) / 2) / (1024 + d));
}

uint8_t Clamp(int v) { return uint8_t(std::clamp(v, 0, 255)); }

// A pixel of studio-range Y'CbCr as RGB 5-6-5.
uint16_t Rgb565(int y, int u, int v)
{
    const int c = (y - 16) * 298, d = u - 128, e = v - 128;
    const uint8_t r = Clamp((c + 409 * e + 128) >> 8);
    const uint8_t g = Clamp((c - 100 * d - 208 * e + 128) >> 8);
    const uint8_t b = Clamp((c + 516 * d + 128) >> 8);
    return uint16_t((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
}

}  // namespace

uint8_t* DvSide::Impl::SurfaceAt(uint32_t address, size_t length)
{
    if (!overlaySection) {
        HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kvtxdd::kSectionBytes,
                                            kvtxdd::kSectionName);
        if (!mapping)
            return nullptr;
        void* view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, kvtxdd::kSectionBytes);
        if (!view) {
            CloseHandle(mapping);
            return nullptr;
        }
        overlaySection = std::shared_ptr<uint8_t>(static_cast<uint8_t*>(view), [mapping](uint8_t* v) {
            UnmapViewOfFile(v);
            CloseHandle(mapping);
        });
    }
    auto* header = reinterpret_cast<kvtxdd::SurfaceHeader*>(overlaySection.get());
    if (std::atomic_ref<int32_t>(header->pitch).load(std::memory_order_acquire) == 0)
        return nullptr;
    const uint32_t offset = address - std::atomic_ref<uint32_t>(header->pixelsAddress).load(std::memory_order_relaxed);
    if (offset > kvtxdd::kPixelBytes || length > kvtxdd::kPixelBytes - offset)
        return nullptr;
    return overlaySection.get() + kvtxdd::kHeaderBytes + offset;
}

void DvSide::Impl::WriteOverlay(const uint8_t* frame)
{
    const uint32_t mc1 = ChipRegister(saa7146::kMc1);
    const bool rgb = mc1 & saa7146::kMc1VideoDma1;
    if (!rgb && !(mc1 & saa7146::kMc1VideoDma3))
        return;
    const Dma dma = DmaOf(*this, rgb ? saa7146::kBaseOdd1 : saa7146::kBaseOdd3);
    const uint32_t width = rgb ? RgbWidth(*this) : (ChipRegister(kRegNumLineByte3) & 0xFFFF) == 360 ? 360 : 720;
    const int64_t lineBytes = int64_t(width) * 2;
    if (dma.pitch == 0 || width == 0)
        return;
    const int H = dvworld::Lines(standard);
    // Where each line of each field goes, as in the thumbnails; counted up to the protection.
    const auto lineStart = [&](uint32_t base, int k) {
        return dma.pitch > 0 ? int64_t(base) + k * int64_t(dma.pitch) : int64_t(base) + (k + 1) * int64_t(dma.pitch);
    };
    const auto allowed = [&](int64_t start) {
        return dma.pitch > 0 ? start + lineBytes <= int64_t(dma.protection) : start >= int64_t(dma.protection);
    };
    // A field of the source has half the picture's lines; a field scaled down has fewer.
    const bool twoFields = dma.odd != dma.protection;
    const int fieldLimit = rgb ? std::min(H / 2, (RgbScaledLines(*this, H) + 1) / 2) : H / 2;
    std::array<int, 2> count{};  // 0: even field (top line first), 1: odd field
    for (int f = 0; f < 2; ++f) {
        if (f == 1 && !twoFields)
            break;
        const uint32_t base = f == 0 ? dma.even : dma.odd;
        while (count[size_t(f)] < fieldLimit && allowed(lineStart(base, count[size_t(f)])))
            ++count[size_t(f)];
    }
    const int lines = count[0] + count[1];
    if (lines == 0)
        return;
    std::vector<std::pair<uint8_t*, int>> targets;  // surface line, destination line
    for (int f = 0; f < 2; ++f)
        for (int k = 0; k < count[size_t(f)]; ++k) {
            const int64_t start = lineStart(f == 0 ? dma.even : dma.odd, k);
            if (start < 0 || start > int64_t(UINT32_MAX))
                continue;
            if (uint8_t* to = SurfaceAt(uint32_t(start), size_t(lineBytes)))
                targets.emplace_back(to, twoFields ? 2 * k + f : k);
        }
    if (targets.empty())
        return;
    if (overlayPicture.lines != H)
        overlayPicture = dvworld::Yuy2Picture(standard);
    if (!dvworld::DecodePicture(frame, overlayPicture))
        return;
    // The horizontal scaler averages the source pixels each destination pixel covers.
    std::vector<uint8_t> scaled(size_t(width) * 3);  // Y, U, V of each destination pixel
    for (const auto& [to, y] : targets) {
        const uint8_t* row = overlayPicture.Line(std::min(H - 1, int(int64_t(y) * H / lines)));
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t from = x * kSourceWidth / width, until = std::max(from + 1, (x + 1) * kSourceWidth / width);
            unsigned sum[3] = {0, 0, 0};
            for (uint32_t sx = from; sx < until; ++sx) {
                const uint8_t* pair = row + (sx & ~1u) * 2;
                sum[0] += row[sx * 2];
                sum[1] += pair[1];
                sum[2] += pair[3];
            }
            const unsigned n = until - from;
            for (int c = 0; c < 3; ++c)
                scaled[x * 3 + size_t(c)] = uint8_t((sum[c] + n / 2) / n);
        }
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* p = scaled.data() + x * 3;
            if (rgb) {
                const uint16_t v = Rgb565(p[0], p[1], p[2]);
                to[x * 2] = uint8_t(v);
                to[x * 2 + 1] = uint8_t(v >> 8);
            } else {
                // Y0 U Y1 V: the chroma of a pair from its first pixel's average.
                to[x * 2] = p[0];
                to[x * 2 + 1] = x % 2 ? p[2] : p[1];
            }
        }
    }
    ++overlayPictures;
}

// Once a frame: the picture of an input route, as the DV interface will give it.
void DvSide::Impl::ServeOverlay()
{
    if (routeClass == 2 || !(ChipRegister(saa7146::kMc1) & (saa7146::kMc1VideoDma1 | saa7146::kMc1VideoDma3)))
        return;
    if (!inputReady)
        PrepareInput();
    WriteOverlay(input.data());
}

}  // namespace boardsim
