// Drawing DV frames to the board's output as a player does through the draw messages: the frames
// reach the monitor on the board's outputs in order, the window shows the key colour where the
// overlay shows the board's picture, and the board is left as the draw found it.
#include "dvworldtest.h"

#include <dvworld/monitor.h>
#include <dvworld/tape.h>
#include <kvtxdd.h>
#include <vfw.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <string>
#include <vector>

namespace {

const DWORD kMzdv = mmioFOURCC('M', 'Z', 'D', 'V');
constexpr COLORREF kMagenta = RGB(255, 0, 255);
constexpr DWORD kMaxAhead = 31;

BITMAPINFOHEADER Format(int lines, DWORD compression = mmioFOURCC('M', 'Z', 'D', 'V'))
{
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = 720;
    h.biHeight = lines;
    h.biPlanes = 1;
    h.biBitCount = 24;
    h.biCompression = compression;
    h.biSizeImage = lines == 576 ? 144000 : 120000;
    return h;
}

dvworld::GeneratedTapeSettings Tape(dvworld::Standard standard)
{
    dvworld::GeneratedTapeSettings settings;
    settings.standard = standard;
    return settings;
}

class CodecDraw : public dvtest::WorldTest {
protected:
    // On the manual clock with the ticker: the tests pace the board with a gate and a clock step.
    CodecDraw() { ownedClock = false; }
    void SetUp() override
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);  // the window's text needs fonts
        worldSettings.dv[0].standard = dvworld::Standard::Pal;
        Open(boardsim::VideoStandard::Pal);
        ASSERT_TRUE(
            ICInstall(ICTYPE_VIDEO, kMzdv, reinterpret_cast<LPARAM>("kvtxcodc.dll"), nullptr, ICINSTALL_DRIVER));
        tape = dvworld::MakeGeneratedTape(Tape(dvworld::Standard::Pal));
        format = Format(576);
    }
    void TearDown() override
    {
        CloseAll();
        for (HWND w : windows_)
            DestroyWindow(w);
        dvtest::WorldTest::TearDown();
    }

    HIC OpenCodec()
    {
        HIC h = ICOpen(ICTYPE_VIDEO, kMzdv, ICMODE_DRAW);
        if (h)
            open_.push_back(h);
        return h;
    }
    void CloseCodec(HIC h)
    {
        std::erase(open_, h);
        ICClose(h);
    }
    // Closes every instance: the library goes, and reads its settings again at the next open.
    void CloseAll()
    {
        for (HIC h : open_)
            ICClose(h);
        open_.clear();
    }

    HWND MakeWindow(int width, int height)
    {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "DrawTestWindow";
        RegisterClassA(&wc);
        HWND w = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP | WS_VISIBLE, 100, 80, width, height, nullptr,
                                 nullptr, nullptr, nullptr);
        windows_.push_back(w);
        return w;
    }

    LRESULT Begin(HIC h, HWND window, HDC dc, const BITMAPINFOHEADER& f, DWORD flags = ICDRAW_HDC)
    {
        BITMAPINFOHEADER copy = f;
        return LRESULT(LONG(ICDrawBegin(h, flags, nullptr, window, dc, 0, 0, 360, 288, &copy, 0, 0, 720, 576, 25, 1)));
    }
    LRESULT Draw(HIC h, const void* data, DWORD size, const BITMAPINFOHEADER* f = nullptr)
    {
        BITMAPINFOHEADER copy = f ? *f : format;
        return LRESULT(LONG(ICDraw(h, 0, &copy, const_cast<void*>(data), size, 0)));
    }

    const std::vector<uint8_t>& Frame(int64_t position)
    {
        while (frames_.size() <= size_t(position)) {
            frames_.emplace_back(144000);
            EXPECT_TRUE(tape->ReadFrame(int64_t(frames_.size() - 1), frames_.back().data()));
        }
        return frames_[size_t(position)];
    }
    uint32_t Checksum(int64_t position)
    {
        return dvworld::VideoChecksum(Frame(position).data(), dvworld::Standard::Pal);
    }

    // The frames the monitor showed, a frame held on the output for several periods once.
    std::vector<uint32_t> Shown() const
    {
        std::vector<uint32_t> out;
        for (const dvworld::MonitorEntry& e : world->monitor()->Entries())
            if (out.empty() || out.back() != e.videoChecksum)
                out.push_back(e.videoChecksum);
        return out;
    }

    // Frames the writer reported to the board, and how far ahead of the board it is.
    DWORD Reported() const { return Shared().lastPlaybackFrame; }
    // The slot the writer filled last, counted from the frame the board plays.
    int64_t Ahead() const { return int64_t(Reported()) - 1 - int64_t(KvtGetPlaybackFrame()); }

    std::unique_ptr<dvworld::TapeSource> tape;
    BITMAPINFOHEADER format{};

private:
    std::vector<HIC> open_;
    std::vector<HWND> windows_;
    std::vector<std::vector<uint8_t>> frames_;
};

TEST_F(CodecDraw, FramesReachTheBoardInOrderBehindTheKeyAndTheCloseDrainsAndStops)
{
    HWND window = MakeWindow(360, 288);
    HDC dc = GetDC(window);
    HIC h = OpenCodec();
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(ICDrawQuery(h, &format), ICERR_OK);
    ASSERT_EQ(Begin(h, window, dc, format), ICERR_OK);
    EXPECT_NE(GetPixel(dc, 10, 10), kMagenta);  // painted with the first frame, not before
    EXPECT_EQ(KvtGetDriverState(), DWORD(KVT_STATE_IDLE));

    constexpr int kFrames = 100;
    // The ticker runs the board faster than real time; on a slow or loaded machine it would
    // overtake the writer, which then rightly skips slots. Here it waits while the writer is
    // less than two frames ahead once it runs, until the last frame is in.
    std::atomic<bool> allIn = false;
    ticker->SetGate([&] { return allIn || Reported() < 2 || Ahead() >= 2; });
    struct Ungate {
        drivertest::Ticker& t;
        ~Ungate() { t.SetGate(nullptr); }
    } ungate{*ticker};
    std::vector<uint32_t> expected;
    for (int i = 0; i < kFrames; ++i) {
        expected.push_back(Checksum(i));
        ASSERT_EQ(Draw(h, Frame(i).data(), 144000), ICERR_OK) << i;
        if (i == 0) {
            EXPECT_EQ(GetPixel(dc, 0, 0), kMagenta);
            EXPECT_EQ(GetPixel(dc, 359, 287), kMagenta);
            EXPECT_EQ(KvtGetDriverState(), DWORD(KVT_STATE_PLAYING));
        }
        ASSERT_LE(Ahead(), int64_t(kMaxAhead)) << i;
    }
    allIn = true;
    EXPECT_EQ(Reported(), DWORD(kFrames));
    EXPECT_EQ(ICDrawEnd(h), ICERR_OK);
    EXPECT_EQ(ICDrawEnd(h), ICERR_ERROR);  // not begun any more
    // The board plays on after the end; the close lets it play what it was given, then stops.
    EXPECT_EQ(KvtGetDriverState(), DWORD(KVT_STATE_PLAYING));
    EXPECT_EQ(Shared().overlayWidth, 360u);
    EXPECT_EQ(Shared().overlayHeight, 288u);
    const DWORD before = timeGetTime();
    CloseCodec(h);
    EXPECT_EQ(KvtGetDriverState(), DWORD(KVT_STATE_IDLE));
    EXPECT_LT(timeGetTime() - before, 2200u);
    const std::vector<uint32_t> shown = Shown();
    EXPECT_NE(std::search(shown.begin(), shown.end(), expected.begin(), expected.end()), shown.end())
        << "the 100 frames are not on the output in order";
    // The overlay went with its owner.
    EXPECT_EQ(Shared().overlaySurface, 0u);
    DDINFORMATION info{};
    EXPECT_FALSE(DDGetInformation(&info, 0));
    ReleaseDC(window, dc);
}

TEST_F(CodecDraw, WriterWaitsForTheBoardGivesUpAfterTwoSecondsAndTheCloseDrainsNoLonger)
{
    HWND window = MakeWindow(360, 288);
    HDC dc = GetDC(window);
    HIC h = OpenCodec();
    ASSERT_EQ(Begin(h, window, dc, format), ICERR_OK);
    ASSERT_EQ(Draw(h, Frame(0).data(), 144000), ICERR_OK);
    // The board stands still from here; only the test moves the layer's clock.
    ticker->Pause();
    int next = 1;
    LRESULT result = ICERR_OK;
    while (result == ICERR_OK && next < 40) {
        const DWORD reported = Reported();
        auto draw = std::async(std::launch::async, [&] { return Draw(h, Frame(next).data(), 144000); });
        while (draw.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
            win32test::AdvanceClock(50);
        result = draw.get();
        if (result == ICERR_OK) {
            EXPECT_EQ(Reported(), reported + 1);
            ASSERT_LE(Ahead(), int64_t(kMaxAhead));
            ++next;
        } else {
            EXPECT_EQ(Reported(), reported);  // nothing written into the slot being played
        }
    }
    EXPECT_EQ(result, ICERR_ERROR);
    EXPECT_EQ(Ahead(), int64_t(kMaxAhead));
    ticker->Resume();
    // With the board moving again the writer goes on as soon as the board took a frame.
    ASSERT_EQ(Draw(h, Frame(next).data(), 144000), ICERR_OK);
    EXPECT_LE(Ahead(), int64_t(kMaxAhead));

    // A board that plays a frame in 2 s of the clock cannot be drained: the close gives up then.
    ticker->SetClockStep(50);
    const DWORD frames = Reported();
    const DWORD before = timeGetTime();
    CloseCodec(h);
    EXPECT_GE(timeGetTime() - before, 2000u);
    EXPECT_EQ(KvtGetDriverState(), DWORD(KVT_STATE_IDLE));
    const std::vector<uint32_t> shown = Shown();
    EXPECT_EQ(std::find(shown.begin(), shown.end(), Checksum(next)), shown.end()) << "the last frame never played";
    EXPECT_GT(frames, 32u);
    ticker->SetClockStep(1);
    ReleaseDC(window, dc);
}

TEST_F(CodecDraw, RefusesFormatsWindowsAndDataItCannotDraw)
{
    HWND window = MakeWindow(360, 288);
    HDC dc = GetDC(window);
    HIC h = OpenCodec();
    const BITMAPINFOHEADER ntsc = Format(480), rgb = Format(576, BI_RGB);
    struct BeginCase {
        const char* what;
        BITMAPINFOHEADER format;
        DWORD flags;
        bool withDC;
        LRESULT result;
    } begins[] = {
        {"lines of the other standard", ntsc, ICDRAW_HDC, true, ICERR_UNSUPPORTED},
        {"not the board's frames", rgb, ICDRAW_HDC, true, ICERR_BADFORMAT},
        {"not into a device context", format, 0, true, ICERR_UNSUPPORTED},
        {"no device context", format, ICDRAW_HDC, false, ICERR_UNSUPPORTED},
        {"query only", format, ICDRAW_QUERY, false, ICERR_OK},
    };
    for (const BeginCase& c : begins)
        EXPECT_EQ(Begin(h, window, c.withDC ? dc : nullptr, c.format, c.flags), c.result) << c.what;
    EXPECT_EQ(ICDrawQuery(h, &rgb), ICERR_BADFORMAT);
    // A player looking for a codec to draw its pictures does not get this one.
    EXPECT_EQ(ICLocate(ICTYPE_VIDEO, 0, const_cast<BITMAPINFOHEADER*>(&rgb), nullptr, ICMODE_DRAW), nullptr);
    HIC located = ICLocate(ICTYPE_VIDEO, 0, &format, nullptr, ICMODE_DRAW);
    EXPECT_NE(located, nullptr);
    if (located)
        ICClose(located);
    EXPECT_EQ(ICDrawEnd(h), ICERR_ERROR);  // nothing begun
    EXPECT_EQ(KvtGetDriverState(), DWORD(KVT_STATE_IDLE));

    ASSERT_EQ(Begin(h, window, dc, format), ICERR_OK);
    const std::vector<uint8_t>& frame = Frame(0);
    std::vector<uint8_t> ntscFrame(120000);
    std::unique_ptr<dvworld::TapeSource> ntscTape = dvworld::MakeGeneratedTape(Tape(dvworld::Standard::Ntsc));
    ASSERT_TRUE(ntscTape->ReadFrame(0, ntscFrame.data()));
    struct DrawCase {
        const char* what;
        const void* data;
        DWORD size;
        const BITMAPINFOHEADER* format;
    } draws[] = {
        {"no data", nullptr, 144000, &format},
        {"less data than a frame", frame.data(), 143999, &format},
        {"a frame of the other standard", ntscFrame.data(), 120000, &format},
        {"the same without a size", ntscFrame.data(), 0, &format},
        {"not the board's frames", frame.data(), 144000, &rgb},
    };
    for (const DrawCase& c : draws)
        EXPECT_EQ(Draw(h, c.data, c.size, c.format), ICERR_ERROR) << c.what;
    EXPECT_EQ(Reported(), 0u) << "nothing reached the ring";
    EXPECT_EQ(KvtGetDriverState(), DWORD(KVT_STATE_IDLE)) << "the board was not taken for them";
    EXPECT_EQ(Draw(h, frame.data(), 0), ICERR_OK);  // a caller may leave the size out
    EXPECT_EQ(Reported(), 1u);
    ReleaseDC(window, dc);
}

// A player that draws without a begin, or begins without a window, still has its frames played: there
// is only nothing to paint.
TEST_F(CodecDraw, WithoutABeginOrAWindowTheFramesStillReachTheBoard)
{
    HIC h = OpenCodec();
    ASSERT_EQ(Draw(h, Frame(0).data(), 144000), ICERR_OK);
    EXPECT_EQ(Reported(), 1u);
    EXPECT_EQ(KvtGetDriverState(), DWORD(KVT_STATE_PLAYING));
    EXPECT_EQ(Shared().overlaySurface, 0u) << "no overlay without a begin";
    EXPECT_EQ(ICDrawEnd(h), ICERR_OK);  // the first frame began the draw
    CloseCodec(h);
    EXPECT_EQ(KvtGetDriverState(), DWORD(KVT_STATE_IDLE));

    HDC memory = CreateCompatibleDC(nullptr);
    h = OpenCodec();
    ASSERT_EQ(Begin(h, nullptr, memory, format), ICERR_OK);
    EXPECT_EQ(Shared().overlayWidth, 45u);  // an empty client area: the smallest overlay
    EXPECT_EQ(Shared().overlayHeight, 30u);
    ASSERT_EQ(Draw(h, Frame(0).data(), 144000), ICERR_OK);
    EXPECT_EQ(Reported(), 1u);
    CloseCodec(h);
    DeleteDC(memory);
}

TEST_F(CodecDraw, DrawLevelsOfTheSettings)
{
    HWND window = MakeWindow(360, 288);
    HDC dc = GetDC(window);
    drivertest::WriteSetting("DrawLevel", "1");
    HIC h = OpenCodec();
    EXPECT_EQ(ICDrawQuery(h, &format), ICERR_UNSUPPORTED);  // not announced
    EXPECT_EQ(Begin(h, window, dc, format, ICDRAW_QUERY), ICERR_UNSUPPORTED);
    EXPECT_EQ(Begin(h, window, dc, format), ICERR_OK);  // but drawn when asked
    EXPECT_EQ(Draw(h, Frame(0).data(), 144000), ICERR_OK);
    CloseAll();
    EXPECT_EQ(KvtGetDriverState(), DWORD(KVT_STATE_IDLE));

    drivertest::WriteSetting("DrawLevel", "0");
    h = OpenCodec();
    EXPECT_EQ(ICDrawQuery(h, &format), ICERR_UNSUPPORTED);
    EXPECT_EQ(Begin(h, window, dc, format), ICERR_UNSUPPORTED);
    EXPECT_EQ(Draw(h, Frame(0).data(), 144000), ICERR_ERROR);
    EXPECT_EQ(ICDrawEnd(h), ICERR_ERROR);
    EXPECT_EQ(KvtGetDriverState(), DWORD(KVT_STATE_IDLE));
    ReleaseDC(window, dc);
}

// A board that ran past the frames written (the writer fell behind) gets the next frame in the slot
// after the one it plays, and shows it.
TEST_F(CodecDraw, AWriterTheBoardOvertookWritesAfterTheFrameBeingPlayed)
{
    HWND window = MakeWindow(360, 288);
    HDC dc = GetDC(window);
    HIC h = OpenCodec();
    ASSERT_EQ(Begin(h, window, dc, format), ICERR_OK);
    ASSERT_EQ(Draw(h, Frame(0).data(), 144000), ICERR_OK);
    ASSERT_EQ(Draw(h, Frame(1).data(), 144000), ICERR_OK);
    ASSERT_TRUE(PumpUntil([] { return KvtGetPlaybackFrame() > 5; }, 10000));
    const DWORD played = KvtGetPlaybackFrame();
    ASSERT_EQ(Draw(h, Frame(2).data(), 144000), ICERR_OK);
    const DWORD slot = Reported() - 1;
    EXPECT_GT(slot, played);
    EXPECT_LE(slot, KvtGetPlaybackFrame() + 1);
    EXPECT_EQ(std::memcmp(KvtGetPlaybackFrameAddr(slot), Frame(2).data(), 144000), 0);
    const uint32_t wanted = Checksum(2);
    EXPECT_TRUE(PumpUntil(
        [&] {
            const std::vector<uint32_t> shown = Shown();
            return std::find(shown.begin(), shown.end(), wanted) != shown.end();
        },
        10000));
    ReleaseDC(window, dc);
}

// The board's playback belongs to whoever began it: a draw never feeds or stops another's.
TEST_F(CodecDraw, LeavesAPlaybackOfAnotherProgramAlone)
{
    HWND window = MakeWindow(360, 288);
    HDC dc = GetDC(window);
    HIC h = OpenCodec();
    ASSERT_TRUE(KvtBeginPlayback());  // another program, as far as the codec can tell
    const std::vector<uint8_t>& other = Frame(50);
    std::memcpy(KvtGetPlaybackFrameAddr(0), other.data(), other.size());
    KvtSetPlaybackFrame(1);
    ASSERT_EQ(Begin(h, window, dc, format), ICERR_OK);
    EXPECT_EQ(Draw(h, Frame(0).data(), 144000), ICERR_UNSUPPORTED);  // the player decodes instead
    EXPECT_EQ(Reported(), 1u);
    EXPECT_EQ(std::memcmp(KvtGetPlaybackFrameAddr(0), other.data(), other.size()), 0);
    CloseCodec(h);
    EXPECT_EQ(KvtGetDriverState(), DWORD(KVT_STATE_PLAYBACK_BEGUN));

    // The other program's playback ended: a new draw begins its own.
    ASSERT_TRUE(KvtEndPlayback());
    h = OpenCodec();
    ASSERT_EQ(Begin(h, window, dc, format), ICERR_OK);
    ASSERT_EQ(Draw(h, Frame(0).data(), 144000), ICERR_OK);
    EXPECT_EQ(KvtGetDriverState(), DWORD(KVT_STATE_PLAYING));
    // Someone else ends it under the started draw: the draw does not begin it again.
    ASSERT_TRUE(KvtStopPlayback());
    ASSERT_TRUE(KvtEndPlayback());
    EXPECT_EQ(Draw(h, Frame(1).data(), 144000), ICERR_UNSUPPORTED);
    EXPECT_EQ(KvtGetDriverState(), DWORD(KVT_STATE_IDLE));
    ReleaseDC(window, dc);
}

int64_t FirstInPalette(COLORREF colour)
{
    PALETTEENTRY entries[256]{};
    const UINT n = GetSystemPaletteEntries(nullptr, 0, 256, entries);
    for (UINT i = 0; i < n; ++i)
        if (RGB(entries[i].peRed, entries[i].peGreen, entries[i].peBlue) == colour)
            return i;
    return -1;
}

TEST_F(CodecDraw, KeyValueFollowsTheDisplayFormat)
{
    struct Case {
        int bits;
        COLORREF key;
        int64_t value;  // -1: the begin fails
    } cases[] = {
        {16, kMagenta, 0xF81F},
        {15, kMagenta, 0x7C1F},
        {24, kMagenta, 0xFF00FF},
        {32, kMagenta, 0xFF00FF},
        {32, RGB(0x10, 0x20, 0x30), 0x102030},
        {8, kMagenta, FirstInPalette(kMagenta)},
        {8, RGB(0x12, 0x34, 0x56), -1},  // no such colour in the palette
    };
    HWND window = MakeWindow(360, 288);
    HDC dc = GetDC(window);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits, key " + std::to_string(c.key));
        root.appendMachineIni("[Display]\nBitsPerPixel=" + std::to_string(c.bits) + "\n");
        drivertest::WriteSetting("KeyColor", std::to_string(c.key));
        HIC h = OpenCodec();
        ASSERT_NE(h, nullptr);
        DDINFORMATION info{};
        if (c.value < 0) {
            EXPECT_EQ(Begin(h, window, dc, format), ICERR_UNSUPPORTED);
            EXPECT_FALSE(DDGetInformation(&info, 0)) << "nothing stays open";
            EXPECT_FALSE(DDCanOverlay(&info.dwWidth, 0));
        } else {
            ASSERT_EQ(Begin(h, window, dc, format), ICERR_OK);
            ASSERT_TRUE(DDGetInformation(&info, 0));
            EXPECT_EQ(info.dwKeyColor, DWORD(c.value));
        }
        CloseAll();
    }
    ReleaseDC(window, dc);
}

TEST_F(CodecDraw, OverlayFollowsTheClientRectangleAndTheDrawWindowMessage)
{
    struct Case {
        int width, height;
        DWORD boardWidth, boardHeight;
    } cases[] = {
        {20, 10, 45, 30},      // never smaller than 45 x 30
        {900, 700, 720, 576},  // the source is clipped to the picture
        {360, 288, 360, 288},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        HWND window = MakeWindow(c.width, c.height);
        HDC dc = GetDC(window);
        HIC h = OpenCodec();
        ASSERT_EQ(Begin(h, window, dc, format), ICERR_OK);
        EXPECT_EQ(Shared().overlayWidth, c.boardWidth);
        EXPECT_EQ(Shared().overlayHeight, c.boardHeight);
        CloseAll();
        ReleaseDC(window, dc);
    }

    // The player's window moved on screen: the key goes where it says, the overlay follows.
    HWND window = MakeWindow(360, 288);
    HDC dc = GetDC(window);
    HIC h = OpenCodec();
    ASSERT_EQ(Begin(h, window, dc, format), ICERR_OK);
    RECT white{0, 0, 360, 288};
    HBRUSH brush = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(dc, &white, brush);
    DeleteObject(brush);
    RECT empty{150, 110, 150, 200};
    EXPECT_EQ(ICDrawWindow(h, &empty), ICERR_OK);
    EXPECT_EQ(GetPixel(dc, 60, 40), RGB(255, 255, 255));
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    EXPECT_EQ(origin.x, 100);
    RECT screen{origin.x + 50, origin.y + 30, origin.x + 250, origin.y + 130};
    EXPECT_EQ(ICDrawWindow(h, &screen), ICERR_OK);
    EXPECT_EQ(GetPixel(dc, 50, 30), kMagenta);
    EXPECT_EQ(GetPixel(dc, 249, 129), kMagenta);
    EXPECT_EQ(GetPixel(dc, 250, 130), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 49, 30), RGB(255, 255, 255));
    EXPECT_EQ(Shared().overlayWidth, 200u);
    EXPECT_EQ(Shared().overlayHeight, 100u);
    // That counts as the window's paint: the first frame leaves the rest of the window alone.
    ASSERT_EQ(Draw(h, Frame(0).data(), 144000), ICERR_OK);
    EXPECT_EQ(GetPixel(dc, 10, 10), RGB(255, 255, 255));

    // The player goes on in another window: the overlay goes there, and the next frame paints it.
    HWND other = MakeWindow(200, 150);
    HDC otherDC = GetDC(other);
    ASSERT_EQ(Begin(h, other, otherDC, format), ICERR_OK);
    EXPECT_EQ(Shared().overlayWidth, 200u);
    EXPECT_EQ(Shared().overlayHeight, 150u);
    EXPECT_NE(GetPixel(otherDC, 5, 5), kMagenta);
    ASSERT_EQ(Draw(h, Frame(1).data(), 144000), ICERR_OK);
    EXPECT_EQ(GetPixel(otherDC, 5, 5), kMagenta);
    EXPECT_EQ(Reported(), 2u) << "the same playback goes on";
    ReleaseDC(other, otherDC);
    ReleaseDC(window, dc);
}

// A reference record, as a reference AVI holds one: the chunk header of the real frame stands at
// the offset in the named file.
std::vector<uint8_t> ReferenceRecord(const std::string& path, uint32_t offset)
{
    std::vector<uint8_t> record(16 + path.size() + 1, 0);
    std::memcpy(record.data(), "REF ", 4);
    std::memcpy(record.data() + 4, &offset, 4);
    std::memcpy(record.data() + 16, path.c_str(), path.size());
    return record;
}

TEST_F(CodecDraw, ReferenceRecordsDrawTheFrameTheyNameOrSayTheyCannot)
{
    HWND window = MakeWindow(400, 100);
    HDC dc = GetDC(window);
    HIC h = OpenCodec();
    ASSERT_EQ(Begin(h, window, dc, format), ICERR_OK);
    const std::string linuxPath = root.driveC() + "/source.avi";
    const std::vector<uint8_t> missing = ReferenceRecord("C:\\source.avi", 100);
    EXPECT_EQ(Draw(h, missing.data(), DWORD(missing.size())), ICERR_ERROR);
    // White, with the message in black on one line in the middle.
    EXPECT_EQ(GetPixel(dc, 2, 2), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 397, 97), RGB(255, 255, 255));
    // The text's extent, from the dark pixels: centred both ways.
    RECT ink{400, 100, 0, 0};
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 400; ++x) {
            const COLORREF p = GetPixel(dc, x, y);
            if (GetRValue(p) + GetGValue(p) + GetBValue(p) < 3 * 96)
                ink = RECT{std::min<LONG>(ink.left, x), std::min<LONG>(ink.top, y), std::max<LONG>(ink.right, x + 1),
                           std::max<LONG>(ink.bottom, y + 1)};
        }
    ASSERT_LT(ink.left, ink.right) << "no text";
    EXPECT_GT(ink.right - ink.left, 100);
    EXPECT_LT(ink.bottom - ink.top, 30) << "one line";
    EXPECT_NEAR((ink.left + ink.right) / 2.0, 200, 6);
    EXPECT_NEAR((ink.top + ink.bottom) / 2.0, 50, 6);

    // The file is there now: the same record opens it again and its frame goes to the board.
    {
        std::ofstream out(linuxPath, std::ios::binary);
        std::vector<uint8_t> lead(104, 0);
        const uint32_t size = 144000;
        std::memcpy(lead.data() + 100, "00db", 4);
        out.write(reinterpret_cast<const char*>(lead.data()), 104);
        out.write(reinterpret_cast<const char*>(&size), 4);
        out.write(reinterpret_cast<const char*>(Frame(7).data()), 144000);
    }
    EXPECT_EQ(Draw(h, missing.data(), DWORD(missing.size())), ICERR_OK);
    EXPECT_EQ(std::memcmp(KvtGetPlaybackFrameAddr(0), Frame(7).data(), 144000), 0);
    const std::vector<uint8_t> device = ReferenceRecord("\\\\.\\KvtxKrnl", 0);
    EXPECT_EQ(Draw(h, device.data(), DWORD(device.size())), ICERR_ERROR);
    EXPECT_EQ(Reported(), 1u);
    ReleaseDC(window, dc);
}

}  // namespace
