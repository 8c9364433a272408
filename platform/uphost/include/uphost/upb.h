// The outside editing application's playback interface: the records it hands to a playback
// plug-in and the twelve exports it calls, as host and plug-in share them. The host's handle is
// the host's own and pointer-sized; the plug-in passes it back to the callback untouched.
#pragma once

#include <windows.h>
#include <mmsystem.h>

#include <cstddef>
#include <cstdint>

namespace upb {

// What the host plays: read are the width, the height and the four-character code.
struct VideoFormat {
    uint32_t size;
    int32_t width;      // +4
    int32_t height;     // +8
    uint32_t bitCount;
    uint32_t fourcc;    // +16
    uint32_t reserved[3];
};
static_assert(offsetof(VideoFormat, width) == 4);
static_assert(offsetof(VideoFormat, height) == 8);
static_assert(offsetof(VideoFormat, fourcc) == 16);

// The format the host asks about: the four-character code at +4, read and possibly written.
struct Capability {
    uint32_t size;
    uint32_t fourcc;    // +4
    uint32_t reserved[2];
};
static_assert(offsetof(Capability, fourcc) == 4);

using Handle = void*;
// The host's callback (handle, 1, 1) when the player has quit; its result is ignored.
using HostCallback = DWORD(WINAPI*)(Handle handle, DWORD a, DWORD b);

// Clip types of upbAddFile.
enum ClipType : DWORD { clipVideoSilent = 1, clipAudio = 2, clipVideo = 3 };

using InitializeProc = DWORD(WINAPI*)();
using UninitializeProc = void(WINAPI*)();
using GetCapabilityProc = DWORD(WINAPI*)(Capability* capability);
using OpenProc = DWORD(WINAPI*)(Handle handle, const VideoFormat* video, const WAVEFORMATEX* audio, DWORD reserved);
using CloseProc = DWORD(WINAPI*)(Handle handle);
using AddFileProc = DWORD(WINAPI*)(Handle handle, DWORD type, LPCSTR path, LONG in, LONG out);
using PrepareProc = DWORD(WINAPI*)(Handle handle, HostCallback callback, DWORD reserved);
using PlayProc = DWORD(WINAPI*)(Handle handle, LONG start, DWORD reserved);
using StopProc = DWORD(WINAPI*)(Handle handle);
using UnprepareProc = DWORD(WINAPI*)(Handle handle);
using GetCurPosProc = LONG(WINAPI*)(Handle handle);
using GetLastErrorProc = DWORD(WINAPI*)(Handle handle);

}  // namespace upb
