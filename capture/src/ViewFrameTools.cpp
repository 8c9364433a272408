// Commands that read single DV frames of the shown file: the clip information sheet with the
// recording data of the frames, the jumps to the first and last frame, and the raw export of
// the in-out range.
#include "KolvapView.h"

#include "FilePropertySheet.h"
#include "FileSheetRes.h"
#include "IndexSearch.h"
#include "InfoBand.h"
#include "KolvapDoc.h"
#include "MainFrm.h"
#include "RawFrameExport.h"
#include "RecInfo.h"
#include "resource.h"

#include <kvtx32.h>

#include <algorithm>
#include <vector>

namespace {

// "%02d:%02d:%02d%c%02d   [ %08ld frame ]" by the view's own conversion.
CString FrameText(LONG nFrame, BOOL bDropFrame, BOOL bPal)
{
    CString text;
    // The frame number is padded to eight digits: frame 1800 ends as "[ 00001800 frame ]". The
    // cast is needed because a CString object must not go through a variable argument list as it
    // is.
    text.Format("%s   [ %08ld frame ]", static_cast<LPCTSTR>(CInfoBand::Timecode(nFrame, bDropFrame, bPal)),
                static_cast<long>(nFrame));
    return text;
}

}  // namespace

// Needs both a path in the document and an open engine; either may be there without the other, for
// instance a path chosen for a capture that has not been written yet.
BOOL CKolvapView::HasOpenFile() const
{
    CKolvapDoc* pDoc = const_cast<CKolvapView*>(this)->GetDocument();
    return pDoc != NULL && !pDoc->GetPathName().IsEmpty() && m_pEngine->IsOpen();
}

// Fills the sheet completely before it is shown, since DoModal returns only when the user closes
// it.
void CKolvapView::OnFileProperty()
{
    CKolvapDoc* pDoc = GetDocument();
    if (pDoc == NULL || pDoc->GetPathName().IsEmpty() || IsCapturing() || m_pTimeline != NULL)
        return;
    CFilePropertySheet sheet(this);
    sheet.SetFile(pDoc->GetPathName());
    UINT rate = m_pEngine->GetAudioRate();
    // An engine that reports no rate is shown as 48000 Hz.
    sheet.SetAudioFormat(rate != 0 ? rate : 48000, 16);
    sheet.SetSourceLength(FrameText(m_pEngine->GetFrameCount(), m_bDropFrame, m_bPal));
    sheet.SetSourceIn(FrameText(m_nIn, m_bDropFrame, m_bPal));
    sheet.SetSourceOut(FrameText(m_nOut, m_bDropFrame, m_bPal));
    // The out point belongs to the range, hence the 1: in 100 and out 199 are 100 frames. With the
    // out point before the in point no duration is set.
    if (m_nOut >= m_nIn)
        sheet.SetSourceDuration(FrameText(m_nOut - m_nIn + 1, m_bDropFrame, m_bPal));
    const BOOL bJob = m_bJob && m_pEngine->IsJobRunning();
    // While a job runs the frame on show is used as the cursor, otherwise the engine's position.
    const LONG cursor = bJob ? m_pEngine->GetDisplayFrame() : m_pEngine->GetPosition();
    sheet.SetCursorSourceFrame(FrameText(cursor, m_bDropFrame, m_bPal));
    sheet.RemovePage(&sheet.m_EditPage);
    // FillRecInfo works through this pointer and does nothing while it is null, so it must be set
    // before the call.
    m_pSheet = &sheet;
    FillRecInfo(cursor, FALSE);
    // The source of a reference AVI is looked up only when no job runs. A negative frame means no
    // source was found, and the page is then left out.
    if (!bJob && m_pEngine->IsReferenceAvi()) {
        CString source;
        const LONG frame = m_pEngine->GetRefSource(cursor, source);
        if (frame >= 0) {
            sheet.SetRefSourcePath(source);
            sheet.SetRefSourcePosition(FrameText(frame, m_bDropFrame, m_bPal));
            sheet.AddPage(&sheet.m_RefPage);
        }
    }
    sheet.DoModal();
    // The sheet is a local object; a pointer left here would dangle after the return.
    m_pSheet = NULL;
}

// Does nothing without an open sheet. bRefresh is for a sheet already on the screen:
// OnFileProperty passes FALSE because its sheet is not shown yet.
void CKolvapView::FillRecInfo(LONG nFrame, BOOL bRefresh)
{
    if (m_pSheet == NULL)
        return;
    recinfo::RecInfoSource source;
    source.pMedia = m_pEngine;
    source.nIn = m_nIn;
    source.nOut = m_nOut;
    source.nPosition = nFrame;
    source.bPlaying = m_bJob && m_pEngine->IsJobRunning();
    recinfo::FillRecInfoPage(m_pSheet, source, FALSE);
    // FillRecInfoPage can take the recording page away; there is then no field left for the
    // source.
    if (m_pSheet->m_bRecPageRemoved)
        return;
    // The source of the recording is the cursor frame's.
    std::vector<BYTE> frame(m_nFrameBytes);
    CString from;
    // A frame that cannot be read and a frame without source data both leave the text empty, and
    // both show the same "no information" string.
    if (m_pEngine->ReadFrameRaw(nFrame, frame.data()))
        from = recinfo::FrameSource(frame.data());
    if (from.IsEmpty())
        from.LoadString(IDS_REC_NO_INFORMATION);
    m_pSheet->SetRecSource(from);
    if (bRefresh)
        m_pSheet->RefreshRecInfo();
}

void CKolvapView::OnUpdateFileProperty(CCmdUI* pCmdUI)
{
    CKolvapDoc* pDoc = GetDocument();
    pCmdUI->Enable(pDoc != NULL && !pDoc->GetPathName().IsEmpty() && !IsCapturing());
}

void CKolvapView::OnFirstFrame()
{
    if (HasOpenFile())
        m_pEngine->GoToFrame(0);
}

void CKolvapView::OnLastFrame()
{
    // Frames count from 0, so a file of 300 frames ends at 299; the test keeps an empty file from
    // asking for frame -1.
    if (HasOpenFile() && m_pEngine->GetFrameCount() > 0)
        m_pEngine->GoToFrame(m_pEngine->GetFrameCount() - 1);
}

void CKolvapView::OnWriteRawFrames()
{
    CKolvapDoc* pDoc = GetDocument();
    // Refused while a job runs, as the export reads through the same engine, and with a timeline.
    if (!HasOpenFile() || (m_bJob && m_pEngine->IsJobRunning()) || m_pTimeline != NULL)
        return;
    const CString target = CRawFrameExport::TargetPath(pDoc->GetPathName());
    // An earlier export is not replaced without asking; Enter keeps it.
    if (::GetFileAttributesA(target) != INVALID_FILE_ATTRIBUTES) {
        CString question;
        AfxFormatString1(question, IDS_OVERWRITE, target);
        if (AfxMessageBox(question, MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) != IDYES)
            return;
    }
    ::DisableCallbackWindowHandle();
    // The callback window stays disabled for the whole write. No return may be added before it is
    // enabled again.
    DWORD error = 0;
    {
        // The inner block ends the wait cursor before an error box can appear.
        CWaitCursor wait;
        error = CRawFrameExport::Write(*m_pEngine, target, m_nIn, m_nOut, m_nFrameBytes);
    }
    ::EnableCallbackWindowHandle();
    if (error != 0) {
        // The system's own text of the failure, with the file's name.
        char text[512] = {0};
        CString message;
        // Zero means the system has no text for the code; the bare number is shown instead.
        if (::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL, error, 0, text,
                             sizeof text, NULL) != 0)
            message = text;
        else
            message.Format("Error %lu", static_cast<unsigned long>(error));
        AfxMessageBox(message + "\n\n" + target, MB_OK | MB_ICONSTOP);
    }
}

BOOL CKolvapView::CanSearchIndex() const
{
    return HasOpenFile() && !IsTakingBack() && !IsCapturing();
}

void CKolvapView::OnUpdateIndexSearch(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(CanSearchIndex());
}

void CKolvapView::OnPrevIndex()
{
    SearchIndex(FALSE);
}

void CKolvapView::OnNextIndex()
{
    SearchIndex(TRUE);
}

// Looks for the next index before or after the current position and goes there. m_nIndexSearch is
// 0 when idle, 1 while searching and 2 once a stop is asked for by OnStop or by the program's end.
void CKolvapView::SearchIndex(BOOL bForward)
{
    // The search dispatches messages, so its own command can arrive again while it runs; the
    // second call is turned away here.
    if (m_nIndexSearch != 0 || !CanSearchIndex())
        return;
    StopAndWait();
    const LONG position = m_pEngine->GetPosition();
    const LONG frames = m_pEngine->GetFrameCount();
    // Nothing lies beyond the ends: with 300 frames a forward search from 299 returns, as does a
    // backward one from 0. An empty file returns in both directions.
    if ((!bForward && position <= 0) || (bForward && position >= frames - 1))
        return;
    CMainFrame* pFrame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    m_nIndexSearch = 1;
    if (pFrame != NULL)
        pFrame->SetStatusText("Search index");
    // One buffer serves every frame read, so the search does not allocate per frame.
    std::vector<BYTE> frame(m_nFrameBytes);
    LONG found = -1;
    {
        CWaitCursor wait;
        found = CIndexSearch::Run(
            position, bForward, frames, m_bPal, m_bDropFrame,
            [&](LONG n, BYTE* pHead) {
                if (!m_pEngine->ReadFrameRaw(n, frame.data()))
                    return FALSE;
                // Just the first 480 bytes of the frame are handed on, so m_nFrameBytes must be at
                // least that and pHead must have room for them.
                std::copy(frame.begin(), frame.begin() + 480, pHead);
                return TRUE;
            },
            [&](LONG n) {
                // One message a frame, the main frame's keys working; the wheel is dropped.
                MSG msg;
                // Taking one message and not emptying the queue keeps a flood of input from
                // holding up the search, while the stop command still gets in.
                if (::PeekMessage(&msg, NULL, 0, 0, PM_REMOVE)) {
                    // The quit message has been removed from the queue, so it is posted again for
                    // the main loop and the search is asked to stop.
                    if (msg.message == WM_QUIT) {
                        ::PostQuitMessage(static_cast<int>(msg.wParam));
                        m_nIndexSearch = 2;
                    } else if (msg.message != WM_MOUSEWHEEL &&
                               (pFrame == NULL || pFrame->m_hAccelTable == NULL ||
                                !::TranslateAccelerator(pFrame->m_hWnd, pFrame->m_hAccelTable, &msg))) {
                        ::TranslateMessage(&msg);
                        ::DispatchMessage(&msg);
                    }
                }
                // Tested after the dispatch, so a stop handled just now takes effect at this frame
                // and not at the next.
                if (m_nIndexSearch == 2)
                    return FALSE;
                if (pFrame != NULL)
                    pFrame->ShowFramePosition(n);
                return TRUE;
            });
    }
    // A stopped search leaves the position unchanged, even if an index was found.
    if (found >= 0 && m_nIndexSearch != 2)
        m_pEngine->GoToFrame(found);
    // Back to idle on every path after the search has started; left at 1, it would refuse later
    // searches and turn OnStop into a mere flag.
    m_nIndexSearch = 0;
    if (pFrame != NULL)
        pFrame->SetStatusText("STOP");
}
