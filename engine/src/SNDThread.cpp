// WAVE media: the file checked, its format and data chunk found, its length in video frames.
#include "SNDThread.h"

#include "MediaUtil.h"

#include <cstring>

IMPLEMENT_DYNCREATE(CSNDThread, CAVIThread)

CSNDThread::CSNDThread()
    : m_bWaveOpen(FALSE),
      m_wWaveChannels(0),
      m_dwWaveRate(0),
      m_wWaveBits(0),
      m_dwWaveDataSize(0),
      m_dwWaveDataStart(0)
{
}

CSNDThread::~CSNDThread()
{
    m_WaveFile.Close();
}

// Length in video frames of 16-bit audio: whole seconds give whole frames, and the remainder is
// counted off frame by frame. A last piece of at least half a frame counts as one more. In PAL at
// 25 frames, 200000 stereo bytes at 48000 are 50000 samples: 25 frames and 2000 samples over, of
// which 1920 make frame 26 and the last 80 are dropped. No channels or another rate gives 0.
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
    const DWORD nSamples = dwDataSize / (wChannels * 2u);
    LONG nFrames = static_cast<LONG>(nSamples / nPerSecond) * s_nFramesPerSecond;
    DWORD nRemainder = nSamples % nPerSecond;
    const DWORD nPerFrame = nPerSecond / s_nFramesPerSecond;
    while (nRemainder > 0 && nRemainder >= nPerFrame / 2) {
        ++nFrames;
        nRemainder = nRemainder > nPerFrame ? nRemainder - nPerFrame : 0;
    }
    return nFrames;
}

BOOL CSNDThread::OpenWave(LPCTSTR lpszName)
{
    const CString strName = lpszName ? lpszName : "";
    // Checked before the open wave is touched, so a refused name leaves it as it was. Five
    // characters is the shortest usable name, as in "a.wav"; an empty or null name passes and only
    // closes the wave.
    if (!strName.IsEmpty() && (strName.GetLength() < 5 || strName.Right(3).CompareNoCase("wav") != 0)) {
        ShowFileMessage("ＷＡＶＥファイルではありません。", strName);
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

BOOL CSNDThread::ParseWave()
{
    if (!m_WaveFile.Open(m_strFileName, CNoBufferingFile::modeRead)) {
        ShowLastError();
        return FALSE;
    }
    BYTE head[12] = {};
    BOOL bFormat = FALSE, bData = FALSE;
    BYTE format[16] = {};
    if (m_WaveFile.Read(head, 12) == 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0) {
        // dwPos is the absolute file offset that the seeks need. With a 16-byte format chunk
        // straight after the header it runs 12, 20, 36, 44, and the samples start at 44.
        DWORD dwPos = 12;
        while (!(bFormat && bData)) {
            BYTE chunk[8];
            if (m_WaveFile.Read(chunk, 8) != 8)
                break;
            dwPos += 8;
            DWORD dwSize = chunk[4] | chunk[5] << 8 | chunk[6] << 16 | static_cast<DWORD>(chunk[7]) << 24;
            if (std::memcmp(chunk, "fmt ", 4) == 0 && dwSize >= 16) {
                if (m_WaveFile.Read(format, 16) != 16)
                    break;
                bFormat = TRUE;
                dwPos += dwSize;
                // A longer format chunk has extra bytes after the 16 read here; without the seek
                // they would be taken for the next chunk's header.
                if (dwSize > 16 && m_WaveFile.Seek(dwPos, 0) != dwPos)
                    break;
            } else if (std::memcmp(chunk, "data", 4) == 0) {
                // The walk ends at the data chunk, so a format chunk that follows it is not found
                // and the file is refused below.
                m_dwWaveDataStart = dwPos;
                m_dwWaveDataSize = dwSize;
                bData = TRUE;
                break;
            } else {
                dwPos += dwSize;
                if (m_WaveFile.Seek(dwPos, 0) != dwPos)
                    break;
            }
        }
    }
    m_wWaveChannels = static_cast<WORD>(format[2] | format[3] << 8);
    m_dwWaveRate = format[4] | format[5] << 8 | format[6] << 16 | static_cast<DWORD>(format[7]) << 24;
    m_wWaveBits = static_cast<WORD>(format[14] | format[15] << 8);
    const WORD wRate = static_cast<WORD>(m_dwWaveRate);
    if (!bFormat || !bData || m_wWaveChannels == 1 || (wRate != 32000 && wRate != 44100 && wRate != 48000) ||
        m_wWaveBits != 16) {
        m_WaveFile.Close();
        ShowFileMessage("このＷＡＶＥファイルは扱えません。", m_strFileName);
        return FALSE;
    }
    m_dwWaveRate = wRate;
    m_nEffectiveRate = wRate;
    // The audio read state for playback: both WAVE cursors at the first sample.
    OpenWaveStream(m_wWaveChannels, wRate, m_dwWaveDataStart, m_dwWaveDataSize);
    // ReadWaveFile answers -1 until this flag is set.
    m_bWaveOpen = TRUE;
    m_nFrameCount = CountWaveFrames(m_dwWaveDataSize, m_wWaveChannels, m_dwWaveRate);
    if (m_nPosition >= m_nFrameCount - 1)
        m_nPosition = 0;
    return TRUE;
}

// Reads at an absolute file offset, not one relative to the samples. FillWaveBlock takes -1 as
// nothing read and plays silence.
int CSNDThread::ReadWaveFile(DWORD dwPosition, BYTE* pTo, DWORD nBytes)
{
    if (!m_bWaveOpen || m_WaveFile.Seek(dwPosition, 0) != dwPosition)
        return -1;
    return static_cast<int>(m_WaveFile.Read(pTo, nBytes));
}
