// Timecode: frame numbers to fields and text in the three standards, typed text back to frame
// numbers, and the CTimeCode value's archive form.
#include "TimeCode.h"

#include <afx.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The functions under test take two flags, not a standard: PAL sets the first, DF the second, and
// NDF is the case where both are false. No value here sets both, so that combination has its own
// test.
enum Standard { PAL, NDF, DF };

BOOL IsPal(Standard s)
{
    return s == PAL;
}
BOOL IsDrop(Standard s)
{
    return s == DF;
}

struct FrameCase {
    DWORD frame;
    Standard standard;
    const char* text;
};

// The whole text is compared, so padding and the separator before the frames count too. In
// drop-frame, frame 1800 is the first of minute 1 and gets label 02. Frame 17982 is ten minutes of
// 1800 less nine skips of 2.
TEST(FramesToTimecode, GivesTheFieldsOfEachStandard)
{
    const FrameCase cases[] = {
        {0, DF, "00:00:00;00"},
        {1799, DF, "00:00:59;29"},
        {1800, DF, "00:01:00;02"},  // labels 0 and 1 of minute 1 are skipped
        {1801, DF, "00:01:00;03"},
        {3597, DF, "00:01:59;29"},
        {3598, DF, "00:02:00;02"},
        {17981, DF, "00:09:59;29"},
        {17982, DF, "00:10:00;00"},  // every tenth minute keeps its labels
        {17982 + 1800, DF, "00:11:00;02"},
        {107891, DF, "00:59:59;29"},
        {107892, DF, "01:00:00;00"},
        {0xFFFFFFFF, DF, "39808:01:25;11"},  // drop-frame hours do not wrap
        {108000, NDF, "01:00:00:00"},
        {108000 * 60, NDF, "00:00:00:00"},
        {0xFFFFFFFF, NDF, "48:12:56:15"},
        {24 * 90000, PAL, "24:00:00:00"},
        {60 * 90000, PAL, "00:00:00:00"},  // PAL hours wrap at 60
        {90000 + 1500 + 25 + 24, PAL, "01:01:01:24"},
        {0xFFFFFFFF, PAL, "21:51:31:20"},
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.frame);
        EXPECT_EQ(std::string(FormatTimecodeText(c.frame, IsPal(c.standard), IsDrop(c.standard))), c.text);
    }
}

// With both flags set the count is divided by 25: 1800 frames are 72 seconds, so 00:01:12:00 with
// a colon before the frames, where drop-frame alone would give 00:01:00;02.
TEST(FramesToTimecode, PalWinsOverTheDropFrameFlag)
{
    WORD h, m, s, f;
    FramesToTimecode(1800, TRUE, TRUE, &h, &m, &s, &f);
    EXPECT_EQ((std::vector<WORD>{h, m, s, f}), (std::vector<WORD>{0, 1, 12, 0}));
    EXPECT_EQ(std::string(FormatTimecodeText(1800, TRUE, TRUE)), "00:01:12:00");
}

struct TextCase {
    const char* text;
    Standard standard;
    // Zero is the result both for text that means frame 0 and for text that is refused, so a
    // caller can't tell the two apart by this value.
    DWORD frames;
};

// Groups fill frames, seconds, minutes and hours from the right, so "1:2:3:4:5" is 2 h 3 min 4 s 5
// frames: 7384 * 25 + 5 = 184605. In drop-frame "00:00:75;00" is 75 * 30 = 2250 less the 2 labels
// skipped at minute 1, giving 2248.
TEST(TimecodeToFrames, ReadsDigitGroupsFromTheEnd)
{
    const TextCase cases[] = {
        {"1234", PAL, 1234},
        {"12:34", PAL, 12 * 25 + 34},
        {"00:00:00:99", PAL, 99},  // frames are not limited to the frame rate
        {"1:2:3:4:5", PAL, 184605},  // the leading 1 is ignored
        {"  01 - 02 / 03 x 04 ", PAL, ((1 * 60 + 2) * 60 + 3) * 25 + 4},
        {"01:00:00:00", NDF, 108000},
        {"00:00:90:00", NDF, 2700},  // seconds carry through the arithmetic
        {"01:00:00;00", DF, 107892},
        {"00:01:00;00", DF, 1800},
        {"00:01:00;01", DF, 1800},
        {"00:01:00;02", DF, 1800},
        {"00:10:00;00", DF, 17982},
        {"00:10:00;01", DF, 17983},  // tenth minutes keep labels 0 and 1
        {"00:00:75;00", DF, 2248},   // read as 00:01:15;00
        {"00:59:60;00", DF, 107892},
        {"2147483647", PAL, 2147483647},
        {"", PAL, 0},
        {"--:--", PAL, 0},
        {"2147483648", PAL, 0},
        {"12345678901", PAL, 0},
        {"99999999999999999999999999", PAL, 0},  // longer than any accumulator
        {"23860:00:00:00", PAL, 2147400000},
        {"23861:00:00:00", PAL, 0},  // beyond 31 bits
        {"19903:00:00;00", DF, 19903u * 107892u},
        {"19904:00:00;00", DF, 19904u * 107892u},
        {"19905:00:00;00", DF, 0},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TimecodeToFrames(c.text, IsPal(c.standard), IsDrop(c.standard)), c.frames);
    }
}

TEST(TimecodeToFrames, GivesBackEveryFrameNumber)
{
    std::vector<DWORD> frames;
    // Two drop-frame hours take in ordinary minutes, tenth minutes and the carry into the next
    // hour.
    for (DWORD n = 0; n < 2 * 107892; ++n)
        frames.push_back(n);
    // The top of the 31-bit range, just below where parsing starts to refuse. These numbers lie
    // far beyond 60 hours, so only drop-frame gets to check them.
    for (DWORD n = 0x7FFFFFFF; n > 0x7FFFFFFF - 40000; --n)
        frames.push_back(n);
    for (Standard standard : {PAL, NDF, DF}) {
        SCOPED_TRACE(standard);
        for (DWORD n : frames) {
            // PAL and non-drop hours wrap at 60, so only frames below 60 hours come back.
            if (standard != DF && n >= (standard == PAL ? 25u : 30u) * 3600 * 60)
                continue;
            CString text = FormatTimecodeText(n, IsPal(standard), IsDrop(standard));
            // An assertion that ends the test, since one arithmetic mistake could otherwise report
            // a failure for many thousands of frame numbers.
            ASSERT_EQ(TimecodeToFrames(text, IsPal(standard), IsDrop(standard)), n) << text;
        }
    }
}

struct FieldCase {
    LONG h, m, s, f;
    bool drop;
    // Signed, because -1 marks a refusal here, which keeps it distinct from frame 0.
    LONG frames;
};

// The limit falls between whole hours: 19884 * 108000 = 2147472000 still fits in 31 bits, while
// 19885 * 108000 = 2147580000 does not. A negative field is refused as well.
TEST(TimecodeFieldsToFrames, GivesMinusOneBeyond31Bits)
{
    const FieldCase cases[] = {
        {0, 1, 0, 0, true, 1800},
        {0, 1, 0, 1, true, 1800},
        {0, 0, 75, 0, true, 2248},
        {0, 0, 0, 3600, true, 3600},  // frames never carry
        {1, 0, 0, 0, false, 108000},
        {19884, 0, 0, 0, false, 19884 * 108000},
        {19885, 0, 0, 0, false, -1},
        {19903, 0, 0, 0, true, 19903 * 107892},
        {19904, 0, 0, 0, true, 19904 * 107892},
        {19905, 0, 0, 0, true, -1},
        {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, true, -1},
        {0, 0, 0, -1, false, -1},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.h << ":" << c.m << ":" << c.s << ":" << c.f << (c.drop ? " drop" : ""));
        EXPECT_EQ(TimecodeFieldsToFrames(c.h, c.m, c.s, c.f, FALSE, c.drop), c.frames);
    }
}

// Gives the bytes an object writes: through the archive operator, with the class record in front,
// or from Serialize alone, which is just the object's own data.
std::vector<BYTE> StoreObject(const CObject* pOb, bool asObject)
{
    CMemFile file;
    {
        // The archive buffers its output, so it has to be destroyed before the file's length is
        // taken, or bytes would be missing.
        CArchive ar(&file, CArchive::store);
        if (asObject)
            ar << pOb;
        else
            const_cast<CObject*>(pOb)->Serialize(ar);
    }
    std::vector<BYTE> bytes(static_cast<size_t>(file.GetLength()));
    // Writing left the position at the end, where a read would return nothing.
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

TEST(CTimeCode, IsFourLittleEndianWordsAndLoadsByClassName)
{
    // The hour has two different bytes, so swapped byte order would show; the other fields are too
    // small to reveal it.
    const std::vector<BYTE> value = {0x34, 0x12, 59, 0, 58, 0, 29, 0};
    // What MFC writes ahead of a class's first object: the new-class tag 0xFFFF, schema 1 and the
    // name's length 9, each a 16-bit word, then the name without a terminator.
    std::vector<BYTE> stored = {0xFF, 0xFF, 1, 0, 9, 0};
    for (char c : std::string("CTimeCode"))
        stored.push_back(static_cast<BYTE>(c));
    stored.insert(stored.end(), value.begin(), value.end());

    CMemFile file;
    file.Write(stored.data(), static_cast<UINT>(stored.size()));
    file.SeekToBegin();
    CObject* pOb = nullptr;
    {
        // Loading finds the class by the stored name and allocates the object, which the test then
        // owns and deletes at its end.
        CArchive ar(&file, CArchive::load);
        ar >> pOb;
    }
    ASSERT_NE(pOb, nullptr);
    ASSERT_TRUE(pOb->IsKindOf(RUNTIME_CLASS(CTimeCode)));
    const CTimeCode* tc = static_cast<CTimeCode*>(pOb);
    EXPECT_EQ((std::vector<WORD>{tc->GetHour(), tc->GetMinute(), tc->GetSecond(), tc->GetFrame()}),
              (std::vector<WORD>{0x1234, 59, 58, 29}));

    EXPECT_EQ(StoreObject(tc, false), value);  // exactly 8 bytes, no schema of its own
    // Storing must give back the same 23 bytes: 6 before the name, 9 of name and 8 of value.
    // Renaming the class or changing its schema number would break this and the loading of
    // existing archives.
    EXPECT_EQ(StoreObject(tc, true), stored);
    delete pOb;
}

}  // namespace
