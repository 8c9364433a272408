// Audio settings, mutes and the timed mute, levels, the DV audio mode, and the rates of the
// digital audio input and output, against the board's control words.
#include "dvtest.h"

#include <array>

namespace {

constexpr uint32_t kMuteDelay = 0xC0B0;
constexpr uint32_t kMuteLength = 0xC0B4;
constexpr uint32_t kOutputRate = 0xC07C;
constexpr uint32_t kChannelStatus = 0xC2B0;

class AudioTest : public dvtest::BoardTest
{
protected:
    AudioTest() { ownedClock = true; }
    void SetUp() override { Open(); }

    // The 33 samples of the digital input's channel status: bit 9 of samples 1-32 carries bits
    // 0-31 of the consumer channel status, each byte received least significant bit first.
    void SendChannelStatus(std::array<uint8_t, 4> status, bool valid = true) const
    {
        for (uint32_t i = 0; i < 33; ++i) {
            uint16_t sample = 0x0100;  // bits other than 9 and 11 do not count
            if (i > 0) {
                const uint32_t bit = i - 1;
                if (status[bit / 8] >> (bit % 8) & 1)
                    sample |= 0x200;
            }
            if (!valid && i == 17)
                sample |= 0x800;
            std::atomic_ref<uint16_t>(*reinterpret_cast<uint16_t*>(board->CommonBuffer() + kChannelStatus + 2 * i))
                .store(sample);
        }
    }
};

TEST_F(AudioTest, TimedMutesMergeWithTheOnePending)
{
    const struct {
        uint32_t delay, length;  // pending
        uint32_t d, n;           // asked
        uint32_t newDelay, newLength;
        bool mutedNow;
    } cases[] = {
        {0, 0, 0, 0, 0, 60, true},      // length 0 means 60, no delay mutes at once
        {0, 0, 10, 20, 10, 20, false},  // a delayed mute waits
        {5, 30, 10, 20, 5, 30, false},  // inside the pending window
        {5, 30, 2, 50, 2, 50, false},   // widens it on both sides
        {5, 30, 0, 20, 0, 35, true},    // a merged window that starts now mutes now
        {0, 40, 10, 20, 0, 40, false},  // a running mute keeps its end when it reaches further
        {0, 40, 10, 50, 0, 60, false},  // and is lengthened otherwise
    };
    for (const auto& c : cases) {
        KvtAudioMute(0);
        SetWord(kMuteDelay, c.delay);
        SetWord(kMuteLength, c.length);
        EXPECT_EQ(KvtAudioMuteEx(c.d, c.n), 1u);
        EXPECT_EQ(Word(kMuteDelay), c.newDelay) << c.delay << "," << c.length << " + " << c.d << "," << c.n;
        EXPECT_EQ(Word(kMuteLength), c.newLength) << c.delay << "," << c.length << " + " << c.d << "," << c.n;
        EXPECT_EQ(AudioMuted(), c.mutedNow) << c.delay << "," << c.length << " + " << c.d << "," << c.n;
    }
}

TEST_F(AudioTest, MuteSwitchesTheAudioBitAndTheProcessCount)
{
    EXPECT_EQ(KvtAudioMute(1), 1u);
    EXPECT_TRUE(AudioMuted());
    EXPECT_EQ(KvtIsAudioMute(), 1u);
    EXPECT_EQ(KvtAudioMute(0), 1u);
    EXPECT_FALSE(AudioMuted());
    EXPECT_EQ(KvtIsAudioMute(), 0u);
}

TEST_F(AudioTest, RefusedSettingsKeepWhatWasStored)
{
    // Stored even where the board is not idle on an analog input: a DV route applies nothing.
    SetRoute(16);
    SetWord(0xC038, 16);
    EXPECT_EQ(KvtSetSamplingParams(44100, 20), 0u);
    EXPECT_EQ(KvtGetSamplingRate(), 44100u);
    EXPECT_EQ(KvtGetSamplingBits(), 16u);
    EXPECT_EQ(KvtSetSamplingRate(22050), 0u);
    EXPECT_EQ(KvtSetSamplingBits(8), 0u);
    EXPECT_EQ(KvtGetSamplingRate(), 44100u);
    EXPECT_EQ(KvtSetSamplingBits(12), 0u);
    EXPECT_EQ(KvtGetSamplingBits(), 12u);

    Shared().audioMix = 3;
    EXPECT_EQ(KvtSetAudioMix(6), 0u);
    EXPECT_EQ(Shared().audioMix, 3u);
}

TEST_F(AudioTest, OutputRatesTakeTheirCodesOnTheirRoutes)
{
    const struct {
        DWORD mode;
        uint16_t code;
    } playback[] = {{44100, 2}, {2, 2}, {48000, 3}, {1, 3}, {32000, 1}, {3, 1}, {22050, 0}, {0, 0}};
    SetRoute(32);
    for (const auto& c : playback) {
        EXPECT_EQ(KvtSetDAPlaybackMode(c.mode), 1u);
        EXPECT_EQ(KvtGetDAPlaybackMode(), c.mode & 0xFFFF);
        EXPECT_EQ(Shared().outputPbSmp, c.code) << c.mode;
        EXPECT_EQ(Word(kOutputRate), c.code) << c.mode;
    }
    // The capture code does not touch the word on the playback route, and the other way round.
    EXPECT_EQ(KvtSetDaitSamplingRate(48000), 1u);
    EXPECT_EQ(Word(kOutputRate), 0u);
    SetRoute(0);
    EXPECT_EQ(KvtSetDAPlaybackMode(44100), 1u);
    EXPECT_EQ(Word(kOutputRate), 0u);

    const struct {
        DWORD rate;
        uint16_t code;
    } capture[] = {{32000, 1}, {44100, 2}, {48000, 3}, {0, 0}};
    for (const auto& c : capture) {
        EXPECT_EQ(KvtSetDaitSamplingRate(c.rate), 1u);
        EXPECT_EQ(Word(kOutputRate), c.code) << c.rate;
        EXPECT_EQ(KvtGetDaitSamplingRate(), c.rate);
    }
    EXPECT_EQ(KvtSetDaitSamplingRate(22050), 0u);
    EXPECT_EQ(KvtGetDaitSamplingRate(), 0u);
}

TEST_F(AudioTest, DigitalInputRateComesFromTheChannelStatus)
{
    const struct {
        uint8_t frequency;  // channel status byte 3, bits 24-27 as sent
        bool valid;
        DWORD rate;
    } cases[] = {{0x0, true, 44100}, {0x2, true, 48000}, {0x3, true, 32000}, {0x1, true, 0}, {0x2, false, 0}};
    Shared().vin1AudioMap = 0x90;
    Shared().vin2AudioMap = 0xA0;
    ticker->Pause();
    for (uint32_t route : {0u, 1u}) {
        SetRoute(route);
        for (const auto& c : cases) {
            SendChannelStatus({0x04, 0x00, 0x00, c.frequency}, c.valid);
            EXPECT_EQ(KvtGetDairSamplingRate(), c.rate) << "route " << route << " byte " << int(c.frequency);
        }
    }
    SendChannelStatus({0x04, 0x00, 0x00, 0x02});
    SetRoute(16);
    EXPECT_EQ(KvtGetDairSamplingRate(), 0u);
    SetRoute(0);
    Shared().vin1AudioMap = 0x80;
    EXPECT_EQ(KvtGetDairSamplingRate(), 0u);
    ticker->Resume();
}

TEST_F(AudioTest, LevelsModeAndMixAreReadFromTheBoard)
{
    SetWord(0xC014, 0x56781234);
    WORD left = 0, right = 0;
    EXPECT_EQ(KvtGetAudioLevel(&left, &right), 1u);
    EXPECT_EQ(left, 0x1234);
    EXPECT_EQ(right, 0x5678);

    const struct {
        uint8_t mode;
        DWORD format;
    } cases[] = {{0x41, 192}, {0x42, 0}, {0x80, 128}, {0xC3, 192}, {0x07, 0}};
    ticker->Pause();
    for (const auto& c : cases) {
        SetByte(dvtest::kMirror + 0x243, c.mode);
        EXPECT_EQ(KvtGetDvFormat(), c.format) << int(c.mode);
    }
    SetByte(dvtest::kMirror + 0x244, 0xFD);
    EXPECT_EQ(KvtGetAudioMix(), 5u);
    ticker->Resume();
}

}  // namespace
