/*
 * Builds the RPS programs the tests run: idle, capture, playback with or without thumbnails, and
 * compression. ProgramWriter appends 32-bit command words, and the shared blocks (gate, register
 * forwarding, status mirrors, serial transfers) are put together into loops. Forward jumps are
 * emitted with an open operand that is resolved once the target is reached. Jump operands and
 * store targets are absolute bus addresses computed from the target's area, so a finished program
 * cannot be moved. Some programs also rewrite their own operands while they run, so they need
 * writable memory.
 */
#include "programs.h"

namespace boardtest {

unsigned Sequences(const ProgramTarget& t) { return t.pal ? 12 : 10; }
// 120000 bytes for NTSC and 144000 for PAL.
uint32_t FrameBytes(const ProgramTarget& t) { return 12000 * Sequences(t); }
uint32_t Ring(const ProgramTarget& t) { return t.area + 0xF000; }

// The index returned is what Patch and AddressOf take to reach this word later.
size_t ProgramWriter::Emit(uint32_t word)
{
    words_.push_back(word);
    return words_.size() - 1;
}

// One DEBI transfer as a program: load configuration, address and command, clear the DEBI flag,
// upload, and wait for the flag. The clear must precede the upload, or an old flag would end the
// wait at once. Returns the index of the address operand, so that Forward can have it filled in at
// run time.
size_t ProgramWriter::Debi(uint32_t config, uint32_t ad, uint32_t command)
{
    Emit(0x9000011F);
    Emit(config);
    Emit(0x90000122);
    size_t operand = Emit(ad);
    Emit(0x90000120);
    Emit(command);
    Emit(0x00000002);
    Emit(0x40000002);
    Emit(0x20000002);
    return operand;
}

// Drops signal 1 before the transfers, so a request raised during them stays pending for the next
// gate. The 32-byte block goes out ahead of the single byte.
void ProgramWriter::DeckCommand()
{
    Emit(0x00400000);
    Debi(0x03C60000, t_.area + 0xC320, 0x0040025E);
    Debi(0x03C60000, 0x73, 0x00020245);
}

// Waits for the 0x00100000 event, but wakes for signals 1 and 2 as well. Signal 2 is cleared and
// stops the task; clearing it is the acknowledgement SignalledStop looks for. Signal 1 sends the
// deck command.
void ProgramWriter::Gate()
{
    Emit(0x00100000);
    uint32_t wait = Here();
    Emit(0x28D00000);
    Emit(0x84800000);
    size_t overStop = Later();
    Emit(0x00800000);
    Emit(0x50000000);
    Resolve(overStop);
    Emit(0x84400000);
    size_t overCommand = Later();
    DeckCommand();
    Resolve(overCommand);
    // Back to the wait unless the event has come. The event is not cleared again, so one that
    // arrives during a deck command is not lost.
    Emit(0x84100000);
    Emit(wait);
}

// Sends the current contents of registers 0x28 and 0x24 to board addresses 0x1004 and 0x100A. A
// store command writes the register into the address operand of the DEBI transfer further on,
// which then sends it as immediate data. The five zero words keep the store apart from the operand
// it changes.
void ProgramWriter::Forward()
{
    Emit(0xA000010A);
    size_t to1004 = Later();
    for (int i = 0; i < 5; ++i)
        Emit(0);
    Patch(to1004, AddressOf(Debi(0x100A0000, 0, 0x00041004)));
    Emit(0xA0000109);
    size_t to100A = Later();
    for (int i = 0; i < 5; ++i)
        Emit(0);
    Patch(to100A, AddressOf(Debi(0x100A0000, 0, 0x0004100A)));
}

void ProgramWriter::MirrorIdleCapture()
{
    // While signal 0 is set, the first 80 bytes of the mirror at 0xC400 stay as they are; the
    // other two blocks are refreshed regardless.
    Emit(0x80200000);
    size_t overStatus = Later();
    Debi(0x03C60000, t_.area + 0xC400, 0x00A10000);
    Resolve(overStatus);
    Debi(0x03C60000, t_.area + 0xC450, 0x02010050);
    Debi(0x03C60000, t_.area + 0xC580, 0x01010200);
}

void ProgramWriter::MirrorPlayback()
{
    // 336 bytes in one transfer: the 80 and the 256 that the idle and capture mirror reads
    // separately, here without the signal test.
    Debi(0x03C60000, t_.area + 0xC400, 0x02A10000);
    Debi(0x03C60000, t_.area + 0xC580, 0x01010200);
}

void ProgramWriter::Serial()
{
    // Emits nothing for other revisions, so program length and later addresses depend on the
    // revision.
    if (t_.revision != 0x201)
        return;
    Debi(0x100A0000, 0x10, 0x0004100E);
    Debi(0x03C20000, t_.area + 0xC2B0, 0x00851012);
    Debi(0x100A0000, 0x12, 0x0004100E);
    Debi(0x10020000, t_.area + 0xC260, 0x008E100C);
    // 68 bytes: the 34 two-byte entries that StartProgram prepares at 0xC210.
    Debi(0x100A0000, t_.area + 0xC210, 0x0088100A);
}

std::vector<uint32_t> IdleProgram(const ProgramTarget& t)
{
    ProgramWriter w(t);
    // Signals 1 and 2 are cleared once, outside the loop, so a request left from before the start
    // is dropped while later ones reach the gate.
    w.Emit(0x00400000);
    w.Emit(0x00800000);
    uint32_t loop = w.Here();
    w.Gate();
    w.Emit(0x10100000);
    w.Serial();
    w.Emit(0x24100000);
    w.Forward();
    w.MirrorIdleCapture();
    w.Emit(0x60000000);
    w.Emit(0x80000000);
    w.Emit(loop);
    return w.Words();
}

namespace {

void CounterSetup(ProgramWriter& w)
{
    w.Emit(0x9000013B);
    w.Emit(0xFFFFFFFF);
    w.Emit(0x90000139);
    w.Emit(0x00FD7D11);
    // Copies register 0x114 to the control word at 0xC000; the slot blocks repeat this after their
    // interrupt.
    w.Emit(0xA0000145);
    w.Emit(w.Target().area + 0xC000);
}

uint32_t SequenceAddress(const ProgramTarget& t, unsigned slot, unsigned i)
{
    // The 80 bytes skip the first block of a 12000-byte sequence, and the transfers move the
    // remaining 11920. For NTSC, slot 1 and sequence 2 give 12000 * 12 + 80 = 144080 past the
    // ring's start.
    return Ring(t) + 12000 * (Sequences(t) * slot + i) + 80;
}

// The start of a slot block: the frame gate, then the frame's first write to the DV interface
// (`start` register 0x1024 or 0x1026), the kept registers, and the wait for the second field.
void SlotBlockStart(ProgramWriter& w, uint32_t start)
{
    // This event is cleared ahead of the gate and awaited after it, so it also counts if it comes
    // while the gate is still busy.
    w.Emit(0x00020000);
    w.Gate();
    w.Emit(0x20020000);
    w.Debi(0x100A0000, 0, 0x00040000 | start);
    w.Forward();
    w.Emit(0x10100000);
    w.Emit(0x24100000);
}

// Uncounted frame: hold the counter, interrupt, and do the block again.
void NotCounted(ProgramWriter& w, uint32_t block)
{
    w.Emit(0x90000139);
    w.Emit(0x00FC7C10);
    w.Emit(0x60000000);
    w.Emit(0x80000000);
    w.Emit(block);
}

// Thumbnail table: one entry per buffer loads the video DMA 1 base registers and, in register
// 0x20, the address of the next entry; all entries leave through one exit jump that each slot
// block points back at itself. Returns the exit jump's operand and the entries.
struct Thumbnails
{
    size_t exitOperand = 0;
    uint32_t entries[8] = {};
};

Thumbnails ThumbnailTable(ProgramWriter& w, uint32_t thumbnails)
{
    Thumbnails table;
    // The table sits in the program's path, so the first run jumps over it; the entries are
    // entered from ThumbnailStep.
    w.Emit(0x80000000);
    size_t overTable = w.Later();
    size_t nextOperand[8];
    size_t exitJump[8];
    unsigned lines = w.Target().pal ? 96 : 80;
    for (unsigned j = 0; j < 8; ++j) {
        table.entries[j] = w.Here();
        // A buffer is 80 lines of 240 bytes for NTSC (19200) and 96 for PAL (23040).
        uint32_t base = ThumbnailBase(w.Target(), thumbnails, j);
        // One field, top line first: the even field from the buffer's start, the odd one parked
        // at the protection address just past the buffer.
        w.Emit(0x90000100);
        w.Emit(base + lines * 240);
        w.Emit(0x90000101);
        w.Emit(base);
        w.Emit(0x90000102);
        w.Emit(base + lines * 240);
        w.Emit(0x90000103);
        w.Emit(240);
        w.Emit(0x90000108);
        nextOperand[j] = w.Later();
        w.Emit(0x80000000);
        exitJump[j] = w.Later();
    }
    uint32_t exit = w.Here();
    w.Emit(0x80000000);
    table.exitOperand = w.Later();
    for (unsigned j = 0; j < 8; ++j) {
        // Entry 7 links back to entry 0, so the buffers are used in a circle.
        w.Patch(nextOperand[j], table.entries[(j + 1) % 8]);
        w.Patch(exitJump[j], exit);
    }
    w.Resolve(overTable);
    // Register 0x20 must hold the first entry before the first ThumbnailStep reads it.
    w.Emit(0x90000108);
    w.Emit(table.entries[0]);
    return table;
}

// Calls the next table entry like a subroutine. A store command copies from a register to memory,
// so registers carry the addresses: the return address goes through 0x08 into the exit jump, and
// the entry's address from 0x20 into the jump below. The entry then loads 0x08 with its real value
// and 0x20 with its successor, and the exit jump comes back here for the upload.
void ThumbnailStep(ProgramWriter& w, const Thumbnails& table)
{
    w.Emit(0x9000013F);
    w.Emit(0x00400000);  // video DMA 1 off while its registers change
    w.Emit(0x90000102);
    size_t back = w.Later();  // register 0x08 carries the way back into the table's exit
    w.Emit(0xA0000102);
    w.Emit(w.AddressOf(table.exitOperand));
    w.Emit(0xA0000108);
    size_t into = w.Later();
    w.Emit(0x80000000);
    // Later emits the operand of the jump just written, and the store above is aimed at it; at run
    // time it holds the entry's address.
    w.Patch(into, w.AddressOf(w.Later()));
    w.Resolve(back);
    w.Emit(0x40000004);
    w.Emit(0x9000013F);
    w.Emit(0x00400040);
    // Leaves the base address now in use at 0xC01C.
    w.Emit(0xA0000100);
    w.Emit(w.Target().area + 0xC01C);
}

// A null pointer omits the table and the step in each slot.
std::vector<uint32_t> Playback(const ProgramTarget& t, const uint32_t* thumbnails)
{
    ProgramWriter w(t);
    Thumbnails table;
    if (thumbnails)
        table = ThumbnailTable(w, *thumbnails);
    w.Emit(0x00400000);
    w.Emit(0x00800000);
    CounterSetup(w);
    w.Emit(0x10020000);
    w.Emit(0x24020000);
    w.Debi(0x100A0000, 0x1D9, 0x00041000);
    w.Debi(0x100A0000, 0x1DF, 0x00041000);
    w.MirrorPlayback();
    w.Emit(0x10020000);
    w.Emit(0x24020000);
    w.MirrorPlayback();
    uint32_t first = w.Here();
    for (unsigned k = 0; k < 32; ++k) {
        uint32_t block = w.Here();
        SlotBlockStart(w, 0x1024);
        w.Emit(0x90000139);
        w.Emit(0x00FC7C10);
        w.MirrorPlayback();
        w.Serial();
        // Goes on if signal 3 is set; otherwise the block interrupts and starts over without
        // sending the slot.
        w.Emit(0x81000000);
        size_t running = w.Later();
        w.Emit(0x60000000);
        w.Emit(0x80000000);
        w.Emit(block);
        w.Resolve(running);
        if (thumbnails)
            ThumbnailStep(w, table);
        for (unsigned i = 0; i < Sequences(t); ++i)
            w.Debi(0x100A0000, SequenceAddress(t, k, i), 0x5D201020);
        // With signal 4 set the counting write is skipped, and the second test below returns to
        // this block, so the same slot is sent again while paused.
        w.Emit(0x82000000);
        size_t paused = w.Later();
        w.Emit(0x90000139);
        w.Emit(0x00FE7E12);
        w.Resolve(paused);
        w.Emit(0x60000000);
        w.Emit(0xA0000145);
        w.Emit(t.area + 0xC000);
        w.Emit(0x82000000);
        w.Emit(block);
    }
    w.Emit(0x80000000);
    w.Emit(first);
    w.Emit(0x50000000);
    return w.Words();
}

}  // namespace

std::vector<uint32_t> CaptureProgram(const ProgramTarget& t)
{
    ProgramWriter w(t);
    w.Emit(0x00400000);
    w.Emit(0x00800000);
    CounterSetup(w);
    w.Debi(0x100A0000, 0x1D8, 0x00041000);
    w.Emit(0x10020000);
    w.Emit(0x24020000);
    w.Debi(0x100A0000, 0x1DC, 0x00041000);
    w.MirrorIdleCapture();
    w.Emit(0x10020000);
    w.Emit(0x24020000);
    w.Debi(0x100A0000, 0x1DE, 0x00041000);
    w.MirrorIdleCapture();
    uint32_t first = w.Here();
    size_t toNext = 0;
    for (unsigned k = 0; k < 32; ++k) {
        // Each block's last jump is resolved to the start of the next one. Slot 0 has no
        // predecessor, and resolving then would overwrite word 0.
        if (k)
            w.Resolve(toNext);
        uint32_t block = w.Here();
        SlotBlockStart(w, 0x1026);
        w.MirrorIdleCapture();
        // The sequences are read into the slot before the signals are tested; a frame that is not
        // counted is overwritten by the next pass over the same block.
        for (unsigned i = 0; i < Sequences(t); ++i)
            w.Debi(0x104A0000, SequenceAddress(t, k, i), 0x5D211022);
        w.Serial();
        w.Emit(0x81000000);  // run: see whether paused
        size_t running = w.Later();
        NotCounted(w, block);
        w.Resolve(running);
        w.Emit(0x86000000);  // not paused: count
        size_t counted = w.Later();
        NotCounted(w, block);
        w.Resolve(counted);
        w.Emit(0x90000139);
        w.Emit(0x00FE7E12);
        w.Emit(0x60000000);
        w.Emit(0xA0000145);
        w.Emit(t.area + 0xC000);
        w.Emit(0x80000000);
        toNext = w.Later();
    }
    w.Resolve(toNext);
    w.Emit(0x80000000);
    w.Emit(first);
    w.Emit(0x50000000);
    return w.Words();
}

std::vector<uint32_t> PlaybackProgram(const ProgramTarget& t)
{
    return Playback(t, nullptr);
}

uint32_t ThumbnailBase(const ProgramTarget& t, uint32_t thumbnails, unsigned j)
{
    return thumbnails + j * (t.pal ? 96 : 80) * 240;
}

std::vector<uint32_t> ThumbnailPlaybackProgram(const ProgramTarget& t, uint32_t thumbnails)
{
    return Playback(t, &thumbnails);
}

uint32_t CompressInput(const ProgramTarget& t, unsigned b)
{
    // Buffer 0 starts two frames into the ring, just after the two output slots (240000 bytes for
    // NTSC). Each buffer takes 69120 bytes per sequence, 691200 for NTSC.
    return Ring(t) + (b * 69120 + 24000) * Sequences(t);
}

// Waits for input buffer 0 (signal 0) or 1 (signal 1), marks it busy (signal 3 or 4), streams its
// two fields to the encoder in bands, waits the frames the encoder needs, reads the encoded DIF
// sequences into ring slot b, clears the buffer's signals and interrupts.
std::vector<uint32_t> CompressionProgram(const ProgramTarget& t, unsigned compressWait)
{
    ProgramWriter w(t);
    w.Emit(0x00800000);
    uint32_t top = w.Here();
    // Wakes on signal 0, 1 or 2. The stop is tested first, and buffer 0 goes before buffer 1 when
    // both are ready.
    w.Emit(0x28E00000);
    w.Emit(0x84800000);
    size_t overStop = w.Later();
    w.Emit(0x00800000);
    w.Emit(0x50000000);
    w.Resolve(overStop);
    w.Emit(0x80200000);
    size_t toBuffer0 = w.Later();
    w.Emit(0x80400000);
    size_t toBuffer1 = w.Later();
    w.Emit(0x80000000);
    w.Emit(top);
    unsigned bands = 2 * Sequences(t);
    for (unsigned b = 0; b < 2; ++b) {
        w.Resolve(b ? toBuffer1 : toBuffer0);
        w.Emit(b ? 0x12000000 : 0x11000000);
        for (unsigned field = 0; field < 2; ++field) {
            w.Debi(0x100A0000, field ? 0x4000 : 0, 0x00041004);
            w.Debi(0x100A0000, 0, 0x00041034);
            for (unsigned band = 0; band < bands; ++band) {
                // A band is 17280 bytes. NTSC has 20 bands a field, so field 1 begins 345600 bytes
                // into the buffer.
                w.Debi(0x100A0000, CompressInput(t, b) + (field * bands + band) * 17280, 0x87001030);
                w.Emit(0x28100002);
                w.Emit(0x84100000);
                w.Emit(w.Here() + 4);
            }
        }
        // The bound is inclusive: `compressWait` of 0 still waits for one event. Each turn clears
        // the event first, so it waits for a new one.
        for (unsigned i = 0; i <= compressWait; ++i) {
            w.Emit(0x00100000);
            w.Emit(0x20100000);
        }
        for (unsigned i = 0; i < Sequences(t); ++i)
            w.Debi(0x104A0000, Ring(t) + b * FrameBytes(t) + 12000 * i + 80, 0x5D211022);
        // Busy and ready signals are both cleared before the interrupt, so its handler finds the
        // buffer released.
        w.Emit(b ? 0x02000000 : 0x01000000);
        w.Emit(b ? 0x00400000 : 0x00200000);
        w.Emit(0x60000000);
        w.Emit(0x80000000);
        w.Emit(top);
    }
    return w.Words();
}

}  // namespace boardtest
