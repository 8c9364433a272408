// Audio end to end: a new rate reaches the DV side's audio controller while the board idles on
// an analog input, and the digital input's rate is read from the channel status its source sends.
#include "dvworldtest.h"

namespace {

class AudioBoardTest : public dvtest::WorldTest
{
protected:
    AudioBoardTest() { ownedClock = true; }
    void SetUp() override { Open(); }
};

TEST_F(AudioBoardTest, RateChangeOnAnAnalogInputReprogramsTheController)
{
    ASSERT_EQ(Word(0xC03C), 0u);
    const uint32_t program = Word(0xC024);
    ASSERT_NE(program, 0u);
    ASSERT_EQ(world->Side().State().captureFormat.rate, 48000);

    ASSERT_EQ(KvtSetSamplingRate(32000), 1u);
    EXPECT_EQ(world->Side().State().captureFormat.rate, 32000);
    EXPECT_EQ(world->Side().State().audioClass, 0);
    // The running program was stopped for the change and runs again.
    EXPECT_EQ(Word(0xC024), program);
    EXPECT_TRUE(board->State().tasks[0].running);

    ASSERT_EQ(KvtSetSamplingBits(12), 1u);
    EXPECT_TRUE(world->Side().State().captureFormat.twelveBit);
    ASSERT_EQ(KvtSetSamplingParams(48000, 16), 1u);
    EXPECT_EQ(world->Side().State().captureFormat, (dvworld::AudioFormat{48000, false}));
}

TEST_F(AudioBoardTest, DigitalInputRateIsTheSourcesRate)
{
    Shared().vin1AudioMap = 0x90;
    for (int rate : {32000, 44100, 48000, 0}) {
        dvworld::WorldSettings settings = worldSettings;
        settings.analog.digitalRate = rate;
        world->Apply(settings);
        EXPECT_TRUE(PumpUntil([&] { return KvtGetDairSamplingRate() == DWORD(rate); }, 1000)) << rate;
    }
}

}  // namespace
