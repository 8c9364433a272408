// The library's internal operations, shared by its sources: the control area of the RPS area, the
// two mutexes, messages, settings, the bridge's register/I2C/DEBI layer, RPS task control and the
// interrupt thread.
#pragma once

#include "layout.h"
#include "rps.h"
#include "shared.h"

#include <kvtx32.h>

#include <atomic>
#include <cstdint>
#include <initializer_list>

namespace kvtx {

// A word of the control area, shared with the board and the other processes.
std::atomic_ref<uint32_t> Control(uint32_t offset);
inline uint32_t GetControl(uint32_t offset) { return Control(offset).load(std::memory_order_relaxed); }
inline void SetControl(uint32_t offset, uint32_t value) { Control(offset).store(value, std::memory_order_relaxed); }

// A field of the shared record that other processes read and write without a lock.
inline std::atomic_ref<uint32_t> SharedWord(uint32_t& field) { return std::atomic_ref<uint32_t>(field); }

// True when this process reached the board at attach.
bool HasBoard();

// The kinds of route of the video path.
inline bool IsAnalogRoute(uint32_t route) { return route <= 1; }
inline bool IsDvRoute(uint32_t route) { return route >= 16 && route <= 18; }

// The driver state (0 idle), and the process that left idle for it: a state whose process has
// died is given back to idle by the next process that opens the board or changes its state.
inline uint32_t DriverState() { return GetControl(kDriverState); }
void SetDriverState(uint32_t state);
// With the board mutex held.
void ReclaimAbandonedState();

// The board mutex "kvtx32_vpif".
BOOL LockBoard();
BOOL TryLockBoard();
inline constexpr DWORD kBriefLockMs = 100;
BOOL TryLockBoardBriefly();
// LockBoard for a close: the program is leaving, so while it waits the opens of every process
// give way to it (an open fails at once while a close waits).
BOOL LockBoardToClose();
BOOL UnlockBoard();
// Runs fn with the board mutex held: 0 without board, when the mutex is not had within its time,
// when fn fails, or when a store of fn did not reach the board.
template <class Fn>
BOOL LockedCall(Fn fn)
{
    if (!HasBoard() || !LockBoard())
        return FALSE;
    const BOOL result = fn();
    return UnlockBoard() ? result : FALSE;
}

// A time-out message of a board operation, or a pause of ErrorPause seconds in its place.
KVTX_INTERNAL int ShowBoardMessage(HWND owner, const char* text, const char* caption, UINT style);
// A message box with the library's caption.
int BoardMessage(const char* text, UINT style, HWND owner = nullptr);
bool JapaneseSystem();

// Registry values under HKEY_LOCAL_MACHINE.
DWORD ReadRegistryDword(const char* key, const char* name, DWORD def);
BOOL WriteRegistryDword(const char* key, const char* name, DWORD value);
inline constexpr const char* kDriverParametersKey = "SYSTEM\\CurrentControlSet\\Services\\KvtxKrnl\\Parameters";

// Integer settings of the board settings section; the Windows rules (decimal or 0x hexadecimal).
int ReadSetting(const char* key, int def);

// Bridge registers (byte offsets).
enum Register : uint32_t {
    kRegVideoDma1Base = 0x00,
    kRegVideoDma1Even = 0x04,
    kRegKeep100A = 0x24,
    kRegKeep1004 = 0x28,
    kRegVideoDma3Even = 0x34,
    kRegDebiConfig = 0x7C,
    kRegDebiCommand = 0x80,
    kRegDebiAd = 0x88,
    kRegI2cTransfer = 0x8C,
    kRegI2cStatus = 0x90,
    kRegIer = 0xDC,
    kRegGpioCtrl = 0xE0,
    kRegMc1 = 0xFC,
    kRegMc2 = 0x100,
    kRegRpsAddr0 = 0x104,
    kRegPsr = 0x110,
};
inline constexpr uint32_t kMc1Task0 = 1u << 12;
inline constexpr uint32_t kMc1Task1 = 1u << 13;
inline constexpr uint32_t kPsrDebiBusy = 1u << 19;

uint32_t ReadReg(uint32_t offset);
void WriteReg(uint32_t offset, uint32_t value);
// A register store of this process did not reach the board (its daemon ended or hung).
bool BoardGone();
// Opens the kernel driver again after its board has gone; false leaves the process without board.
bool ReopenKernelDriver();
bool Task0Running();
// Reads of the primary status register that give the chip time, and the poll of its DEBI busy bit.
void ReadPsr(int times);
bool PollDebiIdle(uint32_t polls, bool yield);

// Board registers on the DEBI bus (two bytes wide); writes only when the value changes, and
// leave the board alone while an RPS task runs, but for 0x1004 and 0x100A.
void AndBoardRegister(uint16_t address, uint16_t mask);
void OrBoardRegister(uint16_t address, uint16_t bits);
void AndOrBoardRegister(uint16_t address, uint16_t mask, uint16_t bits);
bool WriteBoardRegister(uint16_t address, uint32_t value);

// DEBI block transfers between the board and a physical address of the RPS area.
bool DebiDmaWrite(uint16_t address, uint32_t physical, uint32_t length);
// Starts a block write; DebiDmaWait ends it.
bool DebiDmaWriteStart(uint16_t address, uint32_t physical, uint32_t length);
bool DebiDmaRead(uint16_t address, uint32_t physical, uint32_t length);
void DebiDmaReadStart(uint16_t address, uint32_t physical, uint32_t length);
bool DebiDmaWait(uint32_t length);

// Polls a board register until (value & mask) is low then high (or high then low).
KVTX_INTERNAL bool WaitBitLowThenHigh(uint16_t address, uint16_t mask, DWORD t1, DWORD t2);
KVTX_INTERNAL bool WaitBitHighThenLow(uint16_t address, uint16_t mask, DWORD t1, DWORD t2);

// One I2C message of a device address, a register and a value.
bool WriteI2CMessage(uint8_t device, uint8_t reg, uint8_t value);

// RPS task control.
void StopRpsTask0();
void StopRpsTask1();
void StopRunningRpsTasks();
KVTX_INTERNAL bool SignalledStopRpsTask0();
void StartRpsTask0(uint32_t physical);

// This process's RPS target; writing a program over the one at the start of the RPS area (false
// when it does not fit); the idle program written and started in task 0.
RpsTarget CurrentRpsTarget();
bool WriteRpsProgram(const std::vector<uint32_t>& words);
void StartIdleProgram();

void BusyWait(DWORD ms);

// The interrupt thread (at most one in the system).
bool ThisProcessRunsInterruptThread();
void StartInterruptThreadHere();
void StopInterruptThread();
// Waits until this process's thread, wanted or not, has left the library's state; false when it
// has not within 10000 ms.
bool WaitForLocalInterruptThread();

// The text of a start-up failure bit of the driver parameters' "Status", in the system language.
KVTX_INTERNAL const char* StartupMessageText(DWORD bit);
// The "Status" bits of the interrupt test, which the library itself writes, and their clearing.
inline constexpr DWORD kStatusInterruptTest = 0x10000;
inline constexpr DWORD kStatusTimerTest = 0x20000;
// The start-up bit whose text says the board's hardware cannot be reached.
inline constexpr DWORD kStatusNoAccess = 0x2;
void ClearInterruptTestStatus();

// Board bring-up and take-down.
BOOL BringUpBoard(DWORD showSplash);
void TakeDownBoard();
BOOL ApplyVideoOutput();
void StopBoardActivity();
// Takes down the splash window of the bring-up and its timer, when they are there.
// At process exit the splash timer ends with the process: the thread's timers are gone by then.
void EndSplash(bool bProcessExit = false);
void LeaveDriverState();
BOOL SwitchRoute(uint32_t route);

// Work of the deck remote on the interrupt thread.
void DeckThreadStarted();
void DeckAfterInterrupt();
void DeckThreadEnding();
// Unloads the deck remote plug-in unless this process's interrupt thread still runs.
void FreeRemotePlugin();

// The colour conversion tables of the shared record, built by the first attach.
void BuildConversionTables(BoardSharedData& shared);

// The deck remote names of an analog input (0 or 1); false for a number without a name.
bool SetDeckPortName(int input, uint32_t port);
bool SetDeckPluginName(int input, uint32_t protocol);

}  // namespace kvtx
