// The deck remote plug-ins of the analog inputs, and the interrupt thread's work after every
// board interrupt: polling the plug-in, sending its queued command, and writing the remote's
// timecode and user bits into the subcode of every frame captured from an analog input.
#include "board.h"
#include "dv_internal.h"

#include <deckremote.h>
#include <win32x/modules.h>

#include <cstdio>
#include <cstring>

namespace kvtx {
namespace {

constexpr uint32_t kHistory = 8;
constexpr uint8_t kPackTimecode = 0x13;
constexpr uint8_t kPackUserBits = 0x14;

static_assert(sizeof(REMOTESETUPBLOCK) == 524);

struct Reading {
    uint32_t timecode;
    uint32_t userBits;
};

// The plug-in this process's interrupt thread has loaded. The thread alone calls it; program
// threads only queue a command and look at the handle.
struct Remote {
    REMOTESETUPBLOCK block{};
    HMODULE module = nullptr;
    DECKREMOTESETUPPROC setup = nullptr;
    DECKREMOTETERMINATEPROC terminate = nullptr;
    DECKREMOTETRANSPORTCOMMANDPROC transportCommand = nullptr;
    DECKREMOTETRANSPORTSTATUSPROC transportStatus = nullptr;
    DECKREMOTEGETTIMECODEPROC getTimecode = nullptr;
    DECKREMOTEGETUSERBITPROC getUserBit = nullptr;
    std::atomic<DWORD> handle{0};
    int input = -1;  // the analog input it was loaded for
    std::atomic<uint32_t> pending{0};
    bool calling = false;
    uint32_t holdOff = 0;
    Reading history[kHistory] = {};
    uint32_t index = 0;
};
Remote g_remote;
std::atomic<uint32_t> g_analogFrames{0};

template <class Proc>
bool Find(HMODULE module, const char* name, Proc& out)
{
    out = reinterpret_cast<Proc>(GetProcAddress(module, name));
    return out != nullptr;
}

// Closes the plug-in's port; the plug-in stays loaded.
void Terminate()
{
    Remote& r = g_remote;
    if (r.handle.load() && r.terminate)
        r.terminate(r.handle.load());
    r.handle = 0;
}

void Unload()
{
    Remote& r = g_remote;
    Terminate();
    if (r.module)
        FreeLibrary(r.module);
    r.module = nullptr;
    r.setup = nullptr;
    r.terminate = nullptr;
    r.transportCommand = nullptr;
    r.transportStatus = nullptr;
    r.getTimecode = nullptr;
    r.getUserBit = nullptr;
}

// Loads the plug-in named for an analog input. The input is remembered also when the load fails,
// so that a missing plug-in is not looked for again at every interrupt.
void Load(uint32_t input)
{
    Remote& r = g_remote;
    Unload();
    r.input = static_cast<int>(input);
    std::memset(&r.block, 0, sizeof(r.block));
    std::snprintf(r.block.port, sizeof(r.block.port), "%s", Proc().portName[input]);
    std::snprintf(r.block.plugin, sizeof(r.block.plugin), "%s", Proc().pluginName[input]);
    r.module = LoadLibraryA(r.block.plugin);
    if (!r.module)
        return;
    FARPROC deckCommand = GetProcAddress(r.module, "DeckCommand");  // required, never called
    bool complete = Find(r.module, "Setup", r.setup) && Find(r.module, "Terminate", r.terminate) && deckCommand &&
                    Find(r.module, "TransportCommand", r.transportCommand) &&
                    Find(r.module, "TransportStatus", r.transportStatus) &&
                    Find(r.module, "GetTimecode", r.getTimecode) && Find(r.module, "GetUserBit", r.getUserBit);
    if (!complete) {
        Unload();
        return;
    }
    r.handle = r.setup(&r.block);
}

// The interrupt thread loads plug-ins only while no other thread holds the loader: a process
// whose library detaches waits for this thread under the loader lock. A load put off so is
// tried again at the next interrupt.
void LoadFromThread(uint32_t input)
{
    win32::detail::TryWithLoaderLock([input] { Load(input); });
}

void SendPending()
{
    Remote& r = g_remote;
    const uint32_t code = r.pending.load();
    if (code == 0)
        return;
    r.calling = true;
    r.transportCommand(r.handle.load(), code);
    r.calling = false;
    r.pending = 0;
}

void ClearRemoteWords()
{
    SetControl(kRemoteStatus, kNone);
    SetControl(kRemoteTimecode, kNone);
    SetControl(kRemoteUserBits, kNone);
}

void PollRemote()
{
    Remote& r = g_remote;
    if (!r.handle.load()) {
        ClearRemoteWords();
        return;
    }
    if (r.calling)
        return;
    SendPending();
    DWORD status = kNone;
    if (r.transportStatus(r.handle.load(), &status)) {
        SetControl(kRemoteStatus, status);
        DWORD userBits = kNone;
        DWORD timecode = kNone;
        r.getUserBit(r.handle.load(), &userBits);
        SetControl(kRemoteUserBits, userBits);
        r.getTimecode(r.handle.load(), &timecode);
        SetControl(kRemoteTimecode, timecode);
    } else {
        r.holdOff = Proc().pal ? 12 : 15;
        ClearRemoteWords();
    }
}

void WritePack(uint8_t* at, uint8_t type, uint32_t value)
{
    at[0] = type;
    for (int i = 0; i < 4; ++i)
        at[1 + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Subcode packs of a frame from an analog input: the first half of the sequences carry all six
// packs of both subcode blocks (user bits in packs 1 and 4), the others the timecode in packs 0
// and 3.
void WriteSubcode(uint8_t* frame, const Reading& reading)
{
    const ProcessState& p = Proc();
    const uint32_t full = p.difSequences / 2;
    for (uint32_t s = 0; s < p.difSequences; ++s) {
        for (uint32_t block : {80u, 160u}) {
            uint8_t* packs = frame + s * kSequenceBytes + block + 6;
            for (uint32_t j = 0; j < 6; ++j) {
                if (s >= full && j != 0 && j != 3)
                    continue;
                if (j == 1 || j == 4)
                    WritePack(packs + 8 * j, kPackUserBits, reading.userBits);
                else
                    WritePack(packs + 8 * j, kPackTimecode, reading.timecode);
            }
        }
    }
}

void FinishAnalogFrames(const Reading& reading)
{
    const uint32_t state = GetControl(kDriverState);
    if (state < 1 || state > 3)
        return;
    const uint32_t captured = GetControl(kFrameCounter);
    uint32_t n = g_analogFrames.load();
    // A capture begun anew by another process starts its count again.
    if (captured < n)
        n = captured;
    // Frames further back than the ring have been overwritten already.
    if (captured - n > kRingSlots)
        n = captured - kRingSlots;
    for (; n < captured; ++n)
        WriteSubcode(Proc().frameTable[n % kRingSlots], reading);
    g_analogFrames = captured;
}

// Signal 0 lets the idle and capture programs skip the first status block on the analog inputs;
// to the compression program it means an input buffer is ready. So it is set only while the
// route it is meant for holds, under the board mutex; a route switch in progress skips it.
void SetMirrorSignal(bool analog)
{
    if (!TryLockBoard())
        return;
    const uint32_t route = GetControl(kBoardRoute);
    if (analog ? route <= 1 : IsDvRoute(route))
        WriteReg(kRegMc2, analog ? 0x08000800 : 0x08000000);
    UnlockBoard();
}

}  // namespace

int QueueRemoteCommand(uint32_t code)
{
    if (!g_remote.handle.load())
        return -1;
    uint32_t none = 0;
    return g_remote.pending.compare_exchange_strong(none, code) ? 1 : 0;
}

uint32_t AnalogFrameCount()
{
    return g_analogFrames.load();
}

void ResetAnalogFrameCount()
{
    g_analogFrames = 0;
}

void DeckThreadStarted()
{
    const uint32_t route = GetControl(kBoardRoute);
    LoadFromThread(route <= 1 ? route : 0);
}

void DeckAfterInterrupt()
{
    Remote& r = g_remote;
    if (r.holdOff) {
        --r.holdOff;
        return;
    }
    const uint32_t route = GetControl(kBoardRoute);
    if (route <= 1) {
        if (r.input != static_cast<int>(route))
            LoadFromThread(route);
        PollRemote();
        SetMirrorSignal(true);
        Reading& reading = r.history[r.index];
        reading = {GetControl(kRemoteTimecode), GetControl(kRemoteUserBits)};
        FinishAnalogFrames(reading);
        r.index = (r.index + 1) % kHistory;
    } else if (IsDvRoute(route)) {
        SetMirrorSignal(false);
    } else if (route == 32 || route == 48 || route == 49) {
        if (r.handle.load() && !r.calling)
            SendPending();
    }
}

// The ending thread only closes the port: a process detaching waits for the thread under the
// loader lock, so the thread must not unload a library. The detach frees the plug-in after it.
void DeckThreadEnding()
{
    Terminate();
    g_remote.input = -1;
    g_remote.pending = 0;
    g_remote.holdOff = 0;
}

void FreeRemotePlugin()
{
    if (!ThisProcessRunsInterruptThread())
        Unload();
}

}  // namespace kvtx
