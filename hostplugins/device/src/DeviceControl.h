// X-Tavik: the host editor's device control module for the DV deck on the board. One
// application object a process; the host's device record comes with every call.
#pragma once

#include "CueThreads.h"
#include "DeckAccess.h"

#include <SharedStateBlock.h>
#include <premiere/devctl.h>

#include <afxwin.h>

#include <memory>

class CDeviceControlApp : public CWinApp {
public:
    BOOL InitInstance() override;
    int ExitInstance() override;

    int32_t Entry(int32_t selector, premiere::DeviceHandle handle);

    // Counted board open and close of this module.
    int16_t Open();
    void Close();
    BOOL IsOpen() const { return m_nUseCount > 0; }

    // The host mode of the deck from its transport byte (-1 not open, 8 while a goto runs).
    int16_t ModeFromDeck();
    // The host's new mode: the deck codes of the mode sent; -1 refused or not taken.
    int16_t NewMode(int16_t nMode);
    // The shuttle at the speed: the code of its band unless the deck is already there.
    void Shuttle(int16_t nSpeed);
    // The deck's position in frames now; -1 when there is none to give.
    LONG Position() const;
    // The timecode of the frame shown, in frames (the packs, or the driver's while it plays).
    LONG ShownFrame();
    // Sends the code and waits for the deck to confirm it: a stop-like code by a timecode that
    // stands 500 ms, a moving one by more than 10 changes (or the first matching status without
    // confirmation); FALSE when it does not within 9999 ms.
    BOOL CommandConfirmed(DWORD dwCode, BYTE expected, BOOL bConfirm);
    // Whether the board is in the realtime layer (the record preview's overlay).
    BOOL RealtimeLayer() const;

    const BYTE* Mirror() const { return m_pMirror; }
    const deck::Rate& Rate() const { return m_Rate; }
    SharedStateBlock* Shared() const { return m_pShared; }

    // Sends a deck code every 1 ms until the driver takes it, for at most 10 s; for the frame
    // steps, returns no sooner than 350 ms after the first try.
    static BOOL SendCode(DWORD dwCode);

private:
    int16_t Execute(premiere::DeviceRecord* pRecord);
    int16_t Status(premiere::DeviceRecord* pRecord);
    int16_t Goto(premiere::DeviceRecord* pRecord);
    int16_t Locate(premiere::DeviceRecord* pRecord);
    int16_t Setup();
    int16_t RecordPreview(premiere::DeviceRecord* pRecord);
    static int32_t WINAPI PreviewCallback(premiere::DeviceHandle handle);

    LONG m_nUseCount = 0;
    BOOL m_bShuttleActive = FALSE;
    volatile LONG m_bSetupOpen = 0;
    deck::Rate m_Rate;
    void* m_pCommon = nullptr;
    SharedStateBlock* m_pShared = nullptr;
    const BYTE* m_pMirror = nullptr;
    int16_t m_nMode = 0;
    BOOL m_bGotoRunning = FALSE;
    std::unique_ptr<CGotoThread> m_pGoto;
    premiere::DeviceAbortProc m_pAbort = nullptr;
    LONG m_nCachedShown = -1;
    volatile LONG m_bShownBusy = 0;
    BOOL m_bPreviewReached = FALSE;
};

CDeviceControlApp& DeviceControlApp();
