/*
 * Decides for each menu and toolbar command whether it is enabled and checked, from a snapshot of
 * the program's state. Small translators turn command IDs into scales, mixes and rates;
 * GetCommandUpdate tries these first and then falls to a switch over the remaining IDs.
 * CommandNeeds tells which costlier part of the state a command depends on, so its groups have to
 * follow the rules in that switch. The last two functions write and test the clipboard entry in a
 * block shared with other programs.
 */
#include "CommandRules.h"

#include "resource.h"

#include <SharedStateBlock.h>

#include <atomic>
#include <cstring>

// Driver states 1, 2 and 3 count as busy, and so does a running job. IsNotCapturing tests the same
// three states but looks at synchronised recording instead of the job.
BOOL IsBoardFree(BOOL bJob, DWORD nDriverState)
{
    return !bJob && nDriverState != 1 && nDriverState != 2 && nDriverState != 3;
}

// Gives the frames per column of a scale command; at 30 frames a second ID_SCALE_10S gives 300.
// The 0 for other IDs lets GetCommandUpdate go on to its next group.
uint32_t ScaleOfCommand(UINT nID, int nFps)
{
    const uint32_t fps = static_cast<uint32_t>(nFps);
    switch (nID) {
    case ID_SCALE_1F: return 1;
    case ID_SCALE_10F: return 10;
    case ID_SCALE_1S: return fps;
    case ID_SCALE_2S: return 2 * fps;
    case ID_SCALE_5S: return 5 * fps;
    case ID_SCALE_10S: return 10 * fps;
    case ID_SCALE_15S: return 15 * fps;
    case ID_SCALE_30S: return 30 * fps;
    case ID_SCALE_1M: return 60 * fps;
    default: return 0;
    }
}

int MixOfCommand(UINT nID)
{
    // The subtraction relies on ID_MIX_0 to ID_MIX_5 being consecutive. Mix 7 has its own ID and
    // there is no command for 6. As 0 is a real mix, -1 marks a foreign command.
    if (nID >= ID_MIX_0 && nID <= ID_MIX_5)
        return static_cast<int>(nID - ID_MIX_0);
    return nID == ID_MIX_7 ? 7 : -1;
}

// The outputs are written only when the result is TRUE, so callers must check it or initialise
// them. Both 32K commands give the same pair and are therefore checked together.
BOOL CaptureRateOfCommand(UINT nID, int* pRate, int* pBits)
{
    switch (nID) {
    case ID_CAPRATE_48K: *pRate = 48000; *pBits = 16; return TRUE;
    case ID_CAPRATE_44K: *pRate = 44100; *pBits = 16; return TRUE;
    case ID_CAPRATE_32K:
    case ID_CAPRATE_32K_B: *pRate = 32000; *pBits = 12; return TRUE;
    default: return FALSE;
    }
}

// Here 0 is a valid code, the original rate, so other commands are marked by -1 and callers must
// test for >= 0.
int PlayRateOfCommand(UINT nID)
{
    switch (nID) {
    case ID_PLAYRATE_ORIGINAL: return 0;
    case ID_PLAYRATE_48K: return 48000;
    case ID_PLAYRATE_44K: return 44100;
    case ID_PLAYRATE_32K16: return 32016;
    case ID_PLAYRATE_32K12: return 32012;
    default: return -1;
    }
}

// The inverse of PlayRateOfCommand for the five play rate commands. An unknown code falls back to
// the original rate, so a command always comes back.
UINT CommandOfPlayRate(int nCode)
{
    switch (nCode) {
    case 48000: return ID_PLAYRATE_48K;
    case 44100: return ID_PLAYRATE_44K;
    case 32016: return ID_PLAYRATE_32K16;
    case 32012: return ID_PLAYRATE_32K12;
    default: return ID_PLAYRATE_ORIGINAL;
    }
}

int PauseFieldOfCommand(UINT nID)
{
    // Relies on the pause field IDs being consecutive from ID_PAUSE_FIELD_BOTH, which gives 0.
    if (nID >= ID_PAUSE_FIELD_BOTH && nID <= ID_PAUSE_FIELD_SECOND)
        return static_cast<int>(nID - ID_PAUSE_FIELD_BOTH);
    return -1;
}

namespace {

// Leaves nCheck at its default, so a plain command stays distinct from a checkable one, where
// Checked sets 0 or 1.
CommandUpdate Enabled(BOOL b)
{
    CommandUpdate u;
    u.bKnown = TRUE;
    u.bEnabled = b;
    return u;
}

CommandUpdate Checked(BOOL bCheck, BOOL bEnabled = TRUE)
{
    CommandUpdate u = Enabled(bEnabled);
    u.nCheck = bCheck ? 1 : 0;
    return u;
}

}  // namespace

// Despite its name, title is TRUE while no title is open. r2 asks only for clips, r1 also for no
// open title; rt, rfi and rfo add that nothing plays and that the effect is possible. A new
// command has to get a case here, or it ends in the default result.
CommandUpdate GetCommandUpdate(UINT nID, const CommandState& s)
{
    const BOOL title = !s.bTitleOpen;
    const BOOL r2 = s.bClips;
    const BOOL r1 = s.bClips && title;
    const BOOL rt = !s.bPlaying && title && s.bCanTransition;
    const BOOL rfi = !s.bPlaying && title && s.bCanFadeIn;
    const BOOL rfo = !s.bPlaying && title && s.bCanFadeOut;
    const BOOL free = IsBoardFree(s.bJob, s.nDriverState);

    if (uint32_t scale = ScaleOfCommand(nID, s.nFps))
        return Checked(scale == s.nFramesPerColumn);
    if (int mix = MixOfCommand(nID); mix >= 0)
        return Checked(mix == s.nAudioMix);
    int rate = 0, bits = 0;
    // A rate is checked only if both the frequency and the bits match. 44.1 kHz is also disabled
    // while nAdjustment8 is 0; the other rates stay enabled.
    if (CaptureRateOfCommand(nID, &rate, &bits))
        return Checked(rate == s.nSamplingRate && bits == s.nSamplingBits,
                       nID != ID_CAPRATE_44K || s.nAdjustment8 != 0);
    if (int code = PlayRateOfCommand(nID); code >= 0)
        return Checked(code == s.nPlayRateCode);

    switch (nID) {
    // Edit.
    case ID_EDIT_UNDO: return Enabled(s.bUndo && title);
    case ID_EDIT_REDO: return Enabled(s.bRedo && title);
    // This group needs r1, so an open title blocks it. The group after it needs only r2 and stays
    // usable while a title is open.
    case ID_EDIT_CUT_CLIP:
    case ID_EDIT_DELETE_CLIP:
    case ID_EDIT_CLEAR_TIMELINE:
    case ID_EDIT_SET_IN:
    case ID_EDIT_SET_OUT:
    case ID_EDIT_TRIM:
    case ID_TRANS_ALL: return Enabled(r1);
    case ID_EDIT_COPY_CLIP:
    case ID_SEARCH_SCENE_PREV:
    case ID_SEARCH_SCENE_NEXT:
    case ID_SEARCH_INDEX_PREV:
    case ID_SEARCH_INDEX_NEXT:
    case ID_SEARCH_JUMP:
    case ID_EDIT_MAINAV_TO_BIN:
    case ID_TRACK_TRIM: return Enabled(r2);
    case ID_EDIT_PASTE_CLIP: return Enabled(s.bClipboard && title);
    case ID_EDIT_PASTE_TO_BIN: return Enabled(s.bClipboard);
    case ID_EDIT_CLEAR_BIN: return Enabled(s.bBinItems);
    case ID_EDIT_ARRANGE:
    case ID_EDIT_ARRANGE_REVERSE: return Enabled(s.bBinItems && title);
    case ID_EDIT_SMART_TO_BIN: return Enabled(s.bSmartPlayer && title);
    // The bin's and the timeline's popups.
    case ID_BIN_ARRANGE:
    case ID_BIN_ARRANGE_REVERSE: return Enabled(title);
    case ID_BIN_CREATE_AVI:
    case ID_BIN_CREATE_REFAVI: return Enabled(TRUE);
    case ID_TL_CREATE_AVI:
    case ID_TL_CREATE_REFAVI:
    case ID_TL_PROPERTY: return Enabled(r1);
    case ID_TRACK_PROPERTY:
    case ID_BIN_PROPERTY: return Enabled(TRUE);
    case ID_EDIT_PASTE_TITLE: return Enabled(title && s.bTitleCopied);
    case ID_EDIT_PASTE_TRANSITION: return Enabled(!s.bPlaying && title && s.bCanPasteTransition);
    case ID_EDIT_SAVE_STILL: return Enabled(!s.bPlaying && title);
    // Depends on no job running rather than on playback, and on effects being present as well as
    // clips.
    case ID_FILE_CLEAR_TEMP: return Enabled(s.bClips && !s.bJob && s.bEffects);
    case ID_EDIT_SEPARATE:
    case ID_EDIT_COLOR_CLIP:
    case ID_FILE_CLEAR_UNUSED_TEMP:
    case ID_SET_EDIT_DEFAULTS:
    case ID_TL_OPEN_ZUNVIDEO:
    case ID_PREVIEW_RESTORE:
    case ID_DECK_BACKWARD:
    case ID_DECK_FORWARD:
    case ID_TL_SHUTTLE:
    case ID_DECK_HALT:
    case ID_DECK_PLAY_PAUSE:
    case ID_PAUSE_FIELD_BOTH:
    case ID_PAUSE_FIELD_FIRST:
    case ID_PAUSE_FIELD_SECOND:
    case ID_NOTHING_CTRL_M:
    case ID_NOTHING:
    case ID_GO_PLAY_START:
    case ID_SPLIT_STORE:
    case ID_SPLIT_RECALL:
    case ID_FADEIN_TO_CURSOR:
    case ID_FADEOUT_FROM_CURSOR: return Enabled(TRUE);
    // File.
    case ID_FILE_ADD_TO_BIN:
    case ID_OPEN_ZUNAUDIO:
    case ID_OPEN_ZUNVIDEO: return Enabled(free);
    case ID_FILE_BATCH_CAPTURE: return Enabled(!s.bHandedOver && free && title);
    // Unlike the commands that need the free board, these are not blocked by bJob, but
    // synchronised recording does block them.
    case ID_FILE_AVI_FROM_TIMELINE:
    case ID_FILE_REFAVI_FROM_TIMELINE: return Enabled(r1 && IsNotCapturing(s.nDriverState, s.bSyncRec));
    // Effects.
    case ID_TRANS_HALF:
    case ID_TRANS_1:
    case ID_TRANS_2:
    case ID_TRANS_3:
    case ID_TRANS_4:
    case ID_TRANS_5:
    case ID_TRANS_DEFAULT: return Enabled(rt);
    case ID_TRANS_START_HERE: return Enabled(rfo);
    case ID_TRANS_END_HERE: return Enabled(rfi);
    case ID_FADEIN_HALF:
    case ID_FADEIN_1:
    case ID_FADEIN_2:
    case ID_FADEIN_3:
    case ID_FADEIN_4:
    case ID_FADEIN_5:
    case ID_FADEIN_DEFAULT: return Enabled(rfi);
    case ID_FADEOUT_HALF:
    case ID_FADEOUT_1:
    case ID_FADEOUT_2:
    case ID_FADEOUT_3:
    case ID_FADEOUT_4:
    case ID_FADEOUT_5:
    case ID_FADEOUT_DEFAULT: return Enabled(rfo);
    case ID_EFFECT_TITLE: return Enabled(s.bClips && !s.bJob && title);
    case ID_EFFECT_RENDER: return Enabled(!s.bPlaying && title && s.bUnrendered);
    // Settings.
    case ID_SCALE_FIT: {
        // Fit is checked when no fixed scale matches, so it never shares the mark with one. At 30
        // frames a second, 7 frames per column checks Fit, while 150 belongs to ID_SCALE_5S and
        // does not.
        BOOL other = TRUE;
        for (UINT id : {ID_SCALE_1F, ID_SCALE_10F, ID_SCALE_1S, ID_SCALE_2S, ID_SCALE_5S, ID_SCALE_10S,
                        ID_SCALE_15S, ID_SCALE_30S, ID_SCALE_1M})
            if (ScaleOfCommand(id, s.nFps) == s.nFramesPerColumn)
                other = FALSE;
        return Checked(other);
    }
    case ID_SETTINGS_PROPERTIES: return Enabled(free && title);
    // The numeric settings count as on only at exactly 1; every other value shows unchecked.
    case ID_SET_RELEASE_OVERLAY: return Checked(s.nReleaseOverlay == 1);
    case ID_PREVIEW_SQUARE: return Checked(s.nSquarePixel == 1);
    case ID_SET_REPEAT: return Checked(s.nRepeat == 1);
    case ID_SET_TRANSIT34: return Checked(s.nTransit34 == 1);
    case ID_SET_SYNC_CAMCODER: return Checked(s.nSyncCamcoder == 1);
    case ID_SET_NO_AUDIO_TRACK: return Checked(s.nNoAudioTrack == 1);
    case ID_SET_TRACK34: return Checked(s.nTrack34 == 1);
    case ID_SET_SEPARATE_CAPTURE: return Checked(s.nSeparateCapture == 1);
    case ID_SET_16BY9: return Checked(s.n16by9 == 1);
    case ID_SET_RIPPLE: return Checked(s.nRipple == 1);
    case ID_SETTINGS_STORYBOARD: return Checked(s.bStoryboard);
    // View.
    case ID_VIEW_FIXED_MAINAV: return Checked(s.nFixedMainAv == 1);
    case ID_VIEW_SMALL_BIN: return Checked(s.nSmallBin == 1);
    case ID_VIEW_SMALL_TIMELINE: return Checked(s.nSmallTimeline == 1);
    case ID_VIEW_FILMSTRIP: return Checked(s.nShowFilmStrip == 1);
    // Internal senders and the toolbar.
    case ID_CLOSE_EDIT_WINDOWS: return Enabled(s.bRequestTaken);
    // The transport and the inputs.
    case ID_TL_STOP:
    case ID_TL_TOP_FRAME:
    case ID_TL_PREV_CLIP:
    case ID_TL_NEXT_CLIP:
    case ID_TL_END_FRAME:
    case ID_TL_PREV_FRAME:
    case ID_TL_NEXT_FRAME:
    case ID_TL_SCROLL_LEFT:
    case ID_TL_SCROLL_RIGHT: return Enabled(r2);
    case ID_INPUT_1:
    case ID_INPUT_2:
    case ID_INPUT_DV1:
    case ID_INPUT_DV2: {
        // The last branch stands for ID_INPUT_DV2, which holds only because the case labels admit
        // just these four IDs. The check mark disappears during playback from either side, while
        // enabling depends on the board alone.
        const int channel = nID == ID_INPUT_1 ? 0 : nID == ID_INPUT_2 ? 1 : nID == ID_INPUT_DV1 ? 16 : 17;
        return Checked(channel == s.nInputChannel && !s.bPlaying && !s.bBoardPlayback, free);
    }
    case ID_SYNC_REC: return Enabled(title && s.nPlayState == 0 && s.bClips);
    // An unlisted command gets a default record, without the bKnown that Enabled sets.
    default: return CommandUpdate();
    }
}

// A submenu is recognised by its first command. The search submenu follows ID_SEARCH_JUMP and so
// needs clips; every other submenu stays open.
BOOL IsSubmenuEnabled(UINT nFirstID, const CommandState& s)
{
    if (nFirstID == ID_SEARCH_SCENE_PREV)
        return GetCommandUpdate(ID_SEARCH_JUMP, s).bEnabled;
    return TRUE;
}

BOOL IsNotCapturing(DWORD nDriverState, BOOL bSyncRec)
{
    return nDriverState != 1 && nDriverState != 2 && nDriverState != 3 && !bSyncRec;
}

// Groups commands by the state their rule reads in GetCommandUpdate: the driver state or
// nAdjustment8 for the board, the transition, fade, effect and render flags for effects,
// bRequestTaken for requests. If a rule starts to use one of these, its command should be listed
// here too.
CommandNeed CommandNeeds(UINT nID)
{
    switch (nID) {
    case ID_FILE_ADD_TO_BIN:
    case ID_OPEN_ZUNAUDIO:
    case ID_OPEN_ZUNVIDEO:
    case ID_FILE_BATCH_CAPTURE:
    case ID_FILE_AVI_FROM_TIMELINE:
    case ID_FILE_REFAVI_FROM_TIMELINE:
    case ID_SETTINGS_PROPERTIES:
    case ID_INPUT_1:
    case ID_INPUT_2:
    case ID_INPUT_DV1:
    case ID_INPUT_DV2:
    case ID_CAPRATE_44K:
        return kNeedsBoard;
    case ID_TRANS_HALF:
    case ID_TRANS_1:
    case ID_TRANS_2:
    case ID_TRANS_3:
    case ID_TRANS_4:
    case ID_TRANS_5:
    case ID_TRANS_DEFAULT:
    case ID_TRANS_START_HERE:
    case ID_TRANS_END_HERE:
    case ID_FILE_CLEAR_TEMP:
    case ID_FADEIN_HALF:
    case ID_FADEIN_1:
    case ID_FADEIN_2:
    case ID_FADEIN_3:
    case ID_FADEIN_4:
    case ID_FADEIN_5:
    case ID_FADEIN_DEFAULT:
    case ID_FADEOUT_HALF:
    case ID_FADEOUT_1:
    case ID_FADEOUT_2:
    case ID_FADEOUT_3:
    case ID_FADEOUT_4:
    case ID_FADEOUT_5:
    case ID_FADEOUT_DEFAULT:
    case ID_EFFECT_RENDER:
        return kNeedsEffects;
    case ID_CLOSE_EDIT_WINDOWS:
        return kNeedsRequests;
    default:
        return kNeedsNothing;
    }
}

BOOL StoreClipboard(SharedStateBlock* pShared, const char* lpszPath, LONG nIn, LONG nOut)
{
    if (pShared == NULL || lpszPath == NULL)
        return FALSE;
    const size_t n = std::strlen(lpszPath);
    // A longer path would be cut and name another file.
    if (n >= sizeof pShared->clipboardPath)
        return FALSE;
    // The first byte goes last: a reader in another program sees an empty or a whole entry.
    std::atomic_ref<char>(pShared->clipboardPath[0]).store(0);
    // Copies everything after the first character, terminator included: for "C:\a" n is 4, and the
    // four bytes are the last three characters and the zero. An empty path copies only its
    // terminator, which keeps the source read in bounds.
    std::memcpy(pShared->clipboardPath + 1, lpszPath + (n > 0 ? 1 : 0), n > 0 ? n : 1);
    std::atomic_ref<int32_t>(pShared->clipboardIn).store(nIn);
    std::atomic_ref<int32_t>(pShared->clipboardOut).store(nOut);
    // Has to stay behind the path's tail and both points; stored earlier, it would announce an
    // entry whose points are not yet written. For an empty path it stores 0, which leaves the
    // clipboard empty.
    std::atomic_ref<char>(pShared->clipboardPath[0]).store(n > 0 ? lpszPath[0] : 0);
    return TRUE;
}

BOOL IsClipboardFull(const SharedStateBlock* pShared)
{
    // The first byte alone tells whether there is an entry, matching the order in StoreClipboard.
    // The const is cast away because atomic_ref<char> needs a non-const object; the byte is only
    // read.
    return pShared != NULL && std::atomic_ref<char>(const_cast<char&>(pShared->clipboardPath[0])).load() != 0;
}
