// Board bring-up: the bridge's set-up and register self-test, the FPGA configuration with the
// splash window, the DEBI self-test, the EEPROM, the board revision, the board's registers and
// video devices; and the take-down after the last connection.
#include "board.h"

#include <cstdio>
#include <cstring>

namespace kvtx {
namespace {

// Takes the board from an unknown state to a usable one for the first connection and quiets it
// after the last. A use count in the shared record, changed under the board mutex, lets later
// bring-ups return without touching the hardware. The order matters: the bridge must pass its
// register test before the FPGA is loaded through it, and the FPGA must answer on the DEBI bus
// before the board's registers and video devices are programmed. The process's PAL flag picks both
// the FPGA image and the device tables. A failed step undoes the count, so the next bring-up
// starts again from the beginning.
constexpr uint16_t kFpgaPort = 0x80FF;
constexpr uint32_t kFpgaChunk = 4096;
constexpr UINT kWarning = MB_OK | MB_ICONWARNING;

struct I2cSetting {
    uint8_t reg;
    uint8_t value;
};

// Differs from the PAL table in registers 0x08, 0x0A and 0x10; a change to another register
// normally belongs in both tables.
constexpr I2cSetting kDecoderNtsc[] = {
    {0x00, 0x00}, {0x01, 0x00}, {0x02, 0xD8}, {0x03, 0x24}, {0x04, 0xA8}, {0x05, 0xA8}, {0x06, 0xF0}, {0x07, 0x30},
    {0x08, 0x68}, {0x09, 0x12}, {0x0A, 0x95}, {0x0B, 0x48}, {0x0C, 0x40}, {0x0D, 0x00}, {0x0E, 0x01}, {0x10, 0xC9},
    {0x11, 0x0C}, {0x12, 0x80}, {0x13, 0x30}, {0x15, 0x00}, {0x16, 0x00}, {0x17, 0x00},
};
constexpr I2cSetting kDecoderPal[] = {
    {0x00, 0x00}, {0x01, 0x00}, {0x02, 0xD8}, {0x03, 0x24}, {0x04, 0xA8}, {0x05, 0xA8}, {0x06, 0xF0}, {0x07, 0x30},
    {0x08, 0x28}, {0x09, 0x12}, {0x0A, 0x80}, {0x0B, 0x48}, {0x0C, 0x40}, {0x0D, 0x00}, {0x0E, 0x01}, {0x10, 0xC1},
    {0x11, 0x0C}, {0x12, 0x80}, {0x13, 0x30}, {0x15, 0x00}, {0x16, 0x00}, {0x17, 0x00},
};
// The order is part of the data: register 0x07 appears three times to raise bit 7 and drop it
// again (0x0C, 0x8C, 0x0C), so sorting the table or removing duplicates would lose that pulse.
constexpr I2cSetting kEncoderNtsc[] = {
    {0x00, 0x00}, {0x01, 0x20}, {0x02, 0x00}, {0x03, 0x7C}, {0x04, 0xF0}, {0x05, 0x21}, {0x06, 0x00},
    {0x07, 0x0C}, {0x07, 0x8C}, {0x07, 0x0C}, {0x08, 0x00}, {0x09, 0x00}, {0x0A, 0x00}, {0x0B, 0x00},
    {0x0C, 0x00}, {0x0D, 0x46}, {0x0E, 0x00}, {0x0F, 0x00}, {0x10, 0x00}, {0x11, 0x00},
};
constexpr I2cSetting kEncoderPal[] = {
    {0x00, 0x01}, {0x01, 0x20}, {0x02, 0xCB}, {0x03, 0x8A}, {0x04, 0x09}, {0x05, 0x2A}, {0x06, 0x00},
    {0x07, 0x0C}, {0x07, 0x8C}, {0x07, 0x0C}, {0x08, 0x00}, {0x09, 0x00}, {0x0A, 0x00}, {0x0B, 0x00},
    {0x0C, 0x00}, {0x0D, 0x46}, {0x0E, 0x00}, {0x0F, 0x00}, {0x10, 0x00}, {0x11, 0x00},
};

constexpr uint8_t kEepromSignature[4] = {0x20, 0x02, 0x11, 0x4B};

// The image used when the EEPROM cannot be read or lacks the signature: the signature, the
// board's identification, and no serial number in bytes 59-62.
constexpr uint8_t kDefaultEeprom[64] = {
    0x20, 0x02, 0x11, 0x4B, 'S', 'A', 'R', 'V', 'I', 'C', 'O', ' ', 'T', 'a', 'v', 'i',
    'k', ' ', 'D', 'V', ' ', 'b', 'o', 'a', 'r', 'd', 0, 0, 0, 0, 0, 0,
};

struct InitialRegister {
    uint32_t offset;
    uint32_t value;
};

// Written from first to last: interrupts are disabled at 0xDC before the write of all ones to
// 0x10C clears those still pending, so no new one can slip in between.
constexpr InitialRegister kInitialRegisters[] = {
    {0xDC, 0x00000000}, {0x10C, 0xFFFFFFFF}, {0xC4, 0x00000000}, {0xC8, 0x00000000},
    {0x50, 0x01400100}, {0x54, 0x04000400}, {0xFC, 0x0FFF0D80}, {0x7C, 0x03C60000},
    {0x90, 0x00000100}, {0xE0, 0x10401010}, {0x48, 0x180D000D}, {0x4C, 0x00000000},
};

// Sends one byte to the configuration port: the command holds the length from bit 17 up, here 1,
// and the MC2 write hands the prepared DEBI registers to the chip. It returns without waiting for
// the transfer.
void FpgaWrite(uint32_t value)
{
    WriteReg(kRegDebiConfig, 0x10020000);
    WriteReg(kRegDebiAd, value);
    WriteReg(kRegDebiCommand, kFpgaPort | 0x20000);
    WriteReg(kRegMc2, 0x00020002);
}

// The configuration status: bit 0 DONE, bit 1 STATUS; 0xFFFF when the read did not complete.
uint32_t FpgaStatus()
{
    // The status read uses the same DEBI registers as an earlier write, so that transfer gets time
    // to finish first.
    ReadPsr(3);
    PollDebiIdle(100, false);
    WriteReg(kRegDebiConfig, 0x10420000);
    WriteReg(kRegDebiCommand, kFpgaPort | 0x30000);
    WriteReg(kRegMc2, 0x00020002);
    // Gives the read just started time to show as busy; polled too early, the bus could look idle
    // and the old data be taken for the answer.
    ReadPsr(5);
    if (!PollDebiIdle(100, false))
        return 0xFFFF;
    return ReadReg(kRegDebiAd) & 0xFF;
}

// The poll limit grows with the block: 4096 bytes allow 409600 polls. Before the first block the
// length is 0 and there is nothing to wait for.
void WaitFpgaChunk(uint32_t previousLength)
{
    ReadPsr(3);
    PollDebiIdle(100 * previousLength, true);
}

// Every image byte goes out least significant bit first, each bit as a data level with the
// clock low and then high.
uint32_t ExpandFpgaBytes(const uint8_t* image, uint32_t count, uint8_t* out)
{
    // Bit 0 stays high throughout, bit 1 is the clock and bit 2 the data. Image byte 0x01 becomes
    // 5, 7 and then seven pairs of 1, 3, so out needs 16 bytes for every image byte.
    uint32_t n = 0;
    for (uint32_t i = 0; i < count; ++i) {
        for (int bit = 0; bit < 8; ++bit) {
            bool one = (image[i] >> bit) & 1;
            out[n++] = one ? 5 : 1;
            out[n++] = one ? 7 : 3;
        }
    }
    return n;
}

bool LoadFpga(const uint8_t* image)
{
    ProcessState& p = Proc();
    if (!p.kernel.rpsUser) {
        BoardMessage("FLEXLoad : DLL initialize failure", MB_OK);
        return false;
    }
    // Bit 0 of the port goes high, low and high again to restart the configuration; the status is
    // taken while it is low, when DONE and STATUS must both be low.
    FpgaWrite(1);
    FpgaStatus();
    FpgaWrite(0);
    uint32_t status = FpgaStatus();
    FpgaWrite(1);
    const char* failure = nullptr;
    // Tested before the single bits, because 0xFFFF has them set too and would be reported as a
    // DONE error.
    if (status == 0xFFFF)
        failure = "FLEXstart : DEBI read error.\n";
    else if (status & 1)
        failure = "FLEXstart Failed\nERROR: The done signal was not LOW level";
    else if (status & 2)
        failure = "FLEXstart Failed\nERROR: The status signal was not LOW level";
    if (failure) {
        BoardMessage(failure, MB_OK);
        return false;
    }
    uint32_t previous = 0;
    uint32_t half = 0;
    for (uint32_t done = 0; done < kFpgaImageBytes;) {
        // 256 image bytes expand to 4096, exactly one half of the 8192 ring bytes used here; the
        // last block may be shorter.
        uint32_t count = std::min<uint32_t>(kFpgaChunk / 16, kFpgaImageBytes - done);
        uint32_t length = ExpandFpgaBytes(image + done, count, p.ringUser + half * kFpgaChunk);
        done += count;
        // The new block was expanded into the half that the bridge is not reading, so the wait for
        // the previous transfer is needed just before the DEBI registers are reused. Filling the
        // same half each time would overwrite data still being sent.
        WaitFpgaChunk(previous);
        WriteReg(kRegDebiConfig, 0x10420000);
        WriteReg(kRegDebiAd, p.ringPhysical + half * kFpgaChunk);
        WriteReg(kRegDebiCommand, length << 17 | kFpgaPort);
        WriteReg(kRegMc2, 0x00020002);
        previous = length;
        half ^= 1;
    }
    WaitFpgaChunk(previous);
    // Twenty more clock cycles with the data low follow the image, before DONE is polled.
    for (int i = 0; i < 20; ++i) {
        FpgaWrite(1);
        FpgaWrite(3);
    }
    FpgaWrite(1);
    for (uint32_t i = 0; i < 65535; ++i) {
        status = FpgaStatus();
        // A failed read also has bit 0 set, so it must be ruled out before DONE is believed.
        if (status == 0xFFFF) {
            BoardMessage("FLEXcomplete : DEBI read error.\n", MB_OK);
            return false;
        }
        if (status & 1)
            return true;
        Sleep(0);
    }
    BoardMessage("FLEXcomplete : The DONE signal was not high level.\n", MB_OK);
    return false;
}

using CreateSplashProc = HWND(WINAPI*)();
using DestroySplashProc = BOOL(WINAPI*)(HWND);

// The timer id is zeroed before EndSplash, which then has no timer left to kill and just closes
// the window.
void CALLBACK SplashTimerProc(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    Proc().splashTimer = 0;
    EndSplash();
}

// The configuration library's splash, when that library is installed. One splash at a time: a
// second one would lose the first window, which then never goes.
void ShowSplash()
{
    ProcessState& p = Proc();
    if (p.splashWindow)
        return;
    if (!p.boardset)
        p.boardset = LoadLibraryA("boardset.dll");
    if (!p.boardset)
        return;
    auto create = reinterpret_cast<CreateSplashProc>(GetProcAddress(p.boardset, MAKEINTRESOURCE(11)));
    HWND window = create ? create() : nullptr;
    if (!window)
        return;
    p.splashWindow = window;
    // Without a window SetTimer ignores the 99 and returns an id of its own, which must be kept
    // for KillTimer. The callback runs when this thread dispatches messages, at the earliest after
    // 1500 ms.
    p.splashTimer = SetTimer(nullptr, 99, 1500, SplashTimerProc);
}

void ReadEeprom()
{
    uint8_t image[64];
    bool ok = true;
    // Each byte takes an address write and then a read. The first failure ends the loop with the
    // image partly unset, which is harmless because the default image then replaces all of it.
    for (uint32_t a = 0; a < 64 && ok; ++a) {
        const BYTE address[2] = {0xA0, static_cast<BYTE>(a)};
        ok = VPWriteI2C(2, address) && VPReadI2C(0xA0, &image[a]);
    }
    if (!ok || std::memcmp(image, kEepromSignature, sizeof(kEepromSignature)) != 0)
        std::memcpy(image, kDefaultEeprom, sizeof(image));
    // Byte 59 is the highest: 0x00, 0x01, 0xE2, 0x40 give 0x0001E240. The default image gives 0.
    Shared().eepromWord = uint32_t(image[59]) << 24 | uint32_t(image[60]) << 16 | uint32_t(image[61]) << 8 | image[62];
}

BOOL SelfTestAndConfigure(DWORD showSplash)
{
    ProcessState& p = Proc();
    StopRpsTask1();
    StopRpsTask0();
    WriteReg(kRegMc2, 0x07FF07FF);
    // The upper half of MC1 selects the bits to change and the lower half gives their values, so
    // 0x00700000 switches off bits 4-6, the video DMA channels, before their registers are
    // rewritten.
    WriteReg(kRegMc1, 0x00700000);
    for (const InitialRegister& r : kInitialRegisters)
        WriteReg(r.offset, r.value);
    WriteReg(kRegMc2, 0x07FF07FF);

    // Runs every byte value through all four byte lanes, for example 0x5A5A5A5A for i = 0x5A. The
    // base address of video DMA 1 serves as scratch, which is possible because that channel is
    // off; it is set to 0 afterwards.
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t pattern = i * 0x01010101u;
        WriteReg(0x00, pattern);
        if (ReadReg(0x00) != pattern) {
            BoardMessage("SAA7146 Register R/W error(Init7146)", kWarning);
            return FALSE;
        }
    }
    WriteReg(0x00, 0);

    // The flag lives in the control area, so a load done by one process spares the next one the
    // work. It is set after a successful load, and a first load that fails is tried again at the
    // next bring-up.
    if (GetControl(kFpgaConfigured) == 0 || ReadSetting("AlwaysLoadFlex", 0) != 0) {
        bool loaded = LoadFpga(Shared().fpgaImage[p.pal ? 1 : 0]);
        if (showSplash)
            ShowSplash();
        if (!loaded) {
            BoardMessage("FPGA(ALTERA FLEX) initialize error(Init7146)", kWarning);
            return FALSE;
        }
        SetControl(kFpgaConfigured, 1);
    }

    for (uint32_t j = 0; j < 256; ++j) {
        // The preset makes a read that leaves the variable untouched fail the comparison, as
        // 0xFFFF matches no j up to 255.
        DWORD read = 0xFFFFFFFF;
        VPDebiWriteIO(0x1006, j, 2);
        VPDebiReadIO(0x1006, &read, 2);
        if ((read & 0xFFFF) != j) {
            char text[80];
            std::snprintf(text, sizeof(text), "DEBI I/O error(Init7146) Write:Read[%04X:%04X]", unsigned(j),
                          unsigned(read & 0xFFFF));
            BoardMessage(text, kWarning);
            return FALSE;
        }
    }
    ReadEeprom();
    return TRUE;
}

void WriteTable(uint8_t device, const I2cSetting* table, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        WriteI2CMessage(device, table[i].reg, table[i].value);
}

void InitialiseBoardRegisters()
{
    auto w = [](uint16_t address, uint32_t value) { WriteBoardRegister(address, value); };
    w(0x1000, 0x50);
    w(0x1004, 0);
    w(0x1008, 0);
    w(0x100A, GetControl(kCopy100A));
    w(0x100C, 0x14);
    w(0x100E, 0x12);
    for (int i = 0; i < 2; ++i) {
        w(0x1024, 0);
        w(0x1026, 0);
    }
    w(0x1034, 0);
    w(0x1036, 0);
    // Bit 6 goes high, low and high again; the later write of 0x1D8 keeps it high and adds bit 8.
    w(0x1000, 0xD8);
    w(0x1000, 0x98);
    w(0x1000, 0xD8);
    SetControl(kAudioModeChanged, 0);
    w(0x1000, 0x1D8);
    for (int i = 0; i < 2; ++i) {
        w(0x1024, 0);
        w(0x1026, 0);
    }
    DWORD unused = 0;
    for (uint32_t v = 0; v < 100; ++v)
        w(0x1020, v);
    for (int i = 0; i < 100; ++i)
        VPDebiReadIO(0x1022, &unused, 2);
    w(0x1034, 0);
    w(0x1036, 0);
    for (uint32_t v = 0; v < 100; ++v)
        w(0x1030, v);
    for (int i = 0; i < 100; ++i)
        VPDebiReadIO(0x1032, &unused, 2);
}

// The serial set-up word 0x0608 goes out most significant bit first through bits 8-10 of board
// register 0x100A.
void WriteSerialSetUp()
{
    // Bits 8-11 are cleared in the copy and set anew in each write, so the register's other bits
    // keep their values during the transfer.
    uint32_t v = GetControl(kCopy100A) & 0xF0FF;
    WriteBoardRegister(0x100A, v | 0x700);
    WriteBoardRegister(0x100A, v | 0xF00);
    constexpr uint16_t kWord = 0x0608;
    for (int bit = 15; bit >= 0; --bit) {
        bool one = (kWord >> bit) & 1;
        // Bit 10 carries the data and bit 9 the clock, with bit 8 held high. A one goes out as
        // 0x500 then 0x700, a zero as 0x100 then 0x300; the data must be the same in both writes.
        WriteBoardRegister(0x100A, v | (one ? 0x500 : 0x100));
        WriteBoardRegister(0x100A, v | (one ? 0x700 : 0x300));
    }
    WriteBoardRegister(0x100A, v | 0x600);
    WriteBoardRegister(0x100A, v | 0x700);
}

// The setting overrides the hardware when it is 1 or 2. Otherwise bit 4 of register 0x1012
// decides: 0x13 gives 0x101 and 0x03 gives 0x201.
uint16_t BoardRevision()
{
    int type = ReadSetting("SetZunType", 0);
    if (type == 1)
        return 0x101;
    if (type == 2)
        return 0x201;
    DWORD value = 0;
    VPDebiReadIO(0x1012, &value, 2);
    return (value & 0x10) ? 0x101 : 0x201;
}

}  // namespace

void EndSplash(bool bProcessExit)
{
    ProcessState& p = Proc();
    if (p.splashTimer && !bProcessExit)
        KillTimer(nullptr, p.splashTimer);
    p.splashTimer = 0;
    auto destroy = p.boardset ? reinterpret_cast<DestroySplashProc>(GetProcAddress(p.boardset, MAKEINTRESOURCE(12)))
                              : nullptr;
    if (destroy && p.splashWindow)
        destroy(p.splashWindow);
    p.splashWindow = nullptr;
}

BOOL BringUpBoard(DWORD showSplash)
{
    ProcessState& p = Proc();
    BoardSharedData& s = Shared();
    if (!TryLockBoard())
        return FALSE;
    if (!p.kernel.baseUser || !p.kernel.rpsUser || !p.ringUser) {
        UnlockBoard();
        return FALSE;
    }
    // The first caller moves the count from 0 to 1 and goes on; one that finds 1 leaves 2 and
    // returns. Every successful call therefore needs its own TakeDownBoard.
    if (s.bringUpCount++ != 0)
        return UnlockBoard();
    // Must be read before the self-test, which sets the configured flag and would make the test
    // look unnecessary.
    if (ReadSetting("IrqTest", 1) != 0)
        s.irqTestPending = GetControl(kFpgaConfigured) == 0 ? 1 : 0;
    if (!SelfTestAndConfigure(showSplash)) {
        --s.bringUpCount;
        UnlockBoard();
        return FALSE;
    }
    s.boardRevision = BoardRevision();
    // Replaces the whole map value, not just its low byte: 0x90 becomes 0x80 and 0xA0 becomes
    // 0x81. Neither result matches again, so a later bring-up leaves them alone.
    if (s.boardRevision == 0x101) {
        for (uint32_t* map : {&s.vin1AudioMap, &s.vin2AudioMap}) {
            if ((*map & 0xFF) == 0x90)
                *map = 0x80;
            else if ((*map & 0xFF) == 0xA0)
                *map = 0x81;
        }
    }
    InitialiseBoardRegisters();
    WriteSerialSetUp();
    if (p.pal) {
        WriteTable(0x48, kDecoderPal, std::size(kDecoderPal));
        WriteTable(0x54, kEncoderPal, std::size(kEncoderPal));
    } else {
        WriteTable(0x48, kDecoderNtsc, std::size(kDecoderNtsc));
        WriteTable(0x54, kEncoderNtsc, std::size(kEncoderNtsc));
    }
    // Has to follow the encoder table, which also writes registers 0x00 and 0x01 of device 0x54
    // and would undo the chosen output.
    ApplyVideoOutput();
    return UnlockBoard();
}

// The low four bits of the setting choose the output and the next four a second option that counts
// for NTSC alone. NTSC with 0x11 gives mode 0x44, PAL with 0x11 gives 0x41. A value out of range,
// such as 0x02, returns FALSE before anything is written.
BOOL ApplyVideoOutput()
{
    bool pal = Proc().pal;
    uint32_t output = Shared().videoOutput;
    uint32_t low = output & 0xF;
    uint32_t second = (output >> 4) & 0xF;
    if (low > 1 || (!pal && second > 1))
        return FALSE;
    uint8_t mode = (pal ? 0x01 : 0x00) | (low == 1 ? 0x40 : 0) | (!pal && second == 1 ? 0x04 : 0);
    WriteI2CMessage(0x54, 0x00, mode);
    WriteI2CMessage(0x54, 0x01, low == 0 ? 0x20 : 0x00);
    if (low == 0)
        AndBoardRegister(0x100A, 0xFFFD);
    else
        OrBoardRegister(0x100A, 0x0002);
    return TRUE;
}

// Ends the current driver state first, then switches off video DMA 1 and 3 where their even-field
// address is not zero. The use count is left as it is, so this does not replace TakeDownBoard.
void StopBoardActivity()
{
    if (!LockBoard())
        return;
    LeaveDriverState();
    if (ReadReg(kRegVideoDma1Even))
        WriteReg(kRegMc1, 0x00400000);
    if (ReadReg(kRegVideoDma3Even))
        WriteReg(kRegMc1, 0x00100000);
    UnlockBoard();
}

void TakeDownBoard()
{
    if (!LockBoard())
        return;
    BoardSharedData& s = Shared();
    uint32_t count = s.bringUpCount;
    if (count != 0)
        s.bringUpCount = count - 1;
    // A count of 2 drops to 1 and the board runs on; 1 drops to 0 and stops it. A count already at
    // 0 stays there instead of wrapping, and the board is still stopped. The FPGA flag is kept, so
    // the next bring-up can skip the load.
    if (count <= 1 && Proc().kernel.baseUser) {
        StopRunningRpsTasks();
        WriteReg(kRegMc2, 0x07FF07FF);
        WriteReg(kRegMc1, 0x00700000);
        AndBoardRegister(0x100A, 0xDFFF);
    }
    UnlockBoard();
}

}  // namespace kvtx
