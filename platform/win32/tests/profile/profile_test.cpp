// The profile functions: how INI files are read, what the calls return, and what a write leaves.
#include <win32/profile.h>
#include <win32/winerror.h>
#include <win32x/inifile.h>

#include "testroot.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Pins down the INI file functions byte by byte, for reading and for writing. Most tests put raw
// text into the Windows folder with WriteRaw, go through the API, and compare either the returned
// buffer or, through ReadRaw, the exact bytes left on disk. Get and List turn the C buffers into
// strings that are easy to compare. Return values, error codes and the bytes just past a buffer
// are checked too, because callers of these functions depend on them.
class Profile : public win32test::MachineRootTest {
protected:
    std::string WindowsFolder() const { return root.driveC() + "/Windows"; }

    void WriteRaw(const std::string& name, const std::string& text) const
    {
        // Binary mode here and in ReadRaw keeps line ends as they are, which the tests need to
        // tell LF from CRLF.
        std::ofstream out(WindowsFolder() + "/" + name, std::ios::binary);
        out << text;
    }

    std::string ReadRaw(const std::string& name) const
    {
        std::ifstream in(WindowsFolder() + "/" + name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // The default text is one that no test file holds, so a missing key can be told from a key
    // with an empty value. A null file name is passed on and means win.ini.
    static std::string Get(const char* section, const char* key, const char* def = "<default>",
                           const char* file = "test.ini")
    {
        char buf[256];
        GetPrivateProfileStringA(section, key, def, buf, sizeof buf, file);
        return buf;
    }

    // A double-NUL-terminated list as its strings.
    static std::vector<std::string> List(const char* buf)
    {
        std::vector<std::string> out;
        // Each step skips one string and its NUL, and the empty string at the end stops the loop:
        // "A", "BB", "CCC" and a further NUL give three entries. The buffer must have that second
        // NUL, or the walk runs on past its end.
        for (const char* p = buf; *p; p += strlen(p) + 1)
            out.emplace_back(p);
        return out;
    }
};

using Strings = std::vector<std::string>;

TEST_F(Profile, ReadsValuesByTheWindowsRules)
{
    // Line ends are mixed on purpose, and the section name is spelled in a case that no lookup
    // uses.
    WriteRaw("test.ini",
             "; board settings\n"
             "[TaVik]\r\n"
             "  VideoStandard  =  1  \n"
             "Quoted=\"  padded  \"\n"
             "Single='x'\n"
             "Mismatched=\"abc'\n"
             "Inner=a\"b\"c\n"
             "Lone=\"\n"
             ";Hidden=1\n"
             "  ; Indented=1\n"
             "Inline=1 ; not a comment\n"
             "Twice=first\n"
             "Twice=second\n"
             "Empty=\n"
             "Tab\t=\tvalue\t\n"
             "詳細0=Sarvico Tavik を使用して、\n"
             "[Other]\n"
             "OnlyHere=1\n"
             "[tavik]\n"
             "Shadowed=1\n");
    // One pair of equal quotes around a value is removed and the blanks inside it stay; a
    // mismatched pair, inner quotes or a lone quote are kept. A semicolon starts a comment only at
    // the beginning of a line, after blanks if there are some. For a key given twice the first
    // value counts, and an empty value is a value, not a reason for the default.
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"Tavik", "VideoStandard", "1"},
        {"TAVIK", "videostandard", "1"},
        {"Tavik", "Quoted", "  padded  "},
        {"Tavik", "Single", "x"},
        {"Tavik", "Mismatched", "\"abc'"},
        {"Tavik", "Inner", "a\"b\"c"},
        {"Tavik", "Lone", "\""},
        {"Tavik", "Hidden", "<default>"},
        {"Tavik", "; Indented", "<default>"},
        {"Tavik", "Inline", "1 ; not a comment"},
        {"Tavik", "Twice", "first"},
        {"Tavik", "Empty", ""},
        {"Tavik", "Tab", "value"},
        {"Tavik", "詳細0", "Sarvico Tavik を使用して、"},
        {"Tavik", "OnlyHere", "<default>"},
        {"Tavik", "Shadowed", "<default>"},  // the first section of a name is the one read
        {"Missing", "VideoStandard", "<default>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Get(c.section, c.key), c.expected) << c.section << "/" << c.key;
}

TEST_F(Profile, ReturnsTheDefaultWithoutItsTrailingBlanks)
{
    char buf[32];
    SetLastError(0);
    // The two leading blanks stay and the two trailing ones go, which leaves 5 characters. The
    // error code tells that the file was missing, although the call still delivers the default.
    EXPECT_EQ(GetPrivateProfileStringA("Tavik", "Key", "  def  ", buf, sizeof buf, "nofile.ini"), 5u);
    EXPECT_STREQ(buf, "  def");
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
    // A null default counts as an empty string.
    EXPECT_EQ(GetPrivateProfileStringA("Tavik", "Key", nullptr, buf, sizeof buf, "nofile.ini"), 0u);
    EXPECT_STREQ(buf, "");
}

TEST_F(Profile, CutsStringsAtSizeMinusOne)
{
    WriteRaw("test.ini", "[S]\nK=abcdef\n");
    // The terminator takes one place, so six letters need a size of 7; a size of 6 gives "abcde"
    // and the result 5. At size 1 there is room for the terminator alone.
    struct Case {
        DWORD size;
        DWORD result;
        const char* text;
    } cases[] = {{100, 6, "abcdef"}, {7, 6, "abcdef"}, {6, 5, "abcde"}, {2, 1, "a"}, {1, 0, ""}};
    for (const Case& c : cases) {
        // One byte more than the largest size, so that buf[c.size] can be checked in every case,
        // 100 included.
        char buf[101];
        memset(buf, 'X', sizeof buf);
        EXPECT_EQ(GetPrivateProfileStringA("S", "K", "", buf, c.size, "test.ini"), c.result) << c.size;
        EXPECT_STREQ(buf, c.text) << c.size;
        EXPECT_EQ(buf[c.size], 'X') << "wrote past the buffer of " << c.size;
    }
    // With a size of 0 not even a terminator may be written.
    char untouched = 'X';
    EXPECT_EQ(GetPrivateProfileStringA("S", "K", "", &untouched, 0, "test.ini"), 0u);
    EXPECT_EQ(untouched, 'X');
}

TEST_F(Profile, ListsSectionsAndKeysDoubleNulTerminatedAndCutsAtSizeMinusTwo)
{
    // The last section has the name of the first in another case, so it is not listed again and
    // its key w does not show up. A line without "=" is not listed as a key either.
    WriteRaw("test.ini", "[A]\nx=1\nyy=2\n; c=3\nzzz\n[BB]\n[CCC]\n[a]\nw=4\n");
    char buf[64];
    // The count includes the NUL after each name but not the closing one: 2 + 3 + 4 = 9.
    EXPECT_EQ(GetPrivateProfileStringA(nullptr, nullptr, "", buf, sizeof buf, "test.ini"), 9u);
    EXPECT_EQ(List(buf), (Strings{"A", "BB", "CCC"}));
    EXPECT_EQ(GetPrivateProfileSectionNamesA(buf, sizeof buf, "test.ini"), 9u);
    EXPECT_EQ(GetPrivateProfileStringA("a", nullptr, "", buf, sizeof buf, "test.ini"), 5u);
    EXPECT_EQ(List(buf), (Strings{"x", "yy"}));

    // A list that is cut ends in two NULs and returns the size minus 2. All three names need 10
    // bytes; with 9 the last one becomes "CC" and the result is 7.
    struct Case {
        DWORD size;
        DWORD result;
        // The strings are built with an explicit length, since they contain NULs that would
        // otherwise end them early.
        std::string bytes;
    } cases[] = {
        {11, 9, std::string("A\0BB\0CCC\0\0", 10)},
        {10, 9, std::string("A\0BB\0CCC\0\0", 10)},
        {9, 7, std::string("A\0BB\0CC\0\0", 9)},
        {6, 4, std::string("A\0BB\0\0", 6)},
        {3, 1, std::string("A\0\0", 3)},
        {2, 0, std::string("\0\0", 2)},
    };
    for (const Case& c : cases) {
        memset(buf, 'X', sizeof buf);
        EXPECT_EQ(GetPrivateProfileSectionNamesA(buf, c.size, "test.ini"), c.result) << c.size;
        EXPECT_EQ(std::string(buf, c.bytes.size()), c.bytes) << c.size;
        EXPECT_EQ(buf[c.size], 'X') << "wrote past the buffer of " << c.size;
    }
    memset(buf, 'X', sizeof buf);
    // In a key listing of a missing section the default is ignored: the result is an empty list of
    // two NULs.
    EXPECT_EQ(GetPrivateProfileStringA("Missing", nullptr, "def", buf, sizeof buf, "test.ini"), 0u);
    EXPECT_EQ(std::string(buf, 2), std::string("\0\0", 2));
}

TEST_F(Profile, GivesASectionsLinesWithQuotesKept)
{
    WriteRaw("test.ini", "[Premiere]\n  HardwareType = 3 \n; comment\n\nName=\"q\"\nbare line\n[Next]\nx=1\n");
    char buf[64];
    DWORD n = GetPrivateProfileSectionA("premiere", buf, sizeof buf, "test.ini");
    // Blanks around the "=" and at the ends of a line go, as do comments and empty lines, but
    // quotes stay, unlike in a read of the single value. A line without "=" is passed on as well.
    EXPECT_EQ(List(buf), (Strings{"HardwareType=3", "Name=\"q\"", "bare line"}));
    // The three lines have 14, 8 and 9 characters, each with its NUL: 15 + 9 + 10 = 34.
    EXPECT_EQ(n, 34u);
    EXPECT_EQ(GetPrivateProfileSectionA("Premiere", buf, 10, "test.ini"), 8u);
    EXPECT_EQ(std::string(buf, 10), std::string("Hardware\0\0", 10));
}

// The parser works on text alone, so this test needs no machine root and no file.
TEST(ProfileInt, ParsesDecimalAndHexadecimalTo32Bits)
{
    // Reading stops at the first character that is not a digit, and without digits the result is
    // 0. A minus sign negates modulo 2^32, so -7 is 0xFFFFFFF9. Larger numbers keep their low 32
    // bits: 99999999999 less 23 times 4294967296 is 1215752191.
    struct Case {
        const char* text;
        UINT value;
    } cases[] = {
        {"0", 0},
        {"42", 42},
        {" 42 ", 42},
        {"+7", 7},
        {"0x10", 16},
        {"0X1f", 31},
        {"0xFFFFFFF9", 0xFFFFFFF9u},
        {"12abc", 12},
        {"1 2", 1},
        {"abc", 0},
        {"0x", 0},
        {"x10", 0},
        {"-1", 0xFFFFFFFFu},
        {"-7", 0xFFFFFFF9u},
        {"-0x10", 0xFFFFFFF0u},
        {"4294967295", 4294967295u},
        {"4294967296", 0},           // wraps as the 32-bit original does
        {"4294967297", 1},
        {"0x1FFFFFFFF", 0xFFFFFFFFu},
        {"99999999999", 1215752191u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(win32::detail::ParseProfileInt(c.text), c.value) << c.text;
}

TEST_F(Profile, IntGivesTheDefaultOnlyForAMissingOrEmptyValue)
{
    WriteRaw("test.ini", "[Tavik]\nFlying=0xFFFFFFF9\nQuoted=\"12\"\nEmpty=\nWord=abc\nMinus=-7\n");
    // The hexadecimal form and the minus sign give the same 32 bits, which read as -7 once cast to
    // INT.
    EXPECT_EQ((INT)GetPrivateProfileIntA("Tavik", "Flying", 0, "test.ini"), -7);
    EXPECT_EQ((INT)GetPrivateProfileIntA("Tavik", "Minus", 0, "test.ini"), -7);
    EXPECT_EQ(GetPrivateProfileIntA("Tavik", "Quoted", 0, "test.ini"), 12u);
    EXPECT_EQ(GetPrivateProfileIntA("Tavik", "Empty", 32, "test.ini"), 32u);
    // A word is a value that parses to 0, so the default of 32 is not used; an empty value does
    // give the default.
    EXPECT_EQ(GetPrivateProfileIntA("Tavik", "Word", 32, "test.ini"), 0u);
    EXPECT_EQ(GetPrivateProfileIntA("Tavik", "Missing", 32, "test.ini"), 32u);
    EXPECT_EQ((INT)GetPrivateProfileIntA("Tavik", "Missing", -7, "nofile.ini"), -7);
}

TEST_F(Profile, FirstWriteMakesTheFileInTheWindowsFolderWithCrlf)
{
    EXPECT_TRUE(WritePrivateProfileStringA("Tavik", "VideoStandard", "0x0001", "sarvico.ini"));
    EXPECT_EQ(ReadRaw("sarvico.ini"), "[Tavik]\r\nVideoStandard=0x0001\r\n");
    EXPECT_TRUE(WritePrivateProfileStringA("Premiere", "HardwareType", "0", "sarvico.ini"));
    // A new section is set off from the one before it by a blank line.
    EXPECT_EQ(ReadRaw("sarvico.ini"), "[Tavik]\r\nVideoStandard=0x0001\r\n\r\n[Premiere]\r\nHardwareType=0\r\n");
    EXPECT_EQ(GetPrivateProfileIntA("TAVIK", "videostandard", 0, "sarvico.ini"), 1u);
}

TEST_F(Profile, WriteKeepsTheRestOfTheFile)
{
    WriteRaw("test.ini",
             "; settings of the board\n"
             "[Tavik]\n"
             "VideoStandard = 0\n"
             "; the overlay\n"
             "DisplayAdapter=1\n"
             "\n"
             "; premiere\n"
             "[Premiere]\n"
             "HardwareType=2\n"
             "\n"
             "[Gone]\n"
             "x=1\n"
             "\n"
             "[Last]\n"
             "Drop=1\n"
             "Keep=2\n");
    // The five writes act on the same file one after the other, and the whole result is compared
    // once at the end. The rewritten line also loses the blanks around its "=".
    EXPECT_TRUE(WritePrivateProfileStringA("TAVIK", "videostandard", "1", "test.ini"));  // keeps the key's spelling
    // The new key goes behind DisplayAdapter and before the blank line, so the comment above
    // [Premiere] stays with its section.
    EXPECT_TRUE(WritePrivateProfileStringA("Tavik", "BoxConnect", "0", "test.ini"));     // after the last entry
    // A null key removes the header, the entries and the blank line after them; otherwise two
    // blank lines would be left before [Last].
    EXPECT_TRUE(WritePrivateProfileStringA("Gone", nullptr, nullptr, "test.ini"));       // whole section
    EXPECT_TRUE(WritePrivateProfileStringA("Last", "drop", nullptr, "test.ini"));        // one key
    EXPECT_TRUE(WritePrivateProfileStringA("New", "A", "1", "test.ini"));
    // The input had LF line ends, but a write turns every line to CRLF, including those it did not
    // change.
    EXPECT_EQ(ReadRaw("test.ini"),
              "; settings of the board\r\n"
              "[Tavik]\r\n"
              "VideoStandard=1\r\n"
              "; the overlay\r\n"
              "DisplayAdapter=1\r\n"
              "BoxConnect=0\r\n"
              "\r\n"
              "; premiere\r\n"
              "[Premiere]\r\n"
              "HardwareType=2\r\n"
              "\r\n"
              "[Last]\r\n"
              "Keep=2\r\n"
              "\r\n"
              "[New]\r\n"
              "A=1\r\n");
}

TEST_F(Profile, DeletionOfWhatIsNotThereChangesNothing)
{
    // To delete something that is missing counts as success, and it must not create the file.
    EXPECT_TRUE(WritePrivateProfileStringA("Tavik", "Key", nullptr, "test.ini"));
    EXPECT_TRUE(WritePrivateProfileStringA("Tavik", nullptr, nullptr, "test.ini"));
    EXPECT_FALSE(fs::exists(WindowsFolder() + "/test.ini"));
    WriteRaw("test.ini", "[A]\nx=1\n");
    EXPECT_TRUE(WritePrivateProfileStringA("A", "y", nullptr, "test.ini"));
    // The LF line ends are the proof, since a rewrite would have left CRLF.
    EXPECT_EQ(ReadRaw("test.ini"), "[A]\nx=1\n");  // not even rewritten
}

TEST_F(Profile, SectionWriteReplacesTheSectionsLines)
{
    WriteRaw("test.ini", "[A]\nold=1\n; old comment\n\n[B]\nb=1\n");
    // The literal ends in one written NUL and the compiler adds another, which gives the double
    // NUL that ends the list.
    EXPECT_TRUE(WritePrivateProfileSectionA("a", "x=1\0y = 2\0", "test.ini"));
    // The old comment goes with the old lines, but the header keeps its spelling and the blank
    // line before [B] stays. The new lines are stored as given, so "y = 2" keeps its blanks, which
    // are dropped when the value is read.
    EXPECT_EQ(ReadRaw("test.ini"), "[A]\r\nx=1\r\ny = 2\r\n\r\n[B]\r\nb=1\r\n");
    EXPECT_EQ(Get("A", "y"), "2");
    EXPECT_TRUE(WritePrivateProfileSectionA("C", "c=3\0", "test.ini"));
    EXPECT_EQ(Get("C", "c"), "3");
    // A null list removes the section as a whole.
    EXPECT_TRUE(WritePrivateProfileSectionA("B", nullptr, "test.ini"));
    EXPECT_EQ(Get("B", "b"), "<default>");
}

TEST_F(Profile, RefusesWritesThatWouldNotReadBack)
{
    WriteRaw("test.ini", "[A]\nx=1\n");
    // Each case would change the structure of the file when read again: a line break adds lines,
    // "]" ends the header early, "=" moves the end of the key, "[" turns the entry into a header
    // and ";" into a comment.
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"A", "x", "1\r\n[Evil]\r\ny=2"},
        {"A\n[B", "x", "1"},
        {"A]x", "x", "1"},
        {"A", "k=v", "1"},
        {"A", "x\ny", "1"},
        {"A", "[B]", "1"},
        {"A", ";x", "1"},
    };
    for (const Case& c : cases) {
        // Cleared in each round, so that the code of the round before cannot pass for this one.
        SetLastError(0);
        EXPECT_FALSE(WritePrivateProfileStringA(c.section, c.key, c.value, "test.ini")) << c.section << "/" << c.key;
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    }
    // The section form has to check its lines as well, or a header could be planted through the
    // list.
    EXPECT_FALSE(WritePrivateProfileSectionA("A", "x=1\0[Evil]\0", "test.ini"));
    EXPECT_FALSE(WritePrivateProfileSectionA("A", "x=1\ny=2\0", "test.ini"));
    EXPECT_FALSE(WritePrivateProfileStringA(nullptr, "x", "1", "test.ini"));
    EXPECT_EQ(ReadRaw("test.ini"), "[A]\nx=1\n");
}

TEST_F(Profile, FileNamesFollowWindowsPaths)
{
    // Another spelling of an existing file's name is the same file.
    EXPECT_TRUE(WritePrivateProfileStringA("TAVIK", "VIDEOSTANDARD", "1", "SARVICO.INI"));
    EXPECT_TRUE(WritePrivateProfileStringA("Tavik", "DropFrame", "1", "sarvico.ini"));
    EXPECT_EQ(Get("tavik", "videostandard", "", "Sarvico.Ini"), "1");
    // On a file system that tells case apart, a name used without a lookup would have left two
    // files here.
    int files = 0;
    for (auto& e : fs::directory_iterator(WindowsFolder()))
        files += e.is_regular_file();
    EXPECT_EQ(files, 1);

    // A path is taken as given; a missing folder fails as Windows does.
    fs::create_directories(root.driveC() + "/Program Files/Tavik");
    EXPECT_TRUE(WritePrivateProfileStringA("S", "K", "V", "C:\\Program Files\\Tavik\\app.ini"));
    EXPECT_TRUE(fs::exists(root.driveC() + "/Program Files/Tavik/app.ini"));
    EXPECT_EQ(Get("S", "K", "", "c:/program files/tavik/APP.INI"), "V");
    SetLastError(0);
    // The write creates a missing file, but not a missing folder.
    EXPECT_FALSE(WritePrivateProfileStringA("S", "K", "V", "C:\\NoSuchFolder\\app.ini"));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
}

TEST_F(Profile, WinIniFormsUseWinIniOfTheWindowsFolder)
{
    EXPECT_TRUE(WriteProfileStringA("Desktop", "Wallpaper", "none"));
    EXPECT_TRUE(WriteProfileStringA("Desktop", "TileWallpaper", "0x1"));
    EXPECT_EQ(ReadRaw("win.ini"), "[Desktop]\r\nWallpaper=none\r\nTileWallpaper=0x1\r\n");
    char buf[64];
    EXPECT_EQ(GetProfileStringA("desktop", "wallpaper", "", buf, sizeof buf), 4u);
    EXPECT_STREQ(buf, "none");
    EXPECT_EQ(GetProfileIntA("Desktop", "TileWallpaper", 9), 1u);
    // A null file name in the private form reads the same win.ini.
    EXPECT_EQ(Get("Desktop", "Wallpaper", "", nullptr), "none");
    // The section write replaces both earlier entries, so the listing below holds one line: 9
    // characters and a NUL make 10.
    EXPECT_TRUE(WriteProfileSectionA("Desktop", "Pattern=1\0"));
    EXPECT_EQ(GetProfileSectionA("Desktop", buf, sizeof buf), 10u);
    EXPECT_STREQ(buf, "Pattern=1");
    EXPECT_TRUE(WriteProfileStringA("Desktop", nullptr, nullptr));
    EXPECT_EQ(GetProfileIntA("Desktop", "Pattern", 9), 9u);
}

TEST_F(Profile, AReadOnlyFileIsNotWritten)
{
    WriteRaw("test.ini", "[A]\nx=1\n");
    // The file stays readable so that its content can be compared afterwards. The folder stays
    // writable, so a new file could still be renamed over this one; the refusal has to come from
    // the file's own permissions.
    fs::permissions(WindowsFolder() + "/test.ini", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    SetLastError(0);
    EXPECT_FALSE(WritePrivateProfileStringA("A", "x", "2", "test.ini"));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
    EXPECT_EQ(ReadRaw("test.ini"), "[A]\nx=1\n");
}

TEST_F(Profile, KeepsAByteOrderMark)
{
    // The three bytes of the UTF-8 mark must not be taken as part of the first line, or [A] would
    // not be seen as a header. The last hex escape ends at "[" because that is not a hex digit; a
    // letter from A to F there would be read into it.
    WriteRaw("test.ini", "\xEF\xBB\xBF[A]\nx=1\n");
    EXPECT_EQ(Get("A", "x"), "1");
    EXPECT_TRUE(WritePrivateProfileStringA("A", "y", "2", "test.ini"));
    // The mark stays at the front, once, while the lines after it change to CRLF.
    EXPECT_EQ(ReadRaw("test.ini"), "\xEF\xBB\xBF[A]\r\nx=1\r\ny=2\r\n");
}

}  // namespace
