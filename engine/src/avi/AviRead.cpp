// Reading DV AVI files and reference AVI files: the headers, the walk to the frames and their
// index, the offset tables, reference records and source lists, and single frames at random.
#include "AVIThread.h"
#include "MediaMessages.h"

#include "MediaUtil.h"
#include "RiffWords.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {


// Longest source name a record or a source list may carry, its NUL included.
constexpr DWORD kMaxSourceName = MAX_PATH;
// In m_RefIndex this marks a frame held by the AVI file itself. Source numbers are WORDs and so
// may go up to 0xFFFE.
constexpr WORD kNoSource = 0xFFFF;

using riff::Get32;
using riff::IsId;
using riff::LooksLikeChunkId;

bool EndsWithNoCase(const CString& s, const char* tail)
{
    const int n = static_cast<int>(std::strlen(tail));
    return s.GetLength() >= n && s.Right(n).CompareNoCase(tail) == 0;
}

bool FileExists(LPCTSTR lpszName)
{
    return GetFileAttributes(lpszName) != INVALID_FILE_ATTRIBUTES;
}

// Reads count bytes at offset; false on a short read.
bool ReadAt(CNoBufferingFile& file, DWORD dwOffset, void* pOut, DWORD nCount)
{
    if (file.Seek(dwOffset, 0) != dwOffset)
        return false;
    return file.Read(pOut, nCount) == nCount;
}

// The one-frame cache: the last frame read from a file whose index repeats frames, or a still.
struct FrameCache {
    std::mutex lock;
    CString strName;
    DWORD dwOffset = 0;
    bool bValid = false;
    std::vector<BYTE> frame;
};
// One cache for the whole process, shared by all media threads. Its lock has to be held while any
// field is read or changed.
FrameCache& Cache()
{
    static FrameCache cache;
    return cache;
}

// The AVI main header and the stream headers, as far as a file gives them.
struct MainHeader {
    // Ten DWORDs in the order of the "avih" chunk. ParseAvi copies the chunk's bytes straight over
    // them, so neither order nor size may change.
    DWORD microSecPerFrame, maxBytesPerSec, granularity, flags, totalFrames, initialFrames, streams,
        suggestedBuffer, width, height;
};
constexpr DWORD kWasCaptureFile = 0x10000;
// The audio source pack of the first sequence, which the NTSC rate measurement reads.
constexpr DWORD kMeasurePackOffset = 4323;
// The shuttle speed that plays at normal speed with sound.
constexpr int kShuttleNormal = 3;

}  // namespace

// Can be const because the cache lies outside the object. The frame's memory is kept for the next
// use.
void CAVIThread::ClearCache() const
{
    FrameCache& c = Cache();
    std::lock_guard<std::mutex> guard(c.lock);
    c.bValid = false;
    c.strName.Empty();
}

// The video offsets, reference flags and reference indexes run parallel, one entry for each frame,
// and the audio offsets and sizes one for each chunk; clearing just one of them would break the
// pairing.
void CAVIThread::ResetTables()
{
    m_VideoOffsets.clear();
    m_AudioOffsets.clear();
    m_AudioSizes.clear();
    m_RefFlags.clear();
    m_RefIndex.clear();
}

void CAVIThread::CloseFiles()
{
    if (m_bAviOpen)
        m_AviFile.Close();
    m_bAviOpen = FALSE;
    m_SpillFile.Abort(TRUE);
}

// The list owns the files opened by FindOrOpenSource. The reference indexes go with it, since
// their numbers would point into an empty list.
void CAVIThread::CloseRefSources()
{
    for (CNoBufferingFile* p : m_RefSources)
        delete p;
    m_RefSources.clear();
    m_RefSourceNames.clear();
    m_RefFlags.clear();
    m_RefIndex.clear();
    m_bReferenceAvi = FALSE;
}

// Tells which file holds a frame and where its 8-byte chunk header starts. FALSE for an index
// outside the table, with the outputs untouched.
BOOL CAVIThread::GetFrameHolder(LONG nIndex, CString& strName, DWORD& dwOffset, BOOL& bRef) const
{
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_VideoOffsets.size())
        return FALSE;
    dwOffset = m_VideoOffsets[nIndex];
    bRef = static_cast<size_t>(nIndex) < m_RefIndex.size() && m_RefIndex[nIndex] != kNoSource &&
           m_RefIndex[nIndex] < m_RefSourceNames.size();
    strName = bRef ? m_RefSourceNames[m_RefIndex[nIndex]] : m_strFileName;
    return TRUE;
}

// NULL means the frame lies in the AVI file itself. The file returned still belongs to
// m_RefSources.
CNoBufferingFile* CAVIThread::GetRefSourceFile(LONG nIndex)
{
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_RefIndex.size() || m_RefIndex[nIndex] == kNoSource)
        return NULL;
    return m_RefSources[m_RefIndex[nIndex]];
}

// Each frame takes its data and an 8-byte chunk header: in PAL 144008 bytes, so a file of 1440080
// holds 10. A cut-off frame at the end is not counted, and a file that cannot be queried gives 0.
DWORD CAVIThread::FramesInFile(LPCTSTR lpszName)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesEx(lpszName, GetFileExInfoStandard, &data))
        return 0;
    const ULONGLONG size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return static_cast<DWORD>(size / (s_nFrameBytes + 8));
}

// A name refused here leaves the file opened before as it is. An empty name closes everything and
// succeeds.
BOOL CAVIThread::OpenAvi(LPCTSTR lpszName, BOOL bMeasure)
{
    const CString strName = lpszName ? lpszName : "";
    if (!strName.IsEmpty() && (strName.GetLength() < 5 || !EndsWithNoCase(strName, "avi"))) {
        ShowFileMessage(media_msg::kNotAvi, strName);
        return FALSE;
    }
    CloseFiles();
    CloseRefSources();
    m_strFileName = strName;
    m_nPosition = 0;
    m_nFrameCount = 0;
    m_bStillFrame = FALSE;
    m_bRepeat = FALSE;
    if (strName.IsEmpty())
        return TRUE;
    if (!FileExists(strName))
        return FALSE;
    // ParseAvi leaves the file, and perhaps some sources, open when it fails; closing them here
    // keeps ReadFrameData from using half-filled tables.
    if (!ParseAvi()) {
        CloseFiles();
        CloseRefSources();
        return FALSE;
    }
    // The audio entries read the file's PCM through the chunk tables; a file without audio they
    // read as silence.
    if (m_bHasAudio)
        OpenAudioStream(m_nChannels, m_nSourceRate,
                        std::vector<DWORD>(m_AudioSizes.begin(), m_AudioSizes.begin() + m_nAudioChunks), m_nFrameCount);
    else
        CloseAudioStream();
    m_nEffectiveRate = m_nSourceRate;
    if (bMeasure && !s_bPal && m_bHasAudio)
        MeasureAudioRate();
    return TRUE;
}

// The frames are read raw: ReadFrameEx would encode the audio anew and so change the pack that is
// to be measured.
void CAVIThread::MeasureAudioRate()
{
    std::vector<BYTE> frame(s_nFrameBytes);
    MeasureUnlockedAudio(m_nFrameCount, m_bOwnCapture, [&](int nFrame, BYTE* pPack) -> BOOL {
        if (!ReadFrameRaw(nFrame, frame.data()))
            return FALSE;
        std::memcpy(pPack, frame.data() + kMeasurePackOffset, 5);
        return TRUE;
    });
}

// Returns the bytes read, or -1 for an unknown chunk or a failed seek. The 8 steps over the
// chunk's header. The caller has to keep dwOffset and nBytes inside the chunk.
int CAVIThread::ReadAudioChunk(int nChunk, DWORD dwOffset, BYTE* pTo, DWORD nBytes)
{
    if (nChunk < 0 || nChunk >= m_nAudioChunks)
        return -1;
    const DWORD dwAt = m_AudioOffsets[nChunk] + 8 + dwOffset;
    if (m_AviFile.Seek(dwAt, 0) != dwAt)
        return -1;
    return static_cast<int>(m_AviFile.Read(pTo, nBytes));
}

int CAVIThread::ReadWaveFile(DWORD, BYTE*, DWORD)
{
    // A media thread reads no WAVE file of its own; the sound owners that do derive from it.
    return -1;
}

BOOL CAVIThread::IsDeliveringAudio() const
{
    // Playing, or shuttling at normal speed forward.
    return m_nState == statePlaying || (m_nState == stateShuttling && m_nShuttleSpeed == kShuttleNormal);
}

void CAVIThread::ProcessFrameAudio(LONG nIndex, BYTE* pBuffer)
{
    // No samples are passed along here, unlike in CSNDThread::PutWaveAudio, which brings its own.
    if (m_bHasAudio || DvAudioData().forcedAudio)
        EncodeDvAudio(nIndex, pBuffer, nullptr, 0, 0);
    // Comes after the encoding, so that the level acts on the samples just written.
    if (m_nAudioLevel != 100)
        ScaleDvAudio(pBuffer, m_nAudioLevel);
    if (!IsDeliveringAudio())
        ApplyStillFieldMode(pBuffer);
}

// Reads the headers, finds the "movi" list and the index behind it, builds the offset tables and
// only then looks up the sources of a reference AVI. Each break refuses the file: bResult turns
// TRUE only as the last step, and one message after the loop serves all refusals. The frame count
// stays 0 on failure.
BOOL CAVIThread::ParseAvi()
{
    ResetTables();
    m_nFrameCount = 0;
    m_nAudioChunks = 0;
    m_bHasAudio = FALSE;
    m_bOwnCapture = FALSE;
    m_bReferenceAvi = FALSE;
    m_bRepeat = FALSE;
    m_nWide = 0;

    if (!m_AviFile.Open(m_strFileName, CNoBufferingFile::modeRead)) {
        ShowLastError();
        return FALSE;
    }
    m_bAviOpen = TRUE;

    // Zeroed, so a failed query gives a size of 0; the search for "movi" then finds nothing and
    // the file is refused.
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    GetFileAttributesEx(m_strFileName, GetFileExInfoStandard, &data);
    const ULONGLONG fileSize = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;

    BOOL bResult = FALSE;
    do {
        BYTE head[24];
        if (!ReadAt(m_AviFile, 0, head, sizeof head))
            break;
        if (!IsId(head, "RIFF") || !IsId(head + 8, "AVI ") || !IsId(head + 12, "LIST") || !IsId(head + 20, "hdrl"))
            break;
        // A list's size counts from its type word. The header list's type stands at 20, so a size
        // of 300 ends it at 320.
        const DWORD riffEnd = 8 + Get32(head + 4);
        const DWORD hdrlSize = Get32(head + 16);
        const DWORD hdrlEnd = 20 + hdrlSize;

        // The main header, by its own length.
        BYTE chunk[8];
        if (!ReadAt(m_AviFile, 24, chunk, 8) || !IsId(chunk, "avih"))
            break;
        const DWORD avihSize = Get32(chunk + 4);
        // A longer header is read only as far as 56 bytes, a shorter one leaves zeros; the
        // position of the next list still follows the size in the file.
        BYTE avih[56] = {};
        if (m_AviFile.Read(avih, std::min<DWORD>(avihSize, 56)) != std::min<DWORD>(avihSize, 56))
            break;
        MainHeader mh;
        std::memcpy(&mh, avih, sizeof mh);
        for (DWORD* p = &mh.microSecPerFrame; p <= &mh.height; ++p)
            *p = Get32(reinterpret_cast<const BYTE*>(p));

        // The first stream list: its stream header and, when it follows, its format.
        const DWORD list1 = 24 + 8 + avihSize;
        // List id, size, list type, "strh" and its size: 20 bytes. Behind a main header of 56
        // bytes they start at 88.
        BYTE listHead[20];
        if (!ReadAt(m_AviFile, list1, listHead, 20) || !IsId(listHead, "LIST") || !IsId(listHead + 8, "strl") ||
            !IsId(listHead + 12, "strh"))
            break;
        const DWORD list1End = list1 + 8 + Get32(listHead + 4);
        const DWORD strh1Size = Get32(listHead + 16);
        BYTE strh1[64] = {};
        if (m_AviFile.Read(strh1, std::min<DWORD>(strh1Size, 64)) != std::min<DWORD>(strh1Size, 64))
            break;
        // Stays zero when no "strf" follows; the stream header's handler then decides alone
        // whether the format is accepted.
        BYTE bih[40] = {};
        if (ReadAt(m_AviFile, list1 + 20 + strh1Size, chunk, 8) && IsId(chunk, "strf")) {
            const DWORD n = std::min<DWORD>(Get32(chunk + 4), 40);
            if (m_AviFile.Read(bih, n) != n)
                break;
        }
        const DWORD handler = Get32(strh1 + 4);
        const DWORD compression = Get32(bih + 16);

        // The second stream list follows the first directly: the audio stream.
        BYTE wave[16] = {};
        DWORD audioLength = 0;
        // With one stream wave stays zero, and the audio fields are cleared further down.
        if (mh.streams == 2) {
            BYTE second[20];
            if (!ReadAt(m_AviFile, list1End, second, 20) || !IsId(second + 12, "strh"))
                break;
            const DWORD strh2Size = Get32(second + 16);
            BYTE strh2[64] = {};
            if (m_AviFile.Read(strh2, std::min<DWORD>(strh2Size, 64)) != std::min<DWORD>(strh2Size, 64))
                break;
            audioLength = Get32(strh2 + 32);
            if (!ReadAt(m_AviFile, list1End + 20 + strh2Size, chunk, 8) || !IsId(chunk, "strf"))
                break;
            const DWORD n = std::min<DWORD>(Get32(chunk + 4), 16);
            if (m_AviFile.Read(wave, n) != n)
                break;
        }

        // An OpenDML header that counts frames: the file goes on past this RIFF.
        DWORD dmlFrames = 0;
        for (ULONGLONG p = list1; p + 12 <= hdrlEnd;) {
            BYTE h[20];
            if (!ReadAt(m_AviFile, DWORD(p), h, 12))
                break;
            const DWORD size = Get32(h + 4);
            if (IsId(h, "LIST") && IsId(h + 8, "odml")) {
                // Reuses h: the frame count stands right behind the id and size of "dmlh".
                if (ReadAt(m_AviFile, DWORD(p + 12), h, 12) && IsId(h, "dmlh"))
                    dmlFrames = Get32(h + 8);
                break;
            }
            // Counted past 32 bits, a damaged size cannot turn the walk back to where it was.
            p += 8 + ULONGLONG(size) + (size & 1);
        }

        // The chunks behind the header list, to the "movi" list. An odd chunk is followed by
        // its pad byte when a chunk id stands behind the pad; files without the pad exist too.
        auto nextChunk = [&](DWORD p, DWORD size) -> DWORD {
            // A chunk at 1000 of 5 bytes ends at 1013. If a chunk id is found at 1014, the byte at
            // 1013 was the pad.
            DWORD next = p + 8 + size;
            if (size & 1) {
                BYTE id[4];
                if (ReadAt(m_AviFile, next + 1, id, 4) && LooksLikeChunkId(id))
                    ++next;
            }
            return next;
        };
        DWORD p = nextChunk(12, hdrlSize);
        DWORD moviType = 0, moviSize = 0;
        // Compared in 64 bits, since adding 12 to an offset near 4 GB would wrap.
        while (static_cast<ULONGLONG>(p) + 12 <= fileSize) {
            BYTE h[12];
            if (!ReadAt(m_AviFile, p, h, 12))
                break;
            const DWORD size = Get32(h + 4);
            if (IsId(h, "LIST") && IsId(h + 8, "movi")) {
                // The position of the type word, not of the list: relative index offsets count
                // from here.
                moviType = p + 8;
                moviSize = size;
                break;
            }
            const DWORD next = nextChunk(p, size);
            // A damaged size can wrap the 32-bit position; without this check the walk could go
            // round forever.
            if (next <= p)
                break;
            p = next;
        }
        if (moviType == 0)
            break;
        // The index has to follow the "movi" list directly.
        const DWORD idx1At = nextChunk(moviType - 8, moviSize);
        if (!ReadAt(m_AviFile, idx1At, chunk, 8) || !IsId(chunk, "idx1"))
            break;
        const DWORD idx1Size = Get32(chunk + 4);
        // Checked before the memory for the index is requested, so a damaged size cannot ask for
        // more than the file holds.
        if (static_cast<ULONGLONG>(idx1At) + 8 + idx1Size > fileSize)
            break;
        const DWORD nEntries = idx1Size / 16;
        std::vector<BYTE> index(static_cast<size_t>(nEntries) * 16);
        if (nEntries && m_AviFile.Read(index.data(), nEntries * 16) != nEntries * 16)
            break;

        // A second RIFF ("AVIX") behind this one: frames this index does not list.
        bool bExtended = false;
        {
            BYTE h[12];
            // Chunks start on even offsets, so an odd end is rounded up.
            const DWORD riffNext = riffEnd + (riffEnd & 1);
            if (static_cast<ULONGLONG>(riffNext) + 12 <= fileSize && ReadAt(m_AviFile, riffNext, h, 12) &&
                IsId(h, "RIFF") && IsId(h + 8, "AVIX"))
                bExtended = true;
        }

        // The offset tables.
        const bool bRelative = nEntries > 0 && Get32(index.data() + 8) < moviType;
        // The first entry decides for the whole index. With the type word at 2048, a first offset
        // of 4 is relative and becomes 2052, while a first offset of 2052 is taken as it stands.
        const DWORD base = bRelative ? moviType : 0;
        m_VideoOffsets.reserve(nEntries);
        DWORD lastVideo = 0;
        bool bAnyFrameInside = false;
        for (DWORD i = 0; i < nEntries; ++i) {
            const BYTE* e = index.data() + i * 16;
            const DWORD offset = Get32(e + 8) + base;
            const DWORD size = Get32(e + 12);
            // The third character of an entry's id gives its kind: 'd' in "00dc" for video, 'w' in
            // "01wb" for audio. With a single stream each entry counts as a frame.
            if (mh.streams == 1 || e[2] == 'd') {
                BYTE flag = 0;
                // An empty entry stands for a dropped frame, which shows the frame before it
                // again. m_bRepeat lets ReadFrameData serve such repeats from the cache.
                if (size == 0) {
                    m_VideoOffsets.push_back(lastVideo);
                    m_bRepeat = TRUE;
                } else {
                    // Far too small for a frame of DV: the chunk holds a record that names another
                    // file.
                    if (size <= maxRefRecord) {
                        flag = 1;
                        m_bReferenceAvi = TRUE;
                    }
                    m_VideoOffsets.push_back(offset);
                    lastVideo = offset;
                    bAnyFrameInside = bAnyFrameInside || static_cast<ULONGLONG>(offset) + 8 + size <= fileSize;
                }
                // Pushed for repeats too, so that the flags stay in step with the offsets.
                m_RefFlags.push_back(flag);
            } else if (e[2] == 'w') {
                m_AudioOffsets.push_back(offset);
                m_AudioSizes.push_back(size);
            }
        }
        // Some of the frames would lie outside this index, so the file is refused and not shown
        // shortened.
        if (bExtended || dmlFrames > m_VideoOffsets.size())
            break;
        // An index that lists no frame inside the file (every read of it would fail) is damage.
        if (!m_VideoOffsets.empty() && !bAnyFrameInside)
            break;

        // The kind of DV this board plays.
        const DWORD codes[4] = {MAKEFOURCC('M', 'Z', 'D', 'V'), MAKEFOURCC('m', 'z', 'd', 'v'),
                                MAKEFOURCC('d', 'v', 's', 'd'), MAKEFOURCC('D', 'V', 'S', 'D')};
        bool bCode = false;
        for (DWORD c : codes)
            bCode = bCode || handler == c || compression == c;
        // Either header may carry the code. The height must match the board's standard: 576 lines
        // in PAL, 480 in NTSC.
        if (!bCode || mh.height != static_cast<DWORD>(s_nLines))
            break;
        m_nWide = mh.width == (s_bPal ? 1024u : 856u) ? 1 : 0;

        // Where the frames of a reference AVI are.
        m_RefIndex.assign(m_VideoOffsets.size(), kNoSource);
        // Has to be known before the sources are looked up: ResolveSourcePath and ResolveRefFrames
        // both depend on it.
        m_bOwnCapture = (mh.flags & kWasCaptureFile) != 0;
        if (m_bReferenceAvi) {
            const DWORD behind = idx1At + 8 + idx1Size;
            BYTE h[12];
            // A source list right behind the index gives all frame positions at once; without one,
            // ResolveRefFrames reads the records themselves.
            bool bLists = ReadAt(m_AviFile, behind, h, 12) && IsId(h, "JUNK") && IsId(h + 8, "REFI");
            if (!(bLists ? ReadRefInfo(behind) : ResolveRefFrames()))
                break;
        }
        if (m_VideoOffsets.empty())
            break;

        m_nFrameCount = static_cast<LONG>(m_VideoOffsets.size());
        m_nAudioChunks = static_cast<LONG>(std::min(m_AudioOffsets.size(), m_AudioSizes.size()));
        m_dwLastAudioOffset = m_nAudioChunks ? m_AudioOffsets[m_nAudioChunks - 1] : 0;
        if (mh.streams == 2) {
            const WORD formatChannels = riff::Get16(wave + 2);
            const DWORD rate = Get32(wave + 4);
            const WORD bits = riff::Get16(wave + 14);
            m_nEffectiveRate = m_nSourceRate = static_cast<WORD>(rate);
            m_nSamplesPerFrame = m_nEffectiveRate / s_nFramesPerSecond;
            m_nChannels = formatChannels;
            DWORD nominal = m_nEffectiveRate;
            if (!s_bPal)
                nominal = m_nEffectiveRate == 48000 ? 48048 : m_nEffectiveRate == 44100 ? 44145 : m_nEffectiveRate == 32000 ? 32032 : nominal;
            // One second of 16-bit audio: for stereo at 48000, 192000 bytes in PAL and 192192 in
            // NTSC.
            m_nAudioReadBlock = formatChannels * nominal * 2;
            // The readers deliver 16-bit stereo: other layouts play without audio.
            m_bHasAudio = formatChannels == 2 && bits == 16 &&
                          (m_nEffectiveRate == 48000 || m_nEffectiveRate == 44100 || m_nEffectiveRate == 32000);
            // Four bytes for each sample of 16-bit stereo.
            m_dwTotalAudioBytes = audioLength * 4;
        } else {
            m_nEffectiveRate = m_nSourceRate = 0;
            m_nChannels = 0;
            m_nSamplesPerFrame = 0;
            m_bHasAudio = FALSE;
            m_dwTotalAudioBytes = 0;
        }
        if (m_nPosition >= m_nFrameCount - 1)
            m_nPosition = 0;
        bResult = TRUE;
    } while (false);

    if (!bResult)
        ShowFileMessage(media_msg::kCannotUseAvi, m_strFileName);
    return bResult;
}

// Returns a number that fits both source lists, which grow together, or -1 when the limit is
// reached or the file does not open. The comparison minds case, so a second spelling of a name is
// opened as a source of its own.
int CAVIThread::FindOrOpenSource(const CString& strName)
{
    for (size_t i = 0; i < m_RefSourceNames.size(); ++i)
        if (m_RefSourceNames[i] == strName)
            return static_cast<int>(i);
    if (m_RefSources.size() >= kNoSource)
        return -1;
    CNoBufferingFile* pFile = new CNoBufferingFile;
    if (!pFile->Open(strName, CNoBufferingFile::modeRead)) {
        delete pFile;
        return -1;
    }
    m_RefSources.push_back(pFile);
    m_RefSourceNames.push_back(strName);
    return static_cast<int>(m_RefSources.size() - 1);
}

// For a reference AVI at D:\New\a.avi, a missing C:\Old\b.d01 becomes D:\New\b.d01. Whether that
// file exists shows only when it is opened. Names without a backslash work as well, since
// ReverseFind then gives -1 and the 1 added makes it 0.
CString CAVIThread::ResolveSourcePath(const CString& strName) const
{
    if (!m_bOwnCapture || FileExists(strName))
        return strName;
    // Moved together with its sources: the source's name in the reference AVI's own folder.
    const int nSlash = m_strFileName.ReverseFind('\\');
    const int nSourceSlash = strName.ReverseFind('\\');
    return m_strFileName.Left(nSlash + 1) + strName.Mid(nSourceSlash + 1);
}

// Reads one "REFI" chunk after another, each with a source name, a frame count and that many
// offsets, and replaces the offsets of the index with them. The chunks must follow the order of
// the frames, since nEntry simply runs on. The first chunk of another kind ends the list.
BOOL CAVIThread::ReadRefInfo(DWORD nAt)
{
    const size_t nVideo = m_VideoOffsets.size();
    size_t nEntry = 0;
    if (m_AviFile.Seek(nAt, 0) != nAt)
        return FALSE;
    for (;;) {
        BYTE h[16];
        if (m_AviFile.Read(h, 12) != 12 || !IsId(h, "JUNK") || !IsId(h + 8, "REFI"))
            break;
        BYTE len[4];
        if (m_AviFile.Read(len, 4) != 4)
            return FALSE;
        // The name's bytes, its NUL included; a list without the NUL names no file.
        const DWORD nName = Get32(len);
        if (nName == 0 || nName > kMaxSourceName)
            return FALSE;
        char name[kMaxSourceName + 1] = {};
        // The NUL has to lie within the bytes just read.
        if (m_AviFile.Read(name, nName) != nName || std::memchr(name, 0, nName) == NULL)
            return FALSE;
        BYTE count[4];
        if (m_AviFile.Read(count, 4) != 4)
            return FALSE;
        const DWORD nFrames = Get32(count);
        // Compared with the room left, so the tables are not overrun; as nEntry cannot pass
        // nVideo, the subtraction does not wrap.
        if (nFrames > nVideo - nEntry)
            return FALSE;
        const CString strSource = ResolveSourcePath(CString(name));
        const int nSource = FindOrOpenSource(strSource);
        if (nSource < 0) {
            ShowFileMessage(media_msg::kSourceMissing, strSource);
            return FALSE;
        }
        std::vector<BYTE> offsets(static_cast<size_t>(nFrames) * 4);
        if (nFrames && m_AviFile.Read(offsets.data(), nFrames * 4) != nFrames * 4)
            return FALSE;
        for (DWORD i = 0; i < nFrames; ++i, ++nEntry) {
            m_VideoOffsets[nEntry] = Get32(offsets.data() + i * 4);
            m_RefIndex[nEntry] = static_cast<WORD>(nSource);
        }
    }
    // The lists have to cover the frames exactly: for 100 frames, 60 and 40 will do, 60 and 39
    // will not.
    return nEntry == nVideo && !m_RefSources.empty();
}

// Follows each flagged entry to its "REF " record, which has the offset in the source at byte 4
// and the source's name from byte 16. The record's own offset is overwritten with the one in the
// source, so this can run only once on the tables.
BOOL CAVIThread::ResolveRefFrames()
{
    const size_t nVideo = m_VideoOffsets.size();
    const DWORD nRecordStep = s_nFrameBytes + 8;
    for (size_t i = 0; i < nVideo; ++i) {
        if (!m_RefFlags[i]) {
            m_RefIndex[i] = kNoSource;
            continue;
        }
        BYTE h[8];
        if (!ReadAt(m_AviFile, m_VideoOffsets[i], h, 8))
            return FALSE;
        const DWORD nSize = Get32(h + 4);
        // 16 bytes stand before the name, and the name needs at least its NUL, which makes 17 the
        // smallest record.
        if (nSize < 17 || nSize > maxRefRecord)
            return FALSE;
        BYTE record[maxRefRecord + 1] = {};
        if (m_AviFile.Read(record, nSize) != nSize || !IsId(record, "REF "))
            return FALSE;
        // The name ends inside the record and inside a path's length.
        const char* pName = reinterpret_cast<const char*>(record + 16);
        const size_t nRoom = std::min<size_t>(nSize - 16, kMaxSourceName);
        if (std::memchr(pName, 0, nRoom) == NULL)
            return FALSE;
        const DWORD dwSourceOffset = Get32(record + 4);
        const CString strSource = ResolveSourcePath(CString(pName));
        const int nSource = FindOrOpenSource(strSource);
        if (nSource < 0) {
            ShowFileMessage(media_msg::kSourceMissing, strSource);
            return FALSE;
        }
        m_RefIndex[i] = static_cast<WORD>(nSource);
        m_VideoOffsets[i] = dwSourceOffset;

        // A numbered spill file of this system's own capture holds its frames back to back:
        // the following entries are mapped by arithmetic.
        const int nLen = strSource.GetLength();
        // Offset 0 means the first frame of the source. The third character from the end is the
        // first of the extension, so sources ending in "avi" are left out and have their records
        // read one by one.
        if (m_bOwnCapture && dwSourceOffset == 0 && nLen > 4 && strSource[nLen - 3] != 'a' && strSource[nLen - 3] != 'A') {
            const DWORD k = FramesInFile(strSource);
            // In PAL the frames lie at 144008, 288016 and so on. Moving i along here skips these
            // entries in the outer loop; both bounds are needed, as the source may hold more
            // frames than the index still lists, or fewer.
            for (DWORD j = 1; j < k && i + 1 < nVideo; ++j) {
                ++i;
                m_RefIndex[i] = static_cast<WORD>(nSource);
                m_VideoOffsets[i] = j * nRecordStep;
            }
        }
    }
    return TRUE;
}

// Common base of ReadFrameEx and ReadFrameRaw. The buffer must hold s_nFrameBytes. *pWhole turns
// FALSE when only the requested part of a frame was read, which must not be treated as a frame.
BOOL CAVIThread::ReadFrameData(LONG nIndex, BYTE* pBuffer, BOOL* pWhole)
{
    *pWhole = TRUE;
    FrameCache& cache = Cache();
    if (m_bStillFrame) {
        std::lock_guard<std::mutex> guard(cache.lock);
        if (!cache.bValid || cache.strName != m_strStillPath) {
            cache.frame.resize(s_nFrameBytes);
            // Marked invalid before the read: after a failed one the buffer may be half
            // overwritten under its old name.
            cache.bValid = false;
            // A still is bare frame data from the start of the file, without a chunk header.
            if (!m_bAviOpen || !ReadAt(m_AviFile, 0, cache.frame.data(), s_nFrameBytes))
                return FALSE;
            cache.strName = m_strStillPath;
            cache.dwOffset = 0;
            cache.bValid = true;
        }
        std::memcpy(pBuffer, cache.frame.data(), s_nFrameBytes);
        return TRUE;
    }
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_VideoOffsets.size() || !m_bAviOpen)
        return FALSE;
    const DWORD dwOffset = m_VideoOffsets[nIndex];
    // Dropped frames share the offset of the frame before them, so a run of them is read from disk
    // once. The lock is not held during the disk read below.
    if (m_bRepeat) {
        std::lock_guard<std::mutex> guard(cache.lock);
        if (cache.bValid && cache.dwOffset == dwOffset && cache.strName == m_strFileName) {
            std::memcpy(pBuffer, cache.frame.data(), s_nFrameBytes);
            return TRUE;
        }
    }

    BYTE h[8];
    CNoBufferingFile* pSource = GetRefSourceFile(nIndex);
    CNoBufferingFile& file = pSource ? *pSource : m_AviFile;
    if (!ReadAt(file, dwOffset, h, 8))
        return FALSE;
    const DWORD nSize = Get32(h + 4);
    // Offsets into another file come from a record or list, so the chunk there must prove to be
    // video and of exactly one frame.
    if (pSource && (h[2] != 'd' || nSize != s_nFrameBytes))
        return FALSE;
    if (s_bPartialRead) {
        // Counted from the current position, which is just behind the chunk header.
        if (s_nPartialSkip && file.Seek(s_nPartialSkip, 1) == 0)
            return FALSE;
        *pWhole = FALSE;
        return file.Read(pBuffer, s_nPartialBytes) == s_nPartialBytes;
    }
    // Every frame of the board's standard has one size: a chunk of another size is not a frame
    // this reader may hand on (the caller's buffer holds one frame).
    if (nSize != s_nFrameBytes)
        return FALSE;
    if (file.Read(pBuffer, nSize) != nSize)
        return FALSE;
    if (m_bRepeat) {
        std::lock_guard<std::mutex> guard(cache.lock);
        cache.frame.assign(pBuffer, pBuffer + nSize);
        cache.dwOffset = dwOffset;
        cache.strName = m_strFileName;
        cache.bValid = true;
    }
    return TRUE;
}

BOOL CAVIThread::ReadFrameEx(LONG nIndex, BYTE* pBuffer)
{
    BOOL bWhole;
    if (!ReadFrameData(nIndex, pBuffer, &bWhole))
        return FALSE;
    // A partial read lacks bytes the audio steps work on, and a still is handed over as it is.
    if (bWhole && !m_bStillFrame)
        ProcessFrameAudio(nIndex, pBuffer);
    return TRUE;
}

// The frame as the file has it, with no audio encoded, no level applied and no still field mode.
BOOL CAVIThread::ReadFrameRaw(LONG nIndex, BYTE* pBuffer)
{
    BOOL bWhole;
    return ReadFrameData(nIndex, pBuffer, &bWhole);
}

// Opens the file anew and walks it to the index, because the tables no longer hold the record's
// position once the sources are resolved. strName is set on success only and is the name as
// recorded, not passed through ResolveSourcePath. Returns the value at byte 8 of the record, or
// -1.
LONG CAVIThread::GetRefSource(LONG nIndex, CString& strName)
{
    CNoBufferingFile file;
    if (nIndex < 0 || !file.Open(m_strFileName, CNoBufferingFile::modeRead))
        return -1;
    BYTE h[12];
    if (!ReadAt(file, 16, h, 4))
        return -1;
    // The end of the header list, whose size stands at 16 and counts from 20.
    DWORD p = 20 + Get32(h);
    DWORD afterList = 0;
    // To the index, remembering where the last list's data began (the "movi" type word).
    for (;;) {
        if (!ReadAt(file, p, h, 12))
            return -1;
        const DWORD size = Get32(h + 4);
        if (IsId(h, "idx1"))
            break;
        if (IsId(h, "LIST"))
            afterList = p + 8;
        const DWORD next = p + 8 + size;
        // The position wrapped round; going on could repeat the walk without end.
        if (next <= p)
            return -1;
        p = next;
    }
    const DWORD nEntries = Get32(h + 4) / 16;
    // Back by four bytes: ReadAt took 12 for the header, the last four of which belong to the
    // first entry.
    if (file.Seek(p + 8, 0) != p + 8)
        return -1;
    LONG nVideo = -1;
    BYTE e[16];
    DWORD i = 0;
    bool bRelative = false;
    for (; i < nEntries; ++i) {
        if (file.Read(e, 16) != 16)
            return -1;
        // As in ParseAvi, the first entry decides, whichever stream it belongs to.
        if (i == 0)
            bRelative = Get32(e + 8) < afterList;
        // Counts video entries only and stops with the wanted one still in e, which the lines
        // below use.
        if (e[2] == 'd' && ++nVideo == nIndex)
            break;
    }
    // Either the index has fewer frames than asked for, or the entry is a real frame and names no
    // source.
    if (i == nEntries || Get32(e + 12) > maxRefRecord)
        return -1;
    const DWORD offset = Get32(e + 8) + (bRelative ? afterList : 0);
    BYTE record[maxRefRecord + 1] = {};
    if (!ReadAt(file, offset, h, 8))
        return -1;
    const DWORD nSize = Get32(h + 4);
    if (nSize < 17 || nSize > maxRefRecord || file.Read(record, nSize) != nSize || !IsId(record, "REF "))
        return -1;
    const char* pName = reinterpret_cast<const char*>(record + 16);
    if (std::memchr(pName, 0, std::min<size_t>(nSize - 16, kMaxSourceName)) == NULL)
        return -1;
    strName = pName;
    return static_cast<LONG>(Get32(record + 8));
}
