// Zun Audio's rules without a window: the edit request's command line, the profile's sampling
// codes, the names, the level meter, timecodes and the deck's command sequences.
#include "AudioLogic.h"
#include "LimitCaptureTimeDlg.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

using namespace audiorec;

// A frame of -1 means the line names none, so the caller can tell that from frame 0. One character
// after "/335" works as the separator whatever it is, which is why "/335x120" gives 120. Digits
// that end in a letter or pass 2147483647 give -1 rather than a shortened number, and the request
// itself still stands.
TEST(StartupLine, EditRequestAndItsFrame)
{
    struct Case {
        const char* line;
        BOOL request;
        int frame;
    } cases[] = {
        {"/335", TRUE, -1},
        {"/335 120", TRUE, 120},
        {"/335x120", TRUE, 120},
        {"/335 12a", TRUE, -1},             // a letter after the digits: no number at all
        {"/335 99999999999", TRUE, -1},     // beyond the 32-bit range
        {"/335 2147483647", TRUE, 2147483647},
        {"/335 2147483648", TRUE, -1},
        {"/335 ", TRUE, 0},                 // a separator and no digits
        {"C:\\Sound\\take.wav", FALSE, -1},
        {"", FALSE, -1},
        {"/33", FALSE, -1},
    };
    for (const Case& c : cases) {
        StartupLine line = ParseStartupLine(c.line);
        EXPECT_EQ(line.bEditRequest, c.request) << c.line;
        EXPECT_EQ(line.nFrame, c.frame) << c.line;
    }
}

// The first argument is either a small code or a rate in hertz. A code sets the width itself: 0
// with 12 bits gives 48000 and 16, and 3 with 16 bits gives 32000 and 12. A rate keeps the bits
// passed with it. Without 44.1 kHz support, both 44100 and code 1 fall back to 48000.
TEST(Settings, SamplingCodesAndRates)
{
    struct Case {
        int samples, bits;
        BOOL has441;
        int rate, width;
    } cases[] = {
        {0, 12, TRUE, 48000, 16},   {1, 12, TRUE, 44100, 16},   {2, 12, TRUE, 32000, 16},
        {3, 16, TRUE, 32000, 12},   {48000, 16, TRUE, 48000, 16}, {32000, 12, TRUE, 32000, 12},
        {44100, 16, FALSE, 48000, 16}, {1, 16, FALSE, 48000, 16},
    };
    for (const Case& c : cases) {
        // No row expects zero, so an output that is left unwritten fails the comparison.
        int rate = 0, bits = 0;
        ReadSamplingFormat(c.samples, c.bits, c.has441, &rate, &bits);
        EXPECT_EQ(rate, c.rate) << c.samples;
        EXPECT_EQ(bits, c.width) << c.samples;
    }
}

TEST(Settings, NamesAndFolders)
{
    EXPECT_EQ(NormaliseNewFileName("Clip0000.wav"), "Clip0000.wav");
    EXPECT_EQ(NormaliseNewFileName("Clip0000.WAV"), "Clip0000.WAV");
    EXPECT_EQ(NormaliseNewFileName("Take"), "Take.wav");
    // The extension alone does not count as a name with an extension, so it gets a second one.
    // IsWaveName below refuses ".wav" by the same rule.
    EXPECT_EQ(NormaliseNewFileName(".wav"), ".wav.wav");
    // These two stand in for the check that a folder exists, so the folder rules run without
    // touching a disk.
    auto none = [](const CString&) { return FALSE; };
    auto all = [](const CString&) { return TRUE; };
    EXPECT_EQ(AutoNameFolder("", "C:\\Work", all), "C:\\Work\\");
    // A drive root is accepted even though the check denies it, while "D:\\Gone" below falls back
    // to the work folder. The result ends in exactly one backslash, whether or not the input had
    // one.
    EXPECT_EQ(AutoNameFolder("D:\\", "C:\\Work", none), "D:\\");
    EXPECT_EQ(AutoNameFolder("D:\\Sound", "C:\\Work", all), "D:\\Sound\\");
    EXPECT_EQ(AutoNameFolder("D:\\Gone", "C:\\Work\\", none), "C:\\Work\\");
    EXPECT_TRUE(IsWaveName("a.wav"));
    EXPECT_TRUE(IsWaveName("C:\\x\\A.WaV"));
    EXPECT_FALSE(IsWaveName(".wav"));
    EXPECT_FALSE(IsWaveName("notes.txt"));
}

TEST(LevelMeter, SegmentsAndTheRecordLevel)
{
    EXPECT_EQ(SegmentCount(32767), 32);
    // 48 and 49 pin the threshold of the first segment: a peak of 48 still lights nothing.
    EXPECT_EQ(SegmentCount(48), 0);
    EXPECT_EQ(SegmentCount(49), 1);
    EXPECT_EQ(SegmentCount(28799), 30);
    // The level is a percentage: 10000 * 200 / 100 = 20000. The next row would reach 40000 and
    // stops at the 16-bit maximum, and 1 at 50 % is a half, cut to 0.
    EXPECT_EQ(ScalePeak(10000, 200), 20000);
    EXPECT_EQ(ScalePeak(20000, 200), 32767);  // clamped
    EXPECT_EQ(ScalePeak(1, 50), 0);           // below one is none
    EXPECT_EQ(ScalePeak(1000, 0), 0);
}

TEST(LevelMeter, HeldPeakExpiresAfterASecond)
{
    LevelHistory h;
    // Reset also enters its levels into the history with the given time, so 20 and 10 are held
    // from 1000 until 2000.
    h.Reset(20, 10, 1000);
    int l = 0, r = 0;
    h.Add(5, 3, 1500);
    h.Held(1500, &l, &r);
    // The louder entry from Reset still wins at 1500, although 5 and 3 are newer.
    EXPECT_EQ(l, 20);
    EXPECT_EQ(r, 10);
    h.Add(4, 2, 2100);  // the first entry expired at 2000
    h.Held(2100, &l, &r);
    // Two entries are left at 2100, (5, 3) from 1500 and (4, 2) from 2100. The held value is their
    // maximum, not the latest one.
    EXPECT_EQ(l, 5);
    EXPECT_EQ(r, 3);
    for (int i = 0; i < 40; ++i)  // the history is a ring of 30
        h.Add(1, 1, 3000);
    // Forty additions wrap the ring of 30, so the older entries are overwritten as well as
    // expired, and the index has to stay in range.
    h.Held(3000, &l, &r);
    EXPECT_EQ(l, 1);
}

TEST(Timecode, FramesAndDeckTimecodes)
{
    EXPECT_EQ(FrameTimecode(0, TRUE, FALSE, 60), "00:00:00:00");
    // 61 hours and 26 frames at 25 a second: the 26 frames make one second and one frame, and 61
    // modulo the last argument, 60, leaves hour 1.
    EXPECT_EQ(FrameTimecode(25 * 3600 * 61 + 26, TRUE, FALSE, 60), "01:00:01:01");  // hours modulo 60
    // Drop-frame counting skips the numbers 00 and 01 at the start of a minute, so frame 1800
    // follows 00:00:59;29 as ;02. Every tenth minute skips nothing: 1800 + 9 * 1798 = 17982 is
    // 00:10:00;00. An hour is six such blocks, 107892 frames.
    EXPECT_EQ(FrameTimecode(1800, FALSE, TRUE, 60), "00:01:00;02");
    EXPECT_EQ(FrameTimecode(17982, FALSE, TRUE, 60), "00:10:00;00");
    EXPECT_EQ(FrameTimecode(107892 * 70, FALSE, TRUE, 60), "70:00:00;00");  // drop-frame hours do not wrap
    // The deck's timecode and back again.
    // Drop-frame text and the deck's reading of it agree both ways.
    for (LONG f : {0L, 1799L, 1800L, 1801L, 17981L, 17982L, 19782L, 107891L, 123456L}) {
        // The frames tried lie around the places where numbers are dropped: both sides of the
        // first minute, of the tenth, and the start of the eleventh (17982 + 1800 = 19782).
        int h = -1, m = -1, s = -1, fr = -1;
        // The format demands the semicolon before the frames, so text with a colon there would
        // give only three fields and stop the test.
        ASSERT_EQ(std::sscanf(FrameTimecode(f, FALSE, TRUE, 60), "%d:%d:%d;%d", &h, &m, &s, &fr), 4);
        EXPECT_EQ(DeckTimecodeFrame(h, m, s, fr, FALSE, TRUE), f) << f;
    }
    EXPECT_EQ(DeckTimecodeFrame(0, 1, 0, 2, FALSE, TRUE), 1800);
    EXPECT_EQ(DeckTimecodeFrame(0, 1, 0, 0, FALSE, TRUE), 1800);  // a dropped number counts as 2
    EXPECT_EQ(DeckTimecodeFrame(1, 2, 3, 4, TRUE, FALSE), 4 + (3600 + 120 + 3) * 25);
    EXPECT_EQ(DeckTimecodeFrame(1, 2, 3, 4, FALSE, FALSE), 4 + (3600 + 120 + 3) * 30);
    // A negative field gives -1, which stays distinct from frame 0.
    EXPECT_EQ(DeckTimecodeFrame(-1, 0, 0, 0, TRUE, FALSE), -1);
    // With nothing free the result is 0; taking off the 44 bytes must not make it negative.
    EXPECT_EQ(FreeRecordingFrames(0, TRUE), 0);
    // The free space is first rounded down to a multiple of 0x10000, so the extra 0x1234 bytes add
    // nothing. Then 65536 - 44 = 65492, and 65492 / 7776 gives 8 whole frames. The other standard
    // divides by 6480 and gets 10.
    EXPECT_EQ(FreeRecordingFrames(0x10000 + 0x1234, TRUE), (0x10000 - 44) / 7776);
    EXPECT_EQ(FreeRecordingFrames(0x10000, FALSE), (0x10000 - 44) / 6480);
}

// A deck the tests script: the codes sent, its mode, and its answers to commands.
struct FakeDeck : DeckPort {
    std::vector<int> sent;
    int mode = 2;
    // Time moves only when a test sets it, so the intervals between steps are exact.
    DWORD now = 0;
    // Runs inside Send, after the code is logged. A test changes the mode here, so the deck has
    // already reacted when the next wait looks at it.
    std::function<void(int)> onSend;
    int waits = 0, timeouts = 0;
    BOOL Send(int nCode) override
    {
        sent.push_back(nCode);
        if (onSend)
            onSend(nCode);
        return TRUE;
    }
    int Mode() override { return mode; }
    BOOL WaitMode(const std::function<bool(int)>& until, DWORD ms) override
    {
        ++waits;
        // This check applies to all waits made through the fake: none may ask for longer than the
        // shared bound.
        EXPECT_LE(ms, kDeckWaitMs);
        // The mode is looked at once, without sleeping. Nothing could change it during the wait,
        // so a mode that does not fit counts as a timeout at once.
        if (until(mode))
            return TRUE;
        ++timeouts;
        return FALSE;
    }
    DWORD Now() override { return now; }
};

// The plain set depends on the deck's mode: rewind sends 7 when stopped (2) but 9 in mode 17. The
// extended set has one code per button, 68 for rewind in each mode tried; play/pause is the
// exception and still picks 69 or 70 by mode.
TEST(Deck, ButtonsOfBothCodeSets)
{
    struct Case {
        UINT command;
        int mode;
        std::vector<int> plain, extended;
    } cases[] = {
        {ID_DECK_STOP, 7, {2}, {66}},
        {ID_DECK_PLAY, 2, {4}, {70}},
        {ID_DECK_PAUSE, 7, {5}, {69}},
        {ID_DECK_REC, 2, {3}, {71}},
        {ID_DECK_SPEED_F9, 7, {10}, {88}},
        {ID_DECK_SPEED_F8, 7, {11}, {87}},
        {ID_DECK_SPEED_F10, 7, {12}, {89}},
        {ID_DECK_SPEED_F11, 7, {13}, {90}},
        {ID_DECK_SPEED_F12, 7, {14}, {91}},
        {ID_DECK_PLAY_PAUSE, 7, {5}, {69}},
        {ID_DECK_PLAY_PAUSE, 21, {5}, {69}},
        {ID_DECK_PLAY_PAUSE, 10, {4}, {70}},
        {ID_DECK_REWIND, 2, {7}, {68}},
        {ID_DECK_REWIND, 4, {2}, {68}},
        {ID_DECK_REWIND, 23, {4}, {68}},
        {ID_DECK_REWIND, 17, {9}, {68}},
        {ID_DECK_FORWARD, 6, {6}, {67}},
        {ID_DECK_FORWARD, 3, {2}, {67}},
        {ID_DECK_FORWARD, 17, {4}, {67}},
        {ID_DECK_FORWARD, 23, {8}, {67}},
        {ID_DECK_NEXT_FRAME, 7, {}, {72}},
        {ID_DECK_NEXT_FRAME, 21, {4}, {72}},
        {ID_DECK_NEXT_FRAME, 10, {8}, {72}},
        {ID_DECK_PREV_FRAME, 10, {9}, {73}},
    };
    for (const Case& c : cases) {
        for (BOOL ext : {FALSE, TRUE}) {
            // A new deck for each code set keeps one press's codes out of the next comparison.
            FakeDeck deck;
            deck.mode = c.mode;
            DeckButton(deck, c.command, ext);
            EXPECT_EQ(deck.sent, ext ? c.extended : c.plain) << c.command << " mode " << c.mode << " ext " << ext;
        }
    }
}

TEST(Deck, DirectionButtonsWaitForTheDeck)
{
    // Rewind from PLAY BACK: reverse frame, the wait for a reverse mode, then the reverse pause.
    FakeDeck deck;
    deck.mode = 7;
    deck.onSend = [&](int c) {
        if (c == 9)
            deck.mode = 18;
    };
    DeckButton(deck, ID_DECK_REWIND, FALSE);
    // Code 14 goes out after the wait. The script put the deck in mode 18 on code 9, which
    // satisfies that wait, so no timeout is counted.
    EXPECT_EQ(deck.sent, (std::vector<int>{9, 14}));
    EXPECT_EQ(deck.timeouts, 0);
    // Previous frame in CUE leaves CUE first.
    FakeDeck cue;
    cue.mode = 8;
    cue.onSend = [&](int c) {
        if (c == 9)
            cue.mode = 10;
    };
    DeckButton(cue, ID_DECK_PREV_FRAME, FALSE);
    // The two equal codes do different work: the first 9 takes the deck from CUE to mode 10, and
    // the second is the frame step, the same single 9 that the button table expects in mode 10.
    EXPECT_EQ(cue.sent, (std::vector<int>{9, 9}));
    EXPECT_EQ(cue.timeouts, 0);
    // A deck that never answers: the waits give up (bounded) and the sequence goes on.
    FakeDeck stuck;
    stuck.mode = 10;
    DeckButton(stuck, ID_DECK_FORWARD, FALSE);
    EXPECT_EQ(stuck.sent, (std::vector<int>{8, 14}));
    EXPECT_EQ(stuck.timeouts, 0);  // 10 is among the modes it waits for
    FakeDeck dead;
    dead.mode = 11;
    // Any code drops this deck into mode 1, which the wait does not accept. The one timeout is
    // counted and code 14 is still sent.
    dead.onSend = [&](int) { dead.mode = 1; };
    DeckButton(dead, ID_DECK_FORWARD, FALSE);
    EXPECT_EQ(dead.sent, (std::vector<int>{8, 14}));
    EXPECT_EQ(dead.timeouts, 1);
}

TEST(Deck, JogStepsAndJogModeSpeeds)
{
    // Kind 0 is a single frame and kind 2 normal speed. In the plain set a speed code comes first
    // and the direction follows, 8 forward or 9 back, so the order matters; normal forward is just
    // play, 4. The extended set folds speed and direction into one code.
    struct Step {
        BOOL forward;
        int kind;
        std::vector<int> plain, extended;
    } steps[] = {
        {TRUE, 0, {8}, {139}},      {FALSE, 0, {9}, {146}},  {TRUE, 1, {10, 8}, {140}}, {FALSE, 1, {10, 9}, {148}},
        {TRUE, 2, {4}, {135}},      {FALSE, 2, {12, 9}, {149}}, {TRUE, 3, {14, 8}, {145}}, {FALSE, 3, {14, 9}, {151}},
    };
    for (const Step& s : steps)
        for (BOOL ext : {FALSE, TRUE}) {
            FakeDeck deck;
            DeckJogStep(deck, s.forward, s.kind, ext);
            EXPECT_EQ(deck.sent, ext ? s.extended : s.plain) << s.kind << " " << s.forward;
        }
    // One step moves to the neighbouring speed, and the current mode says where the deck stands.
    // From mode 12 a forward step gives play, 4, and from 13 a backward step does. The ends send
    // nothing further: 8 has no faster forward, 9 no faster reverse. Mode 2, stopped, ignores both
    // directions.
    struct Speed {
        int mode;
        std::vector<int> fwd, fwdExt, back, backExt;
    } speeds[] = {
        {7, {13, 8}, {141}, {10, 8}, {140}},  {16, {13, 8}, {141}, {10, 8}, {140}}, {8, {}, {}, {13, 8}, {141}},
        {9, {13, 9}, {150}, {}, {}},          {14, {11, 8}, {143}, {11, 9}, {147}}, {12, {4}, {135}, {11, 8}, {143}},
        {13, {14, 8}, {145}, {4}, {135}},     {15, {10, 8}, {140}, {5, 8}, {138}},  {19, {5}, {142}, {10, 9}, {148}},
        {20, {11, 9}, {147}, {12, 9}, {149}}, {21, {10, 9}, {148}, {13, 9}, {150}}, {22, {12, 9}, {149}, {14, 9}, {151}},
        {2, {}, {}, {}, {}},
    };
    for (const Speed& s : speeds)
        for (BOOL fwd : {TRUE, FALSE})
            for (BOOL ext : {FALSE, TRUE}) {
                FakeDeck deck;
                deck.mode = s.mode;
                JogModeStep(deck, fwd, ext);
                EXPECT_EQ(deck.sent, fwd ? (ext ? s.fwdExt : s.fwd) : (ext ? s.backExt : s.back))
                    << "mode " << s.mode << " fwd " << fwd << " ext " << ext;
            }
}

TEST(Deck, WheelJogAccelerates)
{
    // A paused deck: the first step is one frame and starts the timer.
    FakeDeck deck;
    deck.mode = 10;
    WheelJog jog;
    jog.Step(deck, TRUE, FALSE, FALSE, FALSE, FALSE);
    EXPECT_EQ(deck.sent, (std::vector<int>{8}));
    EXPECT_TRUE(jog.TimerRunning());
    // Within 50 ms: normal speed; a third step keeps it.
    deck.now = 20;
    jog.Step(deck, TRUE, FALSE, FALSE, FALSE, FALSE);
    deck.now = 40;
    deck.mode = 16;
    jog.Step(deck, TRUE, FALSE, FALSE, FALSE, FALSE);
    // The third step adds no code, because the deck already runs at the kind that step chose.
    EXPECT_EQ(deck.sent, (std::vector<int>{8, 4}));
    EXPECT_EQ(jog.Kind(), 2);
    // Two turns of the timer without a step pause the deck.
    jog.Timer(deck, FALSE);
    // The first turn after a step only notes that none followed. Pausing here would make the tape
    // stutter between two slow wheel notches.
    EXPECT_TRUE(jog.TimerRunning());
    jog.Timer(deck, FALSE);
    EXPECT_EQ(deck.sent.back(), 5);
    EXPECT_FALSE(jog.TimerRunning());

    struct Case {
        DWORD interval;
        BOOL shift, ctrl, keyboard;
        int kind;
    } cases[] = {
        {30, FALSE, FALSE, FALSE, 2}, {30, FALSE, TRUE, TRUE, 2},  {80, TRUE, FALSE, FALSE, 3},
        {80, FALSE, FALSE, FALSE, 1}, {300, FALSE, TRUE, FALSE, 1}, {300, FALSE, FALSE, FALSE, 0},
    };
    // The time since the previous step chooses the kind: 30 ms gives 2, 80 ms gives 1 and 300 ms
    // gives 0. Shift raises the 80 ms case to 3, and Ctrl raises the 300 ms case to 1.
    for (const Case& c : cases) {
        FakeDeck d;
        d.mode = 10;
        WheelJog j;
        // This step only sets the time from which the interval is measured.
        j.Step(d, FALSE, FALSE, FALSE, c.keyboard, FALSE);
        d.now = c.interval;
        d.sent.clear();
        j.Step(d, FALSE, c.shift, c.ctrl, c.keyboard, FALSE);
        EXPECT_EQ(j.Kind(), c.kind) << c.interval;
    }

    // A change of direction while the deck moves pauses it.
    FakeDeck back;
    back.mode = 10;
    WheelJog k;
    k.Step(back, TRUE, FALSE, FALSE, FALSE, TRUE);
    back.now = 10;
    k.Step(back, TRUE, FALSE, FALSE, FALSE, TRUE);
    back.mode = 16;
    back.now = 20;
    // Clearing the log leaves just the codes of the reversing step. It sends the extended pause,
    // 142, and no step the other way, and it stops the timer.
    back.sent.clear();
    k.Step(back, FALSE, FALSE, FALSE, FALSE, TRUE);
    EXPECT_EQ(back.sent, (std::vector<int>{142}));
    EXPECT_FALSE(k.TimerRunning());
}

TEST(Deck, StoppedDeckIsPlayedAndPausedWithBoundedWaits)
{
    FakeDeck deck;
    deck.mode = 2;
    deck.onSend = [&](int c) {
        if (c == 4)
            deck.mode = 7;
        if (c == 5)
            deck.mode = 10;
    };
    WakeStoppedDeck(deck, FALSE);
    // Play has to take effect before pause is sent, so a wait follows each of the two codes.
    EXPECT_EQ(deck.sent, (std::vector<int>{4, 5}));
    EXPECT_EQ(deck.timeouts, 0);
    // A deck that never plays: both waits end at their bound.
    FakeDeck dead;
    dead.mode = 2;
    WakeStoppedDeck(dead, FALSE);
    EXPECT_EQ(dead.sent, (std::vector<int>{4, 5}));
    // Both codes went out although neither wait succeeded, so a silent deck delays the caller by
    // two bounds at most.
    EXPECT_EQ(dead.timeouts, 2);
    FakeDeck ext;
    ext.mode = 4;
    WakeStoppedDeck(ext, TRUE);
    // With the extended set a single 142 replaces the play and pause pair.
    EXPECT_EQ(ext.sent, (std::vector<int>{142}));
}

TEST(LimitDialog, TimecodesStepsAndTheLimitsBounds)
{
    struct Case {
        const char* text;
        int fps;
        BOOL drop;
        LONG frames;
    } cases[] = {
        {"1:00:00:00", 25, FALSE, 90000},    {"01:00:00;00", 30, TRUE, 107892}, {"00:01:00;00", 30, TRUE, 1800},
        {"00:01:00;01", 30, TRUE, 1800},     {"00001800", 25, FALSE, 1800},     {"00001800", 30, TRUE, 1800},
        {"", 25, FALSE, 0},                  {"99999999999", 25, FALSE, 0},    {"00:00:61:00", 30, TRUE, 1828},
        {"3000000000:00:00:00", 25, FALSE, 0}, {"x12y", 30, FALSE, 12},
    };
    // Text without separators is a frame count, so "00001800" is 1800 at either rate. Seconds over
    // 59 carry before numbers are dropped: 61 * 30 = 1830, less 2 for the minute crossed, is 1828.
    // The dropped ;00 and ;01 both read as 1800, characters around the digits are passed over, and
    // empty or overflowing text gives 0.
    for (const Case& c : cases)
        EXPECT_EQ(CLimitCaptureTimeDlg::ParseTimecode(c.text, c.fps, c.drop), c.frames) << c.text;
    EXPECT_EQ(CLimitCaptureTimeDlg::FormatTimecode(90000, 25, FALSE), "01:00:00:00");
    // Drop-frame hours run on to 61, while the same 61 hours at 25 frames wrap to 01 in the next
    // check.
    EXPECT_EQ(CLimitCaptureTimeDlg::FormatTimecode(107892 * 61, 30, TRUE), "61:00:00;00");
    EXPECT_EQ(CLimitCaptureTimeDlg::FormatTimecode(25 * 3600 * 61, 25, FALSE), "01:00:00:00");
    // Ctrl on PAL: a minute of frames a notch; the limit stays within 1 .. 2^31 - 1.
    EXPECT_EQ(CLimitCaptureTimeDlg::StepLimit(100, 1, FALSE, TRUE, 25), 1600);
    // The other flag makes a notch one second of frames: 100 + 25 = 125.
    EXPECT_EQ(CLimitCaptureTimeDlg::StepLimit(100, 1, TRUE, FALSE, 25), 125);
    // 5 - 10 would be -5, and the limit stops at 1, so it never reaches zero.
    EXPECT_EQ(CLimitCaptureTimeDlg::StepLimit(5, -10, FALSE, FALSE, 30), 1);
    // The sum would pass the 32-bit maximum by 53. The limit has to stop there instead of wrapping
    // to a negative number.
    EXPECT_EQ(CLimitCaptureTimeDlg::StepLimit(2147483600, 100, FALSE, FALSE, 30), 2147483647);
}
