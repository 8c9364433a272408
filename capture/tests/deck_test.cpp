// The deck operations against a scripted deck on a manual clock: the transport commands in both
// code sets, the waits and their time-outs, the stepping and jogging rules, the step timer and
// the tape end search over a tape with a recorded part and blank tape after it.
#include "DeckOps.h"

#include <AVIThread.h>
#include <board_stub.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

BYTE g_mirror[0x400];

}  // namespace

// The engine's tape position reads this mirror.
extern "C" LPVOID WINAPI GetDvmillAddress(void)
{
    return g_mirror;
}

namespace {

using Codes = std::vector<DWORD>;

// A deck whose answers the test scripts: every accepted code is logged, and onSend may change
// the state. The clock moves one millisecond a turn.
class ScriptedDeck : public CDeckPort {
public:
    BOOL Send(DWORD dwCode) override
    {
        if (now < refuseUntil)
            return FALSE;
        sent.push_back(dwCode);
        if (onSend)
            onSend(dwCode);
        return TRUE;
    }
    int Transport() override { return state; }
    BOOL StatusValid() override { return valid; }
    DWORD Track() override { return track; }
    LONG SourceFrame() override { return source; }
    DWORD Now() override { return now; }
    void Pump() override
    {
        ++now;
        if (onPump)
            onPump();
    }
    void StartStepTimer() override { timer = true; }
    void KillStepTimer() override { timer = false; }
    BOOL Cancelled() override { return cancel && cancel(); }

    int state = 2;
    BOOL valid = TRUE;
    DWORD track = 1200;
    LONG source = 100;
    DWORD now = 0;
    DWORD refuseUntil = 0;
    bool timer = false;
    Codes sent;
    std::function<void(DWORD)> onSend;
    std::function<void()> onPump;
    std::function<bool()> cancel;
};

TEST(DeckTransport, EveryCommandSendsItsCodeInBothSets)
{
    const struct {
        UINT command;
        DWORD plain;  // from STOP, where the status rules of rewind and forward give 7 and 6
        DWORD controller;
    } cases[] = {
        {32789, 2, 66},   {32790, 4, 70},   {32791, 5, 69},   {32792, 7, 68},  {32795, 6, 67},
        {32793, 9, 73},   {32794, 8, 72},   {32797, 11, 87},  {32796, 10, 88}, {32800, 12, 89},
        {32798, 13, 90},  {32799, 14, 91},  {32813, 3, 71},
    };
    for (const auto& c : cases) {
        for (BOOL controller : {FALSE, TRUE}) {
            ScriptedDeck port;
            CDeckOps ops(port, controller);
            ops.TransportCommand(c.command);
            EXPECT_EQ(port.sent, Codes{controller ? c.controller : c.plain}) << c.command << " " << controller;
        }
    }
    // Through the DV controller rewind is 68 whatever the deck does.
    for (int state : {4, 7, 8, 17, 23}) {
        ScriptedDeck port;
        port.state = state;
        CDeckOps ops(port, TRUE);
        ops.TransportCommand(32792);
        EXPECT_EQ(port.sent, Codes{68}) << state;
    }
}

TEST(DeckTransport, RewindForwardAndTheFrameStepsGoByTheDecksState)
{
    // The deck answers a code by going into a state 30 ms later.
    struct Answer {
        DWORD code;
        int state;
    };
    const struct {
        UINT command;
        int from;
        std::vector<Answer> answers;
        Codes sent;
    } cases[] = {
        // Rewind: while rewinding it stops; while playing a fast backward search with picture.
        {32792, 4, {}, {2}},
        {32792, 1, {}, {7}},
        {32792, 9, {}, {4}},
        {32792, 23, {}, {4}},
        {32792, 17, {}, {9}},
        {32792, 7, {{9, 9}}, {9, 14}},
        {32792, 8, {{9, 9}}, {9, 9, 14}},
        // Forward: while in CUE back to play; in review through forward to the search.
        {32795, 3, {}, {2}},
        {32795, 8, {}, {4}},
        {32795, 17, {}, {4}},
        {32795, 23, {}, {8}},
        {32795, 10, {{8, 8}}, {8, 14}},
        {32795, 9, {{8, 8}}, {8, 8, 14}},
        // The frame steps.
        {32793, 10, {}, {9}},
        {32793, 8, {{9, 14}}, {9, 9}},
        {32794, 7, {}, {}},
        {32794, 21, {}, {4}},
        {32794, 9, {{8, 10}}, {8, 8}},
        {32794, 14, {}, {8}},
    };
    for (const auto& c : cases) {
        ScriptedDeck port;
        port.state = c.from;
        int pending = -1;
        DWORD due = 0;
        port.onSend = [&](DWORD code) {
            for (const Answer& a : c.answers)
                if (a.code == code) {
                    pending = a.state;
                    due = port.now + 30;
                }
        };
        port.onPump = [&] {
            if (pending >= 0 && port.now >= due) {
                port.state = pending;
                pending = -1;
            }
        };
        CDeckOps ops(port, FALSE);
        ops.TransportCommand(c.command);
        EXPECT_EQ(port.sent, c.sent) << c.command << " from " << c.from;
        // No wait ran to its time-out.
        EXPECT_LT(port.now, 1000u) << c.command << " from " << c.from;
    }
}

TEST(DeckTransport, AStateThatNeverComesIsWaitedForTenSeconds)
{
    // Rewind from PLAY on a deck that ignores the review: ten seconds, then the search anyway.
    ScriptedDeck port;
    port.state = 7;
    CDeckOps ops(port, FALSE);
    ops.TransportCommand(32792);
    EXPECT_EQ(port.sent, (Codes{9, 14}));
    EXPECT_GE(port.now, 10000u);
    EXPECT_LT(port.now, 10010u);
}

TEST(DeckCommands, TheSenderRetriesForTenSeconds)
{
    {
        ScriptedDeck port;
        port.refuseUntil = 3000;
        CDeckOps ops(port, TRUE);
        EXPECT_TRUE(ops.SendDeckCommand(130));
        EXPECT_EQ(port.now, 3000u);
    }
    {
        ScriptedDeck port;
        port.refuseUntil = 100000;
        CDeckOps ops(port, TRUE);
        EXPECT_FALSE(ops.SendDeckCommand(130));
        EXPECT_EQ(port.now, 10000u);
        EXPECT_TRUE(port.sent.empty());
        // A command wait that cannot send fails at once too.
        EXPECT_FALSE(ops.DeckCommandWait(130, 2, TRUE));
    }
}

TEST(DeckCommands, TheWaitSettlesByWhatTheCommandDoesToTheTape)
{
    // A still command: done once the position has stood 500 ms.
    {
        ScriptedDeck port;
        port.state = 7;
        port.onSend = [&](DWORD) { port.state = 10; };
        // The tape runs on for 200 ms after the pause.
        port.onPump = [&] {
            if (port.now < 200)
                ++port.source;
        };
        CDeckOps ops(port, TRUE);
        EXPECT_TRUE(ops.DeckCommandWait(138, 10, TRUE));
        EXPECT_GE(port.now, 699u);
        EXPECT_LE(port.now, 701u);
        EXPECT_EQ(port.sent, Codes{138});  // the controller set sends once
    }
    // A plain still code on the controller set (the tape end search's) settles as still too.
    {
        ScriptedDeck port;
        CDeckOps ops(port, TRUE);
        EXPECT_TRUE(ops.DeckCommandWait(2, 2, TRUE));
        EXPECT_EQ(port.now, 500u);
    }
    // A moving command: done after more than 10 changes; a missing position restarts the count.
    {
        ScriptedDeck port;
        port.state = 10;
        port.onSend = [&](DWORD) { port.state = 7; };
        port.onPump = [&] {
            if (port.now % 10 == 0)
                port.source = port.now == 50 ? -1 : static_cast<LONG>(port.now);
        };
        CDeckOps ops(port, TRUE);
        EXPECT_TRUE(ops.DeckCommandWait(135, 7, TRUE));
        // Changes at 10..40, none at 50 (restart), then 60 (from -1: a change) ... 160 the 11th.
        EXPECT_EQ(port.now, 160u);
    }
    // The state never comes, or comes without the valid bit: 20 s.
    for (BOOL valid : {TRUE, FALSE}) {
        ScriptedDeck port;
        port.valid = valid;
        port.state = 7;
        port.onSend = [&](DWORD) {
            if (!valid)
                port.state = 10;
        };
        CDeckOps ops(port, FALSE);
        EXPECT_FALSE(ops.DeckCommandWait(5, 10, FALSE));
        EXPECT_EQ(port.now, 20000u);
        // The plain codes go again on every pass of the wait.
        EXPECT_GT(port.sent.size(), 1000u);
    }
    // A position that never stands: 20 s in all.
    {
        ScriptedDeck port;
        port.onPump = [&] { ++port.track; };
        CDeckOps ops(port, FALSE);
        EXPECT_FALSE(ops.DeckCommandWait(2, 2, TRUE));
        EXPECT_EQ(port.now, 20000u);
        EXPECT_EQ(port.sent, Codes{2});  // in the state at once: no more sends while it settles
    }
}

TEST(DeckStepping, StepAndJogTables)
{
    const struct {
        BOOL forward;
        int type;
        Codes plain;
        DWORD controller;
    } steps[] = {
        {TRUE, 0, {8}, 139},      {TRUE, 1, {10, 8}, 140},  {TRUE, 2, {4}, 135},    {TRUE, 3, {14, 8}, 145},
        {FALSE, 0, {9}, 146},     {FALSE, 1, {10, 9}, 148}, {FALSE, 2, {12, 9}, 149}, {FALSE, 3, {14, 9}, 151},
    };
    for (const auto& s : steps) {
        DWORD codes[2];
        const int n = deck::StepCodes(s.forward, s.type, FALSE, codes);
        EXPECT_EQ(Codes(codes, codes + n), s.plain) << s.forward << s.type;
        ASSERT_EQ(deck::StepCodes(s.forward, s.type, TRUE, codes), 1);
        EXPECT_EQ(codes[0], s.controller) << s.forward << s.type;
    }
    const struct {
        int state;
        Codes forwardPlain;
        Codes forwardController;
        Codes backPlain;
        Codes backController;
    } jog[] = {
        {7, {13, 8}, {141}, {10, 8}, {140}},   {16, {13, 8}, {141}, {10, 8}, {140}},
        {8, {}, {}, {13, 8}, {141}},           {17, {}, {}, {13, 8}, {141}},
        {9, {13, 9}, {150}, {}, {}},           {23, {13, 9}, {150}, {}, {}},
        {10, {11, 8}, {143}, {11, 9}, {147}},  {18, {11, 8}, {143}, {11, 9}, {147}},
        {12, {4}, {135}, {11, 8}, {143}},      {13, {14, 8}, {145}, {4}, {135}},
        {15, {10, 8}, {140}, {5, 8}, {138}},   {19, {5}, {142}, {10, 9}, {148}},
        {20, {11, 9}, {147}, {12, 9}, {149}},  {21, {10, 9}, {148}, {13, 9}, {150}},
        {22, {12, 9}, {149}, {14, 9}, {151}},  {2, {}, {}, {}, {}},
        {5, {}, {}, {}, {}},
    };
    for (const auto& j : jog) {
        DWORD codes[2];
        int n = deck::JogCodes(j.state, TRUE, FALSE, codes);
        EXPECT_EQ(Codes(codes, codes + n), j.forwardPlain) << j.state;
        n = deck::JogCodes(j.state, TRUE, TRUE, codes);
        EXPECT_EQ(Codes(codes, codes + n), j.forwardController) << j.state;
        n = deck::JogCodes(j.state, FALSE, FALSE, codes);
        EXPECT_EQ(Codes(codes, codes + n), j.backPlain) << j.state;
        n = deck::JogCodes(j.state, FALSE, TRUE, codes);
        EXPECT_EQ(Codes(codes, codes + n), j.backController) << j.state;
    }
}

TEST(DeckStepping, FromStopTheDeckIsPausedFirstAndEveryWaitIsBounded)
{
    // Plain codes: play, wait for PLAY, pause, wait for the pause, then the step.
    {
        ScriptedDeck port;
        port.onSend = [&](DWORD code) {
            if (code == 4)
                port.state = 7;
            if (code == 5)
                port.state = 10;
        };
        CDeckOps ops(port, FALSE);
        ops.RequestStep(TRUE, FALSE, FALSE, FALSE, TRUE);
        EXPECT_EQ(port.sent, (Codes{4, 5, 8}));
        EXPECT_TRUE(port.timer);
    }
    // A deck that never reports PLAY: the request ends after 20 s instead of hanging.
    {
        ScriptedDeck port;
        CDeckOps ops(port, FALSE);
        ops.RequestStep(TRUE, FALSE, FALSE, FALSE, TRUE);
        EXPECT_EQ(port.sent, Codes{4});
        EXPECT_EQ(port.now, 20000u);
        EXPECT_FALSE(port.timer);
    }
    // ... nor a pause state.
    {
        ScriptedDeck port;
        port.onSend = [&](DWORD code) {
            if (code == 4)
                port.state = 7;
        };
        CDeckOps ops(port, FALSE);
        ops.RequestStep(FALSE, FALSE, FALSE, FALSE, TRUE);
        EXPECT_EQ(port.sent, (Codes{4, 5}));
        EXPECT_EQ(port.now, 20000u);
    }
    // The controller pauses by the direction it winds; nothing in EJECT or while recording.
    for (int state : {2, 3, 4}) {
        ScriptedDeck port;
        port.state = state;
        port.onSend = [&](DWORD code) { port.state = code == 142 ? 14 : 10; };
        CDeckOps ops(port, TRUE);
        ops.RequestStep(TRUE, FALSE, FALSE, FALSE, TRUE);
        EXPECT_EQ(port.sent, (Codes{state == 4 ? 142u : 138u, 139})) << state;
    }
    for (int state : {1, 5, 6}) {
        ScriptedDeck port;
        port.state = state;
        CDeckOps ops(port, TRUE);
        ops.RequestStep(TRUE, FALSE, FALSE, FALSE, FALSE);
        EXPECT_TRUE(port.sent.empty()) << state;
    }
}

TEST(DeckStepping, RepeatedRequestsSpeedUpAndTheTimerEndsThem)
{
    ScriptedDeck port;
    port.state = 10;
    CDeckOps ops(port, TRUE);
    auto advance = [&](DWORD ms) { port.now += ms; };
    // The first request steps one frame and starts the timer.
    ops.RequestStep(TRUE, FALSE, FALSE, FALSE, TRUE);
    EXPECT_EQ(port.sent, Codes{139});
    EXPECT_TRUE(port.timer);
    EXPECT_EQ(ops.RepeatState(), 0);
    // A key repeat within 50 ms: fast.
    advance(40);
    ops.RequestStep(TRUE, FALSE, FALSE, FALSE, TRUE);
    EXPECT_EQ(port.sent.back(), 135u);
    EXPECT_EQ(ops.RepeatState(), 2);
    // Held on: nothing more is sent while the type is fast; Shift off the keyboard goes faster.
    port.state = 13;
    port.sent.clear();
    ops.RequestStep(TRUE, FALSE, FALSE, FALSE, TRUE);
    EXPECT_TRUE(port.sent.empty());
    ops.RequestStep(TRUE, FALSE, TRUE, FALSE, FALSE);
    EXPECT_EQ(port.sent, Codes{145});
    // The ticks: requested -> waiting -> paused by its direction -> timer killed.
    ops.OnStepTimer();
    EXPECT_EQ(ops.RepeatState(), 1);
    ops.OnStepTimer();
    EXPECT_EQ(ops.RepeatState(), 0);
    EXPECT_EQ(port.sent.back(), 138u);
    EXPECT_TRUE(port.timer);
    ops.OnStepTimer();
    EXPECT_FALSE(port.timer);

    // A request against the way the deck runs pauses it toward the request and ends the repeat.
    port.state = 10;
    port.sent.clear();
    ops.RequestStep(FALSE, FALSE, FALSE, FALSE, TRUE);
    advance(30);
    ops.RequestStep(FALSE, FALSE, FALSE, FALSE, TRUE);
    EXPECT_EQ(port.sent, (Codes{146, 149}));
    port.state = 7;  // the deck turned to forward meanwhile
    ops.RequestStep(FALSE, FALSE, FALSE, FALSE, TRUE);
    EXPECT_EQ(port.sent.back(), 142u);
    EXPECT_EQ(ops.RepeatState(), 0);
    EXPECT_FALSE(port.timer);
}

TEST(DeckStepping, TheTimeSinceTheLastRequestPicksTheType)
{
    // With the timer running and no repeat: by the gap and the modifiers (off the keyboard).
    const struct {
        DWORD gap;
        BOOL shift, ctrl, keyboard;
        DWORD code;
        int repeat;
    } cases[] = {
        {50, FALSE, FALSE, FALSE, 135, 2},  {50, TRUE, TRUE, TRUE, 135, 2},  {51, FALSE, FALSE, FALSE, 140, 2},
        {100, TRUE, FALSE, FALSE, 145, 2},  {50, TRUE, FALSE, FALSE, 145, 2}, {101, FALSE, TRUE, FALSE, 140, 2},
        {101, FALSE, TRUE, TRUE, 139, 0},   {300, FALSE, FALSE, FALSE, 139, 0},
    };
    for (const auto& c : cases) {
        ScriptedDeck port;
        port.state = 10;
        CDeckOps ops(port, TRUE);
        ops.RequestStep(TRUE, FALSE, FALSE, FALSE, TRUE);
        // A timer tick with nothing requested leaves the repeat at 0 and the timer running.
        port.now += c.gap;
        port.sent.clear();
        ops.RequestStep(TRUE, FALSE, c.shift, c.ctrl, c.keyboard);
        EXPECT_EQ(port.sent, Codes{c.code}) << c.gap << c.shift << c.ctrl << c.keyboard;
        EXPECT_EQ(ops.RepeatState(), c.repeat) << c.gap;
    }
}

TEST(DeckStepping, JogModeChangesTheSpeedAndTheRightButtonEndsStepping)
{
    ScriptedDeck port;
    port.state = 16;
    CDeckOps ops(port, FALSE);
    ops.RequestStep(TRUE, TRUE, FALSE, FALSE, TRUE);
    EXPECT_EQ(port.sent, (Codes{13, 8}));
    EXPECT_FALSE(port.timer);

    // Ending a repeat: 138 forward, 142 backward, nothing otherwise; plain 5.
    for (int state : {7, 21, 2}) {
        ScriptedDeck p;
        p.state = 10;
        CDeckOps c(p, TRUE);
        c.RequestStep(TRUE, FALSE, FALSE, FALSE, TRUE);
        p.now += 10;
        c.RequestStep(TRUE, FALSE, FALSE, FALSE, TRUE);
        ASSERT_TRUE(c.IsStepping());
        p.state = state;
        p.sent.clear();
        c.EndStepping();
        EXPECT_EQ(p.sent, state == 7 ? Codes{138} : state == 21 ? Codes{142} : Codes{}) << state;
        EXPECT_FALSE(c.IsStepping());
        EXPECT_FALSE(p.timer);
    }
    // Jog mode switched: paused first unless paused; the toggle by PLAY and reverse x1.
    const struct {
        int state;
        BOOL controller;
        Codes jog, toggle;
    } cases[] = {
        {4, TRUE, {142}, {70}}, {7, TRUE, {138}, {69}}, {10, TRUE, {}, {70}},
        {14, FALSE, {}, {4}},   {21, FALSE, {5}, {5}},  {2, FALSE, {5}, {4}},
    };
    for (const auto& c : cases) {
        ScriptedDeck p;
        p.state = c.state;
        CDeckOps o(p, c.controller);
        o.PauseForJogMode();
        EXPECT_EQ(p.sent, c.jog) << c.state;
        p.sent.clear();
        o.PlayPauseToggle();
        EXPECT_EQ(p.sent, c.toggle) << c.state;
    }
}

// ---- the tape end search ---------------------------------------------------------------------

// A deck over a tape of `length` frames recorded up to `recorded`: it answers the plain codes of
// the search as the driver's translation makes a deck do (pause, frame steps, speeds by the last
// direction), 30 ms after each code, and winds by its speed.
class TapeDeck : public ScriptedDeck {
public:
    TapeDeck(LONG recorded, LONG length, LONG at) : recordedFrames(recorded), lengthFrames(length), pos(at * 1000)
    {
        state = 2;
        Update();
        onSend = [this](DWORD code) {
            // A code sent again while it is on its way is the same command.
            if (pendingCode == static_cast<int>(code))
                return;
            ++commands;
            pendingCode = static_cast<int>(code);
            due = now + 30;
        };
        onPump = [this] { Turn(); };
    }

    LONG Frame() const { return static_cast<LONG>(pos / 1000); }

    LONG recordedFrames;
    LONG lengthFrames;
    LONGLONG pos;  // thousandths of a frame
    bool moves = true;
    // The frame steps as the simulated deck answers the driver's plain codes: a step forward
    // from a forward pause leaves it in the step's state (11); from a reverse pause the code
    // only turns it to a forward pause.
    bool stepStates = false;
    int commands = 0;

private:
    void Update() { track = Frame() < recordedFrames ? static_cast<DWORD>(Frame()) * 12 : deck::kNoTrack; }

    void Apply(int code)
    {
        const bool back = state == 14 || state == 9 || (state >= 19 && state <= 23);
        switch (code) {
        case 2: state = 2; speed = 0; break;
        case 4: state = 7; speed = 40; break;
        case 5: state = back ? 14 : 10; speed = 0; break;
        case 8:
            if (stepStates && state == 14) {
                state = 10;
            } else {
                if (moves)
                    pos += 1000;
                state = stepStates ? 11 : 10;
            }
            speed = 0;
            break;
        case 9: if (moves) pos -= 1000; state = 14; speed = 0; break;
        case 14: state = back ? 23 : 17; speed = back ? -1000 : 1000; break;
        case 10: state = back ? 20 : 12; speed = back ? -5 : 5; break;
        default: break;
        }
        if (!moves)
            speed = 0;
    }

    void Turn()
    {
        if (pendingCode >= 0 && now >= due) {
            Apply(pendingCode);
            pendingCode = -1;
        }
        pos += speed;
        if (pos < 0 || pos >= LONGLONG(lengthFrames) * 1000) {
            pos = pos < 0 ? 0 : LONGLONG(lengthFrames) * 1000 - 1;
            state = 2;
            speed = 0;
        }
        Update();
    }

    int pendingCode = -1;
    DWORD due = 0;
    LONGLONG speed = 0;  // thousandths of a frame a millisecond (40 = play)
};

constexpr LONG kTenMinutes = 10 * 60 * 25;
constexpr LONG kTape = 60 * 60 * 25;

TEST(TapeEndSearch, EndsPausedOnTheFirstBlankFrame)
{
    for (LONG start : {LONG(0), LONG(4000), kTenMinutes + 3000, kTenMinutes + 2}) {
        TapeDeck port(kTenMinutes, kTape, start);
        CDeckOps ops(port, FALSE);
        EXPECT_EQ(ops.TapeEndSearch(), TapeEndResult::kFound) << start;
        EXPECT_EQ(port.Frame(), kTenMinutes) << start;
        EXPECT_EQ(port.state, 10) << start;
        if (start == 0)
            std::printf("[ figure ] tape end search over a 10-minute recording: %u ms of deck time, %d commands\n",
                        port.now, port.commands);
    }
}

// A deck that stands in its step state after a frame step is standing as in a pause: the
// search goes on from there at once instead of waiting out the state's 20 s.
TEST(TapeEndSearch, TheStepStateIsStandingToo)
{
    TapeDeck plain(kTenMinutes, kTape, 0);
    CDeckOps plainOps(plain, FALSE);
    ASSERT_EQ(plainOps.TapeEndSearch(), TapeEndResult::kFound);
    TapeDeck port(kTenMinutes, kTape, 0);
    port.stepStates = true;
    CDeckOps ops(port, FALSE);
    EXPECT_EQ(ops.TapeEndSearch(), TapeEndResult::kFound);
    EXPECT_EQ(port.Frame(), kTenMinutes);
    EXPECT_EQ(port.state, 11);
    EXPECT_LT(port.now, plain.now + 5000) << "no wait ran out";
}

TEST(TapeEndSearch, OnBlankTapeItSearchesBackwardFirst)
{
    TapeDeck port(kTenMinutes, kTape, kTenMinutes + 5000);
    int firstSpeedState = 0;
    auto turn = port.onPump;
    port.onPump = [&] {
        turn();
        if (firstSpeedState == 0 && (port.state == 17 || port.state == 23))
            firstSpeedState = port.state;
    };
    CDeckOps ops(port, FALSE);
    EXPECT_EQ(ops.TapeEndSearch(), TapeEndResult::kFound);
    EXPECT_EQ(firstSpeedState, 23);
    EXPECT_EQ(port.Frame(), kTenMinutes);
}

TEST(TapeEndSearch, ADeckThatNeverMovesAndATapeWithoutAnEnd)
{
    {
        TapeDeck port(kTenMinutes, kTape, 100);
        port.moves = false;
        CDeckOps ops(port, FALSE);
        EXPECT_EQ(ops.TapeEndSearch(), TapeEndResult::kNotConnected);
    }
    // Recorded to its end: the deck stops at the end of the tape before any blank.
    {
        TapeDeck port(kTape, kTape, kTape - 2000);
        CDeckOps ops(port, FALSE);
        EXPECT_EQ(ops.TapeEndSearch(), TapeEndResult::kEndNotFound);
    }
    // Blank from the start: going backward it reaches the tape's start.
    {
        TapeDeck port(0, kTape, 3000);
        CDeckOps ops(port, FALSE);
        EXPECT_EQ(ops.TapeEndSearch(), TapeEndResult::kEndNotFound);
    }
}

TEST(TapeEndSearch, TheUserEndsItInEveryPhase)
{
    // Cancelled at a moment of each phase: the settle of the first pause, the 7-second wait, the
    // coarse and the fine pass, and the frame steps at the end (which alone last minutes).
    for (DWORD at : {300u, 4000u, 12000u, 30000u, 60000u}) {
        TapeDeck port(kTenMinutes, kTape, 0);
        port.cancel = [&] { return port.now >= at; };
        CDeckOps ops(port, FALSE);
        EXPECT_EQ(ops.TapeEndSearch(), TapeEndResult::kCancelled) << at;
        EXPECT_LT(port.now, at + 10) << at;
        // The deck is left as it was: no command after the cancel.
        const int commands = port.commands;
        for (int i = 0; i < 100; ++i)
            port.Pump();
        EXPECT_EQ(port.commands, commands);
    }
}

// ---- timecode and track units ----------------------------------------------------------------

TEST(TapePositions, TimecodeFrames)
{
    const struct {
        WORD h, m, s, f;
        BOOL pal, drop;
        LONG frames;
    } cases[] = {
        {0, 1, 0, 0, FALSE, TRUE, 1800},     // a dropped label counts as the minute's first frame
        {0, 1, 0, 1, FALSE, TRUE, 1800},
        {0, 1, 0, 2, FALSE, TRUE, 1800},
        {0, 10, 0, 0, FALSE, TRUE, 17982},   // every tenth minute keeps its labels
        {1, 0, 0, 0, FALSE, TRUE, 107892},
        {0, 2, 59, 29, FALSE, TRUE, 5395},
        {0, 1, 0, 0, FALSE, FALSE, 1800},
        {1, 2, 3, 4, FALSE, FALSE, 111694},
        {1, 2, 3, 4, TRUE, FALSE, 93079},
        {1, 2, 3, 4, TRUE, TRUE, 93079},     // PAL has no drop frame
        {0xFFFF, 0, 0, 0, TRUE, FALSE, -1},
        {0, 0, 0, 0xFFFF, FALSE, TRUE, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(deck::TapeTimecodeFrames(c.h, c.m, c.s, c.f, c.pal, c.drop), c.frames)
            << c.h << ":" << c.m << ":" << c.s << ":" << c.f << " " << c.pal << c.drop;
}

TEST(TapePositions, TrackUnitsAreTheInverseOfTheEnginesTapeFrame)
{
    EXPECT_EQ(deck::FrameToTrack(-1, 0xC0, TRUE), deck::kNoTrack);
    // Multiplied first, divided after; a fraction of a unit goes to the next whole one.
    EXPECT_EQ(deck::FrameToTrack(5, 0x40, TRUE), 108u);
    EXPECT_EQ(deck::FrameToTrack(7, 0x40, TRUE), 152u);
    EXPECT_EQ(deck::FrameToTrack(7, 0x80, FALSE), 46u);
    for (BOOL pal : {TRUE, FALSE}) {
        enginetest::SetBoardAdjustments(pal ? 1 : 0, 0);
        enginetest::SetBoardAdjustment(9, 0);
        CAVIThread engine;  // reads the board's standard
        for (BYTE format : {0x00, 0x40, 0x80, 0xC0}) {
            g_mirror[579] = format;
            for (LONG frame : {0, 1, 2, 3, 7, 1799, 45000, 90001, 300000}) {
                const DWORD track = deck::FrameToTrack(frame, format, pal);
                EXPECT_EQ(engine.GetTapeFrame(track), frame) << pal << " " << int(format) << " " << frame;
            }
        }
    }
    enginetest::SetBoardAdjustments(1, 0);
}

}  // namespace
