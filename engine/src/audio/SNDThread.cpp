// WAVE media: the file checked, its format and data chunk found, its length in video frames,
// and DV frames composed of its samples.
#include "SNDThread.h"
#include "MediaMessages.h"

#include "MediaUtil.h"
#include "RiffWords.h"

#include <kvtx32.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

// Opens a WAVE file of 16-bit PCM and brings its samples, frame by frame, into DV frames. OpenWave
// checks the name and hands over to ParseWave, which walks the chunks, settles where the samples
// start and how many bytes they take, and marks the file open near its end. Until then
// PutWaveAudio and ReadWaveFile deliver nothing. ComposeFrame fills a single frame: it draws the
// time when asked and lets PutWaveAudio read, unpack, fade and encode the samples. The methods
// share the position of one m_WaveFile, so none may assume where another left it.
IMPLEMENT_DYNCREATE(CSNDThread, CAVIThread)

namespace {
}

CSNDThread::CSNDThread()
    : m_bWaveOpen(FALSE),
      m_wWaveChannels(0),
      m_dwWaveRate(0),
      m_wWaveBits(0),
      m_dwWaveDataSize(0),
      m_dwWaveDataStart(0),
      m_wWaveFormatTag(0),
      m_bShowTime(FALSE),
      m_bAudioOff(FALSE),
      m_nSilentFrames(0),
      m_bWaiting(FALSE),
      m_bSoundActivated(FALSE),
      m_nSndReserved(0),
      m_nLevel(100),
      m_nChannelPair(0),
      m_nSilenceThreshold(32)
{
}

CSNDThread::~CSNDThread()
{
    m_WaveFile.Close();
}

// Returns 0 for no channels or a rate other than the three listed. Whole seconds count
// s_nFramesPerSecond each; what is left over adds a frame for each full frame of samples and one
// more for a rest of at least half a frame.
LONG CSNDThread::CountWaveFrames(DWORD dwDataSize, WORD wChannels, DWORD dwRate)
{
    if (wChannels == 0)
        return 0;
    DWORD nPerSecond;
    switch (dwRate) {
    case 32000:
    case 44100:
    case 48000:
        // The nominal rate of the standard: NTSC plays 1000 samples where 1001 are counted.
        nPerSecond = s_bPal ? dwRate : dwRate + dwRate / 1000;
        break;
    default:
        return 0;
    }
    // Two bytes for each channel: with six channels, 12 bytes make one sample.
    const DWORD nSamples = dwDataSize / (wChannels * 2u);
    LONG nFrames = static_cast<LONG>(nSamples / nPerSecond) * s_nFramesPerSecond;
    DWORD nRemainder = nSamples % nPerSecond;
    const DWORD nPerFrame = nPerSecond / s_nFramesPerSecond;
    // PAL at 48000, for example: 48960 samples give 25 frames with 960 over. A frame takes 1920,
    // so 960 just reaches the half and becomes frame 26; a rest of 959 would be dropped.
    while (nRemainder > 0 && nRemainder >= nPerFrame / 2) {
        ++nFrames;
        nRemainder = nRemainder > nPerFrame ? nRemainder - nPerFrame : 0;
    }
    return nFrames;
}

// A refused name returns before anything is closed, so the wave opened earlier stays usable. An
// empty name is the way to close: it succeeds with no file and no frames.
BOOL CSNDThread::OpenWave(LPCTSTR lpszName)
{
    const CString strName = lpszName ? lpszName : "";
    // Five characters is the shortest name with the extension, as in "a.wav".
    if (!strName.IsEmpty() && (strName.GetLength() < 5 || strName.Right(3).CompareNoCase("wav") != 0)) {
        ShowFileMessage(media_msg::kNotWave, strName);
        return FALSE;
    }
    if (m_bWaveOpen) {
        m_WaveFile.Close();
        m_bWaveOpen = FALSE;
    }
    m_strFileName = strName;
    m_nPosition = 0;
    m_nFrameCount = 0;
    if (strName.IsEmpty())
        return TRUE;
    OFSTRUCT of = {};
    if (OpenFile(strName, &of, OF_EXIST) == HFILE_ERROR)
        return FALSE;
    m_dwWaveDataSize = 0;
    return ParseWave();
}

// Each way out before the end leaves m_bWaveOpen FALSE. The fields read from the header may then
// hold values of the refused file, so other methods have to ask the flag first.
BOOL CSNDThread::ParseWave()
{
    CWaitCursor wait;
    if (!m_WaveFile.Open(m_strFileName, CNoBufferingFile::modeRead)) {
        ShowLastError();
        return FALSE;
    }
    // The format's first 16 bytes, and of the extensible form the sub-format's tag (byte 24).
    BYTE format[40] = {};
    DWORD dwFormatSize = 0;
    BOOL bFormat = FALSE, bData = FALSE;
    BYTE head[12] = {};
    if (m_WaveFile.Read(head, 12) == 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0) {
        // Kept apart from the file's own position, because padded() reads ahead and moves that;
        // the seeks below return to dwPos.
        DWORD dwPos = 12;
        // Behind an odd-sized chunk: its pad byte when a chunk id stands after the pad (as the
        // format asks), none when the writer left it out.
        auto padded = [&](DWORD dwSize) {
            BYTE id[4];
            return (dwSize & 1) && dwPos < 0xFFFFFFFFu && m_WaveFile.Seek(dwPos + 1, 0) == dwPos + 1 &&
                   m_WaveFile.Read(id, 4) == 4 && riff::LooksLikeChunkId(id);
        };
        while (!(bFormat && bData)) {
            BYTE chunk[8];
            if (m_WaveFile.Read(chunk, 8) != 8)
                break;
            dwPos += 8;
            const DWORD dwSize = chunk[4] | chunk[5] << 8 | chunk[6] << 16 | static_cast<DWORD>(chunk[7]) << 24;
            if (std::memcmp(chunk, "fmt ", 4) == 0 && dwSize >= 16) {
                dwFormatSize = std::min<DWORD>(dwSize, sizeof format);
                if (m_WaveFile.Read(format, dwFormatSize) != dwFormatSize)
                    break;
                bFormat = TRUE;
                if (dwSize > 0xFFFFFFFFu - dwPos)
                    break;
                dwPos += dwSize;
                if (padded(dwSize))
                    ++dwPos;
                // A seek is needed only when the read stopped short of the chunk's end or padded()
                // moved the position. A format of 18 bytes is read in full and leaves the file at
                // the next chunk already.
                if ((dwSize > dwFormatSize || (dwSize & 1)) && m_WaveFile.Seek(dwPos, 0) != dwPos)
                    break;
            } else if (std::memcmp(chunk, "data", 4) == 0) {
                // The walk ends here, with the file at the first sample. The format has to stand
                // before the data: without it bFormat is still FALSE and the file is refused
                // below.
                m_dwWaveDataStart = dwPos;
                m_dwWaveDataSize = dwSize;
                bData = TRUE;
                break;
            } else {
                // A size that would carry dwPos past 32 bits ends the walk; wrapped round, it
                // would lead back to chunks already seen.
                if (dwSize > 0xFFFFFFFFu - dwPos)
                    break;
                dwPos += dwSize;
                if (padded(dwSize))
                    ++dwPos;
                if (m_WaveFile.Seek(dwPos, 0) != dwPos)
                    break;
            }
        }
    }
    m_wWaveFormatTag = static_cast<WORD>(format[0] | format[1] << 8);
    m_wWaveChannels = static_cast<WORD>(format[2] | format[3] << 8);
    m_dwWaveRate = format[4] | format[5] << 8 | format[6] << 16 | static_cast<DWORD>(format[7]) << 24;
    m_wWaveBits = static_cast<WORD>(format[14] | format[15] << 8);
    // Plain PCM, or the extensible form whose sub-format is PCM.
    const BOOL bPcm = m_wWaveFormatTag == 1 ||
                      (m_wWaveFormatTag == 0xFFFE && dwFormatSize >= 40 && format[24] == 1 && format[25] == 0);
    // Mono is refused because PutWaveAudio takes two channels from each sample. More than two pass
    // here, though CanPlay accepts exactly two.
    if (!bFormat || !bData || !bPcm || m_wWaveChannels < 2 ||
        (m_dwWaveRate != 32000 && m_dwWaveRate != 44100 && m_dwWaveRate != 48000) || m_wWaveBits != 16) {
        m_WaveFile.Close();
        ShowFileMessage(media_msg::kCannotUseWave, m_strFileName);
        return FALSE;
    }
    // A writer that could not seek back leaves the data size open (all ones); the samples are
    // what the file holds, in whole sample frames.
    WIN32_FILE_ATTRIBUTE_DATA attributes;
    if (GetFileAttributesEx(m_strFileName, GetFileExInfoStandard, &attributes)) {
        const ULONGLONG nLength = (static_cast<ULONGLONG>(attributes.nFileSizeHigh) << 32) | attributes.nFileSizeLow;
        const ULONGLONG nHeld = nLength > m_dwWaveDataStart ? nLength - m_dwWaveDataStart : 0;
        // With the samples at 44 in a file of 1000044 bytes, an open size of 0xFFFFFFFF becomes
        // 1000000.
        if (m_dwWaveDataSize > nHeld)
            m_dwWaveDataSize = static_cast<DWORD>(nHeld);
    }
    // Six channels make a block of 12 bytes, so 1000 bytes of data are cut to 996.
    const DWORD nBlock = m_wWaveChannels * 2u;
    m_dwWaveDataSize -= m_dwWaveDataSize % nBlock;
    m_nEffectiveRate = static_cast<int>(m_dwWaveRate);
    m_nSourceRate = static_cast<int>(m_dwWaveRate);
    // The audio read state for playback: both WAVE cursors at the first sample.
    OpenWaveStream(m_wWaveChannels, static_cast<int>(m_dwWaveRate), m_dwWaveDataStart, m_dwWaveDataSize);
    m_bWaveOpen = TRUE;
    m_nFrameCount = CountWaveFrames(m_dwWaveDataSize, m_wWaveChannels, m_dwWaveRate);
    if (m_nPosition >= m_nFrameCount - 1)
        m_nPosition = 0;
    return TRUE;
}

// Counterpart of JogCallbacksOn, which sets the main window as the callback window again.
void CSNDThread::JogCallbacksOff()
{
    SetCallbackWindowHandle(NULL);
}

void CSNDThread::JogCallbacksOn()
{
    SetCallbackWindowHandle(MainWindow());
}

BOOL CSNDThread::CanPlay() const
{
    return m_bWaveOpen && m_wWaveChannels == 2 && m_wWaveBits == 16 &&
           (m_dwWaveRate == 32000 || m_dwWaveRate == 44100 || m_dwWaveRate == 48000);
}

// Puts the file at the first sample of m_nPosition. AudioBytesAtFrame counts 16-bit stereo, hence
// the division by 4: 192000 bytes are 48000 pairs, which in a file of six channels lie 576000
// bytes into the data.
BOOL CSNDThread::PreparePlaybackAudio()
{
    m_nEffectiveRate = static_cast<int>(m_dwWaveRate);
    const DWORD dwAt = m_dwWaveDataStart + static_cast<DWORD>(AudioBytesAtFrame(m_nPosition, m_nEffectiveRate) / 4) *
                                               m_wWaveChannels * 2u;
    if (m_bWaveOpen)
        m_WaveFile.Seek(dwAt, 0);
    return m_bWaveOpen;
}

// Does nothing when there is a buffer. Once KvtBeginPlayback has succeeded, each path must reach
// KvtEndPlayback, the failed start included.
void CSNDThread::PutBlankVideo(BYTE* pFrame)
{
    if (pFrame)
        return;
    // No buffer: the board shows one frame of the ring as it stands, for a second.
    if (!KvtBeginPlayback()) {
        MessageBox(m_hOwner, media_msg::kHardwareBusy, AfxGetAppName(), MB_OK);
        return;
    }
    if (!KvtStartPlayback()) {
        KvtEndPlayback();
        MessageBox(m_hOwner, media_msg::kHardwareBusy, AfxGetAppName(), MB_OK);
        return;
    }
    KvtPausePlayback(1);
    KvtSetPlaybackFrame(KvtGetPlaybackFrame() + 1);
    Sleep(1000);
    KvtStopPlayback();
    KvtEndPlayback();
}

// A null buffer is a valid call: PutBlankVideo shows a frame for a second and nothing is composed.
BOOL CSNDThread::ComposeFrame(LONG nIndex, BYTE* pFrame, BOOL)
{
    PutBlankVideo(pFrame);
    if (!pFrame)
        return TRUE;
    if (m_bShowTime) {
        WORD h, m, sec, f;
        FrameToTimecode(static_cast<DWORD>(nIndex), &h, &m, &sec, &f);
        char text[32];
        std::snprintf(text, sizeof text, "%02d:%02d:%02d:%02d", h, m, sec, f);
        DrawDvText(19, 5, text, pFrame);
    }
    PutWaveAudio(nIndex, pFrame);
    return TRUE;
}

// Returns the bytes of 16-bit stereo encoded, or 0 when nothing was, in which case the frame's
// audio is left as it was.
int CSNDThread::PutWaveAudio(LONG nIndex, BYTE* pFrame)
{
    DvAudioShared& d = DvAudioData();
    const int nRate = m_nEffectiveRate;
    const int ri = DvRateIndex(nRate);
    if (!m_bWaveOpen || ri < 0 || nIndex < 0 || m_wWaveChannels < 2)
        return 0;
    const DWORD nBlock = m_wWaveChannels * 2u;
    const int64_t nPairs = m_dwWaveDataSize / nBlock;
    const int64_t nBefore = AudioBytesAtFrame(nIndex, nRate) / 4;
    int nCount = SamplesPerFrame(nIndex, nRate);
    // The last frame takes what is left, held within the sample counts a DV frame may carry. When
    // fewer pairs remain than the minimum, the loop below fills up with zeros.
    if (m_nFrameCount - nIndex == 1) {
        const int64_t nLeft = nPairs > nBefore ? nPairs - nBefore : 0;
        nCount = static_cast<int>(std::clamp<int64_t>(nLeft, d.minSamples[ri], d.maxSamples[ri]));
    }
    // Bounds the writes to d.decode further down.
    nCount = std::clamp(nCount, 0, kDvDecodePairs);

    // Only channels 1 and 2 of a file of more channels are composed.
    std::vector<BYTE> raw(static_cast<size_t>(nCount) * nBlock);
    DWORD nRead = 0;
    const int64_t nAt = static_cast<int64_t>(m_dwWaveDataStart) + nBefore * nBlock;
    // Behind the last sample, or past a 32-bit file offset, nothing is read and the frame is
    // encoded silent.
    if (nBefore < nPairs && nAt <= 0xFFFFFFFF) {
        const DWORD dwAt = static_cast<DWORD>(nAt);
        const DWORD nAvailable = static_cast<DWORD>(std::min<int64_t>(nPairs - nBefore, nCount) * nBlock);
        // Frames composed in order find the file in place already and need no seek.
        if (m_WaveFile.GetPosition() != dwAt && m_WaveFile.Seek(dwAt, 0) != dwAt)
            return 0;
        nRead = m_WaveFile.Read(raw.data(), nAvailable);
        if (nRead == 0 && nAvailable > 0)
            return 0;
    }
    // The read has still taken place, so the file's position moves on as it does with sound; only
    // the samples are dropped.
    if (m_bAudioOff)
        nRead = 0;
    const int nGot = static_cast<int>(nRead / nBlock);
    int16_t* pairs = d.decode;
    for (int j = 0; j < nCount; ++j) {
        if (j < nGot) {
            const BYTE* p = raw.data() + static_cast<size_t>(j) * nBlock;
            pairs[2 * j] = static_cast<int16_t>(p[0] | p[1] << 8);
            pairs[2 * j + 1] = static_cast<int16_t>(p[2] | p[3] << 8);
        } else {
            pairs[2 * j] = pairs[2 * j + 1] = 0;
        }
    }

    // Single frames fade in and out over 100 pairs; shuttling backward plays them reversed.
    const BOOL bReverse = m_bShuttling && m_nShuttleSpeed < 0;
    BOOL bFade;
    if (bReverse) {
        // Swaps whole pairs, so left and right keep their sides.
        for (int j = 0, k = nCount - 1; j < k; ++j, --k) {
            std::swap(pairs[2 * j], pairs[2 * k]);
            std::swap(pairs[2 * j + 1], pairs[2 * k + 1]);
        }
        bFade = m_nShuttleSpeed != -3;
    } else {
        bFade = m_nPlaybackState == 2 && !(m_bShuttling && m_nShuttleSpeed == 3);
    }
    if (bFade) {
        const int nFade = std::min(100, nCount);
        // The factor is j/100: pair 0 becomes silent, pair 50 is halved.
        for (int j = 0; j < nFade; ++j) {
            pairs[2 * j] = static_cast<int16_t>(pairs[2 * j] * (2 * j) / 200);
            pairs[2 * j + 1] = static_cast<int16_t>(pairs[2 * j + 1] * (2 * j) / 200);
        }
        // Mirrors the fade in: 99/100 at the hundredth pair from the end, 0 at the last.
        for (int j = std::max(0, nCount - 100); j < nCount; ++j) {
            pairs[2 * j] = static_cast<int16_t>(pairs[2 * j] * (nCount - j - 1) / 100);
            pairs[2 * j + 1] = static_cast<int16_t>(pairs[2 * j + 1] * (nCount - j - 1) / 100);
        }
    }
    // Clears samples an earlier frame may have left here before EncodeDvAudio runs.
    std::fill(std::begin(d.decode2), std::end(d.decode2), int16_t(0));
    EncodeDvAudio(nIndex, pFrame, pairs, nCount, nRate);
    return nCount * 4;
}

// Replaces the base class's version, which reads nothing. Returns the bytes read, fewer at the end
// of the file, or -1 without an open wave or when the seek fails.
int CSNDThread::ReadWaveFile(DWORD dwPosition, BYTE* pTo, DWORD nBytes)
{
    if (!m_bWaveOpen || m_WaveFile.Seek(dwPosition, 0) != dwPosition)
        return -1;
    return static_cast<int>(m_WaveFile.Read(pTo, nBytes));
}
