// The play module's application object, its binding at load and its entry.
#include "PlayModule.h"

#include "RtCutList.h"
#include "RtEngine.h"
#include "RtObject.h"
#include "SetupDlg.h"
#include "resource.h"

#include <trqapi.h>

#include <win32x/exports.h>

#include <bit>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

CPlayModuleApp theApp;
// Filled once by InitInstance and emptied by ExitInstance. InitInstance also copies the codec and
// plug-in entries into RtModule(), so a change to one set of pointers has to be carried over to
// the other.
PmBinding g_binding;

// Four-character codes as the host compares them: the first character in the highest byte.
constexpr uint32_t Code(const char (&c)[5])
{
    // Each character goes through uint8_t first, so one above 0x7F cannot sign-extend into the
    // higher bytes. Example: "TVKX" gives 0x54564B58, with 'T' (0x54) on top.
    return uint32_t(uint8_t(c[0])) << 24 | uint32_t(uint8_t(c[1])) << 16 | uint32_t(uint8_t(c[2])) << 8 |
           uint32_t(uint8_t(c[3]));
}
constexpr uint32_t kClassCode = Code("TVKX");

// Result codes of the entry.
enum : int32_t {
    // These numbers are returned to the host as they stand, so each value is spelled out and must
    // keep its number when a code is added.
    pmDone = 0,
    pmBadIndex = 4,
    pmNotRealtime = 5,
    pmSpeedRefused = 7,
    pmListFailed = 8,
    pmUnsupported = 9,
    pmFormatFailed = 12,
    pmRebuild = 13,
    pmMoveRefused = 14,
    pmShown = 15,
};

struct PluginRow {
    const char* file;
    const char* entry;
};
// The order is a contract with InitInstance: rows 0 and 1 become the video and title motion
// filters, rows 2 to 5 become module.effects[0] to [3]. Moving a row binds an entry to the wrong
// role without any error.
const PluginRow kPlugins[6] = {
    {"fl-Sarvico Video Filter.prm", "xFilter"},       {"fl-Sarvico Title Motion Filter.prm", "xFilter"},
    {"fx-Sarvico Transition.prm", "xEffect"},         {"fx-Sarvico Picture in Picture.prm", "xEffect"},
    {"fx-Sarvico Chromakey.prm", "xEffect"},          {"fx-Sarvico Luminancekey.prm", "xEffect"},
};

// The board API bound by name, as the realtime layer binds it.
struct BoardApi {
    // The struct has no destructor. Whoever calls Open must call Close and then FreeLibrary on
    // module; until Open has found the library, every pointer here stays null, which Close relies
    // on.
    HMODULE module = nullptr;
    TRQOPENPROC open = nullptr;
    TRQGETVERSIONPROC getVersion = nullptr;
    TRQGETINFORMATIONPROC getInformation = nullptr;
    TRQCLOSEPROC close = nullptr;

    // The open with the handshake: TRUE when the library answered success; the answer text is
    // given back for the caller's check.
    BOOL Open(const char** answer)
    {
        module = LoadLibraryA("TRQAPI.DLL");
        if (!module)
            return FALSE;
        open = std::bit_cast<TRQOPENPROC>(GetProcAddress(module, "TRQOpen"));
        getVersion = std::bit_cast<TRQGETVERSIONPROC>(GetProcAddress(module, "TRQGetVersion"));
        getInformation = std::bit_cast<TRQGETINFORMATIONPROC>(GetProcAddress(module, "TRQGetInformation"));
        close = std::bit_cast<TRQCLOSEPROC>(GetProcAddress(module, "TRQClose"));
        *answer = nullptr;
        // A library without TRQOpen counts as a failed open, and *answer is then still null, which
        // AnswerMatches takes as no match.
        return open && open(TRQ_REQUEST_TEXT, answer, 0) == TRQ_SUCCESS;
    }
    static BOOL AnswerMatches(const char* answer)
    {
        // Byte for byte up to and including the terminator, never past the answer's own end.
        return answer && std::strcmp(answer, TRQ_ANSWER_TEXT) == 0;
    }
    // The installation folder (size, then a buffer of the size and `extra` bytes); FALSE when
    // it is not given.
    BOOL InstallFolder(std::string& folder, DWORD extra)
    {
        DWORD size = 0;
        if (!getInformation || getInformation(TRQ_INFO_INSTALL_FOLDER, nullptr, &size) != TRQ_SUCCESS)
            return FALSE;
        // The first call asks only for the size, the second fills the buffer. The zero fill and
        // the forced last byte below keep the text terminated even when the library writes the
        // whole buffer. With a size of 40 and an extra of 128 the buffer holds 168 bytes.
        std::vector<char> buffer(size_t(size) + extra, '\0');
        DWORD filled = DWORD(buffer.size());
        if (getInformation(TRQ_INFO_INSTALL_FOLDER, buffer.data(), &filled) != TRQ_SUCCESS)
            return FALSE;
        buffer.back() = '\0';
        folder = buffer.data();
        return TRUE;
    }
    void Close()
    {
        if (close)
            close(0);
    }
};

void Warn(UINT nId)
{
    CString text;
    text.LoadString(nId);
    AfxMessageBox(text, MB_OK | MB_ICONWARNING);
}

std::string WithoutTrailingSeparator(std::string folder)
{
    // The limit of three characters keeps a drive root whole: "D:\Board\" becomes "D:\Board",
    // while "C:\" stays as it is, since "C:" would mean the current folder of that drive.
    while (folder.size() > 3 && (folder.back() == '\\' || folder.back() == '/'))
        folder.pop_back();
    return folder;
}

// The notification entry of the settings record: play ends without a message.
void CALLBACK StopNotification()
{
    RtEngine& engine = RtEngine::Get();
    engine.RequestStop(RtEngine::stopEscape);
    engine.ParkAll();
}

// The module lock of selectors 12 and 21.
CRITICAL_SECTION g_lock;
bool g_lockMade = false;

// Holds the critical section for one scope, and does nothing outside the span between selectors 1
// and 2, when the section does not exist. g_lockMade must not change while an object of this type
// lives, or enter and leave no longer pair up.
struct ModuleLock {
    ModuleLock()
    {
        if (g_lockMade)
            EnterCriticalSection(&g_lock);
    }
    ~ModuleLock()
    {
        if (g_lockMade)
            LeaveCriticalSection(&g_lock);
    }
};

// Selector state kept between calls.
BOOL g_stepFlag = FALSE;
// The list activated last through selector 13 or 20, or null. It is a plain reference without
// ownership: selector 12 clears it before deleting the same list, and selector 2 clears it after
// the engine has shut down.
RtCutList* g_active = nullptr;
// Range, loop and rate of the last play started by selector 9, counted in frames and not in host
// time units. Selector 28 carries only a new speed and takes the rest from here.
struct LastPlay {
    int start = 0, end = 0, current = 0;
    BOOL loop = FALSE;
    int rate = 1;
} g_play;

// Function addresses hold only for the present load of the libraries, so they are written again
// into every settings record before it is used, including records that come back from the host.
void FillSettingsEntries(PrPlaySettings& settings)
{
    settings.deviceFactory = std::bit_cast<void*>(g_binding.createDevice);
    settings.notification = std::bit_cast<void*>(&StopNotification);
}

PrMemoryGroup* Memory(const PrHostRecord* host)
{
    return host && host->utilities ? host->utilities->memory : nullptr;
}

// A list with a device answers from the device's own video standard; without one the engine's
// standard decides. 576 lines stand for PAL, 480 for the other case.
int Lines(const RtCutList* list)
{
    if (list && list->Hal())
        return list->Hal()->GetVideoStandard() == 1 ? 576 : 480;
    return RtEngine::Get().IsPal() ? 576 : 480;
}

// Host time units per frame, never below 1, so callers can divide by it unchecked. With a duration
// of 100, host time 2050 is frame 20 and frame 20 is reported back as 2000: the remainder is
// dropped.
int FrameDuration(const RtCutList* list) { return list && list->m_nFrameDuration > 0 ? list->m_nFrameDuration : 1; }


}  // namespace

CPlayModuleApp& PlayModuleApp() { return theApp; }
const PmBinding& PlayModuleBinding() { return g_binding; }

BOOL CPlayModuleApp::InitInstance()
{
    m_bRebuildTimeline = FALSE;
    std::memset(g_binding.plugins, 0, sizeof g_binding.plugins);
    std::memset(g_binding.pluginEntries, 0, sizeof g_binding.pluginEntries);

    // The module folder, with its trailing separator.
    char path[MAX_PATH] = "";
    // The folder must be known before BindPlugins runs, which puts the file names straight after
    // it; hence the kept separator. If no backslash is found the folder is empty, and the plug-ins
    // are looked up by bare name in the system's search order.
    GetModuleFileNameA(AfxGetInstanceHandle(), path, sizeof path);
    if (char* slash = std::strrchr(path, '\\'))
        slash[1] = '\0';
    else
        path[0] = '\0';
    static_assert(sizeof m_szModuleFolder == sizeof path);
    std::memcpy(m_szModuleFolder, path, sizeof path);

    BindBoardLibrary();
    BindPlugins();
    BindCodec();

    // The render objects take their entries from RtModule() rather than from g_binding. A library
    // that did not load leaves its entry null here, and the one software decoder serves both
    // playing and stills.
    RtModuleState& module = RtModule();
    module.videoFilter = std::bit_cast<PrFilterEntry>(g_binding.pluginEntries[0]);
    module.titleMotionFilter = std::bit_cast<PrFilterEntry>(g_binding.pluginEntries[1]);
    for (int i = 0; i < 4; ++i)
        module.effects[i] = std::bit_cast<PrEffectEntry>(g_binding.pluginEntries[2 + i]);
    module.decodeDv = std::bit_cast<SOFTCODECDECODEDVPROC>(g_binding.decodeDv);
    module.stillDecodeDv = std::bit_cast<SOFTCODECDECODEDVPROC>(g_binding.decodeDv);
    module.encodeDv = std::bit_cast<SOFTCODECENCODEDVPROC>(g_binding.encodeDv);
    if (g_binding.installFolder[0])
        RtEngine::SetInstallFolder(g_binding.installFolder);

    // Needs the results of all three binding steps, so it stays after them.
    m_bStarted = g_binding.volx && g_binding.CanPlay();
    const BOOL result = CWinApp::InitInstance();
    // A failed start keeps the library loaded: its selectors refuse what needs the device.
    return m_bStarted ? result : TRUE;
}

void CPlayModuleApp::BindBoardLibrary()
{
    BoardApi api;
    const char* answer = nullptr;
    // On this path the library is freed without TRQClose, because no open succeeded. g_binding
    // keeps no device library, so the module counts as not started.
    if (!api.Open(&answer)) {
        Warn(IDS_NO_BOARD_API);
        if (api.module)
            FreeLibrary(api.module);
        return;
    }
    DWORD version = 0, revision = 0;
    std::string folder;
    // The answer is a pointer given by the board library and may lie inside it, so it is compared
    // before that library is freed. The tests run from cheap to costly, and each failure ends in
    // the same warning with nothing bound.
    if (!BoardApi::AnswerMatches(answer)) {
        Warn(IDS_BOARD_API_OLD);
    } else if (!api.getVersion || api.getVersion(&version, &revision) != TRQ_SUCCESS || version < 0x1000B) {
        Warn(IDS_BOARD_API_OLD);
    } else if (!api.InstallFolder(folder, 128)) {
        Warn(IDS_BOARD_API_OLD);
    } else {
        folder = WithoutTrailingSeparator(folder);
        // At most size - 1 characters are copied; the last byte stays the zero of the static
        // record, so an overlong folder is cut but still terminated. VOLX.DLL is loaded from the
        // uncut string.
        std::strncpy(g_binding.installFolder, folder.c_str(), sizeof g_binding.installFolder - 1);
        const std::string volx = folder + "\\VP\\VOLX.DLL";
        g_binding.volx = LoadLibraryA(volx.c_str());
        if (g_binding.volx) {
            g_binding.createDevice =
                std::bit_cast<CREATEDEVICEOBJECTPROC>(GetProcAddress(g_binding.volx, "CreateDeviceObject"));
            g_binding.deviceConfig = std::bit_cast<DEVICECONFIGPROC>(GetProcAddress(g_binding.volx, "DeviceConfig"));
        }
    }
    // The session was only needed for the checks and the folder, which is copied by now. VOLX.DLL
    // stays loaded on its own handle until ExitInstance.
    api.Close();
    FreeLibrary(api.module);
}

void CPlayModuleApp::BindPlugins()
{
    for (int i = 0; i < 6; ++i) {
        const std::string path = std::string(m_szModuleFolder) + kPlugins[i].file;
        // A missing plug-in is no error: the render objects that need it are not made.
        HMODULE module = LoadLibraryA(path.c_str());
        if (!module)
            continue;
        // The module is kept even if the named export is absent: the entry is then null, but
        // ExitInstance still has a handle to free.
        g_binding.plugins[i] = module;
        g_binding.pluginEntries[i] = GetProcAddress(module, kPlugins[i].entry);
    }
}

void CPlayModuleApp::BindCodec()
{
    // Loaded by bare name, so the system's search order applies and not m_szModuleFolder. On
    // failure both codec entries stay null and the start goes on; the selectors that need the
    // codec refuse later.
    g_binding.codec = LoadLibraryA("QMCMZDVX.DLL");
    if (!g_binding.codec) {
        MessageBoxA(nullptr, "QMCMZDVX.DLL", "pm-Sarvico Trelvix.prm", MB_OK);
        return;
    }
    g_binding.decodeDv = GetProcAddress(g_binding.codec, "SoftCodecDecodeDV");
    g_binding.encodeDv = GetProcAddress(g_binding.codec, "SoftCodecEncodeDV");
}

const CPUFLAGS_CAPS* CPlayModuleApp::QueryCapabilities()
{
    // The library is looked for until one load succeeds, then kept for later calls. The copy in
    // the board's installation folder comes first, the one on the search path second. Close is
    // harmless after a failed open, since its pointer is null when the library did not load.
    if (!g_binding.cpuflags) {
        BoardApi api;
        const char* answer = nullptr;
        const BOOL opened = api.Open(&answer);
        std::string folder;
        if (opened && BoardApi::AnswerMatches(answer) && api.InstallFolder(folder, 260)) {
            folder = WithoutTrailingSeparator(folder) + "\\cpuflags.dll";
            g_binding.cpuflags = LoadLibraryA(folder.c_str());
        }
        api.Close();
        if (api.module)
            FreeLibrary(api.module);
        if (!g_binding.cpuflags)
            g_binding.cpuflags = LoadLibraryA("CPUFLAGS.DLL");
        if (g_binding.cpuflags) {
            g_binding.getCaps = std::bit_cast<CPUFLAGSGETCAPSPROC>(GetProcAddress(g_binding.cpuflags, "CPUFLAGS_GetCaps"));
            g_binding.getCaps2 =
                std::bit_cast<CPUFLAGSGETCAPS2PROC>(GetProcAddress(g_binding.cpuflags, "CPUFLAGS_GetCaps2"));
        }
    }
    // Null when no library was found or it lacks CPUFLAGS_GetCaps2; selector 1 then stores zero
    // for both capability words.
    return g_binding.getCaps2 ? g_binding.getCaps2() : nullptr;
}

int CPlayModuleApp::ExitInstance()
{
    // A host that unloads without the shut-down selector: the engine's threads run this
    // module's code, so they end before it goes.
    if (RtEngine::Get().References() > 0)
        RtEngine::Get().Shutdown(TRUE);
    // Handles and entries are nulled together so that nothing can call into a library that is
    // gone. The same holds for the copies in RtModule() further down, which point into the same
    // libraries.
    for (int i = 0; i < 6; ++i) {
        if (g_binding.plugins[i])
            FreeLibrary(g_binding.plugins[i]);
        g_binding.plugins[i] = nullptr;
        g_binding.pluginEntries[i] = nullptr;
    }
    if (g_binding.volx)
        FreeLibrary(g_binding.volx);
    g_binding.volx = nullptr;
    g_binding.createDevice = nullptr;
    g_binding.deviceConfig = nullptr;
    if (g_binding.codec)
        FreeLibrary(g_binding.codec);
    g_binding.codec = nullptr;
    g_binding.decodeDv = g_binding.encodeDv = nullptr;
    RtModuleState& module = RtModule();
    module.videoFilter = module.titleMotionFilter = nullptr;
    std::memset(module.effects, 0, sizeof module.effects);
    module.decodeDv = module.stillDecodeDv = nullptr;
    module.encodeDv = nullptr;
    return CWinApp::ExitInstance();
}

// Wraps Dispatch with the rule for steps. Example: 15, 8, 6, 6 gives a step, a position query that
// leaves the flag alone, a refused redraw, then a redraw that is done. A 7 between 15 and 6 clears
// the flag, so that redraw is done too.
int32_t CPlayModuleApp::Entry(int32_t selector, PrHostRecord* pHost, intptr_t a, intptr_t b)
{
    // A redraw right after a step is not done (and ends the step like any other selector).
    if (selector == 6 && g_stepFlag) {
        g_stepFlag = FALSE;
        return pmUnsupported;
    }
    const int32_t result = Dispatch(selector, pHost, a, b);
    if (selector == 15)
        g_stepFlag = TRUE;
    else if (selector != 8)
        g_stepFlag = FALSE;
    return result;
}

// The meaning of a and b depends on the selector. The casts below are made before it is known: for
// selectors 3 and 21 a is the place for the new list, for 14 an info record. So list may be
// dereferenced only in cases that take a list, after haveList has been tested.
int32_t CPlayModuleApp::Dispatch(int32_t selector, PrHostRecord* pHost, intptr_t a, intptr_t b)
{
    const int32_t version = pHost ? pHost->version : 0;
    const bool recent = version >= 3;
    RtEngine& engine = RtEngine::Get();
    RtModuleState& module = RtModule();
    auto* list = reinterpret_cast<RtCutList*>(a);
    auto* fields = reinterpret_cast<int32_t*>(b);
    // Selectors on a cut list: there is none without a device and the codec.
    const bool haveList = list && g_binding.CanPlay();

    switch (selector) {
    case 1: {
        // A second start without a selector 2 in between must not initialise the section again.
        if (!g_lockMade) {
            InitializeCriticalSection(&g_lock);
            g_lockMade = true;
        }
        const CPUFLAGS_CAPS* caps = QueryCapabilities();
        g_binding.caps = caps ? caps->caps : 0;
        g_binding.caps2 = caps ? caps->caps2 : 0;
        if (!recent) {
            HKEY key = nullptr;
            char value[260] = "";
            // One byte is held back because registry text need not be terminated; the zeroed last
            // byte then ends the string for strcmp.
            DWORD size = sizeof value - 1;
            DWORD type = 0;
            bool rt = false;
            if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\ADOBE\\Premiere\\5.0", 0, KEY_READ, &key) == ERROR_SUCCESS) {
                if (RegQueryValueExA(key, "CLASS", nullptr, &type, reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS)
                    rt = std::strcmp(value, "RT") == 0;
                RegCloseKey(key);
            }
            // Only a message: the start goes on and still answers pmDone. Hosts of version 3 and
            // later are not asked at all.
            if (!rt) {
                CString text;
                text.LoadString(IDS_NOT_REALTIME_HOST);
                AfxMessageBox(text, MB_OK | MB_ICONINFORMATION);
            }
        }
        RtResetSettings(module.settings);
        FillSettingsEntries(module.settings);
        // The host gets the address of the module's own record, not a copy, so the defaults and
        // entries are filled in before.
        if (pHost && pHost->registration && pHost->registration->registerClass)
            pHost->registration->registerClass(kClassCode, &module.settings);
        return pmDone;
    }
    case 2:
        // The engine ends first, while the lists and the lock its work may touch still exist.
        // Dropping g_lockMade lets a later selector 1 make the lock again.
        engine.Shutdown(TRUE);
        g_active = nullptr;
        if (g_lockMade) {
            DeleteCriticalSection(&g_lock);
            g_lockMade = false;
        }
        return pmDone;
    case 3: {
        auto** out = reinterpret_cast<RtCutList**>(a);
        auto* clip = reinterpret_cast<PrClipPlayDescription*>(b);
        if (!out || !clip || !g_binding.CanPlay())
            return pmUnsupported;
        *out = nullptr;
        char path[261];
        std::memcpy(path, clip->path, sizeof clip->path);
        // The path field may be filled to its end without a terminator, so one is set behind it.
        path[260] = '\0';
        auto* made = new RtCutList(pHost, &clip->cut, g_binding.createDevice, clip->cut.audio, path);
        // Each refusal deletes the list and leaves *out null, so the host never holds a list that
        // failed. No device gives pmUnsupported; a clip that cannot play in real time gives
        // pmNotRealtime.
        if (!made->Hal()) {
            delete made;
            return pmUnsupported;
        }
        module.settings.tag = kPrSettingsTag;
        if (made->m_nNotPlayable || !made->m_bOk || !made->FormatCheck(FALSE)) {
            delete made;
            return pmNotRealtime;
        }
        made->MergeEmptySegments();
        made->ReleaseHeld();
        engine.Position(made, 0);
        *out = made;
        return pmDone;
    }
    case 4:
        // Works without a list too: Lines then falls back to the engine's standard.
        if (!fields)
            return pmUnsupported;
        fields[4] = 0;
        fields[5] = 0;
        fields[6] = 720;
        fields[7] = Lines(haveList ? list : nullptr);
        return pmDone;
    case 5: {
        auto* window = reinterpret_cast<PrWindowRecord*>(b);
        if (!haveList)
            return pmUnsupported;
        // A missing or destroyed window leaves the list's former window in place, and the answer
        // is still pmDone.
        if (window && window->window && IsWindow(window->window)) {
            list->SetWindowRecord(window);
            if (list->Hal())
                list->Hal()->SetWindow(list->m_hWindow, &list->m_rcWindow);
        }
        return pmDone;
    }
    case 6:
        if (!haveList)
            return pmUnsupported;
        // The entries go in before ApplySettings reads the record, since those the host hands back
        // may date from an earlier load.
        if (pHost && RtSettingsValid(pHost->settings))
            FillSettingsEntries(*static_cast<PrPlaySettings*>(pHost->settings));
        list->ApplySettings(pHost ? pHost->settings : nullptr);
        if (list->Hal()) {
            list->Hal()->Paint();
            // Only the active list may claim the device's window; another list just repaints.
            if (list == g_active)
                list->Hal()->SetWindow(list->m_hWindow, &list->m_rcWindow);
        }
        return pmDone;
    case 7:
        if (!haveList)
            return pmUnsupported;
        // During play the request is ignored but answered with pmDone. Otherwise fields[0] is a
        // host time and fields[1] the volume: 2050 at 100 units per frame positions on frame 20.
        if (!engine.IsPlaying() && fields) {
            if (list->HalAudio())
                list->HalAudio()->SetVolume(fields[1]);
            engine.Position(list, fields[0] / FrameDuration(list));
            engine.ShowCurrentFrame(list, FALSE, FALSE);
        }
        return pmDone;
    case 8:
        if (!haveList || !fields)
            return pmUnsupported;
        fields[1] = engine.IsPlaying() ? 1 : 0;
        fields[0] = list->m_nCurrentFrame * FrameDuration(list);
        return pmDone;
    case 9: {
        auto* play = reinterpret_cast<PrPlayRecord*>(b);
        if (!haveList || !play)
            return pmUnsupported;
        // The rate is settled first, so a refused speed neither calls the host's start
        // notification nor alters the volume or g_play.
        const int rate = RtPlayRate(play->speed, play->start, play->end, list);
        if (rate == 0)
            return pmSpeedRefused;
        if (play->startNotification)
            play->startNotification(list->m_pHostReference);
        if (list->HalAudio())
            list->HalAudio()->SetVolume(play->volume);
        const int fd = FrameDuration(list);
        g_play = {play->start / fd, play->end / fd, play->current / fd, play->loop != 0, rate};
        // A play under way is redirected rather than started a second time.
        if (engine.IsPlaying())
            engine.ChangeRate(list, g_play.start, g_play.current, g_play.end, g_play.loop, rate, 1);
        else
            engine.Play(list, g_play.start, g_play.current, g_play.end, g_play.loop, rate, 1);
        return pmDone;
    }
    case 10:
        if (!haveList)
            return pmUnsupported;
        if (!engine.HoldFlag())
            engine.Stop(list);
        return pmDone;
    case 11: {
        auto* audio = reinterpret_cast<PrAudioRecord*>(b);
        if (!haveList)
            return pmUnsupported;
        if (engine.IsPlaying() && audio && list->HalAudio()) {
            // The second reader needs the option set by selector 40. If the option is on but no
            // such reader is given, the first one is used; a scale of zero is replaced by the
            // frame duration.
            if (list->m_bOption1 && audio->reader2)
                list->HalAudio()->FeedAudio2(audio->reader2, audio->scale ? audio->scale : FrameDuration(list));
            else if (audio->reader)
                list->HalAudio()->FeedAudio(audio->reader);
        }
        return pmDone;
    }
    case 12: {
        if (!haveList)
            return pmUnsupported;
        ModuleLock lock;
        // The classes are saved while the list still exists, and the flag set by Setup is used up,
        // so only the first list deleted afterwards saves. Deactivation likewise comes before the
        // delete.
        if (m_bRebuildTimeline) {
            list->SaveRealtimeClasses();
            m_bRebuildTimeline = FALSE;
        }
        if (g_active == list)
            g_active = nullptr;
        list->Activate(FALSE);
        delete list;
        return pmDone;
    }
    case 13:
        if (!haveList)
            return pmUnsupported;
        list->Activate(b != 0);
        g_active = b != 0 ? list : nullptr;
        return pmDone;
    case 14: {
        auto* info = reinterpret_cast<PrFileTypeInfo*>(a);
        if (!info)
            return pmUnsupported;
        info->fileType = kPrFileTypeAviv;
        info->subtype = kClassCode;
        info->flags[0] = info->flags[1] = info->flags[2] = 1;
        info->count = 7;
        if (version > 2) {
            info->version3[0] = 1923;
            info->version3[1] = -1;
            info->version3[2] = 6;
        }
        static const uint32_t codecs[] = {Code("MZDV"), Code("mzdv"), Code("dvsd"), Code("DVSD"), Code("nvsd")};
        // The host can count b up until pmBadIndex comes: 0 to 4 name the five codecs, 5 is
        // refused. The common fields above are filled even then.
        if (b < 0 || b >= intptr_t(std::size(codecs)))
            return pmBadIndex;
        info->codec = codecs[b];
        return pmDone;
    }
    case 15:
        if (!haveList || !fields)
            return pmUnsupported;
        list->ReleaseHeld();
        // fields[1] is a signed number of frames, while fields[0] returns a host time. It is
        // computed from the list's frame after positioning, not from the sum. From frame 20, a
        // step of -1 that lands on 19 returns 1900 at 100 units per frame.
        engine.Position(list, list->m_nCurrentFrame + fields[1]);
        engine.ShowCurrentFrame(list, FALSE, FALSE);
        fields[0] = list->m_nCurrentFrame * FrameDuration(list);
        return pmDone;
    case 16:
        if (!haveList)
            return pmUnsupported;
        if (list->HalAudio())
            list->HalAudio()->SetVolume(int32_t(b));
        return pmDone;
    case 20:
        if (!haveList)
            return pmUnsupported;
        if (b != 0 && !engine.IsPlaying() && list->Hal())
            list->Hal()->Resume();
        // The list becomes active only when no other is; an active list is not displaced.
        if (!g_active) {
            list->Activate(TRUE);
            g_active = list;
        }
        return pmDone;
    case 21: {
        auto** out = reinterpret_cast<RtCutList**>(a);
        auto* cut = reinterpret_cast<PrCutDescription*>(b);
        if (!out || !cut || !g_binding.CanPlay())
            return pmUnsupported;
        ModuleLock lock;
        *out = nullptr;
        if (pHost && RtSettingsValid(pHost->settings))
            FillSettingsEntries(*static_cast<PrPlaySettings*>(pHost->settings));
        auto* made = new RtCutList(pHost, cut, g_binding.createDevice, cut->audio, nullptr);
        if (!made->Hal()) {
            delete made;
            return pmUnsupported;
        }
        module.settings.tag = kPrSettingsTag;
        // Unlike selector 3, the result does not decide: the host gets the list whatever the check
        // returns, and only a missing device refuses it.
        made->FormatCheck(FALSE);
        *out = made;
        return pmDone;
    }
    case 22: {
        auto* clip = reinterpret_cast<PrInsertClipRecord*>(b);
        if (!haveList || !clip)
            return pmUnsupported;
        char name[257];
        std::memcpy(name, clip->name, sizeof clip->name);
        name[256] = '\0';
        // With the flag set there is no file name, and null is passed instead of the copied text.
        list->InsertClip(clip->flag, clip->flag ? nullptr : name, clip->start, clip->end, clip->rate, clip->scale,
                         clip->opacity);
        return pmDone;
    }
    case 25:
        if (!haveList)
            return pmUnsupported;
        list->ReleaseHeld();
        InvalidateTitleCache();
        std::memset(list->m_nEditCounts, 0, sizeof list->m_nEditCounts);
        return pmDone;
    case 26:
        if (!haveList)
            return pmUnsupported;
        list->Tidy();
        return pmDone;
    case 28: {
        if (!haveList)
            return pmUnsupported;
        const int rate = RtPlayRate(int32_t(b), g_play.start, g_play.end, list);
        if (rate == 0)
            return pmSpeedRefused;
        // An unchanged rate or a stopped engine needs no action. The current frame is given as
        // kRtNoFrame because the host sends only a speed here, while start, end and loop come from
        // the last selector 9.
        if (rate != g_play.rate && engine.IsPlaying()) {
            g_play.rate = rate;
            engine.ChangeRate(list, g_play.start, kRtNoFrame, g_play.end, g_play.loop, rate, 1);
        }
        return pmDone;
    }
    case 29:
        if (!haveList)
            return pmUnsupported;
        if (list->Hal())
            list->Hal()->SetWindow(list->m_hWindow, &list->m_rcWindow);
        return pmDone;
    case 30:
        return pmDone;
    case 31: {
        auto* cut = reinterpret_cast<PrCutRecord*>(b);
        if (!haveList || !cut)
            return pmUnsupported;
        // A record whose end lies before its start is skipped, yet answered with pmDone.
        if (cut->end >= cut->start)
            list->InsertSegment(cut);
        return pmDone;
    }
    case 32: {
        if (!haveList || !fields)
            return pmUnsupported;
        if (CheckProjectFormat(pHost)) {
            const int fd = FrameDuration(list);
            RtSegment* segment = list->Lookup(fields[2] / fd);
            if (!segment)
                return pmUnsupported;
            fields[5] = segment->m_nStart * fd;
            // m_nEnd is the last frame inside the segment, hence the + 1. Frames 20 to 38 at 100
            // units per frame give start 2000 and length 1900.
            fields[6] = segment->IsOpenEnd() ? kRtOpenEnd : (segment->m_nEnd - segment->m_nStart + 1) * fd;
            fields[7] = segment->GetRealtimeStatus();
        } else {
            // When the project format does not fit, one answer covers the whole timeline: from 0,
            // open-ended, status 1.
            fields[5] = 0;
            fields[6] = kRtOpenEnd;
            fields[7] = 1;
        }
        fields[8] = 0;
        return pmDone;
    }
    case 33:
        if (!haveList)
            return pmUnsupported;
        if (!CheckProjectFormat(pHost))
            return pmFormatFailed;
        engine.Position(list, int(b) / FrameDuration(list));
        engine.ShowCurrentFrame(list, FALSE, FALSE);
        return pmDone;
    case 34:
        // Setup calls g_binding.createDevice without a test of its own, so this check has to come
        // first.
        if (!g_binding.CanPlay())
            return pmUnsupported;
        return Setup(pHost, reinterpret_cast<PrSettingsSlot*>(b));
    case 35:
        // No render object takes preference texts.
        return pmDone;
    case 40:
    case 41:
        if (!recent)
            return pmUnsupported;
        if (!haveList)
            return pmUnsupported;
        (selector == 40 ? list->m_bOption1 : list->m_bOption2) = b != 0;
        return pmDone;
    case 44: {
        if (!recent || !haveList || !fields)
            return pmUnsupported;
        return list->MoveTimeline(fields[0], fields[1], fields[2]) ? pmDone : pmMoveRefused;
    }
    case 45:
    case 46:
    case 47:
        return recent ? pmDone : pmUnsupported;
    case 49:
        if (!recent || !haveList)
            return pmUnsupported;
        return list->PutHostPicture(reinterpret_cast<void*>(b)) ? pmShown : pmDone;
    case 50: {
        if (!recent || !haveList || !fields)
            return pmUnsupported;
        fields[3] = 720;
        fields[4] = Lines(list);
        if (fields[2] == 3) {
            const PrTimelineGroup* timeline = pHost && pHost->utilities ? pHost->utilities->timeline : nullptr;
            if (timeline && timeline->currentPosition) {
                // A position of -1 is taken as none, and the list stays where it is.
                const int32_t position = timeline->currentPosition(list->m_pHostReference);
                if (position != -1)
                    engine.Position(list, position / FrameDuration(list));
            }
        }
        return pmDone;
    }
    case 51:
    case 52: {
        auto* cut = reinterpret_cast<PrCutRecord*>(b);
        if (!recent || !haveList || !cut)
            return pmUnsupported;
        if (selector == 51)
            list->InsertRipple(cut);
        else
            list->DeleteRipple(cut);
        return pmDone;
    }
    default:
        return pmUnsupported;
    }
}

int32_t CPlayModuleApp::Setup(PrHostRecord* pHost, PrSettingsSlot* pSlot)
{
    RtModuleState& module = RtModule();
    // A rebuild left pending is dealt with before the dialog: the user is told, both flags are
    // cleared and IDOK is posted to the window that was active before the message. It is posted,
    // not sent, so it is handled after this call has returned.
    if (module.bPendingRebuild) {
        HWND active = GetActiveWindow();
        CString text;
        text.LoadString(IDS_REBUILD_TIMELINE);
        AfxMessageBox(text, MB_OK | MB_ICONINFORMATION);
        m_bRebuildTimeline = FALSE;
        module.bPendingRebuild = FALSE;
        if (active)
            PostMessageA(active, WM_COMMAND, 1, 0);
        return pmRebuild;
    }
    if (!pSlot)
        return pmUnsupported;
    PrMemoryGroup* memory = Memory(pHost);
    // A record that fails the check is given back to the host's allocator and replaced below by a
    // copy of the module's defaults.
    if (pSlot->settings && !RtSettingsValid(pSlot->settings)) {
        if (memory && memory->disposePtr)
            memory->disposePtr(pSlot->settings);
        pSlot->settings = nullptr;
    }
    if (!pSlot->settings) {
        // The block comes from the host because the slot, and so the host, keeps it. It has 256
        // bytes, so PrPlaySettings must not grow beyond that.
        void* block = memory && memory->newPtr ? memory->newPtr(256) : nullptr;
        if (!block)
            return pmUnsupported;
        std::memcpy(block, &module.settings, sizeof module.settings);
        static_cast<PrPlaySettings*>(block)->tag = kPrSettingsTag;
        pSlot->settings = block;
    }
    auto* record = static_cast<PrPlaySettings*>(pSlot->settings);
    const int32_t version = pHost ? pHost->version : 0;
    // Versions up to 1 map to 0x50000, 2 to 0x50100 and 3 upwards to 0x60000, so the tests against
    // 0x60000 below separate versions up to 2 from later ones.
    const uint32_t versionCode = version <= 1 ? 0x50000 : version == 2 ? 0x50100 : 0x60000;

    BOOL hideDecision = FALSE;
    // The device is made only to read bit 0 of its board flags and is released before the dialog
    // opens.
    if (IHal* device = g_binding.createDevice(nullptr)) {
        const HalBoardInfo* info = device->GetBoardInfo();
        hideDecision = info && (info->flags & 1);
        device->Release();
    }

    CPlaySetupDlg dialog;
    dialog.m_bMonitorPreview = record->monitorPreview != 0;
    dialog.m_bBufferStatus = record->bufferStatus != 0;
    dialog.m_bStopAtDrop = record->stopAtFrameDrop != 0;
    dialog.m_bQuickTransparency = record->quickTransparency != 0;
    dialog.m_nColourSpace = record->colourSpace ? 1 : 0;
    dialog.m_nPerformance = record->performance ? 1 : 0;
    dialog.m_nDecision = record->decision ? 1 : 0;
    const int quality = int(GetPrivateProfileIntA("Premiere", "OverlayQuality", 0, "SARVICO.INI"));
    // Anything outside 0 to 2 in the profile is shown as 0.
    dialog.m_nOverlayQuality = quality >= 0 && quality <= 2 ? quality : 0;
    dialog.m_bHideDecision = hideDecision;
    dialog.m_bAskReevaluation = module.bRealtimeEvaluation && versionCode < 0x60000;
    // Cancel leaves the record's values untouched, though a block newly made above stays in the
    // slot.
    if (dialog.DoModal() != IDOK) {
        m_bRebuildTimeline = FALSE;
        return pmDone;
    }
    // Compared as truth values, so a stored 5 and a ticked box count as equal.
    BOOL rebuild = (dialog.m_bQuickTransparency != 0) != (record->quickTransparency != 0) || dialog.m_bReevaluate;
    if (dialog.m_nDecision != record->decision) {
        if (versionCode < 0x60000) {
            // Hosts up to version 2 learn of the rebuild through the return code. Later ones are
            // asked to rebuild from 0 to the open end, unless a rebuild is due anyway and
            // pmRebuild will say so.
            rebuild = TRUE;
        } else if (!rebuild) {
            const PrTimelineGroup* timeline = pHost && pHost->utilities ? pHost->utilities->timeline : nullptr;
            if (timeline && timeline->rebuild)
                timeline->rebuild(0, 0, kRtOpenEnd, 1);
        }
    }
    record->monitorPreview = dialog.m_bMonitorPreview;
    record->bufferStatus = dialog.m_bBufferStatus;
    record->stopAtFrameDrop = dialog.m_bStopAtDrop;
    record->quickTransparency = dialog.m_bQuickTransparency;
    record->colourSpace = dialog.m_nColourSpace;
    record->performance = dialog.m_nPerformance;
    record->decision = dialog.m_nDecision;
    // Kept for selector 12, which then saves the realtime classes before it deletes the list.
    m_bRebuildTimeline = rebuild;
    return rebuild ? pmRebuild : pmDone;
}

namespace {

int32_t WINAPI xPlayEntry(int32_t selector, PrHostRecord* pHost, intptr_t a, intptr_t b)
{
    // Must stand first: it makes this library's MFC state current, so that dialogs and strings are
    // loaded from its own resources and not the host's.
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return theApp.Entry(selector, pHost, a, b);
}

}  // namespace

TAVIK_MODULE("pm-Sarvico Trelvix.prm", AfxDllMain);
TAVIK_EXPORT(xPlayEntry);
