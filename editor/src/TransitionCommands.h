// The timeline's transition and fade commands: editing, rendering, deleting, copying and
// pasting the selected transition, a transition on every clip boundary, and the fades in and
// out made of a colour clip and a transition.
#pragma once

#include <afxwin.h>

#include "TimelineCommandHost.h"

#include <EffectParam.h>

#include <memory>
#include <vector>

class CMltAvi;

class CTransitionCommands {
public:
    CTransitionCommands(CMltAvi& model, CTimelineCommandHost& host) : m_Model(model), m_Host(host) {}
    CTransitionCommands(const CTransitionCommands&) = delete;
    CTransitionCommands& operator=(const CTransitionCommands&) = delete;

    // The transition of the frame becomes the selected one; FALSE (the selection kept) when
    // no transition lies there.
    BOOL SelectTransitionAt(LONG nFrame);
    BOOL EditTransition();
    void RenderTransition();
    void DeleteTransition();
    void CopyTransition();
    void PasteTransition();
    BOOL CanPasteTransition() const { return m_bHasCopy; }
    // A transition of that length and a copy of the effect (the model's default without one) on
    // every clip boundary that has none; one undo step.
    void SetAllTransitions(LONG nLength, const CEffectParam* pEffect);
    // A fade of n frames (-1: up to the cursor, or from it) from or to a one-colour clip.
    void AddFadeIn(LONG n);
    void AddFadeOut(LONG n);

    // The fixed fade commands' lengths, steps 0 (half a second) to 5 (five seconds).
    static LONG FixedFadeLength(int nStep, BOOL bPal);
    // A one-colour DV frame of the standard's lines (576 or 480).
    static BOOL RenderColorFrame(COLORREF colour, int nLines, std::vector<BYTE>& frame);
    // The colour clip of that name (its first colour), frames 0..nOut, into Main AV before the
    // index or after the last clip.
    static BOOL PutColorClip(CMltAvi& model, int nIndex, LPCTSTR lpszName, LONG nOut, int nLines);

    int m_nSelected = -1;
    BOOL m_bHasCopy = FALSE;
    LONG m_nCopyLength = 0;
    CEffectParam m_Copy;

private:
    BOOL IsRefused() { return m_Host.IsWaitingForJob(); }
    // The timeline shown again after a change of the clips (position, strip, slider).
    void ShowChangedTimeline(LONG nFrame);
    BOOL AddFade(LONG n, BOOL bIn);

    CMltAvi& m_Model;
    CTimelineCommandHost& m_Host;
};
