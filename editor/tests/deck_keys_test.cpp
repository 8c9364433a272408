// The deck keys against a scripted deck on a manual millisecond clock: the commands of each jog
// and step row, the first press, the auto-repeat machine with Shift and Ctrl, the halt key and a
// deck that never gets where a wait expects it.
#include "DeckKeys.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

namespace {

using Codes = std::vector<DWORD>;

// A deck that takes every command and moves to the state a command leads to (when scripted).
class ScriptedDeck : public DeckPort {
public:
    // Tests that set no state start in 14, where a first press needs no pause before its step.
    int state = 14;
    DWORD now = 1000;
    BOOL shift = FALSE, ctrl = FALSE, setupOpen = FALSE;
    Codes sent;
    int timerStarts = 0, timerStops = 0, refreshes = 0;
    // Maps a command code to the state it leads to. A code that is not listed is still recorded
    // but leaves the state alone, which is how a deck that never arrives is scripted.
    std::map<DWORD, int> leadsTo;

    int DeckState() override { return state; }
    BOOL Send(DWORD code) override
    {
        sent.push_back(code);
        if (auto it = leadsTo.find(code); it != leadsTo.end())
            state = it->second;
        return TRUE;
    }
    DWORD Now() override { return now; }
    // Each idle call moves the clock on by one millisecond. Without this a wait loop in Step would
    // poll the same time forever; with it a ten-second wait costs no real time.
    void Idle() override { ++now; }
    BOOL IsShiftDown() override { return shift; }
    BOOL IsCtrlDown() override { return ctrl; }
    BOOL IsCaptureSetupOpen() override { return setupOpen; }
    void StartRepeatTimer() override { ++timerStarts; }
    void StopRepeatTimer() override { ++timerStops; }
    void RefreshStatus() override { ++refreshes; }
};

// In these calls direction 1 is forward and 0 is back, and the last argument chooses between the
// controller's single code and the plain sequence. State 8, for example, gives {141} or {13, 8}
// going back and nothing going forward.
TEST(DeckKeys, JogTableSendsEachRowsCommandsInOrder)
{
    // An empty list means that the key sends nothing. State 0 checks that a state without commands
    // yields empty lists in both directions.
    const struct {
        int state;
        Codes fwdFlag, fwd, backFlag, back;
    } rows[] = {
        {7, {141}, {13, 8}, {140}, {10, 8}},       {16, {141}, {13, 8}, {140}, {10, 8}},
        {8, {}, {}, {141}, {13, 8}},               {17, {}, {}, {141}, {13, 8}},
        {9, {150}, {13, 9}, {}, {}},               {23, {150}, {13, 9}, {}, {}},
        {10, {143}, {11, 8}, {147}, {11, 9}},      {11, {143}, {11, 8}, {147}, {11, 9}},
        {14, {143}, {11, 8}, {147}, {11, 9}},      {18, {143}, {11, 8}, {147}, {11, 9}},
        {12, {135}, {4}, {143}, {11, 8}},          {13, {145}, {14, 8}, {135}, {4}},
        {15, {140}, {10, 8}, {138}, {5, 8}},       {19, {142}, {5}, {148}, {10, 9}},
        {20, {147}, {11, 9}, {149}, {12, 9}},      {21, {148}, {10, 9}, {150}, {13, 9}},
        {22, {149}, {12, 9}, {151}, {14, 9}},      {0, {}, {}, {}, {}},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(DeckKeys::JogCommands(r.state, 1, TRUE), r.fwdFlag) << r.state;
        EXPECT_EQ(DeckKeys::JogCommands(r.state, 1, FALSE), r.fwd) << r.state;
        EXPECT_EQ(DeckKeys::JogCommands(r.state, 0, TRUE), r.backFlag) << r.state;
        EXPECT_EQ(DeckKeys::JogCommands(r.state, 0, FALSE), r.back) << r.state;
        // Through a key press in jog mode, with and without the controller.
        for (BOOL flag : {TRUE, FALSE}) {
            // A new deck and new keys for each flag keep the timer and repeat fields of one press
            // out of the next, which would otherwise count as a repeat.
            ScriptedDeck deck;
            deck.state = r.state;
            DeckKeys keys;
            keys.bJog = TRUE;
            keys.bController = flag;
            keys.Step(deck, 1);
            EXPECT_EQ(deck.sent, flag ? r.fwdFlag : r.fwd) << r.state;
            // A jog press sends its row once and does not arm the repeat timer, unlike a step
            // press.
            EXPECT_EQ(deck.timerStarts, 0);
        }
    }
}

TEST(DeckKeys, StepTypesAndTheStatesThatIgnoreTheKeys)
{
    // Type 0 is the one-frame step of a first press. The auto-repeat test below meets the others
    // going forward: type 1 as {10, 8}, type 2 as {4} and type 3 as {14, 8}.
    const struct {
        int type;
        Codes flagFwd, flagBack, fwd, back;
    } steps[] = {{0, {139}, {146}, {8}, {9}},
                 {1, {140}, {148}, {10, 8}, {10, 9}},
                 {2, {135}, {149}, {4}, {12, 9}},
                 {3, {145}, {151}, {14, 8}, {14, 9}}};
    for (const auto& s : steps) {
        EXPECT_EQ(DeckKeys::StepCommands(1, s.type, TRUE), s.flagFwd);
        EXPECT_EQ(DeckKeys::StepCommands(0, s.type, TRUE), s.flagBack);
        EXPECT_EQ(DeckKeys::StepCommands(1, s.type, FALSE), s.fwd);
        EXPECT_EQ(DeckKeys::StepCommands(0, s.type, FALSE), s.back);
    }
    for (int ignored : {1, 5, 6})
        for (BOOL jog : {TRUE, FALSE}) {
            // Both directions are tried on the same deck, so a command from either press would
            // show in the list.
            ScriptedDeck deck;
            deck.state = ignored;
            DeckKeys keys;
            keys.bJog = jog;
            keys.Step(deck, 1);
            keys.Step(deck, 0);
            EXPECT_TRUE(deck.sent.empty()) << ignored;
        }
    ScriptedDeck deck;
    // The deck is in state 14, where a step would normally send 8, so the empty list is due to the
    // open setup alone. The jog switch is held back too and bJog keeps its value.
    deck.setupOpen = TRUE;
    DeckKeys keys;
    keys.Step(deck, 1);
    keys.ToggleJog(deck);
    EXPECT_TRUE(deck.sent.empty());
    EXPECT_FALSE(keys.bJog);
    // Ctrl+Alt+F2: pause a playing deck, else play.
    EXPECT_EQ(DeckKeys::PlayPauseCommand(7, TRUE), 69u);
    // The second argument selects the code pair: 69 and 70 with it, 5 and 4 without it. The latter
    // are the codes Step itself uses to pause and play.
    EXPECT_EQ(DeckKeys::PlayPauseCommand(21, FALSE), 5u);
    EXPECT_EQ(DeckKeys::PlayPauseCommand(14, TRUE), 70u);
    EXPECT_EQ(DeckKeys::PlayPauseCommand(2, FALSE), 4u);
}

TEST(DeckKeys, AFirstPressPausesStepsOneFrameAndStartsTheRepeatTimer)
{
    {
        // With the controller: rest, then one frame on.
        ScriptedDeck deck;
        deck.state = 7;
        DeckKeys keys;
        keys.bController = TRUE;
        keys.Step(deck, 1);
        // 139 follows 138 although this deck stays in state 7, so the controller path does not
        // depend on the deck reporting a pause.
        EXPECT_EQ(deck.sent, (Codes{138, 139}));
        EXPECT_EQ(deck.timerStarts, 1);
        EXPECT_TRUE(keys.bTimer);
        EXPECT_EQ(keys.nRepeatState, 0);
        // The time of the press is kept because the next press measures its interval from it to
        // choose a speed.
        EXPECT_EQ(keys.nLastKeyTime, deck.now);
    }
    {
        // Without it: pause, wait for the pause, one frame back.
        ScriptedDeck deck;
        deck.state = 7;
        // Command 5 has to lead to a paused state here. If the deck stayed in 7, the wait would
        // run out and the 9 would not be sent.
        deck.leadsTo = {{5, 14}};
        DeckKeys keys;
        keys.Step(deck, 0);
        EXPECT_EQ(deck.sent, (Codes{5, 9}));
    }
    {
        // Already paused: the step alone.
        ScriptedDeck deck;
        deck.state = 10;
        DeckKeys keys;
        keys.Step(deck, 1);
        EXPECT_EQ(deck.sent, (Codes{8}));
    }
    {
        // A stopped deck is played and paused first, then jogged from the pause.
        ScriptedDeck deck;
        deck.state = 2;
        // Each wait is satisfied in turn: 4 leads to 7, then 5 leads to 14. The forward jog row of
        // state 14 then adds 11 and 8, giving 4, 5, 11, 8.
        deck.leadsTo = {{4, 7}, {5, 14}};
        DeckKeys keys;
        keys.bJog = TRUE;
        keys.Step(deck, 1);
        EXPECT_EQ(deck.sent, (Codes{4, 5, 11, 8}));
        ScriptedDeck wound;
        wound.state = 4;
        DeckKeys flagged;
        flagged.bController = flagged.bJog = TRUE;
        flagged.Step(wound, 0);
        // 142 from state 4; the deck stays where it was and its row sends nothing.
        EXPECT_EQ(wound.sent, (Codes{142}));
    }
}

TEST(DeckKeys, ADeckThatNeverGetsThereEndsTheStepAfterTenSeconds)
{
    // From 2 the wait after play fails, from 7 the wait after pause. No command has a scripted
    // result, so the state stays at its start value.
    for (int start : {2, 7}) {
        ScriptedDeck deck;
        deck.state = start;  // plays or pauses never
        DeckKeys keys;
        const DWORD t0 = deck.now;
        keys.Step(deck, 1);
        // Only the command before the wait goes out; the step that depends on it is dropped.
        EXPECT_EQ(deck.sent, (Codes{start == 2 ? 4u : 5u})) << start;
        EXPECT_GE(deck.now - t0, DeckKeys::kWaitLimit);
        // The clock moves only in Idle, so the elapsed time counts idle calls. The ten
        // milliseconds of slack allow a few calls beyond the limit but would expose a second full
        // wait.
        EXPECT_LT(deck.now - t0, DeckKeys::kWaitLimit + 10);
        // An abandoned press must not leave the repeat timer marked as running.
        EXPECT_FALSE(keys.bTimer);
    }
}

// The intervals 30, 70 and 150 ms stand for fast, medium and slow repeats. When Ctrl counts it
// wins over Shift: the last row goes from {14, 8} to {10, 8} once both are held.
TEST(DeckKeys, AutoRepeatPicksTheScanSpeedFromTheRepeatRateAndTheModifiers)
{
    // One press, then repeats at the given intervals with Shift and Ctrl as scripted.
    struct Repeat {
        // Milliseconds since the previous press, not since the first one.
        DWORD after;
        BOOL shift, ctrl;
    };
    const struct {
        const char* name;
        // With this flag set, Ctrl does not change the outcome in these rows: a 150 ms repeat with
        // Ctrl sends 8 instead of {10, 8}.
        BOOL keyFlag;
        std::vector<Repeat> repeats;
        Codes sent;  // after the press's 8
        // The state after the last repeat: 2 once a fast or medium repeat has begun a scan, 0
        // while repeats are slow.
        int repeatState;
    } cases[] = {
        {"fast plain repeats scan", FALSE, {{30, FALSE, FALSE}, {30, FALSE, FALSE}, {30, FALSE, FALSE}}, {4}, 2},
        {"fast with the key flag scans", TRUE, {{30, FALSE, TRUE}}, {4}, 2},
        {"fast with Shift goes fastest", FALSE, {{30, TRUE, FALSE}, {30, TRUE, FALSE}}, {14, 8}, 2},
        {"medium without Shift, slow", FALSE, {{70, FALSE, FALSE}}, {10, 8}, 2},
        {"medium with Shift", FALSE, {{70, TRUE, FALSE}}, {14, 8}, 2},
        {"slow with Ctrl", FALSE, {{150, FALSE, TRUE}}, {10, 8}, 0},
        {"slow steps a frame", FALSE, {{150, FALSE, FALSE}, {150, FALSE, FALSE}}, {8, 8}, 0},
        {"slow with Ctrl and the key flag", TRUE, {{150, FALSE, TRUE}}, {8}, 0},
        {"Ctrl held after a slow start", FALSE, {{70, FALSE, FALSE}, {30, FALSE, TRUE}}, {10, 8}, 2},
        {"Ctrl held after a scan", FALSE, {{30, FALSE, FALSE}, {30, FALSE, TRUE}}, {4, 10, 8}, 2},
        {"Shift after Shift stays", FALSE, {{70, TRUE, FALSE}, {30, TRUE, FALSE}, {30, TRUE, TRUE}}, {14, 8, 10, 8}, 2},
    };
    for (const auto& c : cases) {
        // The deck stays in 14 through all repeats, so sending a speed just once rests on what the
        // keys remember, not on the deck's state. For "Ctrl held after a scan" the press sends 8,
        // the first repeat 4 and the second 10 and 8.
        ScriptedDeck deck;
        deck.state = 14;
        DeckKeys keys;
        keys.bKeyFlag = c.keyFlag;
        keys.Step(deck, 1);
        for (const Repeat& r : c.repeats) {
            deck.now += r.after;
            deck.shift = r.shift;
            deck.ctrl = r.ctrl;
            keys.Step(deck, 1);
        }
        Codes expected{8};
        expected.insert(expected.end(), c.sent.begin(), c.sent.end());
        EXPECT_EQ(deck.sent, expected) << c.name;
        EXPECT_EQ(keys.nRepeatState, c.repeatState) << c.name;
        // Repeats run on the timer that the first press started; they do not start another.
        EXPECT_EQ(deck.timerStarts, 1) << c.name;
    }
}

// With the controller the stop code goes with the key's direction in these rows, 138 for 1 and 142
// for 0. Without it the code is 5 both ways.
TEST(DeckKeys, ARepeatAgainstTheDecksMotionStopsTheScan)
{
    const struct {
        int state, direction;
        BOOL flag;
        DWORD stop;
    } cases[] = {{9, 1, TRUE, 138}, {21, 1, FALSE, 5}, {7, 0, TRUE, 142}, {16, 0, FALSE, 5}};
    for (const auto& c : cases) {
        ScriptedDeck deck;
        deck.state = 14;
        DeckKeys keys;
        keys.bController = c.flag;
        keys.Step(deck, c.direction);
        deck.now += 30;
        keys.Step(deck, c.direction);  // repeating now
        // The state is changed only after one repeat, so the next press finds a scan in progress
        // and a deck that moves against the key.
        deck.state = c.state;
        // Drops the commands of the press and the first repeat, leaving only the stop to compare.
        deck.sent.clear();
        deck.now += 30;
        keys.Step(deck, c.direction);
        EXPECT_EQ(deck.sent, (Codes{c.stop})) << c.state;
        EXPECT_FALSE(keys.bTimer);
        EXPECT_EQ(deck.timerStops, 1);
    }
}

TEST(DeckKeys, TheRepeatTimerStopsAScanAfterAQuietPeriod)
{
    ScriptedDeck deck;
    deck.state = 14;
    DeckKeys keys;
    keys.bController = TRUE;
    keys.Step(deck, 1);
    deck.now += 30;
    keys.Step(deck, 1);
    deck.state = 12;  // scanning forward
    deck.sent.clear();
    // The clock does not move between the two ticks. What differs is whether a repeat arrived
    // since the last tick, and the first tick uses up that mark.
    keys.OnRepeatTimer(deck);  // a repeat came in this period
    EXPECT_TRUE(deck.sent.empty());
    EXPECT_TRUE(keys.bTimer);
    keys.OnRepeatTimer(deck);  // none came: rest
    EXPECT_EQ(deck.sent, (Codes{138}));
    EXPECT_FALSE(keys.bTimer);
    EXPECT_EQ(deck.timerStops, 1);
    // A press whose first repeat never came: the first tick ends the timer without a command.
    ScriptedDeck quiet;
    DeckKeys once;
    // One press starts the timer but no scan, so there is nothing to bring to rest.
    once.Step(quiet, 0);
    quiet.sent.clear();
    once.OnRepeatTimer(quiet);
    EXPECT_TRUE(quiet.sent.empty());
    EXPECT_FALSE(once.bTimer);
}

TEST(DeckKeys, HaltAndTheJogSwitch)
{
    {
        // Jog active: a moving deck pauses and the pause is noted.
        ScriptedDeck deck;
        deck.state = 7;
        DeckKeys keys;
        keys.bJog = keys.bController = TRUE;
        // The jog path sends the plain pause 5 even though the controller flag is set.
        keys.Halt(deck, TRUE);
        EXPECT_EQ(deck.sent, (Codes{5}));
        EXPECT_TRUE(keys.bPauseRequested);
        ScriptedDeck paused;
        DeckKeys k2;
        // This deck is already at rest in state 14, so no command is sent and no pause is noted.
        k2.Halt(paused, TRUE);
        EXPECT_TRUE(paused.sent.empty());
        EXPECT_FALSE(k2.bPauseRequested);
    }
    {
        // A repeating scan: the rest command for the way it moves, the timer gone.
        const struct {
            int state;
            BOOL flag;
            Codes sent;
        } cases[] = {{15, TRUE, {138}}, {20, TRUE, {142}}, {13, TRUE, {}}, {13, FALSE, {5}}};
        for (const auto& c : cases) {
            ScriptedDeck deck;
            DeckKeys keys;
            keys.bController = c.flag;
            // The press arms the timer while the deck rests in 14; only then is it put into the
            // state under test.
            keys.Step(deck, 1);
            deck.state = c.state;
            deck.sent.clear();
            keys.Halt(deck, FALSE);
            EXPECT_EQ(deck.sent, c.sent) << c.state;
            // The timer and repeat state are cleared in each case, also for state 13 with the
            // controller, where no command is sent.
            EXPECT_FALSE(keys.bTimer);
            EXPECT_EQ(keys.nRepeatState, 0);
        }
        ScriptedDeck idle;
        DeckKeys none;
        // Without a press before it there is no running repeat, and Halt sends nothing.
        none.Halt(idle, FALSE);
        EXPECT_TRUE(idle.sent.empty());
    }
    {
        // Leaving jog mode rests a moving deck; entering it sends nothing.
        const struct {
            int state;
            BOOL flag;
            Codes sent;
        } cases[] = {{4, TRUE, {142}}, {7, TRUE, {138}}, {7, FALSE, {5}}, {14, TRUE, {}}, {10, FALSE, {}}};
        for (const auto& c : cases) {
            ScriptedDeck deck;
            deck.state = c.state;
            DeckKeys keys;
            keys.bController = c.flag;
            // bJog starts as FALSE, so the first call enters jog mode and the second leaves it.
            // Each call refreshes the status once, and only the second may send a command.
            keys.ToggleJog(deck);
            EXPECT_TRUE(keys.bJog);
            EXPECT_TRUE(deck.sent.empty());
            keys.ToggleJog(deck);
            EXPECT_FALSE(keys.bJog);
            EXPECT_EQ(deck.sent, c.sent) << c.state;
            EXPECT_EQ(deck.refreshes, 2);
        }
    }
}

}  // namespace
