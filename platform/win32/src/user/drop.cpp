// Dropped files: the DROPFILES block of WM_DROPFILES (UTF-16 names, as the desktop hands them
// over), the windows that accept files, and the calls that read a drop.
#include "user.h"

#include <win32/memoryapi.h>
#include <win32/shellapi.h>
#include <win32x/windows.h>

#include <cstring>

namespace {

static_assert(sizeof(DROPFILES) == 20);
static_assert(offsetof(DROPFILES, fWide) == 16);

std::u16string Utf16(const std::string& s)
{
    std::u16string out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        uint32_t cp;
        size_t n;
        if (c < 0x80) { cp = c; n = 1; }
        else if ((c >> 5) == 6 && i + 1 < s.size()) { cp = c & 0x1F; n = 2; }
        else if ((c >> 4) == 14 && i + 2 < s.size()) { cp = c & 0x0F; n = 3; }
        else if ((c >> 3) == 30 && i + 3 < s.size()) { cp = c & 0x07; n = 4; }
        else { out.push_back(u'?'); ++i; continue; }
        for (size_t k = 1; k < n; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        i += n;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string Utf8(const char16_t* s, size_t n)
{
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        uint32_t cp = s[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[++i] - 0xDC00);
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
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
        if (head.pFiles >= sizeof head && head.pFiles < size) {
            if (head.fWide) {
                size_t count = (size - head.pFiles) / 2;
                std::u16string all(count, u'\0');
                std::memcpy(all.data(), base + head.pFiles, count * 2);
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
    return !head.fNC;
}

WIN32_API void WINAPI DragFinish(HDROP hDrop)
{
    if (hDrop)
        GlobalFree(reinterpret_cast<HGLOBAL>(hDrop));
}
