// Figures of the device control module's goto: from 00:00:05:00 to 00:10:00:00 of the deck's
// generated tape on the in-process board (PAL), in deck seconds (the board's clock), against the
// best any cue could do on the same deck: the wind at the deck's speed plus one pre-roll.
// Run by hand: goto_bench (prints the figures).
#include <premiere/devctl.h>
#include <premiere/host.h>

#include "avworldtest.h"

#include <dvworld/timecode.h>

#include <cstdio>
#include <filesystem>

namespace {

class GotoBench : public avtest::AvWorldTest {
protected:
    GotoBench() { ownedClock = true; }
    void TearDown() override
    {
        if (session)
            session->Call(premiere::dsClose);
        session.reset();
        premiere::UnloadPlugins(plugins);
        AvWorldTest::TearDown();
    }
    int64_t TapeFrame() const
    {
        const auto tc = world->Device(1)->CurrentTimecode();
        return tc ? dvworld::FrameOfTimecode(*tc, standard) : -1;
    }
    std::vector<premiere::PluginModule> plugins;
    std::unique_ptr<premiere::DeviceSession> session;
};

TEST_F(GotoBench, GotoAgainstTheWind)
{
    std::filesystem::create_directories(root.driveC() + "/Windows");
    OpenWorld(true);
    ASSERT_TRUE(KvtSetInputChannel(16));
    plugins = premiere::LoadPlugins(premiere::DefaultPluginFolder());
    session = std::make_unique<premiere::DeviceSession>(
        premiere::DeviceSession::FindEntry(premiere::FindPlugin(plugins, premiere::FourCC("DevC"))));
    ASSERT_EQ(session->Call(premiere::dsInit), 0);
    const int32_t from = 5 * 25, target = 10 * 60 * 25;
    while (TapeFrame() < from)
        Sleep(5);
    const DWORD start = GetTickCount();
    const int64_t startFrame = TapeFrame();
    ASSERT_EQ(session->Execute(premiere::cmdGoto, 0, target), 0);
    do {
        session->Execute(premiere::cmdStatus);
    } while (session->Record().mode != premiere::modeGoto);
    do {
        session->Execute(premiere::cmdStatus);
    } while (session->Record().mode == premiere::modeGoto);
    const double seconds = (GetTickCount() - start) / 1000.0;
    const int wind = worldSettings.dv[0].deck.windSpeed;
    const double best = double(target - startFrame) / (25.0 * wind) + 150.0 / 25.0;
    std::printf("goto %lld -> %d: ended on %lld in %.1f deck s; wind x%d plus one pre-roll %.1f s; ratio %.2f\n",
                static_cast<long long>(startFrame), target, static_cast<long long>(TapeFrame()), seconds, wind, best,
                seconds / best);
    EXPECT_EQ(TapeFrame(), target);
}

}  // namespace
