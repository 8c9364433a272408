// The deck remote plug-in on an analog input, end to end with the RS-422 deck of the board's
// world: the plug-in of the configured protocol, its polling once per interrupt and the hold-off
// after a failed status, commands through it, and its timecode in the captured frames' subcode.
#include "dvworldtest.h"

#include <dvworld/timecode.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

namespace {

using boardsim::VideoStandard;
using dvworld::Deck422Fault;
using dvworld::Transport;
namespace deck422 = dvworld::deck422;
using std::chrono::milliseconds;

constexpr uint32_t kRemoteStatus = 0xC0C0;
constexpr uint32_t kRemoteTimecode = 0xC0C4;
constexpr uint32_t kRemoteUserBits = 0xC0C8;
constexpr uint32_t kUserBits = 0x44332211;
constexpr uint32_t kNone = 0xFFFFFFFF;
constexpr uint32_t kMc2 = 0x100;
constexpr uint32_t kMirrorSignal = 0x0800;  // RPS signal 0

// The interrupt messages of the test's callback window: one for every interrupt the library's
// interrupt thread took.
std::mutex g_interruptsLock;
size_t g_interrupts = 0;

LRESULT CALLBACK CountInterrupts(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND && wParam == ID_BOARD_INTERRUPT) {
        std::lock_guard lock(g_interruptsLock);
        ++g_interrupts;
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

class RemoteTest : public dvtest::WorldTest
{
protected:
    RemoteTest() { ownedClock = true; }
    // The deck on COM1: of analog input 1 speaks `speaks`; the input's protocol setting is
    // `configured`. The interrupt messages go to the test's window.
    void OpenWithDeck(deck422::Protocol speaks, int configured, Deck422Fault fault = Deck422Fault::None,
                      VideoStandard standard = VideoStandard::Ntsc)
    {
        dvworld::Deck422Settings& deck = worldSettings.deck422;
        deck.connected = true;
        deck.port = "COM1:";
        deck.protocol = speaks;
        deck.standard = standard == VideoStandard::Pal ? dvworld::Standard::Pal : dvworld::Standard::Ntsc;
        deck.start = dvworld::Timecode{1, 0, 0, 0, false};
        deck.transport = Transport::Play;
        deck.userBits = kUserBits;
        deck.fault = fault;
        drivertest::WriteSetting("IN1.RMPort", "1");
        drivertest::WriteSetting("IN1.RMProtocol", std::to_string(configured));
        Open(standard);
        ASSERT_EQ(Word(0xC03C), 0u);

        WNDCLASSA c{};
        c.lpfnWndProc = CountInterrupts;
        c.lpszClassName = "Kvtx32RemoteTest";
        RegisterClassA(&c);
        window = CreateWindowExA(0, c.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(SetCallbackWindowHandle(window));
    }

    void TearDown() override
    {
        // A failed assertion may leave the board standing; closing needs it running.
        if (ticker)
            ticker->Resume();
        WorldTest::TearDown();
        if (window)
            DestroyWindow(window);
    }

    dvworld::Deck422State Deck() const { return world->RemoteDeck()->State(); }
    uint64_t Requests() const { return Deck().requests; }

    // The deck answered the plug-in's polls: its status (playing, the tape threaded), user bits
    // and timecode (hour 01) are in the remote words.
    bool Answered() const
    {
        return (Word(kRemoteStatus) & deck422::kStatusLocked) != 0 && Word(kRemoteUserBits) == kUserBits &&
               Word(kRemoteTimecode) >> 24 == 0x01;
    }

    // The last poll read the deck's timecode where its tape stands now: with the board standing
    // and the tape moving a frame per board frame, the poll of the last interrupt is done.
    bool PolledThisFrame() const { return Word(kRemoteTimecode) == dvworld::BcdWord(Deck().timecode); }

    static size_t Interrupts()
    {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        std::lock_guard lock(g_interruptsLock);
        return g_interrupts;
    }

    // Waits in real time, taking the thread's messages: the layer's clock stands with the board.
    template <class Pred>
    static bool Within(milliseconds limit, Pred pred)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!pred()) {
            Interrupts();
            if (std::chrono::steady_clock::now() > end)
                return pred();
            std::this_thread::sleep_for(milliseconds(1));
        }
        return true;
    }

    // One frame of the standing board, up to its interrupt: the programs run to the frame's end,
    // where their last DEBI transfers complete as board time moves on.
    void AdvanceFrame()
    {
        const uint32_t counter = KvtGetInterruptCounter();
        board->AdvanceFields(2);
        for (int ms = 0; ms < 100 && KvtGetInterruptCounter() == counter; ++ms)
            board->AdvanceTime(milliseconds(1));
        ASSERT_NE(KvtGetInterruptCounter(), counter);
    }

    // After a poll on an analog input the thread sets the programs' signal 0, its last touch of
    // the board for the interrupt (the interrupts it holds off leave it alone). True once it did
    // since the last look, which clears it again.
    bool PollFinished() const
    {
        if (!(board->ReadRegister(kMc2) & kMirrorSignal))
            return false;
        board->WriteRegister(kMc2, kMirrorSignal << 16);
        return true;
    }

    // Steps the standing board until the interrupt thread took one more interrupt. An interrupt
    // that comes while the thread is still at its work for the last one passes it by; the board
    // then steps on. Returns the interrupts the thread took (1 unless it was very late), 0 when
    // it took none.
    size_t TakeInterrupt()
    {
        const size_t before = Interrupts();
        for (int frame = 0; frame < 10; ++frame) {
            AdvanceFrame();
            if (Within(milliseconds(2000), [&] { return Interrupts() != before; }))
                return Interrupts() - before;
        }
        return 0;
    }

    // Brings the thread in step with the board just paused: it may still be at the interrupt of
    // the board's last step, or have let it pass. Afterwards it has polled the deck for the
    // board's frame and is done with it. Two interrupts taken here do no harm, so a frame whose
    // poll does not show soon is stepped on.
    void Settle()
    {
        PollFinished();
        for (int frame = 0; frame < 50; ++frame) {
            AdvanceFrame();
            if (Within(milliseconds(250), [&] { return PolledThisFrame() && PollFinished(); }))
                return;
        }
        FAIL() << "the interrupt thread does not poll the deck";
    }

    HWND window = nullptr;
};

TEST_F(RemoteTest, PluginOfTheProtocolPollsItsDeckOncePerInterrupt)
{
    OpenWithDeck(deck422::Protocol::Mii, 33);
    ASSERT_TRUE(PumpUntil([&] { return Answered(); }, 5000));
    EXPECT_EQ(Word(kRemoteStatus) & 0xFF, uint32_t(Transport::Play));
    EXPECT_NE(Word(kRemoteStatus) & deck422::kStatusTape, 0u);
    EXPECT_EQ(KvtIsConnectedDV(), 1u);

    ticker->Pause();
    Settle();
    // A query the deck answers too late for the plug-in (a loaded machine) leaves its word
    // "none"; a late status also holds the polls off for some interrupts, as it should. An
    // interrupt the thread took only after the standing board's frame had ended leaves its poll
    // waiting for board time that does not come. Such a frame is stepped past and taken again.
    auto late = [&] {
        return Word(kRemoteStatus) == 0xFFFFFFFFu || Word(kRemoteUserBits) == 0xFFFFFFFFu ||
               Word(kRemoteTimecode) == 0xFFFFFFFFu;
    };
    int heldOff = 0;
    for (int frame = 0; frame < 8; ++frame) {
        const uint64_t before = Requests();
        ASSERT_EQ(TakeInterrupt(), 1u) << "frame " << frame;
        const bool polled = Within(milliseconds(2000), [&] { return (PolledThisFrame() && PollFinished()) || late(); });
        if ((!polled || late()) && heldOff++ < 8) {
            Settle();
            --frame;
            continue;
        }
        EXPECT_EQ(Requests() - before, 3u) << "frame " << frame;  // status, user bits, timecode
        EXPECT_EQ(Word(kRemoteUserBits), kUserBits) << "frame " << frame;
    }
    ticker->Resume();

    // Both timecode queries give the remote deck's timecode on the analog input.
    const DWORD noWait = KvtGetTimecodeNoWait();
    const DWORD waited = KvtGetTimecode();
    EXPECT_EQ(noWait >> 16, 0x0100u);  // 01:00 and some seconds
    EXPECT_EQ(waited >> 16, 0x0100u);
    EXPECT_GE(waited, noWait);
}

// The protocol setting picks the plug-in; only the plug-in of the deck's protocol gets answers.
// Without a plug-in the remote words stay invalid and commands take the DV controller's path.
enum class Remote { Answers, Silent, NoPlugin };

struct ProtocolCase
{
    const char* name;
    deck422::Protocol deck;
    int setting;
    Remote remote;
};

void PrintTo(const ProtocolCase& c, std::ostream* out)
{
    *out << c.name;
}

class RemoteProtocolTest : public RemoteTest, public ::testing::WithParamInterface<ProtocolCase>
{
};

TEST_P(RemoteProtocolTest, PluginOfTheSettingReachesTheDeckOfItsProtocol)
{
    const ProtocolCase& c = GetParam();
    OpenWithDeck(c.deck, c.setting);
    if (c.remote == Remote::Answers) {
        ASSERT_TRUE(PumpUntil([&] { return Answered(); }, 5000));
        EXPECT_EQ(KvtIsConnectedDV(), 1u);
        EXPECT_EQ(KvtGetTimecodeNoWait() >> 24, 1u);  // hour 01 of the deck's tape
    } else {
        // The silent deck heard the plug-in's hello and its first status request.
        const uint64_t heard = c.remote == Remote::Silent ? 2 : 0;
        ASSERT_TRUE(PumpUntil([&] { return Word(kRemoteStatus) == kNone && Requests() >= heard; }, 5000));
        EXPECT_EQ(Word(kRemoteTimecode), kNone);
        EXPECT_EQ(Word(kRemoteUserBits), kNone);
        EXPECT_EQ(KvtIsConnectedDV(), 0u);
        EXPECT_EQ(KvtGetTimecodeNoWait(), kNone);
        if (c.remote == Remote::NoPlugin) {
            EXPECT_EQ(Requests(), 0u);
        }
    }

    // Stop: queued for the plug-in, or for a stopped deck on the DV controller tape command 130.
    ticker->Pause();
    EXPECT_EQ(KvtDeckControl(2), 1u);
    const std::vector<uint8_t> forController =
        c.remote == Remote::NoPlugin ? std::vector<uint8_t>{0xBF, 0x04, 0x00, 0x20, 0xC4, 0x60}
                                     : std::vector<uint8_t>(6, 0);
    EXPECT_EQ(Bytes(0xC0E0, 6), forController);
    ticker->Resume();
}

INSTANTIATE_TEST_SUITE_P(Settings, RemoteProtocolTest,
                         ::testing::Values(ProtocolCase{"Deckio1", deck422::Protocol::Deckio, 1, Remote::Answers},
                                           ProtocolCase{"Deckio3", deck422::Protocol::Deckio, 3, Remote::Answers},
                                           ProtocolCase{"Deckio17", deck422::Protocol::Deckio, 17, Remote::Answers},
                                           ProtocolCase{"Mii33", deck422::Protocol::Mii, 33, Remote::Answers},
                                           ProtocolCase{"Ajd49", deck422::Protocol::Ajd, 49, Remote::Answers},
                                           ProtocolCase{"MiiDeckAt1", deck422::Protocol::Mii, 1, Remote::Silent},
                                           ProtocolCase{"DeckioAt49", deck422::Protocol::Deckio, 49, Remote::Silent},
                                           ProtocolCase{"AjdAt33", deck422::Protocol::Ajd, 33, Remote::Silent},
                                           ProtocolCase{"None", deck422::Protocol::Deckio, 0, Remote::NoPlugin}),
                         [](const auto& info) { return std::string(info.param.name); });

class RemoteHoldOffTest : public RemoteTest, public ::testing::WithParamInterface<VideoStandard>
{
};

// The deck answers every status request with a failure: the thread then leaves the plug-in alone
// for 15 (NTSC) or 12 (PAL) interrupts, and polls again at the next.
TEST_P(RemoteHoldOffTest, FailedStatusHoldsThePollingOff)
{
    const size_t period = (GetParam() == VideoStandard::Pal ? 12 : 15) + 1;
    OpenWithDeck(deck422::Protocol::Deckio, 1, Deck422Fault::Status, GetParam());
    // The plug-in said hello, and the deck refused its first status; the thread is done with it.
    ASSERT_TRUE(PumpUntil(
        [&] { return Requests() >= 2 && Word(kRemoteStatus) == kNone && (board->ReadRegister(kMc2) & kMirrorSignal); },
        5000));

    ticker->Pause();
    PollFinished();
    // What the deck heard, looked at as each interrupt's message arrives: by then the thread
    // finished with the interrupt before, and may have polled for this one already. So a poll is
    // seen at its own interrupt or at the next one.
    std::vector<int64_t> seenAt;
    uint64_t heard = Requests();
    int64_t interrupt = 0;
    while (interrupt < int64_t(4 * period + 1)) {
        const size_t taken = TakeInterrupt();
        ASSERT_EQ(taken, 1u) << "interrupt " << interrupt;
        ++interrupt;
        const uint64_t now = Requests();
        ASSERT_LE(now - heard, 1u) << "interrupt " << interrupt;  // the status alone, and no more
        if (now != heard) {
            seenAt.push_back(interrupt);
            ASSERT_TRUE(Within(milliseconds(5000), [&] { return PollFinished(); })) << "interrupt " << interrupt;
        }
        heard = now;
        EXPECT_EQ(Word(kRemoteStatus), kNone);
        EXPECT_EQ(Word(kRemoteTimecode), kNone);
    }
    // Polls every `period` interrupts: each seen `period` after the one before, give or take the
    // one interrupt a poll may be seen late.
    ASSERT_GE(seenAt.size(), 4u);
    std::vector<int64_t> phase;
    for (size_t m = 0; m < seenAt.size(); ++m)
        phase.push_back(seenAt[m] - int64_t(m * period));
    EXPECT_LE(*std::max_element(phase.begin(), phase.end()) - *std::min_element(phase.begin(), phase.end()), 1)
        << ::testing::PrintToString(seenAt);

    // A command queued just after a poll waits out the hold-off, and goes with the next poll's
    // status.
    for (size_t i = 0; Requests() == heard; ++i) {
        ASSERT_LT(i, 2 * period);
        ASSERT_EQ(TakeInterrupt(), 1u);
    }
    ASSERT_TRUE(Within(milliseconds(5000), [&] { return PollFinished(); }));
    const uint64_t commands = Deck().commands;
    EXPECT_EQ(KvtDeckControl(4), 1u);
    size_t waited = 0;
    while (Deck().commands == commands) {
        ASSERT_LT(waited, 2 * period);
        heard = Requests();
        ASSERT_EQ(TakeInterrupt(), 1u);
        ++waited;
    }
    EXPECT_GE(waited, period - 2);
    EXPECT_TRUE(Within(milliseconds(5000), [&] { return Requests() - heard == 2; }));  // play, then status
    ticker->Resume();
}

INSTANTIATE_TEST_SUITE_P(Standards, RemoteHoldOffTest, ::testing::Values(VideoStandard::Ntsc, VideoStandard::Pal),
                         [](const auto& info) { return info.param == VideoStandard::Pal ? "Pal" : "Ntsc"; });

TEST_F(RemoteTest, CommandsGoThroughThePluginOneAtATime)
{
    OpenWithDeck(deck422::Protocol::Deckio, 2);
    ASSERT_TRUE(PumpUntil([&] { return Answered(); }, 5000));
    ticker->Pause();
    Settle();  // the thread is done with the deck until the next interrupt

    const uint64_t commands = Deck().commands;
    EXPECT_EQ(KvtDeckControl(2), 1u);  // stop
    EXPECT_EQ(KvtDeckControl(4), 0u);  // the stop still waits for the interrupt
    EXPECT_EQ(Bytes(0xC0E0, 6), std::vector<uint8_t>(6, 0));
    EXPECT_EQ(Deck().commands, commands);  // only the interrupt thread calls the plug-in

    ASSERT_EQ(TakeInterrupt(), 1u);
    ASSERT_TRUE(Within(milliseconds(5000), [&] { return PolledThisFrame() && PollFinished(); }));
    EXPECT_EQ(Deck().commands, commands + 1);
    EXPECT_EQ(Deck().transport, Transport::Stop);
    EXPECT_EQ(Word(kRemoteStatus) & 0xFF, uint32_t(Transport::Stop));  // the status after the command

    EXPECT_EQ(KvtDeckControlContinuous(4), 1u);  // taken for the plug-in, unlike on the DV controller path
    ASSERT_EQ(TakeInterrupt(), 1u);
    ASSERT_TRUE(Within(milliseconds(5000), [&] { return Deck().commands == commands + 2; }));
    EXPECT_EQ(Deck().transport, Transport::Play);
    ticker->Resume();
}

TEST_F(RemoteTest, CapturedFramesCarryTheRemoteTimecodeAndUserBits)
{
    OpenWithDeck(deck422::Protocol::Ajd, 49);
    ASSERT_TRUE(PumpUntil([&] { return Answered(); }, 5000));
    ASSERT_TRUE(KvtBeginCapture());
    ASSERT_TRUE(KvtStartCapture());
    ASSERT_TRUE(PumpUntil([&] { return KvtGetCapturedFrame() >= 12; }, 5000));
    ASSERT_TRUE(KvtStopCapture());
    EXPECT_LE(KvtGetCapturedFrame(), Word(0xC000));

    uint32_t last = 0;
    for (DWORD n = 0; n < 12; ++n) {
        const auto* frame = static_cast<const uint8_t*>(KvtGetCapturedFrameAddr(n));
        for (uint32_t s = 0; s < 10; ++s) {
            for (uint32_t block : {80u, 160u}) {
                const uint8_t* packs = frame + s * 12000 + block + 6;
                uint32_t timecode = 0;
                std::memcpy(&timecode, packs + 1, 4);
                EXPECT_EQ(packs[0], 0x13) << n << " " << s;
                EXPECT_EQ(packs[24], 0x13) << n << " " << s;
                if (s < 5) {
                    uint32_t userBits = 0;
                    std::memcpy(&userBits, packs + 9, 4);
                    EXPECT_EQ(packs[8], 0x14) << n << " " << s;
                    EXPECT_EQ(userBits, kUserBits) << n << " " << s;
                    EXPECT_EQ(packs[16], 0x13) << n << " " << s;
                } else {
                    EXPECT_NE(packs[8], 0x14) << n << " " << s;
                }
                if (s == 0 && block == 80) {
                    EXPECT_EQ(timecode >> 24, 0x01u) << n;  // hour 01 of the deck's tape
                    EXPECT_GE(timecode, last) << n;
                    last = timecode;
                }
            }
        }
    }
    ASSERT_TRUE(KvtEndCapture());
}

}  // namespace
