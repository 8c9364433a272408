// Commands on one clip of the timeline: delete, separate at the cursor and trim in the Trimming
// dialog.
#include "TimelinePnl.h"

#include "TesmarView.h"
#include "TimecodeDialogs.h"

#include <vector>

namespace {

// A clip's audio envelope as a separate notes it: the edge levels and the points before the cut,
// at their timeline frames.
struct Envelope {
    int start = 100, end = 100;
    std::vector<std::pair<LONG, int>> points;
};

}  // namespace

int CTimelinePnl::FindCommandClip(int* pIndex)
{
    const LONG f = m_Model.GetPosition();
    CString path;
    LONG in = 0, out = 0;
    if (m_Model.GetInsClipAtFrame(f, &path, pIndex, &in, &out))
        return 3;
    if (m_Model.GetClipCount() > 0 && m_Model.GetClipAtFrame(f, &path, pIndex, &in, &out, TRUE))
        return 1;
    return 0;
}

void CTimelinePnl::DeleteSelectedClip()
{
    CTesmarView* v = m_pView;
    if ((v != NULL && v->m_bWaiting) || m_nSearch != 0 || m_Model.GetClipCount() == 0)
        return;
    StopAndWait(TRUE);
    int index = -1;
    const int kind = FindCommandClip(&index);
    if (kind == 0 || (v != NULL && !v->PushUndo()))
        return;
    if (kind == 3) {
        if (!m_Model.DeleteInsClip(index)) {
            if (v != NULL)
                v->DiscardLastUndo();
            return;
        }
        OnEditClipRemoved(index, 3);
        UpdatePositionRange();
        m_Model.GoToFrame(m_Model.GetPosition());
        UpdateThumbnails(0, static_cast<LONG>(m_Geometry.origin));
    } else {
        if (!m_Model.DeleteClip(index)) {
            if (v != NULL)
                v->DiscardLastUndo();
            return;
        }
        OnEditClipRemoved(index, 1);
        const int count = m_Model.GetClipCount();
        if (count > 0) {
            UpdatePositionRange();
            m_Model.SeekToClip(index < count ? index : count - 1);
            UpdateThumbnails(0, -1);
        } else {
            // The timeline is empty: the board leaves playback and shows the input again.
            m_Model.ResetTimeline();
            m_Model.EndPlayback(TRUE, v != NULL ? static_cast<DWORD>(v->m_nInputChannel) : 0);
            m_Geometry.origin = 0;
            m_nPlayStart = -1;
            UpdatePositionRange();
            if (m_pPositionSlider != NULL && m_pPositionSlider->m_hWnd != NULL)
                m_pPositionSlider->SetPos(0);
            if (m_hWnd != NULL)
                ::InvalidateRect(m_hWnd, NULL, FALSE);
        }
    }
    if (v != NULL) {
        v->ShowCursorFrame();
        v->SetModified(TRUE);
    }
}

BOOL CTimelinePnl::CanSeparateAtCursor()
{
    if (m_Model.GetClipCount() == 0)
        return FALSE;
    const LONG f = m_Model.GetPosition();
    CString path;
    int index = -1, t = -1;
    LONG in = 0, out = 0;
    return m_Model.GetInsClipAtFrame(f, &path, &index, &in, &out) || !m_Model.IsFrameInTransition(f, &t);
}

void CTimelinePnl::SeparateClip()
{
    CTesmarView* v = m_pView;
    if ((v != NULL && v->m_bWaiting) || m_nSearch != 0 || m_Model.GetClipCount() == 0)
        return;
    StopAndWait(TRUE);
    const LONG p = m_Model.GetPosition();
    int index = -1;
    const int kind = FindCommandClip(&index);
    if (kind == 0)
        return;
    CString path;
    LONG in = 0, out = 0, frames = 0, s = 0;
    if (kind == 3) {
        m_Model.GetInsClipInfo(index, &path, &in, &out, &s, &frames);
    } else {
        m_Model.GetClipInfo(index, &path, &in, &out, &frames);
        s = m_Model.GetClipStart(index);
    }
    if (p <= s)
        return;
    const LONG d = p - s;
    const int media = GetMediaType(path);

    // The cut takes the levels of the frames on either side of it; the points before it stay
    // on the first part.
    Envelope e;
    int levelAt = 100, levelBefore = 100;
    if (kind == 3) {
        levelAt = m_Model.GetInsAudioLevelAt(p);
        levelBefore = m_Model.GetInsAudioLevelAt(p - 1);
        m_Model.GetInsClipEdgeLevels(index, &e.start, &e.end);
        for (int k = 0; k < m_Model.GetInsClipLevelPointCount(index); ++k) {
            LONG f = 0;
            const int level = m_Model.GetInsClipLevelPoint(index, k, &f);
            if (f < p)
                e.points.emplace_back(f, level);
        }
    } else {
        levelAt = m_Model.GetAudioLevelAt(p);
        levelBefore = m_Model.GetAudioLevelAt(p - 1);
        m_Model.GetClipEdgeLevels(index, &e.start, &e.end);
        for (int k = 0; k < m_Model.GetClipLevelPointCount(index); ++k) {
            LONG f = 0;
            const int level = m_Model.GetClipLevelPoint(index, k, &f);
            if (f < p)
                e.points.emplace_back(f, level);
        }
    }
    if (v != NULL && !v->PushUndo())
        return;

    BOOL bDone = FALSE;
    if (kind == 1) {
        // The first part must not ripple the clips after it, and the transitions on either side
        // keep their lengths.
        const BOOL bRipple = m_Model.GetRipple();
        m_Model.SetRipple(FALSE);
        const int tEnding = index > 0 ? m_Model.FindTransition(index - 1, index) : -1;
        const int tStarting = m_Model.FindTransition(index, index + 1);
        const LONG endingLength = tEnding >= 0 ? m_Model.GetTransitionLength(tEnding) : 0;
        const LONG startingLength = tStarting >= 0 ? m_Model.GetTransitionLength(tStarting) : 0;
        if (m_Model.SetClipInOut(index, in + d, out, 1)) {
            m_Model.SetClipEdgeLevels(index, levelAt, e.end);
            if (InsertClipByKind(media, index, path, in, in + d - 1)) {
                bDone = TRUE;
                m_Model.SetClipEdgeLevels(index, e.start, levelBefore);
                for (const auto& pt : e.points)
                    m_Model.SetAudioLevelAtFrame(pt.first, pt.second);
                OnEditClipInserted(index, 1);
                // The second part is the clip the partner program edits.
                UpdateEditRequest(index + 1, 1);
                if (tEnding >= 0)
                    m_Model.SetTransitionLength(tEnding, endingLength);
                if (tStarting >= 0)
                    m_Model.SetTransitionLength(tStarting, startingLength);
            } else {
                m_Model.SetClipInOut(index, in, out, 1);
                m_Model.SetClipEdgeLevels(index, e.start, e.end);
            }
        }
        m_Model.SetRipple(bRipple);
    } else {
        if (m_Model.SetInsClip(index, in + d, out, p, TRUE)) {
            m_Model.SetInsClipEdgeLevels(index, levelAt, e.end);
            if (InsertInsClipByKind(media, index, path, in, in + d - 1, s)) {
                bDone = TRUE;
                m_Model.SetInsClipEdgeLevels(index, e.start, levelBefore);
                for (const auto& pt : e.points)
                    m_Model.SetInsAudioLevelAtFrame(pt.first, pt.second);
                OnEditClipInserted(index, 3);
                UpdateEditRequest(index + 1, 3);
            } else {
                m_Model.SetInsClip(index, in, out, s, TRUE);
                m_Model.SetInsClipEdgeLevels(index, e.start, e.end);
            }
        }
    }
    if (!bDone) {
        if (v != NULL)
            v->DiscardLastUndo();
        return;
    }
    UpdatePositionRange();
    m_Model.GoToFrame(p);
    UpdateThumbnails(0, static_cast<LONG>(m_Geometry.origin));
    if (v != NULL)
        v->SetModified(TRUE);
}

void CTimelinePnl::TrimClip()
{
    CTesmarView* v = m_pView;
    if ((v != NULL && v->m_bWaiting) || m_nSearch != 0 || m_Model.GetClipCount() == 0)
        return;
    StopAndWait(TRUE);
    int index = -1;
    const int kind = FindCommandClip(&index);
    if (kind == 0)
        return;
    CString path;
    LONG in = 0, out = 0, frames = 0, begin = 0;
    if (kind == 3)
        m_Model.GetInsClipInfo(index, &path, &in, &out, &begin, &frames);
    else
        m_Model.GetClipInfo(index, &path, &in, &out, &frames);
    const int media = GetMediaType(path);
    CTrimDialog dlg(v);
    dlg.m_bStill = media == 2 || media == 3;
    dlg.m_nIn = dlg.m_bStill ? 0 : in;
    dlg.m_nOut = dlg.m_bStill ? 0 : out;
    dlg.m_nDuration = out - in + 1;
    dlg.m_nSourceLength = frames;
    dlg.m_bBeginEditable = kind == 3;
    dlg.m_nBegin = begin;
    if (dlg.DoModal() != IDOK)
        return;
    const LONG nIn = dlg.m_bStill ? 0 : dlg.m_nIn;
    const LONG nOut = dlg.m_bStill ? dlg.m_nDuration - 1 : dlg.m_nOut;
    if (v != NULL && !v->PushUndo())
        return;
    LONG start = 0;
    if (kind == 3) {
        if (!m_Model.SetInsClip(index, nIn, nOut, dlg.m_nBegin, TRUE)) {
            if (v != NULL)
                v->DiscardLastUndo();
            return;
        }
        UpdateEditRequest(index, 3);
        start = m_Model.GetInsClipPosition(index);
    } else {
        if (!m_Model.SetClipInOut(index, nIn, nOut, 1)) {
            if (v != NULL)
                v->DiscardLastUndo();
            return;
        }
        UpdateEditRequest(index, 1);
        start = m_Model.GetClipStart(index);
    }
    UpdatePositionRange();
    m_Model.GoToFrame(start);
    UpdateThumbnails(0, -1);
    if (v != NULL) {
        v->ShowCursorFrame();
        v->SetModified(TRUE);
    }
}
