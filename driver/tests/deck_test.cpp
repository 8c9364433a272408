// Deck commands to the DV controller: the AV/C strings, the translation by deck type, refusals,
// the busy controller and the mute that goes with a command on a DV input.
#include "dvtest.h"

#include <optional>

namespace {

constexpr uint32_t kCommandBytes = 0xC0E0;
constexpr uint32_t kDeckType = dvtest::kMirror + 0x24E;

class DeckCommandTest : public dvtest::BoardTest
{
protected:
    DeckCommandTest() { ownedClock = true; }
    void SetUp() override
    {
        Open();
        SetRoute(16);
        ClearCommand();
        KvtAudioMute(0);
        ASSERT_FALSE(AudioMuted());
    }

    void ClearCommand()
    {
        for (uint32_t i = 0; i < 6; ++i)
            SetByte(kCommandBytes + i, 0);
        SetWord(0xC0B0, 0);
        SetWord(0xC0B4, 0);
    }

    std::vector<uint8_t> Sent() const { return Bytes(kCommandBytes, 6); }
};

std::vector<uint8_t> Avc(uint8_t opcode, uint8_t operand)
{
    return {0xBF, 0x04, 0x00, 0x20, opcode, operand};
}

TEST_F(DeckCommandTest, TapeCommandGoesOutWithAMuteOnTheDvInput)
{
    ASSERT_EQ(KvtDeckControl(135), 1u);
    EXPECT_EQ(Sent(), Avc(0xC3, 0x75));
    EXPECT_EQ(Word(0xC0B0), 0u);
    EXPECT_EQ(Word(0xC0B4), 60u);
    EXPECT_TRUE(AudioMuted());
}

TEST_F(DeckCommandTest, CodesAreTranslatedForTheDeckType)
{
    const struct {
        uint32_t code;
        uint8_t deckType;
        std::optional<std::vector<uint8_t>> sent;
    } cases[] = {
        {2, 0, Avc(0xC4, 0x60)},    // stop: 130
        {2, 1, std::nullopt},       // a type without commands takes it and sends nothing
        {4, 0, Avc(0xC3, 0x75)},    // play: 135
        {70, 0, Avc(0xC3, 0x75)},   // extended play on type 0: 135
        {66, 7, Avc(0xC4, 0x60)},   // extended stop: 130
        {14, 10, Avc(0xC3, 0x3E)},  // x20 on type 10: 145
        {91, 14, Avc(0xC3, 0x4E)},  // extended x20 on type 14: 151
        {8, 23, Avc(0xC3, 0x3E)},   // frame forward on type 23: 145
        {129, 1, Avc(0xC1, 0x60)},  // tape commands are sent whatever the type
        {151, 30, Avc(0xC3, 0x4E)},
    };
    for (const auto& c : cases) {
        ClearCommand();
        SetByte(kDeckType, c.deckType);
        EXPECT_EQ(KvtDeckControl(c.code), 1u) << c.code << " type " << int(c.deckType);
        EXPECT_EQ(Sent(), c.sent.value_or(std::vector<uint8_t>(6, 0))) << c.code << " type " << int(c.deckType);
        EXPECT_EQ(Word(0xC0B4), c.sent ? 60u : 0u) << c.code << " type " << int(c.deckType);
    }
}

TEST_F(DeckCommandTest, CodesOutsideTheTablesAreRefused)
{
    const struct {
        uint32_t code;
        uint8_t deckType;
    } cases[] = {{15, 0}, {64, 0}, {92, 0}, {128, 0}, {2, 24}, {70, 255}, {152, 0},
                 {135 | KVT_DECK_CONTINUOUS, 0}};
    for (const auto& c : cases) {
        SetByte(kDeckType, c.deckType);
        EXPECT_EQ(KvtDeckControl(c.code), 0u) << c.code << " type " << int(c.deckType);
        EXPECT_EQ(Sent(), std::vector<uint8_t>(6, 0)) << c.code;
    }
    EXPECT_EQ(KvtDeckControlContinuous(135), 0u);
}

TEST_F(DeckCommandTest, PendingCommandRefusesTheNextUntilTheControllerTookIt)
{
    ASSERT_EQ(KvtDeckControl(138), 1u);
    EXPECT_EQ(KvtDeckControl(135), 0u);
    EXPECT_EQ(Sent(), Avc(0xC3, 0x7D));
    // The controller takes the command: its pending byte clears.
    SetByte(kCommandBytes + 1, 0);
    EXPECT_EQ(KvtDeckControl(135), 1u);
    EXPECT_EQ(Sent(), Avc(0xC3, 0x75));
}

TEST_F(DeckCommandTest, QueuedPathTakesEveryCodeWithItsContinuousBit)
{
    ASSERT_TRUE(KvtSetAdjustment(10, 0));
    EXPECT_EQ(KvtDeckControlContinuous(135), 1u);
    EXPECT_EQ(Word(0xC010), 0x80000087u);
    EXPECT_EQ(KvtDeckControl(4), 0u);  // the board side has not taken the last one
    SetWord(0xC010, 0);
    EXPECT_EQ(KvtDeckControl(4), 1u);
    EXPECT_EQ(Word(0xC010), 4u);
    EXPECT_EQ(Sent(), std::vector<uint8_t>(6, 0));
    EXPECT_EQ(Word(0xC0B4), 0u);
    ASSERT_TRUE(KvtSetAdjustment(10, 1));
}

TEST_F(DeckCommandTest, OtherRoutesSendWithoutAMute)
{
    SetRoute(32);
    ASSERT_EQ(KvtDeckControl(135), 1u);
    EXPECT_EQ(Sent(), Avc(0xC3, 0x75));
    EXPECT_EQ(Word(0xC0B4), 0u);
    EXPECT_EQ(KvtDeckStatus(), 0u);
    EXPECT_EQ(KvtGetAbsoluteTrackNo(), 0u);
}

}  // namespace
