// The board's state as text, for the board tool and the logs.
#include "chip.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace boardsim {

using namespace saa7146;

namespace {

const char* PhaseName(FpgaPhase phase)
{
    switch (phase) {
    case FpgaPhase::PowerOn:
        return "not configured";
    case FpgaPhase::Reset:
        return "held in reset";
    case FpgaPhase::Receiving:
        return "receiving its configuration";
    case FpgaPhase::Initialising:
        return "initialising";
    case FpgaPhase::Configured:
        return "configured";
    case FpgaPhase::Failed:
        return "configuration failed";
    }
    return "?";
}

std::string FaultList(const BoardFaults& f)
{
    std::string s;
    auto add = [&](const std::string& item) { s += (s.empty() ? "" : ", ") + item; };
    if (f.noInterrupts)
        add("no interrupts");
    if (f.interruptRateNumerator != 1 || f.interruptRateDenominator != 1)
        add("interrupt rate " + std::to_string(f.interruptRateNumerator) + "/" + std::to_string(f.interruptRateDenominator));
    if (f.fpgaDoneNeverHigh)
        add("FPGA DONE never high");
    if (f.fpgaStatusStuckHigh)
        add("FPGA STATUS stuck high");
    if (f.fpgaDoneStuckHigh)
        add("FPGA DONE stuck high");
    if (f.fpgaReadStalls)
        add("FPGA reads stall");
    else if (f.fpgaReadStallsAfterImage)
        add("FPGA reads stall after its image");
    if (f.registerStuckBits) {
        char text[64];
        std::snprintf(text, sizeof text, "register 0x00 bits 0x%08X stuck low", f.registerStuckBits);
        add(text);
    }
    if (f.debiEchoWrongAt) {
        char text[64];
        std::snprintf(text, sizeof text, "DEBI echo of 0x%04X reads 0x%04X", *f.debiEchoWrongAt, f.debiEchoWrongValue);
        add(text);
    }
    if (f.eepromMissing)
        add("EEPROM missing");
    if (f.eepromWithoutSignature)
        add("EEPROM blank");
    return s.empty() ? "none" : s;
}

}  // namespace

void AppendStatusLine(std::string& out, const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    out += text;
    out += '\n';
}

std::string Board::StatusText() const
{
    std::lock_guard lock(impl_->mutex);
    const Impl& c = *impl_;
    BoardState s = c.Snapshot();
    std::string out;
    AppendStatusLine(out, "board: revision 0x%03X, %s, FPGA %s", s.revision, s.standard == VideoStandard::Pal ? "PAL" : "NTSC",
                     PhaseName(s.fpga.phase));
    auto name = [](VideoStandard v) { return v == VideoStandard::Pal ? "PAL" : "NTSC"; };
    AppendStatusLine(out, "standard: %s (%s); DV side %s; outputs %s", name(s.standard), s.standardSource.c_str(),
                     name(s.dvStandard), name(s.outputStandard));
    if (!s.mismatch.empty())
        AppendStatusLine(out, "standard mismatch: %s", s.mismatch.c_str());
    AppendStatusLine(out, "clock: field %llu, %.3f s", (unsigned long long)s.fields, s.time.count() / 1e9);
    for (unsigned t = 0; t < 2; ++t) {
        const RpsTaskState& task = s.tasks[t];
        uint32_t offset = task.pc - c.settings.commonBufferPhysical;
        if (!task.running)
            AppendStatusLine(out, "rps task %u: stopped at 0x%08X (offset 0x%04X), %llu commands", t, task.pc, offset,
                             (unsigned long long)task.commands);
        else if (task.waiting)
            AppendStatusLine(out, "rps task %u: waiting at 0x%08X (offset 0x%04X) on 0x%08X, %llu commands", t, task.pc, offset,
                             task.waitCondition, (unsigned long long)task.commands);
        else
            AppendStatusLine(out, "rps task %u: running at 0x%08X (offset 0x%04X), %llu commands", t, task.pc, offset,
                             (unsigned long long)task.commands);
    }
    AppendStatusLine(out, "interrupts: %llu from the RPS, %llu raised; IER 0x%08X ISR 0x%08X",
                     (unsigned long long)s.rpsInterrupts, (unsigned long long)s.boardInterrupts, c.Reg(kIer), c.Reg(kIsr));
    AppendStatusLine(out, "registers: MC1 0x%04X MC2 0x%04X PSR 0x%08X EC1 %u events 0x%06X", c.Reg(kMc1), c.Reg(kMc2), c.Reg(kPsr),
                     s.eventCounters[0], s.events);
    if (c.bufferSize >= 0xC400) {
        static const uint32_t kWords[] = {0xC000, 0xC004, 0xC008, 0xC024, 0xC028, 0xC030, 0xC03C, 0xC040, 0xC110};
        std::string words;
        for (uint32_t offset : kWords) {
            char item[32];
            uint32_t value = std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(c.buffer + offset)).load(std::memory_order_relaxed);
            std::snprintf(item, sizeof item, " %04X=%08X", offset, value);
            words += item;
        }
        AppendStatusLine(out, "control:%s", words.c_str());
    }
    AppendStatusLine(out, "fpga: %s, %llu stream bytes, %llu image bits, %u extra clocks, %u configurations; DONE %d STATUS %d",
                     PhaseName(s.fpga.phase), (unsigned long long)s.fpga.streamBytes, (unsigned long long)s.fpga.imageBits,
                     s.fpga.initClocks, s.fpga.configurations, s.fpga.done, s.fpga.status);
    for (unsigned row = 0; row < 4; ++row) {
        std::string regs;
        for (unsigned i = 0; i < 8; ++i) {
            char item[16];
            unsigned index = row * 8 + i;
            std::snprintf(item, sizeof item, " %04X=%04X", 0x1000 + 2 * index, s.boardRegisters[index]);
            regs += item;
        }
        AppendStatusLine(out, "board registers:%s", regs.c_str());
    }
    AppendStatusLine(out, "ports: 1020 in %llu bytes, 1022 out %llu, 1030 in %llu, 1032 out %llu", (unsigned long long)s.decoderInBytes,
                     (unsigned long long)s.interfaceOutBytes, (unsigned long long)s.encoderInBytes, (unsigned long long)s.encoderOutBytes);
    AppendStatusLine(out, "debi: %llu transfers, %llu errors; i2c: %llu messages, %llu errors", (unsigned long long)s.debiTransfers,
                     (unsigned long long)s.debiErrors, (unsigned long long)s.i2cMessages, (unsigned long long)s.i2cErrors);
    AppendStatusLine(out, "i2c devices: decoder 0x48, encoder 0x54, EEPROM 0xA0 %s",
                     s.faults.eepromMissing ? "missing" : s.faults.eepromWithoutSignature ? "blank" : "present");
    AppendStatusLine(out, "faults: %s", FaultList(s.faults).c_str());
    return out;
}

}  // namespace boardsim
