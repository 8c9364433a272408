// The copy of a clip's range into a new DV AVI: full frames with their audio in the capture
// layout, or reference records with one source list per run of frames from one file.
#include "CopyThread.h"
#include "RiffWords.h"
#include "MediaMessages.h"

#include "MediaUtil.h"
#include "MltAvi.h"
#include "SharedStateBlock.h"

#include <afxx/wnd.h>
#include <kvtx32.h>

#include <algorithm>
#include <cstring>

IMPLEMENT_DYNCREATE(CCopyThread, CAVIThread)

namespace {

constexpr DWORD kHeaderBytes = 2048;

// A record of a longer source name would pass the reader's largest and read as a frame.
bool NameFitsRecord(DWORD nLength)
{
    return ((nLength + 20) & ~3u) <= CAVIThread::maxRefRecord;
}

}  // namespace

CCopyThread::CCopyThread()
    : m_pSource(NULL),
      m_pTimeline(NULL),
      m_nFirst(0),
      m_nLast(-1),
      m_bReference(FALSE),
      m_nChunkSize(0)
{
    m_CopyAudio.resize(kCaptureAudioBytes);
}

CCopyThread::~CCopyThread()
{
    delete m_pSource;
}

void CCopyThread::SetSource(LPCTSTR lpszName, LONG nFirst, LONG nLast)
{
    m_strSourceName = lpszName ? lpszName : "";
    m_nFirst = nFirst;
    m_nLast = nLast;
}

void CCopyThread::UpdateStatusText(int nFrame)
{
    if (IsJobRunning())
        m_nDisplayFrame = nFrame;
}

void CCopyThread::Stop()
{
    EnterCriticalSection(&MediaStopLock);
    if (IsJobRunning() && m_nState != stateStopped) {
        m_nState = stateStopped;
        m_nPosition = m_nFirst;
    }
    LeaveCriticalSection(&MediaStopLock);
}

BOOL CCopyThread::OpenSource()
{
    delete m_pSource;
    m_pSource = NULL;
    if (m_strSourceName.IsEmpty())
        return FALSE;
    m_pSource = new CAVIThread;
    if (!m_pSource) {
        MessageBox(m_hOwner, media_msg::kNoMemory, AfxGetAppName(), MB_OK);
        return FALSE;
    }
    return m_pSource->OpenAvi(m_strSourceName, TRUE);
}

BOOL CCopyThread::StartJob(int nMode, LPCTSTR lpszFileName, int, HWND hOwner)
{
    if (m_CopyAudio.empty()) {
        MessageBox(hOwner, media_msg::kNoMemory, AfxGetAppName(), MB_OK);
        return FALSE;
    }
    if (IsJobRunning())
        return FALSE;
    InterlockedExchange(&m_bRunning, 1);
    m_bReference = nMode == modeReferenceCopy;
    m_nMode = m_bReference ? modeFullCopy : nMode;
    m_nState = stateStopped;
    m_strOutputName = lpszFileName ? lpszFileName : "";
    m_pMainWnd = NULL;
    m_hOwner = hOwner;
    // The output is only named here: whatever the name holds now is replaced by the copy.
    CloseFiles();
    CloseRefSources();
    m_strFileName = m_strOutputName;
    if (!m_pTimeline && !OpenSource()) {
        InterlockedExchange(&m_bRunning, 0);
        return FALSE;
    }
    // The records name their source files: a name the reader cannot take refuses the copy.
    if (m_bReference) {
        for (LONG i = m_nFirst; i <= m_nLast; ++i) {
            CString strName;
            DWORD dwOffset;
            BOOL bRef;
            if (m_pTimeline && m_pTimeline->IsFrameComposed(i))
                continue;
            if (GetCopyHolder(i, strName, dwOffset, bRef) && !NameFitsRecord(DWORD(strName.GetLength()))) {
                CAVIThread::ShowFileMessage(media_msg::kNameTooLong, strName);
                InterlockedExchange(&m_bRunning, 0);
                return FALSE;
            }
        }
    }
    m_nPosition = m_nFirst;
    m_nChunkSize = s_nFrameBytes;
    m_bAutoDelete = FALSE;
    if (!CreateThread()) {
        InterlockedExchange(&m_bRunning, 0);
        return FALSE;
    }
    return TRUE;
}

BOOL CCopyThread::InitInstance()
{
    InterlockedExchange(&m_nAbortRequest, 0);
    const int nRate = GetAudioRateCode();
    const BOOL bVideoOnly = s_bVideoOnly;
    const BOOL bRefCapture = s_bReferenceCapture;
    s_bReferenceCapture = FALSE;
    if (m_nMode == modeFullCopy) {
        sharedstate::SetBusy(GetSharedState(), true);
        if (nRate == 0)
            SetAudioRateCode(48000);
        if (m_pTimeline)
            TimelineCopy();
        else
            CopyLoop();
        sharedstate::SetBusy(GetSharedState(), false);
        PostMessage(m_hOwner, WM_COMMAND, ID_MEDIA_CAPTURE_DONE, 0);
        SetAudioRateCode(nRate);
    }
    s_bReferenceCapture = bRefCapture;
    s_bVideoOnly = bVideoOnly;
    return FALSE;
}

int CCopyThread::ExitInstance()
{
    const int nResult = CWinThread::ExitInstance();
    delete m_pSource;
    m_pSource = NULL;
    if (m_hThread) {
        CloseHandle(m_hThread);
        m_hThread = NULL;
    }
    m_pMainWnd = NULL;
    m_nMode = modeNone;
    InterlockedExchange(&m_bRunning, 0);
    return nResult;
}

void CCopyThread::CountInRuns(DWORD nSize)
{
    if (m_RunSizes.empty() || m_RunSizes.back() != nSize) {
        m_RunSizes.push_back(nSize);
        m_RunCounts.push_back(0);
    }
    ++m_RunCounts.back();
}

BOOL CCopyThread::WriteRefChunk(const BYTE* pRecord, DWORD nSize)
{
    if (ULONGLONG(m_dwWritePos) + nSize + 8 > 0xFFFFFFFFull)
        return FALSE;
    BYTE head[8];
    std::memcpy(head, "00db", 4);
    riff::Set32(head + 4, nSize);
    if (!m_AviFile.Write(head, 8) || !m_AviFile.Write(pRecord, nSize))
        return FALSE;
    m_VideoOffsets.push_back(m_dwWritePos);
    m_dwWritePos += nSize + 8;
    return TRUE;
}

DWORD CCopyThread::WriteSourceList(const CString& strName, LONG nFirst, LONG nCount)
{
    const DWORD nLength = DWORD(strName.GetLength());
    const DWORD nField = NameFieldBytes(nLength);
    const DWORD nSize = (nLength & ~3u) + 4 * DWORD(nCount) + 16;
    std::vector<BYTE> list(nSize + 8, 0);
    std::memcpy(list.data(), "JUNK", 4);
    riff::Set32(list.data() + 4, nSize);
    std::memcpy(list.data() + 8, "REFI", 4);
    riff::Set32(list.data() + 12, nField);
    std::memcpy(list.data() + 16, static_cast<LPCTSTR>(strName), nLength);
    riff::Set32(list.data() + 16 + nField, DWORD(nCount));
    for (LONG i = 0; i < nCount; ++i) {
        CString strHolder;
        DWORD dwOffset = 0;
        BOOL bRef;
        GetCopyHolder(nFirst + i, strHolder, dwOffset, bRef);
        riff::Set32(list.data() + 20 + nField + 4 * DWORD(i), dwOffset);
    }
    if (!m_AviFile.Write(list.data(), DWORD(list.size())))
        return 0;
    return DWORD(list.size());
}

std::vector<BYTE> CCopyThread::BuildCopyIndex() const
{
    std::vector<BYTE> index = BuildIndex(m_VideoOffsets.size(), std::min(m_AudioOffsets.size(), m_AudioSizes.size()));
    // Each video entry takes its size from the runs, in order.
    if (!m_RunSizes.empty()) {
        size_t nRun = 0;
        DWORD nLeft = m_RunCounts[0];
        for (size_t at = 8; at + 16 <= index.size(); at += 16) {
            if (std::memcmp(index.data() + at, "00db", 4) != 0)
                continue;
            while (nLeft == 0 && nRun + 1 < m_RunSizes.size())
                nLeft = m_RunCounts[++nRun];
            riff::Set32(index.data() + at + 12, m_RunSizes[nRun]);
            if (nLeft > 0)
                --nLeft;
        }
    }
    return index;
}

DWORD CCopyThread::WriteCopyIndex()
{
    m_dwMoviSize = m_dwWritePos - m_dwHeaderEnd + 4;
    const std::vector<BYTE> index = BuildCopyIndex();
    if (!m_AviFile.Write(index.data(), DWORD(index.size())))
        return 0;
    return m_dwWritePos + DWORD(index.size());
}

DWORD CCopyThread::CutBackCopy()
{
    // What reached the disk: the staged rest cannot be written any more.
    m_AviFile.Abort(TRUE);
    m_bAviOpen = FALSE;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesEx(m_strOutputName, GetFileExInfoStandard, &data))
        return 0;
    const ULONGLONG nStored = (ULONGLONG(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    const size_t fps = size_t(s_nFramesPerSecond);
    size_t nSeconds = std::min({std::min(m_AudioOffsets.size(), m_AudioSizes.size()), m_VideoOffsets.size() / fps});
    for (; nSeconds > 0; --nSeconds) {
        const ULONGLONG nKeptEnd = ULONGLONG(m_AudioOffsets[nSeconds - 1]) + 8 + m_AudioSizes[nSeconds - 1];
        if (nKeptEnd + 8 + 16 * (nSeconds * fps + nSeconds) <= nStored)
            break;
    }
    if (nSeconds == 0)
        return 0;
    const DWORD dwAt = m_AudioOffsets[nSeconds - 1] + 8 + m_AudioSizes[nSeconds - 1];
    m_VideoOffsets.resize(nSeconds * fps);
    m_AudioOffsets.resize(nSeconds);
    m_AudioSizes.resize(nSeconds);
    // The runs count only the frames kept.
    size_t nLeft = m_VideoOffsets.size();
    for (size_t r = 0; r < m_RunCounts.size(); ++r) {
        m_RunCounts[r] = DWORD(std::min<size_t>(m_RunCounts[r], nLeft));
        nLeft -= m_RunCounts[r];
    }
    m_dwTotalAudioBytes = 0;
    for (DWORD size : m_AudioSizes)
        m_dwTotalAudioBytes += size;
    m_dwMoviSize = dwAt - m_dwHeaderEnd + 4;
    const std::vector<BYTE> index = BuildCopyIndex();
    HANDLE h = CreateFile(m_strOutputName, GENERIC_WRITE, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return 0;
    LARGE_INTEGER at;
    at.QuadPart = dwAt;
    DWORD nWritten = 0;
    const BOOL bOk = SetFilePointerEx(h, at, NULL, FILE_BEGIN) &&
                     WriteFile(h, index.data(), DWORD(index.size()), &nWritten, NULL) && nWritten == index.size();
    CloseHandle(h);
    return bOk ? dwAt + DWORD(index.size()) : 0;
}

void CCopyThread::DeleteEmptySpillFiles()
{
    if (!m_bReference)
        return;
    m_SpillFile.Abort(TRUE);
    const int nLength = m_strOutputName.GetLength();
    if (nLength < 3)
        return;
    for (int n = 0; n < 1000; ++n) {
        char number[8];
        std::snprintf(number, sizeof number, "%03d", n);
        const CString strName = m_strOutputName.Left(nLength - 3) + number;
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (!GetFileAttributesEx(strName, GetFileExInfoStandard, &data))
            break;
        if (data.nFileSizeHigh == 0 && data.nFileSizeLow == 0)
            DeleteFile(strName);
    }
}

BOOL CCopyThread::GetCopyHolder(LONG nPosition, CString& strName, DWORD& dwOffset, BOOL& bRef)
{
    if (!m_pTimeline)
        return m_pSource && m_pSource->GetFrameHolder(nPosition, strName, dwOffset, bRef);
    CNoBufferingFile* pRef = m_pTimeline->GetFrameRefSource(nPosition);
    bRef = pRef != NULL;
    strName = pRef ? pRef->GetFileName() : m_pTimeline->GetFileNameAtFrame(nPosition);
    dwOffset = m_pTimeline->GetFrameChunkOffset(nPosition);
    return !strName.IsEmpty();
}

BOOL CCopyThread::WriteFrameRecord(LONG nPosition)
{
    CString strName;
    DWORD dwOffset = 0;
    BOOL bRef = FALSE;
    GetCopyHolder(nPosition, strName, dwOffset, bRef);
    const DWORD nLength = DWORD(strName.GetLength());
    const DWORD nField = NameFieldBytes(nLength);
    m_nChunkSize = 16 + nField;
    BYTE record[maxRefRecord] = {};
    if (m_nChunkSize > sizeof record)
        return FALSE;
    std::memcpy(record, "REF ", 4);
    riff::Set32(record + 4, dwOffset);
    riff::Set32(record + 8, bRef ? 0 : DWORD(nPosition));
    riff::Set32(record + 12, nField);
    std::memcpy(record + 16, static_cast<LPCTSTR>(strName), nLength);
    if (!WriteRefChunk(record, m_nChunkSize))
        return FALSE;
    CountInRuns(m_nChunkSize);
    return TRUE;
}

BOOL CCopyThread::BeginOutput()
{
    CloseFiles();
    if (!m_AviFile.Open(m_strOutputName, CNoBufferingFile::modeCreate)) {
        ShowLastError();
        return FALSE;
    }
    m_bAviOpen = TRUE;
    s_bVideoOnly = FALSE;
    BuildAviHeader();
    BYTE* h = HeaderTemplate();
    riff::Set32(h + 44, 0x10);   // has an index; not a capture
    if (!m_AviFile.Write(h, kHeaderBytes) || !BeginCaptureFile(kHeaderBytes, -1, m_CopyAudio.data())) {
        m_AviFile.Abort(TRUE);
        m_bAviOpen = FALSE;
        DeleteFile(m_strOutputName);
        MessageBox(m_hOwner, media_msg::kWriteFailed, AfxGetAppName(), MB_OK | MB_ICONINFORMATION);
        return FALSE;
    }
    // The copied audio counts as locked: no rate detection.
    m_bFirstChunk = FALSE;
    m_RunSizes.clear();
    m_RunCounts.clear();
    return TRUE;
}

BYTE* CCopyThread::BatchBuffer(std::vector<BYTE>& own) const
{
    const DWORD nBytes = s_nFrameBytes * DWORD(s_nFramesPerSecond);
    BYTE* pDma = static_cast<BYTE*>(GetDmaAddress());
    if (pDma && GetDmaLength() >= nBytes)
        return pDma;
    own.resize(nBytes);
    return own.data();
}

BOOL CCopyThread::WriteBatch(const BYTE* pFrames, LONG nReady, LONG nBatch, LONG& nWritten, BOOL& bWriteFailed,
                             const std::function<BOOL(LONG, const BYTE*)>& writeVideo)
{
    for (LONG j = 0; j < nReady; ++j) {
        const BYTE* pFrame = pFrames + size_t(j) * s_nFrameBytes;
        if (!writeVideo(j, pFrame) || !WriteCaptureAudio(pFrame)) {
            Stop();
            bWriteFailed = TRUE;
            return FALSE;
        }
        ++m_nFramesTaken;
        ++nWritten;
        ++m_nPosition;
    }
    if (nReady < nBatch) {
        Stop();
        return FALSE;
    }
    return TRUE;
}

void CCopyThread::CopyLoop()
{
    if (!m_pSource || !m_pSource->IsOpen())
        return;
    m_pSource->PreparePlayback();
    if (!BeginOutput()) {
        m_pSource->OpenAvi("", FALSE);
        return;
    }

    m_nPosition = m_nFirst;
    m_nState = 5;
    LONG nRemaining = m_nLast - m_nFirst + 1;
    m_pSource->SetState(statePlaying);
    m_pSource->ResetAudioResampler(statePlaying);
    InterlockedExchange(&m_nAbortRequest, 0);
    BOOL bWriteFailed = FALSE;
    LONG nWritten = 0;

    const DWORD nFrameBytes = s_nFrameBytes;
    std::vector<BYTE> own;
    BYTE* pDma = BatchBuffer(own);
    while (m_nState != stateStopped && nRemaining > 0) {
        if (CheckStopRequest())
            break;
        const LONG nBatch = std::min<LONG>(nRemaining, s_nFramesPerSecond);
        // The batch goes on from the frames written: a stop from the owner puts the position
        // shown back to the first frame while the batch is still being written.
        const LONG nAt = m_nFirst + nWritten;
        // A frame that cannot be read ends the copy before it: its buffer holds another picture.
        LONG nReady = 0;
        while (nReady < nBatch && m_pSource->ReadFrameEx(nAt + nReady, pDma + size_t(nReady) * nFrameBytes))
            ++nReady;
        const BOOL bGoOn = WriteBatch(pDma, nReady, nBatch, nWritten, bWriteFailed, [&](LONG j, const BYTE* pFrame) {
            return m_bReference ? WriteFrameRecord(nAt + j) : WriteCaptureFrame(pFrame);
        });
        PumpOneMessage();
        nRemaining -= nBatch;
        if (!bGoOn)
            break;
    }
    m_pSource->SetState(stateStopped);
    m_pSource->ResetAudioResampler(stateStopped);
    FinishCopy(nWritten, bWriteFailed, m_bReference);
}

void CCopyThread::TimelineCopy()
{
    CMltAvi* pTimeline = m_pTimeline;
    if (pTimeline->GetClipCount() == 0)
        return;
    if (!BeginOutput())
        return;
    // Prepared as for playback: every media's audio read state and the mix reset, the spans of
    // the transitions and the clips' starts and banks in their tables.
    pTimeline->PrepareOutput(modePlayback);
    pTimeline->BuildSpanCaches();
    // Composed as it plays: its state and its media's are put back whatever ends the copy.
    const int nTimelineState = pTimeline->GetState();
    pTimeline->SetState(statePlaying);
    pTimeline->SetMediaMode(statePlaying);

    m_nPosition = m_nFirst;
    m_nState = 5;
    LONG nRemaining = m_nLast - m_nFirst + 1;
    InterlockedExchange(&m_nAbortRequest, 0);
    BOOL bWriteFailed = FALSE, bRealFrames = FALSE;
    LONG nWritten = 0;

    const DWORD nFrameBytes = s_nFrameBytes;
    std::vector<BYTE> own;
    BYTE* pDma = BatchBuffer(own);
    std::vector<BYTE> composed(size_t(s_nFramesPerSecond), 0);
    while (m_nState != stateStopped && nRemaining > 0) {
        if (CheckStopRequest())
            break;
        const LONG nBatch = std::min<LONG>(nRemaining, s_nFramesPerSecond);
        const LONG nAt = m_nFirst + nWritten;  // as in a clip copy
        // A frame the timeline cannot compose (a read failed) ends the copy before it, as in a
        // clip copy.
        LONG nReady = 0;
        for (; nReady < nBatch; ++nReady) {
            const LONG nFrame = nAt + nReady;
            composed[size_t(nReady)] = m_bReference && pTimeline->IsFrameComposed(nFrame);
            if (!pTimeline->ComposeFrame(nFrame, pDma + size_t(nReady) * nFrameBytes))
                break;
        }
        const BOOL bGoOn = WriteBatch(pDma, nReady, nBatch, nWritten, bWriteFailed, [&](LONG j, const BYTE* pFrame) {
            if (!(m_bReference && composed[size_t(j)]))
                return m_bReference ? WriteFrameRecord(nAt + j) : WriteCaptureFrame(pFrame);
            // No file holds this picture: it goes in whole.
            m_nChunkSize = nFrameBytes;
            if (!WriteCaptureFrame(pFrame))
                return FALSE;
            CountInRuns(nFrameBytes);
            bRealFrames = TRUE;
            return TRUE;
        });
        PumpOneMessage();
        nRemaining -= nBatch;
        if (!bGoOn)
            break;
    }
    // Without a frame of its own the reader resolves each record by the source lists; with real
    // frames among them it resolves the records one by one.
    FinishCopy(nWritten, bWriteFailed, m_bReference && !bRealFrames);
    pTimeline->SetState(nTimelineState);
    pTimeline->SetMediaMode(0);
    pTimeline->ClearSpanCaches();
}

void CCopyThread::DiscardOutput()
{
    ResetTables();
    m_RunSizes.clear();
    m_RunCounts.clear();
    DeleteFile(m_strOutputName);
    DeleteEmptySpillFiles();
}

void CCopyThread::FinishCopy(LONG nWritten, BOOL bWriteFailed, BOOL bSourceLists)
{
    const DWORD nFrameBytes = s_nFrameBytes;
    // Counted by the frames written: a stop puts the position back to the first frame.
    m_nFrameCount = nWritten;
    if (m_nFrameCount <= 0) {
        if (bWriteFailed)
            MessageBox(m_hOwner, media_msg::kWriteFailed, AfxGetAppName(), MB_OK | MB_ICONINFORMATION);
        m_AviFile.Abort(TRUE);
        m_bAviOpen = FALSE;
        DiscardOutput();
        return;
    }

    m_VideoOffsets.resize(size_t(m_nFrameCount));
    DWORD dwEnd = 0;
    if (!bWriteFailed && (!FlushPendingAudio() || !WriteAudioChunk()))
        bWriteFailed = TRUE;
    if (!bWriteFailed && (dwEnd = WriteCopyIndex()) == 0)
        bWriteFailed = TRUE;
    if (bWriteFailed) {
        // The disk is full (or the file at its limit): the whole seconds whose index fits where
        // the rest went are kept, the index written over that rest; the reader resolves the
        // records one by one.
        dwEnd = CutBackCopy();
        if (dwEnd == 0) {
            MessageBox(m_hOwner, media_msg::kWriteFailed, AfxGetAppName(), MB_OK | MB_ICONINFORMATION);
            DiscardOutput();
            return;
        }
        bSourceLists = FALSE;
    }
    m_nFrameCount = LONG(m_VideoOffsets.size());
    if (dwEnd != 0 && bSourceLists) {
        // One source list per run of frames from one file.
        LONG nRunStart = m_nFirst;
        CString strRun;
        DWORD dwOffset;
        BOOL bRef;
        GetCopyHolder(m_nFirst, strRun, dwOffset, bRef);
        for (LONG i = m_nFirst + 1; i <= m_nFirst + m_nFrameCount && dwEnd != 0; ++i) {
            CString strName;
            const BOOL bMore = i < m_nFirst + m_nFrameCount && GetCopyHolder(i, strName, dwOffset, bRef);
            if (bMore && strName == strRun)
                continue;
            const DWORD nBytes = WriteSourceList(strRun, nRunStart, i - nRunStart);
            dwEnd = nBytes ? dwEnd + nBytes : 0;
            nRunStart = i;
            strRun = strName;
        }
    }
    if (m_bAviOpen)
        m_AviFile.Close();
    m_bAviOpen = FALSE;

    HANDLE hFile = CreateFile(m_strOutputName, GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (hFile != INVALID_HANDLE_VALUE) {
        if (dwEnd == 0) {
            // The source lists could not be written whole: the file ends with the index.
            dwEnd = m_dwWritePos + DWORD(BuildCopyIndex().size());
        }
        // A reference copy counts its frames at the reader's largest record, never less.
        if (m_bReference)
            m_dwLargestChunk = std::max<DWORD>(m_dwLargestChunk + maxRefRecord - std::min(m_dwLargestChunk, nFrameBytes),
                                               maxRefRecord);
        UpdateHeaderForFinish(dwEnd);
        DWORD n = 0;
        WriteFile(hFile, HeaderTemplate(), kHeaderBytes, &n, NULL);
        LARGE_INTEGER at;
        at.QuadPart = dwEnd;
        SetFilePointerEx(hFile, at, NULL, FILE_BEGIN);
        SetEndOfFile(hFile);
        CloseHandle(hFile);
    }
    ResetTables();
    m_RunSizes.clear();
    m_RunCounts.clear();
    DeleteEmptySpillFiles();
}
