// The view's command table: the update pass over every command of the menus, the toolbars and
// the keys; the clip clipboard; the settings and view commands; the deck keys.
#include "TesmarView.h"

#include "BoardSheet.h"
#include "EditRequests.h"
#include "EditorApp.h"
#include "MainFrm.h"
#include "TesmarDoc.h"
#include "Timecode.h"
#include "resource.h"

#include <AVIThread.h>
#include <kvtx32.h>
#include <mmsystem.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

// The timer's number within the view's window, shared by SetTimer and KillTimer below. Another
// timer of the same window with this number would replace it.
constexpr UINT_PTR kDeckTimer = 3;

// The commands whose work the editor does now; the table's other commands stay greyed until
// theirs comes.
const UINT kWired[] = {
    ID_EDIT_UNDO, ID_EDIT_REDO, ID_EDIT_COPY_CLIP, ID_EDIT_PASTE_CLIP, ID_EDIT_CLEAR_TIMELINE,
    ID_SCALE_1F, ID_SCALE_10F, ID_SCALE_1S, ID_SCALE_2S, ID_SCALE_5S, ID_SCALE_10S, ID_SCALE_15S,
    ID_SCALE_30S, ID_SCALE_1M, ID_SCALE_FIT,
    ID_TL_STOP, ID_TL_PREV_FRAME, ID_TL_NEXT_FRAME, ID_TL_TOP_FRAME, ID_TL_PREV_CLIP, ID_TL_END_FRAME,
    ID_TL_NEXT_CLIP, ID_TL_SCROLL_LEFT, ID_TL_SCROLL_RIGHT, ID_TL_SHUTTLE, ID_GO_PLAY_START,
    ID_NOTHING_CTRL_M, ID_NOTHING, ID_CLOSE_EDIT_WINDOWS,
    ID_SET_RELEASE_OVERLAY, ID_PREVIEW_SQUARE, ID_PREVIEW_RESTORE, ID_SPLIT_STORE, ID_SPLIT_RECALL,
    ID_SET_REPEAT, ID_SET_TRANSIT34, ID_MIX_0, ID_MIX_1, ID_MIX_2, ID_MIX_3, ID_MIX_4, ID_MIX_5, ID_MIX_7,
    ID_CAPRATE_48K, ID_CAPRATE_44K, ID_CAPRATE_32K, ID_CAPRATE_32K_B, ID_PLAYRATE_ORIGINAL,
    ID_PLAYRATE_48K, ID_PLAYRATE_44K, ID_PLAYRATE_32K16, ID_PLAYRATE_32K12, ID_SET_SYNC_CAMCODER,
    ID_SET_NO_AUDIO_TRACK, ID_SET_TRACK34, ID_SET_SEPARATE_CAPTURE, ID_SET_16BY9, ID_SET_RIPPLE,
    ID_VIEW_FIXED_MAINAV, ID_VIEW_SMALL_BIN, ID_VIEW_SMALL_TIMELINE, ID_VIEW_FILMSTRIP,
    ID_PAUSE_FIELD_BOTH, ID_PAUSE_FIELD_FIRST, ID_PAUSE_FIELD_SECOND, ID_SETTINGS_PROPERTIES,
    ID_DECK_BACKWARD, ID_DECK_FORWARD, ID_DECK_HALT, ID_DECK_PLAY_PAUSE,
    ID_SET_EDIT_DEFAULTS, ID_FILE_CLEAR_TEMP, ID_FILE_CLEAR_UNUSED_TEMP, ID_TL_OPEN_ZUNVIDEO,
    ID_EDIT_SET_IN, ID_EDIT_SET_OUT, ID_EDIT_CUT_CLIP, ID_EDIT_DELETE_CLIP, ID_EDIT_SEPARATE, ID_EDIT_TRIM,
    ID_SEARCH_SCENE_PREV, ID_SEARCH_SCENE_NEXT, ID_SEARCH_INDEX_PREV, ID_SEARCH_INDEX_NEXT,
    ID_FILE_ADD_TO_BIN, ID_EDIT_CLEAR_BIN, ID_EDIT_SAVE_STILL,
    ID_EDIT_SMART_TO_BIN, ID_EDIT_MAINAV_TO_BIN, ID_EDIT_ARRANGE, ID_EDIT_ARRANGE_REVERSE, ID_BIN_ARRANGE,
    ID_BIN_ARRANGE_REVERSE, ID_BIN_CREATE_AVI, ID_BIN_CREATE_REFAVI, ID_TL_CREATE_AVI, ID_TL_CREATE_REFAVI,
    ID_FILE_AVI_FROM_TIMELINE, ID_FILE_REFAVI_FROM_TIMELINE, ID_FILE_BATCH_CAPTURE,
    ID_TL_PROPERTY, ID_TRACK_PROPERTY, ID_BIN_PROPERTY, ID_EFFECT_TITLE, ID_EDIT_PASTE_TITLE,
    ID_TRANS_ALL, ID_EDIT_PASTE_TRANSITION, ID_FADEIN_HALF, ID_FADEIN_1, ID_FADEIN_2, ID_FADEIN_3, ID_FADEIN_4,
    ID_FADEIN_5, ID_FADEIN_DEFAULT, ID_FADEOUT_HALF, ID_FADEOUT_1, ID_FADEOUT_2, ID_FADEOUT_3, ID_FADEOUT_4,
    ID_FADEOUT_5, ID_FADEOUT_DEFAULT, ID_FADEIN_TO_CURSOR, ID_FADEOUT_FROM_CURSOR,
};

// OnUpdateCommand combines this with the table's own answer, so a command missing from kWired
// stays greyed even when its state would allow it.
BOOL IsWired(UINT nID)
{
    return std::find(std::begin(kWired), std::end(kWired), nID) != std::end(kWired);
}

BOOL KeyDown(int vk)
{
    // The high bit means the key is down. The low bit is the toggle state and must not count.
    return (::GetKeyState(vk) & 0x8000) != 0;
}

// One deck key at a time in the whole program: the waits pump messages, and a second key
// arriving meanwhile must not start another step inside the first.
BOOL s_bDeckKeyBusy = FALSE;

// The deck as the deck keys see it: the board's status byte, commands with retries, the
// window's messages pumped while a wait goes on.
class ViewDeck : public DeckPort {
public:
    // The view is borrowed, not owned. These objects live on the stack for a single call, so what
    // has to last between keys, such as the timer's number, is kept in the view or in m_Deck.
    explicit ViewDeck(CTesmarView* pView) : m_pView(pView) {}
    int DeckState() override { return m_pView->GetDeckState(); }
    BOOL Send(DWORD nCode) override { return m_pView->DeckControlRetry(nCode); }
    DWORD Now() override { return ::timeGetTime(); }
    void Idle() override
    {
        MSG msg;
        while (::PeekMessage(&msg, NULL, 0, 0, PM_REMOVE)) {
            // Wheel messages are taken off the queue and dropped, so turning the wheel during a
            // deck wait has no later effect. Other messages are dispatched, which means handlers
            // of the view can run inside the wait.
            if (msg.message == WM_MOUSEWHEEL)
                continue;
            ::TranslateMessage(&msg);
            ::DispatchMessage(&msg);
        }
        ::Sleep(1);
    }
    BOOL IsShiftDown() override { return KeyDown(VK_SHIFT); }
    BOOL IsCtrlDown() override { return KeyDown(VK_CONTROL); }
    BOOL IsCaptureSetupOpen() override { return m_pView->m_bCaptureSetupOpen; }
    // Ticks every 250 ms. The number goes into the view because this object is gone by the time
    // the first tick arrives.
    void StartRepeatTimer() override { m_pView->m_nDeckTimer = m_pView->SetTimer(kDeckTimer, 250, NULL); }
    void StopRepeatTimer() override
    {
        // Zero means no timer is running, so stopping twice is harmless.
        if (m_pView->m_nDeckTimer != 0)
            m_pView->KillTimer(kDeckTimer);
        m_pView->m_nDeckTimer = 0;
    }

private:
    CTesmarView* m_pView;
};

void WriteConfig(LPCTSTR lpszKey, int nValue)
{
    AfxGetApp()->WriteProfileInt("Config", lpszKey, nValue);
}

}  // namespace

// ---- the update pass ------------------------------------------------------------------------

BOOL CTesmarView::IsBoardFree()
{
    return ::IsBoardFree(m_wndTimeline.m_Model.IsJobRunning(), ::KvtGetDriverState());
}

// Takes a snapshot of the editor for the command table, which decides on it without touching the
// panels itself. The cheap fields are filled on each call. A field that is skipped keeps the
// default CommandState gives it, so a new command that needs one of the costly fields must also be
// reported by CommandNeeds.
void CTesmarView::FillCommandState(UINT nID, CommandState& s)
{
    CTimelinePnl& t = m_wndTimeline;
    CMltAvi& model = t.m_Model;
    s.bClips = model.GetClipCount() > 0;
    s.bTitleOpen = IsTitleEditorOpen();
    s.bTitleCopied = t.m_TitleEdit.m_Clipboard.bHasCopy;
    s.bCanPasteTransition = t.m_Transitions.CanPasteTransition();
    s.bPlaying = m_bPlayJobRunning;
    s.bJob = model.IsJobRunning();
    s.bSearch = t.m_nSearch != 0;
    s.bBoardPlayback = model.GetPlaybackState() != 0;
    s.bHandedOver = m_bReleased;
    s.bBinItems = m_wndBin.GetItemCount() > 0;
    s.bClipboard = IsClipboardFull(m_pShared);
    s.bUndo = !m_Undo.empty();
    s.bRedo = !m_Redo.empty();
    s.nFps = t.m_nFramesPerSecond;
    s.nFramesPerColumn = t.m_Geometry.framesPerColumn;
    s.nInputChannel = m_nInputChannel;
    s.nReleaseOverlay = m_nReleaseOverlay;
    s.nSquarePixel = m_nSquarePixel;
    s.nRepeat = m_nRepeat;
    s.nTransit34 = t.m_bTransit34 ? 1 : 0;
    s.nAudioMix = m_nAudioMix;
    s.nSamplingRate = m_nSamplingRate;
    s.nSamplingBits = m_nSamplingBits;
    s.nSyncCamcoder = m_nSyncCamcoder;
    s.nNoAudioTrack = m_nNoAudioTrack;
    s.nTrack34 = m_nTrack34;
    s.nSeparateCapture = m_nSeparateCapture;
    s.n16by9 = m_b16by9 ? 1 : 0;
    s.nRipple = t.m_bRippleEdit ? 1 : 0;
    s.nFixedMainAv = t.m_Geometry.fixedMainAV ? 1 : 0;
    s.nSmallBin = m_wndBin.IsSmallDisplay() ? 1 : 0;
    s.nSmallTimeline = t.m_bSmall ? 1 : 0;
    s.nShowFilmStrip = m_bShowFilmStrip ? 1 : 0;
    s.nPlayRateCode = CAVIThread::GetAudioRateCode();
    // The block is shared memory that another process may be writing, hence the atomic load.
    // Without a block the field keeps its default.
    if (m_pShared != NULL)
        s.bSmartPlayer = std::atomic_ref<int32_t>(m_pShared->smartPlayer.running).load() != 0;
    // What costs a look at the board or the model, only for the commands that need it.
    switch (CommandNeeds(nID)) {
    case kNeedsBoard:
        s.nDriverState = ::KvtGetDriverState();
        s.bSyncRec = ::KvtIsSyncRec() != 0;
        // Only the 44.1 kHz item depends on this adjustment. OnCaptureRate refuses that rate when
        // it reads 0.
        if (nID == ID_CAPRATE_44K)
            s.nAdjustment8 = ::KvtGetAdjustment(8);
        break;
    case kNeedsEffects:
        // With an empty timeline the model is not asked, and the effect fields stay at their
        // defaults.
        if (s.bClips) {
            s.bCanTransition = model.CanAddTransitionAtCursor();
            s.bCanFadeIn = model.CanAddFadeAtCursor(TRUE);
            s.bCanFadeOut = model.CanAddFadeAtCursor(FALSE);
            s.bUnrendered = model.HasUnrenderedEffects();
            s.bEffects = model.HasEffects();
        }
        break;
    case kNeedsRequests:
        if (m_pShared != NULL && AfxGetMainWnd() != NULL) {
            // The request table holds windows as 32-bit values. Windows keeps only 32 significant
            // bits in a window handle, so nothing is lost, and CloseEditWindows widens them again.
            const uint32_t owner = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(AfxGetMainWnd()->m_hWnd));
            s.bRequestTaken = !editrequests::Takers(m_pShared->requests, sharedstate::kEditRequests, owner, 0).empty();
        }
        break;
    default:
        break;
    }
}

// Each command is answered from a fresh snapshot. A submenu is enabled as a whole, a command of
// the table gets its enabled state and check mark, and one the table does not know is passed on,
// except for ID_TL_PLAY, which needs clips.
void CTesmarView::OnUpdateCommand(UINT nID, CCmdUI* pCmdUI)
{
    CommandState s;
    FillCommandState(nID, s);
    if (pCmdUI->m_pSubMenu != NULL) {
        // A submenu, asked for through its first command.
        pCmdUI->Enable(IsSubmenuEnabled(nID, s));
        return;
    }
    const CommandUpdate u = GetCommandUpdate(nID, s);
    if (!u.bKnown) {
        // Not one of the table's: the frame and the bars answer for it.
        if (nID == ID_TL_PLAY)
            pCmdUI->Enable(s.bClips);
        else
            pCmdUI->ContinueRouting();
        return;
    }
    // Both must agree: the table says the state allows the command, and kWired says there is a
    // handler that does the work.
    pCmdUI->Enable(u.bEnabled && IsWired(nID));
    // A negative nCheck means the command has no check mark, so the item's mark is not touched.
    if (u.nCheck >= 0)
        pCmdUI->SetCheck(u.nCheck);
}

// ---- the clip clipboard and the edit windows ---------------------------------------------------

void CTesmarView::OnOpenInCaptureProgram()
{
    m_wndTimeline.OpenInCaptureProgram();
}

void CTesmarView::OnSetInPoint()
{
    // Refused while the title editor is open or a search is going on. The out point, deleting,
    // cutting and trimming keep the same rule.
    if (!IsTitleEditorOpen() && m_wndTimeline.m_nSearch == 0)
        m_wndTimeline.SetInPoint();
}

void CTesmarView::OnSetOutPoint()
{
    if (!IsTitleEditorOpen() && m_wndTimeline.m_nSearch == 0)
        m_wndTimeline.SetOutPoint();
}

void CTesmarView::OnDeleteClip()
{
    if (!IsTitleEditorOpen() && m_wndTimeline.m_nSearch == 0)
        m_wndTimeline.DeleteSelectedClip();
}

// Cut: the clip goes to the clip clipboard as Copy puts it there, then off the timeline.
void CTesmarView::OnCutClip()
{
    if (IsTitleEditorOpen() || m_wndTimeline.m_nSearch != 0)
        return;
    // The copy reads the selected clip, so it has to come before the delete takes that clip away.
    OnEditCopy();
    m_wndTimeline.DeleteSelectedClip();
}

void CTesmarView::OnSeparateClip()
{
    CTimelinePnl& t = m_wndTimeline;
    // Stricter than the neighbouring commands: a running job also refuses it, and the cursor must
    // stand where a cut is possible.
    if (!IsTitleEditorOpen() && !t.m_Model.IsJobRunning() && t.m_nSearch == 0 && t.CanSeparateAtCursor())
        t.SeparateClip();
}

void CTesmarView::OnTrimClip()
{
    if (!IsTitleEditorOpen() && m_wndTimeline.m_nSearch == 0)
        m_wndTimeline.TrimClip();
}

// The level popup: on the level the pointer last stopped on.
void CTesmarView::OnLevelCommand(UINT nID)
{
    // Any command other than the two deletes ends in ZeroAllLevelPoints, so a new level command
    // needs its own branch before the last else.
    CTimelinePnl& t = m_wndTimeline;
    if (nID == ID_LEVEL_DELETE)
        t.DeleteLevelPoint();
    else if (nID == ID_LEVEL_DELETE_ALL)
        t.DeleteAllLevelPoints();
    else
        t.ZeroAllLevelPoints();
}

void CTesmarView::OnSearch(UINT nID)
{
    CTimelinePnl& t = m_wndTimeline;
    switch (nID) {
    case ID_SEARCH_SCENE_PREV: t.SearchScene(FALSE); break;
    case ID_SEARCH_SCENE_NEXT: t.SearchScene(TRUE); break;
    case ID_SEARCH_INDEX_PREV: t.SearchIndex(FALSE); break;
    case ID_SEARCH_INDEX_NEXT: t.SearchIndex(TRUE); break;
    default: break;
    }
}

void CTesmarView::OnEditCopy()
{
    CString path;
    LONG in = 0, out = 0;
    if (!m_wndTimeline.GetSelectedClip(&path, &in, &out))
        return;
    // A path that does not fit the shared field is not copied at all.
    if (!StoreClipboard(m_pShared, path, in, out))
        return;
    // The view's own copy changes only once the shared block has taken the clip, so a refused copy
    // leaves both holding what they held before.
    m_strClipPath = path;
    m_nClipIn = in;
    m_nClipOut = out;
}

void CTesmarView::OnEditPaste()
{
    if (m_wndTimeline.m_nSearch != 0 || IsTitleEditorOpen() || !IsClipboardFull(m_pShared))
        return;
    // Works on a local copy, because another program may rewrite the shared field meanwhile. The
    // last byte is forced to zero so that the string ends even if the field holds no terminator.
    char path[sharedstate::kPathBytes];
    std::memcpy(path, m_pShared->clipboardPath, sizeof path);
    path[sizeof path - 1] = 0;
    const LONG in = std::atomic_ref<int32_t>(m_pShared->clipboardIn).load();
    const LONG out = std::atomic_ref<int32_t>(m_pShared->clipboardOut).load();
    m_wndTimeline.InsertFileAt(path, in, out);
}

// Asks the edit windows that took a request from this main window to close. The selector is handed
// on to Takers: the close command passes 0, clearing the bin passes 2.
void CTesmarView::CloseEditWindows(int nSelector)
{
    CWnd* pMain = AfxGetMainWnd();
    if (m_pShared == NULL || pMain == NULL)
        return;
    const uint32_t owner = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pMain->m_hWnd));
    // WM_CLOSE is posted rather than sent, so a window that is busy or asks its own question
    // cannot hold up the editor.
    for (uint32_t w : editrequests::Takers(m_pShared->requests, sharedstate::kEditRequests, owner, nSelector))
        ::PostMessage(reinterpret_cast<HWND>(static_cast<uintptr_t>(w)), WM_CLOSE, 0, 0);
}

void CTesmarView::OnCloseEditWindows()
{
    CloseEditWindows(0);
}

void CTesmarView::OnNothing()
{
}

// ---- settings -------------------------------------------------------------------------------

void CTesmarView::OnToggleSetting(UINT nID)
{
    // The flips written as 1 - n rely on the value being 0 or 1; a 2 would become -1. Most cases
    // also write the new value to the profile, but the no-audio-track and track 3/4 settings are
    // not written here.
    CTimelinePnl& t = m_wndTimeline;
    switch (nID) {
    case ID_SET_RELEASE_OVERLAY:
        m_nReleaseOverlay = 1 - m_nReleaseOverlay;
        WriteConfig("ReleaseOverlay", m_nReleaseOverlay);
        break;
    case ID_PREVIEW_SQUARE:
        m_nSquarePixel = 1 - m_nSquarePixel;
        WriteConfig("SquarePixel", m_nSquarePixel);
        // The panels are laid out first, so the overlay is then placed over the preview as it now
        // stands.
        LayoutPanels();
        PositionOverlay(TRUE);
        break;
    case ID_SET_REPEAT:
        m_nRepeat = 1 - m_nRepeat;
        t.m_Model.SetLoopPlay(m_nRepeat);
        WriteConfig("Repeat", m_nRepeat);
        break;
    case ID_SET_TRANSIT34:
        t.m_bTransit34 = !t.m_bTransit34;
        // The key is part of the stored settings as it is spelled. Under another spelling the
        // values already saved would not be found.
        WriteConfig("TransitChnnel34", t.m_bTransit34 ? 1 : 0);
        break;
    case ID_SET_SYNC_CAMCODER:
        m_nSyncCamcoder = 1 - m_nSyncCamcoder;
        WriteConfig("SyncCamcoder", m_nSyncCamcoder);
        break;
    case ID_SET_NO_AUDIO_TRACK:
        m_nNoAudioTrack = 1 - m_nNoAudioTrack;
        break;
    case ID_SET_TRACK34:
        m_nTrack34 = 1 - m_nTrack34;
        break;
    case ID_SET_SEPARATE_CAPTURE:
        m_nSeparateCapture = 1 - m_nSeparateCapture;
        // The capture code reads a static of its own, which must be kept in step with the view's
        // setting.
        CAVIThread::s_bReferenceCapture = m_nSeparateCapture;
        WriteConfig("SeparateCapture", m_nSeparateCapture);
        break;
    case ID_SET_16BY9:
        Set16by9Mode(!m_b16by9);
        // Writes the mode as it stands after the call, not the one that was asked for.
        WriteConfig("16by9EditMode", m_b16by9 ? 1 : 0);
        break;
    case ID_SET_RIPPLE:
        t.m_bRippleEdit = !t.m_bRippleEdit;
        WriteConfig("RippleEdit", t.m_bRippleEdit ? 1 : 0);
        ::InvalidateRect(t.m_hWnd, NULL, FALSE);
        break;
    case ID_VIEW_FIXED_MAINAV:
        t.m_Geometry.fixedMainAV = !t.m_Geometry.fixedMainAV;
        WriteConfig("FixedMainAV", t.m_Geometry.fixedMainAV ? 1 : 0);
        ::InvalidateRect(t.m_hWnd, NULL, FALSE);
        break;
    default:
        break;
    }
}

void CTesmarView::OnAudioMix(UINT nID)
{
    const int mix = MixOfCommand(nID);
    // An unknown command leaves before anything is stopped, so playback is not disturbed for
    // nothing.
    if (mix < 0)
        return;
    // Playback is stopped and the board returned to the view's input channel before the new mix is
    // set.
    m_wndTimeline.StopAndWait(TRUE);
    m_wndTimeline.Stop(TRUE);
    ::KvtSetInputChannel(m_nInputChannel);
    m_nAudioMix = mix;
    WriteConfig("AudioMix", mix);
    ::KvtSetAudioMix(mix);
}

// Puts the rate into the view and onto the board together. With bWrite FALSE the stored setting
// stays as it was, which OnBoardProperties uses when it has to fall back from 44100 to 48000.
void CTesmarView::SetCaptureRate(int nRate, int nBits, BOOL bWrite)
{
    m_nSamplingRate = nRate;
    m_nSamplingBits = nBits;
    ::KvtSetSamplingRate(nRate);
    ::KvtSetSamplingBits(nBits);
    if (bWrite) {
        WriteConfig("SamplingRate", nRate);
        WriteConfig("SamplingBits", nBits);
    }
}

void CTesmarView::OnCaptureRate(UINT nID)
{
    int rate = 0, bits = 0;
    if (!CaptureRateOfCommand(nID, &rate, &bits))
        return;
    // The item is greyed then; a key or a message must not get round it.
    if (rate == 44100 && ::KvtGetAdjustment(8) == 0)
        return;
    // Stopped before the change, so the board does not switch rate in the middle of playback.
    m_wndTimeline.Stop(TRUE);
    SetCaptureRate(rate, bits, TRUE);
}

void CTesmarView::OnPlayRate(UINT nID)
{
    const int code = PlayRateOfCommand(nID);
    if (code < 0)
        return;
    m_wndTimeline.StopAndWait(TRUE);
    CAVIThread::SetAudioRateCode(code);
    // The cast is unchecked and relies on the main window being a CMainFrame. With no main window
    // the display is skipped, but the rate is still stored.
    if (CMainFrame* pFrame = static_cast<CMainFrame*>(AfxGetMainWnd()))
        pFrame->ShowAudioFormat(code);
    WriteConfig("PlaySampleRate", code);
}

// With clips, seeking to the current position shows that frame again. With an empty timeline there
// is no frame to show, so the board goes back to its input.
void CTesmarView::ShowCurrentOrInput()
{
    CMltAvi& model = m_wndTimeline.m_Model;
    if (model.GetClipCount() > 0)
        m_wndTimeline.Reseek(model.GetPosition());
    else
        ::KvtSetInputChannel(m_nInputChannel);
}

void CTesmarView::OnPauseField(UINT nID)
{
    const int mode = PauseFieldOfCommand(nID);
    CMltAvi& model = m_wndTimeline.m_Model;
    if (mode < 0 || model.GetClipCount() == 0 || model.IsJobRunning())
        return;
    ::KvtSetAdjustment(7, static_cast<DWORD>(mode));
    // Has to follow the adjustment above, so that the playback code reads the new mode. The
    // current frame is then shown again with it.
    CAVIThread::ReadStillFieldMode();
    ShowCurrentOrInput();
}

void CTesmarView::OnSmallBin()
{
    m_wndBin.SetSmallDisplay(!m_wndBin.IsSmallDisplay());
    m_wndBin.Relayout(FALSE);
}

void CTesmarView::OnAddToBin()
{
    m_wndBin.AddClipsToBin();
}

void CTesmarView::OnClearBin()
{
    // Any answer but Yes leaves the bin alone.
    if (AfxMessageBox(IDS_CLEAR_BIN_ASK, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    m_wndBin.ClearBin();
    // Edit windows opened on clips would otherwise stay up after the bin they belong to is
    // emptied.
    CloseEditWindows(2);
    m_wndBin.Relayout(FALSE);
    ::InvalidateRect(m_hWnd, NULL, FALSE);
    // The bin is saved with the project.
    SetModified(TRUE);
}

void CTesmarView::OnSmallTimeline()
{
    CTimelinePnl& t = m_wndTimeline;
    // Playback is waited out before the panel changes size. The strip layout then comes before the
    // scroll bar is placed, since the bar's top is taken from the new stripBottom.
    t.StopAndWait(TRUE);
    t.SetSmallDisplay(!t.m_bSmall);
    t.ApplyStripLayout();
    t.Relayout();
    // The track scroll bar at the right edge, from the rows' top down to the view's bottom.
    if (t.m_wndTrackScroll.m_hWnd != NULL && t.m_hWnd != NULL) {
        CRect view, bar;
        GetClientRect(&view);
        // This gives screen coordinates, but only the width is taken from them, so no conversion
        // is needed.
        t.m_wndTrackScroll.GetWindowRect(&bar);
        const int width = bar.Width();
        CRect panel;
        t.GetClientRect(&panel);
        const int top = t.m_Geometry.stripBottom + 4;
        // The view's bottom is turned into a height within the panel below the split. With a view
        // of 900, a split at 483 and a stripBottom of 60, bottom is 414 and top is 64, giving a
        // bar 350 high. In a very short view the max below keeps the height from going negative.
        const int bottom = view.bottom - m_nSplitY - 3;
        t.m_wndTrackScroll.MoveWindow(panel.right - width, top, width, std::max(0, bottom - top));
        t.m_nScrollWidth = width;
    }
    ::InvalidateRect(t.m_hWnd, NULL, FALSE);
}

// The order matters: stop playback, flip the setting, close the overlay, lay out again, open the
// overlay, and only then show a frame.
void CTesmarView::OnShowFilmStrip()
{
    CTimelinePnl& t = m_wndTimeline;
    t.StopAndWait(TRUE);
    m_bShowFilmStrip = !m_bShowFilmStrip;
    WriteConfig("ShowFilmStrip", m_bShowFilmStrip ? 1 : 0);
    // The panel keeps its own copy of the setting, which must change before the layout calls
    // below.
    t.m_bShowFilmStrip = m_bShowFilmStrip;
    // The overlay's surface kind follows the strip: it is made anew.
    if (m_bOverlayOpen) {
        CloseOverlay(TRUE);
        if (m_wndPreview.m_hWnd != NULL) {
            // Paints over what the closed overlay left in the preview until the new one is up.
            CClientDC dc(&m_wndPreview);
            CRect rc;
            m_wndPreview.GetClientRect(&rc);
            dc.FillSolidRect(&rc, ::GetSysColor(COLOR_BTNFACE));
        }
    }
    t.SetSmallDisplay(t.m_bSmall);
    t.ApplyStripLayout();
    t.Relayout();
    CRect pr;
    m_wndPreview.GetClientRect(&pr);
    // Tried even if no overlay was open before. When opening fails, CloseOverlay clears up what
    // was begun and m_bOverlayOpen stays FALSE.
    m_bOverlayOpen = OpenOverlay(pr, m_wndPreview.m_KeyColour);
    if (m_bOverlayOpen)
        ::InvalidateRect(m_hWnd, NULL, FALSE);
    else
        CloseOverlay(FALSE);
    CMltAvi& model = t.m_Model;
    // A board still in playback is ended first, so the seek below starts afresh on the new
    // overlay.
    if (model.GetPlaybackState() != 0)
        model.EndPlayback(TRUE, static_cast<DWORD>(m_nInputChannel));
    if (model.GetClipCount() > 0)
        t.Reseek(model.GetPosition());
    if (m_bShowFilmStrip)
        t.UpdateThumbnails(0, -1);
}

// Goes back to the split that ResetSplitPoint put aside. The saved point is not changed, so using
// it again lands in the same place.
void CTesmarView::OnRestorePreview()
{
    m_nSplitX = m_nRestoreSplitX;
    m_nSplitY = m_nRestoreSplitY;
    ::InvalidateRect(m_hWnd, NULL, FALSE);
    LayoutPanels();
    PositionOverlay(TRUE);
}

// Sizes the preview so that one picture fits it exactly, plus 3 pixels each way. A wide 576-line
// source gives 1024 by 576 and a split at 1027, 579; a 480-line one with square pixels gives 640
// by 480 and a split at 643, 483. A wide source takes precedence over the square pixel setting.
void CTesmarView::ResetSplitPoint()
{
    const BOOL bPal = m_nLines == 576;
    int w = 720;
    const int h = bPal ? 576 : 480;
    if (m_bWideSource)
        w = bPal ? 1024 : 854;
    else if (m_nSquarePixel != 0)
        w = bPal ? 768 : 640;
    // Already at full size. Going on would save this same point as the one to restore and lose the
    // user's earlier split.
    if (m_nSplitX == w + 3 && m_nSplitY == h + 3)
        return;
    m_nRestoreSplitX = m_nSplitX;
    m_nRestoreSplitY = m_nSplitY;
    m_nSplitX = w + 3;
    m_nSplitY = h + 3;
    ::InvalidateRect(m_hWnd, NULL, FALSE);
    LayoutPanels();
    PositionOverlay(TRUE);
}

void CTesmarView::OnFullPreview() { ResetSplitPoint(); }

void CTesmarView::OnTitleCommand(UINT nID)
{
    CTitleEditSession& titles = m_wndTimeline.m_TitleEdit;
    switch (nID) {
    case ID_EFFECT_TITLE: titles.AddOrEditTitle(); break;
    case ID_TITLE_EDIT: titles.EditTitle(); break;
    case ID_TITLE_MOTION: titles.EditTitleMotion(); break;
    case ID_TITLE_RENDER: titles.RenderTitle(); break;
    case ID_TITLE_COPY: titles.CopyTitle(); break;
    case ID_EDIT_PASTE_TITLE: titles.PasteTitle(); break;
    case ID_TITLE_DELETE: titles.DeleteTitle(); break;
    case ID_TITLE_SAVE: titles.SaveTitleData(); break;
    case ID_TITLE_LOAD: titles.LoadTitleData(); break;
    default: break;
    }
}

void CTesmarView::OnTransitionCommand(UINT nID)
{
    CTransitionCommands& c = m_wndTimeline.m_Transitions;
    const BOOL bPal = m_nLines == 576;
    // The fixed fades: half a second, then one to five seconds.
    static const UINT kFadeIn[] = {ID_FADEIN_HALF, ID_FADEIN_1, ID_FADEIN_2, ID_FADEIN_3, ID_FADEIN_4, ID_FADEIN_5};
    static const UINT kFadeOut[] = {ID_FADEOUT_HALF, ID_FADEOUT_1, ID_FADEOUT_2, ID_FADEOUT_3, ID_FADEOUT_4, ID_FADEOUT_5};
    // The index into both tables is also the index given to FixedFadeLength, so their order must
    // not change: 0 is the half second, 3 is three seconds.
    for (int i = 0; i < 6; ++i) {
        if (nID == kFadeIn[i])
            return c.AddFadeIn(CTransitionCommands::FixedFadeLength(i, bPal));
        if (nID == kFadeOut[i])
            return c.AddFadeOut(CTransitionCommands::FixedFadeLength(i, bPal));
    }
    switch (nID) {
    case ID_FADEIN_DEFAULT: c.AddFadeIn(m_nEditDefaults[defFadeInLength]); break;
    case ID_FADEOUT_DEFAULT: c.AddFadeOut(m_nEditDefaults[defFadeOutLength]); break;
    // The -1 takes the place of a length where the cursor decides how long the fade is.
    case ID_FADEIN_TO_CURSOR: c.AddFadeIn(-1); break;
    case ID_FADEOUT_FROM_CURSOR: c.AddFadeOut(-1); break;
    case ID_TRANS_ALL: c.SetAllTransitions(m_nEditDefaults[defTransitionLength], &m_DefTransition); break;
    case ID_EDIT_PASTE_TRANSITION: c.PasteTransition(); break;
    case ID_TRANSITION_SETTINGS: c.EditTransition(); break;
    case ID_TRANSITION_RENDER: c.RenderTransition(); break;
    case ID_TRANSITION_COPY: c.CopyTransition(); break;
    case ID_TRANSITION_DELETE: c.DeleteTransition(); break;
    default: break;
    }
}

// This pair is kept apart from the restore pair, so storing a split does not disturb what
// OnRestorePreview goes back to.
void CTesmarView::OnSplitStore()
{
    m_nPrivateSplitX = m_nSplitX;
    m_nPrivateSplitY = m_nSplitY;
    WriteConfig("PrivateSplitPointX", m_nPrivateSplitX);
    WriteConfig("PrivateSplitPointY", m_nPrivateSplitY);
}

void CTesmarView::OnSplitRecall()
{
    m_nSplitX = m_nPrivateSplitX;
    m_nSplitY = m_nPrivateSplitY;
    ::InvalidateRect(m_hWnd, NULL, FALSE);
    LayoutPanels();
    PositionOverlay(TRUE);
}

void CTesmarView::OnBoardProperties()
{
    CommandState s;
    FillCommandState(ID_SETTINGS_PROPERTIES, s);
    // Asks the same table that greys the menu item, so the command is refused under the same
    // conditions however it arrives.
    if (!GetCommandUpdate(ID_SETTINGS_PROPERTIES, s).bEnabled)
        return;
    CTimelinePnl& t = m_wndTimeline;
    t.Stop(TRUE);
    // Set for as long as the modal sheet is up, since messages still reach the view during that
    // time.
    m_bModalSettings = TRUE;
    CWnd* pMain = AfxGetMainWnd();
    RunBoardSheet(pMain != NULL ? pMain->m_hWnd : NULL);
    m_bModalSettings = FALSE;
    ::KvtSetInputChannel(m_nInputChannel);
    // The sheet may have changed the board's adjustments, so the editor's copies are read again
    // from here on. The timeline is repainted only if the drop-frame setting really changed.
    const BOOL bDropFrame = ::KvtGetAdjustment(4) != 0;
    if (bDropFrame != g_VideoStandard.bDropFrame) {
        g_VideoStandard.bDropFrame = bDropFrame;
        ::InvalidateRect(t.m_hWnd, NULL, FALSE);
    }
    g_VideoStandard.bDeckController = ::KvtGetAdjustment(10) != 0;
    m_Deck.bController = g_VideoStandard.bDeckController;
    // The 44.1 kHz rate may no longer be available after the sheet. The fallback to 48000 applies
    // now but is not written, so the stored choice survives.
    if (::KvtGetAdjustment(8) == 0 && m_nSamplingRate == 44100)
        SetCaptureRate(48000, m_nSamplingBits, FALSE);
    CAVIThread::ReadStillFieldMode();
}

// ---- the deck keys ----------------------------------------------------------------------------

int CTesmarView::GetDeckState() const
{
    // Without the status block the state reads as 0.
    return m_pDvmill != NULL ? m_pDvmill[590] : 0;
}

// Sends a deck command until the driver takes it or the time limit passes. The command is tried at
// least once. Messages are pumped between tries, so callers must expect other handlers to run
// before this returns.
BOOL CTesmarView::DeckControlRetry(DWORD nCode)
{
    ViewDeck deck(this);
    const DWORD start = ::timeGetTime();
    while (!::KvtDeckControl(nCode)) {
        // The unsigned difference stays right when the millisecond counter wraps: from 0xFFFFFFF0
        // to 0x10 it gives 32.
        if (::timeGetTime() - start >= DeckKeys::kWaitLimit)
            return FALSE;
        deck.Idle();
    }
    return TRUE;
}

BOOL CTesmarView::IsDeckJogActive() const
{
    // Jog counts only while the board is not playing the timeline and the DV device can be used,
    // whatever bJog says.
    return m_wndTimeline.m_Model.GetPlaybackState() == 0 && IsDvDeviceUsable() && m_Deck.bJog;
}

void CTesmarView::DeckKey(int nDirection)
{
    m_Deck.bKeyFlag = TRUE;
    // A key that arrives while another is being worked on is dropped, not queued.
    if (!s_bDeckKeyBusy) {
        s_bDeckKeyBusy = TRUE;
        // During timeline playback the key steps the timeline instead of the deck, and does
        // nothing if the board has been handed over.
        if (m_wndTimeline.m_Model.GetPlaybackState() != 0) {
            if (!m_bReleased)
                m_wndTimeline.OnTransportAction(nDirection != 0 ? 1 : 0, 0, FALSE);
        } else {
            DeckStep(nDirection);
        }
        s_bDeckKeyBusy = FALSE;
    }
    m_Deck.bKeyFlag = FALSE;
}

void CTesmarView::DeckStep(int nDirection)
{
    ViewDeck deck(this);
    // The controller setting can change in the board's sheet, so it is copied again before the
    // deck logic runs. The other deck calls here do the same.
    m_Deck.bController = g_VideoStandard.bDeckController;
    m_Deck.Step(deck, nDirection);
}

void CTesmarView::SendDeckStep(int nDirection, int nType)
{
    ViewDeck deck(this);
    m_Deck.bController = g_VideoStandard.bDeckController;
    m_Deck.SendStep(deck, nDirection, nType);
}

void CTesmarView::ToggleDeckJog()
{
    ViewDeck deck(this);
    m_Deck.bController = g_VideoStandard.bDeckController;
    m_Deck.ToggleJog(deck);
}

void CTesmarView::DeckHalt()
{
    // Cleared on both paths, so a pause still waiting cannot take effect after the halt.
    m_Deck.bPauseRequested = FALSE;
    CMltAvi& model = m_wndTimeline.m_Model;
    // While the timeline is shuttling, halt stops the shuttle and the deck gets no command.
    if (model.IsShuttling()) {
        model.ShuttleStep(0);
        return;
    }
    ViewDeck deck(this);
    m_Deck.bController = g_VideoStandard.bDeckController;
    m_Deck.Halt(deck, IsDeckJogActive());
}

// Tells the driver of the deck in any case. With input 16 and deck 17 the view's input becomes 17,
// while an input of 3 stays 3.
void CTesmarView::SetConnectedDV(DWORD nDeck)
{
    ::KvtSetConnectedDV(nDeck);
    // The view's input follows the deck only from one DV channel to another.
    if (m_nInputChannel >= 16 && m_nInputChannel <= 18 && nDeck >= 16 && nDeck <= 18)
        m_nInputChannel = static_cast<int>(nDeck);
}

void CTesmarView::OnDeckKey(UINT nID)
{
    // Any command but forward counts as backward.
    DeckKey(nID == ID_DECK_FORWARD ? 1 : 0);
}

void CTesmarView::OnDeckHalt()
{
    DeckHalt();
}

void CTesmarView::OnDeckPlayPause()
{
    // The command is chosen once from the deck's state at this moment. The retries repeat that
    // same command even if the state changes meanwhile.
    DeckControlRetry(DeckKeys::PlayPauseCommand(GetDeckState(), g_VideoStandard.bDeckController));
}

void CTesmarView::OnDeckRepeatTimer()
{
    // The port that started the timer is long gone, so each tick makes its own. The state that
    // carries on from tick to tick is in m_Deck.
    ViewDeck deck(this);
    m_Deck.bController = g_VideoStandard.bDeckController;
    m_Deck.OnRepeatTimer(deck);
}
