// A board with the world around it for the DV side's tests: built from a board.ini text in a
// fresh machine root, stepped by hand, and driven the way the driver library drives it.
#pragma once

#include "driver.h"
#include "programs.h"

#include <boardsim/board.h>
#include <boardsim/dvside.h>
#include <boardsim/saa7146.h>
#include <dvworld/pictures.h>
#include <dvworld/world.h>

#include <testroot.h>

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dvtest {

using boardsim::VideoStandard;
using dvworld::Standard;

// Routes of the driver library, and what it writes to the board registers for them.
enum class Route { Analog1, Analog2, Dv1, Dv2, Playback, Encoder, Decoder };

class WorldTest : public ::testing::Test
{
protected:
    // Builds the board (configured, its interrupt enabled) with the world of the INI text.
    void Build(const std::string& boardIni, VideoStandard standard = VideoStandard::Pal);

    Standard standard() const { return pal ? Standard::Pal : Standard::Ntsc; }
    boardtest::ProgramTarget Target() const;
    void Frames(unsigned n) { board->AdvanceFields(2 * n); }

    // A board register as the library writes it: 0x1004 and 0x100A also into their kept copies,
    // which the running programs forward every frame.
    void SetBoardRegister(uint16_t address, uint16_t value);
    uint16_t BoardRegister(uint16_t address);
    // The route bits of 0x1004 and 0x100A, and the controller's audio class with its handshake.
    void SetRoute(Route route);
    void SetAudioClass(uint8_t audioClass, uint8_t format = 0x80);
    uint8_t ControllerByte(uint16_t address);

    // Starts a program in RPS task 0 and the run signal.
    void Start(const std::vector<uint32_t>& program, bool run = true);
    uint32_t Word(uint32_t offset) { return boardtest::Word(*board, offset); }
    void SetWord(uint32_t offset, uint32_t value) { boardtest::SetWord(*board, offset, value); }
    uint8_t Mirror(uint16_t offset) { return boardtest::At(*board, 0xC400)[offset]; }
    uint8_t* Slot(unsigned k) { return boardtest::At(*board, 0xF000 + k * uint32_t(dvworld::FrameBytes(standard()))); }

    // Places the deck command bytes as the library's deck control does, and a timecode request
    // served to the end: the answer code and the BCD timecode.
    void SendDeckCommand(uint8_t opcode, uint8_t operand);
    std::pair<uint32_t, uint32_t> RequestTimecode(unsigned maxFrames = 10);

    win32test::ScopedMachineRoot root;
    std::unique_ptr<boardsim::Board> board;
    std::unique_ptr<dvworld::World> world;
    bool pal = true;
};

// A DV frame decoded by FFmpeg's DV decoder: the planes as it gives them.
struct Decoded
{
    int width = 0, height = 0, chromaWidth = 0, chromaHeight = 0;
    std::vector<uint8_t> y, u, v;
    uint8_t Y(int x, int line) const { return y[size_t(line) * size_t(width) + size_t(x)]; }
    uint8_t U(int x, int line) const;
    uint8_t V(int x, int line) const;
};
std::optional<Decoded> FfmpegDecode(const uint8_t* frame, size_t bytes);

// The audio of DV frames as FFmpeg's DV demuxer reads it: interleaved stereo of the first pair.
struct DemuxedAudio
{
    int rate = 0;
    std::vector<int16_t> samples;
};
DemuxedAudio FfmpegDemuxAudio(const std::vector<uint8_t>& frames);

// Whether the decoded picture shows the eight bars, within `tolerance` of their values.
::testing::AssertionResult ShowsBars(const Decoded& picture, Standard standard, int tolerance = 10);

double LumaPsnr(const dvworld::Yuy2Picture& a, const Decoded& b);

}  // namespace dvtest
