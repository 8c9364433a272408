// Board connections: the bring-up of the first VPOpen, its failures, the interrupt test, the
// counted connections and KvtInitialize's pair, the take-down of the last VPClose, the splash.
#include "drivertest.h"
#include "board.h"

#include <boardsim/saa7146.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <fstream>
#include <filesystem>
#include <map>

namespace {

using drivertest::LibraryTest;
using drivertest::ReadStatus;
using drivertest::SharedView;
using drivertest::WriteSetting;
using namespace boardsim::saa7146;

using Registers = std::map<uint8_t, uint8_t>;

// What the video decoder and encoder hold after the bring-up of each standard (the tables, then
// the video output setting 0 on the encoder's first two registers).
Registers Decoder(bool pal)
{
    Registers r{{0x00, 0x00}, {0x01, 0x00}, {0x02, 0xD8}, {0x03, 0x24}, {0x04, 0xA8}, {0x05, 0xA8}, {0x06, 0xF0},
                {0x07, 0x30}, {0x08, 0x68}, {0x09, 0x12}, {0x0A, 0x95}, {0x0B, 0x48}, {0x0C, 0x40}, {0x0D, 0x00},
                {0x0E, 0x01}, {0x10, 0xC9}, {0x11, 0x0C}, {0x12, 0x80}, {0x13, 0x30}, {0x15, 0x00}, {0x16, 0x00},
                {0x17, 0x00}};
    if (pal) {
        r[0x08] = 0x28;
        r[0x0A] = 0x80;
        r[0x10] = 0xC1;
    }
    return r;
}

Registers Encoder(bool pal)
{
    Registers r{{0x00, 0x00}, {0x01, 0x20}, {0x02, 0x00}, {0x03, 0x7C}, {0x04, 0xF0}, {0x05, 0x21}, {0x06, 0x00},
                {0x07, 0x0C}, {0x08, 0x00}, {0x09, 0x00}, {0x0A, 0x00}, {0x0B, 0x00}, {0x0C, 0x00}, {0x0D, 0x46},
                {0x0E, 0x00}, {0x0F, 0x00}, {0x10, 0x00}, {0x11, 0x00}};
    if (pal) {
        r[0x00] = 0x01;
        r[0x02] = 0xCB;
        r[0x03] = 0x8A;
        r[0x04] = 0x09;
        r[0x05] = 0x2A;
    }
    return r;
}

Registers Holding(const std::array<uint8_t, 256>& device, const Registers& expected)
{
    Registers r;
    for (const auto& [reg, value] : expected)
        r[reg] = device[reg];
    return r;
}

boardsim::BoardSettings Standard(bool pal)
{
    boardsim::BoardSettings s;
    s.standard = pal ? boardsim::VideoStandard::Pal : boardsim::VideoStandard::Ntsc;
    return s;
}

kvtx::RpsTarget Target(const boardsim::Board& board, bool pal, uint16_t revision)
{
    return {board.CommonBufferPhysical(), pal ? 12u : 10u, revision};
}

// The program at the start of the RPS area, but for the value operands into which the running
// program stores the kept board register copies: those hold the copies (registers 0x28, 0x24).
std::vector<uint32_t> ProgramInArea(const boardsim::Board& board, const std::vector<uint32_t>& built)
{
    std::vector<uint32_t> program(built.size());
    std::memcpy(program.data(), board.CommonBuffer(), program.size() * 4);
    for (size_t i = 0; i + 1 < built.size(); ++i) {
        if (built[i] != 0xA000010A && built[i] != 0xA0000109)
            continue;
        size_t operand = (built[i + 1] - board.CommonBufferPhysical()) / 4;
        uint32_t kept = board.ReadRegister(built[i] == 0xA000010A ? 0x28 : 0x24);
        if (operand < program.size() && (program[operand] == kept || program[operand] == 0))
            program[operand] = built[operand];
        ++i;
    }
    return program;
}

class Connect : public LibraryTest
{
protected:
    Connect() { ownedClock = true; }
protected:
    void OpenQuietly()
    {
        WriteSetting("IrqTest", "0");
        Attach();
        ASSERT_TRUE(VPOpen(0));
    }
};

class BringUp : public LibraryTest, public ::testing::WithParamInterface<bool>
{
protected:
    BringUp() { ownedClock = true; }
};

TEST_P(BringUp, ConfiguresTheBoardAndStartsTheIdleProgram)
{
    bool pal = GetParam();
    if (pal)
        WriteSetting("VideoStandard", "1");
    Attach(Standard(pal));
    ASSERT_TRUE(VPOpen(0));
    EXPECT_TRUE(boxes.boxes().empty());

    boardsim::BoardState state = board->State();
    EXPECT_TRUE(state.configured);
    EXPECT_EQ(state.fpga.configurations, 1u);
    EXPECT_EQ(Holding(state.decoder, Decoder(pal)), Decoder(pal));
    EXPECT_EQ(Holding(state.encoder, Encoder(pal)), Encoder(pal));
    EXPECT_EQ(KvtGetVersion(), 0x201u);
    EXPECT_EQ(Word(0xC030), 1u);
    EXPECT_EQ(Word(0xC020), 1u);
    EXPECT_EQ(board->ReadRegister(kIer), 0x08000000u);

    std::vector<uint32_t> idle = kvtx::BuildIdleProgram(Target(*board, pal, 0x201));
    EXPECT_EQ(ProgramInArea(*board, idle), idle);
    EXPECT_TRUE(state.tasks[0].running);
    EXPECT_EQ(Word(0xC024), board->CommonBufferPhysical());

    ticker->Pause();
    uint32_t before = hook->Interrupts();
    board->AdvanceFields(2 * 12);
    EXPECT_EQ(hook->Interrupts() - before, 12u);
    ticker->Resume();
}

INSTANTIATE_TEST_SUITE_P(Standards, BringUp, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Pal" : "Ntsc"; });

struct RevisionCase {
    uint16_t board;
    const char* zunType;  // "" leaves the key out
    uint16_t expected;
};

class Revision : public LibraryTest, public ::testing::WithParamInterface<RevisionCase>
{
protected:
    Revision() { ownedClock = true; }
};

// "SetZunType" overrides what board register 0x1012 says; a 0x101 board has no digital audio
// input, so the inputs mapped to it fall back to the analog pairs, and no serial block.
TEST_P(Revision, ComesFromTheBoardOrTheSetting)
{
    const RevisionCase& c = GetParam();
    if (*c.zunType)
        WriteSetting("SetZunType", c.zunType);
    WriteSetting("VIN1.AudioMap", "0x90");
    WriteSetting("VIN2.AudioMap", "0xA0");
    WriteSetting("IrqTest", "0");
    boardsim::BoardSettings settings;
    settings.revision = c.board;
    Attach(settings);
    ASSERT_TRUE(VPOpen(0));
    EXPECT_EQ(KvtGetVersion(), c.expected);
    SharedView shared;
    EXPECT_EQ(shared->vin1AudioMap, c.expected == 0x101 ? 0x80u : 0x90u);
    EXPECT_EQ(shared->vin2AudioMap, c.expected == 0x101 ? 0x81u : 0xA0u);
    std::vector<uint32_t> idle = kvtx::BuildIdleProgram(Target(*board, false, c.expected));
    EXPECT_EQ(ProgramInArea(*board, idle), idle);
}

INSTANTIATE_TEST_SUITE_P(Boards, Revision,
                         ::testing::Values(RevisionCase{0x201, "", 0x201}, RevisionCase{0x101, "", 0x101},
                                           RevisionCase{0x201, "1", 0x101}, RevisionCase{0x101, "2", 0x201},
                                           RevisionCase{0x101, "3", 0x101}));

TEST_F(Connect, ASecondConnectionOnlyCounts)
{
    OpenQuietly();
    boardsim::BoardState first = board->State();
    ASSERT_TRUE(VPOpen(0));
    boardsim::BoardState second = board->State();
    EXPECT_EQ(Word(0xC020), 2u);
    EXPECT_EQ(second.fpga.configurations, 1u);
    EXPECT_EQ(second.i2cMessages, first.i2cMessages);
    EXPECT_GE(second.tasks[0].commands, first.tasks[0].commands);
    SharedView shared;
    EXPECT_EQ(shared->bringUpCount, 1u);
}

// Until the interrupt thread polls a deck remote on an analog input, no deck remote is known:
// a program asking at once must not be told of a deck at 00:00:00:00. (The board was last left
// on a DV input, where the thread never touches the remote's words.)
TEST_F(Connect, TheFirstConnectionKnowsNoDeckRemoteYet)
{
    WriteSetting("IrqTest", "0");
    Attach();
    SetWord(0xC038, 16);
    ASSERT_TRUE(VPOpen(0));
    ASSERT_EQ(KvtGetInputChannel(), 16u);
    for (uint32_t word : {0xC0C0u, 0xC0C4u, 0xC0C8u})
        EXPECT_EQ(Word(word), 0xFFFFFFFFu) << std::hex << word;
}

TEST_F(Connect, TheLastCloseStopsTheBoardAndTheNextOpenBringsItUpAgain)
{
    OpenQuietly();
    ASSERT_TRUE(VPOpen(0));
    EXPECT_TRUE(VPClose());
    EXPECT_TRUE(board->State().tasks[0].running);
    EXPECT_EQ(Word(0xC020), 1u);

    EXPECT_TRUE(VPClose());
    boardsim::BoardState state = board->State();
    EXPECT_FALSE(state.tasks[0].running);
    EXPECT_FALSE(state.tasks[1].running);
    EXPECT_EQ(Word(0xC024), 0u);
    EXPECT_EQ(Word(0xC020), 0u);
    EXPECT_EQ(Word(0xC008), 0xFFFFFFFFu);
    EXPECT_EQ(Word(0xC040), 0u);
    EXPECT_EQ(board->ReadRegister(kIer), 0u);
    EXPECT_EQ(BoardRegister(0x100A) & 0x2000, 0);
    {
        SharedView shared;
        EXPECT_EQ(shared->bringUpCount, 0u);
        EXPECT_EQ(shared->boardUp, 0u);
    }

    uint64_t i2c = state.i2cMessages;
    ASSERT_TRUE(VPOpen(0));
    EXPECT_GT(board->State().i2cMessages, i2c);
    EXPECT_EQ(board->State().fpga.configurations, 1u);  // configured since the driver started
    EXPECT_TRUE(board->State().tasks[0].running);
}

// A count below zero would make the next VPOpen skip the first connection's set-up.
TEST_F(Connect, ACloseWithoutAnOpenConnectionChangesNothing)
{
    OpenQuietly();
    EXPECT_TRUE(VPClose());
    EXPECT_TRUE(VPClose());
    EXPECT_EQ(Word(0xC020), 0u);
    ASSERT_TRUE(VPOpen(0));
    EXPECT_EQ(Word(0xC020), 1u);
    EXPECT_TRUE(board->State().tasks[0].running);
}

// A close that cannot get the board mutex fails, but gives its connection up: no count is left
// that nobody holds, and the next open sets the board up as the first connection.
TEST_F(Connect, ACloseThatCannotGetTheMutexLeavesNoConnectionCounted)
{
    OpenQuietly();
    ASSERT_TRUE(VPOpen(0));
    ASSERT_EQ(Word(0xC020), 2u);
    auto holder = std::make_unique<drivertest::HeldBoardMutex>();
    EXPECT_FALSE(VPClose());
    EXPECT_EQ(Word(0xC020), 1u);
    EXPECT_FALSE(VPClose());
    EXPECT_EQ(Word(0xC020), 0u);
    EXPECT_FALSE(VPClose());
    EXPECT_EQ(Word(0xC020), 0u) << "never below zero";
    holder.reset();
    ASSERT_TRUE(VPOpen(0));
    EXPECT_EQ(Word(0xC020), 1u);
    EXPECT_TRUE(VPClose());
    EXPECT_EQ(Word(0xC020), 0u);
}

struct Failure {
    const char* name;
    boardsim::BoardFaults faults;
    std::vector<std::string> messages;
};

boardsim::BoardFaults Faults(void (*set)(boardsim::BoardFaults&))
{
    boardsim::BoardFaults f;
    set(f);
    return f;
}

class BringUpFailure : public LibraryTest, public ::testing::WithParamInterface<Failure>
{
protected:
    BringUpFailure() { ownedClock = true; }
};

// Each failure says what went wrong and takes back its bring-up, so that the next VPOpen runs
// the whole bring-up again.
TEST_P(BringUpFailure, GivesItsMessageAndLetsTheNextOpenTryAgain)
{
    const Failure& f = GetParam();
    boardsim::BoardSettings settings;
    settings.faults = f.faults;
    WriteSetting("IrqTest", "0");
    Attach(settings);
    EXPECT_FALSE(VPOpen(0));
    EXPECT_EQ(BoxTexts(), f.messages);
    for (const auto& box : boxes.boxes()) {
        EXPECT_EQ(box.caption, "Tavik[32]");
        UINT icon = box.text.rfind("FLEX", 0) == 0 ? 0 : MB_ICONWARNING;
        EXPECT_EQ(box.style, MB_OK | icon) << box.text;
    }
    {
        SharedView shared;
        EXPECT_EQ(shared->bringUpCount, 0u);
        EXPECT_EQ(shared->boardUp, 0u);
    }
    EXPECT_EQ(Word(0xC020), 0u);

    board->SetFaults({});
    size_t shown = boxes.boxes().size();
    EXPECT_TRUE(VPOpen(0));
    EXPECT_EQ(boxes.boxes().size(), shown);
    EXPECT_TRUE(board->State().configured);
    EXPECT_TRUE(board->State().tasks[0].running);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, BringUpFailure,
    ::testing::Values(
        Failure{"RegisterStuckBit", Faults([](auto& f) { f.registerStuckBits = 0x00000100; }),
                {"SAA7146 Register R/W error(Init7146)"}},
        Failure{"RegisterTopBitStuck", Faults([](auto& f) { f.registerStuckBits = 0x80000000; }),
                {"SAA7146 Register R/W error(Init7146)"}},
        Failure{"DoneStuckHigh", Faults([](auto& f) { f.fpgaDoneStuckHigh = true; }),
                {"FLEXstart Failed\nERROR: The done signal was not LOW level",
                 "FPGA(ALTERA FLEX) initialize error(Init7146)"}},
        Failure{"StartReadStalls", Faults([](auto& f) { f.fpgaReadStalls = true; }),
                {"FLEXstart : DEBI read error.\n", "FPGA(ALTERA FLEX) initialize error(Init7146)"}},
        Failure{"CompleteReadStalls", Faults([](auto& f) { f.fpgaReadStallsAfterImage = true; }),
                {"FLEXcomplete : DEBI read error.\n", "FPGA(ALTERA FLEX) initialize error(Init7146)"}},
        Failure{"StatusStuckHigh", Faults([](auto& f) { f.fpgaStatusStuckHigh = true; }),
                {"FLEXstart Failed\nERROR: The status signal was not LOW level",
                 "FPGA(ALTERA FLEX) initialize error(Init7146)"}},
        Failure{"DoneNeverHigh", Faults([](auto& f) { f.fpgaDoneNeverHigh = true; }),
                {"FLEXcomplete : The DONE signal was not high level.\n",
                 "FPGA(ALTERA FLEX) initialize error(Init7146)"}},
        Failure{"DebiEcho", Faults([](auto& f) {
                    f.debiEchoWrongAt = 0x12;
                    f.debiEchoWrongValue = 0;
                }),
                {"DEBI I/O error(Init7146) Write:Read[0012:0000]"}},
        Failure{"DebiEchoHigh", Faults([](auto& f) {
                    f.debiEchoWrongAt = 0xFE;
                    f.debiEchoWrongValue = 0xABCD;
                }),
                {"DEBI I/O error(Init7146) Write:Read[00FE:ABCD]"}}),
    [](const auto& info) { return info.param.name; });

struct EepromCase {
    const char* name;
    boardsim::BoardFaults faults;
    bool shipped;  // the board's own image is used
};

class Eeprom : public LibraryTest, public ::testing::WithParamInterface<EepromCase>
{
protected:
    Eeprom() { ownedClock = true; }
};

// The word of bytes 59-62 comes from the board's EEPROM, or from the built-in image (zero there)
// when the EEPROM does not answer or lacks the signature; neither stops the bring-up.
TEST_P(Eeprom, GivesTheWordOfItsImageOrOfTheDefault)
{
    const EepromCase& c = GetParam();
    boardsim::BoardSettings settings;
    settings.faults = c.faults;
    settings.eeprom[59] = 0x12;
    settings.eeprom[60] = 0x34;
    settings.eeprom[61] = 0x56;
    settings.eeprom[62] = 0x78;
    WriteSetting("IrqTest", "0");
    Attach(settings);
    ASSERT_TRUE(VPOpen(0));
    EXPECT_TRUE(boxes.boxes().empty());
    SharedView shared;
    EXPECT_EQ(shared->eepromWord, c.shipped ? 0x12345678u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Images, Eeprom,
                         ::testing::Values(EepromCase{"Shipped", {}, true},
                                           EepromCase{"Blank", Faults([](auto& f) { f.eepromWithoutSignature = true; }),
                                                      false},
                                           EepromCase{"Missing", Faults([](auto& f) { f.eepromMissing = true; }),
                                                      false}),
                         [](const auto& info) { return info.param.name; });

struct InterruptCase {
    const char* name;
    boardsim::BoardFaults faults;
    uint64_t clockStep;  // layer milliseconds per board millisecond
    DWORD status;        // 0: the test passes
};

class InterruptTest : public LibraryTest, public ::testing::WithParamInterface<InterruptCase>
{
protected:
    InterruptTest() { ownedClock = true; }
};

// The first bring-up after the driver started runs a second of interrupts. A failure shows the
// bit's message, records the bit in "Status", and leaves no connection behind: the caller was
// told VPOpen failed and will not close it.
TEST_P(InterruptTest, JudgesTheInterruptsOfOneSecond)
{
    const InterruptCase& c = GetParam();
    boardsim::BoardSettings settings;
    settings.faults = c.faults;
    Attach(settings);
    ticker->SetClockStep(c.clockStep);
    BOOL opened = VPOpen(0);
    ticker->SetClockStep(1);
    if (!c.status) {
        EXPECT_TRUE(opened);
        EXPECT_TRUE(boxes.boxes().empty());
        EXPECT_EQ(ReadStatus(), -1);
        EXPECT_EQ(Word(0xC020), 1u);
        // A passing test takes back what a failed one of another process recorded, and only that.
        ASSERT_TRUE(VPClose());
        drivertest::WriteStatus(0x10000 | 0x20000 | 0x100);
        SetWord(0xC030, 0);  // as after a start of the kernel driver: the test runs again
        ticker->SetClockStep(c.clockStep);
        EXPECT_TRUE(VPOpen(0));
        ticker->SetClockStep(1);
        EXPECT_EQ(ReadStatus(), 0x100);
        return;
    }
    EXPECT_FALSE(opened);
    // The set-up's own waits may time out on a timer that runs this fast; the test's message is
    // the last one, and there is one of it.
    const std::vector<std::string> texts = BoxTexts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(std::count(texts.begin(), texts.end(), std::string(kvtx::StartupMessageText(c.status))), 1)
        << ::testing::PrintToString(texts);
    EXPECT_EQ(texts.back(), kvtx::StartupMessageText(c.status));
    EXPECT_EQ(boxes.boxes().back().style, UINT(MB_OK | MB_ICONSTOP));
    const size_t shownBefore = texts.size();
    EXPECT_EQ(ReadStatus(), int64_t(c.status));
    EXPECT_EQ(Word(0xC020), 0u);
    EXPECT_FALSE(board->State().tasks[0].running);
    {
        SharedView shared;
        EXPECT_EQ(shared->boardUp, 0u);
        EXPECT_EQ(shared->bringUpCount, 0u);
    }

    // The next load says it once and stays without board; the one after has the board again,
    // and the test runs again on it.
    Detach();
    LoadLibraryOnly();
    ASSERT_EQ(boxes.boxes().size(), shownBefore + 1);
    EXPECT_EQ(boxes.boxes().back().text, kvtx::StartupMessageText(c.status));
    EXPECT_EQ(GetRpsAddress(), nullptr);
    EXPECT_EQ(ReadStatus(), 0);
    Detach();
    LoadLibraryOnly();
    EXPECT_EQ(boxes.boxes().size(), shownBefore + 1);
    EXPECT_NE(GetRpsAddress(), nullptr);
    board->SetFaults({});
    EXPECT_TRUE(VPOpen(0));
    EXPECT_EQ(boxes.boxes().size(), shownBefore + 1) << "the interrupt test passed";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InterruptTest,
    ::testing::Values(InterruptCase{"OnePerFrame", {}, 1, 0},
                      InterruptCase{"None", Faults([](auto& f) { f.noInterrupts = true; }), 1, 0x10000},
                      InterruptCase{"TooFew", Faults([](auto& f) { f.interruptRateDenominator = 2; }), 1, 0x10000},
                      InterruptCase{"SecondTooShort", Faults([](auto& f) { f.interruptRateNumerator = 25; }), 1,
                                    0x20000},
                      InterruptCase{"SecondTooLong", {}, 2100, 0x20000}),
    [](const auto& info) { return info.param.name; });

TEST_F(Connect, SkipsTheInterruptTestWhenTheSettingSaysSo)
{
    boardsim::BoardSettings settings;
    settings.faults.noInterrupts = true;
    WriteSetting("IrqTest", "0");
    Attach(settings);
    EXPECT_TRUE(VPOpen(0));
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_EQ(ReadStatus(), -1);
}

TEST_F(Connect, RunsTheInterruptTestOnlyWhileTheFpgaWasUnconfigured)
{
    Attach();
    ASSERT_TRUE(VPOpen(0));
    ASSERT_TRUE(VPClose());
    board->SetFaults([] {
        boardsim::BoardFaults f;
        f.noInterrupts = true;
        return f;
    }());
    EXPECT_TRUE(VPOpen(0));
    EXPECT_TRUE(boxes.boxes().empty());
}

// KvtInitialize counts only an open that worked: otherwise every later call would report success
// without a connection.
TEST_F(Connect, KvtInitializeCountsOnlyAnOpenThatWorked)
{
    boardsim::BoardSettings settings;
    settings.faults.fpgaDoneNeverHigh = true;
    WriteSetting("IrqTest", "0");
    Attach(settings);
    EXPECT_FALSE(KvtInitialize());
    EXPECT_EQ(Word(0xC048), 0u);
    EXPECT_FALSE(KvtInitialize());

    board->SetFaults({});
    EXPECT_TRUE(KvtInitialize());
    EXPECT_TRUE(KvtInitialize());
    EXPECT_EQ(Word(0xC048), 2u);
    EXPECT_EQ(Word(0xC020), 1u);
    EXPECT_TRUE(KvtTerminate());
    EXPECT_EQ(Word(0xC020), 1u);
    EXPECT_TRUE(KvtTerminate());
    EXPECT_EQ(Word(0xC020), 0u);
    EXPECT_FALSE(board->State().tasks[0].running);
    EXPECT_FALSE(KvtTerminate());
    EXPECT_EQ(Word(0xC048), 0u);
}

// The configuration library's splash: created after the FPGA load, gone 1500 ms later through a
// timer of the thread that opened the board. The library is the real one of the program folder,
// which the board library finds by name; its splash is a top-most dialog window.
class Splash : public LibraryTest
{
protected:
    Splash() { ownedClock = true; }
protected:
    void TearDown() override { Detach(); }
    static HWND SplashWindow()
    {
        HWND w = FindWindowA(WC_DIALOG, nullptr);
        return w && IsWindowVisible(w) && (GetWindowLongA(w, GWL_EXSTYLE) & WS_EX_TOPMOST) ? w : nullptr;
    }
};

TEST_F(Splash, ShowsWhileTheFpgaLoadsAndGoesAfter1500Milliseconds)
{
    WriteSetting("IrqTest", "0");
    Attach();
    ASSERT_EQ(SplashWindow(), nullptr);
    DWORD start = timeGetTime();
    ASSERT_TRUE(VPOpen(1));
    HWND splash = SplashWindow();
    ASSERT_NE(splash, nullptr);
    EXPECT_NE(GetModuleHandleA("boardset.dll"), nullptr);
    // The timer takes it down, not before its time.
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(splash); }, 5000));
    EXPECT_GE(timeGetTime() - start, 1500u);
    EXPECT_EQ(SplashWindow(), nullptr);
}

// A program that unloads the library before the timer came (no messages were run here) takes
// the splash down with it, before the configuration library goes.
TEST_F(Splash, GoesWhenTheLibraryUnloadsBeforeItsTime)
{
    WriteSetting("IrqTest", "0");
    Attach();
    ASSERT_TRUE(VPOpen(1));
    HWND splash = SplashWindow();
    ASSERT_NE(splash, nullptr);
    Detach();
    EXPECT_FALSE(IsWindow(splash));
    EXPECT_EQ(SplashWindow(), nullptr);
}

TEST_F(Splash, IsLeftOutWithoutTheFlag)
{
    WriteSetting("IrqTest", "0");
    Attach();
    EXPECT_TRUE(VPOpen(0));
    EXPECT_EQ(SplashWindow(), nullptr);
    ASSERT_TRUE(VPClose());
    WriteSetting("AlwaysLoadFlex", "1");
    EXPECT_TRUE(VPOpen(0));
    EXPECT_EQ(board->State().fpga.configurations, 2u);
    EXPECT_EQ(SplashWindow(), nullptr);
}

}  // namespace
