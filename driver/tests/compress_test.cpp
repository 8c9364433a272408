// Hardware compression and decompression through the board: the states and routes they take,
// the compression program and the pipeline of two input buffers.
#include "avtest.h"
#include "dvtest.h"

namespace {

constexpr uint32_t kDriverState = 0xC040;
constexpr uint32_t kTask0 = 0xC024;

class CodecStateTest : public dvtest::BoardTest
{
protected:
    CodecStateTest() { ownedClock = true; }
    void SetUp() override { Open(); }

    // Waits (on the layer clock) for the compression program to hand back the next frame.
    bool Fetch(std::vector<uint8_t>& frame)
    {
        return PumpUntil([&] { return KvtCompressFrameYUVpOut(frame.data()) != 0; }, 1000);
    }

    std::vector<uint8_t> picture = std::vector<uint8_t>(720 * 480 * 2, 0x80);
    std::vector<uint8_t> frame = std::vector<uint8_t>(120000);
};

TEST_F(CodecStateTest, CompressionRunsItsProgramOnTheEncoderRoute)
{
    const uint32_t idle = Word(kTask0);
    ASSERT_TRUE(KvtCompressBegin());
    EXPECT_EQ(Word(kDriverState), 33u);
    EXPECT_EQ(Word(0xC03C), 48u);
    EXPECT_NE(Word(kTask0), 0u);
    EXPECT_TRUE(KvtCompressBegin());
    EXPECT_EQ(Word(kDriverState), 33u);

    EXPECT_TRUE(KvtCompressEnd());
    EXPECT_EQ(Word(kDriverState), 0u);
    EXPECT_EQ(Word(kTask0), idle);
    EXPECT_FALSE(KvtCompressEnd());
}

TEST_F(CodecStateTest, DecompressionTakesTheDecoderRouteWhateverTheSize)
{
    ASSERT_TRUE(KvtDecompressBeginEx(360, 240, 16));
    EXPECT_EQ(Word(kDriverState), 49u);
    EXPECT_EQ(Word(0xC03C), 49u);
    EXPECT_EQ(Shared().decompressWidth, 360u);
    EXPECT_EQ(Shared().decompressHeight, 240u);
    EXPECT_TRUE(KvtDecompressEnd());
    EXPECT_EQ(Word(kDriverState), 0u);
    EXPECT_FALSE(KvtDecompressEnd());

    // Compression leaves decompression for its own state, and back.
    ASSERT_TRUE(KvtDecompressBegin());
    ASSERT_TRUE(KvtCompressBegin());
    EXPECT_EQ(Word(kDriverState), 33u);
    ASSERT_TRUE(KvtDecompressBegin());
    EXPECT_EQ(Word(kDriverState), 49u);
    EXPECT_EQ(Word(0xC03C), 49u);
}

TEST_F(CodecStateTest, PipelineHoldsTwoPicturesUntilTheyAreFetched)
{
    EXPECT_FALSE(KvtCompressFrameYUVpOut(frame.data()));
    EXPECT_EQ(Word(kDriverState), 33u);  // the fetch began compression

    EXPECT_TRUE(KvtCompressFrameYUVpIn(picture.data()));
    EXPECT_TRUE(KvtCompressFrameYUVpIn(picture.data()));
    EXPECT_FALSE(KvtCompressFrameYUVpIn(picture.data()));

    ASSERT_TRUE(Fetch(frame));
    EXPECT_TRUE(KvtCompressFrameYUVpIn(picture.data()));
    EXPECT_FALSE(KvtCompressFrameYUVpIn(picture.data()));
    ASSERT_TRUE(Fetch(frame));
    ASSERT_TRUE(Fetch(frame));
    EXPECT_FALSE(KvtCompressFrameYUVpOut(frame.data()));
}

TEST_F(CodecStateTest, CompressionStartsWithoutAPictureNobodyFed)
{
    // On the analog input the interrupt thread's work raises signal 0, which the compression
    // program takes for a fed input buffer.
    ASSERT_EQ(Word(0xC03C), 0u);
    ASSERT_TRUE(PumpUntil([&] { return (board->ReadRegister(0x100) & 0x0800) != 0; }, 1000));
    const uint64_t before = board->State().encoderInBytes;
    ASSERT_TRUE(KvtCompressBegin());
    const uint64_t fields = board->Fields();
    ASSERT_TRUE(PumpUntil([&] { return board->Fields() - fields >= 10; }, 1000));
    EXPECT_EQ(board->State().encoderInBytes - before, 2 * 600u);  // the two blocks that prime the encoder
    EXPECT_FALSE(KvtCompressFrameYUVpOut(frame.data()));
}

// The sample-rate converter gets 0x800 and 0 at every begin, also when the encoder route
// remained from the compression before.
TEST_F(CodecStateTest, EveryBeginSendsTheConverterItsCommands)
{
    auto log = std::make_shared<avtest::RegisterLog>();
    board->SetBoardLogic(log);
    for (uint32_t route : {0u, 48u}) {
        SCOPED_TRACE(testing::Message() << "from route " << route);
        ASSERT_EQ(Word(0xC03C), route);
        log->Take();
        ASSERT_TRUE(KvtCompressBegin());
        EXPECT_EQ(avtest::ConverterCommands(log->Take()), (std::vector<uint32_t>{0x800, 0}));
        ASSERT_TRUE(KvtCompressEnd());
    }
}

TEST_F(CodecStateTest, PipelineRefusesAnotherRoute)
{
    ASSERT_TRUE(KvtCompressBegin());
    SetRoute(16);
    EXPECT_FALSE(KvtCompressFrameYUVpIn(picture.data()));
    SetRoute(48);
    EXPECT_TRUE(KvtCompressFrameYUVpIn(picture.data()));
    SetRoute(16);
    EXPECT_FALSE(KvtCompressFrameYUVpOut(frame.data()));
}

// A program deaf to the stop signal: the frame, audio and adjustment calls that stop RPS task 0
// for their work give it up, and the program the library had started runs on, so that the
// interrupts, the counters and the status mirror do not stop with it.
struct DeafCase {
    const char* name;
    bool decompressing;  // the call runs in the decompression state
    DWORD (*call)();
    DWORD result;
};

const DeafCase kDeafCases[] = {
    {"DecompressFrame", true,
     [] {
         std::vector<uint8_t> frame(120000), bitmap(720 * 480 * 3);
         return DWORD(KvtDecompressFrame(frame.data(), bitmap.data()));
     },
     0},
    {"CompressBegin", false, [] { return DWORD(KvtCompressBegin()); }, 0},
    {"SamplingRate", false, [] { return KvtSetSamplingRate(44100); }, 0},
    {"AudioMix", false, [] { return KvtSetAudioMix(3); }, 0},
    {"TrackPitch", false, [] { return DWORD(KvtSetAdjustment(8, 128)); }, 1},
};

class DeafProgram : public dvtest::BoardTest, public ::testing::WithParamInterface<DeafCase>
{
protected:
    DeafProgram() { ownedClock = true; }
    void SetUp() override { Open(); }
};

TEST_P(DeafProgram, TheStoppedProgramRunsOn)
{
    const DeafCase c = GetParam();
    if (c.decompressing) {
        ASSERT_TRUE(KvtDecompressBegin());
    }
    const uint32_t state = Word(kDriverState);
    RunDeafProgram();
    EXPECT_EQ(c.call(), c.result);
    EXPECT_EQ(Word(kDriverState), state);
    EXPECT_TRUE(LibraryProgramRuns());
}

INSTANTIATE_TEST_SUITE_P(Calls, DeafProgram, ::testing::ValuesIn(kDeafCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
