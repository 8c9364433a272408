// Print-to-tape deck control over a core library and a deck of the test's own, on the test's
// clock: timecode and tape position conversions, what preparing sends, and waits that end at
// their deadlines when the deck stops answering.
#include <hal/deck.h>

#include <win32test/clock.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using hal::DeckControl;

// The deck: its status block, the commands it got and how it answers them.
struct FakeDeck {
    uint8_t status[1024] = {};
    std::mutex lock;
    std::vector<DWORD> sent;
    bool answers = true;
    bool running = false;
    DWORD timecode = DWORD(-1);
    DWORD adjustments[32] = {};

    void SetMode(int mode) { status[590] = uint8_t(mode); }
    void SetPosition(uint32_t p) { std::memcpy(status + 584, &(p = p << 1), 4); }
};
FakeDeck* g_deck = nullptr;

DWORD WINAPI FakeDeckControl(DWORD code)
{
    std::lock_guard lock(g_deck->lock);
    if (!g_deck->answers)
        return 0;
    g_deck->sent.push_back(code);
    // The deck goes where the command says at once, valid, its position still.
    switch (code) {
    case 66: case 130: case 2: g_deck->SetMode(2); break;
    case 71: case 3: g_deck->SetMode(5); break;
    case 69: case 134: case 5: g_deck->SetMode(6); break;
    default: break;
    }
    g_deck->status[606] = 0x41;
    return 1;
}
DWORD WINAPI FakeTimecode()
{
    // A running tape: a new timecode at every look.
    return g_deck->running ? g_deck->timecode++ : g_deck->timecode;
}
DWORD WINAPI FakeAdjustment(DWORD id) { return id < 32 ? g_deck->adjustments[id] : 0; }

class DeckTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_deck = &deck;
        deck.SetPosition(0x7FFFFF);
        deck.adjustments[10] = 1;  // the deck over the DV path
    }
    void TearDown() override
    {
        g_deck = nullptr;
    }

    DeckControl Tavik(bool pal = true)
    {
        hal::DeckCore core;
        core.deckControl = FakeDeckControl;
        core.getTimecode = FakeTimecode;
        core.getAdjustment = FakeAdjustment;
        hal::DeckOptions options{hal::DeckForm::A, hal::DeckForm::B, false};
        return DeckControl(core, hal::DeckAdjustments{4, 9, 10, 18}, deck.status, pal, options);
    }
    std::vector<DWORD> Sent()
    {
        std::lock_guard lock(deck.lock);
        return deck.sent;
    }

    // Time moves only when the test's thread waits, straight to the end of its wait.
    win32test::OwnedClock clock;
    FakeDeck deck;
};

TEST_F(DeckTest, TimecodeToFrames)
{
    struct Case {
        bool pal;
        DWORD dropFrame;
        int h, m, s, f;
        int32_t frames;
    };
    const Case cases[] = {
        {false, 1, 0, 1, 0, 0, 1800},      {false, 1, 0, 10, 0, 0, 17982}, {false, 1, 1, 0, 0, 0, 107892},
        {false, 1, 0, 1, 0, 1, 1800},      {false, 1, 0, 0, 59, 29, 1799}, {false, 0, 0, 1, 0, 0, 1800},
        {false, 0, 1, 0, 0, 0, 108000},    {true, 1, 0, 0, 1, 0, 25},      {true, 0, 1, 0, 0, 0, 90000},
        {true, 0, -1, 0, 0, 0, -1},        {true, 0, 30000, 0, 0, 0, -1},
    };
    for (const Case& c : cases) {
        deck.adjustments[4] = c.dropFrame;
        EXPECT_EQ(Tavik(c.pal).TimecodeToFrames(c.h, c.m, c.s, c.f), c.frames)
            << c.h << ":" << c.m << ":" << c.s << ":" << c.f << (c.pal ? " PAL" : " NTSC");
    }
}

TEST_F(DeckTest, TapeFrameFromThePositionWordOrThePacks)
{
    struct Case {
        uint8_t format;
        uint32_t position;
        int32_t pal, ntsc;
    };
    const Case cases[] = {
        {0x00, 1800, 100, 120}, {0x40, 1080, 50, 60}, {0x80, 200, 25, 30}, {0xC0, 1200, 100, 120},
        {0x00, 0x7FFFFF, -1, -1}, {0xC0, 0x7FFFFF, -1, -1},
    };
    for (const Case& c : cases) {
        deck.status[0x243] = c.format;
        deck.SetPosition(c.position);
        EXPECT_EQ(Tavik(true).TapeFrame(), c.pal) << int(c.format) << " " << c.position;
        EXPECT_EQ(Tavik(false).TapeFrame(), c.ntsc) << int(c.format) << " " << c.position;
    }
    deck.adjustments[9] = 1;
    const uint8_t packs[15] = {0x13, 0xFF, 0x00, 0x00, 0x00, 0x13, 0x10, 0x02, 0x01, 0x00, 0x62, 0, 0, 0, 0};
    std::memcpy(deck.status, packs, sizeof packs);
    EXPECT_EQ(Tavik(true).TapeFrame(), (60 + 2) * 25 + 10) << "the first valid timecode pack";
    deck.status[5] = 0x62;
    EXPECT_EQ(Tavik(true).TapeFrame(), -1);
}

TEST_F(DeckTest, PreparingSendsWhatTheDecksModeAsks)
{
    struct Case {
        int mode;
        int16_t trim;
        std::vector<DWORD> sent;
    };
    const Case cases[] = {
        {6, 0, {}},
        {10, 0, {134}},
        {14, 0, {134}},
        {2, 0, {66, 71, 69}},
        {10, 2, {139, 139, 134}},  // no timecode: no cue, the steps forward only
    };
    for (const Case& c : cases) {
        deck.sent.clear();
        deck.SetMode(c.mode);
        deck.status[606] = 0x41;
        deck.adjustments[18] = uint16_t(c.trim);
        EXPECT_EQ(Tavik().Prepare(), 1);
        EXPECT_EQ(Sent(), c.sent) << "mode " << c.mode << " trim " << c.trim;
    }
}

// A deck unplugged meanwhile: no command is taken, the status never becomes valid. Every send
// gives up after its ten seconds, every wait at its twenty, and preparing ends.
TEST_F(DeckTest, ADeckThatStopsAnsweringEndsEveryWaitAtItsDeadline)
{
    deck.answers = false;
    deck.SetMode(2);
    deck.status[606] = 0;
    const DWORD start = timeGetTime();
    EXPECT_EQ(Tavik().CommandAndWait(130, 2, true), 0);
    const DWORD one = timeGetTime() - start;
    EXPECT_GE(one, DeckControl::kWaitMs);
    EXPECT_LE(one, DeckControl::kSendMs + DeckControl::kWaitMs + 100);
    EXPECT_EQ(Tavik().Prepare(), 1);
    EXPECT_LE(timeGetTime() - start, 3 * (DeckControl::kSendMs + DeckControl::kWaitMs) + one + 1000);

    // A cue whose timecode never comes gives up too.
    deck.answers = true;
    deck.SetMode(14);
    deck.adjustments[18] = 1;
    deck.timecode = 0x00010203;
    deck.running = true;
    deck.sent.clear();
    const DWORD cue = timeGetTime();
    EXPECT_EQ(Tavik().Prepare(), 1);
    EXPECT_GE(timeGetTime() - cue, DeckControl::kCueMs);
    EXPECT_LE(timeGetTime() - cue, DeckControl::kCueMs + 10000);
    const std::vector<DWORD> sent = Sent();
    ASSERT_GE(sent.size(), 4u);
    EXPECT_EQ(sent[0], 149u);
    EXPECT_EQ(sent[1], 138u);
    EXPECT_EQ(sent.back(), 134u);
}

}  // namespace
