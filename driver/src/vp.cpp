// The thin layer over the bridge: 32-bit registers, the I2C master, the DEBI bus to the board's
// registers and the DV controller, block transfers, RPS task control and the GPIO pins.
//
// Reads are plain loads from the mapped register window. Every write goes through the kernel
// driver's register store, so that the chip acts on it.
#include "board.h"

#include <kvtxkrnl/kvtxkrnl.h>
#include <mmsystem.h>

#include <algorithm>

namespace kvtx {
namespace {

constexpr uint32_t kRegisterWindowBytes = 0x1000;
// The upper half of a word for this register names the bits to change and the lower half gives
// their values: 0x00020002 sets bit 1 and leaves the others alone.
constexpr uint32_t kMc2DebiUpload = 0x00020002;
constexpr uint32_t kMc2I2cUpload = 0x00010001;
// The byte count sits in bits 17 to 31 of the command word, so 15 bits are all it can have; a
// larger count would lose its top bits in the shift.
constexpr uint32_t kMaxDebiBlock = 0x7FFF;

// A single transfer moves one to four bytes through DEBI_AD. Any other count in DEBI_COMMAND is a
// block transfer between the board and the memory at the physical address in DEBI_AD (or one of
// no bytes), which a caller's width must never start.
bool SingleTransferWidth(DWORD width)
{
    return width >= 1 && width <= 4;
}

// The configuration differs for single bytes and for wider transfers. The caller still has to
// write the command and raise the upload again.
void SetDebiConfig(DWORD width)
{
    WriteReg(kRegMc2, kMc2DebiUpload);
    WriteReg(kRegDebiConfig, width == 1 ? 0x03C20000 : 0x03CA0000);
}

// WriteReg uses offset / 4 as an index into registerCopy without a check of its own, so offsets
// from outside the library are tested here first.
bool ValidRegister(DWORD offset)
{
    return offset < kRegisterWindowBytes && (offset & 3) == 0;
}

// False means one of two things: bit 0 was still set after 65536 polls, or the transfer ended with
// one of the status bits 1 to 6 set.
bool I2cIdle()
{
    for (int i = 0; i < 3; ++i)
        ReadReg(kRegI2cTransfer);
    bool idle = false;
    for (uint32_t i = 0; i < 65536 && !idle; ++i)
        idle = !(ReadReg(kRegI2cTransfer) & 1);
    if (!idle)
        return false;
    uint32_t status = ReadReg(kRegI2cStatus);
    return (status & 0x7C) == 0 && !(status & 0x02);
}

// The result of the wait is ignored: it only gives an earlier transfer time to end. The status is
// then written back without the bits that I2cIdle takes as errors, so that an old failure does not
// fail the next message.
void I2cPrepare()
{
    I2cIdle();
    WriteReg(kRegI2cStatus, ReadReg(kRegI2cStatus) & ~0x7Eu);
    WriteReg(kRegMc2, kMc2I2cUpload);
}

// Changes a board register through its read value; leaves the bus to a running RPS program.
template <class Change>
void UpdateBoardRegister(uint16_t address, Change change)
{
    // 0x1004 and 0x100A are exempt because they are read from their control word copies, and
    // VPDebiWriteIO keeps their writes off the bus while task 0 runs. For other addresses the
    // change is dropped, and the caller is not told.
    if (address != 0x1004 && address != 0x100A && (ReadReg(kRegMc1) & (kMc1Task0 | kMc1Task1)))
        return;
    DWORD old = 0;
    if (!VPDebiReadIO(address, &old, 2))
        return;
    uint16_t before = static_cast<uint16_t>(old);
    uint16_t after = change(before);
    if (after != before)
        VPDebiWriteIO(address, after, 2);
}

// With several bits in the mask, high means at least one is set and low means all are clear. A
// failed read counts as no match, and the wait goes on until the limit.
bool WaitLevel(uint16_t address, uint16_t mask, bool high, DWORD start, DWORD limit)
{
    for (;;) {
        DWORD value = 0;
        if (VPDebiReadIO(address, &value, 2) && ((value & mask) != 0) == high)
            return true;
        if (timeGetTime() - start >= limit)  // a last look: the level may have come while this thread waited its turn
            return VPDebiReadIO(address, &value, 2) && ((value & mask) != 0) == high;
        Sleep(0);
    }
}

// Writing the bit in the upper half with a zero lower half clears it. The write is repeated up to
// 1000 times while the bit still reads as set; the control word is zeroed in either case.
void StopTask(uint32_t bit, uint32_t controlWord)
{
    for (int i = 0; i < 1000 && (ReadReg(kRegMc1) & bit); ++i)
        WriteReg(kRegMc1, bit << 16);
    SetControl(controlWord, 0);
}

}  // namespace

// The values are thrown away. The reads let a little time pass between raising an upload and the
// first test of the busy bit.
void ReadPsr(int times)
{
    for (int i = 0; i < times; ++i)
        ReadReg(kRegPsr);
}

// The limit is a number of reads, not a time. Block transfers pass their byte count, so longer
// blocks get more polls.
bool PollDebiIdle(uint32_t polls, bool yield)
{
    for (uint32_t i = 0; i < polls; ++i) {
        if (!(ReadReg(kRegPsr) & kPsrDebiBusy))
            return true;
        if (yield)
            Sleep(0);
    }
    return false;
}

// Without a mapped window this gives 0, which a test of a busy bit takes for idle; hence the
// HasBoard checks in the callers.
uint32_t ReadReg(uint32_t offset)
{
    uint8_t* base = Proc().kernel.baseUser;
    if (!base)
        return 0;
    return std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(base + offset)).load(std::memory_order_relaxed);
}

// The copy is updated before the store, so it holds the last value asked for, even when the store
// fails. Failure shows only in boardGone, through which UnlockBoard reports it.
void WriteReg(uint32_t offset, uint32_t value)
{
    ProcessState& p = Proc();
    if (!p.kernel.baseUser)
        return;
    p.registerCopy[offset / 4] = value;
    if (!KvtxRegisterStore(p.kernel.baseUser, offset, value))
        std::atomic_ref<uint32_t>(p.boardGone).store(1);
}

// Once set, the flag answers without asking the kernel driver again. A process with no mapped
// window and no flag gets false.
bool BoardGone()
{
    ProcessState& p = Proc();
    if (std::atomic_ref<uint32_t>(p.boardGone).load())
        return true;
    if (p.kernel.baseUser && !KvtxBoardPresent(p.kernel.baseUser)) {
        std::atomic_ref<uint32_t>(p.boardGone).store(1);
        return true;
    }
    return false;
}

bool Task0Running()
{
    return ReadReg(kRegMc1) & kMc1Task0;
}

void AndBoardRegister(uint16_t address, uint16_t mask)
{
    UpdateBoardRegister(address, [&](uint16_t v) { return static_cast<uint16_t>(v & mask); });
}

void OrBoardRegister(uint16_t address, uint16_t bits)
{
    UpdateBoardRegister(address, [&](uint16_t v) { return static_cast<uint16_t>(v | bits); });
}

// One read and at most one write, so no intermediate value reaches the board: 0x1234 with mask
// 0xFF00 and bits 0x0056 goes straight to 0x1256.
void AndOrBoardRegister(uint16_t address, uint16_t mask, uint16_t bits)
{
    UpdateBoardRegister(address, [&](uint16_t v) { return static_cast<uint16_t>((v & mask) | bits); });
}

bool WriteBoardRegister(uint16_t address, uint32_t value)
{
    return VPDebiWriteIO(address, value, 2);
}

// Returns while the transfer may still be running, so the memory must stay valid until the bus is
// idle. A count of 512 gives 0x04000000 in the command; bit 16 stays clear for a write and is set
// for a read. The upload comes last, after the registers it hands over.
bool DebiDmaWriteStart(uint16_t address, uint32_t physical, uint32_t length)
{
    if (!HasBoard() || length == 0 || length > kMaxDebiBlock)
        return false;
    WriteReg(kRegDebiConfig, 0x100A0000);
    WriteReg(kRegDebiAd, physical);
    WriteReg(kRegDebiCommand, address | length << 17);
    WriteReg(kRegMc2, kMc2DebiUpload);
    ReadPsr(5);
    return true;
}

bool DebiDmaWrite(uint16_t address, uint32_t physical, uint32_t length)
{
    return DebiDmaWriteStart(address, physical, length) && PollDebiIdle(length, false);
}

void DebiDmaReadStart(uint16_t address, uint32_t physical, uint32_t length)
{
    if (!HasBoard() || length == 0 || length > kMaxDebiBlock)
        return;
    WriteReg(kRegDebiConfig, 0x108A0000);
    WriteReg(kRegDebiAd, physical);
    WriteReg(kRegDebiCommand, address | length << 17 | 0x10000);
    WriteReg(kRegMc2, kMc2DebiUpload);
    ReadPsr(4);
}

bool DebiDmaWait(uint32_t length)
{
    return HasBoard() && PollDebiIdle(length, false);
}

bool DebiDmaRead(uint16_t address, uint32_t physical, uint32_t length)
{
    // DebiDmaReadStart returns nothing, so its checks are repeated here: a refused length would
    // otherwise find the bus idle and pass for a finished read.
    if (!HasBoard() || length == 0 || length > kMaxDebiBlock)
        return false;
    DebiDmaReadStart(address, physical, length);
    ReadReg(kRegPsr);
    return PollDebiIdle(length, false);
}

// Each phase has its own clock: t2 starts when the low level has been seen, so the call can take
// about t1 + t2.
bool WaitBitLowThenHigh(uint16_t address, uint16_t mask, DWORD t1, DWORD t2)
{
    if (!WaitLevel(address, mask, false, timeGetTime(), t1))
        return false;
    return WaitLevel(address, mask, true, timeGetTime(), t2);
}

bool WaitBitHighThenLow(uint16_t address, uint16_t mask, DWORD t1, DWORD t2)
{
    if (!WaitLevel(address, mask, true, timeGetTime(), t1))
        return false;
    return WaitLevel(address, mask, false, timeGetTime(), t2);
}

bool WriteI2CMessage(uint8_t device, uint8_t reg, uint8_t value)
{
    const BYTE bytes[3] = {device, reg, value};
    return VPWriteI2C(3, bytes);
}

void StopRpsTask0()
{
    StopTask(kMc1Task0, kTask0Address);
}

void StopRpsTask1()
{
    StopTask(kMc1Task1, kTask1Address);
}

void StopRunningRpsTasks()
{
    if (GetControl(kTask1Address))
        StopRpsTask1();
    if (GetControl(kTask0Address))
        StopRpsTask0();
}

// Raises bit 13 and gives the program up to a second to clear it. The task is stopped in either
// case; false means that it was stopped without the acknowledgement.
bool SignalledStopRpsTask0()
{
    if (!Task0Running())
        return true;
    WriteReg(kRegMc2, 0x20000000);
    WriteReg(kRegMc2, 0x20002000);
    DWORD start = timeGetTime();
    bool acknowledged = true;
    while (ReadReg(kRegMc2) & 0x2000) {
        if (timeGetTime() - start >= 1000) {
            // A last look: the acknowledgement may have come while this thread waited its turn.
            acknowledged = !(ReadReg(kRegMc2) & 0x2000);
            break;
        }
        Sleep(0);
    }
    WriteReg(kRegMc2, 0x20000000);
    StopRpsTask0();
    return acknowledged;
}

void StartRpsTask0(uint32_t physical)
{
    if (!HasBoard() || Task0Running())
        return;
    uint32_t keep100A = GetControl(kCopy100A);
    WriteReg(kRegKeep1004, GetControl(kCopy1004));
    WriteReg(kRegKeep100A, keep100A);
    // Each table word keeps its own bits 8 to 10 and takes the rest from the 0x100A copy: 0x0312
    // with a copy of 0x8455 becomes 0x8355. This is done before the task starts.
    auto* table = reinterpret_cast<uint16_t*>(Proc().kernel.rpsUser + kSerialTable);
    for (uint32_t i = 0; i < kSerialTableWords; ++i) {
        std::atomic_ref<uint16_t> word(table[i]);
        uint16_t serial = word.load(std::memory_order_relaxed) & 0x0700;
        word.store(static_cast<uint16_t>(serial | (keep100A & 0xF8FF)), std::memory_order_relaxed);
    }
    WriteReg(kRegRpsAddr0, physical);
    WriteReg(kRegMc1, 0x10001000);
    SetControl(kTask0Address, physical);
}

}  // namespace kvtx

using namespace kvtx;

extern "C" {

DWORD WINAPI VPReadReg(DWORD offset)
{
    offset &= 0xFFFF;
    return ValidRegister(offset) ? ReadReg(offset) : 0;
}

// Returns the value even when the offset is refused and nothing is stored. The upper 16 bits of
// the offset are ignored.
DWORD WINAPI VPWriteReg(DWORD offset, DWORD value)
{
    offset &= 0xFFFF;
    if (ValidRegister(offset))
        WriteReg(offset, value);
    return value;
}

BOOL WINAPI VPWriteI2C(WORD count, const BYTE* bytes)
{
    if (!HasBoard())
        return FALSE;
    I2cPrepare();
    if (count == 0)
        return TRUE;
    if (!bytes)
        return FALSE;
    // Each word carries up to three bytes, with a two-bit code for each in bits 7 to 2: 3 starts,
    // 2 continues, 1 ends the message. The bytes 0x40, 0x0A, 0x80 go out as 0x400A80E4.
    for (uint32_t start = 0; start < count; start += 3) {
        uint32_t n = std::min<uint32_t>(3, count - start);
        bool last = start + n >= count;
        uint32_t first = bytes[start];
        uint32_t word;
        if (start == 0)
            word = (first & 0xFE) << 24 | 0xC0;
        else
            word = first << 24 | (last && n == 1 ? 0x40 : 0x80);
        if (n >= 2)
            word |= uint32_t(bytes[start + 1]) << 16 | (last && n == 2 ? 0x10 : 0x20);
        if (n == 3)
            word |= uint32_t(bytes[start + 2]) << 8 | (last ? 0x04 : 0x08);
        if (!I2cIdle())
            return FALSE;
        WriteReg(kRegI2cTransfer, word);
        WriteReg(kRegMc2, kMc2I2cUpload);
    }
    return TRUE;
}

BOOL WINAPI VPReadI2C(BYTE device, BYTE* out)
{
    if (!HasBoard() || !out)
        return FALSE;
    I2cPrepare();
    if (!I2cIdle())
        return FALSE;
    // Bit 24 turns the address byte into a read address, and one byte is fetched, into bits 16 to
    // 23. No register number is sent.
    WriteReg(kRegI2cTransfer, uint32_t(device) << 24 | 0x010000D0);
    WriteReg(kRegMc2, kMc2I2cUpload);
    if (!I2cIdle())
        return FALSE;
    uint32_t word = ReadReg(kRegI2cTransfer);
    if (word & 0x02)
        return FALSE;
    *out = static_cast<BYTE>(word >> 16);
    return TRUE;
}

BOOL WINAPI VPDebiWriteIO(WORD address, DWORD value, DWORD width)
{
    if (!HasBoard() || !SingleTransferWidth(width))
        return FALSE;
    // The copy and the keep register are updated in every case. While task 0 runs the write ends
    // here and counts as done, without a bus transfer.
    if (address == 0x1004 || address == 0x100A) {
        bool control = address == 0x1004;
        SetControl(control ? kCopy1004 : kCopy100A, value);
        WriteReg(control ? kRegKeep1004 : kRegKeep100A, value);
        if (Task0Running())
            return TRUE;
    } else if ((address == 0x100C || address == 0x100E) && Shared().boardRevision == 0x201) {
        SetControl(address == 0x100C ? kCopy100C : kCopy100E, value);
    }
    SetDebiConfig(width);
    // A two-byte write to 0x1006 has the command 0x00041006; the matching read adds bit 16, giving
    // 0x00051006.
    WriteReg(kRegDebiAd, value);
    WriteReg(kRegDebiCommand, width << 17 | address);
    WriteReg(kRegMc2, kMc2DebiUpload);
    ReadPsr(3);
    return PollDebiIdle(100, true);
}

BOOL WINAPI VPDebiReadIO(WORD address, DWORD* out, DWORD width)
{
    if (!HasBoard() || !out || !SingleTransferWidth(width))
        return FALSE;
    // These four are answered from the control words without using the bus, and the width does not
    // narrow the value.
    switch (address) {
    case 0x1004: *out = GetControl(kCopy1004); return TRUE;
    case 0x100A: *out = GetControl(kCopy100A); return TRUE;
    case 0x100C: *out = GetControl(kCopy100C); return TRUE;
    case 0x100E: *out = GetControl(kCopy100E); return TRUE;
    }
    SetDebiConfig(width);
    WriteReg(kRegDebiCommand, width << 17 | 0x10000 | address);
    WriteReg(kRegMc2, kMc2DebiUpload);
    ReadPsr(5);
    if (!PollDebiIdle(100, true))
        return FALSE;
    *out = ReadReg(kRegDebiAd);
    return TRUE;
}

DWORD WINAPI KvtGpioIn(void)
{
    return (ReadReg(kRegPsr) >> 4) & 1;
}

// The two writes differ only in bit 20, which is raised and then cleared: a pulse. The other bytes
// come from gpioCopy, so with its initial value the register gets 0x10501010, then 0x10401010.
DWORD WINAPI KvtGpioOut(DWORD unused)
{
    ProcessState& p = Proc();
    uint32_t kept = p.gpioCopy & 0xFF00FFFF;
    WriteReg(kRegGpioCtrl, kept | 0x00500000);
    WriteReg(kRegGpioCtrl, kept | 0x00400000);
    p.gpioCopy = kept | 0x00400000;
    return 1;
}

}  // extern "C"
