// Image lists, as far as the tab control's page icons need them: images of one size, copied in
// from bitmaps (a strip of several) or icons (the layer's icons are bitmaps), drawn by index.
#include "common.h"

#include <mutex>
#include <set>
#include <vector>

namespace win32::commctl {

namespace {

// Keeps image lists as heap objects whose address is the handle given out, each owning the bitmaps
// in it. A set of live lists, guarded by one lock, tells a known handle from a stale or foreign
// one before it is dereferenced. Adding and replacing make their pixel copies outside the lock,
// then look the handle up again to store them. Bitmaps taken out of a list are deleted once the
// lock is released. Drawing reads the bitmap and size under the lock and blits after it.
struct ImageList {
    int cx = 0, cy = 0;
    std::vector<HBITMAP> images;
};

// Guards the set and the contents of the lists in it. It is not recursive, so ImageSize, which
// takes it, must not be called while it is held.
std::mutex g_listLock;
std::set<ImageList*>& Lists()
{
    // Allocated once and never freed, so it stays usable while other statics are destroyed at
    // process exit.
    static auto* s = new std::set<ImageList*>;
    return *s;
}

// Call with g_listLock held. The handle is only compared with the live addresses, so null or a
// destroyed list gives null without a read through it.
ImageList* Find(HIMAGELIST h)
{
    auto* l = reinterpret_cast<ImageList*>(h);
    return Lists().count(l) ? l : nullptr;
}

SIZE SizeOf(HBITMAP bitmap)
{
    BITMAP bm{};
    if (!GetObjectA(bitmap, sizeof bm, &bm))
        return SIZE{0, 0};
    return SIZE{bm.bmWidth, bm.bmHeight};
}

// A copy of the part of source at x, cx by cy pixels.
HBITMAP CopyPart(HBITMAP source, int x, int cx, int cy)
{
    HDC screen = GetDC(nullptr);
    HBITMAP out = CreateCompatibleBitmap(screen, cx, cy);
    HDC from = CreateCompatibleDC(screen), to = CreateCompatibleDC(screen);
    HGDIOBJ a = SelectObject(from, source), b = SelectObject(to, out);
    BitBlt(to, 0, 0, cx, cy, from, x, 0, SRCCOPY);
    // Both old objects go back before the DCs are deleted, because a bitmap can be selected into
    // only one DC at a time and the callers select the result again later. The caller owns it.
    SelectObject(from, a);
    SelectObject(to, b);
    DeleteDC(from);
    DeleteDC(to);
    ReleaseDC(nullptr, screen);
    return out;
}

}  // namespace

bool DrawImage(HIMAGELIST list, int i, HDC hdc, int x, int y)
{
    HBITMAP image;
    int cx, cy;
    {
        std::lock_guard<std::mutex> guard(g_listLock);
        ImageList* l = Find(list);
        if (!l || i < 0 || i >= static_cast<int>(l->images.size()))
            return false;
        image = l->images[i];
        cx = l->cx;
        cy = l->cy;
    }
    HDC mem = CreateCompatibleDC(hdc);
    HGDIOBJ old = SelectObject(mem, image);
    BOOL ok = BitBlt(hdc, x, y, cx, cy, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
    return ok != FALSE;
}

SIZE ImageSize(HIMAGELIST list)
{
    std::lock_guard<std::mutex> guard(g_listLock);
    ImageList* l = Find(list);
    return l ? SIZE{l->cx, l->cy} : SIZE{0, 0};
}

}  // namespace win32::commctl

using win32::commctl::ImageList;

WIN32_API HIMAGELIST WINAPI ImageList_Create(int cx, int cy, UINT, int, int)
{
    // Sizes must be positive, because the other functions take a width of 0 from ImageSize to mean
    // an unknown list.
    if (cx <= 0 || cy <= 0)
        return nullptr;
    auto* l = new ImageList;
    l->cx = cx;
    l->cy = cy;
    std::lock_guard<std::mutex> guard(win32::commctl::g_listLock);
    win32::commctl::Lists().insert(l);
    return reinterpret_cast<HIMAGELIST>(l);
}

WIN32_API BOOL WINAPI ImageList_Destroy(HIMAGELIST himl)
{
    ImageList* l;
    {
        std::lock_guard<std::mutex> guard(win32::commctl::g_listLock);
        l = win32::commctl::Find(himl);
        if (!l)
            return FALSE;
        // Leaves the set under the lock, so a second destroy of the same handle finds nothing and
        // returns FALSE.
        win32::commctl::Lists().erase(l);
    }
    for (HBITMAP b : l->images)
        DeleteObject(b);
    delete l;
    return TRUE;
}

WIN32_API int WINAPI ImageList_GetImageCount(HIMAGELIST himl)
{
    std::lock_guard<std::mutex> guard(win32::commctl::g_listLock);
    ImageList* l = win32::commctl::Find(himl);
    return l ? static_cast<int>(l->images.size()) : 0;
}

WIN32_API BOOL WINAPI ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy)
{
    SIZE s = win32::commctl::ImageSize(himl);
    if (!s.cx)
        return FALSE;
    if (cx)
        *cx = s.cx;
    if (cy)
        *cy = s.cy;
    return TRUE;
}

WIN32_API int WINAPI ImageList_Add(HIMAGELIST himl, HBITMAP hbmImage, HBITMAP)
{
    SIZE list = win32::commctl::ImageSize(himl);
    SIZE s = win32::commctl::SizeOf(hbmImage);
    if (!list.cx || !s.cx)
        return -1;
    std::vector<HBITMAP> parts;
    // Cuts the strip into whole images and drops a narrower remainder: a 70 pixel bitmap for 16
    // pixel images gives x = 0, 16, 32 and 48, since 64 + 16 exceeds 70.
    for (int x = 0; x + list.cx <= s.cx; x += list.cx)
        parts.push_back(win32::commctl::CopyPart(hbmImage, x, list.cx, list.cy));
    if (parts.empty())
        return -1;
    std::lock_guard<std::mutex> guard(win32::commctl::g_listLock);
    // The list may have been destroyed while the copies were made without the lock; they still
    // belong to this call then and are deleted.
    ImageList* l = win32::commctl::Find(himl);
    if (!l) {
        for (HBITMAP b : parts)
            DeleteObject(b);
        return -1;
    }
    // The index of the first new image: four parts added to a list of two return 2 and fill 2 to
    // 5.
    int first = static_cast<int>(l->images.size());
    l->images.insert(l->images.end(), parts.begin(), parts.end());
    return first;
}

WIN32_API int WINAPI ImageList_ReplaceIcon(HIMAGELIST himl, int i, HICON hicon)
{
    SIZE list = win32::commctl::ImageSize(himl);
    auto bitmap = reinterpret_cast<HBITMAP>(hicon);
    if (!list.cx || !win32::commctl::SizeOf(bitmap).cx)
        return -1;
    HBITMAP copy = win32::commctl::CopyPart(bitmap, 0, list.cx, list.cy);
    HBITMAP gone = nullptr;
    int at;
    {
        std::lock_guard<std::mutex> guard(win32::commctl::g_listLock);
        ImageList* l = win32::commctl::Find(himl);
        if (!l || i >= static_cast<int>(l->images.size())) {
            DeleteObject(copy);
            return -1;
        }
        // A negative index appends; an index equal to the count was refused above.
        if (i < 0) {
            l->images.push_back(copy);
            at = static_cast<int>(l->images.size()) - 1;
        } else {
            gone = l->images[i];
            l->images[i] = copy;
            at = i;
        }
    }
    if (gone)
        DeleteObject(gone);
    return at;
}

WIN32_API BOOL WINAPI ImageList_Remove(HIMAGELIST himl, int i)
{
    std::vector<HBITMAP> gone;
    {
        std::lock_guard<std::mutex> guard(win32::commctl::g_listLock);
        ImageList* l = win32::commctl::Find(himl);
        if (!l || i >= static_cast<int>(l->images.size()))
            return FALSE;
        // A negative index empties the list, but the list and its handle stay valid.
        if (i < 0) {
            gone.swap(l->images);
        } else {
            gone.push_back(l->images[i]);
            // Later images move down one, so indexes above i that a caller holds now name the
            // following image.
            l->images.erase(l->images.begin() + i);
        }
    }
    for (HBITMAP b : gone)
        DeleteObject(b);
    return TRUE;
}

WIN32_API BOOL WINAPI ImageList_Draw(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, UINT)
{
    return win32::commctl::DrawImage(himl, i, hdcDst, x, y) ? TRUE : FALSE;
}
