// The panel's side of the title and transition commands: what they need of the view, the
// preview panel, the main window and the Transition dialog.
#include "TimelinePnl.h"

#include "PreviewPnl.h"
#include "TesmarView.h"
#include "resource.h"

#include <TransitionDlg.h>
#include <fxbroker.h>


// Answers what the title and transition commands ask of their host: methods that need the view do
// nothing or return a fallback when the panel has none, and the rest work on the model, the main
// window or a dialog. The two popup hit tests turn a screen point into client coordinates, compare
// it with a band of a row and pass the frame under it to the command object. A title editor is
// given its settings before its window is created, and its end comes back as a posted message that
// is handled here.
BOOL CTimelinePnl::HitTitle(CPoint pt)
{
    if (m_TitleEdit.IsOpen())
        return FALSE;
    ScreenToClient(&pt);
    const int top = GetTrackTop(kRowTitle);
    // Both y limits belong to the band: with the row's top at 100, y from 103 to 124 hits, and x
    // must be at least 66.
    if (pt.x > 65 && pt.y >= top + 3 && pt.y <= top + 24) {
        // TRUE reports only that the band was hit, not whether a title lies at that frame.
        m_TitleEdit.SelectTitleAt(XToFrame(pt.x));
        return TRUE;
    }
    m_TitleEdit.m_nSelected = -1;
    return FALSE;
}

BOOL CTimelinePnl::IsWaitingForJob() { return m_pView != NULL && m_pView->m_bWaiting; }

BOOL CTimelinePnl::PushUndo() { return m_pView != NULL && m_pView->PushUndo(); }

void CTimelinePnl::DiscardLastUndo()
{
    if (m_pView != NULL)
        m_pView->DiscardLastUndo();
}

void CTimelinePnl::SetModified()
{
    if (m_pView != NULL)
        m_pView->SetModified(TRUE);
}

void CTimelinePnl::RebuildStrip() { UpdateThumbnails(0, static_cast<LONG>(m_Geometry.origin)); }

void CTimelinePnl::Jump(LONG nFrame) { Reseek(nFrame); }

void CTimelinePnl::ResetSplitPoint()
{
    if (m_pView != NULL)
        m_pView->ResetSplitPoint();
}

LONG CTimelinePnl::EditDefault(int nDefValue)
{
    // This check also guards the array access below; the fallback is 25 frames for PAL and 30
    // otherwise.
    if (m_pView == NULL || nDefValue < 0 || nDefValue >= defValueCount)
        return m_bPal ? 25 : 30;
    return m_pView->m_nEditDefaults[nDefValue];
}

BOOL CTimelinePnl::CreateEditorWindow(CTextSetting* pEditor)
{
    if (m_pView == NULL)
        return FALSE;
    // The names are collected once, for the first editor, and kept in the panel because the editor
    // holds a pointer to the list.
    if (m_EffectTitles.GetSize() == 0) {
        for (int i = 0; const char* name = ::EffGetTitle(i); ++i)
            m_EffectTitles.Add(name);
    }
    CPreviewPnl& preview = m_pView->m_wndPreview;
    pEditor->m_pPreview = &preview;
    pEditor->m_crKey = preview.m_KeyColour;
    preview.GetVideoRect(&pEditor->m_rcVideo);
    pEditor->m_bPal = m_bPal;
    pEditor->m_nTitleHeight = m_bPal ? 576 : 480;
    pEditor->m_b169 = m_pView->m_b16by9;
    pEditor->m_pEffectNames = &m_EffectTitles;
    if (!pEditor->Create(this))
        return FALSE;
    // The edit area and its text box over the preview at once.
    pEditor->UpdateEditAreaRect();
    return TRUE;
}

BOOL CTimelinePnl::IsSquarePixelOn() { return m_pView != NULL && m_pView->m_nSquarePixel != 0; }

void CTimelinePnl::SendViewCommand(UINT nID)
{
    if (m_pView != NULL)
        m_pView->SendMessage(WM_COMMAND, nID);
}

void CTimelinePnl::SetAccelerators(UINT nTable)
{
    CFrameWnd* pFrame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
    if (pFrame == NULL)
        return;
    // The old table must be destroyed before its handle is overwritten; table 0 leaves the frame
    // without accelerators.
    if (pFrame->m_hAccelTable != NULL)
        ::DestroyAcceleratorTable(pFrame->m_hAccelTable);
    pFrame->m_hAccelTable = nTable != 0 ? ::LoadAccelerators(AfxGetResourceHandle(), MAKEINTRESOURCE(nTable)) : NULL;
}

void CTimelinePnl::RestoreLoopPlay()
{
    if (m_pView != NULL)
        m_Model.SetLoopPlay(m_pView->m_nRepeat);
}

// Reads the key as it is now, not as of the last message taken; the high bit makes the value
// negative.
BOOL CTimelinePnl::IsCtrlHeld() { return ::GetAsyncKeyState(VK_CONTROL) < 0; }

BOOL CTimelinePnl::RenderTitleNow(int nIndex) { return m_Model.RenderTitle(nIndex, TRUE); }

void CTimelinePnl::EditorClosed()
{
    if (GetSafeHwnd() != NULL)
        PostMessage(kTitleEditClosed);
}

LRESULT CTimelinePnl::OnTitleEditClosed(WPARAM, LPARAM)
{
    // Asked again on arrival, so an editor that is not finished by then stays open.
    if (IsTitleEditFinished())
        EndTitleEdit();
    return 0;
}

void CTimelinePnl::SetPreviewEditor(CTextSetting* pEditor)
{
    if (m_pView != NULL)
        m_pView->m_wndPreview.m_pTitleEditor = pEditor;
}

BOOL CTimelinePnl::HitTransition(CPoint pt)
{
    ScreenToClient(&pt);
    const int top = GetTrackTop(kRowMainAV);
    // Unlike in HitTitle, a miss leaves the selection as it was.
    if (pt.x <= 65 || pt.y < top + 59 || pt.y > top + 74)
        return FALSE;
    return m_Transitions.SelectTransitionAt(XToFrame(pt.x));
}

void CTimelinePnl::RestartOverlay()
{
    if (m_pView != NULL)
        m_pView->RestartOverlay();
}

// The name and duration go in as the dialog's start values and are changed only on OK.
BOOL CTimelinePnl::RunTransitionDialog(int nTransition, CString& strName, LONG& nDuration)
{
    CStringArray names;
    m_Model.GetEffectNames(names);
    CTransitionDlg dlg(this);
    dlg.m_pNames = &names;
    dlg.m_pModel = &m_Model;
    dlg.m_nIndex = nTransition;
    dlg.m_strEffect = strName;
    dlg.m_nDuration = static_cast<int>(nDuration);
    dlg.m_bPAL = static_cast<WORD>(m_bPal);
    if (dlg.DoModal() != IDOK)
        return FALSE;
    strName = dlg.m_strEffect;
    nDuration = dlg.m_nDuration;
    return TRUE;
}

BOOL CTimelinePnl::PutColorClip(int nIndex, LPCTSTR lpszName, LONG nOut)
{
    return CTransitionCommands::PutColorClip(m_Model, nIndex, lpszName, nOut, m_bPal ? 576 : 480);
}
