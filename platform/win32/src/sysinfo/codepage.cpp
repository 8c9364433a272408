// Conversions between the system code page and UTF-16. The system code page is UTF-8 (GetACP
// answers 65001), so every code page the programs name for the system's text (the ANSI, OEM,
// Macintosh and thread pages) converts as UTF-8.
#include <win32/stringapiset.h>
#include <win32/sysinfoapi.h>
#include <win32/winerror.h>

#include <cstdint>
#include <string>

namespace {

bool Utf8Page(UINT page)
{
    return page == CP_ACP || page == 1 /* CP_OEMCP */ || page == 2 /* CP_MACCP */ || page == 3 /* CP_THREAD_ACP */ ||
           page == CP_UTF8;
}

// One code point from s (n bytes left), its length in *used; -1 for a broken sequence (one byte
// used).
long NextUtf8(const unsigned char* s, size_t n, size_t* used)
{
    *used = 1;
    const unsigned c = s[0];
    if (c < 0x80)
        return c;
    size_t more;
    uint32_t cp, least;
    if ((c >> 5) == 6) { more = 1; cp = c & 0x1F; least = 0x80; }
    else if ((c >> 4) == 14) { more = 2; cp = c & 0x0F; least = 0x800; }
    else if ((c >> 3) == 30) { more = 3; cp = c & 0x07; least = 0x10000; }
    else return -1;
    if (more >= n)
        return -1;
    for (size_t k = 1; k <= more; ++k) {
        if ((s[k] & 0xC0) != 0x80)
            return -1;
        cp = (cp << 6) | (s[k] & 0x3F);
    }
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000))
        return -1;
    *used = more + 1;
    return static_cast<long>(cp);
}

}  // namespace

WIN32_API int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                                         LPWSTR lpWideCharStr, int cchWideChar)
{
    if (!Utf8Page(CodePage) || lpMultiByteStr == nullptr || cbMultiByte == 0 || cbMultiByte < -1 ||
        cchWideChar < 0 || (cchWideChar > 0 && lpWideCharStr == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const auto* s = reinterpret_cast<const unsigned char*>(lpMultiByteStr);
    const size_t n = cbMultiByte == -1 ? std::char_traits<char>::length(lpMultiByteStr) + 1 : size_t(cbMultiByte);
    std::u16string out;
    for (size_t i = 0; i < n;) {
        size_t used = 1;
        long cp = NextUtf8(s + i, n - i, &used);
        if (cp < 0) {
            if ((dwFlags & MB_ERR_INVALID_CHARS) != 0) {
                SetLastError(ERROR_NO_UNICODE_TRANSLATION);
                return 0;
            }
            cp = 0xFFFD;
        }
        i += used;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    if (cchWideChar == 0)
        return static_cast<int>(out.size());
    if (out.size() > size_t(cchWideChar)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    out.copy(reinterpret_cast<char16_t*>(lpWideCharStr), out.size());
    return static_cast<int>(out.size());
}

WIN32_API int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                                         LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                                         LPBOOL lpUsedDefaultChar)
{
    // UTF-8 has a form for every character: no default character is ever used (and, as for
    // UTF-8 on Windows, naming one is refused).
    if (!Utf8Page(CodePage) || lpWideCharStr == nullptr || cchWideChar == 0 || cchWideChar < -1 ||
        cbMultiByte < 0 || (cbMultiByte > 0 && lpMultiByteStr == nullptr) ||
        (CodePage == CP_UTF8 && (lpDefaultChar != nullptr || lpUsedDefaultChar != nullptr))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    (void)dwFlags;
    if (lpUsedDefaultChar != nullptr)
        *lpUsedDefaultChar = FALSE;
    const auto* w = reinterpret_cast<const char16_t*>(lpWideCharStr);
    const size_t n = cchWideChar == -1 ? std::char_traits<char16_t>::length(w) + 1 : size_t(cchWideChar);
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        uint32_t cp = w[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < n && w[i + 1] >= 0xDC00 && w[i + 1] < 0xE000)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (w[++i] - 0xDC00);
        else if (cp >= 0xD800 && cp < 0xE000)
            cp = 0xFFFD;  // a lone half of a pair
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
    if (cbMultiByte == 0)
        return static_cast<int>(out.size());
    if (out.size() > size_t(cbMultiByte)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    out.copy(lpMultiByteStr, out.size());
    return static_cast<int>(out.size());
}
