/*
 * Loads the driver library at run time and forwards each Kvt call to it through one process-wide
 * table of function pointers. The first BoardLink loads the library and fills the table, further
 * ones only raise a count, and the last one to go empties the table and frees the library. The Kvt
 * functions keep no state of their own: they look up their pointer at each call, so they reach the
 * board only while a BoardLink exists and answer 0 otherwise.
 */
#include "driverlink.h"
#include "library.h"

#include <boardset/pages.h>

namespace boardset {

namespace {

// The links field counts the living BoardLinks, and the pointers are good just while module stays
// loaded. Each pointer's type has to match the driver's function, WINAPI included, since the
// compiler cannot check what GetProcAddress finds.
struct Driver {
    HMODULE module = nullptr;
    int links = 0;
    DWORD(WINAPI* getVersion)() = nullptr;
    DWORD(WINAPI* getInputChannel)() = nullptr;
    BOOL(WINAPI* setInputChannel)(DWORD) = nullptr;
    DWORD(WINAPI* getAdjustment)(DWORD) = nullptr;
    BOOL(WINAPI* setAdjustment)(DWORD, DWORD) = nullptr;
    BOOL(WINAPI* saveConfiguration)() = nullptr;
    DWORD(WINAPI* getInputQuality)(DWORD, DWORD) = nullptr;
    BOOL(WINAPI* setInputQuality)(DWORD, DWORD, DWORD) = nullptr;
    DWORD(WINAPI* getAudioMapping)(DWORD) = nullptr;
    BOOL(WINAPI* setAudioMapping)(DWORD, DWORD) = nullptr;
    DWORD(WINAPI* getDACaptureMode)() = nullptr;
    DWORD(WINAPI* setDACaptureMode)(DWORD) = nullptr;
    DWORD(WINAPI* getDAPlaybackMode)() = nullptr;
    DWORD(WINAPI* setDAPlaybackMode)(DWORD) = nullptr;
    DWORD(WINAPI* getSamplingRate)() = nullptr;
    DWORD(WINAPI* setSamplingRate)(DWORD) = nullptr;
};

Driver g_driver;

// F is deduced from the table's field, so the field's declaration alone decides the signature the
// entry is called with. A name that is not found leaves the field null, which Call handles.
template <class F>
void Bind(F& entry, const char* name)
{
    entry = EntryPoint<F>(GetProcAddress(g_driver.module, name));
}

// A function the driver library lacks (or a driver library that did not load) answers 0.
template <class F, class... Args>
auto Call(F entry, Args... args) -> decltype(entry(args...))
{
    return entry ? entry(args...) : 0;
}

}  // namespace

BoardLink::BoardLink()
{
    // The first link sees 0 here and loads; a second sees 1 and returns. A failed load counts as
    // well, so it is not tried again until the count is back at 0.
    if (g_driver.links++ > 0)
        return;
    g_driver.module = LoadLibraryA("kvtx32.dll");
    Bind(g_driver.getVersion, "KvtGetVersion");
    Bind(g_driver.getInputChannel, "KvtGetInputChannel");
    Bind(g_driver.setInputChannel, "KvtSetInputChannel");
    Bind(g_driver.getAdjustment, "KvtGetAdjustment");
    Bind(g_driver.setAdjustment, "KvtSetAdjustment");
    Bind(g_driver.saveConfiguration, "KvtSaveConfiguration");
    Bind(g_driver.getInputQuality, "KvtGetInputQuality");
    Bind(g_driver.setInputQuality, "KvtSetInputQuality");
    Bind(g_driver.getAudioMapping, "KvtGetAudioMapping");
    Bind(g_driver.setAudioMapping, "KvtSetAudioMapping");
    Bind(g_driver.getDACaptureMode, "KvtGetDACaptureMode");
    Bind(g_driver.setDACaptureMode, "KvtSetDACaptureMode");
    Bind(g_driver.getDAPlaybackMode, "KvtGetDAPlaybackMode");
    Bind(g_driver.setDAPlaybackMode, "KvtSetDAPlaybackMode");
    Bind(g_driver.getSamplingRate, "KvtGetSamplingRate");
    Bind(g_driver.setSamplingRate, "KvtSetSamplingRate");
}

BoardLink::~BoardLink()
{
    if (--g_driver.links > 0)
        return;
    HMODULE module = g_driver.module;
    // The table is cleared before FreeLibrary so that no pointer into unloaded code stays behind.
    g_driver = Driver{};
    if (module)
        FreeLibrary(module);
}

DWORD KvtGetVersion() { return Call(g_driver.getVersion); }
DWORD KvtGetInputChannel() { return Call(g_driver.getInputChannel); }
BOOL KvtSetInputChannel(DWORD route) { return Call(g_driver.setInputChannel, route); }
DWORD KvtGetAdjustment(DWORD id) { return Call(g_driver.getAdjustment, id); }
BOOL KvtSetAdjustment(DWORD id, DWORD value) { return Call(g_driver.setAdjustment, id, value); }
BOOL KvtSaveConfiguration() { return Call(g_driver.saveConfiguration); }
DWORD KvtGetInputQuality(DWORD input, DWORD item) { return Call(g_driver.getInputQuality, input, item); }
BOOL KvtSetInputQuality(DWORD input, DWORD item, DWORD value) { return Call(g_driver.setInputQuality, input, item, value); }
DWORD KvtGetAudioMapping(DWORD input) { return Call(g_driver.getAudioMapping, input); }
BOOL KvtSetAudioMapping(DWORD input, DWORD mapping) { return Call(g_driver.setAudioMapping, input, mapping); }
DWORD KvtGetDACaptureMode() { return Call(g_driver.getDACaptureMode); }
DWORD KvtSetDACaptureMode(DWORD mode) { return Call(g_driver.setDACaptureMode, mode); }
DWORD KvtGetDAPlaybackMode() { return Call(g_driver.getDAPlaybackMode); }
DWORD KvtSetDAPlaybackMode(DWORD mode) { return Call(g_driver.setDAPlaybackMode, mode); }
DWORD KvtGetSamplingRate() { return Call(g_driver.getSamplingRate); }
DWORD KvtSetSamplingRate(DWORD rate) { return Call(g_driver.setSamplingRate, rate); }

}  // namespace boardset
