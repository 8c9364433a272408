/*
 * Carries out the transition and fade commands by changing the model and letting the host handle
 * playback, undo, dialogs and redrawing. The commands that change clips or transitions first
 * refuse while a job runs, stop playback and check their target, and push the undo step just
 * before the change. If the model then turns the change down, the step is discarded again.
 * Selecting sets the index that editing, rendering, deleting and copying use, while pasting and
 * fading work on the clip under the cursor.
 */
#include "TransitionCommands.h"

#include "DefSheet.h"
#include "MltAvi.h"
#include "ThumbnailPnl.h"

#include <qmcmzdv.h>

#include <new>

BOOL CTransitionCommands::SelectTransitionAt(LONG nFrame)
{
    int t = -1;
    if (!m_Model.IsFrameInTransition(nFrame, &t) || t < 0)
        return FALSE;
    m_nSelected = t;
    return TRUE;
}

BOOL CTransitionCommands::EditTransition()
{
    if (IsRefused())
        return FALSE;
    m_Host.StopAndWait(TRUE);
    const int t = m_nSelected;
    if (m_Model.GetTransition(t) == nullptr)
        return FALSE;
    // The dialog works on these local copies, so cancelling it leaves the model as it was and
    // pushes no undo step.
    CString strName = m_Model.GetTransitionNameRef(t);
    LONG nDuration = m_Model.GetTransitionLength(t);
    if (!m_Host.RunTransitionDialog(t, strName, nDuration))
        return FALSE;
    if (!m_Host.PushUndo())
        return FALSE;
    m_Model.DiscardTransitionRender(t);
    m_Model.SetTransitionName(t, strName);
    LONG nFirst = 0, nLast = 0;
    m_Model.GetTransitionSpan(t, &nFirst, &nLast);
    // Titles over the transition were rendered on its old picture. The old span is cleared here,
    // before the length changes; the new span is cleared after it, since a longer transition can
    // reach titles the first call missed.
    m_Model.DiscardTitleRendersInRange(nFirst, nLast, -1, -1, -1, -1);
    if (nDuration != m_Model.GetTransitionLength(t)) {
        m_Model.SetTransitionLength(t, nDuration);
        m_Model.GetTransitionSpan(t, &nFirst, &nLast);
        m_Model.DiscardTitleRendersInRange(nFirst, nLast, -1, -1, -1, -1);
    }
    // Going to the current position moves nothing; it makes the model show the frame again with
    // the changed transition.
    m_Model.GoToFrame(m_Model.GetPosition());
    m_Host.RedrawTracks();
    m_Host.SetModified();
    return TRUE;
}

void CTransitionCommands::RenderTransition()
{
    if (IsRefused())
        return;
    m_Host.StopAndWait(TRUE);
    const int t = m_nSelected;
    LONG nFirst = 0;
    // This also serves as the check of the selection: without a valid span nothing is rendered.
    if (!m_Model.GetTransitionSpan(t, &nFirst, NULL))
        return;
    {
        CWaitCursor wait;
        const BOOL bBoardEffect = m_Model.GetTransitionNameRef(t).Left(5) == "ZunFx";
        if (m_Host.RenderTransitionNow(t)) {
            // The board's own effects took the overlay's hardware.
            if (bBoardEffect)
                m_Host.RestartOverlay();
            m_Host.SetModified();
        }
    }
    // Reached after a failed render too; only a successful one marks the project modified.
    m_Model.GoToFrame(nFirst);
    m_Host.RebuildStrip();
}

void CTransitionCommands::ShowChangedTimeline(LONG nFrame)
{
    m_Model.GoToFrame(nFrame);
    m_Host.RebuildStrip();
    m_Host.UpdatePositionRange();
    m_Host.RedrawTracks();
    m_Host.SetModified();
}

void CTransitionCommands::DeleteTransition()
{
    if (IsRefused())
        return;
    m_Host.StopAndWait(TRUE);
    // The selection is tested first, so a command without a target leaves no empty undo step.
    if (m_Model.GetTransition(m_nSelected) == nullptr || !m_Host.PushUndo())
        return;
    m_Model.DeleteTransition(m_nSelected);
    // The index now names another transition, or none.
    m_nSelected = -1;
    ShowChangedTimeline(m_Model.GetPosition());
}

void CTransitionCommands::CopyTransition()
{
    // Copying only reads the model, so it neither stops playback nor pushes undo. With nothing
    // usable selected, the earlier copy stays available.
    const CMltAvi::Transition* tr = m_Model.GetTransition(m_nSelected);
    if (tr == nullptr || tr->pEffect == nullptr)
        return;
    m_bHasCopy = TRUE;
    m_nCopyLength = m_Model.GetTransitionLength(m_nSelected);
    m_Copy.Copy(*tr->pEffect);
}

void CTransitionCommands::PasteTransition()
{
    if (!m_bHasCopy || IsRefused())
        return;
    m_Host.StopAndWait(TRUE);
    int k = -1;
    if (!m_Model.GetClipAtFrame(m_Model.GetPosition(), NULL, &k, NULL, NULL, FALSE) || k < 0)
        return;
    // The pointer keeps the new effect until the model has accepted it. On an early return it is
    // freed here; after success it must be released, or it would be deleted twice.
    auto pEffect = std::make_unique<CEffectParam>();
    pEffect->Copy(m_Copy);
    if (!m_Host.PushUndo())
        return;
    if (m_Model.AddTransition(k, -1, m_nCopyLength, pEffect.get()) < 0) {
        m_Host.DiscardLastUndo();
        return;
    }
    pEffect.release();  // the model's now
    ShowChangedTimeline(m_Model.GetPosition());
}

void CTransitionCommands::SetAllTransitions(LONG nLength, const CEffectParam* pEffect)
{
    if (IsRefused() || m_Host.IsTitleEditorOpen())
        return;
    m_Host.StopAndWait(TRUE);
    if (m_Model.GetClipCount() < 2 || !m_Host.PushUndo())
        return;
    BOOL bAdded = FALSE;
    const BOOL bFadeA = m_Host.EditDefault(defAudioFadeOutFromA) != 0;
    const BOOL bFadeB = m_Host.EditDefault(defAudioFadeInToB) != 0;
    // Index i stands for the boundary between clips i and i + 1, so three clips give the
    // boundaries 0 and 1. A boundary the model refuses is skipped without ending the run.
    for (int i = 0; i + 1 < m_Model.GetClipCount(); ++i) {
        std::unique_ptr<CEffectParam> pCopy;
        if (pEffect != nullptr) {
            pCopy = std::make_unique<CEffectParam>();
            pCopy->Copy(*pEffect);
        }
        const int t = m_Model.AddTransition(i, -1, nLength, pCopy.get());
        if (t < 0)
            continue;  // the copy goes with pCopy
        pCopy.release();
        m_Model.SetTransitionCrossfade(t, bFadeA, bFadeB, 0xFFFF, 0xFFFF);
        bAdded = TRUE;
    }
    // The single undo step covers the whole run, so it is dropped only when not one transition was
    // added.
    if (!bAdded) {
        m_Host.DiscardLastUndo();
        return;
    }
    ShowChangedTimeline(m_Model.GetPosition());
}

BOOL CTransitionCommands::AddFade(LONG n, BOOL bIn)
{
    if (IsRefused() || m_Host.IsTitleEditorOpen())
        return FALSE;
    m_Host.StopAndWait(TRUE);
    const LONG p = m_Model.GetPosition();
    int k = -1;
    LONG nIn = 0, nOut = 0;
    if (!m_Model.GetClipAtFrame(p, NULL, &k, &nIn, &nOut, FALSE) || k < 0)
        return FALSE;
    LONG nClipLength = 0;
    const LONG nStart = m_Model.GetClipStart(k, &nClipLength);
    BOOL bToCursor = FALSE;
    if (n == -1) {
        // For a clip starting at 100 with 50 frames and the cursor at 110, a fade in gets 10
        // frames and a fade out 40. On the clip's first frame a fade in would get 0 and is
        // refused.
        n = bIn ? p - nStart : nStart + nClipLength - p;
        if (n <= 0)
            return FALSE;
        bToCursor = TRUE;
    }
    // Never longer than the clip (compared unsigned, as a huge request is).
    const DWORD nSpan = static_cast<DWORD>(nOut - nIn + 1);
    // A negative length other than -1 becomes a huge unsigned number and so is cut to the whole
    // clip: -5 on a 50-frame clip gives 50.
    if (static_cast<DWORD>(n) > nSpan)
        n = static_cast<LONG>(nSpan);
    if (n <= 0)
        return FALSE;

    CString strName;
    const COLORREF colour = static_cast<COLORREF>(m_Host.EditDefault(bIn ? defFadeInColor : defFadeOutColor));
    CThumbnailPnl::MakeColorClipName(strName, 1, &colour, 0);
    if (!m_Host.PushUndo())
        return FALSE;
    // The colour clip before the clip (in), or after it (out); n + 1 frames.
    const int nColour = bIn ? k : k + 1;
    // For a fade in, the insertion pushes the original clip to k + 1; for a fade out it stays at
    // k. Either way the boundary to join is the one after clip k.
    if (!m_Host.PutColorClip(nColour, strName, n)) {
        m_Host.DiscardLastUndo();
        return FALSE;
    }
    // From the colour clip into the clip (in), or from the clip into the colour clip (out).
    const int t = m_Model.AddTransition(k, -1, n, NULL);
    // The colour clip is already on the timeline here, so it has to be taken out again before the
    // undo step is dropped.
    if (t < 0) {
        m_Model.DeleteClip(nColour);
        m_Host.DiscardLastUndo();
        return FALSE;
    }
    // Only the real clip's side gets an audio fade from the settings; the side of the colour clip
    // is passed as 0.
    if (bIn)
        m_Model.SetTransitionCrossfade(t, 0, m_Host.EditDefault(defAudioFadeIn) != 0, 0xFFFF, 0xFFFF);
    else
        m_Model.SetTransitionCrossfade(t, m_Host.EditDefault(defAudioFadeOut) != 0, 0, 0xFFFF, 0xFFFF);
    LONG nCursor = 0;
    // The colour clip has one frame more than the transition, so a fade in moves the clip's
    // pictures on by one and the cursor follows with p + 1. A fade out adds its frames behind the
    // clip, so p stays right. With a given length the cursor goes to the clip's start or to its
    // last frame.
    if (bIn)
        nCursor = bToCursor ? p + 1 : m_Model.GetClipStart(k + 1);
    else
        nCursor = bToCursor ? p : m_Model.GetClipStart(k) + (nOut - nIn + 1) - 1;
    ShowChangedTimeline(nCursor);
    return TRUE;
}

LONG CTransitionCommands::FixedFadeLength(int nStep, BOOL bPal)
{
    static const LONG kPal[] = {12, 25, 50, 75, 100, 125}, kNtsc[] = {15, 30, 60, 90, 120, 150};
    // A step outside the table gives 0, a length that AddFade refuses.
    if (nStep < 0 || nStep > 5)
        return 0;
    return bPal ? kPal[nStep] : kNtsc[nStep];
}

void CTransitionCommands::AddFadeIn(LONG n) { AddFade(n, TRUE); }

void CTransitionCommands::AddFadeOut(LONG n) { AddFade(n, FALSE); }

BOOL CTransitionCommands::RenderColorFrame(COLORREF colour, int nLines, std::vector<BYTE>& frame)
{
    BITMAPINFOHEADER header;
    CThumbnailPnl::MakeFramePictureHeader(&header, nLines);
    std::vector<BYTE> picture(header.biSizeImage);
    // Pixels are stored blue, green, red, as in a 24-bit DIB.
    for (size_t i = 0; i + 2 < picture.size(); i += 3) {
        picture[i] = GetBValue(colour);
        picture[i + 1] = GetGValue(colour);
        picture[i + 2] = GetRValue(colour);
    }
    // The encoder writes through a bare pointer, so the buffer must have the full DV frame size
    // beforehand: 144000 bytes for 576 lines, 120000 for any other value.
    frame.assign(nLines == 576 ? 144000 : 120000, 0);
    return ::SoftCodecEncodeDV(&header, picture.data(), frame.data());
}

BOOL CTransitionCommands::PutColorClip(CMltAvi& model, int nIndex, LPCTSTR lpszName, LONG nOut, int nLines)
{
    CStillColor colour;
    if (!CThumbnailPnl::ParseColorClipName(lpszName, &colour))
        return FALSE;
    std::vector<BYTE> frame;
    if (!RenderColorFrame(colour.m_Colors[0], nLines, frame))
        return FALSE;
    const DWORD nBytes = static_cast<DWORD>(frame.size());
    // nOut is the last frame's number, not a count, so 10 makes a clip of 11 frames. An index at
    // or past the clip count appends instead of inserting.
    if (nIndex >= model.GetClipCount())
        return model.AddStillClip(lpszName, frame.data(), nBytes, nOut + 1, NULL);
    return model.InsertStillClip(nIndex, lpszName, frame.data(), nBytes, nOut + 1);
}
