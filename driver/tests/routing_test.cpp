// The route switch: what each switch sends to the video decoder and encoder, writes into the
// board registers and the control words, read back from the simulated board; the DV connector
// select bits, the analog picture settings and the copy-status marking.
#include "avtest.h"

#include <map>

namespace {

using avtest::AvTest;
using avtest::ConverterCommands;
using drivertest::WriteSetting;
using Strings = std::vector<std::string>;

constexpr uint32_t kNone = 0xFFFFFFFF;

// Picture settings of the two NTSC inputs from the default settings.
Strings Picture(uint32_t input)
{
    return {input ? "48:02=DD" : "48:02=D8", "48:06=F0", "48:07=30", input ? "48:09=82" : "48:09=12",
            "48:0A=95", "48:0B=48", "48:0C=40", "48:0D=00"};
}

Strings Concat(Strings a, const Strings& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const Strings kToAnalog = {"54:0D=46", "48:08=68", "48:10=C9", "48:11=0C"};
const Strings kToDigital = {"48:08=6C", "48:10=18", "48:11=00", "54:0D=40"};

// What a switch to a route gives with the default settings on an NTSC board of revision 0x201.
struct Target {
    uint32_t route;
    Strings fromOtherClass;    // I2C messages when coming from another kind of route
    Strings fromSameClass;     // ... from the other route of the same kind
    uint16_t controlSet;       // bits of board register 0x1004 set after it kept 0x8F3A
    uint32_t select;           // board register 0x1008, kNone when the switch leaves it
    uint32_t copyStatus;       // control byte 0xC079, kNone when left
    uint32_t mute;             // interrupts of the timed mute
    std::vector<uint32_t> converter;
    uint32_t dvSelect;         // bits 2-3 of 0x100A, kNone when left
};

const Target kTargets[] = {
    {0, Concat(kToAnalog, Picture(0)), Picture(0), 0x0000, 0x400, 0x69, 10, {0x800, 0x400}, kNone},
    {1, Concat(kToAnalog, Picture(1)), Picture(1), 0x0000, 0x400, 0x69, 10, {0x800, 0x400}, kNone},
    {16, kToDigital, {}, 0x0005, 0x771, 0xD1, 120, {2064, 0x400}, 0},
    {17, kToDigital, {}, 0x0005, 0x771, 0xD1, 120, {2064, 0x400}, 4},
    {18, kToDigital, {}, 0x0005, 0x771, 0xD1, 120, {2064, 0x400}, 8},
    {32, kToDigital, {}, 0x0045, 0x771, 0xD1, 30, {2064, 0x400}, kNone},
    {48, kToDigital, {}, 0x3080, kNone, kNone, 30, {0x800, 0}, kNone},
    {49, kToDigital, {}, 0x2045, kNone, kNone, 30, {0x800, 0}, kNone},
};

bool SameClass(uint32_t a, uint32_t b)
{
    return (a <= 1 && b <= 1) || (a >= 16 && a <= 18 && b >= 16 && b <= 18);
}

class Routing : public AvTest
{
protected:
    Routing() { ownedClock = true; }
    // Lets the running program forward the kept copies to the board (a frame or two).
    void Settle()
    {
        const uint32_t before = KvtGetInterruptCounter();
        ASSERT_TRUE(PumpUntil([&] { return KvtGetInterruptCounter() >= before + 2; }, 2000));
    }
    // A board register as the board holds it once the running program has forwarded the kept
    // copies: within a frame the program's serial writes pass through bits 8-10 of 0x100A, so
    // a look at any moment may fall between them. The clock moves at most a millisecond between
    // two looks of the test's thread, so no moment of a frame goes unseen; at most two seconds.
    uint16_t SettledBoardRegister(uint16_t address, uint16_t expected)
    {
        PumpUntil([&] { return BoardRegister(address) == expected; }, 2000);
        return BoardRegister(address);
    }
};

TEST_F(Routing, EverySwitchFromEachRouteToEachOtherGivesItsMessagesRegistersAndWords)
{
    Open();
    for (const Target& from : kTargets) {
        for (const Target& to : kTargets) {
            if (from.route == to.route)
                continue;
            SCOPED_TRACE(testing::Message() << "from " << from.route << " to " << to.route);
            ASSERT_TRUE(KvtSetInputChannel(from.route));
            Settle();
            TakeI2c();
            registers->Take();
            SetWord(0xC0B0, 0);
            SetWord(0xC0B4, 0);
            const uint32_t control = Word(0xC0A0);
            const uint32_t serial = Word(0xC0A4);
            const uint16_t select = BoardRegister(0x1008);
            const uint8_t status = Byte(0xC079);
            const uint32_t channel = Word(0xC038);

            ASSERT_TRUE(KvtSetInputChannel(to.route));
            Settle();

            const bool same = SameClass(from.route, to.route);
            EXPECT_EQ(TakeI2c(), same ? to.fromSameClass : to.fromOtherClass);
            EXPECT_EQ(Word(0xC03C), to.route);
            EXPECT_EQ(Word(0xC038), to.route <= 18 ? to.route : channel);
            EXPECT_EQ(Word(0xC0B4), to.mute);
            EXPECT_EQ(ConverterCommands(registers->Take()), to.converter);
            const uint16_t expectedControl = same ? control : (control & 0x8F3A) | to.controlSet;
            EXPECT_EQ(SettledBoardRegister(0x1004, expectedControl), expectedControl);
            const uint16_t expectedSelect = uint16_t(to.select == kNone ? select : to.select);
            EXPECT_EQ(SettledBoardRegister(0x1008, expectedSelect), expectedSelect);
            EXPECT_EQ(Byte(0xC079), to.copyStatus == kNone ? status : to.copyStatus);

            uint16_t expectedSerial = serial & ~0x2000;  // the mute takes the audio off at once
            if (to.route <= 1)
                expectedSerial = (expectedSerial & ~0x1001) | (to.route ? 0x1001 : 0);
            if (to.dvSelect != kNone)
                expectedSerial = (expectedSerial & ~0xC) | to.dvSelect;
            EXPECT_EQ(SettledBoardRegister(0x100A, expectedSerial), expectedSerial);
        }
    }
}

TEST_F(Routing, TheSameRouteAgainLeavesTheBoardAlone)
{
    Open();
    ASSERT_TRUE(KvtSetInputChannel(16));
    Settle();
    // The idle program writes the serial and the kept registers every frame: the board is held
    // while the second switch runs, so that only what the library does reaches the record.
    ticker->Pause();
    TakeI2c();
    TakeLog();
    registers->Take();
    EXPECT_TRUE(KvtSetInputChannel(16));
    EXPECT_TRUE(TakeI2c().empty());
    EXPECT_TRUE(registers->Take().empty());
    EXPECT_TRUE(TakeLog().empty()) << "the idle program ran on";
    ticker->Resume();
}

// A route outside the table stops and restarts the program, writes the select bits and leaves
// the route word as it was.
TEST_F(Routing, AnUnknownRouteOnlyRestartsTheProgramAndWritesTheSelectBits)
{
    Open();
    ASSERT_TRUE(KvtSetInputChannel(17));
    TakeI2c();
    TakeLog();
    EXPECT_TRUE(KvtSetInputChannel(5));
    EXPECT_EQ(Word(0xC03C), 17u);
    EXPECT_EQ(Word(0xC038), 17u);
    EXPECT_TRUE(TakeI2c().empty());
    const Strings log = TakeLog();
    auto logged = [&](const std::string& part) {
        for (const std::string& line : log)
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    };
    EXPECT_TRUE(logged("RPS task 0 stopped"));
    EXPECT_TRUE(logged("RPS task 0 started"));
    EXPECT_EQ(Word(0xC024), board->CommonBufferPhysical());
    EXPECT_EQ(Word(0xC0A4) & 0xC, 4u);
}

struct DvSelectCase {
    uint32_t box, swap, route, select, connected;
};

// The select bits of each DV route by input box and connector swap, and the DV input that
// KvtGetConnectedDV reads back from them.
TEST_F(Routing, DvSelectBitsFollowTheInputBoxAndTheConnectorSwap)
{
    const DvSelectCase cases[] = {
        {0, 0, 16, 0, 16}, {0, 0, 17, 4, 17}, {0, 0, 18, 8, 18},
        {1, 0, 16, 8, 16}, {1, 0, 17, 12, 17}, {1, 0, 18, 0, 18},
        {0, 1, 16, 8, 18}, {0, 1, 17, 4, 17}, {0, 1, 18, 0, 16},
        {1, 1, 16, 0, 18}, {1, 1, 17, 12, 17}, {1, 1, 18, 8, 16},
        {0, 2, 16, 0, 16}, {0, 2, 17, 8, 18}, {0, 2, 18, 4, 17},
        {1, 2, 16, 8, 16}, {1, 2, 17, 0, 18}, {1, 2, 18, 12, 17},
    };
    Open();
    drivertest::SharedView shared;
    for (const DvSelectCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "box " << c.box << " swap " << c.swap << " route " << c.route);
        shared->boxConnect = c.box;
        shared->swapDvConn = c.swap;
        ASSERT_TRUE(KvtSetInputChannel(0));
        ASSERT_TRUE(KvtSetConnectedDV(c.route)) << "outside a DV route only the bits change";
        EXPECT_EQ(Word(0xC03C), 0u);
        EXPECT_EQ(shared->dvSelect, c.select);
        EXPECT_EQ(Word(0xC0A4) & 0xC, c.select);
        EXPECT_EQ(KvtGetConnectedDV(), c.connected);
    }
    EXPECT_FALSE(KvtSetConnectedDV(32));
    shared->dvSelect = 2;
    EXPECT_EQ(KvtGetConnectedDV(), 255u);
}

TEST_F(Routing, ConnectingADvInputOnADvRouteSwitchesToIt)
{
    Open();
    ASSERT_TRUE(KvtSetInputChannel(16));
    ASSERT_TRUE(KvtSetConnectedDV(18));
    EXPECT_EQ(Word(0xC03C), 18u);
    EXPECT_EQ(KvtGetConnectedDV(), 18u);
}

TEST_F(Routing, PictureSettingsAreRefusedOutsideTheirRangesAndReachTheDecoderOnTheirInput)
{
    Open();
    EXPECT_EQ(KvtGetInputQuality(0, 1), 91u) << "347 kept in a byte";
    EXPECT_FALSE(KvtSetInputQuality(0, 1, 200));
    EXPECT_FALSE(KvtSetInputQuality(0, 2, 4));
    EXPECT_FALSE(KvtSetInputQuality(2, 3, 100));
    EXPECT_FALSE(KvtSetInputQuality(0, 8, 1));
    EXPECT_EQ(KvtGetInputQuality(0, 8), 0xFFFFu);
    EXPECT_EQ(KvtGetInputQuality(2, 1), 0u);

    ASSERT_TRUE(KvtSetInputChannel(0));
    TakeI2c();
    // On the input in use the whole record goes to the decoder again.
    ASSERT_TRUE(KvtSetInputQuality(0, 4, 10));
    EXPECT_EQ(TakeI2c(), (Strings{"48:02=D8", "48:06=F0", "48:07=30", "48:09=12", "48:0A=95", "48:0B=8A",
                                  "48:0C=40", "48:0D=00"}));
    EXPECT_EQ(KvtGetInputQuality(0, 4), 10u);
    EXPECT_EQ(board->State().decoder[0x0B], 0x8A);
    // The other input's settings are kept for its next selection.
    ASSERT_TRUE(KvtSetInputQuality(1, 1, 150));
    EXPECT_TRUE(TakeI2c().empty());
    EXPECT_EQ(KvtGetInputQuality(1, 1), 150u);

    // The setup level on NTSC brings its brightness and contrast with it.
    ASSERT_TRUE(KvtSetInputQuality(1, 7, 1));
    EXPECT_EQ(KvtGetInputQuality(1, 3), 140u);
    EXPECT_EQ(KvtGetInputQuality(1, 4), 208u);
    EXPECT_EQ(KvtGetInputQuality(1, 131), 140u);
    EXPECT_EQ(KvtGetInputQuality(1, 132), 208u);
    ASSERT_TRUE(KvtSetInputQuality(1, 7, 0));
    EXPECT_EQ(KvtGetInputQuality(1, 3), 149u);
    EXPECT_EQ(KvtGetInputQuality(1, 4), 200u);
}

TEST_F(Routing, TheSetupLevelIsIgnoredOnPal)
{
    WriteSetting("PAL.VIN1.Brightness", "100");
    Open({.pal = true});
    EXPECT_TRUE(KvtSetInputQuality(0, 7, 1));
    EXPECT_EQ(KvtGetInputQuality(0, 7), 0u);
    EXPECT_EQ(KvtGetInputQuality(0, 3), 100u);
    EXPECT_EQ(KvtGetInputQuality(0, 131), 128u);
}

struct MarkCase {
    uint32_t route;    // the route switched to
    uint32_t mapping;  // audio mapping of input 1 (for route 0)
    uint32_t copyright;
    uint32_t rate;     // OutputSMP (OutputPbSMP for route 32)
    uint8_t flags;     // 0xC078
    uint8_t status;    // 0xC079
    uint16_t select;   // board register 0x1008
};

TEST_F(Routing, CopyStatusMarkingFollowsTheSourceTheCopyrightAndTheOutputRate)
{
    const MarkCase cases[] = {
        {16, 0x80, 0, 0, 0x00, 0xD1, 0x771}, {16, 0x80, 1, 2, 0x00, 0x61, 0x771},
        {17, 0x80, 2, 0, 0x20, 0xD1, 0x771}, {18, 0x80, 3, 0, 0x00, 0xD0, 0x771},
        {32, 0x80, 1, 3, 0x00, 0x61, 0x771},
        {0, 0x80, 0, 0, 0x00, 0x69, 0x400},  {0, 0x81, 1, 0, 0x00, 0x61, 0x400},
        {0, 0x80, 2, 1, 0x20, 0x61, 0x730},  {0, 0x81, 3, 2, 0x00, 0x68, 0x730},
        {0, 0x90, 0, 0, 0x00, 0x59, 0x4B7},  {0, 0xA0, 1, 0, 0x00, 0x61, 0x4B7},
        {0, 0x90, 2, 0, 0x20, 0x59, 0x4B7},  {0, 0xA0, 3, 0, 0x00, 0x58, 0x4B7},
        {0, 0x90, 2, 3, 0x00, 0xFF, 0x4A7},
    };
    Open();
    drivertest::SharedView shared;
    for (const MarkCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "route " << c.route << " mapping " << c.mapping << " copyright "
                                        << c.copyright << " rate " << c.rate);
        ASSERT_TRUE(KvtSetInputChannel(48));
        shared->copyright = static_cast<uint16_t>(c.copyright);
        shared->outputSmp = static_cast<uint16_t>(c.route == 32 ? 0 : c.rate);
        shared->outputPbSmp = static_cast<uint16_t>(c.route == 32 ? c.rate : 0);
        ASSERT_TRUE(KvtSetAudioMapping(0, c.mapping));
        SetWord(0xC078, 0xFFFFFFFF);
        ASSERT_TRUE(KvtSetInputChannel(c.route));
        EXPECT_EQ(Byte(0xC078), c.flags);
        EXPECT_EQ(Byte(0xC079), c.status);
        EXPECT_EQ(Byte(0xC07A), 0);
        EXPECT_EQ(Byte(0xC07B), 0);
        EXPECT_EQ(Word(0xC07C), c.rate);
        EXPECT_EQ(BoardRegister(0x1008), c.select);
        if (c.route == 0) {
            // The analog pairs switch with bit 12, the digital input with bit 14.
            const uint32_t serial = Word(0xC0A4);
            if (c.mapping < 0x90)
                EXPECT_EQ((serial & 0x1000) != 0, c.mapping == 0x81);
            else
                EXPECT_EQ((serial & 0x4000) != 0, c.mapping == 0xA0);
        }
    }
}

TEST_F(Routing, ANewAudioMappingOfTheInputInUseIsMarkedAtOnce)
{
    Open();
    ASSERT_TRUE(KvtSetInputChannel(1));
    EXPECT_EQ(KvtGetAudioMapping(1), 0x81u);
    ASSERT_TRUE(KvtSetAudioMapping(1, 0xA0));
    EXPECT_EQ(KvtGetAudioMapping(1), 0xA0u);
    EXPECT_EQ(BoardRegister(0x1008), 0x4B7);
    EXPECT_EQ(Byte(0xC079), 0x59);
    // The other input only keeps it.
    ASSERT_TRUE(KvtSetAudioMapping(0, 0x90));
    EXPECT_EQ(Byte(0xC079), 0x59);
    EXPECT_FALSE(KvtSetAudioMapping(2, 0x80));
    EXPECT_EQ(KvtGetAudioMapping(2), 255u);
}

TEST_F(Routing, ABoardOfTheFirstRevisionHasNoConverterAndMarksWithoutIt)
{
    WriteSetting("AnalogUseSRC", "1");
    Open({.revision = 0x101});
    ASSERT_TRUE(KvtSetInputChannel(16));
    EXPECT_TRUE(ConverterCommands(registers->Take()).empty());
    EXPECT_EQ(BoardRegister(0x1008), 0x771);
}

TEST_F(Routing, TheConverterUsesTheSampleRateConverterWhenTheSettingsSaySo)
{
    WriteSetting("AnalogUseSRC", "1");
    WriteSetting("SRCRecalcRate", "0");
    Open();
    registers->Take();
    ASSERT_TRUE(KvtSetInputChannel(17));
    EXPECT_EQ(ConverterCommands(registers->Take()), (std::vector<uint32_t>{2048, 0x400}));
    EXPECT_EQ(BoardRegister(0x1008), 0x773);
}

// A program that does not acknowledge the stop: the switch says so (or pauses ErrorPause seconds in
// place of the message) and goes on to the new route with its own program running.
TEST_F(Routing, AProgramDeafToTheStopGivesTheTimeOutAndTheSwitchGoesOn)
{
    for (const char* pause : {"0", "2"}) {
        SCOPED_TRACE(pause);
        WriteSetting("ErrorPause", pause);
        Open();
        ASSERT_TRUE(KvtSetInputChannel(0));
        RunDeafProgram();
        const size_t shown = boxes.boxes().size();
        const DWORD before = timeGetTime();
        EXPECT_TRUE(KvtSetInputChannel(16));
        EXPECT_EQ(KvtGetInputChannel(), 16u);
        EXPECT_EQ(Word(0xC03C), 16u);
        const std::vector<std::string> texts = BoxTexts();
        const std::vector<std::string> added(texts.begin() + shown, texts.end());
        if (std::string(pause) == "0") {
            EXPECT_EQ(added, (std::vector<std::string>{"SetInputChannel - Time out."}));
        } else {
            EXPECT_TRUE(added.empty());
            EXPECT_GE(timeGetTime() - before, 1000u + 2000u) << "the stop's second and the pause";
        }
        const uint32_t until = KvtGetInterruptCounter() + 3;
        EXPECT_TRUE(PumpUntil([&] { return KvtGetInterruptCounter() >= until; }, 10000))
            << "the new route's program raises its interrupts";
        TearDown();
        Detach();
    }
}

}  // namespace
