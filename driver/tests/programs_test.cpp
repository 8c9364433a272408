// The five RPS programs as the library builds them, run on the simulated sequencer: the frame
// gate and the end request, the status mirror and the register forwarding, the ring transfers
// counted only while running and not paused, the thumbnail rotation and the encoder buffers.
#include "rps.h"

#include <fixture.h>

#include <boardsim/saa7146.h>

#include <cstring>
#include <functional>
#include <map>

namespace {

using namespace boardsim;
using namespace boardsim::saa7146;
using boardtest::Signals;
using boardtest::SignalBit;

constexpr uint32_t kRing = 0xF000;

// The DV side of the board as the programs see it: a frame number that moves on at every frame a
// capture block starts (it writes board register 0x1026), capture and encoder data that read as
// that number, and the data written to the decoder and encoder ports, transfer by transfer.
class FrameLogic : public BoardLogic
{
public:
    void RegisterWritten(uint16_t address, uint16_t) override
    {
        if (address == 0x1026)
            ++frame;
    }
    void PortRead(uint16_t, std::span<uint8_t> data) override { std::memset(data.data(), frame, data.size()); }
    void PortWrite(uint16_t port, std::span<const uint8_t> data) override
    {
        bytes[port] += data.size();
        first[port].push_back(data[0]);
    }
    uint8_t frame = 100;
    std::map<uint16_t, uint64_t> bytes;
    std::map<uint16_t, std::vector<uint8_t>> first;
};

struct Standard {
    VideoStandard standard;
    uint32_t sequences;
};

class Programs : public boardtest::BoardTest, public ::testing::WithParamInterface<Standard>
{
protected:
    void SetUp() override
    {
        BoardSettings settings;
        settings.standard = GetParam().standard;
        Make(settings);
        boardtest::Configure(*board);
        std::memset(At(kRing), 0, 8192);
        logic = std::make_shared<FrameLogic>();
        board->SetBoardLogic(logic);
        dv = std::make_shared<RegisterBank>();
        board->SetDvController(dv);
        board->WriteRegister(kIer, kStatusRpsI0);
        target = {board->CommonBufferPhysical(), GetParam().sequences, 0x201};
    }

    uint8_t* At(uint32_t offset) { return boardtest::At(*board, offset); }
    uint32_t Word(uint32_t offset) { return boardtest::Word(*board, offset); }
    uint32_t S() const { return target.sequences; }
    uint8_t* Slot(uint32_t k) { return At(kRing + k * 12000 * S()); }

    void Start(const std::vector<uint32_t>& program)
    {
        ASSERT_LE(program.size() * 4, 0xC000u);
        boardtest::StartProgram(*board, program);
        Frames(1);
    }

    // Asks for the end and gives the program one frame to take it.
    bool EndsWithinOneFrame()
    {
        Signals(*board, SignalBit(2), 0);
        board->AdvanceFields(2);
        return !(board->ReadRegister(kMc2) & SignalBit(2)) && !board->State().tasks[0].running;
    }

    kvtx::RpsTarget target;
    std::shared_ptr<FrameLogic> logic;
    std::shared_ptr<RegisterBank> dv;
};

TEST_P(Programs, IdleRaisesOneInterruptAFrameAndRefreshesTheStatusMirror)
{
    for (uint16_t a = 0; a < 0x280; ++a)
        dv->SetByte(a, static_cast<uint8_t>(a * 7 + 1));
    boardtest::SetWord(*board, 0xC0A0, 0x0123);
    boardtest::SetWord(*board, 0xC0A4, 0x0456);
    Start(kvtx::BuildIdleProgram(target));
    uint64_t before = interrupts;
    Frames(10);
    EXPECT_EQ(interrupts - before, 10u);
    for (uint16_t a = 0; a < 0x150; ++a)
        ASSERT_EQ(*At(0xC400 + a), dv->Byte(a)) << a;
    for (uint16_t a = 0; a < 0x80; ++a)
        ASSERT_EQ(*At(0xC580 + a), dv->Byte(0x200 + a)) << a;
    // The kept copies of board registers 0x1004 and 0x100A reach the board every frame.
    EXPECT_EQ(board->State().boardRegisters[2], 0x0123);
    EXPECT_EQ(board->State().boardRegisters[5], 0x0456);

    // Signal 0 leaves out the first 80 bytes of the copy.
    Signals(*board, SignalBit(0), 0);
    dv->SetByte(0x10, 0xEE);
    dv->SetByte(0x60, 0xEE);
    Frames(1);
    EXPECT_NE(*At(0xC400 + 0x10), 0xEE);
    EXPECT_EQ(*At(0xC400 + 0x60), 0xEE);
}

TEST_P(Programs, CaptureStoresFramesSlotBySlotOnlyWhileRunningAndNotPaused)
{
    Start(kvtx::BuildCaptureProgram(target));
    Frames(3);
    EXPECT_EQ(Word(0xC000), 0u);

    Signals(*board, SignalBit(3), 0);
    Frames(34);
    EXPECT_EQ(Word(0xC000), 34u);
    // Slot k holds its frame in S sequences of 11920 bytes, each behind its 80-byte header block.
    for (uint32_t k = 2; k < 32; ++k) {
        uint8_t* slot = Slot(k);
        uint8_t value = slot[80];
        if (k > 2) {
            EXPECT_EQ(value, static_cast<uint8_t>(Slot(k - 1)[80] + 1)) << k;
        }
        for (uint32_t i = 0; i < S(); ++i) {
            EXPECT_EQ(slot[12000 * i + 79], 0) << k << " " << i;
            EXPECT_EQ(slot[12000 * i + 80], value) << k << " " << i;
            EXPECT_EQ(slot[12000 * i + 11999], value) << k << " " << i;
        }
    }

    Signals(*board, SignalBit(4), 0);
    Frames(5);
    EXPECT_EQ(Word(0xC000), 34u);
    Signals(*board, 0, SignalBit(4) | SignalBit(3));
    Frames(5);
    EXPECT_EQ(Word(0xC000), 34u);
    Signals(*board, SignalBit(3), 0);
    Frames(2);
    EXPECT_EQ(Word(0xC000), 36u);
}

TEST_P(Programs, PlaybackSendsTheSlotsInTurnAndRepeatsOneWhilePaused)
{
    for (uint32_t k = 0; k < 32; ++k)
        for (uint32_t i = 0; i < S(); ++i)
            Slot(k)[12000 * i + 80] = static_cast<uint8_t>(k + 1);
    Start(kvtx::BuildPlaybackProgram(target));
    Frames(2);
    EXPECT_EQ(logic->bytes[0x1020], 0u);

    Signals(*board, SignalBit(3), 0);
    Frames(4);
    EXPECT_EQ(Word(0xC000), 4u);
    EXPECT_EQ(logic->bytes[0x1020], 4 * S() * 11920);
    std::vector<uint8_t> sent = logic->first[0x1020];
    ASSERT_EQ(sent.size(), 4 * S());
    for (uint32_t f = 0; f < 4; ++f)
        EXPECT_EQ(sent[f * S()], f + 1) << f;

    Signals(*board, SignalBit(4), 0);
    Frames(3);
    EXPECT_EQ(Word(0xC000), 4u);
    sent = logic->first[0x1020];
    uint8_t repeated = sent.back();
    for (size_t i = 4 * S(); i < sent.size(); ++i)
        EXPECT_EQ(sent[i], repeated);
}

// Buffer j (L lines of 240 bytes from thumbnails + j x L x 240) is filled by the even field from
// its end down to its start (the pitch -240 of the thumbnail route's geometry); the odd base and the protection address wait a line
// below the buffer, where nothing is written. 0xC01C holds the odd base of the buffer in use.
TEST_P(Programs, ThumbnailPlaybackMovesToTheNextThumbnailEveryPlayedFrame)
{
    const uint32_t height = GetParam().standard == VideoStandard::Pal ? 576 : 480, lines = height / 6;
    const uint32_t thumbnails = board->CommonBufferPhysical() + kRing + 32 * 12000 * S();
    Start(kvtx::BuildThumbnailPlaybackProgram(target, thumbnails, height));
    Signals(*board, SignalBit(3), 0);
    std::vector<uint32_t> bases, evens, protections;
    for (int f = 0; f < 10; ++f) {
        Frames(1);
        bases.push_back(Word(0xC01C));
        evens.push_back(board->ReadRegister(kBaseEven1));
        protections.push_back(board->ReadRegister(kProtAddr1));
    }
    const uint32_t first = uint32_t(std::find(bases.begin(), bases.end(), thumbnails - 240) - bases.begin());
    ASSERT_LT(first, 8u);
    for (uint32_t f = first; f < bases.size(); ++f) {
        const uint32_t buffer = thumbnails + (f - first) % 8 * lines * 240;
        EXPECT_EQ(bases[f], buffer - 240) << f;
        EXPECT_EQ(protections[f], buffer - 240) << f;
        EXPECT_EQ(evens[f], buffer + lines * 240) << f;
    }
    EXPECT_TRUE(board->ReadRegister(kMc1) & kMc1VideoDma1);
    EXPECT_GE(Word(0xC000), 9u);
}

TEST_P(Programs, CompressionEncodesTheReadyBufferIntoItsSlot)
{
    for (uint32_t wait : {0u, 2u}) {
        Start(kvtx::BuildCompressProgram(target, wait, 0x3080));
        for (uint32_t buffer : {0u, 1u}) {
            uint64_t sent = logic->bytes[0x1030];
            uint64_t before = interrupts;
            uint32_t ready = SignalBit(buffer);
            Signals(*board, ready, 0);
            Frames(wait);
            EXPECT_TRUE(board->ReadRegister(kMc2) & ready) << wait << " " << buffer;
            Frames(1);
            EXPECT_FALSE(board->ReadRegister(kMc2) & ready) << wait << " " << buffer;
            EXPECT_EQ(interrupts - before, 1u);
            EXPECT_EQ(logic->bytes[0x1030] - sent, 4 * S() * 17280);
            for (uint32_t i = 0; i < S(); ++i)
                EXPECT_EQ(Slot(buffer)[12000 * i + 80], logic->frame) << i;
            // The field bit of board register 0x1004 was set for the second field.
            EXPECT_EQ(board->State().boardRegisters[2], 0x3080 | 0x4000);
        }
        EXPECT_TRUE(EndsWithinOneFrame());
    }
}

using Builder = std::function<std::vector<uint32_t>(const kvtx::RpsTarget&, uint32_t thumbnails)>;

TEST_P(Programs, EveryProgramEndsWithinOneFrameOfTheEndRequest)
{
    std::vector<std::pair<const char*, Builder>> programs = {
        {"idle", [](const auto& t, uint32_t) { return kvtx::BuildIdleProgram(t); }},
        {"capture", [](const auto& t, uint32_t) { return kvtx::BuildCaptureProgram(t); }},
        {"playback", [](const auto& t, uint32_t) { return kvtx::BuildPlaybackProgram(t); }},
        {"thumbnails", [](const auto& t, uint32_t a) { return kvtx::BuildThumbnailPlaybackProgram(t, a, 480); }},
        {"compression", [](const auto& t, uint32_t) { return kvtx::BuildCompressProgram(t, 0, 0); }},
    };
    uint32_t thumbnails = board->CommonBufferPhysical() + kRing + 32 * 12000 * S();
    for (const auto& [name, build] : programs) {
        Start(build(target, thumbnails));
        Signals(*board, SignalBit(3), 0);
        Frames(2);
        EXPECT_TRUE(EndsWithinOneFrame()) << name;
        Signals(*board, 0, SignalBit(3));
    }
}

INSTANTIATE_TEST_SUITE_P(Standards, Programs,
                         ::testing::Values(Standard{VideoStandard::Ntsc, 10}, Standard{VideoStandard::Pal, 12}),
                         [](const auto& info) { return info.param.sequences == 12 ? "Pal" : "Ntsc"; });

struct LengthCase {
    const char* name;
    std::vector<uint32_t> (*build)(const kvtx::RpsTarget&);
    uint32_t sequences;
    uint16_t revision;
    size_t words;
};

class ProgramLength : public ::testing::TestWithParam<LengthCase>
{
};

TEST_P(ProgramLength, IsWhatTheBoardExpects)
{
    const LengthCase& c = GetParam();
    EXPECT_EQ(c.build({0x1C000000, c.sequences, c.revision}).size(), c.words);
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramLength,
                         ::testing::Values(LengthCase{"IdleNtsc201", kvtx::BuildIdleProgram, 10, 0x201, 142},
                                           LengthCase{"IdlePal201", kvtx::BuildIdleProgram, 12, 0x201, 142},
                                           LengthCase{"Idle101", kvtx::BuildIdleProgram, 10, 0x101, 97},
                                           LengthCase{"CaptureNtsc201", kvtx::BuildCaptureProgram, 10, 0x201, 8388}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
