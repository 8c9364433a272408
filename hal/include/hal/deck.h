// Print-to-tape deck control of the device objects: bringing the deck to record-ready, sending
// deck commands and waiting for the deck's mode, the tape position as a frame number, and
// timecode to frames. The core library's entries and the adjustment ids are the family's.
//
// Every wait has a deadline on the layer clock: a deck that stops answering ends each wait.
#pragma once

#include <windows.h>

#include <cstdint>

namespace hal {

struct DeckCore {
    DWORD(WINAPI* deckControl)(DWORD code) = nullptr;
    DWORD(WINAPI* getTimecode)(void) = nullptr;
    DWORD(WINAPI* getAdjustment)(DWORD id) = nullptr;
    // Null: the family does not ask whether the deck answers.
    DWORD(WINAPI* isConnected)(void) = nullptr;
    DWORD(WINAPI* getInputChannel)(void) = nullptr;
    BOOL(WINAPI* setInputChannel)(DWORD) = nullptr;
};

// The adjustment ids of the family: drop-frame timecode, tape frame from the timecode packs,
// the deck path, the signed record-start trim.
struct DeckAdjustments {
    DWORD dropFrame = 0x104;
    DWORD packsValid = 0x109;
    DWORD deckPath = 0x10A;
    DWORD trim = 0x110;
};

enum class DeckForm { A, B };

struct DeckOptions {
    DeckForm prepare = DeckForm::A;  // the steps of preparing
    DeckForm wait = DeckForm::A;     // the rules of command and wait
    bool failedSendAnswersZero = true;
};

// The deck modes compared.
constexpr int kDeckModeStop = 2;
constexpr int kDeckModeRecord = 5;
constexpr int kDeckModeRecordPause = 6;
constexpr int kDeckModePlayPause = 10;
constexpr int kDeckModeReversePause = 14;

class DeckControl
{
public:
    DeckControl(const DeckCore& core, const DeckAdjustments& ids, const uint8_t* status, bool pal,
                const DeckOptions& options);

    int Prepare();
    int Send(DWORD code);
    int CommandAndWait(DWORD code, int mode, bool watch);
    int32_t TapeFrame() const;
    int32_t TimecodeToFrames(int hours, int minutes, int seconds, int frames) const;

    // The deadlines (milliseconds of the layer clock).
    static constexpr DWORD kSendMs = 10000;
    static constexpr DWORD kWaitMs = 20000;
    static constexpr DWORD kCueMs = 20000;

private:
    int Mode() const;
    uint8_t StatusByte() const;
    uint32_t PositionWord() const;
    bool Connected() const { return !core_.isConnected || core_.isConnected(); }
    void Pause(DWORD ms) const;
    void CueLoop(DWORD pause, DWORD first, DWORD second, DWORD timecode);

    DeckCore core_;
    DeckAdjustments ids_;
    const uint8_t* status_;
    bool pal_;
    DeckOptions options_;
};

}  // namespace hal
