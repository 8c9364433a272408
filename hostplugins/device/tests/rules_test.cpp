// The deck rules of the device control module as tables: the host mode of every transport
// byte, the codes of each new mode, the shuttle bands and the states in which nothing is sent,
// the deck dialog's slider, and timecode to frames and back.
#include "DeckAccess.h"

#include <premiere/devctl.h>

#include <gtest/gtest.h>

#include <map>

namespace {

TEST(DeckRules, EveryTransportByteHasItsHostMode)
{
    // Several bytes share one mode, for instance 6, 10 and 14 all give 4, so the mapping cannot be
    // turned back into a byte. A byte missing from this list must give 0.
    const std::map<int, int16_t> listed = {
        {1, 14}, {7, 1},  {16, 1}, {12, 2}, {15, 3}, {6, 4},  {10, 4},  {14, 4},  {3, 5},  {8, 5},  {13, 5},
        {17, 5}, {4, 6},  {9, 6},  {22, 6}, {23, 6}, {5, 7},  {11, 9},  {18, 10}, {21, 11}, {20, 12}, {19, 13},
    };
    // The counter is an int because a BYTE would wrap from 255 to 0 and never end the loop.
    for (int b = 0; b < 256; ++b) {
        const auto it = listed.find(b);
        EXPECT_EQ(deck::HostMode(static_cast<BYTE>(b)), it == listed.end() ? 0 : it->second) << "byte " << b;
    }
}

TEST(DeckRules, NewModesSendTheirCodesByTheDecksState)
{
    // The winding pair is expected while the deck reports byte 2, 3 or 4, the other pair for the
    // remaining bytes tried. Each pair is the preliminary code, 0 where there is none, and then
    // the mode's own code.
    struct Case {
        int16_t mode;
        DWORD windingFirst, windingCode, otherFirst, otherCode;
    };
    // The state matters in four rows. Modes 9 and 10 gain a preliminary code when winding: mode 9
    // gives 138 then 139 from byte 3, but 139 alone from byte 7. Modes 5 and 6 change the code
    // itself, 131 against 145 and 132 against 151.
    const Case cases[] = {
        {0, 0, 130, 0, 130},   {1, 0, 135, 0, 135},   {2, 0, 140, 0, 140},   {3, 0, 143, 0, 143},
        {4, 0, 138, 0, 138},   {5, 0, 131, 0, 145},   {6, 0, 132, 0, 151},   {7, 0, 133, 0, 133},
        {9, 138, 139, 0, 139}, {10, 142, 146, 0, 146}, {11, 0, 149, 0, 149}, {12, 0, 148, 0, 148},
        {13, 0, 147, 0, 147},  {14, 0, 129, 0, 129},  {16, 0, 130, 0, 130},
    };
    for (const Case& c : cases) {
        for (BYTE b : {2, 3, 4}) {
            // No row expects 99, so an output that ModeCodes leaves unwritten fails the
            // comparison.
            DWORD first = 99, code = 99;
            EXPECT_TRUE(deck::ModeCodes(c.mode, b, &first, &code));
            EXPECT_EQ(first, c.windingFirst) << "mode " << c.mode << " byte " << int(b);
            EXPECT_EQ(code, c.windingCode) << "mode " << c.mode << " byte " << int(b);
        }
        for (BYTE b : {0, 7, 10, 23}) {
            DWORD first = 99, code = 99;
            EXPECT_TRUE(deck::ModeCodes(c.mode, b, &first, &code));
            EXPECT_EQ(first, c.otherFirst) << "mode " << c.mode << " byte " << int(b);
            EXPECT_EQ(code, c.otherCode) << "mode " << c.mode << " byte " << int(b);
        }
    }
    // Modes 8 and 15 are the gaps in the table above. Only the refusal is checked; the outputs are
    // not read after it.
    DWORD first, code;
    EXPECT_FALSE(deck::ModeCodes(8, 7, &first, &code));
    EXPECT_FALSE(deck::ModeCodes(15, 7, &first, &code));
}

TEST(DeckRules, ShuttleBandsAndTheStatesWhereTheirCodeIsNotSent)
{
    // A speed from low to high, both included, gives the code, except in the states listed in
    // there, where it gives 0.
    struct Band {
        int16_t low, high;
        DWORD code;
        std::vector<BYTE> there;
    };
    // The bands join without a gap over the whole int16_t range and mirror each other around -4 to
    // 4, so moving one limit means moving its neighbour too.
    const Band bands[] = {
        {-32768, -70, 151, {23, 9}}, {-69, -50, 150, {22}}, {-49, -20, 149, {21}}, {-19, -12, 148, {20}},
        {-11, -5, 147, {19}},        {-4, 4, 138, {10, 14}}, {5, 11, 143, {15}},   {12, 19, 140, {12}},
        {20, 49, 135, {7}},          {50, 69, 141, {13}},    {70, 32767, 145, {17, 8}},
    };
    for (const Band& band : bands)
        for (int16_t speed : {band.low, band.high}) {
            // Byte 2 stands in no band's list, so the code itself must come back.
            EXPECT_EQ(deck::ShuttleCode(speed, 2), band.code) << speed;
            for (BYTE b : band.there)
                EXPECT_EQ(deck::ShuttleCode(speed, b), 0u) << speed << " in " << int(b);
        }
    // Speed 30 lies in the band 20 to 49 and gives 135 from byte 2.
    for (BYTE b : {1, 5, 6})
        EXPECT_EQ(deck::ShuttleCode(30, b), 0u) << "nothing in state " << int(b);
}

TEST(DeckRules, TheDialogSliderShuttlesByPositionAndStopsByState)
{
    // Starting: refused in eject and record, a reverse motion stopped by 142, a pause kept.
    EXPECT_FALSE(deck::ShuttleMove(FALSE, 5, 3, FALSE).shuttling);
    EXPECT_EQ(deck::ShuttleMove(FALSE, 9, 3, FALSE).code, 142u);
    EXPECT_EQ(deck::ShuttleMove(FALSE, 10, 3, FALSE).code, 0u);
    EXPECT_TRUE(deck::ShuttleMove(FALSE, 10, 3, FALSE).shuttling);
    // The starting move does not send its position's code: position 3 from byte 7 gives 138 here,
    // and 135 once shuttling.
    EXPECT_EQ(deck::ShuttleMove(FALSE, 7, 3, FALSE).code, 138u);
    // Shuttling: each position's code; 0 by the state.
    const DWORD codes[11] = {151, 150, 149, 148, 147, 138, 143, 140, 135, 141, 145};
    // Byte 7 does not silence position 3 here, whereas ShuttleCode gives 0 for that byte in the
    // band of 135.
    for (int pos = -5; pos <= 5; ++pos)
        EXPECT_EQ(deck::ShuttleMove(TRUE, 7, pos, FALSE).code, codes[pos + 5]) << pos;
    EXPECT_EQ(deck::ShuttleMove(TRUE, 19, 0, FALSE).code, 142u);
    EXPECT_EQ(deck::ShuttleMove(TRUE, 14, 0, FALSE).code, 0u);
    // States 1-6 and a change of DV input end the shuttle and bring the slider back.
    for (BYTE b : {1, 2, 3, 4, 5, 6}) {
        const deck::ShuttleStep step = deck::ShuttleMove(TRUE, b, 3, FALSE);
        EXPECT_TRUE(step.toZero && !step.shuttling && step.code == 0) << int(b);
    }
    EXPECT_TRUE(deck::ShuttleMove(TRUE, 7, 3, TRUE).toZero);
    // The release.
    EXPECT_EQ(deck::ShuttleRelease(TRUE, 7).code, 138u);
    EXPECT_EQ(deck::ShuttleRelease(TRUE, 20).code, 142u);
    EXPECT_EQ(deck::ShuttleRelease(TRUE, 10).code, 0u);
    // The slider returns to 0 even when the state calls for no code.
    EXPECT_TRUE(deck::ShuttleRelease(TRUE, 10).toZero);
    EXPECT_EQ(deck::ShuttleRelease(FALSE, 7).code, 0u);
}

TEST(DeckRules, TimecodeAndFramesBothWays)
{
    const deck::Rate pal{TRUE, FALSE}, ntsc{FALSE, FALSE}, drop{FALSE, TRUE};
    struct Case {
        deck::Rate rate;
        int h, m, s, f;
        LONG frames;
    };
    // The drop rows skip two numbers a minute except in each tenth: 0:02:00;02 is 3602 - 4 = 3598,
    // and ten minutes are 18000 - 18 = 17982.
    const Case cases[] = {
        {pal, 0, 0, 5, 0, 125},        {pal, 0, 10, 0, 0, 15000},  {pal, 23, 59, 59, 24, 2159999},
        {ntsc, 0, 1, 0, 0, 1800},      {ntsc, 1, 0, 0, 0, 108000}, {drop, 0, 1, 0, 2, 1800},
        {drop, 0, 10, 0, 0, 17982},    {drop, 1, 0, 0, 0, 107892}, {drop, 0, 9, 59, 29, 17981},
        {drop, 0, 2, 0, 2, 3598},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(deck::TimecodeToFrames(c.rate, c.h, c.m, c.s, c.f), c.frames) << c.frames;
        int h, m, s, f;
        // The way back starts from the table's count, not from the result above, so an error in
        // one direction cannot hide one in the other.
        deck::FramesToTimecode(c.rate, c.frames, &h, &m, &s, &f);
        EXPECT_EQ((std::array<int, 4>{h, m, s, f}), (std::array<int, 4>{c.h, c.m, c.s, c.f})) << c.frames;
    }
    // Frames 0 and 1 of a dropping minute count as its frame 2.
    EXPECT_EQ(deck::TimecodeToFrames(drop, 0, 1, 0, 0), 1800);
    // Plain subtraction would give 1801 - 2 = 1799, which is already 0:00:59;29. Such timecodes do
    // not survive the round trip, hence their place outside the table.
    EXPECT_EQ(deck::TimecodeToFrames(drop, 0, 1, 0, 1), 1800);
    // PAL frames run from 0 to 24; 25 is refused rather than carried into the next second.
    EXPECT_EQ(deck::TimecodeToFrames(pal, 0, 0, 0, 25), -1);
    // The host's command line reads the same counting.
    EXPECT_EQ(premiere::ParseTimecodeFrames("00:10:00;00", false, true), 17982);
    EXPECT_EQ(premiere::ParseTimecodeFrames("00:00:20:00", true, false), 500);
    // A text without the frames field is refused with -1.
    EXPECT_EQ(premiere::ParseTimecodeFrames("00:00:20", true, false), -1);
}

}  // namespace
