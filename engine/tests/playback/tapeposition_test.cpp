// Tape positions of the media thread: the absolute track number by tape format and standard,
// the timecode packs of a frame and of the DV status mirror, with the timecode setting on and
// off, over a mirror that each test fills.
#include "AVIThread.h"
#include "board_stub.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

BYTE g_mirror[0x400];

}  // namespace

// The status mirror of these tests (the engine's other tests see it empty).
extern "C" LPVOID WINAPI GetDvmillAddress(void)
{
    return g_mirror;
}

namespace {

class DeckTapePosition : public testing::Test {
protected:
    void TearDown() override
    {
        std::memset(g_mirror, 0, sizeof g_mirror);
        enginetest::SetBoardAdjustments(1, 0);
        enginetest::SetBoardAdjustment(9, 0);
    }
    static void SetTrack(DWORD track, int format)
    {
        const DWORD word = track << 1;
        std::memcpy(g_mirror + 584, &word, 4);
        g_mirror[579] = static_cast<BYTE>(format << 6);
    }
    // A timecode pack as BCD: header, frames, seconds, minutes, hours.
    static void Pack(BYTE* at, int h, int m, int s, int f, BYTE header = 0x13)
    {
        auto bcd = [](int v) { return static_cast<BYTE>((v / 10) << 4 | v % 10); };
        at[0] = header;
        at[1] = bcd(f);
        at[2] = bcd(s);
        at[3] = bcd(m);
        at[4] = bcd(h);
    }
};

TEST_F(DeckTapePosition, TheTrackNumberGivesTheFrameByFormatAndStandard)
{
    struct Case {
        bool pal;
        int format;  // top bits of mirror byte 579: 0 DVCAM, 1 DVCPRO, 2 LP, 3 SP
        DWORD track;
        LONG frame;
    };
    const Case cases[] = {
        {true, 1, 1080, 50},     {true, 2, 800, 100},   {true, 3, 1200, 100},  {true, 0, 1800, 100},
        {false, 1, 1800, 100},   {false, 2, 667, 101},  {false, 3, 1000, 100}, {false, 0, 1500, 100},
        {true, 3, 0x7FFFFE, 0x7FFFFE / 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pal << " " << c.format << " " << c.track);
        enginetest::SetBoardAdjustments(c.pal ? 1 : 0, 0);
        CAVIThread media;
        SetTrack(c.track, c.format);
        EXPECT_EQ(media.GetTapeFrame(c.track), c.frame);
        // With the timecode setting off a position comes from the mirror's track number, whatever
        // frame is given.
        BYTE frame[144000] = {};
        Pack(frame + 86, 0, 0, 1, 0);
        EXPECT_EQ(media.GetFrameTimecode(NULL), c.frame);
        EXPECT_EQ(media.GetFrameTimecode(frame), c.frame);
    }
    CAVIThread media;
    SetTrack(0x7FFFFF, 3);
    EXPECT_EQ(media.GetTapeFrame(0x7FFFFF), -1) << "no track number";
    EXPECT_EQ(media.GetFrameTimecode(NULL), -1);
}

TEST_F(DeckTapePosition, TimecodePacksOfAFrameAndOfTheMirror)
{
    enginetest::SetBoardAdjustment(9, 1);
    enginetest::SetBoardAdjustments(0, 1);  // NTSC drop-frame
    CAVIThread media;
    // The packs of sync blocks 0, 2, 3 and 5 of the first subcode block, the first usable one.
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> packs;  // frame byte, 0 good / 1 with 0xFF / 2 other header
        LONG frame;
    };
    const LONG minute = 1800;  // 00:01:00;02
    const Case cases[] = {
        {"the first pack", {{86, 0}}, minute},
        {"the last pack", {{126, 0}}, minute},
        {"an unusable pack before", {{86, 1}, {102, 0}}, minute},
        {"another pack before", {{86, 2}, {110, 0}}, minute},
        {"a pack in a block not read", {{94, 0}}, -1},
        {"none", {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BYTE frame[120000];
        std::memset(frame, 0xFF, sizeof frame);
        for (auto [at, kind] : c.packs) {
            Pack(frame + at, 0, 1, 0, 2, kind == 2 ? 0x14 : 0x13);
            if (kind == 1)
                frame[at + 3] = 0xFF;
        }
        EXPECT_EQ(media.GetFrameTimecode(frame), c.frame);
    }
    // The mirror: the first timecode pack among its three.
    std::memset(g_mirror, 0xFF, 15);
    EXPECT_EQ(media.GetFrameTimecode(NULL), -1);
    Pack(g_mirror + 5, 0, 10, 0, 0);
    EXPECT_EQ(media.GetFrameTimecode(NULL), 17982) << "00:10:00;00";
    EXPECT_EQ(media.GetTapeFrame(0x7FFFFF), 17982) << "with timecode on the track number is not read";
    Pack(g_mirror + 0, 1, 0, 0, 0);
    EXPECT_EQ(media.GetFrameTimecode(NULL), 107892);
}

}  // namespace
