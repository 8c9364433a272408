// The editor's imports into the clip bin (dropped files, the Main AV track, the smart playback
// data) and the bin's clips arranged onto the Main AV track.
#include "TesmarView.h"

#include "CaptureSetupDlg.h"
#include "MainFrm.h"
#include "OverlayHold.h"
#include "SmartPlaybackData.h"
#include "resource.h"

#include <kvtx32.h>

#include <atomic>

namespace {

// Esc held during a long addition: the user is asked whether to stop.
BOOL UserStopsAdding()
{
    return (::GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0 &&
           AfxMessageBox("Stop adding clips?", MB_YESNO | MB_ICONQUESTION) == IDYES;
}

}  // namespace

void CTesmarView::QueueFile(LPCTSTR lpszPath) { m_DroppedFiles.Add(lpszPath); }

void CTesmarView::ClearFileQueue() { m_DroppedFiles.RemoveAll(); }

void CTesmarView::AddQueuedFiles()
{
    // The queue is taken whole first: an addition may let another drop in.
    CStringArray files;
    files.Copy(m_DroppedFiles);
    ClearFileQueue();
    for (INT_PTR i = 0; i < files.GetSize(); ++i) {
        m_wndBin.AddClip(files[i], -1, -1, FALSE);
        if (UserStopsAdding())
            break;
    }
    ShowCurrentOrInput();
}

void CTesmarView::AddMainAvClipsToBin()
{
    CMltAvi& model = m_wndTimeline.m_Model;
    m_wndTimeline.StopAndWait(TRUE);
    for (int i = 0; i < model.GetClipCount(); ++i) {
        CString path;
        LONG in = 0, out = 0;
        if (!model.GetClipInfo(i, &path, &in, &out, NULL))
            break;
        m_wndBin.AddClip(path, in, out, FALSE);
        if (UserStopsAdding())
            break;
    }
    ShowCurrentOrInput();
}

void CTesmarView::AddSmartPlaybackData()
{
    if (m_pShared == NULL || std::atomic_ref<int32_t>(m_pShared->smartPlayer.running).load() == 0)
        return;
    ::SetCallbackWindowHandle(NULL);
    std::vector<SmartPlaybackClip> clips;
    if (ReadSmartPlaybackFile(GetSmartPlaybackFileName(), clips)) {
        for (const SmartPlaybackClip& clip : clips)
            m_wndBin.AddClip(clip.strPath, clip.nIn, clip.nOut, FALSE);
        ShowCurrentOrInput();
    }
    if (CWnd* pMain = AfxGetMainWnd())
        ::SetCallbackWindowHandle(pMain->m_hWnd);
}

void CTesmarView::ArrangeBinClips(BOOL bContextItem, BOOL bAfter)
{
    CTimelinePnl& t = m_wndTimeline;
    if (t.m_nSearch != 0)
        return;
    t.StopAndWait(TRUE);
    if (!PushUndo())
        return;
    int start = t.GetCursorClipIndex();
    if (start < 0)
        start = 0;
    else if (bAfter)
        ++start;
    int index = start;
    // Index -1 is the item the bin's popup was opened on.
    const int first = bContextItem ? -1 : 0, last = bContextItem ? -1 : m_wndBin.GetItemCount() - 1;
    for (int i = first; i <= last; ++i) {
        CString path;
        LONG in = 0, out = 0;
        const int kind = m_wndBin.GetItemInfo(i, &path, &in, &out);
        if (kind != 0 && kind != 2 && kind != 3)
            continue;
        if (t.PutMainClip(index, path, in, out)) {
            SetModified(TRUE);
            ++index;
        }
    }
    if (index == start) {
        DiscardLastUndo();
        return;
    }
    t.ShowClip(start);
    ShowCursorFrame();
}

void CTesmarView::OnImportCommand(UINT nID)
{
    switch (nID) {
    case ID_FILE_BATCH_CAPTURE: OnBatchCapture(); break;
    case ID_EDIT_SMART_TO_BIN: AddSmartPlaybackData(); break;
    case ID_EDIT_MAINAV_TO_BIN: AddMainAvClipsToBin(); break;
    case ID_EDIT_ARRANGE: ArrangeBinClips(FALSE, FALSE); break;
    case ID_EDIT_ARRANGE_REVERSE: ArrangeBinClips(FALSE, TRUE); break;
    case ID_BIN_ARRANGE: ArrangeBinClips(TRUE, FALSE); break;
    case ID_BIN_ARRANGE_REVERSE: ArrangeBinClips(TRUE, TRUE); break;
    default: break;
    }
}

void CTesmarView::OnBatchCapture()
{
    CMltAvi& model = m_wndTimeline.m_Model;
    if (m_wndTimeline.m_nSearch != 0)
        return;
    m_wndTimeline.StopAndWait(TRUE);
    if (model.GetPlaybackState() != 0)
        model.EndPlayback(TRUE, static_cast<DWORD>(m_nInputChannel));
    ::KvtSetInputChannel(static_cast<DWORD>(m_nInputChannel));
    {
        CCaptureSetupDlg dlg(this, CaptureRunSettings{m_nSyncCamcoder, m_nNoAudioTrack, m_nSeparateCapture, m_nTrack34});
        dlg.m_DeckStep = [this](int nDirection, int nSpeed) { SendDeckStep(nDirection, nSpeed); };
        dlg.m_DeckPlayPause = [this] { SendMessage(WM_COMMAND, ID_DECK_PLAY_PAUSE); };
        dlg.m_SetInputChannel = [this](int nChannel) { m_nInputChannel = nChannel; };
        dlg.m_GetShuttleMode = [this] { return m_Deck.bJog ? 0 : 1; };
        dlg.m_SetShuttleMode = [this](int nShuttle) { m_Deck.bJog = nShuttle == 0; };
        // The deck keys leave the deck to the dialog while it is open.
        struct OpenFlag {
            BOOL& b;
            explicit OpenFlag(BOOL& flag) : b(flag) { b = TRUE; }
            ~OpenFlag() { b = FALSE; }
        } open(m_bCaptureSetupOpen);
        OverlayHold overlay(m_nReleaseOverlay);
        if (dlg.DoModal() == IDOK) {
            for (int i = 0; i < dlg.m_nRunCount && i < static_cast<int>(dlg.m_RunPaths.size()); ++i) {
                const CString& path = dlg.m_RunPaths[i];
                m_wndBin.AddClip(path, -1, -1, FALSE);
                // The tracks 3 and 4 went to a WAVE file beside the clip.
                if (m_nTrack34 && path.GetLength() >= 3) {
                    const CString wave = path.Left(path.GetLength() - 3) + "wav";
                    if (::GetFileAttributes(wave) != INVALID_FILE_ATTRIBUTES)
                        m_wndBin.AddClip(wave, -1, -1, FALSE);
                }
            }
            ShowCurrentOrInput();
        }
    }
    m_nInputChannel = static_cast<int>(::KvtGetInputChannel());
    if (CMainFrame* pFrame = static_cast<CMainFrame*>(AfxGetMainWnd()))
        pFrame->ShowInputSource(m_nInputChannel);
    AfxGetApp()->WriteProfileInt("Config", "InputChannel", m_nInputChannel);
}
