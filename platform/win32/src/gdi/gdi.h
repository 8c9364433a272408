// The drawing machinery shared by the sources of this folder: GDI objects behind handles, device
// contexts, the display model and the targets a drawing call writes into.
#pragma once

#include <win32/types.h>
#include <win32/wingdi.h>
#include <win32/winuser.h>

#include <QImage>
#include <QRegion>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace win32::gdi {

// ---- the display model ([Display] of machine.ini) ----

struct Display {
    int bpp = 32;  // 8, 15, 16, 24 or 32
    int width = 1024;
    int height = 768;
    int dpi = 96;
};
// A copy: the model is read again when the machine root changes.
Display DisplayModel();
// The storage format of a surface or bitmap of so many bits a pixel (8 is kept as 32 bits and
// mapped to the system palette on read-back; 1 is kept as 32-bit black and white).
QImage::Format StorageFormat(int bpp);
// The system palette of an 8-bit display: 256 fixed entries.
const std::vector<PALETTEENTRY>& SystemPalette();
int NearestPaletteIndex(const std::vector<PALETTEENTRY>& pal, COLORREF c);

// ---- objects ----

enum class Kind { Pen, Brush, Font, Bitmap, Palette, Region, DC };

struct Object {
    explicit Object(Kind k) : kind(k) {}
    virtual ~Object() = default;
    Kind kind;
    bool stock = false;
};

struct Pen : Object {
    Pen() : Object(Kind::Pen) {}
    int style = PS_SOLID;
    int width = 1;
    COLORREF color = 0;
};

struct Bitmap;

struct Brush : Object {
    Brush() : Object(Kind::Brush) {}
    int style = BS_SOLID;
    COLORREF color = 0;
    int hatch = 0;
    QImage pattern;  // BS_PATTERN: RGB32, mono patterns kept as black and white
    bool monoPattern = false;
};

struct Font : Object {
    Font() : Object(Kind::Font) {}
    LOGFONTA lf{};
};

struct Palette : Object {
    Palette() : Object(Kind::Palette) {}
    std::vector<PALETTEENTRY> entries;
};

struct Region : Object {
    Region() : Object(Kind::Region) {}
    QRegion rgn;
};

// A device-dependent bitmap or a DIB section. A DDB keeps its pixels in `image` (storage format of
// its depth). A DIB section's pixels are the caller's memory (`dibBits`, DIB layout); drawing
// wraps them directly when the layout allows it, else works on a copy written back afterwards.
struct Bitmap : Object {
    Bitmap() : Object(Kind::Bitmap) {}
    std::recursive_mutex lock;
    int width = 0;
    int height = 0;
    int bpp = 32;
    QImage image;
    // DIB sections.
    bool dib = false;
    unsigned char* dibBits = nullptr;
    std::vector<unsigned char> dibStorage;
    BITMAPINFOHEADER header{};
    std::vector<QRgb> colors;
    DWORD masks[3] = {0, 0, 0};
    int dibStride = 0;
    bool bottomUp = true;
    int selectedIn = 0;  // device contexts it is selected into
};

// Handles: a table of objects, each under a number handed out once.
HGDIOBJ AddObject(std::shared_ptr<Object> object);
std::shared_ptr<Object> FindObject(HGDIOBJ h);
bool RemoveObject(HGDIOBJ h);
template <class T>
std::shared_ptr<T> Find(HGDIOBJ h, Kind kind) {
    auto o = FindObject(h);
    return o && o->kind == kind ? std::static_pointer_cast<T>(o) : nullptr;
}
std::shared_ptr<Bitmap> MakeBitmap(int width, int height, int bpp);
// The stock 1x1 monochrome bitmap of a new memory DC.
HGDIOBJ StockBitmap();
// A DIB section's pixels as an RGB32 image (top-down); under the bitmap's lock.
QImage DibImageCopy(Bitmap& bm);

// ---- device contexts ----

struct DCState {
    HGDIOBJ pen = nullptr, brush = nullptr, font = nullptr, bitmap = nullptr, palette = nullptr;
    COLORREF textColor = 0;
    COLORREF bkColor = 0xFFFFFF;
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    int stretchMode = BLACKONWHITE;
    UINT textAlign = TA_LEFT | TA_TOP;
    int mapMode = MM_TEXT;
    POINT wOrg{0, 0}, vOrg{0, 0};
    SIZE wExt{1, 1}, vExt{1, 1};
    POINT brushOrg{0, 0};
    POINT pos{0, 0};
    std::optional<QRegion> clip;  // device coordinates of this DC
};

struct DC : Object {
    DC() : Object(Kind::DC) {}
    enum Type { Screen, Window, Memory } type = Memory;
    std::recursive_mutex lock;
    HWND hwnd = nullptr;     // window DCs: the window
    bool wholeWindow = false; // GetWindowDC: includes the non-client area
    std::optional<QRegion> paintRegion;  // BeginPaint: the update region (client coordinates)
    DCState s;
    std::vector<DCState> saved;
    std::shared_ptr<Bitmap> bitmap;  // memory DCs: the selected bitmap
};

std::shared_ptr<DC> FindDC(HDC h);
// The Qt application that fonts and text layout need (offscreen unless QT_QPA_PLATFORM says
// otherwise), made once when the process has none.
void EnsureGuiApplication();
// A new DC of a window (whole: with its non-client area), or of the screen for a null window.
HDC NewWindowDC(HWND hwnd, bool whole);
// Releases a DC: its bitmap is selected out and the handle goes.
void DropDC(HDC h);

// ---- targets ----

// What one drawing call writes into: an image, the device origin of the DC in it, and the clip in
// image coordinates. `dirty` collects what the call changed (image coordinates).
struct Target {
    QImage* image = nullptr;
    int bpp = 32;
    QPoint origin;
    QRegion clip;
    QRect dirty;
};

// Runs fn with the DC's drawing target locked; false when the DC draws nowhere (the screen DC or
// a window without a surface). The DC's own lock must be held.
bool WithTarget(DC& dc, const std::function<void(Target&)>& fn);
// The same for reading only (no write-back, nothing marked dirty).
bool ReadTarget(DC& dc, const std::function<void(const QImage&, int bpp, QPoint origin, const QRegion& area)>& fn);
// The pixel size of what the DC draws into (its bitmap, its window's client or window rectangle).
QSize DeviceSize(DC& dc);
// The bits a pixel of what the DC draws into.
int DeviceBpp(DC& dc);

// Locks DCs for one call (two for blits, in address order).
struct DCLock {
    explicit DCLock(const std::shared_ptr<DC>& a, const std::shared_ptr<DC>& b = nullptr);
    ~DCLock();
    std::shared_ptr<DC> a, b;
};

// ---- mapping ----

QPoint ToDevice(const DCState& s, int x, int y);
QPoint ToLogical(const DCState& s, int x, int y);
// A logical rectangle in device pixels, normalised (right and bottom exclusive).
QRect ToDevice(const DCState& s, const RECT& r);
// Scale of logical to device units along each axis.
double ScaleX(const DCState& s);
double ScaleY(const DCState& s);

// ---- colours and pixels ----

inline QRgb ToQRgb(COLORREF c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); }
inline COLORREF ToColorRef(QRgb c) { return RGB(qRed(c), qGreen(c), qBlue(c)); }
// A colour as the device of so many bits stores it (PALETTEINDEX and PALETTERGB resolved).
QRgb DeviceColor(COLORREF c, int bpp, DC* dc = nullptr);
// Raw pixel values of an image in storage format (RGB32, BGR888, RGB16, RGB555).
uint32_t NativeOf(QRgb c, QImage::Format f);
QRgb RgbOfNative(uint32_t v, QImage::Format f);
uint32_t ReadNative(const QImage& img, int x, int y);
void WriteNative(QImage& img, int x, int y, uint32_t v);
// The colour a pixel reads back as (GetPixel): 16 and 15 bits give zero low bits, 8 bits the
// system palette entry, 1 bit black or white.
COLORREF ReadBack(const QImage& img, int bpp, int x, int y);
// Applies a binary raster operation to raw values.
uint32_t Rop2(int rop, uint32_t pen, uint32_t dst);

// Writes a coverage image (ARGB32, alpha non-zero where drawn, colour = source colour) into the
// target at offset `at` (target image coordinates) with a binary raster operation.
void CombineCoverage(Target& t, const QImage& coverage, QPoint at, int rop2);

// The brush's colour or pattern as a QBrush for the device (origin in image coordinates).
struct BrushPaint {
    bool null = true;
    bool solid = false;
    QRgb color = 0;
    QImage tile;  // hatch and pattern brushes: one tile in device colours (ARGB32, transparent = not drawn)
    QPoint origin;
};
BrushPaint BrushFor(DC& dc, HBRUSH h, int bpp, QPoint originInImage);
// The colour of a tiled brush at an image position (transparent where a hatch leaves a gap).
QRgb TileAt(const BrushPaint& b, int x, int y);
// Gives the pixels that a coverage image marks the brush's colour or tile (from `at`).
void PaintCoverage(QImage& coverage, QPoint at, const BrushPaint& b);
// Fills a rectangle of the target (image coordinates), clipped, with a raster operation.
void FillTargetRect(Target& t, const QRect& r, const BrushPaint& b, int rop2);
// The ROP2 of a raster operation that reads no source (the same truth table over the brush and
// the destination), or 0 for an operation that reads one or is not a raster operation.
int PatternRop2(DWORD rop);

// ---- window geometry (geometry.cpp) ----

// The non-client thickness of a window from its styles and menu: left, top, right, bottom.
RECT NonClientInsets(DWORD style, DWORD exStyle, bool menu);
// A window's rectangle and client rectangle in the client coordinates of its top-level window.
bool WindowGeometry(HWND hwnd, HWND& top, QRect& window, QRect& client);
// Where a DC of the window may draw, in the client coordinates of its top-level window: inside
// every ancestor's client, less siblings above with WS_CLIPSIBLINGS, less its children when it
// has WS_CLIPCHILDREN.
QRegion VisibleRegion(HWND hwnd, bool wholeWindow);

// ---- system colours ----
COLORREF SysColor(int index);

// The text of a call in the layer's code page (UTF-8); c < 0 means up to the terminating zero.
QString TextOf(LPCSTR s, int c);

}  // namespace win32::gdi
