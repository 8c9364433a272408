// The system code page's text and UTF-16: both directions, the sizes asked for, broken input,
// and a wide drop list built with them read back by DragQueryFile.
#include <win32/memoryapi.h>
#include <win32/shellapi.h>
#include <win32/stringapiset.h>
#include <win32/winerror.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Asks for the size first, then converts into exactly that room and checks that both calls agree.
// For an empty string the size passed is 0, which the function refuses by returning 0; both calls
// then give 0 and the result is the empty string.
std::u16string Wide(const std::string& s, UINT page = CP_ACP)
{
    const int n = MultiByteToWideChar(page, 0, s.data(), int(s.size()), nullptr, 0);
    std::u16string w(size_t(n), u'\0');
    EXPECT_EQ(MultiByteToWideChar(page, 0, s.data(), int(s.size()), reinterpret_cast<LPWSTR>(w.data()), n), n);
    return w;
}

// The same two steps backwards; here the input is counted in UTF-16 units and the result in bytes.
std::string Narrow(const std::u16string& w)
{
    const int n = WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWSTR>(w.data()), int(w.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string s(size_t(n), '\0');
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWSTR>(w.data()), int(w.size()), s.data(), n,
                                  nullptr, nullptr),
              n);
    return s;
}

TEST(CodePage, TheSystemsTextIsUtf8BothWays)
{
    const struct {
        const char* text;
        std::u16string wide;
    } cases[] = {
        {"C:\\clips\\a.avi", u"C:\\clips\\a.avi"},
        {"C:\\映像\\ｶﾀｶﾅ.avi", u"C:\\映像\\ｶﾀｶﾅ.avi"},
        {"café", u"café"},
        {"\xF0\x9F\x8E\xAC", u"\U0001F3AC"},  // beyond the first plane: a surrogate pair
        {"", u""},
    };
    // The pair case in numbers: the four bytes F0 9F 8E AC are U+1F3AC, which becomes the two
    // units D83C DFAC.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Wide(c.text), c.wide);
        EXPECT_EQ(Narrow(c.wide), c.text);
        EXPECT_EQ(Wide(c.text, CP_UTF8), c.wide);
    }
}

TEST(CodePage, SizesCountTheTerminatorOnlyWhenTheInputEndsAtIt)
{
    // The text is six bytes and two UTF-16 units. With -1 the terminator is converted too, giving
    // 3; with the explicit length 6 it is not, giving 2.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "映像", -1, nullptr, 0), 3);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "映像", 6, nullptr, 0), 2);
    // Filled with ones, so the zero found in out[2] must have been written by the call.
    WCHAR out[3] = {1, 1, 1};
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "映像", -1, out, 3), 3);
    EXPECT_EQ(out[2], 0);
    // Two characters of three bytes each and the terminator make 7.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWSTR>(u"映像"), -1, nullptr, 0, nullptr, nullptr), 7);
    // Too little room: nothing, and the error says why.
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "映像", -1, out, 2), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    char narrow[6];
    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWSTR>(u"映像"), -1, narrow, 6, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    // Refused arguments.
    for (int size : {0, -2}) {
        SetLastError(0);
        // Of the sizes below 1 only -1 has a meaning, "up to the terminator".
        EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "a", size, out, 3), 0);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    }
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(932, 0, "a", -1, out, 3), 0) << "only the system's own page";
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST(CodePage, BrokenSequencesBecomeTheReplacementCharacterUnlessRefused)
{
    // Each offending byte gives one U+FFFD, so the three-byte surrogate gives three, and the valid
    // letters around FF survive. The first literal is split because \xFF would otherwise take the
    // b as a further hex digit.
    const struct {
        const char* text;
        std::u16string wide;
    } cases[] = {
        {"a\xFF" "b", u"a\uFFFDb"},
        {"\xE6\x98", u"\uFFFD\uFFFD"},          // a cut sequence
        {"\xC0\xAF", u"\uFFFD\uFFFD"},          // an overlong form
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // a surrogate written out
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Wide(c.text), c.wide);
        SetLastError(0);
        // With this flag even the size query fails.
        EXPECT_EQ(MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, c.text, -1, nullptr, 0), 0);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_UNICODE_TRANSLATION));
    }
    // A lone half of a pair has no UTF-8 form.
    EXPECT_EQ(Narrow(std::u16string(1, char16_t(0xD800)) + u"x"), "\xEF\xBF\xBDx");
}

TEST(CodePage, AWideDropListMadeWithItReadsBackThroughDragQueryFile)
{
    const std::string path = "C:\\映像\\ｸﾘｯﾌﾟ 1.avi";
    const int n = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
    // n is 18 with the path's own terminator; one more unit is for the empty string that ends the
    // list, and each unit takes two bytes. GMEM_ZEROINIT supplies that last zero.
    const SIZE_T bytes = sizeof(DROPFILES) + (SIZE_T(n) + 1) * 2;
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    ASSERT_NE(mem, nullptr);
    auto* base = static_cast<BYTE*>(GlobalLock(mem));
    auto* head = reinterpret_cast<DROPFILES*>(base);
    // An offset in bytes from the start of the structure, not a pointer.
    head->pFiles = sizeof(DROPFILES);
    head->fWide = TRUE;
    ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, reinterpret_cast<LPWSTR>(base + sizeof(DROPFILES)), n),
              n);
    GlobalUnlock(mem);
    HDROP drop = reinterpret_cast<HDROP>(mem);
    // The index 0xFFFFFFFF asks for the number of files.
    EXPECT_EQ(DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0), 1u);
    char name[MAX_PATH] = "";
    // The length comes back in bytes without the terminator, 31 for this path, although the list
    // holds 17 wide units.
    EXPECT_EQ(DragQueryFileA(drop, 0, name, sizeof name), path.size());
    EXPECT_EQ(std::string(name), path);
    GlobalFree(mem);
}

}  // namespace
