// Dropped files: the DROPFILES block of WM_DROPFILES (UTF-16 names, as the desktop hands them
// over), the windows that accept files, and the calls that read a drop.
#include "user.h"

#include <win32/memoryapi.h>
#include <win32/shellapi.h>
#include <win32/stringapiset.h>
#include <win32x/windows.h>

#include <cstring>

namespace {

// Builds, reads and frees the drop block: a 20-byte header, the names each ended by a null, and
// one more null that ends the list. MakeDropFiles writes wide blocks, while DropNames reads wide
// and narrow ones and does the bounds checks that DragQueryFileA relies on, parsing the block
// afresh on each call. DragAcceptFiles sets the style bit by which DropTargetAt finds the window
// for a drop.
static_assert(sizeof(DROPFILES) == 20);
static_assert(offsetof(DROPFILES, fWide) == 16);

// The names travel as UTF-16 in a wide block: the layer's own conversions, whose code pages are
// all UTF-8 here.
std::u16string Utf16(const std::string& s)
{
    if (s.empty())
        return {};
    // The length is passed explicitly, so the count holds no terminator and the string gets
    // exactly the converted units.
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::u16string out(static_cast<size_t>(n > 0 ? n : 0), u'\0');
    if (n > 0)
        MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), reinterpret_cast<LPWSTR>(out.data()), n);
    return out;
}

std::string Utf8(const char16_t* s, size_t n)
{
    if (n == 0)
        return {};
    const auto* w = reinterpret_cast<LPCWSTR>(s);
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, w, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0)
        WideCharToMultiByte(CP_UTF8, 0, w, static_cast<int>(n), out.data(), bytes, nullptr, nullptr);
    return out;
}

// The names of a drop, read within the block's size only.
std::vector<std::string> DropNames(HDROP drop)
{
    std::vector<std::string> names;
    HGLOBAL mem = reinterpret_cast<HGLOBAL>(drop);
    SIZE_T size = mem ? GlobalSize(mem) : 0;
    auto* base = static_cast<const unsigned char*>(mem ? GlobalLock(mem) : nullptr);
    if (!base)
        return names;
    DROPFILES head{};
    if (size >= sizeof head) {
        std::memcpy(&head, base, sizeof head);
        // The names must start behind the header and inside the block; otherwise the drop reads as
        // having none. This also keeps the size subtractions below from wrapping.
        if (head.pFiles >= sizeof head && head.pFiles < size) {
            if (head.fWide) {
                size_t count = (size - head.pFiles) / 2;
                // Copied into a string first because pFiles may be odd, and UTF-16 units must not
                // be read from an unaligned address. An odd last byte is left out.
                std::u16string all(count, u'\0');
                std::memcpy(all.data(), base + head.pFiles, count * 2);
                // An empty name ends the list: for a, 0, b, 0, 0 the index goes 0, 2, 4 and stops
                // there.
                for (size_t i = 0; i < all.size() && all[i];) {
                    size_t end = all.find(u'\0', i);
                    if (end == std::u16string::npos)
                        break;  // a name without its end is not a name
                    names.push_back(Utf8(all.data() + i, end - i));
                    i = end + 1;
                }
            } else {
                const char* p = reinterpret_cast<const char*>(base + head.pFiles);
                size_t left = size - head.pFiles;
                while (left && *p) {
                    size_t n = strnlen(p, left);
                    // No terminator within what is left, so the name is dropped. Past this check n
                    // is less than left, and left cannot go below zero.
                    if (n == left)
                        break;
                    names.emplace_back(p, n);
                    p += n + 1;
                    left -= n + 1;
                }
            }
        }
    }
    GlobalUnlock(mem);
    return names;
}

}  // namespace

namespace win32::detail {

// The caller owns the returned block. One path of 4 units takes 4 + 1 + 1 = 6 units, so the block
// has 20 + 12 = 32 bytes; an empty list leaves just the closing null.
HGLOBAL MakeDropFiles(const std::vector<std::string>& windowsPaths, POINT pt, bool nonClient)
{
    std::u16string names;
    for (auto& p : windowsPaths) {
        names += Utf16(p);
        names.push_back(u'\0');
    }
    names.push_back(u'\0');
    SIZE_T bytes = sizeof(DROPFILES) + names.size() * 2;
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    auto* base = static_cast<unsigned char*>(mem ? GlobalLock(mem) : nullptr);
    if (!base)
        return nullptr;
    DROPFILES head{};
    head.pFiles = sizeof(DROPFILES);
    head.pt = pt;
    head.fNC = nonClient;
    head.fWide = TRUE;
    std::memcpy(base, &head, sizeof head);
    std::memcpy(base + sizeof head, names.data(), names.size() * 2);
    GlobalUnlock(mem);
    return mem;
}

HWND DropTargetAt(POINT screen)
{
    HWND w = WindowFromScreenPoint(screen);
    while (w) {
        if (GetWindowLongA(w, GWL_EXSTYLE) & WS_EX_ACCEPTFILES)
            return w;
        // The search climbs only through child windows; a top-level window without the style ends
        // it, and its owner is not asked.
        if (!(GetWindowLongA(w, GWL_STYLE) & WS_CHILD))
            return nullptr;
        w = GetParent(w);
    }
    return nullptr;
}

}  // namespace win32::detail

WIN32_API void WINAPI DragAcceptFiles(HWND hWnd, BOOL fAccept)
{
    LONG ex = GetWindowLongA(hWnd, GWL_EXSTYLE);
    SetWindowLongA(hWnd, GWL_EXSTYLE, fAccept ? (ex | WS_EX_ACCEPTFILES) : (ex & ~WS_EX_ACCEPTFILES));
}

// Lengths are in UTF-8 bytes without the terminator, while cch counts it: a name of 10 bytes with
// cch 4 gives 3 bytes and a null, and returns 3. An index past the end returns 0.
WIN32_API UINT WINAPI DragQueryFileA(HDROP hDrop, UINT iFile, LPSTR lpszFile, UINT cch)
{
    auto names = DropNames(hDrop);
    if (iFile == 0xFFFFFFFFu)
        return static_cast<UINT>(names.size());
    if (iFile >= names.size())
        return 0;
    const std::string& name = names[iFile];
    if (!lpszFile)
        return static_cast<UINT>(name.size());
    // Must come before the subtraction below, where cch - 1 would wrap to a huge size.
    if (!cch)
        return 0;
    size_t n = std::min<size_t>(name.size(), cch - 1);
    std::memcpy(lpszFile, name.data(), n);
    lpszFile[n] = 0;
    return static_cast<UINT>(n);
}

WIN32_API BOOL WINAPI DragQueryPoint(HDROP hDrop, LPPOINT lppt)
{
    HGLOBAL mem = reinterpret_cast<HGLOBAL>(hDrop);
    auto* base = static_cast<const unsigned char*>(mem && GlobalSize(mem) >= sizeof(DROPFILES) ? GlobalLock(mem) : nullptr);
    if (!base || !lppt)
        return FALSE;
    DROPFILES head;
    std::memcpy(&head, base, sizeof head);
    GlobalUnlock(mem);
    *lppt = head.pt;
    // TRUE means that the drop was in the client area; the point is filled in either way.
    return !head.fNC;
}

WIN32_API void WINAPI DragFinish(HDROP hDrop)
{
    if (hDrop)
        GlobalFree(reinterpret_cast<HGLOBAL>(hDrop));
}
