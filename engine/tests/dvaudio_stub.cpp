// Stands in for kvtx32's adjustments and status mirror, which the programs link.
#include "dvaudio_stub.h"

#include "DvAudio.h"

#include <kvtx32.h>

#include <atomic>
#include <map>
#include <mutex>

namespace {

std::mutex g_lock;
std::map<DWORD, DWORD> g_adjustments;
// ResetBoard clears this buffer in place, so an address handed out earlier stays good across
// resets and shows the new bytes.
BYTE g_mirror[0x400];

}  // namespace

void dvaudiotest::ResetBoard()
{
    std::lock_guard<std::mutex> hold(g_lock);
    // The assignment replaces the whole map, so adjustments set by an earlier test are gone and
    // read as 0.
    g_adjustments = {{1, 1}};
    std::fill(std::begin(g_mirror), std::end(g_mirror), BYTE(0));
}

void dvaudiotest::SetAdjustment(DWORD id, DWORD value)
{
    std::lock_guard<std::mutex> hold(g_lock);
    g_adjustments[id] = value;
}

BYTE* dvaudiotest::StatusMirror() { return g_mirror; }

void dvaudiotest::UseBoard(bool pal, DWORD trackPitch, DWORD unlockedMode)
{
    // The reset wipes the map, so it precedes the settings; the engine reads them last.
    ResetBoard();
    SetAdjustment(1, pal ? 1 : 0);
    SetAdjustment(8, trackPitch);
    SetAdjustment(32, unlockedMode);
    ResetDvAudioData();
    ReadDvAudioAdjustments();
}

extern "C" DWORD WINAPI KvtGetAdjustment(DWORD id)
{
    std::lock_guard<std::mutex> hold(g_lock);
    // Only the low word selects the entry: 0x10008 reads adjustment 8.
    const auto it = g_adjustments.find(id & 0xFFFF);
    return it == g_adjustments.end() ? 0 : it->second;
}

extern "C" LPVOID WINAPI GetDvmillAddress(void) { return g_mirror; }
