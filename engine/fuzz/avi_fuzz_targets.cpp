// The reader's fuzz targets.
#include "avi_fuzz_targets.h"

#include "AVIThread.h"
#include "SNDThread.h"

#include <windows.h>
#include <win32test/machine.h>
#include <win32test/msgbox.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The size of a PAL DV frame, 12 sequences of 150 blocks of 80 bytes. An NTSC frame has 120000, so
// a buffer of this size holds a frame of either standard.
constexpr DWORD kFrame = 144000;

std::string FuzzFolder()
{
    // The host's view of the folder that the targets open as C:\fuzz, so both spellings must be
    // changed together.
    const std::string folder = win32test::MachineRoot() + "/drive_c/fuzz";
    std::filesystem::create_directories(folder);
    return folder;
}

void Save(const std::string& path, const void* data, size_t size)
{
    // The stream is a temporary: it is flushed and closed at the end of this statement, before a
    // caller opens the file. Truncating keeps the tail of a longer earlier input out of this one.
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void PutChunkHeader(std::vector<BYTE>& b, const char* id, DWORD size)
{
    b.insert(b.end(), id, id + 4);
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<BYTE>(size >> (8 * i)));
}

// The sources the reference seeds name: a capture-layout AVI of two frames (chunk headers at
// 2048 and 2048 + 144008) and a spill file of two frame records.
void WriteSources(const std::string& folder)
{
    // Both files stay for later inputs of the run. Testing for the two names means that a pair
    // with one missing is written again.
    if (std::filesystem::exists(folder + "/src.avi") && std::filesystem::exists(folder + "/ref.000"))
        return;
    // The template is class-wide and has to be built before its 2048 bytes are copied.
    CAVIThread::BuildAviHeader();
    std::vector<BYTE> avi(CAVIThread::GetHeaderTemplate(), CAVIThread::GetHeaderTemplate() + 2048);
    std::vector<BYTE> spill;
    for (int i = 0; i < 2; ++i) {
        PutChunkHeader(avi, "00db", kFrame);
        avi.insert(avi.end(), kFrame, static_cast<BYTE>(0x40 + i));
        PutChunkHeader(spill, "00db", kFrame);
        spill.insert(spill.end(), kFrame, static_cast<BYTE>(0x50 + i));
    }
    PutChunkHeader(avi, "idx1", 32);
    for (DWORD i = 0; i < 2; ++i) {
        // An index entry is an id and three words, 16 bytes, hence the 32 above. The helper's size
        // word serves here as the entry's flags, 0x10 marking a key frame.
        PutChunkHeader(avi, "00db", 0x10);
        // Offsets count from the start of the file and point at the chunk header: 2048 for the
        // first frame, 146056 for the second.
        const DWORD at = 2048 + i * (kFrame + 8);
        for (DWORD v : {at, kFrame})
            for (int k = 0; k < 4; ++k)
                avi.push_back(static_cast<BYTE>(v >> (8 * k)));
    }
    Save(folder + "/src.avi", avi.data(), avi.size());
    Save(folder + "/ref.000", spill.data(), spill.size());
}

void ReadSome(CAVIThread& media, LONG nLimit)
{
    std::vector<BYTE> frame(kFrame);
    // The count comes from the input and may be huge, so the limit bounds the loop; the last frame
    // is then read on its own.
    const LONG n = media.GetFrameCount();
    for (LONG i = 0; i < n && i < nLimit; ++i)
        media.ReadFrame(i, frame.data());
    if (n > 0) {
        media.ReadFrame(n - 1, frame.data());
        media.ReadFrameRaw(n - 1, frame.data());
        // Owners that need only the head of each frame.
        CAVIThread::s_bPartialRead = TRUE;
        // Skip and length are class-wide like the switch. The switch goes off again after the
        // read, or every later input would be read in part too.
        CAVIThread::s_nPartialSkip = 8;
        CAVIThread::s_nPartialBytes = 64;
        media.ReadFrame(0, frame.data());
        CAVIThread::s_bPartialRead = FALSE;
    }
}

}  // namespace

int FuzzAviInput(const uint8_t* data, size_t size)
{
    win32test::ScriptedMessageBoxes boxes;
    const std::string folder = FuzzFolder();
    Save(folder + "/in.avi", data, size);
    CAVIThread media;
    if (media.OpenAvi("C:\\fuzz\\in.avi", FALSE))
        ReadSome(media, 2);
    return 0;
}

int FuzzRefAviInput(const uint8_t* data, size_t size)
{
    win32test::ScriptedMessageBoxes boxes;
    const std::string folder = FuzzFolder();
    WriteSources(folder);
    Save(folder + "/ref.avi", data, size);
    CAVIThread media;
    if (media.OpenAvi("C:\\fuzz\\ref.avi", FALSE)) {
        ReadSome(media, 8);
        CString name;
        // Asks for four entries whatever the frame count is, so a short file also gets indices
        // past its end.
        for (LONG i = 0; i < 4; ++i)
            media.GetRefSource(i, name);
    }
    CAVIThread::FramesInFile("C:\\fuzz\\ref.000");
    return 0;
}

int FuzzWaveInput(const uint8_t* data, size_t size)
{
    win32test::ScriptedMessageBoxes boxes;
    const std::string folder = FuzzFolder();
    Save(folder + "/in.wav", data, size);
    CSNDThread wave;
    if (wave.OpenWave("C:\\fuzz\\in.wav")) {
        std::vector<BYTE> frame(kFrame, 0);
        wave.PutWaveAudio(0, frame.data());
        // Frame 0 is asked for even of an empty file, but the last frame only when there is one,
        // as the index would otherwise be -1.
        if (wave.GetFrameCount() > 0)
            wave.PutWaveAudio(wave.GetFrameCount() - 1, frame.data());
    }
    return 0;
}
