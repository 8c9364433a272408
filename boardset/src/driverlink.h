// The driver library's functions that the sheet and its pages call. The library binds them when
// a sheet is made and lets the driver library go with the last sheet: the driver library loads
// this one for its splash, and a reference held all the time would keep both loaded for good.
#pragma once

#include <windows.h>

namespace boardset {

DWORD KvtGetVersion();
DWORD KvtGetInputChannel();
BOOL KvtSetInputChannel(DWORD route);
DWORD KvtGetAdjustment(DWORD id);
BOOL KvtSetAdjustment(DWORD id, DWORD value);
BOOL KvtSaveConfiguration();
DWORD KvtGetInputQuality(DWORD input, DWORD item);
BOOL KvtSetInputQuality(DWORD input, DWORD item, DWORD value);
DWORD KvtGetAudioMapping(DWORD input);
BOOL KvtSetAudioMapping(DWORD input, DWORD mapping);
DWORD KvtGetDACaptureMode();
DWORD KvtSetDACaptureMode(DWORD mode);
DWORD KvtGetDAPlaybackMode();
DWORD KvtSetDAPlaybackMode(DWORD mode);
DWORD KvtGetSamplingRate();
DWORD KvtSetSamplingRate(DWORD rate);

}  // namespace boardset
