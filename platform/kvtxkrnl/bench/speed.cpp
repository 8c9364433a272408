// How fast the board runs the capture program: frames a second when stepped as fast as it goes,
// and the highest real-time speed factor at which every frame due is stored.
#include "driver.h"
#include "programs.h"

#include <boardsim/board.h>
#include <boardsim/clock.h>
#include <boardsim/saa7146.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

using namespace boardsim;
using namespace boardtest;
using namespace std::chrono;

namespace {

struct Capture
{
    explicit Capture(VideoStandard standard)
    {
        BoardSettings settings;
        settings.standard = standard;
        board = std::make_unique<Board>(settings);
        LoadFpga(*board);
        board->WriteRegister(saa7146::kIer, saa7146::kStatusRpsI0);
        board->WriteRegister(saa7146::kMc2, 0xC0000000);
        ProgramTarget t{board->CommonBufferPhysical(), standard == VideoStandard::Pal, 0x201};
        StartProgram(*board, CaptureProgram(t));
        board->AdvanceFields(8);  // through the header to the first slot
        Signals(*board, SignalBit(3), 0);
    }
    uint32_t Stored() { return Word(*board, 0xC000); }
    std::unique_ptr<Board> board;
};

double Stepped(VideoStandard standard, unsigned frames)
{
    Capture c(standard);
    auto start = steady_clock::now();
    c.board->AdvanceFields(2 * uint64_t(frames));
    double seconds = duration<double>(steady_clock::now() - start).count();
    if (c.Stored() != frames)
        std::printf("  stepped: %u frames stored of %u\n", c.Stored(), frames);
    return frames / seconds;
}

// Runs for `seconds` of real time at `speed`. The board never skips a frame, so every frame its
// clock made must be stored; it keeps up when its clock stayed within 2% of real time x speed.
bool KeepsUp(VideoStandard standard, double speed, double seconds, double& achieved, bool& allStored)
{
    Capture c(standard);
    double rate = standard == VideoStandard::Pal ? 25.0 : 30000.0 / 1001;
    uint32_t before = c.Stored();
    uint64_t fieldsBefore = c.board->Fields();
    auto start = steady_clock::now();
    double lag;
    {
        RealTimeClock clock(*c.board, speed);
        std::this_thread::sleep_for(duration<double>(seconds));
        lag = duration<double>(clock.Lag()).count();
    }
    double wall = duration<double>(steady_clock::now() - start).count();
    uint32_t stored = c.Stored() - before;
    // Frame starts the clock made; the last one may not have reached its store yet.
    uint64_t frames = (c.board->Fields() - fieldsBefore) / 2;
    allStored = stored + 1 >= frames;
    achieved = stored / wall / rate;
    return allStored && lag < 0.02 * seconds * speed;
}

}  // namespace

int main()
{
    for (VideoStandard standard : {VideoStandard::Ntsc, VideoStandard::Pal}) {
        const char* name = standard == VideoStandard::Pal ? "PAL" : "NTSC";
        double rate = standard == VideoStandard::Pal ? 25.0 : 30000.0 / 1001;
        double fps = Stepped(standard, 20000);
        std::printf("%s capture, stepped: %.0f frames per second = %.0fx real time\n", name, fps, fps / rate);
        double best = 0;
        for (double speed : {1.0, 10.0, 20.0, 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0}) {
            double achieved = 0;
            bool allStored = false;
            bool ok = KeepsUp(standard, speed, 1.0, achieved, allStored);
            std::printf("  real time x%-6.0f: %s, %s (%.0fx achieved)\n", speed, ok ? "keeps up" : "falls behind",
                        allStored ? "every frame stored" : "FRAMES LOST", achieved);
            if (!ok)
                break;
            best = speed;
        }
        std::printf("%s capture: highest speed factor kept up with, every frame stored: %.0fx\n", name, best);
    }
    return 0;
}
