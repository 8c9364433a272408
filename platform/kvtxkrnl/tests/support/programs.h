// RPS programs as the driver library writes them, word by word, for the board tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace boardtest {

struct ProgramTarget
{
    uint32_t area;            // physical address of the RPS area (P)
    bool pal = false;         // 12 DIF sequences a frame, else 10
    uint16_t revision = 0x201;
};

// Collects command words for the start of the RPS area and resolves forward jumps.
class ProgramWriter
{
public:
    explicit ProgramWriter(const ProgramTarget& target) : t_(target) {}

    const ProgramTarget& Target() const { return t_; }
    uint32_t Here() const { return t_.area + 4 * uint32_t(words_.size()); }
    size_t Emit(uint32_t word);
    // Emits a placeholder operand; Resolve makes it the current address.
    size_t Later() { return Emit(0); }
    void Resolve(size_t index) { words_[index] = Here(); }
    void Patch(size_t index, uint32_t value) { words_[index] = value; }
    uint32_t AddressOf(size_t index) const { return t_.area + 4 * uint32_t(index); }
    const std::vector<uint32_t>& Words() const { return words_; }

    // Building blocks; Debi returns the index of its DEBI_AD operand.
    size_t Debi(uint32_t config, uint32_t ad, uint32_t command);
    void DeckCommand();
    void Gate();
    void Forward();
    void MirrorIdleCapture();
    void MirrorPlayback();
    void Serial();

private:
    ProgramTarget t_;
    std::vector<uint32_t> words_;
};

unsigned Sequences(const ProgramTarget& t);
uint32_t FrameBytes(const ProgramTarget& t);
uint32_t Ring(const ProgramTarget& t);  // physical address of ring slot 0

std::vector<uint32_t> IdleProgram(const ProgramTarget& t);
std::vector<uint32_t> CaptureProgram(const ProgramTarget& t);
std::vector<uint32_t> PlaybackProgram(const ProgramTarget& t);
// Thumbnail buffer j at thumbnails + j x (height / 6) x 240.
std::vector<uint32_t> ThumbnailPlaybackProgram(const ProgramTarget& t, uint32_t thumbnails);
uint32_t ThumbnailBase(const ProgramTarget& t, uint32_t thumbnails, unsigned j);
std::vector<uint32_t> CompressionProgram(const ProgramTarget& t, unsigned compressWait);
// Input picture of buffer b of the compression program.
uint32_t CompressInput(const ProgramTarget& t, unsigned b);

}  // namespace boardtest
