// The board calls of the media jobs as the engine's unit tests see them: a common memory block
// of the test's own and a log of the transport calls that stopping a job makes.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace enginetest {

// The 10240 bytes that KvtGetCommonMem returns, zeroed again by ResetBoardCalls.
BYTE* CommonMemory();

// The calls made since the last reset, by name ("KvtStopCapture", "KvtPausePlayback(1)" ...).
std::vector<std::string> BoardCalls();
void ResetBoardCalls();
// What KvtGetDriverState and KvtGetPlaybackFrame answer.
void SetDriverState(DWORD state);
void SetPlaybackFrame(DWORD frame);
// Runs on the calling thread inside every logged call.
void OnBoardCall(std::function<void(const std::string&)> probe);

// The capture ring: KvtGetCapturedFrame answers counter(reader position), where the reader
// position is the last value given to KvtSetCapturedFrame; KvtGetCapturedFrameAddr(k) answers
// frame(k). Without them the ring is empty. KvtBeginCapture answers `begin`.
void SetCaptureRing(std::function<DWORD(DWORD)> counter, std::function<LPVOID(DWORD)> frame);
void SetBeginCaptureResult(BOOL begin);
// What KvtGetInputChannel answers (0 after a reset: not a DV input).
void SetInputChannel(DWORD channel);

}  // namespace enginetest
