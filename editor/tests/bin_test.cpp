// The clip bin without its window: colour clip names, the bin's section of the project file,
// the tile arithmetic, and the preview's video rectangle.
#include "PackedDib.h"
#include "PreviewPnl.h"
#include "ThumbnailPnl.h"
#include "Timecode.h"

#include <testroot.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>

namespace {

// ---- colour clip names ----

TEST(ColourClipName, FormatsUpperCaseAndZeroesTheColoursPastTheCount)
{
    // A name is two digits of count, one digit of direction, four COLORREF values of eight hex
    // digits each and the extension. Count 3 with direction 1 gives 03, 1, 000000FF, 0000FF00,
    // 00FF0000, 00000000. The last array entry is not zero, so the cases with a count below four
    // show that unused slots are written as zeros and not copied.
    const COLORREF colours[4] = {0x000000FF, 0x0000FF00, 0x00FF0000, 0x00ABCDEF};
    const struct {
        int count, direction;
        const char* name;
    } cases[] = {
        {1, 0, "01000FFFFFF000000000000000000000000.clr"},
        {3, 1, "031000000FF0000FF0000FF000000000000.clr"},
        {2, 7, "027000000FF0000FF000000000000000000.clr"},
        {4, 5, "045000000FF0000FF0000FF000000ABCDEF.clr"},
    };
    const COLORREF white[4] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CString name;
        CThumbnailPnl::MakeColorClipName(name, c.count, c.count == 1 ? white : colours, c.direction);
        EXPECT_STREQ(name, c.name);
    }
}

TEST(ColourClipName, ParsesEitherCaseBackToTheValues)
{
    // The two names differ only in the case of the hex digits and of the extension, so both must
    // give the same item.
    for (const char* name : {"031000000FF0000FF0000FF000000000000.clr", "031000000ff0000ff0000ff000000000000.CLR"}) {
        SCOPED_TRACE(name);
        CStillColor item;
        ASSERT_TRUE(CThumbnailPnl::ParseColorClipName(name, &item));
        EXPECT_EQ(item.m_nColorCount, 3);
        EXPECT_EQ(item.m_nDirection, 1);
        EXPECT_EQ(item.m_Colors[0], 0x000000FFu);
        EXPECT_EQ(item.m_Colors[1], 0x0000FF00u);
        EXPECT_EQ(item.m_Colors[2], 0x00FF0000u);
        EXPECT_EQ(item.m_Colors[3], 0u);
        CString again;
        // Going back through the formatter shows that the two functions agree on the layout; the
        // lower case name comes back in upper case.
        CThumbnailPnl::MakeColorClipName(again, item.m_nColorCount, item.m_Colors, item.m_nDirection);
        EXPECT_STREQ(again, "031000000FF0000FF0000FF000000000000.clr");
    }
}

TEST(ColourClipName, RefusesNamesThatHoldNoColourClipAndLeavesTheItem)
{
    // Most of these names break one rule each, so a check dropped from the parser shows up as its
    // own failing case. A valid name has 35 digits before the extension.
    for (const char* name : {
             "01.clr",                                    // short: would read past the string
             "0100000FF000000000000000000000000.clr",     // one digit short
             "031000000FF0000FF0000FF0000000000000.clr",  // one digit long
             "990000000FF0000FF0000FF000000000000.clr",   // count past the four colours
             "000000000FF0000FF0000FF000000000000.clr",   // no colour
             "05000000000000000000000000000000000.clr",   // five colours
             "038000000FF0000FF0000FF000000000000.clr",   // direction past the table
             "039000000FF0000FF0000FF000000000000.clr",
             "031000000FG0000FF0000FF000000000000.clr",   // not hexadecimal
             "0 1000000FF0000FF0000FF000000000000.clr",
             "031000000FF0000FF0000FF000000000000.clx",
         }) {
        SCOPED_TRACE(name);
        CStillColor item;
        EXPECT_FALSE(CThumbnailPnl::ParseColorClipName(name, &item));
        // A refused name must leave the item as its constructor made it: one colour, direction 0,
        // white. A parser that stored fields while still checking would fail here.
        EXPECT_EQ(item.m_nColorCount, 1);
        EXPECT_EQ(item.m_nDirection, 0);
        EXPECT_EQ(item.m_Colors[0], 0xFFFFFFu);
    }
}

TEST(BinItems, ThePathGivesTheNameAndAColourClipIsThreeSecondsOfWhite)
{
    CThumAvi item;
    item.SetPath("C:\\clips\\Take 1.avi");
    EXPECT_STREQ(item.m_strName, "Take 1.avi");
    EXPECT_EQ(item.m_nOut, 0u);
    // The video standard is a global that other tests share, so it is put back at the end. The
    // checks in the loop are EXPECTs, which don't leave the test early and so don't skip that
    // line.
    const BOOL before = g_VideoStandard.bPal;
    for (BOOL pal : {TRUE, FALSE}) {
        g_VideoStandard.bPal = pal;
        // The constructor reads the global standard, so the item has to be made after the standard
        // is set.
        CStillColor colour;
        // The out point is the last frame, not the length: three seconds are 75 frames at 25 a
        // second, so 74, and 90 frames at 30 a second, so 89.
        EXPECT_EQ(colour.m_nOut, pal ? 74u : 89u);
        EXPECT_EQ(colour.m_nColorCount, 1);
        EXPECT_EQ(colour.m_Colors[3], 0xFFFFFFu);
    }
    g_VideoStandard.bPal = before;
}

// ---- the project file's bin section ----

class BinSection : public win32test::MachineRootTest {
protected:
    void SetUp() override { ::mkdir((root.driveC() + "/clips").c_str(), 0755); }
    // The items in read belong to the fixture. Vectors that a test builds for itself are freed by
    // that test.
    void TearDown() override { Free(read); }

    // Deletes the items and empties the vector, so the vector can be filled again and a second
    // call, such as the one in TearDown, does nothing.
    static void Free(std::vector<CThumAvi*>& items)
    {
        for (CThumAvi* p : items)
            delete p;
        items.clear();
    }
    std::string File(const char* name)
    {
        // The stream is a temporary, so the file is written and closed by the end of this
        // statement and is on the disk before the path is returned.
        std::ofstream(root.driveC() + "/clips/" + name) << "x";
        return std::string("C:\\clips\\") + name;
    }
    // Returns the exact bytes that StoreBinItems writes; the caller keeps the items.
    static std::vector<BYTE> Store(const std::vector<CThumAvi*>& items)
    {
        CMemFile file;
        {
            // The archive buffers its output and flushes it when destroyed. The inner scope ends
            // it before the length is taken; without that the bytes could be missing from the
            // file.
            CArchive ar(&file, CArchive::store);
            CThumbnailPnl::StoreBinItems(ar, items);
        }
        const ULONGLONG n = file.GetLength();
        // Detach hands the memory block to the caller, so it is copied and then freed here.
        BYTE* p = file.Detach();
        std::vector<BYTE> bytes(p, p + n);
        free(p);
        return bytes;
    }
    // The archive reads straight from the by-value copy, which outlives both the file and the
    // archive. The item count is passed in because the stored bytes don't hold it.
    BOOL Load(std::vector<BYTE> bytes, DWORD nCount)
    {
        CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
        CArchive ar(&file, CArchive::load);
        return CThumbnailPnl::LoadBinItems(ar, nCount, read, hooks);
    }
    // SetPath also fills in the name from the last part of the path. The caller owns the item.
    static CThumAvi* Item(const std::string& path, DWORD in, DWORD out, DWORD rate, DWORD bits)
    {
        CThumAvi* p = new CThumAvi;
        p->SetPath(path.c_str());
        p->m_nIn = in;
        p->m_nOut = out;
        p->m_nAudioRate = rate;
        p->m_nAudioBits = bits;
        return p;
    }

    std::vector<CThumAvi*> read;
    std::vector<std::string> notices;
    // No relink hook is set by default, and each notice is collected instead of shown. The fixture
    // is built anew for each test, so a hook set in one test doesn't reach the next.
    BinReadHooks hooks{nullptr, [this](LPCTSTR text, UINT) { notices.push_back(text); }};
};

// Builds the length prefix that MFC puts before an archived string, without using CArchive, so the
// test compares against an independent encoding. Length 254 gives FE, 255 gives FF FF 00, and
// 65534 gives FF FF FF FE FF 00 00.
void AppendLength(std::vector<BYTE>& out, size_t n)
{
    auto le = [&](uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<BYTE>(v >> (8 * i)));
    };
    if (n < 255) {
        // Only the low bytes asked for are written, lowest first.
        le(n, 1);
    } else if (n < 0xFFFE) {
        // FF in the one-byte form means that a longer form follows, which is why 255 itself can't
        // use one byte. The word FFFF then does the same for the four-byte form.
        le(0xFF, 1);
        le(n, 2);
    } else {
        le(0xFF, 1);
        le(0xFFFF, 2);
        le(n, 4);
    }
}

TEST_F(BinSection, WritesSixFieldsAnItemWithTheLengthPrefixForms)
{
    std::vector<CThumAvi*> items;
    std::vector<BYTE> expected;
    // The lengths sit on the edges of the prefix forms: 3 and 254 take one byte, 255 the word
    // form, 65534 the four-byte form.
    for (size_t n : {size_t(3), size_t(254), size_t(255), size_t(65534)}) {
        CThumAvi* p = new CThumAvi;
        p->m_strName = CString('n', static_cast<int>(n));
        p->m_strPath = "C:\\a.avi";
        p->m_nIn = 1;
        // Four different bytes make a wrong byte order visible; the file must hold 04 03 02 01.
        p->m_nOut = 0x01020304;
        p->m_nAudioRate = 44100;
        p->m_nAudioBits = 16;
        items.push_back(p);
        // The field order is name, path, in, out, audio rate, audio bits. The first item takes 1 +
        // 3 + 1 + 8 + 16 = 29 bytes.
        AppendLength(expected, n);
        expected.insert(expected.end(), n, 'n');
        AppendLength(expected, 8);
        for (char c : std::string("C:\\a.avi"))
            expected.push_back(static_cast<BYTE>(c));
        for (DWORD v : {DWORD(1), DWORD(0x01020304), DWORD(44100), DWORD(16)})
            for (int i = 0; i < 4; ++i)
                expected.push_back(static_cast<BYTE>(v >> (8 * i)));
    }
    // Comparing the whole block also shows that no count, class name or separator is written
    // around the items.
    EXPECT_EQ(Store(items), expected);
    Free(items);
}

TEST_F(BinSection, AProjectOfFourKindsComesBackAsItWasStored)
{
    std::vector<CThumAvi*> items = {Item(File("a.avi"), 5, 99, 44100, 16), Item(File("b.wav"), 0, 249, 48000, 16),
                                    Item(File("c.bmp"), 0, 149, 0, 0)};
    auto* colour = new CStillColor;
    const COLORREF c[4] = {0x000000FF, 0x0000FF00, 0x00FF0000, 0};
    // Only the name carries the colours here; the item's own colour fields keep their defaults.
    // The red, green and blue found after loading must therefore come from parsing the name.
    CThumbnailPnl::MakeColorClipName(colour->m_strName, 3, c, 1);
    // A colour clip has no file on the disk, yet it must load without a notice.
    colour->m_strPath = colour->m_strName;
    colour->m_nOut = 74;
    items.push_back(colour);
    const std::vector<BYTE> bytes = Store(items);
    ASSERT_TRUE(Load(bytes, 4));
    EXPECT_TRUE(notices.empty());
    // An ASSERT, because the loop below indexes four items.
    ASSERT_EQ(read.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(read[i]->m_strName, items[i]->m_strName);
        EXPECT_STREQ(read[i]->m_strPath, items[i]->m_strPath);
        EXPECT_EQ(read[i]->m_nIn, items[i]->m_nIn);
        EXPECT_EQ(read[i]->m_nOut, items[i]->m_nOut);
        EXPECT_EQ(read[i]->m_nAudioRate, items[i]->m_nAudioRate);
        EXPECT_EQ(read[i]->m_nAudioBits, items[i]->m_nAudioBits);
    }
    // The colour clip takes its colours from its name.
    ASSERT_TRUE(read[3]->IsKindOf(RUNTIME_CLASS(CStillColor)));
    // The cast is valid because the ASSERT above ends the test if the item is of another class.
    const auto* back = static_cast<CStillColor*>(read[3]);
    EXPECT_EQ(back->m_nColorCount, 3);
    EXPECT_EQ(back->m_nDirection, 1);
    EXPECT_EQ(back->m_Colors[2], 0x00FF0000u);
    EXPECT_FALSE(read[0]->IsKindOf(RUNTIME_CLASS(CStillColor)));
    Free(items);
}

TEST_F(BinSection, MissingMediaAreDroppedWithOneNoticeARead)
{
    std::vector<CThumAvi*> items = {Item(File("1.avi"), 0, 9, 0, 16), Item(File("2.avi"), 0, 9, 0, 16),
                                    Item(File("3.avi"), 0, 9, 0, 16)};
    const std::vector<BYTE> bytes = Store(items);
    // The files go after the items are stored, so the records are whole and only the media are
    // missing.
    std::remove((root.driveC() + "/clips/1.avi").c_str());
    std::remove((root.driveC() + "/clips/3.avi").c_str());
    // Dropped items don't make the read fail; the result is still true.
    ASSERT_TRUE(Load(bytes, 3));
    ASSERT_EQ(read.size(), 1u);
    EXPECT_STREQ(read[0]->m_strName, "2.avi");
    // Two files are missing but the user is told once.
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("見つかりません"), std::string::npos);
    // A second read shows it again.
    Free(read);
    // Notices are not cleared between the reads, so the count goes from one to two.
    ASSERT_TRUE(Load(bytes, 3));
    EXPECT_EQ(notices.size(), 2u);
    Free(items);
}

TEST_F(BinSection, AnEmptyNameEndsTheReadWithTheItemsBeforeItKept)
{
    std::vector<CThumAvi*> items = {Item(File("1.avi"), 0, 9, 0, 16), Item(File("2.avi"), 0, 9, 0, 16),
                                    Item(File("3.avi"), 0, 9, 0, 16)};
    // The path still names an existing file, so it is the empty name alone that stops the read.
    items[1]->m_strName.Empty();
    // The third record is valid but comes after the empty name, so it isn't read.
    EXPECT_FALSE(Load(Store(items), 3));
    ASSERT_EQ(read.size(), 1u);
    EXPECT_STREQ(read[0]->m_strName, "1.avi");
    Free(items);
}

TEST_F(BinSection, ARelinkedPathRenamesTheItem)
{
    std::vector<CThumAvi*> items = {Item("C:\\gone\\old.avi", 0, 9, 0, 16)};
    const std::string replacement = File("new.avi");
    // The hook changes the path in place. It refers to a local of this test, which is fine because
    // only the Load below calls it.
    hooks.relink = [&](CString& path) {
        if (path == "C:\\gone\\old.avi")
            path = replacement.c_str();
    };
    ASSERT_TRUE(Load(Store(items), 1));
    ASSERT_EQ(read.size(), 1u);
    // The stored name was old.avi; the loaded one follows the new path.
    EXPECT_STREQ(read[0]->m_strName, "new.avi");
    EXPECT_STREQ(read[0]->m_strPath, replacement.c_str());
    EXPECT_TRUE(notices.empty());
    Free(items);
}

TEST_F(BinSection, AColourRecordWhoseNameHoldsNoColourClipIsDroppedWithTheNotice)
{
    std::vector<CThumAvi*> items;
    // One name is too short, one has a count of 99 and the last is valid.
    for (const char* name : {"01.clr", "990000000FF0000FF0000FF000000000000.clr", "01000FFFFFF000000000000000000000000.clr"}) {
        CThumAvi* p = new CThumAvi;
        // Plain items will do, since the class isn't stored.
        p->m_strName = p->m_strPath = name;
        items.push_back(p);
    }
    ASSERT_TRUE(Load(Store(items), 3));
    ASSERT_EQ(read.size(), 1u);
    EXPECT_STREQ(read[0]->m_strName, "01000FFFFFF000000000000000000000000.clr");
    // Two records are dropped, again with a single notice.
    EXPECT_EQ(notices.size(), 1u);
    Free(items);
}

// ---- tiles ----

TEST(BinTiles, ColumnsRowsAndTheScrollRange)
{
    // Large PAL tiles: cell 143 x 139, image height 96.
    const struct {
        int width, height, items;
        int columns, rows, lastRow;
    } cases[] = {
        {300, 300, 0, 2, 2, 0},      // 284 / 143 = 1, remainder 141 > 105: a second column
        {300, 300, 4, 2, 2, 1},      // needed 2 = visible rows
        {300, 300, 5, 2, 2, 2},      // needed 3
        {300, 300, 9, 2, 2, 4},      // needed 5
        {300, 300, 3, 2, 2, 1},
        {300, 300, 2, 2, 2, 0},
        {250, 300, 4, 1, 2, 3},      // remainder 91 is not more than three quarters
        {159, 300, 4, 1, 2, 3},      // U = 143: exactly one column, no remainder rule
        {10, 10, 1, 1, 1, 1},        // at least one column and one row
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " " << c.items);
        // The 16 comes off the width before the division by the cell width, so 159 leaves exactly
        // one cell of 143. Nine items in two columns need five rows, which makes row 4 the last.
        const BinLayout l = CThumbnailPnl::ComputeLayout(c.width, c.height, 16, 143, 139, 96, c.items);
        EXPECT_EQ(l.nColumns, c.columns);
        EXPECT_EQ(l.nVisibleRows, c.rows);
        EXPECT_EQ(l.nLastRow, c.lastRow);
    }
}

TEST(BinTiles, ScrollingKeepsTheFirstRowInRange)
{
    const struct {
        int code, first, track, expected;
    } cases[] = {
        {SB_LINEUP, 0, 0, 0},     {SB_LINEUP, 3, 0, 2},       {SB_LINEDOWN, 4, 0, 4}, {SB_LINEDOWN, 1, 0, 2},
        {SB_PAGEUP, 1, 0, 0},     {SB_PAGEDOWN, 3, 0, 4},     {SB_PAGEDOWN, 0, 0, 2}, {SB_THUMBTRACK, 0, 3, 3},
        {SB_THUMBPOSITION, 0, 9, 4}, {SB_TOP, 3, 0, 0},       {SB_BOTTOM, 0, 0, 4},   {SB_ENDSCROLL, 2, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " from " << c.first);
        // The last row is 4 and a page is 2 rows. Page down from 3 would reach 5 and stops at 4,
        // page up from 1 stops at 0, and a thumb position of 9 is cut to 4.
        EXPECT_EQ(CThumbnailPnl::ScrolledFirstRow(c.code, c.first, 4, 2, c.track), c.expected);
    }
}

TEST(BinTiles, AMovedTileEndsAtTheIndexItWasDroppedOn)
{
    const struct {
        int to, from;
        const char* order;
    } cases[] = {{3, 0, "12304"}, {0, 4, "40123"}, {4, 0, "12340"}, {2, 2, "01234"}, {1, 3, "03124"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.order);
        std::vector<std::unique_ptr<CThumAvi>> owned;
        // The items are owned separately, so the move shuffles plain pointers and can't affect
        // what gets deleted.
        std::vector<CThumAvi*> items;
        for (char n = '0'; n < '5'; ++n) {
            owned.emplace_back(new CThumAvi);
            owned.back()->m_strName = CString(n, 1);
            items.push_back(owned.back().get());
        }
        // The destination comes before the source. The index counts after the tile has been taken
        // out: moving 0 to 3 leaves 1234 and then gives 12304.
        CThumbnailPnl::MoveItem(items, c.to, c.from);
        std::string order;
        for (CThumAvi* p : items)
            order += static_cast<LPCTSTR>(p->m_strName);
        EXPECT_EQ(order, c.order);
    }
}

TEST(BinTiles, JapaneseNamesAreTheOnesWithKanaIdeographsOrFullWidthForms)
{
    const struct {
        const char* name;
        bool japanese;
    } cases[] = {
        {"clip.avi", false},        {"café.avi", false},     {"Ωmega.wav", false}, {"",  false},
        {"かな.avi", true},         {"カタカナ.avi", true},  {"映像.avi", true},   {"ｶﾀｶﾅ.avi", true},
        {"ＡＢＣ.avi", true},       {"「x」.avi", true},     {"\xE3\x81", false},  {"a\xFF.avi", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Accented and Greek letters also take several bytes in UTF-8 but don't count, so the
        // character decides and not its byte length. A sequence cut short or an invalid byte gives
        // false.
        EXPECT_EQ(CThumbnailPnl::HasDoubleByteText(c.name) != FALSE, c.japanese);
    }
}

// ---- packed bitmaps ----

// A packed DIB of the header form (40 or 12 bytes), w x h, bits, with its table and rows.
std::vector<BYTE> Dib(DWORD header, LONG w, LONG h, WORD bits, DWORD used = 0)
{
    // A given number of used colours replaces the full table of the depth; above 8 bits there is
    // no table unless one is asked for.
    const int colours = used != 0 ? int(used) : bits <= 8 ? 1 << bits : 0;
    // Table entries take four bytes after the 40-byte header and three after the 12-byte one.
    const size_t table = size_t(colours) * (header == 40 ? 4 : 3);
    // Rows are padded to a multiple of four bytes: 7 pixels of 24 bits are 168 bits, so 24 bytes.
    // Negative sizes count by their magnitude, so bad headers can be built too.
    const size_t stride = ((size_t(w < 0 ? -w : w) * bits + 31) / 32) * 4;
    std::vector<BYTE> b(header + table + stride * size_t(h < 0 ? -h : h), 0);
    if (header == 40) {
        BITMAPINFOHEADER bi = {};
        bi.biSize = 40;
        bi.biWidth = w;
        bi.biHeight = h;
        bi.biPlanes = 1;
        bi.biBitCount = bits;
        bi.biClrUsed = used;
        std::memcpy(b.data(), &bi, sizeof bi);
    } else {
        BITMAPCOREHEADER bc = {};
        bc.bcSize = header;
        bc.bcWidth = static_cast<WORD>(w);
        bc.bcHeight = static_cast<WORD>(h);
        bc.bcPlanes = 1;
        bc.bcBitCount = bits;
        std::memcpy(b.data(), &bc, sizeof bc);
    }
    return b;
}

TEST(PackedDib, TheTableAndRowsFollowTheHeaderForm)
{
    const struct {
        DWORD header;
        WORD bits;
        DWORD used;
        int colours;
        int tableBytes;
    } cases[] = {
        {40, 24, 0, 0, 0}, {40, 8, 0, 256, 1024}, {40, 8, 16, 16, 64}, {40, 4, 0, 16, 64},
        {40, 1, 0, 2, 8},  {12, 8, 0, 256, 768},  {12, 1, 0, 2, 6},    {40, 32, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.header << "/" << c.bits << "/" << c.used);
        const std::vector<BYTE> b = Dib(c.header, 7, 3, c.bits, c.used);
        EXPECT_EQ(DibColorCount(b.data()), c.colours);
        EXPECT_EQ(DibColorTableBytes(b.data()), c.tableBytes);
        // The rows start right after the table, so an error in the table size would shift the
        // whole picture.
        EXPECT_EQ(DibBitsPointer(b.data()), b.data() + c.header + c.tableBytes);
        EXPECT_EQ(DibPixelWidth(b.data()), 7);
        EXPECT_EQ(DibPixelHeight(b.data()), 3);
        EXPECT_TRUE(IsReadablePackedDib(b.data(), b.size()));
    }
}

TEST(PackedDib, AHeaderThatDoesNotFitItsBlockIsRefused)
{
    struct Case {
        const char* what;
        std::vector<BYTE> block;
        size_t cut;  // bytes taken off the end
    };
    std::vector<BYTE> odd = Dib(40, 4, 4, 24);
    // This is the low byte of the header size; the block keeps its length, so only the unknown
    // size can be the reason to refuse.
    odd[0] = 64;
    std::vector<BYTE> depth = Dib(40, 4, 4, 24);
    // Byte 14 is the low byte of biBitCount.
    depth[14] = 7;
    std::vector<BYTE> packed = Dib(40, 4, 4, 8);
    // Byte 16 is the low byte of biCompression.
    packed[16] = BI_RLE8;
    const Case cases[] = {
        {"a header of 64 bytes", odd, 0},
        {"no width", Dib(40, 0, 4, 24), 0},
        {"no height", Dib(40, 4, 0, 24), 0},
        {"a negative width", Dib(40, -4, 4, 24), 0},
        {"7 bits a pixel", depth, 0},
        {"run-length rows", packed, 0},
        {"more used colours than the depth has", Dib(40, 4, 4, 4, 17), 0},
        {"the last row short", Dib(40, 5, 3, 24), 1},
        {"the colour table past the block", Dib(40, 1, 1, 8), 1024},
        {"an OS/2 header's rows short", Dib(12, 8, 8, 8), 2},
        {"only a header's first bytes", Dib(40, 4, 4, 24), 40 + 48 - 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cut shortens only the size that is passed. Five pixels of 24 bits fill 15 of a row's
        // 16 bytes, so a cut of 1 takes just padding and is still refused.
        EXPECT_FALSE(IsReadablePackedDib(c.block.data(), c.block.size() - c.cut));
    }
    // Top-down rows count by their number.
    const std::vector<BYTE> top = Dib(40, 5, -3, 24);
    // Three rows of 16 bytes and the 40-byte header make 88 bytes; 87 are too few.
    EXPECT_TRUE(IsReadablePackedDib(top.data(), top.size()));
    EXPECT_FALSE(IsReadablePackedDib(top.data(), top.size() - 1));
    EXPECT_FALSE(IsReadablePackedDib(nullptr, 100));
}

// ---- the preview's video rectangle ----

TEST(PreviewRect, TheLargestRectangleOfThePicturesAspectCentred)
{
    const struct {
        int w, h;
        BOOL pal, wide, square;
        RECT expected;
    } cases[] = {
        {400, 400, TRUE, FALSE, FALSE, {0, 40, 400, 360}},
        {400, 400, TRUE, FALSE, TRUE, {0, 50, 400, 350}},
        {428, 480, FALSE, TRUE, FALSE, {0, 120, 428, 360}},
        {800, 288, TRUE, FALSE, FALSE, {220, 0, 580, 288}},   // pillarboxed: 360 wide
        {720, 480, FALSE, FALSE, FALSE, {0, 0, 720, 480}},
        {641, 480, FALSE, FALSE, TRUE, {0, 0, 640, 480}},     // odd band: the left one gets the smaller half
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " pal " << c.pal << " wide " << c.wide << " square "
                                        << c.square);
        // PAL without the other flags is 5:4, so a width of 400 gives a height of 320 and bands of
        // 40; with square set it is 4:3, giving 300 and bands of 50. In the 641 case one column is
        // left over and goes to the right, so the left edge stays at 0.
        const CRect r = CPreviewPnl::VideoRectFor(c.w, c.h, c.pal, c.wide, c.square);
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
    }
}

}  // namespace
