// CString over UTF-8 bytes: the members as the class library's ANSI strings behave.
#include "fixtures.h"

#include <afxx/hooks.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>

namespace {

// One row of a table test. The work sits in a function so that it runs inside the loop, where a
// failure is reported with the row's label.
struct StringCase {
    const char* what;
    std::function<CString()> make;
    const char* expected;
};

// As StringCase, for members returning a number; yes-or-no conditions are written as 1 for true.
struct IntCase {
    const char* what;
    std::function<int()> compute;
    int expected;
};

// Lets members that change a string in place share a table with those that return a new one: it
// applies the change to a fresh string and returns that, ignoring whatever the member itself
// returned.
CString Changed(LPCTSTR start, const std::function<void(CString&)>& change)
{
    CString s(start);
    change(s);
    return s;
}

// A string table for the resource hook: 100 "Hello %1 and %2", 101 "Only %1%%".
BOOL TestStrings(HINSTANCE, UINT nID, CString& rString)
{
    static const std::map<UINT, const char*> table = {{100, "Hello %1 and %2"}, {101, "Only %1%%"}};
    auto it = table.find(nID);
    if (it == table.end())
        return FALSE;
    // Written only for a known id. On FALSE the string is left as it was, so a caller that ends up
    // with an empty string after a failed load has cleared it itself.
    rString = it->second;
    return TRUE;
}

}  // namespace

TEST(CStringMembers, ProduceTheExpectedText)
{
    // Positions and counts outside the text are clamped, not refused: Mid(-5, 2) of "abc" starts
    // at 0 and gives "ab", and Delete(2, 9) stops at the end. Case changes and blank trimming
    // touch ASCII only, so the bytes of multibyte characters stay whole. Replace goes left to
    // right without overlap, so "aaaa" holds "aa" twice and becomes "bb". Inserting a string into
    // itself must use its old text: "a" + "ab" + "b" is "aabb".
    const StringCase cases[] = {
        {"Mid from", [] { return CString("abcdef").Mid(2); }, "cdef"},
        {"Mid with count", [] { return CString("abcdef").Mid(1, 3); }, "bcd"},
        {"Mid past the end", [] { return CString("abc").Mid(2, 10); }, "c"},
        {"Mid negative first", [] { return CString("abc").Mid(-5, 2); }, "ab"},
        {"Mid first beyond", [] { return CString("abc").Mid(7); }, ""},
        {"Left", [] { return CString("abcdef").Left(2); }, "ab"},
        {"Left too many", [] { return CString("ab").Left(9); }, "ab"},
        {"Left negative", [] { return CString("ab").Left(-1); }, ""},
        {"Right", [] { return CString("abcdef").Right(2); }, "ef"},
        {"Right too many", [] { return CString("ab").Right(9); }, "ab"},
        {"MakeUpper only ASCII", [] { return Changed("abc\xE3\x81\x82z", [](CString& s) { s.MakeUpper(); }); }, "ABC\xE3\x81\x82Z"},
        {"MakeLower only ASCII", [] { return Changed("ABC\xC3\x84Z", [](CString& s) { s.MakeLower(); }); }, "abc\xC3\x84z"},
        {"TrimLeft blanks", [] { return Changed(" \t\r\n x ", [](CString& s) { s.TrimLeft(); }); }, "x "},
        {"TrimRight blanks", [] { return Changed(" x \t\r\n", [](CString& s) { s.TrimRight(); }); }, " x"},
        {"TrimLeft char", [] { return Changed("xxaxx", [](CString& s) { s.TrimLeft('x'); }); }, "axx"},
        {"TrimRight char", [] { return Changed("xxaxx", [](CString& s) { s.TrimRight('x'); }); }, "xxa"},
        {"TrimLeft set", [] { return Changed("-+-a+", [](CString& s) { s.TrimLeft("+-"); }); }, "a+"},
        {"TrimRight set", [] { return Changed("\\path\\\\", [](CString& s) { s.TrimRight("\\"); }); }, "\\path"},
        {"TrimRight multibyte kept", [] { return Changed("\xE3\x80\x80 ", [](CString& s) { s.TrimRight(); }); }, "\xE3\x80\x80"},
        {"Replace char", [] { return Changed("a/b/c", [](CString& s) { s.Replace('/', '\\'); }); }, "a\\b\\c"},
        {"Replace text", [] { return Changed("aaaa", [](CString& s) { s.Replace("aa", "b"); }); }, "bb"},
        {"Replace with longer", [] { return Changed("x.tmp", [](CString& s) { s.Replace(".tmp", ".dvf"); }); }, "x.dvf"},
        {"Replace with nothing", [] { return Changed("a-b-c", [](CString& s) { s.Replace("-", ""); }); }, "abc"},
        {"Remove", [] { return Changed("a b c", [](CString& s) { s.Remove(' '); }); }, "abc"},
        {"Insert char", [] { return Changed("ac", [](CString& s) { s.Insert(1, 'b'); }); }, "abc"},
        {"Insert text beyond", [] { return Changed("ab", [](CString& s) { s.Insert(9, "cd"); }); }, "abcd"},
        {"Insert itself", [] { return Changed("ab", [](CString& s) { s.Insert(1, s); }); }, "aabb"},
        {"Delete", [] { return Changed("abcdef", [](CString& s) { s.Delete(1, 2); }); }, "adef"},
        {"Delete past the end", [] { return Changed("abc", [](CString& s) { s.Delete(2, 9); }); }, "ab"},
        {"SetAt", [] { return Changed("abc", [](CString& s) { s.SetAt(1, 'X'); }); }, "aXc"},
        {"plus", [] { return CString("a") + "b" + CString("c") + 'd'; }, "abcd"},
        {"char plus", [] { return 'x' + CString("y"); }, "xy"},
        {"repeat", [] { return CString('-', 3); }, "---"},
        {"counted", [] { return CString("abcdef", 3); }, "abc"},
        {"null", [] { return CString(static_cast<LPCTSTR>(nullptr)); }, ""},
        {"GetBuffer then ReleaseBuffer",
         [] {
             CString s("ab");
             // Asks for room for 10 characters while keeping the "ab" already there. The copy adds
             // four characters and a terminator from offset 2, and ReleaseBuffer without a length
             // finds that terminator and sets the length to 6. The pointer is not to be used after
             // that.
             char* p = s.GetBuffer(10);
             std::strcpy(p + 2, "cdef");
             s.ReleaseBuffer();
             return s;
         },
         "abcdef"},
        {"ReleaseBuffer with a length",
         [] {
             CString s("abcdef");
             s.GetBuffer(0);
             // An explicit length cuts the text without looking for a terminator: six characters
             // become two.
             s.ReleaseBuffer(2);
             return s;
         },
         "ab"},
        {"GetBufferSetLength",
         [] {
             CString s;
             // The length is 3 as soon as the call returns, so memcpy may leave out the terminator
             // and no ReleaseBuffer is needed.
             std::memcpy(s.GetBufferSetLength(3), "xyz", 3);
             return s;
         },
         "xyz"},
    };
    // The temporary string lives until the comparison is done, so passing its text as a plain
    // pointer is fine here.
    for (const StringCase& c : cases)
        EXPECT_STREQ(c.make(), c.expected) << c.what;
}

TEST(CStringMembers, ReturnTheExpectedNumbers)
{
    // Positions are zero-based byte offsets from the start of the string, even when the search
    // begins later: Find("ab", 1) in "abab" gives 2. Not found is -1, also for a start beyond the
    // end. Comparisons test only the sign, as the size of the result means nothing. Bytes compare
    // as unsigned, so 0xE3 comes after 'z' (0x7A). CompareNoCase folds to lower case, which
    // matters for '_' (0x5F): it is below 'a' (0x61) but would be above 'A' (0x41).
    const IntCase cases[] = {
        {"Find char", [] { return CString("a.b.c").Find('.'); }, 1},
        {"Find char from", [] { return CString("a.b.c").Find('.', 2); }, 3},
        {"Find char from beyond", [] { return CString("a.b").Find('.', 5); }, -1},
        {"Find text", [] { return CString("Zun0001.tmp").Find(".tmp"); }, 7},
        {"Find text from", [] { return CString("abab").Find("ab", 1); }, 2},
        {"Find missing", [] { return CString("abc").Find("x"); }, -1},
        {"ReverseFind", [] { return CString("C:\\a\\b.avi").ReverseFind('\\'); }, 4},
        {"ReverseFind missing", [] { return CString("abc").ReverseFind('\\'); }, -1},
        {"FindOneOf", [] { return CString("name;x,y").FindOneOf(",;"); }, 4},
        {"FindOneOf empty set", [] { return CString("abc").FindOneOf(""); }, -1},
        {"Replace count", [] { return CString("aXbXc").Replace('X', 'Y'); }, 2},
        {"Replace text count", [] { CString s("abab"); return s.Replace("ab", "x"); }, 2},
        {"Remove count", [] { CString s("aaba"); return s.Remove('a'); }, 3},
        {"Insert length", [] { CString s("ab"); return s.Insert(1, "xyz"); }, 5},
        {"Delete length", [] { CString s("abcd"); return s.Delete(0, 3); }, 1},
        {"length counts bytes", [] { return CString("\xE6\x97\xA5\xE6\x9C\xAC").GetLength(); }, 6},
        {"GetAt", [] { return static_cast<int>(CString("abc").GetAt(2)); }, 'c'},
        {"index", [] { return static_cast<int>(CString("abc")[0]); }, 'a'},
        {"Compare equal", [] { return CString("abc").Compare("abc"); }, 0},
        {"Compare less", [] { return CString("abc").Compare("abd") < 0; }, 1},
        {"Compare by bytes", [] { return CString("\xE3\x81\x82").Compare("z") > 0; }, 1},
        {"CompareNoCase equal", [] { return CString("Tsm").CompareNoCase("TSM"); }, 0},
        {"CompareNoCase folds to lower", [] { return CString("_").CompareNoCase("A") < 0; }, 1},
        {"Collate", [] { return CString("a").Collate("b") < 0; }, 1},
        {"equal operators", [] { return CString("x") == "x" && "x" == CString("x") && CString("x") != CString("y"); }, 1},
        {"ordering operators", [] { return CString("a") < "b" && CString("b") > CString("a") && "a" <= CString("a"); }, 1},
    };
    for (const IntCase& c : cases)
        EXPECT_EQ(c.compute(), c.expected) << c.what;
}

TEST(CStringFormat, TakesTheWindowsFormsOfTheFormatText)
{
    struct Case {
        const char* what;
        std::function<CString()> make;
        const char* expected;
    };
    // Passes its arguments straight on to Format, so each row below shows just a format text and
    // its values.
    auto fmt = [](auto... args) {
        CString s;
        s.Format(args...);
        return s;
    };
    // The length prefixes have their Windows meaning: %ld and %lu take 32-bit values, whatever the
    // size of the compiler's own long, and %I64d takes 64 bits. A precision of "." alone means no
    // decimals, so "%03.f" turns 5.0 into "005". The colour row joins "02", "1" and "00FFFFFF"
    // with nothing between them.
    const Case cases[] = {
        {"timecode", [&] { return fmt("%02d:%02d:%02d%c%02d", 1, 2, 3, ';', 4); }, "01:02:03;04"},
        {"32-bit long", [&] { return fmt("%ld", static_cast<LONG>(-5)); }, "-5"},
        {"padded long", [&] { return fmt("%08ld", static_cast<LONG>(123)); }, "00000123"},
        {"unsigned long", [&] { return fmt("%lu", static_cast<DWORD>(4000000000u)); }, "4000000000"},
        {"64 bits", [&] { return fmt("%I64d", static_cast<long long>(-12345678901LL)); }, "-12345678901"},
        {"hex", [&] { return fmt("%08X|%x|%04X", 0xABCDu, 255u, 0x1Fu); }, "0000ABCD|ff|001F"},
        {"colour clip name", [&] { return fmt("%02d%01d%08X", 2, 1, 0xFFFFFFu); }, "02100FFFFFF"},
        {"strings", [&] { return fmt("%s\n\n%s", "text", "name"); }, "text\n\nname"},
        {"percent", [&] { return fmt("100%%"); }, "100%"},
        {"floating", [&] { return fmt("%.1fTB (%.f,%03.f)", 1.26, 12.0, 5.0); }, "1.3TB (12,005)"},
        {"left aligned", [&] { return fmt("[%-3d]", 7); }, "[7  ]"},
        {"utf-8 text", [&] { return fmt("%s%d", "\xE3\x83\x95", 3); }, "\xE3\x83\x95" "3"},
        {"own text as argument",
         [] {
             CString s("abc");
             // Both arguments point into the buffer of the string being formatted, so the result
             // has to be complete before the old text is given up.
             s.Format("%s-%s", static_cast<LPCTSTR>(s), static_cast<LPCTSTR>(s));
             return s;
         },
         "abc-abc"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.make(), c.expected) << c.what;
}

TEST(CStringIndexes, OutsideTheStringAreRefused)
{
    CString s("ab");
    // For a string of length 2 only 0 and 1 are valid; 2, where the terminator lies, is refused
    // like any other index outside.
    for (int index : {-1, 2, 100}) {
        EXPECT_TRUE(Throws<CInvalidArgException>([&] { s.SetAt(index, 'x'); })) << index;
        EXPECT_TRUE(Throws<CInvalidArgException>([&] { s.GetAt(index); })) << index;
    }
    // A refused SetAt must leave the text as it was.
    EXPECT_STREQ(s, "ab");
}

TEST(CStringResources, LoadThroughTheInstalledLoader)
{
    // Starts with text so that the empty string below shows that a failed load clears it. No
    // loader is installed yet, so even id 100 fails.
    CString s("before");
    EXPECT_FALSE(s.LoadString(100));
    EXPECT_TRUE(s.IsEmpty());

    afx::detail::SetLoadStringHook(TestStrings);
    EXPECT_TRUE(s.LoadString(100));
    EXPECT_STREQ(s, "Hello %1 and %2");
    // MAKEINTRESOURCE packs a number into a pointer. The constructor has to recognise it and load
    // string 101 instead of reading from that address.
    EXPECT_STREQ(CString(MAKEINTRESOURCE(101)), "Only %1%%");
    EXPECT_FALSE(s.LoadString(999));

    // Loads string 100, then puts "A" for %1 and "B" for %2.
    AfxFormatString2(s, 100, "A", "B");
    EXPECT_STREQ(s, "Hello A and B");
    AfxFormatString1(s, 101, "x");
    // Only the numbered mark is replaced. This is not printf formatting, so "%%" stays two
    // characters.
    EXPECT_STREQ(s, "Only x%%");
    // An id the loader does not know leaves an empty string, not the text from the call before.
    AfxFormatString1(s, 999, "x");
    EXPECT_TRUE(s.IsEmpty());
    // The hook outlives the test unless it is removed, and the check at the top relies on there
    // being none.
    afx::detail::SetLoadStringHook(nullptr);
}
