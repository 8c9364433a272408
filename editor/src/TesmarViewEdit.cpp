// The view's timeline commands, its undo and redo snapshots and its part of the project file.
#include "TesmarView.h"

#include "EditorApp.h"
#include "MainFrm.h"
#include "TesmarDoc.h"
#include "resource.h"

#include <AVIThread.h>
#include <afxdlgs.h>
#include <kvtx32.h>
#include <mmsystem.h>

void CTesmarView::WaitMilliseconds(DWORD nMilliseconds)
{
    const DWORD start = ::timeGetTime();
    while (::timeGetTime() - start < nMilliseconds)
        ::Sleep(1);
}

void CTesmarView::ShowCursorFrame()
{
    CMainFrame* pFrame = static_cast<CMainFrame*>(AfxGetMainWnd());
    CMltAvi& model = m_wndTimeline.m_Model;
    if (pFrame != NULL) {
        pFrame->ShowPosition(model.GetClipCount() > 0 ? model.GetPosition() : -1);
        pFrame->ShowTotalTime(model.GetFrameCount());
    }
    RefreshSlider();
}

void CTesmarView::SetModified(BOOL bModified)
{
    if (CDocument* pDoc = GetDocument())
        pDoc->SetModifiedFlag(bModified);
}

void CTesmarView::OnPlayEnded()
{
    m_bPlayJobRunning = FALSE;
    m_wndTimeline.OnTransportEnded();
}

LONG CTesmarView::GetCurrentFrame() const
{
    const CMltAvi& model = m_wndTimeline.m_Model;
    return model.GetClipCount() > 0 ? model.GetPosition() : 0;
}

void CTesmarView::SetTimeScale(uint32_t n)
{
    m_wndTimeline.m_Geometry.framesPerColumn = n == 0 ? 1 : n;
    m_wndTimeline.UpdateScaleSlider();
}

void CTesmarView::SetLoading(BOOL b)
{
    m_bLoadingDoc = b;
    m_wndTimeline.m_bLoading = b;
}

// ---- commands ----------------------------------------------------------------------------

void CTesmarView::OnTransport(UINT nID)
{
    // Nothing while the board is being taken back.
    if (IsTakeBackRunning())
        return;
    CTimelinePnl& t = m_wndTimeline;
    switch (nID) {
    case ID_TL_STOP: t.Stop(FALSE); break;
    case ID_TL_PLAY: t.Play(); break;
    case ID_TL_PREV_FRAME: t.StepBackward(); break;
    case ID_TL_NEXT_FRAME: t.StepForward(); break;
    case ID_TL_TOP_FRAME: t.GoTopFrame(); break;
    case ID_TL_PREV_CLIP: t.GoPrevClip(); break;
    case ID_TL_END_FRAME: t.GoEndFrame(); break;
    case ID_TL_NEXT_CLIP: t.GoNextClip(); break;
    case ID_TL_PAGE_BACKWARD: t.PageBackward(); break;
    case ID_TL_PAGE_FORWARD: t.PageForward(); break;
    case ID_TL_SCROLL_LEFT: t.ScrollLeft(); break;
    case ID_TL_SCROLL_RIGHT: t.ScrollRight(); break;
    case ID_TL_SHUTTLE:
        // The timeline's shuttle while it is on the board, else the deck's jog switch.
        if (t.m_Model.GetPlaybackState() != 0) {
            if (!m_bReleased)
                t.StartShuttle();
        } else {
            ToggleDeckJog();
        }
        break;
    case ID_GO_PLAY_START: t.GoPlayStart(); break;
    default: break;
    }
}

void CTesmarView::OnScaleFit()
{
    m_wndTimeline.FitScale();
}

void CTesmarView::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if ((nChar == VK_LEFT || nChar == VK_RIGHT) && !m_bReleased) {
        UINT key = nChar;
        // With Shift, the arrow held at this moment decides.
        if ((::GetKeyState(VK_SHIFT) & 0x8000) != 0) {
            if ((::GetKeyState(VK_LEFT) & 0x8000) != 0)
                key = VK_LEFT;
            else if ((::GetKeyState(VK_RIGHT) & 0x8000) != 0)
                key = VK_RIGHT;
        }
        if (key == VK_LEFT)
            m_wndTimeline.StepBackward();
        else
            m_wndTimeline.StepForward();
    }
    CView::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CTesmarView::OnClearTimeline()
{
    CTimelinePnl& t = m_wndTimeline;
    if (t.m_nSearch != 0 || t.m_Model.GetClipCount() == 0 || IsTitleEditorOpen())
        return;
    CString ask;
    ask.LoadString(IDS_CLEAR_TIMELINE_ASK);
    if (AfxMessageBox(ask, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    t.Stop(TRUE);
    if (!PushUndo())
        return;
    t.ClearTimeline();
    // The other programs' windows that edit clips of this timeline have nothing left to edit.
    CloseEditWindows(1);
    ::InvalidateRect(m_hWnd, NULL, FALSE);
    ::KvtSetInputChannel(m_nInputChannel);
    if (CMainFrame* pFrame = static_cast<CMainFrame*>(AfxGetMainWnd()))
        pFrame->ResetTimePanes();
    SetModified(TRUE);
}

// ---- undo and redo -----------------------------------------------------------------------

BOOL CTesmarView::SaveSnapshot(std::deque<std::unique_ptr<CMemFile>>& list)
{
    // At least one snapshot per list, whatever the setting says.
    const size_t cap = m_nUndoCount > 0 ? static_cast<size_t>(m_nUndoCount) : 1;
    while (list.size() >= cap)
        list.pop_front();
    std::unique_ptr<CMemFile> file;
    try {
        file.reset(new CMemFile(1024));
        CArchive ar(file.get(), CArchive::store, 4096);
        CTimelinePnl& t = m_wndTimeline;
        const DWORD count = static_cast<DWORD>(t.m_Model.GetClipCount());
        ar << count;
        t.SerializeTracks(ar, count);
        t.SerializeEffects(ar);
        ar << static_cast<DWORD>(GetTimelineOrigin()) << static_cast<DWORD>(GetTimeScale())
           << static_cast<DWORD>(GetCurrentFrame());
        ar.Close();
    } catch (CException* e) {
        e->Delete();
        AfxMessageBox("アンドゥバッファのメモリが確保できません。", MB_OK);
        file.reset();
        if (!list.empty())
            list.pop_front();
        return FALSE;
    }
    list.push_back(std::move(file));
    return TRUE;
}

BOOL CTesmarView::RestoreSnapshot(std::deque<std::unique_ptr<CMemFile>>& list)
{
    if (list.empty() || m_bRestoring)
        return FALSE;
    std::unique_ptr<CMemFile> file = std::move(list.back());
    list.pop_back();
    m_bRestoring = TRUE;
    CTimelinePnl& t = m_wndTimeline;
    t.StopAndWait(FALSE);
    const int trackScroll = t.m_Geometry.trackScroll;
    const BOOL bSmall = t.m_bSmall;
    const BOOL bFilm = t.m_bShowFilmStrip;
    file->SeekToBegin();
    t.m_Model.ReleaseMediaToPool();
    t.ClearTimeline();
    t.m_Geometry.trackScroll = trackScroll;
    t.m_bSmall = bSmall;
    t.m_bShowFilmStrip = bFilm;
    BOOL bOk = TRUE;
    DWORD frame = 0;
    try {
        CArchive ar(file.get(), CArchive::load, 4096);
        DWORD count = 0, origin = 0, scale = 1;
        ar >> count;
        t.SerializeTracks(ar, count);
        t.SerializeEffects(ar);
        ar >> origin >> scale >> frame;
        SetTimelineOrigin(origin);
        SetTimeScale(scale);
        ar.Close();
    } catch (CException* e) {
        e->Delete();
        AfxMessageBox("アンドゥに失敗しました。", MB_OK);
        bOk = FALSE;
    }
    // The pools and the flag are let go whatever happened to the reading.
    t.m_Model.FreeMediaPool();
    if (bOk) {
        RestoreAfterLoad(static_cast<LONG>(frame), FALSE);
        if (t.m_Model.GetClipCount() == 0) {
            t.Stop(TRUE);
            t.ClearTimeline();
            if (CMainFrame* pFrame = static_cast<CMainFrame*>(AfxGetMainWnd()))
                pFrame->ResetTimePanes();
            ::InvalidateRect(t.m_hWnd, NULL, FALSE);
            ::KvtSetInputChannel(m_nInputChannel);
        }
    }
    m_bRestoring = FALSE;
    return bOk;
}

BOOL CTesmarView::PushUndo()
{
    m_Redo.clear();
    return SaveSnapshot(m_Undo);
}

void CTesmarView::DiscardLastUndo()
{
    if (!m_Undo.empty())
        m_Undo.pop_back();
}

void CTesmarView::OnEditUndo()
{
    // The present state goes to the other list only when a restore follows.
    // Not while a drag holds the mouse: its snapshot is the last one and its release ends it.
    if (m_wndTimeline.m_nSearch != 0 || m_Undo.empty() || m_bRestoring || m_wndTimeline.m_nDragKind != CTimelinePnl::kDragNone)
        return;
    if (SaveSnapshot(m_Redo))
        RestoreSnapshot(m_Undo);
    SetModified(TRUE);
}

void CTesmarView::OnEditRedo()
{
    if (m_wndTimeline.m_nSearch != 0 || m_Redo.empty() || m_bRestoring || m_wndTimeline.m_nDragKind != CTimelinePnl::kDragNone)
        return;
    if (SaveSnapshot(m_Undo))
        RestoreSnapshot(m_Redo);
    SetModified(TRUE);
}

// ---- the project file ----------------------------------------------------------------------

BOOL CTesmarView::ResetForNewDocument()
{
    if (m_hWnd == NULL || !m_bFirstPaintDone)
        return TRUE;
    CTimelinePnl& t = m_wndTimeline;
    t.StopAndWait(FALSE);
    t.Stop(TRUE);
    if (t.m_Model.GetClipCount() > 0)
        t.ClearTimeline();
    ::InvalidateRect(m_hWnd, NULL, FALSE);
    ::InvalidateRect(t.m_hWnd, NULL, FALSE);
    ::KvtSetInputChannel(m_nInputChannel);
    if (CMainFrame* pFrame = static_cast<CMainFrame*>(AfxGetMainWnd()))
        pFrame->ResetTimePanes();
    ClearUndoList();
    ClearRedoList();
    CAVIThread::DeleteTempFiles("tmp");
    m_DvfFiles.RemoveAll();
    m_wndBin.ClearBin();
    m_wndBin.Relayout(FALSE);
    return TRUE;
}

void CTesmarView::ResetBeforeLoad()
{
    ClearUndoList();
    ClearRedoList();
    CTimelinePnl& t = m_wndTimeline;
    if (t.m_Model.GetPlaybackState() != 0)
        t.m_Model.EndPlayback(FALSE, static_cast<DWORD>(m_nInputChannel));
    t.ClearTimeline();
}

void CTesmarView::RestoreAfterLoad(LONG nFrame, BOOL bRefreshBin)
{
    CTimelinePnl& t = m_wndTimeline;
    if (bRefreshBin)
        m_wndBin.RefreshAll();
    RefreshSlider();
    if (t.m_Model.GetPlaybackState() != 0)
        t.m_Model.EndPlayback(FALSE, static_cast<DWORD>(m_nInputChannel));
    if (m_bFirstPaintDone) {
        if (t.m_Model.GetClipCount() > 0) {
            t.m_Model.GoToFrame(nFrame);
            t.UpdateThumbnails(0, static_cast<LONG>(t.m_Geometry.origin));
        } else {
            ::KvtSetInputChannel(m_nInputChannel);
        }
    } else if (t.m_Model.GetClipCount() > 0) {
        t.m_Model.SetPosition(nFrame);
    }
    t.RecalcVisibleColumns();
    t.UpdateScaleSlider();
    if (t.m_hWnd != NULL)
        ::InvalidateRect(t.m_hWnd, NULL, FALSE);
    ShowCursorFrame();
}

void CTesmarView::SerializeTimeline(CArchive& ar, DWORD nCount)
{
    CTimelinePnl& t = m_wndTimeline;
    if (ar.IsStoring()) {
        t.StopAndWait(TRUE);
        t.m_Model.CommitStillFiles();
    }
    t.SerializeTracks(ar, nCount);
}

void CTesmarView::SerializeRenderedFiles(CArchive& ar)
{
    CTimelinePnl& t = m_wndTimeline;
    if (ar.IsLoading()) {
        CAVIThread::DeleteTempFiles("tmp");
    } else {
        t.StopAndWait(TRUE);
        t.m_Model.CommitRenderFiles();
        // The ".dvf" files of the last save or load that the model no longer names; those
        // still in use by the timeline stay.
        CStringArray inUse;
        t.m_Model.GetDvfFiles(inUse);
        for (INT_PTR i = 0; i < m_DvfFiles.GetSize(); ++i) {
            BOOL bNamed = FALSE;
            for (INT_PTR j = 0; j < inUse.GetSize() && !bNamed; ++j)
                bNamed = inUse[j].CompareNoCase(m_DvfFiles[i]) == 0;
            if (!bNamed)
                ::DeleteFile(m_DvfFiles[i]);
        }
    }
    t.SerializeEffects(ar);
    m_DvfFiles.RemoveAll();
    t.m_Model.GetDvfFiles(m_DvfFiles);
}

BOOL CTesmarView::SerializeBin(CArchive& ar, DWORD nCount)
{
    return m_wndBin.SerializeBin(ar, nCount);
}

void CTesmarView::ClearRelinkLists()
{
    m_RelinkMissing.RemoveAll();
    m_RelinkChosen.RemoveAll();
}

void CTesmarView::RelinkMissingFile(CString& strPath)
{
    if (CTimelinePnl::GetMediaType(strPath) == 3 || ::GetFileAttributes(strPath) != INVALID_FILE_ATTRIBUTES)
        return;
    for (INT_PTR i = 0; i < m_RelinkMissing.GetSize(); ++i)
        if (m_RelinkMissing[i].CompareNoCase(strPath) == 0) {
            strPath = m_RelinkChosen[i];
            return;
        }
    CString ask;
    if (::GetSystemDefaultLangID() == 1041)
        ask.Format("%s がみつかりません。\n他のファイルを指定しますか？", static_cast<LPCTSTR>(strPath));
    else
        ask.Format("%s File not found.\nDo you choose another file?", static_cast<LPCTSTR>(strPath));
    CWinApp* pApp = AfxGetApp();
    if (AfxMessageBox(ask, MB_YESNO) == IDYES) {
        CFileDialog dlg(TRUE, "avi", NULL, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                        "Clip Files|*.avi;*.wav;*.tdf;|AVI Files (*.avi)|*.avi|WAVE Files (*.wav)|*.wav|"
                        "Title Data Files (*.tdf)|*.tdf|All Files (*.*)|*.*||",
                        this);
        CString dir = pApp->GetProfileString("Config", "OpenDir1", "");
        if (!dir.IsEmpty())
            dlg.m_ofn.lpstrInitialDir = dir;
        if (dlg.DoModal() == IDOK) {
            m_RelinkMissing.Add(strPath);
            m_RelinkChosen.Add(dlg.GetPathName());
            strPath = dlg.GetPathName();
        }
    }
    char current[MAX_PATH] = "";
    if (::GetCurrentDirectory(MAX_PATH, current) != 0)
        pApp->WriteProfileString("Config", "OpenDir1", current);
}

void CTesmarView::SetPlaySampleRate(int nCode)
{
    const BOOL bKnown = nCode == 44100 || nCode == 48000 || nCode == 32016 || nCode == 32012;
    CAVIThread::SetAudioRateCode(bKnown ? nCode : 0);
    if (CMainFrame* pFrame = static_cast<CMainFrame*>(AfxGetMainWnd()))
        pFrame->ShowAudioFormat(bKnown ? nCode : 0);
}

void CTesmarView::Set16by9Mode(BOOL b)
{
    m_b16by9 = b;
    CMltAvi::SetWideEditMode(b);
}

void CTesmarView::TakeDroppedFile(LPCTSTR lpszPath)
{
    const int k = CTimelinePnl::GetMediaType(lpszPath);
    if (k == 0 || k == 2 || k == 3) {
        m_wndTimeline.StopAndWait(TRUE);
        m_wndTimeline.InsertFileAt(lpszPath, -1, -1);
    }
}
