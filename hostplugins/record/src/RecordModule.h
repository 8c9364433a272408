// rm-Tavik: the host editor's record module. One application object a process, one instance
// record a capture window; the capture runs on a media thread of CaptureThreads.h.
#pragma once

#include "CaptureThreads.h"

#include <SharedStateBlock.h>
#include <premiere/recmod.h>

#include <afxwin.h>

// One capture window's state, allocated through the host's memory functions.
struct RecordInstance {
    premiere::StandardRecord* pStandard;
    BYTE bDialogUp;
    HWND hPreview;
    char szPath[256];
    LONG nLimit;              // frames, 0 none
    LONG bStill, bVideo, bAudio;
    premiere::RecStatusProc pStatus;
    premiere::RecAbortProc pAbort;
    void* pCallbackData;
    LONG bPreviewShown;
    premiere::RecDisplayRec display;
    LONG bOverlayOn;
    LONG bActive;
    RECT rcSource;
    RECT rcDest;
    POINT ptOrigin;
    LONG nSurfaceKind;
    void* pSurface;           // where the board draws (DDGetInformation)
    LONG bOpen;
    CVidThread* pVidThread;
    CAudThread* pAudThread;
    LONG bRepaint;
    LONG nEscState;           // 0 none, 1 send Esc, 2 Esc and close, -1 sent
    LONG bPathRefused;        // the host's path did not fit the target field
};

class CRecordModuleApp : public CWinApp {
public:
    BOOL InitInstance() override;
    int ExitInstance() override;

    int32_t Entry(int32_t selector, premiere::StandardRecord* pStandard, intptr_t p1, intptr_t p2);

    // Counted board open and close of this module.
    BOOL OpenBoard();
    void CloseBoard();

    // Frames of a timecode in the board's counting (drop frame on NTSC when set); -1 when it
    // does not fit.
    LONG TimecodeToFrame(LONG nHour, LONG nMinute, LONG nSecond, LONG nFrame) const;

    int GetLines() const { return m_nLines; }
    BOOL IsPal() const { return m_bPal; }
    BOOL IsWideInput() const;
    DWORD GetSeparateCapture() const { return m_dwSeparateCapture; }
    WORD GetInputChannel() const { return m_wInputChannel; }
    SharedStateBlock* Shared() const { return m_pShared; }

private:
    int32_t GetInfo(premiere::RecInfoRec* pInfo);
    int32_t Open(RecordInstance** ppOut, HWND* pWindow, premiere::StandardRecord* pStandard);
    int32_t Close(RecordInstance* p);
    int32_t Prepare(RecordInstance* p, const premiere::RecCaptureSetup* pSetup);
    int32_t Start(RecordInstance* p);
    int32_t Service(RecordInstance* p);
    int32_t StopCapture(RecordInstance* p);
    int32_t DeleteThreads(RecordInstance* p);
    int32_t Options(RecordInstance* p, HWND* pParent);
    void ShowPreview(RecordInstance* p);
    void HidePreview(RecordInstance* p);
    void Idle(RecordInstance* p);
    void SetDisplay(RecordInstance* p, premiere::RecDisplayRec* pDisplay);
    void MessageHook(RecordInstance* p, const premiere::RecMessageRec* pMessage);
    BOOL StartupOrBusy() const;
    // The overlay of the board's picture in the display record's rectangle.
    BOOL CreateOverlay(RecordInstance* p);
    BOOL PlaceOverlay(RecordInstance* p);
    void OverlayOff(RecordInstance* p, BOOL bStopBoard);
    LONG FindKeyColour();
    POINT ClientOrigin(const RecordInstance* p) const;
    void PaintArea(RecordInstance* p, COLORREF colour) const;

    int32_t m_nHostVersion = 0;
    LONG m_nUseCount = 0;
    void* m_pCommonMem = nullptr;
    int32_t* m_pBoardReleased = nullptr;
    SharedStateBlock* m_pShared = nullptr;
    const BYTE* m_pDvMill = nullptr;
    BOOL m_bPal = FALSE;
    int m_nLines = 480;
    BOOL m_bDropFrame = FALSE;
    LONG m_nKeyColour = -1;
    LONG m_bLastWide = 0;
    DWORD m_dwSeparateCapture = 0;
    WORD m_wInputChannel = 16;
    BOOL m_bStopLock = FALSE;
};

CRecordModuleApp& RecordModuleApp();
