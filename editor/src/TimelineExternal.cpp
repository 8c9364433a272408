// External edits: a clip of the timeline handed to a partner program, which takes the request
// from the shared table and reports the new in and out points later.
#include "TimelinePnl.h"

#include "EditRequests.h"
#include "TesmarView.h"

#include <atomic>
#include <cstring>

BOOL CTimelinePnl::OpenClipInOtherProgram(int nKind, int nIndex, LPCTSTR lpszPath, LONG nFrame, LONG nIn, LONG nOut)
{
    const int nType = GetMediaType(lpszPath);
    // Stills have nothing to edit there; colour clips are edited in the bin's own dialog.
    if (nType == 2 || nType == 3)
        return FALSE;
    if (m_pView == NULL || m_pView->m_pShared == NULL)
        return FALSE;
    SharedStateBlock& block = *m_pView->m_pShared;
    const uint32_t owner = MainWindowWord();
    const int nFound = editrequests::Find(block.requests, sharedstate::kEditRequests, owner, nKind, nIndex, lpszPath);
    if (nFound >= 0) {
        // Already asked for: a program that took it comes to the front; one on its way, nothing.
        const int32_t state = std::atomic_ref<int32_t>(block.requests[nFound].state).load();
        if (state != sharedstate::kRequestPending)
            ::SetForegroundWindow(reinterpret_cast<HWND>(static_cast<uintptr_t>(static_cast<uint32_t>(state))));
        return TRUE;
    }
    const int i = editrequests::Claim(block.requests, sharedstate::kEditRequests, owner, nKind, nIndex, lpszPath, nIn,
                                      nOut);
    if (i < 0)
        return FALSE;
    std::atomic_ref<int32_t>(block.lastRequest).store(i);

    LONG nStart = 0;
    if (nKind == 1)
        nStart = m_Model.GetClipStart(nIndex);
    else if (nKind == 3)
        nStart = m_Model.GetInsClipPosition(nIndex);
    CString line;
    line.Format("%s %d", nKind == 4 || nKind == 5 ? "zunaudio.exe /335" : "zunvideo.exe /335",
                static_cast<int>(nFrame + nIn - nStart));
    if (::WinExec(line, SW_SHOW) <= 31) {
        // Nobody will take the entry: give it back, so the clip can be asked for again.
        editrequests::Free(block.requests, i);
        return FALSE;
    }
    return TRUE;
}

BOOL CTimelinePnl::OpenInCaptureProgram()
{
    if (m_Model.GetClipCount() == 0)
        return FALSE;
    const LONG f = m_Model.GetPosition();
    CString path;
    int nIndex = -1;
    LONG nIn = 0, nOut = 0;
    if (m_Model.GetClipAtFrame(f, &path, &nIndex, &nIn, &nOut, TRUE))
        return OpenClipInOtherProgram(1, nIndex, path, f, nIn, nOut);
    if (m_Model.GetInsClipAtFrame(f, &path, &nIndex, &nIn, &nOut))
        return OpenClipInOtherProgram(3, nIndex, path, f, nIn, nOut);
    return FALSE;
}

void CTimelinePnl::UpdateEditRequest(int nIndex, int nKind)
{
    if (m_pView == NULL || m_pView->m_pShared == NULL)
        return;
    CString path;
    LONG nIn = 0, nOut = 0, nPosition = 0, nFrames = 0;
    BOOL bClip = FALSE;
    if (nKind == 1)
        bClip = m_Model.GetClipInfo(nIndex, &path, &nIn, &nOut, &nFrames);
    else if (nKind == 3)
        bClip = m_Model.GetInsClipInfo(nIndex, &path, &nIn, &nOut, &nPosition, &nFrames);
    if (!bClip)
        return;
    SharedStateBlock& block = *m_pView->m_pShared;
    const int i = editrequests::Find(block.requests, sharedstate::kEditRequests, MainWindowWord(), nKind, nIndex, path);
    if (i < 0)
        return;
    EditRequest& r = block.requests[i];
    const int32_t state = std::atomic_ref<int32_t>(r.state).load();
    if (state == sharedstate::kRequestPending)
        return;  // nobody holds it open yet
    r.in = nIn;
    r.out = nOut;
    ::SendMessage(reinterpret_cast<HWND>(static_cast<uintptr_t>(static_cast<uint32_t>(state))), WM_COMMAND, 32765, 0);
}

void CTimelinePnl::ApplyExternalEdit(int nRequest)
{
    CTesmarView* v = m_pView;
    if (v == NULL || v->m_pShared == NULL || nRequest < 0 || nRequest >= sharedstate::kEditRequests)
        return;
    EditRequest& r = v->m_pShared->requests[nRequest];
    const int nKind = r.kind;
    const int nKey = r.key;
    LONG nIn = r.in, nOut = r.out;
    char file[sharedstate::kPathBytes];
    std::memcpy(file, r.file, sizeof file);
    file[sizeof file - 1] = 0;
    auto clearDone = [&r] { std::atomic_ref<int32_t>(r.done).store(0); };

    // The entry must still name the clip at its key: the table is shared with other programs,
    // and a key from it may point at another clip, or at none.
    CString path;
    LONG in = 0, out = 0, nPosition = 0, nFrames = 0;
    BOOL bClip = FALSE;
    const int k = nKind - 4;
    if (nKind == 1)
        bClip = m_Model.GetClipInfo(nKey, &path, &in, &out, &nFrames);
    else if (nKind == 3)
        bClip = m_Model.GetInsClipInfo(nKey, &path, &in, &out, &nPosition, &nFrames);
    else if (nKind == 4 || nKind == 5)
        bClip = m_Model.GetExClipInfo(k, nKey, &path, &in, &out, &nPosition, &nFrames);
    if (!bClip || path != file || nIn < 0 || nOut < nIn) {
        clearDone();
        return;
    }
    if (!v->PushUndo())
        return;
    BOOL bDone = FALSE;
    if (nKind == 1) {
        bDone = m_Model.SetClipInOut(nKey, nIn, nOut, 1);
        if (bDone)
            m_Model.GoToFrame(m_Model.GetClipStart(nKey));
    } else {
        // An Insert AV or Ex Audio clip ends before the next clip of its track.
        nOut = EndBeforeNext(nKind == 3 ? kRowInsertAV : kRowExAudio1 + k, nKey, nPosition, nIn, nOut);
        if (nOut >= nIn) {
            if (nKind == 3) {
                bDone = m_Model.SetInsClip(nKey, nIn, nOut, nPosition, TRUE);
                if (bDone)
                    m_Model.GoToFrame(nPosition);
            } else {
                bDone = m_Model.SetExClip(k, nKey, nIn, nOut, nPosition);
            }
        }
    }
    if (!bDone)
        v->DiscardLastUndo();
    UpdatePositionRange();
    clearDone();
    if (!bDone)
        return;
    UpdateThumbnails(0, static_cast<LONG>(m_Geometry.origin));
    v->SetModified(TRUE);
}

void CTimelinePnl::ApplyReturnedRequests()
{
    if (m_pView == NULL || m_pView->m_pShared == NULL)
        return;
    for (int i : editrequests::Returned(m_pView->m_pShared->requests, sharedstate::kEditRequests, MainWindowWord()))
        ApplyExternalEdit(i);
}
