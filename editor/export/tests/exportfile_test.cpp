// The three export libraries write files that FFmpeg reads back: every timeline frame at its
// place and with its marks, the display aspect of the 16:9 switch, the timeline's audio sample
// for sample (PCM) or following it closely (MPEG audio), the written file opened through the
// shell afterwards, and what the libraries saw of the host while encoding.
#include "export_fixture.h"

#include <SharedStateBlock.h>
#include <win32test/dialoguser.h>
#include <winqt/winqt.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <QApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace mltavitest;
using namespace exporttest;

// What FFmpeg reads of a file: the video frames' luma, size and aspect, and the audio as
// 16-bit left samples.
struct Decoded {
    // Both stay 0 when the file cannot be opened or has no video stream, so the size checks of the
    // tests fail.
    int width = 0, height = 0;
    // FFmpeg's value for an unknown aspect; it makes the computed display aspect 0, far from any
    // expected one.
    AVRational sar{0, 1};
    bool fullRange = false;  // luma 0..255 (Motion JPEG), else 16..235
    // Rows lie without padding, so pixel x, y is at y * width + x.
    std::vector<std::vector<uint8_t>> luma;  // per frame, width x height
    std::vector<int16_t> pairs;              // left, right interleaved
    int rate = 0;
};

int16_t ToS16(float v) { return static_cast<int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f)); }

// Opens a decoder for each of the first eight streams, feeds the packets to them in file order,
// then drains them. A file that does not open gives the record as it was initialised, without
// frames or samples.
Decoded Decode(const std::string& path)
{
    Decoded d;
    AVFormatContext* f = nullptr;
    if (avformat_open_input(&f, path.c_str(), nullptr, nullptr) < 0)
        return d;
    avformat_find_stream_info(f, nullptr);
    // Null entries stand for streams the file does not have; the read loop and the draining loop
    // both test for them.
    AVCodecContext* codecs[8] = {};
    for (unsigned i = 0; i < f->nb_streams && i < 8; ++i) {
        const AVCodec* c = avcodec_find_decoder(f->streams[i]->codecpar->codec_id);
        codecs[i] = avcodec_alloc_context3(c);
        avcodec_parameters_to_context(codecs[i], f->streams[i]->codecpar);
        avcodec_open2(codecs[i], c, nullptr);
        if (f->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            // No frame is decoded yet, so the ratio comes from what the container and the stream's
            // codec parameters say.
            d.sar = av_guess_sample_aspect_ratio(f, f->streams[i], nullptr);
            d.width = f->streams[i]->codecpar->width;
            d.height = f->streams[i]->codecpar->height;
        }
    }
    AVPacket* p = av_packet_alloc();
    AVFrame* fr = av_frame_alloc();
    // A packet can yield no frame, one or several, so this receives until the decoder has no more
    // to give. It serves the read loop and the draining alike.
    auto take = [&](AVCodecContext* c) {
        while (avcodec_receive_frame(c, fr) == 0) {
            if (c->codec_type == AVMEDIA_TYPE_VIDEO) {
                // The YUVJ formats mean full range by themselves, even where the colour range
                // field does not say so.
                d.fullRange = fr->color_range == AVCOL_RANGE_JPEG || fr->format == AV_PIX_FMT_YUVJ422P ||
                              fr->format == AV_PIX_FMT_YUVJ420P;
                std::vector<uint8_t> y(size_t(fr->width) * fr->height);
                // A decoder may pad its rows, making linesize larger than the width. Copying row
                // by row drops the padding, which a single copy of the plane would carry along.
                for (int r = 0; r < fr->height; ++r)
                    std::memcpy(&y[size_t(r) * fr->width], fr->data[0] + size_t(r) * fr->linesize[0], fr->width);
                d.luma.push_back(std::move(y));
            } else {
                d.rate = fr->sample_rate;
                for (int s = 0; s < fr->nb_samples; ++s)
                    for (int ch = 0; ch < 2; ++ch) {
                        int16_t v = 0;
                        // Interleaved samples all lie in plane 0: the right sample of pair 3 is at
                        // index 3 * 2 + 1 = 7. Planar formats keep one plane per channel. A format
                        // not listed here yields zeros, which the comparisons with the timeline's
                        // audio then show.
                        switch (fr->format) {
                        case AV_SAMPLE_FMT_S16: v = reinterpret_cast<int16_t*>(fr->data[0])[s * 2 + ch]; break;
                        case AV_SAMPLE_FMT_S16P: v = reinterpret_cast<int16_t*>(fr->data[ch])[s]; break;
                        case AV_SAMPLE_FMT_FLTP: v = ToS16(reinterpret_cast<float*>(fr->data[ch])[s]); break;
                        default: break;
                        }
                        d.pairs.push_back(v);
                    }
            }
        }
    };
    while (av_read_frame(f, p) >= 0) {
        if (p->stream_index < 8 && codecs[p->stream_index] && avcodec_send_packet(codecs[p->stream_index], p) >= 0)
            take(codecs[p->stream_index]);
        // av_read_frame hands over a new reference with each packet, also for those the condition
        // above skips.
        av_packet_unref(p);
    }
    for (auto* c : codecs)
        if (c) {
            // The null packet starts draining. Decoders that reorder pictures hold the last ones
            // back until then, and the frame counts would come out short without it.
            avcodec_send_packet(c, nullptr);
            take(c);
            avcodec_free_context(&c);
        }
    av_frame_free(&fr);
    av_packet_free(&p);
    avformat_close_input(&f);
    return d;
}

// A file that does not exist gives an empty text, which OpenedDocument relies on while it polls.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The lines of the log that start with the prefix.
std::vector<std::string> LogLines(const std::string& log, const std::string& prefix)
{
    std::vector<std::string> out;
    std::istringstream in(log);
    // With position 0, rfind can match only at the start of the line, so a prefix further along
    // does not count.
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0)
            out.push_back(line);
    return out;
}

// The largest normalised correlation of b against a over lags 0 .. maxLag (left channels).
double BestCorrelation(const std::vector<int16_t>& a, const std::vector<int16_t>& b, int maxLag)
{
    // -1 is the lowest correlation there is, and it is also the result when either signal is empty
    // or constant.
    double best = -1;
    const size_t n = std::min(a.size(), b.size()) / 2;
    for (int lag = 0; lag <= maxLag; ++lag) {
        double sab = 0, saa = 0, sbb = 0, ma = 0, mb = 0;
        size_t count = 0;
        // Sample i of a is set against sample i + lag of b, so only a delay of b is looked for, as
        // an audio codec adds one. Every third pair is enough for the figure and saves two thirds
        // of the work.
        for (size_t i = 0; i + lag < n; i += 3, ++count) {
            ma += a[i * 2];
            mb += b[(i + lag) * 2];
        }
        ma /= double(count);
        mb /= double(count);
        for (size_t i = 0; i + lag < n; i += 3) {
            // Taking off the means removes a constant offset, and the division by both energies
            // below makes the result independent of loudness.
            double x = a[i * 2] - ma, y = b[(i + lag) * 2] - mb;
            sab += x * y;
            saa += x * x;
            sbb += y * y;
        }
        if (saa > 0 && sbb > 0)
            best = std::max(best, sab / std::sqrt(saa * sbb));
    }
    return best;
}

// Runs the real libraries against a timeline of 100 PAL frames. A scripted user answers the
// library's dialog, the registry sends the written file to a recorder, and the file is decoded
// again for comparison.
class ExportFiles : public ExportTimelineTest {
protected:
    void SetUp() override
    {
        // Static, because a QApplication refers to argc and argv for as long as it lives.
        static int argc = 1;
        static char name[] = "editor_exportfile_tests";
        static char* argv[] = {name, nullptr};
        // The platform has to be chosen before Qt starts. Offscreen needs no display; a choice
        // already in the environment is kept.
        if (!std::getenv("QT_QPA_PLATFORM"))
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        winqt::Start(argc, argv);
        MltAviTest::SetUp();
        // The shell opens exported files with the recorder.
        for (const char* ext : {".asf", ".mov", ".mpg"})
            ::RegSetValueA(HKEY_CLASSES_ROOT, ext, REG_SZ, "exportfile", 10);
        // The extensions above name the class "exportfile", and this is that class's open command,
        // which RunExportPlugin reaches through ShellExecute. The quotes keep a path with spaces
        // in one argument.
        const char* command = "open_recorder.exe \"%1\"";
        ::RegSetValueA(HKEY_CLASSES_ROOT, "exportfile\\shell\\open\\command", REG_SZ, command,
                       static_cast<DWORD>(std::strlen(command)));
        // Two clips of 50 frames: 100 frames.
        MakeTimeline(2, 50);
        // An ASSERT that fails inside MakeTimeline leaves only that function, so the frame count
        // is checked here as well.
        ASSERT_EQ(engine.GetFrameCount(), 100);
    }
    void TearDown() override
    {
        ExportTimelineTest::TearDown();
        // Events still queued are handled here, before the next test begins.
        QApplication::processEvents();
    }
    // The expected marks come from the DV frame the engine composes, the same source the export
    // decodes, so the losses of the DV coding are on both sides of the comparison. A pair of -1
    // means the frame could not be composed.
    std::pair<int, int> ComposedMarks(LONG frame)
    {
        std::vector<BYTE> dv(144000);
        if (!engine.ComposeFrame(frame, dv.data()))
            return {-1, -1};
        return ReadMarks(dv.data());
    }
    // Waits until the shell's recorder noted a document (ten seconds at most).
    std::string OpenedDocument()
    {
        const std::string log = root.path() + "/shell-open.log";
        std::string text;
        // The recorder's line is whole once it ends in a line break.
        for (int i = 0; i < 1000 && (text = ReadText(log)).find('\n') == std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        // Empty when the time ran out, which no expected file name equals.
        return text;
    }
    // The library's dialog, answered with OK as it came (or with another rate first).
    std::vector<win32test::Step> PressOk(const char* caption, int rateIndex = -1)
    {
        // The step runs only after this function has returned, so the index has to be captured by
        // value. The default of -1 leaves the dialog's rate alone.
        return {{caption, [rateIndex](HWND dialog) {
                     if (rateIndex >= 0)
                         ::SendMessageA(::GetDlgItem(dialog, 102), CB_SETCURSEL, rateIndex, 0);
                     win32test::Click(dialog, IDOK);
                 }}};
    }

};

// Both libraries export the same timeline. Pictures are compared by their marks within a tolerance
// because the video coding is lossy, the PCM audio by exact equality.
TEST_F(ExportFiles, AsfAndQuickTimeHoldEveryFrameAndTheTimelinesSamples)
{
    // A transition of six frames between the two clips.
    ASSERT_EQ(engine.AddTransition(0, -1, 6, nullptr), 0);
    // Read after the transition is in place, since everything below is measured against the
    // timeline as it is exported.
    const int frames = engine.GetFrameCount();
    const std::vector<int16_t> want = TimelineAudio();
    // A PAL frame lasts 48000 / 25 = 1920 pairs, with two values to a pair.
    ASSERT_EQ(want.size(), size_t(frames) * 1920 * 2);
    const struct {
        const char* library;
        const char* caption;
        const char* file;
        bool wide;
    } cases[] = {
        {"expasf.dll", "ASF Export", "C:\\clips\\Untitled.asf", false},
        {"expqt.dll", "QuickTime Export", "C:\\clips\\Untitled.mov", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.library);
        // Both logs go before each case: OpenedDocument returns at the first whole line it finds,
        // so the ASF file's entry would be taken for the QuickTime one.
        std::filesystem::remove(root.path() + "/shell-open.log");
        std::filesystem::remove(root.path() + "/exporters.log");
        source.bWide = c.wide;
        // The script has to stand ready before the export starts, because the call below returns
        // only after the dialog has been answered.
        win32test::ScriptedUser user(PressOk(c.caption));
        ASSERT_TRUE(RunExportPlugin(source, c.library));
        EXPECT_TRUE(user.finished());
        EXPECT_EQ(OpenedDocument(), c.file);
        // BoardHeld sets the busy word and clears the callback window while the library runs.
        // These two lines check that its destructor put both back.
        EXPECT_FALSE(sharedstate::IsBusy(sharedstate::Block(enginetest::CommonMemory())));
        EXPECT_EQ(g_callbackWindow, kMainWindow);
        const std::string log = ReadText(root.path() + "/exporters.log");
        // The log names a library without its extension: "expasf.dll" is looked up as "expasf".
        const std::string name = std::string(c.library).substr(0, std::string(c.library).find('.'));
        const auto encode = LogLines(log, name + " encode");
        ASSERT_EQ(encode.size(), 1u) << log;
        EXPECT_NE(encode[0].find("frames=" + std::to_string(frames) + " rate=48000 total=" + std::to_string(frames * 1920)),
                  std::string::npos)
            << encode[0];

        const Decoded d = Decode(root.onDriveC(c.file));
        EXPECT_EQ(d.width, 720);
        EXPECT_EQ(d.height, 576);
        // An ASSERT, because the loop below indexes the pictures by frame number.
        ASSERT_EQ(d.luma.size(), size_t(frames));
        // 4:3 or 16:9 on screen.
        const double aspect = double(d.sar.num) / d.sar.den * 720.0 / 576.0;
        // The picture alone is 720 / 576 = 1.25 wide, so 4:3 needs a pixel aspect of 16/15 and
        // 16:9 needs 64/45.
        EXPECT_NEAR(aspect, c.wide ? 16.0 / 9.0 : 4.0 / 3.0, 0.01);
        // The first and last frames, the stretch around the join of the two clips at 44 to 50, and
        // one frame well inside the second clip.
        for (LONG k : std::vector<LONG>{0, 1, 44, 46, 48, 50, 77, frames - 1}) {
            SCOPED_TRACE(k);
            auto want = ComposedMarks(k);
            // The composed marks are in video range, so they are stretched to 0..255 for a
            // full-range file: 16 becomes 0, 235 becomes 255 and 60 becomes 44 * 255 / 219 = 51.
            if (d.fullRange)
                want = {(want.first - 16) * 255 / 219, (want.second - 16) * 255 / 219};
            const auto got = AverageMarks([&](int x, int y) { return int(d.luma[size_t(k)][size_t(y) * 720 + x]); });
            EXPECT_NEAR(got.first, want.first, 4);
            EXPECT_NEAR(got.second, want.second, 4);
        }
        EXPECT_EQ(d.rate, 48000);
        // The loop's own "want" is out of scope here; this is the timeline's audio taken before
        // the export.
        ASSERT_EQ(d.pairs.size(), want.size());
        EXPECT_TRUE(d.pairs == want);
    }
}

TEST_F(ExportFiles, MpegProgramStreamFollowsTheTimeline)
{
    const std::vector<int16_t> want = TimelineAudio();
    // The output takes the project's path without its extension, hence show.mpg below; the tests
    // that leave the path empty get "Untitled" in the current folder.
    source.strProjectPath = "C:\\clips\\show.tsm";
    win32test::ScriptedUser user(PressOk("MPEG Encoder"));
    // The call returns nothing, so the log and the decoded file have to show that it worked.
    RunMpegEncoderPlugin(source, "qmwmenc.dll");
    EXPECT_TRUE(user.finished());
    const std::string log = ReadText(root.path() + "/exporters.log");
    const auto encode = LogLines(log, "qmwmenc encode");
    ASSERT_EQ(encode.size(), 1u) << log;
    EXPECT_NE(encode[0].find("frames=100 rate=48000 total=192000 width=720"), std::string::npos) << encode[0];
    const Decoded d = Decode(root.onDriveC("C:\\clips\\show.mpg"));
    EXPECT_EQ(d.width, 720);
    EXPECT_EQ(d.height, 576);
    ASSERT_EQ(d.luma.size(), 100u);
    for (LONG k : {0L, 50L, 99L}) {
        SCOPED_TRACE(k);
        const auto want = ComposedMarks(k);
        const auto got = AverageMarks([&](int x, int y) { return int(d.luma[size_t(k)][size_t(y) * 720 + x]); });
        EXPECT_NEAR(got.first, want.first, 6);
        EXPECT_NEAR(got.second, want.second, 6);
    }
    // The audio lasts the total within one frame and follows the source.
    EXPECT_EQ(d.rate, 48000);
    // The tolerance is one PAL frame of 1920 pairs plus one MPEG audio frame of 1152, so 188928 to
    // 195072 pairs pass.
    EXPECT_NEAR(double(d.pairs.size() / 2), 192000.0, 1920.0 + 1152.0);
    // MPEG audio is lossy and comes out delayed, so equality is not asked for. Up to 2000 pairs of
    // delay, about 42 ms, are searched.
    EXPECT_GT(BestCorrelation(want, d.pairs, 2000), 0.9);
}

// 16:9 editing: the encoder's pictures at 1024 wide, shown at 16:9.
TEST_F(ExportFiles, MpegOfAWideTimelineIs1024Wide)
{
    source.bWide = TRUE;
    win32test::ScriptedUser user(PressOk("MPEG Encoder"));
    RunMpegEncoderPlugin(source, "qmwmenc.dll");
    const Decoded d = Decode(root.onDriveC("C:\\clips\\Untitled.mpg"));
    EXPECT_EQ(d.width, 1024);
    EXPECT_EQ(d.height, 576);
    EXPECT_EQ(d.luma.size(), 100u);
    // 1024 / 576 is 16:9 already, so the file has to declare square pixels.
    const double aspect = double(d.sar.num) / d.sar.den * 1024.0 / 576.0;
    EXPECT_NEAR(aspect, 16.0 / 9.0, 0.01);
}

// With the 12-bit 32 kHz code the record carries 32000 Hz, the encoding runs with the 16-bit
// code and the program's code is back afterwards.
TEST_F(ExportFiles, ThirtyTwoKilohertzRunsAsItsSixteenBitCode)
{
    CAVIThread::SetAudioRateCode(32012);
    win32test::ScriptedUser user(PressOk("ASF Export"));
    ASSERT_TRUE(RunExportPlugin(source, "expasf.dll"));
    // EncodingSetup switches to 32016 for the encoding call, and its destructor puts back the code
    // it found.
    EXPECT_EQ(CAVIThread::GetAudioRateCode(), 32012);
    const std::string log = ReadText(root.path() + "/exporters.log");
    const auto open = LogLines(log, "expasf open");
    ASSERT_EQ(open.size(), 1u);
    // 32000 / 25 = 1280 pairs a frame, so 100 frames make 128000.
    EXPECT_NE(open[0].find("rate=32000 total=128000"), std::string::npos) << open[0];
    const Decoded d = Decode(root.onDriveC("C:\\clips\\Untitled.asf"));
    EXPECT_EQ(d.rate, 32000);
    EXPECT_EQ(d.pairs.size(), size_t(128000) * 2);
}

// NTSC: 480 lines at 30000/1001 frames a second, the locked 48 kHz audio of the standard.
TEST_F(ExportFiles, NtscAsfHoldsEveryFrameAndTheTimelinesSamples)
{
    enginetest::SetBoardAdjustments(0, 0);
    // A separate engine, because the fixture's own already holds the PAL clips.
    CMltAvi ntsc;
    std::vector<std::vector<BYTE>> pictures;
    {
        ResetDvAudioData();
        ReadDvAudioAdjustments();
        CDvAudio packer;
        const BITMAPINFOHEADER header = avitest::Yuy2Header(480);
        avitest::AviSpec spec;
        spec.pal = false;
        spec.height = 480;
        std::vector<uint8_t> picture(size_t(1440) * 480);
        std::vector<int16_t> pairs(4000 * 2);
        // The running position of the audio in pairs. It carries over from frame to frame so that
        // the signal goes on without a jump although the frames differ in length.
        int64_t at = 0;
        for (int i = 0; i < 60; ++i) {
            for (int y = 0; y < 480; ++y)
                for (int x = 0; x < 720; ++x) {
                    // The left half stays at 60 while the right half brightens by 3 a frame: 30 in
                    // frame 0, 123 in frame 31 and 207 in frame 59, all within video range.
                    picture[(size_t(y) * 720 + x) * 2] = static_cast<uint8_t>(x < 360 ? 60 : 30 + 3 * i);
                    picture[(size_t(y) * 720 + x) * 2 + 1] = 128;
                }
            Bytes frame(120000);
            ASSERT_TRUE(SoftCodecEncodeDV(&header, picture.data(), frame.data()));
            // At 30000/1001 frames a second a frame lasts 1601.6 pairs on average, so the packer
            // is asked for the whole number that each frame takes.
            const int n = packer.SamplesPerFrame(i, 48000);
            for (int j = 0; j < n; ++j) {
                pairs[size_t(j) * 2] = Sample(0, at + j);
                // The right channel mirrors the left, so swapped or doubled channels would not
                // compare equal.
                pairs[size_t(j) * 2 + 1] = static_cast<int16_t>(-pairs[size_t(j) * 2]);
            }
            at += n;
            // The audio goes into the DV frame after the picture has been encoded into it, and the
            // finished frame then becomes a chunk of the file.
            packer.EncodeDvAudio(i, frame.data(), pairs.data(), n, 48000);
            spec.chunks.push_back({"00dc", frame});
        }
        avitest::SaveFile(root.onDriveC("C:\\clips\\ntsc.avi"), avitest::BuildAvi(spec));
    }
    ASSERT_TRUE(ntsc.AddClip("C:\\clips\\ntsc.avi", 0, 59, FALSE));
    ASSERT_EQ(ntsc.GetFrameCount(), 60);
    // Mode 2 is what EncodingSetup gives the engine during an export, so the expected audio is
    // fetched under the same setting.
    ntsc.PrepareOutput(2);
    std::vector<int16_t> want, pairs(4000 * 2);
    for (LONG f = 0; f < 60; ++f) {
        int n = ntsc.GetAudioAtFrame(f, reinterpret_cast<BYTE*>(pairs.data()));
        want.insert(want.end(), pairs.begin(), pairs.begin() + size_t(n) * 2);
    }
    ntsc.PrepareOutput(0);
    // AudioBytesAtFrame counts bytes and the vector holds 16-bit values, hence the division by 2.
    ASSERT_EQ(want.size(), size_t(ntsc.AudioBytesAtFrame(60, 48000) / 2));

    // MakeTimeline pointed the source at the PAL engine; engine and standard have to change
    // together, as the line count and the buffer sizes follow bPal.
    source.pEngine = &ntsc;
    source.bPal = FALSE;
    win32test::ScriptedUser user(PressOk("ASF Export"));
    ASSERT_TRUE(RunExportPlugin(source, "expasf.dll"));
    const Decoded d = Decode(root.onDriveC("C:\\clips\\Untitled.asf"));
    EXPECT_EQ(d.width, 720);
    EXPECT_EQ(d.height, 480);
    ASSERT_EQ(d.luma.size(), 60u);
    // 720 / 480 = 1.5, so 4:3 needs a pixel aspect of 8/9.
    EXPECT_NEAR(double(d.sar.num) / d.sar.den * 720.0 / 480.0, 4.0 / 3.0, 0.01);
    for (int k : {0, 31, 59}) {
        SCOPED_TRACE(k);
        const auto got = AverageMarks([&](int x, int y) { return int(d.luma[size_t(k)][size_t(y) * 720 + x]); });
        // The expected values are those drawn above, since ComposedMarks asks the fixture's PAL
        // engine.
        EXPECT_NEAR(got.first, 60, 4);
        EXPECT_NEAR(got.second, 30 + 3 * k, 4);
    }
    ASSERT_EQ(d.pairs.size(), want.size());
    EXPECT_TRUE(d.pairs == want);
    // TearDown resets only the fixture's engine, so this one is set to state 0 here.
    ntsc.SetState(0);
    enginetest::SetBoardAdjustments(1, 0);
}

}  // namespace
