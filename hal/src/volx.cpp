// The library frame of VOLX: the entry point with the board detection, the family libraries
// bound by name, CreateDeviceObject, DeviceConfig and the board API pass-through exports.
#include "volx.h"

#include "devices.h"

#include <trqapi.h>

#include <win32x/exports.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace hal {

int32_t g_boardKind = -1;
uint32_t g_alternateOpen = 0;
HINSTANCE g_module = nullptr;
CRITICAL_SECTION g_stateLock;
CRITICAL_SECTION g_outputLock;
CRITICAL_SECTION g_overlayLock;
BoundEntries g_kvt{};

namespace {

// The board information table, by kind + 1.
const HalBoardInfo kBoardInfo[7] = {
    {"Sarvico DV Rescue Mode", 1, 0, 0},
    {"Sarvico Tavik-RT", 4, 1, 0},
    {"Sarvico Kelbrin-RT", 3, 1, 0},
    {"Sarvico Vordane-RT", 3, 1, 1},
    {"Sarvico Tavik Q5", 3, 0, 5},
    {"Sarvico Vordane", 3, 0, 5},
    {"Sarvico NIMZ", 3, 0, 5},
};

struct DetectionRow {
    const char* boardName;
    int32_t kind;
    uint32_t flag;
};
const DetectionRow kDetection[7] = {
    {"Tavik Q7", 0, 0}, {"Mervox", 0, 0}, {"Kelbrin-RT", 1, 0}, {"Vordane-RT", 2, 0},
    {"Tavik", 3, 0},    {"Vordane", 4, 0}, {"NIMZ", 5, 1},
};

template <class T>
FARPROC* Slot(T& pointer)
{
    static_assert(sizeof(T) == sizeof(FARPROC));
    return reinterpret_cast<FARPROC*>(&pointer);
}

struct Entry {
    const char* name;
    FARPROC* slot;
};

#define KVT_ENTRY(name) {#name, Slot(g_kvt.name)}

const std::vector<Entry>& OverlayListA()
{
    static const std::vector<Entry> list = {
        KVT_ENTRY(DDGetInformation), KVT_ENTRY(DDSetColorKey), KVT_ENTRY(DDCanOverlay),
        {"DDGetSurfaceLineraddress", Slot(g_kvt.DDGetSurfaceAddress)},
        KVT_ENTRY(DDEnableOverlay), KVT_ENTRY(DDCreateOverlay), KVT_ENTRY(DDDestroyOverlay),
        KVT_ENTRY(DDDisableOverlay), KVT_ENTRY(DDOpen), KVT_ENTRY(DDClose),
    };
    return list;
}

const std::vector<Entry>& CoreEntriesTavik()
{
    static const std::vector<Entry> list = {
        KVT_ENTRY(KvtSetInputChannel), KVT_ENTRY(KvtGetInputChannel), KVT_ENTRY(KvtSyncRecAbort),
        KVT_ENTRY(KvtSyncRecStart),    KVT_ENTRY(KvtIsSyncRec),       KVT_ENTRY(KvtDeckStatus),
        KVT_ENTRY(KvtDeckControl),     KVT_ENTRY(KvtGetTimecode),     KVT_ENTRY(VPOpen),
        KVT_ENTRY(VPClose),            KVT_ENTRY(GetDvmillAddress),   KVT_ENTRY(KvtGetDriverState),
        KVT_ENTRY(KvtGetCommonMem),    KVT_ENTRY(KvtSetAdjustment),   KVT_ENTRY(KvtGetAdjustment),
        KVT_ENTRY(KvtBeginPlayback),   KVT_ENTRY(KvtStartPlayback),   KVT_ENTRY(KvtStopPlayback),
        KVT_ENTRY(KvtEndPlayback),     KVT_ENTRY(KvtPausePlayback),   KVT_ENTRY(KvtSetPlaybackFrame),
        KVT_ENTRY(KvtGetPlaybackFrame), KVT_ENTRY(KvtGetPlaybackFrameAddr),
    };
    return list;
}

const std::vector<Entry>& CoreEntriesTavikRt()
{
    static const std::vector<Entry> list = [] {
        std::vector<Entry> l = {
            KVT_ENTRY(KvtGetCommonMem), KVT_ENTRY(KvtGetDriverState), KVT_ENTRY(KvtSetAdjustment),
            KVT_ENTRY(KvtGetAdjustment), KVT_ENTRY(KvtStartOverlay), KVT_ENTRY(KvtStopOverlay),
            KVT_ENTRY(KvtSyncRecAbort), KVT_ENTRY(KvtSyncRecStart), KVT_ENTRY(KvtIsSyncRec),
            KVT_ENTRY(KvtDeckStatus), KVT_ENTRY(KvtDeckControl), KVT_ENTRY(KvtGetTimecode),
            KVT_ENTRY(KvtSetInputChannel), KVT_ENTRY(KvtGetInputChannel), KVT_ENTRY(KvtGetSamplingRate),
        };
        static const char* const rtu[16] = {
            "RtuGetVideoDMAInfo", "RtuBeginPlayback",     "RtuStartPlayback",   "RtuPausePlayback",
            "RtuStopPlayback",    "RtuEndPlayback",       "RtuGetPlaybackFrame", "RtuGetPlaybackFrameAddr",
            "RtuSetPlaybackFrame", "RtuGetPlaybackError", "RtuSetupAudioEx",    "RtuGetAudioDMAInfo",
            "RtuSetAudioDMABank", "RtuGetAudioDMABank",   "RtuGetAudioDMAAddr", "RtuGetAudioResumeAddr",
        };
        for (int i = 0; i < 16; ++i)
            l.push_back({rtu[i], &g_kvt.rtu[i]});
        for (Entry e : std::initializer_list<Entry>{
                 KVT_ENTRY(KvtSetSamplingRate), KVT_ENTRY(VPOpen), KVT_ENTRY(VPClose), KVT_ENTRY(GetDvmillAddress),
                 KVT_ENTRY(KvtBeginPlayback), KVT_ENTRY(KvtStartPlayback), KVT_ENTRY(KvtStopPlayback),
                 KVT_ENTRY(KvtEndPlayback), KVT_ENTRY(KvtPausePlayback), KVT_ENTRY(KvtSetPlaybackFrame),
                 KVT_ENTRY(KvtGetPlaybackFrame), KVT_ENTRY(KvtGetPlaybackFrameAddr)})
            l.push_back(e);
        return l;
    }();
    return list;
}

// The overlay entries of the sibling families (list B).
const std::vector<Entry>& OverlayListB()
{
    static const std::vector<Entry> list = {
        KVT_ENTRY(DDGetInformation), KVT_ENTRY(DDSetColorKey), KVT_ENTRY(DDCanOverlay),
        {"DDGetSurfaceLinearAddress", Slot(g_kvt.DDGetSurfaceAddress)},
        KVT_ENTRY(DDEnableOverlay), KVT_ENTRY(DDCreateOverlay), KVT_ENTRY(DDDestroyOverlay),
        KVT_ENTRY(DDDisableOverlay), KVT_ENTRY(DDOpen), KVT_ENTRY(DDClose),
    };
    return list;
}

// The realtime ring entries, in the places of the bound table's realtime pointers.
Entry RtuSlot(const char* name, int place)
{
    return {name, &g_kvt.rtu[place]};
}

const std::vector<Entry>& CoreEntriesKelbrinRt()
{
    static const std::vector<Entry> list = {
        KVT_ENTRY(VPOpen), KVT_ENTRY(VPClose), KVT_ENTRY(KvtGetCommonMem), KVT_ENTRY(GetDvmillAddress),
        KVT_ENTRY(KvtGetDriverState), KVT_ENTRY(KvtGetAdjustment), KVT_ENTRY(KvtSetAdjustment),
        KVT_ENTRY(KvtGetSamplingRate), KVT_ENTRY(KvtStartOverlay2), KVT_ENTRY(KvtStopOverlay),
        KVT_ENTRY(KvtSyncRecStart), KVT_ENTRY(KvtSyncRecAbort), KVT_ENTRY(KvtIsSyncRec),
        KVT_ENTRY(KvtIsConnectedDV2), KVT_ENTRY(KvtDeckControl), KVT_ENTRY(KvtGetTimecode),
        RtuSlot("RtuGetVideoDMAInfo", 0), RtuSlot("RtuSetupAudioEx", 10), RtuSlot("RtuBeginPlayback", 1),
        RtuSlot("RtuStartPlayback", 2), RtuSlot("RtuPausePlayback", 3), RtuSlot("RtuStopPlayback", 4),
        RtuSlot("RtuEndPlayback", 5), RtuSlot("RtuGetPlaybackFrame", 6), RtuSlot("RtuGetPlaybackFrameAddr", 7),
        RtuSlot("RtuSetPlaybackFrame", 8), RtuSlot("RtuGetPlaybackError", 9),
        KVT_ENTRY(RtuClearPlaybackError),
    };
    return list;
}

// Kelbrin-RT's entries and the core's DV playback entries.
const std::vector<Entry>& CoreEntriesVordaneRt()
{
    static const std::vector<Entry> list = [] {
        std::vector<Entry> l = CoreEntriesKelbrinRt();
        for (Entry e : std::initializer_list<Entry>{
                 KVT_ENTRY(KvtBeginPlayback), KVT_ENTRY(KvtStartPlayback), KVT_ENTRY(KvtStopPlayback),
                 KVT_ENTRY(KvtEndPlayback), KVT_ENTRY(KvtPausePlayback), KVT_ENTRY(KvtSetPlaybackFrame),
                 KVT_ENTRY(KvtGetPlaybackFrame), KVT_ENTRY(KvtGetPlaybackFrameAddr), KVT_ENTRY(KvtSetSamplingRate),
                 KVT_ENTRY(KvtSetInputChannel), KVT_ENTRY(KvtGetInputChannel)})
            l.push_back(e);
        return l;
    }();
    return list;
}

// The software-playback families' core: the NIMZ's, and the Vordane's with its preview switch.
const std::vector<Entry>& CoreEntriesNimz()
{
    static const std::vector<Entry> list = {
        KVT_ENTRY(ZELOpen), KVT_ENTRY(ZELClose), KVT_ENTRY(KvtBeginPlayback2), KVT_ENTRY(KvtStartPlayback),
        KVT_ENTRY(KvtStopPlayback), KVT_ENTRY(KvtEndPlayback), KVT_ENTRY(KvtPausePlayback),
        KVT_ENTRY(KvtSetPlaybackFrame), KVT_ENTRY(KvtGetPlaybackFrame), KVT_ENTRY(KvtGetPlaybackFrameAddr),
        KVT_ENTRY(KvtGetActualDriverState), KVT_ENTRY(KvtIsConnectedDV2), KVT_ENTRY(KvtGetInputChannel),
        KVT_ENTRY(KvtSetInputChannel), KVT_ENTRY(KvtGetCommonMem), KVT_ENTRY(GetDvmillAddress),
        KVT_ENTRY(KvtGetDriverState), KVT_ENTRY(KvtGetAdjustment), KVT_ENTRY(KvtSetAdjustment),
        KVT_ENTRY(KvtSyncRecStart), KVT_ENTRY(KvtSyncRecAbort), KVT_ENTRY(KvtIsSyncRec),
        KVT_ENTRY(KvtDeckControl), KVT_ENTRY(KvtGetTimecode),
    };
    return list;
}

const std::vector<Entry>& CoreEntriesVordane()
{
    static const std::vector<Entry> list = [] {
        std::vector<Entry> l = CoreEntriesNimz();
        l.push_back(KVT_ENTRY(ZELSetSWPreviewMode));
        return l;
    }();
    return list;
}

// The libraries of each kind.
struct Family {
    const char* core;
    const char* overlay;
    const std::vector<Entry>* (*coreEntries)();
    const std::vector<Entry>* (*overlayEntries)();
    HMODULE coreModule;
    HMODULE overlayModule;
};


Family g_families[6] = {
    {"kvtx32.dll", "kvtxdd.dll", [] { return &CoreEntriesTavikRt(); }, [] { return &OverlayListA(); }, nullptr, nullptr},
    {"klbcore.dll", "klbdd.dll", [] { return &CoreEntriesKelbrinRt(); }, [] { return &OverlayListB(); }, nullptr,
     nullptr},
    {"zelrcore.dll", "zelrdd.dll", [] { return &CoreEntriesVordaneRt(); }, [] { return &OverlayListB(); }, nullptr,
     nullptr},
    {"kvtx32.dll", "kvtxdd.dll", [] { return &CoreEntriesTavik(); }, [] { return &OverlayListA(); }, nullptr, nullptr},
    {"zelcore.dll", "zeldd.dll", [] { return &CoreEntriesVordane(); }, [] { return &OverlayListB(); }, nullptr,
     nullptr},
    {"nimzcore.dll", "nimzdd.dll", [] { return &CoreEntriesNimz(); }, [] { return &OverlayListB(); }, nullptr,
     nullptr},
};

bool Resolve(HMODULE module, const std::vector<Entry>& entries)
{
    for (const Entry& e : entries) {
        *e.slot = GetProcAddress(module, e.name);
        if (!*e.slot)
            return false;
    }
    return true;
}

void Clear(const std::vector<Entry>& entries)
{
    for (const Entry& e : entries)
        *e.slot = nullptr;
}

// Loads and binds the libraries of a kind; on any failure frees what it loaded.
bool BindFamily(int32_t kind)
{
    Family& f = g_families[kind];
    const std::vector<Entry>& core = *f.coreEntries();
    const std::vector<Entry>& overlay = *f.overlayEntries();
    f.coreModule = LoadLibraryA(f.core);
    if (f.coreModule && Resolve(f.coreModule, core)) {
        f.overlayModule = LoadLibraryA(f.overlay);
        if (f.overlayModule && Resolve(f.overlayModule, overlay))
            return true;
        if (f.overlayModule)
            FreeLibrary(f.overlayModule);
        f.overlayModule = nullptr;
        Clear(overlay);
    }
    if (f.coreModule)
        FreeLibrary(f.coreModule);
    f.coreModule = nullptr;
    Clear(core);
    return false;
}

void UnloadFamilies()
{
    for (Family& f : g_families) {
        if (f.coreModule)
            FreeLibrary(f.coreModule);
        if (f.overlayModule)
            FreeLibrary(f.overlayModule);
        f.coreModule = f.overlayModule = nullptr;
    }
    g_kvt = {};
}

// ---- The board API binding

struct TrqEntries {
    HMODULE module = nullptr;
    TRQGETINFORMATIONPROC getInformation = nullptr;
    TRQGETBOARDINFORMATIONPROC getBoardInformation = nullptr;
    TRQENUMBOARDPROC enumBoard = nullptr;
    TRQGETVERSIONPROC getVersion = nullptr;
    TRQOPENPROC open = nullptr;
    TRQCLOSEPROC close = nullptr;
};
TrqEntries g_trq;

void BindTrq()
{
    if (g_trq.module)
        return;
    g_trq.module = LoadLibraryA("TRQAPI.DLL");
    if (!g_trq.module) {
        g_trq = {};
        return;
    }
    HMODULE m = g_trq.module;
    *Slot(g_trq.getInformation) = GetProcAddress(m, "TRQGetInformation");
    *Slot(g_trq.getBoardInformation) = GetProcAddress(m, "TRQGetBoardInformation");
    *Slot(g_trq.enumBoard) = GetProcAddress(m, "TRQEnumBoard");
    *Slot(g_trq.getVersion) = GetProcAddress(m, "TRQGetVersion");
    *Slot(g_trq.open) = GetProcAddress(m, "TRQOpen");
    *Slot(g_trq.close) = GetProcAddress(m, "TRQClose");
}

void UnbindTrq()
{
    if (g_trq.module)
        FreeLibrary(g_trq.module);
    g_trq = {};
}

DWORD WINAPI ForwardOpen(const char* request, const char** answer, DWORD reserved)
{
    BindTrq();
    return g_trq.open ? g_trq.open(request, answer, reserved) : TRQ_NOT_AVAILABLE;
}
DWORD WINAPI ForwardGetInformation(DWORD item, void* buffer, DWORD* size)
{
    return g_trq.getInformation ? g_trq.getInformation(item, buffer, size) : TRQ_NOT_AVAILABLE;
}
DWORD WINAPI ForwardGetBoardInformation(DWORD index, DWORD item, void* buffer, DWORD size)
{
    return g_trq.getBoardInformation ? g_trq.getBoardInformation(index, item, buffer, size) : TRQ_NOT_AVAILABLE;
}
DWORD WINAPI ForwardEnumBoard(DWORD mode, TRQBOARDINFO* info)
{
    return g_trq.enumBoard ? g_trq.enumBoard(mode, info) : TRQ_NOT_AVAILABLE;
}
DWORD WINAPI ForwardGetVersion(DWORD* version, DWORD* revision)
{
    return g_trq.getVersion ? g_trq.getVersion(version, revision) : TRQ_NOT_AVAILABLE;
}
DWORD WINAPI ForwardClose(DWORD reserved)
{
    const DWORD result = g_trq.close ? g_trq.close(reserved) : TRQ_NOT_AVAILABLE;
    UnbindTrq();
    return result;
}

// ---- Detection

bool Detect()
{
    const char* answer = nullptr;
    if (ForwardOpen(TRQ_REQUEST_TEXT, &answer, 0) != TRQ_SUCCESS)
        return false;
    if (!answer || std::strcmp(answer, TRQ_ANSWER_TEXT) != 0 || ForwardEnumBoard(TRQ_ENUM_BEGIN, nullptr) != TRQ_SUCCESS) {
        ForwardClose(0);
        return false;
    }
    for (;;) {
        TRQBOARDINFO info{};
        info.dwSize = sizeof info;
        const DWORD status = ForwardEnumBoard(TRQ_ENUM_NEXT, &info);
        if (status == TRQ_NO_MORE_BOARDS || status == TRQ_NOT_AVAILABLE)
            break;
        if (status != TRQ_SUCCESS)
            continue;
        info.szName[sizeof info.szName - 1] = 0;
        int first = int(GetPrivateProfileIntA("Premiere", "HardwareType", 0, "sarvico.ini"));
        // A negative setting would index before the table: it names the first row.
        if (first < 0)
            first = 0;
        if (first >= 7)
            continue;
        for (int row = first; row < 7; ++row) {
            if (std::strcmp(info.szName, kDetection[row].boardName) != 0)
                continue;
            if (!BindFamily(kDetection[row].kind))
                continue;
            g_boardKind = kDetection[row].kind;
            ForwardEnumBoard(TRQ_ENUM_END, nullptr);
            ForwardClose(0);
            if (kDetection[row].flag)
                g_alternateOpen |= 1;
            return true;
        }
    }
    if (ForwardEnumBoard(TRQ_ENUM_END, nullptr) == TRQ_SUCCESS)
        ForwardClose(0);
    else
        UnbindTrq();
    return false;
}

IHal* WINAPI CreateDeviceObject(void* argument)
{
    IHal* device = nullptr;
    try {
        if (g_boardKind == 0)
            device = CreateTavikRtDevice(argument);
        else if (g_boardKind == 3)
            device = CreateTavikDevice(argument);
        else if (g_boardKind == 1)
            device = CreateKelbrinRtDevice(argument);
        else if (g_boardKind == 2)
            device = CreateVordaneRtDevice(argument);
        else if (g_boardKind == 4 || g_boardKind == 5)
            device = CreateSoftPlaybackDevice(argument);
    } catch (...) {
        device = nullptr;
    }
    if (!device)
        device = CreateNullDevice();
    return device;
}

int32_t WINAPI DeviceConfig()
{
    return 1;
}

}  // namespace

const HalBoardInfo* BoardInfoOf(int32_t kind)
{
    if (kind < -1 || kind > 5)
        kind = -1;
    return &kBoardInfo[kind + 1];
}

}  // namespace hal

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    using namespace hal;
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        DisableThreadLibraryCalls(instance);
        g_module = instance;
        InitializeCriticalSection(&g_stateLock);
        InitializeCriticalSection(&g_outputLock);
        InitializeCriticalSection(&g_overlayLock);
        g_boardKind = -1;
        g_alternateOpen = 0;
        if (Detect())
            return TRUE;
        UnloadFamilies();
        DeleteCriticalSection(&g_overlayLock);
        DeleteCriticalSection(&g_outputLock);
        DeleteCriticalSection(&g_stateLock);
        return FALSE;
    case DLL_PROCESS_DETACH:
        UnloadFamilies();
        UnbindTrq();
        DeleteCriticalSection(&g_overlayLock);
        DeleteCriticalSection(&g_outputLock);
        DeleteCriticalSection(&g_stateLock);
        return TRUE;
    default:
        return TRUE;
    }
}

TAVIK_MODULE("VOLX.DLL", DllMain);
TAVIK_EXPORT_AS("CreateDeviceObject", hal::CreateDeviceObject);
TAVIK_EXPORT_AS("DeviceConfig", hal::DeviceConfig);
TAVIK_EXPORT_AS("_TRQOpen@12", hal::ForwardOpen);
TAVIK_EXPORT_AS("_TRQGetInformation@12", hal::ForwardGetInformation);
TAVIK_EXPORT_AS("_TRQGetBoardInformation@16", hal::ForwardGetBoardInformation);
TAVIK_EXPORT_AS("_TRQEnumBoard@8", hal::ForwardEnumBoard);
TAVIK_EXPORT_AS("_TRQGetVersion@8", hal::ForwardGetVersion);
TAVIK_EXPORT_AS("_TRQClose@4", hal::ForwardClose);
