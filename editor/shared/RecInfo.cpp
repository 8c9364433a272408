// The recording information of a DV clip, from the packs of its frames' heads.
#include "RecInfo.h"

#include "Bars.h"
#include "FilePropertySheet.h"
#include "FileSheetRes.h"

#include <AVIThread.h>
#include <kvtx32.h>

#include <vector>

namespace recinfo {

namespace {

// The live source display reads the same packs from the board's status mirror, whose pack
// bytes lie this far before their places in a frame's head.
constexpr int kMirrorOffset = 363;
constexpr int kTimecodePack = 110;

bool AllFF(const BYTE* p, int n)
{
    for (int i = 0; i < n; ++i)
        if (p[i] != 0xFF)
            return false;
    return true;
}

// The frame reads deliver only the frames' heads while this lives, and whole frames again
// after, on every way out.
class PartialReads {
public:
    PartialReads()
    {
        CAVIThread::s_nPartialSkip = 0;
        CAVIThread::s_nPartialBytes = kHeadBytes;
        CAVIThread::s_bPartialRead = TRUE;
    }
    ~PartialReads()
    {
        CAVIThread::s_bPartialRead = FALSE;
        CAVIThread::s_nPartialSkip = 0;
        CAVIThread::s_nPartialBytes = 0;
    }
    PartialReads(const PartialReads&) = delete;
    PartialReads& operator=(const PartialReads&) = delete;
};

}  // namespace

CString FrameTimecode(const BYTE* pHead, BOOL bDropFrame)
{
    const BYTE* pack = pHead + kTimecodePack;
    if (AllFF(pack + 1, 4))
        return CString();
    return dvsource::Timecode(pack, bDropFrame);
}

CString FrameSource(const BYTE* pHead) { return dvsource::Source(pHead + kMirrorOffset); }

BOOL FrameDateTime(const BYTE* pHead, CString* pDate, CString* pTime)
{
    return dvsource::RecordingDateTime(pHead + kMirrorOffset, pDate, pTime);
}

void FillRecInfoPage(CFilePropertySheet* pSheet, const RecInfoSource& source, BOOL bRefresh)
{
    if (pSheet == NULL)
        return;
    // The head-only reads are the engine's for every file at once: they may not run while a job
    // reads frames of the clip.
    const BOOL busy = source.bPlaying || (source.pMedia != NULL && source.pMedia->IsJobRunning());
    if (source.pMedia == NULL || busy) {
        if (!pSheet->m_bRecPageRemoved && pSheet->GetPageIndex(&pSheet->m_RecPage) >= 0)
            pSheet->RemovePage(&pSheet->m_RecPage);
        pSheet->m_bRecPageRemoved = TRUE;
        return;
    }
    if (pSheet->m_bRecPageRemoved)
        return;

    CString none;
    none.LoadString(IDS_REC_NO_INFORMATION);
    const DWORD frameBytes = CAVIThread::s_nFrameBytes != 0 ? CAVIThread::s_nFrameBytes : 144000;
    std::vector<BYTE> frame(frameBytes);
    const BOOL dropFrame = ::KvtGetAdjustment(4) != 0;
    PartialReads partial;
    // One frame's head; a frame that cannot be read carries no packs.
    auto read = [&](LONG n) {
        std::fill(frame.begin(), frame.begin() + kHeadBytes, BYTE(0));
        if (!source.pMedia->ReadFrame(n, frame.data()))
            std::fill(frame.begin(), frame.begin() + kHeadBytes, BYTE(0));
    };
    auto timecode = [&] {
        CString s = FrameTimecode(frame.data(), dropFrame);
        return s.IsEmpty() ? none : s;
    };

    read(source.nPosition);
    CString date, time;
    if (!FrameDateTime(frame.data(), &date, &time))
        date = time = none;
    pSheet->SetRecDate(date);
    pSheet->SetRecTime(time);
    pSheet->SetRecPosition(timecode());
    read(source.nIn);
    pSheet->SetRecIn(timecode());
    read(source.nOut);
    pSheet->SetRecOut(timecode());
    CString from = FrameSource(frame.data());
    pSheet->SetRecSource(from.IsEmpty() ? none : from);
    if (bRefresh)
        pSheet->RefreshRecInfo();
}

}  // namespace recinfo
