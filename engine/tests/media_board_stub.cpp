// Stands in for the kvtx32 transport calls that the media jobs make.
#include "media_board_stub.h"

#include <kvtx32.h>
#include <kvtx32_av.h>

#include <cstring>
#include <mutex>
#include <vector>

namespace {

// Aligned to 8 bytes so that structures with 8-byte members can be laid over the block.
alignas(8) BYTE g_commonMem[10240];
std::mutex g_lock;
std::vector<std::string> g_calls;
DWORD g_driverState = 1;
DWORD g_playbackFrame = 0;
std::function<void(const std::string&)> g_probe;
std::function<DWORD(DWORD)> g_ringCounter;
std::function<LPVOID(DWORD)> g_ringFrame;
DWORD g_readerPosition = 0;
BOOL g_beginResult = TRUE;
DWORD g_inputChannel = 0;

// Records the call first and then runs the probe, so a probe that reads BoardCalls already finds
// the current call there. The probe is copied under the lock but run after its release: g_lock is
// not recursive, and a probe that calls BoardCalls or SetPlaybackFrame would otherwise deadlock.
void Log(const std::string& call)
{
    std::function<void(const std::string&)> probe;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        g_calls.push_back(call);
        probe = g_probe;
    }
    if (probe)
        probe(call);
}

}  // namespace

BYTE* enginetest::CommonMemory()
{
    return g_commonMem;
}

// Returns a copy, so the caller can go through it while other threads go on logging.
std::vector<std::string> enginetest::BoardCalls()
{
    std::lock_guard<std::mutex> guard(g_lock);
    return g_calls;
}

void enginetest::SetInputChannel(DWORD channel)
{
    g_inputChannel = channel;
}

// Also drops the probe and the ring functions, which may refer to locals of the test that set
// them. Driver state 1 and a successful begin are the defaults that the next test starts from.
void enginetest::ResetBoardCalls()
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_calls.clear();
    g_driverState = 1;
    g_playbackFrame = 0;
    g_probe = nullptr;
    g_ringCounter = nullptr;
    g_ringFrame = nullptr;
    g_readerPosition = 0;
    g_beginResult = TRUE;
    g_inputChannel = 0;
    std::memset(g_commonMem, 0, sizeof g_commonMem);
}

void enginetest::SetDriverState(DWORD state)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_driverState = state;
}

void enginetest::SetPlaybackFrame(DWORD frame)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_playbackFrame = frame;
}

void enginetest::OnBoardCall(std::function<void(const std::string&)> probe)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_probe = std::move(probe);
}

void enginetest::SetCaptureRing(std::function<DWORD(DWORD)> counter, std::function<LPVOID(DWORD)> frame)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_ringCounter = std::move(counter);
    g_ringFrame = std::move(frame);
    // A new ring starts with the reader at 0, not where the previous ring left it.
    g_readerPosition = 0;
}

void enginetest::SetBeginCaptureResult(BOOL begin)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_beginResult = begin;
}

extern "C" {

// Copies the counter and the reader position together under the lock, then calls the counter
// outside it, so the counter may itself use the board calls. Without a counter the answer is 0.
DWORD WINAPI KvtGetCapturedFrame(void)
{
    std::function<DWORD(DWORD)> counter;
    DWORD position;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        counter = g_ringCounter;
        position = g_readerPosition;
    }
    return counter ? counter(position) : 0;
}

LPVOID WINAPI KvtGetCapturedFrameAddr(DWORD frame)
{
    std::function<LPVOID(DWORD)> get;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        get = g_ringFrame;
    }
    return get ? get(frame) : nullptr;
}

// Leaves no entry in the log; the position shows only as the argument of the counter at the next
// KvtGetCapturedFrame.
DWORD WINAPI KvtSetCapturedFrame(DWORD frame)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_readerPosition = frame;
    return frame;
}

LPVOID WINAPI KvtGetCommonMem(void)
{
    return g_commonMem;
}

DWORD WINAPI KvtGetDriverState(void)
{
    std::lock_guard<std::mutex> guard(g_lock);
    return g_driverState;
}

BOOL WINAPI KvtBeginCapture(void)
{
    // Logged before the lock is taken, because Log takes the same lock. A probe run by this call
    // can therefore still change the result returned below.
    Log("KvtBeginCapture");
    std::lock_guard<std::mutex> guard(g_lock);
    return g_beginResult;
}

BOOL WINAPI KvtStartCapture(void)
{
    Log("KvtStartCapture");
    return TRUE;
}

BOOL WINAPI KvtStopCapture(void)
{
    Log("KvtStopCapture");
    return TRUE;
}

BOOL WINAPI KvtEndCapture(void)
{
    Log("KvtEndCapture");
    return TRUE;
}

BOOL WINAPI KvtSyncRecAbort(void)
{
    Log("KvtSyncRecAbort");
    return TRUE;
}

DWORD WINAPI KvtPausePlayback(DWORD pause)
{
    Log("KvtPausePlayback(" + std::to_string(pause) + ")");
    return TRUE;
}

BOOL WINAPI KvtStopPlayback(void)
{
    Log("KvtStopPlayback");
    return TRUE;
}

BOOL WINAPI KvtEndPlayback(void)
{
    Log("KvtEndPlayback");
    return TRUE;
}

DWORD WINAPI KvtGetPlaybackFrame(void)
{
    std::lock_guard<std::mutex> guard(g_lock);
    return g_playbackFrame;
}

// Only logged: KvtGetPlaybackFrame goes on answering what SetPlaybackFrame last set.
DWORD WINAPI KvtSetPlaybackFrame(DWORD frame)
{
    Log("KvtSetPlaybackFrame(" + std::to_string(frame) + ")");
    return TRUE;
}

// The board's DMA area: a second of PAL frames.
LPVOID WINAPI GetDmaAddress(void)
{
    // Allocated and zeroed at the first call and kept from then on, so each call returns the same
    // address. The 3600000 bytes must match what GetDmaLength answers.
    static std::vector<BYTE> area(25 * 144000);
    return area.data();
}

DWORD WINAPI GetDmaLength(void)
{
    return 25 * 144000;
}

DWORD WINAPI KvtGetInputChannel(void)
{
    return g_inputChannel;
}

// Only logged: the channel that KvtGetInputChannel answers changes through SetInputChannel or a
// reset, not through this call.
BOOL WINAPI KvtSetInputChannel(DWORD route)
{
    Log("KvtSetInputChannel(" + std::to_string(route) + ")");
    return TRUE;
}

}  // extern "C"
