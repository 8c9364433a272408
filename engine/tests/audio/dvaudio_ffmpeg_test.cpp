// DV frame audio against FFmpeg in both directions: frames the engine packs must demux to their
// samples, frames FFmpeg's muxer makes must decode to what FFmpeg extracts; and the burnt-in
// digits and the 16:9 mark as FFmpeg's decoder and prober see them.
#include "DvAudio.h"

#include "dvaudio_stub.h"
#include "dvoracle.h"

#include <softcodec/dvframe.h>
#include "testroot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace {

using dvaudiotest::Bytes;
namespace dv = softcodec::dv;

using dvaudiotest::UseBoard;

// Tone on the left (1 kHz) and 440 Hz on the right, with a ramp over the whole range and both
// full-scale values mixed in.
int16_t TestSample(int64_t n, int channel)
{
    // The pattern repeats after 4000 samples, which is longer than a frame, so successive frames
    // get different parts of it.
    const int64_t k = n % 4000;
    if (k < 300)
        return int16_t(-32768 + ((k * 219 + channel * 77) % 65536));  // ramp
    // The channels take opposite extremes at the same moment: at k = 300 the left gets -32768 and
    // the right 32767. Swapped channels would therefore show up here too.
    if (k < 310)
        return (k + channel) % 2 ? int16_t(32767) : int16_t(-32768);
    const double f = channel ? 440.0 : 1000.0;
    // The divisor stays 48000 at the other rates, so the pitch is nominal there. That does no
    // harm, as samples are compared by value.
    return int16_t(32000 * std::sin(double(n) * 2 * M_PI * f / 48000));
}

// twelve goes with 32 kHz only. mode matters when trackPitch is not 0, since it then picks the
// model that spreads samples over unlocked frames.
struct EncodeCase
{
    bool pal;
    int rate;
    bool twelve;
    DWORD trackPitch;  // 0 locked
    DWORD mode;
};

std::string Name(const EncodeCase& c)
{
    return std::string(c.pal ? "PAL " : "NTSC ") + std::to_string(c.rate) + (c.twelve ? " 12-bit" : "") +
           (c.trackPitch ? " unlocked mode " + std::to_string(c.mode) : "");
}

// Packs 31 frames into one stream, lets FFmpeg demux the whole of it, then compares packet sizes
// and samples. The sample counter n runs on across frames, so a lost, repeated or misplaced sample
// shifts what follows and fails the comparison.
TEST(EngineToFfmpeg, PackedFramesDemuxToTheirSamples)
{
    const EncodeCase cases[] = {
        {true, 48000, false, 0, 0},  {true, 44100, false, 0, 0},  {true, 32000, false, 0, 0},
        {true, 32000, true, 0, 0},   {false, 48000, false, 0, 0}, {false, 44100, false, 0, 0},
        {false, 32000, false, 0, 0}, {false, 32000, true, 0, 0},  {false, 48000, false, 64, 0},
        {false, 48000, false, 64, 1}, {false, 48000, false, 64, 2}, {false, 44100, false, 64, 0},
        {false, 32000, false, 64, 1}, {false, 32000, true, 64, 2},
    };
    for (const EncodeCase& c : cases) {
        SCOPED_TRACE(Name(c));
        UseBoard(c.pal, c.trackPitch, c.mode);
        // 32 kHz exists in two widths, so the plain rate is not enough: 32012 selects 12-bit and
        // 32016 selects 16-bit. This must be set before packing.
        SetAudioRateCode(c.rate == 32000 ? (c.twelve ? 32012 : 32016) : c.rate);
        CDvAudio job;
        const Bytes blank = dvaudiotest::BlankFrame(c.pal);
        Bytes stream;
        std::vector<int16_t> sent, sent2;
        std::vector<int> counts;
        // One frame more than the 30-frame cycle of locked NTSC audio at 48 kHz, so the wrap to a
        // new cycle is covered.
        const int frames = 31;
        int64_t n = 0;
        for (int f = 0; f < frames; ++f) {
            const int count = job.SamplesPerFrame(f, c.rate);
            std::vector<int16_t> pairs(size_t(count) * 2);
            for (int i = 0; i < count; ++i, ++n) {
                pairs[2 * size_t(i)] = TestSample(n, 0);
                pairs[2 * size_t(i) + 1] = TestSample(n, 1);
                if (c.twelve) {
                    // The second stereo pair reaches the encoder through the shared decode2
                    // buffer, not through an argument, and is used up by one call. It has to be
                    // filled again before each frame. The offsets and swapped channels keep it
                    // different from the first pair.
                    DvAudioData().decode2[2 * i] = TestSample(n + 1000, 1);
                    DvAudioData().decode2[2 * i + 1] = TestSample(n + 2000, 0);
                    sent2.push_back(DvAudioData().decode2[2 * i]);
                    sent2.push_back(DvAudioData().decode2[2 * i + 1]);
                }
            }
            Bytes frame = blank;
            // The result is in bytes: two channels of 16 bits make 4 bytes a pair, even when the
            // frame stores 12-bit codes.
            ASSERT_EQ(job.EncodeDvAudio(f, frame.data(), pairs.data(), count, c.rate), count * 4);
            sent.insert(sent.end(), pairs.begin(), pairs.end());
            counts.push_back(count);
            stream.insert(stream.end(), frame.begin(), frame.end());
        }
        const std::vector<dvaudiotest::DemuxedStream> got = dvaudiotest::DemuxDvAudio(stream);
        // FFmpeg reports the second pair of a 12-bit recording as a stream of its own.
        ASSERT_EQ(got.size(), c.twelve ? 2u : 1u);
        ASSERT_EQ(got[0].rate, c.rate);
        EXPECT_EQ(got[0].packetPairs, counts);
        for (size_t k = 0; k < got.size(); ++k) {
            const std::vector<int16_t>& in = k ? sent2 : sent;
            ASSERT_EQ(got[k].samples.size(), in.size());
            for (size_t i = 0; i < in.size(); ++i) {
                if (!c.twelve) {
                    // -32768 is the error sample inside frames; the engine gives -32767.
                    ASSERT_EQ(got[k].samples[i], in[i] == -32768 ? -32767 : in[i]) << "sample " << i;
                    continue;
                }
                // The 12-bit code loses low bits, so the expected value is the input sent through
                // the engine's own code and back. 601, for example, comes out as 600. The distance
                // check below keeps this from passing on a code that is wrong in both directions.
                const int16_t mirrored = CDvAudio::ExpandSample12(CDvAudio::CompressSample12(in[i]));
                ASSERT_EQ(got[k].samples[i], mirrored) << "stream " << k << " sample " << i << " in " << in[i];
                // One step of the top segment; the loudest negatives are held one code short of
                // the error code.
                ASSERT_LE(std::abs(int(got[k].samples[i]) - int(in[i])), in[i] < -32704 ? 127 : 63);
            }
        }
    }
}

struct MuxCase
{
    bool pal;
    int rate;
};

class FfmpegToEngine : public win32test::MachineRootTest
{};

// FFmpeg makes a second of tone and also extracts the reference samples. Each frame is then
// decoded by the engine and compared with its own slice of that reference.
TEST_F(FfmpegToEngine, MuxedFramesDecodeToWhatFfmpegExtracts)
{
    for (const MuxCase& c : {MuxCase{true, 48000}, MuxCase{true, 44100}, MuxCase{true, 32000}, MuxCase{false, 48000}}) {
        SCOPED_TRACE(::testing::Message() << (c.pal ? "PAL " : "NTSC ") << c.rate);
        UseBoard(c.pal);
        const Bytes stream = dvaudiotest::FfmpegMakeDv(
            root.path(), c.pal, "sine=frequency=1000:sample_rate=" + std::to_string(c.rate), 1.0);
        // A DIF sequence is 12000 bytes; a PAL frame has 12 of them and an NTSC frame 10.
        const size_t frameBytes = c.pal ? 144000 : 120000;
        // Guards against a short or empty mux, with which the loop below would check little or
        // nothing. It also makes sure that the first five packet counts read at the end exist.
        ASSERT_GE(stream.size(), frameBytes * 20);
        const std::vector<dvaudiotest::DemuxedStream> want = dvaudiotest::DemuxDvAudio(stream);
        ASSERT_EQ(want.size(), 1u);
        ASSERT_EQ(want[0].rate, c.rate);
        // One job decodes the whole stream, so the rate and aspect it keeps between frames are
        // tested as well.
        CDvAudio job;
        size_t at = 0;
        const size_t frames = stream.size() / frameBytes;
        ASSERT_EQ(want[0].packetPairs.size(), frames);
        for (size_t f = 0; f < frames; ++f) {
            const int bytes = job.DecodeDvAudio(stream.data() + f * frameBytes, TRUE);
            ASSERT_EQ(bytes, want[0].packetPairs[f] * 4) << "frame " << f;
            ASSERT_EQ(bytes / 4, job.SamplesPerFrame(int(f), c.rate)) << "frame " << f;
            ASSERT_EQ(std::memcmp(DvAudioData().decode, want[0].samples.data() + at, size_t(bytes)), 0) << "frame " << f;
            // at counts 16-bit values, not bytes or pairs: a PAL frame of 7680 bytes at 48 kHz
            // moves it on by 3840.
            at += size_t(bytes) / 2;
        }
        EXPECT_EQ(job.m_nEffectiveRate, c.rate);
        EXPECT_EQ(job.m_nWide, 0);
        if (!c.pal) {
            // Its frames say unlocked, yet count as locked audio does.
            EXPECT_EQ(stream[dv::AudioPackOffset(0, 3) + 1] & 0x80, 0x80);
            EXPECT_EQ((std::vector<int>(want[0].packetPairs.begin(), want[0].packetPairs.begin() + 5)),
                      (std::vector<int>{1600, 1602, 1602, 1602, 1602}));
        }
    }
}

class FrameMarks : public win32test::MachineRootTest
{};

// Decodes the frame with FFmpeg before and after drawing and sorts the picture into 8x8 cells. A
// cell under a glyph must be bright and flat, and any other cell must be identical to before.
TEST_F(FrameMarks, DigitsShowAsFlatBrightBlocksOnlyInTheirCells)
{
    for (bool pal : {true, false}) {
        SCOPED_TRACE(pal ? "PAL" : "NTSC");
        UseBoard(pal);
        const Bytes plain = dvaudiotest::BlankFrame(pal, 60);
        Bytes marked = plain;
        // Digits, colon, full stop and minus over the whole width, and one row near the bottom.
        CDvAudio::DrawDvText(2, 2, "12:34", marked.data());
        // Positions are in 8x8 cells, not pixels. The last text starts at column 40 and takes 7 *
        // 6 = 42 columns, ending within the 90; its seven rows end at row 70 of 72 in PAL and 58
        // of 60 in NTSC, counted from 0.
        CDvAudio::DrawDvText(0, 20, "56789-0.", marked.data());
        CDvAudio::DrawDvText(40, pal ? 64 : 52, "0123456", marked.data());
        const dvaudiotest::Luma before = dvaudiotest::DecodeLuma(plain), after = dvaudiotest::DecodeLuma(marked);
        ASSERT_EQ(after.width, 720);

        // Which 8x8 cells the glyphs cover, from the font drawn here once more.
        const int rows = pal ? 72 : 60;
        std::vector<bool> lit(size_t(90 * rows), false);
        struct Text
        {
            int x, y;
            const char* text;
        };
        // Each entry gives the advance in cells and seven rows, with the top bit as the leftmost
        // column. 0x20 lights column 2 and 0xF8 the five columns 0 to 4, which leaves one free
        // column within an advance of 6.
        static const std::map<char, std::pair<int, std::array<int, 7>>> font = {
            {'0', {6, {0x70, 0x88, 0x88, 0x88, 0x88, 0x88, 0x70}}}, {'1', {6, {0x20, 0x60, 0x20, 0x20, 0x20, 0x20, 0x70}}},
            {'2', {6, {0x70, 0x88, 0x08, 0x10, 0x20, 0x40, 0xF8}}}, {'3', {6, {0xF8, 0x10, 0x20, 0x10, 0x08, 0x88, 0x70}}},
            {'4', {6, {0x10, 0x30, 0x50, 0x90, 0xF8, 0x10, 0x10}}}, {'5', {6, {0xF8, 0x80, 0xF0, 0x08, 0x08, 0x88, 0x70}}},
            {'6', {6, {0x30, 0x40, 0x80, 0xF0, 0x88, 0x88, 0x70}}}, {'7', {6, {0xF8, 0x08, 0x10, 0x20, 0x40, 0x40, 0x40}}},
            {'8', {6, {0x70, 0x88, 0x88, 0x70, 0x88, 0x88, 0x70}}}, {'9', {6, {0x70, 0x88, 0x88, 0x78, 0x08, 0x10, 0x60}}},
            {':', {4, {0, 0, 0x40, 0, 0, 0x40, 0}}},                {'.', {4, {0, 0, 0, 0, 0, 0, 0x40}}},
            {'-', {6, {0, 0, 0, 0xF8, 0, 0, 0}}},
        };
        for (const Text& t : {Text{2, 2, "12:34"}, Text{0, 20, "56789-0."}, Text{40, pal ? 64 : 52, "0123456"}}) {
            int x = t.x;
            for (const char* c = t.text; *c; ++c) {
                // at() throws for a character missing from the table, so a text with a new
                // character needs a new entry here.
                const auto& [width, glyph] = font.at(*c);
                for (int r = 0; r < 7; ++r)
                    for (int col = 0; col < 8; ++col)
                        if (glyph[size_t(r)] & (0x80 >> col))
                            lit[size_t((t.y + r) * 90 + x + col)] = true;
                x += width;
            }
        }
        int litCells = 0;
        for (int cy = 0; cy < rows; ++cy)
            for (int cx = 0; cx < 90; ++cx) {
                // lo and hi measure how bright and how flat the cell is; same counts the pixels
                // that drawing left alone, 64 being the whole cell.
                int lo = 255, hi = 0, same = 0;
                for (int yy = 0; yy < 8; ++yy)
                    for (int xx = 0; xx < 8; ++xx) {
                        const int v = after.At(cx * 8 + xx, cy * 8 + yy);
                        lo = std::min(lo, v);
                        hi = std::max(hi, v);
                        same += v == before.At(cx * 8 + xx, cy * 8 + yy);
                    }
                if (lit[size_t(cy * 90 + cx)]) {
                    ++litCells;
                    ASSERT_GE(lo, 200) << "cell " << cx << "," << cy;
                    ASSERT_LE(hi - lo, 2) << "cell " << cx << "," << cy;
                } else {
                    ASSERT_EQ(same, 64) << "cell " << cx << "," << cy;
                }
            }
        // Without this, a broken cell map together with a DrawDvText that draws nothing would pass
        // the loop above.
        EXPECT_GT(litCells, 100);

        // Only luminance DC bytes changed: the audio and chroma stay.
        const int sequences = pal ? 12 : 10;
        for (size_t i = 0; i < marked.size(); ++i) {
            if (marked[i] == plain[i])
                continue;
            // Positions repeat with each 12000-byte sequence. Its first 480 bytes are six 80-byte
            // blocks of header, subcode and VAUX, none of which may change.
            const size_t inSequence = i % 12000;
            ASSERT_GE(inSequence, 480u) << i;
            const size_t block = inSequence / 80, inBlock = inSequence % 80;
            // After those six blocks, one audio block leads each group of 15 video blocks. Byte
            // 1760 is in block 22, and 22 % 16 = 6 makes it audio.
            ASSERT_NE(block % 16, 6u) << "audio block changed at " << i;
            // The four luminance blocks start at bytes 4, 18, 32 and 46 of a video block. The DC
            // value has 9 bits, so it takes the first byte and part of the second. The chroma
            // blocks start at 60 and 70.
            ASSERT_TRUE(inBlock == 4 || inBlock == 5 || inBlock == 18 || inBlock == 19 || inBlock == 32 ||
                        inBlock == 33 || inBlock == 46 || inBlock == 47)
                << "byte " << inBlock << " of a video block";
        }
        (void)sequences;

        if (pal) {
            // A picture to look at.
            const std::string pgm = root.path() + "/marked.pgm";
            std::ofstream f(pgm, std::ios::binary);
            // A P5 header is text, followed by raw grey bytes, one a pixel, which is why the file
            // is opened as binary.
            f << "P5\n" << after.width << " " << after.height << "\n255\n";
            f.write(reinterpret_cast<const char*>(after.y.data()), std::streamsize(after.y.size()));
            if (const char* keep = std::getenv("DVAUDIO_KEEP_PICTURE"))
                std::system(("cp " + pgm + " " + keep).c_str());
        }
    }
}

TEST_F(FrameMarks, WideFramesProbeAsSixteenByNine)
{
    for (bool pal : {true, false}) {
        UseBoard(pal);
        Bytes frames;
        Bytes frame = dvaudiotest::BlankFrame(pal);
        frames.insert(frames.end(), frame.begin(), frame.end());
        EXPECT_EQ(dvaudiotest::ProbeAspect(root.path(), frames), "4:3");
        CDvAudio::SetDvFrameWide(frame.data());
        // The unmarked frame has to go, or the stream would still begin with a 4:3 frame.
        frames.clear();
        for (int i = 0; i < 3; ++i)
            frames.insert(frames.end(), frame.begin(), frame.end());
        EXPECT_EQ(dvaudiotest::ProbeAspect(root.path(), frames), "16:9") << (pal ? "PAL" : "NTSC");
    }
}

}  // namespace
