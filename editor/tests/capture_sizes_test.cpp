// The capture dialogs' arithmetic: typed timecode fields, the bytes of a planned capture and
// the frames that fit in a file, the size limit of one file, deck offsets and the room check before a clip is saved.
#include "CaptureSizes.h"

#include <gtest/gtest.h>

namespace {

using namespace capturesizes;

constexpr ULONGLONG KB64 = 65536;

ULONGLONG RoundUp64K(ULONGLONG n)
{
    return (n + KB64 - 1) / KB64 * KB64;
}

TEST(CaptureSizes, TimecodeFieldsReadInEveryStandardAndShowTheirCanonicalText)
{
    struct Case {
        const char* text;
        BOOL pal, drop;
        LONG frames;
        const char* shown;
    };
    const Case cases[] = {
        {"1:2", TRUE, FALSE, 27, "00:00:01:02"},
        {"01:00:00:00", TRUE, FALSE, 90000, "01:00:00:00"},
        {"9 8 7 6 5", TRUE, FALSE, ((8 * 60 + 7) * 60 + 6) * 25 + 5, "08:07:06:05"},  // groups further left ignored
        {"1:00:00:00", FALSE, FALSE, 108000, "01:00:00:00"},
        {"--:--:--:--", TRUE, FALSE, -1, "--:--:--:--"},
        {"--:--:--;--", FALSE, TRUE, -1, "--:--:--;--"},
        {"abc", TRUE, FALSE, 0, "00:00:00:00"},
        {"2147483648", TRUE, FALSE, 0, "00:00:00:00"},
        {"2147483648", FALSE, TRUE, 0, "00:00:00;00"},
        {"90000:00:00:00", TRUE, FALSE, 0, "00:00:00:00"},  // result beyond 31 bits
        // Drop-frame: labels 0 and 1 of a minute whose units are not 0 stand for label 2.
        {"00:01:00;00", FALSE, TRUE, 1800, "00:01:00;02"},
        {"00:01:00;01", FALSE, TRUE, 1800, "00:01:00;02"},
        {"00:01:00;02", FALSE, TRUE, 1800, "00:01:00;02"},
        {"00:10:00;00", FALSE, TRUE, 17982, "00:10:00;00"},
        {"00:00:59;29", FALSE, TRUE, 1799, "00:00:59;29"},
        {"01:00:00;00", FALSE, TRUE, 107892, "01:00:00;00"},
        // Seconds above 59 carry into minutes, minutes into hours.
        {"00:00:60;00", FALSE, TRUE, 1800, "00:01:00;02"},
        {"00:60:00;00", FALSE, TRUE, 107892, "01:00:00;00"},
    };
    for (const Case& c : cases) {
        CString text(c.text);
        EXPECT_EQ(ParseTimecodeField(text, c.pal, c.drop), c.frames) << c.text;
        EXPECT_STREQ(text, c.shown) << c.text;
    }
    EXPECT_STREQ(FieldText(-1, TRUE, FALSE), "--:--:--:--");
    EXPECT_STREQ(FieldText(1800, FALSE, TRUE), "00:01:00;02");
}

TEST(CaptureSizes, TheFileSizeLimitFollowsTheSettingAndTheReferenceCapture)
{
    struct Case {
        BOOL pal, reference, wave;
        int capLimit;
        ULONGLONG limit;
    };
    const Case cases[] = {
        {TRUE, FALSE, FALSE, 4, 4294967040ull},
        {TRUE, FALSE, FALSE, 9, 4294967040ull},
        {TRUE, FALSE, FALSE, 2, 2147483648ull},
        {FALSE, FALSE, TRUE, 3, 3221225472ull},
        // A limit of nothing would leave no file to plan (and divides the drive by nothing).
        {TRUE, FALSE, FALSE, 0, 1073741824ull},
        {TRUE, TRUE, FALSE, 4, (7680ull + 144324) * 319370},
        {FALSE, TRUE, FALSE, 4, (6410ull + 120324) * 319370},
        {TRUE, TRUE, TRUE, 1, (7680ull + 4300 + 144324) * 319370},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeCaptureCosts(c.pal, c.reference, c.wave, c.capLimit).nSizeLimit, c.limit)
            << c.pal << c.reference << c.wave << " " << c.capLimit;
}

TEST(CaptureSizes, PlannedBytesAndTheFramesThatFitAgree)
{
    const CaptureCosts pal = MakeCaptureCosts(TRUE, FALSE, FALSE, 4);
    const CaptureCosts palWave = MakeCaptureCosts(TRUE, FALSE, TRUE, 4);
    const CaptureCosts ntsc = MakeCaptureCosts(FALSE, FALSE, FALSE, 4);
    const CaptureCosts palRef = MakeCaptureCosts(TRUE, TRUE, FALSE, 4);

    EXPECT_EQ(EstimateCaptureBytes(0, pal), 0u);
    EXPECT_EQ(EstimateCaptureBytes(720, pal), RoundUp64K(151728ull * 720 + 2056));
    EXPECT_EQ(EstimateCaptureBytes(720, palWave), RoundUp64K(156028ull * 720 + 2100));
    EXPECT_EQ(EstimateCaptureBytes(1, ntsc), 131072u);
    // A reference capture is planned as a full one.
    EXPECT_EQ(EstimateCaptureBytes(720, palRef), EstimateCaptureBytes(720, pal));

    for (ULONGLONG b : std::initializer_list<ULONGLONG>{0, 1, 2056, KB64 - 1, KB64})
        EXPECT_EQ(FramesForBytes(b, pal), 0) << b;
    EXPECT_EQ(FramesForBytes(4294967040ull, pal), static_cast<LONG>((4294901760ull - 2056) / 151728));
    EXPECT_EQ(FramesForBytes(4294967040ull, palWave), static_cast<LONG>((4294901760ull - 2100) / 156028));
    EXPECT_EQ(FramesForBytes(4294967040ull, palRef), static_cast<LONG>((4294901760ull - 2056) / 152004));
    EXPECT_EQ(FramesForBytes(palRef.nSizeLimit, palRef), 319369);  // the limit less its overhead
    // What a file of the planned size holds is at least what was planned.
    for (LONG n : {1, 25, 720, 28000, 100000})
        for (const CaptureCosts* c : {&pal, &palWave, &ntsc})
            EXPECT_GE(FramesForBytes(EstimateCaptureBytes(n, *c), *c), n) << n;
}

TEST(CaptureSizes, DeckOffsetsStayWithinTheFrameRange)
{
    EXPECT_EQ(ApplySecondsOffset(40, 3, 5, TRUE), 0);  // -2 sec at frame 40
    EXPECT_EQ(ApplySecondsOffset(40, 5, 5, TRUE), 40);
    EXPECT_EQ(ApplySecondsOffset(40, 10, 5, TRUE), 165);
    EXPECT_EQ(ApplySecondsOffset(40, 0, 5, FALSE), 0);
    EXPECT_EQ(ApplySecondsOffset(200, 4, 5, FALSE), 170);
    EXPECT_EQ(ApplySecondsOffset(0x7FFFFFF0, 10, 5, TRUE), 0x7FFFFFF0);  // the sum does not fit
}

TEST(CaptureSizes, ASavedClipMustFitItsTargetsRoot)
{
    EXPECT_STREQ(SaveTargetRoot("D:\\clips\\a.avi"), "D:\\");
    EXPECT_STREQ(SaveTargetRoot("\\\\server\\share\\clips\\a.avi"), "\\\\server\\share");
    EXPECT_STREQ(SaveTargetRoot("\\\\server\\share"), "\\\\server\\share");

    struct Case {
        const char* what;
        ULONGLONG free;
        BOOL reference, pal;
        LONG first, last;
        BOOL fits;
        LONG newLast;
    };
    const ULONGLONG big = 1ull << 40;
    const Case cases[] = {
        {"NTSC new AVI capped", big, FALSE, FALSE, 100, 40099, TRUE, 100 + 33965},
        {"PAL new AVI capped below 4 GB", big, FALSE, TRUE, 0, 39999, TRUE, 28305},
        {"reference capped", big, TRUE, TRUE, 10, 400009, TRUE, 10 + 319369},
        {"under 64 KB free refuses", KB64 - 1, TRUE, FALSE, 0, 0, FALSE, 0},
        {"under 64 KB is not capped", 1000, FALSE, FALSE, 0, 39999, FALSE, 39999},
        {"exactly room (NTSC)", KB64 * 100, FALSE, FALSE, 0, static_cast<LONG>((KB64 * 100 - 2056) / 126448) - 1, TRUE,
         static_cast<LONG>((KB64 * 100 - 2056) / 126448) - 1},
        {"one frame too many (NTSC)", KB64 * 100, FALSE, FALSE, 0, static_cast<LONG>((KB64 * 100 - 2056) / 126448), FALSE,
         static_cast<LONG>((KB64 * 100 - 2056) / 126448)},
        // The NTSC figure passes PAL frames that do not fit.
        {"PAL frames at PAL size", KB64 * 100, FALSE, TRUE, 0, static_cast<LONG>((KB64 * 100 - 2056) / 126448) - 1, FALSE,
         static_cast<LONG>((KB64 * 100 - 2056) / 126448) - 1},
    };
    for (const Case& c : cases) {
        LONG last = c.last;
        EXPECT_EQ(CheckSaveRoom(c.free, c.reference, c.pal, c.first, last), c.fits) << c.what;
        EXPECT_EQ(last, c.newLast) << c.what;
    }
    // A full PAL copy of the longest range stays below 4 GB.
    EXPECT_LT(static_cast<ULONGLONG>(SaveFrameCap(FALSE, TRUE)) * 144000 + 2056, 1ull << 32);
    EXPECT_LT(static_cast<ULONGLONG>(SaveFrameCap(FALSE, FALSE)) * 120000 + 2056, 1ull << 32);
}

}  // namespace
