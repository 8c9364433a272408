// The timeline engine as a batch capture job over the library, the test's board and the world
// around it (the deck on DV1 with its generated tape): lists of targets captured one after
// another, seamless and cued, read back by FFmpeg's programs; the IN search, a disk that fills,
// and the stops of the batch dialog's buttons and Esc with what they leave on disk.
#include "media_world_test.h"

#include "MltAvi.h"

#include <dvworld/dvdevice.h>
#include <dvworld/tape.h>
#include <softcodec/dvframe.h>
#include <win32test/files.h>
#include <win32test/keyboard.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <sstream>

namespace {

using dvworld::Transport;
using mediatest::Bytes;
using mediatest::MediaWorldTest;

constexpr char kNoInFrame[] = "キャプチャー開始のＩＮフレームが見つかりません。";
constexpr char kWriteError[] = "書き込みエラーが発生しました。キャプチャを中止します。";

// The job's counters in view.
class BatchEngine : public CMltAvi {
public:
    LONG Entry() const { return m_nCaptureEntry; }
    LONG Written() const { return m_nNextRingFrame; }
};

class BatchCapture : public MediaWorldTest {
protected:
    BatchCapture() { ownedClock = true; }
    void TearDown() override
    {
        EndJob(engine, 600000, false);
        win32test::ClearFileFaults();
        CAVIThread::s_bReferenceCapture = FALSE;
        if (owner)
            DestroyWindow(owner);
        MediaWorldTest::TearDown();
    }

    void StartBatch(bool pal, Transport transport, std::optional<dvworld::Timecode> length = std::nullopt)
    {
        worldSettings.dv[0].deck.transport = transport;
        worldSettings.dv[0].length = length;
        Start(pal);
        ASSERT_TRUE(KvtSetInputChannel(16));
        ASSERT_EQ(KvtIsConnectedDV(), 1u);
        dvworld::GeneratedTapeSettings programme;
        programme.standard = standard;
        programme.dropFrame = !pal;
        programme.frames = dvworld::LengthInFrames(length, standard, programme.dropFrame);
        tape = dvworld::MakeGeneratedTape(programme);
        engine = std::make_unique<BatchEngine>();
    }

    // Board time moves while the board does not capture or the job is close behind it, and not
    // while `hold` says so.
    void PaceToCapture(std::function<bool()> hold = nullptr)
    {
        PaceBy([this, hold] {
            if (hold && hold())
                return false;
            if (KvtGetDriverState() != 2)
                return true;
            const DWORD lag = KvtGetCapturedFrame() - Word(0xC004);
            return lag <= 4 || lag >= 0x80000000u;
        });
    }

    bool RunBatch(HWND hOwner)
    {
        if (!engine->StartJob(CAVIThread::modeDeckCapture, "", 0, hOwner))
            return false;
        return PumpUntil([&] { return !engine->IsJobRunning(); }, 1200000);
    }

    // A top-level window shown and active, for Esc to count.
    HWND ActiveOwner()
    {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "BatchCaptureOwner";
        RegisterClassA(&wc);
        owner = CreateWindowExA(0, "BatchCaptureOwner", "batch", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                                nullptr, nullptr);
        ShowWindow(owner, SW_SHOW);
        SetActiveWindow(owner);
        return owner;
    }

    std::string Path(const std::string& name) const { return root.driveC() + "/" + name; }
    static std::string Windows(const std::string& name) { return "C:\\" + name; }

    // The frames FFmpeg's DV decoder makes pictures of (the stream's own code is not one it
    // knows, so the decoder is named), and the tape positions of the frames as stored, by their
    // timecode packs.
    long DecodedFrames(const std::string& name)
    {
        EXPECT_TRUE(mediatest::Run("ffmpeg -v error -y -xerror -c:v dvvideo -i '" + Path(name) +
                                   "' -map 0:v -f framecrc '" + Path(name) + ".crc'"));
        const Bytes text = mediatest::ReadFileBytes(Path(name) + ".crc");
        std::istringstream crc(std::string(text.begin(), text.end()));
        long frames = 0;
        for (std::string line; std::getline(crc, line);)
            frames += line.rfind("0, ", 0) == 0;
        return frames;
    }
    std::vector<int64_t> Positions(const std::string& name)
    {
        mediatest::Run("ffmpeg -hide_banner -loglevel error -y -i '" + Path(name) + "' -map 0:v -c copy -f rawvideo '" +
                       Path(name) + ".dv'");
        const Bytes raw = mediatest::ReadFileBytes(Path(name) + ".dv");
        const size_t bytes = dvworld::FrameBytes(standard);
        std::vector<int64_t> out;
        for (size_t at = 0; at + bytes <= raw.size(); at += bytes) {
            const std::optional<dvworld::Timecode> tc = softcodec::dv::ReadTimecode(raw.data() + at, standard);
            out.push_back(tc ? dvworld::FrameOfTimecode(*tc, standard) : -1);
            // The frame is the tape's frame of that position, picture and all.
            if (tc) {
                EXPECT_EQ(dvworld::VideoChecksum(raw.data() + at, standard), Checksum(out.back())) << name << " " << out.back();
            }
        }
        EXPECT_EQ(DecodedFrames(name), long(out.size())) << name;
        return out;
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(Path(name)); }

    std::vector<win32test::MessageBoxRecord> Boxes(const std::string& text) const
    {
        std::vector<win32test::MessageBoxRecord> out;
        for (const auto& b : boxes.boxes())
            if (b.text == text)
                out.push_back(b);
        return out;
    }

    std::unique_ptr<BatchEngine> engine;
    HWND owner = nullptr;
};

TEST_F(BatchCapture, TargetsMustBeAviFilesAndTakeTheirFrameCounts)
{
    StartBatch(true, Transport::Stop);
    struct Case {
        const char* path;
        LONG in, out;
        bool taken;
        LONG length;
    };
    const Case cases[] = {
        {"C:\\a.avi", -1, 100, true, 100},  // seamless: OUT is the count
        {"C:\\B.AVI", 250, 261, true, 12},  // cued: OUT - IN + 1
        {"x.aVi", 0, 0, true, 1},             // five characters are enough
        {".avi", -1, 10, false, 0},
        {"C:\\a.mov", -1, 10, false, 0},
        {"C:\\a.av", -1, 10, false, 0},
        {"", -1, 10, true, 10},                 // an empty name makes an entry too
    };
    int entries = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const size_t before = boxes.boxes().size();
        EXPECT_EQ(engine->AppendAviFile(c.path, c.in, c.out), c.taken ? TRUE : FALSE);
        EXPECT_EQ(boxes.boxes().size(), before + (c.taken ? 0 : 1));
        if (!c.taken) {
            EXPECT_EQ(boxes.boxes().back().text, "ＡＶＩファイルではありません。");
            continue;
        }
        ASSERT_EQ(engine->GetCaptureCount(), ++entries);
        EXPECT_EQ(engine->GetCaptureIn(entries - 1), c.in);
        EXPECT_EQ(engine->GetCaptureLength(entries - 1), c.length);
    }
    EXPECT_EQ(engine->GetMediaCount(), entries);
    EXPECT_EQ(engine->GetClipCount(), 0) << "the main track stays empty";
    engine->ResetTimeline();
    EXPECT_EQ(engine->GetCaptureCount(), 0);
}

// A list that begins with a cued entry needs a deck: without one the job fails at once and makes
// no file.
TEST_F(BatchCapture, ACuedListWithoutADeckFailsBeforeAnyFileIsMade)
{
    worldSettings.dv[0].device = dvworld::DeviceKind::None;
    Start(true);
    engine = std::make_unique<BatchEngine>();
    ASSERT_TRUE(engine->AppendAviFile(Windows("n1.avi").c_str(), 250, 260));
    ASSERT_TRUE(engine->AppendAviFile(Windows("n2.avi").c_str(), -1, 10));
    ASSERT_TRUE(RunBatch(window.hwnd));
    EXPECT_TRUE(engine->GetCaptureFailed());
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"ＤＶ機器が接続されていません。"});
    EXPECT_FALSE(Exists("n1.avi"));
    EXPECT_FALSE(Exists("n2.avi"));
    EXPECT_TRUE(PumpUntil([&] { return !window.Values(ID_MEDIA_CAPTURE_DONE).empty(); }, 5000));
}

TEST_F(BatchCapture, ASeamlessListCapturesConsecutiveFramesIntoEachFile)
{
    StartBatch(true, Transport::Play);
    const char* names[] = {"s1.avi", "s2.avi", "s3.avi"};
    for (const char* n : names)
        ASSERT_TRUE(engine->AppendAviFile(Windows(n).c_str(), -1, 100));
    PaceToCapture();
    ASSERT_TRUE(RunBatch(window.hwnd));
    ASSERT_TRUE(PumpUntil([&] { return !window.Values(ID_MEDIA_CAPTURE_DONE).empty(); }, 5000));
    EXPECT_FALSE(engine->GetCaptureFailed());
    EXPECT_EQ(engine->GetTotalCaptured(), 300);
    EXPECT_EQ(engine->GetNotCaptured(), 0);
    EXPECT_EQ(Boxes("Total Time : 00:00:12:00 [Frame : 300] captured").size(), 1u)
        << testing::PrintToString(BoxTexts());

    std::vector<int64_t> all;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(engine->GetCaptureLength(i), 100);
        const std::vector<int64_t> p = Positions(names[i]);
        EXPECT_EQ(p.size(), 100u);
        all.insert(all.end(), p.begin(), p.end());
    }
    ASSERT_EQ(all.size(), 300u);
    for (size_t j = 1; j < all.size(); ++j)
        ASSERT_EQ(all[j], all[0] + int64_t(j)) << "frame " << j << " of the stream";
}

TEST_F(BatchCapture, CuedEntriesBeginAtTheirInFrames)
{
    StartBatch(true, Transport::Stop);
    ASSERT_TRUE(engine->AppendAviFile(Windows("c1.avi").c_str(), 250, 261));
    ASSERT_TRUE(engine->AppendAviFile(Windows("c2.avi").c_str(), 600, 607));
    PaceToCapture();
    ASSERT_TRUE(RunBatch(window.hwnd));
    EXPECT_FALSE(engine->GetCaptureFailed());
    EXPECT_EQ(Boxes("Total Time : 00:00:00:20 [Frame : 20] captured").size(), 1u)
        << testing::PrintToString(BoxTexts());
    EXPECT_EQ(world->Device(1)->Status().transport, Transport::Stop) << "the deck stops after the list";
    std::vector<int64_t> first, second;
    for (int64_t p = 250; p <= 261; ++p)
        first.push_back(p);
    for (int64_t p = 600; p <= 607; ++p)
        second.push_back(p);
    EXPECT_EQ(Positions("c1.avi"), first);
    EXPECT_EQ(Positions("c2.avi"), second);
}

// An IN frame past the end of a two-minute tape: the cue reaches the tape's last seconds, the deck
// plays off the end and the board captures frames without a signal; after 20 seconds of frames
// (500 PAL, 600 NTSC) the entry ends with its message, and the next entry is captured.
class BatchInSearch : public BatchCapture, public testing::WithParamInterface<bool> {};

TEST_P(BatchInSearch, AnInFrameThatNeverComesEndsItsEntryAfterTwentySecondsOfFrames)
{
    const bool pal = GetParam();
    const DWORD search = pal ? 500 : 600;
    StartBatch(pal, Transport::Stop, dvworld::Timecode{0, 2, 0, 0, !pal});
    const LONG end = LONG(tape->Frames());
    ASSERT_TRUE(engine->AppendAviFile(Windows("gone.avi").c_str(), end + 50, end + 60));
    ASSERT_TRUE(engine->AppendAviFile(Windows("next.avi").c_str(), 250, 255));
    // The board's frame count when the first entry's capture started and when its message came.
    std::atomic<DWORD> started{0}, atMessage{0};
    const auto pacing = StopPacingAtScopeEnd();
    PaceToCapture([&] {
        if (engine->Entry() == 0 && KvtGetDriverState() == 2 && started == 0)
            started = KvtGetCapturedFrame();
        if (atMessage == 0 && !Boxes(kNoInFrame).empty())
            atMessage = KvtGetCapturedFrame();
        return false;
    });
    ASSERT_TRUE(RunBatch(window.hwnd));
    EXPECT_EQ(Boxes(kNoInFrame).size(), 1u) << testing::PrintToString(BoxTexts());
    ASSERT_NE(started, 0u);
    // Both counts are taken by the pacer, a frame or two off the job's own.
    EXPECT_GE(atMessage - started, search - 2);
    EXPECT_LE(atMessage - started, search + 8);
    EXPECT_FALSE(Exists("gone.avi")) << "the entry got no frame";
    EXPECT_EQ(engine->GetCaptureLength(0), 0);
    EXPECT_EQ(engine->GetNotCaptured(), 11);
    EXPECT_EQ(Positions("next.avi"), (std::vector<int64_t>{250, 251, 252, 253, 254, 255}));
    EXPECT_EQ(Boxes("Total Time : 00:00:00:06 [Frame : 6] captured").size(), 1u) << testing::PrintToString(BoxTexts());
}

INSTANTIATE_TEST_SUITE_P(Standards, BatchInSearch, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& p) { return p.param ? "Pal" : "Ntsc"; });

// The disk fills during the second of three entries: the message with the stop icon, the first
// file whole, the second cut back to its whole seconds, the third (never reached) gone.
TEST_F(BatchCapture, ADiskThatFillsKeepsTheEntriesReached)
{
    StartBatch(true, Transport::Play);
    for (const char* n : {"d1.avi", "d2.avi", "d3.avi"})
        ASSERT_TRUE(engine->AppendAviFile(Windows(n).c_str(), -1, 50));
    // Three headers, the first entry (with its audio and index) and some 40 frames more.
    const uint64_t frame = 144008 + 1920 * 4;
    win32test::SetDiskFullAfter('C', 3 * 2048 + 50 * frame + 64 * 1024 + 40 * frame);
    PaceToCapture();
    ASSERT_TRUE(RunBatch(window.hwnd));
    const std::vector<win32test::MessageBoxRecord> error = Boxes(kWriteError);
    ASSERT_EQ(error.size(), 1u) << testing::PrintToString(BoxTexts());
    EXPECT_EQ(error[0].style & MB_ICONMASK, UINT(MB_ICONSTOP));
    EXPECT_EQ(boxes.boxes().size(), 1u) << "no report after the error: " << testing::PrintToString(BoxTexts());
    EXPECT_TRUE(engine->GetCaptureFailed());
    win32test::ClearFileFaults();

    const std::vector<int64_t> first = Positions("d1.avi");
    ASSERT_EQ(first.size(), 50u);
    ASSERT_TRUE(Exists("d2.avi"));
    const std::vector<int64_t> second = Positions("d2.avi");
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(second.size() % 25, 0u) << "whole seconds: " << second.size();
    EXPECT_LT(second.size(), 50u);
    for (size_t j = 0; j < second.size(); ++j)
        EXPECT_EQ(second[j], first.back() + 1 + int64_t(j)) << "the second file goes on from the first";
    EXPECT_FALSE(Exists("d3.avi"));
}

// The stops of a seamless list of three, during the second entry: Esc deletes every file unless
// KeepCapFiles is set, which keeps the entries reached; the end request keeps them and reports;
// the skip request goes on with the next file.
struct StopCase {
    const char* name;
    enum { Esc, End, Skip } how;
    bool keepFiles;
    bool kept[3];
    bool failed;
};
void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class BatchStop : public BatchCapture, public testing::WithParamInterface<StopCase> {};

TEST_P(BatchStop, LeavesTheFilesItShould)
{
    const StopCase& c = GetParam();
    if (c.keepFiles)
        drivertest::WriteSetting("KeepCapFiles", "1");
    StartBatch(true, Transport::Play);
    const char* names[] = {"e1.avi", "e2.avi", "e3.avi"};
    for (const char* n : names)
        ASSERT_TRUE(engine->AppendAviFile(Windows(n).c_str(), -1, 40));
    // Time stands once the second entry has ten frames, until the test has pressed.
    std::atomic<bool> pressed{false};
    const auto pacing = StopPacingAtScopeEnd();
    PaceToCapture([&] { return !pressed && engine->Entry() == 1 && engine->Written() >= 10; });
    const HWND hOwner = ActiveOwner();
    ASSERT_TRUE(engine->StartJob(CAVIThread::modeDeckCapture, "", 0, hOwner));
    ASSERT_TRUE(PumpUntil([&] { return engine->Entry() == 1 && engine->Written() >= 10; }, 600000));
    std::optional<win32test::ScopedKeyDown> esc;
    switch (c.how) {
    case StopCase::Esc: esc.emplace(VK_ESCAPE); break;
    case StopCase::End: engine->RequestEnd(); break;
    case StopCase::Skip: engine->RequestSkip(); break;
    }
    pressed = true;
    ASSERT_TRUE(PumpUntil([&] { return !engine->IsJobRunning(); }, 1200000));
    esc.reset();

    EXPECT_EQ(engine->GetCaptureFailed(), c.failed);
    const std::vector<std::string> texts = BoxTexts();
    EXPECT_EQ(texts.size(), c.failed ? 0u : 1u) << testing::PrintToString(texts);
    std::vector<int64_t> all;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(Exists(names[i]), c.kept[i]);
        if (c.kept[i]) {
            const std::vector<int64_t> p = Positions(names[i]);
            EXPECT_EQ(LONG(p.size()), engine->GetCaptureLength(i));
            all.insert(all.end(), p.begin(), p.end());
        }
    }
    for (size_t j = 1; j < all.size(); ++j)
        EXPECT_EQ(all[j], all[0] + int64_t(j)) << "frame " << j;
    if (c.kept[1]) {
        EXPECT_GE(engine->GetCaptureLength(1), 10);
    }
    if (c.how == StopCase::Skip) {
        EXPECT_LT(engine->GetCaptureLength(1), 40) << "the second entry ended at the skip";
        EXPECT_EQ(engine->GetCaptureLength(2), 40);
        EXPECT_EQ(engine->GetTotalCaptured(), 80 + engine->GetCaptureLength(1));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Stops, BatchStop,
    testing::Values(StopCase{"EscDeletesAll", StopCase::Esc, false, {false, false, false}, true},
                    StopCase{"EscWithKeepCapFilesKeepsThoseReached", StopCase::Esc, true, {true, true, false}, true},
                    StopCase{"EndRequestKeepsThoseReached", StopCase::End, false, {true, true, false}, false},
                    StopCase{"SkipGoesOnWithTheNextFile", StopCase::Skip, false, {true, true, true}, false}),
    testing::PrintToStringParamName());

// The pause of the batch dialog during the second entry: the frames that pass meanwhile are
// taken from the board and dropped, and every entry still gets its frames.
TEST_F(BatchCapture, APauseDropsTheFramesThatPassAndTheEntriesStayWhole)
{
    StartBatch(true, Transport::Play);
    const char* names[] = {"p1.avi", "p2.avi", "p3.avi"};
    for (const char* n : names)
        ASSERT_TRUE(engine->AppendAviFile(Windows(n).c_str(), -1, 40));
    std::atomic<int> step{0};
    const auto pacing = StopPacingAtScopeEnd();
    PaceToCapture([&] { return step == 0 && engine->Entry() == 1 && engine->Written() >= 10; });
    ASSERT_TRUE(engine->StartJob(CAVIThread::modeDeckCapture, "", 0, window.hwnd));
    ASSERT_TRUE(PumpUntil([&] { return engine->Entry() == 1 && engine->Written() >= 10; }, 600000));
    EXPECT_TRUE(engine->TogglePause());
    const DWORD pausedAt = KvtGetCapturedFrame();
    step = 1;
    ASSERT_TRUE(PumpUntil([&] { return Word(0xC004) >= pausedAt + 20; }, 600000));
    EXPECT_FALSE(engine->TogglePause());
    ASSERT_TRUE(PumpUntil([&] { return !engine->IsJobRunning(); }, 1200000));

    EXPECT_FALSE(engine->GetCaptureFailed());
    EXPECT_EQ(engine->GetTotalCaptured(), 120);
    std::vector<int64_t> all;
    for (const char* n : names) {
        const std::vector<int64_t> p = Positions(n);
        EXPECT_EQ(p.size(), 40u) << n;
        all.insert(all.end(), p.begin(), p.end());
    }
    ASSERT_EQ(all.size(), 120u);
    int gaps = 0;
    for (size_t j = 1; j < all.size(); ++j)
        if (all[j] != all[j - 1] + 1) {
            ++gaps;
            EXPECT_GE(all[j] - all[j - 1], 20) << "frame " << j;
            EXPECT_GE(j, 50u);
            EXPECT_LT(j, 80u) << "the gap lies in the second file";
        }
    EXPECT_EQ(gaps, 1);
}

// With reference capture the frames go to numbered spill files, and from analog 12-bit audio the
// second stereo pair to a companion WAVE: an Esc stop deletes those with their AVIs, unless
// KeepCapFiles keeps the entries reached.
TEST_F(BatchCapture, AnEscStopDeletesSpillFilesAndCompanionWavesToo)
{
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        if (keep) {
            // A second list on the same board and world.
            StopPacing();
            engine.reset();
            drivertest::WriteSetting("KeepCapFiles", "1");
        } else {
            Start(true);
            ASSERT_TRUE(KvtSetInputChannel(0));
            ASSERT_EQ(KvtSetSamplingParams(32000, 12), 1u);
        }
        engine = std::make_unique<BatchEngine>();
        CAVIThread::s_bReferenceCapture = TRUE;
        engine->SetCaptureWave(TRUE);
        const std::string stem = keep ? "k" : "r";
        for (int i = 1; i <= 3; ++i)
            ASSERT_TRUE(engine->AppendAviFile(Windows(stem + std::to_string(i) + ".avi").c_str(), -1, 60));
        std::atomic<bool> pressed{false};
        const auto pacing = StopPacingAtScopeEnd();
        PaceToCapture([&] { return !pressed && engine->Entry() == 1 && engine->Written() >= 10; });
        const HWND hOwner = owner ? owner : ActiveOwner();
        ASSERT_TRUE(engine->StartJob(CAVIThread::modeDeckCapture, "", 0, hOwner));
        ASSERT_TRUE(PumpUntil([&] { return engine->Entry() == 1 && engine->Written() >= 10; }, 600000));
        // What the first entries made before the stop.
        for (int i = 1; i <= 2; ++i)
            for (const char* suffix : {".avi", ".000", ".wav"})
                EXPECT_TRUE(Exists(stem + std::to_string(i) + suffix)) << i << suffix;
        {
            win32test::ScopedKeyDown esc(VK_ESCAPE);
            pressed = true;
            ASSERT_TRUE(PumpUntil([&] { return !engine->IsJobRunning(); }, 1200000));
        }
        CAVIThread::s_bReferenceCapture = FALSE;
        EXPECT_TRUE(engine->GetCaptureFailed());
        for (int i = 1; i <= 3; ++i)
            for (const char* suffix : {".avi", ".000", ".wav"})
                EXPECT_EQ(Exists(stem + std::to_string(i) + suffix), keep && i < 3) << i << suffix;
        if (keep) {
            CAVIThread reader;
            ASSERT_TRUE(reader.OpenAvi(Windows("k1.avi").c_str(), FALSE));
            EXPECT_EQ(reader.GetFrameCount(), 60);
            EXPECT_TRUE(reader.IsReferenceAvi());
            ASSERT_TRUE(reader.OpenAvi(Windows("k2.avi").c_str(), FALSE));
            EXPECT_EQ(reader.GetFrameCount(), engine->GetCaptureLength(1));
            EXPECT_GE(reader.GetFrameCount(), 10);
            reader.OpenAvi("", FALSE);
        }
    }
}

}  // namespace
