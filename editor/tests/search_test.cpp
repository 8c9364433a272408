// The timeline searches' readings of DV frames: scene scores from the macro blocks' DC terms and
// recording breaks from the date, time and timecode packs.
#include "SearchDetectors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A PAL frame whose every scored macro block has these DC terms (Y, Cr, Cb as two bytes each)
// in the sequences [first, first + count).
std::vector<BYTE> FrameWithDc(BYTE hi, BYTE lo, int first = 0, int count = 12)
{
    std::vector<BYTE> f(144000, 0);
    for (int k = first; k < first + count; ++k)
        for (int m = 0; m < 10; ++m) {
            BYTE* b = &f[k * 12000 + (m < 5 ? 4800 + 80 * m : 9920 + 80 * (m - 5))];
            for (int at : {4, 60, 70}) {
                b[at] = hi;
                b[at + 1] = lo;
            }
        }
    return f;
}

TEST(SceneDetector, ScoresAreSignedTwelveBitDcDifferencesChromaDoubledInSixtyFourBits)
{
    SceneDetector d;
    // 0xFF 0xF0 is -1 (an arithmetic shift), 513 below the reset value of 512: 120 blocks of
    // 513^2 + 2 * (2 * 513)^2, over 1024.
    const std::vector<BYTE> minusOne = FrameWithDc(0xFF, 0xF0);
    EXPECT_TRUE(d.Detect(minusOne.data(), 0, 12));
    EXPECT_EQ(d.LastScore(), 277561);
    // The same frame again scores 0.
    EXPECT_FALSE(d.Detect(minusOne.data(), 0, 12));
    EXPECT_EQ(d.LastScore(), 0);
    // From -2048 to 2047 everywhere: a sum of 18110547000, far beyond 32 bits.
    const std::vector<BYTE> low = FrameWithDc(0x80, 0x00), high = FrameWithDc(0x7F, 0xF0);
    d.Detect(low.data(), 0, 12);
    EXPECT_TRUE(d.Detect(high.data(), 0, 12));
    EXPECT_EQ(d.LastScore(), 17686081);

    // NTSC frames have ten sequences: what lies in the last two counts for nothing.
    d.Reset();
    const std::vector<BYTE> zero = FrameWithDc(0, 0);
    d.Detect(zero.data(), 0, 10);
    const std::vector<BYTE> tail = FrameWithDc(0x7F, 0xF0, 10, 2);
    EXPECT_FALSE(d.Detect(tail.data(), 0, 10));
    EXPECT_EQ(d.LastScore(), 0);
    // A score summed over two calls is that of one call.
    d.Reset();
    d.Detect(minusOne.data(), 0, 5);
    d.Detect(minusOne.data(), 5, 7);
    EXPECT_EQ(d.LastScore(), 277561);
}

TEST(SceneDetector, TheJumpAScoreNeedsShrinksAsTheScoreGrows)
{
    const struct {
        int64_t score, previous;
        BOOL change;
    } cases[] = {
        {60000, 0, FALSE},          {60001, 0, TRUE},
        {73999, 4624, TRUE},        {73999, 4625, FALSE},   // x16 below 74000
        {74000, 9249, TRUE},        {74000, 9250, FALSE},   // x8 below 80000
        {80000, 19999, TRUE},       {80000, 20000, FALSE},  // x4 up to 319999
        {319999, 79999, TRUE},      {319999, 80000, FALSE},
        {320000, 320000, TRUE},     {5000000, 9000000, TRUE},
        // A previous score whose x16 does not fit 32 bits still counts as large.
        {70000, int64_t(1) << 30, FALSE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsSceneChange(c.score, c.previous), c.change) << c.score << " after " << c.previous;
}

// The head of a frame as a DV muxer writes it: recorded 17 May (20)26 at 13:45:59, timecode
// 10:20:30:05.
std::vector<BYTE> Head(BYTE day = 0xD7, BYTE seconds = 0xD9, BYTE frames = 0x05, BYTE tcSeconds = 0xB0)
{
    std::vector<BYTE> h(480, 0xFF);
    const BYTE date[] = {0x62, 0xFF, day, 0x05, 0x26, 0x63, 0xFF, seconds, 0xC5, 0xD3};
    std::memcpy(&h[458], date, sizeof date);
    const BYTE tc[] = {0x13, frames, tcSeconds, 0xA0, 0xD0};
    std::memcpy(&h[110], tc, sizeof tc);
    return h;
}

TEST(RecordingStamp, DateTimeAndTimecodeComeFromTheirPacksTopBitsMasked)
{
    const RecordingStamp s = ReadRecordingStamp(Head().data());
    ASSERT_TRUE(s.bDateTime);
    EXPECT_EQ(s.day, 17);
    EXPECT_EQ(s.month, 5);
    EXPECT_EQ(s.year, 26);
    EXPECT_EQ(s.seconds, 13 * 3600 + 45 * 60 + 59);
    ASSERT_TRUE(s.bTimecode);
    EXPECT_EQ(s.hours, 10);
    EXPECT_EQ(s.minutes, 20);
    EXPECT_EQ(s.secs, 30);
    EXPECT_EQ(s.frames, 5);
    std::vector<BYTE> none(480, 0xFF);
    EXPECT_FALSE(ReadRecordingStamp(none.data()).bDateTime);
    EXPECT_FALSE(ReadRecordingStamp(none.data()).bTimecode);
}

LONG PalFrames(LONG h, LONG m, LONG s, LONG f)
{
    return ((h * 60 + m) * 60 + s) * 25 + f;
}

TEST(RecordingBreak, AnotherDateASecondTooFarOrATimecodeJumpIsABreak)
{
    const struct {
        const char* what;
        std::vector<BYTE> first, next;
        BOOL brk;
    } cases[] = {
        {"the same second", Head(), Head(0xD7, 0xD9, 0x06), FALSE},
        {"one second on", Head(0xD7, 0xD8), Head(0xD7, 0xD9, 0x05), FALSE},
        {"two seconds on", Head(0xD7, 0xD7), Head(0xD7, 0xD9, 0x05), TRUE},
        // 0x80: the pack's top bit is not part of the tens, so 13:45:00.
        {"59 seconds back", Head(), Head(0xD7, 0x80, 0x06), TRUE},
        {"another day", Head(), Head(0xD8, 0xD9, 0x06), TRUE},
        {"a timecode two frames on", Head(), Head(0xD7, 0xD9, 0x07), FALSE},
        {"a timecode three frames on", Head(), Head(0xD7, 0xD9, 0x08), TRUE},
        {"a timecode two frames back", Head(0xD7, 0xD9, 0x07), Head(), FALSE},
    };
    for (const auto& c : cases) {
        RecordingBreakDetector d(&PalFrames);
        EXPECT_FALSE(d.IsBreak(c.first.data())) << "the first frame has nothing to differ from";
        EXPECT_EQ(d.IsBreak(c.next.data()), c.brk) << c.what;
    }
    // Frames without packs leave the previous stamp as it was.
    RecordingBreakDetector d(&PalFrames);
    d.IsBreak(Head().data());
    std::vector<BYTE> none(480, 0xFF);
    EXPECT_FALSE(d.IsBreak(none.data()));
    EXPECT_TRUE(d.IsBreak(Head(0xD7, 0xD9, 0x05, 0xB5).data())) << "five seconds of timecode on";
}

}  // namespace
