// Capture end to end: the board with its DV side captures a generated tape on DV1 and the analog
// source; a reader takes 100 frames through the ring's handshake, and every frame, decoded by
// FFmpeg's DV decoder, shows the source's picture of its frame, in order and with none lost.
#include "avworldtest.h"

#include <dvtest.h>  // FFmpeg's decoding of DV frames, of the DV side's tests
#include <dvworld/pictures.h>
#include <dvworld/tape.h>

#include <softcodec/dvframe.h>

#include <cstring>
#include <thread>

namespace {

using avtest::AvWorldTest;

constexpr uint32_t kFrames = 100;
constexpr double kCodecPsnr = 30.0;

class CaptureEndToEnd : public AvWorldTest
{
protected:
    CaptureEndToEnd() { ownedClock = true; }
    // The reader of the handshake: each new frame copied out and reported, until `count`; false
    // when it fell behind by the ring.
    bool Read(uint32_t count, std::vector<std::vector<uint8_t>>& frames)
    {
        const size_t bytes = dvworld::FrameBytes(standard);
        uint32_t next = 0;
        const DWORD start = timeGetTime();
        while (next < count) {
            const uint32_t captured = KvtGetCapturedFrame();
            if (captured - next >= 32)
                return false;
            for (; next < captured && next < count; ++next) {
                const auto* frame = static_cast<const uint8_t*>(KvtGetCapturedFrameAddr(next));
                frames.emplace_back(frame, frame + bytes);
                KvtSetCapturedFrame(next + 1);
            }
            if (timeGetTime() - start > 60000)
                return false;
            Sleep(0);
        }
        return true;
    }
};

TEST_F(CaptureEndToEnd, TakesEveryFrameOfAPalTapeOnDv1InOrder)
{
    OpenWorld(true);
    ASSERT_TRUE(KvtSetInputChannel(16));
    ASSERT_TRUE(KvtBeginCapture());
    ASSERT_TRUE(KvtStartCapture());
    std::vector<std::vector<uint8_t>> frames;
    ASSERT_TRUE(Read(kFrames, frames)) << "the reader lost frames";
    ASSERT_TRUE(KvtStopCapture());
    ASSERT_TRUE(KvtEndCapture());

    std::unique_ptr<dvworld::TapeSource> tape = dvworld::MakeGeneratedTape(dvworld::GeneratedTapeSettings{});
    int64_t first = -1;
    for (uint32_t k = 0; k < kFrames; ++k) {
        SCOPED_TRACE(k);
        const std::optional<dvworld::Timecode> tc = softcodec::dv::ReadTimecode(frames[k].data(), standard);
        ASSERT_TRUE(tc);
        const int64_t position = dvworld::FrameOfTimecode(*tc, standard);
        if (k == 0)
            first = position;
        ASSERT_EQ(position, first + k) << "frames in tape order, none lost";
        const std::optional<dvtest::Decoded> decoded = dvtest::FfmpegDecode(frames[k].data(), frames[k].size());
        ASSERT_TRUE(decoded);
        ASSERT_EQ(decoded->height, 576);
        dvworld::Yuy2Picture source(standard);
        dvworld::DrawTapePicture(source, position, *tc);
        EXPECT_GT(dvtest::LumaPsnr(source, *decoded), kCodecPsnr);
    }
}

// Analog frames count once the interrupt thread has written their subcode; the picture is the
// analog source's of consecutive frames.
TEST_F(CaptureEndToEnd, TakesEveryFrameOfTheAnalogSourceInOrder)
{
    OpenWorld(true);
    ASSERT_TRUE(KvtSetInputChannel(0));
    ASSERT_TRUE(KvtBeginCapture());
    const int64_t sourceAtStart = world->Analog()->FrameCount();
    ASSERT_TRUE(KvtStartCapture());
    std::vector<std::vector<uint8_t>> frames;
    ASSERT_TRUE(Read(kFrames, frames)) << "the reader lost frames";
    EXPECT_LE(KvtGetCapturedFrame(), Word(0xC000)) << "never ahead of the board";
    ASSERT_TRUE(KvtStopCapture());
    ASSERT_TRUE(KvtEndCapture());

    const dvworld::AnalogSettings& analog = world->Analog()->Settings();
    auto sourcePicture = [&](int64_t frame) {
        dvworld::Yuy2Picture picture(standard);
        const dvworld::Timecode tc = dvworld::TimecodeOfFrame(
            dvworld::FrameOfTimecode(analog.start, standard) + frame, standard, analog.start.dropFrame);
        dvworld::DrawAnalogPicture(picture, frame, tc);
        return picture;
    };
    // Every frame the reader was given already carries the timecode packs of the interrupt
    // thread (no remote deck here: a timecode pack without a time).
    for (uint32_t k = 0; k < kFrames; ++k) {
        for (int sequence : {0, 11}) {
            const uint8_t* pack = frames[k].data() + softcodec::dv::SubcodePackOffset(sequence, 1, 0);
            ASSERT_EQ(pack[0], 0x13) << "frame " << k << " sequence " << sequence;
        }
    }
    std::vector<dvtest::Decoded> decoded;
    for (const std::vector<uint8_t>& frame : frames) {
        std::optional<dvtest::Decoded> d = dvtest::FfmpegDecode(frame.data(), frame.size());
        ASSERT_TRUE(d);
        decoded.push_back(std::move(*d));
    }
    // The source frame of the first capture lies after the start; from there on each frame is
    // the next one.
    int64_t first = -1;
    double best = 0;
    for (int64_t f = sourceAtStart; f < sourceAtStart + 8; ++f) {
        const double psnr = dvtest::LumaPsnr(sourcePicture(f), decoded[0]);
        if (psnr > best) {
            best = psnr;
            first = f;
        }
    }
    ASSERT_GT(best, kCodecPsnr) << "the first frame shows none of the source's pictures";
    for (uint32_t k = 1; k < kFrames; ++k)
        EXPECT_GT(dvtest::LumaPsnr(sourcePicture(first + k), decoded[k]), kCodecPsnr) << "frame " << k;
}

}  // namespace
