// Figures of the media thread's files, each beside what it is measured against on the same file
// in the same run:
//  - OpenAvi of a capture file just under 4 GB (sparse, with real chunk headers and index) and
//    of a one-hour reference AVI of our own capture (90,000 records into spill files), against
//    FFmpeg's avformat_open_input;
//  - sequential ReadFrame against raw O_DIRECT reads of the same bytes in 64 KB blocks, and
//    ReadFrameEx of a capture with 48 kHz audio, which puts the file's PCM into each frame;
//  - capture writing of ring-like frames (start mode -1), video only and with each frame's
//    48 kHz audio gathered into a chunk a second, against raw O_DIRECT sequential 64 KB writes
//    of the same bytes;
//  - the unbuffered file's own frame-sized writes and reads, against the same raw transfers.
// Run by hand: avi_bench [--benchmark_filter=...]. The files go to $AVI_BENCH_DIR (default
// /tmp); it must be a disk-backed file system for the O_DIRECT figures to mean anything.
#include "AVIThread.h"
#include "DvAudio.h"
#include "board_stub.h"

#include <windows.h>
#include <win32test/machine.h>
#include <win32test/msgbox.h>

#include <benchmark/benchmark.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr DWORD kFrame = 144000;
constexpr DWORD kRecord = kFrame + 8;
constexpr size_t kBlock = 65536;

std::string g_folder;  // Linux path of C:\bench

void Put32(std::vector<BYTE>& b, DWORD v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<BYTE>(v >> (8 * i)));
}

void Set32(std::vector<BYTE>& b, size_t at, DWORD v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<BYTE>(v >> (8 * i));
}

void PWrite(int fd, const void* p, size_t n, off_t at)
{
    if (pwrite(fd, p, n, at) != static_cast<ssize_t>(n))
        std::abort();
}

// A capture file of as many PAL frames as fit below 4 GB: header, a chunk header at every
// frame (the frames themselves are holes), and the index.
const std::string& BigCapture()
{
    static const std::string path = [] {
        const std::string p = g_folder + "/big.avi";
        const DWORD frames = (0xFFFFFFFFu - 2048 - 8) / (kRecord + 16);
        if (std::filesystem::exists(p))
            return p;
        CAVIThread::BuildAviHeader();
        std::vector<BYTE> head(CAVIThread::GetHeaderTemplate(), CAVIThread::GetHeaderTemplate() + 2048);
        Set32(head, 4, 2048 + frames * kRecord + 8 + frames * 16 - 8);
        Set32(head, 2040, frames * kRecord + 4);
        Set32(head, 48, frames);
        Set32(head, 140, frames);
        Set32(head, 16, 200);  // video only: 200-byte header list, one stream
        Set32(head, 56, 1);
        std::memcpy(&head[220], "JUNK", 4);
        const int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        PWrite(fd, head.data(), head.size(), 0);
        std::vector<BYTE> index;
        index.reserve(8 + frames * 16);
        index.insert(index.end(), {'i', 'd', 'x', '1'});
        Put32(index, frames * 16);
        const BYTE chunk[8] = {'0', '0', 'd', 'b', 0x80, 0x32, 0x02, 0x00};  // 144000
        for (DWORD i = 0; i < frames; ++i) {
            const DWORD at = 2048 + i * kRecord;
            PWrite(fd, chunk, 8, at);
            index.insert(index.end(), {'0', '0', 'd', 'b'});
            Put32(index, 0x10);
            Put32(index, at);
            Put32(index, kFrame);
        }
        PWrite(fd, index.data(), index.size(), 2048 + static_cast<off_t>(frames) * kRecord);
        close(fd);
        return p;
    }();
    return path;
}

// A one-hour reference capture: 90,000 records into four spill files of our own (sparse, at
// their full size, so that the reader maps their frames by arithmetic).
const std::string& HourReference()
{
    static const std::string path = [] {
        const std::string p = g_folder + "/hour.avi";
        const DWORD frames = 90000, perSpill = 29823;
        if (std::filesystem::exists(p))
            return p;
        for (int n = 0; n * perSpill < frames; ++n) {
            char name[32];
            std::snprintf(name, sizeof name, "/hour.%03d", n);
            const int fd = open((g_folder + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const DWORD inFile = std::min(perSpill, frames - n * perSpill);
            const BYTE chunk[8] = {'0', '0', 'd', 'b', 0x80, 0x32, 0x02, 0x00};
            PWrite(fd, chunk, 8, 0);
            if (ftruncate(fd, static_cast<off_t>(inFile) * kRecord) != 0)
                std::abort();
            close(fd);
        }
        CAVIThread::BuildAviHeader();
        std::vector<BYTE> file(CAVIThread::GetHeaderTemplate(), CAVIThread::GetHeaderTemplate() + 2048);
        Set32(file, 16, 200);
        Set32(file, 56, 1);
        std::memcpy(&file[220], "JUNK", 4);
        Set32(file, 48, frames);
        std::vector<DWORD> offsets;
        for (DWORD i = 0; i < frames; ++i) {
            char spill[MAX_PATH];
            std::snprintf(spill, sizeof spill, "C:\\bench\\hour.%03u", i / perSpill);
            const DWORD l = static_cast<DWORD>(std::strlen(spill));
            const DWORD size = (l + 20) & ~3u;
            offsets.push_back(static_cast<DWORD>(file.size()));
            file.insert(file.end(), {'0', '0', 'd', 'b'});
            Put32(file, size);
            const size_t at = file.size();
            file.insert(file.end(), {'R', 'E', 'F', ' '});
            Put32(file, (i % perSpill) * kRecord);
            Put32(file, i % perSpill);
            Put32(file, l);
            file.insert(file.end(), spill, spill + l);
            file.resize(at + size, 0);
        }
        Set32(file, 2040, static_cast<DWORD>(file.size()) - 2048 + 4);
        file.insert(file.end(), {'i', 'd', 'x', '1'});
        Put32(file, frames * 16);
        for (DWORD i = 0; i < frames; ++i) {
            file.insert(file.end(), {'0', '0', 'd', 'b'});
            Put32(file, 0x10);
            Put32(file, offsets[i]);
            Put32(file, (static_cast<DWORD>(std::strlen("C:\\bench\\hour.000")) + 20) & ~3u);
        }
        Set32(file, 4, static_cast<DWORD>(file.size()) - 8);
        const int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        PWrite(fd, file.data(), file.size(), 0);
        close(fd);
        return p;
    }();
    return path;
}

void OpenAviOf(benchmark::State& state, const std::string& (*file)(), const char* windowsName)
{
    const std::string& p = file();
    (void)p;
    win32test::ScriptedMessageBoxes boxes;
    for (auto _ : state) {
        CAVIThread media;
        if (!media.OpenAvi(windowsName, FALSE))
            state.SkipWithError("OpenAvi refused the file");
        benchmark::DoNotOptimize(media.GetFrameCount());
    }
}

void FfmpegOpenOf(benchmark::State& state, const std::string& (*file)())
{
    const std::string& p = file();
    for (auto _ : state) {
        AVFormatContext* ctx = nullptr;
        if (avformat_open_input(&ctx, p.c_str(), nullptr, nullptr) != 0) {
            state.SkipWithError("avformat_open_input failed");
            break;
        }
        benchmark::DoNotOptimize(ctx->nb_streams);
        avformat_close_input(&ctx);
    }
}

void BM_OpenAvi_Capture4GB(benchmark::State& s) { OpenAviOf(s, BigCapture, "C:\\bench\\big.avi"); }
void BM_FfmpegOpen_Capture4GB(benchmark::State& s) { FfmpegOpenOf(s, BigCapture); }
void BM_OpenAvi_ReferenceHour(benchmark::State& s) { OpenAviOf(s, HourReference, "C:\\bench\\hour.avi"); }
void BM_FfmpegOpen_ReferenceHour(benchmark::State& s) { FfmpegOpenOf(s, HourReference); }

// 600 ring-like PAL frames: a board ring's buffers start at 0xF000 + i x frame bytes, so most
// are not sector-aligned.
constexpr int kFrames = 600;
BYTE* RingFrames()
{
    static BYTE* ring = [] {
        BYTE* p = static_cast<BYTE*>(std::aligned_alloc(4096, 0xF000 + static_cast<size_t>(kFrames) * kFrame + 4096));
        for (size_t i = 0; i < static_cast<size_t>(kFrames) * kFrame; ++i)
            p[0xF000 + i] = static_cast<BYTE>(i * 7);
        return p;
    }();
    return ring;
}

// The writer as a capture job drives it, without the board.
class BenchWriter : public CAVIThread {
public:
    explicit BenchWriter(const char* name) { m_strFileName = name; }
    using CAVIThread::FlushPendingAudio;
    using CAVIThread::WriteAudioChunk;
};

void WriteCapture(const char* name)
{
    BenchWriter writer(name);
    CAVIThread::s_bVideoOnly = TRUE;
    CNoBufferingFile& f = writer.GetAviFile();
    f.Open(name, CNoBufferingFile::modeCreate);
    CAVIThread::BuildAviHeader();
    writer.WriteAviHeader();
    writer.BeginCaptureFile(2048, -1, nullptr);
    for (int i = 0; i < kFrames; ++i)
        if (!writer.WriteCaptureFrame(RingFrames() + 0xF000 + static_cast<size_t>(i) * kFrame))
            std::abort();
    writer.FinishCapture();
}

// 600 ring-like PAL frames with 48 kHz audio: a second of FFmpeg's DV (colour bars and a tone)
// repeated, at the ring's places.
BYTE* RingFramesWithAudio()
{
    static BYTE* ring = [] {
        const std::string made = g_folder + "/second.dv";
        const std::string command = "ffmpeg -v error -y -f lavfi -i testsrc=size=720x576:rate=25 -f lavfi -i "
                                    "sine=frequency=1000:sample_rate=48000 -t 1 -ac 2 -pix_fmt yuv420p -c:v dvvideo "
                                    "-c:a pcm_s16le -f dv '" +
                                    made + "'";
        if (std::system(command.c_str()) != 0)
            std::abort();
        std::vector<BYTE> second(25 * kFrame);
        FILE* f = std::fopen(made.c_str(), "rb");
        if (!f || std::fread(second.data(), 1, second.size(), f) != second.size())
            std::abort();
        std::fclose(f);
        BYTE* p = static_cast<BYTE*>(std::aligned_alloc(4096, 0xF000 + static_cast<size_t>(kFrames) * kFrame + 4096));
        for (int i = 0; i < kFrames; ++i)
            std::memcpy(p + 0xF000 + static_cast<size_t>(i) * kFrame, second.data() + static_cast<size_t>(i % 25) * kFrame, kFrame);
        return p;
    }();
    return ring;
}

// The capture job's writing of a frame and its audio; the bytes of the file written.
int64_t WriteCaptureWithAudio(const char* name)
{
    BenchWriter writer(name);
    CAVIThread::s_bVideoOnly = FALSE;
    ResetDvAudioData();
    ReadDvAudioAdjustments();
    CNoBufferingFile& f = writer.GetAviFile();
    f.Open(name, CNoBufferingFile::modeCreate);
    CAVIThread::BuildAviHeader();
    writer.WriteAviHeader();
    writer.BeginCaptureFile(2048, -1, nullptr);
    for (int i = 0; i < kFrames; ++i) {
        const BYTE* frame = RingFramesWithAudio() + 0xF000 + static_cast<size_t>(i) * kFrame;
        if (!writer.WriteCaptureFrame(frame) || !writer.WriteCaptureAudio(frame))
            std::abort();
    }
    if (!writer.FlushPendingAudio() || !writer.WriteAudioChunk())
        std::abort();
    writer.FinishCapture();
    return static_cast<int64_t>(std::filesystem::file_size(g_folder + "/" + (std::strrchr(name, '\\') + 1)));
}

void BM_CaptureWrite(benchmark::State& state)
{
    for (auto _ : state)
        WriteCapture("C:\\bench\\write.avi");
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kFrames) * kRecord);
}

void BM_CaptureWriteAudio48k(benchmark::State& state)
{
    RingFramesWithAudio();
    int64_t bytes = 0;
    for (auto _ : state)
        bytes = WriteCaptureWithAudio("C:\\bench\\audio.avi");
    state.counters["file_bytes"] = static_cast<double>(bytes);
    state.SetBytesProcessed(state.iterations() * bytes);
}

// Raw O_DIRECT writes of `bytes` (rounded up to whole 64 KB blocks) from one aligned block.
void RawDirectWriteOf(benchmark::State& state, size_t bytes)
{
    bytes = (bytes + kBlock - 1) / kBlock * kBlock;
    BYTE* src = static_cast<BYTE*>(std::aligned_alloc(4096, kBlock));
    std::memset(src, 0x5A, kBlock);
    bool direct = true;
    for (auto _ : state) {
        int fd = open((g_folder + "/raw.bin").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_DIRECT, 0644);
        if (fd < 0) {
            direct = false;
            fd = open((g_folder + "/raw.bin").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        }
        for (size_t at = 0; at < bytes; at += kBlock)
            if (write(fd, src, kBlock) != static_cast<ssize_t>(kBlock))
                std::abort();
        close(fd);
    }
    state.SetLabel(direct ? "O_DIRECT" : "buffered (no O_DIRECT here)");
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
    std::free(src);
}

void BM_RawDirectWrite(benchmark::State& state) { RawDirectWriteOf(state, 2048 + static_cast<size_t>(kFrames) * kRecord); }

// The size of the capture file with audio: 600 frame records, 24 chunks of a second's 48 kHz
// audio, the index.
void BM_RawDirectWriteAudio48k(benchmark::State& state)
{
    const size_t audio = 24 * (8 + 48000 * 4);
    const size_t index = 8 + 16 * (kFrames + 24);
    RawDirectWriteOf(state, 2048 + static_cast<size_t>(kFrames) * kRecord + audio + index);
}

void BM_ReadFrame(benchmark::State& state)
{
    WriteCapture("C:\\bench\\read.avi");
    CAVIThread media;
    if (!media.OpenAvi("C:\\bench\\read.avi", FALSE)) {
        state.SkipWithError("no file");
        return;
    }
    BYTE* frame = static_cast<BYTE*>(std::aligned_alloc(4096, kFrame + 4096));
    for (auto _ : state)
        for (LONG i = 0; i < kFrames; ++i)
            if (!media.ReadFrame(i, frame))
                std::abort();
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kFrames) * kRecord);
    std::free(frame);
}

void BM_RawDirectRead(benchmark::State& state)
{
    WriteCapture("C:\\bench\\read.avi");
    const std::string p = g_folder + "/read.avi";
    const size_t bytes = 2048 + static_cast<size_t>(kFrames) * kRecord;
    BYTE* block = static_cast<BYTE*>(std::aligned_alloc(4096, kBlock));
    bool direct = true;
    for (auto _ : state) {
        int fd = open(p.c_str(), O_RDONLY | O_DIRECT);
        if (fd < 0) {
            direct = false;
            fd = open(p.c_str(), O_RDONLY);
        }
        for (size_t at = 0; at < bytes; at += kBlock)
            if (read(fd, block, kBlock) <= 0)
                break;
        close(fd);
    }
    state.SetLabel(direct ? "O_DIRECT" : "buffered (no O_DIRECT here)");
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kFrames) * kRecord);
    std::free(block);
}

// The unbuffered file on its own: the same bytes as the capture file, in frame-sized writes
// from ring-like buffers and in frame-sized reads into an aligned buffer.
// ReadFrameEx of a capture with 48 kHz audio: each frame read with the file's PCM put back
// into its audio blocks; against raw O_DIRECT reads of the whole file.
void BM_ReadFrameExAudio48k(benchmark::State& state)
{
    const int64_t bytes = WriteCaptureWithAudio("C:\\bench\\readaudio.avi");
    CAVIThread media;
    if (!media.OpenAvi("C:\\bench\\readaudio.avi", FALSE) || !media.HasAudio()) {
        state.SkipWithError("no file with audio");
        return;
    }
    BYTE* frame = static_cast<BYTE*>(std::aligned_alloc(4096, kFrame + 4096));
    for (auto _ : state)
        for (LONG i = 0; i < kFrames; ++i)
            if (!media.ReadFrameEx(i, frame))
                std::abort();
    state.SetBytesProcessed(state.iterations() * bytes);
    std::free(frame);
}

void BM_RawDirectReadAudio48k(benchmark::State& state)
{
    const int64_t bytes = WriteCaptureWithAudio("C:\\bench\\readaudio.avi");
    const std::string p = g_folder + "/readaudio.avi";
    BYTE* block = static_cast<BYTE*>(std::aligned_alloc(4096, kBlock));
    bool direct = true;
    for (auto _ : state) {
        int fd = open(p.c_str(), O_RDONLY | O_DIRECT);
        if (fd < 0) {
            direct = false;
            fd = open(p.c_str(), O_RDONLY);
        }
        for (int64_t at = 0; at < bytes; at += static_cast<int64_t>(kBlock))
            if (read(fd, block, kBlock) <= 0)
                break;
        close(fd);
    }
    state.SetLabel(direct ? "O_DIRECT" : "buffered (no O_DIRECT here)");
    state.SetBytesProcessed(state.iterations() * bytes);
    std::free(block);
}

void BM_NoBufferingWrite(benchmark::State& state)
{
    for (auto _ : state) {
        CNoBufferingFile f;
        f.Open("C:\\bench\\nb.bin", CNoBufferingFile::modeCreate);
        for (int i = 0; i < kFrames; ++i)
            if (!f.Write(RingFrames() + 0xF000 + static_cast<size_t>(i) * kFrame, kRecord))
                std::abort();
        f.Close();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kFrames) * kRecord);
}

void BM_NoBufferingRead(benchmark::State& state)
{
    WriteCapture("C:\\bench\\read.avi");
    BYTE* frame = static_cast<BYTE*>(std::aligned_alloc(4096, kRecord + 4096));
    for (auto _ : state) {
        CNoBufferingFile f;
        f.Open("C:\\bench\\read.avi", CNoBufferingFile::modeRead);
        for (int i = 0; i < kFrames; ++i)
            if (f.Read(frame, kRecord) != kRecord)
                std::abort();
        f.Close();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kFrames) * kRecord);
    std::free(frame);
}

}  // namespace

BENCHMARK(BM_NoBufferingWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NoBufferingRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenAvi_Capture4GB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FfmpegOpen_Capture4GB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenAvi_ReferenceHour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FfmpegOpen_ReferenceHour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaptureWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawDirectWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CaptureWriteAudio48k)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawDirectWriteAudio48k)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawDirectRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadFrameExAudio48k)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawDirectReadAudio48k)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    const char* base = std::getenv("AVI_BENCH_DIR");
    const std::string root = std::string(base ? base : "/tmp") + "/avi-bench-root";
    win32test::SetMachineRoot(root);
    g_folder = root + "/drive_c/bench";
    std::filesystem::create_directories(g_folder);
    enginetest::SetBoardAdjustments(1, 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
