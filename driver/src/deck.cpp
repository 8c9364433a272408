// Deck commands: queued for the deck remote plug-in on the analog inputs, put in control word
// 0xC010 on the queued path, or sent to the DV controller as AV/C tape commands, the plain and
// extended codes translated by the deck type the controller reports.
#include "board.h"
#include "dv_internal.h"

#include <kvtx32.h>
#include <kvtx32_dvstatus.h>
#include <win32x/exports.h>

namespace kvtx {
namespace {

// The mirror's transport byte, read here for the kind of deck that answers.
constexpr uint32_t kDeckTypeMirror = dvstatus::kTransport;
// This bound and the two below size the translation tables as well as limit the codes, so a change
// to one of them changes the length each row of kTranslations has to have.
constexpr uint32_t kLastPlainCode = 14;
constexpr uint32_t kFirstExtendedCode = 65;
constexpr uint32_t kLastExtendedCode = 91;
// Counted in interrupts, the unit TimedMute takes, not in milliseconds.
constexpr uint32_t kDvMuteLength = 60;

// Opcode and operand of the AV/C tape recorder commands 129 to 151.
constexpr uint8_t kTapeCommands[23][2] = {
    {0xC1, 0x60}, {0xC4, 0x60}, {0xC4, 0x75}, {0xC4, 0x65}, {0xC2, 0x75}, {0xC2, 0x7D},
    {0xC3, 0x75}, {0xC3, 0x3F}, {0xC3, 0x4F}, {0xC3, 0x7D}, {0xC3, 0x30}, {0xC3, 0x35},
    {0xC3, 0x39}, {0xC3, 0x6D}, {0xC3, 0x32}, {0xC3, 0x38}, {0xC3, 0x3E}, {0xC3, 0x40},
    {0xC3, 0x42}, {0xC3, 0x45}, {0xC3, 0x48}, {0xC3, 0x49}, {0xC3, 0x4E},
};

// The tape command each deck type takes for the plain codes 0-14 and the extended codes 65-91
// (0: the deck has no such command).
struct DeckTranslation {
    // Indexed by the code itself, 0 to 14.
    uint8_t plain[kLastPlainCode + 1];
    // Indexed by the code less 65, so code 65 is entry 0 and code 91 is entry 26, the last of 27.
    uint8_t extended[kLastExtendedCode - kFirstExtendedCode + 1];
};

// The row number is the deck type, so the order of the rows carries meaning and a new type goes at
// the end together with a larger kDeckTypes. A row left out would not fail to compile: the
// language fills it with zeros, which reads as a deck without commands, as row 1 is. Entries other
// than 0 must stay within 129 to 151, since they index kTapeCommands without a further check.
constexpr DeckTranslation kTranslations[kDeckTypes] = {
    {{  0, 129, 130, 133, 135,   0, 131, 132,   0,   0,   0,   0,   0,   0,   0},
     {129,   0, 131, 132, 138, 135, 133, 139, 146, 143, 147, 140, 148, 135, 149, 141, 150, 145, 151, 136, 137,   0,   0,   0,   0,   0,   0}},
    {{  0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0},
     {  0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0}},
    {{  0, 129,   0, 133, 135,   0, 131, 132,   0,   0,   0,   0,   0,   0,   0},
     {129,   0, 131, 132, 138, 135, 133, 139, 146, 143, 147, 140, 148, 135, 149, 141, 150, 145, 151, 136, 137,   0,   0,   0,   0,   0,   0}},
    {{  0,   0, 130,   0, 135,   0,   0, 132,   0,   0,   0,   0,   0,   0,   0},
     {  0, 130, 130, 132,   0, 135,   0,   0, 132, 143, 147, 140, 148, 135, 149, 141, 150, 145, 151, 136, 137,   0, 143, 140, 135, 141, 145}},
    {{  0,   0, 130,   0, 135,   0, 131,   0,   0,   0,   0,   0,   0,   0,   0},
     {  0, 130, 131, 130,   0, 135,   0, 131,   0, 143, 147, 140, 148, 135, 149, 141, 150, 145, 151, 136, 137,   0, 147, 148, 149, 150, 151}},
    {{  0,   0, 130,   0,   0, 134,   0,   0,   0,   0,   0,   0,   0,   0,   0},
     {  0, 130,   0,   0, 134,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0}},
    {{  0,   0, 130, 133, 138, 133,   0,   0,   0,   0,   0,   0,   0,   0,   0},
     {  0, 130,   0,   0, 133, 138, 133,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0}},
    {{  0,   0, 130,   0,   0, 138, 136, 137, 144, 149, 140, 143, 144, 141, 145},
     {  0, 130, 136, 137, 138,   0,   0,   0, 149, 143, 147, 140, 148, 135, 149, 141, 150, 145, 151, 136, 137,   0, 143, 140, 135, 141, 145}},
    {{  0,   0, 130,   0, 135, 138,   0, 137,   0, 137, 140, 143, 144, 141, 145},
     {  0, 130, 135, 137, 138, 135,   0,   0, 137, 143, 147, 140, 148, 135, 149, 141, 150, 145, 151, 135, 137,   0, 143, 140, 135, 141, 145}},
    {{  0,   0, 130,   0, 135, 138, 136,   0, 136,   0, 148, 147, 149, 150, 151},
     {  0, 130, 136, 135, 138, 135,   0, 136,   0, 143, 147, 140, 148, 135, 149, 141, 150, 145, 151, 136, 135,   0, 147, 148, 149, 150, 151}},
    {{  0,   0, 130, 134, 135, 135, 136, 137, 139, 142, 140, 143, 144, 141, 145},
     {  0, 130, 136, 137, 135, 135, 134, 139, 146, 143, 147, 140, 148, 135, 149, 141, 150, 145, 151, 136, 137, 139, 143, 140, 135, 141, 145}},
    {{  0,   0, 130,   0, 135, 138, 136, 137, 139, 142, 140, 143, 144, 141, 145},
     {  0, 130, 136, 137, 135, 135, 134, 139, 146, 143, 147, 140, 148, 135, 149, 141, 150, 145, 151, 136, 137, 139, 143, 140, 135, 141, 145}},
    {{  0,   0, 130,   0, 135, 138, 136, 137,   0, 148,   0, 143, 144, 141, 145},
     {  0, 130, 136, 137, 138, 135,   0,   0, 148, 143, 147,   0, 148, 135, 149, 141, 150, 145, 151, 136, 137,   0, 143, 140, 135, 141, 145}},
    {{  0,   0, 130,   0, 135, 138, 136, 137,   0, 150, 140, 143, 144,   0, 145},
     {  0, 130, 136, 137, 138, 135,   0,   0, 150, 143, 147, 140, 148, 135, 149,   0, 150, 145, 151, 136, 137,   0, 143, 140, 135, 141, 145}},
    {{  0,   0, 130, 134, 135, 149, 136, 137, 138, 146, 148, 147, 149, 150, 151},
     {  0, 130, 136, 137, 135, 135, 134, 139, 146, 143, 147, 140, 148, 135, 149, 141, 150, 145, 151, 136, 137, 146, 147, 148, 149, 150, 151}},
    {{  0,   0, 130,   0, 135, 138, 136, 137,   0, 147, 140,   0, 144, 141, 145},
     {  0, 130, 136, 137, 138, 135,   0,   0, 147,   0, 147, 140, 148, 135, 149, 141, 150, 145, 151, 136, 137,   0, 143, 140, 135, 141, 145}},
    {{  0,   0, 130,   0, 135, 138, 136, 137,   0, 149, 140, 143,   0, 141, 145},
     {  0, 130, 136, 137, 138, 135,   0,   0, 149, 143, 147, 140, 148, 135, 149, 141, 150, 145, 151, 136, 137,   0, 143, 140, 135, 141, 145}},
    {{  0,   0, 130,   0, 135, 138, 136, 137,   0, 151, 140, 143, 144, 141,   0},
     {  0, 130, 135, 137, 138, 135,   0,   0, 151, 143, 147, 140, 148, 135, 149, 141, 150,   0, 151, 136, 137,   0, 143, 140, 135, 141, 145}},
    {{  0,   0, 130,   0, 135, 142, 136, 137, 138, 146, 148, 147, 149, 150, 151},
     {  0, 130, 136, 137, 135, 135, 134, 139, 146, 143, 147, 140, 148, 135, 149, 141, 150, 145, 151, 136, 137, 146, 147, 148, 149, 150, 151}},
    {{  0,   0, 130,   0, 135, 142, 136, 137, 143,   0, 148,   0, 149, 150, 151},
     {  0, 130, 136, 137, 142, 135,   0, 143,   0, 143,   0, 140, 148, 135, 149, 141, 150, 145, 151, 136, 137,   0, 147, 148, 149, 150, 151}},
    {{  0,   0, 130,   0, 135, 142, 136, 137, 140,   0,   0, 147, 149, 150, 151},
     {  0, 130, 136, 137, 142, 135,   0, 140,   0, 143, 147, 140,   0, 135, 149, 141, 150, 145, 151, 136, 137,   0, 147, 148, 149, 150, 151}},
    {{  0,   0, 130,   0, 135, 142, 136, 137, 144,   0, 148, 147,   0, 150, 151},
     {  0, 130, 136, 137, 142, 135,   0, 135,   0, 143, 147, 140, 148, 135,   0, 141, 150, 145, 151, 136, 137,   0, 147, 148, 149, 150, 151}},
    {{  0,   0, 130,   0, 135, 142, 136, 137, 141,   0, 148, 147, 149,   0, 151},
     {  0, 130, 136, 137, 142, 135,   0, 141,   0, 143, 147, 140, 148, 135, 149, 141,   0, 145, 151, 136, 137,   0, 147, 148, 149, 150, 151}},
    {{  0,   0, 130,   0, 135, 142, 136, 137, 145,   0, 148, 147, 149, 150,   0},
     {  0, 130, 136, 135, 142, 135,   0, 145,   0, 143, 147, 140, 148, 135, 149, 141, 150, 145,   0, 136, 137,   0, 147, 148, 149, 150, 151}},
};

// The offset counts bytes from the start of the mapping and is not checked. The pointer belongs to
// this process's mapping and means nothing in another one.
uint8_t* ControlBytes(uint32_t offset)
{
    return Proc().kernel.rpsUser + offset;
}

// Puts a command string where the board side takes it: the length byte, which marks the command
// pending, goes last so that the side never sees a half-written command.
void PostCommandString(const std::array<uint8_t, kCommandStringBytes>& command)
{
    uint8_t* bytes = ControlBytes(kDeckCommandBytes);
    // Bytes 0 and 1 are left for the end. Relaxed order is enough here because the release store
    // of byte 1 publishes these bytes with it.
    for (uint32_t i = 2; i < kCommandStringBytes; ++i)
        std::atomic_ref<uint8_t>(bytes[i]).store(command[i], std::memory_order_relaxed);
    std::atomic_ref<uint8_t>(bytes[0]).store(command[0], std::memory_order_relaxed);
    // The release order keeps the earlier stores from becoming visible after this one. The value
    // stored is the length 4, and CommandPending relies on its not being zero.
    std::atomic_ref<uint8_t>(bytes[1]).store(command[1], std::memory_order_release);
}

// There is room for one command only, so this has to be asked before PostCommandString, which
// overwrites the bytes without looking.
bool CommandPending()
{
    return std::atomic_ref<uint8_t>(ControlBytes(kDeckCommandBytes)[1]).load(std::memory_order_acquire) != 0;
}

}  // namespace

int TranslateDeckCommand(uint32_t code, uint32_t deckType)
{
    // Tested before the deck type, so a direct tape command passes even when the controller
    // reports a type outside the table.
    if (code >= kFirstTapeCommand && code <= kLastTapeCommand)
        return static_cast<int>(code);
    // What is still 129 or more at this point lies above 151. The deck type comes from a byte and
    // can be as high as 255, so it must be limited before it selects a row.
    if (code >= kFirstTapeCommand || deckType >= kDeckTypes || code > kLastExtendedCode)
        return -1;
    // For example, code 69 on deck type 0 reads extended[4] and gives 138.
    if (code >= kFirstExtendedCode)
        return kTranslations[deckType].extended[code - kFirstExtendedCode];
    // Codes 15 to 64 lie between the two ranges and belong to neither table.
    if (code > kLastPlainCode)
        return -1;
    return kTranslations[deckType].plain[code];
}

// The command must be within 129 to 151, as the index is not checked. Command 135 takes entry 6
// and gives BF 04 00 20 C3 75, where the 04 counts the four bytes after it.
std::array<uint8_t, kCommandStringBytes> DeckCommandString(uint32_t tapeCommand)
{
    const uint8_t* c = kTapeCommands[tapeCommand - kFirstTapeCommand];
    // 0xBF and the frame length, then an AV/C CONTROL frame to tape recorder subunit 0.
    return {0xBF, 0x04, 0x00, 0x20, c[0], c[1]};
}

}  // namespace kvtx

using namespace kvtx;

extern "C" {

// Tries up to three paths in a fixed order: the plug-in, the control word, then the DV controller.
// The answer is 1 for a command that was taken and 0 for one that was refused.
DWORD WINAPI KvtDeckControl(DWORD code)
{
    if (!HasBoard())
        return 0;
    // Read once, so that the choice of the path and the mute at the end go by the same route even
    // if it is switched meanwhile.
    const uint32_t route = GetControl(kBoardRoute);
    if (route <= 1) {
        const int queued = QueueRemoteCommand(code & ~kContinuous);
        // Only -1, no plug-in, lets the command go on to the other paths. A 0 is final: the
        // plug-in still has a command waiting, and sending this one elsewhere would bypass it.
        if (queued >= 0)
            return static_cast<DWORD>(queued);
    }
    // The path is a setting of this process, changed through adjustment 10.
    if (Proc().deckCommandPath == 0) {
        uint32_t none = 0;
        // Zero marks the word as empty. The exchange succeeds only on an empty word, so of two
        // processes that queue at once one gets 0 and neither overwrites the other. The code goes
        // in untranslated, with its continuous bit.
        return Control(kQueuedDeckCommand).compare_exchange_strong(none, code, std::memory_order_relaxed) ? 1 : 0;
    }
    // The continuous bit makes a code larger than 151, so continuous commands are refused on this
    // path.
    if (CommandPending() || code > kLastTapeCommand)
        return 0;
    const uint8_t deckType =
        std::atomic_ref<uint8_t>(Proc().dvStatusMirror[kDeckTypeMirror]).load(std::memory_order_relaxed);
    const int tapeCommand = TranslateDeckCommand(code, deckType);
    if (tapeCommand < 0)
        return 0;
    // The deck has no such command: nothing is sent and nothing muted, yet the caller is told that
    // the code was accepted.
    if (tapeCommand == 0)
        return 1;
    PostCommandString(DeckCommandString(static_cast<uint32_t>(tapeCommand)));
    // Only a DV route is muted, at once and for 60 interrupts.
    if (IsDvRoute(route))
        TimedMute(0, kDvMuteLength);
    return 1;
}

DWORD WINAPI KvtDeckControlContinuous(DWORD code)
{
    // The bit reaches the control word, while the plug-in path strips it, so there the command
    // equals a plain one.
    return KvtDeckControl(code | kContinuous);
}

// A constant that reads neither the board nor the mirror.
DWORD WINAPI KvtDeckStatus(void)
{
    return 0;
}

DWORD WINAPI KvtGetAbsoluteTrackNo(void)
{
    return 0;
}

}  // extern "C"

TAVIK_EXPORT(KvtDeckControl);
TAVIK_EXPORT(KvtDeckControlContinuous);
TAVIK_EXPORT(KvtDeckStatus);
TAVIK_EXPORT(KvtGetAbsoluteTrackNo);
