// Pictures of a module's resources: bitmaps as display bitmaps, icons and cursors as display
// bitmaps whose transparent pixels show the button face. A null instance is the program, except for
// the standard icons (IDI_) that the layer draws itself.
#include <win32/libloaderapi.h>
#include <win32/resapi.h>
#include <win32/wingdi.h>
#include <win32/winuser.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

uint16_t Le16(const BYTE* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// The bytes of one resource, or false.
bool ResourceBytes(HINSTANCE instance, LPCSTR name, LPCSTR type, const BYTE*& data, size_t& size)
{
    HRSRC res = FindResourceA(instance, name, type);
    if (!res)
        return false;
    data = static_cast<const BYTE*>(LockResource(LoadResource(instance, res)));
    size = SizeofResource(instance, res);
    return data != nullptr;
}

// Where the pixels of a packed DIB start: after its header and colour table; 0 when the header does
// not fit the bytes.
size_t PixelOffset(const BYTE* dib, size_t size)
{
    if (size < sizeof(BITMAPINFOHEADER))
        return 0;
    auto* h = reinterpret_cast<const BITMAPINFOHEADER*>(dib);
    if (h->biSize < sizeof(BITMAPINFOHEADER) || h->biSize > size || h->biWidth <= 0 || h->biHeight == 0 ||
        h->biWidth > 32768 || h->biHeight > 32768 || h->biHeight < -32768)
        return 0;
    size_t colors = h->biClrUsed;
    if (!colors && h->biBitCount <= 8)
        colors = size_t(1) << h->biBitCount;
    if (colors > 256)
        return 0;
    size_t offset = h->biSize + colors * 4;
    if (h->biCompression == BI_BITFIELDS && h->biSize == sizeof(BITMAPINFOHEADER))
        offset += 12;
    return offset <= size ? offset : 0;
}

size_t RowBytes(LONG width, WORD bits)
{
    return ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
}

// A display bitmap of a packed DIB (its height as given).
HBITMAP DisplayBitmap(const BYTE* dib, size_t size, LONG height)
{
    size_t offset = PixelOffset(dib, size);
    if (!offset)
        return nullptr;
    std::vector<BYTE> header(dib, dib + offset);
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(header.data());
    LONG rows = height < 0 ? -height : height;
    if (h->biCompression == BI_RGB && RowBytes(h->biWidth, h->biBitCount) * static_cast<size_t>(rows) > size - offset)
        return nullptr;
    h->biHeight = height;
    h->biSizeImage = 0;
    HDC screen = GetDC(nullptr);
    HBITMAP bm =
        CreateDIBitmap(screen, h, CBM_INIT, dib + offset, reinterpret_cast<const BITMAPINFO*>(h), DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    return bm;
}

// An icon or cursor image (a DIB of twice the height: colours, then the 1-bit mask) as a display
// bitmap: the masked pixels, and with 32 bits the transparent ones, in the button face colour.
HICON ImageBitmap(const BYTE* image, size_t size)
{
    size_t offset = PixelOffset(image, size);
    if (!offset)
        return nullptr;
    auto* h = reinterpret_cast<const BITMAPINFOHEADER*>(image);
    LONG w = h->biWidth, rows = (h->biHeight < 0 ? -h->biHeight : h->biHeight) / 2;
    if (rows <= 0 || h->biCompression != BI_RGB)
        return nullptr;
    size_t colorBytes = RowBytes(w, h->biBitCount) * static_cast<size_t>(rows);
    size_t maskRow = RowBytes(w, 1);
    if (colorBytes > size - offset)
        return nullptr;
    const BYTE* mask =
        size - offset - colorBytes >= maskRow * static_cast<size_t>(rows) ? image + offset + colorBytes : nullptr;
    HBITMAP colors = DisplayBitmap(image, size, rows);
    if (!colors)
        return nullptr;
    // The pixels as 32-bit bottom-up rows, mixed with the face colour, written back.
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = rows;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    std::vector<uint32_t> px(static_cast<size_t>(w) * rows);
    HDC screen = GetDC(nullptr);
    GetDIBits(screen, colors, 0, rows, px.data(), &bi, DIB_RGB_COLORS);
    COLORREF face = GetSysColor(COLOR_3DFACE);
    const uint32_t fr = GetRValue(face), fg = GetGValue(face), fb = GetBValue(face);
    const bool alpha = h->biBitCount == 32;
    const BYTE* src32 = image + offset;
    for (LONG y = 0; y < rows; ++y)
        for (LONG x = 0; x < w; ++x) {
            uint32_t& p = px[static_cast<size_t>(y) * w + x];
            bool transparent = mask && (mask[y * maskRow + x / 8] & (0x80 >> (x % 8)));
            uint32_t a = 255;
            if (alpha)
                a = src32[(static_cast<size_t>(y) * w + x) * 4 + 3];
            if (transparent && !(alpha && a))
                a = 0;
            uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            r = (r * a + fr * (255 - a) + 127) / 255;
            g = (g * a + fg * (255 - a) + 127) / 255;
            b = (b * a + fb * (255 - a) + 127) / 255;
            p = (r << 16) | (g << 8) | b;
        }
    SetDIBits(screen, colors, 0, rows, px.data(), &bi, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    return reinterpret_cast<HICON>(colors);
}

// The image of a group that suits the display best: the system's icon size, then most colours.
HICON LoadGroupImage(HINSTANCE instance, LPCSTR name, bool cursor)
{
    const BYTE* group = nullptr;
    size_t size = 0;
    if (!ResourceBytes(instance, name, cursor ? RT_GROUP_CURSOR : RT_GROUP_ICON, group, size) || size < 6)
        return nullptr;
    uint32_t count = Le16(group + 4);
    if (6 + 14 * static_cast<size_t>(count) > size || !count)
        return nullptr;
    const int want = GetSystemMetrics(cursor ? SM_CXCURSOR : SM_CXICON);
    int best = -1, bestScore = -1;
    for (uint32_t i = 0; i < count; ++i) {
        const BYTE* e = group + 6 + 14 * i;
        int width = cursor ? Le16(e) : (e[0] ? e[0] : 256);
        int bits = Le16(e + 6);
        int score = (width == want ? 100000 : 0) + bits * 300 + std::min(width, 256);
        if (score > bestScore) {
            bestScore = score;
            best = static_cast<int>(i);
        }
    }
    WORD id = Le16(group + 6 + 14 * best + 12);
    const BYTE* image = nullptr;
    size_t imageSize = 0;
    if (!ResourceBytes(instance, MAKEINTRESOURCE(id), cursor ? RT_CURSOR : RT_ICON, image, imageSize))
        return nullptr;
    if (cursor) {
        if (imageSize < 4)
            return nullptr;
        image += 4;  // the hot spot
        imageSize -= 4;
    }
    return ImageBitmap(image, imageSize);
}

// The layer's standard icons: a framed square in a colour of each kind, made once.
HICON StandardIcon(int id)
{
    static std::mutex lock;
    static auto* icons = new std::unordered_map<int, HICON>;
    std::lock_guard<std::mutex> guard(lock);
    auto it = icons->find(id);
    if (it != icons->end())
        return it->second;
    COLORREF fill;
    switch (id) {
    case 32512: fill = RGB(255, 255, 255); break;  // application
    case 32513: fill = RGB(255, 0, 0); break;  // hand
    case 32514: fill = RGB(0, 0, 255); break;  // question
    case 32515: fill = RGB(255, 255, 0); break;  // exclamation
    case 32516: fill = RGB(0, 0, 255); break;  // asterisk
    case 32517: fill = RGB(0, 128, 128); break;  // logo
    default: return nullptr;
    }
    const int n = GetSystemMetrics(SM_CXICON);
    HDC screen = GetDC(nullptr);
    HBITMAP bm = CreateCompatibleBitmap(screen, n, n);
    HDC mem = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(mem, bm);
    RECT all{0, 0, n, n}, inside{2, 2, n - 2, n - 2};
    FillRect(mem, &all, GetSysColorBrush(COLOR_3DFACE));
    HBRUSH frame = CreateSolidBrush(RGB(0, 0, 0));
    HBRUSH brush = CreateSolidBrush(fill);
    FillRect(mem, &inside, frame);
    InflateRect(&inside, -2, -2);
    FillRect(mem, &inside, brush);
    DeleteObject(frame);
    DeleteObject(brush);
    SelectObject(mem, old);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    (*icons)[id] = reinterpret_cast<HICON>(bm);
    return reinterpret_cast<HICON>(bm);
}

bool IsStandardIcon(HICON icon)
{
    for (int id = 32512; id <= 32517; ++id)
        if (icon && StandardIcon(id) == icon)
            return true;
    return false;
}

}  // namespace

WIN32_API HBITMAP WINAPI LoadBitmapA(HINSTANCE hInstance, LPCSTR lpBitmapName)
{
    const BYTE* dib = nullptr;
    size_t size = 0;
    if (!ResourceBytes(hInstance, lpBitmapName, RT_BITMAP, dib, size))
        return nullptr;
    HBITMAP bm = DisplayBitmap(dib, size, reinterpret_cast<const BITMAPINFOHEADER*>(dib)->biHeight);
    if (!bm)
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return bm;
}

WIN32_API HICON WINAPI LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName)
{
    if (!hInstance && IS_INTRESOURCE(lpIconName))
        if (HICON icon = StandardIcon(static_cast<int>(reinterpret_cast<uintptr_t>(lpIconName))))
            return icon;
    return LoadGroupImage(hInstance, lpIconName, false);
}

namespace win32::detail {
// The cursor of a module's resources (LoadCursor with an instance).
HCURSOR LoadModuleCursor(HINSTANCE instance, LPCSTR name)
{
    return LoadGroupImage(instance, name, true);
}
}  // namespace win32::detail

WIN32_API BOOL WINAPI DestroyIcon(HICON hIcon)
{
    if (IsStandardIcon(hIcon))
        return TRUE;  // shared, never freed
    return DeleteObject(reinterpret_cast<HGDIOBJ>(hIcon));
}

WIN32_API BOOL WINAPI DestroyCursor(HCURSOR hCursor)
{
    if (!hCursor || IsStandardIcon(hCursor))
        return TRUE;
    // The standard shapes are no GDI objects and stay.
    HGDIOBJ obj = reinterpret_cast<HGDIOBJ>(hCursor);
    return GetObjectType(obj) ? DeleteObject(obj) : TRUE;
}
