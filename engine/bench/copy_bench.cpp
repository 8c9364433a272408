// The full copy of a clip against raw O_DIRECT reading plus writing of the same bytes, in the same
// run: the source is a capture-layout AVI of `frames` frames with 48 kHz audio; the raw pass reads
// the source in 64 KB blocks and writes as many bytes to a new file. Prints both times and the
// ratio (raw time / copy time: 1 is as fast as the raw transfers).
// Run by hand: copy_bench [frames] (default 1500); files go to $COPY_BENCH_DIR (default /tmp),
// which must be a disk-backed file system for O_DIRECT to mean anything.
#include "CopyThread.h"
#include "board_stub.h"
#include "capture_source.h"

#include <windows.h>
#include <win32test/machine.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using benchsource::SourceWriter;
constexpr size_t kBlock = 65536;

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Reads the file in 64 KB blocks and writes the same number of bytes to another; false without
// O_DIRECT on this file system.
bool RawTransfer(const std::string& from, const std::string& to, double& seconds)
{
    BYTE* block = static_cast<BYTE*>(std::aligned_alloc(4096, kBlock));
    const int in = open(from.c_str(), O_RDONLY | O_DIRECT);
    const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_DIRECT, 0644);
    if (in < 0 || out < 0) {
        std::free(block);
        return false;
    }
    const auto start = std::chrono::steady_clock::now();
    ssize_t n;
    while ((n = read(in, block, kBlock)) > 0)
        if (write(out, block, kBlock) != ssize_t(kBlock))
            break;
    fsync(out);
    seconds = Seconds(start);
    close(in);
    close(out);
    std::free(block);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::atoi(argv[1]) : 1500;
    const char* base = std::getenv("COPY_BENCH_DIR");
    const std::string root = std::string(base ? base : "/tmp") + "/copy-bench-root";
    win32test::SetMachineRoot(root);
    const std::string folder = root + "/drive_c";
    std::filesystem::create_directories(folder);
    enginetest::SetBoardAdjustments(1, 0);
    InitializeCriticalSection(&MediaStopLock);

    {
        SourceWriter writer;
        if (!writer.Write("C:\\source.avi", frames)) {
            std::fprintf(stderr, "the source could not be written\n");
            return 1;
        }
    }
    double raw = 0;
    if (!RawTransfer(folder + "/source.avi", folder + "/raw.bin", raw)) {
        std::fprintf(stderr, "no O_DIRECT in %s\n", folder.c_str());
        return 1;
    }
    CCopyThread copy;
    copy.SetSource("C:\\source.avi", 0, frames - 1);
    const auto start = std::chrono::steady_clock::now();
    if (!copy.StartJob(CCopyThread::modeFullCopy, "C:\\copy.avi", 0, NULL)) {
        std::fprintf(stderr, "the copy did not start\n");
        return 1;
    }
    while (copy.IsJobRunning())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const double copied = Seconds(start);
    const double mb = double(std::filesystem::file_size(folder + "/source.avi")) / 1e6;
    std::printf("frames %d, %.1f MB\nraw O_DIRECT read + write  %.3f s (%.0f MB/s)\nfull copy                  %.3f s (%.0f MB/s)\n"
                "ratio (raw / copy)         %.2f\n",
                frames, mb, raw, mb / raw, copied, mb / copied, raw / copied);
    std::filesystem::remove_all(root);
    DeleteCriticalSection(&MediaStopLock);
    return 0;
}
