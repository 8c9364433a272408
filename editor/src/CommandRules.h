// When the editor's commands are enabled and checked: one rule per command id, from the
// editor's state as the view sees it at an update pass. The view fills CommandState; the menus,
// the toolbars and the commands that test their own condition again all read these rules.
#pragma once

#include <windows.h>

#include <cstdint>

struct SharedStateBlock;

struct CommandState {
    // The timeline.
    BOOL bClips = FALSE;           // Main AV holds a clip
    BOOL bTitleOpen = FALSE;       // the title editor is open
    BOOL bPlaying = FALSE;         // the timeline's play job runs
    BOOL bJob = FALSE;             // a media job of the timeline engine runs
    BOOL bSearch = FALSE;          // a scene or index search runs
    BOOL bBoardPlayback = FALSE;   // the engine is in board playback
    int nPlayState = 0;            // the timeline's transport state
    DWORD nDriverState = 0;
    BOOL bSyncRec = FALSE;         // a synchronised recording to the deck runs
    BOOL bHandedOver = FALSE;      // the board is handed over to another program
    BOOL bBinItems = FALSE;
    BOOL bClipboard = FALSE;       // the shared clip clipboard holds a clip
    BOOL bCanTransition = FALSE;   // a transition can go at the cursor
    BOOL bCanFadeIn = FALSE;       // the cursor clip's start lies outside every transition
    BOOL bCanFadeOut = FALSE;
    BOOL bCanSeparate = FALSE;
    BOOL bUndo = FALSE, bRedo = FALSE;
    BOOL bSmartPlayer = FALSE;     // the smart player's running flag
    BOOL bRequestTaken = FALSE;    // some edit request of this editor is taken
    BOOL bTitleCopied = FALSE;
    BOOL bCanPasteTransition = FALSE;
    BOOL bUnrendered = FALSE;      // some transition or title is not rendered
    BOOL bEffects = FALSE;         // the timeline holds a transition or title
    BOOL bStoryboard = FALSE;
    int nFps = 25;
    uint32_t nFramesPerColumn = 1;
    int nInputChannel = 0;
    // The settings.
    int nReleaseOverlay = 1, nSquarePixel = 0, nRepeat = 0, nTransit34 = 0;
    int nAudioMix = 0;
    int nSamplingRate = 48000, nSamplingBits = 16;
    DWORD nAdjustment8 = 1;
    int nSyncCamcoder = 0, nNoAudioTrack = 0, nTrack34 = 0, nSeparateCapture = 0;
    int n16by9 = 0, nRipple = 0, nFixedMainAv = 0, nSmallBin = 0, nSmallTimeline = 0;
    int nShowFilmStrip = 1;
    int nPlayRateCode = 0;
};

struct CommandUpdate {
    BOOL bKnown = FALSE;   // the id has a rule here
    BOOL bEnabled = TRUE;
    int nCheck = -1;       // -1: the item carries no check mark
};

CommandUpdate GetCommandUpdate(UINT nID, const CommandState& s);

// What of the state a command's rule reads beyond the cheap fields: the board's driver state
// (and adjustment 8), the effects at the cursor, or the edit-request table.
enum CommandNeed { kNeedsNothing, kNeedsBoard, kNeedsEffects, kNeedsRequests };
CommandNeed CommandNeeds(UINT nID);

// Whether a submenu of the menus is enabled, by its first command: the Edit menu's Search
// submenu follows its commands' rule; every other submenu stays enabled.
BOOL IsSubmenuEnabled(UINT nFirstID, const CommandState& s);

// No media job runs and the driver is not capturing or playing (states 1, 2 and 3).
BOOL IsBoardFree(BOOL bJob, DWORD nDriverState);

// Neither a capture (driver states 1, 2 and 3) nor a synchronised recording runs.
BOOL IsNotCapturing(DWORD nDriverState, BOOL bSyncRec);

// The frames per column of a time scale command (0 for other ids).
uint32_t ScaleOfCommand(UINT nID, int nFps);

// The mix value of a 32 kHz 12-bit mixing command (-1 for other ids): 0-5 and 7, never 6.
int MixOfCommand(UINT nID);
// The capture rate and bits of a capture rate command (FALSE for other ids).
BOOL CaptureRateOfCommand(UINT nID, int* pRate, int* pBits);
// The playback rate code of a playback rate command (-1 for other ids), and the command of a
// stored code (anything unknown is the original rate).
int PlayRateOfCommand(UINT nID);
UINT CommandOfPlayRate(int nCode);
// The still-frame field mode of a pause field key (-1 for other ids).
int PauseFieldOfCommand(UINT nID);

// The clip clipboard in the shared state block: a path, in and out. Storing a path of 256 bytes
// or more is refused and leaves the clipboard as it was.
BOOL StoreClipboard(SharedStateBlock* pShared, const char* lpszPath, LONG nIn, LONG nOut);
BOOL IsClipboardFull(const SharedStateBlock* pShared);
