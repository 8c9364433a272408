// Writing capture files: the header as its table gives it, chunks and index that FFmpeg and
// the reader read back, reference captures with their spill files, the cut-back to whole
// seconds on a full disk, the size limits, and the clean-up around the numbered files.
#include "AVIThread.h"

#include "avi_fixture.h"
#include "board_stub.h"
#include "testroot.h"

#include <windows.h>
#include <win32test/files.h>
#include <win32test/msgbox.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace avitest;
namespace fs = std::filesystem;

constexpr DWORD kFrame = 144000;
constexpr DWORD kRecord = kFrame + 8;

// The writer driven as a capture job drives it.
class Writer : public CAVIThread {
public:
    // Every media thread's construction clears the class-wide video-only flag; the owner sets
    // it afterwards, as the programs do.
    explicit Writer(BOOL bVideoOnly = TRUE) { s_bVideoOnly = bVideoOnly; }
    BOOL start(const std::string& name, HWND owner = nullptr, DWORD dwStart = 2048)
    {
        m_strFileName = name.c_str();
        m_hOwner = owner;
        if (!m_AviFile.Open(m_strFileName, CNoBufferingFile::modeCreate))
            return FALSE;
        BuildAviHeader();
        if (!WriteAviHeader())
            return FALSE;
        return BeginCaptureFile(dwStart, -1, nullptr);
    }
    // Writes until a write fails (as the job stops on one); the frames written.
    int write(const std::string& frames, int count)
    {
        for (int i = 0; i < count; ++i)
            if (!WriteCaptureFrame(reinterpret_cast<const BYTE*>(frames.data()) + static_cast<size_t>(i) * kFrame)) {
                SetWriteFailed();
                return i;
            }
        return count;
    }
    void addAudio(DWORD offset, DWORD size)
    {
        m_AudioOffsets.push_back(offset);
        m_AudioSizes.push_back(size);
    }
    using CAVIThread::BuildIndex;
    BOOL referenceCapture() const { return m_bRefCapture; }
};

class CaptureWriteTest : public win32test::MachineRootTest {
protected:
    void SetUp() override
    {
        enginetest::SetBoardAdjustments(1, 0);
        fs::create_directories(root.driveC() + "/clips");
        CAVIThread::s_bReferenceCapture = FALSE;
    }
    void TearDown() override
    {
        CAVIThread::s_bVideoOnly = FALSE;
        CAVIThread::s_bReferenceCapture = FALSE;
        win32test::ClearFileFaults();
    }
    std::string linux(const std::string& name) const { return root.driveC() + "/clips/" + name; }
    static std::string windows(const std::string& name) { return "C:\\clips\\" + name; }

    // Real PAL DV frames, so that FFmpeg can decode what the writer wrote.
    static const std::string& DvFrames()
    {
        static const std::string frames = [] {
            std::string out;
            RunCommand("ffmpeg -v error -f lavfi -i testsrc=size=720x576:rate=25 -frames:v 100 -c:v dvvideo -pix_fmt yuv420p -f dv -",
                       &out);
            return out;
        }();
        return frames;
    }
    std::string packets(const std::string& name) const
    {
        std::string out;
        RunCommand("ffmpeg -v error -i '" + linux(name) + "' -map 0:v -c copy -f rawvideo -", &out);
        return out;
    }
    long ffprobeFrames(const std::string& name) const
    {
        std::string out;
        if (!RunCommand("ffprobe -v error -count_packets -select_streams v:0 -show_entries stream=nb_read_packets -of csv=p=0 '" +
                            linux(name) + "'",
                        &out))
            return -1;
        return std::stol(out);
    }
};

TEST_F(CaptureWriteTest, AVideoOnlyCaptureIsTheHeaderTableAndFfmpegReadsItsFrames)
{
    ASSERT_EQ(DvFrames().size(), 100u * kFrame);
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "CaptureOwner";
    RegisterClassA(&wc);
    HWND owner = CreateWindowExA(0, "CaptureOwner", "owner", 0, 0, 0, 10, 10, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    win32test::ScriptedMessageBoxes boxes;
    Writer w;
    ASSERT_TRUE(w.start(windows("cap.avi"), owner));
    ASSERT_EQ(w.write(DvFrames(), 30), 30);
    w.FinishCapture();

    const Bytes file = LoadFile(linux("cap.avi"));
    const uint32_t end = 2048 + 30 * kRecord + 8 + 30 * 16;
    ASSERT_EQ(file.size(), end);
    struct Field {
        size_t at;
        uint32_t value;
    };
    auto id = [](const char* s) { return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 | uint32_t(uint8_t(s[3])) << 24; };
    const Field golden[] = {
        {0, id("RIFF")}, {4, end - 8}, {8, id("AVI ")}, {12, id("LIST")}, {16, 200}, {20, id("hdrl")}, {24, id("avih")},
        {28, 56}, {32, 40000}, {36, 0}, {40, 0}, {44, 0x10010}, {48, 30}, {52, 0}, {56, 1}, {60, kFrame}, {64, 720},
        {68, 576}, {72, 0}, {84, 0}, {88, id("LIST")}, {92, 124}, {96, id("strl")}, {100, id("strh")}, {104, 64},
        {108, id("vids")}, {112, id("MZDV")}, {116, 0}, {120, 0}, {124, 0}, {128, 100}, {132, 2500}, {136, 0}, {140, 30},
        {144, kFrame}, {148, 0}, {152, 0}, {156, 0}, {168, 0}, {172, id("strf")}, {176, 40}, {180, 40}, {184, 720},
        {188, 576}, {192, 0x00180001}, {196, id("MZDV")}, {200, kFrame}, {204, 0}, {216, 0}, {220, id("JUNK")}, {224, 102},
        {228, id("strl")}, {232, id("strh")}, {236, 64}, {240, id("auds")}, {260, 1}, {304, id("strf")}, {308, 18},
        {312, 0x00020001}, {324, 0x00100004}, {330, id("JUNK")}, {334, 1698}, {338, 0}, {2032, 0}, {2036, id("LIST")},
        {2040, 30 * kRecord + 4}, {2044, id("movi")}, {2048, id("00db")}, {2052, kFrame},
        {2048 + 30 * kRecord, id("idx1")}, {2048 + 30 * kRecord + 4, 30 * 16},
    };
    for (const Field& f : golden)
        EXPECT_EQ(Get32(file, f.at), f.value) << "byte " << f.at;
    // Index entries: absolute offsets of the chunk headers.
    for (uint32_t i = 0; i < 30; ++i) {
        const size_t e = 2048 + 30 * kRecord + 8 + i * 16;
        EXPECT_EQ(Get32(file, e), id("00db"));
        EXPECT_EQ(Get32(file, e + 4), 0x10u);
        EXPECT_EQ(Get32(file, e + 8), 2048 + i * kRecord);
        EXPECT_EQ(Get32(file, e + 12), kFrame);
    }

    EXPECT_EQ(ffprobeFrames("cap.avi"), 30);
    EXPECT_TRUE(packets("cap.avi") == DvFrames().substr(0, 30 * kFrame));
    EXPECT_TRUE(RunCommand("ffmpeg -v error -c:v dvvideo -i '" + linux("cap.avi") + "' -f null -"));
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "Total Time : 00:00:01:05 [Frame : 30] captured");
    EXPECT_EQ(boxes.boxes()[0].owner, owner);
    EXPECT_EQ(boxes.boxes()[0].style & MB_ICONMASK, 0u);

    CAVIThread reader;
    ASSERT_TRUE(reader.OpenAvi(windows("cap.avi").c_str(), FALSE));
    EXPECT_EQ(reader.GetFrameCount(), 30);
    EXPECT_TRUE(reader.IsOwnCapture());
    EXPECT_FALSE(reader.HasAudio());
    DestroyWindow(owner);
}

TEST_F(CaptureWriteTest, TheIndexListsEachSecondsFramesThenItsAudio)
{
    Writer w;
    ASSERT_TRUE(w.start(windows("cap.avi")));
    ASSERT_EQ(w.write(DvFrames(), 30), 30);
    w.addAudio(1000, 25 * 1920 * 4);
    w.addAudio(2000, 5 * 1920 * 4);
    const std::vector<BYTE> index = w.BuildIndex(30, 2);
    std::string order;
    for (size_t e = 8; e < index.size(); e += 16)
        order += index[e + 2] == 'd' ? 'v' : 'a';
    EXPECT_EQ(order, std::string(25, 'v') + "a" + std::string(5, 'v') + "a");
    EXPECT_EQ(Get32(Bytes(index.begin(), index.end()), 8 + 25 * 16 + 12), 25u * 1920 * 4);
    w.FinishCapture();
}

TEST_F(CaptureWriteTest, AReferenceCaptureKeepsItsFramesInSpillFilesAndReadsBackTheSame)
{
    CAVIThread::s_bReferenceCapture = TRUE;
    Writer w;
    ASSERT_TRUE(w.start(windows("ref.avi")));
    ASSERT_TRUE(w.referenceCapture());
    ASSERT_EQ(w.write(DvFrames(), 1), 1);
    w.FinishCapture();

    const Bytes spill = LoadFile(linux("ref.000"));
    ASSERT_EQ(spill.size(), 196608u);
    EXPECT_EQ(std::string(spill.begin(), spill.begin() + 4), "00db");
    EXPECT_EQ(Get32(spill, 4), kFrame);
    EXPECT_TRUE(std::string(spill.begin() + 8, spill.begin() + 8 + kFrame) == DvFrames().substr(0, kFrame));

    const Bytes avi = LoadFile(linux("ref.avi"));
    const std::string path = windows("ref.000");
    const uint32_t chunk = (path.size() + 20) & ~3u;
    EXPECT_EQ(Get32(avi, 200), 276u);
    EXPECT_EQ(Get32(avi, 2052), chunk);
    EXPECT_EQ(std::string(avi.begin() + 2056, avi.begin() + 2060), "REF ");
    EXPECT_EQ(Get32(avi, 2060), 0u);  // offset in the spill file
    EXPECT_EQ(Get32(avi, 2064), 0u);  // frame number there
    EXPECT_EQ(Get32(avi, 2068), path.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(avi.data() + 2072)), path);

    // Three frames read back as a normal capture of them would.
    Writer three;
    ASSERT_TRUE(three.start(windows("three.avi")));
    ASSERT_EQ(three.write(DvFrames(), 3), 3);
    three.FinishCapture();
    CAVIThread reader;
    ASSERT_TRUE(reader.OpenAvi(windows("three.avi").c_str(), FALSE));
    ASSERT_EQ(reader.GetFrameCount(), 3);
    EXPECT_TRUE(reader.IsReferenceAvi());
    Bytes b(kFrame);
    for (LONG i = 0; i < 3; ++i) {
        ASSERT_TRUE(reader.ReadFrame(i, b.data()));
        EXPECT_TRUE(std::string(b.begin(), b.end()) == DvFrames().substr(i * kFrame, kFrame)) << i;
    }
}

TEST_F(CaptureWriteTest, ACaptureWithoutFramesLeavesNoFile)
{
    for (BOOL reference : {FALSE, TRUE}) {
        SCOPED_TRACE(reference);
        CAVIThread::s_bReferenceCapture = reference;
        Writer w;
        ASSERT_TRUE(w.start(windows("empty.avi")));
        w.FinishCapture();
        EXPECT_FALSE(fs::exists(linux("empty.avi")));
        EXPECT_FALSE(fs::exists(linux("empty.000")));
    }
}

TEST_F(CaptureWriteTest, OnlyStaleSpillFilesOfAReferenceCaptureAreDeleted)
{
    const Bytes stale = SpillFile(kFrame, 1, 5);
    const Bytes users(1000, 'u');
    struct Case {
        const char* what;
        BOOL reference;
        Bytes first, second;  // "cap.000" and "cap.001" before the capture
        bool firstKept, secondKept, spillCapture;
    };
    const Case cases[] = {
        {"normal capture", FALSE, stale, stale, true, true, false},
        {"reference capture", TRUE, stale, stale, false, false, true},
        {"user's file named like one", TRUE, users, stale, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CAVIThread::s_bReferenceCapture = c.reference;
        SaveFile(linux("cap.000"), c.first);
        SaveFile(linux("cap.001"), c.second);
        Writer w;
        ASSERT_TRUE(w.start(windows("cap.avi")));
        EXPECT_EQ(w.referenceCapture(), c.spillCapture);
        ASSERT_EQ(w.write(DvFrames(), 2), 2);
        w.FinishCapture();
        if (c.firstKept) {
            EXPECT_TRUE(LoadFile(linux("cap.000")) == c.first);
        }
        EXPECT_EQ(fs::exists(linux("cap.001")), c.secondKept);
        CAVIThread reader;
        ASSERT_TRUE(reader.OpenAvi(windows("cap.avi").c_str(), FALSE));
        EXPECT_EQ(reader.GetFrameCount(), 2);
        EXPECT_EQ(reader.IsReferenceAvi(), c.spillCapture);
        fs::remove(linux("cap.000"));
        fs::remove(linux("cap.001"));
    }
}

TEST_F(CaptureWriteTest, ASpillPathTooLongForARecordRefusesToStart)
{
    CAVIThread::s_bReferenceCapture = TRUE;
    for (size_t length : {259u, 260u}) {
        SCOPED_TRACE(length);
        const std::string name = std::string(length - windows("").size() - 4, 'n') + ".avi";
        ASSERT_EQ(windows(name).size(), length);
        Writer w;
        EXPECT_EQ(w.start(windows(name)), length < 260);
        if (length < 260) {
            ASSERT_EQ(w.write(DvFrames(), 1), 1);
            w.FinishCapture();
            CAVIThread reader;
            ASSERT_TRUE(reader.OpenAvi(windows(name).c_str(), FALSE));
            EXPECT_TRUE(reader.IsReferenceAvi());
        } else {
            w.GetAviFile().Close();
        }
    }
}

TEST_F(CaptureWriteTest, WritesStopBeforeTheFileLimits)
{
    for (BOOL reference : {FALSE, TRUE}) {
        SCOPED_TRACE(reference);
        CAVIThread::s_bReferenceCapture = reference;
        const DWORD chunk = reference ? ((windows("limit.000").size() + 20) & ~3u) + 8 : kRecord;
        const DWORD limit = reference ? 0x7FFFFFFF : 0xFFFFFFFF;
        // Room for exactly two more chunks below the limit.
        Writer w;
        ASSERT_TRUE(w.start(windows("limit.avi"), nullptr, limit - 2 * chunk));
        EXPECT_EQ(w.referenceCapture(), reference);
        const BYTE* frame = reinterpret_cast<const BYTE*>(DvFrames().data());
        EXPECT_TRUE(w.WriteCaptureFrame(frame));
        EXPECT_TRUE(w.WriteCaptureFrame(frame));
        EXPECT_FALSE(w.WriteCaptureFrame(frame));
        // No finish: its header would make the file as long as the limit.
        w.GetAviFile().Close();
    }
}

// A capture that ends normally with its last frames just below 4 GB, where the index has no room
// behind them: it keeps the whole seconds before an index that fits, and the file's sizes hold.
// (The writer starts its frames far into a sparse file; the movi list of such a file is not one
// a reader takes, so the index is read here as it lies.)
TEST_F(CaptureWriteTest, ACaptureEndingWhereItsIndexHasNoRoomKeepsWholeSeconds)
{
    constexpr int kWritten = 30;  // a second and a fifth
    const ULONGLONG limit = 0xFFFFFFFF;
    // Every frame fits; the index of 30 entries (488 bytes) does not.
    const DWORD start = DWORD(limit - kWritten * ULONGLONG(kRecord) - 40);
    Writer w;
    ASSERT_TRUE(w.start(windows("edge.avi"), nullptr, start));
    ASSERT_EQ(w.write(DvFrames(), kWritten), kWritten);
    w.FinishCapture();

    const std::string path = linux("edge.avi");
    const ULONGLONG size = fs::file_size(path);
    const ULONGLONG indexAt = start + 25ull * kRecord;  // where the 26th frame was
    EXPECT_LE(size, limit);
    EXPECT_EQ(size, indexAt + 8 + 25 * 16);
    std::ifstream in(path, std::ios::binary);
    const auto read32 = [&](ULONGLONG at) {
        uint8_t b[4] = {};
        in.seekg(std::streamoff(at));
        in.read(reinterpret_cast<char*>(b), 4);
        return uint32_t(b[0] | b[1] << 8 | b[2] << 16 | uint32_t(b[3]) << 24);
    };
    EXPECT_EQ(read32(4), size - 8);  // the RIFF's size
    EXPECT_EQ(read32(48), 25u);      // the main header's frame count
    EXPECT_EQ(read32(indexAt), 0x31786469u);  // "idx1"
    EXPECT_EQ(read32(indexAt + 4), 25u * 16);
    for (uint32_t i = 0; i < 25; ++i)
        EXPECT_EQ(read32(indexAt + 8 + 16 * i + 8), start + i * kRecord) << i;
    in.close();
    fs::remove(path);
}

TEST_F(CaptureWriteTest, AFullDiskKeepsWholeSecondsThatFfmpegReads)
{
    // Room for about three and a half seconds of frames.
    win32test::SetDiskFullAfter('C', 2048 + 88 * kRecord);
    Writer w;
    ASSERT_TRUE(w.start(windows("full.avi")));
    const int written = w.write(DvFrames(), 100);
    ASSERT_LT(written, 100);
    w.FinishCapture();
    win32test::ClearFileFaults();

    const long frames = ffprobeFrames("full.avi");
    EXPECT_GT(frames, 0);
    EXPECT_EQ(frames % 25, 0);
    EXPECT_LE(frames, written);
    EXPECT_TRUE(packets("full.avi") == DvFrames().substr(0, frames * kFrame));
    CAVIThread reader;
    ASSERT_TRUE(reader.OpenAvi(windows("full.avi").c_str(), FALSE));
    EXPECT_EQ(reader.GetFrameCount(), frames);
    const Bytes file = LoadFile(linux("full.avi"));
    EXPECT_EQ(Get32(file, 4), file.size() - 8);
    EXPECT_EQ(Get32(file, 48), static_cast<uint32_t>(frames));
}

// A reference capture keeps whole seconds too: the frames given up go from the end of the spill
// file, which then holds exactly the records of the frames kept.
TEST_F(CaptureWriteTest, AFullDiskKeepsWholeSecondsOfAReferenceCaptureAndFreesTheSpillFrames)
{
    CAVIThread::s_bReferenceCapture = TRUE;
    const uint32_t chunk = (windows("ref.000").size() + 20) & ~3u;
    // A disk whose free space grows again as files give up their bytes.
    win32test::SetDiskFullAfter('C', 2048 + 88 * (kRecord + chunk + 8), true);
    Writer w;
    ASSERT_TRUE(w.start(windows("ref.avi")));
    ASSERT_TRUE(w.referenceCapture());
    const int written = w.write(DvFrames(), 100);
    ASSERT_LT(written, 100);
    w.FinishCapture();
    win32test::ClearFileFaults();

    CAVIThread reader;
    ASSERT_TRUE(reader.OpenAvi(windows("ref.avi").c_str(), FALSE));
    const LONG frames = reader.GetFrameCount();
    EXPECT_GT(frames, 0);
    EXPECT_EQ(frames % 25, 0);
    EXPECT_LT(frames, written);
    EXPECT_TRUE(reader.IsReferenceAvi());
    Bytes b(kFrame);
    for (LONG i = 0; i < frames; ++i) {
        ASSERT_TRUE(reader.ReadFrame(i, b.data()));
        ASSERT_TRUE(std::string(b.begin(), b.end()) == DvFrames().substr(size_t(i) * kFrame, kFrame)) << i;
    }
    reader.OpenAvi("", FALSE);
    EXPECT_EQ(fs::file_size(linux("ref.000")), uintmax_t(frames) * kRecord);
    EXPECT_FALSE(fs::exists(linux("ref.001")));
    const Bytes avi = LoadFile(linux("ref.avi"));
    EXPECT_EQ(Get32(avi, 4), avi.size() - 8);
    EXPECT_EQ(Get32(avi, 48), static_cast<uint32_t>(frames));
    EXPECT_EQ(avi.size(), 2048 + size_t(frames) * (chunk + 8) + 8 + 16 * size_t(frames));
}

}  // namespace
