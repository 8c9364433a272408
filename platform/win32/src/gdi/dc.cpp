// Device contexts: window, memory and screen DCs, their drawing targets, attributes, mapping
// modes, clipping, saved states and device capabilities.
#include "gdi.h"

#include <win32/winerror.h>
#include <win32x/surface.h>
#include <win32x/windows.h>

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace win32::gdi {

// Locks one DC, or two for calls that read one DC and draw on another. The pair is ordered by
// address, so two threads working A to B and B to A take the locks in the same order and can't
// deadlock. The same DC passed twice is reduced to one entry and locked once.
DCLock::DCLock(const std::shared_ptr<DC>& first, const std::shared_ptr<DC>& second) : a(first), b(second) {
    if (b == a) b = nullptr;
    if (a && b) {
        if (b.get() < a.get()) std::swap(a, b);
        a->lock.lock();
        b->lock.lock();
    } else if (a) {
        a->lock.lock();
    }
}

// Releases in the reverse of the order taken; b is set only when two different DCs were given.
DCLock::~DCLock() {
    if (b) b->lock.unlock();
    if (a) a->lock.unlock();
}

// ---- mapping ----

static bool Identity(const DCState& s) {
    // Equal window and viewport extents cancel out, so such a state needs only origin shifts.
    // MM_TEXT counts as 1:1 whatever the extents hold.
    return s.mapMode == MM_TEXT || (s.wExt.cx == s.vExt.cx && s.wExt.cy == s.vExt.cy);
}

// Computes v * num / den through a 64-bit product, so two 32-bit factors can't overflow. With num
// 1 and den 2, v = 5 gives (5 + 1) / 2 = 3 and v = -5 gives -3. A zero den returns v unscaled
// instead of dividing.
static int MulDivRound(long long v, long long num, long long den) {
    if (den == 0) return int(v);
    long long p = v * num;
    // Rounded to nearest, halves away from zero.
    long long q = (p >= 0) == (den > 0) ? (std::llabs(p) + std::llabs(den) / 2) / std::llabs(den)
                                        : -((std::llabs(p) + std::llabs(den) / 2) / std::llabs(den));
    return int(q);
}

// Subtracts the window origin, scales by viewport over window extent, then adds the viewport
// origin. In MM_LOMETRIC at 96 dpi the extents are 25400 and 9600/-9600, so with zero origins
// logical (254, 254) lands on device (96, -96).
QPoint ToDevice(const DCState& s, int x, int y) {
    if (Identity(s)) return QPoint(x - s.wOrg.x + s.vOrg.x, y - s.wOrg.y + s.vOrg.y);
    return QPoint(MulDivRound(x - s.wOrg.x, s.vExt.cx, s.wExt.cx) + s.vOrg.x,
                  MulDivRound(y - s.wOrg.y, s.vExt.cy, s.wExt.cy) + s.vOrg.y);
}

// Inverse of ToDevice with the extents swapped. Both directions round to whole units, so a round
// trip through a scaled mode may not return the starting point.
QPoint ToLogical(const DCState& s, int x, int y) {
    if (Identity(s)) return QPoint(x - s.vOrg.x + s.wOrg.x, y - s.vOrg.y + s.wOrg.y);
    return QPoint(MulDivRound(x - s.vOrg.x, s.wExt.cx, s.vExt.cx) + s.wOrg.x,
                  MulDivRound(y - s.vOrg.y, s.wExt.cy, s.vExt.cy) + s.wOrg.y);
}

// Maps both corners and then sorts them, because a negative extent flips an axis and would
// otherwise give a negative size. MM_LOMETRIC at 96 dpi turns {0, 0, 254, 254} into a 96 by 96
// rectangle at (0, -96). Right and bottom stay exclusive, as in RECT.
QRect ToDevice(const DCState& s, const RECT& r) {
    QPoint a = ToDevice(s, r.left, r.top), b = ToDevice(s, r.right, r.bottom);
    int l = std::min(a.x(), b.x()), t = std::min(a.y(), b.y()), rr = std::max(a.x(), b.x()), bb = std::max(a.y(), b.y());
    return QRect(l, t, rr - l, bb - t);
}

// Signed pixels per logical unit: the fixed metric and English modes yield a negative ScaleY since
// their y axis points up.
double ScaleX(const DCState& s) { return Identity(s) ? 1.0 : double(s.vExt.cx) / double(s.wExt.cx); }
double ScaleY(const DCState& s) { return Identity(s) ? 1.0 : double(s.vExt.cy) / double(s.wExt.cy); }

// ---- colours and raw pixels ----

QRgb DeviceColor(COLORREF c, int bpp, DC* dc) {
    // The low 16 bits index the DC's own palette when it can be found, else the system palette. An
    // index past the end falls back to entry 0.
    if ((c >> 24) == 0x01) {  // PALETTEINDEX
        const std::vector<PALETTEENTRY>* pal = &SystemPalette();
        // Keeps the palette object alive while pal points into its entries.
        std::shared_ptr<Palette> own;
        if (dc && dc->s.palette) {
            own = Find<Palette>(dc->s.palette, Kind::Palette);
            if (own) pal = &own->entries;
        }
        size_t i = c & 0xFFFF;
        const PALETTEENTRY& e = i < pal->size() ? (*pal)[i] : (*pal)[0];
        c = RGB(e.peRed, e.peGreen, e.peBlue);
    }
    // Any other high byte is dropped, so a PALETTERGB value is treated as plain RGB.
    c &= 0xFFFFFF;
    switch (bpp) {
    // Compares the channel sum with 384, three times 128: grey 128 becomes white, grey 127 (sum
    // 381) becomes black.
    case 1: return (GetRValue(c) + GetGValue(c) + GetBValue(c)) >= 384 ? 0xFFFFFFFFu : 0xFF000000u;
    case 8: {
        const auto& e = SystemPalette()[size_t(NearestPaletteIndex(SystemPalette(), c))];
        return qRgb(e.peRed, e.peGreen, e.peBlue);
    }
    // Clears the bits a 5-bit channel can't store, so 0xFF becomes 0xF8. That is the same value
    // RgbOfNative yields when the pixel is read back.
    case 15: return qRgb(GetRValue(c) & 0xF8, GetGValue(c) & 0xF8, GetBValue(c) & 0xF8);
    case 16: return qRgb(GetRValue(c) & 0xF8, GetGValue(c) & 0xFC, GetBValue(c) & 0xF8);
    default: return ToQRgb(c);
    }
}

// Packs a colour into the raw pixel value of the format. Pure red is 0xF800 in RGB16 and 0x7C00 in
// RGB555; the other formats use 0xRRGGBB without alpha.
uint32_t NativeOf(QRgb c, QImage::Format f) {
    switch (f) {
    case QImage::Format_RGB16: return uint32_t((qRed(c) >> 3) << 11 | (qGreen(c) >> 2) << 5 | (qBlue(c) >> 3));
    case QImage::Format_RGB555: return uint32_t((qRed(c) >> 3) << 10 | (qGreen(c) >> 3) << 5 | (qBlue(c) >> 3));
    default: return c & 0xFFFFFFu;
    }
}

// Unpacks a raw value, filling the missing low bits with zeros: a 5-bit 31 comes back as 0xF8, not
// 0xFF. The result is opaque.
QRgb RgbOfNative(uint32_t v, QImage::Format f) {
    switch (f) {
    case QImage::Format_RGB16: return qRgb(int((v >> 11) & 31) << 3, int((v >> 5) & 63) << 2, int(v & 31) << 3);
    case QImage::Format_RGB555: return qRgb(int((v >> 10) & 31) << 3, int((v >> 5) & 31) << 3, int(v & 31) << 3);
    default: return 0xFF000000u | (v & 0xFFFFFFu);
    }
}

// Returns the raw pixel in the layout NativeOf produces. The three bytes of BGR888 are assembled
// to 0xRRGGBB, so it compares and combines like a 32-bit pixel. Coordinates aren't checked and
// must lie inside the image.
uint32_t ReadNative(const QImage& img, int x, int y) {
    const uchar* row = img.constScanLine(y);
    switch (img.format()) {
    case QImage::Format_RGB16:
    case QImage::Format_RGB555: return reinterpret_cast<const uint16_t*>(row)[x];
    case QImage::Format_BGR888: {
        const uchar* p = row + 3 * x;
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    }
    default: return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFFu;
    }
}

// Counterpart of ReadNative, with the same demand on the coordinates. 32-bit pixels get alpha 0xFF
// because raw values carry none.
void WriteNative(QImage& img, int x, int y, uint32_t v) {
    uchar* row = img.scanLine(y);
    switch (img.format()) {
    case QImage::Format_RGB16:
    case QImage::Format_RGB555: reinterpret_cast<uint16_t*>(row)[x] = uint16_t(v); break;
    case QImage::Format_BGR888: {
        uchar* p = row + 3 * x;
        p[0] = uchar(v);
        p[1] = uchar(v >> 8);
        p[2] = uchar(v >> 16);
        break;
    }
    default: reinterpret_cast<uint32_t*>(row)[x] = 0xFF000000u | (v & 0xFFFFFFu); break;
    }
}

// Reads a pixel as the device at this depth would report it. The image may hold more colours than
// bpp allows, so 8 bpp snaps to the nearest system palette entry and 1 bpp turns every non-black
// pixel white.
COLORREF ReadBack(const QImage& img, int bpp, int x, int y) {
    uint32_t v = ReadNative(img, x, y);
    QImage::Format f = img.format();
    QRgb c = f == QImage::Format_BGR888 ? qRgb(int(v >> 16) & 255, int(v >> 8) & 255, int(v) & 255) : RgbOfNative(v, f);
    if (bpp == 8) c = DeviceColor(ToColorRef(c), 8);
    if (bpp == 1) c = (c & 0xFFFFFF) ? 0xFFFFFFFFu : 0xFF000000u;
    return ToColorRef(c);
}

// Applies the raster operation to raw pixel values, bit by bit over all 32 bits. The inverting
// modes set bits the format doesn't have, so the callers here mask the result: ~0xF800 is
// 0xFFFF07FF, and in RGB16 only 0x07FF may be stored.
uint32_t Rop2(int rop, uint32_t p, uint32_t d) {
    switch (rop) {
    case R2_BLACK: return 0;
    case R2_NOTMERGEPEN: return ~(p | d);
    case R2_MASKNOTPEN: return ~p & d;
    case R2_NOTCOPYPEN: return ~p;
    case R2_MASKPENNOT: return p & ~d;
    case R2_NOT: return ~d;
    case R2_XORPEN: return p ^ d;
    case R2_NOTMASKPEN: return ~(p & d);
    case R2_MASKPEN: return p & d;
    case R2_NOTXORPEN: return ~(p ^ d);
    case R2_NOP: return d;
    case R2_MERGENOTPEN: return ~p | d;
    case R2_MERGEPEN: return p | d;
    case R2_WHITE: return 0xFFFFFFFFu;
    default: return p;  // R2_COPYPEN
    }
}

// Raw values hold only the format's bits.
static uint32_t FormatMask(QImage::Format f) {
    switch (f) {
    case QImage::Format_RGB16: return 0xFFFF;
    case QImage::Format_RGB555: return 0x7FFF;
    default: return 0xFFFFFF;
    }
}

static uint32_t NativeOfImagePixel(QRgb c, QImage::Format f) {
    if (f == QImage::Format_BGR888 || f == QImage::Format_RGB32) return c & 0xFFFFFF;
    return NativeOf(c, f);
}

// Draws a 32-bit coverage image with its top left at the given image position. Alpha acts as a yes
// or no: zero leaves the target pixel alone, anything else applies the full colour through the
// raster operation without blending.
void CombineCoverage(Target& t, const QImage& coverage, QPoint at, int rop2) {
    QImage& img = *t.image;
    const QImage::Format f = img.format();
    const uint32_t mask = FormatMask(f);
    // Intersecting with the coverage rectangle keeps the source index in range; t.clip must
    // already lie within the target image, which the target builders below ensure.
    QRegion area = t.clip & QRegion(QRect(at, coverage.size()));
    for (const QRect& r : area) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const QRgb* src = reinterpret_cast<const QRgb*>(coverage.constScanLine(y - at.y()));
            for (int x = r.left(); x <= r.right(); ++x) {
                QRgb c = src[x - at.x()];
                if (qAlpha(c) == 0) continue;
                uint32_t pen = NativeOfImagePixel(c, f);
                WriteNative(img, x, y, Rop2(rop2, pen, ReadNative(img, x, y)) & mask);
            }
        }
        // The dirty rectangle later decides whether a copied DIB is stored and which part of a
        // window surface is marked changed.
        t.dirty |= r;
    }
}

// ---- brushes ----

static QImage HatchTile(int hatch, QRgb color, QRgb back, bool opaque) {
    QImage tile(8, 8, QImage::Format_ARGB32);
    // Without an opaque background the gaps get alpha 0, which the fill and coverage code take as
    // "leave the destination alone".
    tile.fill(opaque ? back : 0u);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            bool on = false;
            switch (hatch) {
            case HS_HORIZONTAL: on = y == 7; break;
            case HS_VERTICAL: on = x == 7; break;
            case HS_FDIAGONAL: on = x == y; break;          // "\": top left to bottom right
            case HS_BDIAGONAL: on = x + y == 7; break;      // "/": bottom left to top right
            case HS_CROSS: on = x == 7 || y == 7; break;
            case HS_DIAGCROSS: on = x == y || x + y == 7; break;
            }
            if (on) tile.setPixel(x, y, color);
        }
    return tile;
}

// Resolves a brush handle into colours the device can show. A handle that isn't a brush, or a
// BS_NULL brush, returns before p.null is cleared. Hatch and mono pattern colours come from the DC
// at this moment, so the result goes stale when its text colour, background colour or background
// mode changes.
BrushPaint BrushFor(DC& dc, HBRUSH h, int bpp, QPoint originInImage) {
    BrushPaint p;
    auto b = Find<Brush>(h, Kind::Brush);
    if (!b || b->style == BS_NULL) return p;
    p.null = false;
    p.origin = originInImage;
    if (b->style == BS_SOLID) {
        p.solid = true;
        p.color = DeviceColor(b->color, bpp, &dc);
    } else if (b->style == BS_HATCHED) {
        p.tile = HatchTile(b->hatch, DeviceColor(b->color, bpp, &dc), DeviceColor(dc.s.bkColor, bpp, &dc),
                           dc.s.bkMode == OPAQUE);
    } else {
        // Converted to 32 bits so that each pixel can be recoloured, whatever format the pattern
        // was stored in.
        p.tile = b->pattern.convertToFormat(QImage::Format_ARGB32);
        // A mono pattern takes the text colour for black and the background colour for white.
        QRgb fg = DeviceColor(dc.s.textColor, bpp, &dc), bg = DeviceColor(dc.s.bkColor, bpp, &dc);
        for (int y = 0; y < p.tile.height(); ++y)
            for (int x = 0; x < p.tile.width(); ++x) {
                // In a mono pattern any non-black pixel counts as white.
                QRgb c = p.tile.pixel(x, y);
                if (b->monoPattern) c = (c & 0xFFFFFF) ? bg : fg;
                else c = DeviceColor(ToColorRef(c), bpp, &dc);
                // Forces alpha on, so unlike hatch gaps no pattern pixel is skipped when filling.
                p.tile.setPixel(x, y, c | 0xFF000000u);
            }
    }
    return p;
}

// Remainder that stays within 0 to m - 1 for positive m. Plain % gives -1 for -1 and 8, where
// tiling left of or above the brush origin needs 7.
static inline int Mod(int a, int m) {
    int r = a % m;
    return r < 0 ? r + m : r;
}

QRgb TileAt(const BrushPaint& b, int x, int y) {
    return b.tile.pixel(Mod(x - b.origin.x(), b.tile.width()), Mod(y - b.origin.y(), b.tile.height()));
}

// Recolours the covered pixels of a shape with the brush; at is where the coverage will land in
// the target, which keeps the pattern aligned to the brush origin. Gaps of a transparent hatch
// turn covered pixels back to alpha 0, so CombineCoverage then skips them.
void PaintCoverage(QImage& cov, QPoint at, const BrushPaint& b) {
    for (int y = 0; y < cov.height(); ++y)
        for (int x = 0; x < cov.width(); ++x)
            if (qAlpha(cov.pixel(x, y))) cov.setPixel(x, y, b.solid ? b.color : TileAt(b, at.x() + x, at.y() + y));
}

// Fills the clipped part of a rectangle given in image coordinates. A solid copy doesn't depend on
// the destination and takes the fast path; tiles and other raster operations go pixel by pixel.
void FillTargetRect(Target& t, const QRect& r0, const BrushPaint& b, int rop2) {
    if (b.null) return;
    QImage& img = *t.image;
    QRegion area = t.clip & QRegion(r0);
    if (area.isEmpty()) return;
    const QImage::Format f = img.format();
    const uint32_t mask = FormatMask(f);
    if (b.solid && rop2 == R2_COPYPEN) {
        const uint32_t v = NativeOf(b.color, f);
        for (const QRect& r : area) {
            if (f == QImage::Format_RGB32 || f == QImage::Format_RGB16) {
                // Qt's own fill of exact device colours.
                QPainter p(&img);
                // Source mode replaces the pixels outright instead of blending them.
                p.setCompositionMode(QPainter::CompositionMode_Source);
                p.fillRect(r, QColor::fromRgb(b.color));
            } else if (f == QImage::Format_RGB555) {
                for (int y = r.top(); y <= r.bottom(); ++y)
                    std::fill_n(reinterpret_cast<uint16_t*>(img.scanLine(y)) + r.left(), r.width(), uint16_t(v));
            } else {
                for (int y = r.top(); y <= r.bottom(); ++y)
                    for (int x = r.left(); x <= r.right(); ++x) WriteNative(img, x, y, v);
            }
            t.dirty |= r;
        }
        return;
    }
    // The existing pixel is read each time because most raster operations depend on it.
    for (const QRect& r : area) {
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                uint32_t pen;
                if (b.solid) {
                    pen = NativeOf(b.color, f);
                } else {
                    QRgb c = TileAt(b, x, y);
                    // A gap in a transparent hatch keeps what is beneath, whatever the raster
                    // operation.
                    if (qAlpha(c) == 0) continue;
                    pen = NativeOfImagePixel(c, f);
                }
                WriteNative(img, x, y, Rop2(rop2, pen, ReadNative(img, x, y)) & mask);
            }
        t.dirty |= r;
    }
}

// ---- targets ----

int DeviceBpp(DC& dc) {
    // A memory DC has the depth of its selected bitmap, not of the display; without a bitmap it
    // counts as monochrome.
    if (dc.type == DC::Memory) return dc.bitmap ? dc.bitmap->bpp : 1;
    return DisplayModel().bpp;
}

QSize DeviceSize(DC& dc) {
    if (dc.type == DC::Memory) return dc.bitmap ? QSize(dc.bitmap->width, dc.bitmap->height) : QSize(1, 1);
    if (dc.type == DC::Screen) return QSize(DisplayModel().width, DisplayModel().height);
    HWND top;
    QRect w, c;
    // When the window has no geometry the invalid size makes CurrentClip an empty region.
    if (!WindowGeometry(dc.hwnd, top, w, c)) return QSize();
    return dc.wholeWindow ? w.size() : c.size();
}

// The clip is stored relative to the DC's origin and is shifted here to surface coordinates. No
// clip also gives an empty region, which would hide everything if intersected, so callers test
// dc.s.clip first.
static QRegion UserClip(const DC& dc, QPoint origin) {
    if (!dc.s.clip) return QRegion();
    return dc.s.clip->translated(origin);
}

// Wraps or copies a DIB section's pixels for drawing; writes them back when copied.
bool WrapDib(Bitmap& bm, QImage& out);
void StoreDib(Bitmap& bm, const QImage& img);

// Runs fn on the selected bitmap with the bitmap locked throughout. The local shared pointer keeps
// the bitmap alive even if the DC lets go of it meanwhile.
static bool MemoryTarget(DC& dc, bool write, const std::function<void(Target&)>& fn) {
    auto bm = dc.bitmap;
    if (!bm) return false;
    std::lock_guard<std::recursive_mutex> g(bm->lock);
    Target t;
    t.bpp = bm->bpp;
    QImage local;
    bool wrapped = true;
    if (bm->dib) {
        // False means local is a converted copy, so drawing reaches the DIB only through StoreDib
        // below.
        wrapped = WrapDib(*bm, local);
        t.image = &local;
    } else {
        t.image = &bm->image;
    }
    QRegion bounds(QRect(0, 0, bm->width, bm->height));
    // The bitmap's origin is the DC's origin, so the clip needs no shift. Limiting it to the
    // bounds is what lets the pixel code skip range checks.
    t.clip = dc.s.clip ? (bounds & *dc.s.clip) : bounds;
    fn(t);
    // Skipped for reads, for wrapped pixels that were changed in place, and when nothing was
    // drawn.
    if (write && !wrapped && !t.dirty.isEmpty()) StoreDib(*bm, local);
    return true;
}

// Runs fn on the part of the top-level window's surface that belongs to this DC. All regions are
// brought to surface coordinates first, and t.origin tells fn where the DC's (0, 0) lies.
static bool WindowTarget(DC& dc, bool write, const std::function<void(Target&)>& fn) {
    HWND top;
    QRect w, c;
    if (!WindowGeometry(dc.hwnd, top, w, c)) return false;
    QPoint origin = dc.wholeWindow ? w.topLeft() : c.topLeft();
    QRegion visible = VisibleRegion(dc.hwnd, dc.wholeWindow);
    // The paint region is relative to the client area even for a whole-window DC, hence the shift
    // by c and not by origin.
    if (dc.paintRegion) visible &= dc.paintRegion->translated(c.topLeft());
    if (dc.s.clip) visible &= UserClip(dc, origin);
    QRect dirty;
    bool ok = win32::detail::WithSurface(top, [&](win32::detail::SurfaceView& v) {
        if (!v.bits || v.width <= 0 || v.height <= 0) return;
        // Wraps the surface memory without copying, so fn must not keep the image after it
        // returns.
        QImage img(v.bits, v.width, v.height, v.stride, QImage::Format(v.qtFormat));
        Target t;
        t.image = &img;
        t.bpp = DisplayModel().bpp;
        t.origin = origin;
        // A window may reach past the surface; cutting to its size keeps pixel writes inside the
        // buffer.
        t.clip = visible & QRegion(QRect(0, 0, v.width, v.height));
        fn(t);
        dirty = t.dirty;
    });
    // Marked after the surface callback has ended. QRect's right and bottom are inclusive and
    // RECT's exclusive, so pixels 10 to 19 give a right edge of 20.
    if (ok && write && !dirty.isEmpty())
        win32::detail::MarkSurfaceDirty(top, RECT{dirty.left(), dirty.top(), dirty.right() + 1, dirty.bottom() + 1});
    return ok;
}

// Entry point for drawing. A screen DC has no target, so the call returns false and fn doesn't
// run.
bool WithTarget(DC& dc, const std::function<void(Target&)>& fn) {
    switch (dc.type) {
    case DC::Memory: return MemoryTarget(dc, true, fn);
    case DC::Window: return WindowTarget(dc, true, fn);
    default: return false;
    }
}

// Same path as WithTarget but with write off: nothing is stored back to a DIB and no surface is
// marked dirty.
bool ReadTarget(DC& dc, const std::function<void(const QImage&, int, QPoint, const QRegion&)>& fn) {
    auto adapt = [&](Target& t) { fn(*t.image, t.bpp, t.origin, t.clip); };
    switch (dc.type) {
    case DC::Memory: return MemoryTarget(dc, false, adapt);
    case DC::Window: return WindowTarget(dc, false, adapt);
    default: return false;
    }
}

// Replaces the whole state, so anything a DC needs beyond these defaults, such as the bitmap of a
// memory DC, must be set afterwards.
static void InitState(DC& dc) {
    dc.s = DCState{};
    dc.s.pen = GetStockObject(BLACK_PEN);
    dc.s.brush = GetStockObject(WHITE_BRUSH);
    dc.s.font = GetStockObject(SYSTEM_FONT);
    dc.s.palette = GetStockObject(DEFAULT_PALETTE);
}

// A null window makes a screen DC, which answers queries but can't be drawn on.
HDC NewWindowDC(HWND hwnd, bool whole) {
    auto dc = std::make_shared<DC>();
    dc->type = hwnd ? DC::Window : DC::Screen;
    dc->hwnd = hwnd;
    dc->wholeWindow = whole;
    InitState(*dc);
    return static_cast<HDC>(AddObject(dc));
}

// Takes a DC out of use. A memory DC first gives up its bitmap and lowers selectedIn, balancing
// the increment in CreateCompatibleDC. An unknown handle is ignored.
void DropDC(HDC h) {
    auto dc = FindDC(h);
    if (!dc) return;
    {
        DCLock lock(dc);
        if (dc->bitmap && dc->type == DC::Memory) {
            std::lock_guard<std::recursive_mutex> g(dc->bitmap->lock);
            dc->bitmap->selectedIn--;
            dc->bitmap.reset();
        }
    }
    // Runs after the inner block so that the DC's lock is no longer held.
    RemoveObject(h);
}

}  // namespace win32::gdi

using namespace win32::gdi;

// Each call creates a fresh DC with default attributes, so settings don't carry over from an
// earlier one. Null asks for the screen.
WIN32_API HDC WINAPI GetDC(HWND hWnd) {
    if (hWnd && !IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return NewWindowDC(hWnd, false);
}

// As GetDC, but (0, 0) is the corner of the whole window, frame included.
WIN32_API HDC WINAPI GetWindowDC(HWND hWnd) {
    if (hWnd && !IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return NewWindowDC(hWnd, true);
}

WIN32_API int WINAPI ReleaseDC(HWND hWnd, HDC hDC) {
    auto dc = FindDC(hDC);
    // Memory DCs are refused here and must go through DeleteDC. The window argument isn't compared
    // with the DC's own.
    if (!dc || dc->type == DC::Memory) return 0;
    DropDC(hDC);
    return 1;
}

WIN32_API HWND WINAPI WindowFromDC(HDC hDC) {
    auto dc = FindDC(hDC);
    return dc ? dc->hwnd : nullptr;
}

// The given DC is only checked for validity; the new one starts from defaults with the stock
// bitmap selected, not with that DC's depth or size.
WIN32_API HDC WINAPI CreateCompatibleDC(HDC hdc) {
    if (hdc && !FindDC(hdc)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    auto dc = std::make_shared<DC>();
    dc->type = DC::Memory;
    InitState(*dc);
    dc->s.bitmap = StockBitmap();
    dc->bitmap = Find<Bitmap>(dc->s.bitmap, Kind::Bitmap);
    {
        // The count is changed under the bitmap's lock because several DCs can share the stock
        // bitmap.
        std::lock_guard<std::recursive_mutex> g(dc->bitmap->lock);
        dc->bitmap->selectedIn++;
    }
    return static_cast<HDC>(AddObject(dc));
}

WIN32_API BOOL WINAPI DeleteDC(HDC hdc) {
    if (!FindDC(hdc)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    DropDC(hdc);
    return TRUE;
}

WIN32_API int WINAPI SaveDC(HDC hdc) {
    auto dc = FindDC(hdc);
    if (!dc) return 0;
    DCLock lock(dc);
    dc->saved.push_back(dc->s);
    // The new depth doubles as the level to hand to RestoreDC, counted from 1.
    return int(dc->saved.size());
}

WIN32_API BOOL WINAPI RestoreDC(HDC hdc, int nSavedDC) {
    auto dc = FindDC(hdc);
    if (!dc) return FALSE;
    DCLock lock(dc);
    int n = int(dc->saved.size());
    // Negative values count back from the newest state: with three saved, -1 means level 3 and -2
    // level 2. Positive values are absolute levels.
    int level = nSavedDC < 0 ? n + nSavedDC + 1 : nSavedDC;
    if (level < 1 || level > n) return FALSE;
    DCState s = dc->saved[size_t(level - 1)];
    // Drops the restored level and everything saved after it; restoring level 2 of 3 leaves one.
    // The state was copied out beforehand because this destroys the entry.
    dc->saved.resize(size_t(level - 1));
    // dc->bitmap, which drawing uses, isn't part of DCState. Assigning the state alone would
    // change the handle but leave the old bitmap as the target.
    if (s.bitmap != dc->s.bitmap && dc->type == DC::Memory) SelectObject(hdc, s.bitmap);
    dc->s = s;
    return TRUE;
}

WIN32_API int WINAPI GetDeviceCaps(HDC hdc, int index) {
    auto dc = FindDC(hdc);
    if (!dc) return 0;
    DCLock lock(dc);
    const Display& d = DisplayModel();
    int bpp = DeviceBpp(*dc);
    switch (index) {
    case DRIVERVERSION: return 0x4000;
    case TECHNOLOGY: return DT_RASDISPLAY;
    // Millimetres in integer arithmetic, pixels * 25.4 / dpi: 1920 pixels at 96 dpi give 487680 /
    // 960 = 508.
    case HORZSIZE: return d.width * 254 / (d.dpi * 10);
    case VERTSIZE: return d.height * 254 / (d.dpi * 10);
    // Always the display's size, even for a memory DC whose bitmap is smaller.
    case HORZRES: case DESKTOPHORZRES: return d.width;
    case VERTRES: case DESKTOPVERTRES: return d.height;
    // 15-bit pixels occupy 16 bits, and that is what callers are told.
    case BITSPIXEL: return bpp == 15 ? 16 : bpp;
    case PLANES: return 1;
    case NUMBRUSHES: case NUMPENS: return -1;
    case NUMFONTS: return 0;
    case NUMCOLORS: return bpp == 8 ? 20 : bpp == 1 ? 2 : -1;
    case RASTERCAPS:
        return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB |
               RC_FLOODFILL | (bpp == 8 ? RC_PALETTE : 0);
    case LOGPIXELSX: case LOGPIXELSY: return d.dpi;
    case SIZEPALETTE: return bpp == 8 ? 256 : 0;
    case NUMRESERVED: return bpp == 8 ? 20 : 0;
    case COLORRES: return bpp == 8 ? 18 : 24;
    case VREFRESH: return 60;
    default: return 0;
    }
}

// ---- attributes ----

#define DC_OR(h, fail)         \
    auto dc = FindDC(h);       \
    if (!dc) return fail;      \
    DCLock lock_(dc)

// DC_OR looks up the DC, returns the failure value if there is none, and holds the lock until the
// function ends. The colour is stored as given; a palette index is resolved only when used,
// against the palette selected then.
WIN32_API COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color) {
    DC_OR(hdc, CLR_INVALID);
    return std::exchange(dc->s.textColor, color);
}
WIN32_API COLORREF WINAPI GetTextColor(HDC hdc) {
    DC_OR(hdc, CLR_INVALID);
    return dc->s.textColor;
}
WIN32_API COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color) {
    DC_OR(hdc, CLR_INVALID);
    return std::exchange(dc->s.bkColor, color);
}
WIN32_API COLORREF WINAPI GetBkColor(HDC hdc) {
    DC_OR(hdc, CLR_INVALID);
    return dc->s.bkColor;
}
WIN32_API int WINAPI SetBkMode(HDC hdc, int mode) {
    DC_OR(hdc, 0);
    // An unknown mode returns 0 and leaves the current one in place; SetROP2 and SetStretchBltMode
    // treat bad values the same way.
    if (mode != TRANSPARENT && mode != OPAQUE) return 0;
    return std::exchange(dc->s.bkMode, mode);
}
WIN32_API int WINAPI GetBkMode(HDC hdc) {
    DC_OR(hdc, 0);
    return dc->s.bkMode;
}
WIN32_API int WINAPI SetROP2(HDC hdc, int rop2) {
    DC_OR(hdc, 0);
    if (rop2 < R2_BLACK || rop2 > R2_WHITE) return 0;
    return std::exchange(dc->s.rop2, rop2);
}
WIN32_API int WINAPI GetROP2(HDC hdc) {
    DC_OR(hdc, 0);
    return dc->s.rop2;
}
WIN32_API int WINAPI SetStretchBltMode(HDC hdc, int mode) {
    DC_OR(hdc, 0);
    if (mode < BLACKONWHITE || mode > HALFTONE) return 0;
    return std::exchange(dc->s.stretchMode, mode);
}
WIN32_API int WINAPI GetStretchBltMode(HDC hdc) {
    DC_OR(hdc, 0);
    return dc->s.stretchMode;
}
WIN32_API UINT WINAPI SetTextAlign(HDC hdc, UINT align) {
    DC_OR(hdc, GDI_ERROR);
    return std::exchange(dc->s.textAlign, align);
}
WIN32_API UINT WINAPI GetTextAlign(HDC hdc) {
    DC_OR(hdc, GDI_ERROR);
    return dc->s.textAlign;
}
WIN32_API BOOL WINAPI SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
    DC_OR(hdc, FALSE);
    if (lppt) *lppt = dc->s.brushOrg;
    dc->s.brushOrg = POINT{x, y};
    return TRUE;
}
WIN32_API BOOL WINAPI GetBrushOrgEx(HDC hdc, LPPOINT lppt) {
    DC_OR(hdc, FALSE);
    if (lppt) *lppt = dc->s.brushOrg;
    return TRUE;
}

// Runs the colour through the same reduction as drawing, so at 16 bpp white comes back as RGB(248,
// 252, 248).
WIN32_API COLORREF WINAPI GetNearestColor(HDC hdc, COLORREF color) {
    DC_OR(hdc, CLR_INVALID);
    return ToColorRef(DeviceColor(color, DeviceBpp(*dc), dc.get()));
}

// ---- mapping ----

WIN32_API int WINAPI SetMapMode(HDC hdc, int iMode) {
    DC_OR(hdc, 0);
    if (iMode < MM_TEXT || iMode > MM_ANISOTROPIC) return 0;
    int old = dc->s.mapMode;
    dc->s.mapMode = iMode;
    const Display& d = DisplayModel();
    // Fixed modes: logical units of 0.1 mm, 0.01 mm, 0.01 in, 0.001 in, 1/1440 in, y upwards.
    auto fixed = [&](int perInchTimes100) {
        // Only the ratio matters: units per inch against dots per inch, both times 100. An inch
        // has 254 units of 0.1 mm, hence 25400 for MM_LOMETRIC. The negative viewport height turns
        // y upwards.
        dc->s.wExt = SIZE{perInchTimes100, perInchTimes100};
        dc->s.vExt = SIZE{d.dpi * 100, -d.dpi * 100};
    };
    switch (iMode) {
    case MM_TEXT: dc->s.wExt = dc->s.vExt = SIZE{1, 1}; break;
    case MM_LOMETRIC: fixed(25400); break;
    case MM_HIMETRIC: fixed(254000); break;
    case MM_LOENGLISH: fixed(10000); break;
    case MM_HIENGLISH: fixed(100000); break;
    case MM_TWIPS: fixed(144000); break;
    default: break;  // isotropic and anisotropic keep the extents
    }
    return old;
}
WIN32_API int WINAPI GetMapMode(HDC hdc) {
    DC_OR(hdc, 0);
    return dc->s.mapMode;
}

// Evens out the two scales by shrinking the viewport on the axis with the larger one. Window 100
// by 100 and viewport 200 by 100 give scales 2 and 1, so the viewport width becomes 100. Scales
// are compared without sign, so a flipped axis stays flipped.
static void Isotropic(DCState& s) {
    if (s.mapMode != MM_ISOTROPIC || !s.wExt.cx || !s.wExt.cy) return;
    double sx = std::fabs(double(s.vExt.cx) / s.wExt.cx), sy = std::fabs(double(s.vExt.cy) / s.wExt.cy);
    if (sx < sy) s.vExt.cy = LONG(std::lround(s.vExt.cy * sx / sy));
    else if (sy < sx) s.vExt.cx = LONG(std::lround(s.vExt.cx * sy / sx));
}

WIN32_API BOOL WINAPI SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
    DC_OR(hdc, FALSE);
    if (lppt) *lppt = dc->s.wOrg;
    // The window origin is in logical units, the viewport origin in device units; the first maps
    // onto the second.
    dc->s.wOrg = POINT{x, y};
    return TRUE;
}
WIN32_API BOOL WINAPI GetWindowOrgEx(HDC hdc, LPPOINT lppt) {
    DC_OR(hdc, FALSE);
    if (lppt) *lppt = dc->s.wOrg;
    return TRUE;
}
WIN32_API BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
    DC_OR(hdc, FALSE);
    if (lppt) *lppt = dc->s.vOrg;
    dc->s.vOrg = POINT{x, y};
    return TRUE;
}
WIN32_API BOOL WINAPI GetViewportOrgEx(HDC hdc, LPPOINT lppt) {
    DC_OR(hdc, FALSE);
    if (lppt) *lppt = dc->s.vOrg;
    return TRUE;
}
WIN32_API BOOL WINAPI OffsetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
    DC_OR(hdc, FALSE);
    if (lppt) *lppt = dc->s.wOrg;
    dc->s.wOrg.x += x;
    dc->s.wOrg.y += y;
    return TRUE;
}
WIN32_API BOOL WINAPI OffsetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
    DC_OR(hdc, FALSE);
    if (lppt) *lppt = dc->s.vOrg;
    dc->s.vOrg.x += x;
    dc->s.vOrg.y += y;
    return TRUE;
}
// Extents change only in the isotropic and anisotropic modes; a zero extent fails.
WIN32_API BOOL WINAPI SetWindowExtEx(HDC hdc, int x, int y, LPSIZE lpsz) {
    DC_OR(hdc, FALSE);
    // The old extents are handed out even when the call then changes nothing or fails.
    if (lpsz) *lpsz = dc->s.wExt;
    if (dc->s.mapMode != MM_ISOTROPIC && dc->s.mapMode != MM_ANISOTROPIC) return TRUE;
    if (!x || !y) return FALSE;
    dc->s.wExt = SIZE{x, y};
    // Changing the window extents can also shrink the viewport extents in isotropic mode.
    Isotropic(dc->s);
    return TRUE;
}
WIN32_API BOOL WINAPI GetWindowExtEx(HDC hdc, LPSIZE lpsz) {
    DC_OR(hdc, FALSE);
    if (lpsz) *lpsz = dc->s.wExt;
    return TRUE;
}
WIN32_API BOOL WINAPI SetViewportExtEx(HDC hdc, int x, int y, LPSIZE lpsz) {
    DC_OR(hdc, FALSE);
    if (lpsz) *lpsz = dc->s.vExt;
    if (dc->s.mapMode != MM_ISOTROPIC && dc->s.mapMode != MM_ANISOTROPIC) return TRUE;
    if (!x || !y) return FALSE;
    dc->s.vExt = SIZE{x, y};
    // GetViewportExtEx may therefore report less than was asked for. Set the window extents first,
    // since the fit uses whatever they hold now.
    Isotropic(dc->s);
    return TRUE;
}
WIN32_API BOOL WINAPI GetViewportExtEx(HDC hdc, LPSIZE lpsz) {
    DC_OR(hdc, FALSE);
    if (lpsz) *lpsz = dc->s.vExt;
    return TRUE;
}
WIN32_API BOOL WINAPI DPtoLP(HDC hdc, LPPOINT lppt, int c) {
    DC_OR(hdc, FALSE);
    // A null array or a count of zero or less converts nothing and still succeeds.
    for (int i = 0; lppt && i < c; ++i) {
        QPoint p = ToLogical(dc->s, lppt[i].x, lppt[i].y);
        lppt[i] = POINT{p.x(), p.y()};
    }
    return TRUE;
}
WIN32_API BOOL WINAPI LPtoDP(HDC hdc, LPPOINT lppt, int c) {
    DC_OR(hdc, FALSE);
    for (int i = 0; lppt && i < c; ++i) {
        QPoint p = ToDevice(dc->s, lppt[i].x, lppt[i].y);
        lppt[i] = POINT{p.x(), p.y()};
    }
    return TRUE;
}

// ---- clipping ----

static int ClipKind(const DC& dc) {
    // Classifies the DC's own clip only, not what other windows cover; having no clip counts as
    // one simple rectangle.
    if (!dc.s.clip) return SIMPLEREGION;
    if (dc.s.clip->isEmpty()) return NULLREGION;
    return dc.s.clip->rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Gives the set operations below a region to start from: with no clip set, the whole device area
// from (0, 0).
static QRegion CurrentClip(DC& dc) {
    if (dc.s.clip) return *dc.s.clip;
    QSize sz = DeviceSize(dc);
    return QRegion(QRect(QPoint(0, 0), sz));
}

WIN32_API int WINAPI IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
    DC_OR(hdc, ERROR);
    // The rectangle is converted before it is stored, so a later change of mapping mode doesn't
    // move the clip.
    dc->s.clip = CurrentClip(*dc) & QRegion(ToDevice(dc->s, RECT{left, top, right, bottom}));
    return ClipKind(*dc);
}

WIN32_API int WINAPI ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
    DC_OR(hdc, ERROR);
    // Cutting a hole from the middle of the area leaves a frame of several rectangles, reported as
    // COMPLEXREGION.
    dc->s.clip = CurrentClip(*dc) - QRegion(ToDevice(dc->s, RECT{left, top, right, bottom}));
    return ClipKind(*dc);
}

WIN32_API int WINAPI SelectClipRgn(HDC hdc, HRGN hrgn) {
    DC_OR(hdc, ERROR);
    if (!hrgn) {
        // Null removes the clip, which differs from selecting an empty region: that one blocks all
        // drawing.
        dc->s.clip.reset();
        return SIMPLEREGION;
    }
    auto r = Find<Region>(hrgn, Kind::Region);
    if (!r) return ERROR;
    // Replaces the previous clip instead of intersecting with it.
    dc->s.clip = r->rgn;  // regions are in device units
    return ClipKind(*dc);
}

// Bounds what can really be drawn: the clip, and for a window DC also the visible and paint
// regions, as in WindowTarget. The box is returned in logical units.
WIN32_API int WINAPI GetClipBox(HDC hdc, LPRECT lprect) {
    DC_OR(hdc, ERROR);
    if (!lprect) return ERROR;
    QRegion area = CurrentClip(*dc);
    if (dc->type == DC::Window) {
        HWND top;
        QRect w, c;
        if (WindowGeometry(dc->hwnd, top, w, c)) {
            QPoint origin = dc->wholeWindow ? w.topLeft() : c.topLeft();
            // Moves the visible region from surface to DC coordinates, where the clip lives.
            QRegion vis = VisibleRegion(dc->hwnd, dc->wholeWindow).translated(-origin);
            // The offset is zero for a client DC; for a whole-window DC it is the distance from
            // the window corner to the client corner.
            if (dc->paintRegion) vis &= dc->paintRegion->translated(c.topLeft() - origin);
            area &= vis;
        }
    }
    if (area.isEmpty()) {
        *lprect = RECT{0, 0, 0, 0};
        return NULLREGION;
    }
    QRect b = area.boundingRect();
    // Adds 1 to get exclusive edges before mapping. The corners are sorted afterwards because an
    // upward y axis swaps top and bottom.
    QPoint a = ToLogical(dc->s, b.left(), b.top()), z = ToLogical(dc->s, b.right() + 1, b.bottom() + 1);
    *lprect = RECT{std::min(a.x(), z.x()), std::min(a.y(), z.y()), std::max(a.x(), z.x()), std::max(a.y(), z.y())};
    return area.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

WIN32_API BOOL WINAPI PtVisible(HDC hdc, int x, int y) {
    DC_OR(hdc, FALSE);
    QPoint p = ToDevice(dc->s, x, y);
    // Tests the clip or the device bounds alone; unlike GetClipBox it doesn't consult the window's
    // visible region.
    return CurrentClip(*dc).contains(p);
}
