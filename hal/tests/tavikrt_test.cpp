// The Tavik-RT device through VOLX's detection on a machine that installed the board driver's
// realtime build under the driver's name: the play with its audio through the driver's audio
// buffer, where the audio goes ahead of the board's resume position and wraps, the queue's
// counts and the output error.
#include <IHal.h>

#include "familyplay.h"
#include "volxload.h"

#include <families/board.h>

#include <testroot.h>

#include <win32test/clock.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kRealtimeBuild = "[Modules]\nkvtx32.dll=kvtx32rt.dll\n";
constexpr const char* kRealtimeBuildStepped = "[Modules]\nkvtx32.dll=kvtx32rt.dll\n[Families]\nClock=manual\n";

class TavikRtTest : public haltest::FamilyDeviceTest
{
protected:
    explicit TavikRtTest(const char* machineIni = kRealtimeBuild)
        : FamilyDeviceTest("Tavik Q7", "kvtxrt", "Sarvico Tavik-RT", machineIni)
    {
    }
};

// The board's audio buffer, pair by pair.
class TavikRtSteppedTest : public TavikRtTest
{
protected:
    TavikRtSteppedTest() : TavikRtTest(kRealtimeBuildStepped) {}

    void TearDown() override
    {
        TavikRtTest::TearDown();
        device = nullptr;
        volx = nullptr;
        ntsc_.reset();
    }

    // The same machine with an NTSC board, under a root of its own, VOLX loaded again.
    void UseNtscMachine()
    {
        device->Release();
        device = nullptr;
        FreeLibrary(volx);
        volx = nullptr;
        ntsc_ = std::make_unique<win32test::ScopedMachineRoot>();
        ntsc_->appendMachineIni(std::string("[Boards]\n1=Tavik Q7\n[Families]\nStandard=NTSC\n") +
                                kRealtimeBuildStepped);
        volx = haltest::LoadVolx();
        ASSERT_NE(volx, nullptr);
        device = haltest::CreateDevice(volx);
        ASSERT_NE(device, nullptr);
        ASSERT_EQ(device->GetVideoStandard(), 0);
        board = families::FamilyBoard::Open("kvtxrt");
        ASSERT_FALSE(board->Status().pal);
    }

    int32_t BufferPairs() { return int32_t(board->AudioBanks() * board->AudioBankBytes() / 4); }
    int32_t ResumePair() { return int32_t(board->AudioResume() / 4); }
    std::vector<int16_t> PairsAt(int32_t pair, int32_t count)
    {
        std::vector<int16_t> out(size_t(count) * 2);
        for (int32_t i = 0; i < count; ++i)
            std::memcpy(&out[size_t(i) * 2], board->AudioBuffer() + size_t((pair + i) % BufferPairs()) * 4, 4);
        return out;
    }
    static std::vector<int16_t> Marker(int32_t count, int16_t base)
    {
        std::vector<int16_t> out(size_t(count) * 2);
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = int16_t(base + int16_t(i % 5000));
        return out;
    }

    // For each DV status byte (the constructor's rate), the lead after the switch on and after
    // a play's stop.
    struct LeadCase {
        uint8_t status;
        int32_t lead;
    };
    void ExpectLeads(const std::vector<LeadCase>& cases);

private:
    std::unique_ptr<win32test::ScopedMachineRoot> ntsc_;
};

// The board's audio plays from the resume position on, so the tone reaches output.wav as one
// stream rather than frame by frame; the family counts one played frame more than the run.
TEST_F(TavikRtTest, PlaysEveryQueuedFrameInOrderWithItsAudio)
{
    win32test::OwnedClock clock;
    haltest::PlayAndCheck(device, board, Folder(), 1, false);
}

// The audio rate comes from the DV status block's byte 577 until Initialize gives one; after the
// switch on the audio goes the rate's lead ahead of the board's resume position, and so again
// after a stop, wherever the resume position stands.
void TavikRtSteppedTest::ExpectLeads(const std::vector<LeadCase>& cases)
{
    for (const LeadCase& c : cases) {
        SCOPED_TRACE(int(c.status));
        device->Release();
        static_cast<uint8_t*>(board->DvStatus())[577] = c.status;
        device = haltest::CreateDevice(volx);
        ASSERT_NE(device, nullptr);
        // No Initialize: the rate is the constructor's.
        ASSERT_EQ(device->Enable(nullptr, 1), 1);
        const std::vector<int16_t> first = Marker(4, 100);
        EXPECT_EQ(device->WriteAudio(first.data(), 4, 0, 0), 4);
        EXPECT_EQ(PairsAt(ResumePair() + c.lead, 4), first);
        EXPECT_EQ(PairsAt(ResumePair() + c.lead - 1, 1), std::vector<int16_t>(2, 0)) << "nothing before it";

        // A play moves the resume position; after the stop the next write derives it anew.
        ASSERT_EQ(device->Play(0, 100, 0), 1);
        for (int i = 0; i < 5; ++i)
            ASSERT_NE(device->GetNextFrameBuffer(), nullptr);
        ASSERT_EQ(device->Update(0), 1);
        board->Step(3);
        ASSERT_NE(ResumePair(), 0);
        ASSERT_EQ(device->Stop(), 1);
        const std::vector<int16_t> second = Marker(4, 900);
        EXPECT_EQ(device->WriteAudio(second.data(), 4, 0, 0), 4);
        EXPECT_EQ(PairsAt(ResumePair() + c.lead, 4), second);
        ASSERT_EQ(device->Enable(nullptr, 0), 1);
    }
}

TEST_F(TavikRtSteppedTest, TheAudioGoesTheRatesLeadAheadOfTheResumePosition)
{
    ExpectLeads({{0, 3360}, {1, 3087}, {2, 2240}});
}

TEST_F(TavikRtSteppedTest, OnAnNtscBoardTheLeadIsTheStandards)
{
    UseNtscMachine();
    ExpectLeads({{0, 2801}, {1, 2574}, {2, 1867}});
}

// A write across the buffer's end goes on at its start.
TEST_F(TavikRtSteppedTest, AWriteAcrossTheBuffersEndWraps)
{
    ASSERT_EQ(device->Initialize(nullptr, 48000, 0), 1);
    ASSERT_EQ(device->Enable(nullptr, 1), 1);
    ASSERT_EQ(ResumePair(), 0);
    const int32_t fill = BufferPairs() - 3360 - 100;
    const std::vector<int16_t> filler = Marker(fill, 7);
    ASSERT_EQ(device->WriteAudio(filler.data(), fill, 0, 0), fill);
    const std::vector<int16_t> marker = Marker(300, -3000);
    ASSERT_EQ(device->WriteAudio(marker.data(), 300, 0, 0), 300);
    EXPECT_EQ(PairsAt(BufferPairs() - 100, 100), std::vector<int16_t>(marker.begin(), marker.begin() + 200));
    EXPECT_EQ(PairsAt(0, 200), std::vector<int16_t>(marker.begin() + 200, marker.end()));
    EXPECT_EQ(PairsAt(200, 1), std::vector<int16_t>(2, 0));
    ASSERT_EQ(device->Enable(nullptr, 0), 1);
}

// The queue's counts on the stepped board: the level, the played frames, a lead longer than the
// queue that changes nothing, and an output error that reaches the client once.
TEST_F(TavikRtSteppedTest, TheQueueCountsTheFamilysWay)
{
    ASSERT_EQ(device->Initialize(nullptr, 48000, 0), 1);
    ASSERT_EQ(device->Enable(nullptr, 1), 1);
    EXPECT_GE(device->GetBufferLevel(), 2) << "mode 1";
    ASSERT_EQ(device->Play(0, 100, 0), 1);
    const int32_t runStart = int32_t(board->Status().counter) + 1;
    for (int i = 0; i < 8; ++i)
        ASSERT_NE(device->GetNextFrameBuffer(), nullptr);
    ASSERT_EQ(device->Update(0), 1);
    EXPECT_EQ(device->GetBufferLevel(), 1 + 8 - 1) << "write position - counter - 1";
    board->Step(6);
    const int32_t counter = int32_t(board->Status().counter);
    ASSERT_EQ(counter, runStart + 5);
    EXPECT_EQ(device->GetPlayedFrames(), counter - runStart + 1);
    EXPECT_EQ(device->GetOutputPosition(), counter + 16 - (runStart + 8) - 2);
    // The write position 3 frames ahead: a lead of 5 leaves it and answers the frames since the
    // run's start.
    EXPECT_EQ(device->SetLeadFrames(5), 8);
    EXPECT_EQ(device->GetBufferLevel(), 3 - 1);

    for (int i = 0; i < 6; ++i)
        ASSERT_NE(device->GetNextFrameBuffer(), nullptr);
    ASSERT_EQ(device->Update(0), 1);
    board->RaiseOutputError();
    board->Step(1);
    ASSERT_NE(device->GetNextFrameBuffer(), nullptr);
    EXPECT_EQ(device->GetBufferLevel(), -65536);
    ASSERT_NE(device->GetNextFrameBuffer(), nullptr);
    EXPECT_GT(device->GetBufferLevel(), 0) << "once";
    ASSERT_EQ(device->Stop(), 1);
    ASSERT_EQ(device->Enable(nullptr, 0), 1);
}

}  // namespace
