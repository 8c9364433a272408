// The software-playback device of the Vordane and NIMZ families through VOLX's detection, over
// the families' simulated libraries: the DV frames the client queued go out in order with their
// audio, the device's thread plays that audio through the wave-out, and the queue's edges.
#include <IHal.h>

#include "familyplay.h"
#include "volxload.h"

#include <families/board.h>

#include <testroot.h>

#include <win32test/clock.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Family {
    const char* boardName;
    const char* family;
    const char* displayName;
};

class SoftPlaybackTest : public haltest::FamilyDeviceTest, public ::testing::WithParamInterface<Family>
{
protected:
    SoftPlaybackTest() : FamilyDeviceTest(GetParam().boardName, GetParam().family, GetParam().displayName) {}

    // The bytes of the one file the wave-out wrote.
    std::string WaveOutFile() const
    {
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(root.path()) / "waveout")) {
            std::ifstream in(entry.path(), std::ios::binary);
            return std::string((std::istreambuf_iterator<char>(in)), {});
        }
        return {};
    }
};

INSTANTIATE_TEST_SUITE_P(Families, SoftPlaybackTest,
                         ::testing::Values(Family{"Vordane", "zel", "Sarvico Vordane"},
                                           Family{"NIMZ", "nimz", "Sarvico NIMZ"}),
                         [](const auto& info) { return std::string(info.param.boardName); });

// 100 frames, each a DV frame with the tone written by WriteAudio: the board outputs them in
// order with that audio, and the wave-out plays the same audio, frame after frame. (The NIMZ
// library has no software preview switch: the device goes on without it.)
TEST_P(SoftPlaybackTest, PlaysEveryQueuedDvFrameAndItsAudioThroughTheWaveOut)
{
    win32test::OwnedClock clock;
    constexpr int kFrames = 100;
    ASSERT_EQ(device->Initialize(nullptr, 48000, 0), 1);
    ASSERT_EQ(device->Enable(nullptr, 1), 1);
    ASSERT_EQ(device->Play(0, kFrames, 0), 1);
    const uint32_t first = board->Status().counter + 1;
    std::vector<int16_t> tone(2 * 1920);
    for (int i = 0; i < kFrames; ++i) {
        void* picture = nullptr;
        void* dv = nullptr;
        ASSERT_EQ(device->GetBuffers(&picture, &dv), 0);
        ASSERT_NE(picture, nullptr);
        ASSERT_NE(dv, nullptr);
        for (int k = 0; k < 1920; ++k) {
            tone[size_t(2 * k)] = haltest::Tone(int64_t(i) * 1920 + k, 0);
            tone[size_t(2 * k + 1)] = haltest::Tone(int64_t(i) * 1920 + k, 1);
        }
        ASSERT_EQ(device->WriteAudio(tone.data(), 1920, i, 0), 1920);
        ASSERT_EQ(std::memcmp(dv, board->Picture(first + uint32_t(i)), 144000), 0) << "the board's DV frame " << i;
        ASSERT_EQ(device->Update(0), 1);
    }
    for (int i = 0; i < 20000 && board->Status().counter < first + kFrames - 1; ++i)
        Sleep(1);
    ASSERT_EQ(board->Status().counter, first + kFrames - 1);
    EXPECT_EQ(device->GetPlayedFrames(), kFrames);

    // The output log: the frames of the play once each, in order.
    std::ifstream log(Folder() / "output.log");
    std::vector<uint32_t> numbers;
    uint32_t n = 0, sum = 0;
    while (log >> n >> sum)
        numbers.push_back(n);
    auto at = std::find(numbers.begin(), numbers.end(), first);
    ASSERT_NE(at, numbers.end());
    ASSERT_GE(size_t(numbers.end() - at), size_t(kFrames));
    for (uint32_t i = 0; i < kFrames; ++i)
        ASSERT_EQ(at[i], first + i);

    // The board's output.wav (from the DV frames) and the wave-out's file hold the same tone.
    std::ifstream wav(Folder() / "output.wav", std::ios::binary);
    const std::string output((std::istreambuf_iterator<char>(wav)), {});
    const size_t from = size_t(at - numbers.begin());
    ASSERT_GE(output.size(), 44 + (from + kFrames) * 7680);
    const size_t want = 44 + size_t(kFrames) * 7680;
    std::string played;
    for (int i = 0; i < 20000 && (played = WaveOutFile()).size() < want; ++i)
        Sleep(10);
    ASSERT_GE(played.size(), want) << "the wave-out played every frame's audio";
    for (int i = 0; i < kFrames; ++i)
        for (int k = 0; k < 1920; k += 97) {
            int16_t out[2], heard[2];
            std::memcpy(out, output.data() + 44 + (from + size_t(i)) * 7680 + size_t(k) * 4, 4);
            std::memcpy(heard, played.data() + 44 + size_t(i) * 7680 + size_t(k) * 4, 4);
            ASSERT_EQ(out[0], haltest::Tone(int64_t(i) * 1920 + k, 0)) << "frame " << i << " pair " << k;
            ASSERT_EQ(heard[0], out[0]) << "frame " << i << " pair " << k;
            ASSERT_EQ(heard[1], out[1]) << "frame " << i << " pair " << k;
        }
    ASSERT_EQ(device->Stop(), 1);
    ASSERT_EQ(device->Enable(nullptr, 0), 1);
}

// The queue's edges on the stepped board: picture slots of a ring of 32, and a DV counter that
// stands still in mode 1 is committed again after 1025 level queries.
TEST_P(SoftPlaybackTest, TheQueueKeepsItsBoundsOnASteppedBoard)
{
    root.appendMachineIni("[Families]\nClock=manual\n");
    ASSERT_EQ(device->Initialize(nullptr, 48000, 0), 1);
    ASSERT_EQ(device->Enable(nullptr, 1), 1);
    const uint32_t limit = board->Status().limit;
    std::vector<void*> pictures;
    for (int i = 0; i < 5; ++i) {
        void* picture = nullptr;
        ASSERT_EQ(device->GetBuffers(&picture, nullptr), 0);
        pictures.push_back(picture);
    }
    EXPECT_EQ(board->Status().limit, limit) << "taken, not committed";
    int32_t level = 0;
    int calls = 0;
    while (board->Status().limit == limit && calls < 2000) {
        level = device->GetBufferLevel();
        ++calls;
        if (board->Status().limit == limit) {
            ASSERT_EQ(level, int32_t(limit + 5 - board->Status().counter));
        }
    }
    EXPECT_EQ(calls, 1026) << "the first call sees the counter, 1025 more find it standing";
    EXPECT_EQ(level, 2);
    EXPECT_EQ(board->Status().limit, limit + 5);

    // Picture slots come round after 32 frames; the DV frames are the board's own, of the
    // same number.
    ASSERT_EQ(device->Play(0, 100, 0), 1);
    std::vector<void*> slots, frames;
    for (int i = 0; i <= 32; ++i) {
        void* picture = nullptr;
        void* dv = nullptr;
        ASSERT_EQ(device->GetBuffers(&picture, &dv), 0);
        slots.push_back(picture);
        frames.push_back(dv);
        ASSERT_EQ(device->Update(0), 1);
        board->Step(1);
    }
    EXPECT_EQ(slots[32], slots[0]);
    EXPECT_EQ(frames[32], frames[0]);
    for (int i = 1; i < 32; ++i)
        ASSERT_NE(slots[size_t(i)], slots[0]) << i;
    ASSERT_EQ(device->Stop(), 1);
    ASSERT_EQ(device->Enable(nullptr, 0), 1);
}

// Queues frames numbered from `mark` on, each a DV frame with the tone, and commits them.
void Queue(IHal* device, int from, int frames)
{
    std::vector<int16_t> tone(2 * 1920);
    for (int i = from; i < from + frames; ++i) {
        void* dv = nullptr;
        ASSERT_EQ(device->GetBuffers(nullptr, &dv), 0);
        for (int k = 0; k < 1920; ++k)
            tone[size_t(2 * k)] = tone[size_t(2 * k + 1)] = haltest::Tone(int64_t(i) * 1920 + k, 0);
        ASSERT_EQ(device->WriteAudio(tone.data(), 1920, i, 0), 1920);
        ASSERT_EQ(device->Update(0), 1);
    }
}

// A deck plugged in during a play: the thread begins the DV playback again with the input
// route set anew, the output goes on from the stills with the positions re-based, and the
// frames queued after it go out in order; the played frames count on.
TEST_P(SoftPlaybackTest, ADeckPluggedDuringPlayRePlugsAndThePlayGoesOn)
{
    win32test::OwnedClock clock;
    ASSERT_EQ(device->Initialize(nullptr, 48000, 0), 1);
    ASSERT_EQ(device->Enable(nullptr, 1), 1);
    ASSERT_EQ(device->Play(0, 100, 0), 1);
    const uint32_t first = board->Status().counter + 1;
    Queue(device, 0, 10);
    for (int i = 0; i < 20000 && board->Status().counter < first + 6; ++i)
        Sleep(1);
    const uint32_t routes = board->Status().routeSets;
    board->PlugDeck(true);
    // The re-plug is over once the new playback runs with its first frame committed.
    auto replugged = [&] {
        const families::BoardStatus b = board->Status();
        return b.routeSets != routes && b.state == families::kStateRunning && b.limit == 1;
    };
    for (int i = 0; i < 20000 && !replugged(); ++i)
        Sleep(1);
    ASSERT_TRUE(replugged());
    ASSERT_EQ(board->Status().routeSets, routes + 1) << "the input route set again, once";
    EXPECT_EQ(board->Status().state, families::kStateRunning);
    const int32_t played = device->GetPlayedFrames();
    EXPECT_GE(played, 5) << "the frames played before the re-plug";
    Queue(device, 10, 10);
    for (int i = 0; i < 20000 && board->Status().counter < 10; ++i)
        Sleep(1);
    ASSERT_EQ(board->Status().counter, 10u) << "the ten frames queued after the re-plug";
    EXPECT_EQ(device->GetPlayedFrames(), played + 10) << "counted on from before the re-plug";

    // The log after the re-plug: the frames 1 to 10 of the new playback, in order.
    std::ifstream log(Folder() / "output.log");
    std::vector<uint32_t> numbers;
    uint32_t n = 0, sum = 0;
    while (log >> n >> sum)
        numbers.push_back(n);
    ASSERT_GE(numbers.size(), size_t(10));
    for (uint32_t k = 1; k <= 10; ++k)
        EXPECT_EQ(numbers[numbers.size() - 11 + k], k);
    ASSERT_EQ(device->Stop(), 1);
    ASSERT_EQ(device->Enable(nullptr, 0), 1);
    board->PlugDeck(false);
}

// A deck plugged while the output is switched off: the switch waits for the playback thread,
// whose re-plug then gives up rather than wait for the switch's lock. 200 cycles, no hang.
TEST_P(SoftPlaybackTest, PluggingTheDeckWhileTheOutputSwitchesNeverHangs)
{
    win32test::OwnedClock clock;
    ASSERT_EQ(device->Initialize(nullptr, 48000, 0), 1);
    int16_t silence[4] = {};
    for (int cycle = 0; cycle < 200; ++cycle) {
        ASSERT_EQ(device->Enable(nullptr, 1), 1) << cycle;
        device->WriteAudio(silence, 2, 0, 0);  // starts the playback thread
        board->PlugDeck(true);
        ASSERT_EQ(device->Enable(nullptr, 0), 1) << cycle;
        board->PlugDeck(false);
    }
}

// On an NTSC board a DV frame is 120000 bytes: the audio written into the frames fills that
// much of each and nothing past it, and the board outputs it.
TEST_P(SoftPlaybackTest, AnNtscBoardTakesFramesOfItsOwnSize)
{
    device->Release();
    device = nullptr;
    FreeLibrary(volx);
    volx = nullptr;
    win32test::ScopedMachineRoot ntsc;
    ntsc.appendMachineIni(std::string("[Boards]\n1=") + GetParam().boardName +
                          "\n[Families]\nStandard=NTSC\nClock=manual\n");
    volx = haltest::LoadVolx();
    ASSERT_NE(volx, nullptr);
    device = haltest::CreateDevice(volx);
    ASSERT_STREQ(device->GetBoardInfo()->displayName, GetParam().displayName);
    EXPECT_EQ(device->GetVideoStandard(), 0);
    families::FamilyBoard* b = families::FamilyBoard::Open(GetParam().family);
    ASSERT_FALSE(b->Status().pal);
    ASSERT_EQ(device->Initialize(nullptr, 48000, 0), 1);
    ASSERT_EQ(device->Enable(nullptr, 1), 1);
    ASSERT_EQ(device->Play(0, 10, 0), 1);
    const uint32_t first = b->Status().counter + 1;
    std::vector<int16_t> tone(2 * 1602);
    for (int k = 0; k < 1602; ++k)
        tone[size_t(2 * k)] = tone[size_t(2 * k + 1)] = int16_t(100 + k);
    for (uint32_t i = 0; i < 3; ++i) {
        void* dv = nullptr;
        ASSERT_EQ(device->GetBuffers(nullptr, &dv), 0);
        std::memset(b->Picture(first + i) + 120000, 0xAB, 24000);
        const int32_t n = i == 0 ? 1600 : 1602;
        ASSERT_EQ(device->WriteAudio(tone.data(), n, int32_t(i), 0), n);
        const uint8_t* frame = b->Picture(first + i);
        for (size_t k = 120000; k < 144000; ++k)
            ASSERT_EQ(frame[k], 0xAB) << "frame " << i << " byte " << k;
    }
    ASSERT_EQ(device->Update(0), 1);
    b->Step(3);
    std::ifstream log(std::filesystem::path(ntsc.path()) / "families" / GetParam().family / "output.log");
    std::vector<uint32_t> numbers;
    uint32_t n = 0, sum = 0;
    while (log >> n >> sum)
        numbers.push_back(n);
    EXPECT_NE(std::find(numbers.begin(), numbers.end(), first + 2), numbers.end());
    ASSERT_EQ(device->Stop(), 1);
    ASSERT_EQ(device->Enable(nullptr, 0), 1);
    device->Release();
    device = nullptr;
}

}  // namespace
