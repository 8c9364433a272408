// Writing capture files: the fixed 2048-byte header, one "00db" chunk per frame (or a frame in
// a numbered spill file and its "REF " record), the index interleaved by seconds, the cut-back
// to whole seconds after a failed write, and the finish with its report.
#include "AVIThread.h"
#include "MediaMessages.h"

#include "RiffWords.h"

#include <kvtx32.h>
#include <kvtx32_av.h>

#include <algorithm>
#include <cstring>

namespace {

// Turns the frames of a running capture into an AVI file. The header template goes out first with
// provisional values; each frame and each second of audio is then appended at m_dwWritePos, and
// its offset is noted in memory tables. The index is built from those tables at the end, and the
// header is rewritten with the final sizes. The calls must run in this order: BuildAviHeader,
// WriteAviHeader, BeginCaptureFile, the frame and audio writers, the last audio flush,
// FinishCapture. After a failed write the tables decide how much of the file is kept.
constexpr DWORD kHeaderBytes = 2048;
constexpr DWORD kWaveHeaderBytes = 44;
constexpr DWORD kLargestFile = 0xFFFFFFFF;
// An AVI that holds "REF " records stays below 2 GB, while one that holds the frames themselves
// may use the whole range of a 32-bit offset.
constexpr DWORD kLargestRefAvi = 0x7FFFFFFF;
// A spill path this long or longer would make records beyond what readers take for one.
constexpr int kMaxSpillPath = MAX_PATH;
constexpr char kInvalidData[] = "Invalid DV data";

// Bytes of 16-bit stereo silence one frame gets at a rate, by standard; 0 for another rate.
DWORD SilenceBytes(int nRate, BOOL bPal)
{
    // The counts are sample pairs per frame, rounded down, and a pair takes 4 bytes. PAL at 48000
    // Hz gives 48000 / 25 = 1920 pairs or 7680 bytes; NTSC gives 48000 / 29.97 = 1601 pairs or
    // 6404 bytes.
    switch (nRate) {
    case 32000:
        return (bPal ? 1280 : 1067) * 4;
    case 44100:
        return (bPal ? 1764 : 1471) * 4;
    case 48000:
        return (bPal ? 1920 : 1601) * 4;
    default:
        return 0;
    }
}

// Locked NTSC audio: samples in thirty frames at each rate.
int NtscNominal(int nRate)
{
    // Thirty NTSC frames last 1.001 seconds, so 48000 Hz gives 48048 samples and 32000 Hz gives
    // 32032. A rate outside the three is returned unchanged.
    return nRate == 48000 ? 48048 : nRate == 44100 ? 44145 : nRate == 32000 ? 32032 : nRate;
}

// The 44-byte header of a 16-bit stereo WAVE file.
void BuildWaveHeader(BYTE* h, DWORD nRate, DWORD nDataBytes)
{
    riff::SetId(h, "RIFF");
    // A RIFF size leaves out its own id and size field: 44 header bytes less 8 is 36, plus the
    // samples.
    riff::Set32(h + 4, nDataBytes + 36);
    riff::SetId(h + 8, "WAVE");
    riff::SetId(h + 12, "fmt ");
    riff::Set32(h + 16, 16);
    riff::Set16(h + 20, 1);
    riff::Set16(h + 22, 2);
    riff::Set32(h + 24, nRate);
    riff::Set32(h + 28, nRate * 4);
    riff::Set16(h + 32, 4);
    riff::Set16(h + 34, 16);
    riff::SetId(h + 36, "data");
    riff::Set32(h + 40, nDataBytes);
}

// One buffer serves all CAVIThread objects. BuildAviHeader fills it, WriteAviHeader writes it, and
// FinishCapture patches and writes it again, so it has to keep its contents for the whole capture.
BYTE s_Header[kHeaderBytes];

using riff::Get32;
using riff::Set16;
using riff::Set32;
using riff::SetId;

// Cuts a file to its length through an ordinary handle.
BOOL CutFile(LPCTSTR lpszName, DWORD dwLength)
{
    // The open shares nothing, so any CNoBufferingFile on the same name must be closed first. An
    // ordinary handle is needed because the length is rarely a multiple of a sector, which an
    // unbuffered handle requires of its file pointer.
    HANDLE h = CreateFile(lpszName, GENERIC_WRITE, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return FALSE;
    LARGE_INTEGER at;
    at.QuadPart = dwLength;
    const BOOL ok = SetFilePointerEx(h, at, NULL, FILE_BEGIN) && SetEndOfFile(h);
    CloseHandle(h);
    return ok;
}

}  // namespace

BYTE* CAVIThread::HeaderTemplate()
{
    return s_Header;
}

const BYTE* CAVIThread::GetHeaderTemplate()
{
    return s_Header;
}

// Lays out the header at fixed offsets that UpdateHeaderForFinish patches later, so moving a field
// means changing both methods. Sizes count from just behind their size field: the "hdrl" list has
// its size at 16, and 20 + 310 = 330 is where the JUNK chunk starts.
void CAVIThread::BuildAviHeader()
{
    BYTE* h = s_Header;
    std::memset(h, 0, kHeaderBytes);
    const DWORD width = 720;
    SetId(h + 0, "RIFF");
    SetId(h + 8, "AVI ");
    SetId(h + 12, "LIST");
    Set32(h + 16, 310);
    SetId(h + 20, "hdrl");
    SetId(h + 24, "avih");
    Set32(h + 28, 56);
    // Microseconds per frame: 1000000 / 25 for PAL, and 1000000 / 29.97 rounded for NTSC.
    Set32(h + 32, s_bPal ? 40000 : 33367);
    Set32(h + 44, 0x10010);  // has an index, was a capture file
    Set32(h + 56, 2);
    Set32(h + 60, s_nFrameBytes);
    Set32(h + 64, width);
    Set32(h + 68, s_nLines);

    SetId(h + 88, "LIST");
    Set32(h + 92, 124);
    SetId(h + 96, "strl");
    SetId(h + 100, "strh");
    Set32(h + 104, 64);
    SetId(h + 108, "vids");
    SetId(h + 112, "MZDV");
    Set32(h + 128, 100);
    // The frame rate is this value divided by the scale of 100 set above: 25 or 29.97 frames a
    // second.
    Set32(h + 132, s_bPal ? 2500 : 2997);
    Set32(h + 144, s_nFrameBytes);
    SetId(h + 172, "strf");
    Set32(h + 176, 40);
    Set32(h + 180, 40);
    Set32(h + 184, width);
    Set32(h + 188, s_nLines);
    Set16(h + 192, 1);
    Set16(h + 194, 24);
    SetId(h + 196, "MZDV");
    Set32(h + 200, s_nFrameBytes);

    SetId(h + 220, "LIST");
    Set32(h + 224, 102);
    SetId(h + 228, "strl");
    SetId(h + 232, "strh");
    Set32(h + 236, 64);
    SetId(h + 240, "auds");
    Set32(h + 260, 1);
    // The audio rate is not known before frames have been decoded; 44100 holds the place until the
    // finish.
    Set32(h + 264, 44100);
    SetId(h + 304, "strf");
    Set32(h + 308, 18);
    Set16(h + 312, 1);
    Set16(h + 314, 2);
    Set32(h + 316, 44100);
    Set32(h + 320, 44100 * 4);
    Set16(h + 324, 4);
    Set16(h + 326, 16);

    SetId(h + 330, "JUNK");
    // The filler puts the frame data at a fixed place: 338 + 1698 = 2036, where the 12 bytes of
    // the "movi" list header begin, so the first chunk lands at 2048.
    Set32(h + 334, 1698);
    SetId(h + 2036, "LIST");
    SetId(h + 2044, "movi");
}

BOOL CAVIThread::WriteAviHeader()
{
    return m_AviFile.Write(s_Header, kHeaderBytes);
}

CString CAVIThread::SpillName(int nNumber) const
{
    // Replaces the last three characters of the capture's name, so the name must end in a
    // three-letter extension: "clip.avi" with number 7 becomes "clip.007". Names for 0 to 999 all
    // have the same length, which lets WriteCaptureFrame exchange the path inside a record in
    // place.
    CString strDigits;
    strDigits.Format("%03d", nNumber);
    return m_strFileName.Left(m_strFileName.GetLength() - 3) + strDigits;
}

void CAVIThread::DeleteSpillFiles() const
{
    // Only files that are spill files: each begins with a frame record of this standard. A
    // file of that name holding anything else is the user's and stays, and so do those after it.
    for (int n = 0; n < 1000; ++n) {
        const CString strName = SpillName(n);
        HANDLE h = CreateFile(strName, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
        if (h == INVALID_HANDLE_VALUE)
            break;
        BYTE head[8] = {};
        DWORD nRead = 0;
        const BOOL bRead = ReadFile(h, head, 8, &nRead, NULL);
        // Closed before the delete below, because this handle does not share delete access and the
        // system would refuse to remove the file.
        CloseHandle(h);
        // An empty file (a spill file that never got a frame) holds nothing to lose.
        const bool bSpill = bRead && nRead == 8 && std::memcmp(head, "00db", 4) == 0 && Get32(head + 4) == s_nFrameBytes;
        if (!bRead || (nRead != 0 && !bSpill))
            break;
        DeleteFile(strName);
    }
}

// Resets everything a capture counts and decides whether frames go into the AVI or into spill
// files. dwStartOffset must equal the number of header bytes already written, since all offsets
// are counted from it. A start mode of -1 leaves the board to the caller, as CaptureJob does; 0
// begins a capture on it, and any other value also starts it.
BOOL CAVIThread::BeginCaptureFile(DWORD dwStartOffset, int nStartMode, BYTE* pAudioBuffer)
{
    // The audio of one second: the caller's buffer (of kCaptureAudioBytes) or our own.
    if (pAudioBuffer) {
        m_pAudioChunk = pAudioBuffer;
    } else {
        m_OwnAudioChunk.resize(kCaptureAudioBytes);
        m_pAudioChunk = m_OwnAudioChunk.data();
    }
    m_nChunkBytes = 0;
    m_nChunkFrames = 0;
    m_nFramesWithoutAudio = 0;
    m_nChunkInputRate = 0;
    m_nEffectiveRate = m_nFrameRate = 0;
    m_bTwelveBit = FALSE;
    // Stays set until a chunk with enough sound has been measured by DetectAudioRate.
    m_bFirstChunk = TRUE;
    m_bFinalFlush = FALSE;
    m_bInvalidData = FALSE;
    ClearLastGoodSamples();
    ResetResamplers();
    m_nFrameCount = 0;
    m_nPosition = 0;
    m_nDisplayFrame = 0;
    m_nFramesTaken = 0;
    m_nSourceRate = 0;
    m_dwMoviSize = 0;
    m_dwTotalAudioBytes = 0;
    m_dwLargestChunk = 0;
    ResetTables();
    m_dwHeaderEnd = m_dwWritePos = dwStartOffset;
    m_bWriteFailed = FALSE;
    m_bPause = m_bStartPaused;
    m_nState = stateCapturing;
    // Not known yet. UpdateHeaderForFinish treats nothing but 1 as wide, so an undecided capture
    // gets the normal width.
    m_nWide = -1;
    m_bRefCapture = FALSE;
    m_bSampleConversion = FALSE;
    m_nVideoChunkSize = s_nFrameBytes;

    if (s_bReferenceCapture) {
        // This has to come before the existence test below: whatever still carries number 000
        // afterwards was not recognised as a spill file or could not be deleted.
        DeleteSpillFiles();
        m_strSpillPath = SpillName(0);
        const int nLength = m_strSpillPath.GetLength();
        if (nLength >= kMaxSpillPath)
            return FALSE;
        // A spill file that is not ours would be overwritten: capture the frames into the AVI.
        const bool bForeign = GetFileAttributes(m_strSpillPath) != INVALID_FILE_ATTRIBUTES;
        if (!bForeign && m_SpillFile.Open(m_strSpillPath, CNoBufferingFile::modeCreate)) {
            // Set only once the first spill file is open. If that fails, the capture goes on with
            // whole frames in the AVI.
            m_bRefCapture = TRUE;
            // One frame fewer than would fit. With 120000-byte frames, 4294967295 / 120008 =
            // 35789, so a file takes 35788; the spare room covers the zeros that
            // CNoBufferingFile::Close adds up to a 64 KB boundary.
            m_nFramesPerSpill = kLargestFile / (s_nFrameBytes + 8) - 1;
            // Sixteen bytes of fields plus the path, rounded to a multiple of 4 with at least one
            // zero byte behind the path. A path of 11 characters gives 31 & ~3 = 28, one of 12
            // gives 32.
            m_nVideoChunkSize = static_cast<DWORD>((nLength + 20) & ~3);
            m_RefRecord.assign(m_nVideoChunkSize, 0);
            // Record layout: the id at 0, the chunk's byte offset in the spill file at 4, the
            // frame's number in that file at 8, the path length at 12 and the path at 16. The
            // fields at 4 and 8 are filled in for each frame.
            std::memcpy(m_RefRecord.data(), "REF ", 4);
            Set32(m_RefRecord.data() + 12, nLength);
            std::memcpy(m_RefRecord.data() + 16, static_cast<LPCTSTR>(m_strSpillPath), nLength);
            m_nSpillNumber = 0;
            m_nSpillFrames = 0;
        }
    }

    if (nStartMode != -1) {
        if (!KvtBeginCapture())
            return FALSE;
        if (nStartMode != 0 && !KvtStartCapture())
            return FALSE;
    }
    return TRUE;
}

BOOL CAVIThread::WriteCaptureFrame(const BYTE* pFrame)
{
    BYTE head[8];
    SetId(head, "00db");
    if (!m_bRefCapture) {
        // Added in 64 bits, because a 32-bit sum would wrap past the limit and pass the test.
        // Nothing has been written at this point, so the file still ends on a whole chunk.
        if (static_cast<ULONGLONG>(m_dwWritePos) + s_nFrameBytes + 8 > kLargestFile)
            return FALSE;
        Set32(head + 4, s_nFrameBytes);
        if (!m_AviFile.Write(head, 8) || !m_AviFile.Write(pFrame, s_nFrameBytes))
            return FALSE;
        // Noted only after both writes succeeded. A chunk that was cut short never enters the
        // table, and the index and the cut-back see whole frames only.
        m_VideoOffsets.push_back(m_dwWritePos);
        m_dwWritePos += s_nFrameBytes + 8;
        return TRUE;
    }

    if (static_cast<ULONGLONG>(m_dwWritePos) + m_nVideoChunkSize + 8 > kLargestRefAvi)
        return FALSE;
    if (m_nSpillFrames >= m_nFramesPerSpill) {
        m_SpillFile.Close();
        // The name has three digits, so number 999 is the last spill file.
        if (m_nSpillNumber + 1 >= 1000)
            return FALSE;
        // The number moves on before the open. If the open fails, FinishCapture finds a numbered
        // file with no frames and steps back to the one before.
        ++m_nSpillNumber;
        m_nSpillFrames = 0;
        if (!m_SpillFile.Open(SpillName(m_nSpillNumber), CNoBufferingFile::modeCreate))
            return FALSE;
        // The record names the spill file it points into.
        const CString strSpill = SpillName(m_nSpillNumber);
        std::memcpy(m_RefRecord.data() + 16, static_cast<LPCTSTR>(strSpill), strSpill.GetLength());
    }
    Set32(head + 4, m_nVideoChunkSize);
    // Where the frame's chunk starts in the spill file: with 120000-byte frames the third one is
    // at 2 * 120008 = 240016.
    Set32(m_RefRecord.data() + 4, m_nSpillFrames * (s_nFrameBytes + 8));
    Set32(m_RefRecord.data() + 8, m_nSpillFrames);
    if (!m_AviFile.Write(head, 8) || !m_AviFile.Write(m_RefRecord.data(), m_nVideoChunkSize))
        return FALSE;
    Set32(head + 4, s_nFrameBytes);
    if (!m_SpillFile.Write(head, 8) || !m_SpillFile.Write(pFrame, s_nFrameBytes))
        return FALSE;
    // Both the record and the frame must be written before this. A record whose frame failed stays
    // out of the table, and m_dwWritePos does not move past it.
    m_VideoOffsets.push_back(m_dwWritePos);
    ++m_nSpillFrames;
    m_dwWritePos += m_nVideoChunkSize + 8;
    return TRUE;
}

// Builds the "idx1" chunk, 16 bytes per entry, in the order the chunks lie in the file: a second
// of frames, then its audio. At 25 frames a second, 60 frames and 2 audio chunks give 25 frames,
// audio, 25 frames, audio, 10 frames. The counts must not exceed the tables, which is why callers
// pass the smaller of the two audio table sizes.
std::vector<BYTE> CAVIThread::BuildIndex(size_t nFrames, size_t nAudio) const
{
    std::vector<BYTE> index(8 + 16 * (nFrames + nAudio), 0);
    SetId(index.data(), "idx1");
    Set32(index.data() + 4, static_cast<DWORD>(16 * (nFrames + nAudio)));
    BYTE* e = index.data() + 8;
    auto video = [&](size_t i) {
        SetId(e, "00db");
        // Marks a key frame: each DV frame decodes without its neighbours. Audio entries keep the
        // zero flags the vector was filled with.
        Set32(e + 4, 0x10);
        // Offsets are absolute file positions of the chunk headers, not distances from the "movi"
        // list.
        Set32(e + 8, m_VideoOffsets[i]);
        Set32(e + 12, m_nVideoChunkSize);
        e += 16;
    };
    auto audio = [&](size_t i) {
        SetId(e, "01wb");
        Set32(e + 8, m_AudioOffsets[i]);
        Set32(e + 12, m_AudioSizes[i]);
        e += 16;
    };
    const size_t fps = static_cast<size_t>(s_nFramesPerSecond);
    size_t nAudioDone = 0;
    for (size_t first = 0; first < nFrames; first += fps) {
        for (size_t i = first; i < std::min(first + fps, nFrames); ++i)
            video(i);
        if (nAudioDone < nAudio)
            audio(nAudioDone++);
    }
    while (nAudioDone < nAudio)
        audio(nAudioDone++);
    return index;
}

void CAVIThread::ResetResamplers()
{
    for (ResampleState& state : m_resample)
        state = ResampleState{};
    for (ResampleState& state : m_resampleCompanion)
        state = ResampleState{};
}

// Decodes the sound of one frame and adds it to the current second. Frames that come before the
// rate is known are only counted; the first frame with a known rate has silence for them put in
// front of its own sound, so the audio keeps step with the pictures.
BOOL CAVIThread::WriteCaptureAudio(const BYTE* pFrame)
{
    if (s_bVideoOnly)
        return TRUE;
    const int nBytes = DecodeDvAudio(pFrame, TRUE);
    if (nBytes >= 0 && m_nEffectiveRate == 0) {
        // The rate is not known yet: the frame gets silence once it is.
        ++m_nFramesWithoutAudio;
        return TRUE;
    }
    if (nBytes < 0 || (m_nFramesWithoutAudio != 0 && !FlushPendingAudio())) {
        // Tells CaptureJob that the stop came from the data and not from the disk: it leaves
        // m_bWriteFailed clear, so the capture is finished rather than cut back.
        m_bInvalidData = TRUE;
        MessageBox(m_hOwner, kInvalidData, AfxGetAppName(), MB_OK);
        return FALSE;
    }
    return AppendAudio(nBytes);
}

BOOL CAVIThread::FlushPendingAudio()
{
    if (s_bVideoOnly || !m_pAudioChunk)
        return TRUE;
    // No frame of the capture revealed a rate. Both fields are set, because SilenceBytes works
    // from m_nFrameRate and the header from m_nEffectiveRate.
    if (m_nFramesWithoutAudio != 0 && m_nEffectiveRate == 0)
        m_nEffectiveRate = m_nFrameRate = 44100;
    for (; m_nFramesWithoutAudio > 0; --m_nFramesWithoutAudio)
        if (!AppendAudio(0))
            return FALSE;
    return TRUE;
}

// Adds one frame to the second being collected: the decoded samples when nBytes is positive,
// silence of one frame's length when it is 0. It fails when the frame rate is not one that
// SilenceBytes knows, or when the full chunk cannot be written.
BOOL CAVIThread::AppendAudio(int nBytes)
{
    const DvAudioShared& d = DvAudioData();
    const BOOL bCompanion = m_bCompanionOpen && !m_CompanionChunk.empty();
    DWORD nSecond = 0;
    if (nBytes > 0) {
        // One frame holds fewer than kDvDecodePairs pairs; a second's frames always fit.
        std::memcpy(m_pAudioChunk + m_nChunkBytes, d.decode, static_cast<size_t>(nBytes));
        if (bCompanion && m_nSecondPairBytes > 0) {
            nSecond = static_cast<DWORD>(m_nSecondPairBytes);
            std::memcpy(m_CompanionChunk.data() + m_nCompanionChunkBytes, d.decode2, nSecond);
        }
    } else {
        const DWORD nSilence = SilenceBytes(m_nFrameRate, s_bPal);
        if (nSilence == 0)
            return FALSE;
        std::memset(m_pAudioChunk + m_nChunkBytes, 0, nSilence);
        nBytes = static_cast<int>(nSilence);
        if (bCompanion) {
            std::memset(m_CompanionChunk.data() + m_nCompanionChunkBytes, 0, nSilence);
            nSecond = nSilence;
        }
    }
    m_nChunkBytes += static_cast<DWORD>(nBytes);
    m_nCompanionChunkBytes += nSecond;
    // A chunk closes after a second's worth of frames, not after a number of bytes. BuildIndex and
    // CutBackAfterFailure rely on this pairing of one audio chunk with each s_nFramesPerSecond
    // frames.
    if (++m_nChunkFrames >= s_nFramesPerSecond)
        return WriteAudioChunk();
    return TRUE;
}

void CAVIThread::DetectAudioRate()
{
    // Only once the chunk carries sound: four fifths of its samples are not zero.
    const int16_t* pSamples = reinterpret_cast<const int16_t*>(m_pAudioChunk);
    const DWORD nSamples = m_nChunkBytes / 2;
    DWORD nSound = 0;
    for (DWORD i = 0; i < nSamples; ++i)
        nSound += pSamples[i] != 0;
    // With 96000 samples, more than 76800 must be non-zero. Otherwise m_bFirstChunk stays set and
    // the next chunk is tried.
    if (static_cast<ULONGLONG>(nSound) * 5 <= static_cast<ULONGLONG>(nSamples) * 4)
        return;
    m_bFirstChunk = FALSE;

    // The pairs in a chunk of thirty NTSC frames serve as the measured rate.
    const int nCount = static_cast<int>(m_nChunkBytes / 4);
    const int nFrames = m_nFrameRate;
    const int nEffective = m_nEffectiveRate;
    const int nExpected = NtscNominal(nFrames);
    // Up to six pairs either way count as locked audio: at 48000 Hz, 48042 to 48054.
    const bool bNominal = nCount >= nExpected - 6 && nCount <= nExpected + 6;
    const DWORD dwFixed = KvtGetAdjustment(47);
    const bool bModelled = KvtGetAdjustment(32) == 3;
    int nOutput = DvAudioData().outputRate;
    // The measured count is the default input rate; the branches below replace it where a fixed
    // rate is used instead. It has no effect unless m_bSampleConversion is set.
    m_nChunkInputRate = nCount;
    if (nFrames != nEffective) {
        m_bSampleConversion = TRUE;
        if (dwFixed == 0xFFFF || bNominal) {
            nOutput = nEffective;
            // Example: frames at 32000 with an effective rate of 48000 and a locked count convert
            // from 32000 to 48000. Outside the locked range the output becomes 48048.
            m_nChunkInputRate = nFrames;
        } else {
            nOutput = NtscNominal(nEffective);
            if (!bModelled && nFrames == 32000)
                m_nChunkInputRate = 32053;
            else if (!bModelled && nFrames == 48000)
                m_nChunkInputRate = 48058;
        }
    } else if (dwFixed != 0xFFFF && !bNominal) {
        m_bSampleConversion = TRUE;
        if (nEffective == 32000) {
            nOutput = 32000;
            if (!bModelled)
                m_nChunkInputRate = 32053;
        } else if (nEffective == 44100) {
            nOutput = 44100;
        } else if (nEffective == 48000) {
            nOutput = 48048;
            if (!bModelled)
                m_nChunkInputRate = 48058;
        }
    }
    if (m_bSampleConversion)
        DvAudioData().outputRate = nOutput;
}

// Resamples a chunk in place and returns its new length in bytes. The buffer must hold
// kCaptureAudioBytes, since the result can be longer than the input and that capacity is the limit
// handed to Resample.
DWORD CAVIThread::ConvertChunk(BYTE* pData, DWORD nBytes, ResampleState* pStates)
{
    const int nCapacity = static_cast<int>(kCaptureAudioBytes / 4);
    int nPairs = static_cast<int>(nBytes / 4);
    if (m_nEffectiveRate == m_nFrameRate && m_nEffectiveRate != 48000) {
        // The two passes handle different streams, so each keeps its own state from chunk to
        // chunk.
        nPairs = Resample(m_nChunkInputRate, nPairs, pData, pStates[1], m_bFinalFlush, nCapacity, 48048) / 4;
        if (KvtGetAdjustment(47) == 0)
            nPairs = Resample(48000, nPairs, pData, pStates[0], m_bFinalFlush, nCapacity) / 4;
    } else {
        nPairs = Resample(m_nChunkInputRate, nPairs, pData, pStates[0], m_bFinalFlush, nCapacity) / 4;
    }
    return static_cast<DWORD>(nPairs) * 4;
}

BOOL CAVIThread::WriteAudioChunk()
{
    if (m_nChunkBytes > 0 && m_pAudioChunk) {
        if (m_bRefCapture && static_cast<ULONGLONG>(m_dwWritePos) + m_nChunkBytes + 8 > kLargestRefAvi)
            return FALSE;
        if (static_cast<ULONGLONG>(m_dwWritePos) + s_nFrameBytes + 8 > kLargestFile)
            return FALSE;
        // Must run before the conversion below, because it decides whether this very chunk is
        // converted and from which rate.
        if (!s_bPal && m_bFirstChunk)
            DetectAudioRate();
        DWORD nSize = m_nChunkBytes;
        DWORD nCompanion = m_nCompanionChunkBytes;
        if (m_bSampleConversion) {
            nSize = ConvertChunk(m_pAudioChunk, nSize, m_resample);
            if (nCompanion)
                nCompanion = ConvertChunk(m_CompanionChunk.data(), nCompanion, m_resampleCompanion);
        }
        // Tested again because the conversion may have changed the chunk's size.
        if (static_cast<ULONGLONG>(m_dwWritePos) + nSize + 8 > kLargestFile)
            return FALSE;
        BYTE head[8];
        SetId(head, "01wb");
        Set32(head + 4, nSize);
        if (!m_AviFile.Write(head, 8) || !m_AviFile.Write(m_pAudioChunk, nSize))
            return FALSE;
        // The two audio tables grow together, and only after a complete write, so an offset always
        // has its size.
        m_AudioOffsets.push_back(m_dwWritePos);
        m_AudioSizes.push_back(nSize);
        m_dwWritePos += nSize + 8;
        m_dwTotalAudioBytes += nSize;
        m_dwLargestChunk = std::max(m_dwLargestChunk, nSize + s_nFrameBytes);
        if (m_bCompanionOpen && nCompanion) {
            if (!m_CompanionFile.Write(m_CompanionChunk.data(), nCompanion))
                return FALSE;
            m_nCompanionBytes += nCompanion;
        }
    }
    m_nChunkFrames = 0;
    m_nChunkBytes = 0;
    m_nCompanionChunkBytes = 0;
    // The final flush holds for one chunk. If the last drained frame completes a second, the flag
    // is used up inside AppendAudio, and CaptureJob's closing call finds no bytes left to write.
    if (m_bFinalFlush) {
        ResetResamplers();
        m_bFinalFlush = FALSE;
    }
    return TRUE;
}

void CAVIThread::OpenCompanionWave()
{
    m_strCompanionName = m_strFileName.Left(m_strFileName.GetLength() - 3) + "wav";
    m_nCompanionBytes = 0;
    m_nCompanionChunkBytes = 0;
    if (!m_CompanionFile.Open(m_strCompanionName, CNoBufferingFile::modeCreate))
        return;
    BYTE h[kWaveHeaderBytes];
    // Holds the first 44 bytes free for the real header; rate and length are written by
    // FinalizeCompanionWave.
    BuildWaveHeader(h, 32000, 0);
    if (!m_CompanionFile.Write(h, kWaveHeaderBytes)) {
        m_CompanionFile.Abort(TRUE);
        DeleteFile(m_strCompanionName);
        return;
    }
    m_CompanionChunk.resize(kCaptureAudioBytes);
    // Set last, so any failure above leaves the capture running without a companion file.
    m_bCompanionOpen = TRUE;
}

// Needs m_CompanionFile closed, because the file is reopened without sharing. It writes the real
// header and cuts off the zeros added by the close: 192000 bytes of sound end at 192044, while the
// padded file is 196608 bytes long. A companion without sound is deleted.
void CAVIThread::FinalizeCompanionWave()
{
    if (m_nCompanionBytes == 0) {
        DeleteFile(m_strCompanionName);
        return;
    }
    BYTE h[kWaveHeaderBytes];
    BuildWaveHeader(h, static_cast<DWORD>(m_nEffectiveRate), m_nCompanionBytes);
    HANDLE hFile = CreateFile(m_strCompanionName, GENERIC_WRITE, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (hFile == INVALID_HANDLE_VALUE)
        return;
    DWORD nWritten = 0;
    WriteFile(hFile, h, kWaveHeaderBytes, &nWritten, NULL);
    LARGE_INTEGER end;
    end.QuadPart = kWaveHeaderBytes + static_cast<LONGLONG>(m_nCompanionBytes);
    SetFilePointerEx(hFile, end, NULL, FILE_BEGIN);
    SetEndOfFile(hFile);
    CloseHandle(hFile);
}

// The index takes 8 bytes plus 16 per entry: 90000 frames and 3600 audio chunks need 1497608
// bytes. The sum is made in 64 bits so that it cannot wrap.
BOOL CAVIThread::IndexFits() const
{
    const ULONGLONG nEntries = m_VideoOffsets.size() + std::min(m_AudioOffsets.size(), m_AudioSizes.size());
    const ULONGLONG nLimit = m_bRefCapture ? kLargestRefAvi : kLargestFile;
    return static_cast<ULONGLONG>(m_dwWritePos) + 8 + 16 * nEntries <= nLimit;
}

DWORD CAVIThread::WriteIndex()
{
    // The list's size includes its 4-byte "movi" id, which lies just before m_dwHeaderEnd.
    m_dwMoviSize = m_dwWritePos - m_dwHeaderEnd + 4;
    const std::vector<BYTE> index = BuildIndex(m_VideoOffsets.size(), std::min(m_AudioOffsets.size(), m_AudioSizes.size()));
    if (!m_AviFile.Write(index.data(), static_cast<DWORD>(index.size())))
        return 0;
    return m_dwWritePos + static_cast<DWORD>(index.size());
}

// Makes a playable file without needing more disk space: frames are given up and the index is put
// in their place, leaving whole seconds. The AVI and spill files must be closed before the call.
// The result is the new end of the AVI; each path that returns 0 also clears m_VideoOffsets, which
// makes FinishCapture delete the capture as empty.
DWORD CAVIThread::CutBackAfterFailure()
{
    size_t nFrames = m_VideoOffsets.size();
    const size_t nAudioChunks = std::min(m_AudioOffsets.size(), m_AudioSizes.size());
    if (nFrames < 2) {
        m_VideoOffsets.clear();
        return 0;
    }
    const size_t fps = static_cast<size_t>(s_nFramesPerSecond);
    // Sized for all frames, so it is an upper limit for the shorter index written in the end.
    const ULONGLONG nIndexBytes = 8 + 16 * static_cast<ULONGLONG>(nFrames + nAudioChunks);
    size_t nAudio = 0;
    if (!m_bRefCapture) {
        // The index goes where the last frames were: drop frames until it fits before the end.
        const LONGLONG a = static_cast<LONGLONG>(m_VideoOffsets.back()) + m_nVideoChunkSize + 8 - static_cast<LONGLONG>(nIndexBytes);
        size_t nKept = nFrames;
        while (nKept > 0 && static_cast<LONGLONG>(m_VideoOffsets[nKept - 1]) >= a)
            --nKept;
        if (nKept > 0)
            --nKept;  // the last frame below the mark goes too: the index starts where it began
        size_t nSeconds = nKept / fps;
        if (nAudioChunks) {
            nAudio = std::min(nAudioChunks, nSeconds);
            if (nAudio > 0 && a < static_cast<LONGLONG>(m_AudioOffsets[nAudio - 1]))
                --nAudio;
            nSeconds = nAudio;
        }
        // Example: 100 frames of 120000 bytes at 30 a second with 3 audio chunks need an index of
        // 1656 bytes. Giving up one frame is enough, 99 remain, and whole seconds leave 90.
        nFrames = std::min(nKept, nSeconds * fps);
    } else {
        const DWORD nRecord = s_nFrameBytes + 8;
        // Here the room comes from the spill files, so the index size is rounded up to whole
        // frames: 1656 bytes cost one frame.
        ULONGLONG nDrop = (nIndexBytes + nRecord - 1) / nRecord;
        if (nDrop >= nFrames) {
            m_VideoOffsets.clear();
            return 0;
        }
        size_t nKept = nFrames - static_cast<size_t>(nDrop);
        // The AVI itself must also stay within its limit once the index stands behind the last
        // kept record.
        while (nKept > 0 && static_cast<ULONGLONG>(m_VideoOffsets[nKept]) + 8 + 16 * (nKept + nAudioChunks) > kLargestRefAvi) {
            --nKept;
            ++nDrop;
        }
        size_t nSeconds = nKept / fps;
        if (nAudioChunks) {
            nAudio = std::min(nAudioChunks, nSeconds);
            nSeconds = nAudio;
        }
        const size_t nWhole = std::min(nKept, nSeconds * fps);
        // The frames beyond the last whole second go as well: with 100 frames, 1 for the index and
        // 9 for the broken second make 10.
        nDrop += nKept - nWhole;
        nFrames = nWhole;

        // Give the dropped frames' room back from the end of the spill files.
        int n = m_nSpillNumber;
        DWORD nInFile = m_nSpillFrames;
        // Walks back from the last spill file. With 5 frames in it and 20 to drop, the file is
        // deleted and 15 are left for the one before; the file where the count runs out is
        // shortened or, if used up exactly, deleted.
        while (n >= 0 && nInFile < nDrop) {
            DeleteFile(SpillName(n));
            nDrop -= nInFile;
            --n;
            nInFile = n >= 0 ? FramesInFile(SpillName(n)) : 0;
        }
        if (n < 0) {
            m_VideoOffsets.clear();
            return 0;
        }
        if (nInFile == nDrop)
            DeleteFile(SpillName(n));
        else if (!CutFile(SpillName(n), static_cast<DWORD>((nInFile - nDrop) * nRecord))) {
            m_VideoOffsets.clear();
            return 0;
        }
    }
    if (nFrames == 0) {
        m_VideoOffsets.clear();
        return 0;
    }

    // The index begins where the first dropped frame began. That entry exists because both
    // branches drop at least one frame.
    const DWORD dwAt = m_VideoOffsets[nFrames];
    const std::vector<BYTE> index = BuildIndex(nFrames, nAudio);
    HANDLE h = CreateFile(m_strFileName, GENERIC_WRITE, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (h == INVALID_HANDLE_VALUE) {
        m_VideoOffsets.clear();
        return 0;
    }
    LARGE_INTEGER at;
    at.QuadPart = dwAt;
    DWORD nWritten = 0;
    const BOOL ok = SetFilePointerEx(h, at, NULL, FILE_BEGIN) &&
                    WriteFile(h, index.data(), static_cast<DWORD>(index.size()), &nWritten, NULL) && nWritten == index.size();
    CloseHandle(h);
    if (!ok) {
        m_VideoOffsets.clear();
        return 0;
    }
    // The tables must match the index just written, since FinishCapture takes the frame count from
    // them.
    m_VideoOffsets.resize(nFrames);
    m_AudioOffsets.resize(nAudio);
    m_AudioSizes.resize(nAudio);
    // The header's audio length counts the audio kept.
    m_dwTotalAudioBytes = 0;
    for (DWORD size : m_AudioSizes)
        m_dwTotalAudioBytes += size;
    m_dwMoviSize = dwAt - m_dwHeaderEnd + 4;
    return dwAt + static_cast<DWORD>(index.size());
}

// Patches the fields that were unknown at the start. dwEndOffset is the final length of the file;
// the RIFF size is 8 less.
void CAVIThread::UpdateHeaderForFinish(DWORD dwEndOffset)
{
    BYTE* h = s_Header;
    const DWORD width = m_nWide == 1 ? (s_bPal ? 1024 : 856) : 720;
    const DWORD rate = m_nEffectiveRate;
    Set32(h + 4, dwEndOffset - 8);
    Set32(h + 36, m_dwLargestChunk * s_nFramesPerSecond);
    Set32(h + 48, m_nFrameCount);
    Set32(h + 140, m_nFrameCount);
    Set32(h + 64, width);
    Set32(h + 184, width);
    Set32(h + 68, s_nLines);
    Set32(h + 188, s_nLines);
    Set32(h + 200, m_bRefCapture ? maxRefRecord : s_nFrameBytes);
    Set32(h + 264, rate);
    Set32(h + 316, rate);
    Set32(h + 320, rate * 4);
    // The audio stream's length is counted in sample pairs of 4 bytes.
    Set32(h + 272, m_dwTotalAudioBytes / 4);
    Set32(h + 2040, m_dwMoviSize);
    if (s_bVideoOnly) {
        // Without audio the "hdrl" list ends at 20 + 200 = 220, and the audio stream list there
        // becomes a JUNK chunk of the same size, so no later offset moves.
        Set32(h + 16, 200);
        Set32(h + 56, 1);
        SetId(h + 220, "JUNK");
    } else {
        Set32(h + 16, 310);
        Set32(h + 56, 2);
        SetId(h + 220, "LIST");
    }
}

// Closes the capture in every outcome: writes or salvages the index, completes the companion and
// the header, trims the file, reports the length and removes an empty capture.
void CAVIThread::FinishCapture()
{
    if (m_bRefCapture)
        m_SpillFile.Abort(TRUE);

    DWORD dwEnd;
    if (m_bWriteFailed) {
        if (m_bRefCapture) {
            // The failed write may have left part of a frame: the last spill file loses its
            // last whole frame, an empty one goes.
            if (m_nSpillFrames == 0 && m_nSpillNumber > 0) {
                DeleteFile(SpillName(m_nSpillNumber));
                --m_nSpillNumber;
                m_nSpillFrames = FramesInFile(SpillName(m_nSpillNumber));
            }
            if (m_nSpillFrames > 0 && !m_VideoOffsets.empty()) {
                // The count and the offset table drop the same frame together; CutBackAfterFailure
                // starts from both and needs them in step.
                --m_nSpillFrames;
                m_VideoOffsets.pop_back();
                CutFile(SpillName(m_nSpillNumber), m_nSpillFrames * (s_nFrameBytes + 8));
            }
        }
        // The cut-back opens the AVI without sharing, so this handle has to go first.
        m_AviFile.Close();
        dwEnd = CutBackAfterFailure();
    } else if (!IndexFits()) {
        // The frames came to the file's limit and the index has no room behind them: the
        // capture keeps the whole seconds before an index that fits, as after a failed write
        // (written across the limit, the index wrapped the file's size and cut it off).
        m_AviFile.Close();
        dwEnd = CutBackAfterFailure();
    } else {
        // The index is written before the close, because Close is what sends the last staged block
        // to the disk.
        dwEnd = WriteIndex();
        m_AviFile.Close();
    }
    m_bAviOpen = FALSE;

    // Must come before the companion and the AVI header are completed, as both take their rate
    // from m_nEffectiveRate.
    if (m_bSampleConversion && m_nEffectiveRate != 48000 && KvtGetAdjustment(47) != 0)
        m_nEffectiveRate = 48000;
    if (m_bCompanionOpen) {
        m_CompanionFile.Abort(TRUE);
        m_bCompanionOpen = FALSE;
        FinalizeCompanionWave();
    }

    // Taken from the table, since a cut-back may have kept fewer frames than were captured.
    m_nFrameCount = static_cast<LONG>(m_VideoOffsets.size());
    HANDLE h = CreateFile(m_strFileName, GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (h != INVALID_HANDLE_VALUE) {
        BYTE head[kHeaderBytes];
        DWORD nRead = 0;
        if (ReadFile(h, head, kHeaderBytes, &nRead, NULL) && nRead == kHeaderBytes) {
            UpdateHeaderForFinish(dwEnd);
            LARGE_INTEGER zero = {};
            DWORD nWritten = 0;
            SetFilePointerEx(h, zero, NULL, FILE_BEGIN);
            WriteFile(h, s_Header, kHeaderBytes, &nWritten, NULL);
        }
        LARGE_INTEGER end;
        // Removes what lies behind the index: the zeros from the unbuffered close or, after a
        // cut-back, the remains of dropped frames.
        end.QuadPart = dwEnd;
        SetFilePointerEx(h, end, NULL, FILE_BEGIN);
        SetEndOfFile(h);
        CloseHandle(h);
    }

    if (m_hOwner) {
        WORD hh, mm, ss, ff;
        FrameToTimecode(static_cast<DWORD>(m_nFrameCount), &hh, &mm, &ss, &ff);
        CString strText;
        strText.Format(media_msg::kCapturedTotal, hh, mm, ss, ff,
                       static_cast<long>(m_nFrameCount));
        if (m_bDiskTooSlow) {
            CString strSlow;
            strSlow.Format("%s\n\n%s", media_msg::kDiskTooSlow, static_cast<LPCTSTR>(strText));
            MessageBox(m_hOwner, strSlow, AfxGetAppName(), MB_OK | MB_ICONEXCLAMATION);
            m_bDiskTooSlow = FALSE;
        } else {
            MessageBox(m_hOwner, strText, AfxGetAppName(), MB_OK);
        }
    }

    // Noted before ResetTables, so the decision to delete does not depend on what that call
    // clears.
    const bool bEmpty = m_nFrameCount == 0;
    ResetTables();
    if (bEmpty) {
        DeleteFile(m_strFileName);
        // The spill files of this capture are ours, empty or not.
        if (m_bRefCapture)
            for (int n = 0; n <= m_nSpillNumber; ++n)
                DeleteFile(SpillName(n));
    }
}
