// Figures of the clip reader, each beside what it is measured against on the same file in the
// same run: every frame of a 3000-frame PAL DV AVI (FFmpeg's, with 48 kHz audio) through
// DvAviReader against FFmpeg demuxing the same file to null, and the reader's bytes per second
// against a plain sequential ReadFile of the whole file in 1 MB pieces (through the system
// cache) and an unbuffered one in 64 KB blocks (the disk's own rate). The best of three runs
// of each. Run by hand: clipreader_bench [folder] (default /var/tmp: a disk-backed file system,
// so that the reader's unbuffered reads are real).
#include "DvAviReader.h"

#include "avi_fixture.h"

#include <win32test/machine.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

double Seconds(const std::chrono::steady_clock::time_point& since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

std::string WindowsName(const std::string& linuxPath)
{
    std::string w = "Z:" + linuxPath;
    for (char& c : w)
        if (c == '/')
            c = '\\';
    return w;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string folder = std::string(argc > 1 ? argv[1] : "/var/tmp") + "/clipreader_bench";
    std::filesystem::create_directories(folder + "/root");
    win32test::SetMachineRoot(folder + "/root");
    const std::string clip = folder + "/pal3000.avi";
    if (!std::filesystem::exists(clip)) {
        const std::string cmd = "ffmpeg -v error -y -f lavfi -i testsrc=size=720x576:rate=25 -f lavfi -i sine=sample_rate=48000 "
                                "-frames:v 3000 -shortest -c:v dvvideo -pix_fmt yuv420p -c:a pcm_s16le -ac 2 '" + clip + "'";
        if (!avitest::RunCommand(cmd)) {
            std::fprintf(stderr, "ffmpeg could not write %s\n", clip.c_str());
            return 1;
        }
    }
    const std::string name = WindowsName(clip);
    const double fileBytes = double(std::filesystem::file_size(clip));

    double reader = 1e9, ffmpeg = 1e9, plain = 1e9, unbuffered = 1e9;
    double frameBytes = 0;
    LONG frames = 0;
    std::vector<BYTE> frame(144000);
    for (int run = 0; run < 3; ++run) {
        auto t = std::chrono::steady_clock::now();
        DvAviClipReaderPAL r;
        if (!r.Open(name.c_str(), 1)) {
            std::fprintf(stderr, "the reader refused %s\n", name.c_str());
            return 1;
        }
        frames = r.FrameCount();
        frameBytes = 0;
        for (LONG i = 0; i < frames; ++i) {
            const int n = r.ReadFrame(i, 0, nullptr);
            frameBytes += r.ReadFrame(i, n, frame.data());
        }
        r.Close();
        reader = std::min(reader, Seconds(t));

        t = std::chrono::steady_clock::now();
        if (!avitest::RunCommand("ffmpeg -v error -i '" + clip + "' -map 0:v -c:v copy -f null -"))
            return 1;
        ffmpeg = std::min(ffmpeg, Seconds(t));

        t = std::chrono::steady_clock::now();
        HANDLE h = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        std::vector<BYTE> piece(1 << 20);
        DWORD got = 0;
        double total = 0;
        while (ReadFile(h, piece.data(), DWORD(piece.size()), &got, nullptr) && got)
            total += got;
        CloseHandle(h);
        plain = std::min(plain, Seconds(t));
        if (total != fileBytes)
            return 1;

        // The same without the system cache, in the reader's 64 KB blocks: what the disk gives.
        t = std::chrono::steady_clock::now();
        h = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_NO_BUFFERING, nullptr);
        BYTE* block = static_cast<BYTE*>(VirtualAlloc(nullptr, 65536, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        total = 0;
        while (ReadFile(h, block, 65536, &got, nullptr) && got)
            total += got;
        CloseHandle(h);
        VirtualFree(block, 0, MEM_RELEASE);
        unbuffered = std::min(unbuffered, Seconds(t));
    }
    std::printf("file: %ld PAL frames, %.0f MB\n", long(frames), fileBytes / 1e6);
    std::printf("DvAviReader, every frame:        %7.3f s  %7.1f frames/s  %7.1f MB/s of frames\n", reader, frames / reader,
                frameBytes / reader / 1e6);
    std::printf("ffmpeg demux to null:            %7.3f s  (reader / ffmpeg time: %.2f)\n", ffmpeg, reader / ffmpeg);
    std::printf("plain sequential ReadFile (1 MB): %7.3f s  %7.1f MB/s  (reader / plain rate: %.2f)\n", plain,
                fileBytes / plain / 1e6, (frameBytes / reader) / (fileBytes / plain));
    std::printf("unbuffered sequential ReadFile (64 KB): %7.3f s  %7.1f MB/s  (reader / unbuffered rate: %.2f)\n", unbuffered,
                fileBytes / unbuffered / 1e6, (frameBytes / reader) / (fileBytes / unbuffered));
    return 0;
}
