// GDI objects: the handle table, stock objects, pens, brushes, palettes, regions, selection into
// device contexts, and the display model with its system palette.
#include "gdi.h"

#include <win32/winerror.h>
#include <win32x/machine.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <unordered_map>

namespace win32::gdi {
namespace {

// Maps numeric handles to reference-counted objects and implements the calls that create, query,
// select and delete them. A creating call fills an object and passes it to AddObject; later calls
// turn the handle back into a shared pointer, which keeps the object alive even if the handle is
// removed meanwhile. Selection stores handles in the device context and, for bitmaps, a count that
// DeleteObject checks. The display settings are read on first use and dropped when the machine
// root changes, under a lock of their own.
struct Table {
    std::mutex lock;
    std::unordered_map<uintptr_t, std::shared_ptr<Object>> objects;
    uintptr_t next = 0x10000;
};

// The table is allocated once and never freed, so lookups still work while other static objects
// are being destroyed at exit.
Table& table() {
    static Table* t = new Table;
    return *t;
}

// Guards g_display. An empty value means the settings must be read again at the next use.
std::mutex g_displayLock;
std::optional<Display> g_display;

// Falls back to `def` when the setting is missing or does not begin with a number. Text after the
// number is ignored, so "800x" gives 800.
int IntSetting(const char* key, int def) {
    std::string v = win32::detail::MachineSetting("Display", key, "");
    if (v.empty()) return def;
    char* end = nullptr;
    long n = std::strtol(v.c_str(), &end, 10);
    return end && end != v.c_str() ? int(n) : def;
}

}  // namespace

// Returns a copy, so a caller's values stay consistent even if the settings are dropped meanwhile.
Display DisplayModel() {
    std::lock_guard<std::mutex> g(g_displayLock);
    if (!g_display) {
        static bool subscribed = false;
        // Subscribes once per process; the flag is covered by the display lock. The callback takes
        // that same non-recursive lock, so it must not be run from inside this registration call.
        if (!subscribed) {
            subscribed = true;
            win32::detail::OnMachineRootChanged([] {
                std::lock_guard<std::mutex> g2(g_displayLock);
                g_display.reset();
            });
        }
        Display d;
        int bpp = IntSetting("BitsPerPixel", 32);
        // A depth outside this list is ignored and the default of Display stays.
        if (bpp == 8 || bpp == 15 || bpp == 16 || bpp == 24 || bpp == 32) d.bpp = bpp;
        // Sizes and dpi are at least 1, so code dividing by them never meets zero.
        d.width = std::max(1, IntSetting("Width", 1024));
        d.height = std::max(1, IntSetting("Height", 768));
        d.dpi = std::max(1, IntSetting("Dpi", 96));
        g_display = d;
    }
    return *g_display;
}

// Depths without a case here, 1 and 8 among them, are stored as 32-bit pixels; the logical depth
// has to be kept beside the image, as MakeBitmap does.
QImage::Format StorageFormat(int bpp) {
    switch (bpp) {
    case 24: return QImage::Format_BGR888;
    case 16: return QImage::Format_RGB16;
    case 15: return QImage::Format_RGB555;
    default: return QImage::Format_RGB32;
    }
}

// The 20 static colours at 0-9 and 246-255, a 6x6x6 colour cube from 10, and a grey ramp after it.
const std::vector<PALETTEENTRY>& SystemPalette() {
    static const std::vector<PALETTEENTRY> pal = [] {
        std::vector<PALETTEENTRY> p(256);
        const BYTE low[10][3] = {{0, 0, 0},     {128, 0, 0},   {0, 128, 0},   {128, 128, 0},   {0, 0, 128},
                                 {128, 0, 128}, {0, 128, 128}, {192, 192, 192}, {192, 220, 192}, {166, 202, 240}};
        const BYTE high[10][3] = {{255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0}, {0, 255, 0},
                                  {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255}, {255, 255, 255}};
        for (int i = 0; i < 10; ++i) {
            p[i] = {low[i][0], low[i][1], low[i][2], 0};
            p[246 + i] = {high[i][0], high[i][1], high[i][2], 0};
        }
        // Blue varies fastest, so a cube colour sits at 10 + 36r + 6g + b: pure red (r = 5) is at
        // 190. The cube fills 10 to 225.
        int n = 10;
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    p[n++] = {BYTE(r * 51), BYTE(g * 51), BYTE(b * 51), 0};
        // Fills the remaining 20 entries, 226 to 245, with greys from 8 to 236 in steps of 12.
        for (int i = 0; n < 246; ++i, ++n) {
            BYTE v = BYTE(8 + i * 12);
            p[n] = {v, v, v, 0};
        }
        return p;
    }();
    return pal;
}

// Linear search for the smallest squared RGB distance. On a tie the lowest index wins, because the
// comparison is strict. An empty palette gives 0, which is then not a valid index.
int NearestPaletteIndex(const std::vector<PALETTEENTRY>& pal, COLORREF c) {
    int best = 0, bestD = 1 << 30;
    for (size_t i = 0; i < pal.size(); ++i) {
        int dr = int(pal[i].peRed) - GetRValue(c), dg = int(pal[i].peGreen) - GetGValue(c),
            db = int(pal[i].peBlue) - GetBValue(c);
        int d = dr * dr + dg * dg + db * db;
        if (d < bestD) {
            bestD = d;
            best = int(i);
        }
    }
    return best;
}

HGDIOBJ AddObject(std::shared_ptr<Object> object) {
    Table& t = table();
    std::lock_guard<std::mutex> g(t.lock);
    uintptr_t h = t.next;
    // Handle values only go up and are not reused after a removal, so a stale handle finds nothing
    // rather than a newer object. Starting at 0x10000 keeps them apart from null and small
    // integers.
    t.next += 4;
    t.objects.emplace(h, std::move(object));
    return reinterpret_cast<HGDIOBJ>(h);
}

// Gives null for an unknown handle. The lock covers the lookup alone, not later use of the object,
// whose own state needs its own protection.
std::shared_ptr<Object> FindObject(HGDIOBJ h) {
    Table& t = table();
    std::lock_guard<std::mutex> g(t.lock);
    auto it = t.objects.find(reinterpret_cast<uintptr_t>(h));
    return it == t.objects.end() ? nullptr : it->second;
}

std::shared_ptr<DC> FindDC(HDC h) { return Find<DC>(h, Kind::DC); }

std::shared_ptr<Bitmap> MakeBitmap(int width, int height, int bpp) {
    auto b = std::make_shared<Bitmap>();
    b->width = width;
    b->height = height;
    b->bpp = bpp;
    // The image is at least 1x1 so that it can be allocated and painted on, while `width` and
    // `height` keep the requested values. Code that copies the image must crop to those, as
    // CreatePatternBrush does.
    b->image = QImage(std::max(width, 1), std::max(height, 1), StorageFormat(bpp));
    if (bpp == 1)
        b->image.fill(0xFF000000u);
    else
        b->image.fill(Qt::black);
    return b;
}

// Drops the table's reference only. An object still held elsewhere, such as a bitmap in a device
// context, lives on without a handle.
bool RemoveObject(HGDIOBJ h) {
    Table& t = table();
    std::lock_guard<std::mutex> g(t.lock);
    return t.objects.erase(reinterpret_cast<uintptr_t>(h)) != 0;
}

namespace {

HGDIOBJ MakeStock(int i) {
    std::shared_ptr<Object> o;
    switch (i) {
    case WHITE_BRUSH: case LTGRAY_BRUSH: case GRAY_BRUSH: case DKGRAY_BRUSH: case BLACK_BRUSH: case NULL_BRUSH:
    case DC_BRUSH: {
        auto b = std::make_shared<Brush>();
        // Indexed directly by the stock number: WHITE_BRUSH to BLACK_BRUSH are 0 to 4. NULL_BRUSH
        // and DC_BRUSH lie beyond the array, so they must be handled before it is read.
        static const COLORREF c[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0};
        if (i == NULL_BRUSH) b->style = BS_NULL;
        else if (i == DC_BRUSH) b->color = 0xFFFFFF;
        else b->color = c[i];
        o = b;
        break;
    }
    case WHITE_PEN: case BLACK_PEN: case NULL_PEN: case DC_PEN: {
        auto p = std::make_shared<Pen>();
        // Black, null and DC pens all start with colour 0; the null pen differs by its style.
        p->color = i == WHITE_PEN ? 0xFFFFFF : 0;
        if (i == NULL_PEN) p->style = PS_NULL;
        o = p;
        break;
    }
    case OEM_FIXED_FONT: case ANSI_FIXED_FONT: case ANSI_VAR_FONT: case SYSTEM_FONT: case DEVICE_DEFAULT_FONT:
    case SYSTEM_FIXED_FONT: case DEFAULT_GUI_FONT: {
        auto f = std::make_shared<Font>();
        bool fixed = i == OEM_FIXED_FONT || i == ANSI_FIXED_FONT || i == SYSTEM_FIXED_FONT;
        // A negative lfHeight asks for a character height, a positive one for a cell height
        // including internal leading.
        f->lf.lfHeight = i == DEFAULT_GUI_FONT || i == ANSI_VAR_FONT ? -11 : 16;
        f->lf.lfWeight = i == SYSTEM_FONT || i == DEVICE_DEFAULT_FONT || i == SYSTEM_FIXED_FONT ? FW_BOLD : FW_NORMAL;
        f->lf.lfCharSet = i == OEM_FIXED_FONT ? OEM_CHARSET : DEFAULT_CHARSET;
        f->lf.lfPitchAndFamily = fixed ? FIXED_PITCH | FF_MODERN : VARIABLE_PITCH | FF_SWISS;
        std::strcpy(f->lf.lfFaceName, fixed ? "" : (i == DEFAULT_GUI_FONT || i == ANSI_VAR_FONT) ? "MS Sans Serif" : "System");
        o = f;
        break;
    }
    case DEFAULT_PALETTE: {
        auto p = std::make_shared<Palette>();
        const auto& sys = SystemPalette();
        // Takes the 20 static colours from both ends of the system palette, so entry 10 here is
        // system entry 246.
        for (int k = 0; k < 10; ++k) p->entries.push_back(sys[k]);
        for (int k = 246; k < 256; ++k) p->entries.push_back(sys[k]);
        o = p;
        break;
    }
    default:
        return nullptr;
    }
    // Marked before the object enters the table, so no caller can find it while it still looks
    // deletable.
    o->stock = true;
    return AddObject(o);
}

}  // namespace

// The 1x1 monochrome bitmap every new memory DC holds.
HGDIOBJ StockBitmap() {
    // Created on the first call and shared by all users. Its stock mark keeps DeleteObject from
    // removing it and lets SelectObject put it into several device contexts at once.
    static HGDIOBJ h = [] {
        auto b = MakeBitmap(1, 1, 1);
        b->stock = true;
        return AddObject(b);
    }();
    return h;
}

}  // namespace win32::gdi

using namespace win32::gdi;

// Creates each object on first request and returns the same handle from then on. The lock is held
// across MakeStock, so two threads cannot create the same object twice. A number without a stock
// object, such as 9, gives null.
WIN32_API HGDIOBJ WINAPI GetStockObject(int i) {
    static std::mutex lock;
    static HGDIOBJ stock[20] = {};
    if (i < 0 || i >= 20) return nullptr;
    std::lock_guard<std::mutex> g(lock);
    if (!stock[i]) stock[i] = MakeStock(i);
    return stock[i];
}

WIN32_API HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color) {
    // Leaves just the line style; the end cap, join and type bits are dropped.
    int style = iStyle & PS_STYLE_MASK;
    if (style > PS_INSIDEFRAME) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto p = std::make_shared<Pen>();
    p->style = style;
    // A width of 0 or less becomes 1, the thinnest line.
    p->width = cWidth < 1 ? 1 : cWidth;
    // Styled lines are one pixel wide; a wider styled pen draws solid, as on the display.
    if (p->width > 1 && style >= PS_DASH && style <= PS_DASHDOTDOT) p->style = PS_SOLID;
    p->color = color;
    return static_cast<HPEN>(AddObject(p));
}

WIN32_API HPEN WINAPI CreatePenIndirect(const LOGPEN* plpen) {
    if (!plpen) return nullptr;
    // Just the x part of lopnWidth is used; a pen has a single width.
    return CreatePen(int(plpen->lopnStyle), plpen->lopnWidth.x, plpen->lopnColor);
}

WIN32_API HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
    auto b = std::make_shared<Brush>();
    b->color = color;
    return static_cast<HBRUSH>(AddObject(b));
}

WIN32_API HBRUSH WINAPI CreateHatchBrush(int iHatch, COLORREF color) {
    if (iHatch < HS_HORIZONTAL || iHatch > HS_DIAGCROSS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto b = std::make_shared<Brush>();
    b->style = BS_HATCHED;
    b->hatch = iHatch;
    b->color = color;
    return static_cast<HBRUSH>(AddObject(b));
}

// The brush gets its own copy of the pixels, so the bitmap can be redrawn or deleted afterwards
// without changing the brush.
WIN32_API HBRUSH WINAPI CreatePatternBrush(HBITMAP hbm) {
    auto bm = Find<Bitmap>(hbm, Kind::Bitmap);
    if (!bm) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    auto b = std::make_shared<Brush>();
    b->style = BS_PATTERN;
    // Held until the copy is finished, so that code taking the same lock cannot change the pixels
    // halfway.
    std::lock_guard<std::recursive_mutex> g(bm->lock);
    if (bm->dib) {
        b->pattern = DibImageCopy(*bm);
    } else {
        b->pattern = bm->image.copy(0, 0, bm->width, bm->height).convertToFormat(QImage::Format_RGB32);
    }
    // Recorded separately because the 32-bit pattern no longer shows that its source was
    // monochrome.
    b->monoPattern = bm->bpp == 1;
    return static_cast<HBRUSH>(AddObject(b));
}

WIN32_API HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* plbrush) {
    if (!plbrush) return nullptr;
    switch (plbrush->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(plbrush->lbColor);
    // Returns the shared stock handle and creates nothing; deleting it later succeeds without
    // effect.
    case BS_NULL: return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    case BS_HATCHED: return CreateHatchBrush(int(plbrush->lbHatch), plbrush->lbColor);
    // The meaning of lbHatch depends on the style: a hatch number above, a bitmap handle here.
    case BS_PATTERN: return CreatePatternBrush(reinterpret_cast<HBITMAP>(plbrush->lbHatch));
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
    }
}

WIN32_API HPALETTE WINAPI CreatePalette(const LOGPALETTE* plpal) {
    if (!plpal || plpal->palNumEntries == 0 || plpal->palVersion != 0x300) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto p = std::make_shared<Palette>();
    // The entries follow the header in memory, so the caller's block must really hold
    // palNumEntries of them.
    p->entries.assign(plpal->palPalEntry, plpal->palPalEntry + plpal->palNumEntries);
    return static_cast<HPALETTE>(AddObject(p));
}

// Without a buffer it returns the total count. Otherwise it copies what exists: asking for 10
// entries from 250 of a 256-entry palette copies 6, and a start beyond the end copies none.
WIN32_API UINT WINAPI GetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, LPPALETTEENTRY pPalEntries) {
    auto p = Find<Palette>(hpal, Kind::Palette);
    if (!p) return 0;
    if (!pPalEntries) return UINT(p->entries.size());
    UINT n = 0;
    for (UINT i = iStart; i < p->entries.size() && n < cEntries; ++i) pPalEntries[n++] = p->entries[i];
    return n;
}

WIN32_API UINT WINAPI SetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, const PALETTEENTRY* pPalEntries) {
    auto p = Find<Palette>(hpal, Kind::Palette);
    // Stock palettes are shared by the whole process, so they are refused with 0.
    if (!p || p->stock || !pPalEntries) return 0;
    UINT n = 0;
    for (UINT i = iStart; i < p->entries.size() && n < cEntries; ++i) p->entries[i] = pPalEntries[n++];
    return n;
}

// The device context is not looked at: there is one system palette for all of them.
WIN32_API UINT WINAPI GetSystemPaletteEntries(HDC hdc, UINT iStart, UINT cEntries, LPPALETTEENTRY pPalEntries) {
    const auto& pal = SystemPalette();
    if (!pPalEntries) return UINT(pal.size());
    UINT n = 0;
    for (UINT i = iStart; i < pal.size() && n < cEntries; ++i) pPalEntries[n++] = pal[i];
    return n;
}

WIN32_API UINT WINAPI GetNearestPaletteIndex(HPALETTE h, COLORREF color) {
    auto p = Find<Palette>(h, Kind::Palette);
    if (!p) return CLR_INVALID;
    return UINT(NearestPaletteIndex(p->entries, color));
}

WIN32_API HRGN WINAPI CreateRectRgn(int x1, int y1, int x2, int y2) {
    auto r = std::make_shared<Region>();
    // QRect built from two points includes its second corner, hence the -1: (0, 0, 10, 10) covers
    // pixels 0 to 9. The corners may come in either order, and equal coordinates give an empty
    // region.
    r->rgn = QRegion(QRect(QPoint(std::min(x1, x2), std::min(y1, y2)), QPoint(std::max(x1, x2) - 1, std::max(y1, y2) - 1)));
    return static_cast<HRGN>(AddObject(r));
}

WIN32_API HRGN WINAPI CreateRectRgnIndirect(const RECT* lprect) {
    if (!lprect) return nullptr;
    return CreateRectRgn(lprect->left, lprect->top, lprect->right, lprect->bottom);
}

static int RegionKind(const QRegion& r) {
    if (r.isEmpty()) return NULLREGION;
    return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

WIN32_API int WINAPI CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode) {
    auto d = Find<Region>(hrgnDst, Kind::Region);
    auto a = Find<Region>(hrgnSrc1, Kind::Region);
    auto b = Find<Region>(hrgnSrc2, Kind::Region);
    // The destination must already exist as a region. The second source may be missing only for
    // RGN_COPY.
    if (!d || !a || (iMode != RGN_COPY && !b)) return ERROR;
    QRegion r;
    switch (iMode) {
    case RGN_AND: r = a->rgn & b->rgn; break;
    case RGN_OR: r = a->rgn | b->rgn; break;
    case RGN_XOR: r = a->rgn ^ b->rgn; break;
    case RGN_DIFF: r = a->rgn - b->rgn; break;
    case RGN_COPY: r = a->rgn; break;
    default: return ERROR;
    }
    // Stored after the result is complete, so the destination may also be a source, and an unknown
    // mode leaves it unchanged.
    d->rgn = r;
    return RegionKind(r);
}

WIN32_API int WINAPI GetRgnBox(HRGN hrgn, LPRECT lprc) {
    auto r = Find<Region>(hrgn, Kind::Region);
    if (!r || !lprc) return ERROR;
    // QRect's right and bottom are the last pixels inside, so 1 is added to get the exclusive
    // edges of a RECT: pixels 0 to 9 give 10.
    QRect b = r->rgn.boundingRect();
    *lprc = r->rgn.isEmpty() ? RECT{0, 0, 0, 0} : RECT{b.left(), b.top(), b.right() + 1, b.bottom() + 1};
    return RegionKind(r->rgn);
}

WIN32_API BOOL WINAPI PtInRegion(HRGN hrgn, int x, int y) {
    auto r = Find<Region>(hrgn, Kind::Region);
    return r && r->rgn.contains(QPoint(x, y));
}

WIN32_API int WINAPI OffsetRgn(HRGN hrgn, int x, int y) {
    auto r = Find<Region>(hrgn, Kind::Region);
    if (!r) return ERROR;
    r->rgn.translate(x, y);
    return RegionKind(r->rgn);
}

WIN32_API DWORD WINAPI GetObjectType(HGDIOBJ h) {
    auto o = FindObject(h);
    if (!o) return 0;
    switch (o->kind) {
    case Kind::Pen: return OBJ_PEN;
    case Kind::Brush: return OBJ_BRUSH;
    case Kind::Font: return OBJ_FONT;
    case Kind::Bitmap: return OBJ_BITMAP;
    case Kind::Palette: return OBJ_PAL;
    case Kind::Region: return OBJ_REGION;
    case Kind::DC: return static_cast<DC&>(*o).type == DC::Memory ? OBJ_MEMDC : OBJ_DC;
    }
    return 0;
}

// Bytes a row of a device-dependent bitmap: padded to 16 bits.
static LONG DdbWidthBytes(int width, int bpp) {
    // 15-bit pixels occupy 16 bits. Example: 3 pixels of 24 bits are 72 bits, which rounds up to 5
    // words, so 10 bytes.
    int bits = bpp == 15 ? 16 : bpp;
    return LONG(((width * bits + 15) / 16) * 2);
}

WIN32_API int WINAPI GetObjectA(HANDLE h, int c, LPVOID pv) {
    auto o = FindObject(h);
    if (!o) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    // Common ending of the cases below: without a buffer it returns the size needed, otherwise it
    // copies at most `c` bytes and returns how many. A short buffer gets a truncated structure,
    // and a size of 0 or less gets nothing.
    auto put = [&](const void* src, int size) {
        if (!pv) return size;
        int n = std::min(c, size);
        if (n <= 0) return 0;
        std::memcpy(pv, src, size_t(n));
        return n;
    };
    switch (o->kind) {
    case Kind::Pen: {
        auto& p = static_cast<Pen&>(*o);
        LOGPEN lp{UINT(p.style), {p.width, 0}, p.color};
        return put(&lp, sizeof lp);
    }
    case Kind::Brush: {
        auto& b = static_cast<Brush&>(*o);
        LOGBRUSH lb{UINT(b.style), b.color, ULONG_PTR(b.hatch)};
        return put(&lb, sizeof lb);
    }
    case Kind::Font: return put(&static_cast<Font&>(*o).lf, sizeof(LOGFONTA));
    case Kind::Palette: {
        // A palette reports just its number of entries; GetPaletteEntries delivers the colours.
        WORD n = WORD(static_cast<Palette&>(*o).entries.size());
        return put(&n, sizeof n);
    }
    case Kind::Bitmap: {
        auto& b = static_cast<Bitmap&>(*o);
        DIBSECTION ds{};
        ds.dsBm.bmType = 0;
        ds.dsBm.bmWidth = b.width;
        ds.dsBm.bmHeight = b.height;
        ds.dsBm.bmPlanes = 1;
        ds.dsBm.bmBitsPixel = WORD(b.bpp == 15 ? 16 : b.bpp);
        if (b.dib) {
            ds.dsBm.bmWidthBytes = b.dibStride;
            ds.dsBm.bmBits = b.dibBits;
            ds.dsBmih = b.header;
            std::memcpy(ds.dsBitfields, b.masks, sizeof ds.dsBitfields);
            // The full DIBSECTION goes to a caller with room for it or one asking for the size.
            // With a smaller buffer control falls through to the BITMAP part, which already
            // carries the stride and the pixel pointer.
            if (c >= int(sizeof(DIBSECTION)) || !pv) return put(&ds, sizeof ds);
        } else {
            ds.dsBm.bmWidthBytes = DdbWidthBytes(b.width, b.bpp);
        }
        return put(&ds.dsBm, sizeof(BITMAP));
    }
    default:
        return 0;
    }
}

WIN32_API BOOL WINAPI DeleteObject(HGDIOBJ ho) {
    auto o = FindObject(ho);
    // Device contexts share the table but are not deleted through this call.
    if (!o || o->kind == Kind::DC) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Success without removal, so programs that delete stock objects do no harm to other users.
    if (o->stock) return TRUE;
    // A bitmap selected into a DC stays until it is selected out; other objects may go while
    // selected, the DC keeps what it drew with until the next selection.
    if (o->kind == Kind::Bitmap) {
        auto& b = static_cast<Bitmap&>(*o);
        std::lock_guard<std::recursive_mutex> g(b.lock);
        if (b.selectedIn > 0) return FALSE;
    }
    return RemoveObject(ho) ? TRUE : FALSE;
}

// Returns the handle selected before, which the caller needs to restore the state later. Palettes
// are refused here and go through SelectPalette.
WIN32_API HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) {
    auto dc = FindDC(hdc);
    auto o = FindObject(h);
    if (!dc || !o) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    DCLock lock(dc);
    HGDIOBJ old = nullptr;
    switch (o->kind) {
    case Kind::Pen: old = dc->s.pen; dc->s.pen = h; break;
    case Kind::Brush: old = dc->s.brush; dc->s.brush = h; break;
    case Kind::Font: old = dc->s.font; dc->s.font = h; break;
    case Kind::Region: {
        // For a region the result is the region kind returned by SelectClipRgn, cast to a handle,
        // not a previous object.
        return reinterpret_cast<HGDIOBJ>(intptr_t(SelectClipRgn(hdc, static_cast<HRGN>(h))));
    }
    case Kind::Bitmap: {
        if (dc->type != DC::Memory) return nullptr;
        auto b = std::static_pointer_cast<Bitmap>(o);
        {
            std::lock_guard<std::recursive_mutex> g(b->lock);
            // A bitmap lives in one DC at a time; its depth must suit the DC (mono or the display's).
            if (!b->stock && b->selectedIn > 0 && dc->bitmap != b) return nullptr;
            // selectedIn counts the device contexts holding the bitmap. Selecting the same bitmap
            // again must not raise it, or the count would never return to 0 and DeleteObject would
            // keep refusing.
            b->selectedIn += dc->bitmap == b ? 0 : 1;
        }
        if (dc->bitmap && dc->bitmap != b) {
            std::lock_guard<std::recursive_mutex> g(dc->bitmap->lock);
            dc->bitmap->selectedIn--;
        }
        old = dc->s.bitmap;
        dc->s.bitmap = h;
        // The handle is for callers; this shared pointer keeps the pixels alive while they are
        // selected.
        dc->bitmap = b;
        break;
    }
    default:
        return nullptr;
    }
    return old;
}

WIN32_API HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type) {
    auto dc = FindDC(hdc);
    if (!dc) return nullptr;
    DCLock lock(dc);
    switch (type) {
    case OBJ_PEN: return dc->s.pen;
    case OBJ_BRUSH: return dc->s.brush;
    case OBJ_FONT: return dc->s.font;
    case OBJ_BITMAP: return dc->s.bitmap;
    case OBJ_PAL: return dc->s.palette;
    default: return nullptr;
    }
}

WIN32_API HPALETTE WINAPI SelectPalette(HDC hdc, HPALETTE hPal, BOOL bForceBkgd) {
    auto dc = FindDC(hdc);
    // A handle that is not a palette leaves the current selection as it was. bForceBkgd has no
    // effect.
    if (!dc || !Find<Palette>(hPal, Kind::Palette)) return nullptr;
    DCLock lock(dc);
    HGDIOBJ old = dc->s.palette;
    dc->s.palette = hPal;
    return static_cast<HPALETTE>(old);
}

// The display's palette is fixed: a logical palette maps onto it, nothing changes.
WIN32_API UINT WINAPI RealizePalette(HDC hdc) {
    auto dc = FindDC(hdc);
    if (!dc) return GDI_ERROR;
    // Zero is the number of entries remapped, not a failure; a bad device context gives GDI_ERROR.
    return 0;
}
