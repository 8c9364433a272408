// The Settings menu: check-mark toggles kept in the profile, the capture sampling format, the
// capture time limit, the board's configuration sheet, the pause field mode, and the update
// rules of the input buttons.
#include "KolvapView.h"

#include "BoardSheet.h"
#include "KolvapDoc.h"
#include "LimitCaptureTimeDlg.h"
#include "MainFrm.h"
#include "resource.h"

#include <DvAudio.h>
#include <kvtx32.h>

// Serves menu commands in pairs: a handler that changes a setting and an update handler that
// checks or greys its item. The settings live in view members or CAVIThread statics, and the
// toggles, sampling format and capture limit are also written to the profile section "Config".
// Choosing a sampling format or opening the board sheet first goes through StopForSettings, and
// the new format reaches the audio side through ApplyAudioFormat. IsCapturing and
// BoardSettingsAllowed are the shared gates for what may change at the moment.
BOOL CKolvapView::IsCapturing() const
{
    return m_bJob && m_bCaptureJob && m_pEngine->IsJobRunning();
}

BOOL CKolvapView::BoardSettingsAllowed() const
{
    const DWORD state = ::KvtGetDriverState();
    return !m_pEngine->GetRecordToTape() && state != 1 && state != 2 && state != 3;
}

BOOL CKolvapView::IsLiveOnOutput() const
{
    // Once the board is released the playback state is not consulted and m_bShowingFile alone
    // decides; otherwise state 0 counts as live.
    return m_bReleased ? !m_bShowingFile : m_pEngine->GetPlaybackState() == 0;
}

void CKolvapView::OnNoAudioTrack()
{
    CAVIThread::s_bVideoOnly = !CAVIThread::s_bVideoOnly;
}

void CKolvapView::OnUpdateNoAudioTrack(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(CAVIThread::s_bVideoOnly ? 1 : 0);
    pCmdUI->Enable(!IsCapturing());
}

// Single table for the toggle and its update handler, so both use the same member. An unknown
// command returns NULL and leaves *ppKey untouched, so callers must test the pointer before using
// the key.
int* CKolvapView::SettingOf(UINT nID, const char** ppKey)
{
    switch (nID) {
    case ID_REPEAT_PLAYBACK: *ppKey = "Repeat"; return &m_nRepeat;
    case ID_SYNC_CAMCODER: *ppKey = "SyncCamcoder"; return &m_nSyncCamcoder;
    case ID_NEW_FILE_NAMES: *ppKey = "CreateNewFileName"; return &m_nCreateNewFileName;
    case ID_SQUARE_PIXEL: *ppKey = "SquarePixel"; return &m_nSquarePixel;
    case ID_CONFIRM_OVERWRITE: *ppKey = "ChkOverwrite"; return &m_nChkOverwrite;
    case ID_REFERENCE_CAPTURE: *ppKey = "SeparateCapture"; return &m_nSeparateCapture;
    default: return NULL;
    }
}

void CKolvapView::OnSettingToggle(UINT nID)
{
    const char* key = NULL;
    // The pointer leads into the view itself, so the flip below changes the member directly. Any
    // non-zero value becomes 0, and 0 becomes 1.
    int* value = SettingOf(nID, &key);
    if (value == NULL)
        return;
    *value = *value != 0 ? 0 : 1;
    AfxGetApp()->WriteProfileInt("Config", key, *value);
    switch (nID) {
    case ID_REPEAT_PLAYBACK:
        m_pEngine->SetLoopPlay(m_nRepeat);
        break;
    case ID_REFERENCE_CAPTURE:
        CAVIThread::s_bReferenceCapture = m_nSeparateCapture;
        break;
    case ID_NEW_FILE_NAMES:
        OnDriverTick(TRUE);
        break;
    case ID_SQUARE_PIXEL:
        PositionOverlay(TRUE);
        ::InvalidateRect(m_hWnd, NULL, FALSE);
        break;
    default:
        break;
    }
}

void CKolvapView::OnUpdateSettingToggle(CCmdUI* pCmdUI)
{
    const char* key = NULL;
    const int* value = SettingOf(pCmdUI->m_nID, &key);
    pCmdUI->SetCheck(value != NULL && *value != 0 ? 1 : 0);
    // Only the reference capture item is greyed while capturing; the other toggles stay available.
    pCmdUI->Enable(pCmdUI->m_nID != ID_REFERENCE_CAPTURE || !IsCapturing());
}

void CKolvapView::OnLimitCaptureTime()
{
    CLimitCaptureTimeDlg dlg(this);
    dlg.m_bEnable = m_nEnableCapEndFrame != 0;
    dlg.m_nFrames = m_nCaptureEndFrame;
    // The dialog edits its own copies, so cancelling leaves members, profile and engine as they
    // were.
    if (dlg.DoModal() != IDOK)
        return;
    m_nEnableCapEndFrame = dlg.m_bEnable ? 1 : 0;
    m_nCaptureEndFrame = dlg.m_nFrames;
    AfxGetApp()->WriteProfileInt("Config", "EnableCapEndFrame", m_nEnableCapEndFrame);
    AfxGetApp()->WriteProfileInt("Config", "CaptureEndFrame", m_nCaptureEndFrame);
    // An unticked limit is passed as -1, while the frame count stays stored and is offered again
    // the next time the dialog opens.
    m_Engine.SetCaptureLimit(m_nEnableCapEndFrame ? m_nCaptureEndFrame : -1);
}

void CKolvapView::OnUpdateLimitCaptureTime(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_nEnableCapEndFrame != 0 ? 1 : 0);
}

void CKolvapView::StopForSettings()
{
    StopAndWait();
    m_pEngine->EndPlayback(TRUE, m_nInputChannel);
    m_bShowingFile = FALSE;
}

void CKolvapView::SetCaptureFormat(int nRate, int nBits)
{
    m_nSamplingRate = nRate;
    m_nSamplingBits = nBits;
    ApplyAudioFormat();
    AfxGetApp()->WriteProfileInt("Config", "SamplingRate", m_nSamplingRate);
    AfxGetApp()->WriteProfileInt("Config", "SamplingBits", m_nSamplingBits);
}

void CKolvapView::OnSampling(UINT nID)
{
    // Tested before StopForSettings, so a refused 44.1 kHz command does not interrupt playback.
    if (nID == ID_SAMPLING_44 && ::KvtGetAdjustment(8) == 0)
        return;
    StopForSettings();
    switch (nID) {
    case ID_SAMPLING_48: SetCaptureFormat(48000, 16); break;
    case ID_SAMPLING_44: SetCaptureFormat(44100, 16); break;
    default: SetCaptureFormat(32000, 12); break;
    }
}

void CKolvapView::OnUpdateSampling(CCmdUI* pCmdUI)
{
    const struct {
        UINT id;
        int rate, bits;
    } items[] = {{ID_SAMPLING_48, 48000, 16}, {ID_SAMPLING_44, 44100, 16}, {ID_SAMPLING_32, 32000, 12}};
    for (const auto& item : items)
        if (item.id == pCmdUI->m_nID)
            pCmdUI->SetCheck(m_nSamplingRate == item.rate && m_nSamplingBits == item.bits ? 1 : 0);
    BOOL enable = !IsCapturing();
    if (pCmdUI->m_nID == ID_SAMPLING_44 && ::KvtGetAdjustment(8) == 0)
        enable = FALSE;
    pCmdUI->Enable(enable);
}

void CKolvapView::FollowDigitalInput()
{
    if (m_bReleased || m_bSheetOpen || m_pEngine->GetPlaybackState() != 0 || (m_nInputChannel != 0 && m_nInputChannel != 1))
        return;
    const int rate = static_cast<int>(::KvtGetDairSamplingRate());
    if (rate == 0 || ::KvtGetDACaptureMode() != 0 || (rate == 44100 && ::KvtGetAdjustment(8) == 0))
        return;
    // Comparing first keeps an unchanged input from reapplying the format and rewriting the
    // profile. A 32000 input replaces the menu's 32000/12 with 32000/16, and then none of the
    // three sampling items is checked.
    if (rate != m_nSamplingRate || m_nSamplingBits != 16)
        SetCaptureFormat(rate, 16);
}

void CKolvapView::OnBoardProperties()
{
    if (!BoardSettingsAllowed())
        return;
    StopForSettings();
    // Must be set before the sheet runs: FollowDigitalInput returns early on this flag, so the
    // format does not change underneath the open sheet.
    m_bSheetOpen = TRUE;
    CWnd* pMain = AfxGetMainWnd();
    RunBoardSheet(pMain != NULL ? pMain->m_hWnd : NULL);
    m_bSheetOpen = FALSE;
    ::KvtSetInputChannel(m_nInputChannel);
    // The sheet may have changed the board's adjustments, so the copies held here are read again.
    m_bDropFrame = ::KvtGetAdjustment(4) != 0;
    m_bDeckCommands = ::KvtGetAdjustment(10) != 0;
    // Has to precede ApplyAudioFormat: with adjustment 8 at zero, a held 44100 becomes 48000
    // before it is applied.
    if (::KvtGetAdjustment(8) == 0 && m_nSamplingRate == 44100)
        m_nSamplingRate = 48000;
    ApplyAudioFormat();
    CDvAudio::ReadStillFieldMode();
    OnDriverTick(TRUE);
}

void CKolvapView::OnUpdateBoardSettings(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(BoardSettingsAllowed());
}

void CKolvapView::OnUpdateInput(CCmdUI* pCmdUI)
{
    int channel = 0;
    switch (pCmdUI->m_nID) {
    case ID_INPUT_1: channel = 0; break;
    case ID_INPUT_2: channel = 1; break;
    case ID_INPUT_DV1: channel = 16; break;
    default: channel = 17; break;
    }
    pCmdUI->Enable(BoardSettingsAllowed());
    // While a file is on the output no input button is checked, even the one for the current
    // channel.
    pCmdUI->SetCheck(channel == m_nInputChannel && IsLiveOnOutput() ? 1 : 0);
}

void CKolvapView::OnPauseField(UINT nID)
{
    // The pause field commands need consecutive IDs, because the mode is the offset from
    // ID_PAUSE_FIELD_BOTH; the still dialog's owner sends base plus mode, and the subtraction
    // recovers it.
    if (!m_pEngine->IsOpen() || m_pEngine->GetRecordToTape())
        return;
    ::KvtSetAdjustment(7, nID - ID_PAUSE_FIELD_BOTH);
    CDvAudio::ReadStillFieldMode();
    // Goes to the frame already current, after the mode has been reread, so that it is fetched
    // under the new mode.
    if (m_pEngine->GetPlaybackState() != 0)
        m_pEngine->GoToFrame(m_pEngine->GetPosition());
}

DWORD CKolvapView::GetConnectedDV() const
{
    return ::KvtGetConnectedDV();
}

void CKolvapView::SetConnectedDV(DWORD nType)
{
    ::KvtSetConnectedDV(nType);
    // Moves the channel only between DV inputs: channel 16 with type 17 becomes 17, while channel
    // 0 or a type outside 16 to 18 leaves it alone.
    if (m_nInputChannel >= 16 && m_nInputChannel <= 18 && nType >= 16 && nType <= 18)
        m_nInputChannel = static_cast<int>(nType);
}
