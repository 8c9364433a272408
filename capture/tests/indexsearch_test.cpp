// The recording break search over synthetic frame heads: date, time and timecode breaks in
// both directions, jumps too small to count, frames without packs, the ends and a stop.
#include "IndexSearch.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

BYTE Bcd(int v)
{
    return BYTE((v / 10) << 4 | (v % 10));
}

// A frame's head with a recording date and time and a tape timecode, or without packs.
struct Head {
    int day = 1, hour = 10, minute = 0, second = 0;
    int timecode = -1;  // PAL frames from 0; -1 for no timecode pack
    bool dateTime = true;
};

std::vector<BYTE> Bytes(const Head& h)
{
    std::vector<BYTE> b(480, 0);
    if (h.dateTime) {
        b[458] = 0x62;
        b[459] = 0xFF;
        b[460] = Bcd(h.day);
        b[461] = Bcd(1);
        b[462] = Bcd(99);
        b[463] = 0x63;
        b[464] = 0xFF;
        b[465] = Bcd(h.second);
        b[466] = Bcd(h.minute);
        b[467] = Bcd(h.hour);
    }
    if (h.timecode >= 0) {
        const int f = h.timecode % 25, s = h.timecode / 25 % 60, m = h.timecode / 1500 % 60, hr = h.timecode / 90000;
        b[110] = 0x13;
        b[111] = Bcd(f);
        b[112] = Bcd(s);
        b[113] = Bcd(m);
        b[114] = Bcd(hr);
    }
    return b;
}

struct Tape {
    std::vector<Head> frames;
    std::vector<LONG> read;
    LONG Search(LONG from, BOOL forward, int stopAfter = -1)
    {
        int steps = 0;
        return CIndexSearch::Run(
            from, forward, LONG(frames.size()), TRUE, FALSE,
            [this](LONG n, BYTE* head) {
                read.push_back(n);
                const std::vector<BYTE> b = Bytes(frames[size_t(n)]);
                std::copy(b.begin(), b.end(), head);
                return TRUE;
            },
            [&](LONG) { return stopAfter < 0 || steps++ < stopAfter; });
    }
};

// Twenty frames recorded one second apart each 25 frames, with the timecode running on.
Tape Recording()
{
    Tape t;
    for (int n = 0; n < 20; ++n) {
        Head h;
        h.second = n / 25;
        h.timecode = 1000 + n;
        t.frames.push_back(h);
    }
    return t;
}

TEST(IndexSearch, BreaksInBothDirections)
{
    const struct {
        const char* what;
        std::map<int, Head> changes;  // from this frame on
        LONG from;
        BOOL forward;
        LONG found;
    } cases[] = {
        {"a later recording time, forward", {{6, Head{1, 11, 0, 0, 1006}}}, 2, TRUE, 6},
        {"the same, backward: the frame after the break", {{6, Head{1, 11, 0, 0, 1006}}}, 12, FALSE, 6},
        {"another day at the same time", {{9, Head{2, 10, 0, 0, 1009}}}, 0, TRUE, 9},
        {"a second on is no break", {{9, Head{1, 10, 0, 1, 1009}}}, 0, TRUE, 19},
        {"a timecode jump of three frames", {{8, Head{1, 10, 0, 0, 1010}}}, 0, TRUE, 8},
        {"a jump of two frames is none", {{8, Head{1, 10, 0, 0, 1009}}}, 0, TRUE, 19},
        {"backward over none runs to frame 0", {}, 15, FALSE, 0},
        {"a break right behind the start, backward", {{14, Head{1, 12, 0, 0, 1014}}}, 15, FALSE, 14},
        {"backward from a recording's first frame: the one before", {{14, Head{1, 12, 0, 0, 1014}}}, 14, FALSE, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Tape t = Recording();
        for (const auto& [from, head] : c.changes)
            for (size_t n = size_t(from); n < t.frames.size(); ++n) {
                t.frames[n] = head;
                t.frames[n].timecode = head.timecode + int(n) - from;
            }
        EXPECT_EQ(t.Search(c.from, c.forward), c.found);
        EXPECT_EQ(t.read.front(), c.forward ? c.from : c.from - 1) << "backward starts one frame earlier";
    }
}

TEST(IndexSearch, FramesWithoutPacksTheEndsAndAStop)
{
    Tape bare;
    bare.frames.assign(10, Head{1, 10, 0, 0, -1, false});
    EXPECT_EQ(bare.Search(3, TRUE), 9);
    EXPECT_EQ(bare.read.size(), 7u);
    EXPECT_EQ(bare.Search(3, FALSE), 0);
    // Nothing to search from the ends.
    Tape t = Recording();
    EXPECT_EQ(t.Search(0, FALSE), -1);
    EXPECT_EQ(t.Search(19, TRUE), -1);
    EXPECT_TRUE(t.read.empty());
    // A frame without packs between two recordings keeps the last marks to compare with.
    t.frames[10] = Head{1, 10, 0, 0, -1, false};
    for (size_t n = 11; n < t.frames.size(); ++n)
        t.frames[n] = Head{1, 15, 0, 0, int(2000 + n)};
    EXPECT_EQ(t.Search(0, TRUE), 11);
    // Stopped after three frames.
    EXPECT_EQ(t.Search(0, TRUE, 3), -1);
    EXPECT_EQ(CIndexSearch::ReadMarks(Bytes(Head{1, 1, 2, 3, 90000}).data(), TRUE, FALSE).nSecondOfDay, 3723);
    EXPECT_EQ(CIndexSearch::ReadMarks(Bytes(Head{1, 1, 2, 3, 90000}).data(), TRUE, FALSE).nTimecodeFrame, 90000);
}

}  // namespace
