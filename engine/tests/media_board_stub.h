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

}  // namespace enginetest
