// The reference copy of an hour of PAL frames (90000) against raw O_DIRECT reading of the source
// frames, in the same run. The hour is a timeline of clips that each take the whole of one
// capture-layout source file (frames with 48 kHz audio), so every frame is written as a record
// while the copy reads each frame for its audio. The raw pass reads the source file in 64 KB
// blocks once for each clip. Prints both times and the ratio (raw time / copy time).
// Run by hand: refcopy_bench [frames per clip] [clips] (default 22500 and 4); files go to
// $COPY_BENCH_DIR (default /tmp), which must be a disk-backed file system for O_DIRECT to mean
// anything; the source takes about 3.4 GB there with the defaults.
#include "CopyThread.h"
#include "MltAvi.h"
#include "board_stub.h"
#include "capture_source.h"

#include <windows.h>
#include <win32test/machine.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace {

constexpr size_t kBlock = 65536;

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Reads the file in 64 KB blocks `passes` times; false without O_DIRECT on this file system.
bool RawRead(const std::string& from, int passes, double& seconds)
{
    BYTE* block = static_cast<BYTE*>(std::aligned_alloc(4096, kBlock));
    const auto start = std::chrono::steady_clock::now();
    for (int p = 0; p < passes; ++p) {
        const int in = open(from.c_str(), O_RDONLY | O_DIRECT);
        if (in < 0) {
            std::free(block);
            return false;
        }
        while (read(in, block, kBlock) > 0) {
        }
        close(in);
    }
    seconds = Seconds(start);
    std::free(block);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::atoi(argv[1]) : 22500;
    const int clips = argc > 2 ? std::atoi(argv[2]) : 4;
    const char* base = std::getenv("COPY_BENCH_DIR");
    const std::string root = std::string(base ? base : "/tmp") + "/refcopy-bench-root";
    win32test::SetMachineRoot(root);
    const std::string folder = root + "/drive_c";
    std::filesystem::create_directories(folder);
    enginetest::SetBoardAdjustments(1, 0);
    InitializeCriticalSection(&MediaStopLock);
    CAVIThread::SetAudioRateCode(48000);

    {
        benchsource::SourceWriter writer;
        if (!writer.Write("C:\\source.avi", frames)) {
            std::fprintf(stderr, "the source could not be written\n");
            return 1;
        }
    }
    double raw = 0;
    if (!RawRead(folder + "/source.avi", clips, raw)) {
        std::fprintf(stderr, "no O_DIRECT in %s\n", folder.c_str());
        return 1;
    }
    int result = 0;
    {
        CMltAvi timeline;
        for (int c = 0; c < clips; ++c)
            if (!timeline.AddClip("C:\\source.avi", 0, frames - 1, FALSE)) {
                std::fprintf(stderr, "the clip could not be added\n");
                return 1;
            }
        const LONG total = timeline.GetFrameCount();
        CCopyThread copy;
        copy.SetTimelineSource(&timeline);
        copy.SetSource("", 0, total - 1);
        const auto start = std::chrono::steady_clock::now();
        if (!copy.StartJob(CCopyThread::modeReferenceCopy, "C:\\ref.avi", 0, NULL)) {
            std::fprintf(stderr, "the copy did not start\n");
            return 1;
        }
        while (copy.IsJobRunning())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const double copied = Seconds(start);
        CAVIThread check;
        const LONG got = check.OpenAvi("C:\\ref.avi", TRUE) ? check.GetFrameCount() : 0;
        check.OpenAvi("", FALSE);
        const double mb = double(std::filesystem::file_size(folder + "/source.avi")) * clips / 1e6;
        const double refMb = double(std::filesystem::file_size(folder + "/ref.avi")) / 1e6;
        std::printf("timeline %ld frames (%d clips of %d), source read %.1f MB, reference copy %.1f MB, %ld frames read back\n"
                    "raw O_DIRECT read   %.3f s (%.0f MB/s)\nreference copy      %.3f s (%.0f MB/s)\n"
                    "ratio (raw / copy)  %.2f\n",
                    long(total), clips, frames, mb, refMb, long(got), raw, mb / raw, copied, mb / copied, raw / copied);
        if (got != total)
            result = 1;
    }
    std::filesystem::remove_all(root);
    DeleteCriticalSection(&MediaStopLock);
    return result;
}
