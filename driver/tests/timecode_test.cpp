// Timecode queries and deck presence on a DV input, with the test answering the requests in the
// board side's place: the BCD conversion, the answer codes, time-outs, the repeated reading and
// the nesting of waiting queries.
#include "dvtest.h"

#include <functional>
#include <memory>

namespace {

constexpr uint32_t kRequest = 0xC0D0;
constexpr uint32_t kAnswer = 0xC0D4;
constexpr uint32_t kTimecode = 0xC0D8;
constexpr uint32_t kNone = 0xFFFFFFFF;

class TimecodeTest : public dvtest::BoardTest
{
protected:
    TimecodeTest() { ownedClock = true; }
    void SetUp() override
    {
        Open();
        SetRoute(16);
        SetWord(kRequest, 0);
    }
    void TearDown() override
    {
        stop = true;
        server.reset();
        BoardTest::TearDown();
    }

    // Plays the board side: answers each raised request with the next of the answers (answer
    // code, BCD timecode); `clear` false leaves the request raised after answering.
    void Serve(std::vector<std::pair<uint32_t, uint32_t>> answers, bool clear = true,
               std::function<bool()> ready = [] { return true; })
    {
        server = std::make_unique<win32test::ClockThread>([this, answers, clear, ready] {
            for (const auto& [code, bcd] : answers) {
                while (!stop && !(Word(kRequest) == 1 && ready()))
                    Sleep(0);
                if (stop)
                    return;
                SetWord(kTimecode, bcd);
                SetWord(kAnswer, code);
                ++served;
                if (clear)
                    SetWord(kRequest, 0);
            }
        });
    }

    int32_t Nesting() const { return std::atomic_ref<int32_t>(Shared().timecodeNesting).load(); }

    std::atomic<int> served{0};
    std::atomic<bool> stop{false};
    std::unique_ptr<win32test::ClockThread> server;  // a thread of the layer: the clock waits for it
};

TEST_F(TimecodeTest, NoWaitConvertsTheLastValueAndAsksForTheNext)
{
    SetWord(kTimecode, 0x12345678);
    EXPECT_EQ(KvtGetTimecodeNoWait(), 0x0C22384Eu);  // bytes 12, 34, 56, 78 in binary
    EXPECT_EQ(Word(kRequest), 1u);
    SetWord(kTimecode, kNone);
    EXPECT_EQ(KvtGetTimecodeNoWait(), kNone);

    WORD h = 0, m = 0, s = 0, f = 0;
    SetWord(kTimecode, 0x23595924);
    EXPECT_EQ(KvtGetTimecodePtrNoWait(&h, &m, &s, &f), &m);
    EXPECT_EQ(h, 23);
    EXPECT_EQ(m, 59);
    EXPECT_EQ(s, 59);
    EXPECT_EQ(f, 24);
}

TEST_F(TimecodeTest, WaitingQueryTakesTheAnswerOfTheController)
{
    Serve({{12, 0x01020304}});
    EXPECT_EQ(KvtGetTimecode(), 0x01020304u);
    EXPECT_EQ(Nesting(), 0);
    EXPECT_EQ(Word(kRequest), 0u);
}

TEST_F(TimecodeTest, AnswerWithoutTimecodeGivesNoneAndKeepsTheNesting)
{
    Serve({{5, 0x01020304}});
    WORD h = 0, m = 0, s = 0, f = 0;
    EXPECT_EQ(KvtGetTimecodePtr(&h, &m, &s, &f), &h);
    EXPECT_EQ(h, 0xFFFF);
    EXPECT_EQ(m, 0xFFFF);
    EXPECT_EQ(s, 0xFFFF);
    EXPECT_EQ(f, 0xFFFF);
    EXPECT_EQ(Nesting(), 0);
    EXPECT_EQ(Word(kTimecode), kNone);
}

TEST_F(TimecodeTest, UnansweredQueryGivesUpAfterASecond)
{
    const DWORD start = timeGetTime();
    EXPECT_EQ(KvtGetTimecode(), kNone);
    EXPECT_GE(timeGetTime() - start, 1000u);
    EXPECT_EQ(Word(kRequest), 0u);
    EXPECT_EQ(Word(kTimecode), kNone);
    EXPECT_EQ(Nesting(), 0);
}

TEST_F(TimecodeTest, OneHourExactlyIsReadAgain)
{
    Serve({{12, 0x01000000}, {12, 0x01000001}});
    EXPECT_EQ(KvtGetTimecode(), 0x01000001u);
    EXPECT_EQ(served, 2);
}

TEST_F(TimecodeTest, NestedQueriesShareOneRequest)
{
    // The side answers only when both queries wait, and then once.
    Serve({{12, 0x00102030}}, true, [this] { return Nesting() == 2; });
    std::atomic<uint32_t> other{0};
    win32test::ClockThread second([&] { other = KvtGetTimecode(); });
    EXPECT_EQ(KvtGetTimecode(), 0x000A141Eu);
    second.join();
    EXPECT_EQ(other, 0x000A141Eu);
    EXPECT_EQ(served, 1);
    EXPECT_EQ(Nesting(), 0);
}

TEST_F(TimecodeTest, DeckPresenceByTypeOrAnswer)
{
    SetByte(dvtest::kMirror + 0x24E, 3);
    EXPECT_EQ(KvtIsConnectedDV(), 1u);
    EXPECT_EQ(served, 0);
    SetByte(dvtest::kMirror + 0x24E, 0);

    Serve({{9, kNone}, {5, kNone}});
    EXPECT_EQ(KvtIsConnectedDV(), 1u);
    EXPECT_EQ(KvtIsConnectedDV(), 0u);
    EXPECT_EQ(Nesting(), 0);
}

TEST_F(TimecodeTest, DeckAnsweringQCountsBeforeTheRequestIsServed)
{
    Serve({{0x510008, kNone}}, false);  // code 8, 'Q' in byte 2
    EXPECT_EQ(KvtIsConnectedDV(), 1u);
    EXPECT_EQ(Word(kRequest), 1u);
    EXPECT_EQ(Nesting(), 0);
}

TEST_F(TimecodeTest, SilentDeckIsNotConnected)
{
    EXPECT_EQ(KvtIsConnectedDV(), 0u);
    EXPECT_EQ(Word(kRequest), 0u);
    EXPECT_EQ(Nesting(), 0);
}

}  // namespace
