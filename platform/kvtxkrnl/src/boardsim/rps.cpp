// The RPS sequencer and the video clock that paces it.
//
// Both tasks execute command words from the common buffer, fetched at physical addresses, until
// they reach a pause whose condition does not hold. They run whenever something they may wait
// for changes: a field start of the video clock, a register write by the client (signals, task
// starts), and a write or transfer made by the other task. Executing takes no board time, so a
// frame's work happens at the field starts that release it.
#include "chip.h"

#include <cstdarg>
#include <cstdio>

namespace boardsim {

using namespace saa7146;

void Board::Impl::StartTask(unsigned task)
{
    Task& t = tasks[task];
    t = Task{};
    t.running = true;
    t.pc = Reg(task ? kRpsAddr1 : kRpsAddr0);
    Log(LogLevel::Info, "RPS task %u started at 0x%08X", task, t.pc);
}

void Board::Impl::StopTask(unsigned task, const char* why)
{
    Task& t = tasks[task];
    t.running = false;
    t.waiting = false;
    uint32_t bit = task ? kMc1Rps1 : kMc1Rps0;
    if (mc1 & bit) {
        mc1 &= ~bit;
        SetReg(kMc1, mc1);
    }
    Log(LogLevel::Info, "RPS task %u stopped at 0x%08X (%s)", task, t.pc, why);
}

void Board::Impl::TaskFault(unsigned task, const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    Log(LogLevel::Error, "RPS task %u: %s", task, text);
    RaiseStatus(task ? kStatusRpsE1 : kStatusRpsE0);
    StopTask(task, "fault");
}

// Condition fields: bits 25-21 select the signals 4-0 (MC2 bits 15-11), bits 20-0 the events.
// Bit 26 tests each selected flag for clear instead of set; bit 27 asks for any selected flag
// instead of all of them. With nothing selected an AND condition holds (the plain jump).
bool Board::Impl::Holds(uint32_t condition) const
{
    uint32_t selected = condition & (kCondSignalMask | kEventMask);
    uint32_t flags = events | (Signals() << kCondFirstSignal);
    if (condition & kCondInvert)
        flags = ~flags;
    return (condition & kCondOr) ? (flags & selected) != 0 : (flags & selected) == selected;
}

void Board::Impl::RunTasks()
{
    if (runningTasks)
        return;  // a register write made by a task: the running loop picks its effect up
    runningTasks = true;
    for (bool progress = true; progress;) {
        progress = false;
        for (unsigned t = 0; t < 2; ++t)
            while (tasks[t].running && Step(t))
                progress = true;
    }
    // Only a task still blocked when everything has settled has waited for the outside; one
    // that the other task keeps releasing at once counts on towards the runaway limit.
    for (Task& t : tasks)
        if (t.waiting)
            t.sinceWait = 0;
    runningTasks = false;
}

// Executes one command; false when the task waits or has stopped on a fault.
bool Board::Impl::Step(unsigned task)
{
    Task& t = tasks[task];
    uint32_t word;
    if (!FetchWord(t.pc, word)) {
        TaskFault(task, "command fetch at 0x%08X outside the common buffer", t.pc);
        return false;
    }
    unsigned opcode = word >> 28;
    if (opcode == kRpsPause) {
        if (!Holds(word)) {
            t.waiting = true;
            t.waitCondition = word;
            return false;
        }
        t.waiting = false;
    }
    if (++t.sinceWait > settings.runawayLimit) {
        TaskFault(task, "%u commands without waiting, at 0x%08X: runaway program", settings.runawayLimit, t.pc);
        return false;
    }
    ++t.commands;

    uint32_t next = t.pc + 4;
    auto operand = [&](unsigned i, uint32_t& value) {
        if (FetchWord(next + 4 * i, value))
            return true;
        TaskFault(task, "operand fetch at 0x%08X outside the common buffer", next + 4 * i);
        return false;
    };
    switch (opcode) {
    case kRpsClear:
        events &= ~(word & kEventMask);
        SetSignals((word & kCondSignalMask) >> kCondFirstSignal, false);
        break;
    case kRpsSet:
        events |= word & kEventMask;
        SetSignals((word & kCondSignalMask) >> kCondFirstSignal, true);
        break;
    case kRpsPause:
        break;
    case kRpsCheckLate:
        if (Holds(word))
            RaiseStatus(task ? kStatusRpsLate1 : kStatusRpsLate0);
        break;
    case kRpsUpload:
        Upload(word & kMc2UploadMask);
        break;
    case kRpsStop:
        t.pc = next;
        StopTask(task, "stop command");
        return true;
    case kRpsInterrupt:
        ++rpsInterrupts;
        RaiseStatus(task ? kStatusRpsI1 : kStatusRpsI0);
        break;
    case kRpsJump: {
        uint32_t target;
        if (!operand(0, target))
            return false;
        next = Holds(word) ? target : next + 4;
        break;
    }
    case kRpsLoad: {
        // Loads go through the register handlers, as a client's writes do. Register numbers are
        // taken as written: the thumbnail program's words with the number 0x08 reach register
        // 0x20, which is plain storage, so the table pointer it keeps there comes back unchanged
        // through the matching store, and video DMA 1 keeps its own registers 0x00-0x08.
        unsigned count = (word >> 8) & 0xFF;
        uint32_t reg = (word & 0xFF) * 4;
        for (unsigned i = 0; i < count; ++i) {
            uint32_t value;
            if (!operand(i, value))
                return false;
            StoreRegister(reg + 4 * i, value);
        }
        next += 4 * count;
        break;
    }
    case kRpsStore: {
        unsigned count = (word >> 8) & 0xFF;
        uint32_t reg = (word & 0xFF) * 4;
        uint32_t destination;
        if (!operand(0, destination))
            return false;
        for (unsigned i = 0; i < count; ++i) {
            uint32_t offset = reg + 4 * i;
            if (!StoreWord(destination + 4 * i, offset < kWindowSize ? Reg(offset) : 0)) {
                TaskFault(task, "store to 0x%08X outside the common buffer", destination + 4 * i);
                return false;
            }
        }
        next += 4;
        break;
    }
    case kRpsMaskedLoad: {
        uint32_t reg = (word & 0xFF) * 4, mask, value;
        if (!operand(0, mask) || !operand(1, value))
            return false;
        if (reg == kMc1 || reg == kMc2)
            StoreRegister(reg, (mask & 0xFFFF) << 16 | (value & mask & 0xFFFF));
        else
            StoreRegister(reg, (Reg(reg) & ~mask) | (value & mask));
        next += 8;
        break;
    }
    default:
        TaskFault(task, "unknown command 0x%08X at 0x%08X", word, t.pc);
        return false;
    }
    t.pc = next;
    return true;
}

// ---- video clock

namespace {

// The chip as the board logic may touch it at a field start. Registers go through the handlers,
// as a client's stores do; the tasks pick the effect up when they run right after.
struct LogicChipAccess final : ChipAccess
{
    explicit LogicChipAccess(Board::Impl& chip) : chip(chip) {}
    void SetSignal(unsigned signal, bool on) override
    {
        if (signal < 5)
            chip.SetSignals(1u << signal, on);
    }
    uint32_t Register(uint32_t offset) const override
    {
        return offset < kWindowSize && offset % 4 == 0 ? chip.Reg(offset) : 0;
    }
    void SetRegister(uint32_t offset, uint32_t value) override { chip.StoreRegister(offset, value); }
    void Log(std::string_view line) override { chip.Log(LogLevel::Info, "%.*s", int(line.size()), line.data()); }

    Board::Impl& chip;
};

}  // namespace

uint64_t Board::Impl::FieldPeriod() const
{
    // 1/50 s or 1001/60000 s, in thirds of a nanosecond.
    return clockStandard == VideoStandard::Pal ? 60'000'000 : 50'050'000;
}

// At the start of a frame's first field the clock raises the frame event (bit 20) and the frame
// flag (bit 17); at the start of the second field it takes both down again. The programs rely on
// both edges: they wait for the frame event to rise to begin a frame, and set it and wait for it
// to fall to do the rest of the frame's work in its second field. Bit 17 is the frame flag of the
// DV interface, kept in step with the frame as long as the DV side does not drive it. The field
// identifiers of both video ports (bits 14-11) follow the field, vertical sync (bit 9) is latched
// at every field start, and PSR bit 8 (and 7) shows the field.
void Board::Impl::FieldStart()
{
    ++fields;
    bool first = fields % 2 == 1;
    constexpr uint32_t frame = kEventFrame | kEventFrameFlag;
    constexpr uint32_t odd = kEventOddFieldA | kEventOddFieldB;
    constexpr uint32_t even = kEventEvenFieldA | kEventEvenFieldB;
    if (first)
        events = (events | frame | odd) & ~even;
    else
        events = (events | even) & ~(frame | odd);
    events |= kEventVerticalSync;
    uint32_t psr = Reg(kPsr);
    SetReg(kPsr, first ? psr | kStatusFida | kStatusFidb : psr & ~(kStatusFida | kStatusFidb));
    LogicChipAccess chip{*this};
    logic->FieldStarted({fields, first, dvStandard == VideoStandard::Pal, rpsInterrupts, mismatch}, chip);
    RunTasks();
}

void Board::AdvanceFields(uint64_t fields)
{
    for (uint64_t i = 0; i < fields; ++i) {
        std::unique_lock lock(impl_->mutex);
        impl_->now = impl_->nextField;
        impl_->nextField += impl_->FieldPeriod();
        impl_->FieldStart();
        impl_->Deliver(lock);
    }
}

void Board::AdvanceTime(std::chrono::nanoseconds time)
{
    if (time.count() <= 0)
        return;
    uint64_t target;
    {
        std::lock_guard lock(impl_->mutex);
        target = impl_->now + uint64_t(time.count()) * 3;
    }
    // One field at a time, so that client writes get in between.
    for (;;) {
        std::unique_lock lock(impl_->mutex);
        if (impl_->nextField > target) {
            impl_->now = std::max(impl_->now, target);
            impl_->Deliver(lock);
            return;
        }
        impl_->now = impl_->nextField;
        impl_->nextField += impl_->FieldPeriod();
        impl_->FieldStart();
        impl_->Deliver(lock);
    }
}

std::chrono::nanoseconds Board::Now() const
{
    std::lock_guard lock(impl_->mutex);
    return std::chrono::nanoseconds(impl_->now / 3);
}

std::chrono::nanoseconds Board::TimeToNextField() const
{
    std::lock_guard lock(impl_->mutex);
    return std::chrono::nanoseconds((impl_->nextField - impl_->now + 2) / 3);
}

uint64_t Board::Fields() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->fields;
}

void Board::SetStandard(VideoStandard standard)
{
    std::unique_lock lock(impl_->mutex);
    if (standard != impl_->settings.standard) {
        impl_->settings.standard = standard;
        if (impl_->decoder.Written(0x08))
            impl_->Log(LogLevel::Info, "set-up standard %s: the video decoder keeps the board in %s", StandardName(standard),
                       StandardName(impl_->clockStandard));
        impl_->UpdateStandards();
    }
    impl_->Deliver(lock);
}

void Board::SetStandardObserver(std::function<void()> observer)
{
    std::lock_guard lock(impl_->mutex);
    impl_->standardObserver =
        observer ? std::make_shared<const std::function<void()>>(std::move(observer)) : nullptr;
}

}  // namespace boardsim
