// The RPS program builders. The command words are the bridge's: opcode in bits 31-28, the
// condition of pauses and jumps in bits 27-0 (bit 27 OR, bit 26 inverted, signals 0-4 in bits
// 21-25, events in bits 0-20); a command with an operand is followed by it.
#include "rps.h"

#include "layout.h"

#include <cstring>

namespace kvtx {
namespace {

// Event counter 1 source selects: restart, a frame that counts, a frame that does not.
constexpr uint32_t kCounterRestart = 0x00FD7D11;
constexpr uint32_t kCounterCount = 0x00FE7E12;
constexpr uint32_t kCounterHold = 0x00FC7C10;

constexpr uint32_t kJump = 0x80000000;
constexpr uint32_t kInterrupt = 0x60000000;
constexpr uint32_t kStop = 0x50000000;

class Program {
public:
    explicit Program(const RpsTarget& target) : t_(target) {}

    uint32_t P() const { return t_.rpsPhysical; }
    uint32_t Ring() const { return t_.rpsPhysical + kRingOffset; }
    uint32_t S() const { return t_.sequences; }
    // The physical address of the next word.
    uint32_t Here() const { return t_.rpsPhysical + static_cast<uint32_t>(words_.size() * 4); }

    void E(uint32_t word) { words_.push_back(word); }
    void E(std::initializer_list<uint32_t> words) { words_.insert(words_.end(), words); }

    // A jump whose target comes later: Land() makes it the next word.
    size_t JumpForward(uint32_t jump)
    {
        E(jump);
        E(0);
        return words_.size() - 1;
    }
    void Land(size_t hole) { words_[hole] = Here(); }

    // One DEBI transfer: configuration, address or value, command; then wait until it is done.
    void Debi(uint32_t config, uint32_t ad, uint32_t command)
    {
        E({0x9000011F, config, 0x90000122, ad, 0x90000120, command, 0x00000002, 0x40000002, 0x20000002});
    }

    // The DV controller command block and its strobe.
    void DeckCommand()
    {
        E(0x00400000);
        Debi(0x03C60000, P() + kDeckCommandBlock, 0x0040025E);
        Debi(0x03C60000, 0x73, 0x00020245);
    }

    // Waits for the frame; ends the program on an end request, sends a waiting DV command.
    void Gate()
    {
        E(0x00100000);
        uint32_t wait = Here();
        E(0x28D00000);
        size_t noEnd = JumpForward(0x84800000);
        E({0x00800000, kStop});
        Land(noEnd);
        size_t noCommand = JumpForward(0x84400000);
        DeckCommand();
        Land(noCommand);
        E({0x84100000, wait});
    }

    // The kept copies of board registers 0x1004 (register 0x28) and 0x100A (register 0x24) are
    // stored into the value operand of the DEBI block that follows, which writes them out.
    void Forward()
    {
        ForwardOne(0xA000010A, 0x00041004);
        ForwardOne(0xA0000109, 0x0004100A);
    }

    void Mirror()
    {
        size_t skip = JumpForward(0x80200000);
        Debi(0x03C60000, P() + kStatusMirrorOffset, 0x00A10000);
        Land(skip);
        Debi(0x03C60000, P() + kStatusMirrorOffset + 0x50, 0x02010050);
        Debi(0x03C60000, P() + kStatusMirrorOffset + 0x180, 0x01010200);
    }

    void PlaybackMirror()
    {
        Debi(0x03C60000, P() + kStatusMirrorOffset, 0x02A10000);
        Debi(0x03C60000, P() + kStatusMirrorOffset + 0x180, 0x01010200);
    }

    void Serial()
    {
        if (t_.revision == 0x101)
            return;
        Debi(0x100A0000, 0x10, 0x0004100E);
        Debi(0x03C20000, P() + kChannelStatusSamples, 0x00851012);
        Debi(0x100A0000, 0x12, 0x0004100E);
        Debi(0x10020000, P() + kConverterBytes, 0x008E100C);
        Debi(0x100A0000, P() + kSerialTable, 0x0088100A);
    }

    void CounterSetUp()
    {
        E({0x9000013B, 0xFFFFFFFF, 0x90000139, kCounterRestart, 0xA0000145, P() + kFrameCounter});
    }

    // A frame that is not counted: interrupt and serve the same slot again.
    void HoldFrame(uint32_t blockStart) { E({0x90000139, kCounterHold, kInterrupt, kJump, blockStart}); }

    uint32_t SlotAddress(uint32_t slot, uint32_t sequence) const
    {
        return Ring() + 12000 * (S() * slot + sequence) + 80;
    }

    void JumpToNext() { E({kJump, Here() + 8}); }

    // The start of a capture or playback slot block: the frame gate, the frame register of the
    // direction (0x1026 capture, 0x1024 playback), the kept registers.
    void SlotOpening(uint32_t frameCommand)
    {
        E(0x00020000);
        Gate();
        E(0x20020000);
        Debi(0x100A0000, 0, frameCommand);
        Forward();
        E({0x10100000, 0x24100000});
    }

    std::vector<uint32_t> Take() { return std::move(words_); }

private:
    void ForwardOne(uint32_t store, uint32_t command)
    {
        uint32_t operand = Here() + 4 * (2 + 5 + 3);
        E({store, operand, 0, 0, 0, 0, 0});
        Debi(0x100A0000, 0, command);
    }

    RpsTarget t_;
    std::vector<uint32_t> words_;
};

// The playback program's slot blocks; `thumbnails` adds the hop into the thumbnail table.
void PlaybackBody(Program& p, uint32_t dispatch, uint32_t returnOperand)
{
    p.E({0x00400000, 0x00800000});
    p.CounterSetUp();
    p.E({0x10020000, 0x24020000});
    p.Debi(0x100A0000, 0x1D9, 0x00041000);
    p.Debi(0x100A0000, 0x1DF, 0x00041000);
    p.PlaybackMirror();
    p.E({0x10020000, 0x24020000});
    p.PlaybackMirror();
    uint32_t first = p.Here();
    for (uint32_t k = 0; k < kRingSlots; ++k) {
        uint32_t start = p.Here();
        p.SlotOpening(0x00041024);
        p.E({0x90000139, kCounterHold});
        p.PlaybackMirror();
        p.Serial();
        size_t running = p.JumpForward(0x81000000);
        p.E({kInterrupt, kJump, start});
        p.Land(running);
        for (uint32_t i = 0; i < p.S(); ++i)
            p.Debi(0x100A0000, p.SlotAddress(k, i), 0x5D201020);
        if (dispatch) {
            uint32_t back = p.Here() + 4 * 6;
            p.E({0x90000108, back, 0xA0000108, returnOperand, kJump, dispatch});
        }
        size_t paused = p.JumpForward(0x82000000);
        p.E({0x90000139, kCounterCount});
        p.Land(paused);
        p.E({kInterrupt, 0xA0000145, p.P() + kFrameCounter});
        p.E({0x82000000, start});
        p.JumpToNext();
    }
    p.E({kJump, first, kStop});
}

}  // namespace

std::vector<uint32_t> BuildIdleProgram(const RpsTarget& target)
{
    Program p(target);
    p.E({0x00400000, 0x00800000});
    uint32_t loop = p.Here();
    p.Gate();
    p.E(0x10100000);
    p.Serial();
    p.E(0x24100000);
    p.Forward();
    p.Mirror();
    p.E({kInterrupt, kJump, loop});
    return p.Take();
}

// Each slot block ends in three ways: with the run signal clear, and with the pause signal set,
// the frame is not counted and the block starts again; otherwise the frame is counted, its
// number stored into the frame counter word, and the next block follows.
std::vector<uint32_t> BuildCaptureProgram(const RpsTarget& target)
{
    Program p(target);
    p.E({0x00400000, 0x00800000});
    p.CounterSetUp();
    p.Debi(0x100A0000, 0x1D8, 0x00041000);
    p.E({0x10020000, 0x24020000});
    p.Debi(0x100A0000, 0x1DC, 0x00041000);
    p.Mirror();
    p.E({0x10020000, 0x24020000});
    p.Debi(0x100A0000, 0x1DE, 0x00041000);
    p.Mirror();
    uint32_t first = p.Here();
    for (uint32_t k = 0; k < kRingSlots; ++k) {
        uint32_t start = p.Here();
        p.SlotOpening(0x00041026);
        p.Mirror();
        for (uint32_t i = 0; i < p.S(); ++i)
            p.Debi(0x104A0000, p.SlotAddress(k, i), 0x5D211022);
        p.Serial();
        size_t running = p.JumpForward(0x81000000);
        p.HoldFrame(start);
        p.Land(running);
        size_t notPaused = p.JumpForward(0x86000000);
        p.HoldFrame(start);
        p.Land(notPaused);
        p.E({0x90000139, kCounterCount, kInterrupt, 0xA0000145, p.P() + kFrameCounter});
        p.JumpToNext();
    }
    p.E({kJump, first, kStop});
    return p.Take();
}

std::vector<uint32_t> BuildPlaybackProgram(const RpsTarget& target)
{
    Program p(target);
    PlaybackBody(p, 0, 0);
    return p.Take();
}

VideoDmaBases RgbDmaBases(uint32_t a, int32_t b, uint32_t h, uint32_t H)
{
    int64_t base = a;
    int64_t pitch = b;
    int64_t lines = h;
    bool negative = b < 0;
    int64_t odd, even, protection;
    VideoDmaBases r{};
    if (h > H / 2) {
        even = negative ? base + (-lines - 1) * pitch : base;
        odd = negative ? pitch + base + (-lines - 1) * pitch : pitch + base;
        protection = (negative ? pitch * (lines + 2) : pitch * lines) + even;
        r.pitch = static_cast<int32_t>(pitch * 2);
    } else {
        // One field, the even one: the odd base waits at the protection address, where its field
        // writes nothing. With a negative pitch the even field's lines go below its base, so the
        // base is the end of the destination's h lines; the literal a + (-2h - 1) x b would put
        // the field h + 1 lines above its destination, over whatever lies there (the next
        // thumbnail buffer, or beyond the thumbnail area for the last one).
        const int64_t field = lines;
        lines *= 2;
        even = negative ? base - field * pitch : base;
        odd = negative ? base + pitch : pitch * lines + even;
        protection = odd;
        r.pitch = b;
    }
    r.odd = static_cast<uint32_t>(odd);
    r.even = static_cast<uint32_t>(even);
    r.protection = static_cast<uint32_t>(protection);
    r.lines = static_cast<uint32_t>(lines);
    return r;
}

// Ahead of the playback program lies the thumbnail table: a dispatch jump, a return jump and one
// fragment per thumbnail buffer. After every played frame a slot block stores its return address
// into the return jump and hops to the dispatch; the fragment it reaches stores the next
// fragment's address into the dispatch jump, moves video DMA 1 to its buffer and records the
// buffer's base in control word 0xC01C.
std::vector<uint32_t> BuildThumbnailPlaybackProgram(const RpsTarget& target, uint32_t thumbnailPhysical,
                                                    uint32_t height)
{
    Program p(target);
    constexpr uint32_t kFragmentWords = 18;
    size_t skipTable = p.JumpForward(kJump);
    uint32_t dispatch = p.Here();
    uint32_t firstFragment = dispatch + 4 * 4;
    p.E({kJump, firstFragment});
    uint32_t back = p.Here();
    p.E({kJump, 0});
    uint32_t thumbnailLines = height / 6;
    for (uint32_t j = 0; j < kThumbnails; ++j) {
        uint32_t next = firstFragment + 4 * kFragmentWords * ((j + 1) % kThumbnails);
        VideoDmaBases bases = RgbDmaBases(thumbnailPhysical + j * thumbnailLines * 240, -240, thumbnailLines, height);
        p.E({0x90000108, next, 0xA0000108, dispatch + 4});
        p.E({0x9000013F, 0x00400000});
        p.E({0x90000100, bases.odd, 0x90000101, bases.even, 0x90000102, bases.protection});
        p.E({0x9000013F, 0x00400040});
        p.E({0xA0000100, p.P() + kThumbnailBase});
        p.E({kJump, back});
    }
    p.Land(skipTable);
    PlaybackBody(p, dispatch, back + 4);
    return p.Take();
}

// Waits for input buffer 0 (signal 0) or 1 (signal 1). For the ready buffer it streams the two
// fields in bands to the encoder, waits CompressWait + 1 frames, reads the encoded frame into
// ring slot 0 or 1, clears the buffer's signals and raises the interrupt.
std::vector<uint32_t> BuildCompressProgram(const RpsTarget& target, uint32_t compressWait, uint32_t keep1004)
{
    Program p(target);
    p.E(0x00800000);
    uint32_t wait = p.Here();
    p.E(0x28E00000);
    size_t noEnd = p.JumpForward(0x84800000);
    p.E({0x00800000, kStop});
    p.Land(noEnd);
    size_t buffers[2];
    for (uint32_t b = 0; b < 2; ++b) {
        buffers[b] = p.JumpForward(b == 0 ? 0x84200000 : 0x84400000);
        uint32_t source = p.Ring() + (b * 69120 + 24000) * p.S();
        for (uint32_t field = 0; field < 2; ++field) {
            uint32_t control = (keep1004 & 0xBFFF) | (field ? 0x4000 : 0);
            p.Debi(0x100A0000, control, 0x00041004);
            p.Debi(0x100A0000, 0, 0x00041034);
            for (uint32_t band = 0; band < 2 * p.S(); ++band) {
                p.E({0x9000011F, 0x100A0000, 0x90000122, source + (field * 2 * p.S() + band) * 17280});
                p.E({0x90000120, 0x87001030, 0x00000002, 0x40000002});
                uint32_t close = p.Here();
                p.E({0x28100002, 0x84100000, close + 24, 0x00100000, kJump, close});
            }
        }
        for (uint32_t i = 0; i <= compressWait; ++i)
            p.E({0x00100000, 0x00000002, 0x28100002});
        for (uint32_t i = 0; i < p.S(); ++i)
            p.Debi(0x104A0000, p.SlotAddress(b, i), 0x5D211022);
        if (b == 0)
            p.E({0x01000000, 0x00200000});
        else
            p.E({0x02000000, 0x00400000});
        p.E({kInterrupt, kJump, wait});
        if (b == 0)
            p.Land(buffers[0]);
    }
    p.Land(buffers[1]);
    p.E({kJump, wait});
    return p.Take();
}

}  // namespace kvtx
