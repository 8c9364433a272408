// The deck remote plug-ins loaded by their Windows names, driving the simulated RS-422 deck.
#include <deckremote.h>

#include <dvworld/deck422.h>

#include <testroot.h>

#include <win32/libloaderapi.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace dvworld;

namespace {

// Runs the deck remote plug-ins against a simulated deck on COM2: and checks both what the calls
// return and what the deck did. Plugin loads a library and looks up its entries, MakeDeck() starts
// the deck, and Open() gives the handle that the later calls need. The deck is up before a port is
// opened, because Setup already sends its greeting then. Tape movement is driven by Tick(), so the
// tests count frames instead of waiting.
struct Plugin
{
    HMODULE module = nullptr;
    DECKREMOTESETUPPROC setup = nullptr;
    DECKREMOTETERMINATEPROC terminate = nullptr;
    DECKREMOTETRANSPORTCOMMANDPROC command = nullptr;
    DECKREMOTETRANSPORTSTATUSPROC status = nullptr;
    DECKREMOTEGETTIMECODEPROC timecode = nullptr;
    DECKREMOTEGETUSERBITPROC userBits = nullptr;

    explicit Plugin(const char* name)
    {
        module = LoadLibraryA(name);
        // Without a module every entry stays null, so a test that may meet this checks module and
        // the entries before it calls them.
        if (!module)
            return;
        setup = reinterpret_cast<DECKREMOTESETUPPROC>(GetProcAddress(module, "Setup"));
        terminate = reinterpret_cast<DECKREMOTETERMINATEPROC>(GetProcAddress(module, "Terminate"));
        command = reinterpret_cast<DECKREMOTETRANSPORTCOMMANDPROC>(GetProcAddress(module, "TransportCommand"));
        status = reinterpret_cast<DECKREMOTETRANSPORTSTATUSPROC>(GetProcAddress(module, "TransportStatus"));
        timecode = reinterpret_cast<DECKREMOTEGETTIMECODEPROC>(GetProcAddress(module, "GetTimecode"));
        userBits = reinterpret_cast<DECKREMOTEGETUSERBITPROC>(GetProcAddress(module, "GetUserBit"));
    }
    ~Plugin()
    {
        // The entry pointers lead into the library and must not be called after this.
        if (module)
            FreeLibrary(module);
    }
    DWORD Open(const char* port)
    {
        // Zeroed first, so the plug-in name is an empty string. The call goes straight through
        // setup, which must have been found.
        REMOTESETUPBLOCK block{};
        std::snprintf(block.port, sizeof block.port, "%s", port);
        return setup(&block);
    }
};

class DeckRemote : public win32test::MachineRootTest
{
protected:
    // The deck is on COM2: whatever port a test later opens. Its tape starts at 10:00:00:00 in
    // PAL, which gives the 25 frames a second that the timecode checks count with.
    std::unique_ptr<Deck422> MakeDeck(Deck422Fault fault = Deck422Fault::None,
                                      deck422::Protocol protocol = deck422::Protocol::Deckio,
                                      Transport transport = Transport::Stop)
    {
        Deck422Settings s;
        s.transport = transport;
        s.connected = true;
        s.port = "COM2:";
        s.protocol = protocol;
        s.standard = Standard::Pal;
        s.start = {10, 0, 0, 0};
        s.userBits = 0x12345678;
        s.fault = fault;
        auto deck = std::make_unique<Deck422>(s, root.path());
        EXPECT_TRUE(deck->Serving());
        return deck;
    }
};

struct PluginCase
{
    const char* file;
    deck422::Protocol protocol;
    bool ctl;
};

class EveryPlugin : public DeckRemote, public ::testing::WithParamInterface<PluginCase>
{
};

TEST_P(EveryPlugin, ExportsItsEntriesAndTalksToADeckOfItsProtocol)
{
    const PluginCase& c = GetParam();
    Plugin plugin(c.file);
    ASSERT_TRUE(plugin.module);
    ASSERT_TRUE(plugin.setup && plugin.terminate && plugin.command && plugin.status && plugin.timecode && plugin.userBits);
    EXPECT_TRUE(GetProcAddress(plugin.module, "DeckCommand"));
    // Just the plug-ins built with DECKREMOTE_CTL export this entry, so its absence is checked as
    // well as its presence.
    EXPECT_EQ(GetProcAddress(plugin.module, "GetCTLTime") != nullptr, c.ctl);

    auto deck = MakeDeck(Deck422Fault::None, c.protocol);
    const DWORD handle = plugin.Open("COM2:");
    ASSERT_NE(handle, 0u);
    DWORD status = 0, tc = 0, bits = 0;
    ASSERT_EQ(plugin.status(handle, &status), 1u);
    EXPECT_EQ(status & 0xFF, uint32_t(Transport::Stop));
    EXPECT_TRUE(status & deck422::kStatusTape);
    ASSERT_EQ(plugin.timecode(handle, &tc), 1u);
    // BCD with hours in the top byte: 10:00:00:00 reads as 0x10000000.
    EXPECT_EQ(tc, 0x10000000u);
    ASSERT_EQ(plugin.userBits(handle, &bits), 1u);
    EXPECT_EQ(bits, 0x12345678u);

    // Play: the tape threads, then the timecode runs with the board's frames.
    ASSERT_EQ(plugin.command(handle, 4), 1u);
    // 12 ticks thread the tape and 25 more are one PAL second, so the timecode goes from
    // 10:00:00:00 to 10:00:01:00, which is 0x10000100.
    for (int i = 0; i < 12 + 25; ++i)
        deck->Tick();
    plugin.status(handle, &status);
    EXPECT_EQ(status & 0xFF, uint32_t(Transport::Play));
    EXPECT_TRUE(status & deck422::kStatusLocked);
    plugin.timecode(handle, &tc);
    EXPECT_EQ(tc, 0x10000100u) << std::hex << tc;
    plugin.terminate(handle);
}

// The test name is the file name's first 8 characters, such as DK422MII, because a dot is not
// allowed in a GoogleTest name.
INSTANTIATE_TEST_SUITE_P(Plugins, EveryPlugin,
                         ::testing::Values(PluginCase{"DECKIO_2.DLL", deck422::Protocol::Deckio, true},
                                           PluginCase{"DK422MII.DLL", deck422::Protocol::Mii, true},
                                           PluginCase{"DK422AJD.DLL", deck422::Protocol::Ajd, false}),
                         [](const auto& info) { return std::string(info.param.file).substr(0, 8); });

struct CodeCase
{
    DWORD code;
    Transport state;
};

TEST_F(DeckRemote, CommandCodesOfEverySetReachTheDeckAsTheirTransportState)
{
    // The rows take codes from each of the three ranges, 0-14, 65-91 and 129-151. Several codes
    // share a state: 4, 70 and 135 all mean Play. The last row sets the top bit, which DeckOrder
    // masks off, so 0x80000087 is handled as 135.
    const CodeCase cases[] = {
        {2, Transport::Stop},      {3, Transport::Record},      {4, Transport::Play},          {5, Transport::Pause},
        {6, Transport::FastForward}, {7, Transport::Rewind},    {10, Transport::Slow5},        {14, Transport::X20},
        {66, Transport::Stop},     {70, Transport::Play},       {83, Transport::ReverseX20},   {87, Transport::Slow10},
        {130, Transport::Stop},    {134, Transport::RecordPause}, {137, Transport::Review},    {142, Transport::ReversePause},
        {151, Transport::ReverseX20}, {0x80000000u | 135, Transport::Play},
    };
    auto deck = MakeDeck();
    Plugin plugin("DECKIO_2.DLL");
    // The lower-case name has to reach the same deck as "COM2:".
    const DWORD handle = plugin.Open("com2:");
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(c.code);
        // Stopping first keeps the state left by the previous row from passing for the result of
        // this one.
        ASSERT_EQ(plugin.command(handle, 2), 1u);
        EXPECT_EQ(plugin.command(handle, c.code), 1u);
        EXPECT_EQ(deck->State().transport, c.state);
    }
    // A code without a meaning is not sent.
    const uint64_t commands = deck->State().commands;
    // DeckOrder has no case for 1000, so TransportCommand returns 0 before it touches the port,
    // and the deck's command count stays as it was.
    EXPECT_EQ(plugin.command(handle, 1000), 0u);
    EXPECT_EQ(deck->State().commands, commands);
}

// Code 8 steps forward and code 9 steps back, starting from a paused tape. Two steps forward and
// one back leave the position at from + 1, and the deck still reports the last step's state. The
// tick after each command lets the deck carry out that step before the next one arrives.
TEST_F(DeckRemote, FrameStepsMoveTheTapeOneFrame)
{
    auto deck = MakeDeck(Deck422Fault::None, deck422::Protocol::Ajd, Transport::Pause);
    Plugin plugin("DK422AJD.DLL");
    const DWORD handle = plugin.Open("COM2:");
    const int64_t from = deck->State().position;
    plugin.command(handle, 8);
    deck->Tick();
    plugin.command(handle, 8);
    deck->Tick();
    plugin.command(handle, 9);
    deck->Tick();
    EXPECT_EQ(deck->State().position, from + 1);
    EXPECT_EQ(deck->State().transport, Transport::ReverseFrame);
}

struct FaultCase
{
    const char* name;
    const char* port;           // what the setup block names
    Deck422Fault fault;
    deck422::Protocol protocol; // what the deck on COM2: speaks
    bool setup;                 // Setup gives a handle
    bool status, timecode;      // the calls get their answers
};

class Faults : public DeckRemote, public ::testing::WithParamInterface<FaultCase>
{
};

// Setup ignores the answer to its greeting, so a silent line still gives a handle and the trouble
// shows only in the later calls. Only a setup block without a usable port name gives 0, and then
// there is nothing more to ask.
TEST_P(Faults, PluginReportsWhatTheLineGives)
{
    const FaultCase& c = GetParam();
    auto deck = MakeDeck(c.fault, c.protocol);
    Plugin plugin("DECKIO_2.DLL");
    const DWORD handle = plugin.Open(c.port);
    ASSERT_EQ(handle != 0, c.setup);
    if (!handle)
        return;
    // A marker value that shows whether a call wrote to its output; Ask stores a value only after
    // a good answer.
    DWORD status = 0xDEAD, tc = 0xDEAD;
    EXPECT_EQ(plugin.status(handle, &status) != 0, c.status);
    EXPECT_EQ(plugin.timecode(handle, &tc) != 0, c.timecode);
    if (!c.status) {
        EXPECT_EQ(status, 0xDEADu) << "untouched";
    }
    plugin.terminate(handle);
}

// StatusFailure still expects a timecode, since a refused status must not spoil the next call.
// OtherProtocol and NoDeckOnPort look the same to the caller: a handle, then no answers.
INSTANTIATE_TEST_SUITE_P(
    Lines, Faults,
    ::testing::Values(FaultCase{"Answers", "COM2:", Deck422Fault::None, deck422::Protocol::Deckio, true, true, true},
                      FaultCase{"NoAnswer", "COM2:", Deck422Fault::NoAnswer, deck422::Protocol::Deckio, true, false, false},
                      FaultCase{"StatusFailure", "COM2:", Deck422Fault::Status, deck422::Protocol::Deckio, true, false, true},
                      FaultCase{"OtherProtocol", "COM2:", Deck422Fault::None, deck422::Protocol::Mii, true, false, false},
                      FaultCase{"NoDeckOnPort", "COM3:", Deck422Fault::None, deck422::Protocol::Deckio, true, false, false},
                      FaultCase{"NullPort", "NULL", Deck422Fault::None, deck422::Protocol::Deckio, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
