// Edits of the clip at the cursor: its in and out points.
#include "TimelinePnl.h"

#include "TesmarView.h"

namespace {

BOOL ShiftHeld()
{
    return (::GetKeyState(VK_SHIFT) & 0x8000) != 0;
}

}  // namespace

// The clip the in and out commands change, after the play stopped: the Insert AV clip at the
// cursor (3), else the Main AV clip there (1); 0 when there is none or a stop is under way.
int CTimelinePnl::EditTargetAtCursor(LONG* pFrame, int* pIndex, LONG* pIn, LONG* pOut)
{
    if (m_bStopping)
        return 0;
    StopAndWait(TRUE);
    *pFrame = m_Model.GetPosition();
    CString path;
    if (m_Model.GetInsClipAtFrame(*pFrame, &path, pIndex, pIn, pOut))
        return 3;
    if (m_Model.GetClipAtFrame(*pFrame, &path, pIndex, pIn, pOut, TRUE))
        return 1;
    return 0;
}

void CTimelinePnl::SetInPoint()
{
    CTesmarView* v = m_pView;
    LONG a = 0, nIn = 0, nOut = 0;
    int nIndex = -1;
    LONG nOrigin = static_cast<LONG>(m_Geometry.origin);
    const int nKind = EditTargetAtCursor(&a, &nIndex, &nIn, &nOut);
    if (nKind == 3) {
        const LONG s = m_Model.GetInsClipPosition(nIndex);
        if (v != NULL && !v->PushUndo())
            return;
        // Without Shift the clip keeps its place and starts with the frame at the cursor; with
        // Shift it is cut at the cursor where it stands.
        m_Model.SetInsClip(nIndex, a + nIn - s, nOut, ShiftHeld() ? a : s, TRUE);
        UpdateEditRequest(nIndex, 3);
        UpdatePositionRange();
        m_Model.GoToFrame(a);
    } else if (nKind == 1) {
        const LONG s = m_Model.GetClipStart(nIndex);
        if (v != NULL && !v->PushUndo())
            return;
        m_Model.SetClipInOut(nIndex, a + nIn - s, nOut, 1);
        UpdateEditRequest(nIndex, 1);
        UpdatePositionRange();
        m_Model.GoToFrame(m_Model.GetClipStart(nIndex));
        // The picture that was at the cursor moved to the clip's start: the view follows it.
        nOrigin = nOrigin < a - s ? 0 : AlignToScale(nOrigin + s - a);
    } else {
        return;
    }
    UpdateThumbnails(0, nOrigin);
    if (v != NULL)
        v->SetModified(TRUE);
}

void CTimelinePnl::SetOutPoint()
{
    CTesmarView* v = m_pView;
    LONG a = 0, nIn = 0, nOut = 0;
    int nIndex = -1;
    const int nKind = EditTargetAtCursor(&a, &nIndex, &nIn, &nOut);
    if (nKind == 3) {
        LONG n = 0;
        const LONG s = m_Model.GetInsClipStart(nIndex, &n, NULL);
        if (v != NULL && !v->PushUndo())
            return;
        m_Model.SetInsClip(nIndex, nIn, a + nOut - s - n + 1, s, TRUE);
        UpdateEditRequest(nIndex, 3);
    } else if (nKind == 1) {
        LONG n = 0;
        const LONG s = m_Model.GetClipStart(nIndex, &n);
        if (v != NULL && !v->PushUndo())
            return;
        m_Model.SetClipInOut(nIndex, nIn, a + nOut - s - n + 1, 1);
        UpdateEditRequest(nIndex, 1);
    } else {
        return;
    }
    m_Model.GoToFrame(a);
    UpdatePositionRange();
    UpdateThumbnails(0, static_cast<LONG>(m_Geometry.origin));
    if (v != NULL)
        v->SetModified(TRUE);
}
