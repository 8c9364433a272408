// The clip reader against independent readers and writers: files FFmpeg wrote, read back frame
// by frame as FFmpeg demuxes them; and the engine's own captures, reference captures with their
// spill files and reference copies with their source lists, read back as the frames that went
// in.
#include "readertest.h"

#include "AVIThread.h"
#include "CopyThread.h"
#include "dvaudio_stub.h"
#include "media_board_stub.h"

#include <win32test/msgbox.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace {

using namespace readertest;
using avitest::Bytes;
using avitest::RunCommand;

// Wraps a path for the shell, so spaces in it stay one argument. Nothing is escaped, so the path
// itself must hold no single quote.
std::string Quote(const std::string& s)
{
    return "'" + s + "'";
}

// The DV frames FFmpeg demuxes from a file, one after another.
std::vector<Bytes> FfmpegFrames(const std::string& linuxPath, size_t frameBytes)
{
    // The whole stream is held in memory before it is split, which suits the short clips used
    // here.
    std::string raw;
    // Stream copy passes the packets on undecoded, so the comparison is byte for byte and not of
    // decoded pictures. A failed command gives an empty list, which callers catch by checking the
    // size.
    if (!RunCommand("ffmpeg -v error -i " + Quote(linuxPath) + " -map 0:v -c:v copy -f rawvideo -", &raw))
        return {};
    std::vector<Bytes> out;
    // Only whole frames are kept: 300000 bytes at 144000 a frame give two frames, and the last
    // 12000 bytes are dropped.
    for (size_t at = 0; at + frameBytes <= raw.size(); at += frameBytes)
        out.emplace_back(raw.begin() + long(at), raw.begin() + long(at + frameBytes));
    return out;
}

// Counts by reading the packets, independently of the frame splitting above. Returns -1 when the
// command fails; output that does not start with a number makes std::stol throw.
long FfprobeFrames(const std::string& linuxPath)
{
    std::string out;
    if (!RunCommand("ffprobe -v error -count_packets -select_streams v:0 -show_entries stream=nb_read_packets -of csv=p=0 " +
                        Quote(linuxPath),
                    &out))
        return -1;
    return std::stol(out);
}

// A DV AVI as FFmpeg writes it: test picture and tone, 16-bit stereo PCM.
void FfmpegAvi(const std::string& linuxPath, bool pal, int frames, int rate = 48000)
{
    // Both generated inputs are endless: the frame count ends the picture and -shortest ends the
    // tone with it. The pixel format follows the standard, 4:2:0 for 720x576 and 4:1:1 for
    // 720x480.
    const std::string cmd = "ffmpeg -v error -y -f lavfi -i testsrc=size=720x" + std::string(pal ? "576:rate=25" : "480:rate=30000/1001") +
                            " -f lavfi -i sine=frequency=440:sample_rate=" + std::to_string(rate) + " -frames:v " +
                            std::to_string(frames) + " -shortest -c:v dvvideo -pix_fmt " + (pal ? "yuv420p" : "yuv411p") +
                            " -c:a pcm_s16le -ac 2 " + Quote(linuxPath);
    // A failed assertion leaves only this helper, not the test that called it, so callers still
    // check how many frames they read back.
    ASSERT_TRUE(RunCommand(cmd)) << cmd;
}

TEST_F(ReaderTest, FilesFfmpegWroteServeTheFramesFfmpegDemuxes)
{
    struct Case {
        bool pal;
        int rate;
        Kind kinds[2];   // the kinds of the standard
        Kind other;      // a kind of the other standard
    };
    // The base kind appears only in the 32000 Hz case, where it stands for the refusal.
    const Case cases[] = {{false, 48000, {Kind::clipNtsc, Kind::probeNtsc}, Kind::clipPal},
                          {true, 48000, {Kind::clipPal, Kind::probePal}, Kind::probeNtsc},
                          {true, 32000, {Kind::clipPal, Kind::base}, Kind::clipNtsc}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pal ? "PAL " : "NTSC ") + std::to_string(c.rate));
        FfmpegAvi(linux("ff.avi"), c.pal, 12, c.rate);
        const std::vector<Bytes> want = FfmpegFrames(linux("ff.avi"), c.pal ? 144000 : 120000);
        // Two separate FFmpeg tools must agree on the count, and it must be 12, before the list
        // serves as the reference. Otherwise two empty lists could pass as equal.
        ASSERT_EQ(long(want.size()), FfprobeFrames(linux("ff.avi")));
        ASSERT_EQ(want.size(), 12u);
        for (Kind k : c.kinds) {
            auto r = MakeReader(k);
            // FFmpeg's audio stream header names its PCM tag as handler, which only the base
            // kind's audio check refuses.
            const bool opens = k != Kind::base;
            ASSERT_EQ(r->Open(windows("ff.avi").c_str(), 1) != FALSE, opens);
            if (!opens)
                continue;
            EXPECT_EQ(r->FrameCount(), long(want.size()));
            EXPECT_EQ(r->AudioRate(), DWORD(c.rate));
            EXPECT_EQ(r->GetVideoCompression(), mmioFOURCC('d', 'v', 's', 'd'));
            EXPECT_EQ(Frames(*r), want);
        }
        EXPECT_FALSE(MakeReader(c.other)->Open(windows("ff.avi").c_str(), 1));
    }
}

// The engine's capture writer, driven as a capture job drives it.
class CaptureWriter : public CAVIThread {
public:
    // The flag is static and outlives this object; the fixture's TearDown clears it for later
    // tests.
    CaptureWriter() { s_bVideoOnly = TRUE; }
    // The order matters: the file must be open before the header is written, the header is built
    // before it is written, and frames may follow only after BeginCaptureFile. Returns FALSE at
    // the first step that fails.
    BOOL start(const std::string& name)
    {
        m_strFileName = name.c_str();
        if (!m_AviFile.Open(m_strFileName, CNoBufferingFile::modeCreate))
            return FALSE;
        BuildAviHeader();
        return WriteAviHeader() && BeginCaptureFile(2048, -1, nullptr);
    }
};

// Sets up and restores the process-wide state that the capture and copy threads share, so one
// test's flags do not leak into the next.
class EngineFiles : public ReaderTest {
protected:
    void SetUp() override
    {
        ReaderTest::SetUp();
        InitializeCriticalSection(&MediaStopLock);
        enginetest::ResetBoardCalls();
        dvaudiotest::UseBoard(true);
        CAVIThread::s_bReferenceCapture = FALSE;
    }
    void TearDown() override
    {
        CAVIThread::s_bVideoOnly = FALSE;
        CAVIThread::s_bReferenceCapture = FALSE;
        enginetest::ResetBoardCalls();
        DeleteCriticalSection(&MediaStopLock);
    }
    // Real PAL DV frames.
    static const std::vector<Bytes>& DvFrames()
    {
        // Encoded once per process and shared by the tests. A failed command leaves the list
        // empty, so a test must check its size before indexing it.
        static const std::vector<Bytes> frames = [] {
            std::string raw;
            RunCommand("ffmpeg -v error -f lavfi -i testsrc=size=720x576:rate=25 -frames:v 40 -c:v dvvideo -pix_fmt yuv420p -f dv -",
                       &raw);
            std::vector<Bytes> out;
            for (size_t at = 0; at + 144000 <= raw.size(); at += 144000)
                out.emplace_back(raw.begin() + long(at), raw.begin() + long(at + 144000));
            return out;
        }();
        return frames;
    }
    // Writes the first frames of DvFrames(), so the count must not exceed the 40 held there; the
    // index is not checked.
    void capture(const std::string& name, int frames)
    {
        CaptureWriter w;
        ASSERT_TRUE(w.start(windows(name)));
        for (int i = 0; i < frames; ++i)
            ASSERT_TRUE(w.WriteCaptureFrame(DvFrames()[size_t(i)].data()));
        // Finishes the file before the caller opens it with a reader.
        w.FinishCapture();
    }
    win32test::ScriptedMessageBoxes boxes;
};

TEST_F(EngineFiles, CapturesAndReferenceCapturesServeTheFramesCaptured)
{
    ASSERT_EQ(DvFrames().size(), 40u);
    const std::vector<Bytes> first(DvFrames().begin(), DvFrames().begin() + 30);
    capture("cap.avi", 30);
    {
        DvAviClipReaderPAL r;
        ASSERT_TRUE(r.Open(windows("cap.avi").c_str(), 1));
        EXPECT_FALSE(r.IsReferenceAvi());
        EXPECT_EQ(r.FrameCount(), FfprobeFrames(linux("cap.avi")));
        EXPECT_EQ(Frames(r), first);
        // The same file is also checked through FFmpeg, so an error shared by the engine's writer
        // and reader would still show.
        EXPECT_EQ(Frames(r), FfmpegFrames(linux("cap.avi"), 144000));
    }
    // Set before the writer starts, so that this second capture puts its frames in a spill file.
    CAVIThread::s_bReferenceCapture = TRUE;
    capture("refcap.avi", 30);
    ASSERT_TRUE(std::filesystem::exists(linux("refcap.000")));
    DvAviClipReaderPAL r;
    ASSERT_TRUE(r.Open(windows("refcap.avi").c_str(), 1));
    EXPECT_TRUE(r.IsReferenceAvi());
    EXPECT_EQ(Frames(r), first);
    EXPECT_EQ(r.GetVideoStream()->m_RefFiles.size(), 1u);  // the spill file, mapped by stride
    // The spill file gone: the reference capture cannot be read.
    r.Close();
    // Removed only after Close, so the reader no longer has the file in use. The same reader
    // object is then opened again and must not serve from its earlier state.
    std::filesystem::remove(linux("refcap.000"));
    EXPECT_FALSE(r.Open(windows("refcap.avi").c_str(), 1));
}

TEST_F(EngineFiles, AReferenceCopyServesTheFramesOfTheRangeFromItsSource)
{
    FfmpegAvi(linux("src.avi"), true, 40);
    const std::vector<Bytes> source = FfmpegFrames(linux("src.avi"), 144000);
    ASSERT_EQ(source.size(), 40u);
    CCopyThread copy;
    // Both ends of the range are included: 5 to 24 is 20 frames, which is why the expected slice
    // below ends at begin() + 25.
    copy.SetSource(windows("src.avi").c_str(), 5, 24);
    ASSERT_TRUE(copy.StartJob(CCopyThread::modeReferenceCopy, windows("ref.avi").c_str(), 0, NULL));
    // The job runs beside the test, so the copy is read only once it has ended.
    while (copy.IsJobRunning())
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const Bytes file = avitest::LoadFile(linux("ref.avi"));
    ASSERT_NE(std::search(file.begin(), file.end(), "REFI", "REFI" + 4), file.end());
    DvAviClipReaderPAL r;
    ASSERT_TRUE(r.Open(windows("ref.avi").c_str(), 1));
    EXPECT_TRUE(r.IsReferenceAvi());
    EXPECT_EQ(Frames(r), std::vector<Bytes>(source.begin() + 5, source.begin() + 25));
}

}  // namespace
