// Captures into a WAVE file: the sound of the DV frames the board delivers, one second at a time,
// freely or under deck control, and optionally from the first sound to a second of silence.
#include "SNDThread.h"
#include "RiffWords.h"
#include "MediaMessages.h"

#include "MediaUtil.h"
#include "SharedStateBlock.h"

#include <afxx/wnd.h>
#include <kvtx32.h>
#include <kvtx32_dvstatus.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The RIFF part takes 12 bytes, the format chunk 24 and the head of the data chunk 8. The sound
// starts right after them.
constexpr DWORD kHeaderBytes = 44;

bool IsDvInput(DWORD dwChannel)
{
    return dwChannel >= 16 && dwChannel <= 18;
}

}  // namespace

BYTE CSNDThread::s_WaveHeader[44] = {};

// Lays out a header for 16-bit stereo PCM, 4 bytes to a sample pair. The sizes are zero and the
// rate fields at offsets 24 and 28 are not touched here; FinishWaveHeader fills in all four once
// the capture is over.
void CSNDThread::InitWaveHeader()
{
    BYTE* h = s_WaveHeader;
    std::memcpy(h, "RIFF", 4);
    riff::Set32(h + 4, 0);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    riff::Set32(h + 16, 16);
    riff::Set16(h + 20, 1);
    riff::Set16(h + 22, 2);
    riff::Set16(h + 32, 4);
    riff::Set16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    riff::Set32(h + 40, 0);
}

// The low four bits are the mode for the base class, and 0x10 asks for sound activation: 0x11
// starts mode 1 with it. The flag is changed only while no job runs, because a running capture
// reads it for each frame.
BOOL CSNDThread::StartJob(int nMode, LPCTSTR lpszFileName, int nIgnored, HWND hOwner)
{
    if (IsJobRunning())
        return FALSE;
    m_bSoundActivated = (nMode & 0x10) != 0;
    return CAVIThread::StartJob(nMode & 0x0F, lpszFileName, nIgnored, hOwner);
}

void CSNDThread::UpdateStatusText(int nIgnored)
{
    CAVIThread::UpdateStatusText(nIgnored);
    // While the capture waits for sound, a text such as "REC 5" becomes "REC PAUSE 5". A real
    // pause is left to the base class.
    if (m_nState == stateCapturing && m_bWaiting && !m_bPause && m_strStatus.Left(3) == "REC")
        m_strStatus = "REC PAUSE" + m_strStatus.Mid(3);
}

BOOL CSNDThread::InitInstance()
{
    switch (m_nMode) {
    case modeCapture:
    case modeDeckCapture: {
        m_nSavedOutputRate = static_cast<DWORD>(GetAudioRateCode());
        InterlockedExchange(&m_nAbortRequest, 0);
        sharedstate::SetBusy(GetSharedState(), true);
        if (m_nMode == modeCapture)
            CaptureJob();
        else
            DeckCaptureJob();
        sharedstate::SetBusy(GetSharedState(), false);
        // The finished file is reopened before the owner is told, and the saved rate code is put
        // back last, after both the capture and OpenWave have run. Returning FALSE then keeps the
        // MFC thread out of its message loop.
        OpenWave(m_strFileName);
        PostMessage(m_hOwner, WM_COMMAND, ID_MEDIA_CAPTURE_DONE, 0);
        SetAudioRateCode(static_cast<int>(m_nSavedOutputRate));
        return FALSE;
    }
    default:
        return CAVIThread::InitInstance();
    }
}

// Resets the counters, chunk buffer and resamplers, then prepares the board. bStart is FALSE under
// deck control, where DeckCaptureJob starts the board for each entry after cueing. If the start
// fails here, the prepared capture is ended again.
BOOL CSNDThread::BeginWaveCapture(DWORD dwHeaderEnd, BOOL bStart)
{
    m_nFrameCount = 0;
    m_nPosition = 0;
    m_nDisplayFrame = 0;
    m_nEffectiveRate = 0;
    m_dwWaveDataSize = 0;
    m_nFramesTaken = 0;
    m_dwWritePos = dwHeaderEnd;
    // With sound activation a requested paused start is dropped: waiting for the first sound takes
    // its place.
    if (m_bSoundActivated) {
        m_bPause = FALSE;
        m_bStartPaused = FALSE;
    } else {
        m_bPause = m_bStartPaused;
    }
    m_bWaiting = m_bSoundActivated;
    m_nFramesSkipped = 0;
    m_nSilentFrames = 0;
    m_nState = stateCapturing;

    ClearLastGoodSamples();
    m_bTwelveBit = FALSE;
    m_OwnAudioChunk.resize(kCaptureAudioBytes);
    m_pAudioChunk = m_OwnAudioChunk.data();
    m_nChunkBytes = 0;
    m_nChunkFrames = 0;
    m_nCompanionChunkBytes = 0;
    m_bFinalFlush = FALSE;
    ResetResamplers();
    m_bSampleConversion = FALSE;
    m_bFirstChunk = IsDvInput(KvtGetInputChannel());
    m_nFrameRate = 0;

    if (!KvtBeginCapture())
        return FALSE;
    if (bStart && !KvtStartCapture()) {
        KvtEndCapture();
        return FALSE;
    }
    return TRUE;
}

// Leaves the frame's sound as 16-bit stereo in the shared decode buffer and returns its size in
// bytes, or 0 when nothing could be decoded. The result must be used before the next decode
// overwrites it.
int CSNDThread::DecodeFrameAudio(const BYTE* pFrame)
{
    DvAudioShared& d = DvAudioData();
    // A WAVE takes frames of either aspect: the decode's aspect check never refuses one.
    m_nWide = -1;
    int nBytes = DecodeDvAudio(pFrame, TRUE);
    if (nBytes <= 0)
        return 0;
    int nCount = nBytes / 4;
    // Twelve-bit sound can carry a second stereo pair. When that one is chosen it is copied over
    // the first, so the code that follows has to look at one buffer only.
    if (m_bTwelveBit && m_nChannelPair != 0) {
        const int nSecond = m_nSecondPairBytes / 4;
        if (nSecond < kDvDecodePairs)
            nCount = nSecond;
        std::copy_n(d.decode2, size_t(nCount) * 2, d.decode);
    }
    // The level is a percentage. The product is formed as int and clamped before it is narrowed:
    // 30000 at level 150 gives 45000 and is stored as 32767 instead of wrapping to a negative
    // value.
    if (m_nLevel != 100)
        for (int i = 0; i < nCount * 2; ++i)
            d.decode[i] = static_cast<int16_t>(std::clamp(d.decode[i] * m_nLevel / 100, -32768, 32767));
    return nCount * 4;
}

BOOL CSNDThread::DeckIsPlaying()
{
    const volatile BYTE* pMirror = static_cast<const volatile BYTE*>(GetDvmillAddress());
    if (!pMirror)
        return FALSE;
    // The track number is put together from four bytes, lowest first: 34 12 00 00 in hex gives
    // 0x1234. Its lowest bit is shifted out before the test for "no track".
    DWORD dwTrack = 0;
    for (int i = 0; i < 4; ++i)
        dwTrack |= DWORD(pMirror[dvstatus::kTrack + i]) << (8 * i);
    return (pMirror[dvstatus::kStatus] & dvstatus::kStatusValid) != 0 &&
           pMirror[dvstatus::kTransport] == dvstatus::kPlaying && ((dwTrack >> 1) & dvstatus::kNoTrack) != dvstatus::kNoTrack;
}

// TRUE means the frame was stored or deliberately skipped, and the caller moves on. FALSE ends the
// capture, either on a failure or after a second of silence; callers tell the two apart by
// m_nSilentFrames.
BOOL CSNDThread::CaptureFrame(const BYTE* pFrame)
{
    int nBytes;
    if (m_bSoundActivated) {
        // Every DV input, the third one included, needs a playing deck.
        if (IsDvInput(KvtGetInputChannel()) && !DeckIsPlaying()) {
            if (!m_bWaiting)
                return FALSE;
            ++m_nFramesSkipped;
            return TRUE;
        }
        nBytes = DecodeFrameAudio(pFrame);
        if (nBytes == 0)
            return FALSE;
        const int16_t* p = DvAudioData().decode;
        const int nThreshold = m_nSilenceThreshold;
        // Both channels are tested, and each sample must lie strictly inside the threshold: with
        // 100, a sample of 99 is silent and one of 100 or -100 is sound.
        const bool bSilent = std::all_of(p, p + nBytes / 2, [&](int16_t v) { return v < nThreshold && v > -nThreshold; });
        if (bSilent) {
            if (m_bWaiting) {
                ++m_nFramesSkipped;
                return TRUE;
            }
            // At 25 frames per second, 25 silent frames in a row are still written and the 26th
            // ends the capture. Any frame with sound sets the count back to zero, so short gaps
            // stay in the file.
            if (m_nSilentFrames >= s_nFramesPerSecond)
                return FALSE;
            ++m_nSilentFrames;
        } else {
            m_bWaiting = FALSE;
            m_nSilentFrames = 0;
        }
    } else {
        // Paused frames are passed over but counted, as m_nFramesTaken also advances for them; the
        // difference of the two counts is the recorded length.
        if (m_bPause) {
            ++m_nFramesSkipped;
            return TRUE;
        }
        nBytes = DecodeFrameAudio(pFrame);
        if (nBytes == 0)
            return FALSE;
    }
    // Sound is gathered in the lower half of the buffer only. Conversion works in the same buffer
    // and has the upper half to grow into.
    if (m_nChunkBytes + DWORD(nBytes) > kCaptureAudioBytes / 2 && !FlushCapturedAudio())
        return FALSE;
    std::memcpy(m_pAudioChunk + m_nChunkBytes, DvAudioData().decode, size_t(nBytes));
    m_nChunkBytes += DWORD(nBytes);
    if (++m_nChunkFrames >= s_nFramesPerSecond && !FlushCapturedAudio())
        return FALSE;
    return TRUE;
}

// During a capture the sound goes through this class's own chunk path; in other modes the base
// class writes.
BOOL CSNDThread::WriteAudioChunk()
{
    return m_nMode == modeCapture || m_nMode == modeDeckCapture ? FlushCapturedAudio() : CAVIThread::WriteAudioChunk();
}

BOOL CSNDThread::FlushCapturedAudio()
{
    if (m_nChunkBytes > 0) {
        // The file stays below 4 GB.
        if (ULONGLONG(m_dwWaveDataSize) + m_nChunkBytes + kHeaderBytes > 0xFFFFFFFFull)
            return FALSE;
        // Detection stands before the conversion test, so that its outcome can already apply to
        // the chunk at hand.
        if (!s_bPal && m_bFirstChunk)
            DetectAudioRate();
        DWORD nBytes = m_nChunkBytes;
        if (m_bSampleConversion)
            nBytes = ConvertChunk(m_pAudioChunk, nBytes, m_resample);
        // The limit is checked again because conversion can change the size. It also keeps the
        // 32-bit size fields in the header from overflowing.
        if (ULONGLONG(m_dwWaveDataSize) + nBytes + kHeaderBytes > 0xFFFFFFFFull)
            return FALSE;
        if (nBytes > 0 && !m_WaveFile.Write(m_pAudioChunk, nBytes))
            return FALSE;
        m_dwWaveDataSize += nBytes;
    }
    m_nChunkBytes = 0;
    m_nChunkFrames = 0;
    // The final flag holds for one flush. After it the resamplers start afresh, so no remainder of
    // this sound reaches a later one.
    if (m_bFinalFlush) {
        m_bFinalFlush = FALSE;
        ResetResamplers();
    }
    return TRUE;
}

// Reads the header back, changes the sizes and rates and writes it again. One second at 48000 has
// 192000 data bytes, a RIFF size of 192036 and 192000 bytes per second. m_WaveFile must be closed
// before, since the file is opened here without sharing.
void CSNDThread::FinishWaveHeader()
{
    if (m_dwWaveDataSize == 0)
        return;
    HANDLE h = CreateFile(m_strFileName, GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return;
    BYTE head[kHeaderBytes];
    DWORD n = 0;
    if (ReadFile(h, head, kHeaderBytes, &n, NULL) && n == kHeaderBytes) {
        const DWORD dwRate = static_cast<DWORD>(m_nEffectiveRate);
        riff::Set32(head + 4, m_dwWaveDataSize + 36);
        riff::Set32(head + 40, m_dwWaveDataSize);
        riff::Set32(head + 24, dwRate);
        riff::Set32(head + 28, dwRate * 4);
        SetFilePointer(h, 0, NULL, FILE_BEGIN);
        WriteFile(h, head, kHeaderBytes, &n, NULL);
    }
    CloseHandle(h);
}

// Takes the frames still waiting in the ring, at most kCaptureDrain of them. The last one sets
// m_bFinalFlush beforehand, because CaptureFrame itself flushes when that frame completes a
// second.
BOOL CSNDThread::DrainCapture(DWORD nBoard)
{
    const DWORD nEnd = CaptureDrainEnd(std::min(nBoard, DWORD(m_nFramesTaken) + kCaptureDrain));
    while (DWORD(m_nFramesTaken) < nEnd) {
        if (DWORD(m_nFramesTaken) + 1 == nEnd)
            m_bFinalFlush = TRUE;
        if (!CaptureFrame(static_cast<const BYTE*>(KvtGetCapturedFrameAddr(m_nFramesTaken))))
            return FALSE;
        ++m_nFramesTaken;
    }
    return TRUE;
}

void CSNDThread::EndWaveCapture(BOOL bFailed)
{
    m_WaveFile.Close();
    // The writer pads its last block: the file is cut to the header and the whole pairs; after
    // a failed write, to the pairs that reached the disk.
    HANDLE h = CreateFile(m_strFileName, GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (h != INVALID_HANDLE_VALUE) {
        if (bFailed) {
            LARGE_INTEGER size = {};
            GetFileSizeEx(h, &size);
            // After a failure the data size is the smaller of what the file holds and what was
            // counted, rounded down to whole pairs: a file of 1002 bytes holds 958 after the
            // header, which gives 956.
            const ULONGLONG nHeld = ULONGLONG(size.QuadPart) > kHeaderBytes ? ULONGLONG(size.QuadPart) - kHeaderBytes : 0;
            m_dwWaveDataSize = static_cast<DWORD>(std::min<ULONGLONG>(nHeld, m_dwWaveDataSize) & ~3ull);
        }
        LARGE_INTEGER at;
        at.QuadPart = LONGLONG(kHeaderBytes) + m_dwWaveDataSize;
        SetFilePointerEx(h, at, NULL, FILE_BEGIN);
        SetEndOfFile(h);
        CloseHandle(h);
    }
    // The header follows the cut because it records m_dwWaveDataSize, which may just have been
    // lowered.
    FinishWaveHeader();

    m_bPause = FALSE;
    m_bStartPaused = FALSE;
    m_nFrameCount = m_nFramesTaken - m_nFramesSkipped;
    if (m_hOwner) {
        WORD hh, mm, ss, ff;
        FrameToTimecode(DWORD(m_nFrameCount), &hh, &mm, &ss, &ff);
        char text[96];
        std::snprintf(text, sizeof text, media_msg::kCapturedTotal, hh, mm, ss, ff,
                      static_cast<long>(m_nFrameCount));
        MessageBox(m_hOwner, text, AfxGetAppName(), MB_OK);
    }
    // When every frame was skipped the file holds no sound and is removed, after the total of zero
    // has been shown.
    if (m_nFrameCount == 0)
        DeleteFile(m_strFileName);
}

void CSNDThread::CaptureJob()
{
    if (m_strFileName.IsEmpty())
        return;
    if (BoardCapturesElsewhere())
        return;
    if (m_bWaveOpen) {
        m_WaveFile.Close();
        m_bWaveOpen = FALSE;
    }
    if (!m_WaveFile.Open(m_strFileName, CNoBufferingFile::modeCreate)) {
        ShowLastError();
        return;
    }
    InitWaveHeader();
    if (!m_WaveFile.Write(s_WaveHeader, kHeaderBytes) || !BeginWaveCapture(kHeaderBytes, TRUE)) {
        m_nState = stateStopped;
        m_WaveFile.Abort(TRUE);
        DeleteFile(m_strFileName);
        MessageBox(m_hOwner, media_msg::kHardwareBusy, AfxGetAppName(), MB_OK);
        return;
    }

    BOOL bFailed = FALSE, bEnded = FALSE;
    // nLast keeps ~0 until a poll has stored a frame count; the drain after the loop is left out
    // in that case.
    DWORD nBoard = 0, nLast = ~0u;
    while (m_nState == stateCapturing) {
        // A WAVE capture writes a second of sound at a time: it has no lag limit.
        if (!PollCapture(nBoard, nLast, 0))
            break;
        // m_nFramesTaken is also the number of the next ring frame, so it has to advance for
        // skipped frames as well.
        if (nBoard > DWORD(m_nFramesTaken)) {
            if (!CaptureFrame(static_cast<const BYTE*>(KvtGetCapturedFrameAddr(m_nFramesTaken)))) {
                Stop();
                // A second of silence ends a sound-activated capture as it should.
                if (m_nSilentFrames < s_nFramesPerSecond)
                    bFailed = TRUE;
                else
                    bEnded = TRUE;
                break;
            }
            ++m_nFramesTaken;
            KvtSetCapturedFrame(m_nFramesTaken);
            // -1 is no limit: compared unsigned, as the AVI capture does.
            if (static_cast<DWORD>(m_nFramesTaken - m_nFramesSkipped) >= static_cast<DWORD>(m_nCaptureLimit)) {
                Stop();
                bEnded = TRUE;
                break;
            }
        } else {
            WaitOneMessage();
        }
    }
    MSG msg;
    // Messages that queued up during the capture are handled before the rest is written; mouse
    // wheel messages are thrown away.
    while (PeekMessage(&msg, NULL, 0, 0, PM_REMOVE))
        if (msg.message != WM_MOUSEWHEEL) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }

    // The ring is drained only after an ordinary stop. After the limit or the closing silence
    // further frames would make the file too long, and while paused they are not wanted.
    if (!bFailed && !bEnded && !m_bPause && nLast != ~0u && !DrainCapture(nLast))
        bFailed = TRUE;
    // The last second's sound is written also when the limit or the silence ended the capture.
    if (!bFailed) {
        m_bFinalFlush = TRUE;
        if (!FlushCapturedAudio())
            bFailed = TRUE;
    }
    EndWaveCapture(bFailed);
}

BOOL CSNDThread::BeginDeckTarget()
{
    if (BoardCapturesElsewhere())
        return FALSE;
    if (m_bWaveOpen) {
        m_WaveFile.Close();
        m_bWaveOpen = FALSE;
    }
    if (!m_WaveFile.Open(m_strFileName, CNoBufferingFile::modeCreate)) {
        ShowLastError();
        return FALSE;
    }
    InitWaveHeader();
    if (!m_WaveFile.Write(s_WaveHeader, kHeaderBytes) || !BeginWaveCapture(kHeaderBytes, FALSE)) {
        m_nState = stateStopped;
        m_WaveFile.Abort(TRUE);
        DeleteFile(m_strFileName);
        MessageBox(m_hOwner, media_msg::kHardwareBusy, AfxGetAppName(), MB_OK);
        return FALSE;
    }
    // EndDeckTarget reads this flag even if no frame was ever taken, so a value from an earlier
    // job must not remain.
    m_bWriteFailed = FALSE;
    return TRUE;
}

// DeckCaptureJob stops the whole batch on FALSE, so the closing silence of one entry also ends the
// entries after it.
BOOL CSNDThread::TakeDeckFrame(const BYTE* pFrame)
{
    if (CaptureFrame(pFrame))
        return TRUE;
    // A second of silence ends a sound-activated capture as it should.
    m_bWriteFailed = m_nSilentFrames < s_nFramesPerSecond;
    return FALSE;
}

void CSNDThread::EndDeckTarget()
{
    BOOL bFailed = m_bWriteFailed;
    // The last part of a second is written only if no write has failed so far. If this flush
    // fails, EndWaveCapture goes by the size of the file on disk.
    if (!bFailed) {
        m_bFinalFlush = TRUE;
        bFailed = !FlushCapturedAudio();
    }
    EndWaveCapture(bFailed);
}
