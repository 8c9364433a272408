// The driver library's five RPS programs run on the board as they are meant to.
#include "fixture.h"

#include <boardsim/saa7146.h>

#include <cstring>
#include <functional>
#include <map>

using namespace boardsim;
using namespace boardsim::saa7146;
using namespace boardtest;

namespace {

// Stands in for the DV side: a frame number that moves on each time a capture or playback
// block starts a frame (it writes board register 0x1026 or 0x1024), captured data that reads as
// that number, and played data recorded per frame.
class FrameLogic : public BoardLogic
{
public:
    void RegisterWritten(uint16_t address, uint16_t) override
    {
        if (address == 0x1026 || address == 0x1024)
            ++frame;
    }
    void PortRead(uint16_t port, std::span<uint8_t> data) override { std::memset(data.data(), frame, data.size()); }
    void PortWrite(uint16_t port, std::span<const uint8_t> data) override
    {
        Sent& s = sent[port];
        s.bytes += data.size();
        s.first.push_back(data[0]);
    }
    struct Sent
    {
        uint64_t bytes = 0;
        std::vector<uint8_t> first;  // first byte of every transfer
    };
    uint8_t frame = 100;
    std::map<uint16_t, Sent> sent;
};

}  // namespace

class Programs : public BoardTest, public ::testing::WithParamInterface<VideoStandard>
{
protected:
    void SetUp() override
    {
        BoardSettings settings;
        settings.standard = GetParam();
        Make(settings);
        Configure(*board);
        std::memset(At(*board, 0xF000), 0, 8192);  // where the FPGA's stream passed
        logic = std::make_shared<FrameLogic>();
        board->SetBoardLogic(logic);
        dv = std::make_shared<RegisterBank>();
        board->SetDvController(dv);
        board->WriteRegister(kIer, kStatusRpsI0);
        t = Target();
    }

    uint32_t Slot(unsigned k) const { return 0xF000 + k * FrameBytes(t); }
    // True when all sequences of slot k hold `value` and the 80-byte heads between them are untouched.
    bool SlotHolds(unsigned k, uint8_t value)
    {
        for (unsigned i = 0; i < Sequences(t); ++i) {
            const uint8_t* seq = At(*board, Slot(k) + 12000 * i);
            for (unsigned b = 0; b < 80; ++b)
                if (seq[b] != 0)
                    return false;
            for (unsigned b = 80; b < 12000; ++b)
                if (seq[b] != value)
                    return false;
        }
        return true;
    }
    uint32_t Count() { return Word(*board, 0xC000); }

    ProgramTarget t;
    std::shared_ptr<FrameLogic> logic;
    std::shared_ptr<RegisterBank> dv;
};

TEST(ProgramShapes, AreTheSizeTheDriverWrites)
{
    ProgramTarget ntsc{0x1C000000, false, 0x201};
    ProgramTarget old{0x1C000000, false, 0x101};
    EXPECT_EQ(IdleProgram(ntsc).size(), 142u);
    EXPECT_EQ(IdleProgram(old).size(), 97u);
    EXPECT_EQ(CaptureProgram(ntsc).size(), 8388u);
}

TEST_P(Programs, IdleInterruptsOncePerFrameAndRefreshesTheMirror)
{
    for (unsigned a = 0; a < 0x400; ++a)
        dv->SetByte(uint16_t(a), uint8_t(a ^ 0x5A));
    SetWord(*board, 0xC0A0, 0x1234);  // kept copies of board registers 0x1004 and 0x100A
    SetWord(*board, 0xC0A4, 0x0040);
    StartProgram(*board, IdleProgram(t));
    Frames(1);
    EXPECT_EQ(interrupts, 1u);
    for (unsigned i = 0; i < 0x150; ++i)
        ASSERT_EQ(At(*board, 0xC400)[i], uint8_t(i ^ 0x5A)) << i;
    for (unsigned i = 0; i < 0x80; ++i)
        ASSERT_EQ(At(*board, 0xC580)[i], uint8_t((0x200 + i) ^ 0x5A)) << i;
    // The kept copies reach the board every frame.
    EXPECT_EQ(board->State().boardRegisters[(0x1004 - 0x1000) / 2], 0x1234);
    EXPECT_EQ(board->State().boardRegisters[(0x100A - 0x1000) / 2], 0x0040);
    board->WriteRegister(0x28, 0x5678);  // the library changes its copy while the program runs

    dv->SetByte(0x10, 0x99);
    dv->SetByte(0x60, 0x98);
    Frames(1);
    EXPECT_EQ(At(*board, 0xC410)[0], 0x99);
    EXPECT_EQ(At(*board, 0xC460)[0], 0x98);
    EXPECT_EQ(board->State().boardRegisters[(0x1004 - 0x1000) / 2], 0x5678);

    // Signal 0 skips the first 80 bytes, not the rest.
    Signals(*board, SignalBit(0), 0);
    dv->SetByte(0x10, 0x11);
    dv->SetByte(0x60, 0x12);
    Frames(1);
    EXPECT_EQ(At(*board, 0xC410)[0], 0x99);
    EXPECT_EQ(At(*board, 0xC460)[0], 0x12);

    Frames(47);
    EXPECT_EQ(interrupts, 50u);
    EXPECT_EQ(board->State().boardInterrupts, 50u);
}

TEST_P(Programs, DeckCommandGoesOutOnSignal1)
{
    StartProgram(*board, IdleProgram(t));
    Frames(1);
    for (unsigned i = 0; i < 32; ++i)
        At(*board, 0xC320)[i] = uint8_t(0xB0 + i);
    Signals(*board, SignalBit(1), 0);
    // The program waits in its frame gate and serves the command at once.
    EXPECT_FALSE(board->ReadRegister(kMc2) & SignalBit(1));
    for (unsigned i = 0; i < 32; ++i)
        EXPECT_EQ(dv->Byte(uint16_t(0x25E + i)), 0xB0 + i);
    EXPECT_EQ(dv->Byte(0x245), 0x73);
    Frames(2);
    EXPECT_EQ(interrupts, 3u);
}

TEST_P(Programs, CaptureStoresSlotBySlotOnlyWhileRunningAndCountsInC000)
{
    // Begin: run and pause off.
    board->WriteRegister(kMc2, 0xC0000000);
    StartProgram(*board, CaptureProgram(t));
    EXPECT_EQ(board->State().boardRegisters[0], 0x1D8);  // the header's first write to 0x1000
    Frames(5);
    EXPECT_EQ(Count(), 0u);
    EXPECT_EQ(board->State().boardRegisters[0], 0x1DE);
    for (unsigned k = 1; k < 32; ++k)
        ASSERT_TRUE(SlotHolds(k, 0)) << k;  // the program keeps writing into slot 0 only

    // Start: one frame per slot, counted.
    Signals(*board, SignalBit(3), 0);
    for (unsigned f = 0; f < 40; ++f) {
        Frames(1);
        ASSERT_EQ(Count(), f + 1);
        ASSERT_TRUE(SlotHolds(f % 32, logic->frame)) << "frame " << f;
    }
    // Pause: the next slot is written again and again, nothing counted.
    Signals(*board, SignalBit(4), 0);
    for (unsigned f = 0; f < 3; ++f) {
        Frames(1);
        EXPECT_EQ(Count(), 40u);
        EXPECT_TRUE(SlotHolds(8, logic->frame));
        EXPECT_TRUE(SlotHolds(9, 100 + 3 + 10));  // slot 9 still holds its frame of the first pass
    }
    // Resume: on from that slot.
    Signals(*board, 0, SignalBit(4));
    Frames(1);
    EXPECT_EQ(Count(), 41u);
    EXPECT_TRUE(SlotHolds(8, logic->frame));
    // Stop: the count stands.
    Signals(*board, 0, SignalBit(3));
    Frames(3);
    EXPECT_EQ(Count(), 41u);
    // One interrupt and one frame read a frame, but for the two frames of the header.
    EXPECT_EQ(interrupts, 52u - 2);
    EXPECT_EQ(board->State().interfaceOutBytes, uint64_t(52 - 2) * Sequences(t) * 11920);
}

TEST_P(Programs, PlaybackSendsSlotsOnlyWhileRunning)
{
    for (unsigned k = 0; k < 32; ++k)
        std::memset(At(*board, Slot(k)), 0x40 + k, FrameBytes(t));
    board->WriteRegister(kMc2, 0xC0000000);
    StartProgram(*board, PlaybackProgram(t));
    Frames(3);
    EXPECT_EQ(logic->sent[0x1020].bytes, 0u);
    EXPECT_EQ(Count(), 0u);

    Signals(*board, SignalBit(3), 0);
    Frames(34);
    const auto& first = logic->sent[0x1020].first;
    ASSERT_EQ(first.size(), 34u * Sequences(t));
    for (unsigned f = 0; f < 34; ++f)
        EXPECT_EQ(first[f * Sequences(t)], 0x40 + f % 32) << f;
    EXPECT_EQ(Count(), 34u);

    // Paused: slot 2 goes out again each frame, uncounted.
    Signals(*board, SignalBit(4), 0);
    Frames(2);
    EXPECT_EQ(Count(), 34u);
    EXPECT_EQ(first.back(), 0x42);
    EXPECT_EQ(first[first.size() - 1 - Sequences(t)], 0x42);
    EXPECT_EQ(logic->sent[0x1020].bytes, uint64_t(36) * Sequences(t) * 11920);
}

TEST_P(Programs, ThumbnailPlaybackRotatesThroughTheEightBuffers)
{
    uint32_t thumbs = t.area + 0xF000 + 32 * FrameBytes(t);
    board->WriteRegister(kMc2, 0xC0004000);
    StartProgram(*board, ThumbnailPlaybackProgram(t, thumbs));
    Frames(2);  // the header
    for (unsigned f = 0; f < 10; ++f) {
        Frames(1);
        const uint32_t base = ThumbnailBase(t, thumbs, f % 8), end = base + (t.pal ? 96 : 80) * 240;
        EXPECT_EQ(Word(*board, 0xC01C), end) << f;
        EXPECT_EQ(board->ReadRegister(kBaseEven1), base) << f;
        EXPECT_EQ(board->ReadRegister(kProtAddr1), end) << f;
        EXPECT_EQ(board->ReadRegister(kPitch1), 240u) << f;
        EXPECT_TRUE(board->ReadRegister(kMc1) & kMc1VideoDma1);
    }
    EXPECT_EQ(Count(), 10u);
    EXPECT_EQ(interrupts, 10u);
}

TEST_P(Programs, CompressionEncodesEachFedBuffer)
{
    for (unsigned wait : {0u, 2u}) {
        SetUp();
        StartProgram(*board, CompressionProgram(t, wait));
        Frames(2);
        EXPECT_EQ(interrupts, 0u);
        // Feed buffer 0, then buffer 1.
        board->WriteRegister(kMc2, 0x08000800);
        board->WriteRegister(kMc2, 0x10001000);
        unsigned frames = 0;
        while (board->ReadRegister(kMc2) & (SignalBit(0) | SignalBit(3)) && frames < 10) {
            Frames(1);
            ++frames;
        }
        EXPECT_EQ(frames, wait + 1);
        EXPECT_TRUE(SlotHolds(0, logic->frame));
        while (board->ReadRegister(kMc2) & (SignalBit(1) | SignalBit(4)) && frames < 20) {
            Frames(1);
            ++frames;
        }
        EXPECT_EQ(frames, 2 * (wait + 1));
        EXPECT_EQ(interrupts, 2u);
        EXPECT_EQ(board->State().encoderInBytes, 2u * 2 * 2 * Sequences(t) * 17280);
    }
}

TEST_P(Programs, EndRequestStopsAnyProgramWithinOneFrame)
{
    uint32_t thumbs = t.area + 0xF000 + 32 * FrameBytes(t);
    std::pair<const char*, std::function<std::vector<uint32_t>()>> programs[] = {
        {"idle", [&] { return IdleProgram(t); }},
        {"capture", [&] { return CaptureProgram(t); }},
        {"playback", [&] { return PlaybackProgram(t); }},
        {"thumbnails", [&] { return ThumbnailPlaybackProgram(t, thumbs); }},
        {"compression", [&] { return CompressionProgram(t, 0); }},
    };
    for (const auto& [name, build] : programs) {
        for (unsigned field = 0; field < 2; ++field) {
            for (uint32_t mc2 : {0xC0000000u, 0xC0004000u}) {
                board->WriteRegister(kMc2, mc2);
                StartProgram(*board, build());
                Frames(3);
                board->AdvanceFields(field);
                EXPECT_TRUE(SignalledStop(*board, 2)) << name << " field " << field << std::hex << " MC2 " << mc2;
                EXPECT_FALSE(board->State().tasks[0].running) << name;
            }
        }
    }
    EXPECT_FALSE(Logged(LogLevel::Error, "RPS"));
}

INSTANTIATE_TEST_SUITE_P(Standards, Programs, ::testing::Values(VideoStandard::Ntsc, VideoStandard::Pal),
                         [](const auto& info) { return info.param == VideoStandard::Pal ? "Pal" : "Ntsc"; });
