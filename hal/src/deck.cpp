// Print-to-tape deck control.
#include <hal/deck.h>

#include <kvtx32_dvstatus.h>

#include <cstring>

namespace hal {

namespace {

// Drives the deck by sending command codes through the core library and watching a status block
// that the board rewrites in memory. Send repeats one code until it is accepted, CommandAndWait
// adds the wait for a mode and for the tape to stand or move, and Prepare strings these together
// to reach record pause. TapeFrame reads the position from timecode packs or a counter, and the
// waits on the deck path use it to judge movement. The waits poll on the calling thread, which
// blocks meanwhile.
constexpr size_t kModeOffset = 590;
constexpr size_t kStatusOffset = 606;
constexpr size_t kPositionOffset = 584;
constexpr size_t kFormatOffset = 0x243;
constexpr uint32_t kNoPosition = 0x7FFFFF;

int FromBcd(uint8_t b, uint8_t tensMask)
{
    // The mask strips flag bits that share the tens digit: 0x69 with mask 3 gives 29.
    return ((b >> 4) & tensMask) * 10 + (b & 0x0F);
}

}  // namespace

DeckControl::DeckControl(const DeckCore& core, const DeckAdjustments& ids, const uint8_t* status, bool pal,
                         const DeckOptions& options)
    : core_(core), ids_(ids), status_(status), pal_(pal), options_(options)
{
}

int DeckControl::Mode() const
{
    // The volatile read makes each poll fetch the byte anew. Without a status block the answer 0
    // matches none of the compared modes, so a wait runs to its deadline.
    return status_ ? static_cast<const volatile uint8_t*>(status_)[kModeOffset] : 0;
}

uint8_t DeckControl::StatusByte() const
{
    return status_ ? static_cast<const volatile uint8_t*>(status_)[kStatusOffset] : 0;
}

uint32_t DeckControl::PositionWord() const
{
    if (!status_)
        return kNoPosition << 1;
    uint32_t w;
    std::memcpy(&w, status_ + kPositionOffset, 4);
    return w;
}

void DeckControl::Pause(DWORD ms) const
{
    const DWORD start = timeGetTime();
    // The unsigned difference stays right when the millisecond clock wraps to zero.
    while (timeGetTime() - start < ms)
        Sleep(1);
}

int DeckControl::Send(DWORD code)
{
    if (core_.isConnected && !core_.isConnected())
        return 0;
    const DWORD start = timeGetTime();
    // The code is tried at least once; the deadline and the connection are tested only between
    // tries.
    do {
        if (core_.deckControl(code))
            return 1;
        Sleep(1);
    } while (timeGetTime() - start < kSendMs && Connected());
    return 0;
}

int DeckControl::CommandAndWait(DWORD code, int mode, bool watch)
{
    const bool path = (core_.getAdjustment(ids_.deckPath) & 0xFFFF) != 0;
    const DWORD start = timeGetTime();
    auto beforeDeadline = [&] { return timeGetTime() - start < kWaitMs; };
    if (!path) {
        uint32_t last = PositionWord();
        DWORD stillSince = timeGetTime();
        int changes = 0;
        while (beforeDeadline()) {
            // Without the deck path the code is sent again on each pass until the deck reports the
            // mode.
            Send(code);
            const uint32_t word = PositionWord();
            if ((StatusByte() & 1) && Mode() == mode) {
                // After these codes the tape should stand: with watch, the position must hold
                // still for more than 500 ms. After other codes it should move, and the eleventh
                // change of a valid position ends the wait.
                if (code == 2 || code == 5 || code == 8 || code == 9) {
                    if (!watch)
                        return 1;
                    if (word != last)
                        stillSince = timeGetTime();
                    else if (timeGetTime() - stillSince > 500)
                        return 1;
                } else {
                    const bool valid = ((word >> 1) & kNoPosition) != kNoPosition;
                    if (!valid) {
                        changes = 0;
                    } else {
                        if (!watch)
                            return 1;
                        if (word != last && ++changes > 10)
                            return 1;
                    }
                }
            }
            last = word;
            if (options_.wait == DeckForm::B)
                Sleep(1);
        }
        return 0;
    }
    if (options_.wait == DeckForm::A) {
        // This form does not wait for the mode, and its answer depends on watch alone, not on
        // whether the code was accepted.
        Send(code);
        return watch ? 0 : 1;
    }
    // Taken before the command, so that movement it causes shows against the old position.
    int32_t last = TapeFrame();
    if (!Send(code) && options_.failedSendAnswersZero)
        return 0;
    DWORD stillSince = timeGetTime();
    int changes = 0;
    while (beforeDeadline()) {
        Sleep(1);
        if (core_.isConnected && !core_.isConnected())
            return 0;
        // On the deck path readiness is bit 0x40 of the status byte, not bit 0 as in the loop
        // above.
        if (!(StatusByte() & 0x40) || Mode() != mode)
            continue;
        const int32_t frame = TapeFrame();
        if (dvstatus::TapeStandsAfter(code)) {
            if (!watch)
                return 1;
            if (frame != last)
                stillSince = timeGetTime(), last = frame;
            else if (timeGetTime() - stillSince > 500)
                return 1;
        } else if (frame == -1) {
            // Losing the position starts the count of changes afresh.
            changes = 0;
        } else {
            if (!watch)
                return 1;
            if (frame != last && ++changes > 10)
                return 1;
            last = frame;
        }
    }
    return 0;
}

void DeckControl::CueLoop(DWORD pause, DWORD first, DWORD second, DWORD timecode)
{
    Pause(pause);
    Send(first);
    Pause(1000);
    Send(second);
    Pause(2000);
    // A deck that never reaches the timecode gives up after the cue's deadline.
    const DWORD start = timeGetTime();
    // Only an exact match ends the loop early, so the second code is repeated every 800 ms until
    // the deck reports this very timecode.
    while (core_.getTimecode() != timecode && timeGetTime() - start < kCueMs) {
        Send(second);
        Pause(800);
    }
}

int DeckControl::Prepare()
{
    const int mode = Mode();
    // A deck already in record pause is left as it is, and the trim is not applied.
    if (mode == kDeckModeRecordPause)
        return 1;
    const bool path = (core_.getAdjustment(ids_.deckPath) & 0xFFFF) != 0;
    if (path && (mode == kDeckModePlayPause || mode == kDeckModeReversePause)) {
        // The low word is signed: 0xFFFE is a trim of -2 and sends code 146 twice. The 800 ms
        // after each step give the deck time to carry it out.
        const int trim = int16_t(core_.getAdjustment(ids_.trim) & 0xFFFF);
        const DWORD tc = core_.getTimecode();
        if (trim > 0) {
            // A timecode of -1 gives the cue nothing to compare with, so the cue is skipped.
            if (mode == kDeckModeReversePause && tc != DWORD(-1)) {
                Send(149);
                CueLoop(700, 138, 139, tc);
            }
            for (int i = 0; i < trim; ++i)
                Send(139), Pause(800);
        } else if (trim < 0) {
            if (mode == kDeckModePlayPause && tc != DWORD(-1)) {
                Send(135);
                CueLoop(700, 142, 146, tc);
            }
            for (int i = 0; i < -trim; ++i)
                Send(146), Pause(800);
            const DWORD now = core_.getTimecode();
            if (now != DWORD(-1)) {
                Send(149);
                CueLoop(1000, 138, 139, now);
            }
        }
        if (options_.prepare == DeckForm::A) {
            Send(134);
            Pause(2500);
        } else {
            CommandAndWait(134, kDeckModeRecordPause, true);
        }
        return 1;
    }
    if (path) {
        if (options_.prepare == DeckForm::A) {
            CommandAndWait(66, kDeckModeStop, true);
            CommandAndWait(71, kDeckModeRecord, true);
            CommandAndWait(69, kDeckModeRecordPause, true);
        } else {
            if (mode != kDeckModeStop)
                CommandAndWait(66, kDeckModeStop, true);
            CommandAndWait(134, kDeckModeRecordPause, true);
            if (core_.isConnected && core_.getInputChannel && core_.setInputChannel && core_.isConnected())
                core_.setInputChannel(core_.getInputChannel());
        }
        return 1;
    }
    if (mode != kDeckModePlayPause && mode != kDeckModeReversePause) {
        CommandAndWait(2, kDeckModeStop, true);
        CommandAndWait(3, kDeckModeRecord, true);
        CommandAndWait(5, kDeckModeRecordPause, true);
    } else {
        CommandAndWait(3, kDeckModeRecordPause, true);
    }
    return 1;
}

int32_t DeckControl::TapeFrame() const
{
    if (!status_)
        return -1;
    if (core_.getAdjustment(ids_.packsValid) & 0xFFFF) {
        for (int i = 0; i < 3; ++i) {
            // A copy the board does not rewrite meanwhile: read until two copies agree.
            uint8_t pack[5], again[5];
            // After 100 tries without agreement the last copy is used as it is.
            std::memcpy(pack, status_ + 5 * i, 5);
            for (int tries = 0; tries < 100; ++tries) {
                std::memcpy(again, status_ + 5 * i, 5);
                if (std::memcmp(pack, again, 5) == 0)
                    break;
                std::memcpy(pack, again, 5);
            }
            // Only a timecode pack (0x13) with no byte of 0xFF counts; its bytes 1 to 4 are
            // frames, seconds, minutes and hours. If none of the three packs qualifies, the
            // counter is not used instead.
            if (pack[0] != 0x13 || pack[1] == 0xFF || pack[2] == 0xFF || pack[3] == 0xFF || pack[4] == 0xFF)
                continue;
            return TimecodeToFrames(FromBcd(pack[4], 3), FromBcd(pack[3], 7), FromBcd(pack[2], 7), FromBcd(pack[1], 3));
        }
        return -1;
    }
    // The position is 23 bits above bit 0, and all ones mean none.
    const uint32_t p = (PositionWord() >> 1) & kNoPosition;
    if (p == kNoPosition)
        return -1;
    const uint8_t format = status_[kFormatOffset] & 0xC0;
    int64_t frame = 0;
    // The divisor is the counter's steps per frame, which depends on the recording format.
    // Fractional ones are scaled: 108 steps make 5 PAL frames in format 0x40, and 20 steps make 3
    // NTSC frames in format 0x80, there rounded up.
    switch (format) {
    case 0x00: frame = pal_ ? p / 18 : p / 15; break;
    case 0x40: frame = pal_ ? int64_t(p) * 5 / 108 : p / 18; break;
    case 0x80: frame = pal_ ? p / 8 : (3 * int64_t(p) + 19) / 20; break;
    default: frame = pal_ ? p / 12 : p / 10; break;
    }
    return int32_t(frame);
}

int32_t DeckControl::TimecodeToFrames(int h, int m, int s, int f) const
{
    int64_t frames;
    if (pal_ || (core_.getAdjustment(ids_.dropFrame) & 0xFFFF) != 1) {
        frames = ((int64_t(h) * 60 + m) * 60 + s) * (pal_ ? 25 : 30) + f;
    } else {
        // Surplus seconds move into the minutes first, because the test for dropped numbers needs
        // the real minute.
        m += s / 60;
        s %= 60;
        // Frame numbers 0 and 1 do not exist at the start of a minute unless it is a multiple of
        // ten, so they count as 2.
        if (s == 0 && m % 10 != 0 && f < 2)
            f = 2;
        // Ten minutes hold 17982 frames. 00:00:59:29 gives 1799 and 00:01:00:02 gives 1800 + 2 - 2
        // = 1800, so the count runs on without a gap.
        frames = (int64_t(h) * 6 + m / 10) * 17982 + int64_t(m % 10) * 1800 + int64_t(s) * 30 + f - 2 * (m % 10);
    }
    if (frames < 0 || frames > 0x7FFFFFFF)
        return -1;
    return int32_t(frames);
}

}  // namespace hal
