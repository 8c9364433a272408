// The Tavik device end to end on the simulated board: the play module's calling order, frames
// queued through GetBuffers with their audio fed from a tone, the monitor on the board's outputs
// and FFmpeg as the oracles.
#include <IHal.h>

#include "volxload.h"

#include "avworldtest.h"

#include "../../platform/kvtxkrnl/tests/dvworld/dvtest.h"
#include <hal/dvaudio.h>
#include <qmcmzdv.h>

#include <SharedStateBlock.h>
#include <dvworld/monitor.h>
#include <dvworld/tape.h>
#include <dvworld/world.h>
#include <softcodec/dvframe.h>

#include <win32x/paths.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Sample s of the tone: both channels, the right one inverted.
int16_t Tone(int64_t s, int channel)
{
    const int16_t v = int16_t(std::lround(12000.0 * std::sin(2.0 * M_PI * 440.0 * double(s) / 48000.0)));
    return channel ? int16_t(-v) : v;
}

int32_t CALLBACK ToneReader(void*, int32_t second, int16_t* buffer, int32_t, int32_t rate)
{
    for (int32_t k = 0; k < rate; ++k) {
        buffer[2 * k] = Tone(int64_t(second) * rate + k, 0);
        buffer[2 * k + 1] = Tone(int64_t(second) * rate + k, 1);
    }
    return 1;
}

// A plain window of the test's own class.
HWND MakeWindow(int x, int y, int width, int height)
{
    // Each test's machine root has classes of its own.
    WNDCLASSA c{};
    c.lpfnWndProc = DefWindowProcA;
    c.lpszClassName = "TavikDeviceTestWindow";
    RegisterClassA(&c);
    return CreateWindowExA(0, "TavikDeviceTestWindow", "", WS_POPUP | WS_VISIBLE, x, y, width, height, nullptr, nullptr,
                           nullptr, nullptr);
}

// The first byte of surface pixels as another process of the machine reads them.
std::vector<int> PeekSurface(const std::vector<std::pair<int, int>>& points)
{
    std::string line = "overlaypeek";
    for (auto [x, y] : points)
        line += " " + std::to_string(x) + " " + std::to_string(y);
    const win32test::ProgramRun run = win32test::RunTestProgram(line);
    std::vector<int> out;
    if (run.code != 0)
        return out;
    // The last line: the libraries below the layer may say something first.
    std::string text = run.output;
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    std::istringstream in(text.substr(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1));
    int v = 0;
    while (in >> v)
        out.push_back(v);
    return out;
}

// VOLX loaded by the play module's path over the test's board, its device created.
class TavikBoardTest : public avtest::AvWorldTest
{
protected:
    TavikBoardTest() { ownedClock = true; }

    void OpenDevice(bool pal)
    {
        OpenWorld(pal);
        frameBytes = pal ? 144000 : 120000;
        lines = pal ? 576 : 480;
        volx = haltest::LoadVolx();
        ASSERT_NE(volx, nullptr);
        device = haltest::CreateDevice(volx);
        ASSERT_NE(device, nullptr);
        ASSERT_STREQ(device->GetBoardInfo()->displayName, "Sarvico Tavik Q5");
    }
    void TearDown() override
    {
        if (device)
            device->Release();
        device = nullptr;
        if (volx)
            FreeLibrary(volx);
        AvWorldTest::TearDown();
    }

    // A DV frame of the software codec whose flat picture carries the frame's mark.
    std::vector<uint8_t> MarkedFrame(int i)
    {
        std::vector<uint8_t> picture(size_t(720) * lines * 2);
        for (size_t k = 0; k < picture.size(); k += 2)
            picture[k] = uint8_t(20 + i), picture[k + 1] = 0x80;
        BITMAPINFOHEADER header{};
        header.biSize = sizeof header;
        header.biWidth = 720;
        header.biHeight = lines;
        header.biPlanes = 1;
        header.biBitCount = 16;
        header.biCompression = MAKEFOURCC('Y', 'U', 'Y', '2');
        std::vector<uint8_t> frame(frameBytes);
        EXPECT_TRUE(SoftCodecEncodeDV(&header, picture.data(), frame.data()));
        return frame;
    }

    // The picture of frame i: its left half at 20 + i, its right half at 120 (Y, U and V alike).
    void MarkPicture(void* picture, int i)
    {
        auto* p = static_cast<uint8_t*>(picture);
        for (int y = 0; y < lines; ++y) {
            std::memset(p + size_t(y) * 1440, 20 + i, 720);
            std::memset(p + size_t(y) * 1440 + 720, 120, 720);
        }
    }

    CommonMemory* Common() { return static_cast<CommonMemory*>(KvtGetCommonMem()); }

    size_t frameBytes = 0;
    int lines = 0;
    HMODULE volx = nullptr;
    IHal* device = nullptr;
};

class TavikDeviceTest : public TavikBoardTest, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override { OpenDevice(GetParam()); }
};

TEST_P(TavikDeviceTest, PlaysEveryFrameInOrderWithItsAudio)
{
    constexpr int kFrames = 120;
    auto* audio = static_cast<IHalAudio*>(device->GetInterface(3));
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(device->GetVideoStandard(), GetParam() ? 1 : 0);
    EXPECT_EQ(Common()->block.realtimeDeviceActive, 1);
    // The play module's windows: its main window takes the timers, the view shows the picture
    // (360 pixels wide: the overlay takes every second pixel and line).
    HWND main = MakeWindow(0, 0, 100, 100);
    HWND view = MakeWindow(50, 40, 400, 300);
    ASSERT_TRUE(main && view);
    device->Enable(view, 0);
    ASSERT_EQ(device->Initialize(main, 48000, 0), 1);
    const RECT rect{0, 0, 360, lines / 2};
    ASSERT_EQ(device->SetWindow(view, &rect), 1);
    ASSERT_EQ(device->Enable(view, 1), 1) << "the board's playback begun";

    std::vector<std::vector<uint8_t>> frames;
    std::map<uint32_t, int> markOf;
    for (int i = 0; i < kFrames; ++i) {
        frames.push_back(MarkedFrame(i));
        markOf[dvworld::VideoChecksum(frames.back().data(), standard)] = i;
    }
    ASSERT_EQ(markOf.size(), size_t(kFrames));

    // On the owned clock the board moves only while the client waits inside the device: it
    // never reaches a frame the client has not committed.
    ASSERT_EQ(device->Mute(0), 1);
    ASSERT_EQ(device->Play(0, kFrames, 0), 1);
    int32_t level = device->GetBufferLevel();
    EXPECT_LE(level, 0);
    ASSERT_EQ(audio->StartAudio(reinterpret_cast<void*>(1), 0, ToneReader), 1);
    // The frame the first GetBuffers hands out, from one look at a board that stands still.
    ticker->Pause();
    const int32_t first = int32_t(KvtGetPlaybackFrame()) + 30 - device->GetOutputPosition();
    ticker->Resume();
    for (int i = 0; i < kFrames; ++i) {
        void* picture = nullptr;
        void* dv = nullptr;
        ASSERT_EQ(device->GetBuffers(&picture, &dv), 0);
        ASSERT_NE(picture, nullptr);
        ASSERT_EQ(dv, KvtGetPlaybackFrameAddr(DWORD(first + i)));
        MarkPicture(picture, i);
        std::memcpy(dv, frames[size_t(i)].data(), frameBytes);
        ASSERT_LE(device->GetBufferLevel(), 30);
        if (i > 0) {
            ASSERT_EQ(audio->FeedAudio(ToneReader), 1);
            ASSERT_EQ(device->Update(0), 1);
        }
    }
    // The last frame's audio goes in with the next frame's buffer: one frame of the still
    // queue behind it.
    void* picture = nullptr;
    void* dv = nullptr;
    device->GetBuffers(&picture, &dv);
    MarkPicture(picture, kFrames);
    std::memcpy(dv, MarkedFrame(kFrames).data(), frameBytes);
    ASSERT_EQ(audio->FeedAudio(ToneReader), 1);
    ASSERT_EQ(device->Update(0), 1);
    ASSERT_TRUE(PumpUntil([&] { return int32_t(KvtGetPlaybackFrame()) >= first + kFrames; }, 60000));
    // The board holds at the last frame committed; another program sees its picture in the
    // overlay surface, every second pixel of every second line: the left half's mark at x 100,
    // the right half's at x 300 (of the picture's 460 and 620).
    // (The preview thread converts on the test's clock; the other program reads on real time.)
    const std::vector<int> wanted{20 + kFrames, 120, 20 + kFrames};
    std::vector<int> seen;
    for (int attempt = 0; attempt < 200 && seen != wanted; ++attempt) {
        Sleep(5);
        seen = PeekSurface({{100, 10}, {300, 10}, {100, lines / 2 - 10}});
    }
    EXPECT_EQ(seen, wanted);
    const int32_t played = device->GetPlayedFrames();
    EXPECT_GE(played, kFrames);
    ASSERT_EQ(device->Stop(), 1);
    EXPECT_GE(device->GetBufferLevel(), 2) << "still mode";

    // Every frame once and in order on the outputs.
    std::vector<int> shown;
    for (const dvworld::MonitorEntry& e : world->monitor()->Entries()) {
        auto it = markOf.find(e.videoChecksum);
        if (it != markOf.end() && (shown.empty() || shown.back() != it->second))
            shown.push_back(it->second);
        // After the stop the board may show what the ring still holds.
        if (!shown.empty() && shown.back() == kFrames - 1)
            break;
    }
    std::vector<int> expected;
    for (int i = 0; i < kFrames; ++i)
        expected.push_back(i);
    EXPECT_EQ(shown, expected) << shown.size() << " shown; the first that differs at "
                               << (std::mismatch(shown.begin(), shown.end(), expected.begin(), expected.end()).first -
                                   shown.begin());

    // The frames the monitor kept: FFmpeg reads each one's mark and the tone of its source frame.
    const auto kept = world->monitor()->LastFrames();
    int checked = 0;
    for (const std::vector<uint8_t>& frame : kept) {
        auto it = markOf.find(dvworld::VideoChecksum(frame.data(), standard));
        if (it == markOf.end())
            continue;
        const int i = it->second;
        const auto decoded = dvtest::FfmpegDecode(frame.data(), frame.size());
        ASSERT_TRUE(decoded.has_value());
        EXPECT_NEAR(decoded->Y(360, lines / 2), 20 + i, 2);
        const dvtest::DemuxedAudio demuxed = dvtest::FfmpegDemuxAudio(frame);
        EXPECT_EQ(demuxed.rate, 48000);
        const int32_t count = hal::SamplesPerFrame(uint32_t(i), 48000, GetParam());
        ASSERT_EQ(demuxed.samples.size(), size_t(count) * 2) << "frame " << i;
        const int64_t start = hal::SamplesBeforeFrame(uint32_t(i), 48000, GetParam());
        for (int32_t k = 0; k < count; ++k) {
            ASSERT_EQ(demuxed.samples[2 * size_t(k)], Tone(start + k, 0)) << "frame " << i << " pair " << k;
            ASSERT_EQ(demuxed.samples[2 * size_t(k) + 1], Tone(start + k, 1)) << "frame " << i << " pair " << k;
        }
        ++checked;
    }
    EXPECT_GT(checked, 0) << "the monitor kept frames of the play";
}

// After the output is off and the device gone, the board is free for another program.
TEST_P(TavikDeviceTest, ReleaseHandsTheBoardBack)
{
    ASSERT_EQ(device->Initialize(nullptr, 48000, 0), 1);
    ASSERT_EQ(device->Enable(nullptr, 1), 1);
    EXPECT_EQ(Common()->boardReleased, 0) << "taken while the output is on";
    EXPECT_EQ(device->Enable(nullptr, 0), 1);
    ASSERT_EQ(device->Release(), 1);
    device = nullptr;
    EXPECT_EQ(Common()->boardReleased, 1);
    EXPECT_EQ(Common()->block.realtimeDeviceActive, 0);
    EXPECT_EQ(KvtGetDriverState(), 0u);
}

// Another program holds the board: turning the output on leaves it alone.
TEST_P(TavikDeviceTest, ABusyBoardIsLeftAlone)
{
    Common()->block.busy = 1;
    ASSERT_EQ(device->Initialize(nullptr, 48000, 0), 1);
    EXPECT_EQ(device->Enable(nullptr, 1), 0);
    EXPECT_EQ(KvtGetDriverState(), 0u);
    Common()->block.busy = 0;
}

int32_t g_readerPairs = 0;

int32_t CALLBACK PositionReader(void*, int32_t position, int32_t, int32_t, int16_t* buffer, int32_t* length)
{
    // The position, then its negative, in every pair.
    for (int k = 0; k < g_readerPairs; ++k)
        buffer[2 * k] = int16_t(position), buffer[2 * k + 1] = int16_t(-position);
    *length = g_readerPairs * 4;
    return 1;
}

// The second reader kind is asked for frame x step and gives the count it wrote.
TEST_P(TavikDeviceTest, TheSecondReaderKindFillsEachFrameFromItsPosition)
{
    auto* audio = static_cast<IHalAudio*>(device->GetInterface(3));
    ASSERT_EQ(device->Initialize(nullptr, 48000, 0), 1);
    ASSERT_EQ(device->Enable(nullptr, 1), 1);
    ASSERT_EQ(device->Play(0, 100, 0), 1);
    std::vector<uint8_t*> queued;
    for (int i = 0; i < 4; ++i) {
        void* picture = nullptr;
        void* dv = nullptr;
        device->GetBuffers(&picture, &dv);
        std::memset(dv, 0, frameBytes);
        queued.push_back(static_cast<uint8_t*>(dv));
    }
    g_readerPairs = GetParam() ? 1900 : 1590;
    ASSERT_EQ(audio->StartAudio2(reinterpret_cast<void*>(1), 10, PositionReader, 3), 1);
    hal::DvAudioPacker reader(48000, GetParam(), false, false, false);
    std::vector<int16_t> back(2000 * 2);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(reader.UnpackAudio(queued[size_t(i)], back.data(), nullptr), g_readerPairs) << "frame " << i;
        EXPECT_EQ(back[0], (10 + i) * 3) << "frame " << i;
        EXPECT_EQ(back[1], -(10 + i) * 3) << "frame " << i;
    }
    reader.UnpackAudio(queued[3], back.data(), nullptr);
    EXPECT_EQ(back[0], 0) << "the frame being filled waits for its audio";
}

// WriteAudio packs at most a frame's samples into each queued frame, over a blank frame of the
// standard's size: the ring frame after it keeps its bytes.
TEST_P(TavikDeviceTest, WriteAudioFillsQueuedFramesOfTheStandardsSize)
{
    ASSERT_EQ(device->Initialize(nullptr, 48000, 0), 1);
    ASSERT_EQ(device->Enable(nullptr, 1), 1);
    // (The clock goes on: the first WriteAudio waits for the preview thread to start.)
    std::vector<int16_t> tone(4000 * 2);
    for (size_t k = 0; k < 4000; ++k)
        tone[2 * k] = Tone(int64_t(k), 0), tone[2 * k + 1] = Tone(int64_t(k), 1);
    EXPECT_EQ(device->WriteAudio(tone.data(), 4000, 0, 0), 0) << "nothing queued: nothing packed";
    void* picture = nullptr;
    void* dv = nullptr;
    ASSERT_EQ(device->GetBuffers(&picture, &dv), 0);
    auto* frame = static_cast<uint8_t*>(dv);
    // The ring frame after the one packed, marked.
    const size_t n = size_t(frame - static_cast<uint8_t*>(KvtGetPlaybackFrameAddr(0))) / frameBytes;
    auto* next = static_cast<uint8_t*>(KvtGetPlaybackFrameAddr(DWORD(n + 2)));
    std::memset(next, 0x5A, 16);
    // One frame queued: one frame's samples packed, into the ring frame after it.
    EXPECT_EQ(device->WriteAudio(tone.data(), 4000, 0, 0), hal::SamplesPerFrame(0, 48000, GetParam()));
    EXPECT_EQ(device->WriteAudio(tone.data(), 4000, 1, 0), 0) << "the audio caught up with the queue";
    int32_t rate = 0;
    hal::DvAudioPacker reader(48000, GetParam(), false, false, false);
    std::vector<int16_t> back(2000 * 2);
    auto* packed = static_cast<uint8_t*>(KvtGetPlaybackFrameAddr(DWORD(n + 1)));
    ASSERT_EQ(reader.UnpackAudio(packed, back.data(), &rate), hal::SamplesPerFrame(0, 48000, GetParam()));
    EXPECT_EQ(back[0], tone[0]);
    EXPECT_EQ(back[1], tone[1]);
    EXPECT_EQ(next[0], 0x5A);
    EXPECT_EQ(next[15], 0x5A) << "the frame after the packed ones is untouched";
}

// A still pushed while print to tape is armed goes into the next ring frame's DV frame, and the
// still picture into that frame's picture place; nothing past either is written.
TEST_P(TavikDeviceTest, AStillWhilePrintingToTapeGoesIntoItsFrame)
{
    ASSERT_EQ(device->Initialize(nullptr, 48000, 0), 1);
    ASSERT_EQ(device->Enable(nullptr, 1), 1);
    ticker->Pause();
    Common()->block.realtimePlaying = 1;
    EXPECT_EQ(device->IsPrintToTape(), 1);
    auto* still = static_cast<uint8_t*>(device->GetBlankFrameBuffer());
    std::memset(still, 0x33, 720 * 2);
    void* picture = nullptr;
    void* dv = nullptr;
    ASSERT_EQ(device->GetBuffers(&picture, &dv), 0);
    auto* base = static_cast<uint8_t*>(KvtGetPlaybackFrameAddr(0));
    const size_t n = size_t(static_cast<uint8_t*>(dv) - base) / frameBytes;
    const size_t pictureBytes = size_t(720) * size_t(lines) * 2;
    uint8_t* ring = static_cast<uint8_t*>(picture) - (n % 32) * pictureBytes;
    const size_t m = n + 1;
    uint8_t* target = static_cast<uint8_t*>(KvtGetPlaybackFrameAddr(DWORD(m)));
    uint8_t* targetPicture = ring + (m % 32) * pictureBytes;
    std::memset(target, 0x77, frameBytes);
    uint8_t* beyond = static_cast<uint8_t*>(KvtGetPlaybackFrameAddr(DWORD(m + 1)));
    std::memset(beyond, 0x5A, 64);
    std::memset(targetPicture, 0, pictureBytes);
    ASSERT_EQ(device->Update(1), 1);
    EXPECT_TRUE(std::all_of(target, target + frameBytes, [](uint8_t b) { return b == 0; }))
        << "the still DV frame (zero bytes) in the DV frame";
    EXPECT_EQ(beyond[0], 0x5A);
    EXPECT_EQ(beyond[63], 0x5A) << "nothing past the DV frame";
    EXPECT_EQ(targetPicture[0], 0x33) << "the still picture in the frame's picture place";
    EXPECT_EQ(targetPicture[pictureBytes - 1], 0x80);
    Common()->block.realtimePlaying = 0;
    ticker->Resume();
}

// Play after Stop, as the play module plays one range after another: the board goes on through
// the frames of the second run as it did through the first (the stop's hold on the output is
// let go).
TEST_P(TavikDeviceTest, EveryPlayAfterAStopGoesOn)
{
    ASSERT_EQ(device->Initialize(nullptr, 48000, 0), 1);
    ASSERT_EQ(device->Enable(nullptr, 1), 1);
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        ASSERT_EQ(device->Play(0, 100, 0), 1);
        int32_t last = 0;
        for (int i = 0; i < 40; ++i) {
            void* picture = nullptr;
            void* dv = nullptr;
            ASSERT_EQ(device->GetBuffers(&picture, &dv), 0);
            last = int32_t((static_cast<uint8_t*>(dv) - static_cast<uint8_t*>(KvtGetPlaybackFrameAddr(0))) /
                           ptrdiff_t(frameBytes));
            ASSERT_EQ(device->Update(0), 1);
        }
        // The board reaches the last frame committed (ring frame numbers wrap at 32).
        ASSERT_TRUE(PumpUntil([&] { return int32_t(KvtGetPlaybackFrame() % 32) == last; }, 20000))
            << "the board stands at " << KvtGetPlaybackFrame();
        EXPECT_GE(device->GetPlayedFrames(), 39);
        ASSERT_EQ(device->Stop(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Standards, TavikDeviceTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Pal" : "Ntsc"; });

}  // namespace

namespace {

using dvworld::Transport;

// Print to tape onto the deck of DV1, armed from outside (the device control module brought the
// deck to its record-in point): the client queues the run's DV frames in the play module's order
// (the lead only queued, then the audio started, then a frame and an Update at a time), waits for
// the recording to end and stops.
struct TapeCase {
    const char* name;
    Transport mode;  // where the deck stands when Play prepares it
    int trim;        // the record-start trim
};
void PrintTo(const TapeCase& c, std::ostream* os) { *os << c.name; }

class TavikPrintToTapeTest : public TavikBoardTest, public ::testing::WithParamInterface<TapeCase>
{
protected:
    void SetUp() override
    {
        worldSettings.dv[0].deck.transport = GetParam().mode;
        worldSettings.dv[0].name = "master";
        OpenDevice(true);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(KvtSetInputChannel(16));
        ASSERT_TRUE(KvtSetAdjustment(18, DWORD(uint16_t(int16_t(GetParam().trim)))));
        audio = static_cast<IHalAudio*>(device->GetInterface(3));
        ASSERT_NE(audio, nullptr);
        ASSERT_EQ(device->Initialize(nullptr, 48000, 0), 1);
        ASSERT_EQ(device->Enable(nullptr, 1), 1);
        for (int i = 0; i < kRun; ++i) {
            frames.push_back(MarkedFrame(i));
            markOf[dvworld::VideoChecksum(frames.back().data(), standard)] = i;
        }
    }
    void TearDown() override
    {
        if (opened)
            Common()->block.realtimePlaying = 0;
        TavikBoardTest::TearDown();
    }

    // Queues frame i of the run.
    void Queue(int i)
    {
        void* picture = nullptr;
        void* dv = nullptr;
        ASSERT_EQ(device->GetBuffers(&picture, &dv), 0);
        ASSERT_NE(dv, nullptr);
        MarkPicture(picture, i);
        std::memcpy(dv, frames[size_t(i)].data(), frameBytes);
    }

    // Plays frames [start, end) of a range armed for print to tape; `made` frames are made
    // before the client stops early (all of them: it waits for the recording's end first).
    void PrintRun(int32_t start, int32_t end, int32_t made)
    {
        Common()->block.realtimePlaying = 1;
        ASSERT_EQ(device->IsPrintToTape(), 1);
        ASSERT_EQ(device->Play(start, end, start), 1);
        const int lead = std::min(device->GetOutputPosition(), made);
        for (int i = 0; i < lead; ++i)
            Queue(i);
        ASSERT_EQ(audio->StartAudio(reinterpret_cast<void*>(1), start, ToneReader), 1);
        for (int i = lead; i < made; ++i) {
            Queue(i);
            ASSERT_EQ(audio->FeedAudio(ToneReader), 1);
            ASSERT_EQ(device->Update(0), 1);
        }
        if (made == end - start) {
            ASSERT_TRUE(PumpUntil([&] { return device->GetBufferLevel() == 0; }, 120000))
                << "the recording ends, level " << device->GetBufferLevel();
        }
        ASSERT_EQ(device->Stop(), 1);
        EXPECT_EQ(device->IsPrintToTape(), 0) << "disarmed by the stop";
    }

    Transport DeckTransport() const { return world->Device(1)->Status().transport; }

    // The frames of the run on the deck's tape, in tape order (-1: a frame not of the run), and
    // whether they lie on consecutive positions.
    std::vector<int> OnTape(bool* consecutive)
    {
        std::vector<int> out;
        *consecutive = true;
        std::unique_ptr<dvworld::TapeSource> file =
            dvworld::OpenDvFile(dvworld::TapesFolder(root.path()) / "master.dv");
        if (!file)
            return out;
        std::vector<uint8_t> frame(frameBytes);
        int64_t last = -1;
        for (int64_t p = 0; p < file->Frames(); ++p) {
            if (!file->ReadFrame(p, frame.data()) || !softcodec::dv::FrameStandard(frame.data()))
                continue;
            if (last >= 0 && p != last + 1)
                *consecutive = false;
            last = p;
            auto it = markOf.find(dvworld::VideoChecksum(frame.data(), standard));
            out.push_back(it == markOf.end() ? -1 : it->second);
            recorded.push_back(frame);
        }
        return out;
    }

    static constexpr int kRun = 50;
    IHalAudio* audio = nullptr;
    std::vector<std::vector<uint8_t>> frames;
    std::map<uint32_t, int> markOf;
    std::vector<std::vector<uint8_t>> recorded;
};

// The tape holds exactly the frames of the run from its start frame to its end, once each and in
// order, with the run's audio; the deck is left in record-pause and the board plays on.
TEST_P(TavikPrintToTapeTest, TheTapeHoldsExactlyTheFramesOfTheRun)
{
    constexpr int32_t kStart = 4, kEnd = 44;
    PrintRun(kStart, kEnd, kEnd - kStart);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(KvtGetDriverState(), 18u) << "the still plays on";
    bool consecutive = false;
    const std::vector<int> onTape = OnTape(&consecutive);
    std::vector<int> expected;
    for (int i = 0; i < kEnd - kStart; ++i)
        expected.push_back(i);
    EXPECT_EQ(onTape, expected);
    EXPECT_TRUE(consecutive) << "no hole on the tape";
    ASSERT_EQ(recorded.size(), onTape.size());
    // FFmpeg reads every frame on tape: its mark, and the tone of the run's frames (the feed
    // fills a frame once the client has moved past it: the last keeps its own audio).
    for (size_t k = 0; k < recorded.size(); ++k) {
        const int i = onTape[k];
        const auto decoded = dvtest::FfmpegDecode(recorded[k].data(), recorded[k].size());
        ASSERT_TRUE(decoded.has_value());
        EXPECT_NEAR(decoded->Y(360, lines / 2), 20 + i, 2) << "tape frame " << k;
        if (k + 1 == recorded.size())
            break;
        const dvtest::DemuxedAudio demuxed = dvtest::FfmpegDemuxAudio(recorded[k]);
        ASSERT_EQ(demuxed.samples.size(), size_t(1920) * 2) << "tape frame " << k;
        const int64_t first = hal::SamplesBeforeFrame(uint32_t(kStart + i), 48000, true);
        for (size_t j = 0; j < 1920; ++j)
            ASSERT_EQ(demuxed.samples[2 * j], Tone(first + int64_t(j), 0)) << "tape frame " << k << " pair " << j;
    }
}

// Stopped before the run's end: the recording is cut short and the deck stops; the tape keeps
// only frames of the run's beginning, in order.
TEST_P(TavikPrintToTapeTest, AShortRunAbortsTheRecordingAndStopsTheDeck)
{
    PrintRun(0, 40, 36);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(KvtIsSyncRec());
    EXPECT_EQ(DeckTransport(), Transport::Stop);
    bool consecutive = false;
    const std::vector<int> onTape = OnTape(&consecutive);
    for (size_t k = 0; k < onTape.size(); ++k)
        EXPECT_EQ(onTape[k], int(k)) << "tape frame " << k;
    EXPECT_LT(onTape.size(), 36u);
}

// The deck pulled out before the run is prepared, and between its preparing and its first
// Update: every deck command and wait, and the wait for the held output to move, end at their
// deadlines on the test's clock; the run goes on to its end and the stop, and nothing is recorded.
class TavikPrintToTapeUnplugTest : public TavikPrintToTapeTest
{
protected:
    void PullDeck()
    {
        dvworld::WorldSettings settings = world->Settings();
        settings.dv[0].device = dvworld::DeviceKind::None;
        world->Apply(settings);
        ASSERT_EQ(world->Device(1), nullptr);
    }
};

TEST_P(TavikPrintToTapeUnplugTest, APulledDeckEndsEveryWaitAtItsDeadline)
{
    for (bool beforePlay : {true, false}) {
        SCOPED_TRACE(beforePlay ? "pulled before Play" : "pulled before the first Update");
        if (beforePlay) {
            PullDeck();
            PrintRun(0, 40, 40);
        } else {
            dvworld::WorldSettings settings = world->Settings();
            settings.dv[0].device = dvworld::DeviceKind::Deck;
            world->Apply(settings);
            ASSERT_NE(world->Device(1), nullptr);
            ASSERT_EQ(device->Enable(nullptr, 0), 1);
            ASSERT_EQ(device->Enable(nullptr, 1), 1);
            Common()->block.realtimePlaying = 1;
            ASSERT_EQ(device->Play(0, 40, 0), 1);
            PullDeck();
            for (int i = 0; i < 40; ++i) {
                Queue(i);
                ASSERT_EQ(audio->FeedAudio(ToneReader), 1);
                ASSERT_EQ(device->Update(0), 1);
            }
            ASSERT_TRUE(PumpUntil([&] { return device->GetBufferLevel() == 0; }, 120000))
                << "level " << device->GetBufferLevel() << ", state " << KvtGetDriverState();
            ASSERT_EQ(device->Stop(), 1);
        }
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_FALSE(KvtIsSyncRec());
        EXPECT_EQ(KvtGetDriverState(), 18u) << "the still plays on";
        bool consecutive = false;
        EXPECT_TRUE(OnTape(&consecutive).empty());
    }
}

INSTANTIATE_TEST_SUITE_P(DeckPulled, TavikPrintToTapeUnplugTest,
                         ::testing::Values(TapeCase{"Stopped", Transport::Stop, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(DeckModes, TavikPrintToTapeTest,
                         ::testing::Values(TapeCase{"PausedTrim0", Transport::Pause, 0},
                                           TapeCase{"ReversePausedTrim0", Transport::ReversePause, 0},
                                           TapeCase{"StoppedTrim0", Transport::Stop, 0},
                                           TapeCase{"ReversePausedTrimPlus2", Transport::ReversePause, 2},
                                           TapeCase{"PausedTrimMinus2", Transport::Pause, -2}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

class TavikWindowTest : public TavikDeviceTest
{
protected:
    void SetUp() override
    {
        TavikDeviceTest::SetUp();
        main = MakeWindow(0, 0, 100, 100);
        view = MakeWindow(50, 40, 800, 600);
        ASSERT_TRUE(main && view);
        ASSERT_EQ(device->Initialize(main, 48000, 0), 1);
    }
    // The messages of the test's thread (the release timer's) for ms of the test's clock.
    void Pump(DWORD ms)
    {
        PumpUntil([] { return false; }, ms);
    }
    HWND main = nullptr;
    HWND view = nullptr;
};

// The output off, the release timer hands the board back within its 50 ms; turned on again
// before, the ring goes on; with the board busy, turning on only stops the timer.
TEST_P(TavikWindowTest, TheReleaseTimerHandsTheBoardOverOnlyWhenTheOutputStaysOff)
{
    const RECT rect{0, 0, 360, 288};
    ASSERT_EQ(device->SetWindow(view, &rect), 1);
    EXPECT_EQ(device->SetWindow(main, &rect), 0) << "the timer window is not a picture's";
    ASSERT_EQ(device->Enable(view, 1), 1);
    ASSERT_EQ(device->Enable(view, 0), 1);
    EXPECT_EQ(KvtGetDriverState(), 18u) << "until the timer";
    ASSERT_TRUE(PumpUntil([&] { return Common()->boardReleased == 1 && KvtGetDriverState() == 0; }, 5000));

    ASSERT_EQ(device->Enable(view, 1), 1);
    EXPECT_EQ(Common()->boardReleased, 0);
    ASSERT_EQ(device->Enable(view, 0), 1);
    ASSERT_EQ(device->Enable(view, 1), 1) << "at once: the ring kept";
    Pump(300);
    EXPECT_EQ(KvtGetDriverState(), 18u);
    EXPECT_EQ(Common()->boardReleased, 0);

    ASSERT_EQ(device->Enable(view, 0), 1);
    Common()->block.busy = 1;
    EXPECT_EQ(device->Enable(view, 1), 1) << "busy: the answer is the ring begun";
    Pump(300);
    EXPECT_EQ(KvtGetDriverState(), 18u) << "the timer stopped, the board not handed over";
    EXPECT_EQ(Common()->boardReleased, 0);
    Common()->block.busy = 0;
}

// The overlay takes the band of the picture's width: 400 pixels every second pixel, 200 every
// fourth, 100 every eighth, 50 every sixteenth; the preview thread converts the frame on output.
TEST_P(TavikWindowTest, TheOverlaySourceFollowsThePicturesWidth)
{
    struct Case {
        int width, step;
    };
    const Case cases[] = {{400, 2}, {200, 4}, {100, 8}, {50, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        const RECT rect{10, 10, 10 + c.width, 10 + c.width * 3 / 4};
        ASSERT_EQ(device->SetWindow(view, &rect), 1);
        ASSERT_EQ(device->Enable(view, 1), 1);
        ASSERT_EQ(device->Play(0, 100, 0), 1);
        // Every frame queued: its columns numbered by eights (Y = x / 8).
        for (int i = 0; i < 3; ++i) {
            void* picture = nullptr;
            void* dv = nullptr;
            device->GetBuffers(&picture, &dv);
            auto* p = static_cast<uint8_t*>(picture);
            for (int y = 0; y < lines; ++y)
                for (int x = 0; x < 720; ++x)
                    p[size_t(y) * 1440 + size_t(x) * 2] = uint8_t(x / 8);
        }
        device->Update(0);
        const int probe = 40 / c.step * c.step == 40 ? 40 / c.step : 1;
        std::vector<int> seen;
        for (int attempt = 0; attempt < 200 && seen != std::vector<int>{probe * c.step / 8}; ++attempt) {
            Pump(5);
            seen = PeekSurface({{probe, 3}});
        }
        EXPECT_EQ(seen, std::vector<int>{probe * c.step / 8}) << "surface pixel " << probe;
        ASSERT_EQ(device->Stop(), 1);
        ASSERT_EQ(device->Enable(view, 0), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Standards, TavikWindowTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Pal" : "Ntsc"; });

}  // namespace
