// The board's audio: its DV audio coder against FFmpeg's, the sample counts of locked audio,
// the sample-rate converter's serial control, the digital input's channel status, the timed
// mute and the peak levels.
#include "dvtest.h"

#include <dvworld/dvaudio.h>
#include <dvworld/tape.h>

#include <random>

using namespace dvtest;
using namespace boardsim;
using namespace dvworld;

namespace {

struct TapeCase
{
    // gtest makes this the last part of the test's name, so it must be unique in the list and hold
    // only letters, digits and underscores.
    const char* name;
    Standard standard;
    int rate;
};

class TapeAudio : public ::testing::TestWithParam<TapeCase>
{
};

// The tapes' audio is packed by FFmpeg's muxer; the board's unpacking gives the tone back exactly.
TEST_P(TapeAudio, BoardUnpacksTheMuxersPackingSampleForSample)
{
    const TapeCase& c = GetParam();
    auto tape = MakeGeneratedTape({c.standard, c.rate, {}, false, 40});
    std::vector<uint8_t> frame(FrameBytes(c.standard));
    // Counts samples over the whole tape and is not reset per frame. The tone has to run on across
    // frame borders, so one sample lost or doubled in a frame makes every later comparison slip.
    int64_t index = 0;
    for (int64_t n = 0; n < 30; ++n) {
        ASSERT_TRUE(tape->ReadControl(n, frame.data()));
        const std::optional<FrameAudio> audio = UnpackAudio(frame.data(), c.standard);
        ASSERT_TRUE(audio);
        ASSERT_EQ(audio->samples, SamplesInFrame(c.standard, c.rate, n)) << n;
        EXPECT_EQ(audio->format, (AudioFormat{c.rate, false}));
        for (int i = 0; i < audio->samples; ++i, ++index) {
            ASSERT_EQ(audio->pair1[size_t(2 * i)], ToneSample(0, index, c.rate)) << n << " " << i;
            ASSERT_EQ(audio->pair1[size_t(2 * i + 1)], ToneSample(1, index, c.rate)) << n << " " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Tapes, TapeAudio,
                         ::testing::Values(TapeCase{"Pal48k", Standard::Pal, 48000}, TapeCase{"Pal32k", Standard::Pal, 32000},
                                           TapeCase{"Ntsc48k", Standard::Ntsc, 48000}),
                         [](const auto& info) { return std::string(info.param.name); });

// The other way round: FFmpeg's demuxer reads the board's packing, frame counts and samples.
TEST(BoardPacking, FfmpegReadsEverySampleOfEveryFrame)
{
    for (Standard standard : {Standard::Pal, Standard::Ntsc}) {
        SCOPED_TRACE(standard == Standard::Pal ? "PAL" : "NTSC");
        // The fixed seed gives the same samples on each run, so a failure can be repeated.
        std::mt19937 random(7);
        std::vector<int16_t> all;
        std::vector<uint8_t> stream;
        std::vector<uint8_t> frame(FrameBytes(standard));
        Yuy2Picture black(standard);
        DrawBlack(black);
        for (int64_t n = 0; n < 10; ++n) {
            ASSERT_TRUE(EncodePicture(black, frame.data()));
            const int samples = SamplesInFrame(standard, 48000, n);
            std::vector<int16_t> pairs(size_t(samples) * 2);
            // Any sample but 0x8000, which marks an error sample.
            for (int16_t& s : pairs)
                s = int16_t(int(random() % 65535) - 32767);
            // The audio goes into the frame that was just encoded, and the copy into the stream
            // follows both steps, since the next round reuses the buffer.
            PackAudio(frame.data(), standard, {48000, false}, samples, pairs);
            all.insert(all.end(), pairs.begin(), pairs.end());
            stream.insert(stream.end(), frame.begin(), frame.end());
        }
        const DemuxedAudio audio = FfmpegDemuxAudio(stream);
        EXPECT_EQ(audio.rate, 48000);
        // Comparing the whole vectors checks the lengths too. For NTSC the ten frames hold 2 *
        // 1600 + 8 * 1602 = 16016 samples, or 32032 values for the two channels.
        EXPECT_EQ(audio.samples, all);
    }
}

TEST(TwelveBit, QuantisesAsTheNonlinearCodeDoes)
{
    struct Case
    {
        int16_t in;
        uint16_t code;
        int16_t out;
    };
    // Up to 511 the code is the sample; above that the steps double with each range. 601 halves to
    // 300, plus 256 gives 0x22C, which expands to (556 - 256) * 2 = 600, so the odd unit is lost.
    // A negative sample is inverted bit by bit, coded and inverted back: -513 becomes 512, then
    // 0x200, then 0xDFF.
    const Case cases[] = {
        {0, 0x000, 0},          {511, 0x1FF, 511},        {-512, 0xE00, -512},     {512, 0x200, 512},
        {600, 0x22C, 600},      {601, 0x22C, 600},        {1023, 0x2FF, 1022},     {1024, 0x300, 1024},
        {32767, 0x7FF, 32704},  {-513, 0xDFF, -513},      {-16385, 0x8FF, -16385},
        // Negative samples mirror the positive ones; the loudest keep to 0x801, short of the
        // error code.
        {-32640, 0x802, -32577}, {-32704, 0x801, -32641}, {-32767, 0x801, -32641},
        {int16_t(-32768), 0x801, -32641},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(CompressSample12(c.in), c.code);
        EXPECT_EQ(ExpandSample12(c.code), c.out);
    }
    // No sample in the table compresses to 0x800. It expands to the 16-bit error mark, so errors
    // stay distinct from loud audio.
    EXPECT_EQ(ExpandSample12(0x800), int16_t(-32768));
}

TEST(LockedAudio, FramesCarryTheirCyclesOfSamples)
{
    // At 48 kHz an NTSC group of five frames holds 1600 + 4 * 1602 = 8008 samples, and six groups
    // make the 48048 of the 30-frame cycle below.
    EXPECT_EQ(SamplesInFrame(Standard::Ntsc, 48000, 0), 1600);
    for (int n = 1; n < 5; ++n)
        EXPECT_EQ(SamplesInFrame(Standard::Ntsc, 48000, n), 1602);
    EXPECT_EQ(SamplesInFrame(Standard::Ntsc, 48000, 5), 1600);
    struct Cycle
    {
        Standard standard;
        int rate, frames;
        int64_t samples;
    };
    for (const Cycle& c : {Cycle{Standard::Ntsc, 48000, 30, 48048}, Cycle{Standard::Ntsc, 32000, 15, 16016},
                           Cycle{Standard::Ntsc, 44100, 25, 36788}, Cycle{Standard::Pal, 48000, 25, 48000},
                           Cycle{Standard::Pal, 32000, 25, 32000}, Cycle{Standard::Pal, 44100, 25, 44100}}) {
        int64_t sum = 0;
        // Three cycles in a row show that the pattern repeats without drift.
        for (int n = 0; n < 3 * c.frames; ++n) {
            // Compared before this frame's samples are added: the count excludes frame n itself
            // and is 0 for the first frame.
            EXPECT_EQ(SamplesBeforeFrame(c.standard, c.rate, n), sum);
            sum += SamplesInFrame(c.standard, c.rate, n);
        }
        EXPECT_EQ(sum, 3 * c.samples) << c.rate;
    }
}

class AudioPath : public WorldTest
{
protected:
    // The library's shift of a command through the sample-rate converter's lines in 0x100C.
    void ConverterCommand(uint16_t command)
    {
        // Bits 1 and 2 are driven here, so they are cleared from the kept word. Its higher bits go
        // out unchanged with each write.
        const uint16_t kept = uint16_t(Word(0xC0A8) & ~6u);
        // A failed ASSERT_TRUE returns from the lambda only, so the remaining writes of the
        // command are still tried.
        auto put = [&](uint16_t v) { ASSERT_TRUE(boardtest::DebiWriteIO(*board, 0x100C, v, 2)); };
        put(kept | 4);
        // Twelve bits, the highest first: bit 0 carries the data and bit 1 rises once for each,
        // while bit 2 stays low. For 0x800 the first bit is 1 and the other eleven are 0.
        for (int bit = 11; bit >= 0; --bit) {
            const uint16_t data = uint16_t((kept & ~3u) | ((command >> bit) & 1));
            put(data);
            put(data | 2);
        }
        // Bit 2 goes high, low and high again with bit 1 at rest, which closes the command and
        // leaves bit 2 high.
        put(uint16_t((kept & ~6u) | 4));
        put(uint16_t(kept & ~6u));
        put(uint16_t((kept & ~6u) | 4));
    }

    // The library's reading of the digital input's rate from the samples the program copied.
    int DigitalRate()
    {
        uint32_t bits = 0;
        // The first sample ends up in the highest bit. Bit 11 set in any of the 32 samples means
        // no rate can be read, even if the last eight are good.
        for (int i = 0; i < 32; ++i) {
            uint16_t sample;
            std::memcpy(&sample, boardtest::At(*board, 0xC2B2 + 2 * i), 2);
            if (sample & 0x800)
                return 0;
            bits = bits << 1 | ((sample >> 9) & 1);
        }
        // Only the last eight samples count for the rate. If their bits 9 read 0100 0000, c is
        // 0x40 and its upper half, 4, gives 48000. A value under 16 has an upper half of 0 and
        // gives 44100.
        const uint8_t c = uint8_t(bits);
        return c < 16 ? 44100 : c >> 4 == 4 ? 48000 : c >> 4 == 12 ? 32000 : 0;
    }

    bool Unmuted() { return BoardRegister(0x100A) & 0x2000; }
};

TEST_F(AudioPath, ConverterTakesTheCommandsShiftedIntoItAndNotTheProgramsIdleStream)
{
    Build("");
    Start(boardtest::IdleProgram(Target()), false);
    ConverterCommand(0x800);
    Frames(2);
    ConverterCommand(0x400);
    Frames(2);
    ConverterCommand(2064);
    // The whole list is compared, so a command picked up from the program's own writes during the
    // frames between would fail the test too. 2064 is 0x810.
    EXPECT_EQ(world->Side().State().converterCommands, (std::vector<uint16_t>{0x800, 0x400, 2064}));
}

TEST_F(AudioPath, ChannelStatusTellsTheDigitalSourcesRate)
{
    for (int rate : {48000, 44100, 32000, 0}) {
        SCOPED_TRACE(rate);
        Build("[Analog]\nDigitalRate=" + std::to_string(rate) + "\n");
        Start(boardtest::IdleProgram(Target()), false);
        Frames(2);
        EXPECT_EQ(DigitalRate(), rate);
    }
}

TEST_F(AudioPath, TimedMuteEndsWhenItsInterruptsRunOut)
{
    Build("");
    Start(boardtest::IdleProgram(Target()), false);
    Frames(1);
    // At once for 5 interrupts: the library mutes and sets the length.
    SetBoardRegister(0x100A, uint16_t(Word(0xC0A4) & ~0x2000u));
    // The count runs down by frames: still muted after 4, unmuted after 6, which leaves one frame
    // of margin on either side of 5.
    SetWord(0xC0B4, 5);
    Frames(4);
    EXPECT_FALSE(Unmuted());
    EXPECT_TRUE(world->Side().State().muted);
    Frames(2);
    EXPECT_TRUE(Unmuted());
    EXPECT_EQ(Word(0xC0B4), 0u);
    EXPECT_TRUE(Word(0xC0A4) & 0x2000) << "the kept copy, which the programs forward";
    // Delayed by 3 for 4.
    SetWord(0xC0B0, 3);
    // The test leaves 0x100A alone this time, so the mute itself must come from the countdown. It
    // is due after 3 frames and over after 3 + 4 = 7, hence the looks after 2, 4 and 8.
    SetWord(0xC0B4, 4);
    Frames(2);
    EXPECT_TRUE(Unmuted());
    Frames(2);
    EXPECT_FALSE(Unmuted());
    Frames(4);
    EXPECT_TRUE(Unmuted());
}

TEST_F(AudioPath, PeakLevelsFollowTheCurrentAudio)
{
    Build("[DV1]\nDevice=deck\nTransport=play\n[Analog]\nSignal2=0\n");
    Start(boardtest::IdleProgram(Target()), false);
    struct Case
    {
        Route route;
        uint8_t audioClass;
        bool loud;
    };
    // The loud sources come first, so the silent ones after them also show that the level falls
    // again and that no old peak is held.
    for (const Case& c : {Case{Route::Dv1, 1, true}, Case{Route::Analog1, 0, true}, Case{Route::Analog2, 0, false},
                          Case{Route::Dv2, 1, false}}) {
        SCOPED_TRACE(int(c.route));
        SetRoute(c.route);
        SetAudioClass(c.audioClass, 0xB8);
        Frames(2);
        // One 32-bit word holds both levels, one in each half.
        const uint32_t levels = Word(0xC014);
        EXPECT_NEAR(int(levels & 0xFFFF), c.loud ? kToneAmplitude : 0, 2);
        EXPECT_NEAR(int(levels >> 16), c.loud ? kToneAmplitude : 0, 2);
    }
}

}  // namespace
