// The Kelbrin-RT device through VOLX's detection on a machine whose board is of that family,
// over the family's simulated library: every frame the client queued goes out in order, its
// audio in the board's output.wav; and the device's hold of the family's start-up word.
#include <IHal.h>

#include "familyplay.h"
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

class KelbrinRtTest : public haltest::FamilyDeviceTest
{
protected:
    KelbrinRtTest() : FamilyDeviceTest("Kelbrin-RT", "klb", "Sarvico Kelbrin-RT") {}
};

TEST_F(KelbrinRtTest, PlaysEveryQueuedFrameInOrderWithItsAudio)
{
    win32test::OwnedClock clock;
    haltest::PlayAndCheck(device, board, Folder(), 0);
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

// An NTSC board: the device follows the family's standard, the frames go out in order, and
// output.wav holds the tone at the standard's pair counts (1602, 1601, 1602, 1601, 1602).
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
    auto* audio = static_cast<IHalAudio*>(device->GetInterface(3));
    ASSERT_EQ(audio->StartAudio(reinterpret_cast<void*>(1), 0, haltest::ToneReader), 1);
    const uint32_t first = b->Status().counter + 1;
    for (int i = 0; i < 40; ++i) {
        auto* picture = static_cast<uint8_t*>(device->GetNextFrameBuffer());
        ASSERT_NE(picture, nullptr);
        std::memset(picture, 30 + i, 720 * 2 * 8);
        ASSERT_EQ(audio->FeedAudio(haltest::ToneReader), 1);
        device->Update(0);
    }
    for (int i = 0; i < 20000 && b->Status().counter < first + 39; ++i)
        ASSERT_EQ(audio->FeedAudio(haltest::ToneReader), 1);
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
    ASSERT_EQ(size_t(numbers.end() - at), size_t(40)) << "the play's frames end the record";
    std::ifstream wavFile(std::filesystem::path(ntsc.path()) / "families" / "klb" / "output.wav", std::ios::binary);
    const std::string wav((std::istreambuf_iterator<char>(wavFile)), {});
    const size_t pairs = (wav.size() - 44) / 4;
    const size_t play = size_t(hal::SamplesBeforeFrame(40, 48000, false));
    ASSERT_GE(pairs, play);
    size_t begins = 0;
    haltest::ExpectToneStream(wav, pairs - play, play, &begins);
    // The tone's first pair is silent: the stream is the play's samples, every one.
    EXPECT_EQ(begins, pairs - play + 1);
    device->Enable(nullptr, 0);
    device->Release();
    device = nullptr;
}

}  // namespace
