// The simulated board of a sibling family, as its core library sees it and as tests and the
// famboard tool control it. One board per family and machine root, in shared memory, so that
// every process of the machine sees the same board.
//
// The output counter runs on the layer's clock at the standard's frame rate (25 or 30000/1001
// Hz) while the ring runs, and holds at w - 1 when it reaches the committed limit w; with
// machine.ini [Families] Clock=manual it moves only when stepped. Every frame output is logged
// to <root>/families/<name>/output.log ("number checksum") and its audio area's samples are
// appended to <root>/families/<name>/output.wav.
#pragma once

#include <cstdint>
#include <string>

namespace families {

// Driver states of the ring.
constexpr uint32_t kStateIdle = 0;
constexpr uint32_t kStateBegun = 512;
constexpr uint32_t kStateRunning = 513;

struct BoardStatus {
    bool pal = true;
    uint32_t state = kStateIdle;
    uint32_t counter = 0;  // the frame on output
    uint32_t limit = 0;    // frames below it are committed
    uint32_t ringFrames = 0;
    uint32_t logged = 0;  // frames output since the ring began
    bool error = false;
    bool deck = false;       // a DV deck answers on the DV port
    uint32_t routeSets = 0;  // times the input routing was set
};

class FamilyBoard
{
public:
    // The board of a family ("kvtxrt", "klb", "zelr", "zel", "nimz"), made on first use; the standard is
    // machine.ini [Families] Standard (PAL unless NTSC), the ring's frames [Families] RingFrames.
    static FamilyBoard* Open(const std::string& family);

    BoardStatus Status();
    // The counter catches up with the clock (every entry that reads the board does so first).
    void Advance();
    // Manual clock: outputs up to n frames as their periods would.
    void Step(uint32_t frames);
    void RaiseOutputError();
    // A DV deck plugged into (or pulled from) the DV port.
    void PlugDeck(bool plugged);
    bool DeckConnected();
    uint32_t InputChannel();
    void SetInputChannel(uint32_t channel);

    bool Begin();
    bool Start();
    bool Stop();
    bool End();
    bool Pause(bool on);
    uint32_t Counter();
    uint32_t Commit(uint32_t limit);
    bool Error();
    void ClearError();
    // Picture of ring frame n (rows of 1440 bytes); the audio area lies in the 8640 bytes before.
    // The boards of the software-playback families ("zel", "nimz") hold a DV frame there
    // instead, in a ring of 32, and their output record takes the audio out of the DV frames.
    uint8_t* Picture(uint32_t n);
    // The audio buffer of the Tavik-RT board ("kvtxrt"; null on the other families' boards): banks
    // of stereo 16-bit pairs, played from the resume position on, a frame's samples with each
    // frame output, wrapping at the buffer's end. Its output record reads the audio there.
    uint8_t* AudioBuffer();
    uint32_t AudioBanks();
    uint32_t AudioBankBytes();
    // Byte offset in the audio buffer of the next sample pair to play.
    uint32_t AudioResume();
    void* Common();
    void* DvStatus();
    uint32_t Adjustment(uint32_t id);
    bool SetAdjustment(uint32_t id, uint32_t value);
    uint32_t SamplingRate();
    bool SetSamplingRate(uint32_t rate);

    struct Shared;
    ~FamilyBoard();
    FamilyBoard(const FamilyBoard&) = delete;
    FamilyBoard& operator=(const FamilyBoard&) = delete;

private:
    FamilyBoard(std::string family, void* mapping, Shared* shared, uint8_t* ring, uint8_t* audio)
        : family_(std::move(family)), mapping_(mapping), s_(shared), ring_(ring), audio_(audio)
    {
    }
    void OutputLocked(uint32_t frame);
    void TickLocked(uint64_t ticks);
    std::string family_;
    void* mapping_;
    Shared* s_;
    uint8_t* ring_;
    uint8_t* audio_;
};

}  // namespace families
