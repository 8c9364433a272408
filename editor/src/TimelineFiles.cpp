// Files on the timeline: media kinds, placing a file at the cursor, the header's file dialog,
// and the track and effect sections of the project file and of the undo snapshots.
#include "TimelinePnl.h"

#include "MediaFiles.h"
#include "TesmarView.h"
#include "resource.h"

#include <afxdlgs.h>

#include <vector>

int CTimelinePnl::GetMediaType(LPCTSTR lpszPath)
{
    return MediaKindOf(lpszPath);
}

// Any kind but 0 returns FALSE and leaves the model unchanged. SerializeTracks depends on that
// result to tell an added clip from one it has to list as dropped.
BOOL CTimelinePnl::AddClipByKind(int nKind, LPCTSTR lpszPath, LONG nIn, LONG nOut)
{
    // Stills and colour clips come with the bin.
    return nKind == 0 ? m_Model.AddClip(lpszPath, nIn, nOut, FALSE) : FALSE;
}

BOOL CTimelinePnl::InsertClipByKind(int nKind, int nIndex, LPCTSTR lpszPath, LONG nIn, LONG nOut)
{
    return nKind == 0 ? m_Model.InsertClip(nIndex, lpszPath, nIn, nOut) : FALSE;
}

BOOL CTimelinePnl::AddInsClipByKind(int nKind, LPCTSTR lpszPath, LONG nIn, LONG nOut, LONG nPosition)
{
    return nKind == 0 ? m_Model.AddInsClip(lpszPath, nIn, nOut, nPosition) : FALSE;
}

BOOL CTimelinePnl::InsertInsClipByKind(int nKind, int nIndex, LPCTSTR lpszPath, LONG nIn, LONG nOut, LONG nPosition)
{
    return nKind == 0 ? m_Model.InsertInsClip(nIndex, lpszPath, nIn, nOut, nPosition) : FALSE;
}

// The undo snapshot is taken before the first change, so each way out after it either keeps a real
// change or discards the snapshot. The cursor ends on the new clip in both branches.
void CTimelinePnl::InsertFileAt(LPCTSTR lpszPath, LONG nIn, LONG nOut)
{
    const int k = GetMediaType(lpszPath);
    if (k != 0 && k != 2 && k != 3)
        return;
    CTesmarView* v = m_pView;
    if (v != NULL && !v->PushUndo())
        return;
    BOOL bDone;
    const int count = m_Model.GetClipCount();
    const LONG position = m_Model.GetPosition();
    // A cursor before the last frame inserts, while an empty timeline or a cursor on the last
    // frame appends. With 100 frames, position 98 inserts and position 99 appends.
    if (count > 0 && position < m_Model.GetFrameCount() - 1) {
        int nIndex = -1;
        m_Model.GetClipAtFrame(position, NULL, &nIndex, NULL, NULL, TRUE);
        // With no clip found at the cursor the file goes to the front, or to index 1 when Shift is
        // held.
        if (nIndex < 0)
            nIndex = 0;
        // Without Shift the file goes in front of the clip at the cursor, with Shift behind it.
        if ((::GetKeyState(VK_SHIFT) & 0x8000) != 0)
            ++nIndex;
        bDone = InsertClipByKind(k, nIndex, lpszPath, nIn, nOut);
        if (bDone) {
            // An insertion moves the index of the clips behind it, so it is reported. An append
            // moves none and needs no such call. The 1 is the Main AV kind, as in the edit
            // requests.
            OnEditClipInserted(nIndex, 1);
            m_Model.SeekToClip(nIndex);
        }
    } else {
        bDone = AddClipByKind(k, lpszPath, nIn, nOut);
        if (bDone)
            m_Model.GoToFrame(m_Model.GetClipStart(m_Model.GetClipCount() - 1));
    }
    // Nothing changed, so the snapshot goes too. Otherwise the next undo would be a step without
    // effect.
    if (!bDone) {
        if (v != NULL)
            v->DiscardLastUndo();
        return;
    }
    UpdatePositionRange();
    UpdateThumbnails(0, -1);
    if (v != NULL) {
        v->SetModified(TRUE);
        v->ShowCursorFrame();
    }
}

// The cursor's clip is looked up on Main AV alone. The result is -1 when there is none, whatever
// the model left in the index.
int CTimelinePnl::GetCursorClipIndex()
{
    int index = -1;
    if (!m_Model.GetClipAtFrame(m_Model.GetPosition(), NULL, &index, NULL, NULL, TRUE))
        return -1;
    return index;
}

// Takes no undo snapshot and neither moves the cursor nor redraws, so a caller that wants these
// does them itself, with the snapshot before the call. An index at or past the clip count appends.
BOOL CTimelinePnl::PutMainClip(int nIndex, LPCTSTR lpszPath, LONG nIn, LONG nOut)
{
    const int k = GetMediaType(lpszPath);
    BOOL bDone;
    if (nIndex < m_Model.GetClipCount()) {
        bDone = InsertClipByKind(k, nIndex, lpszPath, nIn, nOut);
        if (bDone)
            OnEditClipInserted(nIndex, 1);
    } else {
        bDone = AddClipByKind(k, lpszPath, nIn, nOut);
    }
    if (!bDone)
        return FALSE;
    UpdatePositionRange();
    if (m_pView != NULL)
        m_pView->SetModified(TRUE);
    return TRUE;
}

// The thumbnails and tracks are redone last, after the scale and the position have changed, so
// that they show the final state.
void CTimelinePnl::ShowClip(int nIndex)
{
    FitScale();
    m_Model.SeekToClip(nIndex);
    UpdateThumbnails(0, -1);
    RedrawTracks();
}

void CTimelinePnl::AskAndInsertFile()
{
    CWinApp* pApp = AfxGetApp();
    CString dir = pApp->GetProfileString("Config", "OpenDir2", "");
    CFileDialog dlg(TRUE, "avi", NULL, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                    "AVI Files (*.avi)|*.avi|All Files (*.*)|*.*||", this);
    dlg.m_ofn.lpstrTitle = "ファイルの設定";
    // The dialog keeps only a pointer into the string, so dir has to live until DoModal returns.
    if (!dir.IsEmpty())
        dlg.m_ofn.lpstrInitialDir = dir;
    const BOOL bOk = dlg.DoModal() == IDOK;
    // What the dialog covered is painted again before the timeline changes.
    if (CWnd* pMain = AfxGetMainWnd())
        pMain->UpdateWindow();
    if (bOk) {
        // Play is stopped only once a file was chosen, so cancelling the dialog leaves it running.
        // It has to stop before the insertion reads the cursor position and changes the clips.
        StopAndWait(TRUE);
        InsertFileAt(dlg.GetPathName(), -1, -1);
    }
    // Without OFN_NOCHANGEDIR the dialog can leave the process in the folder the user browsed to.
    // That folder is remembered, after a cancel as well.
    char current[MAX_PATH] = "";
    if (::GetCurrentDirectory(MAX_PATH, current) != 0)
        pApp->WriteProfileString("Config", "OpenDir2", current);
}

namespace {

// The level envelope of a clip as the sections hold it.
struct Levels {
    // Has to equal points.size(): WriteLevels stores this number but loops over the points, and a
    // mismatch would shift all that is read after it.
    DWORD count = 0;
    WORD start = 100, end = 100;
    // Pairs of frame and level. For Main AV the frames are those of a timeline without
    // transitions, for the other rows those the model returns.
    std::vector<std::pair<DWORD, WORD>> points;
};

void WriteLevels(CArchive& ar, const Levels& l)
{
    ar << l.count << l.start << l.end;
    for (const auto& p : l.points)
        ar << p.first << p.second;
}

Levels ReadLevels(CArchive& ar)
{
    Levels l;
    ar >> l.count >> l.start >> l.end;
    // Each point is six bytes; a count the archive cannot hold is a damaged file.
    if (l.count > 0x1000000)
        AfxThrowArchiveException(CArchiveException::badIndex);
    // The limit above comes before this allocation on purpose. It allows 16,777,216 points, which
    // are 96 MiB in the archive, so a damaged count cannot ask for gigabytes.
    l.points.resize(l.count);
    for (auto& p : l.points)
        ar >> p.first >> p.second;
    return l;
}

}  // namespace

// Stores or loads Main AV, Insert AV and the two Ex Audio tracks in that order. The Main AV count
// is not written here, so on loading nMainCount has to be the number of entries that were stored.
// The other tracks carry their own counts.
void CTimelinePnl::SerializeTracks(CArchive& ar, DWORD nMainCount)
{
    CTesmarView* v = m_pView;
    if (ar.IsStoring()) {
        for (int i = 0; i < static_cast<int>(nMainCount) && i < m_Model.GetClipCount(); ++i) {
            CString path;
            LONG in = 0, out = 0;
            m_Model.GetClipInfo(i, &path, &in, &out, NULL);
            // The points are signed in the model and unsigned in the archive. Loading casts them
            // back, so -1 goes out as 0xFFFFFFFF and returns as -1.
            ar << path << static_cast<DWORD>(in) << static_cast<DWORD>(out);
            const int kind = GetMediaType(path);
            // No flag marks this extra string. Loading decides from the path's kind whether to
            // read it, so both tests have to agree or the archive is read out of step.
            if (kind == 2 || kind == 3)
                ar << m_Model.GetClipStillFile(i);
            Levels l;
            int s = 100, e = 100;
            m_Model.GetClipEdgeLevels(i, &s, &e);
            l.start = static_cast<WORD>(s);
            l.end = static_cast<WORD>(e);
            const LONG overlap = m_Model.GetOverlapBefore(i);
            l.count = static_cast<DWORD>(m_Model.GetClipLevelPointCount(i));
            for (DWORD n = 0; n < l.count; ++n) {
                LONG f = 0;
                int level = m_Model.GetClipLevelPoint(i, static_cast<int>(n), &f);
                // Adding the overlap turns a frame of the timeline into one of a timeline without
                // transitions. If clip 0 has 100 frames and clip 1 overlaps it by 10, clip 1
                // starts at 90, and its point at frame 95 is stored as 105.
                l.points.emplace_back(static_cast<DWORD>(f + overlap), static_cast<WORD>(level));
            }
            WriteLevels(ar, l);
        }
        ar << static_cast<DWORD>(m_Model.GetInsClipCount());
        for (int i = 0; i < m_Model.GetInsClipCount(); ++i) {
            CString path;
            LONG in = 0, out = 0, pos = 0;
            m_Model.GetInsClipInfo(i, &path, &in, &out, &pos, NULL);
            ar << path << static_cast<DWORD>(in) << static_cast<DWORD>(out) << static_cast<DWORD>(pos);
            const int kind = GetMediaType(path);
            if (kind == 2 || kind == 3)
                ar << m_Model.GetInsClipStillFile(i);
            Levels l;
            int s = 100, e = 100;
            m_Model.GetInsClipEdgeLevels(i, &s, &e);
            l.start = static_cast<WORD>(s);
            l.end = static_cast<WORD>(e);
            l.count = static_cast<DWORD>(m_Model.GetInsClipLevelPointCount(i));
            for (DWORD n = 0; n < l.count; ++n) {
                LONG f = 0;
                int level = m_Model.GetInsClipLevelPoint(i, static_cast<int>(n), &f);
                // Unlike on Main AV, no overlap is added: the frame is stored as the model gives
                // it, and loading uses it unchanged.
                l.points.emplace_back(static_cast<DWORD>(f), static_cast<WORD>(level));
            }
            WriteLevels(ar, l);
        }
        // The index k is 0 for Ex Audio1 and 1 for Ex Audio2. These entries have no still file
        // string in either direction.
        for (int k = 0; k < 2; ++k) {
            ar << static_cast<DWORD>(m_Model.GetExClipCount(k));
            for (int i = 0; i < m_Model.GetExClipCount(k); ++i) {
                CString path;
                LONG in = 0, out = 0, pos = 0;
                m_Model.GetExClipInfo(k, i, &path, &in, &out, &pos, NULL);
                ar << path << static_cast<DWORD>(in) << static_cast<DWORD>(out) << static_cast<DWORD>(pos);
                Levels l;
                int s = 100, e = 100;
                m_Model.GetExClipEdgeLevels(k, i, &s, &e);
                l.start = static_cast<WORD>(s);
                l.end = static_cast<WORD>(e);
                l.count = static_cast<DWORD>(m_Model.GetExClipLevelPointCount(k, i));
                for (DWORD n = 0; n < l.count; ++n) {
                    LONG f = 0;
                    int level = m_Model.GetExClipLevelPoint(k, i, static_cast<int>(n), &f);
                    l.points.emplace_back(static_cast<DWORD>(f), static_cast<WORD>(level));
                }
                WriteLevels(ar, l);
            }
        }
        return;
    }

    // Loading. Stored Main AV points are frames of a timeline without transitions; they are
    // mapped through the stored clip starts onto the clips that were added, so that a clip left
    // out (its media missing) moves no point of another clip.
    m_Model.SetLoading(TRUE);
    // Ends the loading state on each way out, also when the archive throws halfway through a
    // damaged file.
    struct Guard {
        CMltAvi& m;
        ~Guard() { m.SetLoading(FALSE); }
    } guard{m_Model};
    // Holds indices of the stored order, which differ from those on the timeline as soon as one
    // clip is left out.
    std::vector<DWORD> dropped;
    int64_t storedStart = 0;
    for (DWORD j = 0; j < nMainCount; ++j) {
        CString path, still;
        DWORD in = 0, out = 0;
        ar >> path >> in >> out;
        if (v != NULL)
            v->RelinkMissingFile(path);
        const int kind = GetMediaType(path);
        if (kind == 2 || kind == 3)
            ar >> still;
        // Both ends count, so in 10 and out 19 give 10 frames. The 64-bit sum keeps extreme stored
        // values from overflowing.
        const int64_t storedLength = static_cast<int64_t>(static_cast<LONG>(out)) - static_cast<LONG>(in) + 1;
        const BOOL bAdded = AddClipByKind(kind, path, static_cast<LONG>(in), static_cast<LONG>(out));
        // Read even when the clip was not added, since the archive has to move past its levels to
        // reach the next entry.
        Levels l = ReadLevels(ar);
        if (bAdded) {
            const int i = m_Model.GetClipCount() - 1;
            m_Model.SetClipEdgeLevels(i, l.start, l.end);
            LONG length = 0;
            const LONG start = m_Model.GetClipStart(i, &length);
            for (const auto& p : l.points) {
                // If a dropped clip of 100 frames comes first, storedStart is 100 for the next
                // one. Its point stored at 120 has offset 20 and, with the clip now starting at 0,
                // lands on frame 20. Offsets outside the added clip are skipped so that they
                // cannot reach a neighbour.
                const int64_t offset = static_cast<int64_t>(p.first) - storedStart;
                if (offset >= 0 && offset < length)
                    m_Model.SetAudioLevelAtFrame(static_cast<LONG>(start + offset), p.second);
            }
        } else {
            dropped.push_back(j);
        }
        // Advances for dropped clips as well, because the stored points still count their frames.
        // A reversed range adds nothing.
        storedStart += storedLength > 0 ? storedLength : 0;
    }
    m_Model.SetDroppedMainClips(dropped);
    DWORD n = 0;
    ar >> n;
    for (DWORD j = 0; j < n; ++j) {
        CString path, still;
        DWORD in = 0, out = 0, pos = 0;
        ar >> path >> in >> out >> pos;
        if (v != NULL)
            v->RelinkMissingFile(path);
        const int kind = GetMediaType(path);
        if (kind == 2 || kind == 3)
            ar >> still;
        const BOOL bAdded =
            AddInsClipByKind(kind, path, static_cast<LONG>(in), static_cast<LONG>(out), static_cast<LONG>(pos));
        Levels l = ReadLevels(ar);
        if (bAdded) {
            m_Model.SetInsClipEdgeLevels(m_Model.GetInsClipCount() - 1, l.start, l.end);
            // The call names a frame and no clip, so the clip has to be on the track before its
            // points are set.
            for (const auto& p : l.points)
                m_Model.SetInsAudioLevelAtFrame(static_cast<LONG>(p.first), p.second);
        }
    }
    for (int k = 0; k < 2; ++k) {
        ar >> n;
        for (DWORD j = 0; j < n; ++j) {
            CString path;
            DWORD in = 0, out = 0, pos = 0;
            ar >> path >> in >> out >> pos;
            if (v != NULL)
                v->RelinkMissingFile(path);
            const BOOL bAdded =
                m_Model.AddExClip(k, path, static_cast<LONG>(in), static_cast<LONG>(out), static_cast<LONG>(pos));
            Levels l = ReadLevels(ar);
            if (bAdded) {
                m_Model.SetExClipEdgeLevels(k, m_Model.GetExClipCount(k) - 1, l.start, l.end);
                for (const auto& p : l.points)
                    m_Model.SetExAudioLevelAtFrame(k, static_cast<LONG>(p.first), p.second);
            }
        }
    }
}

// The same two calls store and load, so their order is the layout of the archive and has to stay.
void CTimelinePnl::SerializeEffects(CArchive& ar)
{
    m_Model.SerializeTransitions(ar);
    m_Model.SerializeTitles(ar);
}

void CTimelinePnl::UpdatePositionRange()
{
    if (m_pPositionSlider != NULL && m_pPositionSlider->m_hWnd != NULL) {
        const LONG n = m_Model.GetFrameCount();
        // The slider counts frames from 0, so 250 frames give 0 to 249. An empty timeline gives 0
        // to 0 instead of a negative end.
        m_pPositionSlider->SetRange(0, n > 0 ? n - 1 : 0, TRUE);
    }
}
