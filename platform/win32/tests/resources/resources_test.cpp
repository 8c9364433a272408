// The test program's own scripts (app.rc, more.rc), compiled in the build, read back through
// the layer: the forms of each statement, the exact bytes of data resources, the language
// order and LoadString.
#include <windows.h>
#include <win32x/resources.h>

#include "resource.h"
#include "testroot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using win32::detail::DialogTemplate;
using win32::detail::ParseDialogTemplate;

// Runs on the machine root that the base class sets up, so a test can choose the machine's
// language, which decides what a lookup without a language finds.
class Resources : public win32test::MachineRootTest {
protected:
    // Appends and does not replace: after several calls the file holds several Language lines, and
    // the tests rely on the last one taking effect.
    void SetLanguage(int id) { root.appendMachineIni("[System]\nLanguage=" + std::to_string(id) + "\n"); }
};

// Language 0 searches in the machine's order, any other value asks for that language. The two
// calls take type and name in opposite order. A resource that is not found reads as empty bytes,
// so it fails the comparison with the expected ones and not here.
Bytes Data(LPCSTR type, LPCSTR name, WORD language = 0)
{
    HRSRC found = language ? FindResourceEx(nullptr, type, name, language) : FindResource(nullptr, name, type);
    if (!found)
        return {};
    const auto* p = static_cast<const uint8_t*>(LockResource(LoadResource(nullptr, found)));
    return Bytes(p, p + SizeofResource(nullptr, found));
}

Bytes FileBytes(const std::string& name)
{
    // A file that cannot be opened also gives empty bytes; callers that index into the result need
    // the size checked first.
    std::ifstream in(std::string(RESOURCE_FILES) + "/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Little-endian builders for the expected bytes.
struct B {
    Bytes b;
    // Keeps the low 16 bits only, low byte first: w(0x65E5) appends E5 65.
    B& w(uint32_t v) { b.push_back(v & 0xFF); b.push_back((v >> 8) & 0xFF); return *this; }
    B& d(uint32_t v) { w(v & 0xFFFF); return w(v >> 16); }
    // Appends neither length nor terminator. A zero byte inside the text needs a string built with
    // an explicit length, since a plain literal would end there.
    B& s(const std::string& t) { b.insert(b.end(), t.begin(), t.end()); return *this; }
};

// Returns a value, so it can only use EXPECT: after a failed parse the caller still goes on with
// whatever the template holds.
DialogTemplate Dialog(WORD language)
{
    DialogTemplate t;
    Bytes data = Data(RT_DIALOG, MAKEINTRESOURCE(IDD_SETTINGS), language);
    EXPECT_TRUE(ParseDialogTemplate(data.data(), data.size(), t));
    return t;
}

TEST_F(Resources, CustomTypesKeepTheirBytesExactly)
{
    // Multi-character constants are the 32-bit values as the host compares them, little-endian.
    EXPECT_EQ(Data("PIPL", MAKEINTRESOURCE(16000)),
              B().w(1).d(0).d(1).s("MIB8").s("dnik").d(0).d(4).s("MCER").b);
    // Length 6 takes the five letters and the zero written in the literal, but not the one that
    // C++ adds after it.
    EXPECT_EQ(Data("clss", MAKEINTRESOURCE(1000)), B().w(0).s("VIVA").s("XKVT").s(std::string("Tavik\0", 6)).b);
    EXPECT_EQ(Data("RECM", MAKEINTRESOURCE(1000)), B().w(0).s(std::string("AVI \0", 5)).b);
    // "#1000" as a name means the number 1000, the same as MAKEINTRESOURCE(1000).
    EXPECT_EQ(Data("TEXT", "#1000"), B().w(0).s("Tavik Record Module").b);
    // L"" is UTF-16 without a terminator; \x takes two digits at most; \377 is one byte.
    EXPECT_EQ(Data("TEXT", MAKEINTRESOURCE(1001)), B().w(0x65E5).w(0x672C).s("\x0C" "Tavik\xFF").b);
    EXPECT_EQ(Data(RT_RCDATA, MAKEINTRESOURCE(7)), FileBytes("blob.bin"));
}

TEST_F(Resources, BitmapIsThePackedDibOfItsFile)
{
    Bytes file = FileBytes("tiny.bmp");
    // Guards the iterator below: the first 14 bytes are the BMP file header, which the resource
    // leaves out.
    ASSERT_GT(file.size(), 14u);
    EXPECT_EQ(Data(RT_BITMAP, MAKEINTRESOURCE(IDB_PICTURE)), Bytes(file.begin() + 14, file.end()));
}

TEST_F(Resources, IconAndCursorFilesBecomeGroupsOfImages)
{
    Bytes ico = FileBytes("tiny.ico");
    Bytes group = Data(RT_GROUP_ICON, "appicon");
    // A 6-byte header and 14 bytes for each of two images. In the .ico file an entry takes 16
    // bytes: the first 12 are the same, but it ends in a 4-byte file offset where the group has a
    // 2-byte id.
    ASSERT_EQ(group.size(), 6u + 2 * 14);
    EXPECT_EQ(Bytes(group.begin(), group.begin() + 6), B().w(0).w(1).w(2).b);
    for (int i = 0; i < 2; ++i) {
        const uint8_t* e = group.data() + 6 + 14 * i;
        const uint8_t* f = ico.data() + 6 + 16 * i;
        EXPECT_EQ(Bytes(e, e + 12), Bytes(f, f + 12)) << "directory entry " << i;
        // The compiler hands out these ids, so the test reads them from the group instead of
        // expecting fixed numbers.
        WORD id = static_cast<WORD>(e[12] | (e[13] << 8));
        uint32_t offset = f[12] | (f[13] << 8) | (f[14] << 16) | (f[15] << 24);
        // Reads only the low half of the 32-bit size, which holds as long as the images in
        // tiny.ico stay below 64 KB.
        uint32_t size = f[8] | (f[9] << 8);
        EXPECT_EQ(Data(RT_ICON, MAKEINTRESOURCE(id)), Bytes(ico.begin() + offset, ico.begin() + offset + size));
    }

    Bytes cur = FileBytes("tiny.cur");
    Bytes cgroup = Data(RT_GROUP_CURSOR, MAKEINTRESOURCE(2));
    ASSERT_EQ(cgroup.size(), 6u + 14);
    // The id follows the 6-byte header and the first 12 bytes of the only entry, hence 18. The
    // byte count before it is the file without its 22 bytes of header and entry, plus 4 for the
    // hot spot.
    WORD id = static_cast<WORD>(cgroup[18] | (cgroup[19] << 8));
    // Width, doubled height, planes and bit count from the image header, bytes with the hot spot.
    EXPECT_EQ(Bytes(cgroup.begin(), cgroup.begin() + 18), B().w(0).w(2).w(1).w(2).w(4).w(1).w(32).d(cur.size() - 22 + 4).b);
    Bytes image = Data(RT_CURSOR, MAKEINTRESOURCE(id));
    // The hot spot, x 1 and y 0, moves from the file's directory entry to the front of the image,
    // as two words.
    EXPECT_EQ(image, B().w(1).w(0).s(std::string(cur.begin() + 22, cur.end())).b);
}

TEST_F(Resources, DialogTemplateHoldsEveryStatementAndControl)
{
    DialogTemplate t = Dialog(MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT));
    EXPECT_TRUE(t.extended);
    EXPECT_EQ(t.style, DWORD(DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU));
    EXPECT_EQ(t.exStyle, DWORD(WS_EX_TOOLWINDOW));
    EXPECT_EQ(t.cx, 322);
    EXPECT_EQ(t.cy, 249);
    EXPECT_EQ(t.caption, "設定");
    EXPECT_EQ(t.menuOrdinal, IDR_MAIN);
    EXPECT_EQ(t.className, "TavikDialog");
    EXPECT_TRUE(t.hasFont);
    EXPECT_EQ(t.pointSize, 9);
    EXPECT_EQ(t.weight, 400);
    EXPECT_EQ(t.charset, 0x80);
    EXPECT_EQ(t.face, "MS UI Gothic");

    const DWORD child = WS_CHILD | WS_VISIBLE;
    struct Expected {
        DWORD id;
        // 0x80 is a button, 0x81 an edit field, 0x82 a static; 0 means that the class is given by
        // name, which is checked after the loop.
        WORD cls;
        DWORD style;
        // Null leaves the text unchecked: that control's text is a resource number, checked
        // separately below.
        const char* text;
    } expected[] = {
        {0xFFFFFFFF, 0x82, child | SS_LEFT | WS_GROUP, "名前(&N):"},
        {IDC_NAME, 0x81, child | ES_LEFT | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, ""},
        {IDC_RADIO1, 0x80, child | BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP, "一"},
        {IDC_RADIO2, 0x80, child | BS_AUTORADIOBUTTON, "二"},
        {IDC_CHECK, 0x80, child | BS_AUTOCHECKBOX | WS_TABSTOP, "確認"},
        {IDC_PICTURE, 0x82, child | SS_BITMAP, nullptr},
        {1010, 0, child | WS_TABSTOP | 0x1, ""},
        {1011, 0x82, child | SS_ICON, "APPICON"},
        {IDOK, 0x80, child | BS_DEFPUSHBUTTON | WS_TABSTOP, "OK"},
        {IDCANCEL, 0x80, child | BS_PUSHBUTTON | WS_TABSTOP, "キャンセル"},
        {1012, 0x80, child | BS_OWNERDRAW, "data"},
    };
    // Fatal on purpose, as the loop and the indexes after it need every item to be there.
    ASSERT_EQ(t.items.size(), std::size(expected));
    for (size_t i = 0; i < t.items.size(); ++i) {
        const auto& item = t.items[i];
        SCOPED_TRACE("control " + std::to_string(i));
        EXPECT_EQ(item.id, expected[i].id);
        EXPECT_EQ(item.classOrdinal, expected[i].cls);
        EXPECT_EQ(item.style, expected[i].style);
        if (expected[i].text) {
            EXPECT_EQ(item.text, expected[i].text);
        }
    }
    EXPECT_TRUE(t.items[5].hasTextOrdinal);
    EXPECT_EQ(t.items[5].textOrdinal, IDB_PICTURE);
    EXPECT_EQ(t.items[6].className, "msctls_trackbar32");
    EXPECT_EQ(t.items[6].exStyle, DWORD(WS_EX_CLIENTEDGE));
    EXPECT_EQ(t.items[6].helpId, 77u);
    EXPECT_EQ(t.items[0].x, 7);
    EXPECT_EQ(t.items[1].cy, 14);
    // The data keeps the sizes that the script gave: a word, a 32-bit value and two bytes of text,
    // 8 bytes in all.
    EXPECT_EQ(t.items[10].creationData, B().w(0x1234).d(7).s("ab").b);

    // The DIALOG form: 16-bit ids, DS_SETFONT from FONT, WS_CAPTION from CAPTION.
    DialogTemplate en = Dialog(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    EXPECT_FALSE(en.extended);
    EXPECT_EQ(en.style, DWORD(DS_MODALFRAME | WS_POPUP | WS_SYSMENU | WS_CAPTION | DS_SETFONT));
    EXPECT_EQ(en.face, "Arial");
    EXPECT_EQ(en.pointSize, 8);
    ASSERT_EQ(en.items.size(), 2u);
    // The same id -1 that reads as 0xFFFFFFFF in the extended form stays 0xFFFF here, because it
    // is not sign-extended.
    EXPECT_EQ(en.items[0].id, 0xFFFFu);
}

TEST_F(Resources, DialogParserRefusesCutTemplates)
{
    Bytes data = Data(RT_DIALOG, MAKEINTRESOURCE(IDD_SETTINGS), MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT));
    // With empty data the last cut, size() - 1, would wrap around to a huge length.
    ASSERT_FALSE(data.empty());
    DialogTemplate t;
    for (size_t cut : {size_t(0), size_t(1), size_t(30), data.size() / 2, data.size() - 1})
        EXPECT_FALSE(ParseDialogTemplate(data.data(), cut, t)) << cut;
    // One byte too many is refused as well, so the parser must end exactly at the end of the data.
    data.push_back(0);
    EXPECT_FALSE(ParseDialogTemplate(data.data(), data.size(), t));
}

TEST_F(Resources, MenuAcceleratorsAndToolbarForms)
{
    B menu;
    // Two header words, then for each item flags, id and text with a closing zero. A popup (0x10)
    // has no id and its items follow at once. 0x80 marks the last item of a level: first the one
    // that ends the popup, then the one that ends the menu. A separator is all zeros.
    menu.w(0).w(0);
    menu.w(0x10).s("ファイル(&F)").s(std::string(1, '\0'));
    menu.w(0).w(57601).s("開く(&O)...\tCtrl+O").s(std::string(1, '\0'));
    menu.w(0).w(0).s(std::string(1, '\0'));
    menu.w(0x80 | 0x1).w(57665).s("終了(&X)").s(std::string(1, '\0'));
    menu.w(0x80 | 0x4000).w(57666).s("ヘルプ(&H)").s(std::string(1, '\0'));
    EXPECT_EQ(Data(RT_MENU, MAKEINTRESOURCE(IDR_MAIN)), menu.b);

    B accel;
    // Four words for each key: flags, key, command, padding. 1 marks a virtual key, 2 is NOINVERT,
    // 4 Shift, 8 Ctrl and 0x10 Alt; 0x80 stands on the last entry only. Control characters are the
    // letter less 64, so Z, 90, becomes 26.
    accel.w(1 | 8 | 2).w('O').w(57601).w(0);
    accel.w(0).w(26).w(57643).w(0);   // "^Z": the control character
    accel.w(0).w('a').w(200).w(0);    // an ASCII key keeps its case
    accel.w(0x80 | 1 | 0x10 | 4).w(VK_DELETE).w(57632).w(0);
    EXPECT_EQ(Data(RT_ACCELERATOR, MAKEINTRESOURCE(IDR_MAIN)), accel.b);

    // Version, button width and height, the number of entries, then their ids. The separator
    // counts as an entry, with id 0, so there are three.
    EXPECT_EQ(Data(RT_TOOLBAR, MAKEINTRESOURCE(IDR_MAIN)), B().w(1).w(16).w(15).w(3).w(57600).w(0).w(57601).b);
}

TEST_F(Resources, LanguageFollowsTheMachineThenNeutralThenEnglishThenAny)
{
    struct Case {
        int machine;
        const char* caption;     // of the dialog, which exists in Japanese and English
        const char* greeting;    // string 100, Japanese and English
    } cases[] = {
        {1041, "設定", "こんにちは"},
        {1033, "Settings", "Hello"},
        {2052, "Settings", "Hello"},  // Simplified Chinese: no such resources, English stands in
        {1028, "Settings", "Hello"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("machine language " + std::to_string(c.machine));
        // Changed in the middle of a test, so the language must be looked up anew for each search
        // and not remembered from the first.
        SetLanguage(c.machine);
        EXPECT_EQ(Dialog(0).caption, c.caption);
        char buffer[64];
        ASSERT_GT(LoadString(nullptr, IDS_GREETING, buffer, sizeof buffer), 0);
        EXPECT_STREQ(buffer, c.greeting);
        // Neutral resources answer every machine; one in a single other language too.
        ASSERT_GT(LoadString(nullptr, 325, buffer, sizeof buffer), 0);
        EXPECT_STREQ(buffer, "neutral only");
        // The only language that has this resource is not in the search order of most of these
        // machines; it is found because any language will do at the end.
        EXPECT_EQ(Data("TEXT", MAKEINTRESOURCE(500)), B().s("zh-TW only").b);
    }
    // A string block that the machine's language lacks comes from the next language.
    SetLanguage(1041);
    // Strings are stored in blocks of 16, and a whole block is chosen by language: 117 lies in
    // 112-127, apart from the greeting, 100, in 96-111.
    char buffer[64];
    EXPECT_GT(LoadString(nullptr, IDS_MISSING_IN_JAPANESE, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "only in English, block of its own");

    // The language itself, its primary language (2052 & 0x3FF = 4), neutral, the user and system
    // default ids, then US English. No language is listed twice.
    EXPECT_EQ(win32::detail::ResourceLanguageOrder(2052), (std::vector<LANGID>{2052, 4, 0, 0x400, 0x800, 1033}));

    // A named language takes that one (or its primary, or neutral) and no other.
    EXPECT_EQ(Dialog(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)).caption, "Settings");
    SetLastError(0);
    // The dialog exists in Japanese and English only, and with a language named English does not
    // stand in. The bitmap below is neutral and is still found.
    EXPECT_EQ(FindResourceEx(nullptr, RT_DIALOG, MAKEINTRESOURCE(IDD_SETTINGS), 2052), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_LANG_NOT_FOUND));
    EXPECT_NE(FindResourceEx(nullptr, RT_BITMAP, MAKEINTRESOURCE(IDB_PICTURE), 2052), nullptr);
}

TEST_F(Resources, PreprocessorConditionsAndMacrosChoseTheStrings)
{
    char buffer[64];
    // The text tells which branch of the script's conditions was compiled in.
    ASSERT_GT(LoadString(nullptr, 323, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "level above one");
    ASSERT_GT(LoadString(nullptr, 324, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "has include");
}

TEST_F(Resources, LoadStringCountsBytesAndNeverSplitsACharacter)
{
    // "日本語テキスト": seven characters of three bytes each.
    const std::string text = "日本語テキスト";
    struct Case {
        int buffer;
        // One byte goes to the terminator and the rest is cut down to whole characters: a buffer
        // of 21 leaves 20 bytes, room for six characters or 18 bytes; a buffer of 3 leaves 2, room
        // for none.
        size_t kept;
    } cases[] = {{64, 21}, {22, 21}, {21, 18}, {20, 18}, {19, 18}, {4, 3}, {3, 0}, {1, 0}};
    for (const Case& c : cases) {
        char buffer[64];
        // Filled with x so that the terminator found below can only come from LoadString.
        memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(LoadString(nullptr, IDS_WIDE, buffer, c.buffer), int(c.kept)) << c.buffer;
        EXPECT_EQ(std::string(buffer), text.substr(0, c.kept)) << c.buffer;
    }

    char buffer[8] = "x";
    // The buffer starts as "x", so the empty string after it shows that a miss writes a terminator
    // too.
    EXPECT_EQ(LoadString(nullptr, 4000, buffer, sizeof buffer), 0);   // no such block
    EXPECT_STREQ(buffer, "");
    // 103 shares its block with 100 and 101, so the block is found but the entry is empty; the
    // result is the same as for a missing block.
    EXPECT_EQ(LoadString(nullptr, 103, buffer, sizeof buffer), 0);    // a gap in a block
    SetLastError(0);
    EXPECT_EQ(LoadString(nullptr, IDS_GREETING, nullptr, 10), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));

    std::string whole;
    // Takes no buffer size, so the text arrives uncut.
    EXPECT_TRUE(win32::detail::LoadModuleString(nullptr, IDS_WIDE, whole));
    EXPECT_EQ(whole, text);
}

TEST_F(Resources, MissesAndBadHandlesAreReported)
{
    struct Case {
        HMODULE module;
        LPCSTR type;
        LPCSTR name;
        // The error tells how far the search came: no such type, the type but not the name, or a
        // module without any resources.
        DWORD error;
    } cases[] = {
        {nullptr, "NOSUCHTYPE", MAKEINTRESOURCE(1), ERROR_RESOURCE_TYPE_NOT_FOUND},
        {nullptr, RT_DIALOG, MAKEINTRESOURCE(999), ERROR_RESOURCE_NAME_NOT_FOUND},
        {nullptr, RT_DIALOG, "NOSUCHNAME", ERROR_RESOURCE_NAME_NOT_FOUND},
        // The layer declares no resources of its own.
        {GetModuleHandle("kernel32.dll"), RT_DIALOG, MAKEINTRESOURCE(IDD_SETTINGS), ERROR_RESOURCE_DATA_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SetLastError(0);
        EXPECT_EQ(FindResource(c.module, c.name, c.type), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
    }
    // The program's handle and null are the same module.
    EXPECT_EQ(FindResource(GetModuleHandle(nullptr), MAKEINTRESOURCE(IDB_PICTURE), RT_BITMAP),
              FindResource(nullptr, MAKEINTRESOURCE(IDB_PICTURE), RT_BITMAP));

    int notAResource = 0;
    // A valid address that is no resource entry: the calls must tell it from their own handles and
    // give 0 or null.
    HRSRC bogus = reinterpret_cast<HRSRC>(&notAResource);
    EXPECT_EQ(SizeofResource(nullptr, bogus), 0u);
    EXPECT_EQ(LoadResource(nullptr, bogus), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    // FreeResource returns FALSE for success, as in Windows.
    EXPECT_FALSE(FreeResource(LoadResource(nullptr, FindResource(nullptr, MAKEINTRESOURCE(7), RT_RCDATA))));
}

}  // namespace
