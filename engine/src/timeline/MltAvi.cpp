// The timeline engine as a whole: construction, the reset of the model, the stop before every
// change, the sharing of media objects between clips, the media-change check and the small
// model queries.
#include "MltAvi.h"
#include "MediaMessages.h"

#include "DvAudio.h"
#include "MediaUtil.h"

#include <kvtx32.h>

#include <algorithm>
#include <new>

// Holds the timeline model (main clips, placed clips, transitions and titles) together with the
// media objects those clips point to. Clips carry plain pointers; m_Media and m_WaveMedia own the
// objects, so clips of one file share one object, which goes once no clip names it. The Acquire
// methods look in the live list, then in the pool, then open the file. Starts and lengths are
// worked out from clip lengths less transition overlaps, or read from tables built for a play job.
// Code that changes the model must first stop the job, and afterwards recount the frames and reset
// the lookup hints.
IMPLEMENT_DYNCREATE(CMltAvi, CAVIThread)

BEGIN_MESSAGE_MAP(CMltAvi, CAVIThread)
END_MESSAGE_MAP()

CMltAvi* CMltAvi::s_pPreviewEngine = NULL;

namespace {


// The lists own their objects. Pool lists may hold NULL entries left by TakeFromPool, and deleting
// those does nothing.
template <class T>
void DeleteAll(std::vector<T*>& list)
{
    for (T* p : list)
        delete p;
    list.clear();
}

}  // namespace

CMltAvi::CMltAvi()
    : m_bSpansBuilt(FALSE),
      m_nExcludedIns(-1),
      m_bRouting(FALSE),
      m_pOwnerWnd(NULL),
      m_nQueuedAhead(0),
      m_nBufferThreshold(15),
      m_nTimelineFrames(0),
      m_nBoardFrame(0),
      m_nNextRingFrame(0),
      m_nCaptureEntry(-1),
      m_bLoop(FALSE),
      m_nReportMode(0),
      m_nLastClipA(-1),
      m_nLastClipB(-1),
      m_nLastClipIns(-1),
      m_nPanelWord(1),
      m_nEndRequest(0),
      m_nTotalCaptured(0),
      m_nNotCaptured(0),
      m_bStopAtEnds(TRUE),
      m_bLoading(FALSE),
      m_bMediaCheckArmed(FALSE),
      m_bMediaCheckResult(FALSE),
      m_bRipple(FALSE),
      m_pLastMediaRead(NULL),
      m_nLastComposed(-1),
      m_nFieldRate(50),
      m_bEffectsOff(FALSE),
      m_bFilmStrip(TRUE),
      m_bKeepRenders(FALSE),
      m_bShowA(FALSE),
      m_bDual(FALSE),
      m_nSafeWidth(672),
      m_nSafeHeight(538),
      m_bSilentShow(FALSE),
      m_bCaptureFailed(FALSE),
      m_bSkipRequest(FALSE),
      m_nPreviewTransition(-1)
{
    // Members inherited from a base class cannot stand in the initializer list, so the job state
    // is set here.
    m_nState = stateStopped;
    m_nMode = modeNone;
    m_bRunning = 0;
    // Otherwise the framework would delete the object when its thread ends, and the whole model
    // with it.
    m_bAutoDelete = FALSE;
    m_bRecordToTape = FALSE;
    m_bPause = FALSE;
    m_nPlaybackState = 0;
    m_nPosition = 0;
    m_bShuttling = FALSE;
    m_nShuttleSpeed = 0;
    m_nWheelMessage = 0;
    for (int k = 0; k < 2; ++k) {
        m_nExcludedEx[k] = -1;
        m_bExEnabled[k] = TRUE;
        m_nExLastClip[k] = -1;
        m_bExActive[k] = FALSE;
        m_wExLevel[k] = 0;
        m_wExRate[k] = 0;
        m_nExSamples[k] = 0;
    }
    std::fill(std::begin(m_nRender), std::end(m_nRender), 0);
    std::fill(std::begin(m_nRenderMore), std::end(m_nRenderMore), 0);
    std::fill(std::begin(m_nRenderBook), std::end(m_nRenderBook), 0);

    m_Effects.LoadPlugins();
    m_nFieldRate = KvtGetAdjustment(1) == 1 ? 50 : 60;
    m_nSafeWidth = GetPrivateProfileInt("Tavik", "OverScanX", 672, "sarvico.ini");
    m_nSafeHeight = GetPrivateProfileInt("Tavik", "OverScanY", s_bPal ? 538 : 452, "sarvico.ini");
    SYSTEM_INFO info = {};
    GetSystemInfo(&info);
    m_bDual = info.dwNumberOfProcessors >= 2;

    // -1 means that nothing has been looked up yet. ResetLookupCaches sets the same values, so a
    // new hint belongs in both places.
    m_nTransFrameHint = m_nTransFoundHint = m_nVisibleHint = m_nMainHint = m_nInsHint = -1;
    m_nExHint[0] = m_nExHint[1] = -1;
    m_nTitleFrameHint = m_nTitleFoundHint = -1;
    m_nTransIndexHint = 0;
    m_nTitleResult = 0;
}

CMltAvi::~CMltAvi()
{
    // A capture still running refuses the reset; the model goes with the object all the same.
    ResetTimeline();
    if (IsJobRunning())
        return;
    // The reset empties m_Media and m_WaveMedia but leaves the pools alone, so they are freed
    // here.
    FreeMediaPool();
}

// Returns TRUE once no job runs, and FALSE without stopping anything while a capture or a
// recording is on. Message handlers can run during the wait, so a caller should look at the model
// only after the return.
BOOL CMltAvi::StopJobAndWait()
{
    if (!IsJobRunning())
        return TRUE;
    // Read once, so that both tests see the same state even if the worker changes it in between.
    const int nState = m_nState;
    if (nState == stateCapturing || nState == stateRecording)
        return FALSE;
    Stop();
    // Messages are pumped instead of blocking: a worker that sends a message to a window of this
    // thread would otherwise wait for this thread while this thread waits for it. Wheel messages
    // are taken off the queue and dropped.
    while (IsJobRunning()) {
        MSG msg;
        if (PeekMessage(&msg, NULL, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_MOUSEWHEEL)
                continue;
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        } else {
            // Gives up the processor while the queue is empty; without it the loop would spin
            // until the worker ends.
            Sleep(1);
        }
    }
    return TRUE;
}

// Does nothing when the job refuses to stop. Media handed to the pool by ReleaseMediaToPool
// beforehand survive, because only the live lists are deleted here.
void CMltAvi::ResetTimeline()
{
    if (!StopJobAndWait())
        return;
    // From here until the clip lists are cleared their pMedia pointers lead to deleted objects, so
    // nothing in between may follow them.
    DeleteAll(m_Media);
    m_CaptureList.clear();
    // Clearing the vector drops the pLevel pointers without freeing what they point to, so each is
    // deleted first.
    for (MainClip& c : m_Main)
        delete c.pLevel;
    m_Main.clear();
    for (PlacedClip& c : m_Ins)
        delete c.pLevel;
    m_Ins.clear();
    for (Transition& t : m_Trans)
        FreeTransition(t);
    m_Trans.clear();
    for (Title& t : m_Titles)
        FreeTitle(t);
    m_Titles.clear();
    m_DroppedMainClips.clear();
    DeleteAll(m_WaveMedia);
    for (int k = 0; k < 2; ++k) {
        for (PlacedClip& c : m_Ex[k])
            delete c.pLevel;
        m_Ex[k].clear();
        m_nExcludedEx[k] = -1;
        m_bExEnabled[k] = TRUE;
    }
    // The set holds bare addresses. A new object could get the address of a deleted one and be
    // taken for a medium whose file is closed.
    m_MediaClosed.clear();
    ClearSpanCaches();
    m_nState = stateStopped;
    m_bPause = FALSE;
    m_bShuttling = FALSE;
    m_nTimelineFrames = 0;
    m_nPosition = 0;
    m_nExcludedIns = -1;
    m_nPanelWord = 1;
    ResetLookupCaches();
}

// Moves ownership without closing anything, so a later Acquire call for the same path gets the
// object back without opening the file again. What nobody takes back stays until FreeMediaPool.
void CMltAvi::ReleaseMediaToPool()
{
    m_Pool.insert(m_Pool.end(), m_Media.begin(), m_Media.end());
    m_Media.clear();
    m_WavePool.insert(m_WavePool.end(), m_WaveMedia.begin(), m_WaveMedia.end());
    m_WaveMedia.clear();
}

void CMltAvi::FreeMediaPool()
{
    DeleteAll(m_Pool);
    DeleteAll(m_WavePool);
}

void CMltAvi::NoMemory()
{
    MessageBox(NULL, media_msg::kNoMemory, AfxGetAppName(), MB_OK);
}

BOOL CMltAvi::CheckFileExists(LPCTSTR lpszPath, BOOL bLoadingNotice)
{
    OFSTRUCT of = {};
    // OF_EXIST opens the file and closes it again at once, so there is no handle to give back.
    if (lpszPath && OpenFile(lpszPath, &of, OF_EXIST) != HFILE_ERROR)
        return TRUE;
    // The missing-media notice needs all three: the caller's wish, a load in progress and a file
    // that was not found. Another failure, such as a refused access, shows the system's own error.
    if (bLoadingNotice && m_bLoading && GetLastError() == ERROR_FILE_NOT_FOUND)
        MessageBox(NULL, media_msg::kMissingMedia, AfxGetAppName(), MB_OK | MB_ICONINFORMATION);
    else
        ShowLastError();
    return FALSE;
}

// Only looks: an object found in the pool stays there and still belongs to it. The live list goes
// first, and the pool needs the NULL test for its emptied entries. Stills and files are not told
// apart here.
CAVIThread* CMltAvi::FindMedia(LPCTSTR lpszPath) const
{
    const CString strPath = lpszPath ? lpszPath : "";
    for (CAVIThread* p : m_Media)
        if (p->GetFileName() == strPath)
            return p;
    for (CAVIThread* p : m_Pool)
        if (p && p->GetFileName() == strPath)
            return p;
    return NULL;
}

namespace {

// Takes the object of that path out of a pool: its entry stays, emptied.
CAVIThread* TakeFromPool(std::vector<CAVIThread*>& pool, const CString& strPath, bool bStill)
{
    for (CAVIThread*& p : pool)
        if (p && p->GetFileName() == strPath && (p->IsStillFrame() != FALSE) == bStill) {
            CAVIThread* pFound = p;
            // p refers to the entry itself, so this empties it. Were the pointer left behind,
            // FreeMediaPool would delete an object that a live list owns by then.
            p = NULL;
            return pFound;
        }
    return NULL;
}

}  // namespace

// The object returned belongs to m_Media, and the caller must not delete it. A second clip of the
// same path gets the same pointer. On NULL, m_Media is as it was before.
CAVIThread* CMltAvi::AcquireMedia(LPCTSTR lpszPath)
{
    const CString strPath = lpszPath;
    for (CAVIThread* p : m_Media)
        if (p->GetFileName() == strPath && !p->IsStillFrame())
            return p;
    CAVIThread* pMedia = TakeFromPool(m_Pool, strPath, false);
    if (!pMedia) {
        pMedia = NewObject<CAVIThread>();
        if (!pMedia) {
            NoMemory();
            return NULL;
        }
        if (!pMedia->OpenAvi(strPath, TRUE)) {
            delete pMedia;
            return NULL;
        }
    }
    m_Media.push_back(pMedia);
    return pMedia;
}

// Stills are shared by name alone: when one of that name is live or pooled it is returned, and
// pFrame and lpszSource are not looked at.
CAVIThread* CMltAvi::AcquireStill(LPCTSTR lpszName, const BYTE* pFrame, DWORD nFrameBytes, LPCTSTR lpszSource)
{
    const CString strName = lpszName ? lpszName : "";
    for (CAVIThread* p : m_Media)
        if (p->GetFileName() == strName && p->IsStillFrame())
            return p;
    CAVIThread* pMedia = TakeFromPool(m_Pool, strName, true);
    if (!pMedia) {
        pMedia = NewObject<CAVIThread>();
        if (!pMedia) {
            NoMemory();
            return NULL;
        }
        // A source path that is not empty wins over the picture in memory. With neither, bOpened
        // is false and the new object is deleted again.
        const bool bOpened = lpszSource && *lpszSource ? pMedia->OpenStillFile(strName, lpszSource)
                                                       : pFrame && pMedia->CreateStillFile(strName, pFrame, nFrameBytes);
        if (!bOpened) {
            delete pMedia;
            return NULL;
        }
    }
    m_Media.push_back(pMedia);
    return pMedia;
}

CSNDThread* CMltAvi::AcquireWave(LPCTSTR lpszPath)
{
    const CString strPath = lpszPath;
    for (CAVIThread* p : m_WaveMedia)
        if (p->GetFileName() == strPath)
            return static_cast<CSNDThread*>(p);
    // The cast is not checked at run time, so m_WaveMedia and its pool must hold nothing but
    // CSNDThread objects.
    CSNDThread* pWave = static_cast<CSNDThread*>(TakeFromPool(m_WavePool, strPath, false));
    if (!pWave) {
        pWave = NewObject<CSNDThread>();
        if (!pWave) {
            NoMemory();
            return NULL;
        }
        if (!pWave->OpenWave(strPath)) {
            delete pWave;
            return NULL;
        }
    }
    m_WaveMedia.push_back(pWave);
    return pWave;
}

// nSkipMain and nSkipIns leave one clip out of the search, to ask whether another clip still needs
// the object; -1 skips none. The m_Ex lists are not searched, since ReleaseWaveIfUnused looks
// after their media.
BOOL CMltAvi::MediaInUse(const CAVIThread* pMedia, int nSkipMain, int nSkipIns) const
{
    for (size_t i = 0; i < m_Main.size(); ++i)
        if (static_cast<int>(i) != nSkipMain && m_Main[i].pMedia == pMedia)
            return TRUE;
    for (size_t i = 0; i < m_Ins.size(); ++i)
        if (static_cast<int>(i) != nSkipIns && m_Ins[i].pMedia == pMedia)
            return TRUE;
    return FALSE;
}

void CMltAvi::ReleaseMediaIfUnused(CAVIThread* pMedia)
{
    if (!pMedia || MediaInUse(pMedia, -1, -1))
        return;
    // A pointer m_Media does not list is left alone. Up to here it has only been compared, never
    // followed, so ReplaceMediaClips may pass one whose object went with its last clip.
    auto it = std::find(m_Media.begin(), m_Media.end(), pMedia);
    if (it == m_Media.end())
        return;
    m_Media.erase(it);
    // Other places that remember the address forget it before the object goes.
    m_MediaClosed.erase(pMedia);
    if (m_pLastMediaRead == pMedia)
        m_pLastMediaRead = NULL;
    delete pMedia;
}

void CMltAvi::ReleaseWaveIfUnused(CAVIThread* pMedia)
{
    if (!pMedia)
        return;
    for (int k = 0; k < 2; ++k)
        for (const PlacedClip& c : m_Ex[k])
            if (c.pMedia == pMedia)
                return;
    auto it = std::find(m_WaveMedia.begin(), m_WaveMedia.end(), pMedia);
    if (it == m_WaveMedia.end())
        return;
    m_WaveMedia.erase(it);
    delete pMedia;
}

namespace {

// Returns -1 on failure, which keeps a file that cannot be found apart from an empty one with size
// 0.
LONGLONG FileSize(const CString& strPath)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesEx(strPath, GetFileExInfoStandard, &data))
        return -1;
    return (static_cast<LONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

}  // namespace

// Closes the files of the media and notes their sizes, so that RefreshChangedMedia can later tell
// which of them changed. Stills are left out of both steps.
void CMltAvi::NoteMediaFileSizes()
{
    for (CAVIThread* p : m_Media) {
        // A medium already in the set keeps its first noted size; noting it again would hide a
        // change made since.
        if (p->IsStillFrame() || m_MediaClosed.count(p))
            continue;
        // The queued-frames field carries the low 32 bits of the size while the file is closed.
        // 3,000,000,000 bytes are stored as -1,294,967,296, and the comparison in
        // RefreshChangedMedia turns them back through DWORD.
        p->SetQueuedFrames(static_cast<LONG>(FileSize(p->GetFileName())));
        p->GetAviFile().Close();
        m_MediaClosed.insert(p);
    }
    m_bMediaCheckArmed = TRUE;
    m_bMediaCheckResult = FALSE;
}

// Does its work once for each NoteMediaFileSizes; later calls repeat the last result. For each
// closed medium, a missing file deletes its clips, another size reopens it and resets its clips,
// and the same size only opens the file again.
BOOL CMltAvi::RefreshChangedMedia()
{
    if (!m_bMediaCheckArmed)
        return m_bMediaCheckResult;
    BOOL bChanged = FALSE;
    bool bRestart = true;
    // Deleting clips can delete the medium and shift m_Media under the index, so the scan then
    // starts afresh. It comes to an end because each medium handled leaves m_MediaClosed first and
    // is skipped on the next pass.
    while (bRestart) {
        bRestart = false;
        for (size_t i = 0; i < m_Media.size(); ++i) {
            CAVIThread* p = m_Media[i];
            if (p->IsStillFrame() || !m_MediaClosed.count(p))
                continue;
            // A copy, because the object is cleared with an empty name before this name is opened
            // again.
            const CString strName = p->GetFileName();
            const LONGLONG nSize = FileSize(strName);
            if (nSize < 0) {
                ShowLastError();
                bChanged = TRUE;
                m_MediaClosed.erase(p);
                ReplaceMediaClips(p, TRUE);
                bRestart = true;
                break;
            }
            if (nSize != static_cast<LONGLONG>(static_cast<DWORD>(p->GetQueuedFrames()))) {
                bChanged = TRUE;
                m_MediaClosed.erase(p);
                p->OpenAvi("", FALSE);
                if (p->OpenAvi(strName, TRUE)) {
                    // The object stays in its place in m_Media, so the scan can go on without a
                    // restart. The new size is noted in place of the old one.
                    ReplaceMediaClips(p, FALSE);
                    p->SetQueuedFrames(static_cast<LONG>(nSize));
                } else {
                    ReplaceMediaClips(p, TRUE);
                    bRestart = true;
                    break;
                }
                continue;
            }
            // The size is unchanged, so the object's tables are kept and just its file handle is
            // opened again.
            if (!p->GetAviFile().Open(strName, CNoBufferingFile::modeRead)) {
                ShowLastError();
                m_MediaClosed.erase(p);
                ReplaceMediaClips(p, TRUE);
                bChanged = TRUE;
                bRestart = true;
                break;
            }
            m_MediaClosed.erase(p);
        }
    }
    m_bMediaCheckArmed = FALSE;
    m_bMediaCheckResult = bChanged;
    return bChanged;
}

// Deletes the clips of a medium, or resets them after its file was reopened; an in and out of -1
// stand for the whole file. Both walks run backwards, so removing clip i does not move the ones
// still to be visited, and the size is read again each time because the calls may shorten the
// list.
void CMltAvi::ReplaceMediaClips(CAVIThread* pMedia, BOOL bDelete)
{
    // Deleting the last clip of the object deletes the object: look it up by identity only.
    for (int i = static_cast<int>(m_Main.size()) - 1; i >= 0; --i) {
        if (i >= static_cast<int>(m_Main.size()) || m_Main[i].pMedia != pMedia)
            continue;
        if (bDelete)
            DeleteClip(i);
        else
            SetClipInOut(i, -1, -1, 1);
    }
    for (int i = static_cast<int>(m_Ins.size()) - 1; i >= 0; --i) {
        if (i >= static_cast<int>(m_Ins.size()) || m_Ins[i].pMedia != pMedia)
            continue;
        if (bDelete)
            DeleteInsClip(i);
        else
            SetInsClip(i, -1, -1, -1, TRUE);
    }
    // An object no clip names (a failed reopen of a file only the pool knew) goes as well.
    if (bDelete)
        ReleaseMediaIfUnused(pMedia);
}

// Wave media have just their resampler reset; their state is left alone.
void CMltAvi::SetMediaMode(int nMode)
{
    for (CAVIThread* p : m_Media) {
        p->SetState(nMode);
        p->ResetAudioResampler(nMode);
    }
    for (CAVIThread* p : m_WaveMedia)
        p->ResetAudioResampler(nMode);
}

LONG CMltAvi::GetTimelineLength() const
{
    LONG n = m_nTimelineFrames;
    // Looking at the last entry alone is enough only while each list is kept in order of position.
    if (!m_Ins.empty())
        n = std::max(n, m_Ins.back().nPosition + m_Ins.back().nLength - 1);
    for (int k = 0; k < 2; ++k)
        if (!m_Ex[k].empty())
            n = std::max(n, m_Ex[k].back().nPosition + m_Ex[k].back().nLength - 1);
    return n;
}

// Placed clips cover the main track, so they are asked first. *pSource gets the frame number
// within the medium returned, and is left untouched when the result is NULL.
CAVIThread* CMltAvi::MediaAtFrame(LONG nFrame, LONG* pSource)
{
    int nIndex = -1;
    LONG nSource = -1;
    if (MapFrameToInsClip(nFrame, &nSource, &nIndex)) {
        *pSource = nSource;
        return m_Ins[nIndex].pMedia;
    }
    const int nClip = MapFrameToClip(nFrame, &nSource, TRUE);
    if (nClip < 0)
        return NULL;
    *pSource = nSource;
    return m_Main[nClip].pMedia;
}

CString CMltAvi::GetFileNameAtFrame(LONG nFrame)
{
    LONG nSource = 0;
    CAVIThread* p = MediaAtFrame(nFrame, &nSource);
    return p ? p->GetFileName() : CString();
}

DWORD CMltAvi::GetFrameChunkOffset(LONG nFrame)
{
    LONG nSource = 0;
    CAVIThread* p = MediaAtFrame(nFrame, &nSource);
    return p ? p->GetVideoChunkOffset(nSource) : 0;
}

// NULL also stands for a frame held by the medium's own file. CCopyThread::GetCopyHolder relies on
// that to choose between the referenced file's name and the medium's.
CNoBufferingFile* CMltAvi::GetFrameRefSource(LONG nFrame)
{
    LONG nSource = 0;
    CAVIThread* p = MediaAtFrame(nFrame, &nSource);
    return p && p->IsReferenceAvi() ? p->GetRefSourceFile(nSource) : NULL;
}

void CMltAvi::GetEffectNames(CStringArray& names) const
{
    m_Effects.ListEffectNames(names);
}

BOOL CMltAvi::HasEffectSetup(LPCTSTR lpszName) const
{
    return m_Effects.HasSetup(lpszName) != 0;
}

// ---- geometry ----

LONG CMltAvi::RawStart(int nClip) const
{
    // Counts as if no transition overlapped anything; an index past the end gives the sum of all
    // lengths.
    LONG n = 0;
    for (int i = 0; i < nClip && i < static_cast<int>(m_Main.size()); ++i)
        n += m_Main[i].nLength;
    return n;
}

// A transition begins nOffset frames into clip nFirst and runs to the end of clip nEnd - 1. With
// clips of 100 and 50 frames, nFirst 0, nOffset 80 and nEnd 1, it lasts 100 - 80 = 20 frames; with
// nEnd 2 it would take in the second clip as well and last 70.
LONG CMltAvi::ComputeTransitionLength(const Transition& t) const
{
    if (t.nFirst >= m_Main.size())
        return 0;
    LONG n = m_Main[t.nFirst].nLength - static_cast<LONG>(t.nOffset);
    for (DWORD i = t.nFirst + 1; i < t.nEnd && i < m_Main.size(); ++i)
        n += m_Main[i].nLength;
    return n;
}

LONG CMltAvi::GetOverlapBefore(int nClip) const
{
    LONG n = 0;
    for (const Transition& t : m_Trans) {
        // Stopping at the first transition that does not count is right only while m_Trans is kept
        // in timeline order.
        if (!(static_cast<LONG>(t.nFirst) < nClip && static_cast<LONG>(t.nEnd) <= nClip))
            break;
        n += ComputeTransitionLength(t);
    }
    return n;
}

// With clips of 100 and 50 frames and a transition of 20 between them, the second clip starts at
// 100 - 20 = 80, the very frame where the transition begins.
LONG CMltAvi::ComputeClipStart(int nClip) const
{
    return RawStart(nClip) - GetOverlapBefore(nClip);
}

LONG CMltAvi::TransitionSpanFirst(int t) const
{
    if (UseSpanCaches() && t < static_cast<int>(m_SpanFirst.size()))
        return m_SpanFirst[t];
    return ComputeClipStart(m_Trans[t].nFirst) + static_cast<LONG>(m_Trans[t].nOffset);
}

// Frames under a transition belong to two clips but are shown once: 100 + 50 - 20 gives 130. The
// total is stored, so it must be recounted after a change to clip lengths or transitions.
void CMltAvi::RecountFrames()
{
    LONG n = 0;
    for (const MainClip& c : m_Main)
        n += c.nLength;
    for (const Transition& t : m_Trans)
        n -= ComputeTransitionLength(t);
    m_nTimelineFrames = n;
}

// Hints are indexes and frames of the model as it was; after a change they could name a clip that
// has moved or gone.
void CMltAvi::ResetLookupCaches()
{
    m_nTransFrameHint = m_nTransFoundHint = m_nVisibleHint = m_nMainHint = m_nInsHint = -1;
    m_nExHint[0] = m_nExHint[1] = -1;
    m_nTitleFrameHint = m_nTitleFoundHint = -1;
    m_nTransIndexHint = 0;
    m_nTitleResult = 0;
}

BOOL CMltAvi::UseSpanCaches() const
{
    // Only a play or shuttle job builds the table; a state set for one call finds none.
    if (!m_bSpansBuilt)
        return FALSE;
    const int nState = m_nState;
    // Shuttling uses the tables at speed 3 only; at other speeds the values are worked out from
    // the model.
    return nState == statePlaying || (nState == stateShuttling && m_nShuttleSpeed == 3);
}

BOOL CMltAvi::MayUpdateHints() const
{
    // The window thread paints while the worker plays: it searches without moving the hints.
    return !IsJobRunning() || GetCurrentThreadId() == m_nThreadID;
}

// Fills in one pass what ComputeClipStart, TransitionSpanFirst and GetClipBank would work out one
// by one, so the results must agree with theirs. The tables do not follow later changes to the
// model.
void CMltAvi::BuildSpanCaches()
{
    const size_t n = m_Main.size();
    m_ClipStarts.assign(n, 0);
    m_ClipBanks.assign(n, 0);
    m_SpanFirst.assign(m_Trans.size(), 0);
    m_SpanLast.assign(m_Trans.size(), 0);
    LONG nRaw = 0;
    LONG nOverlap = 0;
    size_t t = 0;
    int nBank = 0;
    for (size_t i = 0; i < n; ++i) {
        // The same test as in GetOverlapBefore, but t and nOverlap carry on from clip to clip
        // instead of starting again.
        while (t < m_Trans.size() && m_Trans[t].nFirst < i && m_Trans[t].nEnd <= i) {
            const LONG nLength = ComputeTransitionLength(m_Trans[t]);
            nOverlap += nLength;
            ++t;
        }
        m_ClipStarts[i] = nRaw - nOverlap;
        nRaw += m_Main[i].nLength;
    }
    for (size_t k = 0; k < m_Trans.size(); ++k) {
        const Transition& tr = m_Trans[k];
        const LONG nFirst = tr.nFirst < n ? m_ClipStarts[tr.nFirst] + static_cast<LONG>(tr.nOffset) : 0;
        m_SpanFirst[k] = nFirst;
        // The last frame is inclusive: a span that starts at 80 and lasts 20 frames ends at 99.
        m_SpanLast[k] = nFirst + ComputeTransitionLength(tr) - 1;
    }
    t = 0;
    for (size_t i = 0; i < n; ++i) {
        while (t < m_Trans.size() && m_Trans[t].nEnd <= i) {
            // The bank flips with each transition that has ended by clip i, so the clips on either
            // side of a single transition get different banks: 0 before it, 1 after it.
            nBank ^= 1;
            ++t;
        }
        m_ClipBanks[i] = static_cast<WORD>(nBank);
    }
    // Set last, so that UseSpanCaches does not send a reader to tables still being filled;
    // ClearSpanCaches drops it first for the same reason.
    m_bSpansBuilt = TRUE;
}

void CMltAvi::ClearSpanCaches()
{
    m_bSpansBuilt = FALSE;
    m_ClipStarts.clear();
    m_ClipBanks.clear();
    m_SpanFirst.clear();
    m_SpanLast.clear();
}

int CMltAvi::GetClipBank(int nIndex) const
{
    if (!ValidClip(nIndex))
        return 0;
    if (UseSpanCaches() && nIndex < static_cast<int>(m_ClipBanks.size()))
        return m_ClipBanks[nIndex];
    int n = 0;
    for (const Transition& t : m_Trans)
        if (static_cast<int>(t.nEnd) <= nIndex)
            ++n;
    // An even count of transitions passed gives bank 0 and an odd one bank 1, as in the table.
    return n & 1;
}

// ---- queries ----

BOOL CMltAvi::IsClipStill(int nIndex) const
{
    return ValidClip(nIndex) && m_Main[nIndex].pMedia->IsStillFrame();
}

BOOL CMltAvi::IsInsClipStill(int nIndex) const
{
    return ValidIns(nIndex) && m_Ins[nIndex].pMedia->IsStillFrame();
}

CString CMltAvi::GetClipStillFile(int nIndex) const
{
    return IsClipStill(nIndex) ? m_Main[nIndex].pMedia->GetStillPath() : CString();
}

CString CMltAvi::GetInsClipStillFile(int nIndex) const
{
    return IsInsClipStill(nIndex) ? m_Ins[nIndex].pMedia->GetStillPath() : CString();
}

// Tells whether the picture has to be made rather than taken from an AVI frame; a reference copy
// then writes it whole. A title or transition decides at once. Otherwise a placed clip hides the
// main track, so one from a file gives FALSE even over a still.
BOOL CMltAvi::IsFrameComposed(LONG nFrame)
{
    if (GetTitleAtFrame(nFrame, NULL) || IsFrameInTransition(nFrame, NULL))
        return TRUE;
    LONG nSource = 0;
    int nIndex = -1;
    if (MapFrameToInsClip(nFrame, &nSource, &nIndex))
        return m_Ins[nIndex].pMedia->IsStillFrame();
    const int nClip = MapFrameToClip(nFrame, &nSource, FALSE);
    return nClip >= 0 && m_Main[nClip].pMedia->IsStillFrame();
}

// An empty main track or a recording to tape gives FALSE, whatever transitions or titles there
// are.
BOOL CMltAvi::HasUnrenderedEffects() const
{
    if (m_Main.empty() || m_bRecordToTape)
        return FALSE;
    for (const Transition& t : m_Trans)
        if (!t.wRendered)
            return TRUE;
    for (const Title& t : m_Titles)
        if (!t.wRendered)
            return TRUE;
    return FALSE;
}

BOOL CMltAvi::HasEffects() const
{
    return !m_Main.empty() && !m_bRecordToTape && (!m_Trans.empty() || !m_Titles.empty());
}

BOOL CMltAvi::IsWideAtCursor() const
{
    return IsWideAtFrame(IsJobRunning() ? m_nDisplayFrame : static_cast<LONG>(m_nPosition));
}

BOOL CMltAvi::IsWideAtFrame(LONG nFrame) const
{
    // A const walk: the hints are left alone.
    for (const PlacedClip& c : m_Ins)
        if (c.nPosition <= nFrame && nFrame < c.nPosition + c.nLength)
            return c.pMedia->IsWide();
    if (nFrame < 0 || nFrame >= m_nTimelineFrames)
        return FALSE;
    for (size_t i = 0; i < m_Main.size(); ++i) {
        const LONG nStart = ComputeClipStart(static_cast<int>(i));
        // The first clip that ends after the frame answers. Where two clips overlap in a
        // transition that is the outgoing one: with clips at 0 to 99 and from 80 on, frame 90
        // takes the first.
        if (nFrame < nStart + m_Main[i].nLength)
            return m_Main[i].pMedia->IsWide();
    }
    return FALSE;
}

int CMltAvi::SetStillFieldMode(int nMode)
{
    // The class-wide mode that marks composed frames: 1 shows the first field, 2 the second.
    DvAudioShared& d = DvAudioData();
    // The previous mode is returned so that the caller can put it back, since the setting is
    // shared. A mode other than 1 or 2 switches the marking off.
    const int nPrevious = d.stillFieldMode;
    d.stillFieldMode = nMode == 1 || nMode == 2 ? nMode : 0;
    d.stillFieldByte = nMode == 1 ? 0x5C : nMode == 2 ? 0x1C : 0;
    return nPrevious;
}
