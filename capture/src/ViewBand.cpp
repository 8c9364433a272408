// The view's driver tick: the information band below the video area, drawn from the view's
// and the board's state at each tick (a full drawing at paint).
#include "KolvapView.h"

#include "InfoBand.h"
#include "KolvapDoc.h"
#include "resource.h"

#include <kvtx32.h>
#include <kvtx32_dvstatus.h>

// Works the frame out once per tick and keeps it until OnDriverTick clears the valid flag. The
// flag is set before the early return, so a result of -1 is kept too.
LONG CKolvapView::GetSourceFrame()
{
    if (m_bSourceFrameValid)
        return m_nSourceFrame;
    m_bSourceFrameValid = TRUE;
    m_nSourceFrame = -1;
    if (m_bReleased || m_pEngine->GetPlaybackState() != 0 || m_pDvStatus == NULL)
        return m_nSourceFrame;
    DWORD track = 0;
    // The track number is stored low byte first: bytes 34 12 00 00 (hex) give 0x1234. The shift
    // then drops the lowest bit, and kNoTrack serves both as the mask and as the value for no
    // track.
    for (int i = 3; i >= 0; --i)
        track = (track << 8) | m_pDvStatus[dvstatus::kTrack + i];
    track = (track >> 1) & dvstatus::kNoTrack;
    const BYTE state = DeckState();
    if (track != dvstatus::kNoTrack) {
        // Without a track number the timecode is used only while the deck is neither stopped nor
        // ejecting and no take-back, capture job or recording to tape is under way.
        m_nSourceFrame = GetTapeTimecodeFrames(FALSE);
    } else if (!IsTakingBack() && !(m_bJob && m_bCaptureJob) && !m_pEngine->GetRecordToTape() &&
               state != dvstatus::kEject && state != dvstatus::kStopped) {
        m_nSourceFrame = GetTapeTimecodeFrames(FALSE);
    }
    return m_nSourceFrame;
}

void CKolvapView::OnDriverTick(BOOL bFull)
{
    // Cleared before the early return, so a later GetSourceFrame reads afresh even when nothing is
    // drawn.
    m_bSourceFrameValid = FALSE;
    if (m_nDrwDVstatus == 0 || !m_bFirstPaintDone || m_hWnd == NULL)
        return;
    CClientDC dc(this);
    if (m_pBand == nullptr)
        m_pBand = std::make_unique<CInfoBand>();
    if (!m_pBand->IsCreated()) {
        HBITMAP digits = ::LoadBitmapA(AfxGetResourceHandle(), MAKEINTRESOURCE(IDB_INFO_PANEL));
        // On failure the bitmap is freed here and the next tick tries again; on success
        // m_hBandDigits keeps the handle. A new band has nothing drawn yet, so its first drawing
        // is a full one.
        if (!m_pBand->Create(&dc, digits)) {
            if (digits != NULL)
                ::DeleteObject(digits);
            return;
        }
        m_hBandDigits = digits;
        bFull = TRUE;
    }
    // The capture format follows the board's digital audio input while the analog input shows.
    FollowDigitalInput();
    CBandState st;
    st.bHoldsBoard = !m_bReleased;
    st.bLiveInput = m_pEngine->GetPlaybackState() == 0;
    st.bShowingFile = m_bShowingFile;
    st.bPal = m_bPal;
    st.bDropFrame = m_bDropFrame;
    st.bDeckJogMode = m_bDeckJogMode;
    st.bTapeEndSearch = m_bTapeEndSearch;
    st.bSheetOpen = m_bSheetOpen;
    // The audio peaks are asked for only while the view holds the board.
    if (st.bHoldsBoard) {
        WORD left = 0, right = 0;
        ::KvtGetAudioLevel(&left, &right);
        st.nLeftPeak = left;
        st.nRightPeak = right;
    }
    st.dwNow = ::GetTickCount();
    st.nConnectedDV = ::KvtGetConnectedDV();
    st.nDeckState = DeckState();
    st.nDvStatus = m_pDvStatus != NULL ? m_pDvStatus[dvstatus::kStatus] : 0;
    st.nInputChannel = m_nInputChannel;
    st.nRate = m_nSamplingRate;
    st.nBits = m_nSamplingBits;
    st.nDvFormat = static_cast<int>(::KvtGetDvFormat());
    st.nSourceFrame = GetSourceFrame();
    CKolvapDoc* pDoc = GetDocument();
    const CString path = pDoc != NULL ? pDoc->GetPathName() : CString();
    st.bDocument = !path.IsEmpty();
    const int slash = path.ReverseFind('\\');
    // "D:\clips\a.avi" shows as "a.avi", but the full path stays while m_nCreateNewFileName is not
    // 0.
    st.strName = m_nCreateNewFileName != 0 || slash < 0 ? path : path.Mid(slash + 1);
    st.bViewJob = m_bJob && m_pEngine->IsJobRunning();
    st.bCapturing = st.bViewJob && m_bCaptureJob;
    st.nTransportState = m_pEngine->GetState();
    if (st.bViewJob) {
        // The text must be updated before it is fetched, or the band would show the previous one.
        m_pEngine->UpdateStatusText();
        st.strStatus = m_pEngine->GetStatusText();
    }
    st.nPosition = st.bViewJob ? m_pEngine->GetDisplayFrame() : m_pEngine->GetPosition();
    st.nFrameCount = m_pEngine->GetFrameCount();
    // The condition covers both tests: the rate is 0 only when there is neither a capture nor an
    // open file.
    st.nFileRate = st.bCapturing || m_pEngine->IsOpen() ? static_cast<int>(m_pEngine->GetAudioRate()) : 0;
    st.nIn = m_nIn;
    st.nOut = m_nOut;
    m_pBand->Draw(&dc, m_nVideoBottom, st, bFull);
}
