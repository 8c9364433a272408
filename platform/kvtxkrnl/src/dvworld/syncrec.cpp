// Synchronised recording: the library arms a recording of the playback onto the deck on the DV
// output with four words of the control area (delay d, start frame r, lead e, pause frame q; all
// 0 when none is armed) and holds the output on its frame. Counting frames of the clock from the
// one in which the board side first sees the words armed (r or q non-zero), it puts the deck into
// record-pause at once, gives the record command at frame e, lets the output go at frame d (the
// held frame, the first queued, goes out first), gives the pause command at frame q, and at
// max(r, q) clears the words: the recording is over and the deck stays in record-pause.
//
// The library's abort clears the words: the deck is stopped at once (before it is handed another
// frame of the output), and the output's pause is let go if it was still held. Without a deck
// with a tape on the DV output the recording cannot happen: the output stays held until the
// abort. When the playback ends while a recording is armed the recording ends with it.
#include "dvside_impl.h"

#include <algorithm>
#include <cstdio>

namespace boardsim {

using namespace dvside;

namespace {

// AV/C commands of the tape recorder subunit.
constexpr uint8_t kRecordOpcode = 0xC2, kWindOpcode = 0xC4;
constexpr uint8_t kRecordOn = 0x75, kRecordPause = 0x7D, kWindStop = 0x60;

constexpr unsigned kPauseSignal = 4;           // MC2 signal 4: the playback program holds its frame
constexpr uint32_t kModeIdle = 0xFFFFFFFFu;    // 0xC008 when no playback runs

}  // namespace

bool DvSide::Impl::SyncRecDeckCommand(uint8_t opcode, uint8_t operand)
{
    if (!syncRec || !syncRec->deck)
        return false;
    const uint8_t frame[] = {0x00, 0x20, opcode, operand};
    return syncRec->deck->Command(frame) == dvworld::AvcResponse::Accepted;
}

// The words cleared while a recording runs: the deck stops now, so that no frame the output sends
// from here on reaches its tape.
void DvSide::Impl::CutSyncRecShortOnAbort()
{
    if (!syncRec || syncRec->ended || Word(kSyncRecStart) || Word(kSyncRecPause))
        return;
    SyncRecDeckCommand(kWindOpcode, kWindStop);
    syncRec->ended = true;
}

void DvSide::Impl::ServeSyncRec(ChipAccess& chip)
{
    const std::array<uint32_t, 4> words{Word(kSyncRecDelay), Word(kSyncRecStart), Word(kSyncRecLead),
                                        Word(kSyncRecPause)};
    const bool armed = words[1] || words[3];
    char line[256];

    if (syncRec && syncRec->ended && armed) {
        chip.Log("sync recording aborted and armed again");
        syncRec.reset();  // stopped at the abort; the new arming starts afresh
    }
    if (!syncRec) {
        // The library writes the pause frame last; a set whose pause frame is 0 is taken once it
        // reads the same in two frames.
        const bool steady = words[3] != 0 || words == syncRecSeen;
        syncRecSeen = words;
        if (!armed || !steady || Word(kPlaybackMode) == kModeIdle)
            return;
        syncRecSeen = {};
        std::shared_ptr<dvworld::DvDevice> deck = devices[Connector()];
        syncRec.emplace();
        syncRec->delay = words[0];
        syncRec->start = words[1];
        syncRec->lead = words[2];
        syncRec->pause = words[3];
        syncRec->deck = deck;
        const bool ready = SyncRecDeckCommand(kRecordOpcode, kRecordPause);
        if (!ready)
            syncRec->deck.reset();
        std::snprintf(line, sizeof line,
                      "sync recording armed: delay %u, start %u, lead %u, pause %u; %s", words[0], words[1],
                      words[2], words[3],
                      ready ? "the deck on the DV output goes into record-pause"
                            : deck ? "the device on the DV output does not record (no deck with a tape): the output "
                                     "stays held until the abort"
                                   : "no device on the DV output: the output stays held until the abort");
        chip.Log(line);
    } else {
        ++syncRec->frame;
    }
    SyncRecording& s = *syncRec;

    if (!armed) {
        CutSyncRecShortOnAbort();
        if (!s.released)
            chip.SetSignal(kPauseSignal, false);
        std::snprintf(line, sizeof line, "sync recording aborted at its frame %llu%s", (unsigned long long)s.frame,
                      s.deck ? ": the deck stops" : "");
        chip.Log(line);
        syncRec.reset();
        return;
    }
    const bool unchanged = words == std::array<uint32_t, 4>{s.delay, s.start, s.lead, s.pause};
    if (Word(kPlaybackMode) == kModeIdle) {
        SyncRecDeckCommand(kWindOpcode, kWindStop);
        if (unchanged)
            for (uint32_t w : {kSyncRecDelay, kSyncRecStart, kSyncRecLead, kSyncRecPause})
                SetWord(w, 0);
        std::snprintf(line, sizeof line, "sync recording ended with the playback at its frame %llu",
                      (unsigned long long)s.frame);
        chip.Log(line);
        syncRec.reset();
        return;
    }
    if (!s.deck)
        return;  // held until the abort

    if (s.frame == s.lead)
        SyncRecDeckCommand(kRecordOpcode, kRecordOn);
    if (s.frame == s.delay) {
        chip.SetSignal(kPauseSignal, false);
        s.released = true;
    }
    if (s.frame == s.pause)
        SyncRecDeckCommand(kRecordOpcode, kRecordPause);
    if (s.frame >= std::max(s.start, s.pause)) {
        if (unchanged)
            for (uint32_t w : {kSyncRecDelay, kSyncRecStart, kSyncRecLead, kSyncRecPause})
                SetWord(w, 0);
        std::snprintf(line, sizeof line, "sync recording done at its frame %llu: the deck stays in record-pause",
                      (unsigned long long)s.frame);
        chip.Log(line);
        syncRec.reset();
    }
}

}  // namespace boardsim
