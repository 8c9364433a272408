// Fuzz target "clipreader": a clip file beside a source AVI and a spill file, opened by every
// reader kind, each of its frames asked for its size and read. With clang and TAVIK_LIBFUZZER a
// libFuzzer binary; otherwise the engine's fuzz driver replays and mutates the files named.
#include "DvAviReader.h"

#include "fuzz_entry.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

void Save(const char* windowsPath, const uint8_t* data, size_t size)
{
    HANDLE h = CreateFileA(windowsPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return;
    DWORD n = 0;
    WriteFile(h, data, DWORD(size), &n, nullptr);
    CloseHandle(h);
}

// The sources the seeds' reference frames name: frame records back to back (a spill file),
// and an AVI whose first frame chunk stands at 2048 as in the suite's captures.
void MakeSources()
{
    static bool made = false;
    if (made)
        return;
    made = true;
    CreateDirectoryA("C:\\fuzz", nullptr);
    std::vector<uint8_t> spill(2 * 144008 + 1000, 0x11);
    for (size_t at = 0; at + 8 <= spill.size(); at += 144008) {
        std::memcpy(spill.data() + at, "00db", 4);
        const uint32_t n = 144000;
        std::memcpy(spill.data() + at + 4, &n, 4);
    }
    Save("C:\\fuzz\\clip.000", spill.data(), spill.size());
    std::vector<uint8_t> avi(2048 + 3 * 144008, 0x22);
    for (size_t at = 2048; at + 8 <= avi.size(); at += 144008) {
        std::memcpy(avi.data() + at, "00db", 4);
        const uint32_t n = 144000;
        std::memcpy(avi.data() + at + 4, &n, 4);
    }
    Save("C:\\fuzz\\src.avi", avi.data(), avi.size());
}

int FuzzClipReaderInput(const uint8_t* data, size_t size)
{
    MakeSources();
    Save("C:\\fuzz\\clip.avi", data, size);
    static std::vector<uint8_t> frame(144000);
    std::unique_ptr<DvAviReader> readers[] = {std::make_unique<DvAviReader>(), std::make_unique<DvAviProbeReaderNTSC>(),
                                              std::make_unique<DvAviProbeReaderPAL>(), std::make_unique<DvAviClipReaderNTSC>(),
                                              std::make_unique<DvAviClipReaderPAL>()};
    for (auto& r : readers) {
        if (!r->Open("C:\\fuzz\\clip.avi", 1))
            continue;
        const LONG n = r->FrameCount();
        for (LONG i = -1; i <= n && i < 64; ++i) {
            const int bytes = r->ReadFrame(i, 0, nullptr);
            r->ReadFrame(i, bytes > 0 && bytes <= int(frame.size()) ? bytes : int(frame.size()), frame.data());
        }
        r->Suspend();
        r->ReadFrame(0, 100, frame.data());
        r->Resume();
        r->ReadFrame(n - 1, 100, frame.data());
        r->AudioRate();
    }
    return 0;
}

}  // namespace

FUZZ_ENTRY(FuzzClipReaderInput)
