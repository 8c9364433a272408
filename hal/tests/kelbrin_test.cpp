// The Kelbrin-RT device through VOLX's detection on a machine whose board is of that family,
// over the family's simulated library: every frame the client queued goes out in order, its
// audio in the board's output.wav; and the device's hold of the family's start-up word.
#include <IHal.h>

#include "volxload.h"

#include <families/board.h>
#include <hal/dvaudio.h>

#include <SharedStateBlock.h>

#include <testroot.h>

#include <win32test/clock.h>
#include <win32x/paths.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

int16_t Tone(int64_t s, int channel)
{
    const int16_t v = int16_t(std::lround(9000.0 * std::sin(2.0 * M_PI * 330.0 * double(s) / 48000.0)));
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

class KelbrinRtTest : public win32test::MachineRootTest
{
protected:
    void SetUp() override
    {
        root.appendMachineIni("[Boards]\n1=Kelbrin-RT\n[Families]\nRingFrames=16\n");
        volx = haltest::LoadVolx();
        ASSERT_NE(volx, nullptr);
        device = haltest::CreateDevice(volx);
        ASSERT_NE(device, nullptr);
        ASSERT_STREQ(device->GetBoardInfo()->displayName, "Sarvico Kelbrin-RT");
        board = families::FamilyBoard::Open("klb");
        ASSERT_NE(board, nullptr);
    }
    void TearDown() override
    {
        if (device)
            device->Release();
        if (volx)
            FreeLibrary(volx);
    }
    CommonMemory* Common() { return static_cast<CommonMemory*>(board->Common()); }
    std::filesystem::path Folder() const { return std::filesystem::path(root.path()) / "families" / "klb"; }

    HMODULE volx = nullptr;
    IHal* device = nullptr;
    families::FamilyBoard* board = nullptr;
};

TEST_F(KelbrinRtTest, PlaysEveryQueuedFrameInOrderWithItsAudio)
{
    win32test::OwnedClock clock;
    constexpr int kFrames = 100;
    auto* audio = static_cast<IHalAudio*>(device->GetInterface(3));
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(device->GetInterface(4), nullptr);
    EXPECT_EQ(device->GetVideoStandard(), 1);
    EXPECT_EQ(Common()->block.realtimeDeviceActive, 1);
    ASSERT_EQ(device->Initialize(nullptr, 48000, 0), 1);
    ASSERT_EQ(device->Enable(nullptr, 1), 1) << "the ring begun";
    EXPECT_EQ(device->Enable(nullptr, 1), 1) << "twice: nothing changes";
    EXPECT_EQ(Common()->block.startingUp, 0) << "given back";
    ASSERT_EQ(device->Play(0, kFrames, 0), 1);
    ASSERT_EQ(audio->StartAudio(reinterpret_cast<void*>(1), 0, ToneReader), 1);
    const int32_t first = int32_t(board->Status().counter) + 1;
    for (int i = 0; i < kFrames; ++i) {
        void* picture = nullptr;
        ASSERT_EQ(device->GetBuffers(&picture, nullptr), 0);
        ASSERT_NE(picture, nullptr);
        std::memset(picture, 20 + i, 720 * 2 * 64);
        ASSERT_LE(device->GetBufferLevel(), 14);
        ASSERT_EQ(audio->FeedAudio(ToneReader), 1);
        ASSERT_EQ(device->Update(0), 1);
    }
    // The output reaches the last frame queued and holds there; the client's audio feed goes on
    // meanwhile, as it runs ahead of the output.
    for (int i = 0; i < 20000 && int32_t(board->Status().counter) < first + kFrames - 1; ++i)
        ASSERT_EQ(audio->FeedAudio(ToneReader), 1);
    ASSERT_EQ(int32_t(board->Status().counter), first + kFrames - 1);
    EXPECT_EQ(device->GetPlayedFrames(), kFrames - 1);
    ASSERT_EQ(device->Stop(), 1);
    EXPECT_GE(device->GetBufferLevel(), 2) << "still mode";
    ASSERT_EQ(device->Enable(nullptr, 0), 1);

    // The output log: the frames of the play once each, in order, every one its own picture.
    std::ifstream log(Folder() / "output.log");
    std::vector<uint32_t> numbers, sums;
    uint32_t n = 0, sum = 0;
    while (log >> n >> sum)
        numbers.push_back(n), sums.push_back(sum);
    auto at = std::find(numbers.begin(), numbers.end(), uint32_t(first));
    ASSERT_NE(at, numbers.end());
    const size_t from = size_t(at - numbers.begin());
    ASSERT_GE(numbers.size(), from + kFrames);
    std::set<uint32_t> distinct;
    for (int i = 0; i < kFrames; ++i) {
        EXPECT_EQ(numbers[from + size_t(i)], uint32_t(first + i)) << "entry " << i;
        distinct.insert(sums[from + size_t(i)]);
    }
    EXPECT_EQ(distinct.size(), size_t(kFrames));

    // output.wav: 1920 pairs a frame; the play's frames hold the tone of their source frames.
    std::ifstream wav(Folder() / "output.wav", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(wav)), {});
    ASSERT_GE(bytes.size(), 44 + (from + kFrames) * 7680);
    for (int i = 0; i < kFrames; ++i) {
        const char* chunk = bytes.data() + 44 + (from + size_t(i)) * 7680;
        for (int k = 0; k < 1920; k += 97) {
            int16_t pair[2];
            std::memcpy(pair, chunk + k * 4, 4);
            ASSERT_EQ(pair[0], Tone(int64_t(i) * 1920 + k, 0)) << "frame " << i << " pair " << k;
            ASSERT_EQ(pair[1], Tone(int64_t(i) * 1920 + k, 1)) << "frame " << i << " pair " << k;
        }
    }
}

// The start-up word of the family's common memory: a program's flag set meanwhile stays set,
// and the device's own hold is given back.
TEST_F(KelbrinRtTest, EnableLeavesAnotherProgramsStartUpFlagAlone)
{
    win32test::OwnedClock clock;
    ASSERT_EQ(device->Initialize(nullptr, 48000, 0), 1);
    Common()->block.startingUp = 1;
    EXPECT_EQ(device->Enable(nullptr, 1), 0) << "no output while another program starts up";
    EXPECT_EQ(Common()->block.startingUp, 1) << "its flag kept";
    EXPECT_EQ(board->Status().state, 0u);
    Common()->block.startingUp = 0;
    EXPECT_EQ(device->Enable(nullptr, 1), 1);
    EXPECT_EQ(Common()->block.startingUp, 0);
    EXPECT_EQ(device->Enable(nullptr, 0), 1);
}

// An output error after more than eight healthy frames reaches the client once as -65536.
TEST_F(KelbrinRtTest, AnOutputErrorWithAFullQueueIsReportedOnce)
{
    root.appendMachineIni("[Families]\nClock=manual\n");
    ASSERT_EQ(device->Initialize(nullptr, 48000, 0), 1);
    ASSERT_EQ(device->Enable(nullptr, 1), 1);
    ASSERT_EQ(device->Play(0, 100, 0), 1);
    for (int i = 0; i < 10; ++i)
        device->GetNextFrameBuffer();
    device->Update(0);
    // Healthy frames: the queue well ahead while the output moves.
    for (int i = 0; i < 10; ++i) {
        board->Step(1);
        device->GetNextFrameBuffer();
        device->Update(0);
    }
    board->RaiseOutputError();
    board->Step(1);
    device->GetNextFrameBuffer();
    EXPECT_EQ(device->GetBufferLevel(), -65536);
    EXPECT_GT(device->GetBufferLevel(), 0) << "once";
    ASSERT_EQ(device->Stop(), 1);
}

// The queue's edges on the stepped board: the still buffer while the output is off, the level
// of mode 1, a long queue cut to five frames, and the play counted from its first frame.
TEST_F(KelbrinRtTest, TheQueueKeepsItsBoundsOnASteppedBoard)
{
    root.appendMachineIni("[Families]\nClock=manual\n");
    ASSERT_EQ(device->Initialize(nullptr, 48000, 0), 1);
    void* still = device->GetNextFrameBuffer();
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(device->GetNextFrameBuffer(), still) << "output off: the still buffer, every time";
    EXPECT_EQ(device->GetBlankFrameBuffer(), still);
    ASSERT_EQ(device->Enable(nullptr, 1), 1);
    EXPECT_GE(device->GetBufferLevel(), 2) << "mode 1";
    ASSERT_EQ(device->Play(0, 100, 0), 1);
    const int32_t runStart = int32_t(board->Status().counter) + 1;
    for (int i = 0; i < 12; ++i)
        ASSERT_NE(device->GetNextFrameBuffer(), nullptr);
    ASSERT_EQ(device->Update(0), 1);
    EXPECT_EQ(device->GetBufferLevel(), 1 + 12 - 2) << "write position - counter - 2";
    EXPECT_EQ(device->GetOutputPosition(), int32_t(board->Status().counter) + 16 - (runStart + 12) - 2);
    board->Step(3);
    EXPECT_EQ(device->GetPlayedFrames(), 3 - 1) << "counter - run start, the run starting a frame ahead";
    const int32_t counter = int32_t(board->Status().counter);
    EXPECT_EQ(device->SetLeadFrames(5), counter + 5 - runStart);
    EXPECT_EQ(device->GetBufferLevel(), 5 - 2);
    ASSERT_EQ(device->Stop(), 1);
}

// An NTSC board: the device follows the family's standard, and the frames go out in order.
TEST_F(KelbrinRtTest, AnNtscBoardPlaysItsFramesInOrder)
{
    // A board of its own standard: under a root of its own, VOLX loaded again.
    device->Release();
    device = nullptr;
    FreeLibrary(volx);
    volx = nullptr;
    win32test::ScopedMachineRoot ntsc;
    ntsc.appendMachineIni("[Boards]\n1=Kelbrin-RT\n[Families]\nStandard=NTSC\n");
    volx = haltest::LoadVolx();
    ASSERT_NE(volx, nullptr);
    device = haltest::CreateDevice(volx);
    ASSERT_STREQ(device->GetBoardInfo()->displayName, "Sarvico Kelbrin-RT");
    EXPECT_EQ(device->GetVideoStandard(), 0);
    families::FamilyBoard* b = families::FamilyBoard::Open("klb");
    ASSERT_FALSE(b->Status().pal);
    win32test::OwnedClock clock;
    ASSERT_EQ(device->Initialize(nullptr, 48000, 0), 1);
    ASSERT_EQ(device->Enable(nullptr, 1), 1);
    ASSERT_EQ(device->Play(0, 40, 0), 1);
    const uint32_t first = b->Status().counter + 1;
    for (int i = 0; i < 40; ++i) {
        auto* picture = static_cast<uint8_t*>(device->GetNextFrameBuffer());
        ASSERT_NE(picture, nullptr);
        std::memset(picture, 30 + i, 720 * 2 * 8);
        device->Update(0);
    }
    for (int i = 0; i < 20000 && b->Status().counter < first + 39; ++i)
        Sleep(1);
    ASSERT_EQ(b->Status().counter, first + 39);
    ASSERT_EQ(device->Stop(), 1);
    std::ifstream log(std::filesystem::path(ntsc.path()) / "families" / "klb" / "output.log");
    std::vector<uint32_t> numbers;
    uint32_t n = 0, sum = 0;
    while (log >> n >> sum)
        numbers.push_back(n);
    auto at = std::find(numbers.begin(), numbers.end(), first);
    ASSERT_NE(at, numbers.end());
    ASSERT_GE(size_t(numbers.end() - at), size_t(40));
    for (uint32_t i = 0; i < 40; ++i)
        EXPECT_EQ(at[i], first + i);
    device->Enable(nullptr, 0);
    device->Release();
    device = nullptr;
}

}  // namespace
