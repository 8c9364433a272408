// New AVI files from a clip or the whole timeline: the name chosen with the user and checked
// against the sources, then the save clip dialog's copy job, and the new file into the bin.
#include "TesmarView.h"

#include "CopyName.h"
#include "CreateAviDialog.h"
#include "OverlayHold.h"
#include "StartupInterlock.h"
#include "TesmarDoc.h"
#include "resource.h"

#include <afxdlgs.h>
#include <kvtx32.h>

#include <algorithm>
#include <vector>

namespace {

// While the copy runs no program of the suite starts and the board is not handed over; a crash
// meanwhile does not leave the block's flag set (the interlock's mutex goes with the process).
class WritingHold {
public:
    // The flag goes up first, and the interlock is entered only when there is a shared block. The
    // result of Begin is kept so that the destructor knows whether an End is owed.
    WritingHold(BOOL& bFlag, SharedStateBlock* pShared) : m_bFlag(bFlag), m_pShared(pShared)
    {
        m_bFlag = TRUE;
        m_bHeld = pShared != NULL && CStartupInterlock::Begin(pShared);
    }
    ~WritingHold()
    {
        // End answers only a Begin that succeeded. A hold whose Begin failed must not release an
        // interlock it does not have.
        if (m_bHeld)
            CStartupInterlock::End(m_pShared);
        m_bFlag = FALSE;
    }
    // A copy would run the destructor a second time, ending the interlock twice and clearing the
    // flag while the copy still runs.
    WritingHold(const WritingHold&) = delete;
    WritingHold& operator=(const WritingHold&) = delete;

private:
    // Held by reference, so the flag must outlive the hold. SaveAviFile passes a member of the
    // view.
    BOOL& m_bFlag;
    SharedStateBlock* m_pShared;
    BOOL m_bHeld = FALSE;
};

// The row is clip or timeline, the column is full AVI or reference AVI. A reference AVI of the
// timeline takes kTitles[1][1].
const char* const kTitles[2][2] = {
    {"クリップをＡＶＩファイルに保存", "クリップを参照ＡＶＩとして保存"},
    {"タイムラインをＡＶＩファイルに保存", "タイムラインを参照ＡＶＩとして保存"},
};

}  // namespace

BOOL CTesmarView::IsNotCapturing()
{
    return ::IsNotCapturing(::KvtGetDriverState(), ::KvtIsSyncRec() != 0);
}

// A NULL source stands for the timeline. A clip is checked against its own path alone.
BOOL CTesmarView::IsSaveTargetRefused(LPCTSTR lpszSource, LPCTSTR lpszTarget)
{
    if (lpszSource != NULL)
        return IsSameFile(lpszSource, lpszTarget);
    // The timeline: every file it reads frames from, reference sources included.
    const CMltAvi& model = m_wndTimeline.m_Model;
    std::vector<CString> files;
    // Takes one path and, where the media is open, the reference sources behind it. With NULL
    // media the path alone is recorded. Duplicates do no harm, since one match is enough to
    // refuse.
    auto take = [&](const CString& path, const CAVIThread* pMedia) {
        files.push_back(path);
        if (pMedia != NULL)
            for (const CString& source : pMedia->GetRefSourceNames())
                files.push_back(source);
    };
    CString path;
    for (int i = 0; i < model.GetClipCount(); ++i)
        if (model.GetClipInfo(i, &path, NULL, NULL, NULL))
            take(path, model.GetClipMedia(i));
    for (int i = 0; i < model.GetInsClipCount(); ++i)
        if (model.GetInsClipInfo(i, &path, NULL, NULL, NULL, NULL))
            take(path, model.GetInsClipMedia(i, NULL, NULL));
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < model.GetExClipCount(k); ++i)
            if (model.GetExClipInfo(k, i, &path, NULL, NULL, NULL, NULL))
                take(path, NULL);
    for (const CString& file : files)
        if (IsSameFile(file, lpszTarget))
            return TRUE;
    return FALSE;
}

// A NULL lpszSource writes the timeline. TRUE comes back only after the copy dialog ended with
// IDOK, and strResult then holds the new path. On every FALSE return strResult is left as it was.
BOOL CTesmarView::SaveAviFile(LPCTSTR lpszSource, LONG nFirst, LONG nLast, BOOL bReference, CString& strResult)
{
    if (!IsNotCapturing())
        return FALSE;
    CMltAvi& model = m_wndTimeline.m_Model;
    // Read before the stop and EndPlayback below, which may change the state. The reshow step
    // needs to know how things stood on entry.
    const BOOL wasPlaying = model.GetPlaybackState() == 2;
    OverlayHold overlay(m_nReleaseOverlay);
    m_wndTimeline.StopAndWait(TRUE);
    model.EndPlayback(0, 0);
    auto reshow = [&] {
        if (wasPlaying)
            m_wndTimeline.Reseek(model.GetPosition());
    };

    CCreateAviDialog dlg(this);
    const BOOL clip = lpszSource != NULL;
    if (!clip)
        dlg.m_pSourceEngine = &model;
    const char* key = clip ? "OpenDir3" : "OpenDir5";
    CWinApp* pApp = AfxGetApp();
    CString folder = pApp->GetProfileString("Config", key, "");
    if (folder.IsEmpty()) {
        // With no stored folder the current directory is used. If that call fails too, the folder
        // stays empty and the file dialog gets no initial directory.
        char current[MAX_PATH] = "";
        if (::GetCurrentDirectory(MAX_PATH, current) != 0)
            folder = current;
    }
    CString proposal = clip ? MakeCopyName(folder, lpszSource, bReference) : GetDocument()->m_strTrailer;
    CString accepted;
    // Cancel leaves the loop with accepted still empty. A refused target or a failed SetupJob asks
    // again, starting from the name and folder just chosen.
    for (;;) {
        CFileDialog fileDlg(FALSE, "avi", proposal,
                            OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_LONGNAMES,
                            "AVI File (*.avi)|*.avi||", this);
        fileDlg.m_ofn.lpstrTitle = kTitles[clip ? 0 : 1][bReference ? 1 : 0];
        if (!folder.IsEmpty())
            fileDlg.m_ofn.lpstrInitialDir = folder;
        if (fileDlg.DoModal() != IDOK)
            break;
        const CString target = fileDlg.GetPathName();
        proposal = fileDlg.GetFileName();
        // For "C:\out\a.avi" the last backslash is at 6, which leaves "C:\out". Without a
        // backslash ReverseFind gives -1, and the max turns that into an empty folder.
        folder = target.Left(std::max(target.ReverseFind('\\'), 0));
        // A target that is one of the files read while writing would be overwritten as it is
        // read.
        if (IsSaveTargetRefused(lpszSource, target)) {
            CString text;
            text.LoadString(IDS_SAME_FILE_NAME);
            AfxMessageBox(text, MB_OK | MB_ICONSTOP);
            continue;
        }
        if (dlg.SetupJob(clip ? lpszSource : "", nFirst, nLast, target, bReference)) {
            accepted = target;
            break;
        }
    }
    char current[MAX_PATH] = "";
    // The file dialog is opened without OFN_NOCHANGEDIR, so it can move the current directory to
    // the folder browsed to. That folder is remembered even after a cancel.
    if (::GetCurrentDirectory(MAX_PATH, current) != 0)
        pApp->WriteProfileString("Config", key, current);
    if (accepted.IsEmpty() || !dlg.SetupJob(clip ? lpszSource : "", nFirst, nLast, accepted, bReference)) {
        reshow();
        return FALSE;
    }
    // Stored before the copy runs, so the next timeline save proposes this name even if the copy
    // is then cancelled.
    if (!clip)
        GetDocument()->m_strTrailer = accepted;
    INT_PTR result;
    {
        // The inner block ends the hold as soon as the dialog closes, before the callback window
        // and the preview are put back.
        WritingHold hold(m_bWritingAvi, m_pShared);
        result = dlg.DoModal();
    }
    CWnd* pMain = AfxGetMainWnd();
    if (::GetCallbackWindowHandle() == NULL && pMain != NULL)
        ::SetCallbackWindowHandle(pMain->m_hWnd);
    reshow();
    if (result != IDOK)
        return FALSE;
    strResult = accepted;
    return TRUE;
}

void CTesmarView::OnCreateAvi(UINT nID)
{
    const BOOL reference = nID == ID_BIN_CREATE_REFAVI || nID == ID_TL_CREATE_REFAVI || nID == ID_FILE_REFAVI_FROM_TIMELINE;
    CString path, written;
    LONG in = 0, out = 0;
    switch (nID) {
    case ID_BIN_CREATE_AVI:
    case ID_BIN_CREATE_REFAVI:
        if (m_wndTimeline.m_nSearch != 0 || m_wndBin.GetItemInfo(-1, &path, &in, &out) != 0)
            return;
        if (SaveAviFile(path, in, out, reference, written))
            m_wndBin.AddClip(written, -1, -1, TRUE);
        return;
    case ID_TL_CREATE_AVI:
    case ID_TL_CREATE_REFAVI:
        if (m_wndTimeline.m_nSearch != 0 || !m_wndTimeline.GetSelectedClip(&path, &in, &out))
            return;
        if (SaveAviFile(path, in, out, reference, written))
            m_wndBin.AddClip(written, -1, -1, TRUE);
        return;
    default: {
        CMltAvi& model = m_wndTimeline.m_Model;
        if (model.GetClipCount() == 0 || IsTitleEditorOpen() || !IsNotCapturing())
            return;
        // The last frame is inclusive: a timeline of 300 frames is written as 0 to 299.
        if (!SaveAviFile(NULL, 0, model.GetFrameCount() - 1, reference, written))
            return;
        // A reference file written again under a name the bin holds is read again in place.
        for (int i = 0; reference && i < m_wndBin.GetItemCount(); ++i)
            if (CThumAvi* item = m_wndBin.GetItem(i); item != NULL && item->m_strPath.CompareNoCase(written) == 0) {
                // Returning here keeps the bin from getting a second entry for the same path. The
                // comparison ignores case, and the loop does not run at all for a plain AVI.
                m_wndBin.RefreshAll();
                return;
            }
        m_wndBin.AddClip(written, -1, -1, TRUE);
        return;
    }
    }
}
