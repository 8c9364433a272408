// The board object: memory, locking, the register file and its masked and status registers.
#include "chip.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace boardsim {

using namespace saa7146;

std::array<uint8_t, 64> DefaultEepromImage()
{
    std::array<uint8_t, 64> image{};
    image[0] = 0x20;
    image[1] = 0x02;
    image[2] = 0x11;
    image[3] = 0x4B;
    // The 23 characters go in without their terminating zero and fill bytes 8 to 30; bytes not
    // named here keep the zero of the initialiser.
    static const char kIdent[] = "Tavik DV board, SARVICO";
    std::memcpy(&image[8], kIdent, sizeof kIdent - 1);
    image[59] = 0x00;
    image[60] = 0x01;
    image[61] = 0x23;
    image[62] = 0x45;
    return image;
}

// Uses the caller's memory where it is given and allocates its own where a span is empty. Memory
// passed in is not owned, so it has to outlive the board, and ResetChip at the end zeroes the
// register window in either case. The common buffer is not cleared here when it comes from the
// caller.
Board::Impl::Impl(const BoardSettings& s, BoardMemory memory) : settings(s), eeprom(s.eeprom)
{
    if (memory.registerWindow.empty()) {
        // Allocated as 32-bit words so that the window has the 4-byte alignment demanded of a
        // caller's window below; make_unique also zeroes it.
        ownWindow = std::make_unique<uint32_t[]>(kWindowSize / 4);
        window = reinterpret_cast<uint8_t*>(ownWindow.get());
    } else {
        if (memory.registerWindow.size() < kWindowSize || reinterpret_cast<uintptr_t>(memory.registerWindow.data()) % 4)
            throw std::invalid_argument("register window must be 4 KiB, 4-byte aligned");
        window = memory.registerWindow.data();
    }
    if (memory.commonBuffer.empty()) {
        bufferSize = settings.commonBufferSize;
        // Rounded up to whole words: a size of 10 allocates 3 words, while bufferSize stays 10 and
        // remains the limit for Physical.
        ownBuffer = std::make_unique<uint32_t[]>((bufferSize + 3) / 4);
        buffer = reinterpret_cast<uint8_t*>(ownBuffer.get());
    } else {
        if (reinterpret_cast<uintptr_t>(memory.commonBuffer.data()) % 4)
            throw std::invalid_argument("common buffer must be 4-byte aligned");
        buffer = memory.commonBuffer.data();
        bufferSize = memory.commonBuffer.size();
    }
    // The chip addresses its memory with 32 bits.
    if (settings.commonBufferPhysical % 4 || uint64_t(settings.commonBufferPhysical) + bufferSize > (uint64_t(1) << 32))
        throw std::invalid_argument("common buffer does not fit the 32-bit physical address space");
    if (settings.runawayLimit == 0)
        settings.runawayLimit = 1;
    eeprom.missing = settings.faults.eepromMissing;
    eeprom.blank = settings.faults.eepromWithoutSignature;
    // ResetChip calls Reset through both pointers, so they must be filled before it runs.
    dvController = std::make_shared<RegisterBank>();
    logic = std::make_shared<BoardLogic>();
    clockStandard = dvStandard = outputStandard = settings.standard;
    nextField = FieldPeriod();
    ResetChip();
}

// Queues a line instead of calling the sink, because it runs with the board locked; Deliver hands
// the lines out later. The level is tested first to spare the formatting, and text beyond 511
// characters is cut off.
void Board::Impl::Log(LogLevel level, const char* format, ...)
{
    if (!Logs(level))
        return;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    logs.push_back({level, text});
}

// Ends an operation on the board: takes the lock held and returns with it released on both paths.
// The callbacks run unlocked, so they may call the board again without deadlocking on its mutex.
void Board::Impl::Deliver(std::unique_lock<std::mutex>& lock)
{
    if (logs.empty() && pendingInterrupts == 0 && !standardChanged) {
        lock.unlock();
        return;
    }
    std::vector<LogLine> lines;
    // Queue, interrupt count and standard flag are taken and cleared under the lock, so a Deliver
    // on another thread cannot report the same events twice.
    lines.swap(logs);
    uint64_t interrupts = pendingInterrupts;
    pendingInterrupts = 0;
    // The copied pointers keep the callbacks alive if a setter replaces them during the calls. It
    // also means that an old callback can still be running when the setter returns.
    auto sink = logSink;
    auto observer = interruptObserver;
    auto standard = standardChanged ? standardObserver : nullptr;
    standardChanged = false;
    lock.unlock();
    if (sink)
        for (const LogLine& line : lines)
            (*sink)(line.level, line.text);
    if (standard)
        (*standard)();
    // One call for each interrupt, not one for the batch: three pending interrupts give three
    // calls, which keeps an observer that counts them exact.
    if (observer)
        for (uint64_t i = 0; i < interrupts; ++i)
            (*observer)();
}

// Returns registers, tasks and attached devices to their start state. The common buffer, the field
// count, the clock and the totals of transfers and interrupts are not touched here. The window is
// cleared first, since the status written at the end would otherwise be lost.
void Board::Impl::ResetChip()
{
    std::memset(window, 0, kWindowSize);
    mc1 = mc2 = 0;
    debiArmed = i2cArmed = false;
    debiStalled = false;
    eventCounters = {};
    for (Task& t : tasks)
        t = Task{};
    events = 0;
    interruptCredit = 0;
    i2cDevice = nullptr;
    i2cAborted = false;
    i2cBytes.clear();
    decoder.Reset();
    encoder.Reset();
    eeprom.Reset();
    fpga.Reset();
    boardRegisters.Reset();
    dvController->Reset();
    logic->Reset();
    UpdateStandards();
    // The field line of the video port goes on with the clock.
    SetReg(kPsr, (fields % 2) ? kStatusFida | kStatusFidb : 0);
}

// Carries out one register store with the board locked. It does not run the tasks; WriteRegister
// does that afterwards. An offset outside the window or not on a word is logged and dropped.
void Board::Impl::StoreRegister(uint32_t offset, uint32_t value)
{
    if (offset >= kWindowSize || offset % 4) {
        Log(LogLevel::Warning, "register write of 0x%08X at 0x%X: not a register", value, offset);
        return;
    }
    switch (offset) {
    case kMc1:
        WriteMc1(value);
        break;
    case kMc2:
        WriteMc2(value);
        break;
    case kIsr:
        // Writing a 1 clears that status bit and a 0 leaves it: with 0x6 pending, a store of 0x2
        // leaves 0x4.
        SetReg(kIsr, Reg(kIsr) & ~value);
        break;
    case kPsr:
    case kSsr:
        break;  // read-only
    case kEc1ssr:
    case kEc2ssr:
        SetReg(offset, value);
        SelectCounterSource(offset == kEc1ssr ? 0 : 1, value);
        break;
    case kEc1r:
    case kEc2r:
        eventCounters[offset == kEc1r ? 0 : 1] = value;
        PublishCounters();
        break;
    case kDebiCommand:
    case kDebiAd:
        SetReg(offset, value);
        // The store only arms the transfer; it starts with the DEBI upload bit in MC2.
        debiArmed = true;
        break;
    case kI2cTransfer:
        SetReg(offset, value);
        i2cArmed = true;
        break;
    case kI2cStatus:
        // The busy bit keeps the chip's own value, so a program that clears the status can neither
        // set nor clear it.
        SetReg(offset, (value & ~kI2cStatusBusy) | (Reg(offset) & kI2cStatusBusy));
        break;
    case kBaseOdd1:
        SetReg(offset, value & ~settings.faults.registerStuckBits);
        break;
    default:
        SetReg(offset, value);
        break;
    }
}

// The upper half of the word selects which bits of the lower half take effect. With mc1 at 0x0003,
// a store of 0x00020000 selects bit 1 with data 0 and leaves 0x0001.
void Board::Impl::WriteMc1(uint32_t value)
{
    uint32_t enable = value >> 16;
    uint32_t old = mc1;
    mc1 = ((old & ~enable) | (value & enable)) & 0xFFFF;
    SetReg(kMc1, mc1);
    for (unsigned t = 0; t < 2; ++t) {
        uint32_t bit = t ? kMc1Rps1 : kMc1Rps0;
        // Only a change of the bit acts: setting it again while it is set does not restart the
        // task, and clearing it stops the task only if it is still running.
        if ((mc1 & bit) && !(old & bit))
            StartTask(t);
        else if (!(mc1 & bit) && (old & bit) && tasks[t].running)
            StopTask(t, "MC1 cleared");
    }
}

void Board::Impl::WriteMc2(uint32_t value)
{
    uint32_t enable = value >> 16;
    // An upload needs its bit in both halves of the word. A selected bit with data 0 is cleared in
    // mc2 and uploads nothing.
    uint32_t uploads = enable & value & kMc2UploadMask;
    mc2 = ((mc2 & ~enable) | (value & enable)) & 0xFFFF;
    SetReg(kMc2, mc2);
    Upload(uploads);
}

// The chip takes the shadowed registers over. An upload starts a DEBI or I2C transfer only when
// its registers were written since the last one: the driver library strobes the DEBI upload
// once before it sets up each single transfer, and the I2C upload after clearing the status;
// repeating the previous transfer there would write every board register twice, eat captured
// data and send I2C messages twice.
void Board::Impl::Upload(uint32_t bits)
{
    if (!bits)
        return;
    mc2 |= bits;
    SetReg(kMc2, mc2);
    if (bits & kMc2UploadI2c)
        I2cTransfer();
    if (bits & kMc2UploadDebi)
        DebiTransfer();
}

// The event counter source words hold a two-bit mode at the bottom: 1 restarts the counter,
// 2 counts one event (a counted frame), 0 holds. The programs count a frame by selecting the
// counting source and store the count right after, so the count moves when the word is written.
void Board::Impl::SelectCounterSource(unsigned counter, uint32_t value)
{
    switch (value & 3) {
    case 1:
        eventCounters[counter] = 0;
        break;
    case 2:
        ++eventCounters[counter];
        break;
    // Modes 0 and 3 both hold the count.
    default:
        break;
    }
    PublishCounters();
}

// The programs store "register 0x114" (the word 0xA0000145) to record the frame count in the
// control area; decoded as written that is SSR, one below EC1R. SSR's own bits are not modelled
// and nothing reads them, so SSR reads the count of event counter 1.
void Board::Impl::PublishCounters()
{
    SetReg(kEc1r, eventCounters[0]);
    SetReg(kEc2r, eventCounters[1]);
    SetReg(kSsr, eventCounters[0]);
}

// Signal 0 sits at bit kMc2FirstSignal of MC2, and signals that fall outside the mask are dropped.
// Unlike WriteMc2 this takes no enable half and triggers no upload.
void Board::Impl::SetSignals(uint32_t signals, bool on)
{
    uint32_t bits = (signals << kMc2FirstSignal) & kMc2SignalMask;
    if (!bits)
        return;
    mc2 = on ? (mc2 | bits) : (mc2 & ~bits);
    SetReg(kMc2, mc2);
}

// Status bits are latched whether enabled or not. One call makes at most one board interrupt
// however many bits it raises, and only these bits are tested, so an older enabled bit still
// pending does not cause another.
void Board::Impl::RaiseStatus(uint32_t bits)
{
    SetReg(kIsr, Reg(kIsr) | bits);
    if (bits & Reg(kIer))
        BoardInterrupt();
}

void Board::Impl::BoardInterrupt()
{
    const BoardFaults& f = settings.faults;
    if (f.noInterrupts || f.interruptRateNumerator == 0)
        return;
    unsigned den = f.interruptRateDenominator ? f.interruptRateDenominator : 1;
    // Spreads a fractional rate over calls by carrying the remainder. At 3/2 the first call has
    // credit 3, gives one interrupt and keeps 1; the second has 4 and gives two. At 1/2 every
    // second call gives one.
    interruptCredit += f.interruptRateNumerator;
    while (interruptCredit >= den) {
        interruptCredit -= den;
        ++pendingInterrupts;
        ++boardInterrupts;
    }
}

// Translates a bus address to a host pointer, or null when the range is not wholly inside the
// common buffer.
uint8_t* Board::Impl::Physical(uint32_t address, size_t length) const
{
    uint32_t base = settings.commonBufferPhysical;
    if (address < base)
        return nullptr;
    size_t offset = address - base;
    // The offset is tested first so that the subtraction cannot wrap. In a buffer of 0x100 bytes,
    // 4 bytes at offset 0xFC pass and at 0xFD fail.
    if (offset > bufferSize || length > bufferSize - offset)
        return nullptr;
    return buffer + offset;
}

bool Board::Impl::FetchWord(uint32_t address, uint32_t& word) const
{
    uint8_t* p = address % 4 ? nullptr : Physical(address, 4);
    if (!p)
        return false;
    // Atomic because clients reach the same memory through CommonBuffer without the mutex; relaxed
    // order promises nothing about other words. The constructor requires both the host buffer and
    // its physical base to be 4-byte aligned, so an aligned bus address is aligned here too. On
    // failure the output word is left as it was.
    word = std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(p)).load(std::memory_order_relaxed);
    return true;
}

bool Board::Impl::StoreWord(uint32_t address, uint32_t word)
{
    uint8_t* p = address % 4 ? nullptr : Physical(address, 4);
    if (!p)
        return false;
    std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(p)).store(word, std::memory_order_relaxed);
    return true;
}

// ---- Board

Board::Board(BoardSettings settings) : Board(std::move(settings), BoardMemory{}) {}

Board::Board(BoardSettings settings, BoardMemory memory) : impl_(std::make_unique<Impl>(settings, memory)) {}

Board::~Board() = default;

void Board::Reset()
{
    std::unique_lock lock(impl_->mutex);
    impl_->ResetChip();
    impl_->Log(LogLevel::Info, "board reset");
    impl_->Deliver(lock);
}

uint8_t* Board::RegisterWindow() const { return impl_->window; }
uint32_t Board::RegisterPhysical() const { return impl_->settings.registerPhysical; }
uint8_t* Board::CommonBuffer() const { return impl_->buffer; }
size_t Board::CommonBufferSize() const { return impl_->bufferSize; }
uint32_t Board::CommonBufferPhysical() const { return impl_->settings.commonBufferPhysical; }

// Tasks run before the lock is released, so the effects of the store on them come before the
// return. Resulting callbacks run on the calling thread.
void Board::WriteRegister(uint32_t offset, uint32_t value)
{
    std::unique_lock lock(impl_->mutex);
    impl_->StoreRegister(offset, value);
    impl_->RunTasks();
    impl_->Deliver(lock);
}

// Reads without taking the mutex; a bad offset gives 0 and, unlike a store, no log line.
uint32_t Board::ReadRegister(uint32_t offset) const
{
    if (offset >= kWindowSize || offset % 4)
        return 0;
    return impl_->Reg(offset);
}

void Board::SetFaults(const BoardFaults& faults)
{
    std::unique_lock lock(impl_->mutex);
    if (faults != impl_->settings.faults)
        impl_->Log(LogLevel::Info, "faults changed");
    impl_->settings.faults = faults;
    impl_->eeprom.missing = faults.eepromMissing;
    impl_->eeprom.blank = faults.eepromWithoutSignature;
    // Applies the stuck bits to the value already stored; later stores are masked in
    // StoreRegister. Lifting the fault does not bring lost bits back.
    impl_->SetReg(kBaseOdd1, impl_->Reg(kBaseOdd1) & ~faults.registerStuckBits);
    impl_->Deliver(lock);
}

void Board::SetInterruptObserver(std::function<void()> observer)
{
    std::lock_guard lock(impl_->mutex);
    // An empty function becomes a null pointer, which is what Deliver tests before calling.
    impl_->interruptObserver = observer ? std::make_shared<const std::function<void()>>(std::move(observer)) : nullptr;
}

void Board::SetLogSink(std::function<void(LogLevel, std::string_view)> sink, LogLevel level)
{
    std::lock_guard lock(impl_->mutex);
    impl_->logSink = sink ? std::make_shared<const std::function<void(LogLevel, std::string_view)>>(std::move(sink)) : nullptr;
    impl_->logLevel = level;
}

void Board::SetDvController(std::shared_ptr<DebiDevice> device)
{
    std::lock_guard lock(impl_->mutex);
    // Null puts a plain register bank back, so dvController is never null for ResetChip. The new
    // device is not reset here.
    impl_->dvController = device ? std::move(device) : std::make_shared<RegisterBank>();
}

void Board::SetBoardLogic(std::shared_ptr<BoardLogic> logic)
{
    std::lock_guard lock(impl_->mutex);
    impl_->logic = logic ? std::move(logic) : std::make_shared<BoardLogic>();
}

BoardState Board::State() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->Snapshot();
}

// The caller holds the mutex, as State does, so the copied values belong to one moment.
BoardState Board::Impl::Snapshot() const
{
    BoardState s;
    s.standard = clockStandard;
    s.dvStandard = dvStandard;
    s.outputStandard = outputStandard;
    s.standardSource = standardSource;
    s.mismatch = mismatch;
    s.revision = settings.revision;
    s.configured = fpga.Configured();
    s.fields = fields;
    // The clock counts thirds of a nanosecond: 60,000,000 becomes 20 ms.
    s.time = std::chrono::nanoseconds(now / 3);
    for (unsigned t = 0; t < 2; ++t)
        s.tasks[t] = {tasks[t].running, tasks[t].waiting, tasks[t].pc, tasks[t].waitCondition, tasks[t].commands};
    s.events = events;
    s.rpsInterrupts = rpsInterrupts;
    s.boardInterrupts = boardInterrupts;
    s.eventCounters = eventCounters;
    s.fpga = fpga.State();
    s.boardRegisters = boardRegisters.registers;
    s.decoderInBytes = boardRegisters.decoderInBytes;
    s.interfaceOutBytes = boardRegisters.interfaceOutBytes;
    s.encoderInBytes = boardRegisters.encoderInBytes;
    s.encoderOutBytes = boardRegisters.encoderOutBytes;
    std::copy(decoder.Bytes().begin(), decoder.Bytes().end(), s.decoder.begin());
    std::copy(encoder.Bytes().begin(), encoder.Bytes().end(), s.encoder.begin());
    std::copy(eeprom.Bytes().begin(), eeprom.Bytes().end(), s.eeprom.begin());
    s.debiTransfers = debiTransfers;
    s.debiErrors = debiErrors;
    s.i2cMessages = i2cMessages;
    s.i2cErrors = i2cErrors;
    s.faults = settings.faults;
    return s;
}

}  // namespace boardsim
