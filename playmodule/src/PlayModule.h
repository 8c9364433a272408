// pm-Sarvico Trelvix: the host editor's play module. One application object a process; at load it
// binds the realtime layer (VOLX, found through the board API), the software DV codec, the
// maker's six filter and effect plug-ins and the processor capability library, and it answers
// the host's selectors through its single entry xPlayEntry.
#pragma once

#include "IHal.h"
#include "cpuflags.h"
#include "premiere/PrPlayHost.h"

#include <afxwin.h>

#include <cstdint>


// What the module bound at load, process-wide.
struct PmBinding {
    HMODULE volx = nullptr;
    CREATEDEVICEOBJECTPROC createDevice = nullptr;
    DEVICECONFIGPROC deviceConfig = nullptr;
    HMODULE plugins[6] = {};
    FARPROC pluginEntries[6] = {};
    HMODULE codec = nullptr;
    FARPROC decodeDv = nullptr;
    FARPROC encodeDv = nullptr;
    HMODULE cpuflags = nullptr;
    CPUFLAGSGETCAPSPROC getCaps = nullptr;
    CPUFLAGSGETCAPS2PROC getCaps2 = nullptr;
    // The installation folder of the board software (Windows path, no trailing separator).
    char installFolder[MAX_PATH] = "";
    // The capability words of the start-up selector.
    uint32_t caps = 0;
    uint32_t caps2 = 0;

    // Devices can be made and frames decoded and encoded: what every cut list needs.
    bool CanPlay() const { return createDevice && deviceConfig && decodeDv && encodeDv; }
};

class CPlayModuleApp : public CWinApp {
public:
    BOOL InitInstance() override;
    int ExitInstance() override;

    int32_t Entry(int32_t selector, PrHostRecord* pHost, intptr_t a, intptr_t b);

    // The start's result: TRUE when VOLX, its two entries and the codec are bound.
    BOOL m_bStarted = FALSE;
    // Set by the setup dialog: the host rebuilds the timeline before the next play.
    BOOL m_bRebuildTimeline = FALSE;

private:
    void BindBoardLibrary();
    void BindPlugins();
    void BindCodec();
    const CPUFLAGS_CAPS* QueryCapabilities();
    int32_t Dispatch(int32_t selector, PrHostRecord* pHost, intptr_t a, intptr_t b);
    int32_t Setup(PrHostRecord* pHost, PrSettingsSlot* pSlot);

    char m_szModuleFolder[MAX_PATH] = "";
};

CPlayModuleApp& PlayModuleApp();
const PmBinding& PlayModuleBinding();
