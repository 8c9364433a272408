/*
 * Parses an AVI file of DV video and serves its frames by position. Open runs the parse, which
 * walks the RIFF chunks, collects stream headers and formats, and turns the indexes into one file
 * position per frame. Frames that are mere references to other files are then pointed at those
 * files, from a list in a JUNK chunk or from the record stored in each frame's place. The walk and
 * its chunk readers share the cursor m_nPos: a reader starts at the chunk's data and the walk
 * moves on afterwards. The check methods decide what is accepted, and the probe and clip readers
 * bring looser or different ones.
 */
#include "DvAviReader.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// Packs four characters as they lie in the file, first one lowest, so the result compares directly
// with Rd32: "RIFF" gives 0x46464952. The array size of 5 admits just four characters and their
// NUL.
constexpr DWORD Fcc(const char (&s)[5])
{
    return DWORD(BYTE(s[0])) | DWORD(BYTE(s[1])) << 8 | DWORD(BYTE(s[2])) << 16 | DWORD(BYTE(s[3])) << 24;
}

constexpr DWORD kRiff = Fcc("RIFF"), kList = Fcc("LIST"), kAvi = Fcc("AVI "), kAvix = Fcc("AVIX"), kWave = Fcc("WAVE");
constexpr DWORD kAvih = Fcc("avih"), kStrh = Fcc("strh"), kStrf = Fcc("strf"), kIdx1 = Fcc("idx1"), kIndx = Fcc("indx");
constexpr DWORD kDmlh = Fcc("dmlh"), kJunk = Fcc("JUNK"), kRefi = Fcc("REFI"), kRef = Fcc("REF ");
constexpr DWORD kHdrl = Fcc("hdrl"), kStrl = Fcc("strl"), kOdml = Fcc("odml"), kInfo = Fcc("INFO"), kCdat = Fcc("Cdat"),
                kTdat = Fcc("Tdat"), kMovi = Fcc("movi");
constexpr DWORD kVids = Fcc("vids"), kAuds = Fcc("auds");
constexpr DWORD kMZDV = Fcc("MZDV"), kmzdv = Fcc("mzdv"), kDVSD = Fcc("DVSD"), kdvsd = Fcc("dvsd"), kdsvd = Fcc("dsvd");

// Main header (with its chunk header): flags, streams, width and height.
constexpr size_t kAvihFlags = 8 + 12, kAvihStreams = 8 + 24, kAvihWidth = 8 + 32, kAvihHeight = 8 + 36;
// The last field read, the height, ends at byte 48 with the chunk header, so 40 data bytes are
// enough for every offset above.
constexpr DWORD kAvihMinBytes = 40;
// Stream header (with its chunk header): type, handler, scale, rate and length.
constexpr size_t kStrhType = 8, kStrhHandler = 8 + 4, kStrhScale = 8 + 20, kStrhRate = 8 + 24, kStrhLength = 8 + 32;
// The length field ends at byte 44 with the chunk header, hence 36 data bytes.
constexpr DWORD kStrhMinBytes = 36;
// Frames of the suite's own captures: the main header's "was capture file" flag.
constexpr DWORD kCaptureFileFlag = 0x10000;
// Lists nest three deep in real files; deeper ones are skipped, not walked.
constexpr int kMaxListDepth = 8;
// Also sizes the stack buffer in ReadRefList, so a longer name has to be refused before it is
// read.
constexpr DWORD kMaxRefName = 260;

// Built byte by byte, so neither the pointer's alignment nor the host's byte order matters.
DWORD Rd32(const BYTE* p)
{
    return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24;
}
WORD Rd16(const BYTE* p)
{
    return WORD(p[0] | p[1] << 8);
}
ULONGLONG Rd64(const BYTE* p)
{
    return ULONGLONG(Rd32(p)) | ULONGLONG(Rd32(p + 4)) << 32;
}
LONG RdLong(const BYTE* p)
{
    return LONG(Rd32(p));
}

// Only video with one of these two codes can have its short index entries taken for reference
// records.
BOOL IsMZDV(DWORD fcc)
{
    return fcc == kMZDV || fcc == kmzdv;
}

}  // namespace

// The stream owns the files it refers to. Entries of m_Files merely point to these or to the
// reader's main file, so they are not deleted through that list.
DvAviVideoStream::~DvAviVideoStream()
{
    for (OverlappedFile* f : m_RefFiles)
        delete f;
}

DvAviReader::DvAviReader(void* pOwner) : m_pOwner(pOwner) {}

DvAviReader::~DvAviReader()
{
    Close();
}

// Starts from a closed state and ends in one when anything fails, so a reader can be opened again
// after either result. The flag openParse is required; other modes are refused.
BOOL DvAviReader::Open(LPCSTR pszPath, int nMode)
{
    if (!(nMode & openParse) || !pszPath)
        return FALSE;
    Close();
    const size_t n = std::strlen(pszPath);
    // The reader keeps its own copy of the path because Resume opens the file again from it.
    m_pszPath = new char[n + 1];
    std::memcpy(m_pszPath, pszPath, n + 1);
    // With m_pFile still null and no streams yet, this is a plain open: the file is not added to
    // any stream's list and belongs to the reader.
    m_pFile = OpenReferencedFile(m_pszPath);
    if (!m_pFile || !Parse()) {
        Close();
        return FALSE;
    }
    for (DvAviStream* s : m_Streams) {
        if (!m_pVideo && s->StreamType() == DvAviStream::typeVideo)
            m_pVideo = static_cast<DvAviVideoStream*>(s);
        if (!m_pAudio && s->StreamType() == DvAviStream::typeAudio)
            m_pAudio = static_cast<DvAviAudioStream*>(s);
    }
    return TRUE;
}

// Searches the list each time because m_pVideo is set only after a successful parse, while the
// parse itself needs the stream earlier.
DvAviVideoStream* DvAviReader::FirstVideoStream() const
{
    for (DvAviStream* s : m_Streams)
        if (s->StreamType() == DvAviStream::typeVideo)
            return static_cast<DvAviVideoStream*>(s);
    return nullptr;
}

// m_pVideo and m_pAudio point into m_Streams and own nothing, so they must be cleared together
// with it.
void DvAviReader::FreeStreams()
{
    for (DvAviStream* s : m_Streams)
        delete s;
    m_Streams.clear();
    m_pVideo = nullptr;
    m_pAudio = nullptr;
}

BOOL DvAviReader::Close()
{
    FreeStreams();
    delete m_pFile;
    m_pFile = nullptr;
    m_MainHeader.clear();
    delete[] m_pszPath;
    m_pszPath = nullptr;
    // A value that matches none of the video codes: until a video format is read, no index entry
    // can count as a reference.
    m_fccVideo = DWORD(-1);
    m_bReference = FALSE;
    m_bRefListRead = FALSE;
    m_nMoviPos = 0;
    m_nSavedPos = 0;
    return TRUE;
}

// Closes the main file's handle but keeps the object, since m_Files holds pointers to it. The
// referenced files stay open.
void DvAviReader::Suspend()
{
    if (m_pFile && m_pFile->IsOpen()) {
        m_nSavedPos = m_pFile->Tell();
        m_pFile->Close();
    }
}

// Does nothing unless the file was suspended. If it cannot be opened again it stays closed, and
// the saved position is kept.
void DvAviReader::Resume()
{
    if (m_pFile && !m_pFile->IsOpen() && m_pszPath && m_pFile->Open(m_pszPath, OverlappedFile::modeRead))
        m_pFile->Seek(m_nSavedPos, FILE_BEGIN);
}

LONG DvAviReader::FrameCount() const
{
    return m_pVideo ? LONG(m_pVideo->m_Index.size()) : 0;
}

DWORD DvAviReader::AudioRate() const
{
    // An audio stream header may come without its format.
    return m_pAudio && m_pAudio->m_Format.size() >= 8 ? Rd32(m_pAudio->m_Format.data() + 4) : 0;
}

// Works in two ways. With a null buffer it returns the frame's size from its chunk header, or -1
// on failure; with a buffer it returns the bytes read, or 0. A null file marks a reference that
// was never resolved and counts as failure. Without a video stream both ways give 0.
int DvAviReader::ReadFrame(LONG nFrame, int nSize, void* pBuffer)
{
    if (!m_pVideo)
        return 0;
    const BOOL bSizeOnly = pBuffer == nullptr;
    if (nFrame < 0 || nFrame >= FrameCount() || !m_pVideo->m_Files[size_t(nFrame)])
        return bSizeOnly ? -1 : 0;
    OverlappedFile* pFile = m_pVideo->m_Files[size_t(nFrame)];
    // The position is that of the 8-byte chunk header: for 2048 the size lies at 2052 and the data
    // starts at 2056.
    const ULONGLONG nPos = m_pVideo->m_Index[size_t(nFrame)];
    if (bSizeOnly) {
        BYTE h[8];
        if (!ReadFileAt(pFile, nPos, h, 8))
            return -1;
        return int(Rd32(h + 4));
    }
    if (nSize <= 0)
        return 0;
    if (pFile->Seek(LONGLONG(nPos + 8), FILE_BEGIN) != LONGLONG(nPos + 8))
        return 0;
    // The chunk's own size is not consulted here; nSize alone sets how much is read, so a caller
    // asks for the size first.
    return int(pFile->Read(pBuffer, DWORD(nSize)));
}

// ---- reading ----

BOOL DvAviReader::ReadFileAt(OverlappedFile* pFile, ULONGLONG nPosition, void* pBuffer, DWORD nCount)
{
    // A larger value would turn negative in the signed seek.
    if (nPosition > ULONGLONG(LLONG_MAX))
        return FALSE;
    // A position in the first block seeks to 0 there, which Seek also answers when it fails.
    if (pFile->Seek(LONGLONG(nPosition), FILE_BEGIN) != LONGLONG(nPosition) || pFile->Tell() != LONGLONG(nPosition))
        return FALSE;
    return pFile->Read(pBuffer, nCount) == nCount;
}

BOOL DvAviReader::ReadAt(ULONGLONG nPosition, void* pBuffer, DWORD nCount)
{
    // Compares by subtraction because a sum of position and count could wrap around. In a file of
    // 1000 bytes, 8 bytes at 996 are refused, as only 4 remain.
    if (nPosition > m_nFileSize || nCount > m_nFileSize - nPosition)
        return FALSE;
    return ReadFileAt(m_pFile, nPosition, pBuffer, nCount);
}

// Opens a file or hands back one already open under exactly the same path, newest first, so many
// frames from one source share a handle. Once the main file is set, a newly opened file goes to
// the video stream, which deletes it; callers must not.
OverlappedFile* DvAviReader::OpenReferencedFile(LPCSTR pszPath)
{
    DvAviVideoStream* pVideo = FirstVideoStream();
    if (pVideo && m_pFile)
        for (auto it = pVideo->m_RefFiles.rbegin(); it != pVideo->m_RefFiles.rend(); ++it)
            if (std::strcmp((*it)->GetPath(), pszPath) == 0)
                return *it;
    // A clip names any path: only plain files are opened, never a device, a pipe or a folder,
    // whose reads would block or never end.
    const DWORD dwAttributes = GetFileAttributesA(pszPath);
    if (dwAttributes == INVALID_FILE_ATTRIBUTES || (dwAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)))
        return nullptr;
    OverlappedFile* pFile = new OverlappedFile;
    if (!pFile->Open(pszPath, OverlappedFile::modeRead)) {
        delete pFile;
        return nullptr;
    }
    if (m_pFile) {
        // Without a video stream nobody could own the file.
        if (!pVideo) {
            delete pFile;
            return nullptr;
        }
        pVideo->m_RefFiles.push_back(pFile);
    }
    return pFile;
}

// ---- the parse ----

BOOL DvAviReader::Parse()
{
    // The size bounds every ReadAt that follows, so it has to be set before the first one.
    m_nFileSize = ULONGLONG(m_pFile->GetSize());
    m_nPos = 0;
    BYTE h[8];
    if (!ReadAt(0, h, 8))
        return FALSE;
    m_nPos = 8;
    BOOL bWalked = FALSE;
    for (;;) {
        // The file must begin with a RIFF. After the first one has been walked, another kind of
        // chunk merely ends the parse.
        if (Rd32(h) != kRiff) {
            if (!bWalked)
                return FALSE;
            break;  // trailing data behind the RIFFs
        }
        // The size counts from behind the 8-byte header, where m_nPos now stands: a first RIFF of
        // size 1000 ends at 1008.
        const ULONGLONG nRiffEnd = m_nPos + Rd32(h + 4);
        do {
            BYTE form[4];
            if (!ReadAt(m_nPos, form, 4))
                return FALSE;
            const DWORD fcc = Rd32(form);
            if (fcc != kAvi && fcc != kAvix && fcc != kWave)
                return FALSE;
            m_nPos += 4;
            if (!Walk(nRiffEnd, 0, 0))
                return FALSE;
        } while (m_nPos < nRiffEnd);
        bWalked = TRUE;
        if (m_nPos >= m_nFileSize)
            break;
        if (!ReadAt(m_nPos, h, 8))
            return FALSE;
        m_nPos += 8;
    }
    // References without a list are resolved from their own records, and that result decides the
    // parse. In all other cases the completeness check does, which also refuses a list that left
    // frames without a file.
    if (m_bReference && !m_bRefListRead)
        return ResolveReferences();
    return CheckComplete();
}

// Goes through the chunks up to nLimit and calls itself for the lists that hold headers. The
// stream type is passed by value: a strh sets it for the strf that follows in the same list, and
// the next list does not inherit it. Returning TRUE means m_nPos has reached nLimit or passed it.
BOOL DvAviReader::Walk(ULONGLONG nLimit, DWORD fccStreamType, int nDepth)
{
    size_t nRefCounter = 0;  // frames given to reference lists at this level
    while (m_nPos < nLimit) {
        BYTE h[8];
        if (!ReadAt(m_nPos, h, 8))
            return FALSE;
        const DWORD fcc = Rd32(h);
        const DWORD nSize = Rd32(h + 4);
        const ULONGLONG nData = m_nPos + 8;
        // Chunks are padded to an even length: a size of 5 puts the next chunk 6 bytes after the
        // data starts.
        const ULONGLONG nNext = nData + nSize + (nSize & 1);
        const bool bFits = nData <= m_nFileSize && nSize <= m_nFileSize - nData;
        // The index and reference readers take their start from m_nPos, so it must stand on the
        // data before they are called.
        m_nPos = nData;
        // A copy of the chunk with its header.
        auto readChunk = [&](std::vector<BYTE>& chunk) {
            if (!bFits)
                return false;
            chunk.resize(8 + size_t(nSize));
            std::memcpy(chunk.data(), h, 8);
            return ReadAt(nData, chunk.data() + 8, nSize) != FALSE;
        };
        if (fcc == kAvih) {
            std::vector<BYTE> chunk;
            if (nSize < kAvihMinBytes || !readChunk(chunk) || !CheckMainHeader(chunk.data(), DWORD(chunk.size())))
                return FALSE;
            // Kept with its 8 header bytes, which the kAvih offsets include; the same holds for
            // stream headers and the kStrh offsets.
            m_MainHeader = std::move(chunk);
        } else if (fcc == kStrh) {
            std::vector<BYTE> chunk;
            if (nSize < kStrhMinBytes || !readChunk(chunk) || !CheckStreamHeader(chunk.data(), DWORD(chunk.size())))
                return FALSE;
            const DWORD fccType = Rd32(chunk.data() + kStrhType);
            DvAviStream* pStream;
            if (fccType == kVids)
                pStream = new DvAviVideoStream(this);
            else if (fccType == kAuds)
                pStream = new DvAviAudioStream(this);
            else
                return FALSE;
            pStream->m_Header = std::move(chunk);
            // The order of adding matters: a stream's place in this list is the number its chunk
            // codes carry.
            m_Streams.push_back(pStream);
            fccStreamType = fccType;
        } else if (fcc == kStrf && (fccStreamType == kVids || fccStreamType == kAuds)) {
            std::vector<BYTE> chunk;
            const bool bVideo = fccStreamType == kVids;
            // 40 bytes is a whole BITMAPINFOHEADER; 14 is a wave format that ends before its bits
            // per sample.
            if (nSize < (bVideo ? 40u : 14u) || !readChunk(chunk))
                return FALSE;
            // Unlike the headers, a format is stored without the chunk header, so its offsets
            // start at 0.
            std::vector<BYTE> format(chunk.begin() + 8, chunk.end());
            DvAviStream* pLast = m_Streams.empty() ? nullptr : m_Streams.back();
            // A format belongs to the stream added last, and its kind must agree.
            if (!pLast || pLast->StreamType() != (bVideo ? DvAviStream::typeVideo : DvAviStream::typeAudio))
                return FALSE;
            if (bVideo) {
                // The indexes use this code to tell references from frames, so the format has to
                // come before them in the file.
                m_fccVideo = Rd32(format.data() + 16);
                if (!CheckVideoFormat(format.data(), DWORD(format.size())))
                    return FALSE;
                auto* pVideo = static_cast<DvAviVideoStream*>(pLast);
                const LONG w = RdLong(format.data() + 4), hgt = RdLong(format.data() + 8);
                if (w == 720 && hgt == 480)
                    pVideo->m_nFormatType = DvAviVideoStream::format720x480;
                else if (w == 856 && hgt == 480)
                    pVideo->m_nFormatType = DvAviVideoStream::format856x480;
                else if (w == 720 && hgt == 486)
                    pVideo->m_nFormatType = DvAviVideoStream::format720x486;
                else if (w == 720 && hgt == 576)
                    pVideo->m_nFormatType = DvAviVideoStream::format720x576;
                else if (w == 1024 && hgt == 576)
                    pVideo->m_nFormatType = DvAviVideoStream::format1024x576;
                pVideo->m_Format = std::move(format);
            } else {
                // Only 16 bytes hold the bits per sample: a shorter format reads as 0 bits.
                format.resize(std::max<size_t>(format.size(), 16), 0);
                // A format of 15 bytes brings half of the field, and that half is cleared too.
                if (nSize < 16)
                    format[14] = format[15] = 0;
                if (!CheckAudioFormat(format.data(), DWORD(format.size())))
                    return FALSE;
                static_cast<DvAviAudioStream*>(pLast)->m_Format = std::move(format);
            }
        } else if (fcc == kList) {
            BYTE type[4];
            if (nSize >= 4 && ReadAt(nData, type, 4)) {
                const DWORD fccList = Rd32(type);
                if (fccList == kHdrl || fccList == kStrl || fccList == kOdml || fccList == kInfo || fccList == kCdat ||
                    fccList == kTdat) {
                    // At the depth limit the list is stepped over like an unknown chunk, which
                    // also bounds the recursion.
                    if (nDepth < kMaxListDepth) {
                        m_nPos = nData + 4;
                        if (!Walk(nData + nSize, fccStreamType, nDepth + 1))
                            return FALSE;
                        // The inner walk stops at the list's end without its pad byte, or beyond
                        // it when a chunk inside overruns; the later position wins so the walk
                        // never goes back.
                        m_nPos = std::max(m_nPos, nNext);
                        continue;
                    }
                } else if (fccList == kMovi) {
                    // Points at the word "movi" itself, from which relative idx1 offsets count.
                    // The list is not walked, since the indexes locate the frames.
                    m_nMoviPos = nData;
                }
            }
        } else if (fcc == kIdx1) {
            if (!ReadIdx1(nSize))
                return FALSE;
        } else if (fcc == kIndx) {
            if (!ReadSuperIndex(nSize))
                return FALSE;
        } else if (fcc == kDmlh) {
            if (!bFits)
                return FALSE;
        } else if (fcc == kJunk) {
            // The counter is passed by reference so that a second list at this level goes on where
            // the first stopped.
            if (!ReadRefList(nSize, nRefCounter))
                return FALSE;
        }
        // Set from the chunk's size, whatever the reader above did with its content.
        m_nPos = nNext;
    }
    return TRUE;
}

// Maps a chunk code to its stream: "01wb" means stream 1, which must be audio because of the 'w'.
// A 'd' needs a video stream. The fourth character is not looked at, and anything else gives null.
DvAviStream* DvAviReader::StreamByCode(DWORD fccChunk) const
{
    const int c0 = int(fccChunk & 0xFF), c1 = int((fccChunk >> 8) & 0xFF), c2 = int((fccChunk >> 16) & 0xFF);
    if (c0 < '0' || c0 > '9' || c1 < '0' || c1 > '9')
        return nullptr;
    const size_t n = size_t((c0 - '0') * 10 + (c1 - '0'));
    if (n >= m_Streams.size())
        return nullptr;
    DvAviStream* s = m_Streams[n];
    if (c2 == 'd' && s->StreamType() == DvAviStream::typeVideo)
        return s;
    if (c2 == 'w' && s->StreamType() == DvAviStream::typeAudio)
        return s;
    return nullptr;
}

BOOL DvAviReader::AddEntry(DvAviStream* pStream, ULONGLONG nPosition, BOOL bReference)
{
    // Every chunk has an 8-byte header in the file; an index cannot name more of them (a
    // standard index read again and again by a damaged super index would).
    if (pStream->m_Index.size() >= m_nFileSize / 8)
        return FALSE;
    // For video, m_Index and m_Files grow together, one entry per frame. A null file marks a
    // reference still to be resolved.
    pStream->m_Index.push_back(nPosition);
    if (pStream->StreamType() == DvAviStream::typeVideo)
        static_cast<DvAviVideoStream*>(pStream)->m_Files.push_back(bReference ? nullptr : m_pFile);
    return TRUE;
}

BOOL DvAviReader::ReadIdx1(DWORD nSize)
{
    const ULONGLONG nData = m_nPos;
    if (nData > m_nFileSize || nSize > m_nFileSize - nData)
        return FALSE;
    std::vector<BYTE> index(nSize);
    if (!ReadAt(nData, index.data(), nSize))
        return FALSE;
    // An entry is 16 bytes: code, flags, offset and length. A remainder at the end is ignored.
    const size_t nEntries = nSize / 16;
    ULONGLONG nBase = m_nMoviPos;
    // Some files count offsets from "movi", others from the file's start; the first entry decides.
    // With "movi" at 2040, a first offset of 4 is relative and one of 2044 absolute, and both lead
    // to 2044.
    if (nEntries && m_nMoviPos < 0x100000000ull && m_nMoviPos <= Rd32(index.data() + 8))
        nBase = 0;  // offsets are absolute
    ULONGLONG nPrevVideo = 0, nPrevAudio = 0;
    for (size_t i = 0; i < nEntries; ++i) {
        const BYTE* e = index.data() + i * 16;
        const DWORD fcc = Rd32(e);
        const DWORD nOffset = Rd32(e + 8);
        const DWORD nLength = Rd32(e + 12) & 0x7FFFFFFF;
        const int kind = int((fcc >> 16) & 0xFF);
        BOOL bReference = FALSE;
        ULONGLONG nPosition = nBase + nOffset;
        if (kind == 'd' || kind == 'w') {
            ULONGLONG& nPrev = kind == 'd' ? nPrevVideo : nPrevAudio;
            // A chunk this short cannot be a DV frame, so in such video it is taken for a record
            // naming another file.
            if (kind == 'd' && IsMZDV(m_fccVideo) && nLength >= 1 && nLength <= DWORD(maxRefRecord)) {
                bReference = TRUE;
                m_bReference = TRUE;
            }
            // An empty chunk stands for a repeated frame and takes the position of the entry
            // before it of the same kind. Lengths of 500, 0 and 500 thus give the first position
            // twice, then the third's own.
            if (nLength == 0)
                nPosition = nPrev;
            nPrev = nPosition;
        }
        DvAviStream* pStream = StreamByCode(fcc);
        // A stream with a super index already has its entries; adding these would count frames
        // twice.
        if (!pStream || pStream->m_bSuperIndexed)
            continue;
        if (!AddEntry(pStream, nPosition, bReference))
            return FALSE;
    }
    return TRUE;
}

// Follows a two-level index: 16-byte entries after a 24-byte head each name a standard index chunk
// elsewhere in the file, whose 8-byte entries give the frames. Unlike idx1, an index for an
// unknown stream fails the parse.
BOOL DvAviReader::ReadSuperIndex(DWORD nSize)
{
    const ULONGLONG nData = m_nPos;
    if (nSize < 24 || nData > m_nFileSize || nSize > m_nFileSize - nData)
        return FALSE;
    std::vector<BYTE> super(nSize);
    if (!ReadAt(nData, super.data(), nSize))
        return FALSE;
    DvAviStream* pStream = StreamByCode(Rd32(super.data() + 8));
    if (!pStream)
        return FALSE;
    pStream->m_bSuperIndexed = TRUE;
    const BOOL bVideo = pStream->StreamType() == DvAviStream::typeVideo;
    // The stated count is cut to what the chunk can hold: 56 bytes have room for (56 - 24) / 16 =
    // 2 entries.
    const DWORD nInUse = std::min<DWORD>(Rd32(super.data() + 4), (nSize - 24) / 16);
    std::vector<BYTE> entries;
    for (DWORD i = 0; i < nInUse; ++i) {
        const BYTE* e = super.data() + 24 + size_t(i) * 16;
        const ULONGLONG nChunk = Rd64(e);
        const DWORD nChunkBytes = Rd32(e + 8);
        if (nChunkBytes < 32)
            continue;  // holds no entries
        BYTE head[32];
        if (!ReadAt(nChunk, head, 32))
            return FALSE;
        // Only the entries in use that the chunk holds are read.
        const DWORD nUsed = std::min<DWORD>(Rd32(head + 12), (nChunkBytes - 32) / 8);
        // Offsets in this chunk are 32 bits and count from this 64-bit base, which lets an index
        // reach beyond 4 GB.
        const ULONGLONG nBase = Rd64(head + 20);
        if (nChunk + 32 > m_nFileSize || ULONGLONG(nUsed) * 8 > m_nFileSize - (nChunk + 32))
            return FALSE;
        // The size is known to lie within the file by now, so a damaged count cannot ask for more
        // memory than that.
        entries.resize(size_t(nUsed) * 8);
        if (!ReadAt(nChunk + 32, entries.data(), DWORD(entries.size())))
            return FALSE;
        ULONGLONG nPrev = 0;
        for (DWORD k = 0; k < nUsed; ++k) {
            const DWORD nOffset = Rd32(entries.data() + size_t(k) * 8);
            const DWORD nBytes = Rd32(entries.data() + size_t(k) * 8 + 4);
            // These offsets point at the data, so 8 is taken off to reach the chunk header, as
            // ReadFrame expects: base 4096 and offset 520 give 4608. The top bit of the length is
            // a flag and is left out of the test for an empty entry.
            const ULONGLONG nPosition = (nBytes & 0x7FFFFFFF) == 0 ? nPrev : nBase + nOffset - 8;
            const BOOL bReference = bVideo && IsMZDV(m_fccVideo) && nBytes >= 1 && nBytes <= DWORD(maxRefRecord);
            if (bReference)
                m_bReference = TRUE;
            nPrev = nPosition;
            if (!AddEntry(pStream, nPosition, bReference))
                return FALSE;
        }
    }
    return TRUE;
}

// Reads a list of frame positions in one source file. Ordinary padding returns TRUE untouched, and
// so does any JUNK seen before an index has marked a reference, so the list takes effect only
// behind the index.
BOOL DvAviReader::ReadRefList(DWORD nSize, size_t& nCounter)
{
    const ULONGLONG nData = m_nPos;
    BYTE word[4];
    if (!m_bReference || nSize < 4 || !ReadAt(nData, word, 4) || Rd32(word) != kRefi)
        return TRUE;
    // "REFI", the name's length, the name, the count, the positions: no more than the chunk holds.
    BYTE nameLength[4];
    if (nSize < 12 || !ReadAt(nData + 4, nameLength, 4))
        return FALSE;
    const DWORD nName = Rd32(nameLength);
    // The 12 bytes are the three fixed words. With nSize 40 and a 20-byte name, 8 bytes remain, so
    // at most 2 positions are read.
    if (nName > kMaxRefName || nName > nSize - 12)
        return FALSE;
    char name[kMaxRefName + 1] = {};
    BYTE count[4];
    // The NUL must lie within the stated length, which also refuses a length of 0.
    if (!ReadAt(nData + 8, name, nName) || !std::memchr(name, 0, nName) || !ReadAt(nData + 8 + nName, count, 4))
        return FALSE;
    const DWORD nCount = std::min<DWORD>(Rd32(count), (nSize - 12 - nName) / 4);
    std::vector<BYTE> positions(size_t(nCount) * 4);
    if (!ReadAt(nData + 12 + nName, positions.data(), DWORD(positions.size())))
        return FALSE;
    DvAviVideoStream* pVideo = FirstVideoStream();
    OverlappedFile* pSource = pVideo ? OpenReferencedFile(name) : nullptr;
    if (!pSource)
        return FALSE;
    // Positions go in order to the frames still without a file; frames that have one are passed
    // over. Positions beyond the last frame are dropped.
    for (DWORD i = 0; i < nCount; ++i) {
        while (nCounter < pVideo->m_Files.size() && pVideo->m_Files[nCounter])
            ++nCounter;
        if (nCounter >= pVideo->m_Files.size())
            break;
        pVideo->m_Files[nCounter] = pSource;
        pVideo->m_Index[nCounter] = Rd32(positions.data() + size_t(i) * 4);
        ++nCounter;
    }
    // Tells Parse that the records in the frames need not be read.
    m_bRefListRead = TRUE;
    return TRUE;
}

// Replaces each reference frame's file and position with those from its own record. Until then
// m_Index holds the place of the record in the main file.
BOOL DvAviReader::ResolveReferences()
{
    DvAviVideoStream* pVideo = FirstVideoStream();
    if (!pVideo)
        return FALSE;
    // The main header is empty when the file had none, hence the size tests before its fields are
    // read.
    const BOOL bCapture = m_MainHeader.size() >= 8 + kAvihMinBytes && (Rd32(m_MainHeader.data() + kAvihFlags) & kCaptureFileFlag);
    const LONG nHeight = m_MainHeader.size() >= 8 + kAvihMinBytes ? RdLong(m_MainHeader.data() + kAvihHeight) : 0;
    // The header's length may exceed the index, so the smaller of the two bounds the loop.
    const size_t nFrames = std::min<size_t>(Rd32(pVideo->m_Header.data() + kStrhLength), pVideo->m_Index.size());
    for (size_t i = 0; i < nFrames; ++i) {
        if (pVideo->m_Files[i])
            continue;
        BYTE size[4];
        if (!ReadAt(pVideo->m_Index[i] + 4, size, 4))
            return FALSE;
        // A record: "REF ", the source position, the source frame, the name's length, then the
        // NUL-terminated name within the record.
        const DWORD nRecord = Rd32(size);
        // The name starts at byte 16, so 17 bytes is the least that holds its NUL; the upper limit
        // is the size of the buffer below.
        if (nRecord > DWORD(maxRefRecord) || nRecord < 17)
            return FALSE;
        BYTE record[maxRefRecord];
        if (!ReadAt(pVideo->m_Index[i] + 8, record, nRecord) || Rd32(record) != kRef)
            return FALSE;
        const char* pszName = reinterpret_cast<const char*>(record + 16);
        if (!std::memchr(pszName, 0, nRecord - 16))
            return FALSE;
        const DWORD nSourcePos = Rd32(record + 4);
        OverlappedFile* pSource = OpenReferencedFile(pszName);
        if (!pSource)
            return FALSE;
        const size_t nLength = std::strlen(pszName);
        // The third character from the end is the first of a three-letter extension: "x.avi" has
        // 'a' there and is treated as an ordinary source file.
        if (bCapture && nSourcePos == 0 && nLength > 4 && pszName[nLength - 3] != 'a' && pszName[nLength - 3] != 'A') {
            // A spill file of the suite's own reference capture: DV frames behind 8-byte chunk
            // headers, back to back, for this frame and the ones that follow.
            const ULONGLONG nStride = nHeight == 480 ? 120008 : 144008;
            const ULONGLONG nInFile = ULONGLONG(pSource->GetSize()) / nStride;
            if (nInFile == 0)
                return FALSE;  // not one whole frame to serve
            size_t k = 0;
            for (; k < nInFile && i + k < pVideo->m_Index.size(); ++k) {
                pVideo->m_Files[i + k] = pSource;
                // Frame k of the run starts at k strides, so with 120008 the third one lies at
                // 240016.
                pVideo->m_Index[i + k] = k * nStride;
            }
            // The loop adds one more: a run of 5 frames from frame 10 leaves 14 here and goes on
            // at 15. k is at least 1, as an empty file was refused above.
            i += k - 1;
            continue;
        }
        pVideo->m_Files[i] = pSource;
        pVideo->m_Index[i] = nSourcePos;
    }
    return TRUE;
}

// ---- checks ----

BOOL DvAviReader::StreamCountFits(const BYTE* pChunk)
{
    return Rd32(pChunk + kAvihStreams) <= 2;
}

// Wider than CompressionIsDv: a handler may also be 0 or "dsvd", which the format's compression
// code may not.
BOOL DvAviReader::HandlerIsDv(DWORD fcc)
{
    return fcc == 0 || fcc == kMZDV || fcc == kDVSD || fcc == kmzdv || fcc == kdvsd || fcc == kdsvd;
}

BOOL DvAviReader::CompressionIsDv(DWORD fcc)
{
    return fcc == kMZDV || fcc == kDVSD || fcc == kmzdv || fcc == kdvsd;
}

BOOL DvAviReader::SizeIsNtsc(LONG w, LONG h)
{
    return h == 480 && (w == 720 || w == 856);
}

BOOL DvAviReader::SizeIsPal(LONG w, LONG h)
{
    return h == 576 && (w == 720 || w == 1024);
}

// The two words are the planes and the bits per pixel of a BITMAPINFOHEADER.
BOOL DvAviReader::FormatIsDv24(const BYTE* pFormat)
{
    return Rd16(pFormat + 12) == 1 && Rd16(pFormat + 14) == 24;
}

BOOL DvAviReader::FramesComplete() const
{
    const DvAviVideoStream* pVideo = FirstVideoStream();
    if (!pVideo || pVideo->m_Header.empty() || pVideo->m_Format.empty())
        return FALSE;
    // The count must match exactly: a header of 300 frames with an index of 299 is refused.
    if (pVideo->m_Index.size() != Rd32(pVideo->m_Header.data() + kStrhLength))
        return FALSE;
    // Without references every entry was given the main file when it was added, so there is
    // nothing to look for.
    if (m_bReference)
        for (OverlappedFile* f : pVideo->m_Files)
            if (!f)
                return FALSE;
    return TRUE;
}

// Checks for 29.97 frames a second, rounded to the nearest whole rate: scale 1001 needs 30000,
// scale 100 needs 2997 and scale 1 needs 30. The products are 64-bit so large scales do not wrap.
// A video stream must exist, as it does once FramesComplete has passed.
BOOL DvAviReader::RateIsNtsc() const
{
    const DvAviVideoStream* v = FirstVideoStream();
    const ULONGLONG nScale = Rd32(v->m_Header.data() + kStrhScale), nRate = Rd32(v->m_Header.data() + kStrhRate);
    return nRate == (nScale * 2997 + 50) / 100;
}

BOOL DvAviReader::RateIsPal() const
{
    const DvAviVideoStream* v = FirstVideoStream();
    const ULONGLONG nScale = Rd32(v->m_Header.data() + kStrhScale), nRate = Rd32(v->m_Header.data() + kStrhRate);
    // 25 is a whole number, so no rounding is needed: scale 1 needs 25, scale 1001 needs 25025.
    return nRate == nScale * 25;
}

BOOL DvAviReader::CheckMainHeader(const BYTE* p, DWORD)
{
    const LONG w = RdLong(p + kAvihWidth), h = RdLong(p + kAvihHeight);
    return StreamCountFits(p) && (SizeIsNtsc(w, h) || SizeIsPal(w, h));
}

BOOL DvAviReader::CheckStreamHeader(const BYTE* p, DWORD)
{
    const DWORD fccType = Rd32(p + kStrhType), fccHandler = Rd32(p + kStrhHandler);
    if (fccType == kVids)
        return HandlerIsDv(fccHandler);
    if (fccType == kAuds) {
        const ULONGLONG nScale = Rd32(p + kStrhScale), nRate = Rd32(p + kStrhRate);
        // The rate is compared as a multiple of the scale: scale 4 with rate 192000 is 48000 a
        // second.
        return fccHandler == 0 && (nRate == nScale * 48000 || nRate == nScale * 44100 || nRate == nScale * 32000);
    }
    // Other types pass here, but Walk refuses them right after.
    return TRUE;
}

BOOL DvAviReader::CheckVideoFormat(const BYTE* p, DWORD)
{
    const LONG w = RdLong(p + 4), h = RdLong(p + 8);
    return FormatIsDv24(p) && CompressionIsDv(Rd32(p + 16)) && (SizeIsNtsc(w, h) || SizeIsPal(w, h));
}

BOOL DvAviReader::CheckAudioFormat(const BYTE* p, DWORD)
{
    const DWORD nRate = Rd32(p + 4);
    // Stereo at 16 bits is required. A format too short to hold its bits was filled with 0 by Walk
    // and fails here.
    return Rd16(p + 2) == 2 && (nRate == 32000 || nRate == 44100 || nRate == 48000) && Rd16(p + 14) == 16;
}

BOOL DvAviReader::CheckComplete()
{
    const DvAviVideoStream* v = FirstVideoStream();
    // A file without video has no frames to match and passes.
    if (!v)
        return TRUE;
    if (!FramesComplete())
        return FALSE;
    switch (v->m_nFormatType) {
    case DvAviVideoStream::format720x480:
    case DvAviVideoStream::format856x480: return RateIsNtsc();
    case DvAviVideoStream::format720x576:
    case DvAviVideoStream::format1024x576: return RateIsPal();
    // Covers 720x486 and any size that was given no type.
    default: return FALSE;
    }
}

// ---- the play module's kinds ----

BOOL DvAviProbeReader::CheckMainHeader(const BYTE* p, DWORD)
{
    return StreamCountFits(p) && SizeFits(RdLong(p + kAvihWidth), RdLong(p + kAvihHeight));
}
BOOL DvAviProbeReader::CheckStreamHeader(const BYTE*, DWORD)
{
    // Handler and audio rate go unchecked here; Walk still admits only video and audio streams.
    return TRUE;
}
BOOL DvAviProbeReader::CheckVideoFormat(const BYTE* p, DWORD)
{
    return FormatIsDv24(p) && SizeFits(RdLong(p + 4), RdLong(p + 8));
}
BOOL DvAviProbeReader::CheckAudioFormat(const BYTE*, DWORD)
{
    // Walk's minimum length is the one condition left, so a format without its bits per sample
    // passes too.
    return TRUE;
}
BOOL DvAviProbeReader::CheckComplete()
{
    const DvAviVideoStream* v = FirstVideoStream();
    if (!v)
        return TRUE;
    if (!FramesComplete())
        return FALSE;
    // One standard is accepted per reader: size and frame rate must both belong to the one m_bPal
    // names.
    if (m_bPal)
        return (v->m_nFormatType == DvAviVideoStream::format720x576 || v->m_nFormatType == DvAviVideoStream::format1024x576) &&
               RateIsPal();
    return (v->m_nFormatType == DvAviVideoStream::format720x480 || v->m_nFormatType == DvAviVideoStream::format856x480) &&
           RateIsNtsc();
}

BOOL DvAviClipReader::CheckStreamHeader(const BYTE* p, DWORD)
{
    // Audio headers pass as in the probe reader; a video header must name a DV handler or 0.
    return Rd32(p + kStrhType) != kVids || HandlerIsDv(Rd32(p + kStrhHandler));
}
BOOL DvAviClipReader::CheckVideoFormat(const BYTE* p, DWORD n)
{
    // Adds the compression code to the probe reader's test, which looks at planes, bits and size
    // alone.
    return DvAviProbeReader::CheckVideoFormat(p, n) && CompressionIsDv(Rd32(p + 16));
}
