// Capture through the capture program: frames of the DV inputs and of the analog inputs land in
// the frame ring as whole DV frames.
#include "dvtest.h"

#include <dvworld/dvaudio.h>

#include <cmath>
#include <fstream>
#include <sstream>

using namespace dvtest;
using namespace boardsim;
namespace dv = softcodec::dv;

namespace {

class Capture : public WorldTest
{
protected:
    // Takes the captured frames out of the ring as the driver's reader does, one frame period
    // at a time, until `count` are in.
    std::vector<std::vector<uint8_t>> Take(unsigned count)
    {
        std::vector<std::vector<uint8_t>> frames;
        const size_t bytes = dvworld::FrameBytes(standard());
        for (unsigned periods = 0; frames.size() < count && periods < count + 40; ++periods) {
            Frames(1);
            const uint32_t captured = Word(0xC000);
            while (frames.size() < captured && frames.size() < count) {
                const uint8_t* slot = Slot(unsigned(frames.size() % 32));
                frames.emplace_back(slot, slot + bytes);
            }
        }
        EXPECT_EQ(frames.size(), count);
        return frames;
    }

    // The zero crossings of a channel over the samples, for the frequency of a tone.
    static double Frequency(const std::vector<int16_t>& stereo, int channel, int rate)
    {
        int crossings = 0;
        const size_t n = stereo.size() / 2;
        for (size_t i = 1; i < n; ++i)
            if ((stereo[2 * (i - 1) + size_t(channel)] < 0) != (stereo[2 * i + size_t(channel)] < 0))
                ++crossings;
        return crossings / 2.0 * rate / double(n);
    }
};

TEST_F(Capture, GeneratedPalTapeGivesWholeFramesOfBarsInTimecodeOrder)
{
    Build("[DV1]\nDevice=deck\nTape=generated\nTimecode=01:00:00:00\nTransport=play\n");
    SetRoute(Route::Dv1);
    SetAudioClass(1);
    Start(boardtest::CaptureProgram(Target()));
    const auto frames = Take(100);

    std::optional<int64_t> last;
    for (size_t k = 0; k < frames.size(); ++k) {
        SCOPED_TRACE("captured frame " + std::to_string(k));
        const uint8_t* frame = frames[k].data();
        ASSERT_EQ(dv::FrameStandard(frame), Standard::Pal);
        const std::optional<Decoded> picture = FfmpegDecode(frame, frames[k].size());
        ASSERT_TRUE(picture);
        EXPECT_TRUE(ShowsBars(*picture, Standard::Pal));
        // One frame of tape after the other, and each shows the marker where its frame puts it.
        const std::optional<dvworld::Timecode> tc = dv::ReadTimecode(frame, Standard::Pal);
        ASSERT_TRUE(tc);
        const int64_t position = dvworld::FrameOfTimecode(*tc, Standard::Pal) - 25 * 3600;
        if (last) {
            EXPECT_EQ(position, *last + 1);
        }
        last = position;
        const int x = dvworld::MarkerX(position) + dvworld::kMarkerSize / 2;
        const int y = dvworld::MarkerY(Standard::Pal) + dvworld::kMarkerSize / 2;
        EXPECT_GT(picture->Y(x, y), 200);
        EXPECT_LT(picture->Y((x + 360) % 720, y), 40);
        const std::optional<dvworld::FrameAudio> audio = dvworld::UnpackAudio(frame, Standard::Pal);
        ASSERT_TRUE(audio);
        EXPECT_EQ(audio->samples, 1920);
    }
}

struct AnalogCase
{
    const char* name;
    uint8_t format;  // the controller's format byte (625/50, DV audio mode 192)
    int rate;
    bool twelveBit;
};

class AnalogCapture : public Capture, public ::testing::WithParamInterface<AnalogCase>
{
};

TEST_P(AnalogCapture, EncodesGreyStepsAndPacksToneAtTheProgrammedRate)
{
    const AnalogCase& c = GetParam();
    Build("[DV1]\nDevice=none\n[Analog]\nSignal1=1\nSignal2=0\n");
    SetRoute(Route::Analog1);
    SetAudioClass(0, c.format);
    Start(boardtest::CaptureProgram(Target()));
    const auto frames = Take(30);
    std::vector<uint8_t> stream;
    for (const auto& frame : frames) {
        const std::optional<Decoded> picture = FfmpegDecode(frame.data(), frame.size());
        ASSERT_TRUE(picture);
        for (int step = 0; step < dvworld::kGreySteps; ++step)
            EXPECT_NEAR(picture->Y(step * 90 + 45, 100), dvworld::GreyStep(step), 6);
        // The subcode is there, without packs: the driver writes the timecode into it.
        EXPECT_FALSE(dv::ReadTimecode(frame.data(), Standard::Pal));
        EXPECT_EQ(dv::ReadBlockId(frame.data() + dv::BlockOffset(3, dv::Section::Subcode, 1)).section,
                  dv::Section::Subcode);
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    // FFmpeg reads the tone back out of the board's packing.
    const DemuxedAudio audio = FfmpegDemuxAudio(stream);
    ASSERT_EQ(audio.rate, c.rate);
    ASSERT_EQ(audio.samples.size(), size_t(2 * 30 * c.rate / 25));
    EXPECT_NEAR(Frequency(audio.samples, 0, c.rate), 1000, 10);
    EXPECT_NEAR(Frequency(audio.samples, 1, c.rate), 440, 10);
    const auto loudest = *std::max_element(audio.samples.begin(), audio.samples.end());
    EXPECT_NEAR(loudest, dvworld::kToneAmplitude, c.twelveBit ? 200 : 2);
}

INSTANTIATE_TEST_SUITE_P(Formats, AnalogCapture,
                         ::testing::Values(AnalogCase{"48k16", 0xB8, 48000, false}, AnalogCase{"32k16", 0xBA, 32000, false},
                                           AnalogCase{"32k12", 0xBE, 32000, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Capture, InputsWithoutASignalGiveBlackFramesWithoutAudio)
{
    Build("[DV1]\nDevice=deck\nTape=generated\nTransport=stop\n[Analog]\nSignal1=0\n");
    for (Route route : {Route::Dv1, Route::Dv2, Route::Analog1}) {
        SCOPED_TRACE(int(route));
        boardtest::SignalledStop(*board, 4);
        SetRoute(route);
        SetAudioClass(route == Route::Analog1 ? 0 : 1, 0xB8);
        Start(boardtest::CaptureProgram(Target()));
        const auto frames = Take(3);
        for (const auto& frame : frames) {
            const std::optional<Decoded> picture = FfmpegDecode(frame.data(), frame.size());
            ASSERT_TRUE(picture);
            EXPECT_LT(picture->Y(360, 100), 24);
            const std::optional<dvworld::FrameAudio> audio = dvworld::UnpackAudio(frame.data(), Standard::Pal);
            if (route == Route::Analog1) {
                ASSERT_TRUE(audio);
                EXPECT_EQ(*std::max_element(audio->pair1.begin(), audio->pair1.end()), 0);
            } else {
                EXPECT_FALSE(audio);
            }
        }
    }
}

}  // namespace

namespace {

// A board set up NTSC that the driver programs for PAL: the devices that follow the board come
// in PAL, a device of its own standard gives no frames, and the monitor's log and the status say
// why.
TEST_F(Capture, TheWorldFollowsTheProgrammedBoardAndADeviceOfAnotherStandardGivesNoFrames)
{
    BoardSettings settings;
    settings.standard = VideoStandard::Ntsc;
    board = std::make_unique<Board>(settings);
    ASSERT_EQ(boardtest::LoadFpga(*board, VideoStandard::Pal), boardtest::FpgaLoad::Done);
    board->WriteRegister(saa7146::kIer, saa7146::kStatusRpsI0);
    world = std::make_unique<dvworld::World>(
        *board, root.path(),
        dvworld::ReadWorldSettings(win32::detail::IniFile::Parse("[DV2]\nDevice=deck\nStandard=NTSC\n")));
    EXPECT_EQ(world->Device(1)->standard(), Standard::Pal);  // the FPGA's image
    EXPECT_EQ(world->Analog()->standard(), Standard::Ntsc);  // the clock, still as set up
    const uint8_t decoder[] = {0x48, 0x08, 0x28};
    ASSERT_TRUE(boardtest::WriteI2C(*board, decoder));
    EXPECT_EQ(world->Device(1)->standard(), Standard::Pal);
    EXPECT_EQ(world->Analog()->standard(), Standard::Pal);
    EXPECT_EQ(world->Device(2)->standard(), Standard::Ntsc);
    const std::string status = world->StatusText();
    EXPECT_NE(status.find("world problem: DV2: the device sends NTSC frames"), std::string::npos) << status;
    pal = true;
    SetBoardRegister(0x100A, 0x2000);

    SetRoute(Route::Dv2);
    SetAudioClass(1);
    Start(boardtest::CaptureProgram(Target()));
    for (const auto& frame : Take(3)) {
        ASSERT_EQ(dv::FrameStandard(frame.data()), Standard::Pal);
        EXPECT_FALSE(dv::ReadTimecode(frame.data(), Standard::Pal));
        EXPECT_FALSE(dvworld::UnpackAudio(frame.data(), Standard::Pal));
    }
    std::ifstream log(dvworld::MonitorLogPath(root.path()));
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_NE(text.str().find("note: standard mismatch: the device on the selected DV input sends NTSC, the board takes PAL"),
              std::string::npos)
        << text.str();
    EXPECT_NE(world->StatusText().find("dv standard mismatch: the device on the selected DV input sends NTSC"), std::string::npos);
    // DV1 follows the board: whole PAL frames with their timecode.
    boardtest::SignalledStop(*board, 4);
    SetRoute(Route::Dv1);
    Start(boardtest::CaptureProgram(Target()));
    const auto frames = Take(3);
    ASSERT_FALSE(frames.empty());
    EXPECT_TRUE(dv::ReadTimecode(frames.back().data(), Standard::Pal));
}

// The larger frames of a PAL device on an NTSC board: nothing comes in, and nothing is written
// beyond the board's frames.
TEST_F(Capture, APalDeviceOnAnNtscBoardGivesBlankFrames)
{
    Build("[DV2]\nDevice=deck\nStandard=PAL\n", VideoStandard::Ntsc);
    SetRoute(Route::Dv2);
    SetAudioClass(1);
    Start(boardtest::CaptureProgram(Target()));
    for (const auto& frame : Take(3)) {
        ASSERT_EQ(dv::FrameStandard(frame.data()), Standard::Ntsc);
        EXPECT_FALSE(dv::ReadTimecode(frame.data(), Standard::Ntsc));
    }
}

}  // namespace
