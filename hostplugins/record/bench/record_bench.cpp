// Figures of the record module's capture onto a memory file system (/dev/shm): 500 PAL frames
// from the deck's generated tape on the in-process board, driven through the host's capture
// window, with board time paced at a multiple of the wall clock as the daemon's board runs with
// [Clock] Speed=N:
//  - for rising speeds, whether the capture reached its limit with every frame (no lag stop);
//  - at speed 20, the module's write rate against the engine's own capture job in the same run.
// Run by hand: record_bench (prints the figures).
#include "media_world_test.h"

#include <premiere/host.h>
#include <premiere/recording.h>

#include <win32x/paths.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

class RecordBench : public mediatest::MediaWorldTest {
protected:
    void SetUp() override
    {
        MediaWorldTest::SetUp();
        std::filesystem::create_directories(root.driveC() + "/Windows");
        Start(true);
        ASSERT_TRUE(KvtSetInputChannel(16));
        folder = "/dev/shm/tavik-record-bench-" + std::to_string(getpid());
        std::filesystem::create_directories(folder);
        host = std::make_unique<premiere::Host>(3);
        plugins = premiere::LoadPlugins(premiere::DefaultPluginFolder());
        session = std::make_unique<premiere::RecordSession>(*host, premiere::RecordSession::FindEntry(premiere::FindPlugin(plugins, premiere::FourCC("RECM"))));
        ASSERT_EQ(session->Open(), 0);
    }
    void TearDown() override
    {
        StopPacing();
        session.reset();
        premiere::UnloadPlugins(plugins);
        std::filesystem::remove_all(folder);
        MediaWorldTest::TearDown();
    }
    std::string Windows(const std::string& name) const { return win32::detail::ToWindowsPath(folder + "/" + name); }
    // Board time at speed times the wall clock from now on.
    void Pace(double speed)
    {
        const Clock::time_point start = Clock::now();
        auto advanced = std::make_shared<uint64_t>(0);
        PaceBy(
            [=] {
                if (double(*advanced) >= speed * Seconds(start) * 1000.0)
                    return false;
                ++*advanced;
                return true;
            },
            std::chrono::microseconds(0));
    }
    // Frames FFmpeg finds in a capture file.
    long Frames(const std::string& name)
    {
        const std::string avi = folder + "/" + name;
        mediatest::Run("ffmpeg -hide_banner -loglevel error -y -c:v dvvideo -i " + avi + " -map 0:v -c copy -f rawvideo " +
                       avi + ".dv");
        const auto size = std::filesystem::exists(avi + ".dv") ? std::filesystem::file_size(avi + ".dv") : 0;
        std::filesystem::remove(avi + ".dv");
        return long(size / 144000);
    }

    static constexpr int kFrames = 500;
    std::string folder;
    std::unique_ptr<premiere::Host> host;
    std::vector<premiere::PluginModule> plugins;
    std::unique_ptr<premiere::RecordSession> session;
};

TEST_F(RecordBench, HighestSpeedWithoutALagStopAndTheWriteRate)
{
    int highest = 0;
    for (int speed : {1, 5, 10, 20, 40, 80}) {
        Pace(speed);
        premiere::CaptureRequest request;
        request.path = Windows("s" + std::to_string(speed) + ".avi");
        request.frames = kFrames;
        const Clock::time_point t = Clock::now();
        const int32_t result = session->Capture(request);
        const double seconds = Seconds(t);
        StopPacing();
        const long frames = Frames("s" + std::to_string(speed) + ".avi");
        const bool whole = result == 10 && frames == kFrames;
        std::printf("speed %2d: result %d, %ld frames in %.2f s, %s\n", speed, result, frames, seconds,
                    whole ? "every frame" : "LAG STOP");
        if (!whole)
            break;
        highest = speed;
    }
    std::printf("highest speed without a lag stop: %d\n", highest);

    // The write rates at speed 20: the module's job and the engine's own capture job.
    Pace(20);
    premiere::CaptureRequest request;
    request.path = Windows("module.avi");
    request.frames = kFrames;
    Clock::time_point t = Clock::now();
    session->Capture(request);
    const double moduleRate = double(std::filesystem::file_size(folder + "/module.avi")) / Seconds(t);
    StopPacing();

    Pace(20);
    CAVIThread engine;
    engine.SetCaptureLimit(kFrames);
    t = Clock::now();
    ASSERT_TRUE(engine.StartJob(CAVIThread::modeCapture, Windows("engine.avi").c_str(), 0, window.hwnd));
    while (engine.IsJobRunning()) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const double engineRate = double(std::filesystem::file_size(folder + "/engine.avi")) / Seconds(t);
    StopPacing();
    engine.OpenAvi("", FALSE);
    std::printf("speed 20: module %.1f MB/s, engine job %.1f MB/s, ratio %.2f\n", moduleRate / 1e6, engineRate / 1e6,
                moduleRate / engineRate);
}

}  // namespace
