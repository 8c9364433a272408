// Rendering transitions: the segment file record by record, its frames through FFmpeg's DV
// decoder against the wipe of FFmpeg's own decode of the sources, the two encoders and the two
// thread forms, and the ways a render ends early.
#include "render_board.h"
#include "render_fixture.h"

#include <win32test/files.h>
#include <win32test/keyboard.h>
#include <win32test/msgbox.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include <algorithm>

namespace {

using namespace rendertest;
namespace fs = std::filesystem;

// The hard wipe of the test plug-in on FFmpeg's luma: B left of the edge, A right of it.
std::vector<int> WipeLuma(const dvaudiotest::Luma& a, const dvaudiotest::Luma& b, int frame, int duration)
{
    // The edge is even because & ~1 clears the lowest bit, and dividing by duration + 1 keeps some
    // of both sources in the first and last picture. With 54 frames, frame 0 gives 720 / 55 = 13,
    // so 12 columns of B; frame 53 gives 706, leaving 14 columns of A.
    const int edge = (720 * (frame + 1) / (duration + 1)) & ~1;
    std::vector<int> out(size_t(a.height) * 720);
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < 720; ++x)
            out[size_t(y) * 720 + size_t(x)] = x < edge ? b.At(x, y) : a.At(x, y);
    return out;
}

// The luma plane through one DV encode by FFmpeg (flat chroma), as FFmpeg decodes it again.
dvaudiotest::Luma FfmpegDvRoundTrip(const std::vector<int>& luma, int lines)
{
    // Stays as constructed when the encoder does not open or gives no packet; the function reports
    // no error of its own.
    dvaudiotest::Luma out;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_DVVIDEO);
    AVCodecContext* c = avcodec_alloc_context3(codec);
    c->width = 720;
    c->height = lines;
    // PAL DV carries 4:2:0 chroma and NTSC DV 4:1:1. Size, pixel format and time base must
    // together describe a DV format, or avcodec_open2 refuses them.
    c->pix_fmt = lines == 576 ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_YUV411P;
    c->time_base = lines == 576 ? AVRational{1, 25} : AVRational{1001, 30000};
    // With frame threads an encoder may hold a picture back, and the single receive call below
    // would then get no packet for the single frame sent.
    c->thread_count = 1;
    AVFrame* f = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    if (avcodec_open2(c, codec, nullptr) == 0) {
        f->format = c->pix_fmt;
        f->width = 720;
        f->height = lines;
        // Format, width and height must be set before this call, which sizes the planes from them.
        // Rows may be padded, so the copies below step by linesize and not by 720.
        av_frame_get_buffer(f, 0);
        for (int y = 0; y < lines; ++y)
            for (int x = 0; x < 720; ++x)
                f->data[0][y * f->linesize[0] + x] = uint8_t(std::clamp(luma[size_t(y) * 720 + size_t(x)], 0, 255));
        // Chroma planes are 360x288 for PAL (half in both directions) and 180x480 for NTSC (a
        // quarter across, full height). These sizes must match the pixel format chosen above.
        const int chromaLines = lines == 576 ? lines / 2 : lines;
        const int chromaWidth = lines == 576 ? 360 : 180;
        for (int p = 1; p < 3; ++p)
            for (int y = 0; y < chromaLines; ++y)
                std::memset(f->data[p] + y * f->linesize[p], 128, size_t(chromaWidth));
        // The packet's bytes are copied into a Bytes before decoding, so nothing refers to the
        // packet once it is freed below.
        if (avcodec_send_frame(c, f) == 0 && avcodec_receive_packet(c, packet) == 0)
            out = dvaudiotest::DecodeLuma(Bytes(packet->data, packet->data + packet->size));
    }
    av_packet_free(&packet);
    av_frame_free(&f);
    avcodec_free_context(&c);
    return out;
}

// Fixture for hard wipes and dissolves between two known clips. The board, the held keys and the
// file faults are state outside the engine, so they are reset around each test.
class TransitionRender : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        ResetBoard();
        WatchPlayback();
        // Reading the effect's command log also empties it: the tests compare it exactly after
        // each render. This call throws away what was logged before the test began.
        WipeCalls();
    }
    void TearDown() override
    {
        ResetBoard();
        // Keys and faults are cleared here as well as in the tests, because a failed ASSERT leaves
        // a test before it reaches its own clearing lines.
        win32test::ResetKeyboard();
        win32test::ClearFileFaults();
        RenderTest::TearDown();
    }

    // Clip 0 (file 0, 80 frames) and clip 1 (file 1, 80 frames, or a still of file 1's frame 0),
    // and a hard wipe of n frames at the end of clip 0.
    void MakeTimeline(int n, bool stillB, const char* effect = "Hard Wipe")
    {
        // Clip 0 covers timeline positions 0 to 79, so a transition of n frames begins at 80 - n
        // and shows the last n frames of file 0.
        ASSERT_TRUE(engine->AddClip(WriteClip("a.avi", 0, 80).c_str(), 0, 79, FALSE));
        if (stillB) {
            const Bytes still = SourceFrame(1, 0);
            ASSERT_TRUE(engine->AddStillClip("still", still.data(), frameBytes, 80, NULL));
        } else {
            ASSERT_TRUE(engine->AddClip(WriteClip("b.avi", 1, 80).c_str(), 0, 79, FALSE));
        }
        // Index 0 is expected back, so the timeline must hold no transition when this is called;
        // tests that loop call UseStandard first.
        ASSERT_EQ(engine->AddTransition(0, -1, n, Effect(effect)), 0);
        // The engine has to keep the requested length unshortened, since the tests derive their
        // frame counts and source frames from n.
        ASSERT_EQ(engine->GetTransitionLength(0), n);
    }

    // Reads the file the transition names at this moment. Each render takes a new name, so bytes
    // needed for a later comparison must be fetched before rendering again. A dropped render can
    // leave the name null.
    Bytes SegmentFile(int t = 0) const { return ReadFileBytes(SegmentPath(engine->GetTransition(t)->pRenderedName)); }
};

TEST_F(TransitionRender, SegmentRecordsAndPicturesInEachStandardAndAspect)
{
    struct Case {
        const char* what;
        bool pal, wide, stillB;
        int frames;
    };
    // Longer than a chunk (50 or 60 frames), so that a chunk boundary falls inside.
    const Case cases[] = {
        {"PAL 4:3", true, false, false, 54},
        {"PAL 16:9, B a still", true, true, true, 52},
        {"NTSC 4:3, B a still", false, false, true, 63},
        {"NTSC 16:9", false, true, false, 62},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UseStandard(c.pal);
        CMltAvi::SetWideEditMode(c.wide);
        window.reports.clear();
        ShownFrames().clear();
        MakeTimeline(c.frames, c.stillB);
        LONG first = 0, last = 0;
        ASSERT_TRUE(engine->GetTransitionSpan(0, &first, &last));

        ASSERT_TRUE(engine->RenderTransition(0, TRUE));
        const CMltAvi::Transition* tr = engine->GetTransition(0);
        ASSERT_EQ(tr->wRendered, 1);
        ASSERT_NE(tr->pRenderedName, nullptr);
        EXPECT_EQ(std::string(*tr->pRenderedName).substr(tr->pRenderedName->GetLength() - 4), ".tmp");

        // The commands: parameters, begin with the span and the pixel aspect, every frame, end.
        std::string calls = "12:9 30:" + std::to_string(c.frames) + "/" +
                            (c.wide ? (c.pal ? "45,64" : "27,32") : (c.pal ? "15,16" : "9,8"));
        // For PAL 4:3 with 54 frames the expected log is "12:9 30:54/15,16 31:0 31:1", on to
        // "31:53", then "32".
        for (int k = 0; k < c.frames; ++k)
            calls += " 31:" + std::to_string(k);
        EXPECT_EQ(WipeCalls(), calls + " 32");

        // Every record, and each written frame reported and shown on the board.
        const std::vector<Bytes> frames = SegmentFrames(SegmentFile(), frameBytes, size_t(c.frames));
        ASSERT_EQ(frames.size(), size_t(c.frames));
        std::vector<LPARAM> expected;
        for (int k = 0; k < c.frames; ++k)
            expected.push_back(first + k);
        EXPECT_EQ(window.reports, expected);
        // The position ends one past the last reported frame: with 54 frames the reports run from
        // 26 to 79 and the position is 80.
        EXPECT_EQ(engine->GetPosition(), first + c.frames);

        // The segment's frames: the aspect the edit mode gives, silent audio at the output rate.
        Bytes all;
        // DV frames laid end to end form a raw DV stream, which the aspect probe and the audio
        // demuxer can read without a container.
        for (const Bytes& f : frames)
            all.insert(all.end(), f.begin(), f.end());
        EXPECT_EQ(dvaudiotest::ProbeAspect(root.path(), all), c.wide ? "16:9" : "4:3");
        const auto streams = dvaudiotest::DemuxDvAudio(all);
        ASSERT_FALSE(streams.empty());
        EXPECT_EQ(streams[0].rate, 48000);
        EXPECT_TRUE(std::all_of(streams[0].samples.begin(), streams[0].samples.end(), [](int16_t s) { return s == 0; }));

        // Each picture against the wipe of FFmpeg's decode of the two sources.
        double worst = 99;
        // Decoding is slow, so a sample is checked: the step is 1 after a multiple of 7 and
        // otherwise 5. For 54 frames this visits 0, 1, 6, 11, 16, 21, 22 and so on to 53, the
        // last.
        for (int k = 0; k < c.frames; k += 1 + (k % 7 == 0 ? 0 : 4)) {
            const dvaudiotest::Luma got = dvaudiotest::DecodeLuma(frames[size_t(k)]);
            const dvaudiotest::Luma a = dvaudiotest::DecodeLuma(SourceFrame(0, 80 - c.frames + k));
            // A still gives the same source picture for every k, while a clip advances from its
            // first frame as the tail of A runs out.
            const dvaudiotest::Luma b = dvaudiotest::DecodeLuma(SourceFrame(1, c.stillB ? 0 : k));
            ASSERT_EQ(got.width, 720);
            ASSERT_EQ(got.height, lines);
            worst = std::min(worst, LumaPsnr(got, WipeLuma(a, b, k, c.frames)));
        }
        EXPECT_GE(worst, 30.0);

        // Composition now reads the segment.
        Bytes composed(frameBytes);
        ASSERT_TRUE(engine->ComposeFrame(first + 5, composed.data()));
        // Luma must match exactly here, not just within a PSNR limit: a freshly composed and
        // unencoded picture would differ from the segment's by the coding loss.
        EXPECT_EQ(dvaudiotest::DecodeLuma(composed).y, dvaudiotest::DecodeLuma(frames[5]).y);
        // The edit mode is set through the class and not the engine, so it is put back before
        // later code relies on 4:3.
        CMltAvi::SetWideEditMode(FALSE);
    }
}

TEST_F(TransitionRender, TheDefaultDissolveAgainstItsFormulaOnFfmpegsDecode)
{
    struct Case {
        const char* what;
        bool pal, wide, stillA;
    };
    const Case cases[] = {
        {"PAL 4:3", true, false, false},
        {"PAL 16:9, A a still", true, true, true},
        {"NTSC 4:3, A a still", false, false, true},
        {"NTSC 16:9", false, true, false},
    };
    const int n = 12;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UseStandard(c.pal);
        CMltAvi::SetWideEditMode(c.wide);
        if (c.stillA) {
            const Bytes still = SourceFrame(0, 0);
            ASSERT_TRUE(engine->AddStillClip("still", still.data(), frameBytes, 30, NULL));
        } else {
            ASSERT_TRUE(engine->AddClip(WriteClip("a.avi", 0, 30).c_str(), 0, 29, FALSE));
        }
        ASSERT_TRUE(engine->AddClip(WriteClip("b.avi", 1, 30).c_str(), 0, 29, FALSE));
        // A null effect asks for the default one, which is why its name is read back from the
        // transition below.
        ASSERT_EQ(engine->AddTransition(0, -1, n, nullptr), 0);
        // The default effect, under the system language's name.
        ASSERT_NE(engine->GetEffectDriver().FindEffect(engine->GetTransition(0)->pEffect->m_strName, nullptr), nullptr);
        ASSERT_TRUE(engine->RenderTransition(0, TRUE));
        ASSERT_EQ(engine->GetTransition(0)->wRendered, 1);
        const std::vector<Bytes> frames = SegmentFrames(SegmentFile(), frameBytes, n);
        ASSERT_EQ(frames.size(), size_t(n));
        for (int k = 0; k < n; ++k) {
            // A clip gives its last 12 frames, 18 to 29, and a still gives frame 0 throughout.
            const dvaudiotest::Luma a = dvaudiotest::DecodeLuma(SourceFrame(0, c.stillA ? 0 : 30 - n + k));
            const dvaudiotest::Luma b = dvaudiotest::DecodeLuma(SourceFrame(1, k));
            std::vector<int> mix(size_t(lines) * 720);
            // The weights are n - k for A and k + 1 for B, summing to n + 1, and (n + 1) / 2
            // rounds to nearest. With n = 12, k = 0, A = 100 and B = 200: (1200 + 200 + 6) / 13 =
            // 108.
            for (size_t i = 0; i < mix.size(); ++i)
                mix[i] = (a.y[i] * (n - k) + b.y[i] * (k + 1) + (n + 1) / 2) / (n + 1);
            // What one FFmpeg DV encode loses on this very mix. Some pictures are harder to code
            // than others, so this gives a limit per frame.
            const double p0 = LumaPsnr(FfmpegDvRoundTrip(mix, lines), mix);
            const double got = LumaPsnr(dvaudiotest::DecodeLuma(frames[size_t(k)]), mix);
            // At most 1 dB worse than FFmpeg's own encode; the fixed floor of 30 dB below still
            // holds if the reference itself comes out poor.
            EXPECT_GE(got, p0 - 1.0) << k;
            EXPECT_GE(got, 30.0) << k;
        }
        CMltAvi::SetWideEditMode(FALSE);
    }
}

TEST_F(TransitionRender, TwoThreadsWriteTheSameFileAsOne)
{
    for (bool stillB : {false, true}) {
        SCOPED_TRACE(stillB ? "B a still" : "two clips");
        UseStandard(true);
        MakeTimeline(57, stillB);
        ASSERT_TRUE(engine->RenderTransition(0, TRUE));
        ASSERT_EQ(engine->GetTransition(0)->wRendered, 1);
        // Copied into memory now, because the second render makes the transition name another
        // file.
        const Bytes one = SegmentFile();
        const size_t shownOne = ShownFrames().size();

        engine->SetDual(TRUE);
        ASSERT_TRUE(engine->RenderTransition(0, TRUE));
        ASSERT_EQ(engine->GetTransition(0)->wRendered, 1);
        const Bytes two = SegmentFile();
        EXPECT_FALSE(engine->IsJobRunning());
        ASSERT_EQ(two.size(), one.size());
        EXPECT_TRUE(two == one);
        // The list was not cleared between the renders, so the second has to add as many frames as
        // the first.
        EXPECT_EQ(ShownFrames().size(), 2 * shownOne);
        ShownFrames().clear();
    }
}

TEST_F(TransitionRender, TheBoardsCompressorKeepsPicturesInFlightAndLeavesTheOutputAlone)
{
    MakeTimeline(30, false);
    ASSERT_TRUE(engine->RenderTransition(0, TRUE));
    const Bytes software = SegmentFile();
    const size_t shown = ShownFrames().size();
    // A copy, since the list is cleared for each compressor run and the check at the end still
    // needs the software render's frames.
    const std::vector<Bytes> shownFrames = ShownFrames();

    for (BOOL dual : {FALSE, TRUE}) {
        SCOPED_TRACE(dual ? "two threads" : "one thread");
        engine->SetDual(dual);
        ShownFrames().clear();
        Compressor() = {};
        window.reports.clear();
        // Adjustment 5 at 0 sends the next render through the board's compressor; setting it to 1
        // afterwards restores the software path.
        enginetest::SetBoardAdjustment(5, 0);
        ASSERT_TRUE(engine->RenderTransition(0, TRUE));
        enginetest::SetBoardAdjustment(5, 1);
        ASSERT_EQ(engine->GetTransition(0)->wRendered, 1);
        EXPECT_TRUE(SegmentFile() == software);
        EXPECT_EQ(ShownFrames().size(), 0u);
        EXPECT_EQ(window.reports.size(), 30u);
        EXPECT_EQ(Compressor().begins, 1);
        EXPECT_EQ(Compressor().ends, 1);
        // As many frames come out as pictures went in, so the render has drained the compressor
        // before ending it.
        EXPECT_EQ(Compressor().pictures, 30);
        EXPECT_EQ(Compressor().frames, 30);
        // One thread gives a second picture before the first frame comes out; with two, how far
        // the producing side runs ahead of the board is a matter of timing.
        if (!dual) {
            EXPECT_EQ(Compressor().maxHeld, 2);
        }
        EXPECT_LE(Compressor().maxHeld, 2);
    }
    // A compressor that does not begin: the software codec encodes instead.
    for (BOOL dual : {FALSE, TRUE}) {
        SCOPED_TRACE(dual ? "no compressor, two threads" : "no compressor, one thread");
        engine->SetDual(dual);
        Compressor() = {};
        // Must follow the reset of Compressor(), which would clear the flag again.
        Compressor().refuseBegin = true;
        enginetest::SetBoardAdjustment(5, 0);
        ASSERT_TRUE(engine->RenderTransition(0, TRUE));
        ASSERT_EQ(engine->GetTransition(0)->wRendered, 1);
        EXPECT_TRUE(SegmentFile() == software);
        // Discarding the finished render gives RenderAll something to do, so the fall back to
        // software is checked through both entry points.
        engine->DiscardTransitionRender(0);
        EXPECT_TRUE(engine->RenderAll());
        enginetest::SetBoardAdjustment(5, 1);
        ASSERT_EQ(engine->GetTransition(0)->wRendered, 1);
        EXPECT_TRUE(SegmentFile() == software);
        EXPECT_EQ(Compressor().pictures, 0);
        Compressor().refuseBegin = false;
    }

    // The software path shows every frame it writes on the board, as written.
    ASSERT_EQ(shown, 30u);
    const std::vector<Bytes> written = SegmentFrames(software, frameBytes, 30);
    for (size_t k = 0; k < 30; ++k)
        EXPECT_TRUE(shownFrames[k] == written[k]) << k;
}

// Three clips with two transitions, the first using an effect that refuses to begin. One begin and
// one end of the compressor must cover the whole run, and the 5 frames counted belong to the
// second transition alone.
TEST_F(TransitionRender, RenderAllBeginsTheCompressorOnceAndRendersEveryItem)
{
    ASSERT_TRUE(engine->AddClip(WriteClip("a.avi", 0, 20).c_str(), 0, 19, FALSE));
    ASSERT_TRUE(engine->AddClip(WriteClip("b.avi", 1, 20).c_str(), 0, 19, FALSE));
    ASSERT_TRUE(engine->AddClip(WriteClip("c.avi", 2, 20).c_str(), 0, 19, FALSE));
    ASSERT_EQ(engine->AddTransition(0, -1, 6, Effect("Refusing Wipe")), 0);
    ASSERT_EQ(engine->AddTransition(1, -1, 5, Effect("Hard Wipe")), 1);
    enginetest::SetBoardAdjustment(5, 0);
    EXPECT_TRUE(engine->RenderAll());
    enginetest::SetBoardAdjustment(5, 1);
    // The refusing effect leaves its transition unrendered and an empty file behind; the next
    // transition renders.
    EXPECT_EQ(engine->GetTransition(0)->wRendered, 0);
    EXPECT_EQ(engine->GetTransition(0)->pRenderedName, nullptr);
    EXPECT_EQ(engine->GetTransition(1)->wRendered, 1);
    EXPECT_EQ(Compressor().begins, 1);
    EXPECT_EQ(Compressor().ends, 1);
    EXPECT_EQ(Compressor().frames, 5);
    size_t empty = 0;
    // The refused transition no longer names its file, so it has to be found by looking through
    // the temp folder for a .tmp of size 0.
    for (const auto& entry : fs::directory_iterator(root.driveC() + "/Windows/Temp"))
        if (entry.path().extension() == ".tmp" && fs::file_size(entry.path()) == 0)
            ++empty;
    EXPECT_EQ(empty, 1u);
    EXPECT_EQ(WipeCalls().substr(0, 11), "12:9 30:6/1");  // asked, refused, never given a frame
}

// The effect is given the transition's block only at the effect's own size: a block of another
// size (a damaged or foreign project's) is not read past; the effect renders with its own.
TEST_F(TransitionRender, TheEffectIsGivenItsBlockOnlyAtItsOwnSize)
{
    const struct {
        const char* what;
        Bytes block;
        const char* calls;  // the first commands the effect got
    } cases[] = {
        {"the effect's size", {5, 0, 0, 0}, "12:5 30:6/"},
        {"shorter", {5, 0}, "30:6/"},
        {"longer", {5, 0, 0, 0, 1, 2, 3, 4}, "30:6/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UseStandard(true);
        MakeTimeline(6, false);
        engine->SetTransitionParams(0, c.block.data(), DWORD(c.block.size()));
        // The block is stored at whatever size it was given, right or wrong; the size is judged
        // later, when the effect is given its parameters.
        ASSERT_EQ(engine->GetTransition(0)->pEffect->m_dwDataSize, c.block.size());
        // Drops commands logged while the timeline was built, so that the log starts with the
        // render's own.
        WipeCalls();
        ASSERT_TRUE(engine->RenderTransition(0, TRUE));
        EXPECT_EQ(engine->GetTransition(0)->wRendered, 1);
        const std::string calls = WipeCalls();
        // Command 12 carries the parameters, and 5 is the block's first value. With a block of
        // another size the log opens directly with command 30: no parameters are passed.
        EXPECT_EQ(calls.substr(0, std::strlen(c.calls)), c.calls) << calls.substr(0, 40);
    }
}

TEST_F(TransitionRender, ShiftEscStopsAtTheFrameItIsHeldAndRendersNothingMore)
{
    struct Case {
        BOOL dual;
        LONG stopAfter;  // index in the span of the frame whose report sees the keys held
    };
    // An early stop at index 3, and late ones past the first 50 frames, so that a stop is also
    // seen after a full PAL chunk.
    const Case cases[] = {{FALSE, 3}, {FALSE, 50}, {TRUE, 3}, {TRUE, 51}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dual ? "two threads" : "one thread") + " at " + std::to_string(c.stopAfter));
        UseStandard(true);
        engine->SetDual(c.dual);
        MakeTimeline(55, false);
        ASSERT_TRUE(engine->AddClip(WriteClip("c.avi", 2, 20).c_str(), 0, 19, FALSE));
        ASSERT_EQ(engine->AddTransition(1, -1, 5, Effect("Hard Wipe")), 1);
        LONG first = 0;
        engine->GetTransitionSpan(0, &first, nullptr);
        window.reports.clear();
        // The keys go down while the frame's report is being handled. The lambda refers to locals
        // of this round, so it is removed once RenderAll returns.
        window.onReport = [&](LPARAM position) {
            if (position == first + c.stopAfter) {
                win32test::SetKeyDown(VK_LSHIFT, true);
                win32test::SetKeyDown(VK_ESCAPE, true);
            }
        };
        EXPECT_FALSE(engine->RenderAll());
        window.onReport = nullptr;
        // Keys left down would stop the next round's render as well.
        win32test::ResetKeyboard();
        // The frame whose report saw the keys still counts: with stopAfter 3 and a span starting
        // at 25, the reports are 25, 26, 27 and 28.
        EXPECT_EQ(window.reports.size(), size_t(c.stopAfter + 1));
        EXPECT_EQ(engine->GetTransition(0)->wRendered, 0);
        EXPECT_EQ(engine->GetTransition(0)->pSegment, nullptr);
        EXPECT_EQ(engine->GetTransition(1)->wRendered, 0);  // the next one is not rendered
        EXPECT_FALSE(engine->IsJobRunning());
        // The partial file stays for the clean-up, with the frames written up to the stop.
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(root.driveC() + "/Windows/Temp"))
            if (entry.path().extension() == ".tmp")
                files.push_back(entry.path());
        // A single file also shows that the second transition never got as far as making one.
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(SegmentFrames(ReadFileBytes(files[0]), frameBytes, size_t(c.stopAfter + 1)).size(),
                  size_t(c.stopAfter + 1));
        // Removed so that the next round again finds just its own file.
        fs::remove(files[0]);
    }
}

TEST_F(TransitionRender, AWriteThatFailsDropsTheRenderInsteadOfLeavingItShort)
{
    MakeTimeline(20, false);
    for (BOOL dual : {FALSE, TRUE}) {
        SCOPED_TRACE(dual ? "two threads" : "one thread");
        engine->SetDual(dual);
        window.reports.clear();
        win32test::ScriptedMessageBoxes boxes;
        // Each record takes frameBytes + 8 bytes in the file, so writing to C fails after five
        // whole records. With PAL's 144000-byte frames that is 5 * 144008 = 720040 bytes.
        win32test::SetWriteFaultAfter('C', 5 * (frameBytes + 8));
        // TRUE does not mean that the item was rendered; wRendered tells that. Stopping with the
        // keys returns FALSE, a failed write does not.
        EXPECT_TRUE(engine->RenderTransition(0, TRUE));
        win32test::ClearFileFaults();
        EXPECT_EQ(engine->GetTransition(0)->wRendered, 0);
        EXPECT_EQ(engine->GetTransition(0)->pSegment, nullptr);
        // Fewer than 20 is as much as is checked, not the exact number of frames reported before
        // the failure.
        EXPECT_LT(window.reports.size(), 20u);
        EXPECT_FALSE(engine->IsJobRunning());
    }
}

TEST_F(TransitionRender, RenderingAgainTakesANewFileAndLeavesTheOldOne)
{
    MakeTimeline(8, false);
    ASSERT_TRUE(engine->RenderTransition(0, TRUE));
    // Copied as a string, because the next render replaces the transition's name.
    const std::string firstName = std::string(*engine->GetTransition(0)->pRenderedName);
    const Bytes firstFile = SegmentFile();
    ASSERT_TRUE(engine->RenderTransition(0, TRUE));
    const std::string secondName = std::string(*engine->GetTransition(0)->pRenderedName);
    EXPECT_NE(secondName, firstName);
    EXPECT_TRUE(ReadFileBytes(linux(firstName)) == firstFile);
    EXPECT_TRUE(SegmentFile() == firstFile);
}

TEST_F(TransitionRender, WithoutRoomOrFileNothingStartsAndTheItemKeepsItsRender)
{
    MakeTimeline(8, false);
    ASSERT_TRUE(engine->RenderTransition(0, TRUE));
    const std::string rendered = std::string(*engine->GetTransition(0)->pRenderedName);

    {
        // No folder has room for the span.
        win32test::ScriptedMessageBoxes boxes;
        // Eight frames need far more than 1000 bytes, so the render is refused before the effect
        // gets any command, and the item keeps its earlier file.
        win32test::SetDiskFullAfter('C', 1000);
        WipeCalls();
        EXPECT_FALSE(engine->RenderTransition(0, TRUE));
        win32test::ClearFileFaults();
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(engine->GetTransition(0)->wRendered, 1);
        EXPECT_EQ(std::string(*engine->GetTransition(0)->pRenderedName), rendered);
        EXPECT_EQ(WipeCalls(), "");
    }
    {
        // The next name is taken by a folder: the file cannot be made.
        CString probe;
        ASSERT_TRUE(CAVIThread::MakeTempFileName(probe, 1));
        std::string next = std::string(probe);
        const size_t at = next.rfind("Zun") + 3;
        // The digits start one character after the position found and end before ".tmp", hence
        // size - at - 5. For a name ending in "ZunX1f.tmp" they are "1f", or 31, and the next name
        // ends in "ZunX20.tmp".
        const unsigned long number = std::stoul(next.substr(at + 1, next.size() - at - 5), nullptr, 16);
        char hex[16];
        std::snprintf(hex, sizeof hex, "%lx", number + 1);
        next = next.substr(0, at + 1) + hex + ".tmp";
        // A folder of that name makes creating the file fail. This relies on the engine's next
        // name carrying the probe's number plus one.
        fs::create_directories(linux(next));
        win32test::ScriptedMessageBoxes boxes;
        EXPECT_FALSE(engine->RenderTransition(0, TRUE));
        EXPECT_EQ(boxes.boxes().size(), 1u);  // the system's text
        // Unlike the full disk above, this failure leaves the item without its earlier render:
        // flag, name and segment are all cleared.
        EXPECT_EQ(engine->GetTransition(0)->wRendered, 0);
        EXPECT_EQ(engine->GetTransition(0)->pRenderedName, nullptr);
        EXPECT_EQ(engine->GetTransition(0)->pSegment, nullptr);
        EXPECT_EQ(WipeCalls(), "");
    }
}

}  // namespace
