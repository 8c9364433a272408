// Speed of the file paths the media engine leans on: 64 KB unbuffered transfers (DV capture
// writes 3.6 MB/s for PAL), opening with share checks, and path translation.
#include <windows.h>
#include <win32test/machine.h>
#include <win32x/paths.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr DWORD kBlock = 65536;
constexpr DWORD kWrap = 64u << 20;  // files stay at 64 MB

struct Root {
    Root()
    {
        std::string tmpl = (fs::temp_directory_path() / "tavik-bench-XXXXXX").string();
        path = ::mkdtemp(tmpl.data());
        win32test::SetMachineRoot(path);
        fs::create_directories(path + "/drive_c/Capture/Clips/Day One");
    }
    ~Root() { fs::remove_all(path); }
    std::string path;
};

Root& root()
{
    static Root r;
    return r;
}

std::unique_ptr<char, decltype(&std::free)> Block()
{
    auto p = std::unique_ptr<char, decltype(&std::free)>(static_cast<char*>(std::aligned_alloc(kBlock, kBlock)), &std::free);
    std::memset(p.get(), 0x5a, kBlock);
    return p;
}

void UnbufferedWrite(benchmark::State& state)
{
    root();
    auto block = Block();
    HANDLE h = CreateFileA("C:\\Capture\\bench.avi", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_NO_BUFFERING, nullptr);
    DWORD pos = 0, n;
    for (auto _ : state) {
        if (pos == kWrap) {
            SetFilePointer(h, 0, nullptr, FILE_BEGIN);
            pos = 0;
        }
        if (!WriteFile(h, block.get(), kBlock, &n, nullptr))
            state.SkipWithError("write failed");
        pos += kBlock;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBlock);
    CloseHandle(h);
}
BENCHMARK(UnbufferedWrite)->UseRealTime();

void UnbufferedRead(benchmark::State& state)
{
    root();
    auto block = Block();
    HANDLE w = CreateFileA("C:\\Capture\\read.avi", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_FLAG_NO_BUFFERING, nullptr);
    DWORD n;
    for (DWORD pos = 0; pos < kWrap; pos += kBlock)
        WriteFile(w, block.get(), kBlock, &n, nullptr);
    CloseHandle(w);
    HANDLE h = CreateFileA("C:\\Capture\\read.avi", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_FLAG_NO_BUFFERING | FILE_FLAG_OVERLAPPED, nullptr);
    OVERLAPPED ov{};
    for (auto _ : state) {
        if (!ReadFile(h, block.get(), kBlock, nullptr, &ov) || !GetOverlappedResult(h, &ov, &n, TRUE) || n != kBlock)
            state.SkipWithError("read failed");
        ov.Offset = (ov.Offset + kBlock) % kWrap;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBlock);
    CloseHandle(h);
}
BENCHMARK(UnbufferedRead)->UseRealTime();

void OpenAndClose(benchmark::State& state)
{
    root();
    CloseHandle(CreateFileA("C:\\Capture\\Clips\\Day One\\clip0001.avi", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    for (auto _ : state) {
        HANDLE h = CreateFileA("c:\\capture\\clips\\day one\\CLIP0001.AVI", GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            state.SkipWithError("open failed");
        CloseHandle(h);
    }
}
BENCHMARK(OpenAndClose);

void TranslatePath(benchmark::State& state)
{
    root();
    std::string out;
    DWORD error;
    for (auto _ : state)
        benchmark::DoNotOptimize(win32::detail::ToLinuxPath("C:\\Capture\\Clips\\Day One\\clip0001.avi", out, error));
}
BENCHMARK(TranslatePath);

}  // namespace

BENCHMARK_MAIN();
