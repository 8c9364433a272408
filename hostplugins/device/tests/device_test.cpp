// X-Tavik through the host's device record over the test's board, driving the deck on DV1: the
// resources, the counted open and its words, features, status, new modes and shuttle as the
// deck takes them, goto and locate to frames of the tape, and a deck that goes away.
#include <premiere/devctl.h>
#include <premiere/host.h>
#include <premiere/recording.h>

#include "AVIThread.h"
#include "avi_fixture.h"
#include "avworldtest.h"

#include <SharedStateBlock.h>
#include <dvworld/dvdevice.h>
#include <dvworld/tape.h>
#include <dvworld/timecode.h>
#include <kvtx32_dvstatus.h>
#include <softcodec/dvframe.h>
#include <win32test/clock.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

using premiere::DeviceSession;
using premiere::FourCC;

class DeckControl : public avtest::AvWorldTest {
protected:
    DeckControl() { ownedClock = true; }

    void SetUp() override { InitializeCriticalSection(&MediaStopLock); }
    void TearDown() override
    {
        record.reset();
        if (session)
            session->Call(premiere::dsClose);
        session.reset();
        premiere::UnloadPlugins(plugins);
        AvWorldTest::TearDown();
        DeleteCriticalSection(&MediaStopLock);
    }

    // The deck on DV1 as the settings say (playing a one-hour generated tape by default); the
    // module loaded and opened.
    void Start(bool pal = true)
    {
        std::filesystem::create_directories(root.driveC() + "/Windows");
        OpenWorld(pal);
        ASSERT_TRUE(KvtSetInputChannel(16));
        plugins = premiere::LoadPlugins(premiere::DefaultPluginFolder());
        module = premiere::FindPlugin(plugins, FourCC("DevC"));
        ASSERT_TRUE(module);
        session = std::make_unique<DeviceSession>(DeviceSession::FindEntry(module));
        session->Record().hostValue = 77;
        ASSERT_EQ(session->Call(premiere::dsInit), 0);
        EXPECT_EQ(session->Record().hostValue, 0);
    }
    SharedStateBlock* Shared() const { return sharedstate::Block(KvtGetCommonMem()); }
    BYTE Transport() const { return static_cast<const BYTE*>(GetDvmillAddress())[dvstatus::kTransport]; }
    int64_t TapeFrame() const
    {
        const auto tc = world->Device(1)->CurrentTimecode();
        return tc ? dvworld::FrameOfTimecode(*tc, standard) : -1;
    }
    // Waits on the board's clock until the condition holds (at most the deck minutes given).
    template <class Pred>
    bool WaitFor(Pred pred, int minutes = 5)
    {
        const DWORD start = GetTickCount();
        while (!pred()) {
            if (GetTickCount() - start > DWORD(minutes) * 60000)
                return false;
            Sleep(5);
        }
        return true;
    }
    int16_t Status()
    {
        return static_cast<int16_t>(session->Execute(premiere::cmdStatus));
    }
    int32_t Frames(const char* timecode) const
    {
        return premiere::ParseTimecodeFrames(timecode, standard == dvworld::Standard::Pal, false);
    }

    // Waits until a goto the module runs has ended, following it by status as a host does.
    bool GotoEnds(int minutes)
    {
        return WaitFor([&] { Status(); return session->Record().mode == premiere::modeGoto; }, 1) &&
               WaitFor([&] { Status(); return session->Record().mode != premiere::modeGoto; }, minutes);
    }
    void Unplug()
    {
        dvworld::WorldSettings unplugged = worldSettings;
        unplugged.dv[0].device = dvworld::DeviceKind::None;
        world->Apply(unplugged);
    }

    std::vector<premiere::PluginModule> plugins;
    HMODULE module = nullptr;
    std::unique_ptr<DeviceSession> session;
    std::unique_ptr<premiere::Host> host;
    std::unique_ptr<premiere::RecordSession> record;
};

TEST_F(DeckControl, TheModuleNamesItselfToTheHost)
{
    plugins = premiere::LoadPlugins(premiere::DefaultPluginFolder());
    HMODULE m = premiere::FindPlugin(plugins, FourCC("DevC"));
    ASSERT_TRUE(m);
    const std::vector<premiere::PiplProperty> pipl = premiere::ReadPipl(m);
    auto text = [&](uint32_t key) {
        for (const premiere::PiplProperty& p : pipl)
            if (p.key == key && !p.data.empty())
                return std::string(p.data.begin() + 1, p.data.begin() + 1 + p.data[0]);
        return std::string();
    };
    auto bytes = [&](uint32_t key) {
        for (const premiere::PiplProperty& p : pipl)
            if (p.key == key)
                return p.data;
        return std::vector<uint8_t>();
    };
    EXPECT_EQ(text(FourCC("name")), "Tavik Device Control");
    EXPECT_EQ(text(FourCC("eMNA")), "SDK Device Control");
    EXPECT_EQ(bytes(FourCC("ePVR")), (std::vector<uint8_t>{2, 0, 1, 0}));
    EXPECT_EQ(bytes(FourCC("eSVR")), (std::vector<uint8_t>{3, 0, 0, 0}));
    EXPECT_EQ(bytes(FourCC("eVER")), (std::vector<uint8_t>{0, 0, 0x30, 0}));
    EXPECT_TRUE(FindResourceA(m, MAKEINTRESOURCEA(1000), "CLSS"));
    ASSERT_TRUE(DeviceSession::FindEntry(m));
    // A null handle, or a handle to no record, is answered 0.
    EXPECT_EQ(DeviceSession::FindEntry(m)(premiere::dsExecute, nullptr), 0);
    premiere::DeviceRecord* none = nullptr;
    EXPECT_EQ(DeviceSession::FindEntry(m)(premiere::dsInit, &none), 0);
}

TEST_F(DeckControl, OpensAreCountedAndAStrayCloseDoesNotUnbalanceThem)
{
    Start();
    SharedStateBlock* b = Shared();
    EXPECT_EQ(sharedstate::Load(b->deviceControlOpen), 1);
    EXPECT_EQ(sharedstate::Load(b->realtimePlaying), 0);
    EXPECT_EQ(sharedstate::Load(b->lastLocateTarget), -1);
    const int32_t users = sharedstate::Load(static_cast<CommonMemory*>(KvtGetCommonMem())->useCount);
    ASSERT_EQ(session->Call(premiere::dsOpen), 0);
    session->Call(premiere::dsClose);
    EXPECT_EQ(sharedstate::Load(b->deviceControlOpen), 1) << "one open is left";
    session->Call(premiere::dsClose);
    EXPECT_EQ(sharedstate::Load(b->deviceControlOpen), 0);
    // A close too many leaves the count at 0: the next open opens the board again.
    session->Call(premiere::dsClose);
    ASSERT_EQ(session->Call(premiere::dsOpen), 0);
    EXPECT_EQ(sharedstate::Load(Shared()->deviceControlOpen), 1);
    EXPECT_EQ(sharedstate::Load(static_cast<CommonMemory*>(KvtGetCommonMem())->useCount), users)
        << "the program use count is not the module's";
}

TEST_F(DeckControl, FeaturesShowTheRealtimeLayerAndStatusReportsThePreviousMode)
{
    Start();
    ASSERT_EQ(session->Execute(premiere::cmdGetFeatures), 0);
    EXPECT_EQ(session->Record().features, 0x5FFF8);
    sharedstate::Store(Shared()->realtimeDeviceActive, 1);
    session->Execute(premiere::cmdGetFeatures);
    EXPECT_EQ(session->Record().features, 0x5FFF8 | 0x180000);
    sharedstate::Store(Shared()->realtimeDeviceActive, 0);

    // The deck plays from the start: the first status gives the mode of the open (0), the
    // second the play found by the first; the position is the deck's.
    ASSERT_TRUE(WaitFor([&] { return Transport() == 7 && TapeFrame() > 10; }));
    EXPECT_EQ(Status(), 0);
    EXPECT_EQ(session->Record().mode, 0);
    EXPECT_EQ(session->Record().timeFormat, 0);
    EXPECT_EQ(session->Record().timeRate, 25);
    EXPECT_EQ(Status(), 0);
    EXPECT_EQ(session->Record().mode, premiere::modePlay);
    // The position is the driver's timecode as it stands, without waiting for a fresh one.
    ASSERT_TRUE(WaitFor([&] { Status(); return session->Record().position > 10; }, 1));
    EXPECT_LE(session->Record().position, TapeFrame());

    // While another program starts the position is 0.
    sharedstate::Store(Shared()->startingUp, 1);
    Status();
    EXPECT_EQ(session->Record().position, 0);
    sharedstate::Store(Shared()->startingUp, 0);
}

TEST_F(DeckControl, NewModesAndShuttleBringTheDeckWhereTheyLead)
{
    Start();
    ASSERT_TRUE(WaitFor([&] { return Transport() == 7; }));
    // Fast forward out of play is the x20 play: far enough into the tape for a reverse shuttle.
    ASSERT_EQ(session->Execute(premiere::cmdNewMode, premiere::modeFastFwd), 0);
    ASSERT_TRUE(WaitFor([&] { return Transport() == 17 && TapeFrame() > 3000; }));
    struct Case {
        int16_t command, value;
        BYTE transport;
    };
    const Case cases[] = {
        {premiere::cmdNewMode, premiere::modePause, 10},
        {premiere::cmdShuttle, 5, 15},      // 143
        {premiere::cmdShuttle, -70, 23},    // 151
        {premiere::cmdShuttle, 4, 10},      // 138
        {premiere::cmdNewMode, premiere::modePlay, 7},
        {premiere::cmdNewMode, premiere::modeStop, 2},
        {premiere::cmdNewMode, premiere::modeFastFwd, 3},  // from a stop: 131
    };
    for (const Case& c : cases) {
        EXPECT_EQ(session->Execute(c.command, c.value), 0) << c.command << " " << c.value;
        EXPECT_TRUE(WaitFor([&] { return Transport() == c.transport; }, 1))
            << c.command << " " << c.value << ": " << int(Transport());
    }
    // A step from a wind pauses first; the command answers no sooner than 350 ms after its
    // first try.
    ASSERT_EQ(Transport(), 3);
    const DWORD before = GetTickCount();
    EXPECT_EQ(session->Execute(premiere::cmdNewMode, premiere::modeStepFwd), 0);
    EXPECT_GE(GetTickCount() - before, 350u);
    EXPECT_TRUE(WaitFor([&] { return Transport() == 11; }, 1)) << int(Transport());
    // Modes that are never sent.
    EXPECT_EQ(session->Execute(premiere::cmdNewMode, premiere::modeGoto), -1);
    EXPECT_EQ(session->Execute(premiere::cmdNewMode, premiere::modeSetup), -1);
    EXPECT_EQ(session->Execute(premiere::cmdInsert), -1);
}

TEST_F(DeckControl, AModeTheDeckNeverTakesIsRefusedAndTheOldModeKept)
{
    Start();
    ASSERT_TRUE(WaitFor([&] { return Transport() == 7; }));
    ASSERT_EQ(session->Execute(premiere::cmdNewMode, premiere::modePause), 0);
    ASSERT_TRUE(WaitFor([&] { return Transport() == 10; }, 1));
    Status();
    // Deck codes through the queued path, which nothing on this board takes: the first code
    // stays queued and every later one waits for it.
    ASSERT_TRUE(KvtSetAdjustment(10, 0));
    ASSERT_TRUE(KvtDeckControl(130));
    const DWORD before = GetTickCount();
    EXPECT_EQ(session->Execute(premiere::cmdNewMode, premiere::modePlay), -1);
    EXPECT_GE(GetTickCount() - before, 10000u) << "tried for the whole 10 s";
    Status();
    EXPECT_EQ(session->Record().mode, premiere::modePause) << "the host is not told the deck plays";
    KvtSetAdjustment(10, 1);
}

TEST_F(DeckControl, AGotoWindsApproachesAndStepsOntoTheTarget)
{
    Start();
    ASSERT_TRUE(WaitFor([&] { return TapeFrame() >= Frames("00:00:05:00"); }));
    const int32_t target = Frames("00:10:00:00");
    EXPECT_EQ(session->Execute(premiere::cmdGoto, 0, target), 0) << "the goto runs on";
    Status();
    ASSERT_TRUE(WaitFor([&] { Status(); return session->Record().mode == premiere::modeGoto; }, 1));
    ASSERT_TRUE(WaitFor([&] { Status(); return session->Record().mode != premiere::modeGoto; }, 20));
    EXPECT_EQ(TapeFrame(), target);
    EXPECT_TRUE(Transport() == 10 || Transport() == 11) << int(Transport());
}

// Decks whose frame step moves two frames, or none: the calibration finds it; the first still
// ends on the target or the frame after it (two at a time), the second cannot step and ends
// with a stop once its steps have missed.
TEST_F(DeckControl, AGotoCalibratesTheStepsOfDecksThatStepByTwoOrNotAtAll)
{
    worldSettings.dv[0].deck.stepFrames = 2;
    Start();
    const int32_t target = Frames("00:01:00:00");
    ASSERT_EQ(session->Execute(premiere::cmdGoto, 0, target), 0);
    ASSERT_TRUE(GotoEnds(10));
    EXPECT_GE(TapeFrame(), target);
    EXPECT_LE(TapeFrame(), target + 1);
    EXPECT_NE(Transport(), 2) << "a goto that reached its frame leaves the deck standing on it";
}

TEST_F(DeckControl, AGotoOnADeckThatDoesNotStepEndsWithAStop)
{
    worldSettings.dv[0].deck.stepFrames = 0;
    Start();
    const int32_t target = Frames("00:01:00:00");
    ASSERT_EQ(session->Execute(premiere::cmdGoto, 0, target), 0);
    ASSERT_TRUE(GotoEnds(10));
    EXPECT_TRUE(WaitFor([&] { return Transport() == 2; }, 1)) << int(Transport());
    EXPECT_LT(TapeFrame(), target);
}

// A deck that goes away while the goto plays into the target: its position stands still, and
// the goto ends after the stall time instead of waiting for the host to abort it.
TEST_F(DeckControl, AGotoWhoseDeckStandsStillShortOfTheTargetEnds)
{
    Start();
    const int32_t target = Frames("00:01:00:00");
    ASSERT_EQ(session->Execute(premiere::cmdGoto, 0, target), 0);
    ASSERT_TRUE(WaitFor([&] { return Transport() == 7 && TapeFrame() > target - 250 && TapeFrame() < target - 100; }));
    Unplug();
    ASSERT_TRUE(WaitFor([&] { Status(); return session->Record().mode != premiere::modeGoto; }, 2))
        << "the goto still runs";
}

// A tape without timecode neither plays nor rewinds into one: the goto stops the deck and ends.
TEST_F(DeckControl, AGotoOnATapeWithoutTimecodeEndsWhenTheDeckStops)
{
    // The generated tape's frames with their timecode packs made empty.
    const std::string tape = root.path() + "/plain.dv";
    {
        dvworld::GeneratedTapeSettings generated;
        generated.frames = 300;
        std::unique_ptr<dvworld::TapeSource> source = dvworld::MakeGeneratedTape(generated);
        std::ofstream out(tape, std::ios::binary);
        std::vector<uint8_t> frame(dvworld::FrameBytes(dvworld::Standard::Pal));
        for (int64_t n = 0; n < 300; ++n) {
            ASSERT_TRUE(source->ReadFrame(n, frame.data()));
            for (int seq = 0; seq < softcodec::dv::SequenceCount(softcodec::dv::Standard::Pal); ++seq)
                for (int block = 0; block < 2; ++block)
                    for (int sync = 0; sync < 6; ++sync) {
                        uint8_t* pack = frame.data() + softcodec::dv::SubcodePackOffset(seq, block, sync);
                        if (pack[0] == softcodec::dv::kPackTimecode)
                            softcodec::dv::WritePack(pack, softcodec::dv::kNoInfoPack);
                    }
            ASSERT_FALSE(softcodec::dv::ReadTimecode(frame.data(), softcodec::dv::Standard::Pal));
            out.write(reinterpret_cast<const char*>(frame.data()), std::streamsize(frame.size()));
        }
    }
    worldSettings.dv[0].tape = tape;
    Start();
    ASSERT_TRUE(WaitFor([&] { return Transport() == 7; }));
    ASSERT_EQ(session->Execute(premiere::cmdGoto, 0, 200), 0);
    ASSERT_TRUE(GotoEnds(5));
    EXPECT_TRUE(WaitFor([&] { return Transport() == 2; }, 1)) << int(Transport());
}

TEST_F(DeckControl, AGotoJustAheadOfAPlayingDeckEndsAtOnce)
{
    Start();
    ASSERT_TRUE(WaitFor([&] { return Transport() == 7 && TapeFrame() >= 100; }));
    EXPECT_EQ(session->Execute(premiere::cmdGoto, 0, static_cast<int32_t>(TapeFrame() + 40)), 1);
    EXPECT_EQ(Transport(), 7) << "the deck plays on into the target";
}

TEST_F(DeckControl, TheHostsAbortEndsAGotoWithAStop)
{
    Start();
    ASSERT_TRUE(WaitFor([&] { return Transport() == 7; }));
    ASSERT_EQ(session->Execute(premiere::cmdGoto, 0, Frames("00:30:00:00")), 0);
    ASSERT_TRUE(WaitFor([&] { Status(); return session->Record().mode == premiere::modeGoto; }, 1));
    bool abort = true;
    session->SetAbort([&] { return abort; });
    Status();
    abort = false;
    EXPECT_TRUE(WaitFor([&] { return Transport() == 2; }, 1)) << int(Transport());
    Status();
    Status();
    EXPECT_EQ(session->Record().mode, premiere::modeStop);
}

TEST_F(DeckControl, ALocateRunsTheDeckIntoTheFrameAndLeavesItForTheCapture)
{
    Start();
    ASSERT_TRUE(WaitFor([&] { return Transport() == 7; }));
    const int32_t target = Frames("00:00:20:00");
    EXPECT_EQ(session->Execute(premiere::cmdLocate, 0, target, 75), 0);
    EXPECT_EQ(sharedstate::Load(Shared()->lastLocateTarget), target);
    EXPECT_EQ(sharedstate::Load(Shared()->realtimePlaying), 1);
    EXPECT_EQ(Transport(), 7);
    EXPECT_GE(TapeFrame(), target);
    EXPECT_LT(TapeFrame(), target + 25);
}

// A locate, then the record module's capture from the located frame, as the host does it: the
// capture begins exactly at the frame.
TEST_F(DeckControl, ACaptureAfterALocateBeginsAtTheLocatedFrame)
{
    Start();
    std::filesystem::create_directories(root.driveC() + "/cap");
    host = std::make_unique<premiere::Host>(3);
    record = std::make_unique<premiere::RecordSession>(
        *host, premiere::RecordSession::FindEntry(premiere::FindPlugin(plugins, FourCC("RECM"))));
    ASSERT_EQ(record->Open(), 0);
    // The host runs the locate on a thread of its own while the capture waits for the frame;
    // the capture starts once the locate has begun (its first look at the abort callback).
    const int32_t in = Frames("00:00:20:00");
    int16_t located = -1;
    HANDLE begun = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    session->SetAbort([&] {
        SetEvent(begun);
        return false;
    });
    std::unique_ptr<win32test::ClockThread> locate;
    record->SetBeforeStart([&] {
        locate = std::make_unique<win32test::ClockThread>(
            [&] { located = static_cast<int16_t>(session->Execute(premiere::cmdLocate, 0, in, 50)); });
        WaitForSingleObject(begun, INFINITE);
    });
    premiere::CaptureRequest request;
    request.path = "C:\\cap\\located.avi";
    request.frames = 100;
    EXPECT_EQ(record->Capture(request), 10);
    locate->join();
    CloseHandle(begun);
    EXPECT_EQ(located, 0);
    EXPECT_EQ(sharedstate::Load(Shared()->realtimePlaying), 1);
    record->Close();

    std::string raw;
    ASSERT_TRUE(avitest::RunCommand("ffmpeg -v error -c:v dvvideo -i '" + root.driveC() +
                                        "/cap/located.avi' -map 0:v -c copy -f rawvideo -",
                                    &raw));
    const size_t size = dvworld::FrameBytes(standard);
    ASSERT_EQ(raw.size(), 100 * size);
    const auto first = softcodec::dv::ReadTimecode(reinterpret_cast<const uint8_t*>(raw.data()), standard);
    ASSERT_TRUE(first);
    EXPECT_EQ(dvworld::FrameOfTimecode(*first, standard), in);
}

}  // namespace
