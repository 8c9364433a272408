// Deck control and timecode end to end: commands through the DV controller reach the deck on
// the DV input as AV/C frames, the deck plays, and its timecode advances with the board's frames.
#include "dvworldtest.h"

#include <mutex>

namespace {

using dvworld::Transport;

// Stands in for the deck on DV1 and keeps the command frames it gets; with `obey` false it
// answers them without acting, so that the deck stays where it is.
class RecordingDeck : public dvworld::DvDevice
{
public:
    RecordingDeck(std::shared_ptr<dvworld::DvDevice> deck, bool obey) : deck_(std::move(deck)), obey_(obey) {}

    std::string Describe() const override { return deck_->Describe(); }
    dvworld::Standard standard() const override { return deck_->standard(); }
    void Tick() override { deck_->Tick(); }
    bool SentFrame(uint8_t* frame, bool withPicture) override { return deck_->SentFrame(frame, withPicture); }
    dvworld::DeviceStatus Status() override { return deck_->Status(); }
    std::optional<dvworld::Timecode> CurrentTimecode() override { return deck_->CurrentTimecode(); }
    void Receive(const uint8_t* frame) override { deck_->Receive(frame); }
    dvworld::AvcResponse Command(std::span<const uint8_t> frame) override
    {
        {
            std::lock_guard lock(mutex_);
            commands_.emplace_back(frame.begin(), frame.end());
        }
        return obey_ ? deck_->Command(frame) : dvworld::AvcResponse::Accepted;
    }

    std::vector<std::vector<uint8_t>> Commands() const
    {
        std::lock_guard lock(mutex_);
        return commands_;
    }

private:
    std::shared_ptr<dvworld::DvDevice> deck_;
    bool obey_;
    mutable std::mutex mutex_;
    std::vector<std::vector<uint8_t>> commands_;
};

class DeckBoardTest : public dvtest::WorldTest
{
protected:
    DeckBoardTest() { ownedClock = true; }
    void SetUp() override
    {
        worldSettings.dv[0].deck.transport = Transport::Stop;
        Open(boardsim::VideoStandard::Pal);
        ASSERT_TRUE(KvtSetInputChannel(16));
    }

    void Record(bool obey)
    {
        deck = std::make_shared<RecordingDeck>(world->Device(1), obey);
        world->Side().Connect(0, deck);
    }

    // As the programs send: again until the driver takes it.
    bool Send(DWORD code)
    {
        return PumpUntil([&] { return KvtDeckControl(code) != 0; }, 2000);
    }

    bool Received(size_t n)
    {
        return PumpUntil([&] { return deck->Commands().size() >= n; }, 2000);
    }

    // PAL timecode as a frame number.
    static int64_t Frame(DWORD packed)
    {
        return int64_t(packed >> 24) * 90000 + int64_t((packed >> 16) & 0xFF) * 1500 +
               int64_t((packed >> 8) & 0xFF) * 25 + (packed & 0xFF);
    }

    uint64_t BoardFrames() const { return board->Fields() / 2; }

    std::shared_ptr<RecordingDeck> deck;
};

std::vector<uint8_t> Avc(uint8_t opcode, uint8_t operand)
{
    return {0x00, 0x20, opcode, operand};
}

TEST_F(DeckBoardTest, PlayMakesTheTapeRunAtTheFrameRate)
{
    ASSERT_EQ(KvtIsConnectedDV(), 1u);
    const DWORD stopped = KvtGetTimecode();
    ASSERT_NE(stopped, 0xFFFFFFFFu);
    ASSERT_TRUE(Send(4));  // play, for a stopped deck tape command 135
    ASSERT_TRUE(PumpUntil([&] { return KvtGetTimecodeNoWait() != stopped && KvtGetTimecodeNoWait() != 0xFFFFFFFF; },
                          3000));
    EXPECT_EQ(world->Device(1)->Status().transport, Transport::Play);

    const DWORD first = KvtGetTimecode();
    const uint64_t firstFrame = BoardFrames();
    ASSERT_TRUE(PumpUntil([&] { return BoardFrames() - firstFrame >= 50; }, 5000));
    const DWORD second = KvtGetTimecode();
    const uint64_t secondFrame = BoardFrames();
    EXPECT_NEAR(double(Frame(second) - Frame(first)), double(secondFrame - firstFrame), 2.0);
}

TEST_F(DeckBoardTest, CodesReachTheDeckAsTheirTapeCommands)
{
    Record(false);
    const struct {
        DWORD code;
        std::vector<uint8_t> frame;
    } cases[] = {
        {1, Avc(0xC1, 0x60)},    // 129
        {4, Avc(0xC3, 0x75)},    // play: 135
        {6, Avc(0xC4, 0x75)},    // fast forward: 131
        {7, Avc(0xC4, 0x65)},    // rewind: 132
        {69, Avc(0xC3, 0x7D)},   // extended pause: 138
        {73, Avc(0xC3, 0x40)},   // extended frame back: 146
        {83, Avc(0xC3, 0x4E)},   // extended 151
        {150, Avc(0xC3, 0x49)},  // a tape command as it is
    };
    size_t n = 0;
    for (const auto& c : cases) {
        ASSERT_TRUE(Send(c.code)) << c.code;
        ASSERT_TRUE(Received(++n)) << c.code;
        EXPECT_EQ(deck->Commands().back(), c.frame) << c.code;
    }
    // A code the stopped deck has no command for is taken and sends nothing.
    EXPECT_EQ(KvtDeckControl(2), 1u);
    ASSERT_TRUE(Send(135));
    ASSERT_TRUE(Received(n + 1));
    EXPECT_EQ(deck->Commands().size(), n + 1);
    EXPECT_EQ(deck->Commands().back(), Avc(0xC3, 0x75));
}

TEST_F(DeckBoardTest, BusyControllerRefusesUntilItTookTheCommand)
{
    Record(true);
    ticker->Pause();
    EXPECT_EQ(KvtDeckControl(135), 1u);
    EXPECT_EQ(KvtDeckControl(138), 0u);
    ticker->Resume();
    ASSERT_TRUE(Send(138));
    ASSERT_TRUE(Received(2));
    EXPECT_EQ(deck->Commands()[0], Avc(0xC3, 0x75));
    EXPECT_EQ(deck->Commands()[1], Avc(0xC3, 0x7D));
}

TEST_F(DeckBoardTest, EmptyConnectorHasNoDeck)
{
    ASSERT_TRUE(KvtSetInputChannel(17));
    EXPECT_EQ(KvtIsConnectedDV(), 0u);
    EXPECT_EQ(KvtGetTimecode(), 0xFFFFFFFFu);
}

}  // namespace
