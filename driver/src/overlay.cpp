// The display overlay: the bridge's scaler and a video DMA write the board's live or played
// picture into the overlay surface of the view (RGB through video DMA 1, YUV through video DMA 3),
// or, while playback makes thumbnails, into the thumbnail buffers.
#include "av_internal.h"
#include <win32x/exports.h>

#include <kvtxdd.h>

#include <algorithm>

namespace kvtx {
namespace {

constexpr uint32_t kSourceWidth = 720;
constexpr uint16_t kRegControl = 0x1004;
constexpr uint32_t kRgbKind = 1;
constexpr uint32_t kThumbnailFormat = 0x83000000;
constexpr int32_t kThumbnailPitch = -240;
constexpr uint32_t kThumbnailWidth = 120;

struct Placement {
    uint32_t base;
    int32_t pitch;
    uint32_t width;
    uint32_t height;
    uint32_t x;
    uint32_t y;
};

// Route class of the overlay positions: 0 the analog inputs, 1 the DV inputs, 2 playback.
Placement Place(uint32_t routeClass, bool rgb, int32_t pitch)
{
    const BoardSharedData& s = Shared();
    const uint32_t index = (rgb ? kRgbOverlayX : kYuvOverlayX) + 2 * routeClass;
    return {s.overlaySurface, pitch, s.overlayWidth, s.overlayHeight,
            static_cast<uint32_t>(s.overlayPosition[index]), static_cast<uint32_t>(s.overlayPosition[index + 1])};
}

// Byte swap of the scaler's output by pixel format; formats the scaler has no swap for answer 0.
uint32_t SwapFlag(uint32_t format)
{
    switch (format) {
    case 0x00000000: case 0x04000000: case 0x0F000000:
    case 0x01000000: case 0x09000000:
    case 0x06000000: case 0x07000000: case 0x0D000000: case 0x0E000000:
    case 0x08000000:
        return 1;
    default:
        return 0;
    }
}

// Video DMA 1 and the scaler for an RGB destination. A destination the scaler cannot make (no
// width, wider than the source, no lines) sets nothing: the prescale and the vertical scale
// would divide by zero.
void RgbSetUp(const Placement& to, uint32_t format)
{
    const uint32_t H = Proc().height;
    if (to.width == 0 || to.width > kSourceWidth || to.height == 0)
        return;
    WriteReg(0xFC, 0x04400400);
    const VideoDmaBases bases = RgbDmaBases(to.base, to.pitch, to.height, H);
    WriteReg(0x00, bases.odd);
    WriteReg(0x04, bases.even);
    WriteReg(0x08, bases.protection);
    WriteReg(0x0C, static_cast<uint32_t>(bases.pitch));
    WriteReg(0x10, 0);
    WriteReg(0x14, kSourceWidth + (H & ~1u) * 0x8000);

    uint32_t h = bases.lines;
    if (H % h)
        h += 2;
    if (H < h)
        h = H;
    uint32_t D, w, B, F3, A;
    if (H < 2 * h) {
        D = (H * 1024 / h) & 0x3FF;
        w = D >> 4;
        B = 0;
        F3 = 0;
        A = (w * 3 >> 1) & 0x7F;
    } else {
        D = (0u - h * 1024 / H) & 0x3FF;
        w = D >> 4;
        B = (H / h - 1) & 0x3F;
        F3 = 1;
        A = w;
    }
    const uint32_t P = kSourceWidth / to.width;
    const uint32_t I = kSourceWidth * 1024 / (to.width * P);
    const BoardSharedData& s = Shared();
    const uint32_t gain = std::min<uint32_t>(B, 23);
    WriteReg(0x50, 0x01400100);
    WriteReg(0x54, 0);
    WriteReg(0x5C, (to.y & 0xFFFFFF) << 12);
    WriteReg(0x60, (D << 20 | ((F3 << 16 | B) << 7 | w) << 7 | A) * 2);
    WriteReg(0x64, s.verticalGainSecond[gain] | s.verticalGainFirst[gain] << 16);
    WriteReg(0x68, uint32_t(P == 1) << 17 | s.prescaleFilter[std::min<uint32_t>(P - 1, 16)] << 27 | (P - 1) << 18);
    WriteReg(0x6C, to.x | (SwapFlag(format) << 19 | (I & 0xFFF)) << 12);
    WriteReg(0x78, format);
    WriteReg(0x70, 0x80400040);
    WriteReg(0x74, 0);
    WriteReg(0x100, 0x06640664);
    WriteReg(0xFC, 0x04400040);
}

// Video DMA 3 for a YUV destination; below half the source width the board halves the picture.
void YuvSetUp(const Placement& to)
{
    const ProcessState& p = Proc();
    const uint32_t H = p.height;
    const uint32_t a = to.base;
    const uint32_t b = static_cast<uint32_t>(to.pitch);
    const uint32_t h = to.height;
    const bool n = to.pitch < 0;
    WriteReg(0xFC, 0x04100400);
    const uint32_t r0 = n ? a + (0u - h - 1) * b : a;
    const uint32_t t = r0 + b * (h + 2 * uint32_t(n));
    WriteReg(0x30, h < H ? t : (n ? a + b + (0u - h - 1) * b : a + b));
    WriteReg(0x34, r0);
    WriteReg(0x38, t);
    WriteReg(0x3C, h < H ? b : 2 * b);
    WriteReg(0x40, 0);
    const bool half = to.width < 360;
    if (half)
        OrBoardRegister(kRegControl, 0x0300);
    else
        AndOrBoardRegister(kRegControl, 0xFDFF, 0x0100);
    WriteReg(0x44, ((H >> 1) << 16) + (half ? 360 : 720));
    WriteReg(0x50, 0x01400140);
    WriteReg(0x54, 0);
    uint32_t y = to.y;
    uint32_t A;
    if (half) {
        y |= 0xC00;
        A = ((to.x & ~1u) << 6) + (p.pal ? 128u : 0u - 128u);
    } else {
        A = (to.x | 0xC00000) << 7;
    }
    WriteReg(0x58, uint32_t(h < H / 2) << 17 | A | y << 19);
    WriteReg(0x70, 0x80400040);
    WriteReg(0x100, 0x07100710);
    WriteReg(0xFC, 0x04100410);
}

// The picture of a route into the view's surface. The display adapter decides the RGB pixel
// format; adapters above 2 have none the board can write.
void SurfaceSetUp(uint32_t routeClass, int32_t pitch)
{
    const BoardSharedData& s = Shared();
    if (s.overlayKind == kRgbKind) {
        if (s.displayAdapter <= 2)
            RgbSetUp(Place(routeClass, true, pitch), s.displayAdapter == 0 ? 0x80000000 : 0);
    } else {
        YuvSetUp(Place(routeClass, false, pitch));
    }
}

void Geometry(uint32_t route, bool thumbnails)
{
    const int32_t pitch = DDGetOverlayPitch();
    const BoardSharedData& s = Shared();
    if (IsAnalogRoute(route) || IsDvRoute(route)) {
        if (!s.overlaySurface)
            return;
        SurfaceSetUp(IsDvRoute(route) ? 1 : 0, pitch);
        SetControl(kOverlayRoute, route);
    } else if (route == KVT_ROUTE_PLAYBACK) {
        if (thumbnails) {
            if (s.displayAdapter <= 2) {
                Placement to = Place(2, true, kThumbnailPitch);
                to.base = Proc().thumbnailPhysical;
                to.width = kThumbnailWidth;
                to.height = Proc().height / 6;
                RgbSetUp(to, kThumbnailFormat);
            }
        } else if (s.overlaySurface) {
            SurfaceSetUp(2, pitch);
        }
    }
}

}  // namespace

void SetOverlayGeometry(uint32_t route)
{
    Geometry(route, PlaybackFlags() & KVT_PLAYBACK_THUMBNAILS);
}

}  // namespace kvtx

using namespace kvtx;

extern "C" {

// The board's video DMA takes a 32-bit bus address. The surface's bus address is the low 32 bits
// of the address its process sees (the overlay library publishes it so), and the DMA reaches that
// surface only: a stray address writes nothing.
BOOL WINAPI KvtStartOverlay(HWND window, DWORD_PTR surface, DWORD width, DWORD height, DWORD kind)
{
    if (!HasBoard())
        return FALSE;
    BoardSharedData& s = Shared();
    s.overlaySurface = static_cast<uint32_t>(surface);
    s.overlayWidth = width;
    s.overlayHeight = height;
    s.overlayKind = kind;
    if (GetControl(kOverlayOn))
        return TRUE;
    if (!LockBoard())
        return FALSE;
    const uint32_t state = DriverState();
    if (state <= 3)
        Geometry(GetControl(kInputChannel), false);
    else if (IsPlaybackState(state))
        Geometry(KVT_ROUTE_PLAYBACK, false);
    SetControl(kOverlayOn, 1);
    UnlockBoard();
    return TRUE;
}

// The count is lowered under the board mutex: a start that came between lowering it to 0 and the
// stop of the DMA would find the overlay off, set it up, and then lose it to this stop.
BOOL WINAPI KvtStopOverlay(void)
{
    if (!HasBoard() || GetControl(kOverlayOn) == 0 || !LockBoard())
        return FALSE;
    std::atomic_ref<uint32_t> on = Control(kOverlayOn);
    const uint32_t count = on.load();
    if (count == 0) {
        UnlockBoard();
        return FALSE;
    }
    on.store(count - 1);
    if (count > 1)
        return UnlockBoard();
    BoardSharedData& s = Shared();
    s.overlaySurface = 0;
    s.overlayWidth = 0;
    s.overlayHeight = 0;
    if (s.overlayKind == 1) {
        WriteReg(kRegMc1, 0x00400000);
        WriteReg(kRegVideoDma1Even, 0);
    } else {
        WriteReg(kRegMc1, 0x00100000);
        WriteReg(kRegVideoDma3Even, 0);
    }
    return UnlockBoard();
}

}  // extern "C"

TAVIK_EXPORT(KvtStartOverlay);
TAVIK_EXPORT(KvtStopOverlay);
