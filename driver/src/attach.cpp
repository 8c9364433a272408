// Process attach and detach of the library, the shared data section, the link to the kernel
// driver and the address and memory queries.
#include "board.h"
#include "fpga.h"

#include <kvtxkrnl/kvtxkrnl.h>
#include <win32x/exports.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace kvtx {
namespace {

ProcessState g_process;

// The first process makes the shared record from this image.
const BoardSharedData& InitialSharedData()
{
    // Owned by the library: a program that loads and frees it again gets it back at the free.
    static std::unique_ptr<BoardSharedData> image = [] {
        auto d = std::make_unique<BoardSharedData>();
        std::strcpy(d->iniFile, "sarvico.ini");
        std::strcpy(d->section, "Tavik");
        std::strcpy(d->caption, "Tavik[32]");
        d->decompressRowStep = -6480;
        static constexpr uint32_t gainFirst[24] = {0, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3,
                                                   3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4};
        static constexpr uint32_t gainSecond[24] = {255,   258,   768,   262,   1282,  1800, 3840, 286,
                                                    796,   5418,  11538, 11538, 11538, 11538, 11538, 11538,
                                                    240,   240,   240,   240,   240,   240,   248,   240};
        static constexpr uint32_t prescale[17] = {0, 2, 2, 3, 3, 3, 3, 7, 3, 3, 3, 3, 3, 3, 3, 7, 2};
        std::copy(std::begin(gainFirst), std::end(gainFirst), d->verticalGainFirst);
        std::copy(std::begin(gainSecond), std::end(gainSecond), d->verticalGainSecond);
        std::copy(std::begin(prescale), std::end(prescale), d->prescaleFilter);
        FillFpgaImage(FpgaImage::Ntsc, d->fpgaImage[0]);
        FillFpgaImage(FpgaImage::Pal, d->fpgaImage[1]);
        return d;
    }();
    return *image;
}

// The record that every process of the machine shares: the first one makes it from the image.
TAVIK_SHARED_SECTION(BoardSharedData, g_shared, InitialSharedData);

struct StartupMessage {
    DWORD bit;
    const char* japanese;
    const char* english;
};

// The kernel driver's start-up failure bits and the interrupt test's, lowest first.
constexpr DWORD kStatusNoBuffer = 0x10;
const StartupMessage kStartupMessages[] = {
    {0x1,
     "割り込みが使用できません\nBIOS の PnP and PCI Setup またはデバイスマネージャの「リソースの設定」を確認してください",
     "IRQ error\nCheck your [PnP and PCI setup] in your motherboard BIOS,\nor check your resources in [Computer "
     "Properties] in the Device Manager"},
    {0x2,
     "Tavikのハードウェアにアクセスできません\nBIOS の PnP and PCI Setup "
     "またはデバイスマネージャの「リソースの設定」を確認してください",
     "Cannot access to Tavik hardware\nCheck your [PnP and PCI setup] in your motherboard BIOS,\nor check your "
     "resources in [Computer Properties] in the Device Manager"},
    {0x4,
     "Tavikのハードウェアが見つかりません\nTavikが正しく認識されていないか、他にSAA7146を使用しているボードがある可能性があります",
     "Cannot find Tavik hardware\nTavik is not installed properly, or there may be an another hardware that uses the "
     "SAA7146 chip"},
    {0x8,
     "Tavikの初期化に失敗しました\nドライバが正しくインストールされていないか、ハードウェアが正常に動作していない可能性があります",
     "Cannot initialize the Tavik\nThe driver may not be installed properly, or the hardware may not be working "
     "correctly"},
    {0x10,
     "Capture/Playbackで使用するメモリの確保ができません\nメモリを増設するか、不要なドライバを削除してください",
     "Not enough memory for capture and playback\nYou should add more memory to your system, or delete unnecessary "
     "drivers"},
    {0x20, "原因不明のエラーです\nサルビコテクニカルサポートに連絡して下さい",
     "Unknown error\nPlease contact SARVICO technical support."},
    {0x10000,
     "割り込みが発生しません\n一旦PCの電源を切って5秒～10秒程度待った後、再び起動してみてください\n再起動後にこのメッセージが表示さ"
     "れた場合、\nPCまたはTavikのハードウェアの割り込み回路が正常に動作していないか、システムに問題がある可能性があります",
     "IRQ cannot be used\nThe IRQ function on the hardware is not functioning properly\nor there may be some problems "
     "in your system"},
    {0x20000,
     "時間が正しく取得できません\n一旦PCの電源を切って5秒～10秒程度待った後、再び起動してみてください\n再起動後にこのメッセージが表"
     "示された場合、\nPCのハードウェアタイマが正しく動作していないか、システムに問題がある可能性があります",
     "The timer may not be working correctly\nThe timer function on the hardware is not functioning properly\nor "
     "there may be some problems in your system"},
};

void Request(DWORD code, void* out, DWORD outSize, const void* in = nullptr, DWORD inSize = 0)
{
    DWORD returned = 0;
    DeviceIoControl(g_process.device, code, const_cast<void*>(in), inSize, out, outSize, &returned, nullptr);
}

void CloseKernelDriver()
{
    ProcessState& p = g_process;
    if (p.device != INVALID_HANDLE_VALUE) {
        if (p.kernel.baseUser) {
            void* address = p.kernel.baseUser;
            Request(KVTX_IOCTL_UNMAP_BASE, nullptr, 0, &address, sizeof(address));
        }
        if (p.kernel.rpsUser) {
            void* address = p.kernel.rpsUser;
            Request(KVTX_IOCTL_UNMAP_RPS, nullptr, 0, &address, sizeof(address));
        }
        CloseHandle(p.device);
    }
    p.device = INVALID_HANDLE_VALUE;
    p.kernel = {};
    p.dvStatusMirror = nullptr;
    p.ringUser = nullptr;
    p.ringPhysical = 0;
    p.thumbnailUser = nullptr;
    p.thumbnailPhysical = 0;
    std::fill(std::begin(p.frameTable), std::end(p.frameTable), nullptr);
    std::fill(std::begin(p.thumbnailTable), std::end(p.thumbnailTable), nullptr);
}

bool OpenKernelDriver()
{
    ProcessState& p = g_process;
    p.device = CreateFileA("\\\\.\\KvtxKrnl", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (p.device == INVALID_HANDLE_VALUE)
        return false;
    p.kernel = {};
    Request(KVTX_IOCTL_GET_BASE_PHYSICAL, &p.kernel.basePhysical, sizeof(p.kernel.basePhysical));
    Request(KVTX_IOCTL_GET_RPS_PHYSICAL, &p.kernel.rpsPhysical, sizeof(p.kernel.rpsPhysical));
    Request(KVTX_IOCTL_MAP_BASE, &p.kernel.baseUser, sizeof(p.kernel.baseUser));
    Request(KVTX_IOCTL_MAP_RPS, &p.kernel.rpsUser, sizeof(p.kernel.rpsUser));
    Request(KVTX_IOCTL_GET_DMA_LENGTH, &p.kernel.dmaLength, sizeof(p.kernel.dmaLength));
    return true;
}

// The frame geometry of this process's standard, and the ring and thumbnail layout. The RPS
// programs and the ring arithmetic always use 32 slots, so a smaller ring would let the board
// write frames over the thumbnail buffers; a ring that does not fit the common buffer would let
// it write beyond it.
bool SetUpGeometry()
{
    ProcessState& p = g_process;
    int standard = ReadSetting("VideoStandard", 0);
    int buffers = ReadSetting("DMABuffer", 32);
    p.pal = (standard & 0xFFFF) != 0;
    p.frameBytes = p.pal ? 144000 : 120000;
    p.difSequences = p.pal ? 12 : 10;
    p.width = 720;
    p.height = p.pal ? 576 : 480;
    p.thumbnailBytes = p.pal ? 23040 : 19200;
    p.thumbnailCount = kThumbnails;
    uint32_t ring = static_cast<uint32_t>(std::clamp(buffers, int(kRingSlots), int(std::size(p.frameTable))));
    if (p.kernel.dmaLength != 0) {
        uint64_t fixed = uint64_t(kRingOffset) + uint64_t(kThumbnails) * p.thumbnailBytes;
        if (fixed + uint64_t(kRingSlots) * p.frameBytes > p.kernel.dmaLength)
            return false;
        ring = std::min<uint64_t>(ring, (p.kernel.dmaLength - fixed) / p.frameBytes);
    }
    p.ringSize = ring;
    return true;
}

void FillAddressTables()
{
    ProcessState& p = g_process;
    p.dvStatusMirror = p.kernel.rpsUser + kStatusMirrorOffset;
    p.ringUser = p.kernel.rpsUser + kRingOffset;
    p.ringPhysical = p.kernel.rpsPhysical + kRingOffset;
    p.thumbnailUser = p.ringUser + size_t(p.ringSize) * p.frameBytes;
    p.thumbnailPhysical = p.ringPhysical + p.ringSize * p.frameBytes;
    for (uint32_t i = 0; i < p.ringSize; ++i)
        p.frameTable[i] = p.ringUser + size_t(i) * p.frameBytes;
    for (uint32_t i = 0; i < kThumbnails; ++i)
        p.thumbnailTable[i] = p.thumbnailUser + size_t(i) * p.thumbnailBytes;
}

BOOL AttachBoardLibrary()
{
    DWORD status = ReadRegistryDword(kDriverParametersKey, "Status", 0);
    for (const StartupMessage& m : kStartupMessages) {
        if (status & m.bit) {
            MessageBoxA(GetActiveWindow(), StartupMessageText(m.bit), g_shared->caption, MB_OK);
            // The interrupt test's record is said once: a fault that passed (a board that was
            // gone during the test) does not refuse the board for good. The kernel driver's own
            // bits stay until it starts again.
            if (m.bit & (kStatusInterruptTest | kStatusTimerTest))
                ClearInterruptTestStatus();
            return FALSE;
        }
    }
    if (!OpenKernelDriver())
        return FALSE;
    bool fits = SetUpGeometry();
    ProcessState& p = g_process;
    if (!p.kernel.baseUser || !p.kernel.rpsUser || !p.kernel.rpsPhysical) {
        CloseKernelDriver();
        return FALSE;
    }
    // The kernel driver's buffer (its "Allocate" size) does not take the ring of this standard:
    // the message of a buffer that could not be had, as the kernel driver's own bit would give.
    if (!fits) {
        CloseKernelDriver();
        MessageBoxA(GetActiveWindow(), StartupMessageText(kStatusNoBuffer), g_shared->caption, MB_OK);
        return FALSE;
    }
    FillAddressTables();
    if (g_shared->attachCount == 0) {
        KvtLoadConfiguration();
        BuildConversionTables(*g_shared);
    }
    ++g_shared->attachCount;
    return TRUE;
}

// False when a thread of this process is still in the library.
bool DetachBoardLibrary()
{
    if (g_shared->attachCount-- == 1)
        KvtSaveConfiguration();
    if (ThisProcessRunsInterruptThread())
        StopInterruptThread();

    // Closing the device ends a wait that no interrupt ended, also that of a thread of this
    // process that another process replaced; the thread must be out of the shared record before
    // the library goes.
    CloseKernelDriver();
    return WaitForLocalInterruptThread();
}

bool TakeAttachMutex()
{
    ProcessState& p = g_process;
    if (!p.attachMutex)
        p.attachMutex = CreateMutexA(nullptr, FALSE, "kvtx32_dllmain");
    if (!p.attachMutex)
        return false;
    DWORD r = WaitForSingleObject(p.attachMutex, 10000);
    return r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
}

void CloseHandleOnce(HANDLE& h)
{
    if (h)
        CloseHandle(h);
    h = nullptr;
}

BOOL ProcessAttach()
{
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof(version);
    if (!GetVersionExA(&version) || version.dwPlatformId != VER_PLATFORM_WIN32_NT)
        return FALSE;
    g_process.~ProcessState();
    new (&g_process) ProcessState();
    if (!TakeAttachMutex()) {
        CloseHandleOnce(g_process.attachMutex);
        return FALSE;
    }
    g_process.shared = g_shared.get();
    g_process.attached = AttachBoardLibrary();
    ReleaseMutex(g_process.attachMutex);
    return TRUE;
}

void ProcessDetach(bool bProcessExit)
{
    ProcessState& p = g_process;
    // Nothing to undo of an attach that refused.
    if (!p.shared)
        return;
    bool locked = TakeAttachMutex();
    bool threadGone = true;
    if (p.attached)
        threadGone = DetachBoardLibrary();
    else if (ThisProcessRunsInterruptThread())
        StopInterruptThread();
    // A thread still in the library may yet call the deck remote plug-in.
    if (threadGone)
        FreeRemotePlugin();
    p.attached = FALSE;
    // A splash younger than its 1500 ms goes now, while the library that made it is still there.
    EndSplash(bProcessExit);
    if (p.boardset)
        FreeLibrary(p.boardset);
    p.boardset = nullptr;
    // The loader detaches the shared section after this.
    p.shared = nullptr;
    if (locked)
        ReleaseMutex(p.attachMutex);
    CloseHandleOnce(p.attachMutex);
    CloseHandleOnce(p.boardMutex);
    CloseHandleOnce(p.closeMutex);
}

}  // namespace

const char* StartupMessageText(DWORD bit)
{
    bool japanese = JapaneseSystem();
    for (const StartupMessage& m : kStartupMessages)
        if (m.bit == bit)
            return japanese ? m.japanese : m.english;
    return "";
}

ProcessState& Proc()
{
    return g_process;
}

BoardSharedData& Shared()
{
    return *g_shared;
}

bool HasBoard()
{
    return g_process.kernel.rpsUser != nullptr;
}

std::atomic_ref<uint32_t> Control(uint32_t offset)
{
    return std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(g_process.kernel.rpsUser + offset));
}

bool ReopenKernelDriver()
{
    ProcessState& p = g_process;
    // The interrupt thread's waits on the old board have failed or fail now; it must be out
    // before the handle goes.
    if (ThisProcessRunsInterruptThread())
        StopInterruptThread();
    WaitForLocalInterruptThread();
    CloseKernelDriver();
    std::atomic_ref<uint32_t>(p.boardGone).store(0);
    if (!OpenKernelDriver())
        return false;
    if (!p.kernel.baseUser || !p.kernel.rpsUser || !p.kernel.rpsPhysical || !SetUpGeometry()) {
        CloseKernelDriver();
        return false;
    }
    FillAddressTables();
    return true;
}

void ClearInterruptTestStatus()
{
    const DWORD status = ReadRegistryDword(kDriverParametersKey, "Status", 0);
    if (status & (kStatusInterruptTest | kStatusTimerTest))
        WriteRegistryDword(kDriverParametersKey, "Status", status & ~(kStatusInterruptTest | kStatusTimerTest));
}

}  // namespace kvtx

using namespace kvtx;

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        return ProcessAttach();
    case DLL_PROCESS_DETACH:
        // A non-null reserved word: the process is ending, not the library being freed.
        ProcessDetach(reserved != nullptr);
        return TRUE;
    case DLL_THREAD_ATTACH:
    case DLL_THREAD_DETACH:
        if (g_process.attachMutex && TakeAttachMutex())
            ReleaseMutex(g_process.attachMutex);
        return TRUE;
    }
    return TRUE;
}

extern "C" {

DWORD kvtx_ThunkData32[16] = {};

DWORD WINAPI GetHostMachine(void)
{
    return 512;
}

LPVOID WINAPI GetBaseAddress(void)
{
    return g_process.kernel.baseUser;
}

LPVOID WINAPI GetRpsAddress(void)
{
    return g_process.kernel.rpsUser;
}

LPVOID WINAPI GetDvmillAddress(void)
{
    return g_process.dvStatusMirror;
}

LPVOID WINAPI GetDmaAddress(void)
{
    return g_process.ringUser;
}

DWORD WINAPI GetBasePhysical(void)
{
    return g_process.kernel.basePhysical;
}

DWORD WINAPI GetRpsPhysical(void)
{
    return g_process.kernel.rpsPhysical;
}

DWORD WINAPI GetDmaPhysical(void)
{
    return g_process.ringPhysical;
}

DWORD WINAPI GetDmaLength(void)
{
    return g_process.kernel.dmaLength;
}

DWORD WINAPI KvtGetInterruptCounter(void)
{
    return HasBoard() ? GetControl(kInterruptCounter) : 0;
}

LPVOID WINAPI KvtGetCommonMem(void)
{
    return HasBoard() ? g_process.kernel.rpsUser + kCommonMemOffset : nullptr;
}

LPVOID WINAPI KvtAllocMem(DWORD size)
{
    return KvtGetCommonMem();
}

DWORD WINAPI KvtFreeMem(LPVOID address)
{
    return 1;
}

void WINAPI KvtSetCommonMem(LPVOID address)
{
}

}  // extern "C"
